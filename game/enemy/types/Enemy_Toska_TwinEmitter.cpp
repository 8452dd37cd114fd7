// The first spell attack, 双符「ツインエミッター」: two emitters and their
// volleys.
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

void Enemy_Toska::StepSpell1(float dt) {
    if (!StepHead()) return;
    if (!spell1Started) {
        spell1Started = 1;
        // The two emitter records are created on the spell's first frame.
        PrepareSpell1();
    }
    if (PatternsActive()) {
        for (size_t i = 0; i < spell1Emitters.size(); ++i)
            UpdateSpell1Shot(spell1Emitters[i], static_cast<int>(i), dt);
        FireSpell1(dt);
    }
    phaseClock += dt;
}

void Enemy_Toska::PrepareSpell1() { spell1Emitters.assign(2, Spell1Emitter()); }

void Enemy_Toska::UpdateSpell1Shot(Spell1Emitter& rec, int index, float dt) {
    const float c = std::clamp(level, 0.0f, 1.0f);
    // The timer drops before the start check, so the first volley comes 0.05 s minus this frame's
    // dt after the start.
    rec.timer -= dt;
    if (!rec.started) {
        rec.position = m_areaPos;
        rec.aim = Aim();
        rec.timer += 0.05f;
        rec.started = 1;
    }
    // Emitter 0 sits 100 left of the boss and emitter 1 sits 100 right; both follow the boss and
    // re-aim every frame.
    rec.position = m_areaPos.Translated(D3DXVECTOR3(index * 200.0f - 100.0f, 0.0f, 0.0f));
    rec.aim = Aim();
    // s swings between 0 and 1 over 10 s of the record's clock, turning the two emitters up to 15°
    // in mirrored directions.
    const float s = 0.5f + 0.5f * std::sin(rec.clock * kTwoPi / 10.0f);
    const D3DXQUATERNION sway = Yaw((index == 0 ? -1.0f : 1.0f) * s * 15.0f * kDegree);
    // columns is 4 at every level (3 or 4, rounded up to even); rows is 2, or 4 from level 2/3 up.
    const int columns = RoundUpEven(static_cast<int>(c * 1.5f + 3.0f));
    const int rows = RoundUpEven(static_cast<int>(c * 1.5f + 2.0f));
    while (rec.timer <= 0.0f) {
        for (int i = 0; i < columns; ++i) {
            // With 4 columns the yaws are ±6.7° and ±20°. 2 rows give pitches of ±5°; 4 rows give
            // ±3.3° and ±10°.
            const float yaw = (static_cast<float>(i) / std::max(columns - 1, 1) - 0.5f) * columns * 10.0f * kDegree;
            for (int j = 0; j < rows; ++j) {
                const float pitch = (static_cast<float>(j) / std::max(rows - 1, 1) - 0.5f) * rows * 5.0f * kDegree;
                FireShot(rec.position, Then(Then(Yaw(yaw), Pitch(pitch)), sway, rec.aim), 1.5f, 0,
                         index == 0 ? 11 : 10);
            }
        }
        ++rec.counter;
        rec.timer += 0.1f;
    }
    rec.clock += dt;
}

void Enemy_Toska::FireSpell1(float dt) {
    if (phaseClock < 5.0f) return;
    const float c = std::clamp(level, 0.0f, 1.0f);
    spell1Timer -= dt;
    // n is 1 below level 0.4 and 3 from there up. With n = 1, the single direction sits 0.5° off
    // the aim in both yaw and pitch.
    const int n = RoundUpOdd(static_cast<int>(c * 2.5f + 1.0f));
    const int bursts = static_cast<int>(c * 2.5f + 2.0f);
    while (spell1Timer <= 0.0f) {
        const D3DXQUATERNION aim = Aim();
        for (int i = 0; i < n; ++i) {
            const float yaw = (static_cast<float>(i) / std::max(n - 1, 1) - 0.5f) * n * kDegree;
            for (int j = 0; j < n; ++j) {
                const float pitch = (static_cast<float>(j) / std::max(n - 1, 1) - 0.5f) * n * kDegree;
                const D3DXQUATERNION q = Then(Yaw(yaw), Pitch(pitch), aim);
                for (int s = 0; s < 3; ++s) FireShot(m_areaPos, q, 1.0f + 0.2f * s, 1, (i + j) % 2 == 0 ? 4 : 8);
            }
        }
        // Burst b has b + 3 volleys 0.1 s apart and ends with a further 0.5 s. After the last
        // burst comes a further 2 s, and then burst 0 again. At level 0 that is 3 volleys, 0.6 s,
        // 4 volleys, 2.1 s.
        if (++spell1Volley >= spell1Burst + 3) {
            spell1Volley = 0;
            if (++spell1Burst < bursts) {
                spell1Timer += 0.5f;
            } else {
                spell1Burst = 0;
                spell1Timer += 2.0f;
            }
        }
        spell1Timer += 0.1f;
    }
    spell1Clock += dt;
}
