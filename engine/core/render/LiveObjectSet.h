// The render objects an owner keeps moving while they live: a bullet's
// sprites, a trail. Each one ends in its own render step, on whichever job
// thread renders it, and its end callback takes it out of the set, so the set
// is locked. T needs AddRef, Release and an end callback member m_finish that
// takes a T*.
#pragma once
#include <cstddef>
#include <mutex>
#include <set>

namespace Quorvex {

template <class T>
class LiveObjectSet {
public:
    LiveObjectSet() = default;
    LiveObjectSet(const LiveObjectSet&) = delete;
    LiveObjectSet& operator=(const LiveObjectSet&) = delete;
    ~LiveObjectSet() { Unhook(); }

    // Counts the object and points its end callback at this set.
    void Keep(T* object) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (!m_objects.insert(object).second) return;
            object->AddRef();
        }
        object->m_finish = [this](T* ended) { Forget(ended); };
    }

    // The end callback: the object leaves the set and its count is dropped.
    // False when the set no longer held it.
    bool Forget(T* object) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (!m_objects.erase(object)) return false;
        }
        ClearFinish(object);
        object->Release();
        return true;
    }

    // Lets every object go: each plays on by itself, and its end no longer
    // reaches the set (which may be reused or gone by then).
    void Unhook() {
        std::set<T*> objects;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            objects.swap(m_objects);
        }
        for (T* object : objects) {
            ClearFinish(object);
            object->Release();
        }
    }

    // Calls f with every live object, under the set's lock.
    template <class F>
    void ForEach(F&& f) const {
        std::lock_guard<std::mutex> lock(m_lock);
        for (T* object : m_objects) f(object);
    }

    size_t Size() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_objects.size();
    }

private:
    static void ClearFinish(T* object) { object->m_finish = decltype(object->m_finish)(); }

    mutable std::mutex m_lock;
    std::set<T*> m_objects;  // counted
};

}  // namespace Quorvex
