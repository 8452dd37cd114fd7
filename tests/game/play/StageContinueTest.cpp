// The real program headless: stage 4 or 5 from stage select (easy) flies on
// for a few seconds, then the continue is taken, which throws the world away
// and builds a new one around cell (0, 0, 0). The new stage's terrain factory
// must lay out its course (stage 4's cave line, stage 5's flower line) from
// the new world's start, not from where the old world's centre stood.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/play/SceneStage4.h"
#include "game/play/SceneStage5.h"
#include "game/play/StageScript.h"
#include "game/state/Environment2.h"
#include "game/support/DrivingRoot.h"
#include "game/support/StageSelectKeys.h"
#include "game/support/TitleStart.h"
#include "game/world/terrain/AreaFactories.h"

// This file's own names, apart from those of the other files compiled with it.
namespace stage_continue_test {

using namespace Quorvex;

namespace {

struct Case {
    int stage;        // 4 or 5
    int level;        // on the stage select
    int flyCells;     // how far the first stage's centre flies before the continue
    int startWithin;  // the last cell where the new course may start
    // The area kind and the event that show the new stage got past its start.
    int passedKind;
    uint32_t passedEvent;
};

struct Seen {
    SceneBase* firstStage = nullptr;
    Int3 oldCentre{0, 0, 0};
    bool restarted = false;
    Int3 newBase{-1, -1, -1};
    Int3 newStart{-1, -1, -1};  // the cell of the course's start position, once set
    int newKind = -1;           // the area kind the new stage reached
    uint32_t newEvent = 0;
};
Seen g_seen;
Case g_case;

bool IsTheStage(SceneBase* action) {
    return g_case.stage == 4 ? dynamic_cast<SceneStage4*>(action) != nullptr
                             : dynamic_cast<SceneStage5*>(action) != nullptr;
}

class ContinueRoot : public game_test::DrivingRoot {
public:
    ContinueRoot() { DrawOneFrameIn(8); }

private:
    void Drive() override {
        SceneBase* action = Find("action");
        switch (m_step) {
        case 0:  // easy has reached the level, as a saved game would say
            g_pEnvironment2->activeStage[0] = g_case.level;
            if (m_start.Step(this)) Next(1);
            break;
        case 1: {
            if (!Find("stageselect")) break;
            const std::vector<int> keys = game_test::StageSelectKeys(g_case.level);
            if (m_wait % 4 != 0 || m_key >= keys.size()) break;
            Press(keys[m_key++]);
            if (m_key == keys.size()) Next(2);
            break;
        }
        case 2:  // the first stage flies on until its centre has left the start cell
            if (!IsTheStage(action)) break;
            g_seen.firstStage = action;
            g_seen.oldCentre = action->GetAreaManager()->GetCentralPoint();
            if (m_wait > 5 * 60 && g_seen.oldCentre.z > g_case.flyCells) {
                m_continues = g_pEnvironment2->continueCount;
                GetGameManager()->RequestContinue();
                Next(3);
            }
            break;
        case 3:  // the stage begun again in a new world
            // Its frames count from its start: the load before it takes the
            // loader's time, which no number of frames measures.
            // The new stage may be made where the old one stood in memory, so
            // the continue's count tells them apart, not the address.
            if (!IsTheStage(action) || g_pEnvironment2->continueCount == m_continues) {
                m_wait = 0;
                break;
            }
            if (!g_seen.restarted) {
                g_seen.restarted = true;
                if (auto* factory = dynamic_cast<AreaFactory_Base*>(StageScript::GetFactory(action)))
                    g_seen.newBase = factory->GetBaseCell();
            }
            g_seen.newKind = StageScript::GetAreaKind(action);
            g_seen.newEvent = static_cast<SceneStage*>(action)->GetEventIndex();
            if (g_seen.newKind >= g_case.passedKind) {
                if (const AreaPos* start = StageScript::GetBasePosition(action))
                    g_seen.newStart = Int3{start->x.cell, start->y.cell, start->z.cell};
            }
            if ((g_seen.newKind >= g_case.passedKind && g_seen.newEvent >= g_case.passedEvent) || m_wait > 20 * 60)
                Quit();
            break;
        }
        if (Frames() > 9000) Quit();
    }

    size_t m_key = 0;
    int m_continues = 0;
    game_test::TitleStart m_start{&GameManager::RequestStageSelect};
};

class StageContinue : public testing::TestWithParam<Case> {};

TEST_P(StageContinue, TheNewWorldLaysItsCourseFromItsOwnStart) {
    g_case = GetParam();
    g_seen = Seen();
    EXPECT_EQ(game_test::RunProgram(&game_test::MakeRoot<ContinueRoot>), 0);
    ASSERT_NE(g_seen.firstStage, nullptr);
    EXPECT_GT(g_seen.oldCentre.z, g_case.flyCells);
    ASSERT_TRUE(g_seen.restarted);
    EXPECT_EQ(g_seen.newBase.x, 0);
    EXPECT_EQ(g_seen.newBase.y, 0);
    EXPECT_EQ(g_seen.newBase.z, 0);
    // The course's start lies ahead of the new world's start cell, within
    // the few cells streamed in first, not where the old centre stood.
    EXPECT_GE(g_seen.newStart.z, 0);
    EXPECT_LE(g_seen.newStart.z, g_case.startWithin) << "the old centre stood at cell " << g_seen.oldCentre.z;
    // And the stage went on past its start.
    EXPECT_GE(g_seen.newKind, g_case.passedKind);
    EXPECT_GE(g_seen.newEvent, g_case.passedEvent);
}

// Stage 4 reaches area kind 3 with its cave's opening (its machine, left
// alone, meets the mountain 14 cells in, and its cave line lies on every
// eighth cell); stage 5 ends its event 3 (index 2) once the machine is two
// cells past its start position, which the first area it opens sets.
INSTANTIATE_TEST_SUITE_P(Stages, StageContinue, testing::Values(Case{4, 3, 3, 30, 3, 2}, Case{5, 4, 28, 20, 1, 3}),
                         [](const testing::TestParamInfo<Case>& info) {
                             return "Stage" + std::to_string(info.param.stage);
                         });

}  // namespace

}  // namespace stage_continue_test
