#include "tests/pilot/play/CityLane.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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
    m_advice = Advice();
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

CityLane::Advice CityLane::Advise(const D3DXVECTOR3& velocity) {
    Advice& advice = m_advice;
    advice = Advice();
    m_open.clear();
    if (m_towers.empty()) return advice;
    const float reach = std::max(m_speed, 800.0f) * kLookAhead;
    // Lanes open to the machine: their towers' tops, with room above, stay
    // under the ceiling.
    m_low = std::max(m_left + kEdge, -3000.0f);
    const float high = std::min(m_right - kEdge, 3000.0f);
    float lowest = 1e9f, lowestAt = 0.0f;
    for (float x = m_low; x <= high; x += kLaneStep) {
        const float need = TopOver(x, -100.0f, reach, kSide);
        if (need < lowest - 1.0f || (need < lowest + 1.0f && std::fabs(x) < std::fabs(lowestAt))) {
            lowest = need;
            lowestAt = x;
        }
        m_open.push_back(need + kAbove <= m_ceiling - 10.0f);
    }
    // Of the open stretches, the point nearest to the machine that keeps
    // clear of the stretch's sides; with none open, the lowest lane.
    float best = 1e9f;
    const int count = static_cast<int>(m_open.size());
    for (int i = 0; i < count;) {
        if (!m_open[i]) {
            ++i;
            continue;
        }
        int j = i;
        while (j + 1 < count && m_open[j + 1]) ++j;
        const float a = m_low + kLaneStep * static_cast<float>(i), b = m_low + kLaneStep * static_cast<float>(j);
        const float inset = std::min(kInset, (b - a) * 0.5f);
        const float target = std::clamp(0.0f, a + inset, b - inset);
        if (std::fabs(target) < std::fabs(best)) best = target;
        i = j + 1;
    }
    advice.target = best < 1e8f ? best : lowestAt;
    advice.offLane = std::fabs(advice.target) > kLaneStep * 3.0f;
    // Toward the lane at a speed that comes to rest on it.
    const float wanted = std::clamp(advice.target * 2.0f, -900.0f, 900.0f);
    const float change = wanted - velocity.x;
    advice.right = change > 60.0f ? 1 : (change < -60.0f ? -1 : 0);
    // Above the tops just ahead, where climbing clears them.
    const float near = TopOver(0.0f, -100.0f, std::max(m_speed, 800.0f), kSide * 0.5f);
    advice.up = near + kAbove > 0.0f && near + kAbove <= m_ceiling ? 1 : 0;
    return advice;
}

float CityLane::LaneCost(float across) const {
    if (m_open.empty()) return 0.0f;
    // Free inside an open lane; out of one, more the farther it is.
    const int count = static_cast<int>(m_open.size());
    const int at = std::clamp(static_cast<int>(std::lround((across - m_low) / kLaneStep)), 0, count - 1);
    if (m_open[at]) return 0.0f;
    int gap = 1;
    while (gap < count && !(at - gap >= 0 && m_open[at - gap]) && !(at + gap < count && m_open[at + gap])) ++gap;
    return gap >= count ? 0.0f : 1.0f + 0.4f * kLaneStep * static_cast<float>(gap) / 100.0f;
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

std::string CityLane::Describe() const {
    char text[240];
    // Nearest across the ground (a tower's middle lies far below its top).
    const Tower* nearest = nullptr;
    float best = 1e18f;
    for (const Tower& t : m_towers) {
        const float dx = std::max({t.x0, -t.x1, 0.0f}), dz = std::max({t.z0, -t.z1, 0.0f});
        if (dx * dx + dz * dz < best) {
            best = dx * dx + dz * dz;
            nearest = &t;
        }
    }
    int n = std::snprintf(text, sizeof(text), "towers %zu, limits x %.0f..%.0f y %.0f..%.0f", m_towers.size(), m_left,
                          m_right, m_floor, m_ceiling);
    if (nearest && n > 0 && n < static_cast<int>(sizeof(text)))
        std::snprintf(text + n, sizeof(text) - n, ", nearest tower x %.0f..%.0f z %.0f..%.0f top %.0f", nearest->x0,
                      nearest->x1, nearest->z0, nearest->z1, nearest->top);
    return text;
}

}  // namespace pilot
