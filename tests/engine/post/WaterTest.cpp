// The water shaders on a real device: the wide sea surface seen from above.
#include <cmath>
#include <cstring>
#include <vector>

#include "PostFixture.h"
#include "engine/assets/MaterialUnit.h"
#include "engine/assets/Primitive.h"
#include "engine/assets/shaders/Shader_Water.h"
#include "engine/core/render/RenderParameter.h"

using Quorvex::RenderParameter;
using Quorvex::Shader_WideWater;
using Quorvex::WaterEffectHandles;

namespace {

// Eleven packed floats: the position, then the nx/ny/nz and tx/ty/tz triples, then u and v. The
// static_assert holds the 44-byte stride that DrawSubset passes to SetStreamSource.
struct WaterVertex {
    float x, y, z, nx, ny, nz, tx, ty, tz, u, v;
};
static_assert(sizeof(WaterVertex) == 44);

// A flat sea rectangle as the sea surface gives it: 44-byte vertices, drawn as
// one triangle list by its subset 0.
class SeaPatch : public Quorvex::PrimitiveBase {
public:
    // Two triangles cover x from -2000 to 2000 and z from -100 to 3000 at height 0. Every normal
    // is (0,1,0), every tx triple is (1,0,0), and u and v run from 0 to 1 across the rectangle.
    explicit SeaPatch(IDirect3DDevice9* device) : device_(device) {
        const float x0 = -2000, x1 = 2000, z0 = -100, z1 = 3000;
        const WaterVertex v[6] = {
            {x0, 0, z0, 0, 1, 0, 1, 0, 0, 0, 0}, {x1, 0, z0, 0, 1, 0, 1, 0, 0, 1, 0},
            {x0, 0, z1, 0, 1, 0, 1, 0, 0, 0, 1}, {x0, 0, z1, 0, 1, 0, 1, 0, 0, 0, 1},
            {x1, 0, z0, 0, 1, 0, 1, 0, 0, 1, 0}, {x1, 0, z1, 0, 1, 0, 1, 0, 0, 1, 1},
        };
        // The buffer is filled once here; a size of 0 in Lock maps the whole buffer.
        device_->CreateVertexBuffer(sizeof(v), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &buffer_, nullptr);
        void* data = nullptr;
        buffer_->Lock(0, 0, &data, 0);
        std::memcpy(data, v, sizeof(v));
        buffer_->Unlock();
    }
    ~SeaPatch() override { buffer_->Release(); }
    // Reference counting is stubbed because each patch lives on a test's stack: Release never
    // deletes, and only the destructor frees the buffer.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return S_OK; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // Records the subset it is asked for, then draws all six vertices as two triangles whatever
    // that subset is. Tests read drawn to learn which subsets Apply requested.
    void DrawSubset(int subset) override {
        drawn.push_back(subset);
        device_->SetStreamSource(0, buffer_, 0, sizeof(WaterVertex));
        device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
    }
    void DrawExtrusionSubset(int) override {}

    std::vector<int> drawn;

private:
    IDirect3DDevice9* device_;
    IDirect3DVertexBuffer9* buffer_ = nullptr;
};

class WaterTest : public post_test::PostTest {
protected:
    // Returns early when the base fixture has already failed, so nothing below runs without a
    // device. The context gets one reference here, which TearDown gives back.
    void SetUp() override {
        post_test::PostTest::SetUp();
        if (HasFatalFailure()) return;
        context_ = new RenderParameter();
        context_->AddRef();
        // Above the sea, looking out over it to the horizon.
        const D3DXVECTOR3 eye(0, 30, -50), at(0, 0, 100), up(0, 1, 0);
        D3DXMatrixLookAtLH(&context_->m_view, &eye, &at, &up);
        // A far plane of 5000 keeps the patch's far edge inside the frustum; that edge lies about
        // 3050 units in front of the eye at z -50.
        D3DXMatrixPerspectiveFovLH(&context_->m_projection, D3DX_PI / 3, float(kWidth) / kHeight, 1.0f, 5000.0f);
        context_->m_eye = eye;
        // The shader is loaded through the fixture's manager and given the generated normal map
        // before any test draws.
        water_ = Load<Shader_WideWater>(context_, shaders_);
        water_->SetNormalMap(MakeRipples());
    }
    void TearDown() override {
        if (context_) context_->Release();
        post_test::PostTest::TearDown();
    }

    // Ripples along both axes, as a normal map stores them.
    IDirect3DTexture9* MakeRipples() {
        post_test::Picture map(64, 64, post_test::Grey(0));
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                // Each texel's normal tilts by a sine of its column in x and a cosine of its row
                // in y, with z fixed at 1. It is then divided by its length.
                float nx = 0.8f * std::sin(x * 0.3927f), ny = 0.8f * std::cos(y * 0.3927f), nz = 1.0f;
                const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
                // Maps a normalised component from -1..1 to a byte with rounding: 0 gives 0.5 *
                // 255 + 0.5 = 128, and 1 gives 255.5, which truncates to 255.
                auto encode = [&](float c) { return uint8_t((c / length * 0.5f + 0.5f) * 255.0f + 0.5f); };
                map.At(x, y) = {encode(nx), encode(ny), encode(nz), 255};
            }
        return MakeTexture(map);
    }

    post_test::Picture DrawSea(SeaPatch& sea) {
        // Clears colour to opaque black and depth to 1, so every read-back starts from the same
        // background; tests compare sky pixels against exactly that black.
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device_->BeginScene();
        shaders_->SetBlendMode(Quorvex::ShaderManager::BlendAlpha);
        // Culling is off so the patch shows whichever way its triangles wind. It is set back to
        // counter-clockwise culling after the draw, for later draws.
        device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device_->SetRenderState(D3DRS_ZENABLE, TRUE);
        EXPECT_EQ(water_->Apply(&sea, 0, -1), 0);
        device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        device_->EndScene();
        return ReadScreen();
    }

    RenderParameter* context_ = nullptr;
    Shader_WideWater* water_ = nullptr;
};

TEST_F(WaterTest, WideSurfaceIsLitItsWavesMoveAndItFogsAtDistance) {
    SeaPatch sea(device_);
    // A fixed wave offset makes the first picture repeatable; the ripple check below moves it by
    // 5.
    water_->m_waveOffset = 500.0f;
    const post_test::Picture lit = DrawSea(sea);
    EXPECT_EQ(sea.drawn, std::vector<int>{0});
    int red = 0, blue = 0;
    // Sums red and blue over row 44, a row of near sea. The check asks blue to exceed red by more
    // than 30 per pixel on average.
    for (int x = 0; x < int(kWidth); ++x) red += lit.At(x, 44).r, blue += lit.At(x, 44).b;
    EXPECT_GT(blue, red + 30 * int(kWidth)) << "the sea's own colour is blue";
    const Rgba near = lit.At(32, 44);
    // Tolerance 0: row 2 must still hold the exact clear colour.
    EXPECT_TRUE(Near(lit.At(32, 2), post_test::Grey(0), 0)) << "the sky above the horizon is not drawn";

    // The same sea lit from below shows only its ambient colour.
    const D3DXVECTOR4 fromAbove = context_->m_lightDirection;
    context_->m_lightDirection = D3DXVECTOR4(0, 1, 0, 0);
    const Rgba dark = DrawSea(sea).At(32, 44);
    // A blue drop of more than 60 at the same pixel shows that the lit colour depends on the light
    // direction.
    EXPECT_GT(near.b, dark.b + 60) << near << " against " << dark;
    context_->m_lightDirection = fromAbove;

    // The ripples move with the offset.
    water_->m_waveOffset = 505.0f;
    const post_test::Picture moved = DrawSea(sea);
    int changed = 0;
    // Counts the pixels from row 30 down that fall outside tolerance 4; more than 50 must change.
    for (int y = 30; y < int(kHeight); ++y)
        for (int x = 0; x < int(kWidth); ++x) changed += !Near(moved.At(x, y), lit.At(x, y), 4);
    EXPECT_GT(changed, 50);

    // Fog, even from a record whose enable field is off: the far sea takes the
    // fog colour, the near sea keeps its own.
    Quorvex::FogParam fog;
    fog.enable = 0;
    // Fog runs from 50 to 400 units. Row 17 lies past the far value, and row 44 lies before the
    // near one.
    fog.farValue = 400.0f;
    fog.nearValue = 50.0f;
    fog.color = 0x00FF00FF;
    water_->SetFog(fog);
    const post_test::Picture fogged = DrawSea(sea);
    const Rgba far = fogged.At(32, 17);
    // The expected 242 is the fog's 255 channels blended at alpha 0.95 over the black clear: 255 *
    // 0.95 = 242.25, with green 0 in both.
    EXPECT_TRUE(Near(far, {242, 0, 242, 255}, 14)) << far << " magenta at the sea's 0.95 alpha";
    // The near pixel is compared with the moved picture, drawn with the same 505 offset and no
    // fog, so only fog could change it.
    EXPECT_TRUE(Near(fogged.At(32, 44), moved.At(32, 44), 2)) << "no fog before the near distance";
}

// The sea reads its normal map filtered and tiled whatever filtering and
// addressing the draws before it left on the sampler stages.
TEST_F(WaterTest, RipplesDoNotDependOnSamplerStatesLeftBehind) {
    SeaPatch sea(device_);
    water_->m_waveOffset = 500.0f;
    // Two opposite sets of filter and address states. Each set is written to stages 0 to 3 before
    // a draw, and the two pictures must be identical.
    const struct {
        DWORD filter, address;
    } leftBehind[] = {{D3DTEXF_POINT, D3DTADDRESS_CLAMP}, {D3DTEXF_LINEAR, D3DTADDRESS_WRAP}};
    std::vector<post_test::Picture> pictures;
    for (const auto& states : leftBehind) {
        for (DWORD stage = 0; stage < 4; ++stage) {
            device_->SetSamplerState(stage, D3DSAMP_MINFILTER, states.filter);
            device_->SetSamplerState(stage, D3DSAMP_MAGFILTER, states.filter);
            device_->SetSamplerState(stage, D3DSAMP_ADDRESSU, states.address);
            device_->SetSamplerState(stage, D3DSAMP_ADDRESSV, states.address);
        }
        pictures.push_back(DrawSea(sea));
    }
    int changed = 0;
    for (int y = 0; y < int(kHeight); ++y)
        for (int x = 0; x < int(kWidth); ++x) changed += !Near(pictures[0].At(x, y), pictures[1].At(x, y), 0);
    EXPECT_EQ(changed, 0);
}

TEST_F(WaterTest, ColourFactorsComeFromTheFirstSubsetsMaterialWhenThereIsOne) {
    // The test holds one reference and releases it at the end; each patch only points at the
    // material through m_ppMaterials.
    auto* material = new Quorvex::MaterialUnit("matSea");
    material->AddRef();
    material->m_colors.Ambient = {0.1f, 0.2f, 0.3f, 0.4f};
    material->m_colors.Emissive = {0.5f, 0.5f, 0.5f, 0.5f};
    material->m_colors.Diffuse = {0.9f, 0.8f, 0.7f, 0.6f};
    material->m_colors.Specular = {0.3f, 0.3f, 0.3f, 0.3f};
    Quorvex::MaterialUnit* materials[1] = {material};
    // The material case expects (material ambient + emissive) times this vector, component by
    // component: (0.1 + 0.5) * 0.5 = 0.3 for red, and (0.4 + 0.5) * 1.0 = 0.9 for alpha.
    context_->m_ambient = D3DXVECTOR4(0.5f, 0.5f, 0.5f, 1.0f);

    struct Case {
        int subsets;
        int subsetArgument;
        D3DXVECTOR4 ambient, diffuse;
    };
    const Case cases[] = {
        // No subsets: the stored factors.
        {0, -1, {0.1f, 0.15f, 0.3f, 0.95f}, {0.4f, 0.6f, 1.0f, 1.0f}},
        // A subset asked for that the primitive lacks brings no material.
        {0, 2, {0.1f, 0.15f, 0.3f, 0.95f}, {0.4f, 0.6f, 1.0f, 1.0f}},
        // Ambient plus emissive of the material.
        {1, -1, {0.3f, 0.35f, 0.4f, 0.9f}, {0.9f, 0.8f, 0.7f, 0.6f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.subsets << " subsets, argument " << c.subsetArgument);
        SeaPatch sea(device_);
        // A subset count of 0 goes with a null material array, so the first two cases must fall
        // back to the shader's stored factors.
        sea.m_subsetCount = c.subsets;
        sea.m_ppMaterials = c.subsets ? materials : nullptr;
        DrawSea(sea);
        EXPECT_EQ(sea.drawn, std::vector<int>{0}) << "subset 0 is drawn in any case";
        ID3DXEffect* effect = water_->GetEffect();
        D3DXVECTOR4 ambient, diffuse;
        // Reads the effect parameters back after Apply to see which factors it set.
        effect->GetVector(water_->GetHandles().parameters[WaterEffectHandles::Ambient], &ambient);
        effect->GetVector(water_->GetHandles().parameters[WaterEffectHandles::Diffuse], &diffuse);
        for (int i = 0; i < 4; ++i) {
            // The vector's four floats are read through a pointer to x, which relies on x, y, z
            // and w lying contiguously.
            EXPECT_NEAR((&ambient.x)[i], (&c.ambient.x)[i], 1e-5f) << i;
            EXPECT_NEAR((&diffuse.x)[i], (&c.diffuse.x)[i], 1e-5f) << i;
        }
    }
    material->Release();
}

TEST_F(WaterTest, StartUpWaterShaderOnlyHoldsTheEffect) {
    // Loads the plain water shader through the manager, which then finds it under the name Water.
    EXPECT_EQ(shaders_->LoadShader_Water(), 0);
    auto* water = dynamic_cast<Quorvex::Shader_Water*>(shaders_->GetShader("Water"));
    ASSERT_NE(water, nullptr);
    SeaPatch sea(device_);
    // After Apply the in-use flag must be set, even though the patch records no DrawSubset call.
    shaders_->SetShaderInUse(false);
    EXPECT_EQ(water->Apply(&sea, 0, -1), 0);
    EXPECT_TRUE(shaders_->IsShaderInUse());
    EXPECT_TRUE(sea.drawn.empty());
}

}  // namespace
