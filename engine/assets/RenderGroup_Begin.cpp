/*
 * Implements the Begin and End groups. Prepare makes a Begin group current, creates its two
 * off-screen targets at the screen size and loads any missing post shaders. Begin's Draw saves
 * render target 0 and sends the scene into one of the pair. End's Draw steps the pair's index
 * before each write, so each pass reads what the step before it wrote; the radial blur then goes
 * into the saved target, which is let go. Begin's Prepare and Draw must run before End's Draw,
 * which reads the index and saved target Begin left.
 */
#include "engine/assets/RenderGroup_Begin.h"

#include "engine/assets/shaders/PostPass.h"
#include "engine/assets/shaders/ShaderManager.h"
#include "engine/assets/shaders/Shader_Bloom.h"
#include "engine/assets/shaders/Shader_ExpandBlur2D.h"
#include "engine/assets/shaders/Shader_ToneMapping2.h"
#include "engine/core/render/ObjectManager.h"
#include "engine/core/render/RenderProfile.h"

namespace Quorvex {

namespace {

// One Begin group at a time: the latest to prepare.
RenderGroup_Begin* g_currentBegin = nullptr;

// Creates, loads and registers a shader: false when the load failed.
template <class T>
bool LoadPostShader(ShaderManager* shaders) {
    // The AddRef gives this function a reference of its own, so the Release on each path drops
    // only that reference, whether the load failed, threw (then rethrown) or the shader was
    // registered.
    T* shader = new T(shaders);
    shader->AddRef();
    bool loaded = false;
    try {
        loaded = shader->LoadShader() >= 0;
    } catch (...) {
        shader->Release();
        throw;
    }
    if (loaded) shaders->AddShader(shader);
    shader->Release();
    return loaded;
}

}  // namespace

// Two targets: the ping-pong pair that Advance and GetNextTarget index modulo 2.
RenderGroup_Begin::RenderGroup_Begin() : m_targets(2) {}

RenderGroup_Begin::~RenderGroup_Begin() {
    // Only clears the global when it still points here, so a newer Begin group stays current.
    if (g_currentBegin == this) g_currentBegin = nullptr;
    SAFE_RELEASE(m_pSavedTarget);
}

RenderGroup_Begin* RenderGroup_Begin::GetCurrent() { return g_currentBegin; }

void RenderGroup_Begin::ReleaseSavedTarget() { SAFE_RELEASE(m_pSavedTarget); }

int RenderGroup_Begin::Prepare(int) {
    g_currentBegin = this;
    IDirect3DDevice9* device = GetDevice();
    UINT width = 0, height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    if (!GetScreenSize(device, &width, &height, &format)) return D3DERR_INVALIDCALL;
    for (RenderTargetSet& target : m_targets) {
        const HRESULT hr = target.Create(width, height, device, format);
        if (FAILED(hr)) return hr;
    }

    ShaderManager* shaders = GetShaderManager();
    if (!shaders) return ShaderLoadFailed;
    // A shader already registered is reset and kept; only a missing one is loaded.
    if (ShaderAdapter* blur = shaders->GetShader("ExpandBlur2D")) {
        if (auto* expand = dynamic_cast<Shader_ExpandBlur2D*>(blur)) expand->Reset();
    } else if (!LoadPostShader<Shader_ExpandBlur2D>(shaders)) {
        return ShaderLoadFailed;
    }
    if (!shaders->GetShader("Bloom") && !LoadPostShader<Shader_Bloom>(shaders)) return ShaderLoadFailed;
    if (m_toneMapping && !shaders->GetShader("ToneMapping") && !LoadPostShader<Shader_ToneMapping2>(shaders))
        return ShaderLoadFailed;
    return 0;
}

void RenderGroup_Begin::Draw() {
    IDirect3DDevice9* device = GetDevice();
    ObjectManager* manager = GetObjectManager();
    if (!device) return;
    // Drops any target still held from a frame whose End returned early, so at most one reference
    // is kept.
    SAFE_RELEASE(m_pSavedTarget);
    if (FAILED(device->GetRenderTarget(0, &m_pSavedTarget))) {
        m_pSavedTarget = nullptr;
        return;
    }
    // Index 0 becomes 1: the scene writes target 1 and target 0 becomes the next one.
    Advance();
    if (FAILED(device->SetRenderTarget(0, m_targets[m_index].GetSurface()))) return;
    const ShaderManager* shaders = GetShaderManager();
    const D3DCOLOR fogColor = shaders ? shaders->GetFog().color : 0;
    // Alpha is forced to 0xFF so the clear colour is opaque whatever the fog colour carries.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, fogColor | 0xFF000000u, 1.0f, 0);
    if (manager) manager->BeginStage(this);
}

// ---------------------------------------------------------------------------

RenderGroup_End::RenderGroup_End(RenderGroup_Begin* begin) : m_pBegin(begin) {
    if (m_pBegin) m_pBegin->AddRef();
}

RenderGroup_End::~RenderGroup_End() { SAFE_RELEASE(m_pBegin); }

void RenderGroup_End::Draw() {
    IDirect3DDevice9* device = GetDevice();
    ShaderManager* shaders = GetShaderManager();
    if (!device || !shaders || !m_pBegin) return;
    shaders->SetFogOff();
    RenderGroup_Begin& begin = *m_pBegin;

    if (begin.IsToneMapping()) {
        // With scene in target 1, index goes to 0: tone mapping writes target 0 and reads target 1
        // through GetNextTarget.
        begin.Advance();
        if (FAILED(device->SetRenderTarget(0, begin.GetTarget(begin.GetIndex()).GetSurface()))) return;
        if (auto* tone = dynamic_cast<Shader_ToneMapping2*>(shaders->GetShader("ToneMapping"))) {
            tone->SetSource(begin.GetNextTarget().GetTexture());
            tone->Apply(nullptr, -1, -1);
        }
    }

    // The bloom's blurs; the radial blur adds their result as it reads the
    // picture, straight into the saved target.
    begin.Advance();
    // After this Advance the target written last, by tone mapping or the scene, is the next target
    // and feeds both blurs.
    IDirect3DTexture9* picture = begin.GetNextTarget().GetTexture();
    IDirect3DBaseTexture9* glow = nullptr;
    if (auto* bloom = dynamic_cast<Shader_Bloom*>(shaders->GetShader("Bloom"))) {
        bloom->SetTexture(picture);
        // Glow stays null when the bloom's blur fails, and the radial blur then gets no bloom.
        if (bloom->Blur()) glow = bloom->GetBloom();
    }

    // Returning here keeps the saved target held until Begin's next Draw releases it.
    if (FAILED(device->SetRenderTarget(0, begin.GetSavedTarget()))) return;
    if (auto* blur = dynamic_cast<Shader_ExpandBlur2D*>(shaders->GetShader("ExpandBlur2D"))) {
        blur->SetTexture(picture);
        blur->SetBloom(glow);
        blur->Apply(nullptr, -1, -1);
        ProfilePass("radial blur");
    }
    begin.ReleaseSavedTarget();
}

}  // namespace Quorvex
