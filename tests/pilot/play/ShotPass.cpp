/*
 * Walks the machine's path one step at a time, treating both the shot and the machine as moving
 * straight within each step, so the gap between them is linear in time. The step's closest
 * approach decides: within `reach` it returns the first moment of touching, otherwise the smallest
 * gap over all steps is kept.
 */
#include "tests/pilot/play/ShotPass.h"

#include <algorithm>
#include <cmath>

namespace pilot {

// Reads path[i + 1] for each step, so `path` must hold steps + 1 places.
Pass NearestPass(const D3DXVECTOR3& pos, const D3DXVECTOR3& vel, const D3DXVECTOR2* path, int steps, float step,
                 float z, float from, float reach) {
    Pass nearest;
    for (int i = 0; i < steps; ++i) {
        const float t0 = i * step;
        if (t0 + step < from) continue;
        // Both move straight within the step: so does the gap between them.
        const D3DXVECTOR3 at0(path[i].x, path[i].y, z);
        const D3DXVECTOR3 machineVel((path[i + 1].x - path[i].x) / step, (path[i + 1].y - path[i].y) / step, 0.0f);
        const D3DXVECTOR3 gap0 = pos + vel * t0 - at0;
        const D3DXVECTOR3 closing = vel - machineVel;
        const float lo = std::max(0.0f, from - t0);
        const float speed2 = D3DXVec3Dot(&closing, &closing);
        // The time minimising |gap0 + closing·s|, clamped to [lo, step]; with no closing speed the
        // gap stays constant, so lo.
        const float s = speed2 > 1e-6f ? std::clamp(-D3DXVec3Dot(&gap0, &closing) / speed2, lo, step) : lo;
        const D3DXVECTOR3 gap = gap0 + closing * s;
        const float d = D3DXVec3Length(&gap);
        if (d < reach) {
            // The first touch, not the deepest.
            const float a = speed2, b = 2.0f * D3DXVec3Dot(&gap0, &closing),
                        c = D3DXVec3Dot(&gap0, &gap0) - reach * reach;
            // The smaller root of a·s² + b·s + c = 0 is when the gap first equals reach: a gap of
            // 5 closing head-on at 1 with reach 2 gives a=1, b=-10, c=21, root 3. c ≤ 0 means
            // already within reach.
            float first = s;
            if (c <= 0.0f)
                first = lo;
            else if (a > 1e-6f)
                first = std::max(lo, (-b - std::sqrt(std::max(b * b - 4.0f * a * c, 0.0f))) / (2.0f * a));
            return {t0 + first, d};
        }
        if (d < nearest.gap) nearest = {t0 + s, d};
    }
    return nearest;
}

}  // namespace pilot
