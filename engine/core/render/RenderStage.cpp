/*
 * Keeps a stage's render objects and source groups, builds a per-frame draw array from them, and
 * turns that array into GPU draws. Reset applies pending removals and refills the draw array up to
 * the capacity. Execute sorts the array by draw priority, deals contiguous slices to the manager's
 * job records and waits for the jobs to write their commands. It then replays each record's
 * commands through IRenderCommandList::Replay into the operations below, which build up the
 * manager's shared vertex-set state and draw through the shader manager's effects. Only object
 * membership is guarded by m_setLock; the draw array, source groups and replay state are used
 * without it.
 */
#include "engine/core/render/RenderStage.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/MessageLogManager.h"
#include "engine/core/RenderObject.h"
#include "engine/core/render/ObjectManager.h"
#include "engine/core/render/RenderAssets.h"
#include "engine/core/render/RenderProfile.h"

namespace Quorvex {

namespace {

// Source name under which PrintStatistics logs its lines.
const wchar_t kStatisticsSource[] = L"RenderStage";

// A command's argument holds a pointer for the pointer-taking operations; this turns it back into
// the type the operation expects.
template <class T>
T* ArgumentAs(UINT_PTR argument) {
    return reinterpret_cast<T*>(argument);
}

}  // namespace

void IRenderCommandList::Replay(const RenderCommand& command) {
    const UINT_PTR a = command.argument;
    // Read through INT_PTR so that a negative value stored in the argument comes back negative.
    const int n = static_cast<int>(static_cast<INT_PTR>(a));
    switch (command.operation) {
    case RenderCommand::SetVertexDeclaration: SetVertexDeclaration(ArgumentAs<IDirect3DVertexDeclaration9>(a)); break;
    case RenderCommand::SetStreamSource: SetStreamSource(static_cast<UINT>(a)); break;
    case RenderCommand::SetIndices: SetIndices(ArgumentAs<IDirect3DIndexBuffer9>(a)); break;
    case RenderCommand::SetTextures: SetTextures(ArgumentAs<MaterialUnit>(a)); break;
    case RenderCommand::ClearShader: ClearShader(); break;
    case RenderCommand::BeginDefaultShader: BeginDefaultShader(); break;
    case RenderCommand::SetShader: SetShader(ArgumentAs<IShader>(a)); break;
    case RenderCommand::SetPrimitiveType: SetPrimitiveType(n); break;
    case RenderCommand::AddBaseVertexIndex: AddBaseVertexIndex(n); break;
    case RenderCommand::AddMinVertexIndex: AddMinVertexIndex(n); break;
    case RenderCommand::SetVertexCount: SetVertexCount(n); break;
    case RenderCommand::AddVertexCount: AddVertexCount(n); break;
    case RenderCommand::AddStartIndex: AddStartIndex(n); break;
    case RenderCommand::AddPrimitiveCount: AddPrimitiveCount(n); break;
    case RenderCommand::DrawBatch: DrawBatch(ArgumentAs<IShader>(a)); break;
    case RenderCommand::DrawObject: DrawObject(ArgumentAs<RenderObject>(a)); break;
    case RenderCommand::CallFunction: CallFunction(reinterpret_cast<RenderStageFunction>(a)); break;
    case RenderCommand::SetViewMatrix: SetViewMatrix(ArgumentAs<const D3DXMATRIX>(a)); break;
    case RenderCommand::SetCamera: SetCamera(ArgumentAs<const CameraRecord>(a)); break;
    case RenderCommand::SetProjectionMatrix: SetProjectionMatrix(ArgumentAs<const D3DXMATRIX>(a)); break;
    case RenderCommand::SetRenderStatePreset: SetRenderStatePreset(n); break;
    // Operations not listed here are ignored rather than reported.
    default: break;
    }
}

// Each call moves the average halfway toward the frame's value: with average 4 and value 10 the
// new average is 7. Execute calls it once per frame, so value must count exactly one frame.
void RenderStage::Figure::Age() {
    average = (static_cast<float>(value) + average) * 0.5f;
    if (value > maximum) maximum = value;
    value = 0;
}

RenderStage::RenderStage() {
    D3DXMatrixIdentity(&m_batchWorld);
    D3DXMatrixIdentity(&m_batchPrevious);
}

RenderStage::~RenderStage() {
    // Runs while the shader manager is still held, since clearing the effect flag goes through it;
    // the shader manager is released only at the end.
    ClearShader();
    ReleaseDrawArray();
    ClearSourceGroups();
    // Takes one object at a time and calls SubObject outside the lock, because SubObject locks
    // m_setLock itself and std::mutex is not recursive.
    for (;;) {
        RenderObject* object = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_setLock);
            if (m_objects.empty()) break;
            object = *m_objects.begin();
        }
        SubObject(object);
    }
    if (m_shaderManager) RenderAssets::Release(m_shaderManager);
    m_shaderManager = nullptr;
    SAFE_RELEASE(m_device);
}

// Returns -1 for a null manager and 0 otherwise. A negative capacity becomes 0, and at most 4096
// draw slots are reserved up front; AppendToDrawArray still grows the array past that.
int RenderStage::Initialize(ObjectManager* manager, const char* name, int capacity) {
    if (!manager) return -1;
    m_manager = manager;
    m_name = name ? name : "";
    m_capacity = std::max(capacity, 0);
    m_drawArray.reserve(static_cast<size_t>(std::min(m_capacity, 4096)));

    IDirect3DDevice9* device = manager->GetDevice();
    // The new device and shader manager are referenced before the old ones are released, so
    // calling Initialize again with the same objects never drops their count to zero in between.
    if (device) device->AddRef();
    SAFE_RELEASE(m_device);
    m_device = device;
    ShaderManager* shaders = manager->GetShaderManager();
    if (shaders) RenderAssets::AddRef(shaders);
    if (m_shaderManager) RenderAssets::Release(m_shaderManager);
    m_shaderManager = shaders;

    if (m_device) {
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        // Skipped without a device; the blend preset goes through the shader manager, so it is
        // also skipped when that is null.
        ApplyBlendPreset(2);
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        m_device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
        m_device->SetRenderState(D3DRS_FOGENABLE, FALSE);
        m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        m_device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        m_device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Objects

int RenderStage::AddObject(RenderObject* object) {
    // Returns 1 for an existing member and -1 for null or when the draw array filled by the last
    // Reset has reached the capacity.
    if (!object) return -1;
    {
        std::lock_guard<std::mutex> lock(m_setLock);
        if (m_objects.count(object)) return 1;
        if (m_drawCount >= m_capacity) return -1;
        m_objects.insert(object);
        // The set's reference is taken under the lock; SetRenderStage runs after the lock is
        // dropped.
        object->AddRef();
    }
    object->SetRenderStage(this);
    return 0;
}

int RenderStage::SubObject(RenderObject* object) {
    {
        std::lock_guard<std::mutex> lock(m_setLock);
        // A pending removal is cleared even for an object that is not a member, which then returns
        // 1.
        m_pending.erase(object);
        if (m_objects.erase(object) == 0) return 1;
    }
    // An object moved on to another stage keeps that one.
    if (object->GetRenderStage() == this) object->SetRenderStage(nullptr);
    // Released last, after the stage link is cleared, since this may be the object's final
    // reference.
    object->Release();
    return 0;
}

void RenderStage::RequestSubObject(RenderObject* object) {
    std::lock_guard<std::mutex> lock(m_setLock);
    // Only records the request; no reference is taken, and the object leaves at the next Reset.
    m_pending.insert(object);
}

void RenderStage::CancelSubObject(RenderObject* object) {
    std::lock_guard<std::mutex> lock(m_setLock);
    m_pending.erase(object);
}

int RenderStage::GetObjectCount() const {
    std::lock_guard<std::mutex> lock(m_setLock);
    return static_cast<int>(m_objects.size());
}

void RenderStage::AddSourceGroup(RenderStage* group) {
    // Groups are keyed by name, so a second group with a name already present is ignored and gets
    // no reference.
    if (!group || group == this) return;
    if (m_sourceGroups.count(group->GetName())) return;
    group->AddRef();
    m_sourceGroups[group->GetName()] = group;
}

void RenderStage::SubSourceGroup(const char* name) {
    auto it = m_sourceGroups.find(name ? name : "");
    if (it == m_sourceGroups.end()) return;
    RenderStage* group = it->second;
    m_sourceGroups.erase(it);
    group->Release();
}

void RenderStage::ClearSourceGroups() {
    while (!m_sourceGroups.empty()) {
        // The name is copied because erasing the entry frees the key that SubSourceGroup would
        // otherwise still be reading.
        const std::string name = m_sourceGroups.begin()->first;
        SubSourceGroup(name.c_str());
    }
}

// ---------------------------------------------------------------------------
// Frame

void RenderStage::ReleaseDrawArray() {
    // Only the first m_drawCount entries hold references, and each is dropped here.
    for (int i = 0; i < m_drawCount; ++i) m_drawArray[i]->Release();
    m_drawArray.clear();
    m_drawCount = 0;
}

void RenderStage::AppendToDrawArray(RenderObject* object) {
    object->AddRef();
    m_drawArray.push_back(object);
    ++m_drawCount;
}

void RenderStage::Reset() {
    // Pending removals are swapped out under the lock and applied after it is dropped, since
    // SubObject takes the lock itself; requests made meanwhile wait for the next Reset.
    ObjectSet<RenderObject> pending;
    {
        std::lock_guard<std::mutex> lock(m_setLock);
        pending.swap(m_pending);
    }
    for (RenderObject* object : pending) SubObject(object);

    ReleaseDrawArray();
    for (auto& entry : m_sourceGroups) {
        RenderStage* source = entry.second;
        // Each source group is reset first so its draw array is this frame's, then its entries are
        // copied in, each with a new reference, until the capacity is reached. Groups come in name
        // order, then this stage's own objects follow.
        source->Reset();
        for (int i = 0; i < source->m_drawCount && m_drawCount < m_capacity; ++i)
            AppendToDrawArray(source->m_drawArray[i]);
    }
    // Held to the end of the function so m_objects cannot change while it is walked.
    std::lock_guard<std::mutex> lock(m_setLock);
    for (RenderObject* object : m_objects) {
        if (m_drawCount >= m_capacity) break;
        AppendToDrawArray(object);
    }
}

// Needs at least one job; Execute checks for an empty list. With 10 entries and 4 jobs the slice
// is 3 and the jobs get 3, 3, 3 and 1; with 2 entries and 4 jobs they get 1, 1, 0 and 0.
void RenderStage::DealSlices(const std::vector<JobRecord*>& jobs) {
    const int count = m_drawCount;
    const int jobCount = static_cast<int>(jobs.size());
    const int slice = count / jobCount + (count % jobCount ? 1 : 0);
    int start = 0;
    for (JobRecord* job : jobs) {
        const int take = std::min(slice, count - start);
        // renderList only grows; renderCount marks how many of its entries belong to this frame.
        if (static_cast<int>(job->renderList.size()) < take) job->renderList.resize(take);
        for (int i = 0; i < take; ++i) job->renderList[i] = m_drawArray[start + i];
        job->renderCount = take;
        start += take;
    }
}

void RenderStage::Execute() {
    if (!m_manager) return;
    const std::vector<JobRecord*>& jobs = m_manager->GetJobRecords();

    // Descending draw priority; equal keys keep the draw array's order. Each
    // key is read once (a 3D object computes its view depth), and a key that
    // is not a number sorts last instead of breaking the ordering.
    m_phase = PhaseSorting;
    // Each key carries its original index so the permutation can be applied once sorting is done.
    m_sortKeys.resize(static_cast<size_t>(m_drawCount));
    for (int i = 0; i < m_drawCount; ++i) {
        float key = m_drawArray[i]->GetDrawPriority();
        if (std::isnan(key)) key = -std::numeric_limits<float>::infinity();
        m_sortKeys[i] = {key, i};
    }
    std::stable_sort(m_sortKeys.begin(), m_sortKeys.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // Copies the array so the sorted order can be written back in place; entry i takes the object
    // whose key sorted to position i.
    m_sortScratch.assign(m_drawArray.begin(), m_drawArray.begin() + m_drawCount);
    for (int i = 0; i < m_drawCount; ++i) m_drawArray[i] = m_sortScratch[m_sortKeys[i].second];

    try {
        // With no draws or no job records nothing is written or replayed, but the statistics are
        // still aged.
        if (m_drawCount > 0 && !jobs.empty()) {
            using Clock = std::chrono::steady_clock;
            RenderProfile* profile = GetRenderProfile();
            // The clock is read only when a profile exists.
            const Clock::time_point written = profile ? Clock::now() : Clock::time_point();
            DealSlices(jobs);
            m_phase = PhaseWriting;
            // The jobs switch to render mode and are unparked, the first record goes to
            // RunRenderSlice, and WaitJobs returns before they are parked again, so every record's
            // commands are complete before any replay reads them.
            m_manager->SetJobsMode(JobRecord::ModeRender);
            m_manager->SetJobsParked(false);
            m_manager->RunRenderSlice(jobs[0]);
            m_manager->WaitJobs();
            m_manager->SetJobsParked(true);

            const Clock::time_point replayed = profile ? Clock::now() : Clock::time_point();
            m_phase = PhaseReplaying;
            // Records are replayed in order, so the draws follow the sorted slices.
            for (JobRecord* job : jobs) ReplayJob(*job);
            if (profile) {
                profile->writeSeconds += std::chrono::duration<double>(replayed - written).count();
                profile->replaySeconds += std::chrono::duration<double>(Clock::now() - replayed).count();
            }
        }
    } catch (...) {
        // On an exception, such as a failed buffer lock in ReplayJob, the phase is reset before
        // rethrowing, and the statistics are not aged for this frame.
        m_phase = PhaseIdle;
        throw;
    }

    m_statistics.drawCalls.Age();
    m_statistics.primitives.Age();
    m_statistics.vertices.Age();
    m_statistics.indices.Age();
    m_phase = PhaseIdle;
}

void RenderStage::ReplayJob(JobRecord& job) {
    CalcVertexSet& list = job.commands;
    IObjectManager::VertexSet& set = m_manager->GetVertexSet();
    // A manager without a device writes commands but has nothing to replay
    // them on.
    if (!m_device || !set.vertexBuffer || !set.indexBuffer) return;

    // Indices are uploaded only when there are vertices. Both locks discard the previous contents,
    // which is why each job is uploaded and replayed before the next one overwrites the buffers.
    if (list.vertexBytes > 0) {
        void* data = nullptr;
        if (FAILED(set.vertexBuffer->Lock(0, static_cast<UINT>(list.vertexBytes), &data, D3DLOCK_DISCARD)))
            throw L"頂点バッファのロックに失敗";
        std::memcpy(data, list.vertexScratch.data(), static_cast<size_t>(list.vertexBytes));
        set.vertexBuffer->Unlock();
        if (list.indexBytes > 0) {
            if (FAILED(set.indexBuffer->Lock(0, static_cast<UINT>(list.indexBytes), &data, D3DLOCK_DISCARD)))
                throw L"インデックスバッファのロックに失敗";
            std::memcpy(data, list.indexScratch.data(), static_cast<size_t>(list.indexBytes));
            set.indexBuffer->Unlock();
        }
    }

    // The batch state starts from zero for every job, since its commands count offsets from the
    // start of the buffers just filled.
    set.primitiveType = D3DPT_TRIANGLELIST;
    set.baseVertexIndex = 0;
    set.minVertexIndex = 0;
    set.numVertices = 0;
    set.startIndex = 0;
    set.primitiveCount = 0;

    for (int i = 0; i < list.commandCount; ++i) Replay(list.commands[i]);
    // Indices left after the last command are drawn as one more batch with the current or default
    // effect; DrawBatch does nothing when no vertices are pending.
    if (set.startIndex < static_cast<UINT>(list.GetIndexCount())) DrawBatch(nullptr);

    // Vertex and index counts are derived from the uploaded byte sizes.
    m_statistics.vertices.value += list.vertexBytes / CalcVertexSet::VertexSize;
    m_statistics.indices.value += list.indexBytes / CalcVertexSet::IndexSize;
}

void RenderStage::PrintStatistics() {
    MessageLogManager& log = MessageLogManager::Instance();
    const Statistics& s = m_statistics;
    log.Log(LogLevel::Info, kStatisticsSource, L"RenderSystemInformation");
    log.Log(LogLevel::Info, kStatisticsSource,
            FormatW(L"DrawPrimitiveCommandCnt Ave %f / Max %d", s.drawCalls.average, s.drawCalls.maximum).c_str());
    log.Log(LogLevel::Info, kStatisticsSource,
            FormatW(L"PrimitiveCnt            Ave %f / Max %d", s.primitives.average, s.primitives.maximum).c_str());
    // The byte figures are the counts times 24 per vertex and 2 per index.
    log.Log(LogLevel::Info, kStatisticsSource,
            FormatW(L"VertexCnt               Ave %.2f(%.2fB) / Max %d(%dB)", s.vertices.average,
                    s.vertices.average * 24.0f, s.vertices.maximum, s.vertices.maximum * 24)
                .c_str());
    log.Log(LogLevel::Info, kStatisticsSource,
            FormatW(L"VertexIndexCnt          Ave %.2f(%.2fB) / Max %d(%dB)", s.indices.average,
                    s.indices.average * 2.0f, s.indices.maximum, s.indices.maximum * 2)
                .c_str());
}

// ---------------------------------------------------------------------------
// Replay operations

void RenderStage::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
    if (!m_device || !m_manager) return;
    // A null declaration selects the manager's shared one; SetIndices treats a null index buffer
    // the same way.
    m_device->SetVertexDeclaration(declaration ? declaration : m_manager->GetVertexSet().declaration);
}

void RenderStage::SetStreamSource(UINT stream) {
    if (!m_device || !m_manager) return;
    m_device->SetStreamSource(stream, m_manager->GetVertexSet().vertexBuffer, 0, CalcVertexSet::VertexSize);
}

void RenderStage::SetIndices(IDirect3DIndexBuffer9* indices) {
    if (!m_device || !m_manager) return;
    m_device->SetIndices(indices ? indices : m_manager->GetVertexSet().indexBuffer);
}

void RenderStage::SetTextures(MaterialUnit* textureSet) {
    // While an effect is active, the set is kept for DrawWithEffect to pass on with the batch;
    // otherwise it is bound at once.
    if (IsEffectFlag())
        m_batchTextureSet = textureSet;
    else
        BindTextureSet(textureSet);
}

void RenderStage::ClearShader() {
    if (m_device) {
        m_device->SetVertexShader(nullptr);
        m_device->SetPixelShader(nullptr);
    }
    SetEffectFlag(false);
    // The effect flag is cleared through the shader manager before the effect's reference is
    // dropped.
    if (m_currentEffect) ReleaseEffect(m_currentEffect);
    m_currentEffect = nullptr;
}

void RenderStage::BeginDefaultShader() {
    // If the shader manager or the effect is missing nothing changes, including the effect flag.
    IShader* effect = FindEffect("Spr3DDefaultShader");
    if (!effect) return;
    if (effect != m_currentEffect) {
        AddRefEffect(effect);
        if (m_currentEffect) ReleaseEffect(m_currentEffect);
        m_currentEffect = effect;
    }
    SetEffectFlag(true);
}

void RenderStage::SetShader(IShader* effect) {
    // Setting the current effect again returns at once and leaves the flag as it is. A new effect
    // is referenced before the old one is released; null clears the current effect but still sets
    // the flag.
    if (effect == m_currentEffect) return;
    if (effect) AddRefEffect(effect);
    if (m_currentEffect) ReleaseEffect(m_currentEffect);
    m_currentEffect = effect;
    SetEffectFlag(true);
}

void RenderStage::SetPrimitiveType(int type) {
    if (m_manager) m_manager->GetVertexSet().primitiveType = type;
}
void RenderStage::AddBaseVertexIndex(int n) {
    if (m_manager) m_manager->GetVertexSet().baseVertexIndex += n;
}
void RenderStage::AddMinVertexIndex(int n) {
    if (m_manager) m_manager->GetVertexSet().minVertexIndex += static_cast<UINT>(n);
}
void RenderStage::SetVertexCount(int n) {
    if (m_manager) m_manager->GetVertexSet().numVertices = static_cast<UINT>(n);
}
void RenderStage::AddVertexCount(int n) {
    if (m_manager) m_manager->GetVertexSet().numVertices += static_cast<UINT>(n);
}
void RenderStage::AddStartIndex(int n) {
    if (m_manager) m_manager->GetVertexSet().startIndex += static_cast<UINT>(n);
}
void RenderStage::AddPrimitiveCount(int n) {
    if (m_manager) m_manager->GetVertexSet().primitiveCount += static_cast<UINT>(n);
}

int RenderStage::DrawBatch(IShader* effect) {
    if (!m_manager) return 0;
    IObjectManager::VertexSet& set = m_manager->GetVertexSet();
    // With no pending vertices nothing is drawn or counted, and 0 is returned.
    if (set.numVertices == 0) return 0;
    // Uses the given effect, else the current one, else the default effect; if none is found, the
    // counters and offsets still advance.
    IShader* drawWith = effect ? effect : m_currentEffect ? m_currentEffect : FindEffect("Spr3DDefaultShader");
    if (drawWith) DrawWithEffect(drawWith);
    const int primitives = static_cast<int>(set.primitiveCount);
    ++m_statistics.drawCalls.value;
    m_statistics.primitives.value += primitives;
    // Moves past the batch just drawn, counting three indices per primitive: after 4 vertices and
    // 2 primitives, minVertexIndex rises by 4 and startIndex by 6, and both counts restart at 0.
    set.minVertexIndex += set.numVertices;
    set.startIndex += 3 * set.primitiveCount;
    set.numVertices = 0;
    set.primitiveCount = 0;
    return primitives;
}

void RenderStage::DrawIndexedBatch() {
    if (!m_device || !m_manager) return;
    const IObjectManager::VertexSet& set = m_manager->GetVertexSet();
    // Reads the batch state without advancing it; DrawBatch advances it after DrawWithEffect
    // returns.
    m_device->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(set.primitiveType), set.baseVertexIndex,
                                   set.minVertexIndex, set.numVertices, set.startIndex, set.primitiveCount);
}

void RenderStage::DrawObject(RenderObject* object) {
    if (object) object->Draw();
}

void RenderStage::CallFunction(RenderStageFunction function) {
    if (function) function(this);
}

void RenderStage::SetViewMatrix(const D3DXMATRIX* matrix) {
    if (m_manager && matrix) m_manager->SetViewMatrix(*matrix);
}

void RenderStage::SetCamera(const CameraRecord* camera) {
    if (!m_manager || !camera) return;
    m_manager->SetCamera(*camera);
    // The derived matrices are recomputed right after the camera changes.
    m_manager->UpdateMatrices();
}

void RenderStage::SetProjectionMatrix(const D3DXMATRIX* matrix) {
    if (m_manager && matrix) m_manager->SetProjectionMatrix(*matrix);
}

void RenderStage::SetRenderStatePreset(int preset) { ApplyBlendPreset(preset); }

// ---------------------------------------------------------------------------
// The shader-manager side

IShader* RenderStage::FindEffect(const char* name) const {
    // This helper and the next three do nothing, or answer null or false, when the stage holds no
    // shader manager.
    return m_shaderManager ? RenderAssets::FindShader(m_shaderManager, name) : nullptr;
}

void RenderStage::SetEffectFlag(bool on) {
    if (m_shaderManager) RenderAssets::SetShaderInUse(m_shaderManager, on);
}

bool RenderStage::IsEffectFlag() const {
    return m_shaderManager ? RenderAssets::IsShaderInUse(m_shaderManager) : false;
}

void RenderStage::ApplyBlendPreset(int preset) {
    if (m_shaderManager) RenderAssets::SetBlendMode(m_shaderManager, preset);
}

// Passes this stage and the texture set remembered by SetTextures.
void RenderStage::DrawWithEffect(IShader* effect) { RenderAssets::DrawBatch(effect, this, m_batchTextureSet); }

void RenderStage::BindTextureSet(MaterialUnit* textureSet) {
    // Without a device or for a null set nothing is bound, so the earlier textures stay.
    if (m_device && textureSet) RenderAssets::BindTextures(m_device, textureSet);
}

void RenderStage::AddRefEffect(IShader* effect) { RenderAssets::AddRef(effect); }
void RenderStage::ReleaseEffect(IShader* effect) { RenderAssets::Release(effect); }

}  // namespace Quorvex
