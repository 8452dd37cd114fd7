// The second spell attack, 輪符「ニジュウリング」: its ring and its bursts.
#include "game/enemy/types/Enemy_Toska.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Utility.h"
#include "game/enemy/AttackParam.h"
#include "game/enemy/EnemyGenerator_Derive.h"
#include "game/enemy/types/EnemyTypeCommon.h"
#include "game/enemy/types/Enemy_Toska_Shots.h"
#include "game/player/Player.h"
#include "game/player/weapons/Bullet_AimmingLaser.h"
#include "game/player/weapons/Bullet_Razer.h"
#include "game/state/Environment2.h"

using namespace ToskaShots;

// Refills the list with kShots (50) default records, so every slot is free (inUse 0) again.
void Enemy_Toska::ShotParam_Nijuu::Reset() {
    started = 0;
    clock = 0.0f;
    timer = 0.0f;
    counter = 0;
    extra = 0;
    shots.assign(kShots, Spell2Shot());
    placeTimer = 0.0f;
    placeCounter = 0;
}

void Enemy_Toska::StepSpell2(float dt) {
    if (!StepHead()) return;
    // On the spell's first frame phaseClock restarts at 0, so the 3.5 s wait in FireSpell2Bursts
    // counts from here.
    if (!nijuu.started) {
        nijuu.started = 1;
        phaseClock = 0.0f;
    }
    if (PatternsActive()) {
        FireSpell2Ring(dt);
        FireSpell2Bursts(dt);
    }
    phaseClock += dt;
}

void Enemy_Toska::FireSpell2Ring(float dt) {
    static const int kArmColours[4] = {8, 10, 9, 11};
    const float c = std::clamp(level, 0.0f, 1.0f);
    // m shots per arm position, at pitches 5° + p·10°/m: 3 at level 0 (5°, 8.3°, 11.7°), 4 from
    // level 2/3 up, so at most 4·11·4 = 176 shots a ring.
    const int m = static_cast<int>(c * 1.5f + 3.0f);
    constexpr int kPerArm = 11;  // int(67.5 / 6)
    nijuu.timer -= dt;
    // The timer starts at 0, so the first ring fires on the first call; after that it fires one
    // ring a second, more than one if a long dt must be caught up.
    while (nijuu.timer <= 0.0f) {
        const D3DXQUATERNION aim = Aim();
        for (int k = 0; k < 4; ++k) {
            for (int j = 0; j < kPerArm; ++j) {
                // Four arms 90° apart, each spanning 67.5° in 11 steps; the whole ring turns 72°
                // per second of nijuu.clock.
                const float ring = (k * 90.0f + j * 67.5f / kPerArm + nijuu.clock * 72.0f) * kDegree;
                const float speed = (1.0f - 2.0f * std::fabs(static_cast<float>(j) / kPerArm - 0.5f)) * 0.15f + 0.6f;
                for (int p = 0; p < m; ++p) {
                    const float pitch = (5.0f + p * 10.0f / m) * kDegree;
                    FireShot(m_areaPos, Then(Pitch(pitch), Roll(ring), aim), speed, 0, kArmColours[k % 4]);
                }
            }
        }
        ++nijuu.counter;
        nijuu.timer += 1.0f;
    }
    nijuu.clock += dt;
}

void Enemy_Toska::FireSpell2Bursts(float dt) {
    if (phaseClock < 3.5f) return;
    const float c = std::clamp(level, 0.0f, 1.0f);
    const float d = 1.0f - c;
    // Level 0 gives 10 positions per ring, 3 rings, one placement every 0.02 s and a 1.2 s rest
    // after a set; level 1 gives 30, 9, 0.01 s and 0.5 s.
    const int n = static_cast<int>(c * 20.0f + 10.0f);
    const int r = static_cast<int>(c * 6.0f + 3.0f);
    const float interval = 0.01f + d * 0.01f;
    const float rest = d * 0.7f + 0.5f;

    nijuu.placeTimer -= dt;
    while (nijuu.placeTimer <= 0.0f) {
        auto slot =
            std::find_if(nijuu.shots.begin(), nijuu.shots.end(), [](const Spell2Shot& s) { return !s.inUse; });
        // With no free slot nothing is placed, but the counter and timer still advance below, so
        // that position is skipped.
        if (slot != nijuu.shots.end()) {
            *slot = Spell2Shot();
            slot->inUse = 1;
            const int counter = nijuu.placeCounter;
            float angle = static_cast<float>(counter % n) / std::max(n - 1, 1) * 360.0f * kDegree;
            if (counter % 2 != 0) angle = -angle;
            // Ring index over r - 1. With n = 10 and r = 3, counters 0–9 sit at radius 150, 10–19
            // at 100 and 20–29 at 50, and counter 30 gives q = 1.5, which ends the set.
            const float q = static_cast<float>(counter / n) / std::max(r - 1, 1);
            const float radius = 150.0f - q * 100.0f;
            slot->offset = D3DXVECTOR3(std::sin(angle) * radius, std::cos(angle) * radius, 0.0f);
            slot->ringShare = q;
            if (q > 1.0f) {
                nijuu.placeCounter = 0;
                nijuu.placeTimer += rest;
            }
        }
        ++nijuu.placeCounter;
        nijuu.placeTimer += interval;
    }

    if (!target) return;
    const int s = RoundUpOdd(static_cast<int>(c * 1.5f + 1.0f));
    const int volleys = static_cast<int>(c * 2.5f + 1.0f);
    const D3DXVECTOR3 drift = generator ? generator->GetCenterMotion() : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    for (Spell2Shot& rec : nijuu.shots) {
        if (!rec.inUse) continue;
        // On first use a record fixes its spot off the boss, aims at the player from there and
        // waits 0.05 s.
        if (!rec.started) {
            rec.position = m_areaPos.Translated(rec.offset);
            rec.aim = AimFrom(rec.position);
            rec.timer += 0.05f;
            rec.started = 1;
        }
        rec.position.Add(drift);
        rec.timer -= dt;
        bool freed = false;
        while (rec.timer <= 0.0f) {
            const float e = (2.0f * Quorvex::RandomFloat() - 1.0f) * 30.0f * kDegree;
            // A half-turn with a random roll within ±30°, blended toward the player by ringShare:
            // the outer ring (0) fires the half-turn, the innermost (1) fires straight at the
            // player.
            const D3DXQUATERNION q = Slerp(Then(Yaw(D3DX_PI), Roll(e)), rec.aim, rec.ringShare);
            for (int i = 0; i < s; ++i) FireShot(rec.position, q, 1.5f + c * 0.4f, 1, rec.volleys % 2 == 0 ? 6 : 3);
            ++rec.volleys;
            rec.timer += 0.1f;
            // After 1 to 3 volleys (by level) the record goes back to its default, which frees the
            // slot; its clock is then left alone.
            if (rec.volleys >= volleys) {
                rec = Spell2Shot();
                freed = true;
                break;
            }
        }
        if (!freed) rec.clock += dt;
    }
}
