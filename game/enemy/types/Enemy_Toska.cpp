/*
 * A multi-phase boss driven by the Phases() table, where each row gives a phase's movement, step
 * method, time limit, life, spell title, explosion size and successor. BeginPhase enters a phase
 * and handles Entry, FlyOff and Exploded itself; for any other phase it lets BeginBossPhase bind
 * the row's step into phaseCallback. It then wipes the per-phase fire state and sets a hit guard.
 * Each Update runs the attacks, the stored step, the aura, target facing, the bank animation and
 * the guard countdown. Steps check the time limit in StepHead and, past an opening pause, call
 * fire helpers whose timers, counters and aims live in members, so patterns carry on across
 * frames; every bullet comes from the generator's razer pool through FireShot.
 */
#include "game/enemy/types/Enemy_Toska.h"

#include <algorithm>
#include <cmath>

#include <boost/bind/bind.hpp>

#include "engine/assets/MeshUnit.h"
#include "engine/core/Utility.h"
#include "game/enemy/AttackParam.h"
#include "game/enemy/EnemyGenerator_Derive.h"
#include "game/enemy/types/BossCommon.h"
#include "game/enemy/types/EnemyTypeCommon.h"
#include "game/enemy/types/Enemy_Toska_Shots.h"
#include "game/player/Player.h"
#include "game/player/weapons/Bullet_AimmingLaser.h"
#include "game/player/weapons/Bullet_Razer.h"
#include "game/state/Environment2.h"

using boost::placeholders::_1;
using namespace ToskaShots;

// ---------------------------------------------------------------------------
// Life cycle

Enemy_Toska::Enemy_Toska(Quorvex::ObjectManager* objectManager, Quorvex::IAreaManager* areaManager,
                         const Quorvex::AreaPos& position, EnemyGenerator_Derive* generator_,
                         EnemyListSet* /*listSet*/)
    : PhaseBoss(objectManager, areaManager, position, generator_) {}

Enemy_Toska::~Enemy_Toska() {
    // Releases the held enemies' references and the animation controller.
    for (Enemy* held : heldEnemies) held->Release();
    heldEnemies.clear();
    tensei.Reset();
    if (animation) animation->Release();
    animation = nullptr;
}

int Enemy_Toska::Initialize(int param) { return InitializeBigBoss(this, param, "Mesh_Toska", kScore); }

void Enemy_Toska::Launch(const Quorvex::AreaPos& position) {
    // Spawns with the identity rotation in the boss's own object manager.
    Launch(position, D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f), GetObjectManager());
}

void Enemy_Toska::Launch(const Quorvex::AreaPos& position, const D3DXQUATERNION&,
                         Quorvex::ObjectManager* objectManager) {
    // The orientation argument is unused, so the boss always starts with the identity rotation; a
    // null object manager falls back to the boss's own.
    EnemyEx::Launch(D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f), objectManager ? objectManager : GetObjectManager(),
                    position, MoveModePath2, kLaunchLife, D3DXVECTOR3(157.0f, 157.0f, 157.0f));
    // Out of the group that the phase changes sweep.
    SetGroupFlag(GroupSweptAtPhaseChange, false);
    // Movement is laid out around the environment's shared vector, or around the origin when there
    // is none.
    GetMoveParam()->refPoint = g_pEnvironment2 ? g_pEnvironment2->sharedVector : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    hitGuard = 0.0f;
    fanStarted = 0;
    fanClock = fanTimer = 0.0f;
    fanRow = fanVolley = 0;
    fanAim = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    // blend −1 marks no animation chain running, and track and set ids of −1 mark nothing played
    // yet.
    blend = -1.0f;
    animState = 0;
    animStart = animTarget = animValue = 0.0;
    currentTrack = previousTrack = currentSet = -1;
    EnterFirstPhase(position);
}

void Enemy_Toska::Discard() {
    for (Enemy* held : heldEnemies) held->Release();
    heldEnemies.clear();
    Vanish();
}

void Enemy_Toska::UpdateWorldMatrix() { EnemyUpdateWorldMatrix20(this, kScale); }

void Enemy_Toska::Update(float dt) {
    const Quorvex::AreaPos before = m_areaPos;
    Enemy::Update(dt);
    UpdateAttacks(dt);
    // Runs the step that BeginPhase stored for the current phase.
    RunStoredStep(phaseCallback, dt);
    // before was taken ahead of movement, so the aura sees this frame's displacement.
    UpdateAuraSince(dt, before, aura);
    if (target) m_orientation = AimFrom(m_areaPos);
    UpdateAnimation(dt);
    // Counts down to 0 and stays there.
    hitGuard = std::max(hitGuard - dt, 0.0f);
}

void Enemy_Toska::Hit(Quorvex::Object* hitter) {
    // One kill pays once. Every fight phase sets its own life on entry, so
    // a life at 0 was already paid for (Hover, Scatter, FlyOff and Exploded end in nothing
    // and keep the boss at 0); -1 is a vanished boss.
    if (m_life <= 0.0f || IsRemoveRequested()) return;
    PhaseBoss::Hit(hitter);
}

// ---------------------------------------------------------------------------
// Phase machine

float Enemy_Toska::PhaseLimit(int n) {
    // −1 when FindPhase has no row for n.
    const BossPhase<Enemy_Toska>* row = FindPhase(n);
    return row ? row->limit : -1.0f;
}

void Enemy_Toska::ClearPhaseState() {
    // Runs on every phase change, so the fan and first-spell patterns restart from scratch:
    // fanStarted 0 makes the next fan re-aim, and spell1Emitters is emptied.
    ClearAttacks();
    phaseClock = 0.0f;
    fanStarted = 0;
    fanClock = fanTimer = 0.0f;
    fanRow = fanVolley = 0;
    fanAim = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    spell1Started = 0;
    spell1Clock = spell1Timer = 0.0f;
    spell1Volley = spell1Burst = 0;
    spell1Emitters.clear();
}

void Enemy_Toska::ResetPatterns() {
    // A fuller reset. Besides the per-phase state, it clears the wave and side-emitter state and
    // the nijuu, velkSan, velkShuu and tensei pattern objects, all of which ClearPhaseState leaves
    // alone.
    ClearPhaseState();
    waveStarted = sideStarted = 0;
    waveClock = waveTimer = 0.0f;
    waveVolley = waveGroup = 0;
    for (SideEmitter& emitter : sideEmitters) emitter = SideEmitter();
    nijuu.Reset();
    velkSan.Reset();
    velkShuu.Reset();
    tensei.Reset();
}

std::span<const BossPhase<Enemy_Toska>> Enemy_Toska::Phases() {
    using namespace ToskaPhase;
    // Built once as a function-local static. Through .next, Fight leads to TwinEmitter, WaveArcs,
    // NijuuRing, FanBursts, VelkSan, WaveArcsAgain, VelkShuu and Tensei, which returns to Hover;
    // the array order differs from this chain. Fight and FanBursts share StepOpening, and both
    // wave phases share StepMiddle. Entry, Hover and Scatter have no step, so they never fire and
    // never time out through StepHead.
    static const BossPhase<Enemy_Toska> kPhases[] = {
        {.phase = Entry, .next = Hover},
        {.phase = Hover, .move = &EnemyEx::NextPosNear, .life = 5000.0f},
        {.phase = Fight,
         .move = &Enemy_Toska::NextWidePos,
         .step = &Enemy_Toska::StepOpening,
         .limit = 40.0f,
         .life = 4000.0f,
         .explosion = 40.0f,
         .next = TwinEmitter},
        {.phase = TwinEmitter,
         .move = &EnemyEx::NextPosNear,
         .step = &Enemy_Toska::StepSpell1,
         .limit = 90.0f,
         .spellTitle = L"双符「ツインエミッター」",
         .life = 10000.0f,
         .closesSpell = true,
         .explosion = 60.0f,
         .next = WaveArcs},
        {.phase = WaveArcs,
         .move = &EnemyEx::NextPosNear,
         .step = &Enemy_Toska::StepMiddle,
         .limit = 40.0f,
         .life = 4000.0f,
         .explosion = 40.0f,
         .next = NijuuRing},
        {.phase = Scatter, .move = &EnemyEx::NextPosScatter, .life = 5000.0f, .explosion = 10.0f},
        {.phase = NijuuRing,
         .move = &EnemyEx::NextPosNear,
         .step = &Enemy_Toska::StepSpell2,
         .limit = 90.0f,
         .spellTitle = L"輪符「ニジュウリング」",
         .life = 10000.0f,
         .closesSpell = true,
         .explosion = 60.0f,
         .next = FanBursts},
        {.phase = FanBursts,
         .move = &EnemyEx::NextPosScatter,
         .step = &Enemy_Toska::StepOpening,
         .limit = 40.0f,
         .life = 4000.0f,
         .explosion = 40.0f,
         .next = VelkSan},
        // Its banner stays up until the fourth spell opens its own.
        {.phase = VelkSan,
         .move = &EnemyEx::NextPosNear,
         .step = &Enemy_Toska::StepSpell3,
         .limit = 120.0f,
         .spellTitle = L"光符「ヴェルクサン」",
         .life = 8000.0f,
         .explosion = 60.0f,
         .next = WaveArcsAgain},
        {.phase = WaveArcsAgain,
         .move = &EnemyEx::NextPosNear,
         .step = &Enemy_Toska::StepMiddle,
         .limit = 40.0f,
         .life = 4000.0f,
         .next = VelkShuu},
        {.phase = VelkShuu,
         .move = &Enemy_Toska::NextWidePos,
         .step = &Enemy_Toska::StepSpell4,
         .limit = 120.0f,
         .spellTitle = L"爆符「ヴェルクシュウ」",
         .life = 9000.0f,
         .closesSpell = true,
         .explosion = 60.0f,
         .next = Tensei},
        {.phase = Tensei,
         .move = &EnemyEx::NextPosNear,
         .step = &Enemy_Toska::StepSpell5,
         .limit = 300.0f,
         .spellTitle = L"転符「テンセイ」",
         .life = 12000.0f,
         .closesSpell = true,
         .explosion = 60.0f,
         .next = Hover,
         .movesStageOn = true},
    };
    // The span views the static array, so it stays valid after return.
    return kPhases;
}

void Enemy_Toska::BeginPhase(int n) {
    EnterPhase(n);
    boost::function<NextPos(MoveParam*)> next;
    bool vanishNow = false;

    switch (n) {
    // Entry's long path calls NextPhase when it ends.
    case ToskaPhase::Entry: SetBossLongEntryPath(this, boost::bind(&Enemy_Toska::NextPhase, this, _1)); break;
    case ToskaPhase::FlyOff:
        SetBossFlyOffPath(this, D3DXVECTOR3(0.0f, 0.0f, 500.0f), D3DXVECTOR3(0.0f, 0.0f, -100.0f), 200.0f);
        break;
    case ToskaPhase::Exploded:
        // Vanish is deferred until after the shared settling below, so it is the last thing done.
        Explode(120.0f);
        vanishNow = true;
        break;
    // Entry, FlyOff and Exploded skip this call, so SettleBossPhase receives an empty next for
    // them.
    default: BeginBossPhase(this, FindPhase(n), "spellToska", next, phaseCallback); break;
    }

    // Runs after BeginBossPhase for every phase, so a new phase's patterns never inherit fan or
    // first-spell counters.
    ClearPhaseState();
    BossExplodeStageObjects(generator);
    // Update counts hitGuard down.
    hitGuard = kInvulnerableTime;
    SettleBossPhase(this, kHoldTime, next);
    if (vanishNow) Vanish();
}

void Enemy_Toska::EndPhase() { EndPhaseByRow(); }

EnemyEx::NextPos Enemy_Toska::NextWidePos(MoveParam* mp) {
    NextPos p;
    // With RandomFloat in 0..1: x lies within ±300 of refPoint, y between −15 and +35, and z
    // between 600 and 800 beyond it, reached over 2 s.
    p.x = mp->refPoint.x + (Quorvex::RandomFloat() - 0.5f) * 600.0f;
    p.y = mp->refPoint.y + Quorvex::RandomFloat() * 50.0f - 15.0f;
    p.z = mp->refPoint.z + Quorvex::RandomFloat() * 200.0f + 600.0f;
    p.duration = 2.0f;
    return p;
}

void Enemy_Toska::Explode(float size) { BossExplode(this, size); }

// ---------------------------------------------------------------------------
// Phase steps

bool Enemy_Toska::StepHead() {
    // When the clock reaches its limit the phase ends, and false tells the caller not to fire or
    // advance the clock for a phase that has already changed. Otherwise the remaining time is
    // shown, never below 0.
    const float limit = PhaseLimit(phase);
    if (phaseClock >= limit) {
        // The last spell's time-out moves on without explosion or score.
        if (phase == ToskaPhase::Tensei)
            NextPhase();
        else
            EndPhase();
        return false;
    }
    SetBossTimeLimit(std::max(limit - phaseClock, 0.0f));
    return true;
}

// Nothing fires without a target or during the first kOpeningPause seconds of a phase.
bool Enemy_Toska::PatternsActive() const { return target && phaseClock >= kOpeningPause; }

void Enemy_Toska::StepOpening(float dt) {
    if (!StepHead()) return;
    if (PatternsActive()) FireFanBursts(dt);
    // The clock moves after firing, so StepHead tests the time as it stood before this frame.
    phaseClock += dt;
}

void Enemy_Toska::StepMiddle(float dt) {
    if (!StepHead()) return;
    if (PatternsActive()) {
        FireWaveArcs(dt);
        FireSideArcs(dt);
    }
    phaseClock += dt;
}

// ---------------------------------------------------------------------------
// Fire helpers

D3DXQUATERNION Enemy_Toska::AimFrom(const Quorvex::AreaPos& from) const {
    // Without a target, the identity rotation.
    if (!target) return D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    return MakeAimQuaternion(from, target->GetAreaPos());
}

D3DXQUATERNION Enemy_Toska::Aim() const { return AimFrom(m_areaPos); }

// Returns true whenever a shot was acquired, even one that is not a razer. keep, when given, is
// set only for a Bullet_Razer, and the caller must release that reference; any other shot, or any
// shot fired with no keep, is released here. Colour only reaches shots that implement
// IAtlasColoredShot.
bool Enemy_Toska::FireShot(const Quorvex::AreaPos& from, const D3DXQUATERNION& orientation, float speed, int kind,
                           int colour, Bullet_Razer** keep) {
    if (keep) *keep = nullptr;
    Quorvex::FactoryAdapter* pool = generator ? generator->GetPool(EnemyGenerator_Derive::PoolRazer) : nullptr;
    if (!pool) return false;
    ShotSpawnParam record({.owner = this,
                           .orientation = orientation,
                           .velocity = GetTargetVelocity(),
                           .level = level,
                           .position = from,
                           .speed = speed,
                           .kind = kind,
                           .manager = GetManager()});
    Quorvex::IFactoryProduct* shot = pool->AcquireProduct(&record);
    if (!shot) return false;
    if (auto* coloured = dynamic_cast<IAtlasColoredShot*>(shot))
        SetBulletAtlasCell(coloured->GetAtlasSprite(), colour);
    Bullet_Razer* razer = keep ? dynamic_cast<Bullet_Razer*>(shot) : nullptr;
    if (razer)
        *keep = razer;  // the pool's reference goes to the caller
    else
        shot->Release();
    return true;
}

// ---------------------------------------------------------------------------
// Fight and FanBursts

void Enemy_Toska::FireFanBursts(float dt) {
    // c is the level clamped to 0..1 and d is 1 − c; at level 0 the first two range arguments are
    // 350 and 2000, and at level 1 they are 150 and 2500.
    const float c = std::clamp(level, 0.0f, 1.0f);
    const float d = 1.0f - c;
    fanTimer -= dt;
    // The first call in a phase fixes the fan's aim; after that, the aim changes only after a
    // volley's last row.
    if (!fanStarted) {
        fanStarted = 1;
        fanAim = Aim();
    }
    // A nonzero range result skips firing for this frame, and fanClock does not advance either.
    if (CheckAttackRange(GetTargetPosition(), m_orientation, GetWorldPosition(), d * 200.0f + 150.0f,
                         2500.0f - d * 500.0f, 1.9198623f, 1.7453294f) != 0)
        return;
    // Each row has n directions (4 at level 0, 7 at level 1), each volley has m rows (7 to 13),
    // and each direction gets k shots (2 to 4).
    const int n = static_cast<int>(c * 3.0f + 4.0f);
    const int m = static_cast<int>(c * 6.0f + 7.0f);
    const int k = static_cast<int>(c * 2.5f + 2.0f);
    while (fanTimer <= 0.0f) {
        // Rows step down in pitch: row 0 is at +10°, and with m = 7 row 6 is at about −11.4°. Each
        // volley rolls the whole fan by −45° or +45° in turn.
        const float pitch = -(static_cast<float>(fanRow) / m - 0.4f) * 25.0f * kDegree;
        const float roll = (fanVolley % 2 == 0 ? -45.0f : 45.0f) * kDegree;
        for (int i = 0; i < n; ++i) {
            // Yaw starts at −30° and steps by 60°/n, e.g. n = 4 gives −30°, −15°, 0°, +15°.
            const float yaw = (static_cast<float>(i) / n - 0.5f) * 60.0f * kDegree;
            const D3DXQUATERNION dir = Then(Quorvex::YawPitchRollQuaternion(yaw, pitch, 0.0f), Roll(roll), fanAim);
            // Each direction's shots start 100 units out along it and fly halfway between it and
            // the fan's centre aim.
            const Quorvex::AreaPos from =
                m_areaPos.Translated(Quorvex::RotateByQuaternion(D3DXVECTOR3(0.0f, 0.0f, 100.0f), dir));
            const D3DXQUATERNION orientation = Slerp(dir, fanAim, 0.5f);
            // Colours run from 8 to 11: the row supplies the low bit, and volley plus direction
            // index picks 8 or 10.
            const int colour = (fanRow % 2) + ((fanVolley + i) % 2 != 0 ? 8 : 10);
            // The k shots differ in speed by 0.15 each, and later rows are faster, gaining close
            // to 2 by the last row.
            for (int j = 0; j < k; ++j) FireShot(from, orientation, 0.3f + j * 0.15f + 2.0f * fanRow / m, 1, colour);
        }
        ++fanRow;
        // Rows come 0.1 s apart; after the last row there is a 0.25 s gap and a fresh aim at the
        // target.
        if (fanRow < m) {
            fanTimer += 0.1f;
        } else {
            ++fanVolley;
            fanRow = 0;
            fanTimer += 0.25f;
            fanAim = Aim();
        }
    }
    fanClock += dt;
}

// ---------------------------------------------------------------------------
// WaveArcs and WaveArcsAgain

void Enemy_Toska::FireWaveArcs(float dt) {
    const float c = std::clamp(level, 0.0f, 1.0f);
    const float d = 1.0f - c;
    waveTimer -= dt;
    waveStarted = 1;
    // Volleys come every 0.5 s at level 0 and every 0.25 s at level 1, each holding 10 to 20
    // shots.
    const float interval = d * 0.25f + 0.25f;
    const int n = 10 + static_cast<int>(c * 10.0f);
    while (waveTimer <= 0.0f) {
        const D3DXQUATERNION aim = Aim();
        // A ±5° pitch wobble with a 12-second period in waveClock.
        const float w = 5.0f * kDegree * std::sin(waveClock * kTwoPi / 12.0f);
        // Volleys come in groups of five. volley % 4 marks volleys 2 and 3 of each group, and
        // group parity picks between colours 10/11 and 8/9.
        const bool late = waveVolley % 4 >= 2;
        const int colour = waveGroup % 2 == 0 ? (late ? 11 : 10) : (late ? 9 : 8);
        for (int i = 0; i < n; ++i) {
            // (i + 1)/n shifts the arc, so n = 10 spans −24° to +30°.
            const float yaw = (static_cast<float>(i + 1) / n - 0.5f) * 60.0f * kDegree;
            FireShot(m_areaPos, Then(Pitch(w), Yaw(yaw), aim), 0.5f + c * 0.25f, 1, colour);
        }
        if (++waveVolley >= 5) {
            waveVolley = 0;
            // Groups wrap after ten.
            if (++waveGroup >= 10) waveGroup = 0;
        }
        waveTimer += interval;
    }
    waveClock += dt;
}

void Enemy_Toska::FireSideArcs(float dt) {
    const float c = std::clamp(level, 0.0f, 1.0f);
    waveTimer -= dt;
    waveClock += dt;
    // Capped at 10 emitters.
    const int n = std::min(RoundUpEven(static_cast<int>(c * 6.0f + 4.0f)), 10);
    // The first call arms all n emitters with start delays of 1.2 s apiece, so they open one after
    // another.
    if (!sideStarted) {
        sideStarted = 1;
        for (int i = 0; i < n; ++i) {
            sideEmitters[i].armed = 1;
            sideEmitters[i].timer += i * 1.2f;
        }
    }
    const int m = static_cast<int>(c * 5.0f + 10.0f);
    for (int i = 0; i < n; ++i) {
        SideEmitter& e = sideEmitters[i];
        e.timer -= dt;
        if (!e.started) {
            e.started = 1;
            // Emitters pair up: i = 0 and 1 get k = 1, i = 2 and 3 get k = 3, and so on. Even
            // emitters sit 30k toward −x and odd ones 30k toward +x, both 5k higher, e.g. emitter
            // 3 sits at (+90, 15, 0).
            const float k = static_cast<float>(i - (i % 2) + 1);
            e.offset = D3DXVECTOR3(i % 2 == 0 ? -30.0f * k : 30.0f * k, 5.0f * k, 0.0f);
            e.aim = AimFrom(m_areaPos.Translated(e.offset));
        }
        // Pairs alternate colour: emitters 0–1 use 6, 2–3 use 4, 4–5 use 6 again.
        const int colour = i % 4 < 2 ? 6 : 4;
        while (e.timer <= 0.0f) {
            const Quorvex::AreaPos from = m_areaPos.Translated(e.offset);
            // The aim is refreshed only at the start of each sweep, so a sweep keeps its line
            // while the target moves.
            if (e.shots == 0) e.aim = AimFrom(from);
            // Each sweep has m shots (10 at level 0, 15 at level 1), 0.05 s apart. For m = 10 they
            // tilt from +8° down to −10°, and speed rises by 0.1 per shot.
            const float pitch = (static_cast<float>(e.shots + 1) / m - 0.5f) * -20.0f * kDegree;
            FireShot(from, Then(Pitch(pitch), e.aim), 0.4f + e.shots * 0.1f, 1, colour);
            e.timer += 0.05f;
            if (++e.shots >= m) {
                e.shots = 0;
                ++e.sweeps;
                // A 1.2 s rest follows each sweep, on top of the last 0.05 s step.
                e.timer += 1.2f;
            }
        }
        e.clock += dt;
    }
}

// ---------------------------------------------------------------------------
// Animation

int Enemy_Toska::PlayAnimationSet(int state) {
    // Maps states to clips: 2 and 4 share one, 5 and 7 share another, 3 and 6 have their own, and
    // every other state uses the default clip. Returns −1 when there is no animation controller.
    const char* name = "AnimationSet_toska5nj";
    switch (state) {
    case 2:
    case 4: name = "AnimationSet_toska5lj"; break;
    case 3: name = "AnimationSet_toska5l2j"; break;
    case 5:
    case 7: name = "AnimationSet_toska5rj"; break;
    case 6: name = "AnimationSet_toska5r2j"; break;
    default: break;
    }
    if (!animation) return -1;
    currentSet = PlayAnimationSetOnTrack(animation, 0, name);
    return currentSet;
}

void Enemy_Toska::StartAnimState(int state) {
    // States 2 and 5 start from the controller's current time and head toward 1. States 4 and 7
    // run from the current value back toward 0, and all others run from 0 to 1. Each start resets
    // blend to 0, which times the one-second chain in UpdateAnimation.
    if (state == 2 || state == 5) {
        animStart = animation ? animation->GetTime() : 0.0;
        animTarget = 1.0;
    } else if (state == 4 || state == 7) {
        animStart = animValue;
        animTarget = 0.0;
    } else {
        animStart = 0.0;
        animTarget = 1.0;
    }
    animValue = animStart;
    blend = 0.0f;
    animState = state;
    currentTrack = 0;
    previousTrack = -1;
    PlayAnimationSet(state);
    RestartAnimationTrack0(animation, kTrackSpeed);
}

void Enemy_Toska::UpdateAnimation(float dt) {
    EnsureEnemyAnimation(this, animation);
    // A band of +-40 around the neutral pose, so that the return and
    // neutral states are reached when the boss stops banking.
    const float side = velocity.x;
    // A sideways speed beyond kTurnSpeed starts state 5 (later 6) toward +x or state 2 (later 3)
    // toward −x. Inside the band, a boss in 2/3 or 5/6 switches to its return state 4 or 7, and
    // any other unsettled state goes to 1. The checks skip states already underway, so a state
    // restarts only on a real change.
    if (side > kTurnSpeed) {
        if (animState != 5 && animState != 6) StartAnimState(5);
    } else if (side < -kTurnSpeed) {
        if (animState != 2 && animState != 3) StartAnimState(2);
    } else if (animState == 2 || animState == 3) {
        StartAnimState(4);
    } else if (animState == 5 || animState == 6) {
        StartAnimState(7);
    } else if (animState != 1 && animState != 4 && animState != 7) {
        StartAnimState(1);
    }

    if (animation) animation->SetTrackWeight(0, 1.0f);
    // One second after a start, 2 chains into 3, 5 into 6, and the returns 4 and 7 into 1, each
    // replaying from 0 to 1.
    if (blend >= 0.0f) {
        blend += dt;
        if (blend >= 1.0f) {
            blend = -1.0f;
            int chained = animState;
            if (animState == 2)
                chained = 3;
            else if (animState == 5)
                chained = 6;
            else if (animState == 4 || animState == 7)
                chained = 1;
            if (chained != animState) {
                animState = chained;
                PlayAnimationSet(chained);
                animStart = 0.0;
                animTarget = 1.0;
            }
        }
    }
    // animValue moves at (target − start) per second; e.g. a return that starts at 0.6 falls by
    // 0.6 per second and reaches 0 after one second.
    animValue += (animTarget - animStart) * dt;
    if (!animation) return;
    animation->SetTrackPosition(0, animValue * kTrackSpeed);
    // A zero advance applies the new track position without moving time forward.
    animation->AdvanceTime(0.0, nullptr);
}
