/*
 * Runs a pooled fairy boss through its phases. Launch puts it on path movement, publishes it as
 * the current boss and enters the Entry phase. Each phase change shown goes through SetPhase into
 * BeginPhase, which either lays a scripted path (entry, exit) or sets up a row of the Phases table
 * through the shared boss helpers. Update advances the phase clock and the stored step every
 * frame. A time-out, or a hit that drains life, calls EndPhase, and path ends call OnPathEnd to
 * pick the next phase. The fight and spell steps drive two shot records: a sweep in patternA and
 * an aimed burst in patternB.
 */
#include "game/enemy/types/Enemy_Fesko.h"

#include <algorithm>
#include <cmath>

#include <boost/bind/bind.hpp>

#include "engine/core/Utility.h"
#include "game/enemy/AttackParam.h"
#include "game/enemy/EnemyGenerator_Derive.h"
#include "game/enemy/types/BossCommon.h"
#include "game/enemy/types/EnemyTypeCommon.h"
#include "game/state/Environment2.h"

using boost::placeholders::_1;

namespace {

constexpr float kTenDegrees = 0.17453294f;

// The banner title that the FairyCircle row hands to the shared phase setup.
const wchar_t* const kSpellTitle = L"妖符「フェアリーサークル」";

}  // namespace

Enemy_Fesko::Enemy_Fesko(Quorvex::ObjectManager* objectManager, Quorvex::IAreaManager* areaManager,
                         const Quorvex::AreaPos& position, EnemyGenerator_Derive* generator_,
                         EnemyListSet* /*listSet*/)
    : PooledEnemy(objectManager, areaManager, position, generator_, nullptr) {
    patternA.scale = 1.0f;
    patternB.scale = 1.0f;
    // A pooled boss stays out of the world until its launch.
    RequestRemove(true);
}

Enemy_Fesko::~Enemy_Fesko() { onPhase.clear(); }

int Enemy_Fesko::Initialize(int param) {
    return InitializeMeshEnemy(this, param, "Mesh_Fairy", L"EnemyFighterBig", 1200);
}

void Enemy_Fesko::LaunchFrom(const EnemySpawnParam& record) { Launch(record.position, record.manager); }

void Enemy_Fesko::Launch(const Quorvex::AreaPos& start, Quorvex::ObjectManager* objectManager) {
    // Sets the launch life and path-following movement. The area position is written again on the
    // following lines, after the base launch.
    EnemyEx::Launch(D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f), objectManager, start, MoveModePath2, kLaunchLife,
                    D3DXVECTOR3(314.0f, 314.0f, 471.0f));
    // Without an environment the drift falls back to zero.
    drift = g_pEnvironment2 ? g_pEnvironment2->sharedVector : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    hitCooldown = 0.0f;
    patternA.Reset(level);
    patternB.Reset(level);
    m_areaPos = start;
    SetPhase(FeskoPhase::Entry);
    phaseTime = 0.0f;
    phaseLimit = -1.0f;
    if (g_pEnvironment2) g_pEnvironment2->currentBoss = this;
}

void Enemy_Fesko::Vanish() { BossVanish(this); }

void Enemy_Fesko::Render(Quorvex::CalcVertexSet* list) { EnemyRenderMesh(this, list); }

void Enemy_Fesko::UpdateWorldMatrix() { EnemyUpdateWorldMatrix20(this); }

void Enemy_Fesko::Update(float dt) {
    // Taken before the base update, so the aura sees this frame's movement.
    const Quorvex::AreaPos before = m_areaPos;
    Enemy::Update(dt);
    UpdateAttacks(dt);
    // A time-out ends the phase as a kill would.
    if (StepBossPhaseClock(phaseTime, phaseLimit, dt)) EndPhase();
    // The boss is removed once it outlives kMaxAge, whatever phase it is in.
    if (age >= kMaxAge) Vanish();
    RunStoredStep(onPhase, dt);
    UpdateAuraSince(dt, before, aura);
    hitCooldown = std::max(hitCooldown - dt, 0.0f);
}

void Enemy_Fesko::Hit(Quorvex::Object* other) {
    if (!other || hitCooldown > 0.0f) return;
    if (!other->CheckGroupFlag(GroupPlayerSide) || !other->CheckGroupFlag(GroupProjectile)) return;
    // One kill pays once: a vanished boss (life -1) and a beaten one (life
    // left at 0 by the paying kill of the spell, through the exit path and
    // the move-off) take no more hits. The fight pays nothing and starts on
    // whatever life the entry and hover left, so there a drained life ends it
    // at the first hit.
    if (m_life < 0.0f || (m_life == 0.0f && phase != FeskoPhase::Fight)) return;
    // Clamping at 0 means a kill lands on exactly 0, which the guard above uses to tell a beaten
    // boss from a vanished one (below 0).
    m_life = std::max(m_life - GetDamage(other), 0.0f);
    if (m_life == 0.0f) EndPhase();
}

std::span<const BossPhase<Enemy_Fesko>> Enemy_Fesko::Phases() {
    using namespace FeskoPhase;
    static const BossPhase<Enemy_Fesko> kPhases[] = {
        {.phase = Hover, .move = &EnemyEx::NextPosNear},
        // The fight starts on whatever life the entry and hover left, and
        // its end pays nothing.
        {.phase = Fight,
         .move = &EnemyEx::NextPosNear,
         .step = &Enemy_Fesko::PhaseNormal,
         .limit = kNormalLimit,
         .explosion = 40.0f,
         .pays = false,
         .next = FairyCircle},
        {.phase = FairyCircle,
         .move = &EnemyEx::NextPosNear,
         .step = &Enemy_Fesko::PhaseSpell,
         .limit = kSpellLimit,
         .spellTitle = kSpellTitle,
         .life = kSpellLife,
         .closesSpell = true,
         .explosion = 60.0f,
         .next = ExitPath,
         .movesStageOn = true},
    };
    return kPhases;
}

void Enemy_Fesko::BeginPhase(int n) {
    // Clears the last phase's stored step so it never runs into the new phase; the limit and the
    // clock restart as well.
    onPhase.clear();
    phaseLimit = -1.0f;
    phase = n;
    phaseTime = 0.0f;
    // Stays empty unless the table branch fills it; SettleBossPhase gets it either way.
    boost::function<NextPos(MoveParam*)> next;
    MoveParam* mp = GetMoveParam();

    switch (n) {
    case FeskoPhase::Entry: {
        const D3DXVECTOR3 points[3] = {D3DXVECTOR3(700.0f, 200.0f, 2000.0f), D3DXVECTOR3(200.0f, 200.0f, 1300.0f),
                                       D3DXVECTOR3(0.0f, 0.0f, 700.0f)};
        mp->SetPath(points, 3, 350.0f);
        // When the entry path ends, OnPathEnd moves the boss on to Hover.
        mp->onPathEnd = boost::bind(&Enemy_Fesko::OnPathEnd, this, _1);
        break;
    }
    // Only the stage is skipped here; LeaveFight supplies the movement.
    case FeskoPhase::MovingOff: BossSkipStage(); break;
    case FeskoPhase::ExitPath: {
        // From where the boss is, as an offset from the path's reference.
        const D3DXVECTOR3 points[3] = {BossOffsetFromGenerator(this), D3DXVECTOR3(200.0f, 200.0f, 1200.0f),
                                       D3DXVECTOR3(-400.0f, 0.0f, 2000.0f)};
        mp->SetPath(points, 3, 250.0f);
        // The end of the exit path removes the boss instead of choosing another phase.
        mp->onPathEnd = boost::bind(&Enemy_Fesko::VanishAtPathEnd, this, _1);
        break;
    }
    case FeskoPhase::BlownAway:
        BossExplode(this, 80.0f);
        Vanish();
        break;
    default: {
        const BossPhase<Enemy_Fesko>* row = FindPhase(n);
        // Only rows with a step (Fight, FairyCircle) start their two shot records afresh; Hover
        // keeps them as they are.
        if (row && row->step) {
            patternA.Reset(level);
            patternB.Reset(level);
        }
        BeginBossPhase(this, row, "spellFesko", next, onPhase);
        break;
    }
    }

    // Every phase begins with a hold where the boss is.
    SettleBossPhase(this, kPhaseHold, next);
}

void Enemy_Fesko::LeaveFight() {
    SetPhase(FeskoPhase::MovingOff);
    MoveBossBy(this, kLeaveMove, kPhaseHold);
    // Nothing left of an earlier path: the move's end leads to the exit path.
    MoveParam* mp = GetMoveParam();
    // Emptying the waypoints keeps an earlier path from resuming. When the move ends, OnPathEnd
    // sees MovingOff and takes ExitPath.
    mp->waypoints.clear();
    mp->waypointIndex = 0;
    mp->onPathEnd = boost::bind(&Enemy_Fesko::OnPathEnd, this, _1);
}

void Enemy_Fesko::TakeExitPath() {
    // While moving off, the exit path comes from that move's own end, so this request is ignored.
    if (phase != FeskoPhase::MovingOff) SetPhase(FeskoPhase::ExitPath);
}

void Enemy_Fesko::OnPathEnd(EnemyEx::MoveParam*) {
    switch (phase) {
    case FeskoPhase::Entry:
    case FeskoPhase::FairyCircle: SetPhase(FeskoPhase::Hover); break;
    case FeskoPhase::Fight: SetPhase(FeskoPhase::FairyCircle); break;
    case FeskoPhase::MovingOff: SetPhase(FeskoPhase::ExitPath); break;
    default: break;
    }
}

void Enemy_Fesko::EndPhase() {
    // A phase that ends while moving off pays the score once, explodes, and removes the boss.
    if (phase == FeskoPhase::MovingOff) {
        BossExplode(this, 40.0f);
        AwardScore();
        Vanish();
        BossSkipStage();
        return;
    }
    const BossPhase<Enemy_Fesko>* row = CurrentPhase();
    // Phases without a row or without a step, such as Hover, end nothing here.
    if (row && row->step) EndPhaseByRow();
}

void Enemy_Fesko::PhaseNormal(float dt) {
    if (patternA.clock >= kPatternLimit) OnPathEnd();
    RunPattern(PatternN1, dt, &patternA);
    RunPattern(PatternN2, dt, &patternB);
}

void Enemy_Fesko::PhaseSpell(float dt) {
    if (patternA.clock >= kPatternLimit) OnPathEnd();
    RunPattern(PatternS1, dt, &patternA);
    RunPattern(PatternS2, dt, &patternB);
}

void Enemy_Fesko::RunPattern(Pattern pattern, float dt, EnemyEx::ShotParam1* record) {
    if (!record || !target) return;
    if (pattern == PatternN1 || pattern == PatternS1) {
        BossSweepPattern(this, pattern == PatternS1, dt, *record);
        return;
    }
    // Only the aimed patterns (N2, S2) check the fire range and advance the record's clock here.
    if (!BossInFireRange(this, record->level)) return;
    AimedStep(pattern == PatternS2, dt, *record);
    record->clock += dt;
}

void Enemy_Fesko::AimedStep(bool spell, float dt, EnemyEx::ShotParam1& w) {
    // Worked example at level 0.5: interval 0.1 s, pause 1.25 s, a burst of 20 (spell: 15), and a
    // spell fan of 4 ways.
    const float l = std::clamp(w.level, 0.0f, 1.0f);
    w.rest = std::max(w.rest - dt, 0.0f);
    w.timer = std::max(w.timer - dt, 0.0f);
    const float interval = 0.15f - 0.1f * l;
    const float pause = 2.0f - 1.5f * l;
    // At level 0 the spell burst is 0, so each volley's first shot already reaches it, and every
    // volley sets the full 2 s pause.
    const int burst = spell ? static_cast<int>(30.0f * l) : static_cast<int>(10.0f + 20.0f * l);
    const int ways = spell ? static_cast<int>(1.0f + 6.0f * l) : 1;
    const float jitter = spell ? 0.03490659f : 0.08726647f;
    // Centres the fan. With 4 ways h is 1.5, so the yaw offsets are -15, -5, 5 and 15 degrees.
    const float h = std::max((ways - 1) * 0.5f, 0.0f);
    // Both countdowns are lowered first, even on frames that fire nothing.
    if (w.rest != 0.0f || w.timer != 0.0f) return;

    const D3DXQUATERNION aim = MakeAimQuaternion(GetWorldPosition(), GetTargetPosition());
    for (int s = 0; s < ways; ++s) {
        // Spreads the aim by up to half the jitter either way: plus or minus 1 degree in the
        // spell, 2.5 degrees otherwise.
        const float pitch = (Quorvex::RandomFloat() - 0.5f) * jitter;
        const float yaw = (Quorvex::RandomFloat() - 0.5f) * jitter + (s - h) * kTenDegrees;
        BossFireRazer(this, m_areaPos, BossTurn(aim, Quorvex::YawPitchRollQuaternion(yaw, pitch, 0.0f)), 1.0f, 1);
        w.counter += 1;
        if (w.counter >= burst) {
            w.counter = 0;
            w.rest = pause;
        }
        // Every way adds one interval, so a 4-way volley fired in one frame waits 4 intervals.
        // Reaching the burst mid-volley sets the pause, but the rest of the fan still fires.
        w.timer += interval;
    }
}
