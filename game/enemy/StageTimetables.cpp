/*
 * Builds the stages' spawn timetables as Event_CreateEnemy events queued on a generator. Each
 * public AddEvent_ function binds a runner (fairy wave table, tick table, fairy burst, fighter
 * stream, stage cue or boss) to the generator with a delay; the runner gets the event, keeps its
 * progress in a WaveState that StateOf hangs on the event's state block, adds the frame time on
 * each unfinished call, and returns 0 to go on or 1 when done, a boss also -1. Runners spawn
 * through the Spawn routines, which turn constant Offset paths into vectors, launch from the
 * generator's pools and count each enemy that appears.
 */
#include "game/enemy/StageTimetables.h"

#include <cstdint>
#include <iterator>

#include <boost/bind/bind.hpp>

#include "engine/core/Environment.h"
#include "engine/core/Utility.h"
#include "game/enemy/EnemyGenerator_Derive.h"
#include "game/enemy/types/EnemyTypeCommon.h"
#include "game/enemy/types/Enemy_Dweli.h"
#include "game/enemy/types/Enemy_Fesko.h"
#include "game/enemy/types/Enemy_Fighter2.h"
#include "game/enemy/types/Enemy_Fighter3.h"
#include "game/enemy/types/Enemy_Fighter4.h"
#include "game/enemy/types/Enemy_Gralle.h"
#include "game/enemy/types/Enemy_Orsel.h"
#include "game/enemy/types/Enemy_Pentra.h"
#include "game/enemy/types/Enemy_Toska.h"
#include "game/state/IActionScene.h"

using namespace boost::placeholders;

namespace {

constexpr float kWaveStepInterval = 1.2f;  // stage-1 tables
constexpr float kTickInterval = 0.1f;      // stage-2 tick table and fairy burst
// Speed handed to SetPath and LaunchFighter2OnPath for every table, burst and stream enemy.
constexpr float kPathSpeed = 250.0f;
// Delay of the stage cue event, which is queued beside table A rather than after it; table A
// itself finishes at about 31 × 1.2 = 37.2 s.
constexpr float kStageCueDelay = 70.0f;
// Step counts, not entry counts: a table runs this many steps even when its last ones are empty.
constexpr int kTableASteps = 30;
constexpr int kTableBSteps = 32;
// Ticks 0 to 289 run, about 29 s; the last group in the table sits at tick 280.
constexpr int kTickTableEnd = 290;
constexpr int kBurstFairies = 18;
// The burst spawns only at tick 0, but its event stays live for ten ticks, about one second.
constexpr int kBurstEnd = 10;

struct Offset {
    // Plain floats so the tables can be constant aggregates; ToVectors turns them into D3DXVECTOR3
    // at spawn time.
    float x, y, z;
};

// Declared ahead because the runners defined above them call them.
int SpawnFairy(EnemyGenerator_Derive* generator, const Offset* waypoints, int count, float speed, int attackType);
int SpawnFighter(EnemyGenerator_Derive* generator, const Offset* waypoints, float speed);
int SpawnStreamFighter(EnemyGenerator_Derive* generator);

// Progress of a wave event, kept in the event's state block.
struct WaveState : Event_CreateEnemy::State {
    // Seconds gathered since the last step for wave tables, or carried past the last tick for tick
    // runners.
    float timer = 0.0f;
    // Index of the next step or tick to run.
    uint32_t step = 0;
    // Once set, every later call returns 1 at once.
    bool done = false;
};

WaveState* StateOf(Event_CreateEnemy* event) {
    // Created on the first call and stored in the event, so each later call on the same event gets
    // the same block; the cast relies on only StateOf filling event->state.
    if (!event->state) event->state = new WaveState();
    return static_cast<WaveState*>(event->state);
}

// Without an environment no time passes, so no step or tick ever becomes due.
float FrameTimeOrZero() { return Quorvex::g_pEnvironment ? Quorvex::g_pEnvironment->GetFrameTime() : 0.0f; }

// Sums of float steps drift by a few ulps; without this slack a 0.5 s frame
// could give nine 0.05 s ticks instead of ten.
constexpr float kTickSlack = 1e-4f;

Quorvex::AreaPos SpawnPoint(EnemyGenerator_Derive* generator, const Offset& first) {
    // The offset is taken from the generator's area position: an offset of (0, 0, 1200) spawns
    // 1200 along z from it.
    return generator->GetAreaPos().Translated(D3DXVECTOR3(first.x, first.y, first.z));
}

void ToVectors(const Offset* offsets, int count, D3DXVECTOR3* out) {
    // out must hold count entries; callers pass arrays of 2 or 4.
    for (int i = 0; i < count; ++i) out[i] = D3DXVECTOR3(offsets[i].x, offsets[i].y, offsets[i].z);
}

// ---------------------------------------------------------------------------
// Stage-1 tables: one fairy per entry, entries grouped by step.

struct TableFairy {
    int step;
    // Passed straight to the fairy launch; the tables use only FairyAimedBursts and
    // FairyCrossVolleys.
    int attackType;
    // How many of points are used, here 2 to 4; SpawnFairy rejects counts outside 1 to 4.
    int count;
    // Entries past count are zero-filled by aggregate initialisation and never read.
    Offset points[4];
};

struct WaveTable {
    const TableFairy* fairies;
    int fairyCount;
    // May exceed the highest step used, in which case the trailing empty steps only add time.
    int steps;
};

// Table A: 30 steps; 3, 17, 19, 22, 23, 25, 26 and 27 stay empty.
const TableFairy kTableA[] = {
    {0, FairyAimedBursts, 4, {{50, 100, -100}, {25, 20, 150}, {-20, -10, 700}, {-200, 0, -50}}},
    {1, FairyAimedBursts, 4, {{-50, 100, -100}, {-25, 20, 150}, {20, -10, 700}, {200, 0, -50}}},
    {2, FairyCrossVolleys, 2, {{0, 120, 1200}, {0, 60, -50}}},
    {4, FairyAimedBursts, 2, {{-150, 50, 1000}, {-150, 100, -50}}},
    {4, FairyAimedBursts, 2, {{-120, 25, 1000}, {-120, 75, -50}}},
    {5, FairyAimedBursts, 2, {{150, 50, 1000}, {150, 100, -50}}},
    {5, FairyAimedBursts, 2, {{120, 25, 1000}, {120, 75, -50}}},
    {6, FairyCrossVolleys, 3, {{-200, 80, 1200}, {-60, 60, 500}, {100, 40, -100}}},
    {6, FairyCrossVolleys, 3, {{200, 80, 1200}, {60, 60, 500}, {-100, 40, -100}}},
    {7, FairyAimedBursts, 3, {{0, 150, 1100}, {0, 80, 400}, {0, 140, -150}}},
    {8, FairyAimedBursts, 2, {{-240, 30, 900}, {-80, 60, -80}}},
    {8, FairyAimedBursts, 2, {{-200, 60, 950}, {-40, 90, -80}}},
    {8, FairyAimedBursts, 2, {{-160, 90, 1000}, {0, 120, -80}}},
    {9, FairyAimedBursts, 2, {{240, 30, 900}, {80, 60, -80}}},
    {9, FairyAimedBursts, 2, {{200, 60, 950}, {40, 90, -80}}},
    {9, FairyAimedBursts, 2, {{160, 90, 1000}, {0, 120, -80}}},
    {10, FairyCrossVolleys, 4, {{-100, 120, -120}, {-60, 40, 300}, {60, 20, 800}, {220, 60, -50}}},
    {10, FairyCrossVolleys, 4, {{100, 120, -120}, {60, 40, 300}, {-60, 20, 800}, {-220, 60, -50}}},
    {11, FairyAimedBursts, 2, {{-60, 40, 1200}, {-60, 40, -150}}},
    {11, FairyAimedBursts, 2, {{0, 70, 1200}, {0, 70, -150}}},
    {11, FairyAimedBursts, 2, {{60, 40, 1200}, {60, 40, -150}}},
    {12, FairyAimedBursts, 3, {{-220, 100, 1000}, {-100, 20, 400}, {-200, 60, -100}}},
    {12, FairyAimedBursts, 3, {{220, 100, 1000}, {100, 20, 400}, {200, 60, -100}}},
    {13, FairyCrossVolleys, 2, {{-30, 140, 1150}, {-30, 60, -60}}},
    {13, FairyCrossVolleys, 2, {{30, 140, 1150}, {30, 60, -60}}},
    {14, FairyAimedBursts, 3, {{-250, 0, 800}, {0, 50, 600}, {250, 100, -50}}},
    {14, FairyAimedBursts, 3, {{250, 0, 800}, {0, 50, 600}, {-250, 100, -50}}},
    {15, FairyAimedBursts, 2, {{-180, 60, 1100}, {-180, 20, -100}}},
    {15, FairyAimedBursts, 2, {{-90, 80, 1100}, {-90, 40, -100}}},
    {15, FairyAimedBursts, 2, {{0, 100, 1100}, {0, 60, -100}}},
    {15, FairyAimedBursts, 2, {{90, 80, 1100}, {90, 40, -100}}},
    {15, FairyAimedBursts, 2, {{180, 60, 1100}, {180, 20, -100}}},
    {16, FairyCrossVolleys, 4, {{0, 150, -150}, {-80, 60, 200}, {0, 30, 900}, {80, 90, -100}}},
    {18, FairyAimedBursts, 3, {{-200, 120, 1200}, {-40, 30, 300}, {-120, 0, -120}}},
    {18, FairyAimedBursts, 3, {{200, 120, 1200}, {40, 30, 300}, {120, 0, -120}}},
    {20, FairyCrossVolleys, 2, {{-100, 20, 1000}, {100, 120, -80}}},
    {20, FairyCrossVolleys, 2, {{100, 20, 1000}, {-100, 120, -80}}},
    {21, FairyAimedBursts, 2, {{-150, 70, 1200}, {-150, 70, -50}}},
    {21, FairyAimedBursts, 2, {{-50, 70, 1200}, {-50, 70, -50}}},
    {21, FairyAimedBursts, 2, {{50, 70, 1200}, {50, 70, -50}}},
    {21, FairyAimedBursts, 2, {{150, 70, 1200}, {150, 70, -50}}},
    {24, FairyCrossVolleys, 3, {{-240, 40, 1000}, {0, 100, 500}, {240, 40, -150}}},
    {24, FairyCrossVolleys, 3, {{240, 40, 1000}, {0, 100, 500}, {-240, 40, -150}}},
    {24, FairyAimedBursts, 2, {{0, 140, 1200}, {0, 0, -150}}},
    {28, FairyAimedBursts, 3, {{-120, 90, 1200}, {-60, 50, 500}, {-150, 80, -100}}},
    {28, FairyAimedBursts, 3, {{0, 110, 1200}, {0, 70, 500}, {0, 100, -100}}},
    {28, FairyAimedBursts, 3, {{120, 90, 1200}, {60, 50, 500}, {150, 80, -100}}},
    {29, FairyCrossVolleys, 4, {{-200, 100, -100}, {-100, 30, 400}, {100, 30, 900}, {200, 100, -100}}},
    {29, FairyCrossVolleys, 4, {{200, 100, -100}, {100, 30, 400}, {-100, 30, 900}, {-200, 100, -100}}},
};

// Table B: 32 steps, after the first boss fight; denser, with empty steps
// to breathe.
const TableFairy kTableB[] = {
    {0, FairyAimedBursts, 2, {{-100, 60, 1200}, {-100, 60, -100}}},
    {0, FairyAimedBursts, 2, {{100, 60, 1200}, {100, 60, -100}}},
    {1, FairyCrossVolleys, 3, {{-220, 120, 1000}, {-40, 40, 400}, {-160, 80, -120}}},
    {1, FairyCrossVolleys, 3, {{220, 120, 1000}, {40, 40, 400}, {160, 80, -120}}},
    {2, FairyAimedBursts, 4, {{-60, 130, -130}, {-30, 30, 200}, {30, 0, 800}, {220, 40, -60}}},
    {2, FairyAimedBursts, 4, {{60, 130, -130}, {30, 30, 200}, {-30, 0, 800}, {-220, 40, -60}}},
    {3, FairyAimedBursts, 2, {{-200, 20, 1100}, {-200, 80, -80}}},
    {3, FairyAimedBursts, 2, {{-130, 50, 1100}, {-130, 110, -80}}},
    {3, FairyAimedBursts, 2, {{-60, 80, 1100}, {-60, 140, -80}}},
    {4, FairyAimedBursts, 2, {{200, 20, 1100}, {200, 80, -80}}},
    {4, FairyAimedBursts, 2, {{130, 50, 1100}, {130, 110, -80}}},
    {4, FairyAimedBursts, 2, {{60, 80, 1100}, {60, 140, -80}}},
    {6, FairyCrossVolleys, 3, {{0, 150, 1200}, {0, 40, 450}, {0, 120, -150}}},
    {6, FairyCrossVolleys, 3, {{-150, 100, 1200}, {-80, 40, 450}, {-200, 100, -150}}},
    {6, FairyCrossVolleys, 3, {{150, 100, 1200}, {80, 40, 450}, {200, 100, -150}}},
    {7, FairyAimedBursts, 2, {{-250, 60, 900}, {250, 60, -100}}},
    {8, FairyAimedBursts, 2, {{250, 60, 900}, {-250, 60, -100}}},
    {9, FairyAimedBursts, 3, {{-180, 0, 1000}, {-60, 90, 300}, {-180, 140, -120}}},
    {9, FairyAimedBursts, 3, {{180, 0, 1000}, {60, 90, 300}, {180, 140, -120}}},
    {10, FairyCrossVolleys, 4, {{0, 140, -150}, {0, 40, 250}, {0, 20, 900}, {0, 100, -50}}},
    {11, FairyAimedBursts, 2, {{-240, 40, 1200}, {-120, 40, -150}}},
    {11, FairyAimedBursts, 2, {{-160, 70, 1200}, {-80, 70, -150}}},
    {11, FairyAimedBursts, 2, {{-80, 100, 1200}, {-40, 100, -150}}},
    {11, FairyAimedBursts, 2, {{80, 100, 1200}, {40, 100, -150}}},
    {11, FairyAimedBursts, 2, {{160, 70, 1200}, {80, 70, -150}}},
    {11, FairyAimedBursts, 2, {{240, 40, 1200}, {120, 40, -150}}},
    {13, FairyCrossVolleys, 3, {{-100, 100, 1100}, {100, 30, 500}, {-100, 80, -100}}},
    {13, FairyCrossVolleys, 3, {{100, 100, 1100}, {-100, 30, 500}, {100, 80, -100}}},
    {14, FairyAimedBursts, 2, {{0, 60, 1200}, {0, 130, -100}}},
    {15, FairyAimedBursts, 4, {{-250, 80, -100}, {-120, 20, 300}, {0, 40, 900}, {120, 100, -150}}},
    {15, FairyAimedBursts, 4, {{250, 80, -100}, {120, 20, 300}, {0, 40, 900}, {-120, 100, -150}}},
    {16, FairyCrossVolleys, 2, {{-50, 20, 1000}, {-50, 120, -80}}},
    {16, FairyCrossVolleys, 2, {{50, 20, 1000}, {50, 120, -80}}},
    {17, FairyAimedBursts, 3, {{-200, 100, 1200}, {0, 60, 600}, {200, 20, -100}}},
    {17, FairyAimedBursts, 3, {{200, 100, 1200}, {0, 60, 600}, {-200, 20, -100}}},
    {18, FairyAimedBursts, 2, {{-120, 40, 1150}, {-120, 40, -50}}},
    {18, FairyAimedBursts, 2, {{0, 40, 1150}, {0, 40, -50}}},
    {18, FairyAimedBursts, 2, {{120, 40, 1150}, {120, 40, -50}}},
    {20, FairyCrossVolleys, 3, {{-240, 140, 1200}, {-100, 60, 300}, {-240, 0, -150}}},
    {20, FairyCrossVolleys, 3, {{240, 140, 1200}, {100, 60, 300}, {240, 0, -150}}},
    {21, FairyAimedBursts, 2, {{-180, 90, 1000}, {0, 30, -120}}},
    {21, FairyAimedBursts, 2, {{180, 90, 1000}, {0, 30, -120}}},
    {22, FairyAimedBursts, 4, {{0, 120, -140}, {-100, 50, 300}, {100, 20, 800}, {0, 90, -60}}},
    {23, FairyCrossVolleys, 2, {{-220, 60, 1100}, {-220, 60, -100}}},
    {23, FairyCrossVolleys, 2, {{220, 60, 1100}, {220, 60, -100}}},
    {24, FairyAimedBursts, 2, {{-90, 110, 1200}, {-90, 20, -150}}},
    {24, FairyAimedBursts, 2, {{-30, 130, 1200}, {-30, 40, -150}}},
    {24, FairyAimedBursts, 2, {{30, 130, 1200}, {30, 40, -150}}},
    {24, FairyAimedBursts, 2, {{90, 110, 1200}, {90, 20, -150}}},
    {26, FairyCrossVolleys, 3, {{-160, 20, 1000}, {-60, 100, 500}, {-160, 150, -100}}},
    {26, FairyCrossVolleys, 3, {{160, 20, 1000}, {60, 100, 500}, {160, 150, -100}}},
    {27, FairyAimedBursts, 2, {{-250, 100, 1200}, {250, 40, -150}}},
    {27, FairyAimedBursts, 2, {{250, 100, 1200}, {-250, 40, -150}}},
    {28, FairyAimedBursts, 3, {{0, 150, 1200}, {0, 80, 300}, {0, 0, -150}}},
    {29, FairyCrossVolleys, 4, {{-150, 60, -120}, {-60, 20, 250}, {60, 20, 900}, {150, 60, -80}}},
    {29, FairyCrossVolleys, 4, {{150, 60, -120}, {60, 20, 250}, {-60, 20, 900}, {-150, 60, -80}}},
    {30, FairyAimedBursts, 2, {{-200, 50, 1200}, {-200, 50, -100}}},
    {30, FairyAimedBursts, 2, {{-100, 80, 1200}, {-100, 80, -100}}},
    {30, FairyAimedBursts, 2, {{0, 110, 1200}, {0, 110, -100}}},
    {30, FairyAimedBursts, 2, {{100, 80, 1200}, {100, 80, -100}}},
    {30, FairyAimedBursts, 2, {{200, 50, 1200}, {200, 50, -100}}},
    {31, FairyCrossVolleys, 3, {{-120, 100, 1200}, {0, 40, 600}, {120, 100, -150}}},
    {31, FairyCrossVolleys, 3, {{120, 100, 1200}, {0, 40, 600}, {-120, 100, -150}}},
};

// std::size gives the entry count, so adding a row needs no count edit.
const WaveTable kWaveTableA{kTableA, static_cast<int>(std::size(kTableA)), kTableASteps};
const WaveTable kWaveTableB{kTableB, static_cast<int>(std::size(kTableB)), kTableBSteps};

// One step every 1.2 s; a step runs at most once per call and restarts the
// timer, so a long frame never runs two steps.
int RunWaveTable(EnemyGenerator_Derive* generator, const WaveTable* table, Event_CreateEnemy* event) {
    WaveState* s = StateOf(event);
    // done is only seen on the call after it is set, so a table returns 0 once more before 1.
    if (s->done) return 1;
    // Time is added after this test, so step 0 only runs once the first 1.2 s has gathered, not on
    // the first call.
    if (s->timer >= kWaveStepInterval) {
        if (s->step < static_cast<uint32_t>(table->steps)) {
            // Every entry is scanned each step, so a step's rows need not be adjacent.
            for (int i = 0; i < table->fairyCount; ++i) {
                const TableFairy& f = table->fairies[i];
                if (f.step == static_cast<int>(s->step))
                    SpawnFairy(generator, f.points, f.count, kPathSpeed, f.attackType);
            }
        } else {
            // Reached one interval after the last step runs.
            s->done = true;
        }
        // Overshoot is dropped: a frame that takes the timer to 1.5 s still starts the next step
        // from 0.
        s->timer = 0.0f;
        s->step += 1;
    }
    s->timer += FrameTimeOrZero();
    return 0;
}

// The stage cue: the stage scene's hook, once.
int RunStageCue(EnemyGenerator_Derive* generator, Event_CreateEnemy*) {
    // Without a stage scene nothing happens; either way 1 ends the event after this single call.
    if (IActionScene* scene = generator->stageScene) scene->OnStageCue();
    return 1;
}

// ---------------------------------------------------------------------------
// Stage 2: ticks of 0.1 s.

// One fairy of a tick's group: the tick, the number of waypoints and the
// waypoints. The rows of one tick form one small group of two to four.
struct TickFairy {
    int tick;
    // 2 or 3 of the three points are used.
    int count;
    Offset points[3];
};

const TickFairy kTickFairies[] = {
    {0, 2, {{-100, 50, 1200}, {-100, 80, -100}}},
    {0, 2, {{100, 50, 1200}, {100, 80, -100}}},
    {10, 3, {{-200, 100, 1000}, {-50, 30, 400}, {-150, 60, -120}}},
    {10, 3, {{-120, 140, 1000}, {30, 70, 400}, {-70, 100, -120}}},
    {15, 3, {{200, 100, 1000}, {50, 30, 400}, {150, 60, -120}}},
    {15, 3, {{120, 140, 1000}, {-30, 70, 400}, {70, 100, -120}}},
    {25, 2, {{-40, 120, 1200}, {-40, 20, -150}}},
    {25, 2, {{40, 120, 1200}, {40, 20, -150}}},
    {35, 2, {{-250, 40, 900}, {0, 90, -100}}},
    {35, 2, {{-180, 80, 900}, {70, 130, -100}}},
    {40, 2, {{250, 40, 900}, {0, 90, -100}}},
    {40, 2, {{180, 80, 900}, {-70, 130, -100}}},
    {45, 3, {{0, 150, 1200}, {0, 40, 500}, {0, 100, -150}}},
    {45, 3, {{-100, 150, 1200}, {-100, 40, 500}, {-100, 100, -150}}},
    {45, 3, {{100, 150, 1200}, {100, 40, 500}, {100, 100, -150}}},
    {65, 2, {{-160, 70, 1100}, {-160, 70, -80}}},
    {65, 2, {{-80, 70, 1100}, {-80, 70, -80}}},
    {70, 2, {{0, 70, 1100}, {0, 70, -80}}},
    {70, 2, {{0, 110, 1100}, {0, 110, -80}}},
    {75, 2, {{80, 70, 1100}, {80, 70, -80}}},
    {75, 2, {{160, 70, 1100}, {160, 70, -80}}},
    {100, 3, {{-220, 20, 1200}, {-80, 110, 300}, {-220, 140, -150}}},
    {100, 3, {{220, 20, 1200}, {80, 110, 300}, {220, 140, -150}}},
    {110, 2, {{-120, 90, 1000}, {120, 30, -120}}},
    {110, 2, {{120, 90, 1000}, {-120, 30, -120}}},
    {170, 2, {{-200, 60, 1200}, {-200, 60, -100}}},
    {170, 2, {{-100, 100, 1200}, {-100, 100, -100}}},
    {180, 2, {{0, 130, 1200}, {0, 130, -100}}},
    {180, 2, {{0, 30, 1200}, {0, 30, -100}}},
    {190, 2, {{100, 100, 1200}, {100, 100, -100}}},
    {190, 2, {{200, 60, 1200}, {200, 60, -100}}},
    {200, 3, {{-60, 0, 900}, {-150, 80, 400}, {-60, 150, -150}}},
    {200, 3, {{60, 0, 900}, {150, 80, 400}, {60, 150, -150}}},
    {250, 2, {{-230, 110, 1200}, {-100, 40, -150}}},
    {250, 2, {{230, 110, 1200}, {100, 40, -150}}},
    {270, 3, {{0, 100, 1200}, {-120, 50, 500}, {0, 20, -150}}},
    {270, 3, {{-120, 100, 1200}, {-240, 50, 500}, {-120, 20, -150}}},
    {280, 3, {{0, 100, 1200}, {120, 50, 500}, {0, 20, -150}}},
    {280, 3, {{120, 100, 1200}, {240, 50, 500}, {120, 20, -150}}},
};

struct TickFighter {
    int tick;
    // Always two points; SpawnFighter reads both.
    Offset points[2];
};

const TickFighter kTickFighters[] = {
    {160, {{-150, 80, 1200}, {150, 40, -100}}},
    {240, {{150, 80, 1200}, {-150, 40, -100}}},
};

// Spawns every fairy row and fighter row whose tick equals this one; most ticks match nothing.
void RunTick(EnemyGenerator_Derive* generator, int tick) {
    for (const TickFairy& f : kTickFairies)
        if (f.tick == tick) SpawnFairy(generator, f.points, f.count, kPathSpeed, FairyAimedBursts);
    // Ticks 160 and 240 launch a fighter through SpawnFighter instead of a fairy.
    for (const TickFighter& f : kTickFighters)
        if (f.tick == tick) SpawnFighter(generator, f.points, kPathSpeed);
}

// Runs every tick that is due (several in a long frame); at `end` the event
// is done.
template <class Tick>
int RunTicks(Event_CreateEnemy* event, uint32_t end, float interval, Tick tick) {
    WaveState* s = StateOf(event);
    // Ticks run while a whole interval, less the slack, has gathered: at 0.1 s and a timer of 0.35
    // they run three times (at 0.35, 0.25, 0.15) and 0.05 carries over.
    while (!s->done && s->timer >= interval - kTickSlack) {
        // The end is only checked when a tick is due, so done comes one interval after the last
        // tick: with end 290 the event finishes at about 29.1 s.
        if (s->step >= end) {
            s->done = true;
            break;
        }
        tick(s->step);
        s->step += 1;
        // Subtracting instead of resetting keeps the overshoot, so the average rate holds under
        // long frames.
        s->timer -= interval;
    }
    // A finished event gathers no more time.
    if (s->done) return 1;
    s->timer += FrameTimeOrZero();
    return 0;
}

int RunTickTable(EnemyGenerator_Derive* generator, Event_CreateEnemy* event) {
    // The lambda carries the generator; the step becomes the table's tick number.
    return RunTicks(event, kTickTableEnd, kTickInterval,
                    [generator](uint32_t step) { RunTick(generator, static_cast<int>(step)); });
}

// Eighteen fairies fanned across the way ahead, all at the first tick.
int RunFairyBurst(EnemyGenerator_Derive* generator, Event_CreateEnemy* event) {
    return RunTicks(event, kBurstEnd, kTickInterval, [generator](uint32_t step) {
        // Only the first tick spawns; ticks 1 to 9 pass empty until step 10 ends the event.
        if (step != 0) return;
        for (int i = 0; i < kBurstFairies; ++i) {
            // i from 0 to 17 spreads x from -255 to 255 in steps of 30, while i % 3 cycles y
            // through 30, 70 and 110.
            const float x = -255.0f + 30.0f * static_cast<float>(i);
            const float y = 30.0f + 40.0f * static_cast<float>(i % 3);
            // Each fairy flies from 1200 to -150 on z, halving x and rising 40: i = 0 goes from
            // (-255, 30, 1200) to (-127.5, 70, -150).
            const Offset path[2] = {{x, y, 1200.0f}, {x * 0.5f, y + 40.0f, -150.0f}};
            SpawnFairy(generator, path, 2, kPathSpeed, FairyAimedBursts);
        }
    });
}

struct Stream {
    // Seconds between fighters.
    float interval;
    // Fighters in the stream, also the step at which its event ends.
    uint32_t spawns;
};

// Index 0: 100 fighters every 0.15 s, about 15 s; index 1: 30 every 0.5 s, about 15 s; index 2:
// 140 every 0.05 s, about 7 s, often several per frame.
const Stream kStreams[3] = {{0.15f, 100}, {0.5f, 30}, {0.05f, 140}};

int RunStream(EnemyGenerator_Derive* generator, const Stream* stream, Event_CreateEnemy* event) {
    // One stream fighter per tick whatever the step; the spawn count is the end step.
    return RunTicks(event, stream->spawns, stream->interval,
                    [generator](uint32_t) { SpawnStreamFighter(generator); });
}

// ---------------------------------------------------------------------------
// Bosses.

constexpr int kExStage = 7;

Enemy* LaunchPooledBoss(EnemyGenerator_Derive* generator, int stage) {
    // Stage 2's boss launches at the generator's position, 3 and 4 at 1000 along z, 5 and above at
    // 3000.
    const Quorvex::AreaPos& at = generator->GetAreaPos();
    switch (stage) {
    case 2: return generator->LaunchFesko(at);
    case 3: return generator->LaunchPentra(at.Translated(D3DXVECTOR3(0.0f, 0.0f, 1000.0f)));
    case 4: return generator->LaunchGralle(at.Translated(D3DXVECTOR3(0.0f, 0.0f, 1000.0f)));
    case 5: return generator->LaunchOrsel(at.Translated(D3DXVECTOR3(0.0f, 0.0f, 3000.0f)));
    // Stage 6 and kExStage (7) both land here and get the same Toska.
    default: return generator->LaunchToska(at.Translated(D3DXVECTOR3(0.0f, 0.0f, 3000.0f)));
    }
}

// Runs once: 1 after a launch, -1 on an exhausted pool.
int RunBoss(EnemyGenerator_Derive* generator, int stage, Event_CreateEnemy*) {
    // Stage 1's boss is built here rather than taken from a pool.
    if (stage == 1) {
        // The boss joins the object manager, which holds it from then on.
        Quorvex::ObjectManager* objects = generator->GetObjectManager();
        // No object manager means no stage-1 boss and a return of -1.
        if (!objects) return -1;
        // If RandomFloat gives values in [0, 1), x falls within ±150 and y between 50 and 250, at
        // 3000 along z.
        const float x = (Quorvex::RandomFloat() - 0.5f) * 300.0f;
        const float y = (Quorvex::RandomFloat() - 0.5f) * 200.0f + 150.0f;
        const Quorvex::AreaPos at = generator->GetAreaPos().Translated(D3DXVECTOR3(x, y, 3000.0f));
        auto* boss = new Enemy_Dweli(objects, generator->GetAreaManager(), at, generator);
        boss->AddRef();  // the event's, dropped once the boss is in play
        boss->Initialize(0);
        D3DXQUATERNION facing;
        // A yaw of π turns the boss half round about the vertical axis before it launches.
        D3DXQuaternionRotationYawPitchRoll(&facing, D3DX_PI, 0.0f, 0.0f);
        boss->SetOrientation(facing);
        boss->Launch(at);
        boss->Release();
        AddEnemiesAppeared(1);
        return 1;
    }
    // Stages 2 onward take a pooled boss; the appeared count only rises when one is launched.
    if (!LaunchPooledBoss(generator, stage)) return -1;
    AddEnemiesAppeared(1);
    return 1;
}

void AddBoss(EnemyGenerator_Derive* generator, int stage, float delay) {
    if (!generator) return;
    // Generator and stage are bound now; the event arrives as _1 on each call.
    generator->AddEvent(Event_CreateEnemy(boost::bind(&RunBoss, generator, stage, _1), delay));
}

void AddStream(EnemyGenerator_Derive* generator, int stream, float delay) {
    // stream indexes kStreams directly and must be 0, 1 or 2; the callers check the generator.
    generator->AddEvent(Event_CreateEnemy(boost::bind(&RunStream, generator, &kStreams[stream], _1), delay));
}

// ---------------------------------------------------------------------------
// Spawn routines: -1 when the pool is exhausted, else 0 (the tables go on
// either way).

int SpawnFairy(EnemyGenerator_Derive* generator, const Offset* waypoints, int count, float speed, int attackType) {
    // The local array holds four waypoints, so counts outside 1 to 4 launch nothing.
    if (!generator || !waypoints || count <= 0 || count > 4) return -1;
    D3DXVECTOR3 points[4];
    ToVectors(waypoints, count, points);
    // The pool call takes the whole path and speed; a null result means the pool gave nothing.
    if (!generator->LaunchFighter2OnPath(points, count, speed, attackType)) return -1;
    AddEnemiesAppeared(1);
    return 0;
}

int SpawnFighter(EnemyGenerator_Derive* generator, const Offset* waypoints, float speed) {
    if (!generator || !waypoints) return -1;
    // Spawned at the first waypoint; both points become its path only after the launch succeeds.
    Enemy_Fighter3* fighter = generator->LaunchFighter3(SpawnPoint(generator, waypoints[0]));
    if (!fighter) return -1;
    D3DXVECTOR3 points[2];
    ToVectors(waypoints, 2, points);
    fighter->GetMoveParam()->SetPath(points, 2, speed);
    AddEnemiesAppeared(1);
    return 0;
}

int SpawnStreamFighter(EnemyGenerator_Derive* generator) {
    if (!generator) return -1;
    // Four draws per call, so each stream fighter gets its own straight path from 1200 to -50 on
    // z.
    auto r = [] { return Quorvex::RandomFloat(); };
    Offset path[2];
    path[0].x = (r() - 0.5f) * 500.0f;
    // If RandomFloat gives values in [0, 1), the -0.25 shift puts y in -50 to 150, three quarters
    // of it above the generator.
    path[0].y = (r() - 0.25f) * 200.0f;
    path[0].z = 1200.0f;
    path[1].x = (r() - 0.5f) * 500.0f;
    path[1].y = (r() - 0.25f) * 200.0f;
    path[1].z = -50.0f;
    Enemy_Fighter4* fighter = generator->LaunchFighter4(SpawnPoint(generator, path[0]));
    if (!fighter) return -1;
    D3DXVECTOR3 points[2];
    ToVectors(path, 2, points);
    fighter->GetMoveParam()->SetPath(points, 2, kPathSpeed);
    AddEnemiesAppeared(1);
    return 0;
}

}  // namespace

// Queues table A at once and the stage cue 70 s later; the cue does not wait for the table, which
// ends near 37 s.
void AddEvent_Stage1Waves1(EnemyGenerator_Derive* generator) {
    if (!generator) return;
    generator->AddEvent(Event_CreateEnemy(boost::bind(&RunWaveTable, generator, &kWaveTableA, _1), 0.0f));
    generator->AddEvent(Event_CreateEnemy(boost::bind(&RunStageCue, generator, _1), kStageCueDelay));
}

// Stage 1's boss, built fresh rather than pooled, with no delay.
void AddEvent_Stage1Boss(EnemyGenerator_Derive* generator) { AddBoss(generator, 1, 0.0f); }

void AddEvent_Stage1Waves2(EnemyGenerator_Derive* generator) {
    if (!generator) return;
    // Table B starts after 2 s; its 32 steps finish after 33 intervals, about 39.6 s.
    generator->AddEvent(Event_CreateEnemy(boost::bind(&RunWaveTable, generator, &kWaveTableB, _1), 2.0f));
}

// The same stage-1 boss as AddEvent_Stage1Boss, queued with a 2 s delay.
void AddEvent_Stage1BossLate(EnemyGenerator_Derive* generator) { AddBoss(generator, 1, 2.0f); }

void AddEvent_Stage2Waves1(EnemyGenerator_Derive* generator) {
    if (!generator) return;
    // The tick table, about 29 s of paired fairies with two fighters among them.
    generator->AddEvent(Event_CreateEnemy(boost::bind(&RunTickTable, generator, _1), 0.0f));
}

void AddEvent_Stage2Waves2(EnemyGenerator_Derive* generator) {
    if (!generator) return;
    // Stream 0 spawns its hundred fighters over about 15 s, so the burst at 17 s comes after it.
    AddStream(generator, 0, 0.0f);
    generator->AddEvent(Event_CreateEnemy(boost::bind(&RunFairyBurst, generator, _1), 17.0f));
}

void AddEvent_Stage2Boss(EnemyGenerator_Derive* generator) { AddBoss(generator, 2, 0.0f); }

void AddEvent_Stage2Waves3(EnemyGenerator_Derive* generator) {
    if (!generator) return;
    // The tick table again after 2 s, with stream 1 at 5 s and the dense stream 2 at 34 s, once
    // stream 1's 15 s are long over.
    generator->AddEvent(Event_CreateEnemy(boost::bind(&RunTickTable, generator, _1), 2.0f));
    AddStream(generator, 1, 5.0f);
    AddStream(generator, 2, 34.0f);
}

void AddEvent_Stage3Boss(EnemyGenerator_Derive* generator) { AddBoss(generator, 3, 0.0f); }
void AddEvent_Stage4Boss(EnemyGenerator_Derive* generator) { AddBoss(generator, 4, 0.0f); }
void AddEvent_Stage5Boss(EnemyGenerator_Derive* generator) { AddBoss(generator, 5, 0.0f); }
void AddEvent_Stage6Boss(EnemyGenerator_Derive* generator) { AddBoss(generator, 6, 0.0f); }
// kExStage falls to LaunchPooledBoss's default, so this boss is the same Toska as stage 6's.
void AddEvent_StageExBoss(EnemyGenerator_Derive* generator) { AddBoss(generator, kExStage, 0.0f); }
