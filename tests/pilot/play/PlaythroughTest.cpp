// The long run, left to tools/playthrough.sh (disabled in the test list): the
// whole game from the title's start to the ending and the bonus scene on easy
// in one run.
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

}  // namespace
}  // namespace pilot
