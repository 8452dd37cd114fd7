/*
 * Base classes for the pools that turn out enemies and enemy bullets, each tied to one enemy
 * generator. The enemy pool runs at pool priority, can copy the generator's centre motion every
 * update, and puts its object manager into each spawn record before the product applies it. The
 * bullet pool follows the stage centre in one of four modes and shares a segment factory through
 * reference counts. The generator may set a pool's generator pointer to null while the pool still
 * lives, so each use checks it first.
 */
#include "game/enemy/EnemyFactory.h"

#include "engine/core/Environment.h"
#include "game/enemy/EnemyGenerator_Derive.h"

EnemyFactoryBase::EnemyFactoryBase(Quorvex::ObjectManager* objectManager_, Quorvex::IAreaManager* areaManager_,
                                   EnemyGenerator_Derive* generator_, int maxCount, bool registered)
    : Quorvex::Object(registered ? objectManager_ : nullptr, registered ? CreateRegister | CreateGroupBits : 0),
      objectManager(objectManager_),
      areaManager(areaManager_),
      generator(generator_) {
    SetMaxCount(maxCount);
}

int EnemyFactoryBase::Initialize(int) {
    SetUpdatePriority(PriorityPool);
    return 0;
}

void EnemyFactoryBase::Update(float) {
    // Both the flag and a live generator are needed; otherwise centerMotion keeps its last value.
    if (copiesCenterMotion && generator) centerMotion = generator->GetCenterMotion();
}

int EnemyFactoryBase::ApplyParam(Quorvex::IFactoryProduct* product, Quorvex::IFactoryProduct::ISetParam* param) {
    // Only an EnemySpawnParam record gets its manager overwritten; any other record reaches the
    // product unchanged, and the product's answer is returned as is.
    if (auto* record = dynamic_cast<EnemySpawnParam*>(param)) record->manager = objectManager;
    return product->ApplySetParam(param);
}

Quorvex::AreaPos EnemyFactoryBase::SpawnPosition() const {
    return g_pEnvironment2 ? g_pEnvironment2->centerInfo.pos : Quorvex::AreaPos();
}

EnemyBulletFactoryBase::EnemyBulletFactoryBase(Quorvex::ObjectManager* objectManager,
                                               Quorvex::IAreaManager* areaManager, EnemyGenerator_Derive* generator_,
                                               int maxCount, BulletPoolFollow follow_)
    : BulletFactory(objectManager, areaManager,
                    g_pEnvironment2 ? g_pEnvironment2->centerInfo.pos : Quorvex::AreaPos()),
      generator(generator_),
      follow(follow_) {
    SetMaxCount(maxCount);
}

// Passing null drops the counted reference this pool holds on its segment factory.
EnemyBulletFactoryBase::~EnemyBulletFactoryBase() { SetSegmentFactory(nullptr); }

void EnemyBulletFactoryBase::SetSegmentFactory(Quorvex::FactoryAdapter* factory) {
    // Passing the same factory again returns early, so its count stays unchanged; a new factory
    // gains its reference before the old one loses its own.
    if (factory == segmentFactory) return;
    if (factory) factory->AddRef();
    if (segmentFactory) segmentFactory->Release();
    segmentFactory = factory;
}

void EnemyBulletFactoryBase::Update(float dt) {
    Object3D::Update(dt);
    const D3DXVECTOR3 motion = generator ? generator->GetCenterMotion() : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    // FollowCenter and FollowCenterAndDrift snap the position to the stage centre; the switch then
    // decides the drift.
    if ((follow == FollowCenter || follow == FollowCenterAndDrift) && g_pEnvironment2)
        m_areaPos = g_pEnvironment2->centerInfo.pos;
    switch (follow) {
    case FollowDrift:
    case FollowCenterAndDrift: DriftVector = motion; break;
    case FollowDriftAsVelocity: {
        // A frame without time keeps the previous velocity.
        const float frame = Quorvex::g_pEnvironment ? Quorvex::g_pEnvironment->GetFrameTime() : 0.0f;
        // Per-frame motion becomes per-second velocity: a motion of (3,0,0) over a 0.5 frame gives
        // a DriftVector of (6,0,0).
        if (frame > 0.0f) DriftVector = motion / frame;
        break;
    }
    case FollowCenter: break;
    }
}
