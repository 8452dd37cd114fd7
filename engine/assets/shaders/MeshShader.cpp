/*
 * Draws loaded meshes through one effect file. LoadShader resolves every technique and parameter
 * handle once. For each primitive, Apply moves the directional light, the point lights and the eye
 * into object space, sets the matrices, picks a technique from the blur, normal-map, shadow and
 * point-light state, and draws the chosen subsets with their material colours and textures. Motion
 * blur borrows the device's render target and depth surface through SavedTargets, which puts them
 * back on every exit. ApplyShadow renders depth from the light with the shadow-map technique.
 */
#include "engine/assets/shaders/MeshShader.h"

#include <cfloat>
#include <cmath>

#include "engine/assets/MaterialUnit.h"
#include "engine/assets/Primitive.h"
#include "engine/assets/shaders/ShaderManager.h"
#include "engine/core/MessageLogManager.h"
#include "engine/core/MessageTable.h"
#include "engine/core/render/RenderParameter.h"

namespace Quorvex {

namespace {

// Indexed by the Technique enum, so this order must follow the enum's.
constexpr const char* kTechniqueNames[MeshShader::TechniqueCount] = {
    "Tech_Normal",   "Tech_Normal_NoPointLights", "Tech_BumpMap",  "Tech_BumpMap_NoPointLights",
    "Tech_Blur",     "Tech_BumpMap_Blur",         "Tech_Shadowed", "Tech_Blur_Shadowed",
    "Tech_ShadowMap"};

// Works channel by channel: a material colour (1, 0.5, 0, 1) times a light colour (0.5, 0.5, 0.5,
// 1) gives (0.5, 0.25, 0, 1).
D3DXVECTOR4 Times(const D3DCOLORVALUE& a, const D3DXVECTOR4& b) {
    return D3DXVECTOR4(a.r * b.x, a.g * b.y, a.b * b.z, a.a * b.w);
}

// Render target 0, depth surface and viewport of the device, saved while the
// motion-blur pass draws into its own target.
class SavedTargets {
public:
    explicit SavedTargets(IDirect3DDevice9* device) : m_device(device) {}
    ~SavedTargets() {
        Restore();
        SAFE_RELEASE(m_target);
        SAFE_RELEASE(m_depth);
    }
    SavedTargets(const SavedTargets&) = delete;
    SavedTargets& operator=(const SavedTargets&) = delete;

    // Saves the current targets and switches to the blur ones: false (and
    // nothing changed) when that is not possible.
    bool SwitchTo(IDirect3DSurface9* target, IDirect3DSurface9* depth) {
        if (!m_device || !target || !depth) return false;
        // The Get calls add references, which the destructor releases. If only some of them
        // succeed, the references taken are released at once and nothing is switched.
        if (FAILED(m_device->GetRenderTarget(0, &m_target)) || FAILED(m_device->GetDepthStencilSurface(&m_depth)) ||
            FAILED(m_device->GetViewport(&m_viewport))) {
            SAFE_RELEASE(m_target);
            SAFE_RELEASE(m_depth);
            return false;
        }
        m_switched = true;
        // Setting render target 0 also resets the viewport to the new target's size, which is why
        // the viewport is saved along with the surfaces.
        m_device->SetRenderTarget(0, target);
        m_device->SetDepthStencilSurface(depth);
        return true;
    }
    // Puts the saved targets back once.
    void Restore() {
        if (!m_switched) return;
        m_switched = false;
        m_device->SetRenderTarget(0, m_target);
        m_device->SetDepthStencilSurface(m_depth);
        // This comes last because the SetRenderTarget above resets the viewport.
        m_device->SetViewport(&m_viewport);
    }

private:
    IDirect3DDevice9* m_device;
    IDirect3DSurface9* m_target = nullptr;
    IDirect3DSurface9* m_depth = nullptr;
    D3DVIEWPORT9 m_viewport{};
    bool m_switched = false;
};

}  // namespace

MeshShader::MeshShader(RenderParameter* context, ShaderManager* manager) : ShaderAdapter(context, manager) {
    m_name = "MeshDefaultShader";
    DebugPrint(L"シェーダー生成 ID:\"%s\"(addr:%d)\r\n", L"MeshDefaultShader", this);
}

// Shadow outranks everything, and blur outranks the point-light choice. Blur, bump and shadowed
// together give TechBlurShadowed; blur and bump without shadow give TechBumpMapBlur whatever the
// lights are. Only the unblurred, unshadowed cases look at pointLights.
MeshShader::Technique MeshShader::ChooseTechnique(bool blur, bool bump, bool shadowed, bool pointLights) {
    if (shadowed) return blur ? TechBlurShadowed : TechShadowed;
    if (blur) return bump ? TechBumpMapBlur : TechBlur;
    if (bump) return pointLights ? TechBumpMap : TechBumpMapNoPointLights;
    return pointLights ? TechNormal : TechNormalNoPointLights;
}

int MeshShader::LoadShader() {
    SAFE_RELEASE(m_pEffect);
    m_pEffect = CreateEffectFromFile(L"./data/fx/Mesh.cfx");
    if (!m_pEffect) {
        MessageTable::Log(MessageId::MeshEffectLoadFailed, L"MeshShader::LoadShader");
        return -1;
    }
    bool found = true;
    // The lookup stands before && so that every handle is fetched even after an earlier one fails.
    for (int t = 0; t < TechniqueCount; ++t)
        found = (m_hTechniques[t] = m_pEffect->GetTechniqueByName(kTechniqueNames[t])) && found;
    const struct {
        D3DXHANDLE* handle;
        const char* name;
    } parameters[] = {
        {&m_hNumLights, "nLightPos"},
        {&m_hLightPos, "LightPos"},
        {&m_hLightPower, "LightPosPower"},
        {&m_hLightMinLength, "LightPosMinLength"},
        {&m_hLightMaxLengthRev, "LightPosMaxLengthRev"},
        {&m_hLightDir, "LightDir"},
        {&m_hAmbient, "Ambient"},
        {&m_hDiffuse, "Diffuse"},
        {&m_hSpecular, "Specular"},
        {&m_hSpecularFact, "SpecularFact"},
        {&m_hWVP, "mWVP"},
        {&m_hWV, "mWV"},
        {&m_hLastWV, "mLastWV"},
        {&m_hVP, "mVP"},
        {&m_hEyePos, "EyePos"},
        {&m_hUseTexCnt, "UseTexCnt"},
        {&m_hDecaleTex, "DecaleTex"},
        {&m_hNormalMap, "NormalMap"},
        {&m_hBlurSrcMap, "BlurSrcMap"},
        {&m_hColorMax, "ColorMax"},
        {&m_hFog, "vFog"},
        {&m_hUseFog, "UseFog"},
        {&m_hFogColor, "FogColor"},
        {&m_hUseShadowMap, "g_bUseShadowMap"},
        {&m_hUseNormalMap, "UseNormalMap"},
        {&m_hLightWVP, "g_mLightWVP"},
        {&m_hViewToLightProj, "g_mViewToLightProj"},
        {&m_hShadowMapTex, "g_ShadowMapTex"},
        {&m_hLightPosInView, "g_vLightPosInView"},
        {&m_hLightDirInView, "g_vLightDirInView"},
        {&m_hCosTheta, "g_fCosTheta"},
        {&m_hShadowPower, "g_fShadowPower"},
    };
    for (const auto& p : parameters) found = (*p.handle = m_pEffect->GetParameterByName(nullptr, p.name)) && found;
    // One log covers any number of missing names. The effect stays loaded, but LoadShader answers
    // -1.
    if (!found) {
        MessageTable::Log(MessageId::MeshEffectHandleFailed, L"ShaderManager");
        return -1;
    }
    // Fog starts off until SetFog turns it on.
    m_pEffect->SetBool(m_hUseFog, FALSE);
    const D3DXVECTOR4 noFog(1.0001f, -0.00010001f, 0.0f, 0.0f);
    m_pEffect->SetVector(m_hFog, &noFog);
    return 0;
}

void MeshShader::SetFog(const FogParam& fog) {
    if (!ApplyFogSwitch(fog, m_hUseFog)) return;
    // The effect gets the fog start and its span: near 100 and far 400 give (100, 300).
    const D3DXVECTOR4 range(fog.nearValue, fog.farValue - fog.nearValue, 0.0f, 0.0f);
    m_pEffect->SetVector(m_hFog, &range);
    // The colour is read as 0xAARRGGBB, so 0x80FF0000 becomes (1, 0, 0, 128/255).
    const D3DXVECTOR4 color(((fog.color >> 16) & 0xFF) / 255.0f, ((fog.color >> 8) & 0xFF) / 255.0f,
                            (fog.color & 0xFF) / 255.0f, ((fog.color >> 24) & 0xFF) / 255.0f);
    m_pEffect->SetVector(m_hFogColor, &color);
}

int MeshShader::SetPointLights(const D3DXMATRIX& inverseWorld) {
    float positions[RenderParameter::PointLightCount * 3] = {};
    float power[RenderParameter::PointLightCount] = {};
    float minLength[RenderParameter::PointLightCount] = {};
    float maxLengthRev[RenderParameter::PointLightCount] = {};
    int count = 0;
    // Enabled lights are packed from index 0 in order. With lights 0 and 2 on, light 2 lands in
    // slot 1 and count is 2; slots past count stay zero.
    for (const RenderParameter::PointLight& light : m_pContext->m_pointLights) {
        if (!light.enabled) continue;
        D3DXVECTOR3 position;
        // The inverse world moves each light into object space, the space the untransformed
        // vertices are in.
        D3DXVec3TransformCoord(&position, &light.position, &inverseWorld);
        positions[count * 3 + 0] = position.x;
        positions[count * 3 + 1] = position.y;
        positions[count * 3 + 2] = position.z;
        power[count] = light.power;
        minLength[count] = light.minLength;
        // Lengths 100 and 500 give 1/400 = 0.0025.
        const float range = light.maxLength - light.minLength;
        // Equal lengths: a hard edge at that distance instead of a division
        // by zero.
        maxLengthRev[count] = range != 0.0f ? 1.0f / range : FLT_MAX;
        ++count;
    }
    m_pEffect->SetInt(m_hNumLights, count);
    // The whole arrays are sent every time, so lights switched off since the last draw are cleared
    // to zeros.
    m_pEffect->SetFloatArray(m_hLightPos, positions, RenderParameter::PointLightCount * 3);
    m_pEffect->SetFloatArray(m_hLightPower, power, RenderParameter::PointLightCount);
    m_pEffect->SetFloatArray(m_hLightMinLength, minLength, RenderParameter::PointLightCount);
    m_pEffect->SetFloatArray(m_hLightMaxLengthRev, maxLengthRev, RenderParameter::PointLightCount);
    return count;
}

void MeshShader::SetShadowParameters(const D3DXMATRIX& worldView) {
    const RenderParameter& context = *m_pContext;
    m_pEffect->SetBool(m_hUseShadowMap, TRUE);
    m_pEffect->SetMatrix(m_hWV, &worldView);
    D3DXMATRIX inverseView, lightViewProjection;
    D3DXMatrixInverse(&inverseView, nullptr, &context.m_view);
    context.GetLightViewProjection(&lightViewProjection);
    // Maps view-space positions into the light's clip space: back to world through the inverse
    // view, then through the light's view-projection.
    const D3DXMATRIX viewToLight = inverseView * lightViewProjection;
    m_pEffect->SetMatrix(m_hViewToLightProj, &viewToLight);
    m_pEffect->SetTexture(m_hShadowMapTex, context.m_shadowTexture);
    D3DXVECTOR3 position,
        direction(context.m_lightDirection.x, context.m_lightDirection.y, context.m_lightDirection.z);
    // Light position and direction go to view space, the same input space as the view-to-light
    // matrix.
    D3DXVec3TransformCoord(&position, &context.m_lightPosition, &context.m_view);
    D3DXVec3TransformNormal(&direction, &direction, &context.m_view);
    D3DXVec3Normalize(&direction, &direction);
    m_pEffect->SetValue(m_hLightPosInView, &position, sizeof position);
    m_pEffect->SetValue(m_hLightDirInView, &direction, sizeof direction);
    // The effect receives cos(m_lightFov), for example 0.5 for a field of π/3.
    m_pEffect->SetFloat(m_hCosTheta, std::cos(context.m_lightFov));
}

int MeshShader::Apply(IPrimitive* primitive, int subsetToDraw, int firstSubset) {
    // With no effect, primitive, render parameters or manager, nothing is drawn and the answer is
    // 0, as on success.
    if (!m_pEffect || !primitive || !m_pContext || !m_pShaderManager) return 0;
    const RenderParameter& context = *m_pContext;
    IDirect3DDevice9* device = m_pShaderManager->GetDevice();

    const D3DXMATRIX& world = *primitive->GetWorldMatrix();
    D3DXMATRIX inverseWorld;
    D3DXMatrixInverse(&inverseWorld, nullptr, &world);
    const D3DXMATRIX worldView = world * context.m_view;
    const D3DXMATRIX worldViewProjection = worldView * context.m_projection;
    m_pEffect->SetMatrix(m_hWVP, &worldViewProjection);

    D3DXVECTOR3 light(context.m_lightDirection.x, context.m_lightDirection.y, context.m_lightDirection.z);
    // TransformNormal ignores translation. Normalising afterwards undoes any world scale: an
    // object scaled by 2 would otherwise get a light vector of length 0.5.
    D3DXVec3TransformNormal(&light, &light, &inverseWorld);
    D3DXVec3Normalize(&light, &light);
    const D3DXVECTOR4 lightDirection(light.x, light.y, light.z, 0.0f);
    m_pEffect->SetVector(m_hLightDir, &lightDirection);
    const int pointLights = SetPointLights(inverseWorld);
    D3DXVECTOR3 eye;
    // The eye goes through the same inverse world, so it is in the same object space as the
    // lights.
    D3DXVec3TransformCoord(&eye, &context.m_eye, &inverseWorld);
    m_pEffect->SetValue(m_hEyePos, &eye, sizeof eye);

    // Motion blur: the first frame after a reset only stores where the
    // object is; later frames draw it into the blur target, then smear it
    // from there into the saved target.
    SavedTargets saved(device);
    bool blur = false;
    // Only primitives with a previous-matrix slot take part in blur. The slot gets this frame's
    // world-view whether or not blur was drawn, so the next frame's mLastWV is this frame's.
    if (D3DXMATRIX* previous = primitive->GetPreviousMatrixSlot()) {
        if (!primitive->IsPreviousMatrixReset() && context.m_blurTexture &&
            saved.SwitchTo(context.m_blurSurface, context.m_blurDepth)) {
            m_pContext->m_blurTargetClear = false;
            m_pEffect->SetMatrix(m_hWV, &worldView);
            m_pEffect->SetMatrix(m_hLastWV, previous);
            m_pEffect->SetMatrix(m_hVP, &context.m_projection);
            blur = true;
        }
        *previous = worldView;
    }

    // A negative firstSubset means all subsets; otherwise exactly that one, so firstSubset 3 runs
    // k from 3 to 3.
    const int first = firstSubset < 0 ? 0 : firstSubset;
    const int end = firstSubset < 0 ? primitive->GetSubsetCount() : firstSubset + 1;
    bool bump = false;
    // Stops at the first material with a normal map; a null material counts as having none.
    for (int k = first; k < end && !bump; ++k) {
        MaterialUnit* material = primitive->GetMaterial(k);
        bump = material && material->GetNormalMapCount() > 0;
    }

    m_pEffect->SetVector(m_hColorMax, primitive->GetColour());
    const int bones = primitive->GetBoneInfluence();
    // Set by name, since no handle is kept for the bone count or the palette.
    m_pEffect->SetInt("nNumBones", bones);
    if (bones > 0 && primitive->GetBonePalette())
        m_pEffect->SetMatrixArray("amPalette", primitive->GetBonePalette(),
                                  static_cast<UINT>(primitive->GetPaletteCount()));

    // Only shadow-map mode 2 draws shadowed; any other mode turns the switch off.
    const bool shadowed = context.m_shadowMapMode == 2;
    if (shadowed)
        SetShadowParameters(worldView);
    else
        m_pEffect->SetBool(m_hUseShadowMap, FALSE);
    m_pEffect->SetBool(m_hUseNormalMap, bump ? TRUE : FALSE);

    // Default colours for subsets without a material, built once.
    static const MaterialUnit::Colors kNoMaterial;
    m_pEffect->SetTechnique(m_hTechniques[ChooseTechnique(blur, bump, shadowed, pointLights > 0)]);
    UINT passes = 0;
    // No state saving: the states the passes set stay on the device after the technique ends.
    m_pEffect->Begin(&passes, D3DXFX_DONOTSAVESTATE);
    for (UINT pass = 0; pass < passes; ++pass) {
        m_pEffect->BeginPass(pass);
        for (int k = first; k < end; ++k) {
            // The blur technique draws only in passes 0 and 1; any later pass is begun and ended
            // with nothing drawn.
            if (blur && pass > 1) break;
            MaterialUnit* material = primitive->GetMaterial(k);
            const MaterialUnit::Colors& colors = material ? material->m_colors : kNoMaterial;
            // A non-negative subsetToDraw draws that subset with material k's settings:
            // firstSubset 2 and subsetToDraw 0 shade with material 2 but draw subset 0.
            const int drawn = subsetToDraw < 0 ? k : subsetToDraw;

            // Emissive is folded into ambient, and then each colour is scaled by the matching
            // colour of the render parameters.
            const D3DCOLORVALUE ambient{colors.Ambient.r + colors.Emissive.r, colors.Ambient.g + colors.Emissive.g,
                                        colors.Ambient.b + colors.Emissive.b, colors.Ambient.a + colors.Emissive.a};
            const D3DXVECTOR4 ambientColor = Times(ambient, context.m_ambient);
            const D3DXVECTOR4 diffuseColor = Times(colors.Diffuse, context.m_diffuse);
            const D3DXVECTOR4 specularColor = Times(colors.Specular, context.m_specular);
            m_pEffect->SetVector(m_hAmbient, &ambientColor);
            m_pEffect->SetVector(m_hDiffuse, &diffuseColor);
            m_pEffect->SetVector(m_hSpecular, &specularColor);
            m_pEffect->SetFloat(m_hSpecularFact, colors.Power);

            IDirect3DTexture9* texture = primitive->GetTextureOverride(k);
            if (!texture && material) texture = material->GetTexture(0);
            // Without a texture, DecaleTex keeps its last value and UseTexCnt 0 is sent instead.
            if (texture) m_pEffect->SetTexture(m_hDecaleTex, texture);
            m_pEffect->SetInt(m_hUseTexCnt, texture ? 1 : 0);
            // The primitive's override replaces the normal map only where the material has one of
            // its own.
            if (material && material->GetNormalMap(0)) {
                IDirect3DTexture9* normalMap = primitive->GetNormalMapOverride(k);
                m_pEffect->SetTexture(m_hNormalMap, normalMap ? normalMap : material->GetNormalMap(0));
            }

            // Without blur every pass draws normally; with blur, pass 0 draws into the blur
            // target.
            if (!blur || pass == 0) {
                m_pEffect->CommitChanges();
                primitive->DrawSubset(drawn);
            } else {
                // Goes back to the saved target before the smearing draw; after the first subset
                // this call does nothing.
                saved.Restore();
                m_pShaderManager->SetBlendMode(ShaderManager::BlendPremultiplied);
                m_pEffect->SetTexture(m_hBlurSrcMap, context.m_blurTexture);
                m_pEffect->CommitChanges();
                // An extrusion mesh, where the primitive has one, stands in for the subset in the
                // smearing draw.
                if (primitive->HasExtrusionMesh())
                    primitive->DrawExtrusionSubset(drawn);
                else
                    primitive->DrawSubset(drawn);
            }
        }
        m_pEffect->EndPass();
    }
    EndTechnique();
    // The targets go back even when the technique drew no second pass.
    saved.Restore();
    return 0;
}

int MeshShader::ApplyShadow(IPrimitive* primitive) {
    if (!m_pEffect || !primitive || !m_pContext) return 0;
    D3DXMATRIX lightViewProjection;
    m_pContext->GetLightViewProjection(&lightViewProjection);
    // Object to light clip space: the world matrix, then the light's view-projection.
    const D3DXMATRIX lightWorldViewProjection = *primitive->GetWorldMatrix() * lightViewProjection;
    m_pEffect->SetMatrix(m_hLightWVP, &lightWorldViewProjection);
    m_pEffect->SetTechnique(m_hTechniques[TechShadowMap]);
    UINT passes = 0;
    m_pEffect->Begin(&passes, D3DXFX_DONOTSAVESTATE);
    for (UINT pass = 0; pass < passes; ++pass) {
        m_pEffect->BeginPass(pass);
        // Draws every subset regardless of materials; Apply's subset arguments have no counterpart
        // here.
        for (int k = 0; k < primitive->GetSubsetCount(); ++k) primitive->DrawSubset(k);
        m_pEffect->EndPass();
    }
    EndTechnique();
    return 0;
}

}  // namespace Quorvex
