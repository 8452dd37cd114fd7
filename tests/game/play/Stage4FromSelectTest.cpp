// The real program headless: stage select is opened from the title, level 3
// on easy is chosen with the panel's keys, and stage 4 starts. The world's
// centre follows the machine (not the title's camera, which the front end
// followed), and with no input at all the machine cruises its first 10 s
// without meeting the rock: the terrain around its start is open sea, not
// the mountain the first event asks for ahead of the cave.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/Environment.h"
#include "game/play/SceneStage4.h"
#include "game/player/Player.h"
#include "game/state/Environment2.h"
#include "game/support/DrivingRoot.h"
#include "game/support/StageSelectKeys.h"

// This file's own names, apart from those of the other files compiled with it.
namespace stage_4_from_select_test {

using namespace Quorvex;

namespace {

// The cruise over the open sea to the mountain in front of the cave.
constexpr int kLiveFrames = 10 * 60;

struct Seen {
    int frames = 0;
    bool selectOpened = false;
    bool stage4Started = false;
    bool singleStage = false;
    int stageFrames = 0;
    float startLife = -1.0f;
    float lowestLife = -1.0f;
    int firstHurtFrame = -1;
    bool died = false;
    float farthestFromCentre = 0.0f;  // the machine's distance from the world's centre
    bool finished = false;
};
Seen g_seen;

class SelectRoot : public game_test::DrivingRoot {
public:
    SelectRoot() { DrawOneFrameIn(8); }

private:
    void Drive() override {
        g_seen.frames = Frames();
        SceneBase* action = Find("action");
        switch (m_step) {
        case 0:  // the title: easy has reached level 3, as a saved game would say
            if (Find("title") && m_wait > 5) {
                static_cast<Environment*>(g_pEnvironment)->SetFrameLimit(false);
                g_pEnvironment2->activeStage[0] = 3;
                GetGameManager()->RequestStageSelect();
                Next(1);
            }
            break;
        case 1:  // the panel: easy, level 3, start
            if (!Find("stageselect")) break;
            g_seen.selectOpened = true;
            if (m_wait % 4 != 0 || m_key >= m_keys.size()) break;
            Press(m_keys[m_key++]);
            if (m_key == m_keys.size()) Next(2);
            break;
        case 2:  // stage 4, left alone
            if (!dynamic_cast<SceneStage4*>(action)) {
                if (m_wait > 600) Quit();
                break;
            }
            if (!g_seen.stage4Started) {
                g_seen.stage4Started = true;
                g_seen.singleStage = g_pEnvironment2->singleStage != 0;
            }
            if (Player* player = g_pEnvironment2->player) {
                const float life = player->GetLifeValue();
                if (g_seen.startLife < 0.0f) g_seen.startLife = g_seen.lowestLife = life;
                if (life < g_seen.lowestLife && g_seen.firstHurtFrame < 0) g_seen.firstHurtFrame = g_seen.stageFrames;
                g_seen.lowestLife = std::min(g_seen.lowestLife, life);
                g_seen.died = g_seen.died || player->IsDead();
                const D3DXVECTOR3 off =
                    Quorvex::AreaPos::Difference(player->GetAreaPos(), g_pEnvironment2->centerInfo.pos);
                g_seen.farthestFromCentre = std::max(g_seen.farthestFromCentre, D3DXVec3Length(&off));
            }
            if (++g_seen.stageFrames >= kLiveFrames) {
                g_seen.finished = true;
                Quit();
            }
            break;
        }
        if (Frames() > 6000) Quit();
    }

    const std::vector<int> m_keys = game_test::StageSelectKeys(3);
    size_t m_key = 0;
};

TEST(Stage4FromSelect, TheMachineCruisesTenSecondsWithNoInput) {
    const int exitCode = game_test::RunProgram(&game_test::MakeRoot<SelectRoot>);
    EXPECT_EQ(exitCode, 0);
    ASSERT_TRUE(g_seen.selectOpened);
    ASSERT_TRUE(g_seen.stage4Started) << "stage select started no stage 4 after " << g_seen.frames << " frames";
    EXPECT_TRUE(g_seen.singleStage);
    EXPECT_TRUE(g_seen.finished) << "ran " << g_seen.stageFrames << " frames of stage 4";
    EXPECT_FALSE(g_seen.died);
    // The world streams around the machine, not around the title's camera.
    EXPECT_LT(g_seen.farthestFromCentre, 1000.0f);
    EXPECT_GT(g_seen.startLife, 0.0f);
    // One brush with the rock costs half the life or more.
    EXPECT_GT(g_seen.lowestLife, 0.5f * g_seen.startLife) << "first hurt at stage frame " << g_seen.firstHurtFrame;
}

}  // namespace

}  // namespace stage_4_from_select_test
