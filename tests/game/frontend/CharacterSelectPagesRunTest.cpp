// The real program headless, with its loader and job threads: a new game from
// the title into the character select, where the pages and the equipment are
// changed back and forth with the keys many times (each equipment change swaps
// the missile model and the texts, each page change moves the windows and the
// camera) before the three pages are confirmed; stage 1 starts with one of
// the two Velrin sets.
#include <gtest/gtest.h>

#include <iterator>

#include "engine/core/Environment.h"
#include "game/frontend/SceneCharacterSelect.h"
#include "game/state/Environment2.h"
#include "game/support/DrivingRoot.h"
#include "platform/dinput/dinput.h"

// This file's own names, apart from those of the other files compiled with it.
namespace character_select_pages_run_test {

using namespace Quorvex;

namespace {

constexpr int kRounds = 12;

struct Seen {
    int frames = 0;
    int rounds = 0;
    int equipmentPages = 0;  // frames seen on the equipment page
    bool stageStarted = false;
    int fighter = 0;
};
Seen g_seen;

class PagesRoot : public game_test::DrivingRoot {
public:
    PagesRoot() { DrawOneFrameIn(8); }

private:
    void Drive() override {
        g_seen.frames = Frames();
        if (g_seen.frames > 9000) Quit();
        auto* select = dynamic_cast<SceneCharacterSelect*>(Find("charaselect"));
        switch (m_step) {
        case 0:  // both Velrin sets are unlocked, as a saved game would say
            if (Find("title") && m_wait > 5) {
                static_cast<Environment*>(g_pEnvironment)->SetFrameLimit(false);
                g_pEnvironment2->active_velrin_b = 1;
                GetGameManager()->RequestNewGame();
                Next(1);
            }
            break;
        case 1:  // rounds of: on to the equipment, change it, back, on again
            if (!select || m_wait < 6) break;
            if (select->GetCameraState() == SceneCharacterSelect::kCameraEquipment) ++g_seen.equipmentPages;
            Press(kRound[m_roundKey]);
            m_wait = 0;
            if (++m_roundKey == static_cast<int>(std::size(kRound))) {
                m_roundKey = 0;
                if (++g_seen.rounds == kRounds) Next(2);
            }
            break;
        case 2:  // settle on a page, then on to the equipment page
            if (!select || m_wait < 30) break;
            if (select->GetCameraState() == SceneCharacterSelect::kCameraCharacter) {
                Press(DIK_LEFT);
                Next(3);
            } else if (select->GetCameraState() == SceneCharacterSelect::kCameraEquipment) {
                Next(3);
            }
            break;
        case 3:
            if (select && select->GetCameraState() == SceneCharacterSelect::kCameraEquipment && m_wait > 10) {
                Press(DIK_S);  // the other set
                Next(4);
            }
            break;
        case 4:  // on to the output page, and confirm it
        case 5: {
            const int page =
                m_step == 4 ? SceneCharacterSelect::kCameraEquipment : SceneCharacterSelect::kCameraOutput;
            if (select && select->GetCameraState() == page && m_wait > 10) {
                Press(DIK_LEFT);
                Next(m_step + 1);
            }
            break;
        }
        case 6:
            if (Find("action") && m_wait > 10) {
                g_seen.stageStarted = true;
                g_seen.fighter = g_pEnvironment2->fighter;
                Quit();
            }
            break;
        }
    }

    // Next page, equipment down, up, down, back a page, next page, back.
    static constexpr int kRound[] = {DIK_LEFT, DIK_S, DIK_W, DIK_S, DIK_RIGHT, DIK_LEFT, DIK_RIGHT};

    int m_roundKey = 0;  // the key of the round pressed next
};

TEST(CharacterSelectPagesRun, ManyPageAndEquipmentChangesThenTheRunStarts) {
    EXPECT_EQ(game_test::RunProgram(&game_test::MakeRoot<PagesRoot>), 0);
    EXPECT_EQ(g_seen.rounds, kRounds);
    EXPECT_GT(g_seen.equipmentPages, 0) << "the equipment page was never reached";
    ASSERT_TRUE(g_seen.stageStarted) << "after " << g_seen.frames << " frames";
    EXPECT_TRUE(g_seen.fighter == 1 || g_seen.fighter == 2) << g_seen.fighter;
}

}  // namespace

}  // namespace character_select_pages_run_test
