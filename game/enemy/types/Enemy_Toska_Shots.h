// The turns and counters that the stage-6 boss's patterns share, one set
// for the boss's file and each of its spell attacks' files.
#pragma once
#include <cstdint>

#include "engine/core/Utility.h"

namespace ToskaShots {

using Quorvex::kDegree;
using Quorvex::kTwoPi;

inline D3DXQUATERNION Yaw(float a) { return Quorvex::YawPitchRollQuaternion(a, 0.0f, 0.0f); }
inline D3DXQUATERNION Pitch(float a) { return Quorvex::YawPitchRollQuaternion(0.0f, a, 0.0f); }
inline D3DXQUATERNION Roll(float a) { return Quorvex::YawPitchRollQuaternion(0.0f, 0.0f, a); }

// The rotations in the order in which they apply.
inline D3DXQUATERNION Then(const D3DXQUATERNION& a, const D3DXQUATERNION& b) {
    D3DXQUATERNION q;
    D3DXQuaternionMultiply(&q, &a, &b);
    return q;
}
inline D3DXQUATERNION Then(const D3DXQUATERNION& a, const D3DXQUATERNION& b, const D3DXQUATERNION& c) {
    return Then(Then(a, b), c);
}
inline D3DXQUATERNION Slerp(const D3DXQUATERNION& a, const D3DXQUATERNION& b, float t) {
    D3DXQUATERNION q;
    D3DXQuaternionSlerp(&q, &a, &b, t);
    return q;
}

inline int RoundUpOdd(int n) { return n % 2 == 0 ? n + 1 : n; }
inline int RoundUpEven(int n) { return n % 2 != 0 ? n + 1 : n; }

// counter + 1, back to 0 at limit, where overflow counts the same way.
inline void Wrap(int32_t& counter, int32_t& overflow, int32_t limit) {
    if (++counter >= limit) {
        counter = 0;
        if (++overflow >= limit) overflow = 0;
    }
}

}  // namespace ToskaShots
