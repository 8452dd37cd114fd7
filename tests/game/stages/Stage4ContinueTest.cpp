// The real program headless: stage 4 from stage select (level 3, easy) flies
// on for a few seconds, then the continue is taken, which throws the world
// away and builds a new one around cell (0, 0, 0). The new stage's terrain
// factory must lay out the cave line from the new world's start cell, not from
// the cell where the old world's centre stood.
#include <gtest/gtest.h>

#include <iterator>

#include "engine/core/DeviceSetup.h"
#include "engine/core/Environment.h"
#include "engine/core/SceneBase.h"
#include "game/app/GameManager.h"
#include "game/app/SceneFirst.h"
#include "game/play/SceneStage4.h"
#include "game/play/StageScript.h"
#include "game/state/Environment2.h"
#include "game/support/ProgramRun.h"
#include "game/support/TitleStart.h"
#include "game/world/terrain/AreaFactories.h"
#include "platform/dinput/dinput.h"
#include "platform/win32/window.h"

using namespace Quorvex;

namespace {

struct Seen {
    SceneBase* firstStage = nullptr;
    Int3 oldCentre{0, 0, 0};
    bool restarted = false;
    Int3 newBase{-1, -1, -1};
    int newKind = -1;  // the area kind the new stage reached
};
Seen g_seen;

class ContinueRoot : public SceneFirst {
public:
    void OnUpdate(float timeStep) override {
        SceneFirst::OnUpdate(timeStep);
        ++m_frames;
        ++m_wait;
        HWND window = GetWindowRecord()->window;
        m_tap.Release(window);
        GameManager* manager = GetGameManager();
        SceneBase* action = GameManager::FindScene(this, "action");
        switch (m_phase) {
            case 0:  // easy has reached level 3, as a saved game would say
                g_pEnvironment2->activeStage[0] = 3;
                if (m_start.Step(this)) Next(1);
                break;
            case 1:
                if (!GameManager::FindScene(this, "stageselect")) break;
                if (m_wait % 4 != 0 || m_key >= std::size(kKeys)) break;
                m_tap.Press(window, kKeys[m_key++]);
                if (m_key == std::size(kKeys)) Next(2);
                break;
            case 2:  // the first stage 4 flies on until its centre has left the start cell
                if (!dynamic_cast<SceneStage4*>(action)) break;
                g_seen.firstStage = action;
                g_seen.oldCentre = action->GetAreaManager()->GetCentralPoint();
                if (m_wait > 5 * 60 && g_seen.oldCentre.z > 3) {
                    manager->RequestContinue();
                    Next(3);
                }
                break;
            case 3:  // the stage begun again in a new world
                if (!dynamic_cast<SceneStage4*>(action) || action == g_seen.firstStage) break;
                if (!g_seen.restarted) {
                    g_seen.restarted = true;
                    if (auto* factory = dynamic_cast<AreaFactory_Base*>(StageScript::GetFactory(action)))
                        g_seen.newBase = factory->GetBaseCell();
                }
                g_seen.newKind = StageScript::GetAreaKind(action);
                if (g_seen.newKind >= 3 || m_wait > 20 * 60) Finish();
                break;
        }
        if (m_frames > 6000) Finish();
    }

private:
    static constexpr int kKeys[] = {DIK_A, DIK_S, DIK_D, DIK_D, DIK_S, DIK_S, DIK_RETURN};

    void Next(int phase) {
        m_phase = phase;
        m_wait = 0;
    }
    void Finish() { PostQuitMessage(0); }

    int m_phase = 0;
    int m_wait = 0;
    int m_frames = 0;
    size_t m_key = 0;
    game_test::KeyTap m_tap;
    game_test::TitleStart m_start{&GameManager::RequestStageSelect};
};

SceneBase* MakeContinueRoot() { return new ContinueRoot(); }

TEST(Stage4Continue, TheNewWorldLaysItsCaveFromItsOwnStartCell) {
    EXPECT_EQ(game_test::RunProgram(&MakeContinueRoot), 0);
    ASSERT_NE(g_seen.firstStage, nullptr);
    EXPECT_GT(g_seen.oldCentre.z, 3);
    ASSERT_TRUE(g_seen.restarted);
    EXPECT_EQ(g_seen.newBase.x, 0);
    EXPECT_EQ(g_seen.newBase.y, 0);
    EXPECT_EQ(g_seen.newBase.z, 0);
    // The cave's opening was streamed in: the stage can go on past its start.
    EXPECT_GE(g_seen.newKind, 3);
}

}  // namespace
