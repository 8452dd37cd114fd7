/*
 * Ties a render object to a position in the streamed world, to membership in one Area, and to an
 * optional rigid body. PlaneRigidBody keeps its owner as Bullet's user pointer and hands pair
 * filtering to the owners' CanCollide. PlaneMotionState mirrors Bullet's graphics transform as a
 * D3DX matrix. The body sits in the world of the object's Area when the object has one, and Area
 * and body changes run under the area manager's lock. SyncRigidBody either pushes the position
 * into the body or pulls it back from the body.
 */
#include "game/world/Object3D.h"

#include "engine/core/Environment.h"
#include "game/world/Area.h"
#include "game/world/CollisionShapeSet.h"

namespace {

const wchar_t kNoAreaManager[] = L"エリア管理クラスが登録されていません";

// Keys bodies by their btCollisionObject address, so the key matches the pointer Bullet reports in
// collisions.
const void* BodyKey(const PlaneRigidBody* body) { return static_cast<const btCollisionObject*>(body); }

void AddBodyTo(btDynamicsWorld* world, PlaneRigidBody* body) {
    // A negative world index means the body is in no world, so it is never added twice; the
    // removal check below mirrors this.
    if (world && body && body->getWorldArrayIndex() < 0) world->addRigidBody(body);
}

void RemoveBodyFrom(btDynamicsWorld* world, PlaneRigidBody* body) {
    if (world && body && body->getWorldArrayIndex() >= 0) world->removeRigidBody(body);
}

btTransform TransformOf(const Quorvex::AreaPos& position, const D3DXQUATERNION& q) {
    const D3DXVECTOR3 origin = position.ToWorld();
    return btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(origin.x, origin.y, origin.z));
}

}  // namespace

// ---- PlaneRigidBody

PlaneRigidBody::PlaneRigidBody(const btRigidBodyConstructionInfo& info, Object3D* owner) : btRigidBody(info) {
    setUserPointer(owner);
    // Makes Bullet call checkCollideWithOverride for every pair with this body.
    m_checkCollideWith = 1;
}

bool PlaneRigidBody::checkCollideWithOverride(const btCollisionObject* other) const {
    Object3D* owner = GetOwner();
    const auto* body = dynamic_cast<const PlaneRigidBody*>(other);
    Object3D* otherOwner = body ? body->GetOwner() : nullptr;
    // Only owners can be asked; a body without one collides.
    if (!owner || !otherOwner) return true;
    return owner->CanCollide(otherOwner);
}

// ---- PlaneMotionState

PlaneMotionState::PlaneMotionState(const btTransform& start) : btDefaultMotionState(start) { UpdateMatrix(); }

void PlaneMotionState::getWorldTransform(btTransform& transform) const {
    const D3DXMATRIX& m = m_matrix;
    // Transposes the D3DX row-vector matrix into Bullet's column basis.
    transform.setBasis(btMatrix3x3(m._11, m._21, m._31, m._12, m._22, m._32, m._13, m._23, m._33));
    transform.setOrigin(btVector3(m._41, m._42, m._43));
}

void PlaneMotionState::setWorldTransform(const btTransform& transform) {
    btDefaultMotionState::setWorldTransform(transform);
    // Refreshes the matrix after every transform that Bullet writes, so renderers read the current
    // pose.
    UpdateMatrix();
}

void PlaneMotionState::UpdateMatrix() {
    const btMatrix3x3& b = m_graphicsWorldTrans.getBasis();
    const btVector3& o = m_graphicsWorldTrans.getOrigin();
    // Row i of the row-vector matrix is column i of the basis.
    m_matrix = D3DXMATRIX(b[0][0], b[1][0], b[2][0], 0.0f, b[0][1], b[1][1], b[2][1], 0.0f, b[0][2], b[1][2], b[2][2],
                          0.0f, o.x(), o.y(), o.z(), 1.0f);
}

// ---- Object3D

Object3D::Object3D(Quorvex::IObjectManager* objectManager, Quorvex::IAreaManager* areaManager,
                   const Quorvex::AreaPos& position)
    : Quorvex::RenderObject(objectManager, objectManager ? 3u : 0u),
      m_pAreaManager(areaManager),
      m_areaPos(position) {
    // Mode 0 creates a missing Area only while create-on-demand is on.
    if (m_pAreaManager) SetArea(m_pAreaManager->FindArea(m_areaPos.GetCell(), 0));
}

Object3D::~Object3D() {
    // Leaving the Area first takes the body out of the Area's world, so RemoveRigidBody then finds
    // it in no world.
    LeaveArea();
    RemoveRigidBody();
}

Quorvex::ObjectManager* Object3D::GetObjectManager() const {
    return dynamic_cast<Quorvex::ObjectManager*>(GetManager());
}

void Object3D::Finalize() {
    LeaveArea();
    RemoveRigidBody();
    Quorvex::RenderObject::Finalize();
}

void Object3D::Update(float timeStep) {
    Quorvex::RenderObject::Update(timeStep);
    if (m_pArea && !SameCell(m_areaPos.GetCell(), m_pArea->GetCell())) UpdateArea();
}

DWORD Object3D::RequestRemove(bool remove) {
    if (m_pArea) {
        // Taking the request back also takes the object back out of the
        // Area's removals, so a reused object keeps its Area and body.
        if (remove)
            m_pArea->RequestSubObject(this);
        else
            m_pArea->CancelSubObject(this);
    }
    return Quorvex::RenderObject::RequestRemove(remove);
}

float Object3D::GetDrawPriority() {
    Quorvex::ObjectManager* manager = GetObjectManager();
    if (!manager) return Quorvex::RenderObject::GetDrawPriority();
    const D3DXMATRIX& v = manager->GetViewMatrix();
    const D3DXVECTOR3 p = m_areaPos.ToWorld();
    // The view-space z of the position; with an identity view, the depth is just p.z.
    const float depth = p.x * v._13 + p.y * v._23 + p.z * v._33 + v._43;
    SetDrawPriority(depth);
    return depth;
}

void Object3D::UpdateArea() {
    // The array decays to a const wchar_t pointer, which is what a catch must take.
    if (!m_pAreaManager) throw kNoAreaManager;
    auto hold = AreaManager::LockAreas(m_pAreaManager);
    Area* next = m_pAreaManager->FindArea(m_areaPos.GetCell(), 0);
    // Only an Area that is left queues the object's removal: queued in the
    // Area it stays in, the next Area update would take it out of every Area
    // (and its body out of the world), and nothing would bring it back.
    if (m_pArea && next != m_pArea) m_pArea->RequestSubObject(this);
    SetArea(next);
}

void Object3D::SetArea(Area* area) {
    if (area == m_pArea) return;
    auto hold = AreaManager::LockAreas(m_pAreaManager);
    Area* old = m_pArea;
    // Leaving may drop the last reference to this object; finish first.
    const bool keepAlive = old && GetRefCount() > 0;
    if (keepAlive) AddRef();
    if (old) {
        // Moving straight to another Area leaves the body in its world, and AddBodyTo below then
        // skips it.
        if (m_pRigidBody && !area) RemoveBodyFrom(old->GetWorld(), m_pRigidBody);
        // Cleared before SubObject, so calls made back from the Area see the object outside it.
        m_pArea = nullptr;
        old->SubObject(this);
    }
    m_pArea = area;
    if (area) {
        area->AddObject(this);
        if (m_pRigidBody) AddBodyTo(area->GetWorld(), m_pRigidBody);
    }
    if (keepAlive) Release();
}

void Object3D::LeaveArea() {
    if (m_pArea) SetArea(nullptr);
}

bool Object3D::CanCollide(Object3D*) { return true; }

int Object3D::CreateRigidBody(CollisionShapeSet* set, BYTE kinematic, float restitution, float angularFactor) {
    // Answers -1 without a set or shape, and no body is made.
    if (!set || !set->GetShape()) return -1;
    auto* motionState = new PlaneMotionState(TransformOf(m_areaPos, m_orientation));
    btRigidBody::btRigidBodyConstructionInfo info(set->GetMass(), motionState, set->GetShape(),
                                                  set->GetLocalInertia());
    const int result = SetRigidBody(info);
    PlaneRigidBody* body = m_pRigidBody;
    if (!body) return result;
    body->setRestitution(restitution);
    // Uses the environment's gravity, or 9.8 downward on y when there is no environment.
    const D3DXVECTOR3 gravity =
        Quorvex::g_pEnvironment ? *Quorvex::g_pEnvironment->GetGravity() : D3DXVECTOR3(0.0f, -9.8f, 0.0f);
    body->setGravity(btVector3(gravity.x, gravity.y, gravity.z));
    body->setAngularFactor(angularFactor);
    // The custom-material flag lets a contact-added callback run for this body's contacts.
    int flags = body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body->setCollisionFlags(flags);
    return result;
}

int Object3D::SetRigidBody(const btRigidBody::btRigidBodyConstructionInfo& info) {
    // Any earlier body is removed and deleted first, so an object has at most one body.
    RemoveRigidBody();
    m_pRigidBody = new PlaneRigidBody(info, this);
    return AddRigidBody(m_pRigidBody);
}

int Object3D::AddRigidBody(PlaneRigidBody* body) {
    if (!body) return -1;
    auto hold = AreaManager::LockAreas(m_pAreaManager);
    // Records the owner in the object manager under the body's key.
    if (Quorvex::ObjectManager* manager = GetObjectManager()) manager->SetBodyOwner(BodyKey(body), this);
    if (m_pArea) AddBodyTo(m_pArea->GetWorld(), body);
    return 0;
}

void Object3D::RemoveRigidBody() {
    PlaneRigidBody* body = m_pRigidBody;
    if (!body) return;
    // An object outside every Area whose body is in no world may outlive the
    // area manager; it must not reach for it then.
    if (m_pArea || body->getWorldArrayIndex() >= 0) {
        auto hold = AreaManager::LockAreas(m_pAreaManager);
        btDynamicsWorld* world = m_pArea ? m_pArea->GetWorld() : nullptr;
        // Without an Area, the manager's world is used, since the body may still sit there.
        if (!world && m_pAreaManager) world = m_pAreaManager->GetDynamicsWorld();
        RemoveBodyFrom(world, body);
    }
    if (Quorvex::ObjectManager* manager = GetObjectManager()) manager->SetBodyOwner(BodyKey(body), nullptr);
    m_pRigidBody = nullptr;
    // The object owns the motion state that CreateRigidBody allocated, so it is freed with the
    // body.
    delete body->getMotionState();
    delete body;
}

void Object3D::SyncRigidBody(int mode) {
    PlaneRigidBody* body = m_pRigidBody;
    if (!body) return;
    // Bits 1 and 2 are Bullet's static and kinematic flags: a kinematic body (flags 2) gets mode
    // 1, a push; a dynamic one (flags 0) gets mode 2, a pull.
    if (mode != 1 && mode != 2) mode = (body->getCollisionFlags() & 3) ? 1 : 2;
    if (mode == 1) {
        const btTransform transform = TransformOf(m_areaPos, m_orientation);
        body->setWorldTransform(transform);
        // The library reloads kinematic bodies from their motion state at
        // every step; without this a push would snap back.
        if (body->isKinematicObject() && body->getMotionState()) body->getMotionState()->setWorldTransform(transform);
        // Wakes the body, so a sleeping body does not ignore the moved transform.
        body->activate(true);
        return;
    }
    const btTransform& transform = body->getWorldTransform();
    const btVector3& origin = transform.getOrigin();
    m_areaPos = Quorvex::AreaPos::FromWorld(D3DXVECTOR3(origin.x(), origin.y(), origin.z()));
    btQuaternion q;
    transform.getBasis().getRotation(q);
    // Stored with the w sign flipped: callers rely on this convention.
    m_orientation = D3DXQUATERNION(q.x(), q.y(), q.z(), -q.w());
}

// Builds a row-vector world matrix: the rotation, uniformly scaled when scale is not 1, with the
// position in the fourth row; at scale 2, each basis row is doubled.
D3DXMATRIX MakeWorldMatrix(const D3DXQUATERNION& orientation, const D3DXVECTOR3& position, float scale) {
    D3DXMATRIX world;
    D3DXMatrixRotationQuaternion(&world, &orientation);
    if (scale != 1.0f) {
        D3DXMATRIX scaling;
        const D3DXMATRIX rotation = world;
        D3DXMatrixScaling(&scaling, scale, scale, scale);
        D3DXMatrixMultiply(&world, &scaling, &rotation);
    }
    world._41 = position.x;
    world._42 = position.y;
    world._43 = position.z;
    return world;
}
