// Threads over std::thread and critical sections over a recursive mutex.
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

#include "platform/win32/services_internal.h"

namespace {

// Ids start at 1 so that 0 in t_threadId means "not yet assigned". The same counter serves
// CreateThread and GetCurrentThreadId, so no two threads share an id.
std::atomic<DWORD> g_nextThreadId{1};
thread_local DWORD t_threadId = 0;

// Shared by the handle table and the running thread's lambda. done and exitCode are guarded by
// mutex, and ended is signalled once when the start routine returns.
struct ThreadObject final : win32_internal::KernelObject {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    DWORD exitCode = STILL_ACTIVE;
    DWORD id = 0;

    ~ThreadObject() override {
        // A std::thread that is still joinable would terminate the process when destroyed, so it
        // is detached here.
        if (thread.joinable()) thread.detach();
    }

    // The thread runs on after its last handle is closed, as on Windows; one
    // that has already finished is joined so that nothing is left behind.
    void OnClose() override {
        bool finished;
        {
            std::lock_guard<std::mutex> lock(mutex);
            finished = done;
        }
        if (!thread.joinable()) return;
        // The thread may hold the last reference and close its own handle. Joining itself is
        // impossible, so in that case it detaches.
        if (finished && thread.get_id() != std::this_thread::get_id())
            thread.join();
        else
            thread.detach();
    }
};

}  // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                    LPDWORD threadId) {
    // Only immediate start is supported: any creation flag (such as a suspended start) fails.
    if (!start || flags != 0) return nullptr;
    std::shared_ptr<ThreadObject> object;
    try {
        object = std::make_shared<ThreadObject>();
        // The id is set before the thread starts so that t_threadId inside the thread matches the
        // id reported to the caller.
        object->id = g_nextThreadId++;
        // The thread keeps its object alive, so closing the handle early is safe.
        object->thread = std::thread([object, start, parameter] {
            t_threadId = object->id;
            const DWORD code = start(parameter);
            {
                std::lock_guard<std::mutex> lock(object->mutex);
                object->exitCode = code;
                object->done = true;
            }
            // Notified after the lock is released. Waiters re-check done under the lock, so the
            // order cannot lose a wakeup.
            object->ended.notify_all();
        });
    } catch (const std::exception&) {
        // Both failed allocation and failed thread creation land here and give a null handle.
        return nullptr;
    }
    if (threadId) *threadId = object->id;
    return win32_internal::RegisterHandle(std::move(object));
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
    const auto object = win32_internal::FindHandleAs<ThreadObject>(thread);
    if (!object || !exitCode) return FALSE;
    // Until the routine returns, this reports STILL_ACTIVE.
    std::lock_guard<std::mutex> lock(object->mutex);
    *exitCode = object->exitCode;
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    // Only thread handles can be waited on. Any other handle, or an unknown one, gives
    // WAIT_FAILED.
    const auto object = win32_internal::FindHandleAs<ThreadObject>(handle);
    if (!object) return WAIT_FAILED;
    std::unique_lock<std::mutex> lock(object->mutex);
    const auto isDone = [&] { return object->done; };
    if (milliseconds == INFINITE) {
        // The predicate also covers a thread that finished before the wait began, as well as
        // spurious wakeups.
        object->ended.wait(lock, isDone);
        return WAIT_OBJECT_0;
    }
    return object->ended.wait_for(lock, std::chrono::milliseconds(milliseconds), isDone) ? WAIT_OBJECT_0
                                                                                         : WAIT_TIMEOUT;
}

DWORD GetCurrentThreadId() {
    // Threads not started by CreateThread, such as the main thread, get an id the first time they
    // ask.
    if (t_threadId == 0) t_threadId = g_nextThreadId++;
    return t_threadId;
}

// ---------------------------------------------------------------------------

namespace {

// The mutex is built in place inside the caller's CRITICAL_SECTION, so it must fit its storage and
// alignment.
static_assert(sizeof(std::recursive_mutex) <= sizeof(CRITICAL_SECTION::opaque));
static_assert(alignof(std::recursive_mutex) <= alignof(CRITICAL_SECTION));

// Marks a section between InitializeCriticalSection and DeleteCriticalSection. Any other value
// means the opaque storage holds no mutex.
constexpr uint32_t kLiveSection = 0x4C495645;

// A section used before it is initialised or after it is deleted would lock
// garbage; stop with a clear message instead.
std::recursive_mutex& MutexOf(LPCRITICAL_SECTION section) {
    if (!section || section->state != kLiveSection) {
        std::fputs("critical section used while not initialised\n", stderr);
        std::abort();
    }
    // std::launder is needed because the mutex was created by placement new and is reached through
    // a cast of the storage.
    return *std::launder(reinterpret_cast<std::recursive_mutex*>(section->opaque));
}

}  // namespace

// Recursive, so one thread may enter the same section several times. It must leave it as many
// times.
void InitializeCriticalSection(LPCRITICAL_SECTION section) {
    new (section->opaque) std::recursive_mutex;
    section->state = kLiveSection;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) { MutexOf(section).lock(); }

void LeaveCriticalSection(LPCRITICAL_SECTION section) { MutexOf(section).unlock(); }

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
    // Deleting a section that is not live does nothing, so a second delete is harmless.
    if (!section || section->state != kLiveSection) return;
    MutexOf(section).~recursive_mutex();
    section->state = 0;
}
