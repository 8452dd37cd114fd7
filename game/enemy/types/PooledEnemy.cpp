/*
 * A pooled enemy that takes hits through the fighter behaviour, retires itself through Vanish and
 * relaunches from a spawn record through ApplySetParam. Its offsets are measured from its
 * generator, or from the environment's centre when it has no generator.
 */
#include "game/enemy/types/PooledEnemy.h"

#include "game/enemy/EnemyGenerator_Derive.h"
#include "game/enemy/types/Enemy_Fighter2.h"
#include "game/state/Environment2.h"

PooledEnemy::PooledEnemy(Quorvex::ObjectManager* objectManager, Quorvex::IAreaManager* areaManager,
                         const Quorvex::AreaPos& position, EnemyGenerator_Derive* generator_, EnemyListSet* listSet_)
    : EnemyEx(objectManager, areaManager, position, generator_, listSet_) {}

// A pooled enemy dies with its pool: no vanish here, whose removal request
// would name an object that is going away.
PooledEnemy::~PooledEnemy() = default;

void PooledEnemy::Hit(Quorvex::Object* hitter) { Enemy_Fighter2::Hit(*this, hitter); }

void PooledEnemy::Vanish() {
    // A life of -1 together with a pending removal marks an enemy already retired, so a second
    // Vanish does not hand it to the list set and factory twice.
    if (m_life == -1.0f && IsRemoveRequested()) return;
    ClearAttacks();
    m_life = -1.0f;
    RequestRemove(true);
    if (listSet) ReturnToListSet(listSet);
    ReturnToFactory();
}

int PooledEnemy::ApplySetParam(Quorvex::IFactoryProduct::ISetParam* param) {
    auto* record = dynamic_cast<EnemySpawnParam*>(param);
    // Only an EnemySpawnParam relaunches the enemy; any other parameter returns -1 and leaves it
    // untouched.
    if (!record) return -1;
    LaunchFrom(*record);
    return 0;
}

Quorvex::AreaPos PooledEnemy::GeneratorPosition() const {
    if (generator) return generator->GetAreaPos();
    // With neither a generator nor an environment, the offset is taken from a default-constructed
    // AreaPos.
    return g_pEnvironment2 ? g_pEnvironment2->centerInfo.pos : Quorvex::AreaPos();
}

D3DXVECTOR3 PooledEnemy::OffsetFromGenerator() const {
    return Quorvex::AreaPos::Difference(m_areaPos, GeneratorPosition());
}
