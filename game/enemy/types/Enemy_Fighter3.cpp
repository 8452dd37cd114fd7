/*
 * Runs a pooled fairy through three states: it flies its path in, hovers in place firing two
 * patterns, then flies out along a fixed three-point path and vanishes at its end. SetState swaps
 * the state's path-end handler, next-position function and per-frame step (stateStep, run by
 * Update). AdvanceState only moves forward, from approach to hover to leave. Hovering ends once
 * the sweeping cross has fired, with the target in range, for kHoverTime in all; each pattern
 * keeps its progress in its own ShotState.
 */
#include "game/enemy/types/Enemy_Fighter3.h"

#include <algorithm>

#include <boost/bind/bind.hpp>

#include "game/enemy/EnemyGenerator_Derive.h"
#include "game/enemy/types/EnemyTypeCommon.h"
#include "game/enemy/types/Enemy_Fighter2.h"
#include "game/state/Environment2.h"
#include "engine/core/Utility.h"

using boost::placeholders::_1;

namespace {

constexpr float kSweepYaw = 1.0471976f;     // 60 degrees over a half sweep
constexpr float kSweepPitch = 0.17453294f;  // 10 degrees

using Quorvex::Clamp01;

}  // namespace

Enemy_Fighter3::Enemy_Fighter3(Quorvex::ObjectManager* objectManager, Quorvex::IAreaManager* areaManager,
                               const Quorvex::AreaPos& position, EnemyGenerator_Derive* generator_,
                               EnemyListSet* listSet_)
    : PooledEnemy(objectManager, areaManager, position, generator_, listSet_) {}

Enemy_Fighter3::~Enemy_Fighter3() { stateStep.clear(); }

int Enemy_Fighter3::Initialize(int param) {
    return InitializeMeshEnemy(this, param, "Mesh_Fairy", L"EnemyFighter", kScore);
}

void Enemy_Fighter3::LaunchFrom(const EnemySpawnParam& record) {
    // A spawn record launches it with the identity orientation.
    Launch(D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f), record.position, record.manager);
}

void Enemy_Fighter3::Launch(const D3DXQUATERNION& orientation, const Quorvex::AreaPos& position,
                            Quorvex::ObjectManager* objectManager) {
    EnemyEx::Launch(orientation, objectManager, position, MoveModePath2, kLife, D3DXVECTOR3(314.0f, 314.0f, 471.0f));
    // The burst record carries over from the previous use.
    crossShot.Reset(level);
    m_areaPos = position;
    // Each launch starts in the approach state, whose path end advances to hovering.
    SetState(StateApproach);
}

void Enemy_Fighter3::SetState(int n) {
    // The old state's step is dropped first so it stops running once the state has changed.
    stateStep.clear();
    fighterState = n;
    MoveParam* mp = GetMoveParam();
    const D3DXVECTOR3 offset = OffsetFromGenerator();
    boost::function<NextPos(MoveParam*)> nextPos;
    // nextPos stays empty unless the hover state sets it, so approach and leave store an empty
    // one.
    switch (n) {
    case StateApproach:
        mp->onPathEnd = boost::bind(&Enemy_Fighter3::AdvanceAtPathEnd, this, _1);
        mp->startOffset = offset;
        break;
    case StateHover:
        nextPos = boost::bind(&EnemyEx::NextPosNear, this, _1);
        stateStep = boost::bind(&Enemy_Fighter3::HoverStep, this, _1);
        // Both patterns take the current level when the hover begins.
        crossShot.level = level;
        burstShot.level = level;
        break;
    case StateLeave: {
        // The way out starts where the fairy is, as an offset from the
        // generator the path is flown against.
        const D3DXVECTOR3 points[3] = {offset, D3DXVECTOR3(200.0f, 200.0f, 1200.0f),
                                       D3DXVECTOR3(-400.0f, 0.0f, 2000.0f)};
        // Flown at speed 250 from the fairy's own offset through (200, 200, 1200) to (-400, 0,
        // 2000).
        mp->SetPath(points, 3, 250.0f);
        mp->onPathEnd = boost::bind(&Enemy_Fighter3::VanishAtPathEnd, this, _1);
        break;
    }
    default: break;
    }
    // Every state starts with a segment that holds the current offset for kSegmentTime from the
    // present age.
    mp->SetSegment(GeneratorPosition(), offset, offset, age, age + kSegmentTime);
    mp->nextPos = nextPos;
}

void Enemy_Fighter3::AdvanceState() {
    // Leave has no successor; its path end vanishes the fairy.
    if (fighterState == StateApproach)
        SetState(StateHover);
    else if (fighterState == StateHover)
        SetState(StateLeave);
}

void Enemy_Fighter3::Update(float dt) {
    const Quorvex::AreaPos before = m_areaPos;
    if (!UpdateInPlay(dt, kAgeLimit)) return;
    // Runs the state's step, which only the hover state stores.
    RunStoredStep(stateStep, dt);
    UpdateAuraSince(dt, before, aura);
}

void Enemy_Fighter3::HoverStep(float dt) {
    // elapsed only grows while the target is in range, so the hover lasts longer while it is out
    // of range.
    if (crossShot.elapsed >= kHoverTime) AdvanceState();
    FireSweepingCross(crossShot, dt);
    FireAimedBursts(burstShot, dt);
}

int Enemy_Fighter3::RangeTest(const ShotState& record) const {
    // -1 without a target, else CheckAttackRange's result, which both patterns treat as in range
    // only at 0. Range is 50 to 2000 at level 1 and 350 to 1500 at level 0.
    if (!target) return -1;
    const float h = Clamp01(1.0f - Clamp01(record.level));
    return CheckAttackRange(GetTargetPosition(), m_orientation, GetWorldPosition(), 50.0f + 300.0f * h,
                            2000.0f - 500.0f * h, kFireConeAngle, kFireViewAngle);
}

int Enemy_Fighter3::FireSweepingCross(ShotState& record, float dt) {
    const int range = RangeTest(record);
    if (range != 0) return range;
    const float l = Clamp01(record.level);
    record.timer += dt;
    const float interval = 0.1f - 0.01f * l;
    // n shots make a half sweep: 14 at level 1 and 8 at level 0; the interval falls from 0.1 s to
    // 0.09 s.
    const int n = static_cast<int>(8.0f + 6.0f * l);
    const float yawStep = kSweepYaw / n;
    const float pitchStep = kSweepPitch / n;
    D3DXQUATERNION backward;
    D3DXQuaternionRotationYawPitchRoll(&backward, D3DX_PI, 0.0f, 0.0f);
    const D3DXVECTOR3 targetVelocity = GetTargetVelocity();
    while (record.timer >= interval) {
        // k runs from -n/2 to n/2 - 1, and the second half of each 2n-step cycle negates it to
        // sweep back. With n = 14, yawStep ≈ 4.3°, so b goes from -30° to about +25.7°.
        const int k = (record.counter % n) - n / 2;
        float a = k * pitchStep;
        float b = k * yawStep;
        if (record.counter >= n) {
            a = -a;
            b = -b;
        }
        // Four shots, with yaw and pitch each signed both ways, form an X turned by the yaw-π
        // rotation, all at half speed on the target's velocity.
        for (int s = 0; s < 4; ++s) {
            D3DXQUATERNION turn, orientation;
            D3DXQuaternionRotationYawPitchRoll(&turn, (s & 1) ? -b : b, (s & 2) ? -a : a, 0.0f);
            D3DXQuaternionMultiply(&orientation, &turn, &backward);
            FireRazer(this, orientation, targetVelocity, 0.5f);
        }
        record.counter = (record.counter + 1) % (2 * n);
        record.timer -= interval;
    }
    record.elapsed += dt;
    return 0;
}

int Enemy_Fighter3::FireAimedBursts(ShotState& record, float dt) {
    const int range = RangeTest(record);
    if (range != 0) return range;
    const float l = Clamp01(record.level);
    // Both countdowns stop at 0; the do-while then fires a single aimed shot, since adding a
    // positive interval to a zero timer ends it.
    record.cooldown = std::max(record.cooldown - dt, 0.0f);
    record.timer = std::max(record.timer - dt, 0.0f);
    const float interval = 0.5f - 0.4f * l;
    // Bursts of 6 shots at level 1 (3 at level 0), 0.1 s apart (0.5 s), then a pause of 1.5 s (3
    // s).
    const int burst = static_cast<int>(3.0f * (1.0f + l));
    const float pause = 3.0f - 1.5f * l;
    if (record.cooldown <= 0.0f && record.timer <= 0.0f) {
        do {
            FireRazer(this, MakeAimQuaternion(GetWorldPosition(), GetTargetPosition()), GetTargetVelocity(), 1.0f);
            if (++record.counter >= burst) {
                record.counter = 0;
                record.cooldown = pause;
            }
            record.timer += interval;
        } while (record.timer <= 0.0f);
    }
    record.elapsed += dt;
    return 0;
}

void Enemy_Fighter3::Render(Quorvex::CalcVertexSet* list) { EnemyRenderMesh(this, list); }

void Enemy_Fighter3::UpdateWorldMatrix() { EnemyUpdateWorldMatrix20(this); }
