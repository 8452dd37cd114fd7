// The third spell attack, 光符「ヴェルクサン」: orbs that fire as they turn (the
// fourth spell keeps its own set) and a fan of lasers.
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

void Enemy_Toska::ShotParam_VelkSan::Reset() {
    flag = 0;
    clock = 0.0f;
    timer = 0.0f;
    counter = 0;
    overflow = 0;
    // Refills the set with kOrbs (10) default orb records.
    orbs.assign(kOrbs, OrbRecord());
}

// Shared by spells 3 and 4, each passing its own record set and fire step. Unlike StepSpell2, it
// does not restart phaseClock.
void Enemy_Toska::StepOrbSpell(ShotParam_VelkSan& spell, void (Enemy_Toska::*fire)(float), float dt) {
    if (!StepHead()) return;
    if (PatternsActive()) {
        for (size_t i = 0; i < spell.orbs.size(); ++i) UpdateOrb(spell.orbs[i], static_cast<int>(i), dt);
        (this->*fire)(dt);
    }
    phaseClock += dt;
}

void Enemy_Toska::StepSpell3(float dt) { StepOrbSpell(velkSan, &Enemy_Toska::FireLaserFan, dt); }

void Enemy_Toska::UpdateOrb(OrbRecord& orb, int index, float dt) {
    const float c = std::clamp(level, 0.0f, 1.0f);
    orb.timer -= dt;
    if (!orb.started) {
        orb.started = 1;
        // The timer drops before this check, so the first volley comes 0.05 s minus one frame's dt
        // after the start.
        orb.timer += 0.05f;
    }
    const bool odd = index % 2 != 0;
    const int n = static_cast<int>(c * 3.0f + 1.0f);
    while (orb.timer <= 0.0f) {
        // The fire point circles the boss at radius 100 in the y–z plane, at 4 turns per second of
        // the orb's clock, with odd orbs going the other way. That circle is then tilted ±40°
        // about z.
        const float a = orb.clock * kTwoPi * 4.0f;
        D3DXVECTOR3 offset = odd ? D3DXVECTOR3(0.0f, 100.0f * std::sin(a), 100.0f * std::cos(a))
                                 : D3DXVECTOR3(0.0f, 100.0f * std::sin(-a), 100.0f * std::cos(-a));
        Quorvex::RotateZ(offset, (odd ? 40.0f : -40.0f) * kDegree);
        const Quorvex::AreaPos point = m_areaPos.Translated(offset);
        const D3DXQUATERNION outward = MakeAimQuaternion(m_areaPos, point);
        const bool late = orb.counter % 4 >= 2;
        // The colour changes every two volleys.
        const int colour = odd ? (late ? 9 : 8) : (late ? 11 : 10);
        for (int i = 0; i < n; ++i) {
            // There are 1 to 4 shots; n = 4 gives yaws of -3°, 0°, 3° and 6°. Each shot is turned
            // half around and moved only 5% toward the outward direction.
            const float yaw = (static_cast<float>(i + 1) / n - 0.5f) * n * 3.0f * kDegree;
            const D3DXQUATERNION q = Slerp(Then(Yaw(yaw), Yaw(D3DX_PI)), outward, 0.05f);
            FireShot(point, q, 0.75f + c * 0.5f, 1, colour);
        }
        if (++orb.counter >= 1000) {
            orb.counter = 0;
            if (++orb.overflow >= 1000) orb.overflow = 0;
        }
        orb.timer += 0.1f;
    }
    orb.clock += dt;
}

void Enemy_Toska::FireLaserFan(float dt) {
    const float c = std::clamp(level, 0.0f, 1.0f);
    const float d = 1.0f - c;
    // Each fan has 3 lasers at level 0, rising to 13 at level 1.
    const int n = static_cast<int>(c * 10.0f + 3.0f);
    Quorvex::FactoryAdapter* pool = generator ? generator->GetPool(EnemyGenerator_Derive::PoolAimmingLaser) : nullptr;
    velkSan.timer -= dt;
    while (velkSan.timer <= 0.0f) {
        // The interval shrinks as counter nears 10: from 1.0 to 0.5 s at level 0, and from 0.5 to
        // 0.25 s at level 1. It only grows back when Wrap resets counter at 10000.
        const float interval = (d * 0.5f + 0.5f) - std::min(velkSan.counter / 10.0f, 1.0f) * (d * 0.25f + 0.25f);
        // A whole fan fires in one pass, but the timer gains one interval per laser, so the next
        // fan waits n intervals.
        for (int i = 0; i < n; ++i) {
            const float roll = ((i + 0.5f) / n - 0.5f) * 240.0f * kDegree;
            const D3DXQUATERNION q = Then(Pitch(-30.0f * kDegree), Roll(roll));
            // Without the pool no laser is made, yet the counter and timer still advance.
            if (pool) {
                Bullet_AimmingLaser::SetParam record(m_areaPos, q, this, GetTargetVelocity(), level, 300.0f, 30.0f,
                                                     GetObjectManager(), target);
                if (Quorvex::IFactoryProduct* laser = pool->AcquireProduct(&record)) {
                    Bullet_AimmingLaser::SetColorType(dynamic_cast<Bullet_AimmingLaser*>(laser), i % 2 == 0 ? 4 : 6);
                    // The acquired laser's reference is dropped once its colour is set.
                    laser->Release();
                }
            }
            Wrap(velkSan.counter, velkSan.overflow, 10000);
            velkSan.timer += interval;
        }
    }
    velkSan.clock += dt;
}
