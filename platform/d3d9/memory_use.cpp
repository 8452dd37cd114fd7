/*
 * Keeps three process-wide counters, one per DeviceMemoryKind, each holding the bytes in use now
 * and their highest value. Readers load each field separately, so a result need not be one
 * consistent moment.
 */
#include "platform/d3d9/memory_use.h"

#include <atomic>

namespace orv::d3d9 {

namespace {

struct Counter {
    std::atomic<uint64_t> now{0};
    std::atomic<uint64_t> peak{0};

    // Negative bytes wrap in unsigned arithmetic and so subtract. The loop retries until peak is
    // at least the new total.
    void Add(int64_t bytes) {
        const uint64_t value = now.fetch_add(static_cast<uint64_t>(bytes)) + static_cast<uint64_t>(bytes);
        uint64_t seen = peak.load();
        while (value > seen && !peak.compare_exchange_weak(seen, value)) {
        }
    }
};

Counter g_textures, g_targets, g_bufferCopies;

}  // namespace

DeviceMemory DeviceMemoryInUse() { return {g_textures.now.load(), g_targets.now.load(), g_bufferCopies.now.load()}; }

DeviceMemory DeviceMemoryPeak() {
    return {g_textures.peak.load(), g_targets.peak.load(), g_bufferCopies.peak.load()};
}

void CountDeviceMemory(DeviceMemoryKind kind, int64_t bytes) {
    switch (kind) {
    case DeviceMemoryKind::Textures: g_textures.Add(bytes); break;
    case DeviceMemoryKind::Targets: g_targets.Add(bytes); break;
    case DeviceMemoryKind::BufferCopies: g_bufferCopies.Add(bytes); break;
    }
}

}  // namespace orv::d3d9
