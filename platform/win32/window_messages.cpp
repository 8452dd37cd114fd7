// The message queue and the pump: SDL events become posted messages when
// PeekMessageW or GetMessageW polls them.
#include "platform/win32/window_internal.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

namespace {

using orv::win32::SdlWindowOf;
using orv::win32::detail::HandleWindowEvent;
using orv::win32::detail::VirtualKeyOf;
using orv::win32::detail::WindowForEvent;

// A single process-wide queue serves every window and thread; the mutex guards the messages, the
// quit flag and code, and the watcher list alike.
struct Queue {
    std::mutex mutex;
    std::deque<MSG> messages;
    // WM_QUIT is not queued: like Windows, it comes once the posted messages
    // ahead of it are gone, and only once however often it was asked for.
    bool quit = false;
    int quitCode = 0;
    std::vector<std::function<void(const SDL_Event&)>> watchers;
};

Queue& Q() {
    // Allocated and never destroyed, so calls made while other statics are being destroyed still
    // find a live queue.
    static Queue& queue = *new Queue;
    return queue;
}

// An hwnd of -1 selects only thread messages (those with a null hwnd), a null hwnd selects every
// window, and a 0/0 filter accepts every message; otherwise the range is inclusive at both ends.
bool Matches(const MSG& m, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (hwnd == reinterpret_cast<HWND>(-1)) {
        if (m.hwnd) return false;
    } else if (hwnd && m.hwnd != hwnd) {
        return false;
    }
    return (filterMin == 0 && filterMax == 0) || (m.message >= filterMin && m.message <= filterMax);
}

// Returns the oldest match first. WM_QUIT is offered only once no posted message matches, and only
// if the range filter admits it; the hwnd filter does not apply to it. For example, a filter of
// WM_KEYFIRST..WM_KEYLAST never yields WM_QUIT, because WM_QUIT lies below that range.
bool TakeMessage(MSG* out, HWND hwnd, UINT filterMin, UINT filterMax, bool remove) {
    std::lock_guard<std::mutex> lock(Q().mutex);
    auto& messages = Q().messages;
    auto it = std::find_if(messages.begin(), messages.end(),
                           [&](const MSG& m) { return Matches(m, hwnd, filterMin, filterMax); });
    if (it != messages.end()) {
        *out = *it;
        if (remove) messages.erase(it);
        return true;
    }
    if (!Q().quit) return false;
    if ((filterMin || filterMax) && (WM_QUIT < filterMin || WM_QUIT > filterMax)) return false;
    *out = MSG{};
    out->message = WM_QUIT;
    // The code goes through intptr_t so a negative exit code keeps its sign in the wider WPARAM.
    out->wParam = static_cast<WPARAM>(static_cast<intptr_t>(Q().quitCode));
    out->time = SDL_GetTicks();
    if (remove) Q().quit = false;
    return true;
}

// For example, a first press posts lParam 1, a repeat posts 0x40000001, and a release posts
// 0xC0000001.
void PostKey(const SDL_KeyboardEvent& key) {
    const HWND hwnd = WindowForEvent(key.windowID);
    const int vk = VirtualKeyOf(key.keysym.sym, key.keysym.scancode);
    if (!hwnd || !vk) return;
    const bool up = key.type == SDL_KEYUP;
    // Repeat count 1; bit 30 = the key was down before; bit 31 = released.
    LPARAM lParam = 1;
    if (up || key.repeat) lParam |= LPARAM(1) << 30;
    if (up) lParam |= LPARAM(1) << 31;
    PostMessageW(hwnd, up ? WM_KEYUP : WM_KEYDOWN, static_cast<WPARAM>(vk), lParam);
}

// Parked windows are freed before the events are read. The watcher list is copied under the lock
// and called without it, so a watcher may add watchers or post messages, which take the same
// mutex, without deadlocking.
void PollEvents() {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    orv::win32::detail::FreeParkedWindows();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        std::vector<std::function<void(const SDL_Event&)>> watchers;
        {
            std::lock_guard<std::mutex> lock(Q().mutex);
            watchers = Q().watchers;
        }
        // Watchers see every event, including those that become no message.
        for (auto& watch : watchers) watch(event);
        switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: PostKey(event.key); break;
        case SDL_WINDOWEVENT:
        case SDL_QUIT: HandleWindowEvent(event); break;
        default: break;
        }
    }
}

// Does nothing for a handle with no SDL window; the event then goes through the same pump path as
// a real one.
void PushWindowEvent(HWND hwnd, Uint8 kind, int data1 = 0, int data2 = 0) {
    SDL_Window* window = SdlWindowOf(hwnd);
    if (!window) return;
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.timestamp = SDL_GetTicks();
    event.window.windowID = SDL_GetWindowID(window);
    event.window.event = kind;
    event.window.data1 = data1;
    event.window.data2 = data2;
    SDL_PushEvent(&event);
}

// A key with no keycode is not pushed; the scancode is taken from the current layout.
void PushKey(HWND hwnd, SDL_Keycode keycode, bool down) {
    if (keycode != SDLK_UNKNOWN) orv::win32::PushKeyEvent(hwnd, keycode, SDL_GetScancodeFromKey(keycode), down);
}

}  // namespace

namespace orv::win32 {

// Leaves repeat at 0, so a pushed press is always posted as a first press.
void PushKeyEvent(HWND hwnd, SDL_Keycode key, SDL_Scancode scancode, bool down) {
    SDL_Window* window = SdlWindowOf(hwnd);
    if (!window) return;
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.timestamp = SDL_GetTicks();
    event.key.windowID = SDL_GetWindowID(window);
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = scancode;
    SDL_PushEvent(&event);
}

// An empty function is ignored, so the pump never calls an empty target.
void AddEventWatcher(std::function<void(const SDL_Event&)> fn) {
    if (!fn) return;
    std::lock_guard<std::mutex> lock(Q().mutex);
    Q().watchers.push_back(std::move(fn));
}

namespace detail {

bool IsMessageQueued(HWND hwnd, UINT message) {
    std::lock_guard<std::mutex> lock(Q().mutex);
    return std::any_of(Q().messages.begin(), Q().messages.end(),
                       [&](const MSG& m) { return m.hwnd == hwnd && m.message == message; });
}

void PurgeMessages(HWND hwnd) {
    std::lock_guard<std::mutex> lock(Q().mutex);
    auto& messages = Q().messages;
    messages.erase(std::remove_if(messages.begin(), messages.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
                   messages.end());
}

}  // namespace detail

void TestPushResize(HWND hwnd, int clientWidth, int clientHeight) {
    PushWindowEvent(hwnd, SDL_WINDOWEVENT_SIZE_CHANGED, clientWidth, clientHeight);
}
void TestPushMinimize(HWND hwnd) { PushWindowEvent(hwnd, SDL_WINDOWEVENT_MINIMIZED); }
void TestPushMaximize(HWND hwnd) { PushWindowEvent(hwnd, SDL_WINDOWEVENT_MAXIMIZED); }
void TestPushRestore(HWND hwnd) { PushWindowEvent(hwnd, SDL_WINDOWEVENT_RESTORED); }
void TestPushFocus(HWND hwnd, bool gained) {
    PushWindowEvent(hwnd, gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
}
void TestPushClose(HWND hwnd) { PushWindowEvent(hwnd, SDL_WINDOWEVENT_CLOSE); }
void TestPushQuit() {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    SDL_Event event{};
    event.type = SDL_QUIT;
    event.quit.timestamp = SDL_GetTicks();
    SDL_PushEvent(&event);
}
void TestPushKey(HWND hwnd, int vk, bool down) { PushKey(hwnd, detail::KeycodeOfVirtualKey(vk), down); }
void TestPushNamedKey(HWND hwnd, const char* keyName, bool down) {
    if (keyName) PushKey(hwnd, SDL_GetKeyFromName(keyName), down);
}

}  // namespace orv::win32

// Queued messages are answered before SDL is polled at all, and the pump runs only when nothing
// matches, followed by one more look at the queue.
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
    if (!msg) return FALSE;
    const bool remove = (removeMsg & PM_REMOVE) != 0;
    if (TakeMessage(msg, hwnd, filterMin, filterMax, remove)) return TRUE;
    PollEvents();
    return TakeMessage(msg, hwnd, filterMin, filterMax, remove) ? TRUE : FALSE;
}

// Blocks until a message matches, then returns FALSE only for WM_QUIT. The 10 ms wait is what lets
// a message posted from another thread be seen without an SDL event.
BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg) return FALSE;
    while (!PeekMessageW(msg, hwnd, filterMin, filterMax, PM_REMOVE)) {
        // Wake for SDL events at once and for messages posted from other threads soon.
        if (SDL_WasInit(SDL_INIT_EVENTS))
            SDL_WaitEventTimeout(nullptr, 10);
        else
            SDL_Delay(10);
    }
    return msg->message != WM_QUIT;
}

// Reports true for key messages as Windows does, while queueing nothing.
BOOL TranslateMessage(const MSG* msg) {
    // No character messages are made; the answer is Windows' for key messages.
    return msg && (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP);
}

// Thread messages, which have a null hwnd, belong to no window procedure and return 0.
LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg || !msg->hwnd) return 0;
    return SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// A null hwnd makes a thread message; a handle that is no longer a window is refused before
// anything is queued.
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd && !IsWindow(hwnd)) return FALSE;
    MSG m{};
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = SDL_GetTicks();
    std::lock_guard<std::mutex> lock(Q().mutex);
    Q().messages.push_back(m);
    return TRUE;
}

// Repeated calls keep one pending quit, and the last exit code given wins.
void PostQuitMessage(int exitCode) {
    std::lock_guard<std::mutex> lock(Q().mutex);
    Q().quit = true;
    Q().quitCode = exitCode;
}
