// Meshes drawn through their per-object records on a real device, checked
// by the pixels they leave: lighting, texture and fog; the shadow map;
// skinning by animated bones; material layers; the motion-blur path; and a
// mesh that the loader thread made.
#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/assets/DrawMeshInfo.h"
#include "engine/assets/MeshInfo.h"
#include "engine/assets/MeshUnit_CalcData.h"
#include "engine/assets/shaders/MeshShader.h"
#include "engine/resources/ResourceTestSupport.h"

using namespace Quorvex;
using namespace resources_test;

namespace {

constexpr D3DCOLOR kTexture = 0xFFC86432;  // (200, 100, 50)

D3DXMATRIX Translation(float x, float y, float z) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}

}  // namespace

class MeshDraw : public ResourceDeviceTest {
protected:
    void SetUp() override {
        ResourceDeviceTest::SetUp();
        if (HasFatalFailure()) return;
        parameters_ = static_cast<MeshUnit_CalcData*>(resources_->GetRenderParameter());
        D3DXMatrixIdentity(&parameters_->m_view);
        parameters_->m_eye = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        // Without the scene's ambient term a lit colour is texture x light.
        parameters_->m_ambient = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f);
        parameters_->m_lightDirection = D3DXVECTOR4(0.0f, 0.0f, 1.0f, 0.0f);
        Perspective();
    }

    void Perspective() {
        D3DXMatrixPerspectiveFovLH(&parameters_->m_projection, D3DX_PI / 2, float(kWidth) / kHeight, 1.0f, 100.0f);
    }
    // One unit is one pixel.
    void Orthographic() {
        D3DXMATRIX& m = parameters_->m_projection;
        D3DXMatrixIdentity(&m);
        m._11 = 2.0f / kWidth;
        m._22 = 2.0f / kHeight;
        m._33 = 1.0f / 99.0f;
        m._43 = -1.0f / 99.0f;
    }

    // A quad part "Body" whose material has the test texture.
    MeshUnit* TexturedQuad(const char* id, float half) {
        MeshUnit* mesh = LoadMesh(id, QuadX("Body", half));
        IDirect3DTexture9* texture = SolidTexture(kTexture);
        mesh->FindMaterialList("Body")->materials[0]->SetTexture(0, texture);
        texture->Release();
        return mesh;
    }

    void Draw(MeshInfo& record, const D3DXMATRIX& world) {
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
        DrawMeshInfo(record, world);
        ReadBack();
    }

    MeshUnit_CalcData* parameters_ = nullptr;
};

TEST_F(MeshDraw, LitTexturedAndFogged) {
    Held<MeshUnit> mesh(TexturedQuad("Mesh_Quad", 2.0f));
    MeshInfo record;
    record.SetMesh(mesh.get());
    const float c60 = std::cos(D3DX_PI / 3), s60 = std::sin(D3DX_PI / 3);
    const struct {
        const char* what;
        D3DXVECTOR4 light;
        bool pointLight;
        bool fog;
        Rgba expected;
    } cases[] = {
        {"light along the view", {0, 0, 1, 0}, false, false, {200, 100, 50, 255}},
        {"light at 60 degrees", {0, -s60, c60, 0}, false, false, {100, 50, 25, 255}},
        // A point light at the eye lights the face the sun turns away from.
        {"point light at the eye", {0, 0, -1, 0}, true, false, {200, 100, 50, 255}},
        // Depth 5 between near 1 and far 9: half fog colour.
        {"fog halfway", {0, 0, 1, 0}, false, true, {100, 50, 152, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        parameters_->m_lightDirection = c.light;
        parameters_->m_pointLights[2] = RenderParameter::PointLight();
        if (c.pointLight) {
            RenderParameter::PointLight& light = parameters_->m_pointLights[2];
            light.enabled = 1;
            light.position = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
            light.power = 1.0f;
            light.minLength = 10.0f;
            light.maxLength = 20.0f;
        }
        FogParam fog;
        if (c.fog) fog = FogParam{1, 9.0f, 1.0f, 0xFF0000FF};
        shaders_->SetFog(fog);
        Draw(record, Translation(0.0f, 0.0f, 5.0f));
        EXPECT_TRUE(Near(At(32, 24), c.expected, 3)) << At(32, 24);
        EXPECT_EQ(At(1, 1), (Rgba{0, 0, 0, 255})) << "the quad covers the middle only";
    }
    shaders_->SetFog(FogParam());
}

// The shadow map darkens by g_fShadowPower (0.5) what lies behind its depth,
// and only draws made while it is on look it up.
TEST_F(MeshDraw, ShadowMapDarkensWhatItHidesOnlyWhileOn) {
    Held<MeshUnit> mesh(TexturedQuad("Mesh_Quad", 2.0f));
    MeshInfo record;
    record.SetMesh(mesh.get());
    // The light looks along the view from behind the eye at the quad.
    parameters_->m_lightDirection = D3DXVECTOR4(0.0f, 0.0f, 1.0f, 0.0f);
    parameters_->m_lightPosition = D3DXVECTOR3(0.0f, 0.0f, -10.0f);
    const struct {
        const char* what;
        int mode;
        D3DCOLOR mapDepth;  // red: the depth the map holds
        Rgba expected;
    } cases[] = {
        {"off, the map hiding the quad", 0, 0xFF000000, {200, 100, 50, 255}},
        {"on, the map hiding the quad", 2, 0xFF000000, {100, 50, 25, 255}},
        {"on, the quad before the map's depth", 2, 0xFFFFFFFF, {200, 100, 50, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SAFE_RELEASE(parameters_->m_shadowTexture);
        parameters_->m_shadowTexture = SolidTexture(c.mapDepth);
        parameters_->m_shadowMapMode = c.mode;
        Draw(record, Translation(0.0f, 0.0f, 5.0f));
        EXPECT_TRUE(Near(At(32, 24), c.expected, 3)) << At(32, 24);
    }
    parameters_->m_shadowMapMode = 0;
}

// The rasterizer runs both sides of a branch: a program that is drawn without
// the shadow map must not hold its lookup at all.
TEST_F(MeshDraw, OnlyShadowedTechniquesHoldTheShadowLookup) {
    ShaderAdapter* shader = shaders_->GetShader("MeshDefaultShader");
    ASSERT_NE(shader, nullptr);
    ID3DXEffect* effect = shader->GetEffect();
    ASSERT_NE(effect, nullptr);
    const struct {
        const char* technique;
        bool shadowed;
    } cases[] = {
        {"Tech_Normal", false},       {"Tech_BumpMap", false}, {"Tech_Blur", false},
        {"Tech_BumpMap_Blur", false}, {"Tech_Shadowed", true}, {"Tech_Blur_Shadowed", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.technique);
        ASSERT_EQ(effect->SetTechnique(effect->GetTechniqueByName(c.technique)), D3D_OK);
        UINT passes = 0;
        ASSERT_EQ(effect->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
        ASSERT_EQ(effect->BeginPass(0), D3D_OK);
        GLint program = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        effect->EndPass();
        effect->End();
        ASSERT_NE(program, 0);
        EXPECT_EQ(glGetUniformLocation(static_cast<GLuint>(program), "g_mViewToLightProj") >= 0, c.shadowed);
    }
}

// The techniques without the point-light loop are taken only while no point
// light is on, and draw the highlight like the full ones. The normal map is
// flat (the quad has no tangents), so both materials light alike.
TEST_F(MeshDraw, TechniquesWithoutPointLightsOnlyWhileNoneIsOn) {
    Held<MeshUnit> mesh(TexturedQuad("Mesh_Quad", 2.0f));
    MaterialUnit* material = mesh->FindMaterialList("Body")->materials[0];
    MeshInfo record;
    record.SetMesh(mesh.get());
    IDirect3DTexture9* normalMap = SolidTexture(0xFF8080FF);
    ID3DXEffect* effect = shaders_->GetShader("MeshDefaultShader")->GetEffect();
    ASSERT_NE(effect, nullptr);
    // The sun at 60 degrees lights half the texture (100, 50, 25). The
    // highlight's half vector lies 30 degrees off the normal: power 1 adds
    // 0.2 x cos 30 (44); the point light at the eye adds the whole texture.
    const float c60 = std::cos(D3DX_PI / 3), s60 = std::sin(D3DX_PI / 3);
    parameters_->m_lightDirection = D3DXVECTOR4(0.0f, -s60, c60, 0.0f);
    const struct {
        bool highlight;
        bool pointLight;
        Rgba expected;
    } cases[] = {
        {false, false, {100, 50, 25, 255}},
        {true, false, {144, 94, 69, 255}},
        {false, true, {255, 150, 75, 255}},
        {true, true, {255, 194, 119, 255}},
    };
    for (const auto& c : cases)
        for (const bool bump : {false, true}) {
            SCOPED_TRACE(std::string(bump ? "normal map, " : "") + (c.highlight ? "highlight" : "no highlight") +
                         (c.pointLight ? ", point light" : ", no point light"));
            if (bump)
                material->SetNormalMap(normalMap);
            else
                material->ReleaseNormalMap(0);
            material->m_colors.Power = c.highlight ? 1.0f : 0.0f;
            material->m_colors.Specular = D3DCOLORVALUE{0.2f, 0.2f, 0.2f, 1.0f};
            RenderParameter::PointLight& light = parameters_->m_pointLights[1];
            light = RenderParameter::PointLight();
            if (c.pointLight) {
                light.enabled = 1;
                light.position = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
                light.power = 1.0f;
                light.minLength = 10.0f;
                light.maxLength = 20.0f;
            }
            Draw(record, Translation(0.0f, 0.0f, 5.0f));
            EXPECT_TRUE(Near(At(32, 24), c.expected, 3)) << At(32, 24);
            const D3DXHANDLE lean =
                effect->GetTechniqueByName(bump ? "Tech_BumpMap_NoPointLights" : "Tech_Normal_NoPointLights");
            ASSERT_NE(lean, nullptr);
            EXPECT_EQ(effect->GetCurrentTechnique() == lean, !c.pointLight);
        }
    parameters_->m_pointLights[1] = RenderParameter::PointLight();
    normalMap->Release();
}

TEST_F(MeshDraw, SkinnedQuadFollowsItsAnimatedBones) {
    Orthographic();
    const struct {
        std::vector<float> weights;  // bone b has moved by 8 b
        int shift;
    } cases[] = {
        {{0.0f, 1.0f}, 8},
        {{0.5f, 0.5f}, 4},
        {{0.5f, 0.25f, 0.25f}, 6},
        {{0.25f, 0.25f, 0.25f, 0.25f}, 12},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shift);
        const std::string id = "Mesh_Skinned" + std::to_string(n++);
        Held<MeshUnit> mesh(LoadMesh(id.c_str(), SkinnedQuadX(c.weights, 4.0f, 16.0f)));
        ID3DXAnimationController* controller = nullptr;
        ASSERT_EQ(mesh->CloneAnimationController(&controller), S_OK);
        ASSERT_NE(controller, nullptr);
        ID3DXAnimationSet* move = nullptr;
        ASSERT_EQ(controller->GetAnimationSetByName("Move", &move), D3D_OK);
        controller->SetTrackAnimationSet(0, move);
        controller->SetTrackEnable(0, TRUE);
        controller->SetTrackPosition(0, 0.5);
        controller->AdvanceTime(0.0, nullptr);
        move->Release();

        MeshInfo record;
        record.SetMesh(mesh.get());
        Draw(record, Translation(0.0f, 0.0f, 5.0f));
        controller->Release();
        // The lit quad's extent along the middle row.
        int left = -1, right = -1;
        for (int x = 0; x < int(kWidth); ++x)
            if (At(x, 24).r > 128) {
                if (left < 0) left = x;
                right = x;
            }
        ASSERT_GE(left, 0) << "the quad is drawn";
        EXPECT_NEAR((left + right + 1) / 2.0, 32.0 + c.shift, 1.0);
        EXPECT_NEAR(right - left + 1, 8, 1);
    }
}

TEST_F(MeshDraw, MaterialLayersOverrideTheTextureOfTheirPart) {
    Held<MeshUnit> mesh(TexturedQuad("Mesh_Quad", 2.0f));
    Held<MaterialUnit> blue(new MaterialUnit("matBlue"));
    IDirect3DTexture9* texture = SolidTexture(0xFF0000FF);
    blue->SetTexture(0, texture);
    texture->Release();
    Held<MaterialUnit> bare(new MaterialUnit("matBare"));
    const Rgba original{200, 100, 50, 255};

    const struct {
        const char* what;
        MaterialUnit* source;
        const char* part;
        bool attached;
        Rgba expected;
    } cases[] = {
        {"layer on the part", blue.get(), "Body", true, {0, 0, 255, 255}},
        // A part the mesh does not have takes nothing, and the draw skips it.
        {"layer on a missing part", blue.get(), "Missing", false, original},
        {"material without texture", bare.get(), "Body", false, original},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MeshInfo record;
        record.SetMesh(mesh.get());
        record.m_materialLayers.emplace_back();
        AdditionalMaterial::Attach(c.source, &record.m_materialLayers.back(), mesh.get(), c.part);
        EXPECT_EQ(record.m_materialLayers.back().materials.size(), c.attached ? 1u : 0u);
        Draw(record, Translation(0.0f, 0.0f, 5.0f));
        EXPECT_TRUE(Near(At(32, 24), c.expected, 3)) << At(32, 24);
        EXPECT_EQ(mesh->FindMaterialList("Body")->ppTextureOverrides, nullptr) << "removed after the draw";
    }
    EXPECT_EQ(blue->GetRefCount(), 1) << "the layers let go of their materials";
}

// What decides whether a draw hides everything under it: the texels of the
// texture each subset draws (a layer's in place of the part's own), the
// colour's and the material's alpha and vertex colours.
TEST_F(MeshDraw, OpaqueOnlyWhenEveryDrawnTexelHasFullAlpha) {
    Held<MaterialUnit> opaque(new MaterialUnit("matOpaque"));
    Held<MaterialUnit> seeThrough(new MaterialUnit("matSeeThrough"));
    IDirect3DTexture9* full = SolidTexture(0xFF0000FF);
    IDirect3DTexture9* partly = SolidTexture(0xFF0000FF);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(partly->LockRect(0, &locked, nullptr, 0), D3D_OK);
    static_cast<D3DCOLOR*>(locked.pBits)[5] = 0xFE0000FF;  // one texel short of full alpha
    partly->UnlockRect(0);
    opaque->SetTexture(0, full);
    seeThrough->SetTexture(0, partly);

    enum Change { None, OwnSeeThrough, OpaqueLayer, SeeThroughLayer, ColourAlpha, DiffuseAlpha, VertexColours };
    const struct {
        const char* what;
        Change change;
        bool opaque;
    } cases[] = {
        {"opaque texture", None, true},
        {"one texel short of full alpha", OwnSeeThrough, false},
        {"an opaque layer over a see-through texture", OpaqueLayer, true},
        {"a see-through layer over an opaque texture", SeeThroughLayer, false},
        {"colour alpha below 1", ColourAlpha, false},
        {"material alpha below 1", DiffuseAlpha, false},
        {"vertex colours", VertexColours, false},
    };
    int id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Held<MeshUnit> mesh(TexturedQuad(("Mesh_Opaque" + std::to_string(id++)).c_str(), 2.0f));
        MaterialUnit* own = mesh->FindMaterialList("Body")->materials[0];
        MeshInfo record;
        record.SetMesh(mesh.get());
        if (c.change == OwnSeeThrough || c.change == OpaqueLayer) own->SetTexture(0, partly);
        if (c.change == OpaqueLayer || c.change == SeeThroughLayer) {
            record.m_materialLayers.emplace_back();
            AdditionalMaterial::Attach(c.change == OpaqueLayer ? opaque.get() : seeThrough.get(),
                                       &record.m_materialLayers.back(), mesh.get(), "Body");
        }
        if (c.change == ColourAlpha) mesh->m_colour.w = 0.99f;
        if (c.change == DiffuseAlpha) own->m_colors.Diffuse.a = 0.5f;
        if (c.change == VertexColours) mesh->m_bVertexColour = 1;
        EXPECT_EQ(DrawsOpaque(record), c.opaque);
    }
    // What was read of an entry goes with the texture it was read from.
    EXPECT_TRUE(opaque->IsTextureOpaque(0));
    opaque->SetTexture(0, partly);
    EXPECT_FALSE(opaque->IsTextureOpaque(0));
    EXPECT_FALSE(opaque->IsTextureOpaque(1)) << "no entry";
    full->Release();
    partly->Release();
}

TEST_F(MeshDraw, MotionBlurLeavesTargetsAsItFoundThem) {
    Held<MeshUnit> mesh(TexturedQuad("Mesh_Quad", 2.0f));
    MeshInfo record;
    record.SetMesh(mesh.get());
    record.m_instanceMatrices.resize(mesh->GetFrameCount());
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(device_->GetRenderTarget(0, &target), D3D_OK);
    ASSERT_EQ(device_->GetDepthStencilSurface(&depth), D3D_OK);
    const D3DVIEWPORT9 viewport{0, 0, kWidth, kHeight, 0.0f, 1.0f};

    auto expectTargets = [&](const char* what) {
        IDirect3DSurface9* nowTarget = nullptr;
        IDirect3DSurface9* nowDepth = nullptr;
        D3DVIEWPORT9 now{};
        device_->GetRenderTarget(0, &nowTarget);
        device_->GetDepthStencilSurface(&nowDepth);
        device_->GetViewport(&now);
        EXPECT_EQ(nowTarget, target) << what;
        EXPECT_EQ(nowDepth, depth) << what;
        EXPECT_EQ(now.Width, viewport.Width) << what;
        EXPECT_EQ(now.Height, viewport.Height) << what;
        SAFE_RELEASE(nowTarget);
        SAFE_RELEASE(nowDepth);
    };

    // Placed: the first draw only stores where the object is.
    record.m_bInstanceReset = 1;
    device_->SetViewport(&viewport);
    Draw(record, Translation(0.0f, 0.0f, 5.0f));
    expectTargets("stored");
    // Still: the blurred draw shows the object where it is.
    record.m_bInstanceReset = 0;
    ASSERT_EQ(parameters_->ClearShadowMap(), D3D_OK);
    Draw(record, Translation(0.0f, 0.0f, 5.0f));
    expectTargets("blurred");
    EXPECT_TRUE(Near(At(32, 24), (Rgba{200, 100, 50, 255}), 4)) << At(32, 24);

    // The blurred draw wrote into the blur target, so the next clear clears
    // it again (a target nothing drew into since is left as it is).
    auto blurTexelsSet = [&] {
        IDirect3DTexture9* blur = parameters_->m_blurTexture;
        D3DSURFACE_DESC desc{};
        D3DLOCKED_RECT locked{};
        if (FAILED(blur->GetLevelDesc(0, &desc)) || FAILED(blur->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
            return -1;
        int set = 0;
        for (UINT y = 0; y < desc.Height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) +
                                                                size_t(y) * locked.Pitch);
            for (UINT x = 0; x < desc.Width; ++x) set += row[x] != 0;
        }
        blur->UnlockRect(0);
        return set;
    };
    EXPECT_GT(blurTexelsSet(), 0);
    ASSERT_EQ(parameters_->ClearShadowMap(), D3D_OK);
    EXPECT_EQ(blurTexelsSet(), 0);
    ASSERT_EQ(parameters_->ClearShadowMap(), D3D_OK);
    expectTargets("cleared");

    // A blurred primitive without subsets draws nothing and still gives the
    // targets back.
    struct Empty : PrimitiveBase {
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return S_OK; }
        ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
        ULONG STDMETHODCALLTYPE Release() override { return 1; }
        void DrawSubset(int) override {}
        void DrawExtrusionSubset(int) override {}
    } empty;
    D3DXMATRIX slot;
    D3DXMatrixIdentity(&slot);
    empty.m_pPreviousMatrix = &slot;
    shaders_->GetShader("MeshDefaultShader")->Apply(&empty, -1, -1);
    expectTargets("no subsets");
    target->Release();
    depth->Release();
}

// The loader context is dropped once the loads are done and made again for
// the next ones: a mesh of the second round draws as well as the first.
TEST_F(MeshDraw, MeshFromTheLoaderThreadDrawsWithItsTexture) {
    ScratchFolder folder;
    g_pEnvironment->SetTextureDirectory(folder.path().wstring().c_str());
    Held<TaskFactory> factory(new TaskFactory());
    resources_->SetLoadTaskFactory(factory.get());
    const struct {
        const char* id;
        const char* file;
        Rgba color;
    } rounds[] = {{"Mesh_First", "first", {20, 220, 120, 255}}, {"Mesh_Second", "second", {220, 40, 90, 255}}};
    for (const auto& round : rounds) {
        const std::string file = round.file;
        folder.Write(file + ".x", QuadX(file, 2.0f, file + ".png"));
        folder.Write(file + ".png", SolidPng(4, 4, round.color.r, round.color.g, round.color.b));
        Held<LoadTask_Mesh> task(new LoadTask_Mesh(resources_, round.id, folder.Wide(file + ".x").c_str(), 0));
        factory->Add(task.get());
        ASSERT_EQ(resources_->RequestLoad(round.id), 0);
        EXPECT_TRUE(orv::d3d9::HasLoaderContext(device_)) << round.id;
        ASSERT_EQ(resources_->WaitForPendingLoads(), 0);
        EXPECT_FALSE(orv::d3d9::HasLoaderContext(device_)) << round.id << ": dropped after the loads";

        MeshInfo record;
        ASSERT_EQ(record.SetMesh(resources_, round.id), 0);
        Draw(record, Translation(0.0f, 0.0f, 5.0f));
        EXPECT_TRUE(Near(At(32, 24), round.color, 3)) << round.id << " " << At(32, 24);
    }
}
