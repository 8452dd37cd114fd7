// The fourth spell attack, 爆符「ヴェルクシュウ」: orbs as in the third spell and
// rings of Reidan launched from the boss.
#include "game/enemy/types/Enemy_Toska.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Utility.h"
#include "game/enemy/AttackParam.h"
#include "game/enemy/EnemyGenerator_Derive.h"
#include "game/enemy/types/EnemyTypeCommon.h"
#include "game/enemy/types/Enemy_Toska_Shots.h"
#include "game/enemy/types/Enemy_Reidan.h"
#include "game/player/Player.h"
#include "game/player/weapons/Bullet_AimmingLaser.h"
#include "game/player/weapons/Bullet_Razer.h"
#include "game/state/Environment2.h"

using namespace ToskaShots;

void Enemy_Toska::StepSpell4(float dt) { StepOrbSpell(velkShuu, &Enemy_Toska::LaunchReidanRing, dt); }

void Enemy_Toska::LaunchReidanRing(float dt) {
    const float c = std::clamp(level, 0.0f, 1.0f);
    const float d = 1.0f - c;
    // Each pass launches 1 to 3 Reidans. As in FireLaserFan, each launch adds one interval: over
    // the first 10, it falls from 1.25 to 0.75 s at level 0, and from 0.75 to 0.5 s at level 1.
    const int n = static_cast<int>(c * 2.5f + 1.0f);
    velkShuu.timer -= dt;
    while (velkShuu.timer < 0.0f) {
        const float interval = (d * 0.5f + 0.75f) - std::min(velkShuu.counter / 10.0f, 1.0f) * (d * 0.25f + 0.25f);
        for (int j = 0; j < n; ++j) {
            const float r = Quorvex::RandomFloat();
            if (Enemy_Reidan* orb = generator ? generator->LaunchReidan(m_areaPos) : nullptr) {
                // A launched Reidan gets its gauge2 value as life and no attacks of its own. Only
                // launched ones are counted as appeared, while the counter advances either way.
                orb->SetLife(*orb->GetGauge2());
                orb->ClearAttacks();
                // The rolls are spread evenly over 360°, with the whole set shifted by a random
                // share of one step. The velocity is then pitched -60° at speed 300.
                const float roll = (((j + 1.0f) / n - 0.5f) * 360.0f + r * 360.0f / n) * kDegree;
                orb->velocity = Quorvex::RotateByQuaternion(D3DXVECTOR3(0.0f, 0.0f, 300.0f),
                                                            Then(Pitch(-60.0f * kDegree), Roll(roll)));
                AddEnemiesAppeared(1);
            }
            Wrap(velkShuu.counter, velkShuu.overflow, 10000);
            velkShuu.timer += interval;
        }
    }
    velkShuu.clock += dt;
}
