/*
 * Drifting smoke puffs drawn as billboards and pooled by SmokeFactory. AcquireSmoke resets a puff
 * through ApplySetParam, which joins it to the record's object manager and render stage. The puff
 * then ages in Update, fading in and out, and returns itself to the pool when its life reaches 1.
 * Each frame the factory follows the world centre, and when the centre enters another cell it
 * shifts every puff in use by the distance between the two cells' origins.
 */
#include "game/world/effects/Smoke.h"

#include <cmath>

#include "engine/core/Utility.h"
#include "engine/core/render/RenderStage.h"
#include "game/state/Environment2.h"
#include "game/world/effects/EffectSupport.h"

using Quorvex::AreaPos;
using Quorvex::IFactoryProduct;

// ---------------------------------------------------------------------------
// Smoke

Smoke::Smoke(Quorvex::IObjectManager* manager) : Quorvex::RenderObject(manager, 0) {}

int Smoke::Initialize(int) {
    m_sprite.SetMaterial(FindMaterial(GetManager(), "matSmoke"));
    m_sprite.color = 0x40FFFFFF;
    m_sprite.position = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_sprite.centered = 1;
    // The UVs are inset by 0.01 on every side of the texture.
    Quorvex::SetUVRect(m_sprite.uv, 0.01f, 0.01f, 0.99f, 0.99f);
    m_sprite.rotation = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    return 0;
}

int Smoke::ApplySetParam(ISetParam* param) {
    auto* record = dynamic_cast<SetParam*>(param);
    // Unlike FlashObject, a null or foreign record still resets the puff below; only the manager
    // and stage steps need the record.
    RequestRemove(false);
    if (record && record->manager) {
        if (GetManager() != record->manager) SetManager(record->manager);
        record->manager->AddObject(this);
    }
    if (record) {
        if (Quorvex::RenderStage* stage = FindStage(GetManager(), record->stage.c_str())) {
            if (stage != GetRenderStage()) AttachStage(stage);
        }
    }
    m_life = 0.0f;
    m_lifeRate = 1.0f;
    m_velocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    // The spin is 0.698 × RandomFloat − 0.349; for RandomFloat in 0 to 1 that stays within ±0.349
    // radians per unit of timeStep.
    m_spin = Quorvex::RandomFloat() * 0.69813174f - 0.34906587f;
    m_size = 1.0f;
    m_color[0] = m_color[1] = m_color[2] = 1.0f;
    m_alphaScale = 0.25f;
    m_sprite.position = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return 0;
}

void Smoke::ReturnToFactory() {
    // The puff leaves its stage before the removal request and the return to the pool.
    if (Quorvex::RenderStage* stage = GetRenderStage()) stage->SubObject(this);
    RequestRemove(true);
    FactoryProductAdapter::ReturnToFactory();
}

void Smoke::Update(float timeStep) {
    m_life += m_lifeRate * timeStep;
    m_sprite.position += m_velocity * timeStep;
    m_sprite.rotation.x += m_spin * timeStep;
    m_sprite.width = 17.0f * m_size;
    m_sprite.height = 14.0f * m_size;
    const float t = m_life > 1.0f ? 1.0f : m_life;
    // A triangle over the clamped life: 0 at t = 0 and at t = 1, alphaScale at 0.5. With the
    // default 0.25, t = 0.25 gives (0.5 - 0.25) × 2 × 0.25 = 0.125.
    const float a = (0.5f - std::fabs(t - 0.5f)) * 2.0f * m_alphaScale;
    m_sprite.color = (static_cast<D3DCOLOR>(ColorByte(a)) << 24) |
                     (static_cast<D3DCOLOR>(ColorByte(m_color[0])) << 16) |
                     (static_cast<D3DCOLOR>(ColorByte(m_color[1])) << 8) | ColorByte(m_color[2]);
    // The colour is packed before the return, so the last frame's alpha is computed at t = 1,
    // which gives 0.
    if (m_life >= 1.0f) ReturnToFactory();
}

void Smoke::Render(Quorvex::CalcVertexSet* list) {
    Quorvex::PushRenderStatePreset(list, 2);
    Quorvex::PushBillboard(list, m_sprite);
}

// ---------------------------------------------------------------------------
// SmokeFactory

SmokeFactory::SmokeFactory(Quorvex::IObjectManager* objectManager, Quorvex::IAreaManager* areaManager,
                           CenterInfo* center)
    : Object3D(objectManager, areaManager,
               center ? center->pos : (g_pEnvironment2 ? g_pEnvironment2->centerInfo.pos : AreaPos())),
      m_pCenter(center) {
    SetMaxCount(kMaxCount);
}

SmokeFactory::~SmokeFactory() {
    // The puffs still out leave their stages: nothing would return them now.
    ForEachInUse([](IFactoryProduct* product) {
        auto* smoke = dynamic_cast<Smoke*>(product);
        if (smoke && smoke->GetRenderStage()) smoke->GetRenderStage()->SubObject(smoke);
    });
}

int SmokeFactory::Initialize(int) {
    SetUpdatePriority(710);
    return 0;
}

IFactoryProduct* SmokeFactory::CreateProduct() { return NewProduct<Smoke>(0, GetManager()); }

Smoke* SmokeFactory::AcquireSmoke(Smoke::SetParam* param) { return dynamic_cast<Smoke*>(AcquireProduct(param)); }

void SmokeFactory::Update(float timeStep) {
    const Quorvex::Int3 before = m_areaPos.GetCell();
    Object3D::Update(timeStep);
    CenterInfo* center = m_pCenter ? m_pCenter : (g_pEnvironment2 ? &g_pEnvironment2->centerInfo : nullptr);
    if (!center) return;
    m_areaPos = center->pos;
    const Quorvex::Int3 after = m_areaPos.GetCell();
    // Puffs move only when the centre crosses into another cell; moves within a cell leave them
    // alone.
    if (before.x == after.x && before.y == after.y && before.z == after.z) return;
    const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
    // Both cells are taken with zero offsets, so the shift is a whole-cell distance only.
    const D3DXVECTOR3 shift =
        AreaPos::Difference(AreaPos::FromCellAndOffset(before, zero), AreaPos::FromCellAndOffset(after, zero));
    ForEachInUse([&](IFactoryProduct* product) {
        if (auto* smoke = dynamic_cast<Smoke*>(product)) smoke->Position() += shift;
    });
}
