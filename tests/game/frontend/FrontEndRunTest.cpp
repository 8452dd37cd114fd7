// The real program headless: from the title into the character select, its
// three pages confirmed with the keys, stage 1 started by the commit; then the
// ending and the bonus scene set up and run over the streamed world.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/DeviceSetup.h"
#include "engine/core/SceneBase.h"
#include "engine/core/WinMain.h"
#include "game/app/GameManager.h"
#include "game/app/SceneFirst.h"
#include "game/frontend/SceneBonus.h"
#include "game/frontend/SceneCharacterSelect.h"
#include "game/frontend/SceneEnding.h"
#include "game/state/Environment2.h"
#include "game/support/DrivingRoot.h"
#include "platform/dinput/dinput.h"
#include "platform/win32/window.h"

// This file's own names, apart from those of the other files compiled with it.
namespace front_end_run_test {

using namespace Quorvex;

namespace {

struct Seen {
    int frames = 0;
    int selectResult = -1;
    bool pagesReached[3] = {false, false, false};
    bool stageStarted = false;
    bool selectGone = false;
    int difficulty = 0;
    float attackLevel = -1.0f;
    int fighter = 0;
    int endingResult = -1;
    int endingStep = 0;
    int bonusResult = -1;
    size_t bonusPictures = 0;
    bool finished = false;
};
Seen g_seen;

class FrontEndRoot : public game_test::DrivingRoot {
public:
    FrontEndRoot() { DrawOneFrameIn(8); }

    void Drive() override {
        g_seen.frames = Frames();
        auto* select = dynamic_cast<SceneCharacterSelect*>(Find("charaselect"));
        switch (m_step) {
        case 0:  // the title is up: a new game, as the title menu would start it
            if (SceneBase* title = Find("title"); title && m_wait > 5) {
                SubScene(title);
                m_param = {GetGameManager(), 0};
                g_pEnvironment2->playMode = 1;
                g_seen.selectResult = StartScene(new SceneCharacterSelect(), nullptr, &m_param);
                Next(1);
            }
            break;
        case 1:
        case 2:
        case 3:  // each page: wait for the camera, then confirm
            if (!select) break;
            if (select->GetCameraState() == 2 + 3 * (m_step - 1)) {
                g_seen.pagesReached[m_step - 1] = true;
                if (m_step == 3 && select->GetOutputCursor() == 2) {
                    Press(DIK_S);  // one output up: "出力 100%"
                    break;
                }
                if (m_wait > 10) {
                    Press(DIK_LEFT);
                    Next(m_step + 1);
                }
            }
            break;
        case 4:  // the commit asked for stage 1, which replaced the select
            if (SceneBase* action = Find("action"); action && m_wait > 10) {
                g_seen.stageStarted = true;
                g_seen.selectGone = select == nullptr;
                g_seen.difficulty = g_pEnvironment2->difficulty;
                g_seen.attackLevel = g_pEnvironment2->attackLevel;
                g_seen.fighter = g_pEnvironment2->fighter;
                // The way the game manager goes into the ending.
                while (SceneBase* stage = Find("action")) SubScene(stage);
                g_seen.endingResult = StartScene(new SceneEnding(), nullptr, nullptr);
                Next(5);
            }
            if (m_wait > 600) Finish();
            break;
        case 5:
            if (auto* ending = dynamic_cast<SceneEnding*>(Find("ending"))) {
                g_seen.endingStep = ending->GetStep();
                if (m_wait > 90) {
                    SubScene(ending);
                    for (BYTE& flag : g_pEnvironment2->bonusFlags) flag = 1;
                    g_seen.bonusResult = StartScene(new SceneBonus(), nullptr, nullptr);
                    Next(6);
                }
            } else {
                Finish();
            }
            break;
        case 6:
            if (auto* bonus = dynamic_cast<SceneBonus*>(Find("bonus"))) {
                if (bonus->GetStep() >= 2 && g_seen.bonusPictures == 0) {
                    g_seen.bonusPictures = bonus->GetPictures().size();
                    g_seen.finished = true;
                    Finish();
                }
                if (m_wait > 2000) Finish();
            } else {
                Finish();
            }
            break;
        }
        if (Frames() > 6000) Finish();
    }

private:
    void Finish() {
        for (BYTE& flag : g_pEnvironment2->bonusFlags) flag = 0;
        Quit();
    }

    GameManager::StartParam m_param;
};

TEST(FrontEndRun, CharacterSelectLeadsIntoStage1AndTheEndingScenesRun) {
    const int exitCode = game_test::RunProgram(&game_test::MakeRoot<FrontEndRoot>);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(g_seen.selectResult, 0);
    EXPECT_TRUE(g_seen.pagesReached[0] && g_seen.pagesReached[1] && g_seen.pagesReached[2])
        << "the camera flew to every page";
    EXPECT_TRUE(g_seen.stageStarted);
    EXPECT_TRUE(g_seen.selectGone);
    EXPECT_EQ(g_seen.difficulty, 3);
    EXPECT_FLOAT_EQ(g_seen.attackLevel, 0.7f);
    EXPECT_EQ(g_seen.fighter, 1);
    EXPECT_EQ(g_seen.endingResult, 0);
    EXPECT_GE(g_seen.endingStep, 1) << "the ending's first step ran";
    EXPECT_EQ(g_seen.bonusResult, 0);
    EXPECT_EQ(g_seen.bonusPictures, 3u) << "one picture for each notice";
    EXPECT_TRUE(g_seen.finished) << "after " << g_seen.frames << " frames";
}

}  // namespace

}  // namespace front_end_run_test
