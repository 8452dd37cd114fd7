// A test window whose procedure records every message it is given, and a pump
// that runs the queue dry as the game's loop does.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "platform/win32/win32.h"

// One call of the procedure. The defaulted == lets whole vectors be compared in EXPECT_EQ.
struct Received {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Received&) const = default;
};

// Prints the message and its parameters in hex, so a failed comparison shows the values as Win32
// headers write them.
inline std::ostream& operator<<(std::ostream& os, const Received& r) {
    return os << "{msg 0x" << std::hex << r.msg << ", wParam 0x" << r.wParam << ", lParam 0x" << r.lParam << std::dec
              << "}";
}

// The state is static because Proc is a plain window procedure with no instance to reach.
class WindowTest : public ::testing::Test {
protected:
    static constexpr const wchar_t* kClass = L"OrvalisWindowTest";

    // What the procedure does beyond recording; answer true to skip DefWindowProcW.
    static inline std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)> handler;
    // received and receivers grow together, so entry i of one matches entry i of the other; Take
    // clears both.
    static inline std::vector<Received> received;
    static inline std::vector<HWND> receivers;

    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        // Recording comes first, so messages the handler swallows are still seen.
        received.push_back({msg, wParam, lParam});
        receivers.push_back(hwnd);
        LRESULT result = 0;
        if (handler && handler(hwnd, msg, wParam, lParam, result)) return result;
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }

    // Drains what earlier tests left in the queue before the test starts.
    void SetUp() override {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = Proc;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kClass;
        ASSERT_NE(RegisterClassExW(&wc), 0);
        handler = nullptr;
        Pump();
        Take();
    }

    // Destroys only the windows still alive, then drains their destroy messages and clears the
    // handler so the next test starts empty.
    void TearDown() override {
        for (HWND hwnd : created)
            if (IsWindow(hwnd)) DestroyWindow(hwnd);
        handler = nullptr;
        Pump();
        Take();
    }

    // The engine's windowed creation: a default-sized overlapped window, its
    // border measured, then resized so that the client area is width x height.
    HWND CreateWindowed(int width, int height) {
        // Centres the requested client size on the screen.
        const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
        const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
        HWND hwnd = CreateWindowExW(0, kClass, L"Quorvex", WS_OVERLAPPEDWINDOW, x, y, CW_USEDEFAULT, CW_USEDEFAULT,
                                    nullptr, nullptr, nullptr, nullptr);
        if (!hwnd) return nullptr;
        created.push_back(hwnd);
        RECT window{}, client{};
        GetWindowRect(hwnd, &window);
        GetClientRect(hwnd, &client);
        // Border size is window size minus client size. For example, a window 656 wide around a
        // 640 client gives 16, so the window is set to 640 + 16 = 656 wide.
        const int borderW = (window.right - window.left) - (client.right - client.left);
        const int borderH = (window.bottom - window.top) - (client.bottom - client.top);
        SetWindowPos(hwnd, nullptr, x, y, width + borderW, height + borderH, SWP_SHOWWINDOW);
        return hwnd;
    }

    HWND CreatePopup(int width, int height) {
        HWND hwnd =
            CreateWindowExW(0, kClass, L"Quorvex", WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
        if (hwnd) created.push_back(hwnd);
        return hwnd;
    }

    // Runs the pump until nothing waits; answers the WM_QUIT code, or -1.
    static int Pump() {
        MSG msg;
        int quitCode = -1;
        // The loop does not stop at WM_QUIT; it keeps draining and keeps the last quit code seen.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quitCode = static_cast<int>(msg.wParam);
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        return quitCode;
    }

    static std::vector<Received> Take() {
        std::vector<Received> out;
        out.swap(received);
        receivers.clear();
        return out;
    }

    // Keeps the matching messages in their original order.
    static std::vector<Received> Only(const std::vector<Received>& all, UINT msg) {
        std::vector<Received> out;
        for (const auto& r : all)
            if (r.msg == msg) out.push_back(r);
        return out;
    }

    static UINT ShowCmdOf(HWND hwnd) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(placement);
        // A failed lookup is reported here, and the zeroed showCmd is returned.
        EXPECT_TRUE(GetWindowPlacement(hwnd, &placement));
        return placement.showCmd;
    }

    static RECT ClientOf(HWND hwnd) {
        RECT rect{};
        EXPECT_TRUE(GetClientRect(hwnd, &rect));
        return rect;
    }

    // Every window this test created, so TearDown can destroy the ones still alive.
    std::vector<HWND> created;
};

// Width goes in the low word and height in the high word: 800x600 gives 0x02580320.
inline LPARAM SizeParam(int width, int height) { return MAKELPARAM(width, height); }
// State goes in the low word and the minimised flag in the high word: ActivateParam(WA_ACTIVE,
// false) is 1.
inline WPARAM ActivateParam(int state, bool minimized) {
    return static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(state, minimized ? 1 : 0)));
}
