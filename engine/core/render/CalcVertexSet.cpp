/*
 * Manages a command list's scratch storage. Allocate fixes the capacities and frees the storage,
 * and Reset rewinds the counters for each pass. MakeRoom checks a write against the capacities and
 * grows the arrays to take it, and PushRenderCommand appends one command.
 */
#include "engine/core/render/CalcVertexSet.h"

#include <algorithm>

#include "engine/core/Environment.h"

namespace Quorvex {

namespace {

// Grows `storage` to hold `needed` elements, at least doubling it, never past
// `capacity`; what it held is kept.
template <class T>
void GrowTo(std::vector<T>& storage, size_t needed, size_t capacity) {
    if (needed <= storage.size()) return;
    // Example: 144 bytes held, 240 needed, capacity 1000: the array grows to 288. A need past the
    // capacity stops at the capacity.
    storage.resize(std::min(std::max(needed, storage.size() * 2), capacity));
}

}  // namespace

void CalcVertexSet::Allocate(int vertexBytes, int indexBytes, int capacity) {
    vertexCapacity = std::clamp(vertexBytes, 0, MaxVertexBytes);
    indexCapacity = std::max(indexBytes, 0);
    commandCapacity = std::max(capacity, 0);
    // shrink_to_fit frees storage sized for the old capacities, so MakeRoom grows the arrays
    // afresh under the new ones.
    vertexScratch.clear();
    vertexScratch.shrink_to_fit();
    indexScratch.clear();
    indexScratch.shrink_to_fit();
    commands.clear();
    commands.shrink_to_fit();
    Reset();
}

void CalcVertexSet::Reset() {
    vertexBytes = 0;
    vertexCount = 0;
    indexBytes = 0;
    commandCount = 0;
    batchOpen = false;
    batchTextureSet = nullptr;
    batchShader = nullptr;
    renderStatePreset = NoPreset;
    // Without an environment the previous aspect values stay.
    if (g_pEnvironment) {
        aspect = g_pEnvironment->GetAspect();
        inverseAspect = g_pEnvironment->GetInverseAspect();
    }
}

bool CalcVertexSet::MakeRoom(int vertices, int indices, int commandsNeeded) {
    // Example: with a capacity of 240 bytes and 144 written, 4 more vertices make 240, which is
    // refused. Counts of 0 or less skip their check.
    if (vertices > 0 && vertexBytes + vertices * VertexSize >= vertexCapacity) return false;
    if (indices > 0 && indexBytes + indices * IndexSize >= indexCapacity) return false;
    if (commandCount + commandsNeeded > commandCapacity) return false;
    if (vertices > 0)
        GrowTo(vertexScratch, static_cast<size_t>(vertexBytes + vertices * VertexSize),
               static_cast<size_t>(vertexCapacity));
    if (indices > 0)
        GrowTo(indexScratch, static_cast<size_t>(indexBytes + indices * IndexSize),
               static_cast<size_t>(indexCapacity));
    return true;
}

UINT_PTR PushRenderCommand(CalcVertexSet* list, UINT operation, UINT_PTR argument) {
    // When the array is full, nothing is written and the capacity is answered instead of the
    // argument.
    if (list->commandCount >= list->commandCapacity) return static_cast<UINT_PTR>(list->commandCapacity);
    GrowTo(list->commands, static_cast<size_t>(list->commandCount) + 1, static_cast<size_t>(list->commandCapacity));
    list->commands[list->commandCount++] = RenderCommand{operation, argument};
    return argument;
}

}  // namespace Quorvex
