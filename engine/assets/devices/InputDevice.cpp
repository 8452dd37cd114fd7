/*
 * These functions set up DirectInput and its devices, then read them each frame. Initialize
 * creates DirectInput, then the keyboard, pads and mouse. The keyboard and mouse share one
 * creation routine. Pads are found by enumeration, stored in a fixed array and then configured one
 * by one. Every set-up failure shows a message box, and the caller only learns of the failure
 * through the HRESULT. Each frame, PollPad and ReadKeyboard fill the states that InputManager
 * reads, zeroing them when a read fails so that no input sticks.
 */
#include "engine/assets/devices/InputDevice.h"

#include <cstring>
#include <new>

#include "engine/core/MessageTable.h"

namespace Quorvex {

namespace {

constexpr const wchar_t* kInputInitializeSource = L"InputDevice::Initialize";

// Set-up failures, shown in a message box captioned "ERROR".
constexpr const wchar_t* kCreateFailed = L"Device の作成に失敗";
constexpr const wchar_t* kFormatFailed = L"データ形式の設定に失敗";
constexpr const wchar_t* kModeFailed = L"モード設定に失敗";
constexpr const wchar_t* kPadLevelFailed = L"モードの設定に失敗";
constexpr const wchar_t* kAxisFailed = L"軸設定のコールバック関数内で問題が発生";
constexpr const wchar_t* kAxisModeFailed = L"軸モードの設定に失敗";
constexpr const wchar_t* kBufferFailed = L"バッファサイズの設定に失敗";
constexpr const wchar_t* kPadCreateFailed = L"デバイス作成に失敗";
constexpr const wchar_t* kPadCapsFailed = L"性能を調べることが出来なかった";
constexpr const wchar_t* kNoDirectInput = L"引数が無効です";

// DIPROP_BUFFERSIZE values: how many buffered events DirectInput keeps for the keyboard and for
// each pad.
constexpr DWORD kKeyboardBufferSize = 8;
constexpr DWORD kPadBufferSize = 100;

// Sets one DWORD property on the whole device; DirectInput requires both header sizes to be filled
// in.
HRESULT SetDword(IDirectInputDevice8W* device, REFGUID property, DWORD value) {
    DIPROPDWORD dword{};
    dword.diph.dwSize = sizeof(dword);
    dword.diph.dwHeaderSize = sizeof(dword.diph);
    dword.diph.dwObj = 0;
    dword.diph.dwHow = DIPH_DEVICE;
    dword.dwData = value;
    return device->SetProperty(property, &dword.diph);
}

// The keyboard's and the mouse's shared set-up; null after a failure.
IDirectInputDevice8W* CreateSystemDevice(IDirectInput8W* input, HWND window, REFGUID guid, const DIDATAFORMAT* format,
                                         REFGUID property, DWORD value, void (*show)(HWND, const wchar_t*)) {
    // Steps run in order: create, data format, foreground non-exclusive level, then the device's
    // own property. Only the first failing step's message is shown.
    IDirectInputDevice8W* device = nullptr;
    if (FAILED(input->CreateDevice(guid, &device, nullptr)) || !device) {
        show(window, kCreateFailed);
        return nullptr;
    }
    // The keyboard's property is its buffer size and the mouse's is relative axis mode.
    const wchar_t* failure = nullptr;
    if (FAILED(device->SetDataFormat(format)))
        failure = kFormatFailed;
    else if (FAILED(device->SetCooperativeLevel(window, DISCL_FOREGROUND | DISCL_NONEXCLUSIVE)) ||
             FAILED(SetDword(device, property, value)))
        failure = kModeFailed;
    if (failure) {
        show(window, failure);
        device->Release();
        return nullptr;
    }
    // Fails while the window is not active; the keyboard is acquired every frame.
    device->Acquire();
    return device;
}

// Carries the pad into EnumAxis and brings a failed range setting back out, since the callback
// stopping the enumeration does not by itself make EnumObjects fail.
struct AxisSetup {
    IDirectInputDevice8W* pad;
    bool failed = false;
};

}  // namespace

// Comparisons include the dead zone. With a dead zone of 300, lX = -300 or -450 points left
// (direction 1), but lX = -200 does not. Negative Y counts as up.
bool TestPadAxisDirection(const DIJOYSTATE* state, int deadZoneX, int deadZoneY, int direction) {
    if (!state) return false;
    switch (direction) {
    case 1: return state->lX <= -deadZoneX;
    case 2: return state->lY <= -deadZoneY;
    case 4: return state->lX >= deadZoneX;
    case 8: return state->lY >= deadZoneY;
    default: return false;
    }
}

// Each device is unacquired before it is released; DirectInput, which created them, is released
// last.
InputDevice::~InputDevice() {
    for (IDirectInputDevice8W*& pad : m_pads.devices) {
        if (pad) pad->Unacquire();
        SAFE_RELEASE(pad);
    }
    for (IDirectInputDevice8W** device : {&m_keyboard.device, &m_mouse.device}) {
        if (*device) (*device)->Unacquire();
        SAFE_RELEASE(*device);
    }
    SAFE_RELEASE(m_pDirectInput);
}

void InputDevice::ShowError(HWND owner, const wchar_t* text) { MessageBoxW(owner, text, L"ERROR", MB_ICONERROR); }

HRESULT InputDevice::Initialize(HINSTANCE instance, HWND window) {
    // A second call does nothing and returns S_FALSE, keeping the devices already made.
    if (m_pDirectInput) return S_FALSE;
    void* object = nullptr;
    if (FAILED(DirectInput8Create(instance, DIRECTINPUT_VERSION, IID_IDirectInput8W, &object, nullptr))) {
        MessageTable::Log(MessageId::DirectInputInitializeFailed, kInputInitializeSource);
        return E_FAIL;
    }
    m_pDirectInput = static_cast<IDirectInput8W*>(object);
    // The three results are ignored, so a missing keyboard, pad or mouse never fails Initialize.
    CreateKeyboard(window);
    CreatePads(window);
    CreateMouse(window);
    return S_OK;
}

HRESULT InputDevice::CreateKeyboard(HWND window) {
    if (!m_pDirectInput) {
        ShowError(window, kNoDirectInput);
        return DIERR_INVALIDPARAM;
    }
    // An existing keyboard is kept, and S_FALSE is returned.
    if (m_keyboard.device) return S_FALSE;
    m_keyboard.device = CreateSystemDevice(m_pDirectInput, window, GUID_SysKeyboard, &c_dfDIKeyboard,
                                           DIPROP_BUFFERSIZE, kKeyboardBufferSize, &ShowError);
    return m_keyboard.device ? S_OK : E_FAIL;
}

HRESULT InputDevice::CreateMouse(HWND window) {
    if (!m_pDirectInput) {
        ShowError(window, kNoDirectInput);
        return DIERR_INVALIDPARAM;
    }
    if (m_mouse.device) return S_FALSE;
    m_mouse.device = CreateSystemDevice(m_pDirectInput, window, GUID_SysMouse, &c_dfDIMouse2, DIPROP_AXISMODE,
                                        DIPROPAXISMODE_REL, &ShowError);
    return m_mouse.device ? S_OK : E_FAIL;
}

HRESULT InputDevice::CreatePads(HWND window) {
    if (!m_pDirectInput) {
        ShowError(window, kNoDirectInput);
        return DIERR_INVALIDPARAM;
    }
    // Only attached game controllers are listed. EnumPad gets this object and fills m_pads.devices
    // in the order of enumeration.
    const HRESULT hr = m_pDirectInput->EnumDevices(DI8DEVCLASS_GAMECTRL, &EnumPad, this, DIEDFL_ATTACHEDONLY);
    if (FAILED(hr)) return hr;
    // Having no pad is reported as E_FAIL, and Initialize ignores this.
    if (m_pads.found == 0) return E_FAIL;
    // A pad that fails stops the set-up of the ones after it.
    for (m_pads.configuring = 0; m_pads.configuring < m_pads.found; ++m_pads.configuring)
        if (!ConfigurePad(m_pads.devices[m_pads.configuring], window)) return E_FAIL;
    return S_OK;
}

// Pads that fail creation or the capabilities query are released or skipped without taking a slot.
// Enumeration stops when the tenth slot fills, so at most kPadCapacity pads are kept.
BOOL CALLBACK InputDevice::EnumPad(LPCDIDEVICEINSTANCEW instance, LPVOID self) {
    InputDevice& device = *static_cast<InputDevice*>(self);
    auto& pads = device.m_pads;
    if (pads.found >= pads.capacity) return DIENUM_STOP;
    IDirectInputDevice8W* pad = nullptr;
    if (FAILED(device.m_pDirectInput->CreateDevice(instance->guidInstance, &pad, nullptr)) || !pad) {
        ShowError(nullptr, kPadCreateFailed);
        return DIENUM_CONTINUE;
    }
    DIDEVCAPS caps{};
    caps.dwSize = sizeof(caps);
    if (FAILED(pad->GetCapabilities(&caps))) {
        ShowError(nullptr, kPadCapsFailed);
        pad->Release();
        return DIENUM_CONTINUE;
    }
    pads.devices[pads.found++] = pad;
    return pads.found < pads.capacity ? DIENUM_CONTINUE : DIENUM_STOP;
}

BOOL CALLBACK InputDevice::EnumAxis(LPCDIDEVICEOBJECTINSTANCEW object, LPVOID context) {
    AxisSetup& setup = *static_cast<AxisSetup*>(context);
    // Each axis, picked by its dwType, is given the range -kAxisRange..kAxisRange, so sticks read
    // from -1000 to 1000 and the 300 dead zone is 30% of a half-axis.
    DIPROPRANGE range{};
    range.diph.dwSize = sizeof(range);
    range.diph.dwHeaderSize = sizeof(range.diph);
    range.diph.dwHow = DIPH_BYID;
    range.diph.dwObj = object->dwType;
    range.lMin = -kAxisRange;
    range.lMax = kAxisRange;
    if (FAILED(setup.pad->SetProperty(DIPROP_RANGE, &range.diph))) {
        setup.failed = true;
        return DIENUM_STOP;
    }
    return DIENUM_CONTINUE;
}

bool InputDevice::ConfigurePad(IDirectInputDevice8W* pad, HWND window) {
    const wchar_t* failure = nullptr;
    // Pads use the background level, unlike the foreground keyboard and mouse, so they can be read
    // while the window is inactive. Axes are set to absolute mode, so readings are positions
    // rather than movement.
    AxisSetup axes{pad};
    if (FAILED(pad->SetDataFormat(&c_dfDIJoystick)))
        failure = kFormatFailed;
    else if (FAILED(pad->SetCooperativeLevel(window, DISCL_BACKGROUND | DISCL_NONEXCLUSIVE)))
        failure = kPadLevelFailed;
    else if (FAILED(pad->EnumObjects(&EnumAxis, &axes, DIDFT_AXIS)) || axes.failed)
        failure = kAxisFailed;
    else if (FAILED(SetDword(pad, DIPROP_AXISMODE, DIPROPAXISMODE_ABS)))
        failure = kAxisModeFailed;
    else if (FAILED(SetDword(pad, DIPROP_BUFFERSIZE, kPadBufferSize)))
        failure = kBufferFailed;
    if (failure) {
        ShowError(window, failure);
        return false;
    }
    // The result is not checked; PollPad acquires the pad again after a failed read.
    pad->Acquire();
    return true;
}

// Poll comes before GetDeviceState because polled devices update their state only when polled.
// HasPad rejects out-of-range indices and empty slots.
void InputDevice::PollPad(int pad) {
    if (!HasPad(pad)) return;
    IDirectInputDevice8W* device = m_pads.devices[pad];
    DIJOYSTATE& state = m_pad.states[pad];
    HRESULT hr = device->Poll();
    if (SUCCEEDED(hr)) hr = device->GetDeviceState(sizeof(state), &state);
    if (FAILED(hr)) {
        // A pad that was pulled out must not hold its last stick and buttons.
        state = DIJOYSTATE{};
        // Acquisition is retried only for lost or unacquired pads; other errors leave the zeroed
        // state until a later read succeeds.
        if (hr == DIERR_INPUTLOST || hr == DIERR_NOTACQUIRED) device->Acquire();
    }
}

bool InputDevice::ReadKeyboard() {
    if (!m_keyboard.device) return false;
    // A foreground device loses acquisition whenever the window loses focus, so it is acquired
    // again before every read.
    m_keyboard.device->Acquire();
    if (FAILED(m_keyboard.device->GetDeviceState(sizeof(m_keyboard.state), m_keyboard.state)))
        std::memset(m_keyboard.state, 0, sizeof(m_keyboard.state));  // no key stays down while unread
    return true;
}

}  // namespace Quorvex
