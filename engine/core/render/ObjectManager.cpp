/*
 * Runs the objects of the game each frame on a pool of job threads and draws its named render
 * groups in order of their keys. Update takes the queued removals, snapshots every object with a
 * reference, sorts the snapshot by update priority and deals it round-robin to the job records.
 * Record 0 has no thread of its own and runs its share on the calling thread while the other
 * records' threads run theirs. The threads sleep on m_jobWake until they are unparked with a
 * nonzero mode, and each slice reports its end on m_jobDone. Initialize must run before Update or
 * Render gives the threads any work; Shutdown stops the threads before it lets objects, stages and
 * device objects go.
 */
#include "engine/core/render/ObjectManager.h"

#include <algorithm>
#include <exception>
#include <system_error>

#include "engine/core/Environment.h"
#include "engine/core/MessageLogManager.h"
#include "engine/core/MessageTable.h"
#include "engine/core/render/RenderAssets.h"
#include "engine/core/render/RenderGroup.h"
#include "engine/core/render/RenderProfile.h"
#include "engine/core/render/RenderStage.h"

namespace Quorvex {

namespace {

const wchar_t kSource[] = L"ObjectManager";
const wchar_t kManagerInitializeSource[] = L"ObjectManager::Initialize";

constexpr int kDefaultGroupCount = 16;
constexpr int kDefaultVertexBytes = 1572768;  // 16383 quads of four 24-byte vertices
constexpr int kDefaultIndexBytes = 196596;    // 16383 quads of six 16-bit indices
constexpr int kDefaultCommandCapacity = 30720;

// Logs the text at Info level under the given source name.
void LogLine(const wchar_t* source, const std::wstring& text) {
    MessageLogManager::Instance().Log(LogLevel::Info, source, text.c_str());
}

// Logs the exception being handled: a thrown message text as it is, anything
// else by message 2.
void LogCurrentJobException(const wchar_t* source) {
    // Rethrows the exception being handled so its type picks the handler below; this is only valid
    // inside a catch block, because a bare throw with no active exception ends the program.
    try {
        throw;
    } catch (const wchar_t* text) {
        MessageLogManager::Instance().Log(LogLevel::Error, source, text);
    } catch (const std::exception& e) {
        MessageLogManager::Instance().Log(LogLevel::Error, source, Utf8ToWide(e.what()).c_str());
    } catch (...) {
        MessageTable::Log(MessageId::InitializeFailed, source);
    }
}

// Inverse of m, or the identity when m is singular.
void InverseOrIdentity(D3DXMATRIX* out, const D3DXMATRIX& m) {
    if (!D3DXMatrixInverse(out, nullptr, &m)) D3DXMatrixIdentity(out);
}

}  // namespace

// Blends this frame's sum into the running average half and half (average 10 with a sum of 20
// gives 15), keeps the largest sum seen and clears the sum for the next frame.
void JobRecord::LengthFigure::Age() {
    average = (static_cast<float>(sum) + average) * 0.5f;
    if (sum > maximum) maximum = sum;
    sum = 0;
}

// A negative field means "use the default". A negative job count takes jobThreadCnt, or 1 when
// that is not positive; the default vertex and index bytes are split across the records, so 4
// records get 393192 vertex bytes each.
ObjectManager::InitParam ObjectManager::DefaultParam(const InitParam& given, int jobThreadCnt) {
    InitParam p = given;
    if (p.groupCount < 0) p.groupCount = kDefaultGroupCount;
    if (p.jobCount < 0) p.jobCount = jobThreadCnt > 0 ? jobThreadCnt : 1;
    // A given job count of 0 becomes 1 here, so the divisions below never divide by zero.
    if (p.jobCount <= 0) p.jobCount = 1;
    if (p.vertexBytes < 0) p.vertexBytes = kDefaultVertexBytes / p.jobCount;
    if (p.indexBytes < 0) p.indexBytes = kDefaultIndexBytes / p.jobCount;
    if (p.commandCapacity < 0) p.commandCapacity = kDefaultCommandCapacity;
    return p;
}

// Every matrix starts as the identity, so readers see a usable matrix even before Initialize sets
// the camera.
ObjectManager::ObjectManager() {
    FormatDebugMessage("ObjectManager::ObjectManager() (addr:%d)\r\n", this);
    D3DXMatrixIdentity(&m_cameraMatrix);
    D3DXMatrixIdentity(&m_inverseCameraMatrix);
    D3DXMatrixIdentity(&m_billboardMatrix);
    D3DXMatrixIdentity(&m_projectionMatrix);
    D3DXMatrixIdentity(&m_screenMatrix);
    D3DXMatrixIdentity(&m_viewProjection);
    D3DXMatrixIdentity(&m_inverseViewProjection);
    D3DXMatrixIdentity(&m_screenProduct);
    D3DXMatrixIdentity(&m_inverseScreenProduct);
}

ObjectManager::~ObjectManager() {
    FormatDebugMessage("ObjectManager::~ObjectManager() (addr:%d)\r\n", this);
    // Shutdown may already have run after a failed Initialize; by then the job records, object
    // sets and registries are empty, so that part of the work is not repeated.
    Shutdown();
}

// ---------------------------------------------------------------------------
// Set-up and teardown

int ObjectManager::Initialize(const InitParam& given) {
    try {
        // Passes 0 as the thread count, so a negative job count here gives a single record, run
        // only on the calling thread.
        const InitParam p = DefaultParam(given, 0);
        if (p.device) {
            m_device = p.device;
            m_device->AddRef();
        }
        m_inputManager = p.inputManager;
        m_groupCount = p.groupCount;
        {
            std::lock_guard<std::mutex> lock(m_setLock);
            m_groups.assign(static_cast<size_t>(m_groupCount), ObjectGroup());
        }

        // The command lists are capped at CalcVertexSet::MaxVertexBytes; the index bytes are not
        // capped.
        const int vertexBytes = std::min(p.vertexBytes, CalcVertexSet::MaxVertexBytes);
        // Every record exists before any thread starts; the records sit behind unique_ptr, so the
        // address handed to each thread stays fixed while the vector grows.
        for (int i = 0; i < p.jobCount; ++i) {
            m_jobs.push_back(std::make_unique<JobRecord>());
            m_jobView.push_back(m_jobs.back().get());
        }
        // A failed start throws text, which the handler below logs before calling Shutdown, and
        // Shutdown joins the threads that did start.
        for (int i = 0; i < p.jobCount; ++i)
            if (StartJobThread(i, vertexBytes, p.indexBytes, p.commandCapacity) < 0)
                throw MessageTable::GetText(MessageId::JobThreadStartFailed);

        m_resourceManager = p.resourceManager;
        if (m_resourceManager) RenderAssets::AddRef(m_resourceManager);
        m_shaderManager = p.shaderManager;
        if (m_shaderManager) RenderAssets::AddRef(m_shaderManager);
        m_groupsByName.clear();

        // Without a device no buffers, declaration or sprite shaders are created.
        if (m_device) CreateDeviceObjects(p);

        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        SetViewMatrix(identity);
        // The default camera sits at the origin looking down +z with y up; the projection is 60
        // degrees high, near plane 1 and far plane 10000.
        SetCamera(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(0, 1, 0));
        const float aspect = g_pEnvironment ? g_pEnvironment->GetAspect() : 16.0f / 9.0f;
        D3DXMATRIX projection;
        D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 3.0f, aspect, 1.0f, 10000.0f);
        SetProjectionMatrix(projection);
        if (m_device) {
            D3DVIEWPORT9 viewport{};
            // The viewport is taken from the device only when it reports one; otherwise the screen
            // matrix keeps its identity.
            if (SUCCEEDED(m_device->GetViewport(&viewport))) SetViewport(viewport);
        }
        // Setting the view, projection and viewport does not rebuild the combined products, so
        // they are rebuilt once here, after all three.
        UpdateMatrices();
        return 0;
    } catch (const wchar_t* text) {
        MessageLogManager::Instance().Log(LogLevel::Error, kManagerInitializeSource, text);
        Shutdown();
        return -1;
    } catch (...) {
        MessageTable::Log(MessageId::InitializeFailed, kManagerInitializeSource);
        Shutdown();
        return -2;
    }
}

void ObjectManager::CreateDeviceObjects(const InitParam& p) {
    // Each failed step throws a message text, which Initialize catches; Shutdown then releases
    // whatever was created before it.
    if (FAILED(m_device->GetDeviceCaps(&m_caps))) throw MessageTable::GetText(MessageId::DeviceCapsFailed);

    const UINT vertexBytes = static_cast<UINT>(std::min(p.vertexBytes, CalcVertexSet::MaxVertexBytes));
    // Position, diffuse colour and one texture pair give 24 bytes per vertex, the size assumed by
    // the default vertex bytes.
    if (FAILED(m_device->CreateVertexBuffer(vertexBytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                            D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, D3DPOOL_DEFAULT,
                                            &m_vertexSet.vertexBuffer, nullptr)))
        throw MessageTable::GetText(MessageId::VertexBufferFailed);
    m_vertexSet.vertexBufferBytes = vertexBytes;

    if (FAILED(m_device->CreateIndexBuffer(static_cast<UINT>(p.indexBytes), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                           D3DFMT_INDEX16, D3DPOOL_DEFAULT, &m_vertexSet.indexBuffer, nullptr)))
        throw MessageTable::GetText(MessageId::IndexBufferFailed);
    m_vertexSet.indexBufferBytes = static_cast<UINT>(p.indexBytes);

    // Offsets 0, 12 and 16 match a float3 position (12 bytes), a 4-byte colour and a float2
    // texture pair: a 24-byte stride.
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {0, 16, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END()};
    if (FAILED(m_device->CreateVertexDeclaration(elements, &m_vertexSet.declaration)))
        throw MessageTable::GetText(MessageId::VertexDeclarationFailed);

    if (m_shaderManager) RenderAssets::CreateSpriteShaders(m_shaderManager, m_resourceManager);
}

void ObjectManager::Shutdown() {
    // Statistics are printed only when job records exist, so a second Shutdown stays silent.
    if (!m_jobs.empty()) PrintThreadStatistics();
    m_passMark.store(0x80000000u);

    // Threads stop first: their update lists point at objects whose references ReleaseUpdateList
    // drops next. StopJobThread skips record 0, which has no thread.
    for (int i = 0; i < static_cast<int>(m_jobs.size()); ++i) StopJobThread(i);
    m_jobs.clear();
    m_jobView.clear();

    ReleaseUpdateList();
    {
        std::lock_guard<std::mutex> lock(m_setLock);
        for (ObjectGroup& group : m_groups) {
            // The stamp changes so that a group iterator already handed out re-seeks by serial
            // instead of stepping a stale position.
            if (!group.members.empty()) ++group.stamp;
            group.members.clear();
        }
        m_pending.clear();
    }
    // One object at a time: SubObject takes m_setLock itself, and the release it does must run
    // outside that lock. Each call removes the object from m_objects, so the loop ends.
    for (;;) {
        Object* object = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_setLock);
            if (m_objects.empty()) break;
            object = *m_objects.begin();
        }
        SubObject(object);
    }
    // Stages that outlive the manager must not reach back into it.
    for (auto& entry : m_groupsByName) entry.second.item->DetachManager();
    for (auto& entry : m_stages) entry.second.item->DetachManager();
    // Each SubRenderGroup call drops one use; a name leaves the registry at its last use, so the
    // loop ends once every use is gone.
    while (!m_groupsByName.empty()) {
        const std::string name = m_groupsByName.begin()->first;
        SubRenderGroup(name.c_str());
    }
    while (!m_stages.empty()) {
        const std::string name = m_stages.begin()->first;
        // Statistics are printed once per stage; the inner loop then drops uses until
        // SubRenderStage answers 1 (last use gone) or -1.
        m_stages.begin()->second.item->PrintStatistics();
        while (SubRenderStage(name.c_str()) == 0) {
        }
    }
    m_currentStage = nullptr;

    if (m_shaderManager) {
        RenderAssets::Release(m_shaderManager);
        m_shaderManager = nullptr;
    }
    if (m_resourceManager) {
        RenderAssets::Release(m_resourceManager);
        m_resourceManager = nullptr;
    }
    SAFE_RELEASE(m_vertexSet.vertexBuffer);
    SAFE_RELEASE(m_vertexSet.indexBuffer);
    SAFE_RELEASE(m_vertexSet.declaration);
    m_vertexSet = IObjectManager::VertexSet();
    m_inputManager = nullptr;
    SAFE_RELEASE(m_device);
    std::lock_guard<std::mutex> lock(m_setLock);
    // The body-owner map holds no references, so clearing it releases nothing.
    m_bodyOwners.clear();
}

// ---------------------------------------------------------------------------
// Job threads

int ObjectManager::StartJobThread(int index, int vertexBytes, int indexBytes, int commandCapacity) {
    // An index out of range answers -1; a thread that is already running answers 1 and its record
    // is left as it is.
    if (index < 0 || index >= static_cast<int>(m_jobs.size())) return -1;
    JobRecord& record = *m_jobs[index];
    if (index > 0 && record.thread.joinable()) return 1;
    try {
        record.owner = this;
        record.index = index;
        record.stop = false;
        record.mode = JobRecord::ModeIdle;
        record.parked = true;
        record.updateCount = 0;
        record.renderCount = 0;
        record.currentPriority.store(0);
        record.commands.owner = this;
        // Record 0 gets its command list here as well, though no thread is started for it: the
        // calling thread runs its slices.
        record.commands.Allocate(vertexBytes, indexBytes, commandCapacity);
        if (index > 0) record.thread = std::thread(Thread_JobProccess, static_cast<LPVOID>(&record));
        return 0;
    } catch (...) {
        MessageTable::Log(MessageId::ThreadStartFailed, kSource);
        return -1;
    }
}

int ObjectManager::StopJobThread(int index) {
    // Record 0 and indices out of range have no thread to stop and answer 0.
    if (index <= 0 || index >= static_cast<int>(m_jobs.size())) return 0;
    JobRecord& record = *m_jobs[index];
    if (!record.thread.joinable()) return 0;
    try {
        {
            // stop is set under m_jobLock so the wait predicate in RunJobThread cannot miss it
            // between its check and its sleep.
            std::lock_guard<std::mutex> lock(m_jobLock);
            record.stop = true;
        }
        m_jobWake.notify_all();
        // The thread logs its end before it leaves; the record stays valid
        // until it has.
        record.thread.join();
        // The fields go back to their start values so StartJobThread can start the record again.
        record.stop = false;
        record.mode = JobRecord::ModeIdle;
        record.parked = true;
    } catch (...) {
    }
    return 0;
}

DWORD WINAPI Thread_JobProccess(LPVOID parameter) {
    JobRecord* record = static_cast<JobRecord*>(parameter);
    static const wchar_t source[] = L"Thread_JobProccess";
    DWORD exitCode = 0;
    try {
        // A record without an owner ends the thread at once through the text handler, with exit
        // code -1.
        if (!record || !record->owner) throw MessageTable::GetText(MessageId::ThreadDataMissing);
        MessageTable::Log(MessageId::JobThreadStarted, source);
        record->owner->RunJobThread(record);
    } catch (const wchar_t* text) {
        if (record) MessageLogManager::Instance().Log(LogLevel::Error, source, text);
        exitCode = static_cast<DWORD>(-1);
    } catch (...) {
        if (record) LogCurrentJobException(source);
        exitCode = static_cast<DWORD>(-1);
    }
    if (record) {
        MessageTable::Log(MessageId::JobThreadEnded, source);
        DebugPrint(L"Thread %d : %s\r\n", record->index, MessageTable::GetText(MessageId::JobThreadEnded));
    }
    return exitCode;
}

void ObjectManager::RunJobThread(JobRecord* record) {
    std::unique_lock<std::mutex> lock(m_jobLock);
    for (;;) {
        // Sleeps until stop is set, or until the record is unparked with a nonzero mode; stop is
        // checked first so a stopping thread never starts a slice.
        m_jobWake.wait(lock, [record] { return record->stop || (!record->parked && record->mode != 0); });
        if (record->stop) return;
        const int mode = record->mode;
        // The lock is released while the slice runs, so the other threads and EndSlice can take
        // it.
        lock.unlock();
        if (mode == JobRecord::ModeUpdate)
            RunUpdateSlice(record, m_timeStep);
        else if (mode == JobRecord::ModeRender)
            RunRenderSlice(record);
        else
            EndSlice(record);
        lock.lock();
    }
}

// The mode goes back to ModeIdle under m_jobLock, then every waiter on m_jobDone checks again
// whether all records are idle.
void ObjectManager::EndSlice(JobRecord* record) {
    {
        std::lock_guard<std::mutex> lock(m_jobLock);
        record->mode = JobRecord::ModeIdle;
    }
    m_jobDone.notify_all();
}

void ObjectManager::RunUpdateSlice(JobRecord* record, float timeStep) {
    // The sum gathers this record's list length for the Age call at the end of Update.
    record->updateLength.sum += record->updateCount;
    for (int i = 0; i < record->updateCount; ++i) {
        Object* object = record->updateList[i];
        // One failing object must neither stop the others nor leave the pass
        // waiting for this record. It is kept: a bad object in play is better
        // lost in one frame than the whole game ended, and its error is logged
        // once rather than sixty times a second.
        try {
            // The priority of the object being updated is published with relaxed order for readers
            // of the record, and is reset to 0 once the slice ends.
            record->currentPriority.store(object->GetUpdatePriority(), std::memory_order_relaxed);
            object->Update(timeStep);
        } catch (...) {
            if (object->NoteFirstFailure(Object::FailedUpdate)) LogCurrentJobException(L"Thread_JobProccess");
        }
    }
    record->currentPriority.store(0, std::memory_order_relaxed);
    EndSlice(record);
}

// Each object writes into this record's own command list, so threads rendering at the same time
// never share a list.
void ObjectManager::RunRenderSlice(JobRecord* record) {
    record->renderLength.sum += record->renderCount;
    for (int i = 0; i < record->renderCount; ++i) {
        RenderObject* object = record->renderList[i];
        try {
            object->Render(&record->commands);
        } catch (...) {
            // NoteFirstFailure lets only an object's first render failure be logged, as with
            // updates.
            if (object->NoteFirstFailure(Object::FailedRender)) LogCurrentJobException(L"Thread_JobProccess");
        }
    }
    EndSlice(record);
}

JobRecord* ObjectManager::GetJobRecord(int index) const {
    if (index < 0 || index >= static_cast<int>(m_jobs.size())) return nullptr;
    return m_jobs[index].get();
}

// Only unparking wakes the threads; parking just stops them from starting a new slice.
void ObjectManager::SetJobsParked(bool parked) {
    {
        std::lock_guard<std::mutex> lock(m_jobLock);
        for (auto& record : m_jobs) record->parked = parked;
    }
    if (!parked) m_jobWake.notify_all();
}

// Record 0 is set too; its slice runs on the calling thread, and EndSlice returns it to idle,
// which WaitJobs also waits for.
void ObjectManager::SetJobsMode(int mode) {
    std::lock_guard<std::mutex> lock(m_jobLock);
    for (auto& record : m_jobs) record->mode = mode;
}

// Returns once every record, record 0 included, has gone back to ModeIdle through EndSlice.
void ObjectManager::WaitJobs() {
    std::unique_lock<std::mutex> lock(m_jobLock);
    m_jobDone.wait(lock, [this] {
        for (auto& record : m_jobs)
            if (record->mode != JobRecord::ModeIdle) return false;
        return true;
    });
}

// Runs before each stage: every record's render count and command list start empty, and each list
// gets the batch effects and declaration found in the shader manager, or null without one.
void ObjectManager::ResetCommandLists() {
    IShader* spriteEffect = nullptr;
    IShader* sprite2DEffect = nullptr;
    IShader* meshEffect = nullptr;
    IDirect3DVertexDeclaration9* sprite2DDeclaration = nullptr;
    if (m_shaderManager)
        RenderAssets::FindBatchEffects(m_shaderManager, &spriteEffect, &sprite2DEffect, &meshEffect,
                                       &sprite2DDeclaration);
    for (auto& record : m_jobs) {
        record->renderCount = 0;
        CalcVertexSet& list = record->commands;
        list.Reset();
        list.spriteEffect = spriteEffect;
        list.sprite2DEffect = sprite2DEffect;
        list.meshEffect = meshEffect;
        list.sprite2DDeclaration = sprite2DDeclaration;
    }
}

// ---------------------------------------------------------------------------
// Frame

void ObjectManager::HandMatricesToResources() {
    // The resource manager gets the current projection, view and eye on each Update and Render.
    if (m_resourceManager)
        RenderAssets::SetCameraParameters(m_resourceManager, m_projectionMatrix, m_cameraMatrix, m_camera.eye);
}

// Drops the references the last Update took on its snapshot.
void ObjectManager::ReleaseUpdateList() {
    for (int i = 0; i < m_updateCount; ++i) m_updateList[i]->Release();
    m_updateCount = 0;
}

int ObjectManager::Update(float timeStep) {
    m_timeStep = timeStep;

    // The removals are taken in one swap, so a RequestSubObject made while they are processed
    // waits for the next Update.
    ObjectSet<Object> pending;
    {
        std::lock_guard<std::mutex> lock(m_setLock);
        pending.swap(m_pending);
    }
    for (Object* object : pending) SubObject(object);

    HandMatricesToResources();

    {
        std::lock_guard<std::recursive_mutex> updateLock(m_updateLock);
        ReleaseUpdateList();
        {
            std::lock_guard<std::mutex> lock(m_setLock);
            // The snapshot list only grows; m_updateCount marks how much of it is in use. Each
            // reference keeps an object alive through the frame even if it leaves the manager.
            if (m_updateList.size() < m_objects.size()) m_updateList.resize(m_objects.size());
            for (Object* object : m_objects) {
                object->AddRef();
                m_updateList[m_updateCount++] = object;
            }
        }
        // Stages are reset only while rendering is enabled.
        if (m_renderEnable)
            for (auto& entry : m_stages) entry.second.item->Reset();
    }

    // Ascending update priority; equal keys keep the set's creation order.
    // Each key is read once.
    m_sortScratch.resize(static_cast<size_t>(m_updateCount));
    for (int i = 0; i < m_updateCount; ++i)
        m_sortScratch[i] = {m_updateList[i]->GetUpdatePriority(), m_updateList[i]};
    std::stable_sort(m_sortScratch.begin(), m_sortScratch.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (int i = 0; i < m_updateCount; ++i) m_updateList[i] = m_sortScratch[i].second;

    // Round-robin: each record gets a share of every priority band.
    const int jobs = static_cast<int>(m_jobs.size());
    if (jobs > 0) {
        // Rounds up: 10 objects over 4 records gives a share of 3, and dealing index i to record i
        // % 4 fills the records with 3, 3, 2 and 2 objects.
        const int share = m_updateCount / jobs + (m_updateCount % jobs ? 1 : 0);
        for (auto& record : m_jobs) {
            if (static_cast<int>(record->updateList.size()) < share) record->updateList.resize(share);
            record->updateCount = 0;
        }
        for (int i = 0; i < m_updateCount; ++i) {
            JobRecord& record = *m_jobs[i % jobs];
            record.updateList[record.updateCount++] = m_updateList[i];
        }

        // The pass starts by clearing the mark that Shutdown sets.
        m_passMark.store(0);
        // The mode is set while the threads are still parked, so a spurious wakeup cannot start a
        // slice before every list is dealt; unparking then wakes them all.
        SetJobsMode(JobRecord::ModeUpdate);
        SetJobsParked(false);
        RunUpdateSlice(m_jobs[0].get(), timeStep);
        WaitJobs();
        // Parking again keeps the threads asleep while the next pass's lists are dealt.
        SetJobsParked(true);
    } else {
        // With no job records, before Initialize, no object is updated, but PostUpdate still runs
        // below.
        m_passMark.store(0);
    }

    // PostUpdate runs on the calling thread after every slice has ended, in priority order.
    for (int i = 0; i < m_updateCount; ++i) m_updateList[i]->PostUpdate();

    for (auto& record : m_jobs) record->updateLength.Age();
    return 0;
}

int ObjectManager::BeginStage(RenderStage* stage) {
    // A null stage answers -1; otherwise the command lists are emptied before the stage executes.
    if (!stage) return -1;
    ResetCommandLists();
    m_currentStage = stage;
    stage->Execute();
    return 0;
}

int ObjectManager::Render() {
    // Answers 1 without drawing while rendering is disabled.
    if (!m_renderEnable) return 1;
    HandMatricesToResources();

    // Ascending order key; equal keys keep name order. A group's Draw may let
    // a group go, so each is held for the pass.
    m_drawOrder.clear();
    for (auto& entry : m_groupsByName) {
        entry.second.item->AddRef();
        m_drawOrder.push_back(entry.second.item);
    }
    std::vector<std::pair<int, RenderGroup*>> keyed;
    keyed.reserve(m_drawOrder.size());
    // Each group's key is read once, before the sort.
    for (RenderGroup* group : m_drawOrder) keyed.emplace_back(group->GetOrderKey(), group);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    RenderProfile* profile = GetRenderProfile();
    for (auto& entry : keyed) {
        if (profile) profile->BeforeGroup(*entry.second);
        entry.second->Draw();
        if (profile) profile->AfterGroup(*entry.second);
    }
    for (RenderGroup* group : m_drawOrder) group->Release();
    m_drawOrder.clear();

    // Ages the render lengths gathered by the render slices since the last call.
    for (auto& record : m_jobs) record->renderLength.Age();
    return 0;
}

// ---------------------------------------------------------------------------
// Objects, groups, bodies

int ObjectManager::AddObject(Object* object) {
    if (!object) return -1;
    {
        std::lock_guard<std::mutex> lock(m_setLock);
        // A duplicate answers 1 and takes no second reference; SetManager then runs outside the
        // lock.
        if (!m_objects.insert(object).second) return 1;
        object->AddRef();
    }
    object->SetManager(this);
    return 0;
}

int ObjectManager::SubObject(Object* object) {
    {
        std::lock_guard<std::mutex> lock(m_setLock);
        // A queued removal of an object that leaves now must not outlive it.
        m_pending.erase(object);
        // An object that is not held answers 1 and keeps its reference and manager.
        if (m_objects.erase(object) == 0) return 1;
    }
    object->SetManager(nullptr);
    object->Release();
    return 0;
}

// The removal is deferred to the start of the next Update; no reference is taken, and SubObject
// drops the entry if the object leaves first.
void ObjectManager::RequestSubObject(Object* object) {
    std::lock_guard<std::mutex> lock(m_setLock);
    m_pending.insert(object);
}

void ObjectManager::CancelSubObject(Object* object) {
    std::lock_guard<std::mutex> lock(m_setLock);
    m_pending.erase(object);
}

int ObjectManager::GetObjectCount() const {
    std::lock_guard<std::mutex> lock(m_setLock);
    return static_cast<int>(m_objects.size());
}

bool ObjectManager::HasObject(Object* object) const {
    std::lock_guard<std::mutex> lock(m_setLock);
    return m_objects.count(object) != 0;
}

void ObjectManager::SetObjectGroup(Object* object, int index, bool on) {
    std::lock_guard<std::mutex> lock(m_setLock);
    // An index out of range is ignored. Membership takes no reference, and the stamp changes only
    // when a member was actually added or removed.
    if (index < 0 || index >= static_cast<int>(m_groups.size())) return;
    ObjectGroup& group = m_groups[index];
    const bool changed = on ? group.members.insert(object).second : group.members.erase(object) != 0;
    if (changed) ++group.stamp;
}

// An empty or unknown group answers null and clears the iterator's object, so GetNextInGroup
// answers null as well.
Object* ObjectManager::GetFirstInGroup(int index, GroupIterator* iterator) {
    std::lock_guard<std::mutex> lock(m_setLock);
    if (index < 0 || index >= static_cast<int>(m_groups.size()) || m_groups[index].members.empty()) {
        if (iterator) iterator->object = nullptr;
        return nullptr;
    }
    const ObjectGroup& group = m_groups[index];
    Object* first = *group.members.begin();
    if (iterator) {
        iterator->stamp = group.stamp;
        iterator->index = index;
        iterator->object = first;
        iterator->serial = first->GetCreationSerial();
        iterator->position = group.members.begin();
    }
    return first;
}

Object* ObjectManager::GetNextInGroup(GroupIterator* iterator) {
    if (!iterator || !iterator->object) return nullptr;
    std::lock_guard<std::mutex> lock(m_setLock);
    if (iterator->index < 0 || iterator->index >= static_cast<int>(m_groups.size())) return nullptr;
    const ObjectGroup& group = m_groups[iterator->index];
    ObjectSet<Object>::const_iterator next;
    // The upper_bound by serial relies on the group's set being ordered by creation serial: with
    // serials 3, 7 and 9 and the iterator on 7, removing 7 changes the stamp and the search goes
    // on at 9.
    if (group.stamp != iterator->stamp) {
        // The set changed since the iterator was filled: its stored position
        // may be gone, and so may its object: continue after its serial.
        next = group.members.upper_bound(iterator->serial);
        iterator->stamp = group.stamp;
    } else {
        next = std::next(iterator->position);
    }
    if (next == group.members.end()) {
        iterator->object = nullptr;
        return nullptr;
    }
    iterator->position = next;
    iterator->object = *next;
    iterator->serial = (*next)->GetCreationSerial();
    return *next;
}

// Owners are stored as raw pointers without references; a missing key answers null.
Object* ObjectManager::FindBodyOwner(const void* key) const {
    std::lock_guard<std::mutex> lock(m_setLock);
    auto it = m_bodyOwners.find(key);
    return it == m_bodyOwners.end() ? nullptr : it->second;
}

void ObjectManager::SetBodyOwner(const void* key, Object* object) {
    std::lock_guard<std::mutex> lock(m_setLock);
    m_bodyOwners.erase(key);
    // A null object only removes the key's owner.
    if (object) m_bodyOwners[key] = object;
}

// ---------------------------------------------------------------------------
// Stages and groups

template <class T>
int ObjectManager::AddRegistered(Registry<T>& registry, T* item) {
    if (!item) return -1;
    // A name already registered gains a use and a reference on the stored item, and answers 1; the
    // item passed in is neither stored nor referenced.
    auto it = registry.find(item->GetName());
    if (it != registry.end()) {
        it->second.item->AddRef();
        ++it->second.useCount;
        return 1;
    }
    item->AddRef();
    registry[item->GetName()] = Registered<T>{1, item};
    return 0;
}

// Every use holds one reference, so each removal of a use releases one.
template <class T>
int ObjectManager::SubRegistered(Registry<T>& registry, const char* name) {
    // A null name is looked up as the empty name. Answers -1 for an unknown name, 1 when this
    // removal drops the last use and removes the entry, otherwise 0.
    auto it = registry.find(name ? name : "");
    if (it == registry.end()) return -1;
    T* item = it->second.item;
    const bool last = --it->second.useCount <= 0;
    if (last) registry.erase(it);
    item->Release();
    return last ? 1 : 0;
}

int ObjectManager::AddRenderStage(RenderStage* stage) { return AddRegistered(m_stages, stage); }

int ObjectManager::SubRenderStage(const char* name) {
    auto it = m_stages.find(name ? name : "");
    // The current stage is cleared only when this removal drops its last use.
    if (it != m_stages.end() && it->second.useCount <= 1 && m_currentStage == it->second.item)
        m_currentStage = nullptr;
    return SubRegistered(m_stages, name);
}

int ObjectManager::AddRenderGroup(RenderGroup* group) { return AddRegistered(m_groupsByName, group); }

int ObjectManager::SubRenderGroup(const char* name) { return SubRegistered(m_groupsByName, name); }

// Answers the registered group without taking a reference; null for an unknown name.
RenderGroup* ObjectManager::GetRenderGroup(const char* name) const {
    auto it = m_groupsByName.find(name ? name : "");
    return it == m_groupsByName.end() ? nullptr : it->second.item;
}

RenderStage* ObjectManager::GetRenderStage(const char* name) const {
    auto it = m_stages.find(name ? name : "");
    return it == m_stages.end() ? nullptr : it->second.item;
}

// ---------------------------------------------------------------------------
// Camera and matrices

void ObjectManager::SetViewMatrix(const D3DXMATRIX& matrix) {
    m_cameraMatrix = matrix;
    InverseOrIdentity(&m_inverseCameraMatrix, m_cameraMatrix);
    // The inverse view without its translation is the camera's rotation alone, which turns
    // screen-facing sprites.
    m_billboardMatrix = m_inverseCameraMatrix;
    m_billboardMatrix._41 = m_billboardMatrix._42 = m_billboardMatrix._43 = 0.0f;
}

void ObjectManager::SetCamera(const CameraRecord& camera) {
    m_camera = camera;
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &camera.eye, &camera.at, &camera.up);
    SetViewMatrix(view);
}

void ObjectManager::SetCamera(const D3DXVECTOR3& eye, const D3DXVECTOR3& at, const D3DXVECTOR3& up) {
    SetCamera(CameraRecord{eye, at, up});
}

// Maps x and y from -1..1 to pixels with y flipped: on a 1280x720 viewport x = -1 gives 0 and x =
// 1 gives 1280, while y = 1 gives 0. The halves use integer division, so an odd width of 1281
// gives 640.
const D3DXMATRIX& ObjectManager::SetViewport(const D3DVIEWPORT9& viewport) {
    m_viewport = viewport;
    const float w = static_cast<float>(viewport.Width / 2);
    const float h = static_cast<float>(viewport.Height / 2);
    const float depth = viewport.MaxZ - viewport.MinZ;
    // z becomes c*z - c*MinZ with c = MaxZ/(MaxZ-MinZ); a 0..1 range leaves z unchanged, and an
    // empty depth range makes c 0.
    const float c = depth != 0.0f ? viewport.MaxZ / depth : 0.0f;
    m_screenMatrix = D3DXMATRIX(w, 0, 0, 0, 0, -h, 0, 0, 0, 0, c, 0, w, h, -c * viewport.MinZ, 1);
    // A zero width or height gives an inverse of 0 instead of a division by zero.
    m_invViewportWidth = viewport.Width ? 1.0f / static_cast<float>(viewport.Width) : 0.0f;
    m_invViewportHeight = viewport.Height ? 1.0f / static_cast<float>(viewport.Height) : 0.0f;
    return m_screenMatrix;
}

void ObjectManager::UpdateMatrices() {
    // D3DX multiplies row vectors, so the view applies first, then the projection and then the
    // screen matrix; a singular product gets the identity as its inverse.
    D3DXMatrixMultiply(&m_viewProjection, &m_cameraMatrix, &m_projectionMatrix);
    D3DXMatrixMultiply(&m_screenProduct, &m_viewProjection, &m_screenMatrix);
    InverseOrIdentity(&m_inverseViewProjection, m_viewProjection);
    InverseOrIdentity(&m_inverseScreenProduct, m_screenProduct);
}

// ---------------------------------------------------------------------------
// Statistics

void ObjectManager::PrintThreadStatistics() {
    LogLine(kSource, L"Thread SystemInformation");
    for (auto& record : m_jobs) {
        LogLine(kSource, FormatW(L"Thread %d", record->index));
        LogLine(kSource, FormatW(L"RenderObjectListLength Ave %.2f / Max %d", record->renderLength.average,
                                 record->renderLength.maximum));
        LogLine(kSource, FormatW(L"UpdateObjectListLength Ave %.2f / Max %d", record->updateLength.average,
                                 record->updateLength.maximum));
    }
}

void ObjectManager::PrintSystemInfo() {
    // The object count is sampled every call, but the smoothed step and shown count refresh only
    // after more than 0.5 s of summed steps, at 1/60 s roughly every thirty frames.
    m_sampledCount = GetObjectCount();
    m_accumulatedTime += m_timeStep;
    if (m_accumulatedTime > 0.5f) {
        m_accumulatedTime = 0.0f;
        m_smoothedTimeStep = (m_timeStep + m_smoothedTimeStep) * 0.5f;
        m_shownCount = m_sampledCount;
    }
    if (g_pEnvironment) {
        g_pEnvironment->AppendInfoText(FormatW(L"#### ObjectManager %.3f #### ", m_smoothedTimeStep).c_str());
        g_pEnvironment->AppendInfoText(FormatW(L"Object Count %d ( %d )\r\n", m_shownCount, m_sampledCount).c_str());
    }
    // Only the objects in the last Update's snapshot print their information.
    for (int i = 0; i < m_updateCount; ++i) m_updateList[i]->PrintSystemInfo();
}

}  // namespace Quorvex
