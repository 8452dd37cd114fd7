// The real program headless: stage select is opened from the title menu and
// level 1 on easy is started with the panel's keys. The streaming centre must
// follow the machine, not a camera of the front end that has left: after 10 s
// the machine has flown on and the centre is still beside it.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

#include "engine/core/AreaPos.h"
#include "engine/core/DeviceSetup.h"
#include "engine/core/Environment.h"
#include "engine/core/SceneBase.h"
#include "game/app/GameManager.h"
#include "game/app/SceneFirst.h"
#include "game/play/SceneStage1.h"
#include "game/player/Player.h"
#include "game/state/Environment2.h"
#include "game/support/ProgramRun.h"
#include "platform/dinput/dinput.h"
#include "platform/win32/window.h"

using namespace Quorvex;

namespace {

constexpr int kFlightFrames = 10 * 60;

struct Seen {
    int frames = 0;
    bool started = false;
    bool finished = false;
    float flown = 0.0f;         // z of the machine from where it started
    float centreBehind = 1e9f;  // z of the machine from the centre at the end
};
Seen g_seen;

class SelectRoot : public SceneFirst {
public:
    void OnUpdate(float timeStep) override {
        SceneFirst::OnUpdate(timeStep);
        ++g_seen.frames;
        ++m_wait;
        HWND window = GetWindowRecord()->window;
        m_tap.Release(window);
        if (m_phase == 0 && GameManager::FindScene(this, "title") && m_wait > 5) {
            static_cast<Environment*>(g_pEnvironment)->SetFrameLimit(false);
            GetGameManager()->RequestStageSelect();
            m_phase = 1;
        } else if (m_phase == 1 && GameManager::FindScene(this, "stageselect") && m_wait % 4 == 0) {
            m_tap.Press(window, kKeys[m_key++]);
            if (m_key == std::size(kKeys)) m_phase = 2;
        } else if (m_phase == 2 && dynamic_cast<SceneStage1*>(GameManager::FindScene(this, "action"))) {
            Player* player = g_pEnvironment2->player;
            if (!player) return;
            if (!g_seen.started) {
                g_seen.started = true;
                m_start = player->GetAreaPos();
            }
            if (++m_stageFrames == kFlightFrames) {
                g_seen.flown = AreaPos::Difference(player->GetAreaPos(), m_start).z;
                g_seen.centreBehind = AreaPos::Difference(player->GetAreaPos(), g_pEnvironment2->centerInfo.pos).z;
                g_seen.finished = true;
                PostQuitMessage(0);
            }
        }
        if (g_seen.frames > 3000) PostQuitMessage(0);
    }

private:
    // Difficulty left (easy), down past level 1 and the fighter to the start row, Return.
    static constexpr int kKeys[] = {DIK_A, DIK_S, DIK_S, DIK_S, DIK_RETURN};

    int m_phase = 0;
    int m_wait = 0;
    size_t m_key = 0;
    int m_stageFrames = 0;
    AreaPos m_start;
    game_test::KeyTap m_tap;
};

SceneBase* MakeSelectRoot() { return new SelectRoot(); }

TEST(StageFromSelect, TheStreamingCentreFollowsTheMachine) {
    EXPECT_EQ(game_test::RunProgram(&MakeSelectRoot), 0);
    ASSERT_TRUE(g_seen.started) << "no stage 1 after " << g_seen.frames << " frames";
    ASSERT_TRUE(g_seen.finished);
    // At least the lowest speed for 10 s.
    EXPECT_GT(g_seen.flown, 8000.0f);
    EXPECT_LT(std::fabs(g_seen.centreBehind), 2000.0f) << "the machine flew " << g_seen.flown;
}

}  // namespace
