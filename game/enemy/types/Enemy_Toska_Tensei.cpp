// The last spell attack, 転符「テンセイ」: its shots and the emitters that turn
// the shots they track toward the player.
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

// Only a shot that has not yet returned gets its callback cleared; a returned one may be owned by
// another pattern and is not touched. In both cases the entry's counted reference is released.
void Enemy_Toska::Spell5Emitter::DropAll() {
    for (TrackedShot& entry : tracked) {
        if (!entry.shot) continue;
        if (!*entry.returned) entry.shot->returnCallback.clear();
        entry.shot->Release();
        entry.shot = nullptr;
    }
    tracked.clear();
}

// Clearing emitters destroys them, and each emitter's destructor drops its tracked shots.
void Enemy_Toska::ShotParam_Tensei::Reset() {
    std::fill(std::begin(scalars), std::end(scalars), 0);
    shots.assign(kShots, Spell5Shot());
    emitters.clear();
}

void Enemy_Toska::StepSpell5(float dt) {
    if (!StepHead()) return;
    // The shots wait for PatternsActive. The emitters below run every frame and check the target
    // and the opening pause themselves.
    if (PatternsActive())
        for (size_t i = 0; i < tensei.shots.size(); ++i) UpdateSpell5Shot(tensei.shots[i], static_cast<int>(i), dt);
    if (tensei.emitters.empty()) AddSpell5Emitter();
    for (size_t i = 0; i < tensei.emitters.size(); ++i)
        UpdateSpell5Emitter(*tensei.emitters[i], static_cast<int>(i), dt);
    phaseClock += dt;
}

void Enemy_Toska::UpdateSpell5Shot(Spell5Shot& rec, int index, float dt) {
    static const int kOdd[4] = {8, 10, 9, 11};
    static const int kEven[4] = {10, 8, 11, 9};
    const float c = std::clamp(level, 0.0f, 1.0f);
    const bool odd = index % 2 != 0;
    if (!rec.started) {
        rec.started = 1;
        // Odd records start 0.1 s late, so odd and even volleys alternate within each 0.2 s
        // period.
        if (odd) rec.timer += 0.1f;
    }
    rec.timer -= dt;
    while (rec.timer <= 0.0f) {
        const float p = Quorvex::DirectionToAngles(GetTargetPosition() - GetWorldPosition()).x;
        // t runs 0, 0.1 … 0.9 as counter cycles. This sweeps the pitch from -10° to +8° around the
        // x angle toward the target, and the turn 0–18° off the half-turn, mirrored for odd
        // records. The sweep repeats every 2 s.
        const float t = rec.counter / 10.0f;
        const D3DXQUATERNION turn = Yaw(D3DX_PI + (odd ? -t : t) * 20.0f * kDegree);
        for (int s = 0; s < 5; ++s) {
            // The five shots have yaws of +12°, +4°, -4°, -12° and -20°.
            const float yaw = -((s + 1) / 5.0f - 0.5f) * 40.0f * kDegree;
            FireShot(m_areaPos, Then(Pitch(p + (t - 0.5f) * 20.0f * kDegree), Yaw(yaw), turn), 1.2f + c * 0.4f, 1,
                     odd ? kOdd[s % 4] : kEven[s % 4]);
        }
        if (++rec.counter >= 10) {
            rec.counter = 0;
            if (++rec.overflow >= 10000) rec.overflow = 0;
        }
        rec.timer += 0.2f;
    }
    rec.clock += dt;
}

void Enemy_Toska::AddSpell5Emitter() { tensei.emitters.push_back(std::make_unique<Spell5Emitter>()); }

void Enemy_Toska::UpdateSpell5Emitter(Spell5Emitter& rec, int index, float dt) {
    // Without a target nothing happens here, not even the aging and turning of tracked shots.
    if (!target) return;
    const float c = std::clamp(level, 0.0f, 1.0f);
    const bool odd = index % 2 != 0;
    if (phaseClock >= kOpeningPause) {
        if (!rec.started) {
            rec.started = 1;
            rec.timer += index * 0.1f;
        }
        rec.timer -= dt;
        while (rec.timer <= 0.0f) {
            // Index 0 gives a = -120°. Each shot is pitched -90° and then rolled by a.
            const float a = (index / 16.0f - 0.5f) * 240.0f * kDegree;
            // 3 shots a volley, 4 from level 2/3 up, at speeds 0.25 + j·0.125 (odd emitters 0.125
            // faster). There is one volley every 1.6 s.
            const int count = static_cast<int>(c * 1.5f + 3.0f);
            for (int j = 0; j < count; ++j) {
                Bullet_Razer* shot = nullptr;
                FireShot(m_areaPos, Then(Pitch(-90.0f * kDegree), Roll(a)),
                         0.25f + j * 0.125f + (odd ? 0.125f : 0.0f), 1, odd ? 3 : 6, &shot);
                // FireShot can leave shot null, and nothing is tracked then.
                if (!shot) continue;
                TrackedShot entry;
                entry.shot = shot;
                entry.returned = std::make_shared<bool>(false);
                std::shared_ptr<bool> flag = entry.returned;
                // The flag is shared, so it stays valid whichever of the entry and the callback
                // goes first.
                shot->returnCallback = [flag](Bullet_Razer*) { *flag = true; };
                rec.tracked.push_back(entry);
            }
            Wrap(rec.counter, rec.overflow, 10000);
            rec.timer += 1.6f;
        }
        rec.clock += dt;
    }

    // Shots old enough turn toward the player and keep their speed.
    for (size_t i = 0; i < rec.tracked.size();) {
        TrackedShot& entry = rec.tracked[i];
        // An entry is settled at 0.8 s of age, or as soon as its shot went back to its pool. A
        // live shot loses the callback and is aimed at the target, keeping its current speed; a
        // returned one is left untouched. The reference is released either way, and i stays put
        // after the erase.
        if (entry.age >= 0.8f || *entry.returned) {
            Bullet_Razer* shot = entry.shot;
            if (!*entry.returned) {
                shot->returnCallback.clear();
                const D3DXQUATERNION turn = MakeAimQuaternion(shot->GetAreaPos(), target->GetAreaPos());
                shot->SetOrientation(turn);
                const float speed = D3DXVec3Length(&shot->GetVelocity());
                shot->SetVelocity(Quorvex::RotateByQuaternion(D3DXVECTOR3(0.0f, 0.0f, speed), turn));
            }
            shot->Release();
            rec.tracked.erase(rec.tracked.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        entry.age += dt;
        ++i;
    }
}
