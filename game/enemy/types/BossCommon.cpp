/*
 * Shared code for the pooled bosses: their vanish, big-body set-up, stage skip and explode
 * requests, the HUD countdown, movement relative to the enemy generator, a set of held bullets,
 * shot launching, two shared fire patterns and the PhaseBoss base. Several of these read or write
 * the global environment's current boss, boss time limit and action scene, and each returns early
 * when that environment is null. A PhaseBoss frame runs movement, then attacks, then the phase
 * clock through StepBossPhaseClock, which publishes the remaining time to the HUD. Either a spent
 * limit there or life reaching 0 in Hit calls EndPhase. BulletHoldSet keeps counted references to
 * held bullets, and each held bullet calls back into the set through its return callback.
 */
#include "game/enemy/types/BossCommon.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <boost/bind/bind.hpp>

#include "engine/core/Utility.h"
#include "game/enemy/AttackParam.h"
#include "game/enemy/EnemyGenerator_Derive.h"
#include "game/enemy/types/EnemyTypeCommon.h"
#include "game/player/Player.h"
#include "game/player/weapons/Bullet_Razer.h"
#include "game/state/Environment2.h"
#include "game/state/IActionScene.h"
#include "game/world/effects/EffectGenerator.h"

using boost::placeholders::_1;

namespace {
using Quorvex::kTwoPi;
using Quorvex::kDegree;
}  // namespace

// A null boss does nothing. The spell card ends before the pooled vanish runs.
void BossVanish(PooledEnemy* boss) {
    if (!boss) return;
    // Sent off in a spell attack, the boss takes its banner and backdrop along.
    boss->EndSpellCard();
    // Qualified so the override is skipped: PhaseBoss::Vanish calls BossVanish, so an unqualified
    // call would recurse without end.
    boss->PooledEnemy::Vanish();
    // Only cleared when it names this boss, so another boss that is current keeps its place.
    if (g_pEnvironment2 && g_pEnvironment2->currentBoss == boss) g_pEnvironment2->currentBoss = nullptr;
}

int InitializeBigBoss(EnemyEx* boss, int param, const char* meshId, int64_t score) {
    boss->Enemy::Initialize(param);
    boss->SetUpdatePriority(750);
    boss->SetOrientation(D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f));
    *boss->GetLife() = 100.0f;
    *boss->GetGauge() = 100.0f;
    SetEnemyMesh(boss, meshId);
    CreateEnemyBody(boss, L"EnemyFighterBig");
    boss->score = score;
    return 0;
}

void BossSkipStage() {
    // Nothing happens without an environment or a running scene.
    if (IActionScene* scene = g_pEnvironment2 ? g_pEnvironment2->actionScene : nullptr) scene->SetSkip();
}

void BossExplodeStageObjects(EnemyGenerator_Derive* generator) {
    // The running scene when it is a stage, else the generator's own stage.
    IActionScene* scene = g_pEnvironment2 ? g_pEnvironment2->actionScene : nullptr;
    // The generator's stage is tried only when there is no running scene or its
    // ExplodeKind7Objects answers false.
    if (scene && scene->ExplodeKind7Objects()) return;
    if (generator && generator->stageScene) generator->stageScene->ExplodeKind7Objects();
}

void BossExplode(Enemy* boss, float size) {
    EffectGenerator* effects = g_pEnvironment2 ? g_pEnvironment2->effectGenerator : nullptr;
    if (effects && boss) effects->CreateExplosion(boss->GetAreaPos(), size, 0);
}

void SetBossTimeLimit(float seconds) {
    if (g_pEnvironment2) g_pEnvironment2->bossTimeLimit = seconds;
}

// Example: limit 40, clock 39.99, dt 0.02 publishes 0.01, then the clock becomes 40.01 and the
// call answers true. The time is published before the clock advances, and the max keeps an
// overshoot from showing a negative value. A negative limit leaves the clock untouched.
bool StepBossPhaseClock(float& clock, float limit, float dt, bool shown) {
    if (limit < 0.0f) {
        SetBossTimeLimit(0.0f);
        return false;
    }
    if (shown) SetBossTimeLimit(std::max(limit - clock, 0.0f));
    clock += dt;
    return clock >= limit;
}

static Quorvex::AreaPos GeneratorPositionOf(const EnemyEx* boss) {
    if (boss && boss->generator) return boss->generator->GetAreaPos();
    // Without a boss or generator this falls back to the environment's centre, or to a default
    // position without an environment.
    return g_pEnvironment2 ? g_pEnvironment2->centerInfo.pos : Quorvex::AreaPos();
}

D3DXVECTOR3 BossOffsetFromGenerator(const EnemyEx* boss) {
    // The boss must not be null here, even though GeneratorPositionOf accepts null.
    return Quorvex::AreaPos::Difference(boss->GetAreaPos(), GeneratorPositionOf(boss));
}

void SetBossFlyOffPath(EnemyEx* boss, const D3DXVECTOR3& via, const D3DXVECTOR3& to, float speed) {
    // The first point is the boss's current offset, so the path starts where the boss already is.
    const D3DXVECTOR3 points[3] = {BossOffsetFromGenerator(boss), via, to};
    EnemyEx::MoveParam* mp = boss->GetMoveParam();
    mp->SetPath(points, 3, speed);
    // The lambda holds the raw boss pointer and calls the virtual Vanish when the last point is
    // reached.
    mp->onPathEnd = [boss](EnemyEx::MoveParam*) { boss->Vanish(); };
}

void MoveBossBy(EnemyEx* boss, const D3DXVECTOR3& by, float seconds) {
    const D3DXVECTOR3 here = BossOffsetFromGenerator(boss);
    // The segment runs from the current offset to offset + by, between the boss's current age and
    // that age + seconds, relative to the generator position.
    boss->GetMoveParam()->SetSegment(GeneratorPositionOf(boss), here, here + by, boss->age, boss->age + seconds);
}

void HoldBossInPlace(EnemyEx* boss, float seconds) { MoveBossBy(boss, D3DXVECTOR3(0.0f, 0.0f, 0.0f), seconds); }

void SettleBossPhase(EnemyEx* boss, float holdSeconds,
                     const boost::function<EnemyEx::NextPos(EnemyEx::MoveParam*)>& next) {
    // -1 hides the countdown during the hold. The waypoints are stored after the hold segment is
    // set.
    SetBossTimeLimit(-1.0f);
    HoldBossInPlace(boss, holdSeconds);
    boss->GetMoveParam()->nextPos = next;
}

float BossRandom() { return Quorvex::RandomFloat(); }

D3DXQUATERNION BossTurn(const D3DXQUATERNION& a, const D3DXQUATERNION& b) {
    D3DXQUATERNION q;
    D3DXQuaternionMultiply(&q, &a, &b);
    return q;
}

float BossPitchToTarget(const EnemyEx* boss) {
    const D3DXVECTOR3 d = boss->GetTargetPosition() - boss->GetWorldPosition();
    // A target above the boss gives a positive d.y and so a negative pitch. Example: d = (0, 100,
    // 100) gives atan2(-100, 100) = -0.785.
    return std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z));
}

// ---------------------------------------------------------------------------
// Held bullets

BulletHoldSet::~BulletHoldSet() { Clear(); }

void BulletHoldSet::Add(Bullet_Razer* bullet) {
    // A null pointer or one already in the set is ignored, so the set holds at most one reference
    // per bullet.
    if (!bullet || !bullets.insert(bullet).second) return;
    bullet->AddRef();
    // The destructor's Clear empties this callback, so a bullet returned after the set is gone
    // does not reach it.
    bullet->returnCallback = boost::bind(&BulletHoldSet::Remove, this, _1);
}

void BulletHoldSet::Remove(void* bullet) {
    auto it = bullets.find(static_cast<Bullet_Razer*>(bullet));
    if (it == bullets.end()) return;
    Bullet_Razer* held = *it;
    bullets.erase(it);
    // The callback is emptied before the release, so a later return of this bullet does not call
    // Remove again.
    held->returnCallback.clear();
    held->Release();
}

void BulletHoldSet::Clear() {
    std::set<Bullet_Razer*> held;
    // The set is swapped out first, so it is already empty while the releases run and any Remove
    // reached during them finds nothing.
    held.swap(bullets);
    for (Bullet_Razer* bullet : held) {
        bullet->returnCallback.clear();
        bullet->Release();
    }
}

// ---------------------------------------------------------------------------
// Shots

bool BossFireRazer(EnemyEx* boss, const Quorvex::AreaPos& from, const D3DXQUATERNION& orientation, float speed,
                   int colour) {
    if (!boss) return false;
    // The shot carries the target's velocity, not a caller-given vector as in BossFireHeldRazer.
    ShotSpawnParam record({.owner = boss,
                           .orientation = orientation,
                           .velocity = boss->GetTargetVelocity(),
                           .level = boss->level,
                           .position = from,
                           .speed = speed,
                           .manager = boss->GetManager()});
    return LaunchEnemyShot(boss, record, colour);
}

Bullet_Razer* BossFireHeldRazer(EnemyEx* boss, const Quorvex::AreaPos& from, const D3DXQUATERNION& orientation,
                                float speed, const D3DXVECTOR3& vector) {
    Quorvex::FactoryAdapter* pool =
        boss && boss->generator ? boss->generator->GetPool(EnemyGenerator_Derive::PoolRazer) : nullptr;
    if (!pool) return nullptr;
    ShotSpawnParam record({.owner = boss,
                           .orientation = orientation,
                           .velocity = vector,
                           .level = boss->level,
                           .position = from,
                           .speed = speed,
                           .manager = boss->GetManager()});
    Quorvex::IFactoryProduct* shot = pool->AcquireProduct(&record);
    if (!shot) return nullptr;
    BossSetShotCell(shot, 1, 1);
    auto* razer = dynamic_cast<Bullet_Razer*>(shot);
    // A product that is not a razer is released so its reference does not stay taken, and null is
    // returned.
    if (!razer) shot->Release();
    return razer;
}

void BossSetShotCell(Quorvex::IFactoryProduct* shot, int column, int row) {
    if (auto* coloured = dynamic_cast<IAtlasColoredShot*>(shot))
        SetBulletAtlasCell(coloured->GetAtlasSprite(), column, row);
}

// ---------------------------------------------------------------------------
// Shared fire steps

void BossRainRings(EnemyEx* boss, float dt, const EnemyEx::ShotParam1& state, BulletHoldSet& held,
                   const RainRingShape& shape) {
    // The early return comes before the timer changes, so the timer only starts counting down once
    // the clock reaches 3 s.
    if (!boss || !boss->GetTarget() || state.clock < 3.0f) return;
    // The timer is clamped at 0 and refilled by interval after each ring set. Example: interval
    // 0.5 at dt 1/60 fires every 30 frames.
    held.timer = std::max(held.timer - dt, 0.0f);
    if (held.timer == 0.0f) {
        const D3DXQUATERNION aim = MakeAimQuaternion(boss->GetWorldPosition(), boss->GetTargetPosition());
        for (int k = 0; k < shape.rings; ++k) {
            // The rings are spread evenly around the turning angle. Example: 3 rings at angle 0
            // sit at 0, 2.09 and 4.19 rad.
            const float b = held.angle + kTwoPi * k / shape.rings;
            D3DXVECTOR3 offset(0.0f, 100.0f, -300.0f);
            Quorvex::RotateZ(offset, b);
            for (int j = 0; j < shape.dropsPerRing; ++j) {
                // Each drop's facing is scattered up to 15 degrees either way in yaw and in pitch
                // around the aim.
                const float yaw = (BossRandom() - 0.5f) * 30.0f * kDegree;
                const float pitch = (BossRandom() - 0.5f) * 30.0f * kDegree;
                const D3DXQUATERNION facing = BossTurn(aim, Quorvex::YawPitchRollQuaternion(yaw, pitch, 0.0f));
                // Speed 0: the offset is the drop's whole own velocity; the
                // steering below comes on top while the set holds it.
                if (Bullet_Razer* drop = BossFireHeldRazer(boss, boss->GetAreaPos(), facing, 0.0f, offset)) {
                    drop->SetVelocity(drop->GetVelocity() + offset);
                    held.Add(drop);
                    // This drops the caller's reference from BossFireHeldRazer; the set's own
                    // AddRef keeps the drop alive.
                    drop->Release();
                }
            }
        }
        held.timer += shape.interval;
    }

    const Player* player = boss->GetTarget();
    // Example: a speed rate of 0.5 gives v = 250. Negative rates count as 0, giving 100.
    const float v = 100.0f + 300.0f * std::max(player ? player->GetSpeedRate() : 0.0f, 0.0f);
    // That is 2π/3 rad per second, one full turn every 3 s.
    held.angle += 2.0943952f * dt;
    if (held.angle >= kTwoPi) held.angle -= kTwoPi;

    // Finished bullets are collected first, because Remove erases from the set being iterated.
    std::vector<Bullet_Razer*> finished;
    for (Bullet_Razer* bullet : held.bullets) {
        if (bullet->IsRemoveRequested() || bullet->GetElapsed() >= bullet->GetLifetime()) {
            finished.push_back(bullet);
            continue;
        }
        const D3DXVECTOR3 step =
            Quorvex::RotateByQuaternion(D3DXVECTOR3(0.0f, 0.0f, v * dt), bullet->GetOrientation());
        bullet->SetAreaPos(bullet->GetAreaPos().Translated(step));
    }
    for (Bullet_Razer* bullet : finished) held.Remove(bullet);
}

bool BossInFireRange(const EnemyEx* boss, float level) {
    // At level 0, i = 1 and the range is 350 to 1500; at level 1 it is 50 to 2000. The check
    // passes when CheckAttackRange answers 0.
    const float i = std::clamp(1.0f - level, 0.0f, 1.0f);
    return EnemyEx::CheckAttackRange(boss->GetTargetPosition(), boss->GetOrientation(), boss->GetWorldPosition(),
                                     50.0f + 300.0f * i, 2000.0f - 500.0f * i, 1.9198623f, 1.7453294f) == 0;
}

void BossSweepPattern(EnemyEx* boss, bool spell, float dt, EnemyEx::ShotParam1& w) {
    if (!boss || !boss->GetTarget()) return;
    if (!BossInFireRange(boss, w.level)) return;
    const float l = std::clamp(w.level, 0.0f, 1.0f);
    const float m = 3.0f + 2.0f * l;
    // Shots per line: level 0 gives m = 3 and k = 3; level 0.5 gives 4; level 1 gives 5.
    const int k = static_cast<int>(m);
    // n volleys per half cycle: 5 to 8 with spell, 8 to 14 without.
    const int n = spell ? static_cast<int>(5.0f + 3.0f * l) : static_cast<int>(8.0f + 6.0f * l);
    // At level 1 the interval is 0.05 s with spell and 0.1 s without.
    const float interval = spell ? 0.2f - 0.15f * l : 0.2f - 0.1f * l;
    const float yawStep = (spell ? 25.0f / n : 4.0f) * kDegree;
    const float pitchStep = (spell ? 4.0f * n / m : 25.0f / m) * kDegree;
    const float speed = spell ? 0.8f : 0.5f;
    // Shots fly out around -z: the turn by pi comes last.
    const D3DXQUATERNION backward = Quorvex::YawPitchRollQuaternion(D3DX_PI, 0.0f, 0.0f);
    constexpr int kSweepColour = 3;  // atlas column 1, row 1

    w.timer += dt;
    // A loop rather than an if, so a long frame fires every volley it covers.
    while (w.timer >= interval) {
        // K steps across the sweep: n = 8 gives -4 to 3 over each half cycle, with yaw bases of
        // K·60°/n and pitch bases of K·30°/n.
        const int K = w.counter % n - n / 2;
        const float yawBase = K * 1.0471976f / n;
        const float pitchBase = K * 0.5235988f / n;
        const int lines = spell ? 2 : 1;
        for (int line = 0; line < lines; ++line) {
            Quorvex::AreaPos from = boss->GetAreaPos();
            bool mirrored = w.counter >= n;
            if (spell) {
                from = from.Translated(D3DXVECTOR3(line == 0 ? 120.0f : -120.0f, 0.0f, 0.0f));
                mirrored = line == 1;
            }
            for (int s = 0; s < k; ++s) {
                // Offsets count down from the centre. Example: m = 3 gives d = 1.5, 0.5 and -0.5.
                const float d = m * 0.5f - s;
                float yaw = yawBase + d * yawStep + 0.0063969665f;
                const float pitch = pitchBase + d * pitchStep;
                if (mirrored) yaw = -yaw;
                BossFireRazer(boss, from, BossTurn(Quorvex::YawPitchRollQuaternion(yaw, pitch, 0.0f), backward),
                              speed, kSweepColour);
            }
        }
        w.counter += 1;
        // The counter wraps at 2n, so the sweep and its mirror alternate.
        if (w.counter >= 2 * n) w.counter = 0;
        w.timer -= interval;
    }
    w.clock += dt;
}

// ---------------------------------------------------------------------------
// Phase bosses

PhaseBoss::PhaseBoss(Quorvex::ObjectManager* objectManager, Quorvex::IAreaManager* areaManager,
                     const Quorvex::AreaPos& position, EnemyGenerator_Derive* generator_)
    : PooledEnemy(objectManager, areaManager, position, generator_, nullptr) {
    RequestRemove(true);
}

// No vanish here: its removal request would name an object that is going
// away.
PhaseBoss::~PhaseBoss() {
    // The step is cleared first. The current-boss pointer is cleared only when it names this boss.
    phaseCallback.clear();
    if (g_pEnvironment2 && g_pEnvironment2->currentBoss == this) g_pEnvironment2->currentBoss = nullptr;
}

void PhaseBoss::Hit(Quorvex::Object* hitter) {
    // Both group flags are required, so only player-side projectiles do damage.
    if (!hitter || hitGuard > 0.0f) return;
    if (!hitter->CheckGroupFlag(GroupPlayerSide) || !hitter->CheckGroupFlag(GroupProjectile)) return;
    // Clamping at 0 makes any overkill land exactly on 0, which the equality test relies on.
    m_life = std::max(m_life - GetDamage(hitter), 0.0f);
    if (m_life == 0.0f) EndPhase();
}

void PhaseBoss::Render(Quorvex::CalcVertexSet* list) { EnemyRenderMesh(this, list); }

void PhaseBoss::UpdateWorldMatrix() { EnemyUpdateWorldMatrix20(this); }

void PhaseBoss::LaunchFrom(const EnemySpawnParam& record) {
    // The record's orientation is not used; the boss always launches unturned.
    Launch(record.position, D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f), record.manager);
}

void PhaseBoss::EnterFirstPhase(const Quorvex::AreaPos& start) {
    m_areaPos = start;
    // BeginPhase runs first, so the -1 below replaces any limit phase 1's set-up wrote, and the
    // entry phase runs untimed.
    BeginPhase(kBossEntryPhase);
    phaseClock = 0.0f;
    phaseLimit = -1.0f;
    if (g_pEnvironment2) g_pEnvironment2->currentBoss = this;
}

void PhaseBoss::EnterPhase(int n) {
    // The old phase's step is dropped, so it cannot run in the new phase.
    phaseCallback.clear();
    phaseLimit = -1.0f;
    phase = n;
    phaseClock = 0.0f;
}

void SetBossLongEntryPath(EnemyEx* boss, const boost::function<void(EnemyEx::MoveParam*)>& onPathEnd) {
    EnemyEx::MoveParam* mp = boss->GetMoveParam();
    // Fixed points, with no leading current offset as in the fly-off, so the boss is placed on the
    // path's first point.
    const D3DXVECTOR3 points[3] = {D3DXVECTOR3(700.0f, 200.0f, 3000.0f), D3DXVECTOR3(200.0f, 200.0f, 2000.0f),
                                   D3DXVECTOR3(0.0f, 0.0f, 1500.0f)};
    mp->SetPath(points, 3, 350.0f);
    mp->onPathEnd = onPathEnd;
}

void PhaseBoss::SetEntryPath(const boost::function<void(EnemyEx::MoveParam*)>& onPathEnd) {
    MoveParam* mp = GetMoveParam();
    const D3DXVECTOR3 points[3] = {D3DXVECTOR3(700.0f, 200.0f, 2000.0f), D3DXVECTOR3(200.0f, 200.0f, 1300.0f),
                                   D3DXVECTOR3(0.0f, 0.0f, 700.0f)};
    mp->SetPath(points, 3, 350.0f);
    mp->onPathEnd = onPathEnd;
    // The reference point is the boss's offset from the generator when the path is set.
    mp->refPoint = BossOffsetFromGenerator(this);
}

void PhaseBoss::RefillLife(float life) {
    m_life = life;
    // The third gauge is filled with the same value as life, as BeginBossPhase also does.
    m_gauge2 = life;
}

void PhaseBoss::RunPhaseFrame(float dt) {
    Enemy::Update(dt);
    UpdateAttacks(dt);
    // EndPhase may change phase here; the step run below is whatever phaseCallback holds
    // afterwards.
    if (StepBossPhaseClock(phaseClock, phaseLimit, dt)) EndPhase();
    RunStoredStep(phaseCallback, dt);
}
