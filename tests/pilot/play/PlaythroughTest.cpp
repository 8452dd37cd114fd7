// The long runs, left to tools/playthrough.sh (disabled in the test list): the
// whole game from the title's start to the ending and the bonus scene on easy
// in one run, and the extra stage cleared with Toska.
#include <gtest/gtest.h>

#include "tests/pilot/play/PilotRun.h"

namespace pilot {
namespace {

TEST(Playthrough, DISABLED_WholeGameOnEasy) {
    Plan plan;
    plan.maxFrames = 2000000;
    ParamManager2 settings;
    FlyInFolder(plan, {}, &settings);
    for (int stage = 1; stage <= 6; ++stage) EXPECT_GE(g_report.ClearsOf(stage), 1) << "stage " << stage;
    EXPECT_TRUE(g_report.sawEnding);
    EXPECT_TRUE(g_report.sawBonus);
    EXPECT_TRUE(g_report.extraOffered) << "the title menu offers the extra start";
    EXPECT_EQ(settings.activeStage[0], 6);
}

// The extra stage cleared with Toska, from a settings file in which the
// extra stage and Toska are open: Bramel comes open.
TEST(Playthrough, DISABLED_ExtraStageWithToskaUnlocksBramel) {
    Plan plan;
    plan.start = Plan::Start::ExtraGame;
    plan.character = 2;
    ParamManager2 settings;
    FlyInFolder(
        plan,
        [](Environment2& env) {
            env.activeStage[0] = 6;
            env.active_toska = 1;
        },
        &settings);
    EXPECT_GE(g_report.ClearsOf(7), 1);
    EXPECT_EQ(settings.active_bramel, 1);
}

}  // namespace
}  // namespace pilot
