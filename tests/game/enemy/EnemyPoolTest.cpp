// Enemy pools: the pre-built stock of a list set and the factories.
#include "EnemyTestSupport.h"
#include "game/enemy/EnemyFactories.h"

namespace enemy_test {
namespace {

using EnemyPools = EnemyStage;

TEST_F(EnemyPools, TheFairyStockGivesNullWhenEmptyAndAVanishedFairyComesBack) {
    std::vector<Enemy_Fighter2*> launched;
    // Launching FairyStock fairies at z 500 takes every one, so the next launch finds none left
    // and gives null.
    for (int i = 0; i < EnemyGenerator_Derive::FairyStock; ++i)
        launched.push_back(generator->LaunchFighter2(Quorvex::AreaPos::FromWorld(D3DXVECTOR3(0, 0, 500))));
    EXPECT_EQ(std::count(launched.begin(), launched.end(), nullptr), 0);
    EXPECT_EQ(generator->LaunchFighter2(Quorvex::AreaPos()), nullptr) << "the 101st fairy";

    Enemy_Fighter2* gone = launched[37];
    // Any launched fairy will do. Its vanishing frees its slot, and the next launch hands the very
    // same object back without changing its reference count.
    const int refs = gone->GetRefCount();
    gone->Vanish();
    EXPECT_EQ(generator->LaunchFighter2(Quorvex::AreaPos()), gone);
    EXPECT_EQ(gone->GetRefCount(), refs) << "the launcher adds no reference";
    // That slot was the only free one, so the stock is empty again.
    EXPECT_EQ(generator->LaunchFighter2(Quorvex::AreaPos()), nullptr);

    // Launched toward the player, ahead on -z.
    EXPECT_LT(Forward(launched[0]->GetOrientation()).z, -0.99f);
}

TEST_F(EnemyPools, AFullFactoryGivesNullAddsNoReferenceAndReusesAVanishedEnemy) {
    // A TestEnemy factory holding only 2, installed under the Ketama id so that LaunchFromFactory
    // draws from it. The test requires 0 from Initialize.
    auto* pool = new EnemyFactory<TestEnemy>(manager, nullptr, generator, 2);
    ASSERT_EQ(pool->Initialize(0), 0);
    EXPECT_EQ(pool->GetUpdatePriority(), 710);
    generator->SetPool(EnemyGenerator_Derive::PoolKetama, pool);

    const Quorvex::AreaPos at = Quorvex::AreaPos::FromWorld(D3DXVECTOR3(10.0f, 20.0f, 300.0f));
    Enemy* a = generator->LaunchFromFactory(EnemyGenerator_Derive::PoolKetama, at);
    Enemy* b = generator->LaunchFromFactory(EnemyGenerator_Derive::PoolKetama, at);
    ASSERT_TRUE(a && b);
    EXPECT_NEAR(a->GetWorldPosition().z, 300.0f, 1e-3f) << "the record places the enemy";
    EXPECT_EQ(a->GetManager(), manager) << "the pool names its object manager";
    const int refs = a->GetRefCount();

    // A third launch finds the factory full: it gives null, the in-use count stays 2 and a's
    // references are unchanged.
    EXPECT_EQ(generator->LaunchFromFactory(EnemyGenerator_Derive::PoolKetama, at), nullptr);
    EXPECT_EQ(pool->GetInUseCount(), 2);
    EXPECT_EQ(a->GetRefCount(), refs);

    a->Vanish();
    EXPECT_EQ(generator->LaunchFromFactory(EnemyGenerator_Derive::PoolKetama, at), a);

    // The launchers' own references.
    a->Release();
    // a came out of LaunchFromFactory twice and b once, so a takes a second release and b one.
    a->Release();
    b->Release();
    generator->SetPool(EnemyGenerator_Derive::PoolOrsel, nullptr);
    EXPECT_EQ(generator->LaunchFromFactory(EnemyGenerator_Derive::PoolOrsel, at), nullptr) << "no pool";
}

TEST_F(EnemyPools, AttackPatternsSkipShotsWhenTheBulletPoolIsExhausted) {
    // Recorded shots stay in flight: the pool runs dry after three.
    shots->SetMaxCount(3);
    TestEnemy* enemy = NewEnemy(100.0f, 1.0f);
    enemy->SetAttackType(AttackNWay);
    // Over 2 seconds (120 frames of 1/60 s) the pattern keeps firing. Every shot past the third
    // finds the pool full and is skipped without ending the attack.
    for (int i = 0; i < 120; ++i) enemy->Update(1.0f / 60.0f);
    EXPECT_EQ(shots->log.records.size(), 3u);
    EXPECT_EQ(enemy->attacks.size(), 1u) << "the pattern goes on";
}

TEST_F(EnemyPools, TheGeneratorMakesThePoolsOfTheClassesInTheGame) {
    using G = EnemyGenerator_Derive;
    struct Case {
        G::PoolId id;
        int maxCount;  // -1: no pool
    };
    // PoolShotPoint's maximum of 0 still counts as a pool, since the check compares the pool's
    // presence with maxCount >= 0.
    const Case cases[] = {
        {G::PoolMissile2, 1000}, {G::PoolShotPoint, 0},  {G::PoolRay, 100},   {G::PoolRay2, 100},
        {G::PoolRing, 1000},     {G::PoolVolcano, 100},  {G::PoolNuke, 1000}, {G::PoolAimmingLaser, 100},
        {G::PoolFighter3, 500},  {G::PoolFighter4, 500}, {G::PoolBig, 500},   {G::PoolKetama, 500},
        {G::PoolTama, 500},      {G::PoolVader, 1000},   {G::PoolFesko, 500}, {G::PoolReidan, 500},
        {G::PoolPentra, 500},    {G::PoolGralle, 500},   {G::PoolOrsel, 500}, {G::PoolToska, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.id));
        Quorvex::FactoryAdapter* pool = generator->GetPool(c.id);
        ASSERT_EQ(pool != nullptr, c.maxCount >= 0);
        if (pool) {
            EXPECT_EQ(pool->GetMaxCount(), c.maxCount);
        }
    }

    const Quorvex::AreaPos at = Quorvex::AreaPos::FromWorld(D3DXVECTOR3(0.0f, 0.0f, 800.0f));
    Enemy_Ketama* ketama = generator->LaunchKetama(at);
    ASSERT_NE(ketama, nullptr);
    EXPECT_GT(ketama->GetLifeValue(), 0.0f);
    EXPECT_TRUE(ketama->CheckGroupFlag(GroupSweptAtPhaseChange));
    // A launcher's enemy is borrowed: one reference fewer than the common
    // body hands its caller for an enemy of the same pool.
    Enemy* counted = generator->LaunchFromFactory(G::PoolKetama, at);
    ASSERT_NE(counted, nullptr);
    // LaunchKetama and LaunchFromFactory draw from the same Ketama pool, so the two enemies'
    // counts differ only by the caller's reference. counted is released to drop that reference.
    EXPECT_EQ(ketama->GetRefCount(), counted->GetRefCount() - 1);
    counted->Release();
    // The stage-4 boss reads the stage's drift from its pool.
    auto* gralles = dynamic_cast<EnemyFactoryBase*>(generator->GetPool(G::PoolGralle));
    ASSERT_NE(gralles, nullptr);
    // The Gralle pool must have copiesCenterMotion on.
    EXPECT_TRUE(gralles->copiesCenterMotion);

    // Rays and ray2s share one pool of 2000 segments.
    auto* rays = dynamic_cast<EnemyBulletFactoryBase*>(generator->GetPool(G::PoolRay));
    auto* rays2 = dynamic_cast<EnemyBulletFactoryBase*>(generator->GetPool(G::PoolRay2));
    ASSERT_TRUE(rays && rays2 && rays->GetSegmentFactory());
    // Both bullet pools return one segment factory pointer, so rays of both kinds draw from the
    // same 2000 segments.
    EXPECT_EQ(rays2->GetSegmentFactory(), rays->GetSegmentFactory());
    EXPECT_EQ(rays->GetSegmentFactory()->GetMaxCount(), 2000);
}

// Makes no products, so the pool under test moves by its follow rule alone, with no bullets of its
// own.
class EmptyBulletPool : public EnemyBulletFactoryBase {
public:
    using EnemyBulletFactoryBase::EnemyBulletFactoryBase;
    Quorvex::IFactoryProduct* CreateProduct() override { return nullptr; }
};

TEST_F(EnemyPools, BulletPoolsFollowTheStageByTheirRule) {
    const D3DXVECTOR3 motion(1.0f, 2.0f, 3.0f);
    const D3DXVECTOR3 centre(10.0f, 20.0f, 30.0f);
    g_pEnvironment2->centerInfo.pos = Quorvex::AreaPos::FromWorld(centre);
    g_pEnvironment2->centerInfo.move = motion;
    generator->Update(0.0f);  // takes the centre's motion
    struct Case {
        BulletPoolFollow follow;
        bool drift;
        bool atCentre;
    };
    // FollowDrift copies the motion into DriftVector but stays at z 0. FollowCenter moves to the
    // centre's z 30 with no drift. FollowCenterAndDrift does both.
    const Case cases[] = {
        {FollowDrift, true, false}, {FollowCenter, false, true}, {FollowCenterAndDrift, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.follow));
        Held<EmptyBulletPool> pool(new EmptyBulletPool(manager, nullptr, generator, 10, c.follow));
        // Placed at the origin first, so a z of 30 after one update can only come from following
        // the centre.
        pool->SetAreaPos(Quorvex::AreaPos());
        pool->Update(1.0f / 60.0f);
        EXPECT_EQ(pool->DriftVector, c.drift ? motion : D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        EXPECT_NEAR(pool->GetWorldPosition().z, c.atCentre ? 30.0f : 0.0f, 1e-3f);
        // Taken out of the manager before the next case builds its own pool.
        manager->SubObject(pool.get());
    }
    // Resets the centre's position and motion for later tests.
    g_pEnvironment2->centerInfo = CenterInfo();
}

}  // namespace
}  // namespace enemy_test
