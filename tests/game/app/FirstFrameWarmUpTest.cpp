// The first frame's warm-up on a real device: it draws every combination with
// the real effects, and leaves the device's state, its targets' pictures and
// what the next draw makes exactly as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

#include "engine/assets/shaders/MeshShader.h"
#include "engine/assets/shaders/Shader_Sprite2D.h"
#include "engine/assets/shaders/Shader_Sprite3D.h"
#include "engine/assets/shaders/Shader_Water.h"
#include "engine/post/PostFixture.h"
#include "game/app/FirstFrameWarmUp.h"

namespace {

struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

class FirstFrameWarmUpTest : public post_test::PostTest {
protected:
    void SetUp() override {
        PostTest::SetUp();
        if (HasFatalFailure()) return;
        Load<Quorvex::Shader_Sprite3D>(nullptr, shaders_);
        Load<Quorvex::Shader_Sprite2D>(nullptr, shaders_);
        Load<Quorvex::Shader_WideWater>(nullptr, shaders_);
        Load<Quorvex::MeshShader>(nullptr, shaders_);
        shaders_->LoadShader_CopyTexture();
        mesh_ = shaders_->GetShader("MeshDefaultShader")->GetEffect();
    }

    // A state far from the defaults on every count the device keeps: its own
    // target and depth buffer, a viewport inside it, blending and depth
    // states, two stages with textures and sampler states, a vertex buffer
    // and an FVF, and an effect's technique other than the one the warm-up draws with.
    void SetUpState(const post_test::Picture& picture) {
        target_ = MakeTarget(kWidth, kHeight, &picture);
        target_->GetSurfaceLevel(0, &surface_);
        held_.push_back(surface_);
        ASSERT_EQ(device_->CreateDepthStencilSurface(kWidth, kHeight, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, TRUE,
                                                     &depth_, nullptr),
                  D3D_OK);
        held_.push_back(depth_);
        ASSERT_EQ(device_->SetRenderTarget(0, surface_), D3D_OK);
        ASSERT_EQ(device_->SetDepthStencilSurface(depth_), D3D_OK);
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.25f, 0), D3D_OK);
        const D3DVIEWPORT9 viewport{4, 6, 40, 30, 0.0f, 1.0f};
        ASSERT_EQ(device_->SetViewport(&viewport), D3D_OK);
        device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        device_->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER);
        device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device_->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN);
        device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        device_->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
        texture_ = MakeTexture(post_test::Pattern(8, 8));
        device_->SetTexture(0, texture_);
        device_->SetTexture(1, MakeTexture(post_test::Pattern(4, 4)));
        // A triangle over most of the viewport, half transparent, textured.
        const Vertex vertices[3] = {{2, 2, 0.5f, 1, 0x80FF8040, 0, 0},
                                    {62, 4, 0.5f, 1, 0x80FF8040, 1, 0},
                                    {10, 46, 0.5f, 1, 0x80FF8040, 0, 1}};
        ASSERT_EQ(device_->CreateVertexBuffer(sizeof vertices, 0, kFvf, D3DPOOL_MANAGED, &buffer_, nullptr), D3D_OK);
        held_.push_back(buffer_);
        void* bytes = nullptr;
        ASSERT_EQ(buffer_->Lock(0, 0, &bytes, 0), D3D_OK);
        std::memcpy(bytes, vertices, sizeof vertices);
        buffer_->Unlock();
        device_->SetStreamSource(0, buffer_, 0, sizeof(Vertex));
        device_->SetFVF(kFvf);
        mesh_->SetTechnique(mesh_->GetTechniqueByName("Tech_BumpMap"));
    }

    // The device's state as its getters tell it, and the technique.
    std::string Describe() {
        std::ostringstream out;
        for (DWORD state = 0; state < 256; ++state) {
            DWORD value = 0;
            if (SUCCEEDED(device_->GetRenderState(static_cast<D3DRENDERSTATETYPE>(state), &value)))
                out << "rs" << state << "=" << value << " ";
        }
        for (DWORD stage = 0; stage < 16; ++stage) {
            for (DWORD type = D3DSAMP_ADDRESSU; type <= D3DSAMP_MIPFILTER; ++type) {
                DWORD value = 0;
                if (SUCCEEDED(device_->GetSamplerState(stage, static_cast<D3DSAMPLERSTATETYPE>(type), &value)))
                    out << "s" << stage << "." << type << "=" << value << " ";
            }
            IDirect3DBaseTexture9* texture = nullptr;
            device_->GetTexture(stage, &texture);
            out << "t" << stage << "=" << texture << " ";
            if (texture) texture->Release();
        }
        IDirect3DSurface9* surface = nullptr;
        device_->GetRenderTarget(0, &surface);
        out << "target=" << surface << " ";
        if (surface) surface->Release();
        surface = nullptr;
        device_->GetDepthStencilSurface(&surface);
        out << "depth=" << surface << " ";
        if (surface) surface->Release();
        D3DVIEWPORT9 v{};
        device_->GetViewport(&v);
        out << "viewport=" << v.X << "," << v.Y << "," << v.Width << "," << v.Height << "," << v.MinZ << "," << v.MaxZ
            << " ";
        DWORD fvf = 0;
        device_->GetFVF(&fvf);
        IDirect3DVertexDeclaration9* declaration = nullptr;
        device_->GetVertexDeclaration(&declaration);
        out << "fvf=" << fvf << " declaration=" << declaration << " ";
        if (declaration) declaration->Release();
        out << "technique=" << static_cast<const void*>(mesh_->GetCurrentTechnique());
        return out.str();
    }

    // The triangle drawn with whatever the device holds, read back from the
    // target.
    post_test::Picture Probe() {
        device_->BeginScene();
        EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
        device_->EndScene();
        return Read(target_);
    }

    // The entries of `after` that differ from `before`'s, with their old values.
    static std::string Changes(const std::string& before, const std::string& after) {
        std::istringstream a(before), b(after);
        std::string was, now, changes;
        while (a >> was && b >> now)
            if (was != now) changes += now + " (was " + was + ") ";
        return changes;
    }

    size_t WarmUp() {
        size_t count = 0;
        const WarmUpDraw* draws = FirstFrameDraws(&count);
        EXPECT_EQ(WarmUpFirstFrame(device_, shaders_, draws, count), static_cast<int>(count))
            << "every combination is drawn with the effects loaded";
        return count;
    }

    ID3DXEffect* mesh_ = nullptr;
    IDirect3DTexture9* target_ = nullptr;
    IDirect3DTexture9* texture_ = nullptr;
    IDirect3DSurface9* surface_ = nullptr;
    IDirect3DSurface9* depth_ = nullptr;
    IDirect3DVertexBuffer9* buffer_ = nullptr;
};

TEST_F(FirstFrameWarmUpTest, LeavesStatePicturesAndTheNextDrawAsTheyWere) {
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0), D3D_OK);
    // The probe's picture on a device that never warmed up.
    const post_test::Picture start = post_test::Pattern(kWidth, kHeight);
    SetUpState(start);
    const post_test::Picture expected = Probe();
    ASSERT_GT(expected.MaxDifference(start), 10) << "the probe draws something";

    // The same again, with the warm-up between the set-up and the probe.
    SetUpState(start);
    const post_test::Picture back = ReadScreen();
    const std::string before = Describe();
    WarmUp();
    EXPECT_EQ(Changes(before, Describe()), "");
    EXPECT_EQ(Read(target_).MaxDifference(start), 0) << "the target's picture";
    EXPECT_EQ(ReadScreen().MaxDifference(back), 0) << "the back buffer's picture";
    EXPECT_EQ(Probe().MaxDifference(expected), 0) << "the next draw";
}

// The check above sees state left behind: each of these, done after the
// warm-up as a leak would, shows in the state or in the next draw.
TEST_F(FirstFrameWarmUpTest, StateLeftBehindShows) {
    const post_test::Picture start = post_test::Pattern(kWidth, kHeight);
    SetUpState(start);
    const post_test::Picture expected = Probe();
    const struct {
        const char* name;
        std::function<void()> leave;
    } leaks[] = {
        {"blend factor", [&] { device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE); }},
        {"depth test", [&] { device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE); }},
        {"colour mask", [&] { device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF); }},
        {"sampler state", [&] { device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT); }},
        {"stage texture", [&] { device_->SetTexture(0, nullptr); }},
        {"viewport",
         [&] {
             const D3DVIEWPORT9 full{0, 0, kWidth, kHeight, 0.0f, 1.0f};
             device_->SetViewport(&full);
         }},
        {"technique", [&] { mesh_->SetTechnique(mesh_->GetTechniqueByName("Tech_Normal")); }},
    };
    for (const auto& leak : leaks) {
        SetUpState(start);
        const std::string before = Describe();
        WarmUp();
        leak.leave();
        const bool stateDiffers = !Changes(before, Describe()).empty();
        const bool drawDiffers = Probe().MaxDifference(expected) != 0;
        EXPECT_TRUE(stateDiffers || drawDiffers) << leak.name;
    }
}

// The warm-up sets each stage's filters after the pass set its own, so an entry
// must hold what the pass sets, or it prepares a combination the title never
// draws and leaves the real one to the first frame (the sea's normal map, read
// linearly by its effect, was once warmed with point filters).
TEST_F(FirstFrameWarmUpTest, EachEntryFiltersAsItsPassDoes) {
    constexpr D3DSAMPLERSTATETYPE kFilters[] = {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER};
    constexpr DWORD kUnset = D3DTEXF_ANISOTROPIC;  // no effect of the title asks for it
    size_t count = 0;
    const WarmUpDraw* draws = FirstFrameDraws(&count);
    int compared = 0;
    for (size_t i = 0; i < count; ++i) {
        const WarmUpDraw& draw = draws[i];
        Quorvex::ShaderAdapter* shader = shaders_->GetShader(draw.shader);
        ASSERT_NE(shader, nullptr) << draw.shader;
        ID3DXEffect* effect = shader->GetEffect();
        ASSERT_EQ(effect->SetTechnique(effect->GetTechniqueByName(draw.technique)), D3D_OK) << draw.shader;
        UINT passes = 0;
        ASSERT_EQ(effect->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
        for (DWORD stage = 0; stage < 2; ++stage)
            for (D3DSAMPLERSTATETYPE type : kFilters) device_->SetSamplerState(stage, type, kUnset);
        ASSERT_EQ(effect->BeginPass(draw.pass), D3D_OK) << draw.shader;
        for (DWORD stage = 0; stage < 2; ++stage) {
            const WarmUpStage& use = draw.stages[stage];
            if (use.texture == WarmUpTexture::None) continue;
            const DWORD wanted[] = {DWORD(use.filter), DWORD(use.filter), DWORD(use.mip)};
            for (size_t k = 0; k < std::size(kFilters); ++k) {
                DWORD value = 0;
                device_->GetSamplerState(stage, kFilters[k], &value);
                if (value == kUnset) continue;  // the caller's, not the pass's
                EXPECT_EQ(value, wanted[k])
                    << draw.shader << " " << draw.technique << " stage " << stage << " sampler state " << kFilters[k];
                ++compared;
            }
        }
        effect->EndPass();
        effect->End();
    }
    EXPECT_GT(compared, 0) << "some pass sets its own filters";
}

}  // namespace
