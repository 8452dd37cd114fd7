/*
 * Reads the enemy side's straight rays each frame and turns them into hurting intervals that a
 * planned path can be weighed against. See keeps three things across frames: what it knows of each
 * ray (m_seen), a MotionTrack for each shooter in sight (m_shooters), and thin warning lines still
 * waiting for their beam (m_warned). From these it rebuilds m_beams and m_pending every frame.
 * Cost and NearestHurting read only those two lists. Each Beam's track points into one of the kept
 * containers, so See must run before Cost in every frame.
 */
#include "tests/pilot/play/LaserSense.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Utility.h"
#include "engine/core/render/ObjectManager.h"
#include "game/player/Player.h"
#include "game/player/weapons/Bullet.h"
#include "game/player/weapons/Bullet_Ray.h"

using namespace Quorvex;

namespace pilot {

namespace {

// Turns frame counts into seconds. For example, kWarnToAim / kFrame + 0.5 truncates to 36 frames
// from the first sight of a line to its aim.
constexpr float kFrame = 1.0f / 60.0f;
// What a player learns of the beams by watching them.
constexpr float kWarnToAim = 0.6f;  // line first seen -> the beam aimed
constexpr float kAimToHurt = 0.1f;  // beam out -> grown in
constexpr float kHurtFor = 1.15f;   // grown in -> fading
constexpr float kThinLine = 10.0f;  // wider than this is a beam
// A warning line that passes within this distance of the machine announces a beam aimed at the
// machine; otherwise the beam follows the line.
constexpr float kLineOnMachine = 60.0f;
// The beam's segments are boxes 30 across, the machine a small ball; a
// little more for the sweep's guess.
constexpr float kReach = 30.0f;
// A band past kReach where misses add graded cost. A gap of 50 weighs (30 + 40 - 50) / 40 = 0.5 of
// its time weight.
constexpr float kNear = 40.0f;
// Predict's span k reaches its cap of 6 only when 13 places are kept: (13 - 1) / 2 = 6, and 2k
// back still exists.
constexpr int kTrackFrames = 13;

// Distance from p to the segment of `length` along the unit `way`. The projection is clamped, so a
// point past an end measures to that end. For example, root 0, way +z, length 100 and p (3, 4,
// 150) give s = 100 and a gap of about 50.2.
float SegmentGap(const D3DXVECTOR3& p, const D3DXVECTOR3& root, const D3DXVECTOR3& way, float length) {
    const D3DXVECTOR3 v = p - root;
    const float s = std::clamp(D3DXVec3Dot(&v, &way), 0.0f, length);
    const D3DXVECTOR3 off = v - way * s;
    return D3DXVec3Length(&off);
}

// A near-zero vector falls back to +z, so a segment always has a direction and nothing is divided
// by zero.
D3DXVECTOR3 Unit(const D3DXVECTOR3& v) {
    const float n = D3DXVec3Length(&v);
    return n > 1e-4f ? v / n : D3DXVECTOR3(0.0f, 0.0f, 1.0f);
}

}  // namespace

// ---------------------------------------------------------------------------
// MotionTrack

void MotionTrack::Add(int frame, const D3DXVECTOR3& at) {
    // A frame not later than the last one, or a gap over 3 frames, starts the track afresh. The
    // fits therefore never span a pooled ray's restart or a long absence, and dt below is never
    // zero.
    if (!m_places.empty() && (frame <= m_places.back().frame || frame - m_places.back().frame > 3)) m_places.clear();
    m_places.push_back({frame, at});
    while (static_cast<int>(m_places.size()) > kTrackFrames) m_places.pop_front();
}

// The velocity comes from the last place and the place k entries before it. With a third place 2k
// back, the three are fitted with a circle in x and y. The turn is followed when both spans turn
// the same way at rates within a factor of 2. The move is capped at 600.
D3DXVECTOR3 MotionTrack::Predict(float seconds) const {
    if (m_places.empty()) return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    const int n = static_cast<int>(m_places.size());
    const Place& c = m_places.back();
    if (n < 2) return c.at;
    // n = 2 gives k = 1, n = 5 gives k = 2, and n = 13 gives k = 6.
    const int k = std::max(1, std::min(6, (n - 1) / 2));
    const Place& b = m_places[n - 1 - k];
    const float dt = (c.frame - b.frame) * kFrame;
    const D3DXVECTOR3 v = (c.at - b.at) / dt;
    D3DXVECTOR3 ahead = c.at + v * seconds;
    if (n - 1 - 2 * k >= 0) {
        // The circle through the three places, in the picture's plane.
        const Place& a = m_places[n - 1 - 2 * k];
        // Both places are taken relative to c, so c is the origin of the fit; depth keeps the
        // straight guess.
        const D3DXVECTOR2 A(a.at.x - c.at.x, a.at.y - c.at.y), B(b.at.x - c.at.x, b.at.y - c.at.y);
        // This is twice the cross product, which is near zero when the three places lie on a line;
        // the straight guess then stands.
        const float d = 2.0f * (A.x * B.y - B.x * A.y);
        const float a2 = A.x * A.x + A.y * A.y, b2 = B.x * B.x + B.y * B.y;
        // b2 > 0.25 requires b to lie at least 0.5 from c, so a still shooter is not fitted.
        if (std::fabs(d) > 1e-3f && b2 > 0.25f) {
            // The circle's centre, relative to c.
            const float ux = (a2 * B.y - b2 * A.y) / d, uy = (b2 * A.x - a2 * B.x) / d;
            const float r = std::sqrt(ux * ux + uy * uy);
            // Wider circles are nearly straight and are left to the linear guess.
            if (r < 1500.0f) {
                const float tc = std::atan2(-uy, -ux), tb = std::atan2(B.y - uy, B.x - ux),
                            ta = std::atan2(A.y - uy, A.x - ux);
                // Wraps an angle into [-pi, pi], so a turn across the branch cut keeps its sign.
                auto wrap = [](float x) { return std::remainder(x, 2.0f * D3DX_PI); };
                const float turn = wrap(tc - tb), before = wrap(tb - ta);
                // The same turn over both spans: it goes round.
                if (turn * before > 0.0f && std::fabs(turn) < 2.0f * std::fabs(before) &&
                    std::fabs(before) < 2.0f * std::fabs(turn)) {
                    // The angle moves on at the last span's rate (turn / dt radians a second).
                    const float t = tc + turn / dt * seconds;
                    ahead.x = c.at.x + ux + r * std::cos(t);
                    ahead.y = c.at.y + uy + r * std::sin(t);
                }
            }
        }
    }
    D3DXVECTOR3 move = ahead - c.at;
    const float far = D3DXVec3Length(&move);
    // Pulled back along its own direction. For example, a move 1000 long becomes 600.
    if (far > 600.0f) move *= 600.0f / far;
    return c.at + move;
}

// ---------------------------------------------------------------------------
// LaserSense

void LaserSense::See(Player* player, const AreaPos& centre, int frame) {
    // Kept so that Cost can tell how stale each track is.
    m_frame = frame;
    m_parts.clear();
    m_beams.clear();
    m_pending.clear();
    ObjectManager* objects = player->GetObjectManager();
    if (!objects) return;
    // The machine in the view centre's frame, the same frame as the roots.
    const D3DXVECTOR3 machine = AreaPos::Difference(player->GetAreaPos(), centre);

    // The shooters in sight: only these are followed (and only their
    // addresses are kept).
    ObjectManager::GroupIterator it;
    // Every enemy-side Object3D that is not a projectile gains a place this frame.
    for (Object* o = objects->GetFirstInGroup(GroupEnemySide, &it); o; o = objects->GetNextInGroup(&it)) {
        if (o->CheckGroupFlag(GroupProjectile)) continue;
        if (auto* enemy = dynamic_cast<Object3D*>(o))
            m_shooters[o].Add(frame, AreaPos::Difference(enemy->GetAreaPos(), centre));
    }
    // Shooters not seen this frame are dropped. A warning from such a shooter falls back to its
    // lineTrack.
    for (auto s = m_shooters.begin(); s != m_shooters.end();)
        s = s->second.LastFrame() == frame ? std::next(s) : m_shooters.erase(s);

    // The rays seen this frame. Entries of m_seen missing from it are dropped below.
    std::set<const void*> inSight;
    for (Object* o = objects->GetFirstInGroup(GroupProjectile, &it); o; o = objects->GetNextInGroup(&it)) {
        if (!o->CheckGroupFlag(GroupEnemySide)) continue;
        auto* ray = dynamic_cast<Bullet_Ray*>(o);
        if (!ray || dynamic_cast<Bullet_Ray2*>(ray)) continue;  // a trail: its segments are bullets
        m_parts.insert(o);
        // A beam's segments go into m_parts so that Fly leaves them out of its bullet threats.
        for (int i = 0; i < ray->GetSegmentCount(); ++i) m_parts.insert(ray->GetSegment(i));
        inSight.insert(o);
        const D3DXVECTOR3 root = AreaPos::Difference(ray->GetAreaPos(), centre);
        // The ray's local +z, turned by its orientation, is the direction the beam points.
        const D3DXVECTOR3 way = Unit(RotateByQuaternion(D3DXVECTOR3(0.0f, 0.0f, 1.0f), ray->GetOrientation()));
        const bool warning = ray->GetWidth() < kThinLine;
        auto found = m_seen.find(o);
        // A pooled ray out again (its clock started anew, or thin now wide).
        if (found != m_seen.end() && (ray->GetElapsed() < found->second.elapsed || found->second.warning != warning))
            m_seen.erase(found), found = m_seen.end();
        const bool fresh = found == m_seen.end();
        // This creates the entry for a ray seen for the first time or just reset.
        Seen& seen = m_seen[o];
        seen.elapsed = ray->GetElapsed();
        seen.lastFrame = frame;
        if (fresh) {
            seen.firstFrame = frame;
            seen.warning = warning;
            const Object* owner = ray->GetOwner();
            // The shooter is kept only if it is tracked this frame; otherwise it is null and the
            // warning relies on its own lineTrack.
            seen.shooter = m_shooters.count(owner) ? owner : nullptr;
            if (warning && ray->IsActive()) {
                Warned w;
                w.ray = o;
                w.shooter = seen.shooter;
                w.aimFrame = frame + static_cast<int>(kWarnToAim / kFrame + 0.5f);
                // A warning counts as aimed when its line passes within 60 of the machine.
                w.aimed = SegmentGap(machine, root, way, ray->GetLength()) < kLineOnMachine;
                w.way = way;
                w.length = ray->GetLength();
                m_warned.push_back(w);
            }
            if (trace)
                std::fprintf(stderr, "pilot: beam: frame %d, %s of %p from (%.0f %.0f %.0f), %.0f from the machine\n",
                             frame, warning ? "line" : "beam", seen.shooter, root.x - machine.x, root.y - machine.y,
                             root.z - machine.z, SegmentGap(machine, root, way, ray->GetLength()));
        }
        // A fading ray hurts no more.
        if (!ray->IsActive()) continue;
        // The root is tracked only while the ray is active.
        seen.track.Add(frame, root);
        if (warning) {
            for (Warned& w : m_warned)
                if (w.ray == o) w.lineTrack = seen.track;
            continue;
        }
        // Set once, on the first frame that grow reaches 1.
        if (ray->GetGrow() >= 1.0f && seen.grownFrame < 0) {
            seen.grownFrame = frame;
            if (trace)
                std::fprintf(stderr, "pilot: beam: frame %d, grown, %.0f from the machine\n", frame,
                             SegmentGap(machine, root, way, ray->GetLength()));
        }
        // The beam a line announced is out.
        if (fresh && seen.shooter)
            m_warned.erase(std::remove_if(m_warned.begin(), m_warned.end(),
                                          [&](const Warned& w) { return w.shooter == seen.shooter; }),
                           m_warned.end());
        Beam beam;
        beam.way = way;
        beam.length = ray->GetLength();
        beam.track = &seen.track;
        // Before the beam grows in, `from` is the remaining grow time: grow 0.4 gives 0.1 x 0.6 =
        // 0.06 s. After that, `until` counts down, so 30 frames past grown-in gives 1.15 - 0.5 =
        // 0.65 s.
        beam.from = seen.grownFrame >= 0 ? 0.0f : kAimToHurt * (1.0f - ray->GetGrow());
        beam.until = seen.grownFrame >= 0 ? kHurtFor - (frame - seen.grownFrame) * kFrame : beam.from + kHurtFor;
        m_beams.push_back(beam);
    }
    for (auto s = m_seen.begin(); s != m_seen.end();) s = inSight.count(s->first) ? std::next(s) : m_seen.erase(s);

    // Lines still to be answered by a beam.
    m_warned.erase(
        std::remove_if(m_warned.begin(), m_warned.end(), [&](const Warned& w) { return frame > w.aimFrame + 20; }),
        m_warned.end());
    // Warnings more than 20 frames past their aim frame have been dropped just above.
    for (const Warned& w : m_warned) {
        Beam beam;
        beam.way = w.way;
        beam.length = w.length;
        beam.aimedLater = w.aimed;
        auto shooter = m_shooters.find(w.shooter);
        // The track is the shooter's while it is in sight, else the line's last root.
        beam.track = shooter != m_shooters.end() ? &shooter->second : &w.lineTrack;
        if (beam.track->Empty()) continue;
        // The time until aim plus the grow time. An aim 12 frames ahead gives 0.2 + 0.1 = 0.3 s,
        // with `until` at 1.45 s; past the aim frame, `from` stays at 0.1.
        beam.from = std::max(0.0f, (w.aimFrame - frame) * kFrame) + kAimToHurt;
        beam.until = beam.from + kHurtFor;
        m_pending.push_back(beam);
    }
}

// Each beam's hurting interval is walked in steps. The first gap under kReach adds a hit cost and
// ends that beam. Otherwise the worst near miss is added. For example, with 24 steps of 1/30 s the
// horizon is 0.8, and a hit at 0.5 s costs certainHit x 1.3.
float LaserSense::Cost(const D3DXVECTOR2* path, int steps, float step, float z, float untouchable,
                       float certainHit) const {
    const float horizon = steps * step;
    float cost = 0.0f;
    auto weigh = [&](const Beam& beam) {
        if (beam.track->Empty()) return;
        // The track may end before now (a line out of sight).
        const float late = (m_frame - beam.track->LastFrame()) * kFrame;
        D3DXVECTOR3 way = beam.way;
        if (beam.aimedLater) {
            const float aimAt = std::max(beam.from - kAimToHurt, 0.0f);
            // The step nearest the aim. aimAt 0.2 with a step of 1/30 gives step 6, capped at
            // `steps`.
            const int i = std::min(static_cast<int>(aimAt / step + 0.5f), steps);
            way = Unit(D3DXVECTOR3(path[i].x, path[i].y, z) - beam.track->Predict(late + aimAt));
        }
        float near = 0.0f;
        // Past the look ahead the machine is taken to stay where the way
        // ends (against the box's side, often): a beam that sweeps there
        // while it still hurts traps it.
        const int last = std::max(steps, static_cast<int>(std::ceil(beam.until / step)));
        for (int i = 0; i <= last; ++i) {
            const float when = i * step;
            if (when < untouchable || when < beam.from || when > beam.until) continue;
            const D3DXVECTOR3 root = beam.track->Predict(late + when);
            const D3DXVECTOR2& at = path[std::min(i, steps)];
            const float gap = SegmentGap(D3DXVECTOR3(at.x, at.y, z), root, way, beam.length);
            if (gap < kReach) {
                // The 0.3 floor keeps a hit after the horizon costly.
                cost += certainHit * std::max(1.0f + horizon - when, 0.3f);
                return;
            }
            if (gap < kReach + kNear)
                near = std::max(near, (kReach + kNear - gap) / kNear * std::max(horizon + 0.1f - when, 0.1f));
        }
        cost += near;
    };
    for (const Beam& beam : m_beams) weigh(beam);
    for (const Beam& beam : m_pending) weigh(beam);
    return cost;
}

// Only beams with from <= 0 are counted, measured from their current root with no prediction. The
// result is 1e9 when none hurts.
float LaserSense::NearestHurting(const D3DXVECTOR3& machine) const {
    float nearest = 1e9f;
    for (const Beam& beam : m_beams)
        if (beam.from <= 0.0f && !beam.track->Empty())
            nearest = std::min(nearest, SegmentGap(machine, beam.track->Last(), beam.way, beam.length));
    return nearest;
}

}  // namespace pilot
