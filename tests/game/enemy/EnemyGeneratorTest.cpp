// The generator's timed events.
#include <string>

#include "EnemyTestSupport.h"

namespace enemy_test {
namespace {

using EnemyEvents = EnemyStage;

constexpr float kTick = 0.125f;  // exact in binary, so due times are exact

// An event that logs its name each frame it runs and ends after `frames`.
boost::function<int(Event_CreateEnemy*)> Logged(std::vector<std::string>* log, const std::string& name, int frames) {
    // The count lives in a shared_ptr, so every copy of the callable that boost::function holds
    // decrements the same counter. Returning 1 ends the event, so frames 1 ends it on its first
    // run.
    auto left = std::make_shared<int>(frames);
    return [log, name, left](Event_CreateEnemy*) {
        log->push_back(name);
        return --*left <= 0 ? 1 : 0;
    };
}

TEST_F(EnemyEvents, EventsStartAtTheirTimesInOrderAndEndWhenDone) {
    std::vector<std::string> log;
    generator->AddEvent(Event_CreateEnemy(Logged(&log, "a", 1), 0.0f));
    generator->AddEvent(Event_CreateEnemy(Logged(&log, "b", 1), 1.0f));
    generator->AddEvent(Event_CreateEnemy(Logged(&log, "c", 1), 1.0f));
    generator->AddEvent(Event_CreateEnemy(Logged(&log, "d", 3), 0.5f));

    generator->Update(kTick);
    EXPECT_EQ(log, std::vector<std::string>({"a"})) << "delay 0 runs in the next update";
    for (int i = 0; i < 3; ++i) generator->Update(kTick);  // 0.5: d starts
    EXPECT_EQ(log.back(), "d");
    log.clear();
    // Clock after each update: 0.125, then 0.5 at the fourth and 1.0 at the eighth. d runs at the
    // fourth, fifth and sixth, then ends; b and c both start at the eighth.
    for (int i = 0; i < 4; ++i) generator->Update(kTick);  // 1.0: b and c start
    EXPECT_EQ(log, std::vector<std::string>({"d", "d", "c", "b"}))
        << "d runs three frames; of two events due together the later-added runs first";
    // A ninth update logs nothing: every event has returned 1, so both queues are empty.
    generator->Update(kTick);
    EXPECT_EQ(log.size(), 4u);
    EXPECT_TRUE(generator->active.empty());
    EXPECT_TRUE(generator->pending.empty());
}

TEST_F(EnemyEvents, ClearEventsDropsOnlyWhatHasNotStarted) {
    std::vector<std::string> log;
    generator->AddEvent(Event_CreateEnemy(Logged(&log, "wave", 1000), 0.0f));
    generator->AddEvent(Event_CreateEnemy(Logged(&log, "later", 1), 2.0f));
    generator->Update(kTick);
    // wave became active in the first update, so it survives and runs 1 + 30 = 31 times. later is
    // still pending and is dropped, though the 30 ticks that follow pass its 2.0.
    generator->ClearEvents();
    for (int i = 0; i < 30; ++i) generator->Update(kTick);
    EXPECT_EQ(std::count(log.begin(), log.end(), "wave"), 31);
    EXPECT_EQ(std::count(log.begin(), log.end(), "later"), 0);

    // A section added now counts its delays from now.
    generator->AddEvent(Event_CreateEnemy(Logged(&log, "next", 1), 0.5f));
    // Three ticks reach only 0.375 after the add and the fourth reaches 0.5, though the stage
    // clock is far past both.
    for (int i = 0; i < 3; ++i) generator->Update(kTick);
    EXPECT_EQ(std::count(log.begin(), log.end(), "next"), 0);
    generator->Update(kTick);
    EXPECT_EQ(std::count(log.begin(), log.end(), "next"), 1);
}

TEST_F(EnemyEvents, AnEventKeepsItsStateBlockUntilItEnds) {
    struct Counter : Event_CreateEnemy::State {
        int frames = 0;
    };
    std::vector<int> seen;
    generator->AddEvent(Event_CreateEnemy(
        [&seen](Event_CreateEnemy* event) {
            // state is null on the first run, so the event allocates its Counter then. The same
            // block comes back each frame, so five updates log only 1, 2, 3 before the return of 1
            // ends it.
            if (!event->state) event->state = new Counter();
            auto* counter = static_cast<Counter*>(event->state);
            seen.push_back(++counter->frames);
            return counter->frames == 3 ? 1 : 0;
        },
        0.0f));
    for (int i = 0; i < 5; ++i) generator->Update(kTick);
    EXPECT_EQ(seen, std::vector<int>({1, 2, 3}));
}

TEST_F(EnemyEvents, AMapThatCannotBeLoadedLeavesTheStageWithoutOne) {
    EXPECT_EQ(generator->CreateEnemyScript("./data/map/no_such_map.lua"), nullptr);
    EXPECT_EQ(generator->script, nullptr);
    // Update and ClearEvents then run with no script and must leave it null.
    generator->Update(kTick);
    generator->ClearEvents();
    EXPECT_EQ(generator->script, nullptr);
}

}  // namespace
}  // namespace enemy_test
