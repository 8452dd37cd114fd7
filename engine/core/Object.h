// Base of everything the object manager updates.
#pragma once
#include <atomic>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include "engine/core/IObjectManager.h"
#include "engine/core/ReferCounter.h"

namespace Quorvex {

class Object;

// A number from one counter for the whole process, rising with every call:
// an object's place among objects of equal key in every order that drives
// play. Addresses differ from run to run, creation order does not.
uint64_t NextCreationSerial();

// The operations of every updatable object; all are defined by Object.
class IObject : public virtual IUnknown {
public:
    ~IObject() override = default;

    virtual int Initialize(int param) = 0;
    virtual void Finalize() = 0;
    virtual void Update(float timeStep) = 0;
    virtual void PostUpdate() = 0;
    virtual void OnCollision(Object* other) = 0;
    virtual void PrintSystemInfo() = 0;
    virtual void SetManager(IObjectManager* manager) = 0;
    virtual IObjectManager* GetManager() const = 0;
    virtual DWORD SetFlag(DWORD mask) = 0;
    virtual DWORD ResetFlag(DWORD mask) = 0;
    virtual DWORD ChangeFlag(DWORD mask, bool on) = 0;
    virtual bool CheckFlag(DWORD mask) const = 0;
    virtual bool IsRemoveRequested() const = 0;
    virtual DWORD RequestRemove(bool remove) = 0;
    virtual void SetUpdatePriority(int priority) = 0;
    virtual int GetUpdatePriority() const = 0;
    virtual void SetGroupFlag(int index, bool on) = 0;
    virtual bool CheckGroupFlag(int index) const = 0;
    virtual IDirect3DDevice9* GetDevice() const = 0;
    virtual int GetRefCount() const = 0;
};

class Object : public IObject, public ReferCounter {
public:
    // Bits of the flag word that the engine itself uses; derived classes use
    // the others.
    static constexpr DWORD FlagRemoveRequested = 1;
    // Membership of the manager's object set follows SetManager and ends in
    // Finalize.
    static constexpr DWORD FlagFollowManager = 2;

    // Construction flags.
    static constexpr DWORD CreateRegister = 1;   // manager->AddObject(this) at once
    static constexpr DWORD CreateGroupBits = 2;  // one group bit per manager group

    // The manager may be null only when flags is 0.
    explicit Object(IObjectManager* manager = nullptr, DWORD flags = 0);
    ~Object() override;

    QUORVEX_IUNKNOWN_BY_REFER_COUNTER

    int Initialize(int param) override;
    void Finalize() override;
    void Update(float timeStep) override;
    void PostUpdate() override;
    void OnCollision(Object* other) override;
    void PrintSystemInfo() override;
    void SetManager(IObjectManager* manager) override;
    IObjectManager* GetManager() const override;
    DWORD SetFlag(DWORD mask) override;
    DWORD ResetFlag(DWORD mask) override;
    DWORD ChangeFlag(DWORD mask, bool on) override;
    bool CheckFlag(DWORD mask) const override;
    bool IsRemoveRequested() const override;
    DWORD RequestRemove(bool remove) override;
    void SetUpdatePriority(int priority) override;
    int GetUpdatePriority() const override;
    void SetGroupFlag(int index, bool on) override;
    bool CheckGroupFlag(int index) const override;
    IDirect3DDevice9* GetDevice() const override;
    int GetRefCount() const override;

    // What the manager caught from this object.
    enum Failure : uint8_t { FailedUpdate = 1, FailedRender = 2 };
    // True the first time a failure of this kind is noted: the manager keeps
    // an object that throws and runs it again next frame, but logs it once,
    // not once a frame.
    bool NoteFirstFailure(Failure kind);

    // Fixed at construction; see NextCreationSerial.
    uint64_t GetCreationSerial() const { return m_creationSerial; }

private:
    // One bit per object group of the manager: bit i in word i/32. Other
    // objects' job threads change them too (the lock-on takes an enemy out
    // of the lockable group), so the words are atomic for the readers, and
    // the lock keeps each bit and the manager's group in step.
    struct GroupBits {
        explicit GroupBits(int groups);
        int count = 0;
        std::unique_ptr<std::atomic<uint32_t>[]> words;
        std::mutex lock;
    };

    bool GroupBit(int index) const;
    void ReportGroups(IObjectManager* manager, bool on);

    // Flags are set from job threads (removal requests) and read on the main
    // thread.
    std::atomic<DWORD> m_flags{0};
    int m_updatePriority = 0;
    IObjectManager* m_manager = nullptr;  // not counted
    std::unique_ptr<GroupBits> m_groupBits;
    std::atomic<uint8_t> m_failures{0};
    const uint64_t m_creationSerial = NextCreationSerial();
};

// A set of objects (or scenes) in creation order. The set keeps each entry's
// serial beside it and finds entries by address, so walking, searching and
// erasing never read a listed object: one may be let go by another's teardown
// while still listed, and a caller may ask after an object that has gone.
// Only an object being inserted must be alive.
template <class T>
class ObjectSet {
    using Map = std::map<uint64_t, T*>;

public:
    class const_iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = T* const*;
        using reference = T* const&;

        const_iterator() = default;
        explicit const_iterator(typename Map::const_iterator position) : m_position(position) {}
        reference operator*() const { return m_position->second; }
        pointer operator->() const { return &m_position->second; }
        const_iterator& operator++() {
            ++m_position;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++m_position;
            return before;
        }
        const_iterator& operator--() {
            --m_position;
            return *this;
        }
        const_iterator operator--(int) {
            const_iterator before = *this;
            --m_position;
            return before;
        }
        bool operator==(const const_iterator& other) const { return m_position == other.m_position; }
        typename Map::const_iterator Base() const { return m_position; }

    private:
        typename Map::const_iterator m_position{};
    };
    using iterator = const_iterator;
    using value_type = T*;
    using size_type = size_t;

    std::pair<iterator, bool> insert(T* item) { return insert(item, item->GetCreationSerial()); }
    // For entries that carry no serial of their own: the caller gives one
    // (NextCreationSerial when the entry is made), unique within the set.
    std::pair<iterator, bool> insert(T* item, uint64_t serial) {
        if (auto known = m_serials.find(item); known != m_serials.end())
            return {iterator(m_items.find(known->second)), false};
        auto position = m_items.emplace(serial, item).first;
        m_serials.emplace(item, serial);
        return {iterator(position), true};
    }
    template <class Iterator>
    void insert(Iterator first, Iterator last) {
        for (; first != last; ++first) insert(*first);
    }
    size_type erase(const T* item) {
        auto known = m_serials.find(item);
        if (known == m_serials.end()) return 0;
        m_items.erase(known->second);
        m_serials.erase(known);
        return 1;
    }
    iterator erase(iterator position) {
        m_serials.erase(*position);
        return iterator(m_items.erase(position.Base()));
    }
    iterator find(const T* item) const {
        auto known = m_serials.find(item);
        return known == m_serials.end() ? end() : iterator(m_items.find(known->second));
    }
    size_type count(const T* item) const { return m_serials.count(item); }
    bool contains(const T* item) const { return count(item) != 0; }
    // The first entry made after `serial`, so a walk can go on after an
    // object that has since gone.
    iterator upper_bound(uint64_t serial) const { return iterator(m_items.upper_bound(serial)); }
    iterator begin() const { return iterator(m_items.begin()); }
    iterator end() const { return iterator(m_items.end()); }
    bool empty() const { return m_items.empty(); }
    size_type size() const { return m_items.size(); }
    void clear() {
        m_items.clear();
        m_serials.clear();
    }
    void swap(ObjectSet& other) {
        m_items.swap(other.m_items);
        m_serials.swap(other.m_serials);
    }

private:
    Map m_items;
    std::unordered_map<const T*, uint64_t> m_serials;
};

}  // namespace Quorvex
