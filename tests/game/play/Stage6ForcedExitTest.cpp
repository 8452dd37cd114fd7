// The real program headless, stage 6 driven into its boss fight: the boss
// fights its middle phase and its second spell attack, the rest of the fight
// is cut short, and the closing dialogue forces the boss out. The boss goes
// back to its pool with nothing of the fight left for its next launch: phase
// changes keep the middle phase's state and the spell records, and a launch
// does not clear them.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/enemy/types/Enemy_Toska.h"
#include "game/play/SceneStage6.h"
#include "game/player/Player.h"
#include "game/state/Environment2.h"
#include "game/support/DrivingRoot.h"
#include "game/support/TitleStart.h"

// This file's own names, apart from those of the other files compiled with it.
namespace stage_6_forced_exit_test {

using namespace Quorvex;

namespace {

constexpr uint32_t kDialogue = 3;   // calls the boss in
constexpr uint32_t kFarewell = 10;  // forces the boss out
constexpr float kHeldLine = 1000.0f;
constexpr int kSecondSpell = 7;

struct Seen {
    int frames = 0;
    uint32_t lastIndex = 0;
    int lastPhase = -1;
    bool fought = false;  // the middle phase's state and the spell record were in use at the cut
    bool forcedOut = false;
    // The boss, back in its pool, once it is gone.
    int waveStarted = -1;
    float waveClock = -1.0f;
    int spell2Started = -1;
    float spell2Clock = -1.0f;
    size_t attacks = 0;
    bool stepLeft = true;
};
Seen g_seen;

class ForcedExitRoot : public game_test::DrivingRoot {
public:
    ForcedExitRoot() { DrawOneFrameIn(8); }

private:
    void Drive() override {
        g_seen.frames = Frames();
        if (Frames() > 20000) Quit();
        if (!m_title.Step(this)) return;
        auto* stage = dynamic_cast<SceneStage6*>(Find("action"));
        if (!stage) return;
        if (Player* player = g_pEnvironment2->player) player->SetInvulnerableTime(10.0f);
        auto* boss = dynamic_cast<Enemy_Toska*>(g_pEnvironment2->currentBoss);
        if (boss) m_boss = boss;  // pooled: it outlives its exit
        const uint32_t index = stage->GetEventIndex();
        g_seen.lastIndex = index;
        g_seen.lastPhase = boss ? boss->phase : -1;
        SceneStage::SpeakParam& speak = stage->GetSpeakParam();
        if (index < kDialogue || (index < kFarewell && m_cut)) {
            if (stage->IsEventEntered()) stage->SetSkip();
        } else if (index == kDialogue) {
            speak.elapsed = kHeldLine;
            if (boss && stage->IsEventEntered()) stage->SetSkip();
        } else if (index < kFarewell) {
            if (!boss) return;
            if (boss->phase == kSecondSpell && boss->phaseClock > 1.0f) {
                g_seen.fought = boss->waveStarted && boss->waveClock > 0.0f && boss->nijuu.started;
                m_cut = true;
            } else if (boss->phase != kSecondSpell && boss->phaseLimit > 0.0f &&
                       boss->phaseClock > Enemy_Toska::kOpeningPause + 0.5f) {
                // Each phase before ends on its clock once its patterns ran.
                boss->phaseClock = boss->phaseLimit;
            }
        } else if (index == kFarewell) {
            if (speak.autoTime < kHeldLine) speak.elapsed = kHeldLine;
            if (!boss && m_boss && !g_seen.forcedOut) {
                g_seen.forcedOut = true;
                g_seen.waveStarted = m_boss->waveStarted;
                g_seen.waveClock = m_boss->waveClock;
                g_seen.spell2Started = m_boss->nijuu.started;
                g_seen.spell2Clock = m_boss->nijuu.clock;
                g_seen.attacks = m_boss->attacks.size();
                g_seen.stepLeft = !m_boss->phaseCallback.empty();
                Quit();
            }
        } else {
            Quit();
        }
    }

    game_test::TitleStart m_title{&GameManager::RequestStage6};
    Enemy_Toska* m_boss = nullptr;  // not counted: its pool holds it
    bool m_cut = false;
};

TEST(Stage6ForcedExit, TheBossGoesBackToItsPoolWithNothingOfTheFight) {
    const int exitCode = game_test::RunProgram(&game_test::MakeRoot<ForcedExitRoot>);
    EXPECT_EQ(exitCode, 0);
    ASSERT_TRUE(g_seen.fought) << "stopped in entry " << g_seen.lastIndex << " with the boss in phase "
                               << g_seen.lastPhase << " after " << g_seen.frames << " frames";
    ASSERT_TRUE(g_seen.forcedOut) << "stopped in entry " << g_seen.lastIndex << " after " << g_seen.frames
                                  << " frames";
    EXPECT_EQ(g_seen.waveStarted, 0);
    EXPECT_EQ(g_seen.waveClock, 0.0f);
    EXPECT_EQ(g_seen.spell2Started, 0);
    EXPECT_EQ(g_seen.spell2Clock, 0.0f);
    EXPECT_EQ(g_seen.attacks, 0u);
    EXPECT_FALSE(g_seen.stepLeft);
}

}  // namespace

}  // namespace stage_6_forced_exit_test
