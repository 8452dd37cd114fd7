/*
 * Sets each render group's Direct3D 9 depth, blend, fog, cull and sampler states, then has the
 * object manager's BeginStage replay the group's objects. The solid-model group can also hold back
 * one backdrop per replay. DeferBackdrop records the backdrop with the blend preset and
 * first-sampler states of that moment. DrawDeferredBackdrop draws it at the far plane before the
 * first batch, function call or non-covering object, or at the end of Draw. The standard group
 * creates its shadow map in Prepare and clears it on each Draw before replaying the stage
 * registered under the empty name.
 */
#include "engine/assets/RenderGroups.h"

#include <iterator>

#include "engine/assets/ResourceManager.h"
#include "engine/assets/devices/InputManager.h"
#include "engine/assets/shaders/ShaderManager.h"
#include "engine/core/AreaPos.h"
#include "engine/core/ReferCounter.h"
#include "engine/core/render/ObjectManager.h"
#include "engine/core/render/RenderParameter.h"

namespace Quorvex {

namespace {

// Each of these helpers does nothing when the stage has no shader manager, so the group then draws
// with whatever blend or fog the previous group left.
void SetBlendAlpha(RenderStage* stage) {
    if (ShaderManager* shaders = stage->GetShaderManager()) shaders->SetBlendMode(ShaderManager::BlendAlpha);
}

void ReapplyFog(RenderStage* stage) {
    if (ShaderManager* shaders = stage->GetShaderManager()) shaders->ReapplyFog();
}

void FogOff(RenderStage* stage) {
    if (ShaderManager* shaders = stage->GetShaderManager()) shaders->SetFogOff();
}

// Only sampler 0 gets linear filtering; every other sampler keeps its state.
void LinearSampler0(IDirect3DDevice9* device) {
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
}

// A null manager or a null resource manager both yield null, which callers take as nothing to
// install or clear.
RenderParameter* RenderParametersOf(ObjectManager* manager) {
    IResourceManager* resources = manager ? manager->GetResourceManager() : nullptr;
    return resources ? resources->GetRenderParameter() : nullptr;
}

}  // namespace

void RenderGroupSolidModel::Draw() {
    // The merged group's objects are replayed by the standard group, so its own Draw sets nothing
    // and replays nothing.
    if (m_orderKey == MergedKey) return;
    IDirect3DDevice9* device = GetDevice();
    ObjectManager* manager = GetObjectManager();
    if (!device || !manager) return;
    ClearShader();
    SetBlendAlpha(this);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    ReapplyFog(this);
    // DeferBackdrop accepts a backdrop only while this flag is set, that is, during this group's
    // own replay.
    m_drawing = true;
    manager->BeginStage(this);
    m_drawing = false;
    // Draws a backdrop that no later batch, function or non-covering object flushed, after every
    // object of the group.
    DrawDeferredBackdrop();
}

namespace {

// The five states are captured and restored by index, so this order must match the five entries of
// m_backdropSampler.
constexpr D3DSAMPLERSTATETYPE kBackdropSamplerStates[] = {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV, D3DSAMP_MAGFILTER,
                                                          D3DSAMP_MINFILTER, D3DSAMP_MIPFILTER};

}  // namespace

bool RenderGroupSolidModel::DeferBackdrop(IBackdrop* backdrop) {
    IDirect3DDevice9* device = GetDevice();
    D3DVIEWPORT9 viewport{};
    // Returns false for a null backdrop, outside the replay, while a backdrop is already waiting,
    // without a device, or when the viewport cannot be read; the caller then draws at once.
    if (!m_drawing || !backdrop || m_pBackdrop || !device || FAILED(device->GetViewport(&viewport))) return false;
    m_pBackdrop = backdrop;
    ShaderManager* shaders = GetShaderManager();
    // Stores 0 when there is no shader manager, and DrawDeferredBackdrop applies only presets
    // above 0.
    m_backdropBlendMode = shaders ? shaders->GetBlendMode() : 0;
    // The objects drawn in between change the first sampler; the backdrop
    // gets it back as it found it.
    for (size_t i = 0; i < std::size(kBackdropSamplerStates); ++i)
        device->GetSamplerState(0, kBackdropSamplerStates[i], &m_backdropSampler[i]);
    return true;
}

void RenderGroupSolidModel::DrawDeferredBackdrop() {
    IBackdrop* backdrop = m_pBackdrop;
    if (!backdrop) return;
    // Cleared before drawing, so the later flush points (DrawObject, DrawBatch, CallFunction, the
    // end of Draw) find nothing and the backdrop is drawn once.
    m_pBackdrop = nullptr;
    IDirect3DDevice9* device = GetDevice();
    ShaderManager* shaders = GetShaderManager();
    const int blendMode = shaders ? shaders->GetBlendMode() : 0;
    // Puts back the preset the backdrop was reached with; the current one, saved just above, is
    // restored after drawing.
    if (shaders && m_backdropBlendMode > 0) shaders->SetBlendMode(m_backdropBlendMode);
    DWORD sampler[std::size(kBackdropSamplerStates)] = {};
    for (size_t i = 0; i < std::size(kBackdropSamplerStates); ++i) {
        // Swaps the states: the current ones go into sampler[], and those recorded in
        // DeferBackdrop go onto the device.
        device->GetSamplerState(0, kBackdropSamplerStates[i], &sampler[i]);
        device->SetSamplerState(0, kBackdropSamplerStates[i], m_backdropSampler[i]);
    }
    // The depth states and the viewport are read here so every one of them can be put back after
    // the backdrop.
    DWORD zEnable = 0, zWrite = 0, zFunc = 0;
    device->GetRenderState(D3DRS_ZENABLE, &zEnable);
    device->GetRenderState(D3DRS_ZWRITEENABLE, &zWrite);
    device->GetRenderState(D3DRS_ZFUNC, &zFunc);
    D3DVIEWPORT9 viewport{};
    device->GetViewport(&viewport);
    // Every pixel of the backdrop lies at the far plane, which only the
    // clear's depth equals: it passes where nothing was drawn.
    D3DVIEWPORT9 far = viewport;
    // With MinZ = MaxZ = 1 every backdrop pixel gets depth 1.0. Under LESSEQUAL it passes only
    // where the buffer still holds 1.0. Where a solid wrote 0.4, 1.0 <= 0.4 fails and the backdrop
    // is hidden there.
    far.MinZ = far.MaxZ = 1.0f;
    device->SetViewport(&far);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    // Without a depth write the buffer keeps the solids' depth, and the far plane stays where
    // nothing was drawn.
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    backdrop->DrawBackdrop();
    device->SetViewport(&viewport);
    device->SetRenderState(D3DRS_ZENABLE, zEnable);
    device->SetRenderState(D3DRS_ZWRITEENABLE, zWrite);
    device->SetRenderState(D3DRS_ZFUNC, zFunc);
    for (size_t i = 0; i < std::size(kBackdropSamplerStates); ++i)
        device->SetSamplerState(0, kBackdropSamplerStates[i], sampler[i]);
    // Restored only when a preset above 0 was read, matching the guard on the way in.
    if (shaders && blendMode > 0) shaders->SetBlendMode(blendMode);
}

// A batch may hold more than opaque solids, so the backdrop goes under it first.
int RenderGroupSolidModel::DrawBatch(IShader* effect) {
    DrawDeferredBackdrop();
    return RenderGroup::DrawBatch(effect);
}

void RenderGroupSolidModel::DrawObject(RenderObject* object) {
    if (m_pBackdrop) {
        auto* solid = dynamic_cast<IOpaqueSolid*>(object);
        // An object that is not an IOpaqueSolid, or does not cover what is behind it this frame,
        // must blend over the backdrop, so the backdrop is drawn first. Covering solids draw ahead
        // of it, and their depth later hides those backdrop pixels.
        if (!solid || !solid->CoversWhatIsBehind()) DrawDeferredBackdrop();
    }
    RenderGroup::DrawObject(object);
}

// A stage function may change device state or draw, so the waiting backdrop is drawn before it.
void RenderGroupSolidModel::CallFunction(RenderStageFunction function) {
    DrawDeferredBackdrop();
    RenderGroup::CallFunction(function);
}

RenderGroupStandard::~RenderGroupStandard() {
    // Releases in reverse order of creation. Each member may be null after a failed Prepare.
    SAFE_RELEASE(m_pDepthStencil);
    SAFE_RELEASE(m_pSaveSurface);
    SAFE_RELEASE(m_pSaveTexture);
}

// The argument is not used, and the result is always 0.
int RenderGroupStandard::Prepare(int) {
    IDirect3DDevice9* device = GetDevice();
    if (device) {
        // A 2048-square, single-level, single-channel float render target in the default pool
        // serves as the shadow map.
        if (SUCCEEDED(device->CreateTexture(ShadowMapSize, ShadowMapSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R32F,
                                            D3DPOOL_DEFAULT, &m_pSaveTexture, nullptr))) {
            // Level 0 is the surface that shadow passes render into; it stays null when it cannot
            // be fetched.
            if (FAILED(m_pSaveTexture->GetSurfaceLevel(0, &m_pSaveSurface))) m_pSaveSurface = nullptr;
        } else {
            m_pSaveTexture = nullptr;
        }
        // The depth surface matches the map's size, so the shadow pass can bind both together.
        if (FAILED(device->CreateDepthStencilSurface(ShadowMapSize, ShadowMapSize, DEFAULTD3DFMT_DEPTHSTENCIL,
                                                     D3DMULTISAMPLE_NONE, 0, TRUE, &m_pDepthStencil, nullptr)))
            m_pDepthStencil = nullptr;
    }
    // Runs even after device failures, passing whatever pointers are left, which may be null.
    if (RenderParameter* parameters = RenderParametersOf(GetObjectManager())) {
        HoldReference(parameters->m_shadowTexture, m_pSaveTexture);
        HoldReference(parameters->m_shadowSurface, m_pSaveSurface);
        HoldReference(parameters->m_shadowDepth, m_pDepthStencil);
    }
    if (ObjectManager* manager = GetObjectManager()) {
        if (InputManager* input = manager->GetInputManager()) input->BindKey(SaveTextureKey, "SaveTexture");
    }
    return 0;
}

void RenderGroupStandard::Draw() {
    IDirect3DDevice9* device = GetDevice();
    ObjectManager* manager = GetObjectManager();
    if (!device || !manager) return;
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    ReapplyFog(this);
    RenderStage* stage = manager->GetRenderStage("");
    // Without a stage under the empty name nothing is replayed, and the shadow map is not cleared.
    if (!stage) return;
    // Clears the shadow map before the replay, so each frame's shadow pass starts from an empty
    // map.
    if (RenderParameter* parameters = RenderParametersOf(manager)) parameters->ClearShadowMap();
    stage->ClearShader();
    SetBlendAlpha(stage);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    manager->BeginStage(stage);
}

void RenderGroupSprite3D::Draw() {
    IDirect3DDevice9* device = GetDevice();
    ObjectManager* manager = GetObjectManager();
    if (!device || !manager) return;
    ClearShader();
    SetBlendAlpha(this);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    // The sprites are depth tested against the solids but write no depth, so they do not hide one
    // another by depth; draw order decides.
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    ReapplyFog(this);
    LinearSampler0(device);
    manager->BeginStage(this);
}

// Sets no blend or shader, so it draws with what the previous group left.
void RenderGroupSprite3D_NoCull::Draw() {
    IDirect3DDevice9* device = GetDevice();
    ObjectManager* manager = GetObjectManager();
    if (!device || !manager) return;
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    // Culling is off only for this replay; counter-clockwise culling is set afterwards, whatever
    // was set before.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ReapplyFog(this);
    LinearSampler0(device);
    manager->BeginStage(this);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
}

// Leaves the depth test as the previous group left it and turns off only depth writes.
void RenderGroupSprite3DOver::Draw() {
    IDirect3DDevice9* device = GetDevice();
    ObjectManager* manager = GetObjectManager();
    if (!device || !manager) return;
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    ReapplyFog(this);
    manager->BeginStage(this);
}

void RenderGroupSprite2D::Draw() {
    IDirect3DDevice9* device = GetDevice();
    ObjectManager* manager = GetObjectManager();
    if (!device || !manager) return;
    // Screen sprites draw without a depth test and without fog, over everything before them.
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    FogOff(this);
    manager->BeginStage(this);
}

}  // namespace Quorvex
