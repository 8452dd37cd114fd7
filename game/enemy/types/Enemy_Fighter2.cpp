/*
 * Drives one pooled small fairy. Launch puts it on a path that ends in Vanish. Update runs the
 * move and age check, then one of two built-in fire steps chosen by attackType, then the aura and
 * the turn animation. Both fire steps keep their progress in the shared shot record (timer,
 * counter, aim, flags), and TakeAim turns that aim gradually within a run. SetLook swaps mesh,
 * colour layer and animation, and UpdateWorldMatrix rebuilds the material layers from the colour
 * layer each frame. Vanish sets life to -1 so the shared hit rule ignores later contacts, then
 * hands the object back to its list set.
 */
#include "game/enemy/types/Enemy_Fighter2.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <boost/bind/bind.hpp>

#include "engine/assets/DrawMeshInfo.h"
#include "engine/assets/MeshUnit.h"
#include "engine/core/Utility.h"
#include "game/enemy/AttackParam.h"
#include "game/enemy/EnemyGenerator_Derive.h"
#include "game/enemy/Fighter2BehaviorParam.h"
#include "game/enemy/types/EnemyTypeCommon.h"
#include "game/state/Environment2.h"
#include "game/world/effects/EffectGenerator.h"
#include "game/world/effects/EffectSupport.h"

using boost::placeholders::_1;

namespace {

using Quorvex::kDegree;
constexpr float kDiagonalStep = 0.034906585f;  // 2 degrees between the shots of a diagonal
// kAimTurnRate is the per-second turn rate fed to TurnToward, and kVelocityBlendRate the
// per-second weight with which the shot base velocity follows the target's; TakeAim scales both by
// dt.
constexpr float kAimTurnRate = 0.62831855f;
constexpr float kVelocityBlendRate = 0.1f;
constexpr double kTrackSpeed = 0.0225;
// Sideways speed that leaves the animation in its neutral states.
constexpr float kNeutralSpeed = 40.0f;
// The cross volley's line has nine places, i from -4 to 4, so steps 0 to 4 light the centre and
// then the pairs further out.
constexpr int kCrossFan = 9;

using Quorvex::Clamp01;

}  // namespace

void TurnToward(D3DXQUATERNION& out, const D3DXQUATERNION& from, const D3DXQUATERNION& to, float rate) {
    const float dot = D3DXQuaternionDot(&from, &to);
    // With rate r and equal quaternions (dot 1), t is r/π; as dot nears -1 the divisor nears its
    // small floor and t reaches the cap of 1. Example: dt 0.016 gives r ≈ 0.01 and t ≈ 0.0032 for
    // equal aims.
    const float t = std::min((rate / D3DX_PI) / ((1.0f + dot) / 2.0f + 1.1920929e-7f), 1.0f);
    D3DXQUATERNION result;
    D3DXQuaternionSlerp(&result, &from, &to, t);
    out = result;
}

void LerpClamped(D3DXVECTOR3& out, const D3DXVECTOR3& from, const D3DXVECTOR3& to, float t) {
    t = std::min(t, 1.0f);
    out = from * (1.0f - t) + to * t;
}

Enemy_Fighter2::Enemy_Fighter2(Quorvex::ObjectManager* objectManager, Quorvex::IAreaManager* areaManager,
                               const Quorvex::AreaPos& position, EnemyGenerator_Derive* generator_,
                               EnemyListSet* listSet_)
    : EnemyEx(objectManager, areaManager, position, generator_, listSet_),
      TurnAnimation(kNeutralSpeed, kTrackSpeed) {}

// Frees the same things as Discard: the animation controller and the owned behaviour record.
Enemy_Fighter2::~Enemy_Fighter2() {
    ReleaseAnimation();
    delete behavior;
    behavior = nullptr;
}

int Enemy_Fighter2::Initialize(int param) {
    Enemy::Initialize(param);
    SetLook(0);
    CreateEnemyBody(this, L"EnemyFighter");
    score = kScore;
    return 0;
}

Fighter2BehaviorParam* Enemy_Fighter2::GetBehavior() {
    if (!behavior) behavior = new Fighter2BehaviorParam();
    return behavior;
}

void Enemy_Fighter2::Launch(const Quorvex::AreaPos& position, const D3DXQUATERNION& orientation,
                            Quorvex::ObjectManager* objectManager) {
    EnemyEx::Launch(orientation, objectManager, position, MoveModePath2, kLife, D3DXVECTOR3(314.0f, 314.0f, 471.0f));
    attackType = FairyAimedBursts;
    shot.Reset(level);
    shot.timer = -0.25f * (1.0f - level);
    SetLook(0);
    MoveParam* mp = GetMoveParam();
    mp->onPathEnd = boost::bind(&Enemy_Fighter2::VanishAtPathEnd, this, _1);
    // Without a generator the offset is taken against a default AreaPos.
    const Quorvex::AreaPos reference = generator ? generator->GetAreaPos() : Quorvex::AreaPos();
    mp->startOffset = Quorvex::AreaPos::Difference(position, reference);
    m_areaPos = position;
}

void Enemy_Fighter2::ReleaseAnimation() {
    if (animation) animation->Release();
    animation = nullptr;
}

void Enemy_Fighter2::EnsureAnimation() { EnsureEnemyAnimation(this, animation); }

void Enemy_Fighter2::SetLook(int newLook) {
    // Any instance-reset countdown is stopped, and the old mesh and its animation are dropped;
    // EnsureAnimation builds a fresh controller on the next update.
    mesh.m_bInstanceReset = 0;
    mesh.SetMesh(nullptr);
    ReleaseAnimation();

    colour = 0;
    const char* meshId = "Mesh_Fairy";
    if (newLook == 1) {
        meshId = "Mesh_Doll";
    } else if (newLook == 0) {
        // A colour of 0 means no extra layer; 1 to 5 pick matFairy2 to matFairy6 (colour 2 gives
        // matFairy3).
        colour = Quorvex::RandomInt() % 6;
    }
    SetEnemyMesh(this, meshId);

    if (colour == 0) {
        colourLayer.Clear();
    } else {
        const std::string materialId = "matFairy" + std::to_string(colour + 1);
        // The layer is tied to the mesh part Mesh_fairy_j; UpdateWorldMatrix places it between two
        // empty layers for that part.
        Quorvex::AdditionalMaterial::Attach(FindMaterial(GetManager(), materialId.c_str()), &colourLayer,
                                            mesh.GetMesh(), "Mesh_fairy_j");
    }

    look = newLook;
    ResetTurnAnimation();
}

Quorvex::AdditionalMaterial Enemy_Fighter2::MakeFairyJLayer(Quorvex::MeshUnit* meshUnit) {
    Quorvex::AdditionalMaterial layer;
    layer.owner = meshUnit ? meshUnit->FindMaterialList("Mesh_fairy_j") : nullptr;
    return layer;
}

void Enemy_Fighter2::Update(float dt) {
    const Quorvex::AreaPos before = m_areaPos;
    // before is taken first so the aura sees this frame's whole movement; when UpdateInPlay
    // reports false, nothing else runs this frame.
    if (!UpdateInPlay(dt, kAgeLimit)) return;

    if (attackType == FairyAimedBursts) FireAimedBursts(dt);
    if (attackType == FairyCrossVolleys) FireCrossVolleys(dt);

    const D3DXVECTOR3 movement = Quorvex::AreaPos::Difference(m_areaPos, before);
    // The doll gets the full-intensity variant aura, every other look the half-intensity one.
    if (look == 1) {
        aura.intensity = 1.0f;
        UpdateAuraVariant4(dt, movement, aura);
    } else {
        aura.intensity = 0.5f;
        UpdateAura(dt, movement, aura);
    }
    UpdateAnimation(dt);
}

void Enemy_Fighter2::TakeAim(float dt, float jitterDegrees) {
    const D3DXVECTOR3 targetVelocity = GetTargetVelocity();
    // The target is led by one frame of its velocity; yaw comes from x against z, pitch from -d.y
    // against the horizontal distance.
    const D3DXVECTOR3 d = GetTargetPosition() + targetVelocity * dt - GetWorldPosition();
    float yaw = std::atan2(d.x, d.z);
    float pitch = std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z));
    if (jitterDegrees != 0.0f) {
        // Each angle moves by (RandomFloat() - 0.5) × jitter degrees; the aimed bursts pass 5, the
        // cross volleys 0.
        yaw += (Quorvex::RandomFloat() - 0.5f) * jitterDegrees * kDegree;
        pitch += (Quorvex::RandomFloat() - 0.5f) * jitterDegrees * kDegree;
    }
    D3DXQUATERNION aim;
    D3DXQuaternionRotationYawPitchRoll(&aim, yaw, pitch, 0.0f);
    // Within a run the aim turns toward the new one and the base velocity blends toward the
    // target's; the first aim of a run (AimTaken clear) is taken whole.
    if (shot.flags & AimTaken) {
        TurnToward(shot.aim, shot.aim, aim, dt * kAimTurnRate);
        LerpClamped(shot.baseVelocity, shot.baseVelocity, targetVelocity, dt * kVelocityBlendRate);
    } else {
        shot.aim = aim;
        shot.baseVelocity = targetVelocity;
        shot.flags |= AimTaken;
    }
}

void Enemy_Fighter2::FireAimedBursts(float dt) {
    // Range is 150 to 2000 at level 1 and 350 to 1500 at level 0; the interval runs from 0.02 s at
    // level 1 to 0.4 s at level 0.
    const float l = Clamp01(shot.level);
    const float h = Clamp01(1.0f - l);
    const float interval = 0.4f - 0.38f * l;
    if (!target) return;
    // Out of range nothing fires and the timer stands still, so a burst resumes where it stopped.
    if (CheckAttackRange(GetTargetPosition(), m_orientation, GetWorldPosition(), 150.0f + 200.0f * h,
                         2000.0f - 500.0f * h, kFireConeAngle, kFireViewAngle) != 0)
        return;
    shot.timer += dt;
    // Counters 0 to 2 fire and 3 to 5 drop the aim for a silent gap, so shots come in runs of
    // three, each run aiming afresh; the wrap at 12 repeats the same six-step cycle.
    while (shot.timer >= interval) {
        if (shot.counter % 6 >= 3) {
            shot.flags &= ~AimTaken;
        } else {
            TakeAim(dt, 5.0f);
            FireRazer(this, shot.aim, shot.baseVelocity, 1.0f);
        }
        shot.counter = (shot.counter + 1) % 12;
        shot.timer -= interval;
    }
}

void Enemy_Fighter2::FireCrossVolleys(float dt) {
    const float l = Clamp01(shot.level);
    const float h = Clamp01(1.0f - l);
    const float interval = 0.3f - 0.28f * l;
    if (!target) return;
    if (CheckAttackRange(GetTargetPosition(), m_orientation, GetWorldPosition(), 150.0f + 200.0f * h,
                         2500.0f - 500.0f * h, kFireConeAngle, kFireViewAngle) != 0)
        return;
    shot.timer += dt;
    if (shot.timer < interval) return;
    // Silent steps before each volley: at level 1 the interval is 0.02 and the pause is int(0.25 /
    // 0.02) = 12.
    const int pause = static_cast<int>((1.5f - 1.25f * l) / interval);
    // The width works out to 5 for any level in 0..1, because the truncated -0.3 × l is 0.
    const int width = std::max(5, 1 - static_cast<int>(-0.3f * l));
    while (shot.timer >= interval) {
        // The next width steps after the pause fire diagonal steps 0 to 4; the step after them
        // ends the volley, clears the aim and toggles Mirrored.
        if (shot.counter >= pause) {
            const int d = shot.counter - pause;
            if (d >= width) {
                shot.flags &= ~AimTaken;
                shot.counter = 0;
                shot.flags ^= Mirrored;
            } else {
                // Only on a volley's first firing step can a coin flip set Mirrored, on top of the
                // toggle at the volley's end.
                if (!(shot.flags & AimTaken) && (Quorvex::RandomInt() & 1)) shot.flags |= Mirrored;
                TakeAim(dt, 0.0f);
                ShotSpawnParam record({.owner = this,
                                       .orientation = shot.aim,
                                       .velocity = shot.baseVelocity,
                                       .level = level,
                                       .position = m_areaPos,
                                       .speed = 1.0f,
                                       .manager = GetManager()});
                // d picks which pair fires, so the X opens from its centre outward over five
                // steps.
                FireDiagonalStep(record, d, kCrossFan);
            }
        }
        shot.counter += 1;
        shot.timer -= interval;
    }
}

void Enemy_Fighter2::FireDiagonalStep(ShotSpawnParam& record, int step, int count) {
    const D3DXQUATERNION base = record.orientation;
    // i runs upward from -count/2; a step k ≥ 0 keeps only i = ±k.
    for (int n = 0, i = -(count / 2); n < count; ++n, ++i) {
        if (step >= 0 && std::abs(i) != step) continue;
        const float yaw = i * kDiagonalStep;
        D3DXQUATERNION turn;
        // Yaw and pitch share the angle, which puts the shots on a diagonal; Mirrored negates the
        // pitch and so switches to the other diagonal. Example: i = 3 gives 6° yaw with 6° pitch,
        // or -6° when mirrored.
        D3DXQuaternionRotationYawPitchRoll(&turn, yaw, (shot.flags & Mirrored) ? -yaw : yaw, 0.0f);
        D3DXQuaternionMultiply(&record.orientation, &base, &turn);
        ShotSpawnParam one;
        // Each shot is launched from its own copy of the record.
        one.Copy(record);
        LaunchEnemyShot(this, one, -1);
    }
    // The orientation is restored so the caller's record leaves unchanged.
    record.orientation = base;
}

void Enemy_Fighter2::UpdateAnimation(float dt) {
    EnsureAnimation();
    // The sideways velocity drives the turn animation.
    StepTurnAnimation(animation, velocity.x, dt);
}

int Enemy_Fighter2::PlayAnimationState(int track, int) {
    // Looks other than 0 and 1 pass a null set name.
    const char* name = look == 0 ? "AnimationSet_fairy1nj" : look == 1 ? "AnimationSet_doll1" : nullptr;
    return PlayAnimationSetOnTrack(animation, static_cast<UINT>(track), name);
}

bool Enemy_Fighter2::TakeHit(EnemyEx& enemy, Quorvex::Object* hitter) {
    // Only hitters in both the player-side and the projectile groups count.
    if (!hitter || !hitter->CheckGroupFlag(GroupPlayerSide) || !hitter->CheckGroupFlag(GroupProjectile)) return false;
    float& life = *enemy.GetLife();
    // Already down (or vanished): a repeated contact must not kill it again.
    if (life <= 0.0f) return false;
    // Life is floored at 0, so only the killing hit reports true and the guard above rejects any
    // later one.
    life = std::max(life - enemy.GetDamage(hitter), 0.0f);
    return life <= 0.0f;
}

void Enemy_Fighter2::Hit(EnemyEx& enemy, Quorvex::Object* hitter) {
    if (!TakeHit(enemy, hitter)) return;
    // Without an environment the explosion is skipped, but score and Vanish still follow.
    if (EffectGenerator* effects = g_pEnvironment2 ? g_pEnvironment2->effectGenerator : nullptr)
        effects->CreateExplosion(enemy.GetAreaPos(), kExplosionSize, 0);
    enemy.AwardScore();
    enemy.Vanish();
}

void Enemy_Fighter2::Render(Quorvex::CalcVertexSet* list) { EnemyRenderMesh(this, list); }

void Enemy_Fighter2::UpdateWorldMatrix() {
    EnsureAnimation();
    // A zero-time advance applies the controller's current pose without moving its clock.
    if (animation) animation->AdvanceTime(0.0, nullptr);

    // The layers are rebuilt each frame: with a colour, one empty Mesh_fairy_j layer, the colour
    // layer three times, then another empty one; with no colour, none.
    mesh.m_materialLayers.clear();
    if (!colourLayer.materials.empty()) {
        Quorvex::MeshUnit* meshUnit = mesh.GetMesh();
        mesh.m_materialLayers.push_back(MakeFairyJLayer(meshUnit));
        for (int i = 0; i < 3; ++i) mesh.m_materialLayers.push_back(colourLayer);
        mesh.m_materialLayers.push_back(MakeFairyJLayer(meshUnit));
    }

    // The model faces backwards.
    D3DXQUATERNION yawPi, rotation;
    D3DXQuaternionRotationYawPitchRoll(&yawPi, D3DX_PI, 0.0f, 0.0f);
    D3DXQuaternionMultiply(&rotation, &yawPi, &m_orientation);
    const float scale = look == 1 ? 18.0f : 20.0f;
    // The doll is drawn at scale 18, the fairy at 20.
    Quorvex::PushMesh(nullptr, mesh, MakeWorldMatrix(rotation, GetWorldPosition(), scale));

    // While an instance reset is flagged, state counts up each frame and the flag is dropped once
    // state reaches 10.
    if (mesh.m_bInstanceReset) {
        ++state;
        if (state >= 10) mesh.m_bInstanceReset = 0;
    }
}

void Enemy_Fighter2::Discard() {
    ReleaseAnimation();
    delete behavior;
    behavior = nullptr;
}

void Enemy_Fighter2::Vanish() {
    delete behavior;
    behavior = nullptr;
    ClearAttacks();
    // Life -1 makes TakeHit ignore further contacts while the removal is pending.
    m_life = -1.0f;
    RequestRemove(true);
    // Without a list set the object is only flagged for removal.
    if (listSet) ReturnToListSet(listSet);
}
