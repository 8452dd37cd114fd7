// Bytes the device holds for resources the game created: textures and
// render targets (targets and depth surfaces beyond the back buffer), now
// and at their highest. The start-up benchmark weighs peak memory with it.
#pragma once
#include <cstdint>

namespace orv::d3d9 {

struct DeviceMemory {
    uint64_t textures = 0;
    uint64_t targets = 0;
};

// What is held now, and each kind's highest so far in this process.
DeviceMemory DeviceMemoryInUse();
DeviceMemory DeviceMemoryPeak();

// Called by the resources as they allocate and free their storage.
void CountDeviceMemory(bool target, int64_t bytes);

}  // namespace orv::d3d9
