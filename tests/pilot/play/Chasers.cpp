/*
 * Finds the chasers a boss lets loose, follows them from frame to frame and prices candidate ways
 * for the machine against their blasts. Look runs once a frame: it picks the nearest chaser to
 * shoot, records each chaser's place and velocity from the view's centre through Sightings, and
 * sorts those gone since the last frame into fired or downed. ComingCost and StillCost only read
 * what the last Look stored. ComingCost plays each orb forward and hands its blast to BallCost,
 * which BlastCost also uses for shots already flying.
 */
#include "tests/pilot/play/Chasers.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/render/ObjectManager.h"
#include "game/enemy/EnemyEx.h"
#include "game/enemy/types/Enemy_Fighter2.h"
#include "game/enemy/types/Enemy_Reidan.h"
#include "game/player/Player.h"
#include "game/player/weapons/Bullet.h"

using namespace Quorvex;

namespace pilot {

Object3D* NearestChaser(Player* player, const EnemyEx* boss, float reach) {
    ObjectManager* objects = player->GetObjectManager();
    if (!objects) return nullptr;
    Object3D* nearest = nullptr;
    // Starting at reach keeps only enemies strictly nearer than reach; null if none.
    float best = reach;
    ObjectManager::GroupIterator it;
    for (Object* o = objects->GetFirstInGroup(GroupLockable, &it); o; o = objects->GetNextInGroup(&it)) {
        auto* enemy = dynamic_cast<Object3D*>(o);
        if (!enemy || enemy == boss || o->CheckGroupFlag(GroupProjectile)) continue;
        const D3DXVECTOR3 r = AreaPos::Difference(enemy->GetAreaPos(), player->GetAreaPos());
        const float distance = D3DXVec3Length(&r);
        // Enemies less than 100 ahead along z, behind or beside the machine, are skipped.
        if (r.z < 100.0f || distance >= best) continue;
        best = distance;
        nearest = enemy;
    }
    return nearest;
}

bool ChaserWatch::Chasing(Object* o) const {
    // The homing doll is the one that carries the shotgun it fires as it bursts.
    if (m_dolls) {
        auto* doll = dynamic_cast<Enemy_Fighter2*>(o);
        return doll && doll->look == 1 && doll->attackType == AttackShotGunLead && doll->GetLifeValue() > 0.0f;
    }
    auto* orb = dynamic_cast<Enemy_Reidan*>(o);
    return orb && orb->pursuing;
}

Object3D* ChaserWatch::Look(Player* player, const EnemyEx* boss, const AreaPos& centre) {
    // Near enough to be shot in the moments left before it bursts.
    constexpr float kClose = 1000.0f;
    // Without a boss nothing is chased, so Close() reports false.
    Object3D* nearest = boss ? NearestChaser(player, boss, kClose) : nullptr;
    m_close = nearest != nullptr;

    m_orbs.clear();
    ObjectManager* objects = player->GetObjectManager();
    if (boss && objects) {
        ObjectManager::GroupIterator it;
        // A doll whose lock gauge the markers took leaves the lockable group
        // but chases on.
        const int group = m_dolls ? GroupEnemySide : GroupLockable;
        for (Object* o = objects->GetFirstInGroup(group, &it); o; o = objects->GetNextInGroup(&it)) {
            if (!Chasing(o)) continue;
            auto* orb = dynamic_cast<EnemyEx*>(o);
            const D3DXVECTOR3 r = AreaPos::Difference(orb->GetAreaPos(), centre);
            // Only sightings for which See yields a velocity enter m_orbs.
            if (const auto v = m_seen.See(o, r, 5000.0f))
                m_orbs.push_back({r, *v, OrbRule::BlastSpeed(orb->level, player->GetSpeedRate())});
        }
    }
    // Orbs gone since the last frame: those that were within reach of the
    // machine fired.
    for (const auto& [orb, r] : m_seen.Last()) {
        // Last() holds last frame's places from the centre, and m_lastMachine still holds the
        // machine's place from that frame, since it is only updated below; with range 200, a
        // chaser that vanished within 260 counts as fired.
        if (m_seen.SeenNow(orb)) continue;
        const D3DXVECTOR3 gap = r - m_lastMachine;
        const float distance = D3DXVec3Length(&gap);
        const bool fire = distance < rule.range + 60.0f;
        ++(fire ? fired : downed);
        if (trace && fire)
            std::fprintf(stderr,
                         "pilot: %s fired from (%.0f %.0f %.0f), machine at (%.0f %.0f) in the box moving "
                         "(%.0f %.0f), zenk %d, life %.0f\n",
                         m_dolls ? "doll" : "orb", gap.x, gap.y, gap.z, m_lastMachine.x, m_lastMachine.y,
                         player->GetVelocity().x, player->GetVelocity().y, player->IsZenkActive() ? 1 : 0,
                         player->GetLifeValue());
    }
    m_lastMachine = AreaPos::Difference(player->GetAreaPos(), centre);
    // Stays 1e9 when no orb is in sight.
    m_nearest = 1e9f;
    for (const Orb& orb : m_orbs) {
        const D3DXVECTOR3 gap = orb.pos - m_lastMachine;
        m_nearest = std::min(m_nearest, D3DXVec3Length(&gap));
    }
    // Must come after the gone check, which reads last frame's sightings.
    m_seen.EndFrame();
    return nearest;
}

float ChaserWatch::ComingCost(const D3DXVECTOR2* path, int steps, float step, float machineZ, float untouchable,
                              float certain) const {
    float cost = 0.0f;
    for (const Orb& start : m_orbs) {
        D3DXVECTOR3 orb = start.pos, vel = start.vel;
        // path is read from index 1 here and from 0 in BallCost, so it needs steps + 1 entries.
        for (int i = 1; i <= steps; ++i) {
            orb += vel * step;
            const D3DXVECTOR3 machine(path[i].x, path[i].y, machineZ);
            D3DXVECTOR3 gap = machine - orb;
            const float distance = D3DXVec3Length(&gap);
            // Stops before dividing by a near-zero distance.
            if (distance < 1.0f) break;
            gap /= distance;
            if (distance <= rule.range) {
                // It fires at where the machine is now; the blast flies on.
                const float when = static_cast<float>(i) * step;
                const D3DXVECTOR3 blast = gap * start.blastSpeed;
                // Setting the start back by blast * when puts the blast at the orb at time when;
                // BallCost ignores earlier moments through from.
                cost += BallCost(orb - blast * when, blast, rule.blastRadius, when, path, steps, step, machineZ,
                                 untouchable, certain);
                // Each orb fires once, so its play-out ends here.
                break;
            }
            // Blends steering into velocity: with pursuit 936, turn 1 and step 0.1, it is 93.6
            // towards the machine plus 0.9 of the old velocity.
            vel = gap * (rule.pursuit * rule.turn * step) + vel * (1.0f - rule.turn * step);
            const float speed = D3DXVec3Length(&vel);
            // top 0 leaves speed uncapped; the doll is held to 600.
            if (rule.top > 0.0f && speed > rule.top) vel *= rule.top / speed;
        }
    }
    return cost;
}

float ChaserWatch::StillCost(const D3DXVECTOR2& from, const D3DXVECTOR2& then, const D3DXVECTOR2& box) const {
    // Clear of a blast's line: the blast's radius, the machine's and room.
    constexpr float kAside = 120.0f;
    // Only costs anything when Look found a chaser within 1000.
    if (!m_close) return 0.0f;
    const D3DXVECTOR2 moved = then - from;
    // Against the box's side the machine cannot leave its place that way.
    const float side = then.x / box.x, rise = then.y / box.y;
    // Moving 60 gives 1 - 60/120 = 0.5; ending at the box's x edge adds 3, at its y edge 1.
    return std::max(0.0f, 1.0f - D3DXVec2Length(&moved) / kAside) + 3.0f * side * side * side * side +
           rise * rise * rise * rise;
}

float BallCost(const D3DXVECTOR3& pos, const D3DXVECTOR3& vel, float radius, float from, const D3DXVECTOR2* path,
               int steps, float step, float machineZ, float untouchable, float certain) {
    constexpr float kRoom = 15.0f, kNear = 40.0f;
    const float horizon = static_cast<float>(steps) * step;
    float worst = 0.0f;
    // Scores the worst moment rather than summing them.
    for (int i = 0; i <= steps; ++i) {
        const float when = static_cast<float>(i) * step;
        // Moments before untouchable or before the ball exists are ignored.
        if (when < untouchable || when < from) continue;
        const D3DXVECTOR3 gap(pos.x + vel.x * when - path[i].x, pos.y + vel.y * when - path[i].y,
                              pos.z + vel.z * when - machineZ);
        const float d = D3DXVec3Length(&gap);
        // A sure hit returns at once: with horizon 1 and a hit at 0.3 s, certain * 1.7.
        if (d < radius + kRoom) return certain * (1.0f + horizon - when);
        if (d < radius + kRoom + kNear)
            worst = std::fmax(worst, (radius + kRoom + kNear - d) / kNear * (horizon + 0.1f - when));
    }
    return worst;
}

}  // namespace pilot
