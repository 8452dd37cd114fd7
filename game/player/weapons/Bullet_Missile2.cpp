/*
 * Launches, steers and ends an enemy homing missile taken from a pool. Launch fills the state from
 * the set-parameter record and takes a counted hold on the target. Each Update steers toward a
 * lead point built from the target velocity that PostUpdate estimates, drops the target once it
 * passes behind, and lays sparks spaced by distance flown. A hit on the other side, a contact with
 * itself or an age past kLifetime all end in ReturnToFactory, which unhooks the trail and drops
 * the target.
 */
#include "game/player/weapons/Bullet_Missile2.h"

#include <algorithm>
#include <cmath>


#include "engine/assets/devices/SoundUnit.h"
#include "engine/core/Utility.h"
#include "game/player/PlayerResources.h"
#include "game/player/weapons/Bullet_RayPart.h"
#include "game/player/weapons/Bullet_RazerBase.h"
#include "game/state/Environment2.h"
#include "game/world/CollisionShapeSet.h"
#include "game/world/effects/EffectGenerator.h"
#include "game/world/effects/EffectObject.h"

using Quorvex::AreaPos;

namespace {

// The world centre's move of this frame, which the missile and its sparks add to their positions;
// zero without the environment.
D3DXVECTOR3 CentreMove() {
    return g_pEnvironment2 ? g_pEnvironment2->centerInfo.move : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

D3DXVECTOR3 Forward(const D3DXQUATERNION& q) { return Quorvex::RotateByQuaternion(D3DXVECTOR3(0, 0, 1), q); }

// A random channel from base up to 1, scaled to 255: base 0.9 with a random value of 0 gives 229.
BYTE TrailChannel(float base) {
    return static_cast<BYTE>(static_cast<int>((base + (1.0f - base) * Quorvex::RandomFloat()) * 255.0f));
}

}  // namespace

Bullet_Missile2::Bullet_Missile2(Quorvex::IObjectManager* manager, Quorvex::IAreaManager* areaManager,
                                 const AreaPos& start)
    : Bullet(manager, areaManager, start) {}

Bullet_Missile2::~Bullet_Missile2() {
    UnhookTrail();
    SetTarget(nullptr);
}

int Bullet_Missile2::Initialize(int param) {
    Bullet::Initialize(param);
    speed = 0.0f;
    if (CollisionShapeSet* shape = FindShape(L"Razer")) CreateFloatingBody(shape);
    SyncRigidBody(1);
    return 0;
}

// Example: size 1, factor 1 and rate 0 give 3.5 × 314 = 1099; rate 1 gives 1648.5. A negative rate
// counts as 0.
float Bullet_Missile2::LaunchSpeed(float size, float speedFactor, float playerSpeedRate) {
    return (size * 1.5f + 2.0f) * 314.0f * speedFactor * (1.0f + 0.5f * std::max(playerSpeedRate, 0.0f));
}

void Bullet_Missile2::SetTarget(Object3D* object) { HoldCounted(target, object); }

int Bullet_Missile2::ApplySetParam(Quorvex::IFactoryProduct::ISetParam* param) {
    auto* record = dynamic_cast<SetParam*>(param);
    if (!record) return -1;
    Launch(*record);
    return 0;
}

void Bullet_Missile2::Launch(const SetParam& record) {
    BeginLaunch(record.objectManager, "Sprite3D");
    m_owner = record.owner;
    m_areaPos = record.start;
    m_orientation = record.orientation;
    size = record.size;
    vector = record.vector;
    SetTarget(record.target);
    // Seeding both samples with the target's position keeps the first estimate from measuring a
    // jump from the origin.
    targetNow = targetLast = target ? target->GetWorldPosition() : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    targetVelocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    age = 0.0f;
    trailCarry = 0.0f;
    // turnRate is 100 for size 1.
    turnRate = 50.0f + 50.0f * size;
    speed = LaunchSpeed(size, record.speedFactor, Bullet_RazerBase::PlayerSpeedRate());
    SetSide(record.side != 0);
    m_attackPower = kAttackPower;
    SyncRigidBody(1);
    // The body carries no speed of its own; Steer moves the position and SyncRigidBody copies it
    // to the body.
    if (PlaneRigidBody* body = GetRigidBody()) body->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
    if (Quorvex::SoundUnit* sound = FindSoundUnit(L"val3")) sound->Play(Quorvex::SoundUnit::PLAY_REWIND, &m_areaPos);
}

void Bullet_Missile2::TrackTarget(const D3DXVECTOR3& targetPosition, float frameTime) {
    targetNow = targetPosition;
    // kMinStep keeps a frame without time from dividing by zero. Example: 6 units moved over 0.02
    // s give a speed of 300.
    const float step = std::max(frameTime, kMinStep);
    targetVelocity = (targetNow - targetLast) / step;
    targetLast = targetNow;
}

void Bullet_Missile2::PostUpdate() {
    if (target) TrackTarget(target->GetWorldPosition(), GetFrameTimeStep());
}

// t is the time to close the present gap at the closing speed; the aim is the target moved by its
// own velocity for t. Example: a target crossing at right angles adds nothing to the closing
// speed, so with a gap of 1000 and speed 1000 the missile aims where the target will be in 1 s.
void Bullet_Missile2::Steer(float dt) {
    const D3DXVECTOR3 move = CentreMove();
    D3DXVECTOR3 d(0.0f, 0.0f, 0.0f);
    if (target) {
        d = AreaPos::Difference(target->GetAreaPos(), m_areaPos);
        D3DXVECTOR3 u, w;
        D3DXVec3Normalize(&u, &d);
        D3DXVec3Normalize(&w, &targetVelocity);
        // Closing speed: the target's speed along the line of sight plus ours.
        const float c = std::fabs(-D3DXVec3Dot(&u, &w)) * D3DXVec3Length(&targetVelocity) + speed;
        const float t = D3DXVec3Length(&d) / std::max(c, kMinStep);
        // The target's own motion, without the world's drift of this frame.
        const D3DXVECTOR3 motion = targetVelocity - move / std::max(dt, kMinStep);
        const AreaPos aim = target->GetAreaPos().Translated(motion * t).Translated(-move);
        D3DXVECTOR3 a = AreaPos::Difference(aim, m_areaPos);
        const D3DXQUATERNION desired = Quorvex::YawPitchRollQuaternion(a);
        D3DXVec3Normalize(&a, &a);
        const D3DXVECTOR3 f = Forward(m_orientation);
        // The further off the heading, the larger the share of the turn.
        const float half = (D3DXVec3Dot(&f, &a) + 1.0f) * 0.5f;
        // half runs from 1, target dead ahead, to 0, straight behind. With turnRate 50 and dt 0.01
        // the missile turns half way to the aim when it is ahead and all the way at 90 degrees off
        // (half 0.5).
        const float s = half > 0.0f ? std::min(1.0f, turnRate * dt / half) : (dt > 0.0f ? 1.0f : 0.0f);
        D3DXQuaternionSlerp(&m_orientation, &m_orientation, &desired, s);
    }
    D3DXVECTOR3 step = Quorvex::RotateByQuaternion(D3DXVECTOR3(0.0f, 0.0f, speed), m_orientation) * dt + move;
    // The last step ends on the target.
    if (target && D3DXVec3LengthSq(&step) > D3DXVec3LengthSq(&d)) step = d;
    m_areaPos.Add(step);
}

void Bullet_Missile2::Update(float dt) {
    RebinIfMoved();
    const AreaPos old = m_areaPos;
    age += dt;
    Steer(dt);
    if (target) {
        // After a step that lands exactly on the target the gap is zero, so the dot below is 0 and
        // the target is dropped too.
        const D3DXVECTOR3 toTarget = AreaPos::Difference(target->GetAreaPos(), m_areaPos);
        const D3DXVECTOR3 f = Forward(m_orientation);
        // Once behind, the target is lost for good.
        if (target->IsRemoveRequested() || D3DXVec3Dot(&f, &toTarget) <= 0.0f) SetTarget(nullptr);
    }
    // Past kLifetime the flight ends through the own-contact path, before this frame's body sync
    // and trail.
    if (age > kLifetime) {
        OnCollision(this);
        return;
    }
    SyncRigidBody(1);
    EmitTrail(AreaPos::Difference(m_areaPos, old), dt);
}

void Bullet_Missile2::EmitTrail(const D3DXVECTOR3& movement, float dt) {
    const float moved = D3DXVec3Length(&movement);
    // Example: 12 units moved with no carry give 2 sparks, at the head and 6 units back along this
    // frame's move; the remaining 2 units are dropped when the carry is reset, while a frame under
    // 5 units only adds to the carry.
    const int count = static_cast<int>((moved + trailCarry) / kTrailSpacing);
    EffectGenerator* effects = g_pEnvironment2 ? g_pEnvironment2->effectGenerator : nullptr;
    if (count < 1) {
        trailCarry += moved;
    } else {
        const D3DXVECTOR3 head = m_areaPos.ToWorld();
        for (int i = 0; i < count && effects; ++i) {
            const D3DXVECTOR3 offset((Quorvex::RandomFloat() - 0.5f) * 2.5f, (Quorvex::RandomFloat() - 0.5f) * 2.5f,
                                     (Quorvex::RandomFloat() - 0.5f) * 0.5f);
            const D3DXVECTOR3 at = head - movement * (static_cast<float>(i) / count) + offset;
            Effect_GeneralPurpose* spark = effects->SpawnGeneralPurpose(at, "matMagicMissile", "Sprite3D");
            if (!spark) continue;
            // 2.857143 is about 1 / 0.35, the fade-out end, so 0.35 s at this velocity moves a
            // spark by minus its offset, back onto the line of flight.
            spark->m_velocity = -offset * 2.857143f;
            const BYTE r = TrailChannel(0.9f), g = TrailChannel(0.8f), b = TrailChannel(0.7f);
            const BYTE colour[4] = {255, r, g, b};
            std::copy(colour, colour + 4, spark->m_startColor);
            std::copy(colour, colour + 4, spark->m_endColor);
            spark->m_fadeIn = 0.0875f;
            spark->m_fadeOutStart = 0.0875f;
            spark->m_fadeOutEnd = 0.35f;
            // The sparks' two mode values, 3 and 2, taken in the particle's
            // field order: blend preset 3 (source alpha onto one, so they add
            // light) and draw mode 2, the billboard. No draw mode 3 exists.
            spark->m_mode = Effect_GeneralPurpose::ModeBillboard;
            spark->m_blend = 3;
            spark->m_baseWidth = 5.0f;
            spark->m_baseHeight = 10.0f;
            spark->m_scaleFrom = D3DXVECTOR3(10.0f, 10.0f, 10.0f);
            spark->m_scaleTo = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
            spark->m_scaleStart = 0.0f;
            spark->m_scaleEnd = 0.035f;
            spark->m_sprite.rotation.x = Quorvex::RandomFloat() * 2.0f * D3DX_PI;
            trail.Keep(spark);
        }
        trailCarry = 0.0f;
    }
    const D3DXVECTOR3 move = CentreMove();
    // Every kept spark moves with the world's drift and turns by 2π × dt each frame.
    trail.ForEach([&](EffectObject* spark) {
        spark->Shift(move);
        spark->m_sprite.rotation.x += dt * 2.0f * D3DX_PI;
    });
}

void Bullet_Missile2::UnhookTrail() { trail.Unhook(); }

void Bullet_Missile2::OnCollision(Quorvex::Object* other) {
    // Several contact points of one touch end the flight once.
    if (!other || IsRemoveRequested()) return;
    if (other == this) {
        ReturnToFactory();
        return;
    }
    // A contact with an object on the same side is ignored.
    if (OnOppositeSides(this, other)) {
        Explode(30.0f, 56);
        ReturnToFactory();
    }
}

void Bullet_Missile2::ReturnToFactory() {
    // The sparks play on by themselves; a relaunch starts a trail of its own.
    UnhookTrail();
    SetTarget(nullptr);
    LeaveFlight();
    Quorvex::FactoryProductAdapter::ReturnToFactory();
}
