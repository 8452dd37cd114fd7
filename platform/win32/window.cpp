// Window classes and windows: the layer's record of each window and the calls
// that read or change it. Messages a call causes are sent to the procedure
// before the call returns; the same changes reported by SDL events are posted.
#include "platform/win32/window_internal.h"

#include "platform/win32/services.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using orv::win32::detail::EnsureVideo;
using orv::win32::detail::HeadlessVideo;

// Kept apart from visibility. It maps to the SIZE_* kinds and to WS_MINIMIZE and WS_MAXIMIZE when
// the style is read back.
enum class ShowState { Normal, Minimized, Maximized };

// Stored under the class name in Registry::classes. Names compare case-sensitively.
struct ClassRecord {
    ATOM atom = 0;
    WNDPROC proc = nullptr;
};

// One per live window, owned by Registry::windows. The frame is not stored; it is derived from
// style each time.
struct WindowRecord {
    SDL_Window* sdl = nullptr;
    // Lets WindowForEvent map an SDL event back to its window.
    Uint32 sdlId = 0;
    WNDPROC proc = nullptr;
    ATOM atom = 0;
    std::wstring title;
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0;  // outer top-left, screen coordinates
    int y = 0;
    int clientWidth = 0;
    int clientHeight = 0;
    ShowState state = ShowState::Normal;
    bool visible = false;
    bool active = false;
    bool activateOnRestore = false;  // focus came while minimised
    // Set at the start of DestroyWindow. It keeps a window in the middle of destruction out of
    // event routing, the quit broadcast and a second DestroyWindow.
    bool destroying = false;
};

struct Registry {
    // Recursive: a procedure called from one call may call the layer again.
    // The lock is never held while a procedure runs.
    std::recursive_mutex mutex;
    std::map<std::wstring, ClassRecord> classes;
    // Each registration takes the next value. Atoms are never reused, even after UnregisterClassW.
    ATOM nextAtom = 0xC000;
    // Keyed by handle value; handles only grow, so the order is oldest first.
    std::map<uintptr_t, std::unique_ptr<WindowRecord>> windows;
    // Steps by 4 per window, so handle values are never 0 and never reused.
    uintptr_t nextHandle = 0x10000;
    // The cursor is shown while this is 0 or more. Calls that hide and show it must balance.
    int cursorCount = 0;
    // SDL windows of destroyed windows that a GL context was still current on.
    std::vector<SDL_Window*> parked;
};

// Never destroyed: windows may still be torn down by other static destructors.
Registry& Reg() {
    static Registry& registry = *new Registry;
    return registry;
}

std::unique_lock<std::recursive_mutex> Lock() { return std::unique_lock<std::recursive_mutex>(Reg().mutex); }

// Caller holds the lock.
WindowRecord* Find(HWND hwnd) {
    // A null or unknown handle gives nullptr. The pointer stays valid only while the lock is held.
    auto it = Reg().windows.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == Reg().windows.end() ? nullptr : it->second.get();
}

HWND HandleOf(uintptr_t key) { return reinterpret_cast<HWND>(key); }

// Frame widths on each side for a style (left, top, right, bottom).
RECT FrameOf(DWORD style) {
    // Only the widest frame bit counts, and the caption needs every bit of WS_CAPTION. For
    // example, WS_THICKFRAME with WS_CAPTION gives {8, 31, 8, 8}.
    LONG side = 0;
    if (style & WS_THICKFRAME)
        side = 8;
    else if (style & WS_DLGFRAME)
        side = 3;
    else if (style & WS_BORDER)
        side = 1;
    const LONG caption = ((style & WS_CAPTION) == WS_CAPTION) ? 23 : 0;
    return RECT{side, side + caption, side, side};
}

RECT OuterRect(const WindowRecord& w) {
    const RECT f = FrameOf(w.style);
    // For example, x = 10, y = 20, a client area of 800x600 and frame {8, 31, 8, 8} give {10, 20,
    // 826, 659}.
    return RECT{w.x, w.y, w.x + f.left + w.clientWidth + f.right, w.y + f.top + w.clientHeight + f.bottom};
}

WPARAM SizeKind(ShowState state) {
    switch (state) {
    case ShowState::Minimized: return SIZE_MINIMIZED;
    case ShowState::Maximized: return SIZE_MAXIMIZED;
    default: return SIZE_RESTORED;
    }
}

LPARAM SizeParam(ShowState state, int width, int height) {
    // A minimised window reports a size of 0 by 0.
    return state == ShowState::Minimized ? 0 : MAKELPARAM(width, height);
}

void Deliver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool send) {
    // Sending runs the procedure now on the calling thread. Posting leaves the message in the
    // queue for the message loop.
    if (send)
        SendMessageW(hwnd, msg, wParam, lParam);
    else
        PostMessageW(hwnd, msg, wParam, lParam);
}

WPARAM ActivateParam(bool active, bool minimized) {
    // The low word holds WA_ACTIVE or WA_INACTIVE, and the high word is 1 when the window is
    // minimised.
    return static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(active ? WA_ACTIVE : WA_INACTIVE, minimized ? 1 : 0)));
}

// Records the window's focus and tells its procedure. A window that gains the
// focus while minimised hears of it when it is restored, so that a procedure
// ignoring activations flagged as minimised still sees the window come back.
void SetActive(HWND hwnd, bool active, bool send) {
    bool minimized = false;
    {
        auto lock = Lock();
        WindowRecord* w = Find(hwnd);
        if (!w) return;
        minimized = w->state == ShowState::Minimized;
        // Gaining focus while minimised is only recorded, and ChangeState delivers it on restore.
        // Losing focus clears the record and goes through. An unchanged state delivers nothing.
        w->activateOnRestore = active && minimized;
        if (w->activateOnRestore || w->active == active) return;
        w->active = active;
    }
    // Delivered after the lock is released, so the procedure may call back into the layer.
    Deliver(hwnd, WM_ACTIVATE, ActivateParam(active, minimized), 0, send);
}

// With no window manager a shown window is the active one, and only one
// window is active at a time.
void ActivateHeadless(HWND hwnd, bool send) {
    std::vector<HWND> others;
    {
        auto lock = Lock();
        // Handles are collected under the lock and deactivated after it is released, because each
        // SetActive runs a procedure.
        for (auto& [key, w] : Reg().windows)
            if (HandleOf(key) != hwnd && w->active) others.push_back(HandleOf(key));
    }
    // Other windows lose the focus first, so no two windows are ever active at once.
    for (HWND other : others) SetActive(other, false, send);
    SetActive(hwnd, true, send);
}

void ChangeState(HWND hwnd, ShowState state, bool send) {
    ShowState old;
    int width, height;
    bool activate;
    {
        auto lock = Lock();
        WindowRecord* w = Find(hwnd);
        if (!w || w->state == state) return;
        old = w->state;
        w->state = state;
        width = w->clientWidth;
        height = w->clientHeight;
        // Read and cleared under the same lock as the state change, so a restore acts on a pending
        // activation only once.
        activate = w->activateOnRestore;
        w->activateOnRestore = false;
    }
    // WM_SIZE always comes before any activation message for the same change.
    Deliver(hwnd, WM_SIZE, SizeKind(state), SizeParam(state, width, height), send);
    const bool headless = HeadlessVideo();
    // Without a window manager, minimising deactivates, and restoring from minimised makes this
    // the only active window. With a window manager, a restore activates only if focus arrived
    // while minimised. Other focus changes come from SDL events.
    if (state == ShowState::Minimized) {
        if (headless) SetActive(hwnd, false, send);
    } else if (old == ShowState::Minimized) {
        if (headless)
            ActivateHeadless(hwnd, send);
        else if (activate)
            SetActive(hwnd, true, send);
    }
}

// Must run before SDL_CreateWindow: these attributes are read when a GL window, and a context for
// it, are made.
void SetGlAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The device draws into surfaces of its own and only copies colour to
    // the window: a depth and stencil buffer there would be memory unused.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    // A context created while another is current shares that context's objects.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
}

// A window closed by the user goes away while the device still draws to it
// and its GL context is current on it: the SDL window is kept, hidden, until
// the context lets go, so the device never works on a freed window.
void DestroySdlWindow(SDL_Window* sdl) {
    if (SDL_GL_GetCurrentWindow() == sdl) {
        SDL_HideWindow(sdl);
        auto lock = Lock();
        // FreeParkedWindows destroys it later, once no context is current on it.
        Reg().parked.push_back(sdl);
        return;
    }
    SDL_DestroyWindow(sdl);
}

void ApplyCursor() {
    // Does nothing before video starts. EnsureVideo applies the stored count once it does, so
    // ShowCursor calls made earlier still take effect.
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(Reg().cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
}

// True when the class name is passed as an integer atom instead of a string.
bool IsAtom(LPCWSTR name) { return IS_INTRESOURCE(name); }

}  // namespace

namespace orv::win32 {

SDL_Window* SdlWindowOf(HWND hwnd) {
    auto lock = Lock();
    WindowRecord* w = Find(hwnd);
    return w ? w->sdl : nullptr;
}

namespace detail {

bool EnsureVideo() {
    // Both subsystems must be running. If either is down, StartVideo is called.
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_WasInit(SDL_INIT_EVENTS)) return true;
    if (!StartVideo()) return false;
    auto lock = Lock();
    ApplyCursor();
    return true;
}

void FreeParkedWindows() {
    std::vector<SDL_Window*> free;
    {
        auto lock = Lock();
        auto& parked = Reg().parked;
        if (parked.empty()) return;
        SDL_Window* current = SDL_GL_GetCurrentWindow();
        // A window that is still current stays parked for a later call. All others are destroyed
        // after the lock is released.
        for (auto it = parked.begin(); it != parked.end();) {
            if (*it == current) {
                ++it;
            } else {
                free.push_back(*it);
                it = parked.erase(it);
            }
        }
    }
    for (SDL_Window* sdl : free) SDL_DestroyWindow(sdl);
}

bool HeadlessVideo() {
    const char* driver = SDL_GetCurrentVideoDriver();
    // No driver, meaning video has not started, counts as headless as well.
    return !driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

// A nonzero id matches only the window with that SDL id, or nothing. Id 0 picks the active window,
// or else the oldest one. For example, with handles 0x10000 and 0x10004 and none active, 0x10000
// is chosen.
HWND WindowForEvent(Uint32 sdlWindowId) {
    auto lock = Lock();
    HWND oldest = nullptr;
    for (auto& [key, w] : Reg().windows) {
        if (w->destroying) continue;
        if (sdlWindowId != 0) {
            if (w->sdlId == sdlWindowId) return HandleOf(key);
            continue;
        }
        if (w->active) return HandleOf(key);
        if (!oldest) oldest = HandleOf(key);
    }
    return sdlWindowId != 0 ? nullptr : oldest;
}

void HandleWindowEvent(const SDL_Event& event) {
    if (event.type == SDL_QUIT) {
        // The application-wide quit closes every window, as their close boxes would.
        std::vector<HWND> all;
        {
            auto lock = Lock();
            for (auto& [key, w] : Reg().windows)
                if (!w->destroying) all.push_back(HandleOf(key));
        }
        for (HWND hwnd : all)
            if (!IsMessageQueued(hwnd, WM_CLOSE)) PostMessageW(hwnd, WM_CLOSE, 0, 0);
        return;
    }
    // Only window events that name a window are routed here.
    if (event.type != SDL_WINDOWEVENT || event.window.windowID == 0) return;
    const HWND hwnd = WindowForEvent(event.window.windowID);
    if (!hwnd) return;
    switch (event.window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED: {
        // Negative sizes from SDL are clamped to 0.
        const int width = std::max(0, event.window.data1);
        const int height = std::max(0, event.window.data2);
        bool changed = false;
        ShowState state;
        SDL_Window* sdl;
        {
            auto lock = Lock();
            WindowRecord* w = Find(hwnd);
            if (!w) return;
            changed = w->clientWidth != width || w->clientHeight != height;
            w->clientWidth = width;
            w->clientHeight = height;
            state = w->state;
            sdl = w->sdl;
        }
        // A window manager may report the new size before it reports
        // maximising or restoring: take the state SDL already knows.
        if (!HeadlessVideo() && sdl && state != ShowState::Minimized) {
            const bool maximized = (SDL_GetWindowFlags(sdl) & SDL_WINDOW_MAXIMIZED) != 0;
            if (maximized != (state == ShowState::Maximized)) {
                // ChangeState sends WM_SIZE with the size just recorded. Returning here avoids a
                // second WM_SIZE.
                ChangeState(hwnd, maximized ? ShowState::Maximized : ShowState::Normal, false);
                return;
            }
        }
        // When SIZE_CHANGED and RESIZED report one resize, the second finds nothing changed and
        // posts nothing. A minimised window records its size without a message.
        if (changed && state != ShowState::Minimized)
            PostMessageW(hwnd, WM_SIZE, SizeKind(state), SizeParam(state, width, height));
        return;
    }
    case SDL_WINDOWEVENT_MINIMIZED: ChangeState(hwnd, ShowState::Minimized, false); return;
    case SDL_WINDOWEVENT_MAXIMIZED: ChangeState(hwnd, ShowState::Maximized, false); return;
    case SDL_WINDOWEVENT_RESTORED: ChangeState(hwnd, ShowState::Normal, false); return;
    case SDL_WINDOWEVENT_FOCUS_GAINED: SetActive(hwnd, true, false); return;
    case SDL_WINDOWEVENT_FOCUS_LOST: SetActive(hwnd, false, false); return;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_HIDDEN: {
        auto lock = Lock();
        // Visibility is only recorded. No message is delivered for it.
        if (WindowRecord* w = Find(hwnd)) w->visible = event.window.event == SDL_WINDOWEVENT_SHOWN;
        return;
    }
    // DefWindowProcW destroys the window on WM_CLOSE, so a procedure that passes it on closes the
    // window.
    case SDL_WINDOWEVENT_CLOSE: PostMessageW(hwnd, WM_CLOSE, 0, 0); return;
    default: return;
    }
}

}  // namespace detail
}  // namespace orv::win32

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
    // The class name must be a non-empty string, not an atom. The size field must match exactly.
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpfnWndProc || !wc->lpszClassName ||
        IsAtom(wc->lpszClassName) || !wc->lpszClassName[0])
        return 0;
    auto lock = Lock();
    auto it = Reg().classes.find(wc->lpszClassName);
    // Registering the same name again with the same procedure returns the existing atom. With a
    // different procedure it fails with 0.
    if (it != Reg().classes.end()) return it->second.proc == wc->lpfnWndProc ? it->second.atom : 0;
    ClassRecord record;
    record.atom = Reg().nextAtom++;
    record.proc = wc->lpfnWndProc;
    Reg().classes.emplace(wc->lpszClassName, record);
    return record.atom;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
    if (!className) return FALSE;
    auto lock = Lock();
    auto it = Reg().classes.end();
    // Atoms are found by a linear search, names by map lookup.
    if (IsAtom(className)) {
        const ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(className));
        it = std::find_if(Reg().classes.begin(), Reg().classes.end(),
                          [atom](const auto& entry) { return entry.second.atom == atom; });
    } else {
        it = Reg().classes.find(className);
    }
    if (it == Reg().classes.end()) return FALSE;
    // Windows being destroyed still count as users of the class.
    for (auto& [key, w] : Reg().windows)
        if (w->atom == it->second.atom) return FALSE;  // still in use, as on Windows
    Reg().classes.erase(it);
    return TRUE;
}

int GetSystemMetrics(int index) {
    // Only the primary screen's width and height are answered. Any other index gives 0.
    if (index != SM_CXSCREEN && index != SM_CYSCREEN) return 0;
    SDL_DisplayMode mode{};
    if (!EnsureVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0 || mode.h <= 0) {
        // Used when video cannot start or display 0 cannot be queried.
        mode.w = 1920;
        mode.h = 1080;
    }
    return index == SM_CXSCREEN ? mode.w : mode.h;
}

// The menu argument is ignored. For example, {0, 0, 800, 600} with frame {8, 31, 8, 8} becomes
// {-8, -31, 808, 608}.
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL) {
    if (!rect) return FALSE;
    const RECT f = FrameOf(style);
    rect->left -= f.left;
    rect->top -= f.top;
    rect->right += f.right;
    rect->bottom += f.bottom;
    return TRUE;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    if (!className) return nullptr;
    WNDPROC proc = nullptr;
    ATOM atom = 0;
    {
        auto lock = Lock();
        // The lookup is linear so that both atoms and names can match.
        for (auto& [name, record] : Reg().classes) {
            const bool match = IsAtom(className)
                                   ? record.atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(className))
                                   : name == className;
            if (match) {
                proc = record.proc;
                atom = record.atom;
                break;
            }
        }
    }
    if (!proc || !EnsureVideo()) return nullptr;

    const bool showNow = (style & WS_VISIBLE) != 0;
    // Visibility and show state are tracked in their own fields. GetWindowInfo adds these bits
    // back, and showing waits until after WM_CREATE and the first WM_SIZE.
    style &= ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    const RECT f = FrameOf(style);
    // A default width also overrides the height given. For example, a 1920x1080 screen gives an
    // outer size of 1440x810.
    if (width == CW_USEDEFAULT) {
        width = GetSystemMetrics(SM_CXSCREEN) * 3 / 4;
        height = GetSystemMetrics(SM_CYSCREEN) * 3 / 4;
    }
    if (x == CW_USEDEFAULT) {
        // Centres the outer rectangle. For example, with 1440x810 on 1920x1080, the window is
        // placed at (240, 135).
        x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
        y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    }
    const int clientWidth = std::max(0, width - f.left - f.right);
    const int clientHeight = std::max(0, height - f.top - f.bottom);

    SetGlAttributes();
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL;
    if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    if ((style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
    const std::string title = WideToShownUtf8(windowName ? windowName : L"");
    // The record keeps a client size of 0, but the SDL window is never smaller than 1x1.
    const int sdlWidth = std::max(1, clientWidth), sdlHeight = std::max(1, clientHeight);
    // SDL places the client area, so the frame offsets are added to the outer position.
    SDL_Window* sdl = SDL_CreateWindow(title.c_str(), x + f.left, y + f.top, sdlWidth, sdlHeight, flags);
    if (!sdl)  // a driver without GL (dummy) still gets its window; the device then reports no context
        sdl = SDL_CreateWindow(title.c_str(), x + f.left, y + f.top, sdlWidth, sdlHeight, flags & ~SDL_WINDOW_OPENGL);
    if (!sdl) {
        orv::win32::detail::WriteWindowLine(std::string("SDL window could not be created: ") + SDL_GetError(), true);
        return nullptr;
    }
    orv::win32::detail::SetGameIcon(sdl);

    HWND hwnd;
    {
        auto lock = Lock();
        auto record = std::make_unique<WindowRecord>();
        record->sdl = sdl;
        record->sdlId = SDL_GetWindowID(sdl);
        record->proc = proc;
        record->atom = atom;
        record->title = windowName ? windowName : L"";
        record->style = style;
        record->exStyle = exStyle;
        record->x = x;
        record->y = y;
        record->clientWidth = clientWidth;
        record->clientHeight = clientHeight;
        // The handle exists before WM_CREATE, so the procedure can use it with the layer's other
        // calls.
        const uintptr_t key = Reg().nextHandle;
        Reg().nextHandle += 4;
        Reg().windows.emplace(key, std::move(record));
        hwnd = HandleOf(key);
    }

    CREATESTRUCTW cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    // If WM_CREATE answers -1, the window is destroyed, with WM_DESTROY sent, and creation fails.
    if (SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // Windows reports the first size before CreateWindowEx returns; SDL does not.
    if (IsWindow(hwnd)) SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(clientWidth, clientHeight));
    if (showNow && IsWindow(hwnd)) ShowWindow(hwnd, SW_SHOW);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
    {
        auto lock = Lock();
        WindowRecord* w = Find(hwnd);
        // A second call made while destruction is running, such as one from inside WM_DESTROY,
        // fails here.
        if (!w || w->destroying) return FALSE;
        w->destroying = true;
    }
    // The record is still registered during WM_DESTROY, so the procedure can still query and send
    // to the window.
    SendMessageW(hwnd, WM_DESTROY, 0, 0);
    orv::win32::detail::PurgeMessages(hwnd);
    std::unique_ptr<WindowRecord> record;
    {
        auto lock = Lock();
        auto it = Reg().windows.find(reinterpret_cast<uintptr_t>(hwnd));
        if (it == Reg().windows.end()) return FALSE;
        record = std::move(it->second);
        Reg().windows.erase(it);
    }
    // Windows parked by earlier destroys are freed first. This one is then destroyed or parked in
    // turn.
    orv::win32::detail::FreeParkedWindows();
    if (record->sdl) DestroySdlWindow(record->sdl);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    auto lock = Lock();
    return Find(hwnd) != nullptr;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    auto lock = Lock();
    const WindowRecord* w = Find(hwnd);
    if (!w || !rect) return FALSE;
    *rect = OuterRect(*w);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    auto lock = Lock();
    const WindowRecord* w = Find(hwnd);
    if (!w || !rect) return FALSE;
    *rect = RECT{0, 0, w->clientWidth, w->clientHeight};
    return TRUE;
}

// The insert-after handle is ignored. cx and cy are the outer size, turned into a client size.
// WM_SIZE is sent only when the client size changes and the window is not minimised.
BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags) {
    bool resized = false;
    ShowState state;
    int width, height;
    SDL_Window* sdl;
    RECT f;
    {
        auto lock = Lock();
        WindowRecord* w = Find(hwnd);
        if (!w) return FALSE;
        f = FrameOf(w->style);
        sdl = w->sdl;
        if (!(flags & SWP_NOMOVE)) {
            w->x = x;
            w->y = y;
        }
        if (!(flags & SWP_NOSIZE)) {
            const int newWidth = std::max(0, cx - static_cast<int>(f.left + f.right));
            const int newHeight = std::max(0, cy - static_cast<int>(f.top + f.bottom));
            resized = newWidth != w->clientWidth || newHeight != w->clientHeight;
            w->clientWidth = newWidth;
            w->clientHeight = newHeight;
        }
        state = w->state;
        width = w->clientWidth;
        height = w->clientHeight;
        x = w->x;
        y = w->y;
    }
    // SDL is given the client position, which is the outer position plus the frame.
    if (!(flags & SWP_NOMOVE)) SDL_SetWindowPosition(sdl, x + f.left, y + f.top);
    if (resized) {
        SDL_SetWindowSize(sdl, std::max(1, width), std::max(1, height));
        if (state != ShowState::Minimized) SendMessageW(hwnd, WM_SIZE, SizeKind(state), MAKELPARAM(width, height));
    }
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    else if (flags & SWP_HIDEWINDOW)
        ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

BOOL ShowWindow(HWND hwnd, int cmdShow) {
    bool wasVisible;
    SDL_Window* sdl;
    {
        auto lock = Lock();
        WindowRecord* w = Find(hwnd);
        if (!w) return FALSE;
        wasVisible = w->visible;
        sdl = w->sdl;
        // Recorded before SDL is told, so a procedure reached through ChangeState already sees the
        // new visibility.
        w->visible = cmdShow != SW_HIDE;
    }
    const bool headless = HeadlessVideo();
    if (cmdShow == SW_HIDE) {
        if (wasVisible) SDL_HideWindow(sdl);
        if (headless) SetActive(hwnd, false, true);
        // Returns whether the window was visible before the call, which holds for every command.
        return wasVisible;
    }
    if (!wasVisible) SDL_ShowWindow(sdl);
    bool activate = true;
    switch (cmdShow) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        SDL_MinimizeWindow(sdl);
        ChangeState(hwnd, ShowState::Minimized, true);
        // Minimising returns before activation, so a minimised window never takes the focus here.
        return wasVisible;
    case SW_SHOWMAXIMIZED:
        SDL_MaximizeWindow(sdl);
        ChangeState(hwnd, ShowState::Maximized, true);
        break;
    // Restores like SW_SHOWNORMAL but skips activation.
    case SW_SHOWNOACTIVATE: activate = false; [[fallthrough]];
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        SDL_RestoreWindow(sdl);
        ChangeState(hwnd, ShowState::Normal, true);
        break;
    case SW_SHOWNA: activate = false; break;
    default:  // SW_SHOW, SW_SHOWDEFAULT: keep the current state
        break;
    }
    // Activation is done here only without a window manager. Otherwise focus events arrive from
    // SDL. IsWindow guards against a procedure that destroyed the window.
    if (activate && headless && IsWindow(hwnd)) ActivateHeadless(hwnd, true);
    return wasVisible;
}

// No painting is tracked, so validation only checks the handle. A null handle succeeds.
BOOL ValidateRect(HWND hwnd, const RECT*) { return hwnd == nullptr || IsWindow(hwnd); }

BOOL UpdateWindow(HWND hwnd) { return IsWindow(hwnd); }

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    SDL_Window* sdl;
    {
        auto lock = Lock();
        WindowRecord* w = Find(hwnd);
        if (!w) return FALSE;
        w->title = text ? text : L"";
        sdl = w->sdl;
    }
    // The stored title keeps the wide text exactly. SDL gets a copy with invalid units replaced.
    SDL_SetWindowTitle(sdl, WideToShownUtf8(text ? text : L"").c_str());
    return TRUE;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int maxCount) {
    if (!buffer || maxCount <= 0) return 0;
    auto lock = Lock();
    const WindowRecord* w = Find(hwnd);
    if (!w) {
        buffer[0] = L'\0';
        return 0;
    }
    // Truncates to maxCount - 1 units and always terminates. For example, "Hello" with maxCount 4
    // gives "Hel" and returns 3.
    const int count = std::min(static_cast<int>(w->title.size()), maxCount - 1);
    std::copy_n(w->title.data(), count, buffer);
    buffer[count] = L'\0';
    return count;
}

BOOL GetWindowInfo(HWND hwnd, WINDOWINFO* info) {
    auto lock = Lock();
    const WindowRecord* w = Find(hwnd);
    if (!w || !info) return FALSE;
    const RECT f = FrameOf(w->style);
    *info = WINDOWINFO{};
    info->cbSize = sizeof(WINDOWINFO);
    info->rcWindow = OuterRect(*w);
    info->rcClient =
        RECT{w->x + f.left, w->y + f.top, w->x + f.left + w->clientWidth, w->y + f.top + w->clientHeight};
    info->dwStyle = w->style | (w->visible ? WS_VISIBLE : 0u) |
                    (w->state == ShowState::Minimized ? WS_MINIMIZE : 0u) |
                    (w->state == ShowState::Maximized ? WS_MAXIMIZE : 0u);
    info->dwExStyle = w->exStyle;
    info->dwWindowStatus = w->active ? WS_ACTIVECAPTION : 0u;
    info->cxWindowBorders = static_cast<UINT>(f.left);
    // Taken from the bottom edge, so the caption height is not counted.
    info->cyWindowBorders = static_cast<UINT>(f.bottom);
    info->atomWindowType = w->atom;
    return TRUE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
    auto lock = Lock();
    const WindowRecord* w = Find(hwnd);
    if (!w || !placement) return FALSE;
    *placement = WINDOWPLACEMENT{};
    placement->length = sizeof(WINDOWPLACEMENT);
    if (!w->visible)
        placement->showCmd = SW_HIDE;
    else if (w->state == ShowState::Minimized)
        placement->showCmd = SW_SHOWMINIMIZED;
    else if (w->state == ShowState::Maximized)
        placement->showCmd = SW_SHOWMAXIMIZED;
    else
        placement->showCmd = SW_SHOWNORMAL;
    // The minimised and maximised positions are left unset as -1. The normal position is the
    // current outer rectangle, even while maximised.
    placement->ptMinPosition = POINT{-1, -1};
    placement->ptMaxPosition = POINT{-1, -1};
    placement->rcNormalPosition = OuterRect(*w);
    return TRUE;
}

int ShowCursor(BOOL show) {
    auto lock = Lock();
    Reg().cursorCount += show ? 1 : -1;
    ApplyCursor();
    // Returns the new count. For example, two hides from 0 give -2, and two shows are needed to
    // bring the cursor back.
    return Reg().cursorCount;
}

HANDLE LoadImageW(HINSTANCE, LPCWSTR name, UINT type, int, int, UINT) {
    // No image is loaded. Each type gets the address of its own static int, so the result is
    // non-null and the same for every name of that type.
    static int tokens[3];
    if (!name || type > IMAGE_CURSOR) return nullptr;
    return &tokens[type];
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
    return static_cast<HCURSOR>(LoadImageW(instance, name, IMAGE_CURSOR, 0, 0, LR_SHARED));
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
    return static_cast<HICON>(LoadImageW(instance, name, IMAGE_ICON, 0, 0, LR_SHARED));
}

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM, LPARAM) {
    // Only WM_CLOSE has a default action, which destroys the window. Every other message answers
    // 0.
    if (msg == WM_CLOSE) DestroyWindow(hwnd);
    return 0;
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc;
    {
        auto lock = Lock();
        const WindowRecord* w = Find(hwnd);
        if (!w) return 0;
        // The procedure is copied under the lock and called after it is released, so it may call
        // back into the layer. An unknown handle answers 0 without calling anything.
        proc = w->proc;
    }
    return proc(hwnd, msg, wParam, lParam);
}
