// The same keys give the same game: two flights of one plan, each stopped at
// the same frame in the middle of stage 1's play, end in the same state. The
// second flight runs on a heap the first has left behind, so objects land at
// other addresses; any order that follows addresses shows up here as a
// different score, position or random number.
#include <gtest/gtest.h>

#include <string>

#include "tests/pilot/play/PilotRun.h"

namespace pilot {
namespace {

TEST(Repeat, SamePlanEndsInTheSameState) {
    Plan plan;
    plan.start = Plan::Start::StageSelect;
    plan.level = 1;
    plan.untilStage = 1;
    plan.difficultyFirst = true;
    plan.maxFrames = 6000;
    const auto offer = [](Environment2& env) { env.activeStage[0] = 1; };
    std::string first;
    for (int run = 0; run < 2; ++run) {
        GameFolder folder;
        ASSERT_TRUE(folder.Ready());
        GameFolder::WriteSettings(offer);
        EXPECT_EQ(Fly(plan), 0);
        std::cout << g_report.Summary() << "pilot: " << g_report.endState << "\n";
        // Stopped by the frame count inside the stage, not by the stage's end.
        ASSERT_EQ(g_report.stopReason, "out of frames");
        ASSERT_NE(g_report.endState.find(" player "), std::string::npos) << g_report.endState;
        if (run == 0)
            first = g_report.endState;
        else
            EXPECT_EQ(g_report.endState, first);
    }
}

}  // namespace
}  // namespace pilot
