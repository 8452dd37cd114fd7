/*
 * A stationary bullet emitter that fires one of six selectable patterns from the generator's razer
 * bullet pool. Launch places it with no movement and no pattern. SetPattern then seeds shotState
 * and binds one Fire* step into patternCallback, which Update calls with dt every frame. Steps
 * pace themselves either with RunSteps (one shot group per whole interval) or with RunSweep (0.05
 * s sub-steps broken by negative rest pauses). Directions are built as pitch/yaw/roll angles from
 * the target (AimAngles), from the emitter's orientation (FacingAngles) or from a tilted stored
 * aim (RotatedAboutX), and FireShot turns them into a quaternion; the colour a pattern picks tints
 * the shared mesh at draw time.
 */
#include "game/enemy/types/Enemy_ShotPoint.h"

#include <algorithm>
#include <cmath>

#include <boost/bind/bind.hpp>

#include "engine/assets/DrawMeshInfo.h"
#include "engine/assets/MeshUnit.h"
#include "engine/core/Utility.h"
#include "game/enemy/AttackParam.h"
#include "game/enemy/EnemyGenerator_Derive.h"
#include "game/enemy/types/EnemyTypeCommon.h"
#include "game/player/PlayerResources.h"
#include "game/player/weapons/Bullet_Razer.h"

using boost::placeholders::_1;
using boost::placeholders::_2;

namespace {

using Quorvex::kDegree;
// Fixed sub-step of a sweep: every 0.05 s of accumulated time runs one sweep step.
constexpr float kSweepStep = 0.05f;

// Random angle in radians centred on zero; with RandomFloat in 0..1 it spreads over `degrees`
// degrees in total, e.g. Jitter(5) stays within ±2.5°.
float Jitter(float degrees) { return (Quorvex::RandomFloat() - 0.5f) * degrees * kDegree; }

using Quorvex::Clamp01;

// The angles rotated first about the x axis by a.
D3DXVECTOR3 RotatedAboutX(const D3DXVECTOR3& angles, float a) {
    D3DXMATRIX rx, ypr, m;
    D3DXMatrixRotationX(&rx, a);
    D3DXMatrixRotationYawPitchRoll(&ypr, angles.y, angles.x, angles.z);
    // With D3DX row vectors, rx·ypr applies the x turn in the shot's own frame before the
    // pitch-yaw-roll, so `a` tilts the aim above or below its heading rather than about the world
    // x axis.
    D3DXMatrixMultiply(&m, &rx, &ypr);
    return MatrixToPitchYawRoll(m);
}

}  // namespace

// Inverse of the yaw-pitch-roll build used by FireShot and RotatedAboutX: pitch from −asin(_32),
// yaw from atan2(_31, _33), roll from asin(_12 / cos pitch), with the clamps keeping rounding
// error out of asin's domain.
D3DXVECTOR3 MatrixToPitchYawRoll(const D3DXMATRIX& m) {
    const float yaw0 = std::atan2(m._31, m._33);
    const float pitch = -std::asin(std::clamp(m._32, -1.0f, 1.0f));
    const float c = std::cos(pitch);
    if (std::fabs(c) > 0.000001f) {
        float roll = std::asin(std::clamp(m._12 / c, -1.0f, 1.0f));
        // asin alone only yields roll within ±90°; a negative _22 puts the roll on the far side,
        // e.g. an asin result of 0.3 becomes π − 0.3.
        if (m._22 < 0.0f) roll = D3DX_PI - roll;
        return D3DXVECTOR3(pitch, yaw0, roll);
    }
    // With cos(pitch) near zero, yaw and roll can't be separated, so roll is taken as 0 and yaw is
    // read from the first row instead.
    return D3DXVECTOR3(pitch, std::atan2(-m._13, m._11), 0.0f);
}

Enemy_ShotPoint::Enemy_ShotPoint(Quorvex::ObjectManager* objectManager, Quorvex::IAreaManager* areaManager,
                                 const Quorvex::AreaPos& position, EnemyGenerator_Derive* generator_,
                                 EnemyListSet* listSet_)
    : PooledEnemy(objectManager, areaManager, position, generator_, listSet_) {}

// patternCallback holds a bound pointer to this object, so it is dropped before destruction.
Enemy_ShotPoint::~Enemy_ShotPoint() { patternCallback.clear(); }

int Enemy_ShotPoint::Initialize(int param) {
    Enemy::Initialize(param);
    CreateEnemyBody(this, L"Fighter");
    return 0;
}

void Enemy_ShotPoint::LaunchFrom(const EnemySpawnParam& record) {
    // Only a SetParam record carries an orientation; any other spawn record launches with the
    // identity rotation.
    const auto* emitter = dynamic_cast<const SetParam*>(&record);
    Launch(record.position, emitter ? emitter->orientation : D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f), record.manager);
}

void Enemy_ShotPoint::Launch(const Quorvex::AreaPos& position, const D3DXQUATERNION& orientation,
                             Quorvex::ObjectManager* objectManager) {
    EnemyEx::Launch(orientation, objectManager, position, MoveModeNone, 100.0f, D3DXVECTOR3(100.0f, 100.0f, 314.0f));
    SetGroupFlag(GroupLockable, false);
    JoinRenderStage(this, "Sprite3D");
    SetEnemyMesh(this, "Mesh_ShotPoint");
    m_areaPos = position;
    // A relaunched pooled emitter stays silent until SetPattern is called again.
    patternCallback.clear();
    GetMoveParam()->refPoint = GetWorldPosition();
    SyncRigidBody(1);
}

void Enemy_ShotPoint::Update(float dt) {
    Enemy::Update(dt);
    UpdateAttacks(dt);
    if (!patternCallback.empty()) {
        // A step may select another pattern.
        const boost::function<void(float, ShotState*)> step = patternCallback;
        // Calling a copy keeps the bound step alive even when the step's SetPattern clears or
        // replaces patternCallback mid-call.
        step(dt, &shotState);
    }
}

// Ids 4 and 7 share the aimed cross; any id other than 4 and 7–12 only clears the pattern and
// leaves the emitter silent. Negative timer or rest values delay the first shot: RunSteps must
// climb from −2 up to the interval, and RunSweep waits until rest counts back to 0, so pattern 12
// waits 4 s before its first sweep.
void Enemy_ShotPoint::SetPattern(int id) {
    patternCallback.clear();
    void (Enemy_ShotPoint::*step)(float, ShotState*) = nullptr;
    switch (id) {
    case 4:
    case 7:
        step = &Enemy_ShotPoint::FireCrossAimed;
        shotState.Reset(level);
        break;
    case 8:
        step = &Enemy_ShotPoint::FireCrossForward;
        shotState.Reset(level);
        break;
    case 9:
        step = &Enemy_ShotPoint::FireAimedLine;
        shotState.Reset(level);
        shotState.timer = -2.0f;
        break;
    case 10:
        step = &Enemy_ShotPoint::FireForwardFan;
        shotState.Reset(level);
        shotState.timer = -2.0f;
        // Patterns 10–12 drop onFrame and set their own tint: white for 10 and 12, black for 11.
        onFrame.clear();
        colour = D3DXVECTOR4(1.0f, 1.0f, 1.0f, 1.0f);
        break;
    case 11:
        step = &Enemy_ShotPoint::FireVerticalSweep;
        shotState.Reset(level);
        shotState.rest = -2.0f;
        onFrame.clear();
        colour = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f);
        break;
    case 12:
        step = &Enemy_ShotPoint::FireAimedSweep;
        shotState.Reset(level);
        shotState.rest = -4.0f;
        onFrame.clear();
        colour = D3DXVECTOR4(1.0f, 1.0f, 1.0f, 1.0f);
        break;
    default: break;
    }
    // Refreshed for every id, unknown ones included.
    GetMoveParam()->refPoint = GetWorldPosition();
    if (step) patternCallback = boost::bind(step, this, _1, _2);
}

// Splits a 12-step cycle into four arms of three shots each: counter/3 of 0 gives −5° pitch, 1
// gives −5° yaw, 2 gives +5° pitch, and 3 or more gives +5° yaw; e.g. counter 7 gives 7/3 = 2, so
// +5° pitch.
void Enemy_ShotPoint::CrossOffset(int counter, float& pitch, float& yaw) {
    const float step = 5.0f * kDegree;
    pitch = 0.0f;
    yaw = 0.0f;
    switch (counter / 3) {
    case 0: pitch = -step; break;
    case 1: yaw = -step; break;
    case 2: pitch = step; break;
    default: yaw = step; break;
    }
}

D3DXVECTOR3 Enemy_ShotPoint::AimAngles(float dt) const {
    // Leads the target by one frame of its velocity. Pitch is then atan2(−dy, horizontal distance)
    // and yaw is atan2(dx, dz); e.g. d = (10, 0, 0) gives pitch 0 and yaw π/2.
    const D3DXVECTOR3 d = GetTargetPosition() + GetTargetVelocity() * dt - GetWorldPosition();
    return D3DXVECTOR3(std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z)), std::atan2(d.x, d.z), 0.0f);
}

D3DXVECTOR3 Enemy_ShotPoint::FacingAngles() const {
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &m_orientation);
    return MatrixToPitchYawRoll(m);
}

// Returns without firing when there is no generator, pool or product. The spawn record starts the
// shot at the emitter's area position with the target's velocity and this emitter's level. A
// negative colourType or a blend of 0 or less leaves the bullet's own setting. The acquired
// reference is released once the bullet is configured.
void Enemy_ShotPoint::FireShot(const D3DXVECTOR3& angles, float speed, int colourType, int blend) {
    Quorvex::FactoryAdapter* pool = generator ? generator->GetPool(EnemyGenerator_Derive::PoolRazer) : nullptr;
    if (!pool) return;
    D3DXQUATERNION orientation;
    D3DXQuaternionRotationYawPitchRoll(&orientation, angles.y, angles.x, angles.z);
    ShotSpawnParam record({.owner = this,
                           .orientation = orientation,
                           .velocity = GetTargetVelocity(),
                           .level = level,
                           .position = m_areaPos,
                           .speed = speed,
                           .manager = GetManager()});
    Quorvex::IFactoryProduct* shot = pool->AcquireProduct(&record);
    if (!shot) return;
    if (auto* razer = dynamic_cast<Bullet_Razer*>(shot)) {
        if (colourType >= 0) SetBulletAtlasCell(razer->GetAtlasSprite(), colourType);
        if (blend > 0) razer->SetBlendMode(blend);
    }
    shot->Release();
}

// Adds dt and runs step once per whole interval, carrying the remainder; e.g. interval 0.5, timer
// 0.3 and dt 0.8 give 1.1, so two steps run and 0.1 is left. A long frame therefore fires every
// group it owes.
template <class Step>
void Enemy_ShotPoint::RunSteps(ShotState* state, float dt, float interval, Step step) {
    state->timer += dt;
    while (state->timer >= interval) {
        step();
        state->timer -= interval;
    }
}

template <class Step>
void Enemy_ShotPoint::RunSweep(ShotState* state, float dt, Step step) {
    // A negative rest is a pause that counts up to 0 and is capped there; while it stays negative,
    // neither the timer nor the steps advance.
    state->rest = std::min(state->rest + dt, 0.0f);
    if (state->rest < 0.0f) return;
    state->timer += dt;
    while (state->timer >= kSweepStep) {
        step();
        state->timer -= kSweepStep;
        // A step that ended the sweep started its pause: a long frame must
        // not run the next sweep's steps through that pause.
        if (state->rest < 0.0f) break;
    }
}

void Enemy_ShotPoint::FireCrossAimed(float dt, ShotState* state) {
    if (!target) return;
    // Level 0 fires every 2 s, level 0.5 every 1.25 s, and level 1 or higher every 0.5 s.
    const float interval = std::max(2.0f - 1.5f * state->level, 0.5f);
    RunSteps(state, dt, interval, [&] {
        D3DXVECTOR3 angles = AimAngles(dt);
        angles.x += Jitter(1.0f);
        angles.y += Jitter(1.0f);
        float pitch, yaw;
        CrossOffset(state->counter, pitch, yaw);
        FireShot(D3DXVECTOR3(angles.x + pitch, angles.y + yaw, 0.0f), 1.0f);
        // The modulo keeps counter inside CrossOffset's four arms.
        state->counter = (state->counter + 1) % 12;
    });
}

void Enemy_ShotPoint::FireCrossForward(float dt, ShotState* state) {
    if (!target) return;
    // Level 0 gives 0.3 s; the 0.1 s floor is reached near level 0.69.
    const float interval = std::max(0.3f - 0.29f * state->level, 0.1f);
    RunSteps(state, dt, interval, [&] {
        D3DXVECTOR3 angles = FacingAngles();
        angles.x += Jitter(1.0f);
        angles.y += Jitter(1.0f);
        float pitch, yaw;
        CrossOffset(state->counter, pitch, yaw);
        // Uses speed 0.5 and keeps the facing's own roll, unlike the aimed cross.
        FireShot(D3DXVECTOR3(angles.x + pitch, angles.y + yaw, angles.z), 0.5f);
        state->counter = (state->counter + 1) % 12;
    });
}

void Enemy_ShotPoint::FireAimedLine(float dt, ShotState* state) {
    if (!target) return;
    // 1 s at level 0, falling to 0.5 s from level 1 on.
    const float interval = std::max(1.0f - 0.5f * state->level, 0.5f);
    RunSteps(state, dt, interval, [&] {
        D3DXVECTOR3 angles = AimAngles(dt);
        angles.x += Jitter(5.0f);
        angles.y += Jitter(5.0f);
        float pitch, yaw;
        CrossOffset(state->counter, pitch, yaw);
        const D3DXVECTOR3 direction(angles.x + pitch, angles.y + yaw, 0.0f);
        // Ten shots on one direction with speeds from 1.0 to 1.9 spread out into a line along it.
        for (int i = 0; i < 10; ++i) FireShot(direction, 1.0f + 0.1f * i);
        state->counter = (state->counter + 1) % 12;
    });
}

void Enemy_ShotPoint::FireForwardFan(float dt, ShotState* state) {
    if (!target) return;
    // The interval runs from 0.6 s at level 0 to 0.4 s at level 1.
    const float l = Clamp01(state->level);
    RunSteps(state, dt, 0.6f - 0.2f * l, [&] {
        const D3DXVECTOR3 facing = FacingAngles();
        // Counter values 0, 1, 2, 3 give factors 1, 0, −1, 0, so the whole fan swings +5°, 0, −5°,
        // 0 over four volleys.
        const float sway = (std::abs(state->counter - 2) - 1) * 5.0f * kDegree;
        // 4 shots at level 0 and 7 at level 1, placed 3° apart around the centre; e.g. n = 4 gives
        // −6°, −3°, 0°, +3° before sway and jitter.
        const int n = static_cast<int>(3.0f * l + 4.0f);
        for (int i = 0; i < n; ++i) {
            const float pitch = facing.x + Jitter(2.0f);
            const float yaw = facing.y + sway + Jitter(1.0f) + (i - n / 2) * 3.0f * kDegree;
            // Alternating speeds stagger neighbouring shots.
            FireShot(D3DXVECTOR3(pitch, yaw, facing.z), (i % 2 == 0) ? 0.7f : 0.8f);
        }
        state->counter = (state->counter + 1) % 4;
    });
}

void Enemy_ShotPoint::FireVerticalSweep(float dt, ShotState* state) {
    if (!target) return;
    RunSweep(state, dt, [&] {
        // toTarget2 is not refreshed here, so the sweep keeps the aim last stored; counter values
        // 0–4 tilt it by −15°, −9°, −3°, +3° and +9°.
        const D3DXVECTOR3 angles = RotatedAboutX(toTarget2, (state->counter * 6.0f - 15.0f) * kDegree);
        FireShot(angles, 0.7f, 0);
        FireShot(angles, 0.9f, 0);
        // After the fifth step the sweep pauses for 0.75 − 0.7·level seconds: 0.75 s at level 0
        // and 0.05 s at level 1.
        if (++state->counter > 4) {
            state->counter = 0;
            state->rest = -(0.75f - 0.7f * Clamp01(state->level));
        }
    });
}

void Enemy_ShotPoint::FireAimedSweep(float dt, ShotState* state) {
    if (!target) return;
    RunSweep(state, dt, [&] {
        // Re-aims on every step, so one sweep follows a moving target.
        toTarget2 = MakeAimAngles(GetWorldPosition(), GetTargetPosition());
        // Counter values 0–11 tilt the aim from +12° down to −10° in 2° steps. The three shots
        // speed up with the step, from 0.3/0.5/0.7 at step 0 to 1.4/1.6/1.8 at step 11.
        const D3DXVECTOR3 angles = RotatedAboutX(toTarget2, (12.0f - 2.0f * state->counter) * kDegree);
        for (int i = 0; i < 3; ++i) FireShot(angles, 0.3f + 0.2f * i + 0.1f * state->counter, 2, 3);
        if (++state->counter > 11) {
            state->counter = 0;
            // A 3 s pause follows each twelve-step sweep.
            state->rest = -3.0f;
        }
    });
}

void Enemy_ShotPoint::Render(Quorvex::CalcVertexSet* list) { EnemyRenderMesh(this, list); }

void Enemy_ShotPoint::UpdateWorldMatrix() {
    const D3DXMATRIX world = MakeWorldMatrix(m_orientation, GetWorldPosition());
    // The mesh is shared: its colour is set right before this emitter's draw.
    if (Quorvex::MeshUnit* meshUnit = mesh.GetMesh()) meshUnit->m_colour = colour;
    Quorvex::PushMesh(nullptr, mesh, world);
}

void Enemy_ShotPoint::Vanish() {
    // A repeat call finds life −1 with removal already requested and returns early, so
    // ReturnToFactory and ReturnToListSet do not run twice.
    if (*GetLife() == -1.0f && IsRemoveRequested()) return;
    ReturnToFactory();
    ClearAttacks();
    m_life = -1.0f;
    RequestRemove(true);
    if (listSet) ReturnToListSet(listSet);
}
