// Bloom: the parts of the picture above a threshold are cut out and blurred
// with a 15-tap pattern into a quarter-size target in one pass, blurred again
// into a second and added back onto the picture in the render target that was
// current when the pass began. The frame's chain leaves that last step to the
// radial blur (Blur, GetBloom), which adds the bloom as it reads the picture.
// Registered as "Bloom".
#pragma once
#include "engine/assets/shaders/FullScreenQuad.h"
#include "engine/assets/shaders/RenderTargetSet.h"
#include "engine/assets/shaders/ShaderAdapter.h"

namespace Quorvex {

class Shader_Bloom : public ShaderAdapter {
public:
    static constexpr int SampleCount = 15;
    // How far the pattern reaches: a pattern unit is spread / 4 texels.
    static constexpr float Spread = 8.0f;
    // Brightness of the first and the second blur step.
    static constexpr float FirstBlurTone = 3.0f;
    static constexpr float SecondBlurTone = 1.0f;
    // The branch of the effect's shade index that adds the bloom.
    static constexpr int BloomShadeIndex = 4;

    explicit Shader_Bloom(ShaderManager* manager);
    // Releases the source and the quarter targets.
    ~Shader_Bloom() override;

    // "./data/fx/Bloom.cfx", then the quad and the two targets a quarter of
    // each side of the screen: 0;
    // -1 without the effect or a handle (logged); a device error. Throws the
    // text of message 24 when the quad's declaration cannot be made.
    int LoadShader() override;
    // The three passes, ending in the render target current at the call; the
    // arguments are ignored. Answers 0.
    int Apply(IPrimitive* primitive, int subsetToDraw, int firstSubset) override;
    // The two blur passes alone, the render target left as it was: true when
    // both were drawn.
    bool Blur();
    // What the composite adds onto the picture: the second quarter target,
    // null when the shade index adds nothing.
    IDirect3DBaseTexture9* GetBloom() const;

    // The picture to bloom: old released, new referenced.
    void SetTexture(IDirect3DBaseTexture9* texture);
    IDirect3DBaseTexture9* GetTexture() const { return m_pTexture; }

    // The pattern's offsets for a texture of the size, in texture
    // coordinates: pattern unit times spread / 4 texels.
    static void ComputeSampleOffsets(UINT width, UINT height, float spread, float offsets[SampleCount][2]);
    // The pattern's weights, summing to 1.
    static void ComputeSampleWeights(float weights[SampleCount]);

    const float (*GetSampleOffsets() const)[2] { return m_sampleOffsets; }
    const RenderTargetSet& GetQuarterTarget(int index) const { return m_quarter[index]; }

    // Written by callers: the brightness a colour channel must pass to bloom,
    // and the scale of the picture under the bloom.
    float m_threshold = 0.5f;
    float m_toneScale = 1.0f;
    int m_shadeIndex = BloomShadeIndex;

private:
    // The passes up to the composite or up to the second blur; true when
    // both blurs were drawn.
    bool RunPasses(bool composite);
    // The pattern's offsets for the texture's size (the screen's when it has
    // none), uploaded.
    void UploadOffsets(IDirect3DBaseTexture9* texture);

    IDirect3DBaseTexture9* m_pTexture = nullptr;  // counted
    UINT m_screenWidth = 0, m_screenHeight = 0;
    RenderTargetSet m_quarter[2];
    float m_sampleOffsets[SampleCount][2] = {};
    float m_sampleWeights[SampleCount] = {};
    FullScreenQuad m_quad;
    D3DXHANDLE m_hTechnique = nullptr;
    D3DXHANDLE m_hTexSrc = nullptr;
    D3DXHANDLE m_hTexBright = nullptr;
    D3DXHANDLE m_hTexBloom = nullptr;
    D3DXHANDLE m_hThreshold = nullptr;
    D3DXHANDLE m_hSampleOffsets = nullptr;
    D3DXHANDLE m_hSampleWeights = nullptr;
    D3DXHANDLE m_hToneScale = nullptr;
    D3DXHANDLE m_hShadeIndex = nullptr;
};

}  // namespace Quorvex
