/*
 * Helpers shared by the full-screen post shaders. They find the screen size to allocate targets
 * at, build the quad, set the states of an opaque pass, put a saved render target back, keep and
 * restore sampler states around an effect, and draw the quad through each pass of an effect.
 */
#include "engine/assets/shaders/PostPass.h"

#include <iterator>
#include <tuple>

#include "engine/assets/shaders/RenderTargetSet.h"
#include "engine/assets/shaders/ShaderManager.h"
#include "engine/core/Environment.h"
#include "engine/core/MessageTable.h"

namespace Quorvex {

bool GetScreenSize(IDirect3DDevice9* device, UINT* width, UINT* height, D3DFORMAT* format) {
    const D3DPRESENT_PARAMETERS* parameters = g_pEnvironment ? g_pEnvironment->GetPresentParameters() : nullptr;
    D3DSURFACE_DESC desc{};
    // The present parameters win when they give a non-zero size; a zero width or height falls back
    // to the device's back buffer.
    if (parameters && parameters->BackBufferWidth > 0 && parameters->BackBufferHeight > 0) {
        desc.Width = parameters->BackBufferWidth;
        desc.Height = parameters->BackBufferHeight;
        desc.Format = parameters->BackBufferFormat;
    } else if (FAILED(RenderTargetSet::GetBackBufferDesc(device, &desc))) {
        return false;
    }
    // A format left to the device is the device's back-buffer format.
    if (desc.Format == D3DFMT_UNKNOWN) {
        D3DSURFACE_DESC actual{};
        // If this query fails too, the format stays D3DFMT_UNKNOWN while the call still answers
        // true.
        if (SUCCEEDED(RenderTargetSet::GetBackBufferDesc(device, &actual))) desc.Format = actual.Format;
    }
    if (width) *width = desc.Width;
    if (height) *height = desc.Height;
    if (format) *format = desc.Format;
    return true;
}

int CreatePassQuad(FullScreenQuad& quad, IDirect3DDevice9* device) {
    const HRESULT hr = quad.CreateBuffer(device);
    // The HRESULT is answered as an int, and failures are negative, which CreatePassQuadForScreen
    // relies on.
    if (FAILED(hr)) return hr;
    if (FAILED(quad.CreateDeclaration(device))) throw MessageTable::GetText(MessageId::VertexDeclarationFailed);
    return 0;
}

int CreatePassQuadForScreen(FullScreenQuad& quad, IDirect3DDevice9* device, UINT* width, UINT* height,
                            D3DFORMAT* format) {
    const int created = CreatePassQuad(quad, device);
    if (created < 0) return created;
    return GetScreenSize(device, width, height, format) ? 0 : D3DERR_INVALIDCALL;
}

void SetOpaquePassStates(ShaderManager* shaders, FullScreenQuad& quad) {
    IDirect3DDevice9* device = shaders->GetDevice();
    quad.Bind(device);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    shaders->SetBlendMode(ShaderManager::BlendOpaque);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
}

void RestoreRenderTarget(IDirect3DDevice9* device, IDirect3DSurface9*& saved) {
    if (!saved) return;
    device->SetRenderTarget(0, saved);
    // Drops the reference that GetRenderTarget added; the device keeps its own while the surface
    // is set.
    saved->Release();
    saved = nullptr;
}

namespace {

constexpr D3DSAMPLERSTATETYPE kPostSamplerStateTypes[] = {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER,
                                                          D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV};
// Ties the array size to the type list: 3 stages × 5 types = 15 entries.
static_assert(std::tuple_size_v<PostSamplerStates> == kPostSamplerStages * std::size(kPostSamplerStateTypes));

}  // namespace

PostSamplerStates KeepPostSamplerStates(IDirect3DDevice9* device) {
    PostSamplerStates kept{};
    size_t i = 0;
    for (DWORD stage = 0; stage < kPostSamplerStages; ++stage)
        for (D3DSAMPLERSTATETYPE type : kPostSamplerStateTypes) device->GetSamplerState(stage, type, &kept[i++]);
    return kept;
}

void RestorePostSamplerStates(IDirect3DDevice9* device, const PostSamplerStates& kept) {
    size_t i = 0;
    for (DWORD stage = 0; stage < kPostSamplerStages; ++stage)
        for (D3DSAMPLERSTATETYPE type : kPostSamplerStateTypes) device->SetSamplerState(stage, type, kept[i++]);
}

void DrawQuadInEveryPass(ID3DXEffect* effect, FullScreenQuad& quad, IDirect3DDevice9* device) {
    UINT passes = 0;
    // If Begin fails, nothing is drawn.
    if (FAILED(effect->Begin(&passes, D3DXFX_DONOTSAVESTATE))) return;
    for (UINT pass = 0; pass < passes; ++pass) {
        effect->BeginPass(pass);
        quad.Draw(device);
        effect->EndPass();
    }
}

}  // namespace Quorvex
