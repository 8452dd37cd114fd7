// The long runs, left to tools/playthrough.sh (disabled in the test list):
// the whole game from the title's start to the ending and the bonus scene on
// easy, and the run that tools/playthrough.sh chooses by its options.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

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

int Chosen(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

// ORV_PILOT_RUN: "game" (a new game through the ending), "extra" (the extra
// start) or "stage<N>" (stage N from stage select); ORV_PILOT_DIFFICULTY 1
// to 4, ORV_PILOT_CHARACTER 1 to 3 (Velrin, Toska, Bramel) and
// ORV_PILOT_EQUIPMENT 1 or 2. The settings file offers what the run needs:
// the level for stage select, the extra start, and Toska and Bramel when
// chosen.
TEST(Playthrough, DISABLED_Chosen) {
    const char* runValue = std::getenv("ORV_PILOT_RUN");
    const std::string run = runValue ? runValue : "game";
    Plan plan;
    plan.maxFrames = 2000000;
    plan.difficulty = Chosen("ORV_PILOT_DIFFICULTY", 1);
    plan.character = Chosen("ORV_PILOT_CHARACTER", 1);
    plan.equipment = Chosen("ORV_PILOT_EQUIPMENT", 1);
    int stage = 0;
    if (run == "extra") {
        plan.start = Plan::Start::ExtraGame;
        plan.untilStage = stage = 7;
    } else if (run.rfind("stage", 0) == 0) {
        stage = std::atoi(run.c_str() + 5);
        ASSERT_TRUE(stage >= 1 && stage <= 6 && stage != 3) << "stage 3 has no start of its own: " << run;
        plan.start = Plan::Start::StageSelect;
        plan.difficultyFirst = true;
        plan.level = stage < 3 ? stage : stage - 1;
        plan.untilStage = stage;
    } else {
        ASSERT_EQ(run, "game") << "ORV_PILOT_RUN is game, extra or stage<N>";
    }
    const int slot = plan.difficulty - 1;
    int before[4] = {1, 1, 1, 1};
    if (plan.start == Plan::Start::ExtraGame) before[slot] = before[0] = 6;
    if (plan.start == Plan::Start::StageSelect) before[slot] = plan.level;
    ParamManager2 settings;
    FlyInFolder(
        plan,
        [&](Environment2& env) {
            std::copy(before, before + 4, env.activeStage);
            env.active_velrin_b = plan.equipment == 2 ? 1 : 0;
            env.active_toska = plan.character >= 2 ? 1 : 0;
            env.active_bramel = plan.character == 3 ? 1 : 0;
        },
        &settings);
    // The run's scores and unlocks land in its difficulty's own tables.
    std::cout << "tables: level reached by difficulty";
    for (int d = 0; d < 4; ++d) std::cout << " " << settings.activeStage[d];
    std::cout << "; ranking entries by difficulty";
    for (int d = 1; d < Environment2::kDifficultySlots; ++d) {
        int entries = 0;
        for (const auto& byFighter : settings.rankingScore)
            for (const auto& byLevel : byFighter[d])
                for (int64_t score : byLevel) entries += score != 0 ? 1 : 0;
        std::cout << " " << entries;
        if (d != plan.difficulty) {
            EXPECT_EQ(entries, 0) << "difficulty " << d;
        }
    }
    std::cout << "\n";
    for (int d = 0; d < 4; ++d) {
        if (d != slot) {
            EXPECT_EQ(settings.activeStage[d], before[d]) << "difficulty " << d + 1;
        }
    }
    if (stage == 0) {
        EXPECT_GE(settings.activeStage[slot], 6);
    }
    if (stage != 0) {
        EXPECT_GE(g_report.ClearsOf(stage), 1) << "stage " << stage;
    } else {
        for (int s = 1; s <= 6; ++s) EXPECT_GE(g_report.ClearsOf(s), 1) << "stage " << s;
        EXPECT_TRUE(g_report.sawEnding);
    }
}

}  // namespace
}  // namespace pilot
