// The display the windows open on: only a real display's drivers unless one
// is asked for, and one line naming the display when none opens.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/win32.h"
#include "platform/win32/window_display.h"

namespace {

using orv::win32::detail::DisplayDrivers;
using orv::win32::detail::DisplayNames;
using orv::win32::detail::NoDisplayText;

const std::vector<std::string> kSdlDrivers = {"x11", "wayland", "KMSDRM", "offscreen", "dummy", "evdev"};

// A display number no X server here has taken.
int FreeDisplay() {
    for (int number = 100; number < 1000; ++number) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        if (access(socket.c_str(), F_OK) != 0 && access(lock.c_str(), F_OK) != 0) return number;
    }
    return -1;
}

}  // namespace

TEST(WindowDisplay, OnlyTheDriversOfARealDisplayAreTried) {
    struct Case {
        DisplayNames names;
        std::vector<std::string> known;
        std::string drivers;
    };
    const Case cases[] = {
        {{":0", ""}, kSdlDrivers, "x11"},  // no console taken in place of the display named
        {{"", "wayland-0"}, kSdlDrivers, "wayland"},
        {{":0", "wayland-0"}, kSdlDrivers, "x11,wayland"},  // SDL's order kept
        {{"", ""}, kSdlDrivers, "KMSDRM"},                  // none named: a console's
        {{"", ""}, {"x11", "wayland", "offscreen", "dummy"}, ""},
        {{":0", ""}, {"wayland", "offscreen"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("DISPLAY=" + c.names.x11 + " WAYLAND_DISPLAY=" + c.names.wayland + " known " +
                     ::testing::PrintToString(c.known));
        EXPECT_EQ(DisplayDrivers(c.known, c.names), c.drivers);
    }
}

TEST(WindowDisplay, TheLineNamesTheDisplaysThatDidNotOpen) {
    struct Case {
        DisplayNames names;
        std::string starts;
    };
    const Case cases[] = {
        {{":99", ""}, "cannot open display :99: "},
        {{"", "wayland-7"}, "cannot open the Wayland display wayland-7: "},
        {{":99", "wayland-7"}, "cannot open display :99 nor the Wayland display wayland-7: "},
        {{"", ""}, "no display to open: DISPLAY and WAYLAND_DISPLAY are not set"},
    };
    for (const Case& c : cases) {
        const std::string text = NoDisplayText(c.names);
        EXPECT_EQ(text.rfind(c.starts, 0), 0u) << text;
    }
    EXPECT_NE(NoDisplayText({}).find("SDL_VIDEODRIVER=offscreen"), std::string::npos)
        << "no display: the way to play without one is named";
}

// The whole way, in a fresh process since SDL's driver is chosen once: with no
// driver asked for and a display nobody serves, no window opens anywhere and
// the display is told on one line, the only one.
TEST(WindowDisplay, ADisplayNobodyServesIsToldNotOpenedOffscreen) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int number = FreeDisplay();
    ASSERT_GT(number, 0);
    const std::string display = ":" + std::to_string(number);
    EXPECT_EXIT(
        {
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("WAYLAND_SOCKET");
            setenv("DISPLAY", display.c_str(), 1);
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = DefWindowProcW;
            wc.lpszClassName = L"OrvalisDisplayTest";
            RegisterClassExW(&wc);
            HWND first = CreateWindowExW(0, wc.lpszClassName, L"Quorvex", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240,
                                         nullptr, nullptr, nullptr, nullptr);
            HWND second = CreateWindowExW(0, wc.lpszClassName, L"Quorvex", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240,
                                          nullptr, nullptr, nullptr, nullptr);
            std::exit(!first && !second && IsStopTold() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^orvalis: window: cannot open display " + display + ": [^\n]*\n$");
}
