/*
 * Keeps the sea surface as a set of counted water rectangles that terrain areas add and remove
 * under one lock. Each update drifts every rectangle by the environment's shared vector and
 * advances the wave time. Render turns the rectangles into a staged triangle list and queues the
 * sea as one draw object. Draw then uploads that list into the managed vertex buffer and has the
 * "WideWater" shader draw it through the surface, which calls back into DrawSubset. Initialize
 * must succeed first, since Draw does nothing without the shader and the vertex buffer.
 */
#include "game/world/terrain/Ground_SeaSet.h"

#include <algorithm>
#include <cstring>

#include "engine/assets/MaterialUnit.h"
#include "engine/assets/MeshUnit_CalcData.h"
#include "engine/assets/ResourceManager.h"
#include "engine/assets/shaders/ShaderManager.h"
#include "engine/assets/shaders/Shader_Water.h"
#include "engine/core/MessageLogManager.h"
#include "engine/core/render/CalcVertexSet.h"
#include "engine/core/render/RenderCommand.h"
#include "engine/core/render/RenderStage.h"
#include "game/state/Environment2.h"
#include "game/world/terrain/GroundGenerator.h"

using Quorvex::AreaPos;

namespace {

constexpr float kTimeWrapAt = 1499.9999f;
constexpr float kTimeWrapBy = 999.99994f;

// Without the environment the drift is zero, so Update leaves the rectangles where they are.
D3DXVECTOR3 DriftVelocity() { return g_pEnvironment2 ? g_pEnvironment2->sharedVector : D3DXVECTOR3(0, 0, 0); }

}  // namespace

Ground_SeaSet::WaterParamUnit::WaterParamUnit(const AreaPos& position_, float width_, float depth_)
    : position(position_), width(width_), depth(depth_) {}

Ground_SeaSet::Ground_Sea::Ground_Sea(GroundGenerator* owner, const AreaPos& position,
                                      Quorvex::IObjectManager* objectManager, Quorvex::IAreaManager* areaManager)
    : Object3D(objectManager, areaManager, position), m_pOwner(owner) {}

// The set is swapped out under the lock and the units are released after the lock is dropped, so a
// Release that destroys a unit never runs while m_lock is held.
Ground_SeaSet::Ground_Sea::~Ground_Sea() {
    std::set<WaterParamUnit*> units;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        units.swap(m_units);
    }
    for (WaterParamUnit* unit : units) unit->Release();
    if (m_pShader) m_pShader->Release();
    if (m_pNormalMap) m_pNormalMap->Release();
    if (m_pReserved) m_pReserved->Release();
    if (m_pVertexBuffer) m_pVertexBuffer->Release();
}

int Ground_SeaSet::Ground_Sea::Initialize(int capacity) {
    SetUpdatePriority(100);
    Quorvex::ObjectManager* manager = GetObjectManager();
    if (manager) {
        if (Quorvex::RenderStage* stage = manager->GetRenderStage("SolidModelBg")) AttachStage(stage);
    }
    m_capacity = capacity;

    Quorvex::ShaderManager* shaders = manager ? manager->GetShaderManager() : nullptr;
    m_pShader = shaders ? dynamic_cast<Quorvex::Shader_WideWater*>(shaders->GetShader("WideWater")) : nullptr;
    if (!m_pShader) return -1;
    m_pShader->AddRef();

    IDirect3DDevice9* device = GetDevice();
    const HRESULT loaded =
        Quorvex::MaterialUnit::LoadNormalMap(0, L"./data/texture/water.bmp", device, 0, 1.0f, &m_pNormalMap);
    if (FAILED(loaded) || !m_pNormalMap) {
        Quorvex::MessageLogManager::Instance().Log(Quorvex::LogLevel::Error, L"Error", L"Normalテクスチャ作成に失敗");
        return FAILED(loaded) ? static_cast<int>(loaded) : -1;
    }
    // With no device or a capacity of 0 or less, no vertex buffer is made. Initialize still
    // returns 0, and Draw then returns at once on the null buffer.
    if (!device || capacity <= 0) return 0;
    const HRESULT created =
        device->CreateVertexBuffer(static_cast<UINT>(capacity) * BytesPerRectangle, D3DUSAGE_WRITEONLY, 0,
                                   D3DPOOL_MANAGED, &m_pVertexBuffer, nullptr);
    return FAILED(created) ? static_cast<int>(created) : 0;
}

float Ground_SeaSet::Ground_Sea::AdvanceTime(float time, float timeStep) {
    time += timeStep;
    // Subtracting instead of resetting keeps the overshoot: 1499.95 + 0.1 = 1500.05 becomes about
    // 500.06.
    if (time >= kTimeWrapAt) time -= kTimeWrapBy;
    return time;
}

void Ground_SeaSet::Ground_Sea::Update(float timeStep) {
    Object3D::Update(timeStep);
    const D3DXVECTOR3 move = DriftVelocity() * timeStep;
    // A zero drift skips the locked walk over every unit.
    if (move.x != 0.0f || move.y != 0.0f || move.z != 0.0f) ShiftWaterParams(move);
    m_time = AdvanceTime(m_time, timeStep);
}

bool Ground_SeaSet::Ground_Sea::AddWaterParam(WaterParamUnit* unit) {
    if (!unit) return false;
    std::lock_guard<std::mutex> lock(m_lock);
    // The capacity test comes before the duplicate test, so adding a held unit to a full sea
    // returns false even though the unit stays held.
    if (static_cast<int>(m_units.size()) >= m_capacity) return false;
    // A unit held already keeps its one reference: releasing it first would
    // free a unit the sea holds alone before it is taken again.
    if (m_units.insert(unit).second) unit->AddRef();
    return true;
}

void Ground_SeaSet::Ground_Sea::RemoveWaterParam(WaterParamUnit* unit) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_units.erase(unit)) return;
    }
    // Released outside the lock, as in the destructor.
    unit->Release();
}

void Ground_SeaSet::Ground_Sea::ShiftWaterParams(const D3DXVECTOR3& shift) {
    std::lock_guard<std::mutex> lock(m_lock);
    for (WaterParamUnit* unit : m_units) unit->position.Add(shift);
}

int Ground_SeaSet::Ground_Sea::GetWaterParamCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return static_cast<int>(m_units.size());
}

void Ground_SeaSet::Ground_Sea::BuildVertices(const std::set<WaterParamUnit*>& units, const D3DXVECTOR3& worldOffset,
                                              std::vector<WaterVertex>& out) {
    // One rectangle gives six vertices, that is 264 bytes (BytesPerRectangle), so the staging
    // holds exactly as many rectangles as the set.
    out.resize(units.size() * VerticesPerRectangle);
    const Quorvex::WorldGridTables& grid = Quorvex::g_WorldGrid;
    WaterVertex* v = out.data();
    for (const WaterParamUnit* unit : units) {
        // Only the cells place a rectangle, so neighbouring rectangles meet
        // exactly whatever their offsets.
        const float px =
            grid.cellSize[0] * static_cast<float>(unit->position.x.cell - grid.centerCell[0]) + worldOffset.x;
        // The height of each rectangle is its cell row; the water is flat at py across the whole
        // rectangle.
        const float py =
            grid.cellSize[1] * static_cast<float>(unit->position.y.cell - grid.centerCell[1]) + worldOffset.y;
        const float pz =
            grid.cellSize[2] * static_cast<float>(unit->position.z.cell - grid.centerCell[2]) + worldOffset.z;
        const float w = unit->width, d = unit->depth;
        // The two triangles are (px,pz), (px+w,pz), (px,pz+d) and (px,pz+d), (px+w,pz),
        // (px+w,pz+d). The texture runs from 0 to 1 across each rectangle. Example: cellSize 100,
        // cell 12, centre 10 and offset 5 give px = 205.
        const float corners[6][4] = {
            {px, pz, 0, 0},     {px + w, pz, 1, 0}, {px, pz + d, 0, 1},
            {px, pz + d, 0, 1}, {px + w, pz, 1, 0}, {px + w, pz + d, 1, 1},
        };
        for (const auto& c : corners) *v++ = WaterVertex{c[0], py, c[1], 0, 1, 0, 1, 0, 0, c[2], c[3]};
    }
}

void Ground_SeaSet::Ground_Sea::Render(Quorvex::CalcVertexSet* list) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const D3DXVECTOR3 offset = g_pEnvironment2 ? g_pEnvironment2->worldOffset : D3DXVECTOR3(0, 0, 0);
        BuildVertices(m_units, offset, m_staging);
        // AddWaterParam never lets the set grow past the capacity, so this count never exceeds
        // what the vertex buffer holds.
        m_stagedRectangles = static_cast<int>(m_units.size());
    }
    if (!list || !m_pShader) return;
    // Room for up to three commands: closing the batch, setting the shader and drawing the sea.
    if (!list->MakeRoom(0, 0, 3)) return;
    if (list->batchOpen) Quorvex::PushRenderCommand(list, Quorvex::RenderCommand::DrawBatch, 0);
    list->batchOpen = false;
    // Clearing the batch texture set makes the next batch set its textures again after the sea's
    // draw.
    list->batchTextureSet = nullptr;
    if (list->batchShader != m_pShader) {
        Quorvex::PushRenderCommand(list, Quorvex::RenderCommand::SetShader,
                                   static_cast<Quorvex::IShader*>(m_pShader));
        list->batchShader = m_pShader;
    }
    Quorvex::PushRenderCommand(list, Quorvex::RenderCommand::DrawObject, static_cast<Quorvex::RenderObject*>(this));
}

void Ground_SeaSet::Ground_Sea::Draw() {
    Quorvex::ObjectManager* manager = GetObjectManager();
    IDirect3DDevice9* device = GetDevice();
    if (!manager || !device || !m_pShader || !m_pVertexBuffer) return;
    Quorvex::IResourceManager* resources = manager->GetResourceManager();
    Quorvex::RenderParameter* parameters = resources ? resources->GetRenderParameter() : nullptr;
    // The sea is not drawn when the render parameters' shadow map mode is 1.
    if (parameters && parameters->m_shadowMapMode == 1) return;

    // The upload happens here, on the main thread that owns the device.
    const int count = std::min(m_stagedRectangles, m_capacity);
    if (count > 0) {
        void* data = nullptr;
        // A failed lock returns before m_drawnRectangles is updated, so DrawSubset keeps the
        // previous frame's count.
        if (FAILED(m_pVertexBuffer->Lock(0, 0, &data, 0)) || !data) return;
        std::memcpy(data, m_staging.data(), static_cast<size_t>(count) * BytesPerRectangle);
        m_pVertexBuffer->Unlock();
    }
    // With no rectangles nothing is uploaded, and a count of 0 makes DrawSubset draw nothing.
    m_drawnRectangles = count;

    m_pShader->m_waveOffset = m_time;
    m_pShader->SetNormalMap(m_pNormalMap);
    if (Quorvex::ShaderManager* shaders = manager->GetShaderManager()) shaders->SetBlendMode(2);
    // Culling is off while the shader draws, so the water shows from above and below. It is put
    // back to counter-clockwise culling after Apply.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetStreamSource(0, m_pVertexBuffer, 0, sizeof(WaterVertex));
    // Apply draws through m_surface, whose DrawSubset calls this sea's DrawSubset with the stream
    // set just before.
    m_pShader->Apply(&m_surface, -1, -1);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
}

void Ground_SeaSet::Ground_Sea::DrawSubset(int) {
    IDirect3DDevice9* device = GetDevice();
    if (!device || m_drawnRectangles <= 0) return;
    // Two triangles per rectangle: 3 rectangles give 6 triangles from 18 vertices.
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(2 * m_drawnRectangles));
}

void Ground_SeaSet::SetLevel(float level) {
    GroundGenerator* generator = GroundGenerator::GetCurrent();
    // Does nothing when there is no current generator or it has no sea.
    if (generator && generator->GetSea()) generator->GetSea()->SetLevel(level);
}
