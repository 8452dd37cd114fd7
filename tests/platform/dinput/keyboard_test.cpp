// The keyboard's state comes from the events the pump polls, and follows the
// window's focus.
#include "dinput_fixture.h"

namespace {

struct Keys {
    BYTE bytes[256] = {};
    HRESULT result = E_FAIL;
    int Down() const {
        int n = 0;
        for (BYTE b : bytes) n += (b & 0x80) ? 1 : 0;
        return n;
    }
};

Keys Read(IDirectInputDevice8W* keyboard) {
    Keys keys;
    keys.result = keyboard->GetDeviceState(sizeof(keys.bytes), keys.bytes);
    return keys;
}

}  // namespace

// Each key is pushed by its key code and released before the next, so Down() of 1 then 0 shows
// that only that key's byte changed.
TEST_F(DirectInputTest, KeyDownAndUpSetAndClearBitSeven) {
    IDirectInputDevice8W* keyboard = Create(GUID_SysKeyboard, &c_dfDIKeyboard, DISCL_FOREGROUND | DISCL_NONEXCLUSIVE);
    ASSERT_NE(keyboard, nullptr);
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    // A second Acquire on a device that is already acquired reports DI_NOEFFECT, not an error, so
    // code that acquires every frame keeps working.
    EXPECT_EQ(keyboard->Acquire(), DI_NOEFFECT);

    for (int key : {DIK_W, DIK_UP, DIK_NUMPAD0, DIK_RETURN, DIK_LSHIFT, DIK_ESCAPE}) {
        SCOPED_TRACE(key);
        orv::dinput::TestPushKeyCode(window, key, true);
        Pump();
        Keys keys = Read(keyboard);
        ASSERT_EQ(keys.result, DI_OK);
        EXPECT_EQ(keys.bytes[key], 0x80);
        EXPECT_EQ(keys.Down(), 1);
        orv::dinput::TestPushKeyCode(window, key, false);
        Pump();
        keys = Read(keyboard);
        EXPECT_EQ(keys.bytes[key], 0x00);
        EXPECT_EQ(keys.Down(), 0);
    }

    // A key as the desktop sends it (keycode and scancode) reaches the same table.
    struct Case {
        int vk;
        int key;
    };
    for (const Case& c :
         {Case{VK_RIGHT, DIK_RIGHT}, Case{'D', DIK_D}, Case{VK_SPACE, DIK_SPACE}, Case{VK_DELETE, DIK_DELETE}}) {
        // TestPushKey takes a desktop virtual-key code, not a DIK code. Each case checks that it
        // lands on the DIK byte named beside it, e.g. 'D' on DIK_D.
        orv::win32::TestPushKey(window, c.vk, true);
        Pump();
        EXPECT_EQ(Read(keyboard).bytes[c.key], 0x80) << c.vk;
        orv::win32::TestPushKey(window, c.vk, false);
        Pump();
        EXPECT_EQ(Read(keyboard).bytes[c.key], 0x00) << c.vk;
    }

    // Nothing is seen before the pump polls the event.
    orv::dinput::TestPushKeyCode(window, DIK_A, true);
    // The key event is queued but not yet pumped, so the table still reads the key as up.
    EXPECT_EQ(Read(keyboard).bytes[DIK_A], 0x00);
    Pump();
    EXPECT_EQ(Read(keyboard).bytes[DIK_A], 0x80);
    // Releasing A and pumping leaves no key down when the test ends.
    orv::dinput::TestPushKeyCode(window, DIK_A, false);
    Pump();
}

TEST_F(DirectInputTest, FocusLossUnacquiresUntilTheWindowIsActiveAgain) {
    IDirectInputDevice8W* keyboard = Create(GUID_SysKeyboard, &c_dfDIKeyboard, DISCL_FOREGROUND | DISCL_NONEXCLUSIVE);
    ASSERT_NE(keyboard, nullptr);
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    orv::dinput::TestPushKeyCode(window, DIK_S, true);
    Pump();
    ASSERT_EQ(Read(keyboard).bytes[DIK_S], 0x80);

    // Focus loss on a DISCL_FOREGROUND device is seen only after Pump delivers it.
    orv::win32::TestPushFocus(window, false);
    Pump();
    // The buffer is filled with S down before the call, so any write by a failing GetDeviceState
    // would show up as a change.
    Keys before;
    before.bytes[DIK_S] = 0x80;
    Keys lost = before;
    // GetDeviceState is called directly because Read starts from a zeroed buffer, which would hide
    // whether a failed call wrote into it.
    lost.result = keyboard->GetDeviceState(sizeof(lost.bytes), lost.bytes);
    EXPECT_EQ(lost.result, DIERR_INPUTLOST);
    EXPECT_EQ(lost.bytes[DIK_S], 0x80) << "a failed read leaves the caller's state alone";
    // The loss is reported once, as DIERR_INPUTLOST. Later reads find the device unacquired and
    // return DIERR_NOTACQUIRED.
    EXPECT_EQ(Read(keyboard).result, DIERR_NOTACQUIRED);
    EXPECT_EQ(keyboard->Poll(), DIERR_NOTACQUIRED);
    // While the window is inactive, Acquire on a foreground device is refused with
    // DIERR_OTHERAPPHASPRIO.
    EXPECT_EQ(keyboard->Acquire(), DIERR_OTHERAPPHASPRIO);

    orv::win32::TestPushFocus(window, true);
    Pump();
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    const Keys back = Read(keyboard);
    EXPECT_EQ(back.result, DI_OK);
    // S was still down when focus went and no release was ever pushed, yet after reacquiring it
    // reads up.
    EXPECT_EQ(back.Down(), 0) << "keys released elsewhere must not stay down";

    // Focus lost and regained between two reads still counts as a loss.
    orv::win32::TestPushFocus(window, false);
    orv::win32::TestPushFocus(window, true);
    Pump();
    EXPECT_EQ(Read(keyboard).result, DIERR_INPUTLOST);
    EXPECT_EQ(keyboard->Acquire(), DI_OK);
    EXPECT_EQ(Read(keyboard).result, DI_OK);
}

TEST_F(DirectInputTest, BackgroundKeyboardIgnoresFocus) {
    IDirectInputDevice8W* keyboard = Create(GUID_SysKeyboard, &c_dfDIKeyboard, DISCL_BACKGROUND | DISCL_NONEXCLUSIVE);
    ASSERT_NE(keyboard, nullptr);
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    orv::win32::TestPushFocus(window, false);
    Pump();
    EXPECT_EQ(Read(keyboard).result, DI_OK);
}

TEST_F(DirectInputTest, MisuseIsRefused) {
    IDirectInputDevice8W* keyboard = nullptr;
    ASSERT_EQ(input->CreateDevice(GUID_SysKeyboard, &keyboard, nullptr), DI_OK);
    devices.push_back(keyboard);
    BYTE keys[256];
    // The device comes straight from CreateDevice with no set-up, so Acquire fails until a data
    // format is set.
    EXPECT_EQ(keyboard->Acquire(), DIERR_INVALIDPARAM) << "no data format yet";
    EXPECT_EQ(keyboard->SetDataFormat(&c_dfDIJoystick), DIERR_INVALIDPARAM);
    ASSERT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), DI_OK);
    EXPECT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DIERR_NOTACQUIRED);
    // The cooperative level must name exactly one of foreground or background plus a sharing mode,
    // and a window. Each broken combination here is refused.
    EXPECT_EQ(keyboard->SetCooperativeLevel(window, DISCL_FOREGROUND), DIERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->SetCooperativeLevel(window, DISCL_FOREGROUND | DISCL_BACKGROUND | DISCL_NONEXCLUSIVE),
              DIERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->SetCooperativeLevel(nullptr, DISCL_FOREGROUND | DISCL_NONEXCLUSIVE), DIERR_INVALIDPARAM);
    ASSERT_EQ(keyboard->SetCooperativeLevel(window, DISCL_FOREGROUND | DISCL_NONEXCLUSIVE), DI_OK);
    // Header sizes, object 0 and DIPH_DEVICE make this a device-wide DWORD property. Setting the
    // buffer size is accepted before Acquire and refused with DIERR_ACQUIRED after it.
    DIPROPDWORD buffer{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 8};
    EXPECT_EQ(keyboard->SetProperty(DIPROP_BUFFERSIZE, &buffer.diph), DI_OK);
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    // The keyboard state must be read into exactly 256 bytes, so 255 is refused.
    EXPECT_EQ(keyboard->GetDeviceState(255, keys), DIERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->SetProperty(DIPROP_BUFFERSIZE, &buffer.diph), DIERR_ACQUIRED);
    EXPECT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), DIERR_ACQUIRED);
    EXPECT_EQ(keyboard->Unacquire(), DI_OK);
    EXPECT_EQ(keyboard->Unacquire(), DI_NOEFFECT);

    IDirectInputDevice8W* none = nullptr;
    // An interface id is not a device GUID, so creation fails and the out pointer stays null.
    EXPECT_EQ(input->CreateDevice(IID_IDirectInput8W, &none, nullptr), DIERR_DEVICENOTREG);
    EXPECT_EQ(none, nullptr);
    void* object = nullptr;
    // 0x0700 is below DIRECTINPUT_VERSION and is refused as too old. Asking for IID_IUnknown is
    // refused with DIERR_NOINTERFACE, and object stays null.
    EXPECT_EQ(DirectInput8Create(nullptr, 0x0700, IID_IDirectInput8W, &object, nullptr), DIERR_OLDDIRECTINPUTVERSION);
    EXPECT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IUnknown, &object, nullptr), DIERR_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
}
