// The straight beams in sight, read as a player reads them. A thin line warns
// that a wide beam follows about 0.6 s later from the same shooter: aimed at
// where the machine is then when the line pointed at the machine, else along
// the line. A wide beam hurts once grown in, for about a second, and stays
// pointed the same way while its shooter carries its root round, so it sweeps
// sideways. The pilot weighs the ways its keys can go against these beams as
// it does against the bullets: all in the frame of the view's centre.
#pragma once
#include <deque>
#include <map>
#include <set>
#include <vector>

#include "engine/core/AreaPos.h"
#include "platform/d3dx9/d3dx9.h"

class Player;

namespace pilot {

// Where a moving point was over the last frames, and where it will be: on the
// circle through its last places when it turns (a shooter carried round), else
// straight on.
class MotionTrack {
public:
    void Add(int frame, const D3DXVECTOR3& at);
    bool Empty() const { return m_places.empty(); }
    int LastFrame() const { return m_places.empty() ? -1 : m_places.back().frame; }
    const D3DXVECTOR3& Last() const { return m_places.back().at; }
    // `seconds` ahead of the last place.
    D3DXVECTOR3 Predict(float seconds) const;

private:
    struct Place {
        int frame;
        D3DXVECTOR3 at;
    };
    std::deque<Place> m_places;
};

class LaserSense {
public:
    // Reads this frame's beams and their shooters, from the view's centre.
    void See(Player* player, const Quorvex::AreaPos& centre, int frame);
    // A beam or one of its segments (not a bullet of its own).
    bool IsBeamPart(const void* object) const { return m_parts.count(object) != 0; }
    // What the beams would do to the machine along a way given as places
    // `step` s apart from now (the first is now), at depth z: a sure hit costs
    // `certainHit` x (1 + horizon - when), a near miss less, as a bullet's.
    float Cost(const D3DXVECTOR2* path, int steps, float step, float z, float untouchable, float certainHit) const;
    // Beams that hurt now or will soon (warnings included).
    int Threats() const { return static_cast<int>(m_beams.size() + m_pending.size()); }
    // The gap from the machine to the nearest beam that hurts now (trace).
    float NearestHurting(const D3DXVECTOR3& machine) const;
    // Each line, beam and grown beam seen, on standard error.
    bool trace = false;

private:
    // A beam as it stands: root, way, length, and when it hurts (seconds
    // from now; the root moves as `track` says).
    struct Beam {
        const void* shooter = nullptr;
        D3DXVECTOR3 way{0.0f, 0.0f, 1.0f};
        float length = 0.0f;
        float from = 0.0f, until = 0.0f;
        const MotionTrack* track = nullptr;
        // A beam still to come, aimed at the machine's place at `from` -
        // kAimToHurt: its way is not known yet.
        bool aimedLater = false;
    };
    struct Seen {
        MotionTrack track;
        const void* shooter = nullptr;
        int firstFrame = 0;
        int lastFrame = 0;
        int grownFrame = -1;
        float elapsed = 0.0f;  // the ray's own clock, when last seen
        bool warning = false;
    };
    struct Warned {
        const void* ray = nullptr;
        const void* shooter = nullptr;
        int aimFrame = 0;   // when the beam is aimed
        bool aimed = true;  // at the machine, else along the line
        D3DXVECTOR3 way{0.0f, 0.0f, 1.0f};
        float length = 0.0f;
        MotionTrack lineTrack;  // the line's root, while the shooter is out of sight
    };

    std::map<const void*, Seen> m_seen;  // ray -> what was seen of it
    std::map<const void*, MotionTrack> m_shooters;
    std::vector<Warned> m_warned;
    std::vector<Beam> m_beams;    // this frame's, hurting or about to
    std::vector<Beam> m_pending;  // announced by a line, not out yet
    std::set<const void*> m_parts;
    int m_frame = 0;
};

}  // namespace pilot
