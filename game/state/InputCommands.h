// The game's input commands by what they do. The strings are the names the
// input manager binds and the settings file's pad buttons stand for, so they
// stay as they are; code names a command by its constant here.
#pragma once
#include <array>

namespace Cmd {

// Flight (the machine and its reticle move together; W A S D and the stick).
inline constexpr const char* kMoveUp = "PitchUp";
inline constexpr const char* kMoveDown = "PitchDown";
inline constexpr const char* kMoveLeft = "RollUp";
inline constexpr const char* kMoveRight = "RollDown";
inline constexpr const char* kReticleUp = "LockMarkUp";
inline constexpr const char* kReticleDown = "LockMarkDown";
inline constexpr const char* kReticleLeft = "LockMarkLeft";
inline constexpr const char* kReticleRight = "LockMarkRight";
inline constexpr const char* kAccel = "Accel";
inline constexpr const char* kBrake = "Brake";
// Bound to Space and Left Shift; nothing reads them.
inline constexpr const char* kYawUp = "YawUp";
inline constexpr const char* kYawDown = "YawDown";

// Weapons. Accel, brake and the special weapon held together start Zenk mode.
inline constexpr const char* kGun = "Shot2";
inline constexpr const char* kSpecialWeapon = "Shot1";
// The beam weapon's key; nothing fires the beam.
inline constexpr const char* kBeam = "Shot3";

// The play commands whose pad buttons the option screen sets and the settings
// file keeps, in the settings file's order (and the option screen's rows').
inline constexpr std::array<const char*, 4> kPadBindable = {kGun, kSpecialWeapon, kAccel, kBrake};

// Dialogue: the next line, and hurrying the lines while held.
inline constexpr const char* kNextLine = "NextSpeak";
inline constexpr const char* kHurryLines = "NextSpeakSkip";

// The pause menu (again: resume), the stage result's skip, the skip of the
// title's opening and of the ending.
inline constexpr const char* kPause = "pause";
inline constexpr const char* kSkipResult = "result_skip";
inline constexpr const char* kSkipEvent = "EventSkip";

// Menu lists (title, pause, continue) and the character select.
inline constexpr const char* kMenuUp = "SelectUp";
inline constexpr const char* kMenuDown = "SelectDown";
inline constexpr const char* kMenuLeft = "SelectLeft";
inline constexpr const char* kMenuRight = "SelectRight";
inline constexpr const char* kMenuEnter = "SelectEnter";
inline constexpr const char* kMenuCancel = "SelectCancel";
inline constexpr const char* kSelectNext = "SelectNext";
inline constexpr const char* kSelectBack = "SelectBack";

// The panel screens: option, stage select, score.
inline constexpr const char* kPanelUp = "opUp";
inline constexpr const char* kPanelDown = "opDown";
inline constexpr const char* kPanelLeft = "opSelLeft";
inline constexpr const char* kPanelRight = "opSelRight";
inline constexpr const char* kPanelEnter = "opEnter";
inline constexpr const char* kPanelCancel = "opCancel";
inline constexpr const char* kVolumeDown = "opVolDown";
inline constexpr const char* kVolumeUp = "opVolUp";

// The free camera of the view object (F3 switches it).
inline constexpr const char* kViewLeft = "ViewLeft";
inline constexpr const char* kViewRight = "ViewRight";
inline constexpr const char* kViewUp = "ViewUp";
inline constexpr const char* kViewDown = "ViewDown";
inline constexpr const char* kViewFront = "ViewFront";
inline constexpr const char* kViewBack = "ViewBack";
inline constexpr const char* kViewFreeModeSwitch = "ViewFreeModeSwitch";

// Developer toggles read by the root scene; no key binds them.
inline constexpr const char* kSpeedRun = "SpeedRun";
inline constexpr const char* kShowSystemInfo = "ShowSystemInfo";

}  // namespace Cmd
