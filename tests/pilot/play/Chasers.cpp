#include "tests/pilot/play/Chasers.h"

#include <algorithm>

#include "engine/core/AreaPos.h"
#include "engine/core/render/ObjectManager.h"
#include "game/enemy/EnemyEx.h"
#include "game/player/Player.h"
#include "game/player/weapons/Bullet.h"

using namespace Quorvex;

namespace pilot {

Object3D* NearestChaser(Player* player, const EnemyEx* boss, float reach) {
    ObjectManager* objects = player->GetObjectManager();
    if (!objects) return nullptr;
    Object3D* nearest = nullptr;
    float best = reach;
    ObjectManager::GroupIterator it;
    for (Object* o = objects->GetFirstInGroup(GroupLockable, &it); o; o = objects->GetNextInGroup(&it)) {
        auto* enemy = dynamic_cast<Object3D*>(o);
        if (!enemy || enemy == boss || o->CheckGroupFlag(GroupProjectile)) continue;
        const D3DXVECTOR3 r = AreaPos::Difference(enemy->GetAreaPos(), player->GetAreaPos());
        const float distance = D3DXVec3Length(&r);
        if (r.z < 100.0f || distance >= best) continue;
        best = distance;
        nearest = enemy;
    }
    return nearest;
}

Object3D* ChaserWatch::Look(Player* player, const EnemyEx* boss) {
    // Near enough to be shot in the moments left before it bursts.
    constexpr float kClose = 1000.0f;
    Object3D* nearest = boss ? NearestChaser(player, boss, kClose) : nullptr;
    m_close = nearest != nullptr;
    return nearest;
}

float ChaserWatch::StillCost(const D3DXVECTOR2& from, const D3DXVECTOR2& then, const D3DXVECTOR2& box) const {
    // Clear of a blast's line: the blast's radius, the machine's and room.
    constexpr float kAside = 120.0f;
    if (!m_close) return 0.0f;
    const D3DXVECTOR2 moved = then - from;
    // Against the box's side the machine cannot leave its place that way.
    const float side = then.x / box.x;
    return std::max(0.0f, 1.0f - D3DXVec2Length(&moved) / kAside) + side * side * side * side;
}

}  // namespace pilot
