/*
 * Shows the machine and its pilot without flight. Initialize registers the stub with its manager
 * and the "SolidModel" stage, loads a model by type and resets the pose. SetModel tears down the
 * old flames, animation controller and mesh. It then loads one of two meshes, makes one
 * AfterBurner per attachment counted on the mesh's root frame, and clones the mesh's animation
 * controller onto track 0. Update loops the "wind_jet" sound with a frequency and volume taken
 * from engineLevel, Render places the flames and queues the mesh, and Draw advances the animation
 * and draws it.
 */
#include "game/player/PlayerStub.h"

#include <cstring>

#include "engine/assets/DrawMeshInfo.h"
#include "engine/assets/MeshUnit.h"
#include "engine/assets/devices/SoundUnit.h"
#include "engine/core/render/DrawBuilders.h"
#include "game/player/AfterBurner.h"
#include "game/player/PlayerResources.h"

using Quorvex::AreaPos;

PlayerStub::PlayerStub(Quorvex::IObjectManager* manager, Quorvex::IAreaManager* areaManager, const AreaPos& start)
    : Character(manager, areaManager, start) {}

PlayerStub::~PlayerStub() {
    // Cleared at once so the model's release below does not release it again.
    if (m_animation) {
        m_animation->Release();
        m_animation = nullptr;
    }
    // Releases the flames and clears the mesh. When the type is already 0 it returns at once, but
    // a type of 0 never loaded anything.
    SetModel(0);
}

// Goes through the record path with type 0, so no model is loaded.
int PlayerStub::Initialize(int) { return Initialize(InitParam{}); }

int PlayerStub::Initialize(const InitParam& record) {
    // Clears any pending removal before the stub is added to its manager again.
    RequestRemove(false);
    if (Quorvex::IObjectManager* manager = GetManager()) manager->AddObject(this);
    JoinRenderStage(this, "SolidModel");
    if (GetAreaManager()) UpdateArea();
    // Loads the model before the pose is reset. The pose reset does not depend on the model.
    SetModel(record.type);
    ResetPose();
    return 0;
}

void PlayerStub::ResetPose() {
    m_areaPos = AreaPos::FromWorld(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    m_orientation = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    // The throttle starts at mid level, which also sets the flame placement, the sound and the
    // machine matrix.
    engineLevel = 0.5f;
}

void PlayerStub::SetModel(int type) {
    // A repeated call with the same type keeps the current flames, animation and mesh untouched.
    if (type == m_characterType) return;
    // Each flame leaves its render stage before the stub's counted reference is dropped.
    for (AfterBurner* flame : m_flames) {
        LeaveRenderStage(flame);
        flame->Release();
    }
    m_flames.clear();
    if (m_animation) {
        m_animation->Release();
        m_animation = nullptr;
    }
    m_pilotMesh.SetMesh(nullptr);
    m_characterType = type;
    // A type outside 1..3 stays recorded with nothing loaded. Types 1 and 2 both load
    // "Mesh_Velrin", and only 3 loads "Mesh_Toska".
    if (type <= 0 || type > 3) return;

    Quorvex::ObjectManager* manager = GetObjectManagerOf(this);
    if (!manager || !manager->GetResourceManager()) return;
    const bool toska = type == 3;
    // A negative result leaves the stub with no mesh, flames or animation.
    if (m_pilotMesh.SetMesh(manager->GetResourceManager(), toska ? "Mesh_Toska" : "Mesh_Velrin") < 0) return;
    Quorvex::MeshUnit* mesh = m_pilotMesh.GetMesh();
    const int flames = AfterBurner::CountAttachments(mesh->GetRootFrame());
    for (int i = 0; i < flames; ++i) {
        auto* flame = new AfterBurner(GetManager());
        // The stub's own reference, dropped again in SetModel.
        flame->AddRef();
        flame->keepDepth = true;
        flame->Initialize(0);
        m_flames.push_back(flame);
    }
    // On failure the flames and mesh stay loaded and the type stays recorded, so a retry with the
    // same type returns early.
    if (FAILED(mesh->CloneAnimationController(&m_animation))) {
        m_animation = nullptr;
        throw L"Fail CloneAnimationController";
    }
    if (m_animation) {
        ID3DXAnimationSet* set = nullptr;
        const char* name = toska ? "AnimationSet_toska5nj" : "AnimationSet_velrin_nj";
        // Matched by prefix, so a set named with a suffix after this name is also found.
        const int index = FindAnimationSet(name);
        if (index >= 0 && SUCCEEDED(m_animation->GetAnimationSet(static_cast<UINT>(index), &set)) && set) {
            m_animation->SetTrackAnimationSet(0, set);
            m_animation->SetTrackEnable(0, TRUE);
            m_animation->SetTrackWeight(0, 1.0f);
            set->Release();
        }
    }
}

// Walks the sets in index order and returns the first whose name begins with the given name. Each
// set fetched is released before the next, so no reference is kept.
int PlayerStub::FindAnimationSet(const char* name) const {
    if (!m_animation || !name) return -1;
    const size_t length = std::strlen(name);
    const UINT count = m_animation->GetNumAnimationSets();
    for (UINT i = 0; i < count; ++i) {
        ID3DXAnimationSet* set = nullptr;
        if (FAILED(m_animation->GetAnimationSet(i, &set)) || !set) continue;
        const char* setName = set->GetName();
        const bool match = setName && std::strncmp(setName, name, length) == 0;
        set->Release();
        if (match) return static_cast<int>(i);
    }
    return -1;
}

// For example, level 0 gives 22050, level 0.5 gives 44100 and level 1 gives 66150.
DWORD PlayerStub::EngineFrequency(float level) { return 22050 + static_cast<DWORD>(44100.0f * level); }

void PlayerStub::Update(float dt) {
    Object3D::Update(dt);
    SyncRigidBody(0);
    if (!engineSound) return;
    if (Quorvex::SoundUnit* sound = FindSoundUnit(L"wind_jet")) {
        sound->SetPosition(m_areaPos);
        // Called on every update while engineSound is set, so position, frequency and volume track
        // engineLevel frame by frame.
        sound->Play(Quorvex::SoundUnit::PLAY_LOOP, &m_areaPos);
        sound->SetFrequency(EngineFrequency(engineLevel));
        sound->SetVolume(engineLevel);
    }
}

void PlayerStub::Render(Quorvex::CalcVertexSet* list) {
    const D3DXVECTOR3 world = m_areaPos.ToWorld();
    // One parent rotation is shared by every flame. The index i picks which attachment each flame
    // sits on.
    const D3DXQUATERNION parent = AfterBurner::MachineRotation(engineLevel, m_orientation);
    for (size_t i = 0; i < m_flames.size(); ++i)
        m_flames[i]->PlaceOnMachine(static_cast<int>(i), engineLevel, world, parent);
    // Queued only when a mesh loaded; Draw is reached only through this queue.
    if (m_pilotMesh.GetMesh()) Quorvex::PushDrawObject(list, this);
}

void PlayerStub::Draw() {
    if (m_animation) m_animation->AdvanceTime(GetElapsedRenderTime(), nullptr);
    // The type-3 pilot is drawn at 0.7 of full size.
    const float scale = m_characterType == 3 ? 0.7f : 1.0f;
    Quorvex::DrawMeshInfo(m_pilotMesh,
                          AfterBurner::MachineMatrix(engineLevel, scale, m_orientation, m_areaPos.ToWorld()));
}
