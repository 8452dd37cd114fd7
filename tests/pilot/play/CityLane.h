// The pilot's eye for towers: solid pieces that rise into the band the
// machine may fly in (a city whose outer streets stand taller than the
// machine may climb). Each frame it reads the towers ahead as the picture
// shows them (their boxes), finds the lanes whose towers stay below the
// machine's ceiling, and tells the pilot where to steer and whether a way it
// plays out runs into one.
#pragma once
#include <string>
#include <vector>

#include <LinearMath/btMatrix3x3.h>
#include <LinearMath/btVector3.h>

#include "platform/d3dx9/d3dx9.h"

class Player;

namespace pilot {

class CityLane {
public:
    // Steering toward the lane: -1, 0, 1 for left/down, none, right/up.
    struct Advice {
        int right = 0;
        int up = 0;
        bool offLane = false;  // the machine stands under a tower's top ahead
        float target = 0.0f;   // sideways offset of the lane's middle
    };

    // Reads the towers around and ahead of the machine.
    void Look(Player* player);
    // Towers reach into the machine's band.
    bool InCity() const { return !m_towers.empty(); }
    // Where the lowest open lane lies and how to reach it (kept for the
    // frame's ways).
    Advice Advise(const D3DXVECTOR3& velocity);
    // A way that ends `across` to the side: nothing inside an open lane,
    // else a cost that grows with the distance to one (the near misses of a
    // volley weigh up to one).
    float LaneCost(float across) const;
    // A way played out: the machine's sideways and vertical movement after
    // each step of `step` seconds (way[0] is now). Counts the steps that end
    // inside a tower.
    int StepsInTowers(const D3DXVECTOR2* way, int steps, float step) const;
    // The limits and the nearest tower, for a trace line.
    std::string Describe() const;

private:
    struct Tower {
        btVector3 centre;  // from the machine
        btMatrix3x3 toLocal;
        btVector3 half;
        float x0, x1, z0, z1;  // its box, from the machine
        float top;
    };
    // The tallest top over the sideways offset x, between z0 and z1 ahead.
    float TopOver(float x, float z0, float z1, float margin) const;
    bool Inside(const Tower& tower, const btVector3& at, float margin) const;

    std::vector<Tower> m_towers;
    Advice m_advice;
    // The lanes across, kLaneStep apart from m_low: open or not.
    std::vector<bool> m_open;
    float m_low = 0.0f;
    float m_speed = 0.0f;
    // The movement limits from the machine: sideways and up/down.
    float m_left = -1e9f, m_right = 1e9f;
    float m_floor = -1e9f, m_ceiling = 1e9f;
};

}  // namespace pilot
