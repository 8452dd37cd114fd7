// The real program headless: stage 1 hurried to its first boss fight (phase
// 8), where the machine is steered at the boss and fires through the
// player's keys: first the gun held, then the special weapon pressed again
// and again. Each takes life off the boss.
#include <gtest/gtest.h>

#include "engine/core/render/ObjectManager.h"
#include "game/enemy/types/Enemy_Dweli.h"
#include "game/play/SceneStage1.h"
#include "game/player/Player.h"
#include "game/state/Environment2.h"
#include "game/support/DrivingRoot.h"
#include "game/support/TitleStart.h"
#include "platform/dinput/dinput.h"

// This file's own names, apart from those of the other files compiled with it.
namespace boss_under_fire_test {

using namespace Quorvex;

namespace {

constexpr int kFightWindow = 6;
constexpr int kSettle = 60;   // frames before the first shot
constexpr int kVolley = 240;  // frames of each weapon
// After the gun: its rounds still in flight land or fly past before the
// special weapon's share is counted.
constexpr int kGunClear = 60;
constexpr float kAspect = 16.0f / 9.0f;
constexpr float kDeadBand = 0.01f;

struct Seen {
    int frames = 0;
    float lifeBefore = -1.0f;
    float lifeAfterGun = -1.0f;
    float lifeAfterSpecial = -1.0f;
    bool samePhase = false;  // the boss was still in phase 8 at the end
};
Seen g_seen;

class FireRoot : public game_test::DrivingRoot {
public:
    FireRoot() { DrawOneFrameIn(8); }

private:
    void Drive() override {
        g_seen.frames = Frames();
        HWND window = GetWindowRecord()->window;
        if (g_seen.frames > 8000) Finish(window);
        if (!m_start.Step(this)) return;
        auto* stage = dynamic_cast<SceneStage1*>(Find("action"));
        Player* player = g_pEnvironment2->player;
        if (!stage || !player) return;
        player->SetInvulnerableTime(10.0f);
        const int window6 = stage->GetWindowIndex();
        if (window6 < 5) stage->SetSkip();
        if (window6 == 5) stage->speakTime = 3.0f;
        auto* boss = dynamic_cast<Enemy_Dweli*>(g_pEnvironment2->currentBoss);
        if (window6 != kFightWindow || !boss || boss->phase != 8) return;

        // Steer the reticle (and the machine with it) onto the boss as it
        // shows on the screen.
        ObjectManager* objects = stage->GetObjectManager();
        D3DXVECTOR3 screen;
        const D3DXVECTOR3 at = boss->GetWorldPosition();
        D3DXVec3TransformCoord(&screen, &at, &objects->GetViewProjection());
        const float bx = (screen.x + 1.0f) * 0.5f * kAspect;
        const float by = (1.0f - screen.y) * 0.5f;
        const D3DXVECTOR2 reticle = player->GetReticlePosition();
        Hold(window, DIK_D, bx - reticle.x > kDeadBand);
        Hold(window, DIK_A, bx - reticle.x < -kDeadBand);
        Hold(window, DIK_S, by - reticle.y > kDeadBand);
        Hold(window, DIK_W, by - reticle.y < -kDeadBand);

        ++m_fight;
        if (m_fight == kSettle) {
            g_seen.lifeBefore = *boss->GetLife();
            Hold(window, DIK_LEFT, true);
        } else if (m_fight == kSettle + kVolley) {
            Hold(window, DIK_LEFT, false);
        } else if (m_fight == kSettle + kVolley + kGunClear) {
            g_seen.lifeAfterGun = *boss->GetLife();
        } else if (m_fight > kSettle + kVolley + kGunClear && m_fight < kSettle + 2 * kVolley + kGunClear) {
            if (m_fight % 20 == 0) Press(DIK_RIGHT);
        } else if (m_fight == kSettle + 2 * kVolley + kGunClear) {
            g_seen.lifeAfterSpecial = *boss->GetLife();
            g_seen.samePhase = true;
            Finish(window);
        }
    }

private:
    void Hold(HWND window, int key, bool down) {
        if (m_held[key] == down) return;
        m_held[key] = down;
        orv::dinput::TestPushKeyCode(window, key, down);
    }

    // Ends the run with every key let go: the key table is the process's,
    // and a key left down would stay down in the next run's menus.
    void Finish(HWND window) {
        for (int key = 0; key < 256; ++key) Hold(window, key, false);
        Quit();
    }

    bool m_held[256] = {};
    game_test::TitleStart m_start{&GameManager::RequestStage1};
    int m_fight = 0;
};

TEST(BossUnderFire, TheGunAndTheSpecialWeaponHurtTheFirstBoss) {
    EXPECT_EQ(game_test::RunProgram(&game_test::MakeRoot<FireRoot>), 0);
    ASSERT_TRUE(g_seen.samePhase) << "the fight did not run its course in " << g_seen.frames << " frames";
    EXPECT_LT(g_seen.lifeAfterGun, g_seen.lifeBefore) << "the gun";
    EXPECT_LT(g_seen.lifeAfterSpecial, g_seen.lifeAfterGun) << "the special weapon";
}

}  // namespace

}  // namespace boss_under_fire_test
