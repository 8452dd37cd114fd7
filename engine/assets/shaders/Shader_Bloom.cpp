/*
 * Runs the bloom chain on a source texture: two blur passes into quarter-size targets and, for
 * Apply, a third pass that composites into the render target that was current. Loading resolves
 * every effect handle, builds the screen quad and sizes both quarter targets from the screen.
 * RunPasses then sets all parameters, saves the current target and draws each pass into its own
 * target, keeping and restoring the sampler states around them. The 15-tap weights are fixed at
 * construction, while the offsets are recomputed per pass from the size of the texture being read.
 */
#include "engine/assets/shaders/Shader_Bloom.h"

#include "engine/assets/shaders/PostPass.h"
#include "engine/assets/shaders/ShaderManager.h"
#include "engine/core/MessageTable.h"
#include "engine/core/render/RenderProfile.h"

namespace Quorvex {

namespace {

struct Tap {
    float x, y, weight;
};

// A cross of three at the centre and the two diagonals out to three units,
// each weight falling off with the distance.
const Tap kPattern[Shader_Bloom::SampleCount] = {
    {-1, 0, 4}, {0, 0, 5},  {1, 0, 4},  {-1, -1, 3}, {-2, -2, 2}, {-3, -3, 1}, {1, 1, 3},  {2, 2, 2},
    {3, 3, 1},  {-1, 1, 3}, {-2, 2, 2}, {-3, 3, 1},  {1, -1, 3},  {2, -2, 2},  {3, -3, 1},
};

}  // namespace

Shader_Bloom::Shader_Bloom(ShaderManager* manager) : ShaderAdapter(nullptr, manager) {
    m_name = "Bloom";
    // The weights depend only on the fixed pattern, so they are computed once here.
    ComputeSampleWeights(m_sampleWeights);
}

Shader_Bloom::~Shader_Bloom() { SAFE_RELEASE(m_pTexture); }

void Shader_Bloom::SetTexture(IDirect3DBaseTexture9* texture) { HoldReference(m_pTexture, texture); }

void Shader_Bloom::ComputeSampleOffsets(UINT width, UINT height, float spread, float offsets[SampleCount][2]) {
    const float w = width ? static_cast<float>(width) : 1.0f;
    const float h = height ? static_cast<float>(height) : 1.0f;
    for (int i = 0; i < SampleCount; ++i) {
        // With Spread 8 a pattern unit is 2 texels, so for a 1280-wide source the tap at x = 3
        // lands 3 * 2 / 1280 = 0.0046875 across.
        offsets[i][0] = kPattern[i].x * (spread * 0.25f) / w;
        offsets[i][1] = kPattern[i].y * (spread * 0.25f) / h;
    }
}

void Shader_Bloom::ComputeSampleWeights(float weights[SampleCount]) {
    float sum = 0.0f;
    // The weights add to 13 for the centre row and 6 along each of the four diagonal arms, 37 in
    // all, so the centre tap gets 5 / 37, about 0.135.
    for (const Tap& tap : kPattern) sum += tap.weight;
    for (int i = 0; i < SampleCount; ++i) weights[i] = kPattern[i].weight / sum;
}

int Shader_Bloom::LoadShader() {
    SAFE_RELEASE(m_pEffect);
    m_pEffect = CreateEffectFromFile(L"./data/fx/Bloom.cfx");
    if (m_pEffect) {
        m_hTechnique = m_pEffect->GetTechniqueByName("Tech0");
        m_hTexSrc = m_pEffect->GetParameterByName(nullptr, "g_TexSrc");
        m_hTexBright = m_pEffect->GetParameterByName(nullptr, "g_TexBright");
        m_hTexBloom = m_pEffect->GetParameterByName(nullptr, "g_TexBloom");
        m_hThreshold = m_pEffect->GetParameterByName(nullptr, "g_Threshold");
        m_hSampleOffsets = m_pEffect->GetParameterByName(nullptr, "g_aSmpOffset");
        m_hSampleWeights = m_pEffect->GetParameterByName(nullptr, "g_aSmpWeight");
        m_hToneScale = m_pEffect->GetParameterByName(nullptr, "g_ToneScale");
        m_hShadeIndex = m_pEffect->GetParameterByName(nullptr, "g_PShadeIndex");
    }
    if (!m_pEffect || !m_hTechnique || !m_hTexSrc || !m_hTexBright || !m_hTexBloom || !m_hThreshold ||
        !m_hSampleOffsets || !m_hSampleWeights || !m_hToneScale || !m_hShadeIndex) {
        MessageTable::Log(MessageId::EffectHandleFailed, L"Shader_Bloom::LoadShader");
        return -1;
    }

    IDirect3DDevice9* device = m_pShaderManager->GetDevice();
    UINT width = 0, height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    const int quad = CreatePassQuadForScreen(m_quad, device, &width, &height, &format);
    if (quad < 0) return quad;
    m_screenWidth = width;
    m_screenHeight = height;
    // Truncated, not rounded: a 1366 by 768 screen gives 341 by 192 targets, both in the screen's
    // own format.
    const UINT quarterWidth = static_cast<UINT>(width * 0.25f);
    const UINT quarterHeight = static_cast<UINT>(height * 0.25f);
    for (RenderTargetSet& target : m_quarter) {
        const HRESULT hr = target.Create(quarterWidth, quarterHeight, device, format);
        if (FAILED(hr)) return hr;
    }
    ComputeSampleOffsets(width, height, Spread, m_sampleOffsets);
    return 0;
}

void Shader_Bloom::UploadOffsets(IDirect3DBaseTexture9* texture) {
    D3DSURFACE_DESC desc{};
    // Only a plain 2D texture's level 0 supplies a size; any other texture, or a null source,
    // falls back to the screen's size.
    auto* plain = dynamic_cast<IDirect3DTexture9*>(texture);
    if (plain && SUCCEEDED(plain->GetLevelDesc(0, &desc)))
        ComputeSampleOffsets(desc.Width, desc.Height, Spread, m_sampleOffsets);
    else
        ComputeSampleOffsets(m_screenWidth, m_screenHeight, Spread, m_sampleOffsets);
    m_pEffect->SetFloatArray(m_hSampleOffsets, &m_sampleOffsets[0][0], SampleCount * 2);
}

IDirect3DBaseTexture9* Shader_Bloom::GetBloom() const {
    return m_shadeIndex == BloomShadeIndex ? m_quarter[1].GetTexture() : nullptr;
}

bool Shader_Bloom::Blur() { return RunPasses(false); }

int Shader_Bloom::Apply(IPrimitive*, int, int) {
    RunPasses(true);
    return 0;
}

bool Shader_Bloom::RunPasses(bool composite) {
    if (!m_pShaderManager) return false;
    IDirect3DDevice9* device = m_pShaderManager->GetDevice();
    // The manager is marked in use before anything is checked, so even a run that draws nothing
    // leaves the flag set.
    m_pShaderManager->SetShaderInUse(true);
    IDirect3DSurface9* saved = nullptr;
    UINT drawn = 0;
    // Nothing is drawn unless the effect loaded, the second target exists and the current render
    // target could be saved; in that case the result is false.
    if (m_pEffect && m_quarter[1].GetSurface() && SUCCEEDED(device->GetRenderTarget(0, &saved))) {
        m_pEffect->SetTexture(m_hTexSrc, m_pTexture);
        m_pEffect->SetTexture(m_hTexBright, m_quarter[0].GetTexture());
        m_pEffect->SetTexture(m_hTexBloom, m_quarter[1].GetTexture());
        m_pEffect->SetFloat(m_hThreshold, m_threshold);
        m_pEffect->SetFloatArray(m_hSampleWeights, m_sampleWeights, SampleCount);
        m_pEffect->SetFloat(m_hToneScale, m_toneScale);
        m_pEffect->SetInt(m_hShadeIndex, m_shadeIndex);
        m_pEffect->SetTechnique(m_hTechnique);

        m_quad.Bind(device);
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        const PostSamplerStates kept = KeepPostSamplerStates(device);
        UINT passes = 0;
        m_pEffect->Begin(&passes, D3DXFX_DONOTSAVESTATE);
        // The loop also stops at the effect's own pass count, so an effect with a single pass
        // draws once and the result is false.
        for (UINT pass = 0; pass < passes && pass < (composite ? 3u : 2u); ++pass, ++drawn) {
            m_pEffect->BeginPass(pass);
            // Each pass covers its whole target opaquely (the effect blends
            // nothing): the targets are not cleared first.
            if (pass < 2) {
                // The parts above the threshold blurred into the first
                // quarter target, then that one into the second; no pass
                // reads the target it writes.
                m_pShaderManager->SetBlendMode(ShaderManager::BlendAddAlpha);
                device->SetRenderTarget(0, m_quarter[pass].GetSurface());
                // The offsets follow the texture being read. Pass 0 steps over the full-size
                // picture and pass 1 over the first quarter target, so each unit still spans 2 of
                // that texture's texels.
                UploadOffsets(pass == 0 ? m_pTexture : m_quarter[0].GetTexture());
                m_pEffect->SetFloat("g_BrightTone", pass == 0 ? FirstBlurTone : SecondBlurTone);
                // Parameters changed after BeginPass reach the device only through CommitChanges.
                m_pEffect->CommitChanges();
                m_quad.Draw(device);
                ProfilePass(pass == 0 ? "bloom bright blur" : "bloom blur 2");
            } else {
                // The picture with its bloom, into the target of the caller.
                RestoreRenderTarget(device, saved);
                m_pShaderManager->SetBlendMode(ShaderManager::BlendAlpha);
                m_quad.Draw(device);
                ProfilePass("bloom composite");
            }
            m_pEffect->EndPass();
        }
        EndTechnique();
        RestorePostSamplerStates(device, kept);
    }
    RestoreRenderTarget(device, saved);
    return drawn >= 2;
}

}  // namespace Quorvex
