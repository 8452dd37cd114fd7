// The pause scene's mode rule and its tile spread, without a device.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "engine/core/Environment.h"
#include "game/play/ScenePause.h"

// This file's own names, apart from those of the other files compiled with it.
namespace scene_pause_mode_test {

namespace {

// Installs a fresh global environment for the length of one test and resets the pointer to null on
// exit, so no later test sees the released object.
struct EnvironmentScope {
    EnvironmentScope() {
        Quorvex::g_pEnvironment = new Quorvex::Environment();
        Quorvex::g_pEnvironment->AddRef();
    }
    ~EnvironmentScope() {
        Quorvex::g_pEnvironment->Release();
        Quorvex::g_pEnvironment = nullptr;
    }
};

// A higher mode replaces a lower one without forcing, and repeating a request keeps the current
// mode. Moving to a lower mode (2 to 1, or anything to 0) needs forced set.
TEST(PauseMode, RaisingIsFreeLoweringNeedsForce) {
    EnvironmentScope environment;
    auto* pause = new ScenePause();
    pause->AddRef();
    struct Step {
        int mode;
        bool forced;
        int expected;
        const char* what;
    };
    const Step steps[] = {
        {1, false, 1, "pause during play"},
        {1, false, 1, "a second pause request"},
        {2, false, 2, "the machine lost while the pause menu is up"},
        {1, false, 2, "pause never replaces the continue menu"},
        {0, false, 2, "0 needs forcing"},
        {0, true, 0, "resume"},
        {2, false, 2, "lost during play"},
        {0, true, 0, "continue"},
    };
    for (const Step& step : steps) {
        pause->SetMode(step.mode, step.forced);
        EXPECT_EQ(pause->GetMode(), step.expected) << step.what;
    }

    // Right after SetMode the timer is 0, so the spread starts over even when
    // the previous menu had finished it.
    pause->SetMode(1, false);
    // The first update, with a step of 0, starts the spread. Two steps of one second each then
    // take it to its end.
    pause->OnUpdate(0.0f);
    pause->OnUpdate(1.0f);
    pause->OnUpdate(1.0f);
    EXPECT_TRUE(pause->IsTilesDone());
    pause->SetMode(2, false);
    EXPECT_EQ(pause->GetTimer(), 0.0f);
    pause->OnUpdate(0.016f);
    EXPECT_EQ(pause->GetTileCount(), 1);
    EXPECT_FALSE(pause->IsTilesDone());
    pause->Release();
}

// Sample values of SpreadCount: 1 at 0 s, 19 at 0.1 s and 46 at 1 s. At every frame rate tested,
// including a slow 7 fps with large jumps, the run stops once the count reaches kTileColumns or
// after 1000 frames.
TEST(PauseTiles, EveryTileOnceWhateverTheFrameRate) {
    EXPECT_EQ(ScenePause::SpreadCount(0.0f), 1);
    EXPECT_EQ(ScenePause::SpreadCount(0.1f), 19);
    EXPECT_EQ(ScenePause::SpreadCount(1.0f), 46);

    for (float fps : {30.0f, 60.0f, 144.0f, 7.0f}) {
        SCOPED_TRACE(fps);
        std::set<std::pair<int, int>> tiles;
        int added = 0;
        int previous = 0;
        float timer = 0.0f;
        for (int frame = 0; frame < 1000 && previous < ScenePause::kTileColumns; ++frame) {
            const int count = ScenePause::SpreadCount(timer);
            // Only the tiles between the previous count and the current one are reported, so each
            // frame adds just what is new.
            ScenePause::ForEachNewTile(previous, count, [&](int column, int row) {
                ++added;
                EXPECT_GE(row, 0);
                tiles.insert({column, row});
            });
            previous = count;
            timer += 1.0f / fps;
        }
        // The added counter counts every callback while the set drops repeats. Both must equal
        // columns times rows: no tile is given twice and none is missed.
        EXPECT_EQ(added, ScenePause::kTileColumns * ScenePause::kTileRows) << "no tile requested twice";
        EXPECT_EQ(tiles.size(), size_t(ScenePause::kTileColumns * ScenePause::kTileRows))
            << "the wall reaches the right and bottom edges";
    }
}

}  // namespace

}  // namespace scene_pause_mode_test
