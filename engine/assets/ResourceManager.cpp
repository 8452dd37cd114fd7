/*
 * Keeps the asset store: a table of counted ResourceSets, owned Chara2D copies, a queue of load
 * tasks worked off by one loader thread, and the device, shader manager and render parameters.
 * Initialize takes the device and shader manager, sets up the render parameters, registers the
 * mesh shader and starts the loader; Finalize undoes all of it. PushLoadTask raises m_pendingCount
 * under m_queueLock and signals m_loaderState. The loader takes the lowest (parameter, name) task,
 * runs it and lowers the count. WaitForPendingLoads waits on the same condition until the count
 * reaches 0 or the loader has stopped, and then drops the loader context.
 */
#include "engine/assets/ResourceManager.h"

#include <chrono>
#include <exception>
#include <system_error>

#include "engine/assets/Chara2D.h"
#include "engine/assets/LoadTask.h"
#include "engine/assets/shaders/MeshShader.h"
#include "engine/assets/shaders/ShaderManager.h"
#include "engine/core/MessageLogManager.h"
#include "engine/core/MessageTable.h"
#include "platform/host/phase_timer.h"

namespace Quorvex {

namespace {

constexpr const wchar_t* kLoaderSource = L"ResourceManager";
constexpr const char* kMeshShaderName = "MeshDefaultShader";

void LogLoader(const wchar_t* text) { MessageLogManager::Instance().Log(LogLevel::Error, kLoaderSource, text); }

}  // namespace

// Pairs with the Release in the destructor: the set holds its resource for its whole life.
ResourceSet::ResourceSet(IUnknown* resource) : m_resource(resource) {
    if (m_resource) m_resource->AddRef();
}

ResourceSet::~ResourceSet() {
    if (m_resource) m_resource->Release();
}

// The render parameters get a reference here that only the destructor drops, so Finalize can clear
// them without losing them.
ResourceManager::ResourceManager() : m_renderParameter(new MeshUnit_CalcData()) { m_renderParameter->AddRef(); }

ResourceManager::~ResourceManager() {
    DebugPrint(L"ResourceManager::~ResourceManager()\r\n");
    // Runs before the release, because Finalize calls ClearManagers on the render parameters.
    Finalize();
    m_renderParameter->Release();
}

int ResourceManager::Initialize(IDirect3DDevice9* device, ShaderManager* shaderManager) {
    SetDevice(device);
    // AddRef before Release, so passing the manager that is already held never drops its count to
    // zero in between.
    if (shaderManager) shaderManager->AddRef();
    if (m_shaderManager) m_shaderManager->Release();
    m_shaderManager = shaderManager;
    // On -1 the device and shader manager stay held; Finalize or the destructor releases them.
    if (!m_device || !m_shaderManager || FAILED(m_renderParameter->Init(this, m_shaderManager))) return -1;

    MeshShader* shader = new MeshShader(m_renderParameter, m_shaderManager);
    shader->AddRef();
    if (shader->LoadShader() < 0) {
        // The reference taken above is dropped on both the failure path and the success path.
        shader->Release();
        return -1;
    }
    m_shaderManager->AddShader(shader);
    shader->Release();

    if (BeginThread_ResourceLoad() < 0) {
        // A loader that cannot start undoes everything Initialize set up.
        Finalize();
        return -1;
    }
    return 0;
}

void ResourceManager::Finalize() {
    // Stops the thread first, so no task runs while the queue, resources, device and shader
    // manager are released.
    StopLoaderThread();
    ReleaseQueuedTasks();
    if (m_shaderManager) m_shaderManager->RemoveShader(kMeshShaderName);
    ReleaseAllChara2D();
    ReleaseAllResources();
    SetLoadTaskFactory(nullptr);
    m_textureCache.Clear();
    SetDevice(nullptr);
    m_renderParameter->ClearManagers();
    if (ShaderManager* shaders = m_shaderManager) {
        // Cleared before Release, so the member never points at a released manager.
        m_shaderManager = nullptr;
        shaders->Release();
    }
}

// ---------------------------------------------------------------------------
// Resource table

int ResourceManager::SetResource(const char* id, IUnknown* resource) {
    // A null id is refused; an older entry under the id is deleted first, so its reference goes.
    if (!id) return -1;
    DeleteResource(id);
    ResourceSet* set = new ResourceSet(resource);
    // This reference is the table's; DeleteResource drops it.
    set->AddRef();
    m_resources[id] = set;
    DebugPrint(L"ResourceManager::SetResource : Resource \"%s\" 登録\r\n", id);
    return 0;
}

void ResourceManager::DeleteResource(const char* id) {
    if (!id) return;
    auto it = m_resources.find(id);
    if (it == m_resources.end()) return;
    ResourceSet* set = it->second;
    // The entry always goes with the table's one reference: an entry kept
    // after its reference was dropped would point at a set others own.
    const bool last = set->GetRefCount() < 2;
    if (last) DebugPrint(L"ResourceManager::DeleteResource : Resource \"%s\" 削除\r\n", id);
    m_resources.erase(it);
    set->Release();
    if (last) m_textureCache.ReleaseUnused();
}

void ResourceManager::ReleaseAllResources() {
    while (!m_resources.empty()) DeleteResource(std::string(m_resources.begin()->first).c_str());
    m_textureCache.ReleaseUnused();
}

ResourceSet* ResourceManager::GetResourceSet(const char* id) {
    if (!id) return nullptr;
    auto it = m_resources.find(id);
    return it == m_resources.end() ? nullptr : it->second;
}

IUnknown* ResourceManager::GetResource(const char* id) {
    ResourceSet* set = GetResourceSet(id);
    return set ? set->GetResource() : nullptr;
}

// ---------------------------------------------------------------------------
// Load tasks

int ResourceManager::PushLoadTask(ILoadTask* task, int) {
    // The lock argument is ignored; the queue lock is always taken.
    if (!task) return -1;
    {
        std::lock_guard<std::recursive_mutex> guard(m_queueLock);
        // Keyed by parameter, then name. A repeat returns 0 without taking a reference and without
        // raising the count.
        const int parameter = *task->GetParam();
        const char* name = task->GetName();
        auto& tasks = m_queue[parameter];
        if (tasks.find(name) != tasks.end()) return 0;  // queued already: runs once
        // The loader creates in it; dropped after the last loads.
        if (m_device) orv::d3d9::PrepareLoaderContext(m_device);
        tasks.emplace(name, task);
        task->AddRef();
        // Raised under the queue lock, before the signal, so a waiter never sees the task queued
        // but not counted.
        ++m_pendingCount;
    }
    // Signals outside the queue lock, keeping m_signalLock out of m_queueLock.
    SignalLoaderState();
    return 0;
}

int ResourceManager::WaitForPendingLoads() {
    std::unique_lock<std::mutex> lock(m_signalLock);
    // A loader that has left its loop runs nothing more: waiting on would
    // never end.
    m_loaderState.wait(lock, [this] { return m_pendingCount.load() <= 0 || !m_loader.running.load(); });
    const int left = m_pendingCount.load();
    lock.unlock();
    if (left <= 0) {
        // The loader context's driver state is freed for what follows the
        // loads; under the queue's lock, so no load is queued meanwhile.
        std::lock_guard<std::recursive_mutex> guard(m_queueLock);
        // Rechecks the count under the queue lock: a push after the wait raises it, and the
        // context then stays.
        if (m_device && m_pendingCount.load() == 0) orv::d3d9::DropLoaderContext(m_device);
        return 0;
    }
    // Tasks are left and no loader will run them, so the wait gives up with -1.
    LogLoader(FormatW(L"ロードスレッドが動いていない: %d 件のロードが残っている", left).c_str());
    return -1;
}

void ResourceManager::SignalLoaderState() {
    // Taking the lock orders the change before a waiter's test of it.
    { std::lock_guard<std::mutex> guard(m_signalLock); }
    m_loaderState.notify_all();
}

int ResourceManager::RequestLoad(const char* id) {
    if (!m_factory) return -1;
    ILoadTask* task = m_factory->GetTask(id);
    if (!task) return -2;
    const int pushed = PushLoadTask(task, 1);
    // The factory's reference goes here; PushLoadTask took its own when it queued the task.
    task->Release();
    return pushed < 0 ? -3 : 0;
}

void ResourceManager::SetLoadTaskFactory(ILoadTaskFactory* factory) {
    // AddRef before Release, so setting the same factory again keeps it alive.
    if (factory) factory->AddRef();
    ILoadTaskFactory* old = m_factory;
    m_factory = factory;
    if (old) old->Release();
}

ILoadTask* ResourceManager::TakeNextTask() {
    std::lock_guard<std::recursive_mutex> guard(m_queueLock);
    // Map order gives the lowest parameter, then the lowest name. Empty inner maps are erased on
    // the way.
    while (!m_queue.empty()) {
        auto first = m_queue.begin();
        if (first->second.empty()) {
            m_queue.erase(first);
            continue;
        }
        auto task = first->second.begin();
        ILoadTask* taken = task->second;
        first->second.erase(task);
        if (first->second.empty()) m_queue.erase(first);
        // The queue's reference moves to the caller; the pending count is lowered only after the
        // task runs.
        return taken;
    }
    return nullptr;
}

void ResourceManager::ReleaseQueuedTasks() {
    std::map<int, std::map<std::string, ILoadTask*>> queued;
    {
        std::lock_guard<std::recursive_mutex> guard(m_queueLock);
        // Swapped out under the lock, then released outside it. Each released task lowers the
        // count, and the signal wakes waiters on the new count.
        queued.swap(m_queue);
    }
    for (auto& [parameter, tasks] : queued)
        for (auto& [name, task] : tasks) {
            task->Release();
            --m_pendingCount;
        }
    SignalLoaderState();
}

// ---------------------------------------------------------------------------
// Loader thread

int ResourceManager::BeginThread_ResourceLoad() {
    // Returns 1 while the thread object is joinable, even when its loop has already ended.
    if (m_loader.thread.joinable()) return 1;
    m_loader.manager = this;
    m_loader.stop.store(0);
    try {
        try {
            // Set before the thread starts, so a waiter never sees a starting loader as stopped.
            m_loader.running.store(true);
            m_loader.thread = std::thread(&ResourceManager::LoaderThread, &m_loader);
        } catch (const std::system_error&) {
            m_loader.running.store(false);
            // A failed thread start becomes the message text thrown to the outer handler, which
            // logs it and returns -1.
            throw MessageTable::GetText(MessageId::LoaderThreadStartFailed);
        }
    } catch (const wchar_t* text) {
        MessageLogManager::Instance().Log(LogLevel::Error, L"ResourceManager::BeginThread_ResourceLoad", text);
        return -1;
    }
    return 0;
}

void ResourceManager::LoaderThread(LoaderRecord* record) {
    if (!record || !record->manager) {
        LogLoader(L"スレッドデータがない");
        return;
    }
    record->manager->RunLoader();
    // Cleared and then signalled, so WaitForPendingLoads stops waiting on a loader that has ended.
    record->running.store(false);
    record->manager->SignalLoaderState();
}

int ResourceManager::RunLoader() {
    IDirect3DDevice9* device = m_device;
    bool ownContext = false;
    int exitCode = 0;
    try {
        MessageTable::Log(MessageId::LoaderThreadStarted, kLoaderSource);
        Sleep(100);
        orv::MarkMoment(orv::Moment::LoaderAwake);
        while (m_loader.stop.load() == 0) {
            ILoadTask* task = TakeNextTask();
            // Textures and meshes are made in a context that shares the
            // device's objects; what a call creates is complete when it
            // returns. Held from the first task of a run of loads to its last.
            if (task && device && !ownContext) {
                // On failure ownContext stays false, so the next task tries again.
                ownContext = orv::d3d9::MakeLoaderContextCurrent(device);
                if (!ownContext) LogLoader(L"ロード用のコンテキストを作成できない");
            }
            if (!task) {
                // Idle while nothing is queued (the running task is this one).
                std::unique_lock<std::mutex> lock(m_signalLock);
                // The wait is bounded by pollMilliseconds, so stop is checked at least that often
                // even without a signal.
                m_loaderState.wait_for(lock, std::chrono::milliseconds(m_loader.pollMilliseconds),
                                       [this] { return m_loader.stop.load() != 0 || m_pendingCount.load() > 0; });
                continue;
            }
            // A task that throws counts as done: the rest of the queue runs
            // and the start-up's wait for the pending count still ends.
            try {
                task->Load();
            } catch (const wchar_t* text) {
                LogLoader(text ? text : L"");
            } catch (const std::exception& error) {
                LogLoader(Utf8ToWide(error.what()).c_str());
            } catch (...) {
                LogLoader(FormatW(L"ロードタスクで例外 \"%s\"", task->GetName()).c_str());
            }
            task->Release();
            Sleep(0);
            // Let go before the count says the loads are done, so the waiter
            // may drop it.
            if (ownContext && m_pendingCount.load() == 1) {
                orv::d3d9::ReleaseLoaderContext(device);
                ownContext = false;
            }
            // Only the drop to 0 is signalled; that is the state WaitForPendingLoads waits for.
            if (--m_pendingCount == 0) SignalLoaderState();
        }
    } catch (const wchar_t* text) {
        LogLoader(text ? text : L"");
        exitCode = -1;
    } catch (const std::exception& error) {
        LogLoader(Utf8ToWide(error.what()).c_str());
        exitCode = -1;
    } catch (...) {
        LogLoader(L"ロードスレッドで例外");
        exitCode = -1;
    }
    // Reached on both normal and error exits, so a context still held is always released.
    if (ownContext) orv::d3d9::ReleaseLoaderContext(device);
    // Resetting stop to 0 tells the stopper the loop has seen it.
    m_loader.stop.store(0);
    MessageTable::Log(MessageId::LoaderThreadEnded, kLoaderSource);
    return exitCode;
}

void ResourceManager::StopLoaderThread() {
    if (!m_loader.thread.joinable()) return;
    // The loader ends after the task it runs, awake at once if it is idle.
    if (m_loader.running.load() && m_loader.stop.load() == 0) {
        m_loader.stop.store(1);
        SignalLoaderState();
    }
    m_loader.thread.join();
    m_loader.stop.store(0);
}

// ---------------------------------------------------------------------------
// Device, cut-outs and render parameters

void ResourceManager::SetDevice(IDirect3DDevice9* device) {
    // AddRef before Release covers setting the same device again. The texture cache is cleared
    // only when the device really changes.
    if (device) device->AddRef();
    IDirect3DDevice9* old = m_device;
    m_device = device;
    if (old != device) m_textureCache.Clear();
    if (old) old->Release();
    // The caps are zeroed first, so a null device leaves them all zero.
    m_caps = D3DCAPS9{};
    if (m_device) m_device->GetDeviceCaps(&m_caps);
}

void ResourceManager::SetChara2D(const char* id, const Chara2D& chara) {
    if (!id) return;
    // A replaced cut-out's copy is deleted before the new copy is stored.
    ReleaseChara2D(id);
    m_chara2D[id] = new Chara2D(chara);
}

void ResourceManager::ReleaseChara2D(const char* id) {
    if (!id) return;
    auto it = m_chara2D.find(id);
    if (it == m_chara2D.end()) return;
    delete it->second;
    m_chara2D.erase(it);
}

Chara2D* ResourceManager::GetChara2D(const char* id) {
    if (!id) return nullptr;
    auto it = m_chara2D.find(id);
    return it == m_chara2D.end() ? nullptr : it->second;
}

void ResourceManager::ReleaseAllChara2D() {
    std::map<std::string, Chara2D*> held;
    // Swapped out first, so the map is already empty while the copies are deleted.
    held.swap(m_chara2D);
    for (auto& [id, chara] : held) delete chara;
}

INT_PTR ResourceManager::ReserveMatrices(int count) { return m_renderParameter->ReserveMatrices(count); }

void ResourceManager::SetProjectionMatrix(const D3DXMATRIX& projection) {
    m_renderParameter->SetProjectionMatrix(projection);
}

void ResourceManager::SetViewMatrix(const D3DXMATRIX& view) { m_renderParameter->SetViewMatrix(view); }

void ResourceManager::SetEyePosition(const D3DXVECTOR3& eye) { m_renderParameter->SetEyePosition(eye); }

}  // namespace Quorvex
