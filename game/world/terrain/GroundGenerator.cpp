/*
 * Owns a stage's terrain. Initialize creates the sea and one counted pool per piece kind, then
 * registers the generator in the game state as the current one. The Create and Acquire methods
 * fill a record whose head carries the generator, position and object manager, take a piece from
 * the matching pool and hand it to the caller. The sky dome and spell background are made once and
 * re-added to the object manager on later calls. The destructor releases every counted object, the
 * pools in the reverse of their creation order.
 */
#include "game/world/terrain/GroundGenerator.h"

#include "engine/assets/ResourceManager.h"
#include "engine/core/Environment.h"
#include "engine/core/Utility.h"
#include "game/state/Environment2.h"
#include "game/world/Area.h"
#include "game/world/effects/Smoke.h"

using Quorvex::AreaPos;

namespace {

template <class T>
void ReleaseSlot(T*& slot) {
    // The slot is cleared before Release, so anything reached during the release sees it empty; a
    // null slot is left alone.
    if (!slot) return;
    T* held = slot;
    slot = nullptr;
    held->Release();
}

}  // namespace

GroundGenerator::GroundGenerator(const AreaPos& position, Quorvex::IObjectManager* objectManager,
                                 Quorvex::IAreaManager* areaManager)
    : Object3D(objectManager, areaManager, position) {
    Quorvex::ObjectManager* manager = GetObjectManager();
    m_pResourceManager = manager ? manager->GetResourceManager() : nullptr;
    // This reference is released last in the destructor, after the pools, because the block pool's
    // destructor still writes into the resource manager's meshes.
    if (m_pResourceManager) m_pResourceManager->AddRef();
}

GroundGenerator::~GroundGenerator() {
    // Unregisters only while the game state still points here, so an entry for another generator
    // is kept.
    if (g_pEnvironment2 && g_pEnvironment2->groundGenerator == this) g_pEnvironment2->groundGenerator = nullptr;
    ReleaseSlot(m_pBuildingFactory);
    ReleaseSlot(m_pFlowerFactory);
    ReleaseSlot(m_pCaveFactory);
    ReleaseSlot(m_pYamaFactory);
    ReleaseSlot(m_pSmokeFactory);
    ReleaseSlot(m_pSnowIce2Factory);
    ReleaseSlot(m_pSnowIceFactory);
    ReleaseSlot(m_pBlockFactory);
    ReleaseSlot(m_pTreeFactory);
    ReleaseSlot(m_pSea);
    ReleaseSlot(m_pSkyDome);
    ReleaseSlot(m_pSpellBg);
    Quorvex::ReleaseObjectSet(m_objectsA);
    Quorvex::ReleaseObjectSet(m_objectsB);
    ReleaseSlot(m_pResourceManager);
}

GroundGenerator* GroundGenerator::GetCurrent() {
    return g_pEnvironment2 ? g_pEnvironment2->groundGenerator : nullptr;
}

template <class Pool>
int GroundGenerator::MakePool(Pool*& slot) {
    // The slot is set and counted before Initialize, so a pool whose Initialize fails is still
    // released by the destructor.
    slot = new Pool(GetManager(), m_pAreaManager, m_areaPos);
    slot->AddRef();
    return slot->Initialize(0);
}

// The smoke pool follows the game state's centre record.
template <>
int GroundGenerator::MakePool<SmokeFactory>(SmokeFactory*& slot) {
    // The smoke pool gets null where the other pools take the generator's area position.
    slot = new SmokeFactory(GetManager(), m_pAreaManager, nullptr);
    slot->AddRef();
    return slot->Initialize(0);
}

int GroundGenerator::Initialize(int) {
    SetUpdatePriority(700);
    // The generator starts at the world origin.
    m_areaPos = AreaPos::FromWorld(D3DXVECTOR3(0.0f, 0.0f, 0.0f));

    m_pSea = new Ground_SeaSet::Ground_Sea(this, m_areaPos, GetManager(), m_pAreaManager);
    m_pSea->AddRef();
    // A sea failure returns before any pool exists; the pool slots stay null, which ReleaseSlot
    // allows.
    if (m_pSea->Initialize(kSeaCapacity) < 0) return -1;

    // The || chain stops at the first pool that fails and leaves the later slots null.
    if (MakePool(m_pTreeFactory) < 0 || MakePool(m_pBlockFactory) < 0 || MakePool(m_pSnowIceFactory) < 0 ||
        MakePool(m_pSnowIce2Factory) < 0 || MakePool(m_pSmokeFactory) < 0 || MakePool(m_pYamaFactory) < 0 ||
        MakePool(m_pCaveFactory) < 0 || MakePool(m_pFlowerFactory) < 0 || MakePool(m_pBuildingFactory) < 0)
        return -1;
    // Outlines are read only once the tree pool exists.
    m_pTreeFactory->BuildOutlines();

    if (m_pAreaManager) SetArea(m_pAreaManager->FindArea(m_areaPos.GetCell(), 0));
    // Registration comes after every part is made, so a failed Initialize leaves the generator
    // unregistered.
    if (g_pEnvironment2) g_pEnvironment2->SetGroundGenerator(this);
    return 0;
}

void GroundGenerator::Update(float) {
    Area* area = GetArea();
    if (!area || !SameCell(area->GetCell(), m_areaPos.GetCell())) UpdateArea();
    const float frameTime = Quorvex::g_pEnvironment ? Quorvex::g_pEnvironment->GetFrameTime() : 0.0f;
    // The position moves by the game state's shared vector times the environment's frame time, not
    // by the update's time step; with no environment the frame time is 0 and the generator stays
    // put.
    if (g_pEnvironment2) m_areaPos.Add(g_pEnvironment2->sharedVector * frameTime);
}

SkyDome* GroundGenerator::CreateSkyDome() {
    Quorvex::ObjectManager* manager = GetObjectManager();
    if (m_pSkyDome) {
        // A dome that already exists is added to the manager again and returned without a new
        // reference; the generator keeps the one it took.
        if (manager) manager->AddObject(m_pSkyDome);
        return m_pSkyDome;
    }
    m_pSkyDome = new SkyDome(manager);
    m_pSkyDome->AddRef();
    return m_pSkyDome;
}

EnemySpellBg* GroundGenerator::CreateEnemySpellBg() {
    Quorvex::ObjectManager* manager = GetObjectManager();
    // Same pattern as the sky dome: made once, counted by the generator, and re-added on later
    // calls.
    if (m_pSpellBg) {
        if (manager) manager->AddObject(m_pSpellBg);
        return m_pSpellBg;
    }
    m_pSpellBg = new EnemySpellBg(manager);
    m_pSpellBg->AddRef();
    return m_pSpellBg;
}

Ground_SeaSet::WaterParamUnit* GroundGenerator::AddWaterParam(const AreaPos& position, float width, float depth) {
    auto* unit = new Ground_SeaSet::WaterParamUnit(position, width, depth);
    unit->AddRef();
    // With no sea the unit is refused.
    const bool taken = m_pSea && m_pSea->AddWaterParam(unit);
    // The sea's reference is the only one kept: a refused unit is gone now,
    // and the caller must not keep it.
    unit->Release();
    return taken ? unit : nullptr;
}

Ground_Base::SetParam GroundGenerator::MakeHead(const AreaPos& position) {
    Ground_Base::SetParam head;
    head.creator = this;
    head.position = position;
    head.objectManager = GetObjectManager();
    return head;
}

template <class Piece, class Record>
Piece* GroundGenerator::Acquire(Quorvex::FactoryAdapter* pool, Record& record) {
    // A missing pool gives null.
    if (!pool) return nullptr;
    Quorvex::IFactoryProduct* product = pool->AcquireProduct(&record);
    Piece* piece = dynamic_cast<Piece*>(product);
    // A product of the wrong type is released at once, and null is returned.
    if (product && !piece) product->Release();
    return piece;
}

Ground_Block* GroundGenerator::CreateBlock(const AreaPos& position, int tileValue) {
    Ground_Block::SetParam record;
    // Only the base part of the record is assigned, so the block fields set after it are not
    // overwritten.
    static_cast<Ground_Base::SetParam&>(record) = MakeHead(position);
    record.tileValue = tileValue;
    return Acquire<Ground_Block>(m_pBlockFactory, record);
}

Ground_Tree* GroundGenerator::AcquireTree(const AreaPos& position, int kind) {
    Ground_Tree::SetParam record;
    static_cast<Ground_Base::SetParam&>(record) = MakeHead(position);
    record.kind = kind;
    return Acquire<Ground_Tree>(m_pTreeFactory, record);
}

Ground_Tree* GroundGenerator::CreateSmallTree(const AreaPos& position) {
    return AcquireTree(position, Ground_Tree::KindSmall);
}

Ground_Tree* GroundGenerator::CreateTree(const AreaPos& position) {
    return AcquireTree(position, Ground_Tree::KindLarge);
}

void GroundGenerator::CreateTreeRow(const AreaPos& origin, std::vector<Ground_Tree*>* kept) {
    // Example: row index 3 puts a tree 120 units along z from the origin, at x = u * 1050 - 525,
    // so u of 0 gives -525 and u of 1 gives 525.
    for (int i = 0; i < kTreeRowCount; ++i) {
        const float u = Quorvex::RandomFloat();
        Ground_Tree* tree = CreateSmallTree(
            origin.Translated(D3DXVECTOR3(u * 1050.0f - 525.0f, 0.0f, static_cast<float>(i) * 40.0f)));
        // A tree the pool cannot supply is skipped, so the row can hold fewer than kTreeRowCount
        // trees.
        if (!tree) continue;
        if (kept)
            kept->push_back(tree);
        else
            tree->Release();  // the pool keeps the tree in use
    }
}

Ground_SnowIce* GroundGenerator::CreateSnowIce(const AreaPos& position) {
    Ground_Base::SetParam record = MakeHead(position);
    return Acquire<Ground_SnowIce>(m_pSnowIceFactory, record);
}

Ground_SnowIce2* GroundGenerator::CreateSnowIce2(const AreaPos& position, const D3DXQUATERNION& orientation) {
    Ground_OrientedParam record;
    static_cast<Ground_Base::SetParam&>(record) = MakeHead(position);
    record.orientation = orientation;
    return Acquire<Ground_SnowIce2>(m_pSnowIce2Factory, record);
}

Ground_Yama* GroundGenerator::CreateYama(const AreaPos& position) {
    Ground_OrientedParam record;
    static_cast<Ground_Base::SetParam&>(record) = MakeHead(position);
    return Acquire<Ground_Yama>(m_pYamaFactory, record);
}

Ground_Cave* GroundGenerator::CreateCave(const AreaPos& position) {
    Ground_OrientedParam record;
    static_cast<Ground_Base::SetParam&>(record) = MakeHead(position);
    return Acquire<Ground_Cave>(m_pCaveFactory, record);
}

Smoke* GroundGenerator::CreateSmoke(const char* stageName, const AreaPos& position, float lifeRate, float size,
                                    float alphaScale, const D3DXVECTOR3& velocity) {
    if (!m_pSmokeFactory) return nullptr;
    // The smoke record carries only the object manager and stage name, not the common head.
    Smoke::SetParam record(GetObjectManager(), stageName);
    Smoke* smoke = m_pSmokeFactory->AcquireSmoke(&record);
    if (!smoke) return nullptr;
    // The remaining settings and the world position are written onto the acquired smoke directly.
    smoke->m_lifeRate = lifeRate;
    smoke->m_size = size;
    smoke->m_alphaScale = alphaScale;
    smoke->m_velocity = velocity;
    smoke->Position() = position.ToWorld();
    return smoke;
}

// Exposes the generator through its IUnknown base.
IUnknown* CountedOf(GroundGenerator* generator) { return generator; }
