/*
 * Implements the homing missile. Initialize sets up the bullet base, links the missile to the
 * marker it was fired on, loads the mesh and takes a counted reference on the target. Each Update
 * steps toward the target through Home, drops a target that is removed or dead, and ends the
 * flight once the lifetime runs out; otherwise it spreads trail pieces along the distance moved.
 * OnCollision ends the missile at most once: it releases the marker link, explodes and requests
 * removal. Hits on something other than itself refund part of a missile to the player's stock, and
 * target or enemy-side hits also report to the player.
 */
#include "game/player/weapons/Missile.h"

#include <cmath>

#include "engine/assets/DrawMeshInfo.h"
#include "engine/core/render/DrawBuilders.h"
#include "game/player/Player.h"
#include "game/player/PlayerResources.h"
#include "game/state/Environment2.h"
#include "game/world/Character.h"
#include "game/world/CollisionShapeSet.h"
#include "game/world/effects/EffectGenerator.h"

using Quorvex::AreaPos;

namespace {

// The flight time with a target and without one. A missile that loses its target after 1.5 s ends
// on the next update.
constexpr float kLifetime = 10.0f;
constexpr float kLifetimeWithoutTarget = 1.5f;
// One trail piece per 10 units moved.
constexpr float kTrailSpacing = 10.0f;
// The fraction of a missile returned to the shot stock when the missile hits something.
constexpr float kStockRefund = 0.125f;

}  // namespace

Missile::Missile(Quorvex::IObjectManager* manager, Quorvex::IAreaManager* areaManager, const AreaPos& start)
    : Bullet(manager, areaManager, start) {}

Missile::~Missile() { DropTarget(); }

void Missile::DropTarget() {
    Character* old = target;
    target = nullptr;
    if (old) old->Release();
}

int Missile::Initialize(const InitParam& record) {
    Bullet::InitParam base;
    base.owner = record.owner;
    Bullet::Initialize(base);
    // The link records the marker's current generation, so a later release touches only this use
    // of the marker.
    marker.Set(record.marker);
    JoinRenderStage(this, "SolidModel");
    if (Quorvex::ObjectManager* manager = GetObjectManagerOf(this))
        if (manager->GetResourceManager()) mesh.SetMesh(manager->GetResourceManager(), "missile");
    m_orientation = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    age = 0.0f;
    // SetTarget also builds the floating body: the small shape when there is a target, the big one
    // when there is none.
    SetTarget(record.target);
    m_attackPower = InitialAttackPower();
    trailCarry = 0.0f;
    return 0;
}

// Zenk homing flies at 2512 units per second and every other mode at 785; the explosion size is 20
// either way.
void Missile::SetHomingMode(int mode) {
    HomingMode = mode;
    speed = mode == HomingZenk ? 2512.0f : 785.0f;
    explosionSize = 20.0f;
}

void Missile::SetTarget(Character* enemy) {
    if (enemy) enemy->AddRef();
    Character* old = target;
    target = enemy;
    if (old) old->Release();
    // The body is rebuilt on every target change, including when Update clears a dead target, so a
    // missile that loses its target switches to the big shape.
    if (CollisionShapeSet* shape = FindShape(target ? L"Missile" : L"MissileBig")) CreateFloatingBody(shape);
}

// With a target the missile faces it directly each step: yaw comes from x and z, and pitch from
// the negated height over the horizontal distance. Without a target it keeps its last orientation.
void Missile::Home() {
    const float dt = GetFrameTimeStep();
    D3DXVECTOR3 toTarget(0.0f, 0.0f, 0.0f);
    if (target) {
        toTarget = AreaPos::Difference(target->GetAreaPos(), m_areaPos);
        const float yaw = std::atan2(toTarget.x, toTarget.z);
        const float pitch = std::atan2(-toTarget.y, std::sqrt(toTarget.x * toTarget.x + toTarget.z * toTarget.z));
        D3DXQuaternionRotationYawPitchRoll(&m_orientation, yaw, pitch, 0.0f);
    }
    D3DXMATRIX rotation;
    D3DXMatrixRotationQuaternion(&rotation, &m_orientation);
    const D3DXVECTOR3 ahead(0.0f, 0.0f, speed);
    D3DXVECTOR3 step;
    // The forward step is speed × dt along the turned +z. At 785 × 1/60 that is about 13.1 units,
    // so a target 10 units away is reached exactly rather than overshot.
    D3DXVec3TransformNormal(&step, &ahead, &rotation);
    step *= dt;
    if (g_pEnvironment2) step += g_pEnvironment2->centerInfo.move;
    // It never passes its target.
    if (target && D3DXVec3LengthSq(&step) > D3DXVec3LengthSq(&toTarget)) step = toTarget;
    m_areaPos.Add(step);
}

void Missile::Update(float dt) {
    RebinIfMoved();
    // The start position is kept so the trail covers exactly this update's movement, homing and
    // centre move included.
    const AreaPos start = m_areaPos;
    age += dt;
    Home();
    // The target checks come after Home, so the missile still steps toward a target on the frame
    // it dies.
    if (target && (target->IsRemoveRequested() || *target->GetLife() <= 0.0f)) SetTarget(nullptr);
    if (age > kLifetime || (!target && age > kLifetimeWithoutTarget)) {
        // A timeout ends through OnCollision(this), which releases the marker with the missile
        // itself as hitter, so the lock amount goes back to the enemy.
        OnCollision(this);
        return;
    }
    EmitTrail(AreaPos::Difference(m_areaPos, start));
    SyncRigidBody(1);
}

// The carry keeps distances too short for one piece. Moving 4 units per update, for example, gives
// carries of 4 and 8, then 12 → one piece. Once pieces are emitted the remainder is discarded, not
// carried.
int Missile::TrailPieces(const D3DXVECTOR3& step) {
    const float length = D3DXVec3Length(&step) + trailCarry;
    const int n = static_cast<int>(length / kTrailSpacing);
    if (n < 1) {
        trailCarry = length;
        return 0;
    }
    trailCarry = 0.0f;
    return n;
}

void Missile::EmitTrail(const D3DXVECTOR3& step) {
    const int n = TrailPieces(step);
    EffectGenerator* effects = g_pEnvironment2 ? g_pEnvironment2->effectGenerator : nullptr;
    if (n < 1 || !effects) return;
    const D3DXVECTOR3 here = m_areaPos.ToWorld();
    // Pieces spread back along the step from the current position at fractions i/n; for n = 2 they
    // sit at the current position and halfway back.
    for (int i = 0; i < n; ++i)
        effects->SpawnExplosionPart(here - step * (static_cast<float>(i) / n), 40.0f, 6.0f, 7.5f);
}

Player* Missile::OwnerPlayer() const {
    // The owner is not counted: only the machine still in play is trusted.
    if (!m_owner || !g_pEnvironment2 || g_pEnvironment2->player != m_owner) return nullptr;
    return g_pEnvironment2->player;
}

void Missile::OnCollision(Quorvex::Object* other) {
    // Several contact points arrive in one step: the first one ends it.
    if (!other || IsRemoveRequested()) return;
    // Self-collision is how Update ends a timed-out flight: a small blast with no hit report and
    // no stock refund.
    if (other == this) {
        marker.Release(other);
        Explode(20.0f, 0);
        RequestRemove(true);
        return;
    }
    // Other projectiles are ignored.
    if (other->CheckGroupFlag(GroupProjectile)) return;
    // Solid things end the missile with a size-40 blast. The target, or anything on the enemy
    // side, uses explosionSize and reports the hit. Anything else is passed through.
    if (other->CheckGroupFlag(GroupSolid)) {
        marker.Release(other);
        Explode(40.0f, 0);
    } else if (other == target || other->CheckGroupFlag(GroupEnemySide)) {
        // When the hitter is the marker's own target, the lock amount stays consumed; any other
        // enemy hit gives it back.
        marker.Release(other);
        Explode(explosionSize, 0);
        if (Player* owner = OwnerPlayer()) owner->OnShotHit(this);
    } else {
        return;
    }
    RequestRemove(true);
    if (Player* owner = OwnerPlayer())
        if (owner->GetShotSet()) owner->GetShotSet()->AddMissile(kStockRefund);
}

void Missile::Render(Quorvex::CalcVertexSet* list) {
    if (!mesh.GetMesh()) return;
    Quorvex::PushRenderStatePreset(list, 2);
    Quorvex::PushDrawObject(list, this);
}

void Missile::Draw() { Quorvex::DrawMeshInfo(mesh, MakeWorldMatrix(m_orientation, m_areaPos.ToWorld())); }
