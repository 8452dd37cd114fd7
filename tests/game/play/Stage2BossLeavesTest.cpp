// The real program headless, stage 2 driven to its boss fight, whose two
// phases run out on their clocks: the entry that sends the boss off and the
// dialogue entry after it run together, and the boss's move up and ahead is
// seen whole before its exit path (phase 11) begins, during the dialogue.
#include <gtest/gtest.h>

#include "game/enemy/types/Enemy_Fesko.h"
#include "game/play/SceneStage2.h"
#include "game/player/Player.h"
#include "game/state/Environment2.h"
#include "game/support/DrivingRoot.h"
#include "game/support/TitleStart.h"

// This file's own names, apart from those of the other files compiled with it.
namespace stage_2_boss_leaves_test {

using namespace Quorvex;

namespace {

constexpr uint32_t kFight = 7;
constexpr uint32_t kSendOff = 9;
constexpr uint32_t kDialogue = 10;

struct Seen {
    int frames = 0;
    bool fightStarted = false;
    bool sentOff = false;
    int phaseAtSendOff = -1;
    bool dialogueRan = false;
    bool exitPathInDialogue = false;
    D3DXVECTOR3 movedBeforeExit{0.0f, 0.0f, 0.0f};
    uint32_t lastIndex = 0;
    int lastPhase = -1;
};
Seen g_seen;

Enemy_Fesko* CurrentBoss() {
    return g_pEnvironment2 ? dynamic_cast<Enemy_Fesko*>(g_pEnvironment2->currentBoss) : nullptr;
}

class LeaveRoot : public game_test::DrivingRoot {
public:
    LeaveRoot() { DrawOneFrameIn(8); }

private:
    void Drive() override {
        g_seen.frames = Frames();
        if (g_seen.frames > 12000) Quit();
        if (!m_title.Step(this)) return;
        auto* stage = dynamic_cast<SceneStage2*>(Find("action"));
        if (!stage) return;
        if (Player* player = g_pEnvironment2->player) player->SetInvulnerableTime(10.0f);
        Enemy_Fesko* boss = CurrentBoss();
        const uint32_t index = stage->GetEventIndex();
        g_seen.lastIndex = index;
        g_seen.lastPhase = boss ? boss->phase : -1;
        SceneStage::SpeakParam& speak = stage->GetSpeakParam();
        if (index < kFight) {
            // The opening and the first dialogue, hurried.
            speak.elapsed = 1000.0f;
            if (stage->IsEventEntered() && (index != 6 || boss)) stage->SetSkip();
        } else if (index == kFight) {
            // Both phases end on their clocks; the spell's end sends the
            // stage on.
            if (boss && boss->phase == 3) g_seen.fightStarted = true;
            if (boss && boss->phaseLimit > 0.0f && boss->phaseTime > 0.5f) boss->phaseTime = boss->phaseLimit;
        } else if (index == kSendOff || index == kDialogue) {
            if (!boss) return;
            if (index == kSendOff && stage->IsEventEntered() && !g_seen.sentOff) {
                // Where the move off began (offsets from the enemy generator).
                g_seen.sentOff = true;
                g_seen.phaseAtSendOff = boss->phase;
                m_start = boss->GetMoveParam()->startOffset;
            }
            if (index == kDialogue) {
                g_seen.dialogueRan = true;
                // The dialogue's lines stay up until the boss is on its way.
                speak.elapsed = 0.0f;
                if (boss->phase == 11 && !g_seen.exitPathInDialogue) {
                    g_seen.exitPathInDialogue = true;
                    // The exit path begins with a hold where the boss is.
                    g_seen.movedBeforeExit = boss->GetMoveParam()->startOffset - m_start;
                    Quit();
                }
            }
        } else if (index > kDialogue) {
            Quit();
        }
    }

    game_test::TitleStart m_title{&GameManager::RequestStage2};
    D3DXVECTOR3 m_start{0.0f, 0.0f, 0.0f};
};

TEST(Stage2BossLeaves, TheSendOffMoveIsSeenWholeThenTheExitPathStartsInTheDialogue) {
    const int exitCode = game_test::RunProgram(&game_test::MakeRoot<LeaveRoot>);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(g_seen.fightStarted);
    EXPECT_TRUE(g_seen.sentOff) << "stopped in entry " << g_seen.lastIndex << " with the boss in phase "
                                << g_seen.lastPhase << " after " << g_seen.frames << " frames";
    EXPECT_EQ(g_seen.phaseAtSendOff, 5) << "the boss stops fighting";
    EXPECT_TRUE(g_seen.dialogueRan);
    ASSERT_TRUE(g_seen.exitPathInDialogue) << "ran " << g_seen.frames << " frames";
    const D3DXVECTOR3 move = Enemy_Fesko::kLeaveMove;
    EXPECT_NEAR(g_seen.movedBeforeExit.x, move.x, 1.0f);
    EXPECT_NEAR(g_seen.movedBeforeExit.y, move.y, 1.0f);
    EXPECT_NEAR(g_seen.movedBeforeExit.z, move.z, 1.0f);
}

}  // namespace

}  // namespace stage_2_boss_leaves_test
