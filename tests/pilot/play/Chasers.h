// Enemies a boss lets loose at the machine: orbs that chase it and burst
// when they come close. The pilot shoots the nearest before it arrives.
#pragma once
#include <cmath>

#include "platform/d3dx9/d3dx9.h"

class EnemyEx;
class Object3D;
class Player;

namespace pilot {

// The nearest enemy other than the boss within `reach` of the machine and
// ahead of it (where the gun reaches), or null.
Object3D* NearestChaser(Player* player, const EnemyEx* boss, float reach);

// An orb bursts at where the machine stood when it came close, and its blast
// rides with the view's centre: a machine that keeps moving across the box
// is gone from there when the blast arrives.
class ChaserWatch {
public:
    // The nearest chaser close to the machine this frame (null for none).
    Object3D* Look(Player* player, const EnemyEx* boss);
    bool Close() const { return m_close; }
    // A way that takes the machine from `from` to `then` in the box (half
    // sizes `box`) over the next moments: a cost when a chaser is close and
    // the machine would stay put or end against the box's side.
    float StillCost(const D3DXVECTOR2& from, const D3DXVECTOR2& then, const D3DXVECTOR2& box) const;

private:
    bool m_close = false;
};

// What a way costs against the large shots near the machine (an orb's blast
// fired from close by, from any side), each seen as a ball with `pos`,
// `vel` and `radius` from the view's centre: `certain` for a sure hit, more
// the sooner, a little for a near miss. The machine keeps its place along z
// from the centre; path[i] is its place across after i steps.
template <class Balls>
float BlastCost(const Balls& balls, const D3DXVECTOR2* path, int steps, float step, float machineZ, float untouchable,
                float certain) {
    constexpr float kLarge = 30.0f, kRoom = 15.0f, kNear = 40.0f;
    const float horizon = static_cast<float>(steps) * step;
    float cost = 0.0f;
    for (const auto& ball : balls) {
        if (ball.radius < kLarge) continue;
        float worst = 0.0f;
        for (int i = 0; i <= steps; ++i) {
            const float when = static_cast<float>(i) * step;
            if (when < untouchable) continue;
            const D3DXVECTOR3 gap(ball.pos.x + ball.vel.x * when - path[i].x, ball.pos.y + ball.vel.y * when - path[i].y,
                                  ball.pos.z + ball.vel.z * when - machineZ);
            const float d = D3DXVec3Length(&gap);
            if (d < ball.radius + kRoom) {
                worst = certain * (1.0f + horizon - when);
                break;
            }
            if (d < ball.radius + kRoom + kNear)
                worst = std::fmax(worst, (ball.radius + kRoom + kNear - d) / kNear * (horizon + 0.1f - when));
        }
        cost += worst;
    }
    return cost;
}

}  // namespace pilot
