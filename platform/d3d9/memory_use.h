// Bytes the device holds for resources the game created: textures, render
// targets (targets and depth surfaces beyond the back buffer) and the
// processor-side copies of vertex and index buffers, now and at their
// highest. The start-up benchmark weighs peak memory with it.
#pragma once
#include <cstdint>

namespace orv::d3d9 {

struct DeviceMemory {
    uint64_t textures = 0;
    uint64_t targets = 0;
    uint64_t bufferCopies = 0;
};

enum class DeviceMemoryKind { Textures, Targets, BufferCopies };

// What is held now, and each kind's highest so far in this process.
DeviceMemory DeviceMemoryInUse();
DeviceMemory DeviceMemoryPeak();

// Called by the resources as they allocate and free their storage.
void CountDeviceMemory(DeviceMemoryKind kind, int64_t bytes);

}  // namespace orv::d3d9
