// Where a shot flying straight on comes nearest to the machine on its way.
#pragma once
#include "platform/d3dx9/d3dx9.h"

namespace pilot {

struct Pass {
    float when = 0.0f;  // seconds from now
    float gap = 1e9f;   // between the shot's middle and the machine's
};

// The machine follows a way of places `step` s apart (the first is now) at
// depth z; shots before `from` s pass through it. The first time the shot
// comes within `reach`, else its nearest gap: in space, not only where it
// crosses the machine's depth (a large shot coming in slantwise touches
// before or after).
Pass NearestPass(const D3DXVECTOR3& pos, const D3DXVECTOR3& vel, const D3DXVECTOR2* path, int steps, float step,
                 float z, float from, float reach);

}  // namespace pilot
