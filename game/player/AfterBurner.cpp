/*
 * Draws one translucent engine flame on the player's machine. Initialize loads the flame mesh and
 * joins the Sprite3D stage. Each frame the owner calls PlaceOnMachine with the flame's slot, the
 * speed level and the machine's pose. GetWorldMatrix chains these into one matrix, which serves
 * both the draw-order depth and Draw. The static helpers count the flame frames in a machine mesh
 * and build the machine's tilted rotation and matrix, so the machine and its flames lean together.
 */
#include "game/player/AfterBurner.h"

#include <cstring>

#include "engine/assets/DrawMeshInfo.h"
#include "engine/assets/MeshUnit.h"
#include "engine/core/Utility.h"
#include "engine/core/render/DrawBuilders.h"
#include "game/player/PlayerResources.h"

AfterBurner::AfterBurner(Quorvex::IObjectManager* manager) : Quorvex::RenderObject(manager, 0) {}

AfterBurner::~AfterBurner() = default;

// The mesh loads only when the manager and its resource manager exist. The stage is joined either
// way, and Render then skips a flame that has no mesh.
int AfterBurner::Initialize(int) {
    if (Quorvex::ObjectManager* manager = GetObjectManagerOf(this))
        if (manager->GetResourceManager()) m_mesh.SetMesh(manager->GetResourceManager(), "AfterBurner");
    JoinRenderStage(this, "Sprite3D");
    return 0;
}

// Row-vector order: the flame is scaled, turned and offset in the machine's frame, then carried by
// the machine's rotation and position.
D3DXMATRIX AfterBurner::GetWorldMatrix() const {
    D3DXMATRIX s, r, t, pr, pt, world;
    D3DXMatrixScaling(&s, scale.x, scale.y, scale.z);
    D3DXMatrixRotationQuaternion(&r, &rotation);
    D3DXMatrixTranslation(&t, position.x, position.y, position.z);
    D3DXMatrixRotationQuaternion(&pr, &parentRotation);
    D3DXMatrixTranslation(&pt, parentPosition.x, parentPosition.y, parentPosition.z);
    world = s * r * t * pr * pt;
    return world;
}

float AfterBurner::GetDrawPriority() {
    const D3DXMATRIX world = GetWorldMatrix();
    float depth = 0.0f;
    if (Quorvex::ObjectManager* manager = GetObjectManagerOf(this)) {
        const D3DXMATRIX& v = manager->GetViewMatrix();
        // This is the view-space z of the flame's origin, taken from the view matrix's third
        // column; it stays 0 when there is no manager.
        depth = world._41 * v._13 + world._42 * v._23 + world._43 * v._33 + v._43;
    }
    SetDrawPriority(depth);
    return depth;
}

void AfterBurner::Render(Quorvex::CalcVertexSet* list) {
    if (m_mesh.GetMesh()) Quorvex::PushDrawObject(list, this);
}

void AfterBurner::Draw() {
    Quorvex::MeshUnit* mesh = m_mesh.GetMesh();
    IDirect3DDevice9* device = GetDevice();
    if (!mesh || !device) return;
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    if (!keepDepth) device->SetRenderState(D3DRS_ZENABLE, FALSE);
    // Alpha is 0.15 for this draw only and goes back to 1.0 afterwards, so later draws of the same
    // mesh unit stay opaque.
    mesh->m_colour.w = 0.15f;
    Quorvex::DrawMeshInfo(m_mesh, GetWorldMatrix());
    mesh->m_colour.w = 1.0f;
    // The device is left culling counter-clockwise with depth on, whatever keepDepth was.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
}

namespace {
constexpr float kMaxTilt = 0.34906587f;  // 20 degrees at full level
}  // namespace

void AfterBurner::PlaceOnMachine(int index, float level, const D3DXVECTOR3& machinePosition,
                                 const D3DXQUATERNION& machineRotation) {
    // Slot 0 sits at x 1.2 and is yawed -20 degrees; slot 1 sits at x -1.2 and is yawed +20. A
    // fresh random roll on each call makes the flame flicker. Level 0 gives a scale of (3, 3, 4)
    // and level 1 gives (5.5, 5.5, 17).
    const float i = static_cast<float>(index);
    position = D3DXVECTOR3(1.2f - 2.4f * i, 0.0f, -4.5f);
    D3DXQuaternionRotationYawPitchRoll(&rotation, D3DXToRadian((2.0f * i - 1.0f) * 20.0f), 0.0f,
                                       Quorvex::RandomFloat() * 2.0f * D3DX_PI);
    scale = D3DXVECTOR3(3.0f + 2.5f * level, 3.0f + 2.5f * level, 4.0f + 13.0f * level);
    parentPosition = machinePosition;
    parentRotation = machineRotation;
}

// Siblings are walked in the loop and children by recursion. A frame counts when its name starts
// with Flame, so a null root gives 0.
int AfterBurner::CountAttachments(const D3DXFRAME* frame) {
    int count = 0;
    for (; frame; frame = frame->pFrameSibling) {
        if (frame->Name && std::strncmp(frame->Name, "Flame", 5) == 0) ++count;
        count += CountAttachments(frame->pFrameFirstChild);
    }
    return count;
}

D3DXQUATERNION AfterBurner::MachineRotation(float level, const D3DXQUATERNION& orientation) {
    D3DXQUATERNION tilt, result;
    // Level 1 pitches by the full 20 degrees and level 0.5 by 10. The tilt is applied before the
    // machine's orientation.
    D3DXQuaternionRotationYawPitchRoll(&tilt, 0.0f, level * kMaxTilt, 0.0f);
    D3DXQuaternionMultiply(&result, &tilt, &orientation);
    return result;
}

D3DXMATRIX AfterBurner::MachineMatrix(float level, float scale, const D3DXQUATERNION& orientation,
                                      const D3DXVECTOR3& position) {
    D3DXMATRIX s, tilt, turn, place;
    D3DXMatrixScaling(&s, scale, scale, scale);
    // This is the same tilt as MachineRotation, as a matrix, so the drawn machine and its placed
    // flames match.
    D3DXMatrixRotationX(&tilt, level * kMaxTilt);
    D3DXMatrixRotationQuaternion(&turn, &orientation);
    D3DXMatrixTranslation(&place, position.x, position.y, position.z);
    return s * tilt * turn * place;
}
