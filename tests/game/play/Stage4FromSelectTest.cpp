// The real program headless: stage select is opened from the title, level 3
// on easy is chosen with the panel's keys, and stage 4 starts. The world's
// centre follows the machine (not the title's camera, which the front end
// followed), and with no input at all the machine cruises its first 10 s
// without meeting the rock: the terrain around its start is open sea, not
// the mountain the first event asks for ahead of the cave.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/DeviceSetup.h"
#include "engine/core/Environment.h"
#include "engine/core/SceneBase.h"
#include "game/app/GameManager.h"
#include "game/app/SceneFirst.h"
#include "game/play/SceneStage4.h"
#include "game/player/Player.h"
#include "game/state/Environment2.h"
#include "game/support/ProgramRun.h"
#include "platform/dinput/dinput.h"
#include "platform/win32/window.h"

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

class SelectRoot : public SceneFirst {
public:
    void OnUpdate(float timeStep) override {
        SceneFirst::OnUpdate(timeStep);
        ++g_seen.frames;
        ++m_wait;
        HWND window = GetWindowRecord()->window;
        m_tap.Release(window);
        GameManager* manager = GetGameManager();
        SceneBase* action = GameManager::FindScene(this, "action");
        switch (m_phase) {
            case 0:  // the title: easy has reached level 3, as a saved game would say
                if (GameManager::FindScene(this, "title") && m_wait > 5) {
                    static_cast<Environment*>(g_pEnvironment)->SetFrameLimit(false);
                    g_pEnvironment2->activeStage[0] = 3;
                    manager->RequestStageSelect();
                    Next(1);
                }
                break;
            case 1:  // the panel: easy, level 3, start
                if (!GameManager::FindScene(this, "stageselect")) break;
                g_seen.selectOpened = true;
                if (m_wait % 4 != 0 || m_key >= std::size(kKeys)) break;
                m_tap.Press(window, kKeys[m_key++]);
                if (m_key == std::size(kKeys)) Next(2);
                break;
            case 2:  // stage 4, left alone
                if (!dynamic_cast<SceneStage4*>(action)) {
                    if (m_wait > 600) Finish();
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
                    const D3DXVECTOR3 off = Quorvex::AreaPos::Difference(player->GetAreaPos(), g_pEnvironment2->centerInfo.pos);
                    g_seen.farthestFromCentre = std::max(g_seen.farthestFromCentre, D3DXVec3Length(&off));
                }
                if (++g_seen.stageFrames >= kLiveFrames) {
                    g_seen.finished = true;
                    Finish();
                }
                break;
        }
        if (g_seen.frames > 6000) Finish();
    }

private:
    // Row 1 left (easy), down, right twice (level 3), down twice, Return.
    static constexpr int kKeys[] = {DIK_A, DIK_S, DIK_D, DIK_D, DIK_S, DIK_S, DIK_RETURN};

    void Next(int phase) {
        m_phase = phase;
        m_wait = 0;
    }
    void Finish() { PostQuitMessage(0); }

    int m_phase = 0;
    int m_wait = 0;
    size_t m_key = 0;
    game_test::KeyTap m_tap;
};

SceneBase* MakeSelectRoot() { return new SelectRoot(); }

TEST(Stage4FromSelect, TheMachineCruisesTenSecondsWithNoInput) {
    const int exitCode = game_test::RunProgram(&MakeSelectRoot);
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
