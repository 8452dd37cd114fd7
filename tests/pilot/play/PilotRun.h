// One pilot run of the real program in a folder of its own.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include "game/support/ProgramRun.h"
#include "tests/pilot/play/GameFolder.h"
#include "tests/pilot/play/Pilot.h"

namespace pilot {

inline Plan g_plan;
inline Report g_report;

inline Quorvex::SceneBase* MakePilot() { return new Pilot(g_plan, g_report); }

// The program's exit code; the report is in g_report. ORV_PILOT_PICTURES names
// a folder for the run's pictures, ORV_PILOT_DRAW_EVERY how many frames go to
// one drawn frame, ORV_PILOT_MAX_FRAMES ends the run early, ORV_PILOT_MAX_LOSSES
// ends it once one stage was lost that many times running, ORV_PILOT_TRACE
// prints where it is every 30 s of game time, ORV_PILOT_SIZE=WxH sets the
// picture size.
inline int Fly(const Plan& plan, int width = 160, int height = 90) {
    g_plan = plan;
    if (const char* pictures = std::getenv("ORV_PILOT_PICTURES")) g_plan.pictures = pictures;
    if (const char* every = std::getenv("ORV_PILOT_DRAW_EVERY")) g_plan.drawEvery = std::max(1, std::atoi(every));
    if (const char* frames = std::getenv("ORV_PILOT_MAX_FRAMES")) g_plan.maxFrames = std::atoi(frames);
    if (const char* losses = std::getenv("ORV_PILOT_MAX_LOSSES")) g_plan.maxLosses = std::atoi(losses);
    g_plan.trace = std::getenv("ORV_PILOT_TRACE") != nullptr;
    if (const char* size = std::getenv("ORV_PILOT_SIZE")) std::sscanf(size, "%dx%d", &width, &height);
    g_report = Report();
    const auto start = std::chrono::steady_clock::now();
    const int code = game_test::RunProgram(&MakePilot, width, height);
    g_report.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return code;
}

// The plan flown in a game folder of its own, its settings file first written
// by the edit when one is given; the report is printed, the end reached is
// checked, and the folder's settings as the game left them go to `after`.
inline void FlyInFolder(const Plan& plan, const std::function<void(Environment2&)>& edit = {},
                        ParamManager2* after = nullptr) {
    GameFolder folder;
    ASSERT_TRUE(folder.Ready());
    if (edit) GameFolder::WriteSettings(edit);
    EXPECT_EQ(Fly(plan), 0);
    std::cout << g_report.Summary() << g_report.Figures();
    EXPECT_TRUE(g_report.finished) << g_report.stopReason;
    if (after) {
        EXPECT_TRUE(GameFolder::ReadSettings(*after));
    }
}

}  // namespace pilot
