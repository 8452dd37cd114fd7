// The terrain smoke puff and its pool, the scene light with its point lights,
// and the floating score markers.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "EffectsTestSupport.h"
#include "game/screen/NumberRenderer.h"
#include "game/screen/ScoreMarker.h"
#include "game/world/Object3D.h"
#include "game/world/effects/LightObject.h"
#include "game/world/effects/Smoke.h"

namespace {

using Quorvex::AreaPos;

// The smoke pool is released before the scene, because the pool was built on the scene's manager.
class WorldServicesTest : public effects_test::SceneFixture {
protected:
    void TearDown() override {
        SAFE_RELEASE(pool);
        SceneFixture::TearDown();
    }
    // A pool following `centre` and one puff from it in "Sprite3D" (the pool
    // and the manager keep it).
    Smoke* NewPuff() {
        // The pool follows `centre` through its address, so changing `centre` later moves the
        // pool's puffs.
        pool = new SmokeFactory(manager, nullptr, &centre);
        pool->AddRef();
        EXPECT_EQ(pool->Initialize(0), 0);
        Smoke::SetParam record(manager, "Sprite3D");
        Smoke* puff = pool->AcquireSmoke(&record);
        // Drops the reference that the acquire returned. The puff stays alive through the pool and
        // the manager.
        if (puff) puff->Release();
        return puff;
    }

    // The tests change this directly, for example its z cell, and the pool reacts on the next
    // frame.
    CenterInfo centre;
    SmokeFactory* pool = nullptr;
};

TEST_F(WorldServicesTest, SmokePuffFadesInAndOutOverItsLifeAndReturnsToThePool) {
    Smoke* puff = NewPuff();
    ASSERT_NE(puff, nullptr);
    EXPECT_EQ(puff->GetRenderStage(), Stage("Sprite3D"));
    // The starting spin is random, so the test only bounds its size.
    EXPECT_LE(std::fabs(puff->m_spin), 0.34906587f);
    // A life rate of 0.5 per second means the life reaches 1 after two seconds. Size 10 sets the
    // sprite's scale.
    puff->m_lifeRate = 0.5f;
    puff->m_size = 10.0f;

    for (int i = 0; i < 4; ++i) Frame(0.25f);    // one second: half its life
    // At half its life the alpha is at its peak: 255 × 0.25 = 63.75, which rounds to 64. The
    // size-10 puff then measures 170 by 140.
    EXPECT_EQ(puff->m_sprite.color >> 24, 64u);  // the alpha scale 0.25 at its peak
    EXPECT_FLOAT_EQ(puff->m_sprite.width, 170.0f);
    EXPECT_FLOAT_EQ(puff->m_sprite.height, 140.0f);
    for (int i = 0; i < 3; ++i) Frame(0.25f);
    // At 1.75 s the puff is still in use. The frame that brings its life to 1 frees it and takes
    // it out of its stage.
    EXPECT_EQ(pool->GetInUseCount(), 1);
    Frame(0.25f);  // life reaches 1 after two seconds
    EXPECT_EQ(pool->GetInUseCount(), 0);
    EXPECT_EQ(puff->GetRenderStage(), nullptr);
}

TEST_F(WorldServicesTest, SmokePoolMovesLivePuffsBackWhenTheCentreCellAdvances) {
    Smoke* puff = NewPuff();
    ASSERT_NE(puff, nullptr);
    // A life rate of 0 keeps the puff alive however many frames run.
    puff->m_lifeRate = 0.0f;
    puff->Position() = D3DXVECTOR3(5.0f, 6.0f, 7.0f);
    Frame(0.1f);
    // Moving the centre one z cell forward makes the pool pull live puffs back 1000 in z on the
    // next frame, so that they keep their place.
    centre.pos.z.cell = 1;
    Frame(0.1f);
    EXPECT_EQ(puff->Position(), D3DXVECTOR3(5.0f, 6.0f, 7.0f - 1000.0f));
    // A further frame with no change of cell leaves the puff where it is, so the shift happens
    // only once for each advance.
    Frame(0.1f);
    EXPECT_EQ(puff->Position(), D3DXVECTOR3(5.0f, 6.0f, 7.0f - 1000.0f));
}

class LightTest : public effects_test::SceneFixture {
protected:
    void TearDown() override {
        // Clears the game state's current light before the scene is torn down.
        g_pEnvironment2->SetLightObject(nullptr);
        SceneFixture::TearDown();
    }
    // Initialize makes the new light the current one and puts it in the "Begin" stage. The caller
    // holds one reference.
    LightObject* NewLight(const D3DXVECTOR3& at) {
        auto* light = new LightObject(manager, nullptr, AreaPos::FromWorld(at));
        light->AddRef();
        EXPECT_EQ(light->Initialize(0), 0);
        return light;
    }
    // The light writes its direction, position and point-light table into the resource manager's
    // render parameter.
    Quorvex::RenderParameter& Parameter() { return *resources->GetRenderParameter(); }
};

// A light 100 above the centre points almost straight down, with x equal to 0. Every point-light
// slot that is not in use gets the default position, power and lengths.
TEST_F(LightTest, DirectionPointsAtTheCentreAndUnusedPointLightsGetTheDefaults) {
    LightObject* light = NewLight(D3DXVECTOR3(0.0f, 100.0f, 0.0f));
    EXPECT_EQ(GetCurrentLight(), light);
    EXPECT_EQ(light->GetRenderStage(), Stage("Begin"));
    const D3DXVECTOR4& d = Parameter().m_lightDirection;
    EXPECT_NEAR(d.x, 0.0f, 1e-6f);
    EXPECT_NEAR(d.y, -0.99995f, 1e-5f);
    EXPECT_NEAR(d.w, 0.0099995f, 1e-6f);
    EXPECT_NEAR(Parameter().m_lightPosition.y, 100.0f, 1e-4f);
    for (const auto& entry : Parameter().m_pointLights) {
        EXPECT_EQ(entry.enabled, 0u);
        EXPECT_EQ(entry.position, D3DXVECTOR3(-50.0f, 50.0f, -50.0f));
        EXPECT_FLOAT_EQ(entry.power, 100.0f);
        EXPECT_FLOAT_EQ(entry.minLength, 10.0f);
        EXPECT_FLOAT_EQ(entry.maxLength, 100.0f);
    }
    light->Release();
}

// The table takes the lights in the order they were added, whatever their
// addresses, so the same four draw on every run.
TEST_F(LightTest, OnlyTheFirstFourPointLightsAddedReachTheTableInThatOrder) {
    LightObject* light = NewLight(D3DXVECTOR3(-200.0f, 350.0f, 1000.0f));
    std::vector<LightObject::PointLight*> records;
    for (int i = 0; i < 5; ++i) records.push_back(new LightObject::PointLight());
    // Added from the highest address down, so address order is the reverse.
    std::sort(records.begin(), records.end(), std::greater<>());
    for (size_t i = 0; i < records.size(); ++i) {
        LightObject::PointLight* record = records[i];
        record->enabled = 1;
        record->position = D3DXVECTOR3(static_cast<float>(i), 0.0f, 0.0f);
        record->power = 1.0f;
        record->minLength = 500.0f;
        record->maxLength = 3000.0f;
        // All five can be added, because the list holds more lights than the table has slots.
        ASSERT_TRUE(light->AddPointLight(record));
    }
    // Adding a light that is already in the list is refused.
    EXPECT_FALSE(light->AddPointLight(records[0]));
    // Only the first four in the order they were added are written to the table.
    light->UpdateLight();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Parameter().m_pointLights[i].position, records[i]->position) << i;
    // A second removal of the same light returns false, and the count falls from 5 to 4.
    EXPECT_TRUE(light->RemovePointLight(records[0]));
    EXPECT_FALSE(light->RemovePointLight(records[0]));
    EXPECT_EQ(light->GetPointLightCount(), 4);
    // The fifth moves up into the last place.
    light->UpdateLight();
    // After record 0 is removed, records 1 to 4 fill the table in order.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Parameter().m_pointLights[i].position, records[i + 1]->position) << i;
    light->Release();
}

TEST_F(LightTest, ANewLightReplacesTheCurrentOneAndADestroyedCurrentLightLeavesNone) {
    LightObject* first = NewLight(D3DXVECTOR3(0.0f, 100.0f, 0.0f));
    const int held = first->GetRefCount();
    // Making a second light replaces the current one, and the game state lets go of its reference
    // to the first.
    LightObject* second = NewLight(D3DXVECTOR3(0.0f, 200.0f, 0.0f));
    EXPECT_EQ(GetCurrentLight(), second);
    EXPECT_EQ(first->GetRefCount(), held - 1);  // the game state let go of it once
    first->Release();
    // The first light is now only held by what the manager removes here.
    manager->SubObject(first);

    second->Release();
    // After the release and the removal, the game state's reference is the only one left. Clearing
    // it leaves no current light.
    manager->SubObject(second);  // only the game state holds it now
    g_pEnvironment2->SetLightObject(nullptr);
    EXPECT_EQ(GetCurrentLight(), nullptr);
}

class ScoreMarkerTest : public effects_test::SceneFixture {
protected:
    // Sets up a camera at z = −100 looking along +z, with a 60° field of view and a 16:9
    // projection. The matrices are updated before the pool exists, so a marker projects as soon as
    // it is launched.
    void SetUp() override {
        SceneFixture::SetUp();
        Quorvex::CameraRecord camera;
        camera.eye = D3DXVECTOR3(0.0f, 0.0f, -100.0f);
        camera.at = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        camera.up = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
        manager->SetCamera(camera);
        D3DXMATRIX projection;
        D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 3.0f, 16.0f / 9.0f, 1.0f, 10000.0f);
        manager->SetProjectionMatrix(projection);
        manager->UpdateMatrices();
        pool = new ScoreMarkerFactory(manager);
        pool->AddRef();
        ASSERT_EQ(pool->Initialize(0), 0);
    }
    void TearDown() override {
        // Each target was given an extra reference in Target, and that reference is dropped here.
        for (Object3D* target : targets) target->Release();
        SAFE_RELEASE(pool);
        SceneFixture::TearDown();
    }
    Object3D* Target(const D3DXVECTOR3& at) {
        auto* target = new Object3D(manager, nullptr, AreaPos::FromWorld(at));
        target->AddRef();
        targets.push_back(target);
        return target;
    }
    // Acquires a marker for a target and a score. A null target is allowed, as the last test
    // shows.
    ScoreMarker* Launch(Object3D* target, int64_t score) {
        ScoreMarker::SetParam record;
        record.target = target;
        record.score = score;
        ScoreMarker* marker = pool->AcquireMarker(&record);
        if (marker) marker->Release();  // the pool and the manager keep it
        return marker;
    }

    ScoreMarkerFactory* pool = nullptr;
    std::vector<Object3D*> targets;
};

TEST_F(ScoreMarkerTest, PulsesThenStretchesAndFadesAndReturnsAfterOneSecond) {
    EXPECT_EQ(g_pEnvironment2->scoreMarkerFactory, pool);
    ScoreMarker* marker = Launch(Target(D3DXVECTOR3(0.0f, 0.0f, 0.0f)), 1234);
    ASSERT_NE(marker, nullptr);
    NumberRenderer* number = marker->GetNumber();
    EXPECT_EQ(marker->GetRenderStage(), Stage("Sprite2D"));
    EXPECT_EQ(number->GetRenderStage(), Stage("Sprite2D"));
    EXPECT_EQ(number->m_value, 1234);
    EXPECT_EQ(number->m_leftAligned, 1);
    EXPECT_EQ(number->m_minDigits, 0);

    // The scale is 1 − depth/500 × 0.5, so a target 100 in front of the camera gets s = 0.9.
    const float s = 1.0f - 100.0f / 500.0f * 0.5f;  // depth 100
    EXPECT_TRUE(marker->IsVisible());
    EXPECT_NEAR(marker->GetDistanceScale(), s, 1e-4f);
    // The base width is 0.17777778 (16/9 × 0.1), scaled by s. A target straight ahead lands at x =
    // 16/9 × 0.5.
    EXPECT_NEAR(marker->m_sprite.width, 0.17777778f * s, 1e-5f);
    EXPECT_NEAR(marker->m_sprite.x, 16.0f / 9.0f * 0.5f, 1e-4f);  // straight ahead: screen centre
    // The marker's age still reads 0 during its first frame, and its alpha is full.
    Frame(0.25f);                                                 // t = 0
    EXPECT_EQ(marker->m_sprite.color >> 24, 255u);
    for (int i = 0; i < 3; ++i) Frame(0.25f);  // t = 0.75
    // Before 0.8 s the width pulses by |sin(t/0.8 × π × 6)| × 0.05. At t = 0.75 that factor is
    // applied on top of the base width.
    const float pulse = std::fabs(std::sin(0.75f / 0.8f * D3DX_PI * 6.0f)) * 0.05f + 1.0f;
    EXPECT_NEAR(marker->m_sprite.width, pulse * 0.17777778f * s, 1e-5f);
    Frame(0.25f);  // t = 1
    // At t = 1 the width is three times the base and the height is 0, with alpha 0. The marker has
    // stretched flat and faded out.
    EXPECT_NEAR(marker->m_sprite.width, 3.0f * 0.17777778f * s, 1e-5f);
    EXPECT_NEAR(marker->m_sprite.height, 0.0f, 1e-6f);
    EXPECT_EQ(marker->m_sprite.color >> 24, 0u);
    EXPECT_EQ(pool->GetInUseCount(), 1);
    // The next frame returns the marker to the pool. It also takes the marker's number out of its
    // stage and hides it.
    Frame(0.25f);
    EXPECT_EQ(pool->GetInUseCount(), 0);
    EXPECT_EQ(marker->GetRenderStage(), nullptr);
    EXPECT_EQ(number->GetRenderStage(), nullptr);
    EXPECT_EQ(number->m_visible, 0);
}

TEST_F(ScoreMarkerTest, DistanceHalvesTheSizeAndBehindTheCameraNothingIsDrawnButItStillAges) {
    // At z = 1000 the depth is 1100, and the formula would give −0.1. The test expects 0.5, so the
    // scale stops at half size.
    ScoreMarker* far = Launch(Target(D3DXVECTOR3(0.0f, 0.0f, 1000.0f)), 10);
    ScoreMarker* behind = Launch(Target(D3DXVECTOR3(0.0f, 0.0f, -300.0f)), 10);
    ASSERT_NE(far, nullptr);
    ASSERT_NE(behind, nullptr);
    EXPECT_FLOAT_EQ(far->GetDistanceScale(), 0.5f);
    EXPECT_FALSE(behind->IsVisible());
    EXPECT_EQ(behind->GetNumber()->m_visible, 0);
    // A marker behind the camera is not drawn, but it keeps aging. Six quarter-second frames are
    // enough for it to go back to the pool.
    for (int i = 0; i < 6; ++i) Frame(0.25f);
    EXPECT_EQ(pool->GetInUseCount(), 0);
}

TEST_F(ScoreMarkerTest, LetsGoOfARemovedEnemyAndKeepsMovingWithTheCentre) {
    Object3D* enemy = Target(D3DXVECTOR3(0.0f, 0.0f, 50.0f));
    ScoreMarker* marker = Launch(enemy, 500);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->GetTarget(), enemy);
    // After the enemy asks to be removed, the marker drops it as its target on the next frame.
    enemy->RequestRemove(true);
    g_pEnvironment2->centerInfo.move = D3DXVECTOR3(0.0f, 0.0f, 5.0f);
    Frame(0.1f);
    EXPECT_EQ(marker->GetTarget(), nullptr);
    Frame(0.1f);
    // The marker moves by the centre's move on each frame, including the frame in which it lost
    // its target: 50 + 5 + 5 = 60.
    EXPECT_NEAR(marker->GetPosition().ToWorld().z, 60.0f, 1e-3f);
}

TEST_F(ScoreMarkerTest, PoolHoldsAtMostOneHundredMarkers) {
    // Markers with no target are still accepted. The pool gives out 100 of them, and the 101st
    // request returns null.
    for (int i = 0; i < 100; ++i) ASSERT_NE(Launch(nullptr, i), nullptr) << i;
    EXPECT_EQ(Launch(nullptr, 1), nullptr);
}

}  // namespace
