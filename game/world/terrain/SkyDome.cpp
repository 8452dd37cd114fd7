/*
 * Draws the sky dome and its sun flare. The dome is placed at the eye plus an offset and turned
 * about its yaw each draw. It is drawn without depth either at once or later, when its render
 * group defers it, as layer B and then layer A, tinted by the blend colour. The flare is a
 * billboard owned by the dome. Each render places it 100 units from the eye towards where the
 * light comes from, sized by how closely the view lines up with the light. Its colour is the
 * dome's tint target, so the sky presets that drive the dome's layers also colour the flare.
 */
#include "game/world/terrain/SkyDome.h"

#include "engine/assets/DrawMeshInfo.h"
#include "engine/assets/MeshUnit.h"
#include "engine/assets/ResourceManager.h"
#include "engine/assets/shaders/ShaderManager.h"
#include "engine/core/Environment.h"
#include "engine/core/render/DrawBuilders.h"
#include "engine/core/render/RenderStage.h"
#include "game/world/terrain/TerrainResources.h"

using Quorvex::ObjectManager;

namespace {

constexpr float kSkyYawRate = 0.008726647f;  // 0.5 degrees per second
constexpr float kFlareSpin = 0.1f;           // radians per second

// Without the environment the elapsed time is 0, so neither the dome nor the flare turns.
float ElapsedRenderTime() { return Quorvex::g_pEnvironment ? Quorvex::g_pEnvironment->GetElapsedTime() : 0.0f; }

void JoinStage(Quorvex::RenderObject* object, ObjectManager* manager, const char* name) {
    if (!manager) return;
    // An object is left out of every stage when the manager or the named stage is missing.
    if (Quorvex::RenderStage* stage = manager->GetRenderStage(name)) object->AttachStage(stage);
}

Quorvex::IResourceManager* ResourcesOf(ObjectManager* manager) {
    return manager ? manager->GetResourceManager() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// SkyDome_Flare

SkyDome_Flare::SkyDome_Flare(ObjectManager* objectManager)
    : Quorvex::RenderObject(objectManager, objectManager ? 3 : 0) {
    JoinStage(this, objectManager, "Sprite3DBg");
    m_sprite.SetMaterial(FindTerrainMaterial(ResourcesOf(objectManager), "matFlare"));
    m_sprite.color = 0xFFFFA080;
    m_sprite.width = m_sprite.height = 1.0f;
    m_sprite.position = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    Quorvex::SetUVRect(m_sprite.uv, 0.01f, 0.01f, 0.99f, 0.99f);
    m_sprite.rotation = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
}

float SkyDome_Flare::GetDrawPriority() {
    SetDrawPriority(kDrawPriority);
    return kDrawPriority;
}

void SkyDome_Flare::Place(const D3DXVECTOR3& eye, const D3DXVECTOR3& lookAt, const D3DXVECTOR3& lightDirection,
                          float elapsed) {
    D3DXVECTOR3 light = lightDirection;
    D3DXVec3Normalize(&light, &light);
    m_sprite.position = eye - 100.0f * light;
    D3DXVECTOR3 view = lookAt - eye;
    D3DXVec3Normalize(&view, &view);
    // Example: c = 0.9 gives k ≈ 0.43 and a size of about 79. With c = 0 the size is 25, and with
    // c = ±1 it is 150.
    const float c = D3DXVec3Dot(&view, &light);
    const float c2 = c * c, c4 = c2 * c2;
    const float k = c4 * c4;  // an even power: looking into the light or away from it gives 1
    m_sprite.width = m_sprite.height = 25.0f * (1.0f + 5.0f * k);
    m_sprite.rotation.x += elapsed * kFlareSpin;
}

void SkyDome_Flare::Render(Quorvex::CalcVertexSet* list) {
    ObjectManager* manager = list ? list->owner : nullptr;
    if (!manager) return;
    const Quorvex::CameraRecord& camera = manager->GetCamera();
    Quorvex::IResourceManager* resources = manager->GetResourceManager();
    Quorvex::RenderParameter* parameters = resources ? resources->GetRenderParameter() : nullptr;
    const D3DXVECTOR3 light = parameters ? D3DXVECTOR3(parameters->m_lightDirection.x, parameters->m_lightDirection.y,
                                                       parameters->m_lightDirection.z)
                                         : D3DXVECTOR3(0.0f, -1.0f, 0.0f);
    Place(camera.eye, camera.at, light, ElapsedRenderTime());
    Quorvex::PushRenderStatePreset(list, 3);
    Quorvex::PushBillboard(list, m_sprite);
}

// ---------------------------------------------------------------------------
// SkyDome

SkyDome::SkyDome(ObjectManager* objectManager)
    : Quorvex::RenderObject(objectManager, objectManager ? 3 : 0), m_pObjectManager(objectManager) {
    JoinStage(this, objectManager, "SolidModelBg");
    if (objectManager)
        m_pGroup = dynamic_cast<Quorvex::RenderGroupSolidModel*>(objectManager->GetRenderStage("SolidModelBg"));
    Quorvex::IResourceManager* resources = ResourcesOf(objectManager);
    m_layerB.SetMesh(resources, "SkyDome");
    m_layerA.SetMesh(resources, "SkyDome");
    Quorvex::MeshUnit* mesh = m_layerB.GetMesh();
    // Both sources are attached to layer B's mesh, which layer A shares.
    Quorvex::AdditionalMaterial::Attach(FindTerrainMaterial(resources, "matSkyNight"), &m_normalSource, mesh,
                                        "Mesh_SkyDome");
    Quorvex::AdditionalMaterial::Attach(FindTerrainMaterial(resources, "matSkyWhite"), &m_type5Source, mesh,
                                        "Mesh_SkyDome");

    // The presets reach the dome's layers and sources through these.
    m_pLayers[LayerB] = &m_layerB.m_materialLayers;
    m_pLayers[LayerA] = &m_layerA.m_materialLayers;
    m_pNormalSource = &m_normalSource;
    m_pType5Source = &m_type5Source;

    m_pFlare = new SkyDome_Flare(objectManager);
    m_pFlare->AddRef();
    m_pFlare->Initialize(0);
    // Points the tint at the flare sprite's colour, so whatever writes through m_pTintTarget
    // colours the flare.
    m_pTintTarget = &m_pFlare->m_sprite.color;
    SetDrawPriority(kDrawPriority);
    D3DXMatrixIdentity(&m_world);
}

SkyDome::~SkyDome() {
    // Cleared before the flare goes, so no tint is written into the colour of a released sprite.
    m_pTintTarget = nullptr;
    if (m_pFlare) {
        m_pFlare->RequestRemove(true);
        m_pFlare->Release();
        m_pFlare = nullptr;
    }
}

float SkyDome::GetDrawPriority() {
    // Stores the constant again on every query, so the reported and the stored priority stay the
    // same.
    SetDrawPriority(kDrawPriority);
    return kDrawPriority;
}

void SkyDome::Render(Quorvex::CalcVertexSet* list) {
    Quorvex::PushRenderStatePreset(list, 2);
    // The dome itself is drawn later, in Draw, after state preset 2 is set.
    Quorvex::PushDrawObject(list, this);
}

void SkyDome::Draw() {
    m_rotation.y += ElapsedRenderTime() * kSkyYawRate;
    const D3DXVECTOR3 eye = m_pObjectManager ? m_pObjectManager->GetCamera().eye : D3DXVECTOR3(0, 0, 0);
    // The dome follows the eye, so it never comes closer. The default offset (0, -8, 0) puts its
    // centre 8 units below the eye.
    const D3DXVECTOR3 at = eye + m_offset;
    D3DXMATRIX rotation, translation;
    D3DXMatrixRotationYawPitchRoll(&rotation, m_rotation.y, m_rotation.x, m_rotation.z);
    D3DXMatrixTranslation(&translation, at.x, at.y, at.z);
    D3DXMatrixMultiply(&m_world, &rotation, &translation);
    // When the group defers the dome, it calls DrawBackdrop later and manages the depth state
    // itself.
    if (m_pGroup && m_pGroup->DeferBackdrop(this)) return;

    IDirect3DDevice9* device = GetDevice();
    // Depth is off, so the dome never hides anything drawn after it. It is switched back on
    // afterwards.
    if (device) device->SetRenderState(D3DRS_ZENABLE, FALSE);
    DrawBackdrop();
    if (device) device->SetRenderState(D3DRS_ZENABLE, TRUE);
}

void SkyDome::DrawBackdrop() {
    // The dome blends by source alpha (preset 2) over what is there: layer A
    // at alpha 0 leaves every pixel as it was, so it is not drawn; opaque at
    // alpha 1, it covers every pixel of layer B, which is then not drawn.
    Quorvex::MeshUnit* mesh = m_blend[4] != 0.0f ? m_layerA.GetMesh() : nullptr;
    // Both layers share the mesh: its colour is layer A's only while A is
    // looked at and drawn.
    if (mesh) mesh->m_colour = D3DXVECTOR4(m_blend[1], m_blend[2], m_blend[3], m_blend[4]);
    // Components 1 to 4 of m_blend are layer A's colour and alpha; component 0 is not read here.
    Quorvex::ShaderManager* shaders = m_pObjectManager ? m_pObjectManager->GetShaderManager() : nullptr;
    const bool aCoversB = mesh && shaders && shaders->GetBlendMode() == Quorvex::ShaderManager::BlendAlpha &&
                          Quorvex::DrawsOpaque(m_layerA);
    // Layer B is drawn in plain white, not in A's tint.
    if (mesh) mesh->m_colour = D3DXVECTOR4(1.0f, 1.0f, 1.0f, 1.0f);
    if (!aCoversB) Quorvex::DrawMeshInfo(m_layerB, m_world);
    if (mesh) {
        mesh->m_colour = D3DXVECTOR4(m_blend[1], m_blend[2], m_blend[3], m_blend[4]);
        Quorvex::DrawMeshInfo(m_layerA, m_world);
        // Put back to white so later users of the shared mesh are not tinted.
        mesh->m_colour = D3DXVECTOR4(1.0f, 1.0f, 1.0f, 1.0f);
    }
}
