// Enemies a boss lets loose at the machine: orbs (the last boss's) or dolls
// (the stage-5 boss's) that chase it and burst when they come close. The
// pilot shoots the nearest orb before it arrives and reads where the blasts
// of those it cannot stop will go.
#pragma once
#include <cmath>
#include <map>
#include <vector>

#include "engine/core/AreaPos.h"
#include "platform/d3dx9/d3dx9.h"
#include "tests/pilot/play/Sightings.h"

class EnemyEx;
class Object3D;
class Player;
namespace Quorvex {
class Object;
}

namespace pilot {

// The nearest enemy other than the boss within `reach` of the machine and
// ahead of it (where the gun reaches), or null.
Object3D* NearestChaser(Player* player, const EnemyEx* boss, float reach);

// An orb that chases the machine: it steers towards it and, once within
// `range`, fires a blast at where the machine is then. The blast flies on
// straight at `blastSpeed` and rides with the view's centre, as the orb
// does: a machine that keeps moving across the box is gone from there when
// it arrives, one pressed against the box's side is not.
struct OrbRule {
    float pursuit = 936.0f;  // the speed it steers towards
    float turn = 1.0f;       // the share of a second's steering it takes
    float top = 0.0f;        // its speed at most (0: any)
    float range = 200.0f;    // it fires within this
    float blastRadius = 50.0f;
    // The stage-5 boss's homing doll: slower, and slow to turn, so that a
    // machine crossing its way leaves it behind for a while.
    static OrbRule Doll() {
        OrbRule doll;
        doll.pursuit = doll.top = 600.0f;
        doll.turn = 0.75f;
        return doll;
    }
    // The blast's speed for the orb's level and the machine's speed rate (it
    // flies faster from a harder orb and at a faster machine).
    static float BlastSpeed(float level, float speedRate) {
        return (0.5f * level + 1.0f) * 314.0f * (1.0f + 0.25f * std::fmax(speedRate, 0.0f));
    }
};

class ChaserWatch {
public:
    explicit ChaserWatch(bool dolls = false) : rule(dolls ? OrbRule::Doll() : OrbRule()), m_dolls(dolls) {}

    // The orbs in sight this frame, from the view's centre; the nearest one
    // close to the machine (null for none).
    Object3D* Look(Player* player, const EnemyEx* boss, const Quorvex::AreaPos& centre);
    bool Close() const { return m_close; }
    // How far the nearest chasing one is from the machine (1e9 for none).
    float Nearest() const { return m_nearest; }
    size_t Count() const { return m_orbs.size(); }

    // What a way costs against the blasts the orbs in sight will fire: each
    // orb is played out steering towards the machine along the way (path[i]
    // across the box after i steps of `step` s, at depth `machineZ` from the
    // centre) and its blast from where it fires. As BlastCost: `certain` for
    // a sure hit, more the sooner, a little for a near miss.
    float ComingCost(const D3DXVECTOR2* path, int steps, float step, float machineZ, float untouchable,
                     float certain) const;
    // A way that takes the machine from `from` to `then` in the box (half
    // sizes `box`) over the next moments: a cost when a chaser is close and
    // the machine would stay put or end near the box's sides, where it
    // carries the centre, and the blasts with it, instead of leaving them.
    float StillCost(const D3DXVECTOR2& from, const D3DXVECTOR2& then, const D3DXVECTOR2& box) const;

    OrbRule rule;
    // Trace: a line for each orb gone (fired or shot down), and their counts.
    bool trace = false;
    int fired = 0, downed = 0;

private:
    struct Orb {
        D3DXVECTOR3 pos;  // from the view's centre
        D3DXVECTOR3 vel;
        float blastSpeed;
    };
    // An enemy that chases: a pursuing orb, or a doll that homes.
    bool Chasing(Quorvex::Object* o) const;

    bool m_dolls;
    bool m_close = false;
    float m_nearest = 1e9f;
    std::vector<Orb> m_orbs;
    Sightings m_seen;
    D3DXVECTOR3 m_lastMachine{0.0f, 0.0f, 0.0f};
};

// What a way costs against one large ball (an orb's blast) at `pos` with
// `vel` from the view's centre, there from `from` s on: `certain` for a sure
// hit, more the sooner, a little for a near miss. The machine keeps its place
// along z from the centre; path[i] is its place across after i steps.
float BallCost(const D3DXVECTOR3& pos, const D3DXVECTOR3& vel, float radius, float from, const D3DXVECTOR2* path,
               int steps, float step, float machineZ, float untouchable, float certain);

// The same for the large shots near the machine (blasts fired from close by,
// from any side), each with `pos`, `vel` and `radius`.
template <class Balls>
float BlastCost(const Balls& balls, const D3DXVECTOR2* path, int steps, float step, float machineZ, float untouchable,
                float certain) {
    constexpr float kLarge = 30.0f;
    float cost = 0.0f;
    for (const auto& ball : balls)
        if (ball.radius >= kLarge)
            cost +=
                BallCost(ball.pos, ball.vel, ball.radius, 0.0f, path, steps, step, machineZ, untouchable, certain);
    return cost;
}

}  // namespace pilot
