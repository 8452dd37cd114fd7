// Where start-up time goes: the time spent in each kind of loading work,
// summed over every thread, read by the start-up benchmark. A timer opened
// inside another on the same thread pauses the outer one, so each moment
// counts for one phase only (a mesh's own textures count as image decoding,
// not as mesh import).
#pragma once
#include <cstdint>

namespace orv {

// The first seven are loading work; the last two are spans of the main thread
// (its wait for the loader thread, and setting up the title), which overlap
// loading work done on other threads.
enum class Phase {
    FileRead,
    Descramble,
    ImageDecode,
    MeshImport,
    SoundRegistration,
    ShaderCompile,
    FirstFrame,
    LoaderWait,
    TitleSetUp,
    Count
};

class PhaseTimer {
public:
    explicit PhaseTimer(Phase phase);
    ~PhaseTimer();
    PhaseTimer(const PhaseTimer&) = delete;
    PhaseTimer& operator=(const PhaseTimer&) = delete;

private:
    void Pause(int64_t now);

    Phase m_phase;
    int64_t m_start;
    PhaseTimer* m_outer;
};

// Nanoseconds spent in the phase so far.
int64_t PhaseNanoseconds(Phase phase);

// Points of start-up in the order they are passed, each kept the first time
// it is marked: the start-up benchmark turns them into spans from launch.
enum class Moment {
    DeviceReady,
    LoadsIssued,
    LoaderAwake,  // the loader thread's start-up sleep is over
    LoadsDone,
    SoundsRegistered,
    TitleReady,
    FirstFrameDrawn,
    Count
};

void MarkMoment(Moment moment);
// Called with each moment when it is first marked, on the thread marking it;
// the start-up benchmark reads the process's memory at the first frame so.
using MomentHook = void (*)(Moment);
void SetMomentHook(MomentHook hook);
// The steady clock's time of the moment in nanoseconds, 0 while not passed.
int64_t MomentNanoseconds(Moment moment);

}  // namespace orv
