#include "tests/pilot/play/Chasers.h"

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

}  // namespace pilot
