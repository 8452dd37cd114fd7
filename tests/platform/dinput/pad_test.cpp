// Pads are SDL joysticks: enumerated, configured as the engine configures them
// and read with their axes scaled onto the range property.
#include <functional>
#include <string>
#include <vector>

#include "dinput_fixture.h"

namespace {

// Copies every enumerated device into the vector passed as ref. Returning DIENUM_CONTINUE lets the
// enumeration run to the end.
BOOL CALLBACK Collect(LPCDIDEVICEINSTANCEW instance, LPVOID ref) {
    static_cast<std::vector<DIDEVICEINSTANCEW>*>(ref)->push_back(*instance);
    return DIENUM_CONTINUE;
}

BOOL CALLBACK CollectObject(LPCDIDEVICEOBJECTINSTANCEW object, LPVOID ref) {
    static_cast<std::vector<DIDEVICEOBJECTINSTANCEW>*>(ref)->push_back(*object);
    return DIENUM_CONTINUE;
}

// Counts its calls and stops the enumeration at once, so a count of 1 shows that EnumDevices
// honours DIENUM_STOP.
BOOL CALLBACK StopAtFirst(LPCDIDEVICEINSTANCEW, LPVOID ref) {
    ++*static_cast<int*>(ref);
    return DIENUM_STOP;
}

// The how selector decides what object means: 0 for DIPH_DEVICE, an object's dwType for DIPH_BYID,
// a DIJOFS_ offset for DIPH_BYOFFSET.
DIPROPRANGE Range(DWORD how, DWORD object, LONG min, LONG max) {
    return DIPROPRANGE{{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), object, how}, min, max};
}

DIPROPDWORD Dword(DWORD value) {
    return DIPROPDWORD{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, value};
}

}  // namespace

class PadTest : public DirectInputTest {
protected:
    // Lists only attached game controllers, in the order EnumDevices reports them. Tests index
    // this list to pick a pad.
    std::vector<DIDEVICEINSTANCEW> Pads() {
        std::vector<DIDEVICEINSTANCEW> pads;
        EXPECT_EQ(input->EnumDevices(DI8DEVCLASS_GAMECTRL, Collect, &pads, DIEDFL_ATTACHEDONLY), DI_OK);
        return pads;
    }

    // The engine's pad set-up: background, every axis -1000..1000 by id,
    // absolute, buffer 100, acquired.
    IDirectInputDevice8W* OpenPad(const GUID& instance) {
        IDirectInputDevice8W* pad = Create(instance, &c_dfDIJoystick, DISCL_BACKGROUND | DISCL_NONEXCLUSIVE);
        // If Create fails, no property is set and nullptr is returned; callers assert on it.
        if (!pad) return nullptr;
        std::vector<DIDEVICEOBJECTINSTANCEW> axes;
        // Ranges are set per axis by the dwType that EnumObjects reports, so only axes the pad
        // actually has are touched.
        EXPECT_EQ(pad->EnumObjects(CollectObject, &axes, DIDFT_AXIS), DI_OK);
        for (const auto& axis : axes) {
            const DIPROPRANGE range = Range(DIPH_BYID, axis.dwType, -1000, 1000);
            EXPECT_EQ(pad->SetProperty(DIPROP_RANGE, &range.diph), DI_OK);
        }
        DIPROPDWORD mode = Dword(DIPROPAXISMODE_ABS), buffer = Dword(100);
        EXPECT_EQ(pad->SetProperty(DIPROP_AXISMODE, &mode.diph), DI_OK);
        EXPECT_EQ(pad->SetProperty(DIPROP_BUFFERSIZE, &buffer.diph), DI_OK);
        // Acquire comes last because range, mode and buffer size are refused with DIERR_ACQUIRED
        // once the device is acquired.
        EXPECT_EQ(pad->Acquire(), DI_OK);
        return pad;
    }

    // Poll then GetDeviceState into a zeroed state, so fields the pad does not fill read 0.
    static DIJOYSTATE Read(IDirectInputDevice8W* pad) {
        DIJOYSTATE state{};
        EXPECT_EQ(pad->Poll(), DI_OK);
        EXPECT_EQ(pad->GetDeviceState(sizeof(state), &state), DI_OK);
        return state;
    }

    // A press and release between two reads moves the stick for the next read
    // only, as a button tap reads as down once; press(down) sets the control.
    static void ExpectATapReadOnce(IDirectInputDevice8W* pad, const std::function<bool(bool)>& press,
                                   LONG DIJOYSTATE::*axis, LONG pushed) {
        // The first read absorbs earlier changes. The release is applied after Pump with no read
        // in between, yet the next read must still show the push and the read after it the centre.
        Read(pad);
        ASSERT_TRUE(press(true));
        Pump();
        ASSERT_TRUE(press(false));
        EXPECT_EQ(Read(pad).*axis, pushed);
        EXPECT_EQ(Read(pad).*axis, 0);
    }

    static DIDEVCAPS Caps(IDirectInputDevice8W* pad) {
        DIDEVCAPS caps{};
        // dwSize must be set before GetCapabilities.
        caps.dwSize = sizeof(caps);
        EXPECT_EQ(pad->GetCapabilities(&caps), DI_OK);
        return caps;
    }
};

TEST_F(PadTest, AttachedPadsAreEnumeratedInOrder) {
    EXPECT_TRUE(Pads().empty());
    ASSERT_GE(orv::dinput::TestAttachVirtualPad(2, 4), 0);
    ASSERT_GE(orv::dinput::TestAttachVirtualController(), 0);
    const auto pads = Pads();
    ASSERT_EQ(pads.size(), 2u);
    EXPECT_EQ(GET_DIDEVICE_TYPE(pads[0].dwDevType), DI8DEVTYPE_JOYSTICK);
    // The plain virtual pad enumerates as a joystick and the controller as a gamepad, in attach
    // order.
    EXPECT_EQ(GET_DIDEVICE_TYPE(pads[1].dwDevType), DI8DEVTYPE_GAMEPAD);
    EXPECT_FALSE(pads[0].guidInstance == pads[1].guidInstance);
    EXPECT_FALSE(std::wstring(pads[0].tszProductName).empty());

    int calls = 0;
    EXPECT_EQ(input->EnumDevices(DI8DEVCLASS_GAMECTRL, StopAtFirst, &calls, DIEDFL_ATTACHEDONLY), DI_OK);
    EXPECT_EQ(calls, 1);
    std::vector<DIDEVICEINSTANCEW> all;
    // DI8DEVCLASS_ALL also lists the system keyboard and mouse, ahead of the two pads.
    EXPECT_EQ(input->EnumDevices(DI8DEVCLASS_ALL, Collect, &all, DIEDFL_ATTACHEDONLY), DI_OK);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_TRUE(all[0].guidInstance == GUID_SysKeyboard);
    EXPECT_TRUE(all[1].guidInstance == GUID_SysMouse);
}

TEST_F(PadTest, AxesAreScaledOntoTheRangeAndButtonsSetBitSeven) {
    ASSERT_GE(orv::dinput::TestAttachVirtualPad(4, 12, 1), 0);
    const int handle = orv::dinput::TestAttachVirtualPad(4, 12, 1);  // the second pad is the one read
    const auto pads = Pads();
    ASSERT_EQ(pads.size(), 2u);
    // pads[1] is the second attached pad, whose handle is the one driven below, so this relies on
    // enumeration following attach order.
    IDirectInputDevice8W* pad = OpenPad(pads[1].guidInstance);
    ASSERT_NE(pad, nullptr);
    const DIDEVCAPS caps = Caps(pad);
    EXPECT_EQ(caps.dwAxes, 4u);
    EXPECT_EQ(caps.dwButtons, 12u);
    EXPECT_EQ(caps.dwPOVs, 1u);
    EXPECT_TRUE(caps.dwFlags & DIDC_ATTACHED);

    struct Case {
        int raw;
        LONG scaled;
    };
    // Both ends reached, the centre exact, and the two sides of 30 % travel.
    const Case cases[] = {{-32768, -1000}, {32767, 1000}, {0, 0},       {-9830, -300},
                          {-9797, -299},   {9830, 300},   {16384, 500}, {-16384, -500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        ASSERT_TRUE(orv::dinput::TestSetVirtualPadAxis(handle, 0, c.raw));
        ASSERT_TRUE(orv::dinput::TestSetVirtualPadAxis(handle, 1, -c.raw));
        const DIJOYSTATE state = Read(pad);
        EXPECT_EQ(state.lX, c.scaled);
        // For raw -32768 the Y axis is sent 32768, one past the raw top, and is expected at the
        // top end, 1000.
        EXPECT_EQ(state.lY, c.raw == -32768 ? 1000 : -c.scaled);
    }
    EXPECT_EQ(Read(pad).lRy, 0) << "an axis the pad lacks reads 0";

    ASSERT_TRUE(orv::dinput::TestSetVirtualPadButton(handle, 0, true));
    ASSERT_TRUE(orv::dinput::TestSetVirtualPadButton(handle, 11, true));
    // The hat at right and up reads 4500, i.e. 45 degrees clockwise from up in hundredths of a
    // degree. The second POV, which the pad lacks, reads 0xFFFFFFFF like a centred hat.
    ASSERT_TRUE(orv::dinput::TestSetVirtualPadHat(handle, 0, 1, -1));
    DIJOYSTATE state = Read(pad);
    for (int b = 0; b < 32; ++b) EXPECT_EQ(state.rgbButtons[b], (b == 0 || b == 11) ? 0x80 : 0x00) << b;
    EXPECT_EQ(state.rgdwPOV[0], 4500u);
    EXPECT_EQ(state.rgdwPOV[1], 0xFFFFFFFFu);
    // Only the released controls change; button 11 stays down.
    ASSERT_TRUE(orv::dinput::TestSetVirtualPadButton(handle, 0, false));
    ASSERT_TRUE(orv::dinput::TestSetVirtualPadHat(handle, 0, 0, 0));
    state = Read(pad);
    EXPECT_EQ(state.rgbButtons[0], 0x00);
    EXPECT_EQ(state.rgbButtons[11], 0x80);
    EXPECT_EQ(state.rgdwPOV[0], 0xFFFFFFFFu);
}

TEST_F(PadTest, RangeBySelectorAndMode) {
    const int handle = orv::dinput::TestAttachVirtualPad(4, 2);
    ASSERT_GE(handle, 0);
    // Create is used instead of OpenPad, so no range or mode has been set yet.
    IDirectInputDevice8W* pad =
        Create(Pads().at(0).guidInstance, &c_dfDIJoystick, DISCL_BACKGROUND | DISCL_NONEXCLUSIVE);
    ASSERT_NE(pad, nullptr);
    const DIPROPRANGE all = Range(DIPH_DEVICE, 0, -100, 100);
    const DIPROPRANGE rx = Range(DIPH_BYOFFSET, DIJOFS_RX, 0, 10);
    // DIPH_BYOFFSET on an axis the pad lacks is refused with DIERR_OBJECTNOTFOUND. A range whose
    // min equals max is refused as invalid.
    const DIPROPRANGE rz = Range(DIPH_BYOFFSET, DIJOFS_RZ, 0, 10);  // the pad has no Rz
    const DIPROPRANGE empty = Range(DIPH_DEVICE, 0, 5, 5);
    EXPECT_EQ(pad->SetProperty(DIPROP_RANGE, &all.diph), DI_OK);
    EXPECT_EQ(pad->SetProperty(DIPROP_RANGE, &rx.diph), DI_OK);
    EXPECT_EQ(pad->SetProperty(DIPROP_RANGE, &rz.diph), DIERR_OBJECTNOTFOUND);
    EXPECT_EQ(pad->SetProperty(DIPROP_RANGE, &empty.diph), DIERR_INVALIDPARAM);
    ASSERT_EQ(pad->Acquire(), DI_OK);
    EXPECT_EQ(pad->SetProperty(DIPROP_RANGE, &all.diph), DIERR_ACQUIRED);
    // With both raw axes at the top, lZ reads 100 from the device-wide range and lRx reads 10 from
    // its own range. lX, at rest, reads the centre of -100..100, which is 0.
    ASSERT_TRUE(orv::dinput::TestSetVirtualPadAxis(handle, 2, 32767));
    ASSERT_TRUE(orv::dinput::TestSetVirtualPadAxis(handle, 3, 32767));
    const DIJOYSTATE state = Read(pad);
    EXPECT_EQ(state.lX, 0);
    EXPECT_EQ(state.lZ, 100);
    EXPECT_EQ(state.lRx, 10);

    // Relative mode reports the change since the last read.
    ASSERT_EQ(pad->Unacquire(), DI_OK);
    DIPROPDWORD relative = Dword(DIPROPAXISMODE_REL);
    ASSERT_EQ(pad->SetProperty(DIPROP_AXISMODE, &relative.diph), DI_OK);
    ASSERT_EQ(pad->Acquire(), DI_OK);
    // In relative mode this read sets the baseline. Moving axis 2 from the top to the bottom then
    // reports the whole span, -200, once, and 0 on the read after.
    Read(pad);
    ASSERT_TRUE(orv::dinput::TestSetVirtualPadAxis(handle, 2, -32768));
    EXPECT_EQ(Read(pad).lZ, -200);
    EXPECT_EQ(Read(pad).lZ, 0);
}

TEST_F(PadTest, KnownControllerUsesTheStandardLayout) {
    const int handle = orv::dinput::TestAttachVirtualController();
    ASSERT_GE(handle, 0);
    IDirectInputDevice8W* pad = OpenPad(Pads().at(0).guidInstance);
    ASSERT_NE(pad, nullptr);
    const DIDEVCAPS caps = Caps(pad);
    EXPECT_EQ(caps.dwAxes, 5u);
    EXPECT_EQ(caps.dwButtons, 13u) << "eleven buttons and the two triggers";
    EXPECT_EQ(caps.dwPOVs, 1u);
    EXPECT_EQ(GET_DIDEVICE_TYPE(caps.dwDevType), DI8DEVTYPE_GAMEPAD);

    // Triggers at rest, then each pulled in turn.
    ASSERT_TRUE(orv::dinput::TestSetVirtualPadAxis(handle, 4, -32768));
    ASSERT_TRUE(orv::dinput::TestSetVirtualPadAxis(handle, 5, -32768));
    EXPECT_EQ(Read(pad).lZ, 0);
    ASSERT_TRUE(orv::dinput::TestSetVirtualPadAxis(handle, 4, 32767));
    EXPECT_EQ(Read(pad).lZ, 1000);
    ASSERT_TRUE(orv::dinput::TestSetVirtualPadAxis(handle, 4, -32768));
    ASSERT_TRUE(orv::dinput::TestSetVirtualPadAxis(handle, 5, 32767));
    EXPECT_EQ(Read(pad).lZ, -1000);
    ASSERT_TRUE(orv::dinput::TestSetVirtualPadAxis(handle, 5, -32768));
    ASSERT_TRUE(orv::dinput::TestSetVirtualPadAxis(handle, 2, 32767));   // right stick x
    ASSERT_TRUE(orv::dinput::TestSetVirtualPadAxis(handle, 1, -32768));  // left stick up
    DIJOYSTATE state = Read(pad);
    EXPECT_EQ(state.lRx, 1000);
    EXPECT_EQ(state.lY, -1000);
    EXPECT_EQ(state.lX, 0);
    // The left stick is recentred so the button cases below can expect lX and lY at 0.
    ASSERT_TRUE(orv::dinput::TestSetVirtualPadAxis(handle, 1, 0));

    // Each button, and each trigger pulled from its rest (SDL reads the
    // virtual axis's -32768..32767 as a pull of 0..32767), sets one button.
    struct Case {
        const char* name;
        int sdlButton;  // the virtual controller's: A, B, X, Y, Back, Guide, Start, LS, RS, LB, RB
        int trigger;    // or its axis: 4 left, 5 right
        int raw;        // the trigger's raw value
        int button;     // -1: none
    };
    // With a pull of 0..32767, raw -6554 is a pull of about 40 % and -19661 about 20 %. The
    // trigger counts as a button somewhere between the two.
    const Case cases[] = {
        {"A", 0, -1, 0, 0},
        {"B", 1, -1, 0, 1},
        {"X", 2, -1, 0, 2},
        {"Y", 3, -1, 0, 3},
        {"left shoulder", 9, -1, 0, 4},
        {"right shoulder", 10, -1, 0, 5},
        {"left trigger", -1, 4, 32767, 6},
        {"right trigger", -1, 5, 32767, 7},
        {"right trigger at 40 %", -1, 5, -6554, 7},
        {"right trigger at 20 %", -1, 5, -19661, -1},
        {"Start", 6, -1, 0, 8},
        {"Back", 4, -1, 0, 9},
        {"left stick", 7, -1, 0, 10},
        {"right stick", 8, -1, 0, 11},
        {"Guide", 5, -1, 0, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A trigger is released by returning it to its rest value, -32768, not to 0.
        auto operate = [&](bool on) {
            return c.sdlButton >= 0 ? orv::dinput::TestSetVirtualPadButton(handle, c.sdlButton, on)
                                    : orv::dinput::TestSetVirtualPadAxis(handle, c.trigger, on ? c.raw : -32768);
        };
        ASSERT_TRUE(operate(true));
        state = Read(pad);
        for (int b = 0; b < 32; ++b) EXPECT_EQ(state.rgbButtons[b], b == c.button ? 0x80 : 0x00) << b;
        EXPECT_EQ(state.lX, 0);
        EXPECT_EQ(state.lY, 0);
        ASSERT_TRUE(operate(false));
    }
}

// The D-pad moves the left stick's axes to the ends of its range and is still
// the hat; it sets no button.
TEST_F(PadTest, TheDpadPushesTheLeftStick) {
    const int handle = orv::dinput::TestAttachVirtualController();
    ASSERT_GE(handle, 0);
    IDirectInputDevice8W* pad = OpenPad(Pads().at(0).guidInstance);
    ASSERT_NE(pad, nullptr);
    // These are the virtual controller's button indices for the D-pad directions.
    constexpr int kUp = 11, kDown = 12, kLeft = 13, kRight = 14;  // the virtual controller's D-pad
    struct Case {
        std::vector<int> held;
        int stickX;  // raw
        LONG x, y;
        DWORD pov;
    };
    // The D-pad overrides the stick on its own axis only. Opposite directions cancel: X keeps the
    // stick's 500 and the POV reads centred.
    const Case cases[] = {
        {{kLeft}, 0, -1000, 0, 27000},
        {{kUp}, 0, 0, -1000, 0},
        {{kRight}, 0, 1000, 0, 9000},
        {{kDown}, 0, 0, 1000, 18000},
        {{kDown, kLeft}, 0, -1000, 1000, 22500},
        {{kLeft}, 32767, -1000, 0, 27000},              // the D-pad over the stick
        {{kUp}, 16384, 500, -1000, 0},                  // the other axis stays the stick's
        {{kLeft, kRight}, 16384, 500, 0, 0xFFFFFFFFu},  // opposite directions cancel
        {{}, -16384, -500, 0, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.held) + " stick " + std::to_string(c.stickX));
        for (int button : c.held) ASSERT_TRUE(orv::dinput::TestSetVirtualPadButton(handle, button, true));
        ASSERT_TRUE(orv::dinput::TestSetVirtualPadAxis(handle, 0, c.stickX));
        const DIJOYSTATE state = Read(pad);
        EXPECT_EQ(state.lX, c.x);
        EXPECT_EQ(state.lY, c.y);
        EXPECT_EQ(state.rgdwPOV[0], c.pov);
        for (int b = 0; b < 32; ++b) EXPECT_EQ(state.rgbButtons[b], 0x00) << b;
        for (int button : c.held) ASSERT_TRUE(orv::dinput::TestSetVirtualPadButton(handle, button, false));
    }

    // The stick is centred first so that the tap's 1000 can only come from the D-pad.
    ASSERT_TRUE(orv::dinput::TestSetVirtualPadAxis(handle, 0, 0));
    ExpectATapReadOnce(
        pad, [&](bool down) { return orv::dinput::TestSetVirtualPadButton(handle, kRight, down); }, &DIJOYSTATE::lX,
        1000);
}

// A joystick SDL knows no layout for: its first hat is its D-pad and moves
// its stick as a controller's D-pad does; a second hat is only a hat.
TEST_F(PadTest, APlainJoysticksFirstHatPushesItsStick) {
    // Two axes, four buttons and two hats. Only hat 0 drives the stick.
    const int handle = orv::dinput::TestAttachVirtualPad(2, 4, 2);
    ASSERT_GE(handle, 0);
    IDirectInputDevice8W* pad = OpenPad(Pads().at(0).guidInstance);
    ASSERT_NE(pad, nullptr);
    struct Case {
        int hatX, hatY;  // first hat
        int otherX;      // second hat
        int stickX;      // raw
        LONG x, y;
    };
    const Case cases[] = {
        {-1, 0, 0, 0, -1000, 0},       {0, -1, 0, 0, 0, -1000},    {1, 0, 0, 0, 1000, 0},
        {0, 1, 0, 0, 0, 1000},         {-1, 1, 0, 0, -1000, 1000},  // a diagonal pushes both
        {-1, 0, 0, 32767, -1000, 0},                                // the hat over the stick
        {0, -1, 0, 16384, 500, -1000},                              // the other axis stays the stick's
        {0, 0, 1, -16384, -500, 0},                                 // the second hat moves nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("hat " + std::to_string(c.hatX) + "," + std::to_string(c.hatY) + " second hat " +
                     std::to_string(c.otherX) + " stick " + std::to_string(c.stickX));
        ASSERT_TRUE(orv::dinput::TestSetVirtualPadHat(handle, 0, c.hatX, c.hatY));
        ASSERT_TRUE(orv::dinput::TestSetVirtualPadHat(handle, 1, c.otherX, 0));
        ASSERT_TRUE(orv::dinput::TestSetVirtualPadAxis(handle, 0, c.stickX));
        const DIJOYSTATE state = Read(pad);
        EXPECT_EQ(state.lX, c.x);
        EXPECT_EQ(state.lY, c.y);
        for (int b = 0; b < 32; ++b) EXPECT_EQ(state.rgbButtons[b], 0x00) << b;
        // Both hats are centred after each case, so the next case starts from rest.
        ASSERT_TRUE(orv::dinput::TestSetVirtualPadHat(handle, 0, 0, 0));
        ASSERT_TRUE(orv::dinput::TestSetVirtualPadHat(handle, 1, 0, 0));
    }

    ASSERT_TRUE(orv::dinput::TestSetVirtualPadAxis(handle, 0, 0));
    // A tap of hat 0 downward is read once as lY 1000, then 0.
    ExpectATapReadOnce(
        pad, [&](bool down) { return orv::dinput::TestSetVirtualPadHat(handle, 0, 0, down ? 1 : 0); },
        &DIJOYSTATE::lY, 1000);
}

// A pad whose only controls are a hat and buttons still has a stick to read.
TEST_F(PadTest, AHatOnlyJoystickHasAStick) {
    const int handle = orv::dinput::TestAttachVirtualPad(0, 4, 1);
    ASSERT_GE(handle, 0);
    IDirectInputDevice8W* pad = OpenPad(Pads().at(0).guidInstance);
    ASSERT_NE(pad, nullptr);
    // The pad has no axes, yet it reports two, the X and Y that its hat moves.
    EXPECT_EQ(Caps(pad).dwAxes, 2u);
    EXPECT_EQ(Read(pad).lX, 0);
    ASSERT_TRUE(orv::dinput::TestSetVirtualPadHat(handle, 0, 1, -1));
    const DIJOYSTATE state = Read(pad);
    EXPECT_EQ(state.lX, 1000);
    EXPECT_EQ(state.lY, -1000);
    EXPECT_EQ(state.rgdwPOV[0], 4500u);
}

TEST_F(PadTest, UnpluggedPadIsLostAndAcquiredAgainWhenItReturns) {
    const int first = orv::dinput::TestAttachVirtualPad(2, 4);
    ASSERT_GE(first, 0);
    IDirectInputDevice8W* pad = OpenPad(Pads().at(0).guidInstance);
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(orv::dinput::TestSetVirtualPadAxis(first, 0, 32767));
    EXPECT_EQ(Read(pad).lX, 1000);

    ASSERT_TRUE(orv::dinput::TestDetachVirtualPad(first));
    DIJOYSTATE state{};
    // After the unplug, the first Poll reports the loss and leaves the device unacquired. Acquire
    // then fails with DIERR_UNPLUGGED, and the pad drops out of enumeration.
    EXPECT_EQ(pad->Poll(), DIERR_INPUTLOST);
    EXPECT_EQ(pad->GetDeviceState(sizeof(state), &state), DIERR_NOTACQUIRED);
    EXPECT_EQ(pad->Acquire(), DIERR_UNPLUGGED);
    EXPECT_FALSE(Caps(pad).dwFlags & DIDC_ATTACHED);
    EXPECT_TRUE(Pads().empty());

    // The same kind of pad plugged in again.
    const int again = orv::dinput::TestAttachVirtualPad(2, 4);
    ASSERT_GE(again, 0);
    // The same device object acquires again once a pad of the same kind is attached, without being
    // created or set up anew.
    ASSERT_EQ(pad->Acquire(), DI_OK);
    ASSERT_TRUE(orv::dinput::TestSetVirtualPadAxis(again, 0, -32768));
    EXPECT_EQ(Read(pad).lX, -1000) << "the range set before the unplug still holds";
}
