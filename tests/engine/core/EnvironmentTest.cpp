/*
 * Tests Environment: its defaults, the client size and screen-ratio conversions together with the
 * process-wide aspect values, the world grid rebuild, the refusal of frame rates that cannot run,
 * window activity and info text, and the single reference it holds on a device. Held gives each
 * test a fresh environment with one reference for its scope. Setters such as SetAspect and
 * SetAreaCellSize also write globals, so a test that changes them puts back the values the next
 * test expects.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/AreaPos.h"
#include "engine/core/Environment.h"
#include "engine/render/FakeDevice.h"

using Quorvex::Environment;

namespace {

// Owns one reference to a fresh environment and gives it back when the scope ends.
struct Held {
    Environment* environment = new Environment();
    Held() { environment->AddRef(); }
    ~Held() { environment->Release(); }
    Environment* operator->() const { return environment; }
};

TEST(Environment, FreshEnvironmentHoldsTheDefaults) {
    Held env;
    EXPECT_FLOAT_EQ(env->GetFrameTime(), 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(env->GetElapsedTime(), 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(env->GetMeasuredFrameTime(), 1.0f / 60.0f);
    EXPECT_EQ(env->GetFpsMax(), 60.0f);
    EXPECT_EQ(env->GetFpsMin(), 30.0f);
    EXPECT_EQ(env->GetPhysicsStepRate(), 60.0f);
    EXPECT_EQ(*env->GetGravity(), D3DXVECTOR3(0.0f, -9.8f, 0.0f));
    EXPECT_EQ(*env->GetWorldShift(), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(*env->GetCellSize(), D3DXVECTOR3(50000, 50000, 50000));
    EXPECT_EQ(*env->GetOuterSize(), D3DXVECTOR3(75000, 75000, 75000));
    EXPECT_TRUE(env->IsFrameLimit() && env->IsCreateObjectManager() && env->IsCreateAreaManager() &&
                env->IsUseAreaFactory() && env->IsCreateResourceManager() && env->IsCreateSoundManager() &&
                env->IsCreateShaderManager());
    EXPECT_FALSE(env->IsFixedPhysicsStep());
    EXPECT_EQ(env->GetPhysicsSubSteps(), 1);
    EXPECT_STREQ(env->GetTextureDirectory(), L"./data/texture");
    EXPECT_STREQ(env->GetRedirectExtension(), L"code");
    EXPECT_FALSE(env->IsFileRedirect());
    EXPECT_EQ(env->GetPathFilter(), nullptr);
    EXPECT_EQ(env->GetAssetKey(), 0u);
    EXPECT_EQ(env->GetDevice(), nullptr);
    EXPECT_EQ(env->GetWorldScale(), 1.0f);
    EXPECT_EQ(env->GetScreenScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(env->GetAspect(), 16.0f / 9.0f);
    EXPECT_FLOAT_EQ(env->GetInverseAspect(), 0.5625f);
    EXPECT_FALSE(env->GetExitFlag() || env->IsWindowActive() || env->IsShowSystemInfo());
    EXPECT_STREQ(env->GetInfoText(), L"");
}

TEST(Environment, ScreenRatiosUseTheClientSizeAndInverseAspect) {
    Held env;
    // Fractional sizes are cut to whole pixels: 1280.9 becomes 1280 and 720.5 becomes 720.
    env->SetClientSize(D3DXVECTOR2(1280.9f, 720.5f));
    EXPECT_EQ(env->GetClientWidth(), 1280);
    EXPECT_EQ(env->GetClientHeight(), 720);
    // X scales by width times inverse aspect, 0.5 * 1280 * 0.5625 = 360, and Y by height, 0.5 *
    // 720 = 360. ToScreenRatio divides by the width and the height: 640 / 1280 and 180 / 720.
    EXPECT_EQ(env->XFromScreenRatio(0.5f), 360.0f);
    EXPECT_EQ(env->YFromScreenRatio(0.5f), 360.0f);
    float x = 0, y = 0;
    env->ToScreenRatio(640.0f, 180.0f, &x, &y);
    EXPECT_EQ(x, 0.5f);
    EXPECT_EQ(y, 0.25f);

    // SetAspect also writes the globals: 1280 / 1024 = 1.25, its inverse 0.8 and half of it 0.625.
    // The X conversion then gives 0.5 * 1280 * 0.8 = 512.
    env->SetAspect(1280.0f, 1024.0f);
    EXPECT_FLOAT_EQ(env->GetAspect(), 1.25f);
    EXPECT_FLOAT_EQ(Quorvex::g_Aspect, 1.25f);
    EXPECT_FLOAT_EQ(Quorvex::g_InverseAspect, 0.8f);
    EXPECT_FLOAT_EQ(Quorvex::g_HalfAspect, 0.625f);
    EXPECT_FLOAT_EQ(env->XFromScreenRatio(0.5f), 512.0f);
    // Puts back the default 16:9, since g_Aspect and the values derived from it outlive this
    // environment.
    env->SetAspect(16.0f, 9.0f);
}

TEST(Environment, AreaCellSizeRebuildsTheWorldGrid) {
    Held env;
    // Rebuilds g_WorldGrid: bounds of (1000 ∓ 1500) / 2 = -250 and 1250, an inverse cell size of
    // 1/1000, and half the y outer size, 7500.
    env->SetAreaCellSize(D3DXVECTOR3(1000, 10000, 1000), D3DXVECTOR3(1500, 15000, 1500));
    EXPECT_EQ(*env->GetAreaCellSize(), D3DXVECTOR3(1000, 10000, 1000));
    const auto& g = Quorvex::g_WorldGrid;
    EXPECT_EQ(g.lowerBound[0], -250.0f);
    EXPECT_EQ(g.upperBound[0], 1250.0f);
    EXPECT_EQ(g.lowerBound[1], -2500.0f);
    EXPECT_EQ(g.upperBound[1], 12500.0f);
    EXPECT_EQ(g.invCellSize[2], 0.001f);
    EXPECT_EQ(g.halfOuterSize[1], 7500.0f);
}

TEST(Environment, FrameRatesThatCannotRunKeepTheDefaults) {
    struct Case {
        float max, min;
        float expectMax, expectMin;
    };
    // Each value is checked on its own. Zero, negative, NaN and infinite values keep the defaults
    // of 60 and 30, as do 0.02 and 5000, while 1 and 1000 are accepted.
    const Case cases[] = {
        {120.0f, 20.0f, 120.0f, 20.0f},
        {0.0f, 0.0f, 60.0f, 30.0f},
        {-60.0f, -1.0f, 60.0f, 30.0f},
        {NAN, INFINITY, 60.0f, 30.0f},
        // A frame every 50 s, and faster than the millisecond clock.
        {0.02f, 5000.0f, 60.0f, 30.0f},
        {1.0f, 1000.0f, 1.0f, 1000.0f},
    };
    for (const Case& c : cases) {
        Held env;
        env->SetFpsMax(c.max);
        env->SetFpsMin(c.min);
        EXPECT_EQ(env->GetFpsMax(), c.expectMax) << c.max;
        EXPECT_EQ(env->GetFpsMin(), c.expectMin) << c.min;
        env->UpdatePhysicsStepRate();
        // The physics step rate is twice the accepted maximum, for example 120 -> 240.
        EXPECT_EQ(env->GetPhysicsStepRate(), 2.0f * c.expectMax);
    }
}

TEST(Environment, WindowWithoutFocusIsNotActive) {
    Held env;
    env->SetWindowActive(true);
    // A null window makes SetWindow return false and clears the active flag set just before.
    EXPECT_FALSE(env->SetWindow(nullptr));
    EXPECT_FALSE(env->IsWindowActive());
    env->SetWindowActive(true);
    EXPECT_TRUE(env->IsWindowActive());
    env->AppendInfoText(L"a");
    // Appends concatenate with no separator added.
    env->AppendInfoText(L"b\r\n");
    EXPECT_STREQ(env->GetInfoText(), L"ab\r\n");
    env->ClearInfoText();
    EXPECT_STREQ(env->GetInfoText(), L"");
}

TEST(Environment, DeviceIsHeldByOneReference) {
    auto* device = new render_test::FakeDevice();
    device->AddRef();  // the test's own
    auto* other = new render_test::FakeDevice();
    other->AddRef();
    {
        Held env;
        env->SetDevice(device);
        EXPECT_EQ(device->GetReferenceCount(), 2);
        // Setting the device already held neither adds nor drops a reference.
        env->SetDevice(device);
        EXPECT_EQ(device->GetReferenceCount(), 2) << "setting the held device again keeps one reference";
        EXPECT_EQ(env->GetDevice(), device);
        // Switching devices gives back the old reference and takes one on the new device.
        env->SetDevice(other);
        EXPECT_EQ(device->GetReferenceCount(), 1);
        EXPECT_EQ(other->GetReferenceCount(), 2);
    }
    EXPECT_EQ(other->GetReferenceCount(), 1) << "released with the environment";
    device->Release();
    other->Release();

    // The environment holding the only reference: setting the same device
    // again must not destroy it on the way.
    Held env;
    env->SetDevice(new render_test::FakeDevice());
    IDirect3DDevice9* only = env->GetDevice();
    // Here the environment's reference is the only one, so if the held device were released before
    // being taken again, its count would reach 0 and it would be freed.
    env->SetDevice(only);
    ASSERT_EQ(env->GetDevice(), only);
    EXPECT_EQ(static_cast<render_test::FakeDevice*>(only)->GetReferenceCount(), 1);
}

}  // namespace
