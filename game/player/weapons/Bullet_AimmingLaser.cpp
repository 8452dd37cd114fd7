/*
 * Runs a homing laser made of a chain of pooled segments behind a controller beam. The controller
 * takes one segment per spacing step of its length, each following the one obtained before it,
 * while the first steers toward the same object the controller sits on. The controller grows in,
 * stays active for a fixed time, then fades and returns itself together with every segment still
 * flying for it. Segments that went back on their own are dropped from its list each frame, and
 * homing ends for the whole chain at once.
 */
#include "game/player/weapons/Bullet_AimmingLaser.h"

#include <algorithm>

#include "engine/assets/devices/SoundUnit.h"
#include "engine/core/Utility.h"
#include "game/player/PlayerResources.h"
#include "game/world/CollisionShapeSet.h"

using Quorvex::AreaPos;

namespace {

// min(distance / dt, cap), 0 for a frame without time.
float ChaseSpeed(float distance, float dt, float cap) { return dt > 0.0f ? std::min(distance / dt, cap) : 0.0f; }

}  // namespace

// ---------------------------------------------------------------------------
// Segment

Bullet_AimmingLaserPart::Bullet_AimmingLaserPart(Quorvex::IObjectManager* manager, Quorvex::IAreaManager* areaManager,
                                                 const AreaPos& start)
    : Bullet_BeamPart(manager, areaManager, start), previous(start) {}

Bullet_AimmingLaserPart::~Bullet_AimmingLaserPart() {
    SetLeader(nullptr);
    SetTarget(nullptr);
}

// Both setters go through HoldCounted, so a segment holds counted references to its leader and
// target until it sets them to null, as the destructor and ReturnToFactory do.
void Bullet_AimmingLaserPart::SetLeader(Bullet_AimmingLaserPart* part) { HoldCounted(leader, part); }
void Bullet_AimmingLaserPart::SetTarget(Object3D* object) { HoldCounted(target, object); }

int Bullet_AimmingLaserPart::ApplySetParam(Quorvex::IFactoryProduct::ISetParam* param) {
    auto* record = dynamic_cast<SetParam*>(param);
    if (!record) return -1;
    BeginSegment(record->objectManager, record->owner, record->side != 0);
    SetLeader(record->leader);
    SetTarget(record->target);
    timer = 0.0f;
    velocity = record->velocity;
    maxSpeed = record->maxSpeed;
    freeFlight = false;
    laser = record->laser;
    // Segments update in chain order.
    SetUpdatePriority(PriorityProjectile + record->index);
    return 0;
}

// A follower closes on its leader: its velocity blends, by the share kFollowGain × dt, toward the
// speed that would close the whole gap in one frame, capped at maxSpeed. With a gap of 4 and dt
// 0.02 that speed is 200, if the cap is higher.
void Bullet_AimmingLaserPart::Follow(float dt) {
    D3DXVECTOR3 d = AreaPos::Difference(leader->GetAreaPos(), m_areaPos);
    const float distance = D3DXVec3Length(&d);
    D3DXVECTOR3 direction;
    D3DXVec3Normalize(&direction, &d);
    const float k = kFollowGain * dt;
    velocity = velocity * (1.0f - k) + direction * ChaseSpeed(distance, dt, maxSpeed) * k;
    m_areaPos.Add(velocity * dt);
    d = AreaPos::Difference(leader->GetAreaPos(), m_areaPos);
    // The segment is drawn 1.2 times the remaining gap long, so neighbours overlap, and it is
    // turned toward its leader.
    length = 1.2f * D3DXVec3Length(&d);
    m_orientation = Quorvex::YawPitchRollQuaternion(d);
}

// The head homes on the target until ReleaseHoming sets freeFlight on every segment of its laser,
// this one included; from then on it keeps its velocity and heading.
void Bullet_AimmingLaserPart::Lead(float dt) {
    if (!freeFlight) {
        const D3DXVECTOR3 d = AreaPos::Difference(target->GetAreaPos(), m_areaPos);
        const float distance = D3DXVec3Length(&d);
        // Homing stops after kHomingTime of flight or within kHomingRange of the target; with no
        // laser the release does nothing and this test repeats every frame.
        if (timer >= kHomingTime || distance <= kHomingRange) {
            Bullet_AimmingLaser::ReleaseHoming(laser);
        } else {
            D3DXVECTOR3 direction;
            D3DXVec3Normalize(&direction, &d);
            const float k = kHomingGain * dt;
            velocity = velocity * (1.0f - k) + direction * ChaseSpeed(distance, dt, maxSpeed) * k;
        }
        m_areaPos.Add(velocity * dt);
        // A zero velocity has no direction, so the heading is then left as it was.
        if (D3DXVec3LengthSq(&velocity) > 0.0f) m_orientation = Quorvex::YawPitchRollQuaternion(velocity);
        return;
    }
    m_areaPos.Add(velocity * dt);
}

void Bullet_AimmingLaserPart::Update(float dt) {
    RebinIfMoved();
    // A segment whose leader is going away becomes a head and leads in this same frame; losing the
    // target sends it back to the pool.
    if (leader && leader->IsRemoveRequested()) SetLeader(nullptr);
    if (target && target->IsRemoveRequested()) SetTarget(nullptr);
    if (!target) {
        ReturnToFactory();
        return;
    }
    // previous is the position before this frame's move; it gets the same pool drift below, so
    // both stay in one frame of reference.
    previous = m_areaPos;
    if (leader)
        Follow(dt);
    else
        Lead(dt);
    const D3DXVECTOR3 drift = GetPoolDrift(GetFactory());
    m_areaPos.Add(drift);
    previous.Add(drift);
    timer += dt;
    SyncRigidBody(1);
}

// With laser cleared, GetLaser no longer matches, so the controller's next PurgeSegments releases
// the reference its list holds on this segment.
void Bullet_AimmingLaserPart::ReturnToFactory() {
    SetLeader(nullptr);
    SetTarget(nullptr);
    laser = nullptr;
    Bullet_BeamPart::ReturnToFactory();
}

// ---------------------------------------------------------------------------
// Controller

Bullet_AimmingLaser::SetParam::SetParam(const AreaPos& start_, const D3DXQUATERNION& orientation_,
                                        Quorvex::Object* owner_, const D3DXVECTOR3& vector_, float scalar_,
                                        float length_, float width_, Quorvex::ObjectManager* objectManager_,
                                        Object3D* followed_)
    : BeamSetParam(start_, orientation_, owner_, vector_, scalar_, length_, width_, objectManager_),
      followed(followed_) {}

Bullet_AimmingLaser::Bullet_AimmingLaser(Quorvex::IObjectManager* manager, Quorvex::IAreaManager* areaManager,
                                         const AreaPos& start)
    : Bullet_Beam(manager, areaManager, start) {}

// The segments go with the beam.
Bullet_AimmingLaser::~Bullet_AimmingLaser() { SetFollowed(nullptr); }

void Bullet_AimmingLaser::SetFollowed(Object3D* object) { HoldCounted(followed, object); }

int Bullet_AimmingLaser::ApplySetParam(Quorvex::IFactoryProduct::ISetParam* param) {
    auto* record = dynamic_cast<SetParam*>(param);
    if (!record) return -1;
    Launch(*record);
    return 0;
}

void Bullet_AimmingLaser::Launch(const SetParam& record) {
    LaunchBeam(record);
    SetFollowed(record.followed);
    m_attackPower = kAttackPower;
    // Segments of a former flight are returned and released before new ones are taken.
    ClearParts(this);

    // One segment per kSegmentSpacing of length, truncated: a length of 2.5 spacings gives 2
    // segments, a non-positive length none.
    const int count = length > 0.0f ? static_cast<int>(length / kSegmentSpacing) : 0;
    const D3DXVECTOR3 firstVelocity = Quorvex::RotateByQuaternion(D3DXVECTOR3(0.0f, 0.0f, kSpeed), m_orientation);
    Bullet_AimmingLaserPart* leader = nullptr;
    for (int i = 1; i <= count; ++i) {
        Bullet_AimmingLaserPart::SetParam part;
        part.owner = m_owner;
        part.side = static_cast<BYTE>(CheckGroupFlag(GroupPlayerSide));
        part.objectManager = GetObjectManager();
        part.leader = leader;
        part.target = followed;
        // Only the first segment starts moving, at kSpeed along the beam's heading; the rest start
        // still at the same point and are pulled out by Follow.
        part.velocity = i == 1 ? firstVelocity : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        part.maxSpeed = kSpeed;
        part.laser = this;
        part.index = i;
        auto* segment = AcquireSegment<Bullet_AimmingLaserPart>(partPool, &part);
        // A missing segment: the next one follows the last one obtained.
        if (!segment) continue;
        segments.push_back(segment);
        segment->SetAreaPos(m_areaPos);
        segment->length = kSegmentLength;
        leader = segment;
    }
    SetColorType(this, 1);
    if (Quorvex::SoundUnit* sound = FindSoundUnit(L"ray")) sound->Play(Quorvex::SoundUnit::PLAY_REWIND);
}

// A segment whose laser pointer no longer points here went back by itself; the reference this list
// holds on it is released.
void Bullet_AimmingLaser::PurgeSegments() {
    std::vector<Bullet_AimmingLaserPart*> kept;
    for (Bullet_AimmingLaserPart* part : segments) {
        if (part->GetLaser() == this)
            kept.push_back(part);
        else
            part->Release();
    }
    segments.swap(kept);
}

// Bodies exist only while grow is 1: crossing below 1 removes them, crossing up to 1 creates them
// from "Razer" when collideWhenGrown is set. The first fade frame still gives g = 1 - 0 = 1, so
// bodies go in the frame after.
void Bullet_AimmingLaser::SwitchBodies(float g0, float g) {
    if (g0 >= 1.0f && g < 1.0f) {
        for (Bullet_AimmingLaserPart* part : segments) part->RemoveRigidBody();
    } else if (g0 < 1.0f && g >= 1.0f && collideWhenGrown) {
        CollisionShapeSet* shape = FindShape(L"Razer");
        for (Bullet_AimmingLaserPart* part : segments) part->CreateBody(shape);
    }
}

void Bullet_AimmingLaser::Update(float dt) {
    RebinIfMoved();
    PurgeSegments();
    // A negative fade means active; after kActiveTime, counted before this frame's dt, the fade
    // starts at 0.
    if (fade < 0.0f && elapsed >= kActiveTime) fade = 0.0f;
    elapsed += dt;
    AddPoolDrift(GetFactory());
    float g;
    if (fade < 0.0f) {
        // Grows in over 0.2 s: at elapsed 0.1, g is 0.5.
        g = std::min(elapsed * 5.0f, 1.0f);
    } else {
        g = 1.0f - fade;
        fade = std::min(fade + rate * dt, 1.0f);
        // The beam returns as soon as fade reaches 1, before grow is updated.
        if (fade >= 1.0f) {
            ReturnToFactory();
            return;
        }
    }
    const float g0 = grow;
    grow = g;
    SwitchBodies(g0, g);
    if (followed) m_areaPos = followed->GetAreaPos();
    // Width scales with grow and tapers by each segment's place in the chain.
    const float w = width * grow;
    for (size_t k = 0; k < segments.size(); ++k)
        segments[k]->width = Bullet_BeamPart::TaperedWidth(w, static_cast<int>(k));
    SyncRigidBody(1);
}

void Bullet_AimmingLaser::OnCollision(Quorvex::Object* other) { OnCollisionPiercing(other); }

void Bullet_AimmingLaser::ReturnToFactory() {
    SetFollowed(nullptr);
    ClearParts(this);
    LeaveFlight();
    Quorvex::FactoryProductAdapter::ReturnToFactory();
}

void Bullet_AimmingLaser::SetColorType(Bullet_AimmingLaser* laser, int colorType) {
    if (laser) laser->ColorSegments(colorType);
}

void Bullet_AimmingLaser::ReleaseHoming(Bullet_AimmingLaser* laser) {
    if (!laser) return;
    for (Bullet_AimmingLaserPart* part : laser->segments)
        if (part->GetLaser() == laser && !part->IsRemoveRequested()) part->freeFlight = true;
}

// The list is emptied before any part is returned or released, so the laser never holds a pointer
// it has already released.
void Bullet_AimmingLaser::ClearParts(Bullet_AimmingLaser* laser) {
    if (!laser) return;
    std::vector<Bullet_AimmingLaserPart*> parts;
    parts.swap(laser->segments);
    for (Bullet_AimmingLaserPart* part : parts) {
        // One that went back by itself may fly for another laser by now.
        if (part->GetLaser() == laser) part->ReturnToFactory();
        part->Release();
    }
}
