/*
 * Builds and drives the enemy generator that every stage uses. Initialize makes three list sets
 * with the fairy stock in set 1, then creates the pools one by one and stops at the first that
 * fails. Each Update runs the timed events first and then the enemy map. The launchers take an
 * enemy from a pool or from the fairy list set, aim it or place it, and pass it back borrowed.
 * Teardown deletes the map, releases the pools in reverse slot order after cutting their link back
 * to the generator, and then frees the list sets.
 */
#include "game/enemy/EnemyGenerator_Derive.h"

#include "game/enemy/BulletFactories.h"
#include "game/enemy/Enemy.h"
#include "game/enemy/EnemyFactories.h"
#include "game/enemy/EnemyFactory.h"
#include "game/enemy/EnemyScript_Derive.h"
#include "game/enemy/types/Enemy_Fighter2.h"
#include "game/player/Player.h"
#include "game/player/weapons/Bullet_Nuke.h"
#include "game/state/Environment2.h"

EnemyGenerator_Derive::EnemyGenerator_Derive(Quorvex::ObjectManager* objectManager,
                                             Quorvex::IAreaManager* areaManager, const Quorvex::AreaPos& position)
    : EnemyGenerator(objectManager, areaManager, position) {}

EnemyGenerator_Derive::~EnemyGenerator_Derive() {
    // The map goes first, then the pools, and last the list sets that hold the fairies.
    DeleteScript();
    ReleasePools();
    // The fairies go with their list sets.
    listSets.clear();
}

void EnemyGenerator_Derive::ReleasePools() {
    // The loop follows slot order, not creation order: ShotPoint is created third but sits in slot
    // 8.
    for (int i = PoolCount - 1; i >= 0; --i) {
        Quorvex::FactoryAdapter* pool = pools[i];
        // The slot is cleared before the release, so GetPool never returns a pool that is being
        // released.
        pools[i] = nullptr;
        if (!pool) continue;
        // A pool may outlive the generator in the object manager for a
        // frame: it must not read the generator any more.
        if (auto* enemies = dynamic_cast<EnemyFactoryBase*>(pool)) enemies->generator = nullptr;
        if (auto* bullets = dynamic_cast<EnemyBulletFactoryBase*>(pool)) bullets->generator = nullptr;
        // This drops the counted reference that SetPool took.
        pool->Release();
    }
}

int EnemyGenerator_Derive::Initialize(int param) {
    EnemyGenerator::Initialize(param);

    listSets.clear();
    // All three sets are made, but only FairyListSet is filled here.
    for (int i = 0; i < 3; ++i) listSets.push_back(std::make_unique<EnemyListSet>());
    EnemyListSet* fairies = listSets[FairyListSet].get();
    for (int i = 0; i < FairyStock; ++i) {
        auto* fairy = new Enemy_Fighter2(GetObjectManager(), GetAreaManager(), GetAreaPos(), this, fairies);
        fairies->AddFree(fairy);
        // When a list set is destroyed, it releases one reference on each of its enemies.
        fairy->AddRef();
        fairy->Initialize(0);
        // A fairy in stock is not in play: it joins the world at its launch.
        fairy->RequestRemove(true);
    }

    // This is the virtual override, so it also deletes any running map.
    ClearEvents();

    // The pools in their creation order; the first that fails ends the
    // set-up.
    Quorvex::ObjectManager* objects = GetObjectManager();
    Quorvex::IAreaManager* area = GetAreaManager();
    // && stops at the first false, and every later slot stays null. A pool whose Initialize fails
    // is already stored and is released only by ReleasePools.
    bool made = AddPool(PoolRazer, new Bullet_RazerFactory(objects, area, this)) &&
                AddPool(PoolMissile2, new Bullet_Missile2Factory(objects, area, this)) &&
                AddPool(PoolShotPoint, new Enemy_ShotPointFactory(objects, area, this)) &&
                AddPool(PoolRay, new Bullet_RayFactory(objects, area, this));
    if (made) {
        // Rays and ray2s draw their segments from one pool.
        auto* rays2 = new Bullet_Ray2Factory(objects, area, this);
        // This needs the Ray pool to be stored already. SetSegmentFactory counts the shared
        // factory again, so each pool releases its own reference.
        rays2->SetSegmentFactory(dynamic_cast<EnemyBulletFactoryBase*>(pools[PoolRay])->GetSegmentFactory());
        made = AddPool(PoolRay2, rays2);
    }
    made = made && AddPool(PoolRing, new Bullet_RingFactory(objects, area, this)) &&
           AddPool(PoolVolcano, new Bullet_VolcanoFactory(objects, area, this)) &&
           AddPool(PoolNuke, new Bullet_NukeFactory(objects, area, this)) &&
           AddPool(PoolAimmingLaser, new Bullet_AimmingLaserFactory(objects, area, this)) &&
           AddPool(PoolFighter3, new Enemy_Fighter3Factory(objects, area, this)) &&
           AddPool(PoolFighter4, new Enemy_Fighter4Factory(objects, area, this)) &&
           AddPool(PoolBig, new Enemy_BigFactory(objects, area, this)) &&
           AddPool(PoolKetama, new Enemy_KetamaFactory(objects, area, this)) &&
           AddPool(PoolTama, new Enemy_TamaFactory(objects, area, this)) &&
           AddPool(PoolVader, new Enemy_VaderFactory(objects, area, this)) &&
           AddPool(PoolFesko, new Enemy_FeskoFactory(objects, area, this)) &&
           AddPool(PoolPentra, new Enemy_PentraFactory(objects, area, this)) &&
           AddPool(PoolGralle, new Enemy_GralleFactory(objects, area, this)) &&
           AddPool(PoolOrsel, new Enemy_OrselFactory(objects, area, this)) &&
           AddPool(PoolToska, new Enemy_ToskaFactory(objects, area, this)) &&
           AddPool(PoolReidan, new Enemy_ReidanFactory(objects, area, this));
    return made ? 0 : -1;
}

bool EnemyGenerator_Derive::AddPool(PoolId id, Quorvex::FactoryAdapter* pool) {
    // A null pool counts as a failure, and nothing is stored.
    if (!pool) return false;
    SetPool(id, pool);
    auto* object = dynamic_cast<Quorvex::Object*>(pool);
    // A pool that is not an Object cannot be initialised and counts as made. A negative Initialize
    // result counts as a failure.
    return !object || object->Initialize(0) >= 0;
}

void EnemyGenerator_Derive::SetPool(PoolId id, Quorvex::FactoryAdapter* pool) {
    // An out-of-range id or the pool already in that slot leaves everything unchanged.
    if (id < 0 || id >= PoolCount || pools[id] == pool) return;
    if (pool) pool->AddRef();
    if (pools[id]) pools[id]->Release();
    pools[id] = pool;
}

EnemyListSet* EnemyGenerator_Derive::GetListSet(int index) const {
    // With three sets, index 3 or -1 gives null.
    return index >= 0 && index < static_cast<int>(listSets.size()) ? listSets[index].get() : nullptr;
}

void EnemyGenerator_Derive::DeleteScript() {
    // Closes the map's Lua state; the map clears the global pointer to it.
    delete script;
    script = nullptr;
}

void EnemyGenerator_Derive::Update(float dt) {
    // Due events run before the map's Update in the same frame.
    UpdateEvents(dt);
    if (!script) return;
    // The generator's own map, never the global pointer: a map that ended is
    // deleted one update later.
    if (script->IsEnded())
        DeleteScript();
    else
        script->Update(dt);
}

void EnemyGenerator_Derive::ClearEvents() {
    EnemyGenerator::ClearEvents();
    DeleteScript();
}

EnemyScript_Derive* EnemyGenerator_Derive::CreateEnemyScript(const char* fileName) {
    // The old map is deleted before the new one is built, so there is never more than one.
    DeleteScript();
    try {
        // The load throws a wide-string literal. Only that type is caught here; any other
        // exception leaves this function.
        script = new EnemyScript_Derive(fileName, this);
    } catch (const wchar_t*) {
        // A missing or damaged map has been logged by its load; the stage goes
        // on without one rather than ending the game.
        script = nullptr;
    }
    return script;
}

Enemy* EnemyGenerator_Derive::LaunchFromFactory(PoolId id, const Quorvex::AreaPos& position) {
    Quorvex::FactoryAdapter* pool = GetPool(id);
    if (!pool) return nullptr;
    // EnemyFactoryBase::ApplyParam sets the manager again from the pool's own object manager.
    EnemySpawnParam record;
    record.position = position;
    record.manager = GetObjectManager();
    Quorvex::IFactoryProduct* product = pool->AcquireProduct(&record);
    if (!product) return nullptr;
    Enemy* enemy = dynamic_cast<Enemy*>(product);
    // A product of another type is returned to its pool, its reference is released, and the caller
    // gets null.
    if (!enemy) {
        // Not an enemy: give it straight back.
        product->ReturnToFactory();
        product->Release();
    }
    return enemy;
}

namespace {

// The launch reference goes: the pool and the object manager hold the enemy.
template <class T>
T* Borrowed(Enemy* enemy) {
    // A null enemy passes through without a release.
    if (enemy) enemy->Release();
    return static_cast<T*>(enemy);
}

}  // namespace

Enemy_Fighter2* EnemyGenerator_Derive::LaunchFighter2(const Quorvex::AreaPos& position) {
    EnemyListSet* fairies = GetListSet(FairyListSet);
    // A fairy comes from the list set, not from a pool. With FairyStock at 100, the 101st fairy in
    // play gets null until one is returned.
    Enemy* enemy = fairies ? fairies->Acquire() : nullptr;
    if (!enemy) return nullptr;
    auto* fairy = static_cast<Enemy_Fighter2*>(enemy);
    Player* player = g_pEnvironment2 ? g_pEnvironment2->player : nullptr;
    const D3DXQUATERNION facing =
        player ? MakeAimQuaternion(position, player->GetAreaPos()) : D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    // Unlike the pool launchers, this one releases no reference: the list set holds the fairy.
    fairy->Launch(position, facing, GetObjectManager());
    return fairy;
}

Enemy_Fighter2* EnemyGenerator_Derive::LaunchFighter2OnPath(const D3DXVECTOR3* points, int count, float speed,
                                                            int attackType) {
    if (!points || count <= 0) return nullptr;
    // The first point is an offset from the generator's position. For a generator at centre C,
    // points[0] = (10,0,0) launches the fairy at C moved by 10 on x.
    Enemy_Fighter2* fairy = LaunchFighter2(GetAreaPos().Translated(points[0]));
    if (!fairy) return nullptr;
    fairy->GetMoveParam()->SetPath(points, count, speed);
    fairy->SetAttackType(attackType);
    fairy->attackType = attackType;
    return fairy;
}

Enemy_ShotPoint* EnemyGenerator_Derive::LaunchShotPoint(const Quorvex::AreaPos& position,
                                                        const D3DXQUATERNION& orientation) {
    Quorvex::FactoryAdapter* pool = GetPool(PoolShotPoint);
    if (!pool) return nullptr;
    Enemy_ShotPoint::SetParam record;
    record.position = position;
    record.manager = GetObjectManager();
    record.orientation = orientation;
    // The shot point uses its own record type, which also carries a facing.
    return Borrowed<Enemy_ShotPoint>(dynamic_cast<Enemy_ShotPoint*>(pool->AcquireProduct(&record)));
}

Enemy_Fighter3* EnemyGenerator_Derive::LaunchFighter3(const Quorvex::AreaPos& p) {
    // Each launcher below follows the same pattern: LaunchFromFactory for its slot, then Borrowed
    // drops the acquired reference.
    return Borrowed<Enemy_Fighter3>(LaunchFromFactory(PoolFighter3, p));
}
Enemy_Fighter4* EnemyGenerator_Derive::LaunchFighter4(const Quorvex::AreaPos& p) {
    return Borrowed<Enemy_Fighter4>(LaunchFromFactory(PoolFighter4, p));
}
Enemy_Big* EnemyGenerator_Derive::LaunchBig(const Quorvex::AreaPos& p) {
    return Borrowed<Enemy_Big>(LaunchFromFactory(PoolBig, p));
}
Enemy_Ketama* EnemyGenerator_Derive::LaunchKetama(const Quorvex::AreaPos& p) {
    return Borrowed<Enemy_Ketama>(LaunchFromFactory(PoolKetama, p));
}
Enemy_Tama* EnemyGenerator_Derive::LaunchTama(const Quorvex::AreaPos& p) {
    return Borrowed<Enemy_Tama>(LaunchFromFactory(PoolTama, p));
}
Enemy_Vader* EnemyGenerator_Derive::LaunchVader(const Quorvex::AreaPos& p) {
    return Borrowed<Enemy_Vader>(LaunchFromFactory(PoolVader, p));
}
Enemy_Fesko* EnemyGenerator_Derive::LaunchFesko(const Quorvex::AreaPos& p) {
    return Borrowed<Enemy_Fesko>(LaunchFromFactory(PoolFesko, p));
}
Enemy_Reidan* EnemyGenerator_Derive::LaunchReidan(const Quorvex::AreaPos& p) {
    return Borrowed<Enemy_Reidan>(LaunchFromFactory(PoolReidan, p));
}

Enemy_Pentra* EnemyGenerator_Derive::LaunchPentra(const Quorvex::AreaPos& p) {
    return Borrowed<Enemy_Pentra>(LaunchFromFactory(PoolPentra, p));
}
Enemy_Gralle* EnemyGenerator_Derive::LaunchGralle(const Quorvex::AreaPos& p) {
    return Borrowed<Enemy_Gralle>(LaunchFromFactory(PoolGralle, p));
}
Enemy_Toska* EnemyGenerator_Derive::LaunchToska(const Quorvex::AreaPos& p) {
    return Borrowed<Enemy_Toska>(LaunchFromFactory(PoolToska, p));
}
Enemy_Orsel* EnemyGenerator_Derive::LaunchOrsel(const Quorvex::AreaPos& p) {
    return Borrowed<Enemy_Orsel>(LaunchFromFactory(PoolOrsel, p));
}

Quorvex::FactoryAdapter* NukePoolOf(EnemyGenerator_Derive* generator) {
    // A null generator gives null.
    return generator ? generator->GetPool(EnemyGenerator_Derive::PoolNuke) : nullptr;
}
