/*
 * Two shaders share Water.cfx and a WaterEffectHandles table, which looks up technique and
 * parameter names by position into arrays that the code indexes with WaterEffectHandles constants.
 * Shader_Water only loads the effect and checks the handles; its Apply marks a shader in use and
 * draws nothing. Shader_WideWater draws the sea with Tech_Wide_BumpMap. Its LoadShader sets no-fog
 * values and makes the 44-byte vertex declaration, and SetFog switches fog on with the scene's
 * distances and colour. The setters hold the normal map and decal texture, and Apply sends matrix,
 * light, eye, colours and textures before drawing subset 0 in every pass.
 */
#include "engine/assets/shaders/Shader_Water.h"

#include "engine/assets/MaterialUnit.h"
#include "engine/assets/Primitive.h"
#include "engine/assets/shaders/PostPass.h"
#include "engine/assets/shaders/ShaderManager.h"
#include "engine/core/MessageTable.h"
#include "engine/core/render/RenderParameter.h"

namespace Quorvex {

namespace {

const wchar_t kEffectPath[] = L"./data/fx/Water.cfx";

// 44-byte sea vertices.
const D3DVERTEXELEMENT9 kWaterElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
    {0, 36, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END(),
};

D3DXVECTOR4 Multiply(const D3DXVECTOR4& light, const float factor[4]) {
    return D3DXVECTOR4(light.x * factor[0], light.y * factor[1], light.z * factor[2], light.w * factor[3]);
}

void ToFactor(const D3DCOLORVALUE& c, float out[4]) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

}  // namespace

// There are four techniques and twenty-six parameters; a handle's index is the position of its
// name in these lists.
const char* const WaterEffectHandles::TechniqueNames[TechniqueCount] = {
    "Tech_UpdateHeightMap", "Tech_CreateNormalMap", "Tech_BumpMap", "Tech_Wide_BumpMap"};

const char* const WaterEffectHandles::ParameterNames[ParameterCount] = {
    "LightDir",        "Ambient",         "Diffuse",     "Specular", "mWVP",       "EyePos",     "UseTexCnt",
    "DecaleTex",       "NormalMap",       "DisplaceTex", "DispCoef", "vFog",       "UseFog",     "TULWidth",
    "TULHeight",       "HeightMap",       "DampingMap",  "DampCoef", "AddWaveCnt", "AddWavePos", "AddWaveRad",
    "AddWaveVelocity", "Wide_WaveOffset", "FogLength",   "FogNear",  "FogColor"};

// Every slot is written even after a miss, so no handle from a previous effect survives. A null
// effect leaves all of them null and answers false.
bool WaterEffectHandles::LookUp(ID3DXEffect* effect) {
    bool all = effect != nullptr;
    for (int i = 0; i < TechniqueCount; ++i) {
        techniques[i] = effect ? effect->GetTechniqueByName(TechniqueNames[i]) : nullptr;
        all = all && techniques[i];
    }
    for (int i = 0; i < ParameterCount; ++i) {
        parameters[i] = effect ? effect->GetParameterByName(nullptr, ParameterNames[i]) : nullptr;
        all = all && parameters[i];
    }
    return all;
}

// ---------------------------------------------------------------------------

Shader_Water::Shader_Water(ShaderManager* manager) : ShaderAdapter(nullptr, manager) { m_name = "Water"; }

int Shader_Water::LoadShader() {
    SAFE_RELEASE(m_pEffect);
    m_pEffect = CreateEffectFromFile(kEffectPath);
    // A null effect fails inside LookUp, so this one check covers both failures.
    if (!m_handles.LookUp(m_pEffect)) {
        MessageTable::Log(MessageId::WaterEffectLoadFailed, L"ShaderManager");
        return -1;
    }
    return 0;
}

// This only flags the manager; the arguments are ignored and it answers 0.
int Shader_Water::Apply(IPrimitive*, int, int) {
    if (m_pShaderManager) m_pShaderManager->SetShaderInUse(true);
    return 0;
}

// ---------------------------------------------------------------------------

Shader_WideWater::Shader_WideWater(RenderParameter* context, ShaderManager* manager)
    : ShaderAdapter(context, manager) {
    m_name = "WideWater";
}

Shader_WideWater::~Shader_WideWater() {
    SAFE_RELEASE(m_pNormalMap);
    SAFE_RELEASE(m_pDecalTexture);
    SAFE_RELEASE(m_pDeclaration);
}

void Shader_WideWater::SetNormalMap(IDirect3DTexture9* texture) { HoldReference(m_pNormalMap, texture); }
void Shader_WideWater::SetDecalTexture(IDirect3DTexture9* texture) { HoldReference(m_pDecalTexture, texture); }

int Shader_WideWater::LoadShader() {
    SAFE_RELEASE(m_pEffect);
    m_pEffect = CreateEffectFromFile(kEffectPath);
    if (!m_pEffect) return -1;
    if (!m_handles.LookUp(m_pEffect)) {
        MessageTable::Log(MessageId::EffectHandleFailed, L"Shader_WideWater::LoadShader");
        return -1;
    }
    // The mesh effect's "no fog" values: the factor stays at 1 for any depth
    // the scenes use.
    m_pEffect->SetInt(m_handles.parameters[WaterEffectHandles::UseFog], 0);
    // These are the linear fog values (far / range, -1 / range) for near 1 and far 10000: range
    // 9999, 10000 / 9999 ≈ 1.0001 and -1 / 9999 ≈ -0.00010001.
    const D3DXVECTOR4 noFog(1.0001f, -0.00010001f, 0.0f, 0.0f);
    m_pEffect->SetVector(m_handles.parameters[WaterEffectHandles::vFog], &noFog);
    SAFE_RELEASE(m_pDeclaration);
    IDirect3DDevice9* device = m_pShaderManager ? m_pShaderManager->GetDevice() : nullptr;
    // A missing device or a failed creation throws the message text.
    if (!device || FAILED(device->CreateVertexDeclaration(kWaterElements, &m_pDeclaration))) {
        m_pDeclaration = nullptr;
        throw MessageTable::GetText(MessageId::VertexDeclarationFailed);
    }
    return 0;
}

void Shader_WideWater::SetFog(const FogParam& fog) {
    if (!m_pEffect) return;
    const D3DXHANDLE* p = m_handles.parameters;
    // The sea always fogs; callers keep the two distances apart.
    const float length = fog.farValue - fog.nearValue;
    m_pEffect->SetInt(p[WaterEffectHandles::UseFog], 1);
    // For example, far 500 and near 100 give length 400 and the vector (1.25, -0.0025). The length
    // and the near distance are also sent on their own.
    const D3DXVECTOR4 factor(fog.farValue / length, -1.0f / length, 0.0f, 0.0f);
    m_pEffect->SetVector(p[WaterEffectHandles::vFog], &factor);
    m_pEffect->SetFloat(p[WaterEffectHandles::FogLength], length);
    m_pEffect->SetFloat(p[WaterEffectHandles::FogNear], fog.nearValue);
    // fog.color is packed ARGB and is sent as (r, g, b, a) in 0 to 1: 0x80FF4000 gives (1.0,
    // 0.251, 0.0, 0.502).
    const D3DXVECTOR4 color(((fog.color >> 16) & 0xFF) / 255.0f, ((fog.color >> 8) & 0xFF) / 255.0f,
                            (fog.color & 0xFF) / 255.0f, ((fog.color >> 24) & 0xFF) / 255.0f);
    m_pEffect->SetVector(p[WaterEffectHandles::FogColor], &color);
}

int Shader_WideWater::Apply(IPrimitive* primitive, int, int subset) {
    if (!m_pEffect || !m_pShaderManager || !primitive) return 0;
    IDirect3DDevice9* device = m_pShaderManager->GetDevice();
    m_pShaderManager->SetShaderInUse(true);
    const D3DXHANDLE* p = m_handles.parameters;

    D3DXMATRIX world, inverseWorld, wvp;
    // The world is always the identity, so its inverse is too, and the light and eye transforms
    // below leave them unchanged. View and projection come from the context when there is one.
    D3DXMatrixIdentity(&world);
    D3DXMatrixInverse(&inverseWorld, nullptr, &world);
    const RenderParameter* context = m_pContext;
    if (context) {
        D3DXMatrixMultiply(&wvp, &world, &context->m_view);
        D3DXMatrixMultiply(&wvp, &wvp, &context->m_projection);
    } else {
        wvp = world;
    }
    m_pEffect->SetMatrix(p[WaterEffectHandles::mWVP], &wvp);

    // Light and eye in the surface's own space.
    D3DXVECTOR4 lightDir = context ? context->m_lightDirection : D3DXVECTOR4(0.0f, -1.0f, 0.0f, 0.0f);
    // Without a context, the light points straight down and the eye sits at the origin. Only x, y
    // and z are normalised; w keeps its value.
    D3DXVec4Transform(&lightDir, &lightDir, &inverseWorld);
    D3DXVECTOR3 direction(lightDir.x, lightDir.y, lightDir.z);
    D3DXVec3Normalize(&direction, &direction);
    lightDir.x = direction.x;
    lightDir.y = direction.y;
    lightDir.z = direction.z;
    m_pEffect->SetVector(p[WaterEffectHandles::LightDir], &lightDir);
    D3DXVECTOR3 eye = context ? context->m_eye : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    D3DXVec3TransformCoord(&eye, &eye, &inverseWorld);
    // Twelve bytes: the three floats of the eye.
    m_pEffect->SetValue(p[WaterEffectHandles::EyePos], &eye, 12);

    // A subset asked for that the primitive does not have brings no material.
    float ambient[4], diffuse[4], specular[4];
    const int count = subset < 0 ? primitive->GetSubsetCount() : subset + 1;
    // The material always comes from subset 0, and only when the primitive has at least one
    // subset. A negative subset on a primitive with none gives count 0 and the shader's own
    // factors.
    MaterialUnit* material = count >= 1 && primitive->GetSubsetCount() >= 1 ? primitive->GetMaterial(0) : nullptr;
    if (material) {
        const MaterialUnit::Colors& m = material->m_colors;
        ToFactor(m.Diffuse, diffuse);
        ToFactor(m.Specular, specular);
        // The material's emissive colour is folded into its ambient one.
        ambient[0] = m.Ambient.r + m.Emissive.r;
        ambient[1] = m.Ambient.g + m.Emissive.g;
        ambient[2] = m.Ambient.b + m.Emissive.b;
        ambient[3] = m.Ambient.a + m.Emissive.a;
    } else {
        for (int i = 0; i < 4; ++i) {
            ambient[i] = m_ambientFactor[i];
            diffuse[i] = m_diffuseFactor[i];
            specular[i] = m_specularFactor[i];
        }
    }
    const D3DXVECTOR4 one(1.0f, 1.0f, 1.0f, 1.0f);
    // Each factor is scaled component by component by the context's light colour, or by white
    // without a context, which leaves it unchanged.
    const D3DXVECTOR4 ambientColor = Multiply(context ? context->m_ambient : one, ambient);
    const D3DXVECTOR4 diffuseColor = Multiply(context ? context->m_diffuse : one, diffuse);
    const D3DXVECTOR4 specularColor = Multiply(context ? context->m_specular : one, specular);
    m_pEffect->SetVector(p[WaterEffectHandles::Ambient], &ambientColor);
    m_pEffect->SetVector(p[WaterEffectHandles::Diffuse], &diffuseColor);
    m_pEffect->SetVector(p[WaterEffectHandles::Specular], &specularColor);

    // Without a decal, the DecaleTex bound earlier stays set but is sent with UseTexCnt 0.
    if (m_pDecalTexture) m_pEffect->SetTexture(p[WaterEffectHandles::DecaleTex], m_pDecalTexture);
    m_pEffect->SetInt(p[WaterEffectHandles::UseTexCnt], m_pDecalTexture ? 1 : 0);
    m_pEffect->SetTexture(p[WaterEffectHandles::NormalMap], m_pNormalMap);
    m_pEffect->SetValue(p[WaterEffectHandles::Wide_WaveOffset], &m_waveOffset, sizeof(float));

    IDirect3DVertexDeclaration9* declaration = primitive->GetVertexDeclaration();
    // The primitive's own declaration wins; the one made in LoadShader is used only when the
    // primitive has none.
    device->SetVertexDeclaration(declaration ? declaration : m_pDeclaration);
    device->SetFVF(0);

    m_pEffect->SetTechnique(m_handles.techniques[WaterEffectHandles::WideBumpMap]);
    UINT passes = 0;
    if (SUCCEEDED(m_pEffect->Begin(&passes, D3DXFX_DONOTSAVESTATE))) {
        for (UINT pass = 0; pass < passes; ++pass) {
            m_pEffect->BeginPass(pass);
            m_pEffect->CommitChanges();
            // Subset 0 is drawn whatever subset was asked for.
            primitive->DrawSubset(0);
            m_pEffect->EndPass();
        }
    }
    EndTechnique();
    return 0;
}

}  // namespace Quorvex
