/*
 * Shows a missile model with no behaviour of its own. Initialize adds the stub to the object
 * manager, joins the SolidModel stage, loads the type 1 mesh and sets a rolled pose at the world
 * origin. SetType swaps the mesh by type, Render queues a draw only while shown and meshed, and
 * Draw places the mesh from the orientation and area position. Finalize drops the mesh, leaves the
 * stage and asks for removal.
 */
#include "game/player/MissileStub.h"

#include "engine/assets/DrawMeshInfo.h"
#include "engine/core/render/DrawBuilders.h"
#include "game/player/PlayerResources.h"

using Quorvex::AreaPos;

MissileStub::MissileStub(Quorvex::IObjectManager* manager, Quorvex::IAreaManager* areaManager)
    : Character(manager, areaManager, AreaPos()) {}

MissileStub::~MissileStub() {
    m_mesh.SetMesh(nullptr);
    m_type = 0;
}

int MissileStub::Initialize(int) {
    // This clears any earlier removal request, so a stub that is set up again is not dropped.
    RequestRemove(false);
    if (Quorvex::IObjectManager* manager = GetManager()) manager->AddObject(this);
    JoinRenderStage(this, "SolidModel");
    if (GetAreaManager()) UpdateArea();
    SetType(1);
    ResetPose();
    return 0;
}

void MissileStub::ResetPose() {
    m_areaPos = AreaPos::FromWorld(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    D3DXQuaternionRotationYawPitchRoll(&m_orientation, 0.0f, 0.0f, D3DX_PI / 4.0f);
}

void MissileStub::Finalize() {
    if (m_type != 0) {
        m_mesh.SetMesh(nullptr);
        m_type = 0;
    }
    LeaveRenderStage(this);
    RequestRemove(true);
}

void MissileStub::SetType(int type) {
    if (type == m_type) return;
    m_type = type;
    m_mesh.SetMesh(nullptr);
    // Types 1 and 2 share one mesh, and any type outside 1 to 3 leaves the stub with none. The
    // type is stored even when the mesh fails to load.
    const char* id = (type == 1 || type == 2) ? "missile" : (type == 3 ? "Mesh_Nuke2" : nullptr);
    if (!id) return;
    Quorvex::ObjectManager* manager = GetObjectManagerOf(this);
    if (manager && manager->GetResourceManager()) m_mesh.SetMesh(manager->GetResourceManager(), id);
}

void MissileStub::Render(Quorvex::CalcVertexSet* list) {
    if (!shown || !m_mesh.GetMesh()) return;
    Quorvex::PushRenderStatePreset(list, 2);
    Quorvex::PushDrawObject(list, this);
}

void MissileStub::Draw() {
    const D3DXVECTOR3 world = m_areaPos.ToWorld();
    D3DXMATRIX turn, place;
    D3DXMatrixRotationQuaternion(&turn, &m_orientation);
    D3DXMatrixTranslation(&place, world.x, world.y, world.z);
    // No scale: the mesh is rotated, then moved to the world position.
    Quorvex::DrawMeshInfo(m_mesh, turn * place);
}
