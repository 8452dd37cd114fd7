/*
 * Runs the radial blur. Apply uploads the public parameters, optionally draws pass 0 into a
 * half-size target that holds the smear's average, then draws pass 1 into the render target that
 * was current at the call. LoadShader must succeed first, since it resolves every handle, builds
 * the quad and creates that half-size target. The source and bloom textures stay counted
 * references until they are replaced, reset or destroyed.
 */
#include "engine/assets/shaders/Shader_ExpandBlur2D.h"

#include "engine/assets/shaders/PostPass.h"
#include "engine/assets/shaders/ShaderManager.h"
#include "engine/core/MessageTable.h"
#include "engine/core/render/RenderProfile.h"

namespace Quorvex {

Shader_ExpandBlur2D::Shader_ExpandBlur2D(ShaderManager* manager) : ShaderAdapter(nullptr, manager) {
    m_name = "ExpandBlur2D";
}

Shader_ExpandBlur2D::~Shader_ExpandBlur2D() {
    SAFE_RELEASE(m_pTexture);
    SAFE_RELEASE(m_pBloom);
}

void Shader_ExpandBlur2D::SetTexture(IDirect3DBaseTexture9* texture) { HoldReference(m_pTexture, texture); }

void Shader_ExpandBlur2D::SetBloom(IDirect3DBaseTexture9* bloom) { HoldReference(m_pBloom, bloom); }

void Shader_ExpandBlur2D::Reset() {
    m_centerPos[0] = m_centerPos[1] = 0.5f;
    m_invalidLength = 1.0f;
    m_expandLength = 0.0f;
    // These are the same values the members start with, so a reset shader matches a new one.
    m_expandRate = 0.9f;
    for (float& c : m_addColor) c = 0.0f;
    m_tone = 1.0f;
    SAFE_RELEASE(m_pTexture);
    SAFE_RELEASE(m_pBloom);
}

int Shader_ExpandBlur2D::GetPSIndex() const {
    const D3DXVECTOR4 add(m_addColor[0], m_addColor[1], m_addColor[2], m_addColor[3]);
    // Any non-zero channel counts, negative ones included: (0, 0, 0, 0.1) has length 0.1 and picks
    // AddColorIndex, and only all zeros gives PlainIndex.
    return D3DXVec4Length(&add) > 0.0f ? AddColorIndex : PlainIndex;
}

int Shader_ExpandBlur2D::LoadShader() {
    SAFE_RELEASE(m_pEffect);
    m_pEffect = CreateEffectFromFile(L"./data/fx/ExpandBlur2D.cfx");
    if (!m_pEffect) return -1;
    m_hTechnique = m_pEffect->GetTechniqueByName("Tech0");
    m_hCenterPos = m_pEffect->GetParameterByName(nullptr, "g_vCenterPos");
    m_hInvalidLength = m_pEffect->GetParameterByName(nullptr, "g_InvalidLength");
    m_hExpandLength = m_pEffect->GetParameterByName(nullptr, "g_ExpandLength");
    m_hExpandRate = m_pEffect->GetParameterByName(nullptr, "g_ExpandRate");
    m_hPSIndex = m_pEffect->GetParameterByName(nullptr, "g_PSIndex");
    m_hTexSrc = m_pEffect->GetParameterByName(nullptr, "g_TexSrc");
    m_hAddColor = m_pEffect->GetParameterByName(nullptr, "g_AddColor");
    m_hTone = m_pEffect->GetParameterByName(nullptr, "g_Tone");
    m_hTexHalf = m_pEffect->GetParameterByName(nullptr, "g_TexHalf");
    m_hSmeared = m_pEffect->GetParameterByName(nullptr, "g_Smeared");
    m_hTexBloom = m_pEffect->GetParameterByName(nullptr, "g_TexBloom");
    m_hBloomed = m_pEffect->GetParameterByName(nullptr, "g_Bloomed");
    if (!m_hTechnique || !m_hCenterPos || !m_hInvalidLength || !m_hExpandLength || !m_hExpandRate || !m_hPSIndex ||
        !m_hTexSrc || !m_hAddColor || !m_hTone || !m_hTexHalf || !m_hSmeared || !m_hTexBloom || !m_hBloomed) {
        MessageTable::Log(MessageId::EffectHandleFailed, L"Shader_ExpandBlur2D::LoadShader");
        return -1;
    }
    IDirect3DDevice9* device = m_pShaderManager->GetDevice();
    UINT width = 0, height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    // The quad is built for the screen and reports the screen's size and format; only the size is
    // used below, because the half target has its own format.
    const int quad = CreatePassQuadForScreen(m_quad, device, &width, &height, &format);
    if (quad < 0) return quad;
    // Colour and the share of the weights: 8 bits hold both.
    const HRESULT hr = m_half.Create((width + 1) / 2, (height + 1) / 2, device, D3DFMT_A8R8G8B8);
    return FAILED(hr) ? hr : 0;
}

int Shader_ExpandBlur2D::Apply(IPrimitive*, int, int) {
    if (!m_pEffect || !m_pShaderManager) return 0;
    IDirect3DDevice9* device = m_pShaderManager->GetDevice();
    m_pShaderManager->SetShaderInUse(true);

    // Every parameter is uploaded on each call, since the screen-blur manager may have changed any
    // of them since the last one.
    m_pEffect->SetValue(m_hCenterPos, m_centerPos, sizeof(m_centerPos));
    m_pEffect->SetFloat(m_hInvalidLength, m_invalidLength);
    m_pEffect->SetFloat(m_hExpandLength, m_expandLength);
    m_pEffect->SetFloat(m_hExpandRate, m_expandRate);
    m_pEffect->SetFloat(m_hTone, m_tone);
    m_pEffect->SetInt(m_hPSIndex, GetPSIndex());
    m_pEffect->SetTexture(m_hTexSrc, m_pTexture);
    m_pEffect->SetTexture(m_hTexBloom, m_pBloom);
    // g_Bloomed is 1 only while a bloom texture is held.
    m_pEffect->SetInt(m_hBloomed, m_pBloom ? 1 : 0);
    const D3DXVECTOR4 add(m_addColor[0], m_addColor[1], m_addColor[2], m_addColor[3]);
    m_pEffect->SetVector(m_hAddColor, &add);

    m_pEffect->SetTechnique(m_hTechnique);
    SetOpaquePassStates(m_pShaderManager, m_quad);
    const PostSamplerStates kept = KeepPostSamplerStates(device);
    // Nothing smears without a stretch: the pixels' own texels are the picture.
    IDirect3DSurface9* saved = nullptr;
    // The smear needs a stretch, the half target and a saved render target. If any of these is
    // missing, the half texture is unbound and pass 0 is skipped.
    const bool smeared =
        m_expandLength > 0.0f && m_half.GetSurface() && SUCCEEDED(device->GetRenderTarget(0, &saved));
    m_pEffect->SetInt(m_hSmeared, smeared ? 1 : 0);
    m_pEffect->SetTexture(m_hTexHalf, smeared ? m_half.GetTexture() : nullptr);
    UINT passes = 0;
    m_pEffect->Begin(&passes, D3DXFX_DONOTSAVESTATE);
    // Pass 0 runs only when there are at least two passes, because pass 1 must follow to bring the
    // picture back into the saved target.
    if (smeared && passes >= 2) {
        device->SetRenderTarget(0, m_half.GetSurface());
        m_pEffect->BeginPass(0);
        m_quad.Draw(device);
        m_pEffect->EndPass();
        ProfilePass("radial blur smear");
    }
    RestoreRenderTarget(device, saved);
    // An effect with fewer than two passes draws nothing at all, even when nothing smears.
    if (passes >= 2) {
        m_pEffect->BeginPass(1);
        m_quad.Draw(device);
        m_pEffect->EndPass();
    }
    EndTechnique();
    RestorePostSamplerStates(device, kept);
    return 0;
}

}  // namespace Quorvex
