/*
 * Runs the stage boss as a table-driven phase machine on PhaseBoss. Phases lists each phase's
 * movement, step, time limit, life, spell title and successor; BeginPhase sets a phase up and
 * resets the three shot states, EndPhase closes only phases with a step, and Update runs the
 * current phase frame, keeps the aura, turns the boss toward the target and counts the hit guard
 * down. Each phase step drives two or three fire steps, each with its own ShotParam1; most wait
 * until the state's clock passes a start time, then catch the timer up in a while loop, firing one
 * pattern per interval.
 */
#include "game/enemy/types/Enemy_Pentra.h"

#include <algorithm>
#include <cmath>

#include <boost/bind/bind.hpp>

#include "engine/core/Utility.h"
#include "game/enemy/AttackParam_Laser.h"
#include "game/enemy/EnemyGenerator_Derive.h"
#include "game/enemy/types/EnemyTypeCommon.h"
#include "game/player/weapons/Bullet_Ring.h"
#include "game/state/Environment2.h"

using boost::placeholders::_1;

namespace {

using Quorvex::kTwoPi;
using Quorvex::kDegree;
// Colour types whose atlas cells the spell shots show: column 1 row 1 and
// column 2 row 1.
constexpr int kCellBlue = 3;
constexpr int kCellRain = 6;

const wchar_t* const kPentraFirstSpellTitle = L"雨符「レイクサイドレイン」";
const wchar_t* const kPentraSecondSpellTitle = L"光符「セブンスレイ」";

using Quorvex::Clamp01;
// A fresh value in [-1, 1).
float Signed() { return 2.0f * BossRandom() - 1.0f; }
// Raised to the next odd number when even.
int Odd(int n) { return n % 2 == 0 ? n + 1 : n; }

}  // namespace

Enemy_Pentra::Enemy_Pentra(Quorvex::ObjectManager* objectManager, Quorvex::IAreaManager* areaManager,
                           const Quorvex::AreaPos& position, EnemyGenerator_Derive* generator_,
                           EnemyListSet* /*listSet*/)
    : PhaseBoss(objectManager, areaManager, position, generator_) {}

Enemy_Pentra::~Enemy_Pentra() = default;

int Enemy_Pentra::Initialize(int param) {
    return InitializeMeshEnemy(this, param, "Mesh_Pentra", L"EnemyFighter", kScore);
}

void Enemy_Pentra::Launch(const Quorvex::AreaPos& start, const D3DXQUATERNION& orientation,
                          Quorvex::ObjectManager* objectManager) {
    // Launches on path mode 2 with the launch life; the last vector is passed straight to
    // EnemyEx::Launch.
    EnemyEx::Launch(orientation, objectManager, start, MoveModePath2, kLaunchLife,
                    D3DXVECTOR3(314.0f, 314.0f, 471.0f));
    // Launch resets only states A and B; BeginPhase later resets all three.
    hitGuard = 0.0f;
    shotStateA.Reset(level);
    shotStateB.Reset(level);
    EnterFirstPhase(start);
}

// ---------------------------------------------------------------------------
// Phase machine

std::span<const BossPhase<Enemy_Pentra>> Enemy_Pentra::Phases() {
    using namespace PentraPhase;
    // One static table for the class; Entry and Hover have no step, so EndPhase ignores them, and
    // FlyOff has no row and is set up in BeginPhase's switch.
    static const BossPhase<Enemy_Pentra> kPhases[] = {
        {.phase = Entry, .next = Hover},
        {.phase = Hover, .move = &EnemyEx::NextPosNear},
        // The fight opens with what is left of the launch life.
        {.phase = Fight,
         .move = &EnemyEx::NextPosNear,
         .step = &Enemy_Pentra::RunPhaseA,
         .limit = 90.0f,
         .explosion = 40.0f,
         .next = LakesideRain},
        {.phase = LakesideRain,
         .move = &EnemyEx::NextPosTargetDir,
         .step = &Enemy_Pentra::RunFirstSpell,
         .limit = 120.0f,
         .spellTitle = kPentraFirstSpellTitle,
         .life = kSpellLife,
         .closesSpell = true,
         .explosion = 60.0f,
         .next = PatternPair},
        {.phase = PatternPair,
         .move = &EnemyEx::NextPosNear,
         .step = &Enemy_Pentra::RunPatternPair,
         .limit = 90.0f,
         .life = kLaunchLife,
         .explosion = 40.0f,
         .next = SeventhRay},
        {.phase = SeventhRay,
         .move = &EnemyEx::NextPosNear,
         .step = &Enemy_Pentra::RunSecondSpell,
         .limit = 120.0f,
         .spellTitle = kPentraSecondSpellTitle,
         .life = kSpellLife,
         .closesSpell = true,
         .explosion = 60.0f,
         .next = Hover,
         .movesStageOn = true},
    };
    return kPhases;
}

void Enemy_Pentra::BeginPhase(int n) {
    EnterPhase(n);
    boost::function<NextPos(MoveParam*)> next;
    switch (n) {
    case PentraPhase::Entry: SetEntryPath(boost::bind(&Enemy_Pentra::NextPhase, this, _1)); break;
    case PentraPhase::FlyOff:
        SetBossFlyOffPath(this, D3DXVECTOR3(200.0f, 200.0f, 1200.0f), D3DXVECTOR3(-400.0f, 0.0f, 2000.0f), 500.0f);
        break;
    default: BeginBossPhase(this, FindPhase(n), "spellPentra", next, phaseCallback); break;
    }

    // Clearing attacks and resetting every shot state to the boss level keeps patterns from
    // carrying over between phases.
    ClearAttacks();
    shotStateA.Reset(level);
    shotStateB.Reset(level);
    shotStateC.Reset(level);
    // hitGuard restarts at 1.5 on each phase change and Update counts it down to 0.
    hitGuard = kHitGuard;
    SettleBossPhase(this, 1.0f, next);
}

void Enemy_Pentra::EndPhase() {
    const BossPhase<Enemy_Pentra>* row = CurrentPhase();
    // Only a fight phase ends.
    if (!row || !row->step) return;
    // After the last spell the boss hovers again, so it gets the launch life back.
    if (row->movesStageOn) RefillLife(kLaunchLife);
    EndPhaseByRow();
}

void Enemy_Pentra::Update(float dt) {
    // Position before the frame, so the aura sees this frame's movement.
    const Quorvex::AreaPos before = m_areaPos;
    RunPhaseFrame(dt);
    UpdateAuraSince(dt, before, aura);
    // Always faces the player.
    if (target) m_orientation = MakeAimQuaternion(GetWorldPosition(), GetTargetPosition());
    hitGuard = std::max(hitGuard - dt, 0.0f);
}

// ---------------------------------------------------------------------------
// Phase steps

void Enemy_Pentra::RunPhaseA(float dt) {
    BossSweepPattern(this, false, dt, shotStateA);
    FireRingBursts(dt, shotStateB);
}

void Enemy_Pentra::RunFirstSpell(float dt) {
    FireRainRings(dt, shotStateA);
    FireRainCurtain(dt, shotStateB);
    FireSpellAimed(dt, shotStateC);
}

void Enemy_Pentra::RunPatternPair(float dt) {
    FireRazerWalls(dt, shotStateA);
    FireRazerFan(dt, shotStateB);
}

void Enemy_Pentra::RunSecondSpell(float dt) {
    FireSecondSpellLasers(dt, shotStateA);
    FireSecondSpellVolley(dt, shotStateB);
}

// ---------------------------------------------------------------------------
// Fire steps

void Enemy_Pentra::FireRingBursts(float dt, EnemyEx::ShotParam1& s) {
    if (!target) return;
    const float inv = Clamp01(1.0f - s.level);
    // Out of range means no ring and no countdown; the two distances move with level, 350 and 1500
    // at level 0, 50 and 2000 at level 1.
    if (CheckAttackRange(GetTargetPosition(), m_orientation, GetWorldPosition(), 50.0f + 300.0f * inv,
                         2000.0f - 500.0f * inv, kFireConeAngle, kFireViewAngle) != 0)
        return;
    s.rest = std::max(s.rest - dt, 0.0f);
    s.timer = std::max(s.timer - dt, 0.0f);
    const float L = Clamp01(s.level);
    // Level 0 gives a ring every 0.15 s, bursts of 10 and a 2 s pause; level 1 gives 0.05 s, 30
    // and 0.5 s.
    const float step = 0.15f - 0.1f * L;
    const int n = static_cast<int>(20.0f * L + 10.0f);
    const float pause = 2.0f - 1.5f * L;
    // At most one ring per frame, fired only once both rest and timer have run down to zero.
    if (s.rest == 0.0f && s.timer == 0.0f) {
        // Random yaw and pitch of up to ±2.5 degrees around the aim at the target.
        const float yaw = (BossRandom() - 0.5f) * 5.0f * kDegree;
        const float pitch = (BossRandom() - 0.5f) * 5.0f * kDegree;
        const D3DXQUATERNION facing = BossTurn(MakeAimQuaternion(GetWorldPosition(), GetTargetPosition()),
                                               Quorvex::YawPitchRollQuaternion(yaw, pitch, 0.0f));
        Quorvex::FactoryAdapter* pool = generator ? generator->GetPool(EnemyGenerator_Derive::PoolRing) : nullptr;
        if (pool) {
            Bullet_Ring::SetParam record =
                Bullet_Ring::MakeParam(m_areaPos, facing, this, GetTargetVelocity(), level, GetObjectManager(), 1.0f);
            if (Quorvex::IFactoryProduct* shot = pool->AcquireProduct(&record)) {
                if (auto* ring = dynamic_cast<Bullet_Ring*>(shot)) ring->ResetSpriteUV();
                shot->Release();
            }
        }
        s.counter += 1;
        if (s.counter >= n) {
            s.counter = 0;
            s.rest = pause;
        }
        s.timer += step;
    }
    s.clock += dt;
}

void Enemy_Pentra::FireRainRings(float dt, EnemyEx::ShotParam1& s) {
    if (!target) return;
    const float L = Clamp01(s.level);
    // Level 0 gives shape {2, 1, 0.15}, level 1 gives {5, 4, 0.05}.
    const RainRingShape shape{static_cast<int>(3.0f * L + 2.0f), static_cast<int>(3.0f * L + 1.0f), 0.15f - 0.1f * L};
    BossRainRings(this, dt, s, heldBullets, shape);
    s.clock += dt;
}

void Enemy_Pentra::FireRainCurtain(float dt, EnemyEx::ShotParam1& s) {
    if (!target) return;
    // Starts after 1 s; the while loop may fire several drops in one frame, since the interval
    // (0.01 to 0.02) can be shorter than a frame.
    if (s.clock >= 1.0f) {
        s.timer -= dt;
        const float interval = 0.01f + 0.01f * Clamp01(1.0f - s.level);
        const float speed = 1.0f + 0.5f * s.level;
        while (s.timer < 0.0f) {
            const float s1 = Signed();
            const float s2 = Signed();
            // Mostly along −z, with x tilted within ±0.125 and y within (−0.25, 0] before
            // normalising.
            D3DXVECTOR3 direction(0.125f * s1, -0.125f * s2 - 0.125f, -1.0f);
            D3DXVec3Normalize(&direction, &direction);
            // Drops start in a box around the boss: x ±300, y 60 to 140, z −150 to 250.
            const float x = 300.0f * Signed();
            const float y = 100.0f + 40.0f * Signed();
            const float z = 50.0f + 200.0f * Signed();
            BossFireRazer(this, m_areaPos.Translated(D3DXVECTOR3(x, y, z)),
                          Quorvex::YawPitchRollQuaternion(direction), speed, kCellRain);
            s.timer += interval;
        }
    }
    s.clock += dt;
}

void Enemy_Pentra::FireRazerWalls(float dt, EnemyEx::ShotParam1& s) {
    if (!target) return;
    if (s.clock >= 3.0f) {
        s.timer -= dt;
        const float L = Clamp01(s.level);
        while (s.timer < 0.0f) {
            // Forced even so the wall splits into two equal halves, e.g. level 0.5 gives 11,
            // raised to 12.
            int n = static_cast<int>(6.0f * L + 8.0f);
            if (n % 2 != 0) ++n;
            // Wall height w swings between −100 and 200 over 12 s; the spread swings between 0.075
            // and 0.225 over 6 s.
            const float w = std::sin(s.clock / 12.0f * kTwoPi) * 150.0f + 50.0f;
            const float spread = std::sin(s.clock / 6.0f * kTwoPi) * 0.075f + 0.15f;
            // Two walls mirrored in y.
            for (const float e : {1.0f, -1.0f}) {
                for (int j = 0; j < n; ++j) {
                    const float f = static_cast<float>(j) / n;
                    // x runs from −400 up to 400 − 800/n along the wall.
                    const D3DXVECTOR3 offset(800.0f * f - 400.0f, (w * f - w * 0.5f) * e, -50.0f * f - 25.0f);
                    // The first half leans to +x in colour 1, the second half to −x in colour 2.
                    const bool secondHalf = j >= n / 2;
                    D3DXVECTOR3 direction(secondHalf ? -spread : spread, 0.0f, -1.0f);
                    D3DXVec3Normalize(&direction, &direction);
                    BossFireRazer(this, m_areaPos.Translated(offset), Quorvex::YawPitchRollQuaternion(direction),
                                  1.0f, secondHalf ? 2 : 1);
                }
            }
            s.timer += 0.06f;
        }
    }
    s.clock += dt;
}

void Enemy_Pentra::FireSwayFan(int n, float step, float sweep, bool colourByIndex) {
    // Integer division is exact because n is odd, e.g. n 5 gives first = −2·step, centring the
    // fan.
    const float first = -(n - 1) / 2 * step;
    for (int i = 0; i < n; ++i) {
        // Pitch toward the target is read again for each shot.
        const float p = BossPitchToTarget(this);
        // Alternating ±1 degree tilt, plus a ±0.5 degree jitter in yaw and pitch.
        const float e = i % 2 != 0 ? 0.01745329f : -0.01745329f;
        const float s1 = Signed();
        const float s2 = Signed();
        BossFireRazer(this, m_areaPos,
                      Quorvex::YawPitchRollQuaternion(D3DX_PI + first + i * step + sweep + 0.0087266f * s2,
                                                      p + e + 0.0087266f * s1, 0.0f),
                      1.0f, colourByIndex ? i + 1 : kCellBlue);
    }
}

void Enemy_Pentra::FireSpellAimed(float dt, EnemyEx::ShotParam1& s) {
    if (!target) return;
    if (s.clock >= 1.0f) {
        s.timer -= dt;
        // Three shots at level 0, five at level 1, spread over 30 degrees in all.
        const int n = Odd(static_cast<int>(2.5f * Clamp01(s.level) + 3.0f));
        const float step = 0.5235988f / n;
        // The fan sways ±1.5 steps over a 3 s period.
        const float sweep = 1.5f * step * std::sin(s.clock * kTwoPi / 3.0f);
        while (s.timer < 0.0f) {
            FireSwayFan(n, step, sweep, false);
            s.timer += 0.06f;
        }
    }
    s.clock += dt;
}

void Enemy_Pentra::FireRazerFan(float dt, EnemyEx::ShotParam1& s) {
    if (!target) return;
    if (s.clock >= 4.0f) {
        s.timer -= dt;
        // Starts after 4 s; one fan of a 10-degree total width every 0.1 s (level 1) to 0.3 s
        // (level 0).
        const float interval = 0.1f + 0.2f * Clamp01(1.0f - s.level);
        const int n = Odd(static_cast<int>(2.5f * Clamp01(s.level) + 3.0f));
        const float step = 0.17453294f / n;
        const float first = -(n - 1) / 2 * step;
        while (s.timer < 0.0f) {
            const float p = BossPitchToTarget(this);
            for (int i = 0; i < n; ++i) {
                const float e = i % 2 != 0 ? 0.02617994f : -0.02617994f;
                BossFireRazer(this, m_areaPos,
                              Quorvex::YawPitchRollQuaternion(D3DX_PI + first + i * step, p + e, 0.0f), 0.8f,
                              kCellBlue);
            }
            s.timer += interval;
        }
    }
    s.clock += dt;
}

void Enemy_Pentra::FireSecondSpellLasers(float dt, EnemyEx::ShotParam1& s) {
    if (!target) return;
    // laserCount limits the row to one per boss, even over repeated phases.
    if (s.clock >= 1.0f && laserCount == 0) {
        for (int i = 0; i < 7; ++i) {
            auto* laser = new AttackParam_Laser(this);
            laser->Start();
            laser->followOwner = 1;
            laser->aim = Quorvex::YawPitchRollQuaternion(D3DX_PI, 0.0f, 0.0f);
            laser->origin = m_areaPos;
            // Offsets step by 100 from −350 to 250 along x.
            laser->offset = D3DXVECTOR3(i * 700.0f / 7.0f - 350.0f, 0.0f, 0.0f);
            laser->aimed = 0;
            laser->fireTime = 5.0f;
            laser->tailTime = 3.0f;
            laser->warnTime = 1.6f;
            laser->colour = i + 1;
            attacks.insert(laser);
        }
        laserCount += 1;
    }
    s.clock += dt;
}

void Enemy_Pentra::FireSecondSpellVolley(float dt, EnemyEx::ShotParam1& s) {
    if (!target) return;
    if (s.clock >= 3.0f) {
        s.timer -= dt;
        // Five shots at level 0, seven at level 1, over 45 degrees in all.
        const int n = Odd(static_cast<int>(2.5f * Clamp01(s.level) + 4.0f));
        const float step = 0.7853982f / n;
        // Sawtooth sway from −0.5 to 2.5 steps, restarting every 3 s.
        const float sweep = (std::fmod(s.clock, 3.0f) - 0.5f) * step;
        while (s.timer < 0.0f) {
            FireSwayFan(n, step, sweep, true);
            s.timer += 0.1f;
        }
    }
    s.clock += dt;
}
