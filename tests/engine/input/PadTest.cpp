// Pad 0's stick directions and buttons as commands, and the pad state that
// game code reads directly.
#include <algorithm>

#include "InputFixture.h"
#include "engine/assets/devices/InputDevice.h"

namespace {

TEST(PadDirections, FireFromTheDeadZoneOn) {
    struct Case {
        LONG x, y;
        int direction;  // 1 left, 2 up, 4 right, 8 down
        bool fires;
    };
    const Case cases[] = {
        {-300, 0, 1, true},   {-299, 0, 1, false},      {-1000, 0, 1, true},     {300, 0, 1, false},
        {300, 0, 4, true},    {299, 0, 4, false},       {1000, 0, 4, true},      {-300, 0, 4, false},
        {0, -300, 2, true},   {0, -299, 2, false},      {0, 300, 8, true},       {0, 299, 8, false},
        {0, 300, 2, false},   {-300, 0, 2, false},      {-300, -300, 1, true},   {-300, -300, 2, true},
        {-1000, 0, 0, false}, {-1000, -1000, 3, false}, {1000, 1000, 16, false},
    };
    for (const Case& c : cases) {
        DIJOYSTATE state{};
        state.lX = c.x;
        state.lY = c.y;
        EXPECT_EQ(Quorvex::TestPadAxisDirection(&state, 300, 300, c.direction), c.fires)
            << "x " << c.x << " y " << c.y << " direction " << c.direction;
    }
    DIJOYSTATE full{};
    full.lX = -1000;
    EXPECT_FALSE(Quorvex::TestPadAxisDirection(nullptr, 300, 300, 1)) << "no pad";
    EXPECT_FALSE(Quorvex::TestPadAxisDirection(&full, 1001, 300, 1)) << "the dead zone is the pad record's";
}

TEST_F(InputTest, PadInputsDriveCommandsAndThePadState) {
    const int pad = orv::dinput::TestAttachVirtualPad(2, 30);
    ASSERT_GE(pad, 0);
    StartInput();
    ASSERT_NE(manager->GetPadState(), nullptr);
    EXPECT_EQ(manager->GetPadDeadZoneX(), 300);
    EXPECT_EQ(manager->GetPadDeadZoneY(), 300);
    manager->BindPadButton(0, "RollUp");     // left
    manager->BindPadButton(3, "PitchDown");  // down
    manager->BindPadButton(4, "Shot2");      // button 0
    manager->BindPadButton(30, "Shot1");     // button 26, the last bindable input
    manager->BindPadButton(31, "Never");

    // SDL values that the -1000..1000 range set at creation turns into -300
    // and -299: the first fires, the second does not.
    struct Case {
        int rawX, rawY;
        std::vector<int> buttons;
        bool left, down, shot2, shot1;
    };
    const Case cases[] = {
        {0, 0, {}, false, false, false, false},         {-9830, 0, {}, true, false, false, false},
        {-9797, 0, {}, false, false, false, false},     {0, 9830, {0}, false, true, true, false},
        {-32768, 32767, {26}, true, true, false, true}, {0, 0, {27}, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rawX);
        ASSERT_TRUE(orv::dinput::TestSetVirtualPadAxis(pad, 0, c.rawX));
        ASSERT_TRUE(orv::dinput::TestSetVirtualPadAxis(pad, 1, c.rawY));
        for (int b = 0; b < 30; ++b) {
            const bool down = std::find(c.buttons.begin(), c.buttons.end(), b) != c.buttons.end();
            ASSERT_TRUE(orv::dinput::TestSetVirtualPadButton(pad, b, down));
        }
        Frame();
        EXPECT_EQ(manager->IsCommandOn("RollUp"), c.left);
        EXPECT_EQ(manager->IsCommandOn("PitchDown"), c.down);
        EXPECT_EQ(manager->IsCommandOn("Shot2"), c.shot2);
        EXPECT_EQ(manager->IsCommandOn("Shot1"), c.shot1);
        for (int b : c.buttons) EXPECT_TRUE(manager->IsPadInputOn(4 + b)) << b;
        EXPECT_EQ(manager->IsPadInputOn(0), c.left);
    }
    EXPECT_FALSE(manager->HasCommand("Never"));
    EXPECT_EQ(manager->GetPadState()->rgbButtons[27], 0x80);
}

TEST_F(InputTest, AnUnpluggedPadLetsGoOfItsCommandsAndComesBack) {
    const int pad = orv::dinput::TestAttachVirtualPad(2, 4);
    ASSERT_GE(pad, 0);
    StartInput();
    manager->BindPadButton(2, "RollDown");  // right
    manager->BindPadButton(5, "Accel");     // button 1
    ASSERT_TRUE(orv::dinput::TestSetVirtualPadAxis(pad, 0, 32767));
    ASSERT_TRUE(orv::dinput::TestSetVirtualPadButton(pad, 1, true));
    Frame();
    ASSERT_TRUE(manager->IsCommandOn("RollDown"));
    ASSERT_TRUE(manager->IsCommandOn("Accel"));

    ASSERT_TRUE(orv::dinput::TestDetachVirtualPad(pad));
    for (int frame = 0; frame < 3; ++frame) {
        Frame();
        EXPECT_FALSE(manager->IsCommandOn("RollDown")) << frame;
        EXPECT_FALSE(manager->IsCommandOn("Accel")) << frame;
    }
    const int again = orv::dinput::TestAttachVirtualPad(2, 4);
    ASSERT_GE(again, 0);
    ASSERT_TRUE(orv::dinput::TestSetVirtualPadButton(again, 1, true));
    Frame();  // acquired again
    Frame();
    EXPECT_TRUE(manager->IsCommandOn("Accel"));
}

// A button pressed and released between two frames counts for the next frame,
// on a plain joystick and on a pad read as a game controller.
TEST_F(InputTest, APadButtonTappedBetweenTwoFramesIsPressedForOneFrame) {
    struct Case {
        bool controller;
        int sdlButton;  // the virtual pad's button
        int slot;       // 4 + the button as the game counts it
    };
    // The controller's left shoulder is its virtual button 9 and the game's button 4.
    for (const Case& c : {Case{false, 3, 7}, Case{true, 9, 8}}) {
        SCOPED_TRACE(c.controller ? "controller" : "joystick");
        const int pad =
            c.controller ? orv::dinput::TestAttachVirtualController() : orv::dinput::TestAttachVirtualPad(2, 8);
        ASSERT_GE(pad, 0);
        StartInput();
        manager->BindPadButton(c.slot, "Shot1");
        Frame();
        // Each change reaches SDL's state at a pump; both pumps come before the frame's read.
        ASSERT_TRUE(orv::dinput::TestSetVirtualPadButton(pad, c.sdlButton, true));
        Pump();
        ASSERT_TRUE(orv::dinput::TestSetVirtualPadButton(pad, c.sdlButton, false));
        Frame();
        EXPECT_TRUE(manager->IsCommandPressed("Shot1"));
        EXPECT_TRUE(manager->IsPadInputOn(c.slot));
        Frame();
        EXPECT_FALSE(manager->IsCommandOn("Shot1"));
        // Held across frames it reads as held, and lets go when released.
        ASSERT_TRUE(orv::dinput::TestSetVirtualPadButton(pad, c.sdlButton, true));
        Frame();
        Frame();
        EXPECT_TRUE(manager->IsCommandOn("Shot1"));
        EXPECT_FALSE(manager->IsCommandPressed("Shot1"));
        ASSERT_TRUE(orv::dinput::TestSetVirtualPadButton(pad, c.sdlButton, false));
        Frame();
        EXPECT_FALSE(manager->IsCommandOn("Shot1"));
        manager->Release();
        manager = nullptr;
        orv::dinput::TestDetachVirtualPads();
    }
}

// What a player's habits ask of a game controller, as the game's pad inputs:
// A chooses (button 0), B cancels (button 1), Start pauses (button 8), the
// triggers are buttons the option screen captures (4..29), and the D-pad is
// the stick's directions (0-3) as the stick's are.
TEST_F(InputTest, AGameControllersControlsAreTheGamesPadInputs) {
    const int pad = orv::dinput::TestAttachVirtualController();
    ASSERT_GE(pad, 0);
    StartInput();
    struct Case {
        const char* control;
        int sdlButton;  // the virtual controller's button, or -1
        int axis;       // else its axis pulled or pushed to raw
        int raw;
        int input;  // the one pad input on
    };
    const Case cases[] = {
        {"A", 0, -1, 0, 4},
        {"B", 1, -1, 0, 5},
        {"Start", 6, -1, 0, 12},
        {"left trigger", -1, 4, 32767, 10},
        {"right trigger", -1, 5, 32767, 11},
        {"D-pad left", 13, -1, 0, 0},
        {"D-pad up", 11, -1, 0, 1},
        {"D-pad right", 14, -1, 0, 2},
        {"D-pad down", 12, -1, 0, 3},
        {"stick left", -1, 0, -32768, 0},
        {"stick down", -1, 1, 32767, 3},
    };
    const int rest[] = {0, 0, 0, 0, -32768, -32768};  // by axis: sticks centred, triggers let go
    for (int axis = 0; axis < 6; ++axis) ASSERT_TRUE(orv::dinput::TestSetVirtualPadAxis(pad, axis, rest[axis]));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        auto operate = [&](bool on) {
            return c.sdlButton >= 0 ? orv::dinput::TestSetVirtualPadButton(pad, c.sdlButton, on)
                                    : orv::dinput::TestSetVirtualPadAxis(pad, c.axis, on ? c.raw : rest[c.axis]);
        };
        ASSERT_TRUE(operate(true));
        Frame();
        for (int input = 0; input < 30; ++input) EXPECT_EQ(manager->IsPadInputOn(input), input == c.input) << input;
        ASSERT_TRUE(operate(false));
    }
}

TEST_F(InputTest, WithoutAPadNothingFiresAndThePadStateIsAbsent) {
    StartInput();
    manager->BindPadButton(0, "RollUp");
    manager->BindPadButton(4, "Shot2");
    Frame();
    EXPECT_EQ(manager->GetPadState(), nullptr);
    EXPECT_FALSE(manager->IsCommandOn("RollUp"));
    EXPECT_FALSE(manager->IsCommandOn("Shot2"));
    EXPECT_FALSE(manager->IsPadInputOn(4));
}

}  // namespace
