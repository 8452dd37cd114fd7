/*
 * A vertical menu built from Pause_SelectUnit items. Each item is paired with a callback in a heap
 * SelectUnitSet that holds a reference on the item. Initialize binds the menu keys, and AppendItem
 * adds set-up items. Open shows the items and selects the first one, but only when the state
 * equals m_activeState. Update then moves the cursor over enabled items with up and down, and runs
 * the enabled item's callback on enter once per opening. Finalize hides the items, asks the
 * manager to remove them, frees the entries and unbinds the keys. The destructor frees and unbinds
 * whatever is left.
 */
#include "game/screen/Pause_SelectListBase.h"

#include <utility>

#include "engine/assets/devices/InputManager.h"
#include "engine/core/render/ObjectManager.h"
#include "game/screen/Pause_SelectUnit.h"
#include "game/state/InputCommands.h"
#include "platform/dinput/dinput.h"

using namespace Quorvex;

namespace {

// DirectInput key codes and pad inputs of the menu commands.
constexpr InputManager::KeyBinding kPauseBindings[] = {
    {Cmd::kMenuUp, DIK_UP, 1},         {Cmd::kMenuUp, DIK_W, -1},     {Cmd::kMenuDown, DIK_DOWN, 3},
    {Cmd::kMenuDown, DIK_S, -1},       {Cmd::kMenuLeft, DIK_LEFT, 0}, {Cmd::kMenuLeft, DIK_A, -1},
    {Cmd::kMenuRight, DIK_RIGHT, 2},   {Cmd::kMenuRight, DIK_D, -1},  {Cmd::kMenuEnter, DIK_RETURN, 4},
    {Cmd::kMenuCancel, DIK_RSHIFT, 5},
};

}  // namespace

Pause_SelectListBase::SelectUnitSet::SelectUnitSet(Pause_SelectUnit* unit, Callback function)
    : item(unit), callback(std::move(function)) {
    // The entry keeps one reference for its lifetime, and its destructor drops it.
    if (item) item->AddRef();
}

Pause_SelectListBase::SelectUnitSet::~SelectUnitSet() {
    // The callback and anything it captured are destroyed while the item is still referenced.
    callback = nullptr;
    if (item) item->Release();
}

Pause_SelectListBase::Pause_SelectListBase(ObjectManager* manager, InputManager* input)
    : Object(manager, CreateRegister), m_pInput(input) {
    // Held until destruction, so Unbind can still reach the input manager after Finalize.
    if (m_pInput) m_pInput->AddRef();
}

Pause_SelectListBase::~Pause_SelectListBase() {
    // Both calls do nothing after Finalize, because m_bound is false and m_entries is empty by
    // then.
    Unbind();
    ReleaseEntries();
    if (m_pInput) m_pInput->Release();
}

int Pause_SelectListBase::Initialize(int) {
    // Without an input manager nothing is bound, and -1 is returned.
    if (!m_pInput) return -1;
    // m_bound keeps a repeated Initialize from binding the table twice.
    if (!m_bound) {
        m_pInput->BindTable(kPauseBindings);
        m_bound = true;
    }
    return 0;
}

void Pause_SelectListBase::Finalize() {
    // The items are hidden while they are still in the list; ReleaseEntries would leave Close
    // nothing to reach.
    Close();
    // The items belong to this list: they leave the object manager with it.
    for (SelectUnitSet* entry : m_entries)
        if (entry->item) entry->item->RequestRemove(true);
    ReleaseEntries();
    Unbind();
}

void Pause_SelectListBase::Unbind() {
    if (!m_bound || !m_pInput) return;
    m_pInput->UnbindTable(kPauseBindings);
    m_bound = false;
}

void Pause_SelectListBase::ReleaseEntries() {
    std::vector<SelectUnitSet*> entries;
    // m_entries is emptied before any entry is deleted, so code run by a release sees an empty
    // list rather than a half-deleted one.
    entries.swap(m_entries);
    for (SelectUnitSet* entry : entries) delete entry;
    m_cursor = 0;
}

bool Pause_SelectListBase::AppendItem(Pause_SelectUnit* item, Callback callback, float x, float y) {
    if (!item) return false;
    // The entry already holds its reference during Initialize. On failure the item is queued for
    // removal first, and deleting the entry then drops that reference.
    auto* entry = new SelectUnitSet(item, std::move(callback));
    const D3DXVECTOR2 position(x, y);
    if (item->Initialize(&position) < 0) {
        item->RequestRemove(true);
        delete entry;
        return false;
    }
    m_entries.push_back(entry);
    return true;
}

Pause_SelectUnit* Pause_SelectListBase::GetItem(int index) const {
    // An out-of-range index returns null, so the callers' checks cover an empty list too.
    if (index < 0 || index >= GetCount()) return nullptr;
    return m_entries[index]->item;
}

bool Pause_SelectListBase::IsEnabledAt(int index) const {
    Pause_SelectUnit* item = GetItem(index);
    return item && item->IsEnabled();
}

void Pause_SelectListBase::StepCursor(int direction) {
    const int count = GetCount();
    if (count == 0) return;
    // One full turn at most: a list without an enabled item keeps its cursor
    // instead of searching forever.
    for (int step = 0; step < count; ++step) {
        // Wraps both ways. For example, with 3 items a cursor at 0 stepping -1 goes to 2.
        m_cursor += direction;
        if (m_cursor < 0) m_cursor = count - 1;
        if (m_cursor >= count) m_cursor = 0;
        // Stops on the first enabled item. With none enabled, count steps of ±1 bring the cursor
        // back to where it began.
        if (IsEnabledAt(m_cursor)) return;
    }
}

void Pause_SelectListBase::Update(float) {
    // Input is read only in the active state and only until a callback has fired.
    if (m_state != m_activeState || m_fired || !m_pInput || m_entries.empty()) return;
    // An out-of-range cursor restarts at 0.
    if (m_cursor < 0 || m_cursor >= GetCount()) m_cursor = 0;
    const int old = m_cursor;
    if (m_pInput->IsCommandPressed(Cmd::kMenuUp)) StepCursor(-1);
    // A disabled item under the cursor is stepped past. Open always selects item 0, even when it
    // is disabled, and this moves the cursor to the first enabled item.
    if (m_pInput->IsCommandPressed(Cmd::kMenuDown) || !IsEnabledAt(m_cursor)) StepCursor(1);
    // The selection flags change only when the cursor actually moved.
    if (m_cursor != old) {
        if (Pause_SelectUnit* item = GetItem(old)) item->SetSelected(false);
        if (Pause_SelectUnit* item = GetItem(m_cursor)) item->SetSelected(true);
    }
    if (m_pInput->IsCommandPressed(Cmd::kMenuEnter) && IsEnabledAt(m_cursor)) {
        // A copy: the callback may close or rebuild this list.
        const Callback callback = m_entries[m_cursor]->callback;
        if (callback) callback();
        // m_fired is set even when the callback is empty, which freezes the list until the next
        // Open.
        m_fired = true;
    }
}

void Pause_SelectListBase::Open(int state) {
    // The state always reaches the items through SetType, even when it is not the active state.
    SetState(state);
    // In any other state the items receive their type but stay hidden.
    if (state != m_activeState) return;
    for (SelectUnitSet* entry : m_entries)
        if (entry->item) entry->item->Show();
    m_cursor = 0;
    // This must follow the Show loop, because Show clears each item's selection.
    if (Pause_SelectUnit* first = GetItem(0)) first->SetSelected(true);
    m_fired = false;
}

void Pause_SelectListBase::Close() {
    // Outside the active state Close leaves the items as they are.
    if (m_state != m_activeState) return;
    for (SelectUnitSet* entry : m_entries)
        if (entry->item) entry->item->Hide();
}

void Pause_SelectListBase::SetState(int state) {
    m_state = state;
    // Pause_SelectUnit::SetType changes the picture only for types 1 and 2; any other type is just
    // stored.
    for (SelectUnitSet* entry : m_entries)
        if (entry->item) entry->item->SetType(state);
}
