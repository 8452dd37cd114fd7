// The last post-processing pass: a radial blur that smears the picture away
// from a centre, leaving a disc around the centre sharp, optionally toned and
// tinted. Given a bloom, it adds it onto the picture as it reads it, so the
// frame's chain needs no pass of its own for that. Its parameters are written
// every frame by the screen-blur manager. Registered as "ExpandBlur2D".
#pragma once
#include "engine/assets/shaders/FullScreenQuad.h"
#include "engine/assets/shaders/RenderTargetSet.h"
#include "engine/assets/shaders/ShaderAdapter.h"

namespace Quorvex {

class Shader_ExpandBlur2D : public ShaderAdapter {
public:
    // Effect branches of "g_PSIndex".
    static constexpr int PlainIndex = 4;
    static constexpr int AddColorIndex = 9;

    explicit Shader_ExpandBlur2D(ShaderManager* manager);
    // Releases the source and the bloom.
    ~Shader_ExpandBlur2D() override;

    // "./data/fx/ExpandBlur2D.cfx": 0; -1 without the effect or a handle
    // (logged); the device error of the quad buffer or of the half-size
    // target. Throws the text of message 24 when the quad's declaration
    // cannot be made.
    int LoadShader() override;
    // Blurs the source into the current render target with linear sampling,
    // no blending, no depth test and culling left off; the arguments are
    // ignored. While anything smears, the samples after each pixel's own are
    // averaged at half the screen's size first. Answers 0.
    int Apply(IPrimitive* primitive, int subsetToDraw, int firstSubset) override;

    // The picture to blur: old released, new referenced.
    void SetTexture(IDirect3DBaseTexture9* texture);
    IDirect3DBaseTexture9* GetTexture() const { return m_pTexture; }
    // What is added onto the source before it blurs, as the bloom's composite
    // adds it (every channel at most 1, as the pair's targets hold it); null
    // for the source alone. Old released, new referenced.
    void SetBloom(IDirect3DBaseTexture9* bloom);
    IDirect3DBaseTexture9* GetBloom() const { return m_pBloom; }
    // Every parameter back to its default; the source and the bloom released.
    void Reset();
    // AddColorIndex when the add colour, as a 4-vector, has a length above 0.
    int GetPSIndex() const;

    // Written directly by the screen-blur manager. Lengths are in texture
    // coordinates; the blur starts at the invalid length from the centre and
    // smears over the expand length (times the distance beyond it); the rate
    // weighs each sample against the one before.
    float m_centerPos[2] = {0.5f, 0.5f};
    float m_invalidLength = 1.0f;
    float m_expandLength = 0.0f;
    float m_expandRate = 0.9f;
    float m_addColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_tone = 1.0f;

private:
    IDirect3DBaseTexture9* m_pTexture = nullptr;  // counted
    IDirect3DBaseTexture9* m_pBloom = nullptr;    // counted
    FullScreenQuad m_quad;
    RenderTargetSet m_half;  // the smear's average, half the screen's size
    D3DXHANDLE m_hTechnique = nullptr;
    D3DXHANDLE m_hTexHalf = nullptr;
    D3DXHANDLE m_hSmeared = nullptr;
    D3DXHANDLE m_hCenterPos = nullptr;
    D3DXHANDLE m_hInvalidLength = nullptr;
    D3DXHANDLE m_hExpandLength = nullptr;
    D3DXHANDLE m_hExpandRate = nullptr;
    D3DXHANDLE m_hPSIndex = nullptr;
    D3DXHANDLE m_hTexSrc = nullptr;
    D3DXHANDLE m_hTexBloom = nullptr;
    D3DXHANDLE m_hBloomed = nullptr;
    D3DXHANDLE m_hAddColor = nullptr;
    D3DXHANDLE m_hTone = nullptr;
};

}  // namespace Quorvex
