// Shared between the DirectInput layer's own files (and its tests). The engine
// never includes this header.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dinput/dinput.h"

namespace orv::dinput::detail {

// ---- Key codes -----------------------------------------------------------------
// KeyUsageOfKeyCode and KeyCodeOfKeyUsage (dinput.h) in SDL's terms.
SDL_Scancode ScancodeOfKey(int keyCode);
int KeyOfScancode(SDL_Scancode scancode);

// ---- What the pump shows the layer -------------------------------------------------
// Registers the layer's event watcher with the window layer, once per process.
void WatchEvents();
// Key and pad button downs and focus losses are numbered in the order they
// came; the number of the latest.
uint64_t EventSerial();
// The key table, bit 7 of each byte set while the key is down or when it went
// down after the serial since (and after the last focus loss). Answers the
// serial to pass at the next read.
uint64_t ReadKeyTable(BYTE (&keys)[256], uint64_t since);
// Whether a pad's button went down after the serial since: SDL's joystick
// button, or for a pad read as a game controller, the controller button.
bool PadButtonWentDown(SDL_JoystickID id, bool controller, int button, uint64_t since);
// Whether a direction (an SDL_HAT_ bit) of a joystick's first hat went down
// after the serial since.
bool PadHatWentDown(SDL_JoystickID id, Uint8 direction, uint64_t since);
// Watches the pads' button events as SDL raises them (while the joystick
// subsystem runs: SDL drops its watchers when its events stop).
void WatchPadEvents(bool on);
// How many focus losses the pump has seen for the window.
unsigned FocusLossCount(HWND window);
// The mouse's motion summed since start-up, and its buttons.
struct MouseTotals {
    LONG x = 0, y = 0, wheel = 0;
    BYTE buttons[8] = {};
};
MouseTotals CurrentMouse();

// ---- SDL's joystick subsystems --------------------------------------------------------
// Counted starts and stops of the joystick and game-controller subsystems, with
// background updates allowed; false when SDL has no joystick support.
bool StartJoysticks();
void StopJoysticks();

// A pad's instance id from SDL's joystick instance id, and back.
GUID PadInstanceGuid(SDL_JoystickID id);
bool PadIdOfGuid(const GUID& guid, SDL_JoystickID* id);
// SDL's device index of a joystick instance id, -1 when it is not attached.
int DeviceIndexOf(SDL_JoystickID id);

// ---- Devices -------------------------------------------------------------------------
// Each new device holds a reference on its DirectInput object, released with it.
IDirectInputDevice8W* NewKeyboard(IUnknown* owner);
IDirectInputDevice8W* NewMouse(IUnknown* owner);
// Opens the pad at SDL's device index; null when it cannot be opened.
IDirectInputDevice8W* NewPad(IUnknown* owner, int deviceIndex);
// A pad's description as EnumDevices reports it.
void DescribePad(int deviceIndex, DIDEVICEINSTANCEW& instance);

// Fills a wide name field from UTF-8, cut to fit.
void CopyName(WCHAR* out, size_t capacity, const std::string& utf8);

}  // namespace orv::dinput::detail
