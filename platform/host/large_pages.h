// The allocator settings the game runs with. Start-up fills a few hundred
// megabytes of fresh memory (the renderer's textures and targets, the sound
// buffers), and every page of it costs a fault when first touched: glibc is
// asked for 2 MB pages on its large blocks, and to serve every block from its
// heaps (kept on large pages too) rather than from maps of their own, which
// go back to the system when freed: the sound memory mapped in ahead is
// freed into the heap for the sound buffers to take.
// One heap for every thread: a thread's own heap gets no large pages, and the
// loader and its workers fill most of start-up's memory from theirs. The heap
// keeps what is freed at its top (up to kHeapTrimLimit): loading frees and
// asks again for tens of megabytes there, and memory handed back to the
// system is filled afresh, fault by fault, when asked for again.
// glibc reads GLIBC_TUNABLES only when a program starts, so whatever starts
// the game sets it first (the launcher, the benchmarks).
#pragma once
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

namespace orv {

// Free memory at the heap's top beyond this goes back to the system.
constexpr unsigned long kHeapTrimLimit = 268435456;

// GLIBC_TUNABLES with the game's settings after `current` (which may be null);
// `current` as it is when it already says anything of large pages, as a user
// who sets that means it; the user's own count of heaps and trim limit are
// kept too.
inline std::string WithLargeHeapPages(const char* current) {
    if (current && std::strstr(current, "glibc.malloc.hugetlb")) return current;
    std::string value = current && *current ? std::string(current) + ":" : std::string();
    value += "glibc.malloc.hugetlb=1:glibc.malloc.mmap_max=0";
    if (!current || !std::strstr(current, "glibc.malloc.trim_threshold"))
        value += ":glibc.malloc.trim_threshold=" + std::to_string(kHeapTrimLimit);
    if (!current || !std::strstr(current, "glibc.malloc.arena_max")) value += ":glibc.malloc.arena_max=1";
    return value;
}

// Whether this process runs under the game's settings, where every block
// comes from the heap and what is freed at its top stays there.
inline bool HeapKeepsFreedBlocks() {
    const char* settings = std::getenv("GLIBC_TUNABLES");
    return settings && std::strstr(settings, "glibc.malloc.mmap_max=0") &&
           std::strstr(settings, ("glibc.malloc.trim_threshold=" + std::to_string(kHeapTrimLimit)).c_str());
}

// The heap's size: what it holds from the system, in use or free, with the
// blocks it maps on their own.
inline size_t HeapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return info.arena + info.hblkhd;
}

// Less than start-up's heap holds at the first frame in any window size (338
// MB at 640 x 360, 365 MB at 1280 x 720, sound buffers included): heap
// faulted in ahead up to this is all taken by then, so warming it costs no
// memory the game would not hold anyway, however the warmers and the loads
// interleave.
constexpr size_t kStartUpHeapBytes = size_t(320) << 20;

// A warming step that takes longer than this stops the warming: pages come
// slowly (the system compacting or reclaiming memory to give large pages) or
// the thread gets little of the cores, and warming then only takes time from
// the loads it is meant to speed up. A step normally takes milliseconds.
constexpr auto kSlowestWarmingStep = std::chrono::milliseconds(100);

// Faults heap in and frees it again, under the game's settings only
// (elsewhere it would go straight back to the system): what is asked for next
// takes memory whose first touch is paid. The memory is one block, touched a
// step at a time while the heap's part that is filled, with what other
// threads take meanwhile, stays within `heapBytes`, and `keepGoing()` is
// true: warming never makes the heap larger than that. One block, because
// other threads' blocks land beside it meanwhile: blocks warmed one by one
// would leave free spans between theirs, each too small for a large block
// asked for later, which the heap then holds unused. At most what stays in
// the heap when it is freed at its top (below kHeapTrimLimit with the free
// memory already there). A step (keepGoing() included) slower than
// `slowestStep` is the last.
template <class KeepGoing>
void FaultInHeapWhile(size_t heapBytes, KeepGoing keepGoing,
                      std::chrono::steady_clock::duration slowestStep = kSlowestWarmingStep) {
    if (!HeapKeepsFreedBlocks()) return;
    constexpr size_t kStep = size_t(16) << 20, kPage = 4096;
    const size_t start = HeapBytes(), topFree = mallinfo2().keepcost;
    if (start + kStep > heapBytes || topFree + kStep > kHeapTrimLimit) return;
    const size_t size = std::min(heapBytes - start, kHeapTrimLimit - kStep - topFree) / kStep * kStep;
    auto* block = size ? static_cast<char*>(std::malloc(size)) : nullptr;
    if (!block) return;
    const size_t held = HeapBytes();  // with the block
    auto stepStart = std::chrono::steady_clock::now();
    for (size_t touched = 0; touched + kStep <= size && keepGoing(); touched += kStep) {
        const size_t othersTook = HeapBytes() > held ? HeapBytes() - held : 0;
        if (start + touched + kStep + othersTook > heapBytes) break;
        for (size_t at = touched; at < touched + kStep; at += kPage) block[at] = 1;
        const auto now = std::chrono::steady_clock::now();
        if (now - stepStart > slowestStep) break;
        stepStart = now;
    }
    std::free(block);
}

// Free heap below this is kept: giving it back saves little and costs a
// fault per page when the pages are taken again.
constexpr size_t kGiveBackOver = size_t(16) << 20;

// Gives the pages of the heap's free blocks back to the system (they are
// filled afresh when taken again), and its free top beyond a little, once
// more than `over` bytes lie free. True when it gave back.
inline bool GiveBackFreeHeap(size_t over = kGiveBackOver) {
    if (mallinfo2().fordblks <= over) return false;
    malloc_trim(0);
    return true;
}

inline void FaultInHeap(size_t heapBytes) {
    FaultInHeapWhile(heapBytes, [] { return true; });
}

// Puts the game's settings into this process's environment, for the program
// it is about to start.
inline void SetLargeHeapPagesForNextProgram() {
    ::setenv("GLIBC_TUNABLES", WithLargeHeapPages(std::getenv("GLIBC_TUNABLES")).c_str(), 1);
}

}  // namespace orv
