// How GoogleTest prints the maths types in a failed comparison: their
// components. Without these it prints the address that their conversion to
// float* gives. Every test binary includes this header first (CMakeLists.txt).
#pragma once
#include <gtest/gtest.h>

#include <ostream>

#include "platform/d3dx9/math.h"

namespace orv_test_print {

inline void Components(std::ostream* os, std::initializer_list<float> values) {
    const char* separator = "(";
    for (float value : values) {
        *os << separator << ::testing::PrintToString(value);
        separator = ", ";
    }
    *os << ")";
}

}  // namespace orv_test_print

inline void PrintTo(const D3DXVECTOR2& v, std::ostream* os) { orv_test_print::Components(os, {v.x, v.y}); }
inline void PrintTo(const D3DXVECTOR3& v, std::ostream* os) { orv_test_print::Components(os, {v.x, v.y, v.z}); }
inline void PrintTo(const D3DXVECTOR4& v, std::ostream* os) { orv_test_print::Components(os, {v.x, v.y, v.z, v.w}); }
inline void PrintTo(const D3DXQUATERNION& q, std::ostream* os) {
    orv_test_print::Components(os, {q.x, q.y, q.z, q.w});
}
inline void PrintTo(const D3DXPLANE& p, std::ostream* os) { orv_test_print::Components(os, {p.a, p.b, p.c, p.d}); }
inline void PrintTo(const D3DXCOLOR& c, std::ostream* os) { orv_test_print::Components(os, {c.r, c.g, c.b, c.a}); }
// Row by row.
inline void PrintTo(const D3DXMATRIX& m, std::ostream* os) {
    for (int r = 0; r < 4; ++r) {
        *os << (r ? " | " : "[");
        orv_test_print::Components(os, {m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]});
    }
    *os << "]";
}
