// Bindings count their commands; the slot limits hold; traces and the set-up
// report go to the log.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "InputFixture.h"
#include "engine/core/MessageLogManager.h"
#include "engine/core/MessageTable.h"

namespace {

TEST_F(InputTest, BindingsCountAndTheSlotLimitsHold) {
    StartInput();
    // Bindings are counted per key and command: a key bound twice needs two unbinds, and the
    // command lives while any key still binds it or it was added explicitly.
    manager->BindKey(DIK_RIGHT, "Shot1");
    manager->BindKey(DIK_RIGHT, "Shot1");
    manager->BindKey(DIK_Z, "Shot1");
    manager->UnbindKey(DIK_RIGHT, "Shot1");
    Frame({{DIK_RIGHT, true}});
    EXPECT_TRUE(manager->IsCommandOn("Shot1")) << "bound twice, unbound once: still bound";
    manager->UnbindKey(DIK_RIGHT, "Shot1");
    manager->UnbindKey(DIK_RIGHT, "Shot1");  // no longer bound: nothing
    EXPECT_TRUE(manager->HasCommand("Shot1")) << "the other key keeps the command";
    // With the last DIK_RIGHT binding gone the still-held key no longer turns Shot1 on, though Z
    // keeps the command in existence.
    Frame();
    EXPECT_FALSE(manager->IsCommandOn("Shot1"));
    manager->UnbindKey(DIK_Z, "Shot1");
    EXPECT_FALSE(manager->HasCommand("Shot1"));
    // Letting the key go leaves nothing held for the checks that follow.
    Frame({{DIK_RIGHT, false}});

    // An explicit addition keeps a command without bindings.
    manager->AddCommand("pause");
    manager->BindKey(DIK_ESCAPE, "pause");
    manager->UnbindKey(DIK_ESCAPE, "pause");
    EXPECT_TRUE(manager->HasCommand("pause"));
    manager->SubCommand("pause");
    EXPECT_FALSE(manager->HasCommand("pause"));
    manager->SubCommand("pause");  // absent: nothing

    struct Case {
        int slot;
        bool binds;
    };
    // Pad slots 0 to 30 bind; -1, 31 and 63 are refused, and unbinding a refused slot leaves no
    // command behind.
    for (const Case& c : {Case{-1, false}, Case{0, true}, Case{30, true}, Case{31, false}, Case{63, false}}) {
        manager->BindPadButton(c.slot, "Slot");
        EXPECT_EQ(manager->FindPadButton("Slot"), c.binds ? c.slot : -1) << c.slot;
        manager->UnbindPadButton(c.slot, "Slot");
        EXPECT_EQ(manager->FindPadButton("Slot"), -1) << c.slot;
        EXPECT_FALSE(manager->HasCommand("Slot")) << c.slot;
    }
    manager->BindPadButton(9, "Accel");
    manager->BindPadButton(6, "Accel");
    // With slots 9 and 6 both bound, the lowest slot is reported whatever the binding order.
    EXPECT_EQ(manager->FindPadButton("Accel"), 6) << "the lowest slot";
    manager->UnbindPadButton(31, "Accel");  // beyond the slots: nothing
    EXPECT_EQ(manager->FindPadButton("Accel"), 6);

    // Key codes run from 0 to 255: -1 and 256 create no command, while 255 does.
    for (int key : {-1, 256}) {
        manager->BindKey(key, "Bad");
        EXPECT_FALSE(manager->HasCommand("Bad")) << key;
    }
    manager->BindKey(255, "Top");
    EXPECT_TRUE(manager->HasCommand("Top"));

    EXPECT_FALSE(manager->IsCommandOn("Never"));
    EXPECT_FALSE(manager->IsCommandPressed("Never"));
    EXPECT_FALSE(manager->HasCommand("Never")) << "asking creates nothing";
}

TEST_F(InputTest, ATableBindsEveryRowAndUnbindingItLeavesOtherBindings) {
    StartInput();
    // Two keys for one command, a pad-only row and a row with neither.
    constexpr Quorvex::InputManager::KeyBinding kTable[] = {
        {"SelectEnter", DIK_RETURN, 4}, {"SelectEnter", DIK_Z, -1}, {"SelectCancel", -1, 5}, {"Idle", -1, -1}};
    // Because bindings are counted, this X binding outlives UnbindTable taking away the table's
    // own rows for SelectCancel.
    manager->BindKey(DIK_X, "SelectCancel");  // bound apart from the table
    manager->BindTable(kTable);
    EXPECT_EQ(manager->FindPadButton("SelectEnter"), 4);
    EXPECT_EQ(manager->FindPadButton("SelectCancel"), 5);
    EXPECT_FALSE(manager->HasCommand("Idle"));
    Frame({{DIK_Z, true}});
    EXPECT_TRUE(manager->IsCommandOn("SelectEnter")) << "the second key of the command";
    Frame({{DIK_Z, false}});

    // Unbinding the table undoes each row's key and pad binding; SelectEnter had only table
    // bindings, so it disappears.
    manager->UnbindTable(kTable);
    EXPECT_FALSE(manager->HasCommand("SelectEnter"));
    EXPECT_EQ(manager->FindPadButton("SelectEnter"), -1);
    EXPECT_EQ(manager->FindPadButton("SelectCancel"), -1);
    Frame({{DIK_RETURN, true}, {DIK_X, true}});
    EXPECT_FALSE(manager->IsCommandOn("SelectEnter"));
    EXPECT_TRUE(manager->IsCommandOn("SelectCancel")) << "its own binding outlives the table's";
    Frame({{DIK_RETURN, false}, {DIK_X, false}});
}

TEST_F(InputTest, SetUpAndCommandsAreLogged) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("orv_input_log.txt" + std::to_string(::getpid()));
    Quorvex::MessageTable::Build();
    Quorvex::MessageLogManager& log = Quorvex::MessageLogManager::Instance();
    ASSERT_EQ(log.Open(file.wstring().c_str()), 0);
    StartInput();
    manager->AddCommand("SelectEnter");
    manager->SubCommand("SelectEnter");
    log.Close();
    std::stringstream text;
    text << std::ifstream(file, std::ios::binary).rdbuf();
    std::filesystem::remove(file);
    // The file is read back as raw bytes and searched for the set-up lines, including a pad count
    // of 0, and for the add and remove lines of the command.
    EXPECT_NE(text.str().find("InputManager::CreateInputDevice : InputDeviceの初期化完了"), std::string::npos)
        << text.str();
    EXPECT_NE(text.str().find("InputManager::CreateInputDevice : 有効パッド数 : 0"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("Message : InputManager::AddCommand : コマンド \"SelectEnter\" を追加"),
              std::string::npos)
        << text.str();
    EXPECT_NE(text.str().find("Message : InputManager::SubCommand : コマンド \"SelectEnter\" を削除"),
              std::string::npos)
        << text.str();
}

TEST_F(InputTest, ADeviceThatCannotBeSetUpIsReportedAndLeftOut) {
    // A foreground keyboard or mouse needs a window: without one both are
    // reported and left out, and the manager still starts and runs.
    Quorvex::InputManager* headless = new Quorvex::InputManager();
    headless->AddRef();
    testing::internal::CaptureStderr();
    // Null arguments give the manager no window, yet the result is still 0.
    const int result = headless->Initialize(nullptr, nullptr);
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 0);
    size_t boxes = 0;
    // Each occurrence of the mode-setting error is counted by searching again one byte past the
    // last hit; two are expected, one for the keyboard and one for the mouse.
    for (size_t at = shown.find("ERROR: モード設定に失敗"); at != std::string::npos;
         at = shown.find("ERROR: モード設定に失敗", at + 1))
        ++boxes;
    EXPECT_EQ(boxes, 2u) << shown;
    headless->BindKey(DIK_RETURN, "SelectEnter");
    // The key is pushed to the fixture's window, but the headless manager left its keyboard out,
    // so after an update the command stays off.
    orv::dinput::TestPushKeyCode(window, DIK_RETURN, true);
    Pump();
    headless->Update();
    EXPECT_FALSE(headless->IsCommandOn("SelectEnter"));
    orv::dinput::TestPushKeyCode(window, DIK_RETURN, false);
    Pump();
    headless->Release();
}

}  // namespace
