#include "tests/pilot/play/CityLane.h"

#include <algorithm>
#include <cmath>

#include "engine/core/AreaPos.h"
#include "engine/core/render/ObjectManager.h"
#include "game/player/Player.h"
#include "game/player/weapons/Bullet.h"

using namespace Quorvex;

namespace pilot {

namespace {

// How far ahead the lanes are read, in seconds of flight: a move across a
// street takes the machine about a second and a half.
constexpr float kLookAhead = 2.5f;
// Room kept to a tower's side and above its top.
constexpr float kSide = 60.0f;
constexpr float kAbove = 40.0f;
// Room kept to the sideways limits, and the spacing of the lanes tried.
constexpr float kEdge = 20.0f;
constexpr float kLaneStep = 20.0f;
// A lane narrower than twice this is aimed at its middle.
constexpr float kInset = 120.0f;

}  // namespace

void CityLane::Look(Player* player) {
    m_towers.clear();
    PlaneRigidBody* own = player->GetRigidBody();
    ObjectManager* objects = player->GetObjectManager();
    if (!own || !objects) return;
    const btVector3 at = own->getWorldTransform().getOrigin();
    m_speed = player->GetSpeed();
    const BYTE* enable = player->GetMoveLimitEnable();
    const D3DXVECTOR3 d = AreaPos::Difference(player->GetAreaPos(), player->GetMoveLimitReference());
    const D3DXVECTOR3& low = player->GetMoveLimitMinimum();
    const D3DXVECTOR3& high = player->GetMoveLimitMaximum();
    m_left = enable[0] ? low.x - d.x : -1e9f;
    m_right = enable[0] ? high.x - d.x : 1e9f;
    m_floor = enable[1] ? low.y - d.y : -1e9f;
    m_ceiling = enable[1] ? high.y - d.y : 1e9f;
    const float reach = std::max(m_speed, 800.0f) * kLookAhead;

    ObjectManager::GroupIterator it;
    for (Object* o = objects->GetFirstInGroup(GroupSolid, &it); o; o = objects->GetNextInGroup(&it)) {
        auto* piece = dynamic_cast<Object3D*>(o);
        if (!piece || piece == player || o->CheckGroupFlag(GroupProjectile)) continue;
        PlaneRigidBody* body = piece->GetRigidBody();
        auto* box = body ? dynamic_cast<const btBoxShape*>(body->getCollisionShape()) : nullptr;
        if (!box) continue;
        const btTransform& place = body->getWorldTransform();
        btVector3 boxLow, boxHigh;
        box->getAabb(place, boxLow, boxHigh);
        boxLow -= at;
        boxHigh -= at;
        // Below the floor of the band the limits keep the machine off it.
        if (boxHigh.y() < m_floor - 20.0f || boxHigh.z() < -300.0f || boxLow.z() > reach) continue;
        Tower tower;
        tower.centre = place.getOrigin() - at;
        tower.toLocal = place.getBasis().transpose();
        tower.half = box->getHalfExtentsWithMargin();
        tower.x0 = boxLow.x();
        tower.x1 = boxHigh.x();
        tower.z0 = boxLow.z();
        tower.z1 = boxHigh.z();
        tower.top = boxHigh.y();
        m_towers.push_back(tower);
    }
}

float CityLane::TopOver(float x, float z0, float z1, float margin) const {
    float top = -1e9f;
    for (const Tower& t : m_towers)
        if (x >= t.x0 - margin && x <= t.x1 + margin && t.z1 >= z0 && t.z0 <= z1) top = std::max(top, t.top);
    return top;
}

bool CityLane::Inside(const Tower& tower, const btVector3& at, float margin) const {
    const btVector3 local = tower.toLocal * (at - tower.centre);
    return std::fabs(local.x()) <= tower.half.x() + margin && std::fabs(local.y()) <= tower.half.y() + margin &&
           std::fabs(local.z()) <= tower.half.z() + margin;
}

CityLane::Advice CityLane::Advise(const D3DXVECTOR3& velocity) const {
    Advice advice;
    if (m_towers.empty()) return advice;
    const float reach = std::max(m_speed, 800.0f) * kLookAhead;
    // Lanes open to the machine: their towers' tops, with room above, stay
    // under the ceiling. Of the open stretches, the point nearest to the
    // machine that keeps clear of the stretch's sides.
    const float lo = std::max(m_left + kEdge, -3000.0f), hi = std::min(m_right - kEdge, 3000.0f);
    float best = 1e9f, lowest = 1e9f, lowestAt = 0.0f;
    float start = 0.0f;
    bool inOpen = false;
    auto close = [&](float a, float b) {
        const float inset = std::min(kInset, (b - a) * 0.5f);
        const float target = std::clamp(0.0f, a + inset, b - inset);
        if (std::fabs(target) < std::fabs(best)) best = target;
    };
    for (float x = lo; x <= hi + 0.5f * kLaneStep; x += kLaneStep) {
        const bool last = x > hi;
        const float need = last ? 1e9f : TopOver(x, -100.0f, reach, kSide);
        if (!last && (need < lowest - 1.0f || (need < lowest + 1.0f && std::fabs(x) < std::fabs(lowestAt)))) {
            lowest = need;
            lowestAt = x;
        }
        const bool open = need + kAbove <= m_ceiling - 10.0f;
        if (open && !inOpen) start = x;
        if (!open && inOpen) close(start, x - kLaneStep);
        inOpen = open;
    }
    advice.target = best < 1e8f ? best : lowestAt;
    advice.offLane = std::fabs(advice.target) > kLaneStep * 3.0f;
    // Toward the lane at a speed that comes to rest on it.
    const float wanted = std::clamp(advice.target * 2.0f, -900.0f, 900.0f);
    const float change = wanted - velocity.x;
    advice.right = change > 60.0f ? 1 : (change < -60.0f ? -1 : 0);
    // Above the tops just ahead.
    const float near = TopOver(0.0f, -100.0f, std::max(m_speed, 800.0f), kSide * 0.5f);
    advice.up = near + kAbove > 0.0f ? 1 : 0;
    return advice;
}

int CityLane::StepsInTowers(const D3DXVECTOR2* way, int steps, float step) const {
    int inside = 0;
    for (int i = 1; i <= steps; ++i) {
        const btVector3 at(std::clamp(way[i].x, m_left, m_right), std::clamp(way[i].y, m_floor, m_ceiling),
                           m_speed * step * static_cast<float>(i));
        for (const Tower& tower : m_towers)
            if (Inside(tower, at, 25.0f)) {
                ++inside;
                break;
            }
    }
    return inside;
}

}  // namespace pilot
