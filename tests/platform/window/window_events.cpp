// Desktop events through the real pump: what the procedure receives and the
// state the layer keeps; closing, quitting and the queue's order.
#include <functional>
#include <string>

#include "window_fixture.h"

namespace {

using orv::win32::TestPushClose;
using orv::win32::TestPushFocus;
using orv::win32::TestPushKey;
using orv::win32::TestPushMaximize;
using orv::win32::TestPushMinimize;
using orv::win32::TestPushQuit;
using orv::win32::TestPushResize;
using orv::win32::TestPushRestore;

// Bits 30 and 31 of a key message's lParam give the previous key state and the transition state; a
// key-up sets both. With the repeat count of 1 in the low word, a key-up's lParam is 1 |
// kKeyUpBits.
const LPARAM kKeyUpBits = (LPARAM(1) << 30) | (LPARAM(1) << 31);

}  // namespace

// Each step pushes desktop events, pumps once, and checks three things: the exact messages the
// procedure got, the show state from GetWindowPlacement, and whether the caption is active. A step
// that repeats the state already held ("same size again", "minimise again", "focus lost again")
// must produce no message at all.
TEST_F(WindowTest, PushedEventsArriveWithTheirParametersAndState) {
    HWND hwnd = CreateWindowed(640, 360);
    ASSERT_NE(hwnd, nullptr);
    // Drains the messages from creation, so the first step sees only what it pushed.
    Pump();
    Take();
    struct Step {
        const char* what;
        std::function<void()> push;
        std::vector<Received> messages;
        // The showCmd that GetWindowPlacement must report after the step.
        UINT showCmd;
        // Whether GetWindowInfo reports the caption as active after the step.
        bool active;
    };
    // Restoring reports the size held before minimising (800x600). Minimising also deactivates,
    // with the minimised flag in the high word: ActivateParam(WA_INACTIVE, true) is 0x10000.
    const Step steps[] = {
        {"resize",
         [&] { TestPushResize(hwnd, 800, 600); },
         {{WM_SIZE, SIZE_RESTORED, SizeParam(800, 600)}},
         SW_SHOWNORMAL,
         true},
        {"same size again", [&] { TestPushResize(hwnd, 800, 600); }, {}, SW_SHOWNORMAL, true},
        {"minimise",
         [&] { TestPushMinimize(hwnd); },
         {{WM_SIZE, SIZE_MINIMIZED, 0}, {WM_ACTIVATE, ActivateParam(WA_INACTIVE, true), 0}},
         SW_SHOWMINIMIZED,
         false},
        {"minimise again", [&] { TestPushMinimize(hwnd); }, {}, SW_SHOWMINIMIZED, false},
        {"restore",
         [&] { TestPushRestore(hwnd); },
         {{WM_SIZE, SIZE_RESTORED, SizeParam(800, 600)}, {WM_ACTIVATE, ActivateParam(WA_ACTIVE, false), 0}},
         SW_SHOWNORMAL,
         true},
        {"maximise",
         [&] { TestPushMaximize(hwnd); },
         {{WM_SIZE, SIZE_MAXIMIZED, SizeParam(800, 600)}},
         SW_SHOWMAXIMIZED,
         true},
        {"resize while maximised",
         [&] { TestPushResize(hwnd, 1024, 700); },
         {{WM_SIZE, SIZE_MAXIMIZED, SizeParam(1024, 700)}},
         SW_SHOWMAXIMIZED,
         true},
        {"restore from maximised",
         [&] { TestPushRestore(hwnd); },
         {{WM_SIZE, SIZE_RESTORED, SizeParam(1024, 700)}},
         SW_SHOWNORMAL,
         true},
        {"focus lost",
         [&] { TestPushFocus(hwnd, false); },
         {{WM_ACTIVATE, ActivateParam(WA_INACTIVE, false), 0}},
         SW_SHOWNORMAL,
         false},
        {"focus lost again", [&] { TestPushFocus(hwnd, false); }, {}, SW_SHOWNORMAL, false},
        {"focus gained",
         [&] { TestPushFocus(hwnd, true); },
         {{WM_ACTIVATE, ActivateParam(WA_ACTIVE, false), 0}},
         SW_SHOWNORMAL,
         true},
        {"escape down",
         [&] { TestPushKey(hwnd, VK_ESCAPE, true); },
         {{WM_KEYDOWN, VK_ESCAPE, 1}},
         SW_SHOWNORMAL,
         true},
        {"escape up",
         [&] { TestPushKey(hwnd, VK_ESCAPE, false); },
         {{WM_KEYUP, VK_ESCAPE, 1 | kKeyUpBits}},
         SW_SHOWNORMAL,
         true},
        {"several in one poll",
         [&] {
             // Three pushes before a single pump must arrive in the order they were pushed.
             TestPushKey(hwnd, 'Z', true);
             TestPushResize(hwnd, 500, 400);
             TestPushKey(hwnd, 'Z', false);
         },
         {{WM_KEYDOWN, 'Z', 1}, {WM_SIZE, SIZE_RESTORED, SizeParam(500, 400)}, {WM_KEYUP, 'Z', 1 | kKeyUpBits}},
         SW_SHOWNORMAL,
         true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.push();
        // A push alone calls nothing; events reach the procedure only when the pump polls.
        EXPECT_EQ(Take(), std::vector<Received>{});  // nothing before the pump polls
        // -1 means no WM_QUIT came out of the queue.
        EXPECT_EQ(Pump(), -1);
        EXPECT_EQ(Take(), step.messages);
        // Every recorded message went to this window.
        for (HWND to : receivers) EXPECT_EQ(to, hwnd);
        EXPECT_EQ(ShowCmdOf(hwnd), step.showCmd);
        WINDOWINFO info{};
        info.cbSize = sizeof(info);
        ASSERT_TRUE(GetWindowInfo(hwnd, &info));
        // dwWindowStatus equals WS_ACTIVECAPTION only while the window is active.
        EXPECT_EQ(info.dwWindowStatus == WS_ACTIVECAPTION, step.active);
    }
    // The last resize in the steps was to 500x400, so that is the client area left.
    const RECT client = ClientOf(hwnd);
    EXPECT_EQ(client.right, 500);
    EXPECT_EQ(client.bottom, 400);
}

TEST_F(WindowTest, FocusGainedWhileMinimisedIsToldOnRestore) {
    // An activation flagged as minimised is ignored by the engine; the window
    // must still come back active once it is restored.
    HWND hwnd = CreateWindowed(320, 200);
    ASSERT_NE(hwnd, nullptr);
    Pump();
    // Focus is gained while the window is still minimised; this activation carries the minimised
    // flag.
    TestPushMinimize(hwnd);
    TestPushFocus(hwnd, true);
    Pump();
    Take();
    TestPushRestore(hwnd);
    Pump();
    // Only the last activation matters: after the restore it must be active, with the minimised
    // flag clear.
    const auto activations = Only(Take(), WM_ACTIVATE);
    ASSERT_FALSE(activations.empty());
    EXPECT_EQ(activations.back().wParam, ActivateParam(WA_ACTIVE, false));
}

TEST_F(WindowTest, CloseDestroysThroughDefWindowProcAndDestroyQuits) {
    HWND hwnd = CreateWindowed(320, 200);
    ASSERT_NE(hwnd, nullptr);
    Pump();
    Take();
    // WM_CLOSE is not handled, so it falls to DefWindowProcW, which destroys the window.
    // WM_DESTROY posts quit code 0 and returns true so that DefWindowProcW is skipped.
    handler = [](HWND, UINT msg, WPARAM, LPARAM, LRESULT&) {
        if (msg != WM_DESTROY) return false;
        PostQuitMessage(0);
        return true;
    };
    TestPushClose(hwnd);
    // 0 is the code posted from WM_DESTROY; -1 would mean no quit arrived.
    EXPECT_EQ(Pump(), 0);
    const auto messages = Take();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].msg, WM_CLOSE);
    EXPECT_EQ(messages[1].msg, WM_DESTROY);
    EXPECT_FALSE(IsWindow(hwnd));
    // A destroyed handle has no placement, so the call fails.
    EXPECT_FALSE(GetWindowPlacement(hwnd, nullptr));
}

TEST_F(WindowTest, QuitRequestClosesEveryWindowOnce) {
    HWND a = CreateWindowed(200, 100);
    HWND b = CreatePopup(100, 100);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    Pump();
    Take();
    // A desktop sends the window's close and then the application's quit.
    TestPushClose(a);
    TestPushQuit();
    Pump();
    const auto closes = Only(Take(), WM_CLOSE);
    // a was already closed by its own close event; the quit must not close it a second time.
    EXPECT_EQ(closes.size(), 2u);  // one for each window, not two for a
    EXPECT_FALSE(IsWindow(a));
    EXPECT_FALSE(IsWindow(b));
}

TEST_F(WindowTest, QuitComesAfterPostedMessagesWithItsCodeAndOnlyOnce) {
    HWND hwnd = CreatePopup(64, 64);
    ASSERT_NE(hwnd, nullptr);
    Pump();
    // The messages are mixed so that the quit is posted between two ordinary messages.
    PostMessageW(hwnd, WM_APP, 1, 2);
    PostQuitMessage(7);
    // The two quits yield a single WM_QUIT carrying 9.
    PostQuitMessage(9);  // the last code asked for wins
    PostMessageW(hwnd, WM_APP + 1, 3, 4);
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    // Although it was posted before the quit, the second WM_APP comes out first: the quit waits
    // until no posted message remains.
    EXPECT_EQ(msg.message, WM_APP);  // peeking leaves it there
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_APP);
    EXPECT_EQ(msg.hwnd, hwnd);
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(msg.lParam, 2);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_APP + 1);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 9u);
    // WM_QUIT belongs to no window, so its hwnd is null.
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));

    // GetMessageW answers 0 for the quit.
    PostQuitMessage(0);
    // GetMessageW returns FALSE for WM_QUIT but still fills in msg.
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, WM_QUIT);
}

TEST_F(WindowTest, DestroyingAWindowDropsItsQueuedMessages) {
    HWND doomed = CreatePopup(64, 64);
    HWND other = CreatePopup(64, 64);
    ASSERT_NE(doomed, nullptr);
    ASSERT_NE(other, nullptr);
    Pump();
    PostMessageW(doomed, WM_APP, 0, 0);
    PostMessageW(other, WM_APP, 0, 0);
    TestPushKey(doomed, 'A', true);
    DestroyWindow(doomed);
    // Discards the messages DestroyWindow delivered synchronously, so only what stays queued is
    // counted.
    Take();
    Pump();
    ASSERT_EQ(receivers.size(), 1u);  // the key pushed for the destroyed window goes nowhere
    EXPECT_EQ(receivers[0], other);
    EXPECT_EQ(Take()[0].msg, WM_APP);
    // Posting to a destroyed handle fails.
    EXPECT_FALSE(PostMessageW(doomed, WM_APP, 0, 0));
    MSG stale{doomed, WM_APP, 0, 0, 0, {}};
    // A stale MSG for the dead handle reaches no procedure and returns 0.
    EXPECT_EQ(DispatchMessageW(&stale), 0);
    EXPECT_TRUE(Take().empty());
}
