// The title's intro timeline: logo, flash, menu, and the way into a new game.
#include <gtest/gtest.h>

#include "FrontendTestSupport.h"
#include "engine/assets/FillObject.h"
#include "game/frontend/SceneTitle.h"
#include "game/frontend/Title_Logo.h"

// This file's own names, apart from those of the other files compiled with it.
namespace title_event_test {

using frontend_test::Held;
using Quorvex::FillObject;

namespace {

// One frame at 60 per second; the time tolerances in these tests are counted in these frames.
constexpr float kFrame = 1.0f / 60.0f;

// A title without its world: only the logo and the fill layer that the event
// state machine drives.
class TitleUnderTest : public SceneTitle {
public:
    // Each pointer takes its own reference, since the fixture's Held wrappers keep theirs as well.
    TitleUnderTest(Title_Logo* logo, FillObject* fill) {
        m_pLogo = logo;
        m_pLogo->AddRef();
        m_pFill = fill;
        m_pFill->AddRef();
    }
};

struct TitleFixture : ::testing::Test {
    // The manager is declared first so that it is built before the logo and the fill, which are
    // constructed with it.
    Held<Quorvex::ObjectManager> manager{frontend_test::NewObjectManager()};
    Held<Title_Logo> logo{new Title_Logo(manager.get())};
    Held<FillObject> fill{new FillObject(manager.get())};
    TitleUnderTest* title = nullptr;

    void SetUp() override {
        // Initialize returns 0 on success, and the title is only built once both parts are ready.
        ASSERT_EQ(logo->Initialize(0), 0);
        ASSERT_EQ(fill->Initialize(0), 0);
        title = new TitleUnderTest(logo.get(), fill.get());
        title->AddRef();
    }
    // Runs before the Held members are destroyed, so the title lets go of its reference while the
    // logo and the fill still exist.
    void TearDown() override { title->Release(); }

    // Frames until the state changes (at most `limit`); the time they took.
    float RunUntilStateChanges(int limit = 1000) {
        const int state = title->GetEventState();
        float elapsed = 0.0f;
        // The count includes the frame on which the state changes: a change on the 180th frame
        // returns 180 times kFrame, that is 3 seconds.
        for (int i = 0; i < limit && title->GetEventState() == state; ++i) {
            title->UpdateEvent(kFrame, false);
            elapsed += kFrame;
        }
        return elapsed;
    }
};

}  // namespace

TEST_F(TitleFixture, IntroReachesTheMenuAfterAboutFourSeconds) {
    // The first update enters the logo state with the fill solid, at alpha 1.
    title->UpdateEvent(kFrame, false);
    EXPECT_EQ(title->GetEventState(), SceneTitle::kEventLogo);
    EXPECT_EQ(fill->m_mode, FillObject::ModeFill);
    EXPECT_EQ(fill->m_colorA[3], 1.0f);
    EXPECT_EQ(logo->GetBand().color >> 24, 255u) << "the band shows at once";

    // kFrame is added for the first update, which RunUntilStateChanges did not count.
    float elapsed = kFrame + RunUntilStateChanges();
    EXPECT_EQ(title->GetEventState(), SceneTitle::kEventFlash);
    EXPECT_NEAR(elapsed, 3.0f, 3 * kFrame);
    EXPECT_TRUE(logo->IsLineFadeOutSpent());
    EXPECT_TRUE(logo->IsTileFadeOutSpent());

    // The flash starts on the next frame: black to white while the fill is
    // still solid, and only once.
    title->UpdateEvent(kFrame, false);
    EXPECT_GE(title->GetStateTime(), 2.0f);
    title->UpdateEvent(kFrame, false);
    EXPECT_EQ(fill->m_mode, FillObject::ModeCrossFade);
    // The fill is advanced by hand; the following title update must not restart the cross fade, so
    // its progress stays at 0.25.
    fill->Update(0.25f);
    title->UpdateEvent(kFrame, false);
    EXPECT_FLOAT_EQ(fill->m_progress, 0.25f);

    // The three updates above are counted here as three frames.
    elapsed += 3 * kFrame + RunUntilStateChanges();
    EXPECT_EQ(title->GetEventState(), SceneTitle::kEventMenu);
    EXPECT_NEAR(elapsed, 4.0f, 6 * kFrame) << "a state change takes one frame of its own";
    EXPECT_EQ(fill->m_mode, FillObject::ModeNone);

    title->UpdateEvent(kFrame, false);
    EXPECT_GE(logo->GetMain().alphaProgress, 0.0f) << "the main picture fades in with the menu";
    EXPECT_GE(logo->GetFooter(0).alphaProgress, 0.0f);
    // Holding the skip input for ten seconds neither leaves the menu nor replays the intro.
    for (int i = 0; i < 600; ++i) title->UpdateEvent(kFrame, true);
    EXPECT_EQ(title->GetEventState(), SceneTitle::kEventMenu) << "the menu stays; no intro again";
}

TEST_F(TitleFixture, SkipJumpsToTheFadeOutOnlyDuringTheFirstTwoSeconds) {
    title->UpdateEvent(kFrame, true);
    title->UpdateEvent(kFrame, true);
    // Two skips on the first frames are ignored, so the clock has advanced by only two frames.
    EXPECT_LT(title->GetStateTime(), 0.1f) << "a skip while t is 0 does nothing";

    for (int i = 0; i < 30; ++i) title->UpdateEvent(kFrame, false);
    // Thirty-two frames in (about 0.53 s), a skip sets the clock to 2 s, and this frame then adds
    // one more kFrame.
    title->UpdateEvent(kFrame, true);
    EXPECT_NEAR(title->GetStateTime(), 2.0f + kFrame, 1e-5f);
    EXPECT_FALSE(logo->IsLineFadeOutSpent());
    title->UpdateEvent(kFrame, false);
    // The line fade-out only starts on the update after the skip.
    EXPECT_TRUE(logo->IsLineFadeOutSpent());

    // Later presses change nothing.
    const float t = title->GetStateTime();
    title->UpdateEvent(kFrame, true);
    EXPECT_NEAR(title->GetStateTime(), t + kFrame, 1e-5f);
}

TEST_F(TitleFixture, ASlowFrameSkipsTheFadeOutStep) {
    title->UpdateEvent(kFrame, false);
    // 1.9 s and then 1.5 s pass in single steps, and the state stays in the logo state after each.
    title->UpdateEvent(1.9f, false);
    EXPECT_EQ(title->GetEventState(), SceneTitle::kEventLogo);
    title->UpdateEvent(1.5f, false);
    EXPECT_EQ(title->GetEventState(), SceneTitle::kEventLogo);
    title->UpdateEvent(kFrame, false);
    EXPECT_EQ(title->GetEventState(), SceneTitle::kEventFlash);
    EXPECT_FALSE(logo->IsLineFadeOutSpent());
    // Because the step with the line fade-out was passed over, the lines end at full alpha instead
    // of faded.
    EXPECT_EQ(logo->GetLine(0).color >> 24, 255u) << "the lines were completed, not faded";
}

TEST_F(TitleFixture, AStartChoiceFadesToWhiteAboveTheMenuThenAsksForTheGame) {
    // Jumps straight to the leave state without going through the menu.
    title->SetEventState(SceneTitle::kEventLeave);
    title->UpdateEvent(kFrame, false);
    EXPECT_EQ(fill->m_mode, FillObject::ModeFadeIn);
    // The white fade is drawn at priority 100, so it covers the menu.
    EXPECT_EQ(fill->GetDrawPriority(), 100.0f);
    EXPECT_EQ(fill->m_progress, 0.0f);
    const float elapsed = kFrame + RunUntilStateChanges();
    EXPECT_EQ(title->GetEventState(), SceneTitle::kEventNewGame);
    EXPECT_NEAR(elapsed, 1.0f, 2 * kFrame);
}

}  // namespace title_event_test
