/*
 * Ties an Object to its IObjectManager: optional registration and group bits at construction,
 * moving set membership and group reports in SetManager, and undoing both in Finalize, which the
 * destructor also runs. Group bits are atomic words under a per-object mutex, and each bit change
 * is reported to the manager while that mutex is held.
 */
#include "engine/core/Object.h"

namespace Quorvex {

uint64_t NextCreationSerial() {
    static std::atomic<uint64_t> counter{0};
    // fetch_add returns the value before the add, so the first call yields 1 and 0 is never a
    // serial; relaxed order is enough because only distinct, rising values are needed.
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

// A negative count becomes 0; words round up, so 33 groups take (33+31)/32 = 2 words. Array
// make_unique value-initialises, so all bits start clear.
Object::GroupBits::GroupBits(int groups)
    : count(groups < 0 ? 0 : groups), words(std::make_unique<std::atomic<uint32_t>[]>((count + 31) / 32)) {}

Object::Object(IObjectManager* manager, DWORD flags) : m_manager(manager) {
    if ((flags & CreateGroupBits) && manager) m_groupBits = std::make_unique<GroupBits>(manager->GetGroupCount());
    if ((flags & CreateRegister) && manager) manager->AddObject(this);
}

Object::~Object() {
    // The base teardown, whatever a derived class made of Finalize.
    Object::Finalize();
}

int Object::Initialize(int) { return 0; }

// Each set bit is cleared through SetGroupFlag so the manager drops the object from that group
// before SubObject; freeing the bits afterwards makes later group calls no-ops that read false.
void Object::Finalize() {
    if (m_manager && CheckFlag(FlagFollowManager)) {
        if (m_groupBits) {
            for (int i = 0; i < m_groupBits->count; ++i)
                if (GroupBit(i)) SetGroupFlag(i, false);
        }
        m_manager->SubObject(this);
    }
    m_groupBits.reset();
}

void Object::Update(float) {}
void Object::PostUpdate() {}
void Object::OnCollision(Object*) {}
void Object::PrintSystemInfo() {}

void Object::SetManager(IObjectManager* manager) {
    if (manager == m_manager) return;
    // Read before the reset so the new manager takes the object into its set; a null new manager
    // leaves the flag cleared.
    const bool follow = CheckFlag(FlagFollowManager);
    if (m_manager) {
        ReportGroups(m_manager, false);
        if (follow) {
            m_manager->SubObject(this);
            ResetFlag(FlagFollowManager);
        }
    }
    m_manager = manager;
    if (manager) {
        if (follow) {
            manager->AddObject(this);
            SetFlag(FlagFollowManager);
        }
        ReportGroups(manager, true);
    }
}

IObjectManager* Object::GetManager() const { return m_manager; }

DWORD Object::SetFlag(DWORD mask) {
    m_flags.fetch_or(mask, std::memory_order_acq_rel);
    return mask;
}

DWORD Object::ResetFlag(DWORD mask) {
    m_flags.fetch_and(~mask, std::memory_order_acq_rel);
    return ~mask;
}

DWORD Object::ChangeFlag(DWORD mask, bool on) { return on ? SetFlag(mask) : ResetFlag(mask); }

bool Object::CheckFlag(DWORD mask) const { return (m_flags.load(std::memory_order_acquire) & mask) != 0; }

bool Object::IsRemoveRequested() const { return CheckFlag(FlagRemoveRequested); }

DWORD Object::RequestRemove(bool remove) {
    if (m_manager) {
        if (remove)
            m_manager->RequestSubObject(this);
        else
            m_manager->CancelSubObject(this);
    }
    return ChangeFlag(FlagRemoveRequested, remove);
}

void Object::SetUpdatePriority(int priority) { m_updatePriority = priority; }
int Object::GetUpdatePriority() const { return m_updatePriority; }

void Object::SetGroupFlag(int index, bool on) {
    // An index outside the manager's groups is ignored rather than written
    // past the bit set.
    if (!m_groupBits || index < 0 || index >= m_groupBits->count) return;
    std::lock_guard<std::mutex> hold(m_groupBits->lock);
    // Index 37 is bit 1u << 5 of word 1.
    const uint32_t bit = 1u << (index % 32);
    std::atomic<uint32_t>& word = m_groupBits->words[index / 32];
    if (on)
        word.fetch_or(bit, std::memory_order_acq_rel);
    else
        word.fetch_and(~bit, std::memory_order_acq_rel);
    if (m_manager) m_manager->SetObjectGroup(this, index, on);
}

bool Object::CheckGroupFlag(int index) const { return GroupBit(index); }

IDirect3DDevice9* Object::GetDevice() const { return m_manager ? m_manager->GetDevice() : nullptr; }

int Object::GetRefCount() const { return GetReferenceCount(); }

// fetch_or returns the old marks: the first FailedRender sees 0 and answers true, a later one sees
// bit 2 and answers false.
bool Object::NoteFirstFailure(Failure kind) { return (m_failures.fetch_or(kind) & kind) == 0; }

bool Object::GroupBit(int index) const {
    if (!m_groupBits || index < 0 || index >= m_groupBits->count) return false;
    return (m_groupBits->words[index / 32].load(std::memory_order_acquire) >> (index % 32)) & 1u;
}

void Object::ReportGroups(IObjectManager* manager, bool on) {
    if (!m_groupBits) return;
    std::lock_guard<std::mutex> hold(m_groupBits->lock);
    for (int i = 0; i < m_groupBits->count; ++i)
        if (GroupBit(i)) manager->SetObjectGroup(this, i, on);
}

}  // namespace Quorvex
