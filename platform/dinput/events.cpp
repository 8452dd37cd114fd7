// What the layer learns from the events the window layer's pump polls: the key
// table (SDL_PushEvent never reaches SDL's own keyboard state, so the layer
// keeps its own), focus losses and the mouse; and, as SDL raises them, the pad
// buttons that went down.
//
// Devices are read once a frame, and a press and release that both fall
// between two reads would leave no trace in a table of what is down now. So
// each key and pad button down gets a serial number, and a read holds down
// every key or button that went down after the reader's previous read.
#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <span>
#include <unordered_map>

#include "platform/dinput/dinput_internal.h"
#include "platform/win32/window_internal.h"

namespace {

// Serials of a pad's last button downs: SDL's joystick buttons, the
// controller buttons of a pad SDL reads as a game controller, and the
// directions of a joystick's first hat (by bit: up, right, down, left).
struct PadDowns {
    std::array<uint64_t, 32> joystick{};
    std::array<uint64_t, SDL_CONTROLLER_BUTTON_MAX> controller{};
    std::array<uint64_t, 4> hat{};
    Uint8 hatNow = SDL_HAT_CENTERED;
};

struct EventState {
    std::mutex mutex;
    BYTE keys[256] = {};
    uint64_t serial = 0;  // of the last key down, pad button down or focus loss
    uint64_t keyDownAt[256] = {};
    uint64_t focusLostAt = 0;
    std::unordered_map<SDL_JoystickID, PadDowns> padDowns;
    std::unordered_map<Uint32, unsigned> focusLosses;  // by SDL window id
    orv::dinput::detail::MouseTotals mouse;
};

EventState& S() {
    static EventState& state = *new EventState;
    return state;
}

int MouseButtonIndex(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
    }
}

void Watch(const SDL_Event& event) {
    EventState& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (const int key = orv::dinput::detail::KeyOfScancode(event.key.keysym.scancode)) {
            s.keys[key] = event.type == SDL_KEYDOWN ? 0x80 : 0x00;
            // A held key's repeats are not new presses.
            if (event.type == SDL_KEYDOWN && !event.key.repeat) s.keyDownAt[key] = ++s.serial;
        }
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // Keys released while another window has the focus never reach us.
            std::fill(std::begin(s.keys), std::end(s.keys), BYTE{0});
            std::fill(std::begin(s.mouse.buttons), std::end(s.mouse.buttons), BYTE{0});
            s.focusLostAt = ++s.serial;
            ++s.focusLosses[event.window.windowID];
        }
        break;
    case SDL_MOUSEMOTION:
        s.mouse.x += event.motion.xrel;
        s.mouse.y += event.motion.yrel;
        break;
    case SDL_MOUSEWHEEL:
        s.mouse.wheel += (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y) * 120;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (const int index = MouseButtonIndex(event.button.button); index >= 0)
            s.mouse.buttons[index] = event.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0x00;
        break;
    default: break;
    }
}

// Pad buttons are read from SDL's joystick state, which SDL updates as it
// raises these events; watching them as they are raised keeps both in step.
int SDLCALL WatchPads(void*, SDL_Event* event) {
    EventState& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    switch (event->type) {
    case SDL_JOYBUTTONDOWN:
        if (event->jbutton.button < std::size(PadDowns{}.joystick))
            s.padDowns[event->jbutton.which].joystick[event->jbutton.button] = ++s.serial;
        break;
    case SDL_CONTROLLERBUTTONDOWN:
        if (event->cbutton.button < std::size(PadDowns{}.controller))
            s.padDowns[event->cbutton.which].controller[event->cbutton.button] = ++s.serial;
        break;
    case SDL_JOYHATMOTION:
        if (event->jhat.hat == 0) {
            PadDowns& downs = s.padDowns[event->jhat.which];
            const Uint8 pressed = event->jhat.value & ~downs.hatNow;
            for (size_t bit = 0; bit < downs.hat.size(); ++bit)
                if (pressed & (1u << bit)) downs.hat[bit] = ++s.serial;
            downs.hatNow = event->jhat.value;
        }
        break;
    case SDL_JOYDEVICEREMOVED: s.padDowns.erase(event->jdevice.which); break;
    default: break;
    }
    return 1;
}

}  // namespace

namespace orv::dinput::detail {

void WatchPadEvents(bool on) {
    if (on)
        SDL_AddEventWatch(WatchPads, nullptr);
    else
        SDL_DelEventWatch(WatchPads, nullptr);
}

void WatchEvents() {
    static const bool watching = [] {
        orv::win32::AddEventWatcher(Watch);
        return true;
    }();
    (void)watching;
}

uint64_t EventSerial() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().serial;
}

uint64_t ReadKeyTable(BYTE (&keys)[256], uint64_t since) {
    EventState& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A focus loss drops the presses before it, as it drops the held keys.
    const uint64_t after = std::max(since, s.focusLostAt);
    for (int key = 0; key < 256; ++key) keys[key] = s.keyDownAt[key] > after ? BYTE{0x80} : s.keys[key];
    return s.serial;
}

bool PadButtonWentDown(SDL_JoystickID id, bool controller, int button, uint64_t since) {
    EventState& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.padDowns.find(id);
    if (it == s.padDowns.end() || button < 0) return false;
    const auto& downs = controller ? std::span<const uint64_t>(it->second.controller)
                                   : std::span<const uint64_t>(it->second.joystick);
    return static_cast<size_t>(button) < downs.size() && downs[static_cast<size_t>(button)] > since;
}

bool PadHatWentDown(SDL_JoystickID id, Uint8 direction, uint64_t since) {
    EventState& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.padDowns.find(id);
    if (it == s.padDowns.end()) return false;
    for (size_t bit = 0; bit < it->second.hat.size(); ++bit)
        if ((direction & (1u << bit)) && it->second.hat[bit] > since) return true;
    return false;
}

unsigned FocusLossCount(HWND window) {
    SDL_Window* sdlWindow = orv::win32::SdlWindowOf(window);
    if (!sdlWindow) return 0;
    const Uint32 id = SDL_GetWindowID(sdlWindow);
    std::lock_guard<std::mutex> lock(S().mutex);
    auto it = S().focusLosses.find(id);
    return it == S().focusLosses.end() ? 0u : it->second;
}

MouseTotals CurrentMouse() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().mouse;
}

}  // namespace orv::dinput::detail
