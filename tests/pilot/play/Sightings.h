// Where each object stood, seen from the view's centre, the frame before: two
// sightings give its velocity, as a player reads it from the picture.
#pragma once
#include <map>
#include <optional>

#include "platform/d3dx9/d3dx9.h"

namespace pilot {

class Sightings {
public:
    // Notes where the object stands now; its velocity when it stood somewhere
    // the frame before too and moved no faster than `fastest` (a pooled
    // object launched again jumps).
    std::optional<D3DXVECTOR3> See(const void* object, const D3DXVECTOR3& now, float fastest) {
        m_now[object] = now;
        const auto last = m_last.find(object);
        if (last == m_last.end()) return std::nullopt;
        const D3DXVECTOR3 velocity = (now - last->second) * 60.0f;  // one frame of 1/60 s
        if (D3DXVec3Length(&velocity) > fastest) return std::nullopt;
        return velocity;
    }
    bool SeenNow(const void* object) const { return m_now.count(object) != 0; }
    // The frame before's sightings.
    const std::map<const void*, D3DXVECTOR3>& Last() const { return m_last; }
    // This frame's sightings become the frame before's.
    void EndFrame() {
        m_last.swap(m_now);
        m_now.clear();
    }
    void Forget() {
        m_last.clear();
        m_now.clear();
    }

private:
    std::map<const void*, D3DXVECTOR3> m_last, m_now;
};

}  // namespace pilot
