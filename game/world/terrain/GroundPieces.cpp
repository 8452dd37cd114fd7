/*
 * Implements the terrain pieces that the ground generator hands out from its pools. A handed-out
 * piece gets its record through ApplySetParam, which registers it with the object manager and with
 * the render stage for its render kind, then sets its position and rigid body. From then on,
 * Update keeps the piece binned in the Area of its cell and its body pinned to its position.
 * Render only queues render states and a draw object; the mesh pieces draw later, in Draw, with
 * PlacementMatrix. ReturnToFactory takes a piece out of play. A mountain plants trees through its
 * creator's CreateTree and holds one reference to each until ClearPieces returns them.
 */
#include "game/world/terrain/GroundPieces.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "engine/assets/DrawMeshInfo.h"
#include "engine/assets/MeshUnit.h"
#include "engine/assets/ResourceManager.h"
#include "engine/assets/shaders/ShaderManager.h"
#include "engine/core/Environment.h"
#include "engine/core/Utility.h"
#include "engine/core/render/DrawBuilders.h"
#include "engine/core/render/RenderStage.h"
#include "game/world/Area.h"
#include "game/world/CollisionShapeSet.h"
#include "game/world/terrain/GroundFactories.h"
#include "game/world/terrain/GroundGenerator.h"
#include "game/world/terrain/TerrainResources.h"

using Quorvex::AreaPos;
using Quorvex::RandomFloat;
using Quorvex::RandomInt;

namespace {

// The identity rotation, used to reset a piece's orientation each time the piece is used again, so
// no turn carries over from its last use.
const D3DXQUATERNION kIdentity(0.0f, 0.0f, 0.0f, 1.0f);

// Null when the object has no object manager; the result goes straight to SetMesh and
// FindTerrainMaterial.
Quorvex::IResourceManager* ResourcesOf(const Object3D* object) {
    Quorvex::ObjectManager* manager = object->GetObjectManager();
    return manager ? manager->GetResourceManager() : nullptr;
}

// scale x rotation x translation to the position relative to the centre cell.
D3DXMATRIX PlacementMatrix(const D3DXVECTOR3& scale, const D3DXQUATERNION& orientation, const AreaPos& position) {
    D3DXMATRIX s, r, t, world;
    D3DXMatrixScaling(&s, scale.x, scale.y, scale.z);
    D3DXMatrixRotationQuaternion(&r, &orientation);
    const D3DXVECTOR3 p = position.ToWorld();
    D3DXMatrixTranslation(&t, p.x, p.y, p.z);
    // D3DX multiplies row vectors on the left, so a vertex is scaled along its own axes, then
    // turned, and only then moved. Reversing the product would stretch along world axes and turn
    // about the world origin.
    D3DXMatrixMultiply(&world, &s, &r);
    D3DXMatrixMultiply(&world, &world, &t);
    return world;
}

// For example, Numbered("Mesh_Gnd2_", 2) gives "Mesh_Gnd2_2".
std::string Numbered(const char* prefix, int n) { return prefix + std::to_string(n); }

}  // namespace

// ---------------------------------------------------------------------------
// Ground_Base

Ground_Base::Ground_Base(Quorvex::IObjectManager* objectManager, Quorvex::IAreaManager* areaManager,
                         const AreaPos& position)
    : Object3D(objectManager, areaManager, position) {}

// Only Ground_Base itself ignores a shift; every piece class here overrides Shift with
// AddToPosition.
void Ground_Base::Shift(const D3DXVECTOR3&) {}

void Ground_Base::AddToPosition(const D3DXVECTOR3& offset) { m_areaPos.Add(offset); }

// The parameter is not used, and the result is always 0.
int Ground_Base::Initialize(int) {
    SetUpdatePriority(100);
    SetGroupFlag(5, true);
    return 0;
}

void Ground_Base::PushBody() {
    // Pieces without a body, such as caves and flowers before any BuildBody, skip this.
    if (!m_pRigidBody) return;
    // Moves the body onto the current position, then clears any velocity the physics step gave it.
    SyncRigidBody(1);
    m_pRigidBody->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
}

void Ground_Base::Update(float) {
    if (Area* area = GetArea()) {
        // Re-bins only when the piece's position has left the cell of its current Area.
        if (!SameCell(area->GetCell(), m_areaPos.GetCell())) UpdateArea();
    } else {
        UpdateArea();
        // RenderPiece runs only when the piece goes from no Area into one; a piece that stays
        // binned never triggers it again.
        if (GetArea()) RenderPiece();
    }
    // Ground_Block stops pinning its body once its removal is requested.
    if (SyncsBody()) PushBody();
}

void Ground_Base::Render(Quorvex::CalcVertexSet*) {
    // The area hook runs from Update: bodies are not built on the render
    // threads.
}

bool Ground_Base::CanCollide(Object3D* other) { return other && other->CheckGroupFlag(1) && other->CanCollide(this); }

int Ground_Base::ApplySetParam(ISetParam* param) {
    // A record of the wrong type is refused before anything is registered.
    auto* head = dynamic_cast<SetParam*>(param);
    if (!head) return -1;
    // Cancels the removal that ReturnToFactory requested on the piece's last use, so the object
    // manager keeps the piece this time.
    RequestRemove(false);
    if (head->objectManager) head->objectManager->AddObject(this);
    m_pCreator = head->creator;
    const int kind = GetRenderKind();
    // Sprites join "Sprite3DBg"; both solid kinds join "SolidModelBg". Any other kind joins no
    // stage.
    const char* stageName = kind == KindSprite                          ? "Sprite3DBg"
                            : (kind == KindSolid || kind == KindSolid2) ? "SolidModelBg"
                                                                        : nullptr;
    if (stageName && head->objectManager) {
        if (Quorvex::RenderStage* stage = head->objectManager->GetRenderStage(stageName)) AttachStage(stage);
    }
    // The piece is binned while it still has its previous position; the next Update re-bins it
    // once the new position lies in another cell.
    UpdateArea();
    m_areaPos = head->position;
    // The body, if any, is moved to the new position at once, not at the next Update.
    PushBody();
    return 0;
}

void Ground_Base::ReturnToFactory() {
    // Removal is requested first, and the piece leaves at the managers' next updates. Then the
    // body is dropped and the piece goes back to its pool, if it has one.
    RequestRemove(true);
    RemoveRigidBody();
    if (Quorvex::FactoryAdapter* pool = GetFactory()) pool->ReleaseProduct(this);
}

// ---------------------------------------------------------------------------
// Ground_Block

Ground_Block::Ground_Block(Quorvex::IObjectManager* objectManager, Quorvex::IAreaManager* areaManager,
                           const AreaPos& position)
    : Ground_Base(objectManager, areaManager, position) {}

int Ground_Block::Initialize(int param) {
    // Block flags add group 6 to the solid-terrain flag that the base sets.
    Ground_Base::Initialize(param);
    SetGroupFlag(6, true);
    Quorvex::IResourceManager* resources = ResourcesOf(this);
    // Both meshes are loaded once per object and kept across uses; ApplySetParam replaces only the
    // drawn mesh.
    m_baseMesh.SetMesh(resources, "Mesh_Gnd");
    m_drawnMesh.SetMesh(resources, "Mesh_Gnd2_1");
    return 0;
}

int Ground_Block::ApplySetParam(ISetParam* param) {
    auto* record = dynamic_cast<SetParam*>(param);
    // The block record is checked first, so a plain head record fails without registering the
    // piece.
    if (!record || Ground_Base::ApplySetParam(param) < 0) return -1;
    m_tileValue = record->tileValue;
    m_orientation = kIdentity;
    // Releases the previous drawn mesh before the new one is looked up.
    m_drawnMesh.SetMesh(nullptr);
    // For example, RandomInt() returning 7 gives 1 + 7 % 3 = 2, which loads "Mesh_Gnd2_2".
    const int n = 1 + RandomInt() % 3;
    m_drawnMesh.SetMesh(ResourcesOf(this), Numbered("Mesh_Gnd2_", n).c_str());
    // The tile layer belongs to the part of the mesh drawn before; attach it
    // to the new one.
    if (!m_drawnMesh.m_materialLayers.empty()) {
        // SetMaterial skips the index the block already has. Setting the stored index to 0 first
        // makes it rebuild the same tile layer against the newly loaded mesh.
        const int index = m_materialIndex;
        m_materialIndex = 0;
        SetMaterial(index);
    }
    return 0;
}

void Ground_Block::ReturnToFactory() {
    RemoveRigidBody();
    Ground_Base::ReturnToFactory();
}

void Ground_Block::SetMaterial(int index) {
    // A repeated index keeps the layer it already built.
    if (index == m_materialIndex) return;
    m_materialIndex = index;
    Quorvex::AdditionalMaterial layer;
    // For example, index 3 attaches "matGnd3" to the part "Mesh_ground_2_v002" of the drawn mesh.
    // The layer then replaces any earlier one, so at most one tile layer is kept.
    Quorvex::AdditionalMaterial::Attach(FindTerrainMaterial(ResourcesOf(this), Numbered("matGnd", index).c_str()),
                                        &layer, m_drawnMesh.GetMesh(), "Mesh_ground_2_v002");
    m_drawnMesh.m_materialLayers.clear();
    m_drawnMesh.m_materialLayers.push_back(layer);
}

void Ground_Block::Render(Quorvex::CalcVertexSet* list) {
    auto* pool = dynamic_cast<Ground_BlockFactory*>(GetFactory());
    // The factor comes from the block pool and is shared by every block in it. A value of 0 or
    // less hides them all; a block outside a block pool draws with factor 1.
    const float factor = pool ? pool->GetMeshValue() : 1.0f;
    if (factor <= 0.0f) return;
    // Render only queues work; the mesh itself is drawn later by Draw.
    Quorvex::PushRenderStatePreset(list, 2);
    Quorvex::PushDrawObject(list, this);
}

bool Ground_Block::CoversWhatIsBehind() {
    Quorvex::MeshUnit* mesh = m_drawnMesh.GetMesh();
    // No mesh counts as not covering; a colour alpha below 1 means the block is faded.
    return mesh && mesh->m_colour.w >= 1.0f;
}

void Ground_Block::Draw() {
    Quorvex::DrawMeshInfo(m_drawnMesh, PlacementMatrix(D3DXVECTOR3(1, 1, 1), m_orientation, m_areaPos));
}

// ---------------------------------------------------------------------------
// Ground_Tree

Ground_Tree::Ground_Tree(Quorvex::IObjectManager* objectManager, Quorvex::IAreaManager* areaManager,
                         const AreaPos& position)
    : Ground_Base(objectManager, areaManager, position) {}

int Ground_Tree::Initialize(int param) {
    Ground_Base::Initialize(param);
    // m_type starts at 0, so this call passes SetType's guard and loads "matTree_1" over the whole
    // texture.
    SetType(1);
    m_sprite.color = 0xFFFFFFFF;
    m_sprite.position = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_sprite.width = m_sprite.height = 1.0f;
    m_sprite.rotation = kIdentity;
    m_sprite.centered = m_sprite.reverseAngle = m_sprite.flag = 0;
    return 0;
}

std::string Ground_Tree::MaterialOfType(int type, float cell[4]) {
    cell[0] = cell[1] = 0.0f;
    cell[2] = cell[3] = 1.0f;
    // Any type outside 3 to 6, negatives included, uses its own material over the whole texture,
    // for example "matTree_7".
    if (type < 3 || type > 6) return Numbered("matTree_", type);
    // A 2 x 2 atlas: 3 upper left, 4 upper right, 5 lower left, 6 lower right.
    const int quarter = type - 3;
    // For example, type 5 gives quarter 2, which is column 0 and row 1, so the cell is (0, 0.5,
    // 0.5, 1): the lower left quarter.
    cell[0] = (quarter % 2) * 0.5f;
    cell[1] = (quarter / 2) * 0.5f;
    cell[2] = cell[0] + 0.5f;
    cell[3] = cell[1] + 0.5f;
    return "matTree_3-6";
}

void Ground_Tree::SetType(int type) {
    // Material and UVs change only with the type; ApplySetParam's mirroring acts on the UVs that
    // SetType left.
    if (type == m_type) return;
    m_type = type;
    float cell[4];
    const std::string material = MaterialOfType(type, cell);
    const float left = cell[0], top = cell[1], right = cell[2], bottom = cell[3];
    m_sprite.SetMaterial(FindTerrainMaterial(ResourcesOf(this), material.c_str()));
    Quorvex::SetUVRect(m_sprite.uv, left, top, right, bottom);
}

int Ground_Tree::ApplySetParam(ISetParam* param) {
    auto* record = dynamic_cast<SetParam*>(param);
    if (!record || Ground_Base::ApplySetParam(param) < 0) return -1;
    // A quarter turn (-pi/2) in pitch, taken fresh on each use.
    D3DXQuaternionRotationYawPitchRoll(&m_orientation, 0.0f, -1.5707964f, 0.0f);
    if (record->kind == KindSmall) {
        // Small trees are 90 to 180 wide and 40 to 70 tall. They are moved up to 40 either way in
        // x and lifted by 0.3 of their height, for example 15 for a height of 50.
        m_sprite.width = 90.0f + 90.0f * RandomFloat();
        m_sprite.height = 40.0f + 30.0f * RandomFloat();
        m_areaPos.Add(D3DXVECTOR3((RandomFloat() - 0.5f) * 80.0f, 0.3f * m_sprite.height, 0.0f));
    } else {
        // Large trees are 337.5 to 525 wide and 375 to 562.5 tall. They are jittered up to 40 in x
        // and 50 in z and lifted by 0.37 of their height.
        m_sprite.width = (450.0f + 250.0f * RandomFloat()) * 0.75f;
        m_sprite.height = (500.0f + 250.0f * RandomFloat()) * 0.75f;
        const float x = (RandomFloat() - 0.5f) * 80.0f;
        const float z = (RandomFloat() - 0.5f) * 100.0f;
        m_areaPos.Add(D3DXVECTOR3(x, 0.37f * m_sprite.height, z));
    }
    // A coin flip mirrors the sprite by swapping the u of vertices 0 and 1 and of vertices 2 and
    // 3. The swap acts on whatever UVs the sprite holds, so a mirror from an earlier use stays
    // until it is flipped again.
    if (RandomInt() & 1) {
        std::swap(m_sprite.uv[0].x, m_sprite.uv[1].x);
        std::swap(m_sprite.uv[2].x, m_sprite.uv[3].x);
    }
    // Render skips a sprite whose colour is 0; the colour is reset here so the reused tree is
    // drawn.
    m_sprite.color = 0xFFFFFFFF;
    m_age = 0.0f;
    return 0;
}

void Ground_Tree::Update(float timeStep) {
    Ground_Base::Update(timeStep);
    // The age restarts at 0 in ApplySetParam and counts the time steps since then.
    m_age += timeStep;
}

void Ground_Tree::Render(Quorvex::CalcVertexSet* list) {
    if (m_sprite.color == 0) return;
    // Position and rotation are copied into the sprite every frame, so shifts and re-orientations
    // show at once.
    m_sprite.position = m_areaPos.ToWorld();
    m_sprite.rotation = m_orientation;
    Quorvex::PushRenderStatePreset(list, 2);
    auto* pool = dynamic_cast<Ground_TreeFactory*>(GetFactory());
    // With no tree pool, no draw list or no list owner, the whole billboard is drawn.
    const SpriteOutline* outline =
        pool && list && list->owner ? pool->GetOutline(m_type, DrawnSize(*list->owner)) : nullptr;
    if (outline) {
        PushOutlined(list, *outline);
        return;
    }
    Quorvex::PushAxisBillboardView(list, m_sprite);
}

D3DXVECTOR2 Ground_Tree::DrawnSize(const Quorvex::ObjectManager& manager) const {
    // Pixels per world unit at the far end of the quad, so that no part of
    // it is drawn at fewer.
    const D3DXMATRIX& v = manager.GetViewMatrix();
    const D3DXMATRIX& projection = manager.GetProjectionMatrix();
    const D3DVIEWPORT9& viewport = manager.GetViewport();
    const D3DXVECTOR3& p = m_sprite.position;
    const float w = m_sprite.width, h = m_sprite.height;
    // The view-space depth of the centre plus half the quad's diagonal. For example, w 300 and h
    // 400 give 250, so a centre at depth 750 makes far 1000.
    const float far = p.x * v._13 + p.y * v._23 + p.z * v._33 + v._43 + 0.5f * std::sqrt(w * w + h * h);
    // Wholly behind the eye: nothing of it is drawn at all.
    if (far <= 0.0f) return D3DXVECTOR2(FLT_MAX, FLT_MAX);
    // The quad turns its width to the view, but its axis leans out of the
    // view plane by as much as the view looks up or down along it, and is
    // drawn shorter by that.
    D3DXMATRIX r;
    D3DXMatrixRotationQuaternion(&r, &m_sprite.rotation);
    // The third row of the rotation is the sprite's local z axis after the turn.
    D3DXVECTOR3 axis(r._31, r._32, r._33);
    D3DXVec3Normalize(&axis, &axis);
    const float lean = axis.x * v._13 + axis.y * v._23 + axis.z * v._33;
    // For example, a lean of 0.6 leaves an upright factor of 0.8, so the height counts at 80%.
    const float upright = std::sqrt(std::max(0.0f, 1.0f - lean * lean));
    // With |P11| = 1, a viewport 1280 wide, w 300 and far 1000, the width is 300 * 640 / 1000 =
    // 192 pixels.
    return D3DXVECTOR2(w * std::fabs(projection._11) * 0.5f * float(viewport.Width) / far,
                       upright * h * std::fabs(projection._22) * 0.5f * float(viewport.Height) / far);
}

void Ground_Tree::PushOutlined(Quorvex::CalcVertexSet* list, const SpriteOutline& outline) {
    // The frame of the view-facing axis quad, and the part of it to draw.
    D3DXVECTOR3 axis, right;
    Quorvex::AxisBillboardViewFrame(list, m_sprite, axis, right);
    // Per-thread buffers are reused by every call on a render thread, so pushing an outline does
    // not allocate each time and threads do not share them.
    thread_local std::vector<D3DXVECTOR3> positions;
    thread_local std::vector<D3DXVECTOR2> texCoords;
    outline.Cover(axis, right, m_sprite.uv, positions, texCoords);
    Quorvex::Sprite3DData placed = m_sprite;
    // The positions come from the view-facing frame, so the copy draws them with the identity
    // rotation.
    placed.rotation = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    Quorvex::PushSpriteTriangles(list, placed, positions, texCoords);
}

// ---------------------------------------------------------------------------
// Ground_MeshPiece

Ground_MeshPiece::Ground_MeshPiece(Quorvex::IObjectManager* objectManager, Quorvex::IAreaManager* areaManager,
                                   const AreaPos& position)
    : Ground_Base(objectManager, areaManager, position) {}

// The qualified call runs the base's return even during destruction, when no override could run
// anyway.
Ground_MeshPiece::~Ground_MeshPiece() { Ground_Base::ReturnToFactory(); }

void Ground_MeshPiece::SetMeshId(const char* id) {
    m_mesh.SetMesh(nullptr);
    // A null or empty id leaves the piece with no mesh; the SetType methods pass "" for types out
    // of range.
    if (id && *id) m_mesh.SetMesh(ResourcesOf(this), id);
}

int Ground_MeshPiece::ApplyOriented(ISetParam* param) {
    auto* record = dynamic_cast<Ground_OrientedParam*>(param);
    // A record that is not oriented returns -1 without calling the base, so nothing is registered.
    return record ? ApplyPlacement(param, &record->orientation) : -1;
}

int Ground_MeshPiece::ApplyPlacement(ISetParam* param, const D3DXQUATERNION* orientation) {
    if (Ground_Base::ApplySetParam(param) < 0) return -1;
    m_orientation = orientation ? *orientation : kIdentity;
    // The scale is reset on each use; Ground_Building::SetType may change it afterwards.
    m_scale = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
    return 0;
}

void Ground_MeshPiece::BuildBody(const wchar_t* shapeSetName, float restitution) {
    CollisionShapeSet* set = m_pAreaManager ? m_pAreaManager->FindShapeSet(shapeSetName) : nullptr;
    // Without an area manager or the named shape set, the piece simply has no body.
    if (!set) return;
    CreateRigidBody(set, 0, restitution, 0.0f);
    // The new body starts at the piece's position with no velocity.
    PushBody();
}

void Ground_MeshPiece::Render(Quorvex::CalcVertexSet* list) {
    // Preset 2 by default; Ground_SnowIce2 uses 3.
    Quorvex::PushRenderStatePreset(list, BlendPreset());
    Quorvex::PushDrawObject(list, this);
}

void Ground_MeshPiece::Draw() {
    // For example, Ground_SnowIce draws at (0.75, 0.75, 0.75) times m_scale.
    Quorvex::DrawMeshInfo(m_mesh, PlacementMatrix(m_scale * DrawScale(), m_orientation, m_areaPos));
}

// ---------------------------------------------------------------------------
// Ice, caves, flowers, buildings

Ground_SnowIce::Ground_SnowIce(Quorvex::IObjectManager* objectManager, Quorvex::IAreaManager* areaManager,
                               const AreaPos& position)
    : Ground_MeshPiece(objectManager, areaManager, position) {}

int Ground_SnowIce::Initialize(int param) {
    // Calls Ground_Base::Initialize directly. The mesh is loaded once per object and kept across
    // uses.
    Ground_Base::Initialize(param);
    SetMeshId("Mesh_Gnd3_1");
    return 0;
}

// The null orientation gives the identity, so snow-ice slabs are never turned.
int Ground_SnowIce::ApplySetParam(ISetParam* param) { return ApplyPlacement(param, nullptr); }

Ground_SnowIce2::Ground_SnowIce2(Quorvex::IObjectManager* objectManager, Quorvex::IAreaManager* areaManager,
                                 const AreaPos& position)
    : Ground_MeshPiece(objectManager, areaManager, position) {}

int Ground_SnowIce2::Initialize(int param) {
    Ground_Base::Initialize(param);
    SetMeshId("Mesh_Gnd4_1");
    return 0;
}

int Ground_SnowIce2::ApplySetParam(ISetParam* param) { return ApplyOriented(param); }

void Ground_SnowIce2::Update(float timeStep) {
    Ground_MeshPiece::Update(timeStep);
    // Also covers a piece that is already in an Area without a body, such as one whose body was
    // dropped while it stayed binned, which the base never treats as an arrival.
    if (GetArea() && !m_pRigidBody) RenderPiece();
}

void Ground_SnowIce2::RenderPiece() {
    // The body check makes the build happen once per use, whichever of the two callers reaches it
    // first.
    if (m_pRigidBody || !GetArea()) return;
    BuildBody(L"SnowIce2", 0.5f);
}

Ground_Cave::Ground_Cave(Quorvex::IObjectManager* objectManager, Quorvex::IAreaManager* areaManager,
                         const AreaPos& position)
    : Ground_MeshPiece(objectManager, areaManager, position) {}

int Ground_Cave::ApplySetParam(ISetParam* param) { return ApplyOriented(param); }

void Ground_Cave::SetType(int type) {
    // For example, type 3 loads "Mesh_Doukutsu2_4", and type 8 leaves the cave without a mesh.
    SetMeshId(type >= 0 && type <= 7 ? Numbered("Mesh_Doukutsu2_", type + 1).c_str() : "");
}

Ground_Flower::Ground_Flower(Quorvex::IObjectManager* objectManager, Quorvex::IAreaManager* areaManager,
                             const AreaPos& position)
    : Ground_MeshPiece(objectManager, areaManager, position) {}

int Ground_Flower::ApplySetParam(ISetParam* param) { return ApplyOriented(param); }

void Ground_Flower::SetType(int type) {
    static const char* const kMeshes[3] = {"Mesh_Flower", "Mesh_Flower1", "Mesh_Flower2"};
    // Any other type leaves the flower patch without a mesh.
    SetMeshId(type >= 0 && type <= 2 ? kMeshes[type] : "");
}

Ground_Building::Ground_Building(Quorvex::IObjectManager* objectManager, Quorvex::IAreaManager* areaManager,
                                 const AreaPos& position)
    : Ground_MeshPiece(objectManager, areaManager, position) {}

int Ground_Building::ApplySetParam(ISetParam* param) {
    auto* record = dynamic_cast<SetParam*>(param);
    if (!record || ApplyPlacement(param, &record->orientation) < 0) return -1;
    // Enemy side and solid: the player's shots hit buildings.
    SetGroupFlag(2, true);
    SetGroupFlag(5, true);
    SetGroupFlag(6, false);
    // The value is read later by SetType, so SetType must come after ApplySetParam.
    m_value = record->value;
    return 0;
}

void Ground_Building::SetType(int variant) {
    std::wstring shapeSet;
    // For example, value 3 uses shape set "Building-p1s3" and scale 0.5 + 0.3 = 0.8. Values above
    // 5 get their shape set but keep scale 1, and 0 or less gets no body.
    if (m_value > 0) {
        shapeSet = L"Building-p1s" + std::to_wstring(m_value);
        if (m_value <= 5) {
            const float scale = 0.5f + 0.1f * static_cast<float>(m_value);
            m_scale = D3DXVECTOR3(scale, scale, scale);
        }
    }
    SetMeshId(variant >= 0 && variant <= 4 ? Numbered("Mesh_Building_p", variant + 1).c_str() : "");
    // The mesh is set before the body is built.
    if (!shapeSet.empty()) BuildBody(shapeSet.c_str(), 0.01f);
}

// ---------------------------------------------------------------------------
// Ground_Yama

Ground_Yama::Ground_Yama(Quorvex::IObjectManager* objectManager, Quorvex::IAreaManager* areaManager,
                         const AreaPos& position)
    : Ground_MeshPiece(objectManager, areaManager, position) {}

// The trees go back before the Ground_MeshPiece destructor returns the mountain itself.
Ground_Yama::~Ground_Yama() { ClearPieces(); }

Ground_Yama::TypeInfo Ground_Yama::GetTypeInfo(int type) {
    switch (type) {
    // Types 4, 7 and 8 share "Mesh_Yama3" with the "Yama1" shape set. Type 10 is the only one
    // whose grid of trees is lifted, by 50.
    case 0: return {"Mesh_Yama1", L"Yama1", 1, 0.0f};
    case 2: return {"Mesh_Yama_R1", L"Yama_r1", 0, 0.0f};
    case 3: return {"Mesh_Yama_R2", L"Yama_r2", 0, 0.0f};
    case 4:
    case 7:
    case 8: return {"Mesh_Yama3", L"Yama1", 0, 0.0f};
    case 5: return {"Mesh_Yama_L1", L"Yama_l1", 0, 0.0f};
    case 6: return {"Mesh_Yama_L2", L"Yama_l2", 0, 0.0f};
    case 9: return {"Mesh_Yama_O2-1", L"YamaO1", 2, 0.0f};
    case 10: return {"Mesh_Yama_O2-2", L"YamaO1", 2, 50.0f};
    case 11: return {"Mesh_Yama_BL", L"Yama1", 0, 0.0f};
    case 12: return {"Mesh_Yama_BR", L"Yama1", 0, 0.0f};
    default: return {"Mesh_Yama3", L"Yama3", 1, 0.0f};  // 1 and every other type
    }
}

int Ground_Yama::ApplySetParam(ISetParam* param) {
    if (ApplyOriented(param) < 0) return -1;
    // Clearing the look and the planted mark lets the next SetType plant trees for this use.
    m_look = 0.0f;
    m_planted = 0;
    return 0;
}

void Ground_Yama::ReturnToFactory() {
    // The trees go back before the mountain does, while m_pCreator's pools are still reached
    // through them.
    ClearPieces();
    Ground_Base::ReturnToFactory();
}

void Ground_Yama::SetType(int type) {
    // This overrides the orientation from the record, so the trees are planted, and the mountain
    // drawn, unturned.
    m_orientation = kIdentity;
    const TypeInfo info = GetTypeInfo(type);
    // Trees are planted once per use, and only while the look is 0 or less. For example, type 0
    // plants rows and type 9 plants a grid; a later SetType in the same use plants nothing.
    if (m_look <= 0.0f && !m_planted && info.trees != 0) {
        m_planted = 1;
        if (info.trees == 1)
            PlantRows();
        else
            PlantGrid(D3DXVECTOR3(0.0f, info.lift, 0.0f));
    }
    SetMeshId(info.mesh);
    BuildBody(info.shapeSet, 0.01f);
}

void Ground_Yama::PlantTree(const D3DXVECTOR3& offset, float widthScale, float heightScale) {
    // Without a creator, for example from a record with no generator, nothing is planted.
    if (!m_pCreator) return;
    const D3DXVECTOR3 turned = Quorvex::RotateByQuaternion(offset, m_orientation);
    Ground_Tree* tree = m_pCreator->CreateTree(m_areaPos.Translated(turned));
    if (!tree) return;
    // Picks types 3 to 5, which are three quarters of the "matTree_3-6" atlas.
    tree->SetType(3 + RandomInt() % 3);
    tree->m_sprite.width *= widthScale;
    tree->m_sprite.height *= heightScale;
    // The builder's reference becomes the mountain's.
    if (!m_trees.insert(tree).second) tree->Release();
}

void Ground_Yama::PlantRows() {
    // Two rows of 24 trees each, 48 in all. The rows lie about x 0 and x 1000, each tree jittered
    // up to 75 either way, at heights of 15 plus or minus 25.
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 24; ++j) {
            const float x = (RandomFloat() - 0.5f) * 150.0f + 1000.0f * static_cast<float>(i);
            const float y = (RandomFloat() - 0.5f) * 50.0f + 15.0f;
            // The z values step by 83.333336, so the last of the 24 trees sits near 1916.7.
            PlantTree(D3DXVECTOR3(x, y, 83.333336f * static_cast<float>(j)), 1.2f, 1.5f);
        }
    }
}

void Ground_Yama::PlantGrid(const D3DXVECTOR3& lift) {
    const D3DXVECTOR3* cell = Quorvex::g_pEnvironment ? Quorvex::g_pEnvironment->GetCellSize() : nullptr;
    // With no environment the cell is taken as 1000, which gives sx = 2000 / 12, about 166.7.
    const float sx = 2.0f * (cell ? cell->x : 1000.0f) / 12.0f;
    const float sz = 2.0f * (cell ? cell->z : 1000.0f) / 12.0f;
    for (int i = 0; i < 12; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The columns run from i - 1 = -1 to 10, so a 12 by 3 grid of 36 trees starts one step
            // left of the mountain.
            const float x = (RandomFloat() - 0.5f) * sx + sx * static_cast<float>(i - 1);
            const float y = (RandomFloat() - 0.5f) * 50.0f + 25.0f;
            const float z = (RandomFloat() - 0.5f) * sz + sz * static_cast<float>(j);
            PlantTree(D3DXVECTOR3(x, y, z) + lift, 1.5f, 1.0f);
        }
    }
}

void Ground_Yama::ClearPieces() {
    std::set<Ground_Tree*> trees;
    // Swapping first leaves m_trees empty before any tree is returned, so a second call finds
    // nothing to do.
    trees.swap(m_trees);
    for (Ground_Tree* tree : trees) {
        // Each tree goes back to its pool, and only then is the mountain's reference dropped.
        tree->ReturnToFactory();
        tree->Release();
    }
}

void Ground_Yama::Render(Quorvex::CalcVertexSet* list) {
    Quorvex::PushRenderStatePreset(list, 2);
    Quorvex::PushRenderStatePreset(list, 3);
    Quorvex::PushDrawObject(list, this);
}

void Ground_Yama::Draw() {
    Quorvex::MeshUnit* mesh = m_mesh.GetMesh();
    Quorvex::ObjectManager* manager = GetObjectManager();
    Quorvex::ShaderManager* shaders = manager ? manager->GetShaderManager() : nullptr;
    // Only looks of exactly 0 or exactly 1 are drawn; any value in between draws nothing.
    if (!mesh || !shaders || (m_look != 0.0f && m_look != 1.0f)) return;
    const D3DXMATRIX world = PlacementMatrix(m_scale, m_orientation, m_areaPos);
    Quorvex::IResourceManager* resources = manager->GetResourceManager();

    // The overlay material of the part "Mesh_yama1_v006", and the colour
    // factor of the pass in the mesh colour's alpha.
    auto pass = [&](int blend, const char* material, float factor) {
        shaders->SetBlendMode(blend);
        m_mesh.m_materialLayers.clear();
        if (material) {
            Quorvex::AdditionalMaterial layer;
            Quorvex::AdditionalMaterial::Attach(FindTerrainMaterial(resources, material), &layer, mesh,
                                                "Mesh_yama1_v006");
            m_mesh.m_materialLayers.push_back(layer);
        }
        mesh->m_colour.w = factor;
        Quorvex::DrawMeshInfo(m_mesh, world);
    };
    // Look 0 gives one plain pass. Look 1 gives the "matYama2" pass, then "matYougan2" at half
    // alpha with blend 3.
    if (m_look == 0.0f) {
        pass(2, nullptr, 1.0f);
    } else {
        pass(2, "matYama2", 1.0f);
        pass(3, "matYougan2", 0.5f);
    }
    // The mesh colour and the layers are restored afterwards, so the overlay does not carry into
    // later draws of the mesh.
    mesh->m_colour.w = 1.0f;
    m_mesh.m_materialLayers.clear();
}
