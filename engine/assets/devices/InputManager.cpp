/*
 * InputManager turns device state into named commands. Each command keeps a 128-bit ring of
 * per-frame on/off bits, a write position and a count of the bindings and additions that hold it.
 * Bindings map key codes and pad slots to command names with per-slot counts, so each Bind needs a
 * matching Unbind. Update moves every command to a fresh bit, then reads pad 0 and the keyboard
 * through InputDevice and sets the bit of each command bound to an input that is down. IsCommandOn
 * and IsCommandPressed read only the bits and never change the command table.
 */
#include "engine/assets/devices/InputManager.h"

#include <new>

#include "engine/assets/devices/InputDevice.h"
#include "engine/core/Environment.h"
#include "engine/core/MessageLogManager.h"
#include "engine/core/MessageTable.h"

namespace Quorvex {

namespace {

constexpr const wchar_t* kCreateDeviceSource = L"InputManager::CreateInputDevice";
// Slot s maps to direction 1 << s: slot 0 gives 1 (left) and slot 3 gives 8 (down).
constexpr int kDirectionSlots = 4;  // left, up, right, down: directions 1, 2, 4, 8
// DIJOYSTATE has 32 button bytes, so slot 4 + b reads button b only for b below 32. Slots 36 to 63
// never fire.
constexpr int kButtonSlots = 32;

}  // namespace

InputManager::InputManager() = default;

// Forcing the count to 1 lets one SubCommand erase the entry whatever its count was, so the loop
// ends once the map is empty.
InputManager::~InputManager() {
    while (!m_commands.empty()) {
        // SubCommand deletes at a count of 0 or below; force it.
        m_commands.begin()->second->refCount = 1;
        SubCommand(m_commands.begin()->first.c_str());
    }
    SAFE_RELEASE(m_pDevice);
}

int InputManager::Initialize(HWND window, HINSTANCE instance) {
    if (CreateInputDevice(instance, window) < 0) return -1;
    // The slots are emptied after the device is set up; binding counts are cleared, but the
    // command table is not.
    for (auto& slot : m_keySlots) slot.clear();
    for (auto& pad : m_padSlots)
        for (auto& slot : pad) slot.clear();
    return 0;
}

int InputManager::CreateInputDevice(HINSTANCE instance, HWND window) {
    InputDevice* device = new (std::nothrow) InputDevice();
    if (!device) return -1;
    // The manager's reference is taken before Initialize, so the Release on failure is the only
    // one and gives the device up.
    device->AddRef();
    if (FAILED(device->Initialize(instance, window))) {
        MessageTable::Log(MessageId::InputDeviceInitializeFailed, kCreateDeviceSource);
        device->Release();
        return -2;
    }
    // An earlier device is replaced only after the new one is set up, so a failed call keeps the
    // old one.
    SAFE_RELEASE(m_pDevice);
    m_pDevice = device;
    MessageTable::Log(MessageId::InputDeviceInitialized, kCreateDeviceSource);
    MessageLogManager::Instance().Log(LogLevel::Info, kCreateDeviceSource,
                                      FormatW(L"有効パッド数 : %d", m_pDevice->GetPadCount()).c_str());
    return 0;
}

// Reuses an existing command by raising its count. A new command starts at 1 from InputCommand's
// default and is keyed by its own name string.
void InputManager::AddCommand(const char* name) {
    if (!name) return;
    auto it = m_commands.find(name);
    if (it != m_commands.end()) {
        ++it->second->refCount;
        return;
    }
    auto command = std::make_unique<InputCommand>();
    command->name = name;
    m_commands.emplace(command->name, std::move(command));
    DebugPrint(L"InputManager::AddCommand : コマンド \"%s\" を追加\r\n", name);
}

// For example, BindKey(A, "jump") and BindKey(B, "jump") give a count of 2. UnbindKey(A, "jump")
// lowers it to 1, and the command stays until the second unbind.
void InputManager::SubCommand(const char* name) {
    if (!name) return;
    auto it = m_commands.find(name);
    if (it == m_commands.end()) return;
    if (--it->second->refCount > 0) return;
    const std::string removed = it->first;
    m_commands.erase(it);
    DebugPrint(L"InputManager::SubCommand : コマンド \"%s\" を削除\r\n", removed);
}

// Binding the same name to the same slot twice raises both the command count and the slot count to
// 2, and needs two unbinds.
void InputManager::Bind(BindingMap& bindings, const char* name) {
    if (!name) return;
    AddCommand(name);
    ++bindings[name];
}

// A name not bound in this slot is ignored, so a stray unbind never lowers another binding's
// command count.
void InputManager::Unbind(BindingMap& bindings, const char* name) {
    if (!name) return;
    auto it = bindings.find(name);
    if (it == bindings.end()) return;
    SubCommand(name);
    if (--it->second <= 0) bindings.erase(it);
}

void InputManager::BindKey(int keyCode, const char* name) {
    if (keyCode < 0 || keyCode >= kKeyCount) return;
    Bind(m_keySlots[keyCode], name);
}

void InputManager::UnbindKey(int keyCode, const char* name) {
    if (keyCode < 0 || keyCode >= kKeyCount) return;
    Unbind(m_keySlots[keyCode], name);
}

void InputManager::BindPadButton(int slot, const char* name) {
    if (slot < 0 || slot > kLastBindablePadSlot) return;
    Bind(m_padSlots[0][slot], name);
}

void InputManager::UnbindPadButton(int slot, const char* name) {
    if (slot < 0 || slot > kLastBindablePadSlot) return;
    Unbind(m_padSlots[0][slot], name);
}

// A row's -1 key or pad fails the range checks in BindKey or BindPadButton and is skipped.
void InputManager::BindTable(std::span<const KeyBinding> table) {
    for (const KeyBinding& row : table) {
        BindKey(row.key, row.command);
        BindPadButton(row.pad, row.command);
    }
}

void InputManager::UnbindTable(std::span<const KeyBinding> table) {
    for (const KeyBinding& row : table) {
        UnbindKey(row.key, row.command);
        UnbindPadButton(row.pad, row.command);
    }
}

// Searches all 64 slots, not only the bindable 0 to 30, in ascending order.
int InputManager::FindPadButton(const char* name) const {
    if (!name) return -1;
    for (int slot = 0; slot < kPadSlots; ++slot)
        if (m_padSlots[0][slot].count(name)) return slot;
    return -1;
}

const InputManager::InputCommand* InputManager::FindCommand(const char* name) const {
    if (!name) return nullptr;
    auto it = m_commands.find(name);
    return it == m_commands.end() ? nullptr : it->second.get();
}

bool InputManager::IsCommandOn(const char* name) const {
    const InputCommand* command = FindCommand(name);
    return command && command->history.test(command->position);
}

// The previous index wraps around: at position 0 it is 127. The result is true only on the first
// frame a command is on.
bool InputManager::IsCommandPressed(const char* name) const {
    const InputCommand* command = FindCommand(name);
    if (!command) return false;
    const int previous = (command->position + kHistoryFrames - 1) % kHistoryFrames;
    return command->history.test(command->position) && !command->history.test(previous);
}

// Only the current bit is cleared; the earlier history stays, so IsCommandPressed can fire again
// if the input is held at the next Update.
void InputManager::ClearCommandStates() {
    for (auto& entry : m_commands) entry.second->history.reset(entry.second->position);
}

// A command erased by SubCommand while still bound in a map is added again here, with a count of
// 1.
void InputManager::Fire(const BindingMap& bindings) {
    for (const auto& binding : bindings) {
        auto it = m_commands.find(binding.first);
        if (it == m_commands.end()) {
            AddCommand(binding.first.c_str());
            it = m_commands.find(binding.first);
        }
        it->second->history.set(it->second->position);
    }
}

// Positions advance and the new bit is cleared before any early return, so with an inactive window
// or no device every command reads off this frame. Each step overwrites the bit from 128 frames
// earlier.
void InputManager::Update() {
    for (auto& entry : m_commands) {
        InputCommand& command = *entry.second;
        command.position = (command.position + 1) % kHistoryFrames;
        command.history.reset(command.position);
    }
    if (m_ignoreWhenInactive && g_pEnvironment && !g_pEnvironment->IsWindowActive()) return;
    if (!m_pDevice) return;

    // Only pad 0 is read; the other pads' states stay zero.
    m_pDevice->PollPad(0);
    const InputDevice::PadRecord& record = m_pDevice->GetPadRecord();
    // All ten pads' slots are checked. Pads other than pad 0 are never polled, so their zero
    // states fire no buttons, and a zero stick stays inside a positive dead zone.
    for (int pad = 0; pad < kPadCount; ++pad) {
        const DIJOYSTATE* state = m_pDevice->HasPad(pad) ? &record.states[pad] : nullptr;
        for (int slot = 0; slot < kPadSlots; ++slot) {
            const BindingMap& bindings = m_padSlots[pad][slot];
            if (bindings.empty()) continue;
            // Slot 6, for example, reads button 2 and is down when that byte's high bit (0x80) is
            // set.
            const bool down = slot < kDirectionSlots
                                  ? TestPadAxisDirection(state, record.deadZoneX, record.deadZoneY, 1 << slot)
                                  : state && slot - kDirectionSlots < kButtonSlots &&
                                        (state->rgbButtons[slot - kDirectionSlots] & 0x80) != 0;
            if (down) Fire(bindings);
        }
    }

    // Without a keyboard, key bindings are skipped; a failed read arrives here as all keys up.
    if (!m_pDevice->ReadKeyboard()) return;
    const BYTE* keys = m_pDevice->GetKeyState();
    for (int key = 0; key < kKeyCount; ++key)
        if (keys[key] & 0x80) Fire(m_keySlots[key]);
}

const DIJOYSTATE* InputManager::GetPadState() const {
    if (!m_pDevice || !m_pDevice->HasPad(0)) return nullptr;
    return &m_pDevice->GetPadRecord().states[0];
}

// Without a device the default dead zone of 300 is reported.
int InputManager::GetPadDeadZoneX() const {
    return m_pDevice ? m_pDevice->GetPadRecord().deadZoneX : InputDevice::kDefaultDeadZone;
}

int InputManager::GetPadDeadZoneY() const {
    return m_pDevice ? m_pDevice->GetPadRecord().deadZoneY : InputDevice::kDefaultDeadZone;
}

// Uses the same slot numbering as Update. For example, input 5 tests button 1, and any input of 36
// or more is false.
bool InputManager::IsPadInputOn(int input) const {
    const DIJOYSTATE* state = GetPadState();
    if (!state || input < 0) return false;
    if (input < kDirectionSlots) return TestPadAxisDirection(state, GetPadDeadZoneX(), GetPadDeadZoneY(), 1 << input);
    return input - kDirectionSlots < kButtonSlots && (state->rgbButtons[input - kDirectionSlots] & 0x80) != 0;
}

}  // namespace Quorvex
