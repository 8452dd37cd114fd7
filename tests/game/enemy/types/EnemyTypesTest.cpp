// The ordinary enemy classes: the shared kill rule, and each class's fire
// step or movement against its figures.
#include <cmath>

#include "game/enemy/EnemyTestSupport.h"
#include "game/enemy/types/Enemy_Big.h"
#include "game/enemy/types/Enemy_Fighter2.h"
#include "game/enemy/types/Enemy_Fighter3.h"
#include "game/enemy/types/Enemy_Fighter4.h"
#include "game/enemy/types/Enemy_Ketama.h"
#include "game/enemy/types/Enemy_Reidan.h"
#include "game/enemy/types/Enemy_ShotPoint.h"
#include "game/enemy/types/Enemy_Tama.h"
#include "game/enemy/types/Enemy_Vader.h"
#include "game/player/weapons/Bullet_Nuke.h"

namespace enemy_test {
namespace {

// Fixture for the ordinary enemy classes: every enemy that Launch builds goes into made with one
// extra reference, and TearDown gives each one back.
class EnemyTypes : public EnemyStage {
protected:
    void TearDown() override {
        // Each kept enemy is released before the base stage teardown runs, and made is emptied so
        // no pointer is released twice.
        for (Enemy* enemy : made) enemy->Release();
        made.clear();
        EnemyStage::TearDown();
    }

    // A pooled class made as its pool makes it, launched at z on the player's
    // line at the given level.
    template <class T, class Record = typename T::SetParam>
    T* Launch(float z, float level, Record record = Record()) {
        // The set argument is null, so a launched enemy belongs to no list set. The fairies get
        // their set through NewFairy instead.
        auto* enemy = new T(manager, nullptr, Quorvex::AreaPos(), generator, nullptr);
        // This extra reference keeps the enemy alive for the whole test, even after it asks to be
        // removed. That is why tests can still read a killed enemy's life and flags.
        enemy->AddRef();
        made.push_back(enemy);
        EXPECT_EQ(enemy->Initialize(0), 0);
        // The level is written after Initialize and before ApplySetParam, so the launch step sees
        // the level the case asks for.
        g_pEnvironment2->attackLevel = level;
        // Every enemy is placed on the z axis, so z alone sets its distance along the player's
        // line. For example, -900 is the near case and 0 or 500 the far ones.
        record.position = Quorvex::AreaPos::FromWorld(D3DXVECTOR3(0.0f, 0.0f, z));
        record.manager = manager;
        EXPECT_EQ(enemy->ApplySetParam(&record), 0);
        return enemy;
    }

    // A fairy of the pre-built stock, held by the set.
    Enemy_Fighter2* NewFairy(EnemyListSet& set) {
        // The fairy knows its set, and AddFree puts it in the set's free stock. Set.Acquire can
        // then hand it out, and a kill returns it there.
        auto* fairy = new Enemy_Fighter2(manager, nullptr, Quorvex::AreaPos(), generator, &set);
        fairy->AddRef();
        set.AddFree(fairy);
        EXPECT_EQ(fairy->Initialize(0), 0);
        return fairy;
    }

    // The count is cumulative since the last clear of the shot log. Tests that need a per-step
    // figure take a difference or clear the log first.
    size_t Shots() const { return shots->log.records.size(); }

    // A yaw of pi turns the forward axis from +z to -z. Shots fired along this facing therefore
    // give Forward(...).z near -1, which the tests check as below -0.99.
    static D3DXQUATERNION FacingPlayer() {
        D3DXQUATERNION q;
        D3DXQuaternionRotationYawPitchRoll(&q, D3DX_PI, 0.0f, 0.0f);
        return q;
    }

    std::vector<Enemy*> made;  // one reference each
};

// The fairy must ignore enemy shots and lose life to player shots. On the lethal hit it explodes
// and scores once, then returns to the free set.
TEST_F(EnemyTypes, AKilledFairyExplodesScoresOnceAndGoesBackToItsListSet) {
    AddEffects();
    EnemyListSet set;
    Enemy_Fighter2* fairy = NewFairy(set);
    ASSERT_EQ(set.Acquire(), fairy);
    fairy->Launch(Quorvex::AreaPos(), FacingPlayer(), manager);
    EXPECT_EQ(fairy->GetLifeValue(), 100.0f);
    // This doubles the kill's score, so the expected stageScore is 12 * 2 * 130 = 3120.
    game->scoreMultiplier = 2.0f;

    Held<TestShot> enemyShot(new TestShot(manager, 500.0f, false));
    fairy->OnCollision(enemyShot.get());
    EXPECT_EQ(fairy->GetLifeValue(), 100.0f) << "enemy shots do not hurt";

    Held<TestShot> weak(new TestShot(manager, 40.0f, true));
    fairy->OnCollision(weak.get());
    // 100 - 40 = 60. A non-lethal player hit is taken off the life as it is.
    EXPECT_EQ(fairy->GetLifeValue(), 60.0f);

    Held<TestShot> lethal(new TestShot(manager, 100.0f, true));
    fairy->OnCollision(lethal.get());
    // The second contact of the same lethal shot must not add a second explosion, score or
    // shot-down count. Every count below stays at one.
    fairy->OnCollision(lethal.get());  // the same contact, another point
    EXPECT_EQ(effects->GetLiveCount(EffectObject::KindExplosion), 1);
    EXPECT_EQ(game->stageScore, 12 * 2 * 130);
    EXPECT_EQ(game->enemiesShotDown, 1);
    EXPECT_EQ(fairy->GetLifeValue(), -1.0f);
    // The fairy asks to be removed, and it is found in freeSet rather than inUseSet, so the kill
    // handed it back to its list set.
    EXPECT_TRUE(fairy->IsRemoveRequested());
    EXPECT_EQ(set.freeSet.count(fairy), 1u);
    EXPECT_TRUE(set.inUseSet.empty());
}

// The firing clock depends on the attack level read at launch, and it runs only while the fairy is
// far enough from the player.
TEST_F(EnemyTypes, AFairyFiresBurstsOfThreeAtItsLevelsInterval) {
    EnemyListSet set;
    Enemy_Fighter2* fairy = NewFairy(set);

    // Level 1: every 0.02 s, three shots then three pauses.
    g_pEnvironment2->attackLevel = 1.0f;
    fairy->Launch(Quorvex::AreaPos(), FacingPlayer(), manager);
    // Each call advances 0.02 s, the level-1 interval, so every call is one firing slot. The
    // counts grow by one shot for three slots, then hold for three slots, and the cycle repeats.
    const float fast = 0.4f - 0.38f;
    std::vector<size_t> counts;
    for (int i = 0; i < 12; ++i) {
        fairy->FireAimedBursts(fast);
        counts.push_back(Shots());
    }
    EXPECT_EQ(counts, (std::vector<size_t>{1, 2, 3, 3, 3, 3, 4, 5, 6, 6, 6, 6}));
    const D3DXVECTOR3 dir = Forward(shots->log.records[0].orientation);
    EXPECT_LT(dir.z, -0.99f) << "aimed at the player";

    // Level 0: every 0.4 s, the first 0.25 s later than that.
    shots->log.records.clear();
    g_pEnvironment2->attackLevel = 0.0f;
    // Launching again restarts the fairy's clock at the new level.
    fairy->Launch(Quorvex::AreaPos(), FacingPlayer(), manager);
    for (int i = 0; i < 12; ++i) fairy->FireAimedBursts(0.05f);
    // 12 calls of 0.05 s make 0.6 s, still short of 0.4 + 0.25 = 0.65 s, so nothing has fired.
    EXPECT_EQ(Shots(), 0u) << "0.6 s";
    fairy->FireAimedBursts(0.05f);
    fairy->FireAimedBursts(0.05f);
    // Two more calls reach 0.7 s, past 0.65 s, so exactly one shot has fired.
    EXPECT_EQ(Shots(), 1u) << "0.7 s";

    // Out of range (too near) the clock stands still.
    fairy->SetAreaPos(Quorvex::AreaPos::FromWorld(D3DXVECTOR3(0.0f, 0.0f, -900.0f)));
    // 40 calls of 0.05 s make 2 s, which would cover several 0.4 s intervals if the clock ran. The
    // count staying at one shows it stood still this near.
    for (int i = 0; i < 40; ++i) fairy->FireAimedBursts(0.05f);
    EXPECT_EQ(Shots(), 1u);
}

TEST_F(EnemyTypes, ACrossVolleyDrawsOneDiagonalFromTheCentreOutward) {
    EnemyListSet set;
    Enemy_Fighter2* fairy = NewFairy(set);
    g_pEnvironment2->attackLevel = 1.0f;
    fairy->Launch(Quorvex::AreaPos(), FacingPlayer(), manager);
    fairy->attackType = FairyCrossVolleys;
    // Zeroing the timer starts the volley from its pause, so the per-step counts begin at the
    // pause.
    fairy->shot.timer = 0.0f;

    // Interval 0.02 s, a pause of trunc(0.25 / 0.02) = 12 steps, then 5 steps.
    const float step = 0.3f - 0.28f;
    std::vector<size_t> perStep;
    for (int i = 0; i < 18; ++i) {
        const size_t before = Shots();
        fairy->FireCrossVolleys(step);
        perStep.push_back(Shots() - before);
    }
    // The 12 pause steps come first. The first firing step fires the centre shot, and the next
    // four fire two shots each, one on each arm, moving outward: 1 + 4 * 2 = 9 shots in all. The
    // 18th step starts the next pause.
    EXPECT_EQ(perStep, (std::vector<size_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 2, 2, 2, 0}));
}

// This is the state picked after one short update from each start state. At vx 40, states 0 and 1
// give 1, states 2 and 3 give 4, states 5 and 6 give 7, and states 4 and 7 stay put. At vx 0,
// state 1 gives 2. At vx 90, state 1 gives 5, and state 6 stays 6.
TEST_F(EnemyTypes, TheFairysAnimationFollowsItsSidewaysSpeed) {
    EnemyListSet set;
    Enemy_Fighter2* fairy = NewFairy(set);
    struct Case {
        int state;
        float vx;
        int expected;
    };
    const Case cases[] = {
        {0, 40.0f, 1}, {1, 40.0f, 1}, {4, 40.0f, 4}, {7, 40.0f, 7}, {2, 40.0f, 4}, {3, 40.0f, 4},
        {5, 40.0f, 7}, {6, 40.0f, 7}, {1, 0.0f, 2},  {3, 0.0f, 3},  {1, 90.0f, 5}, {6, 90.0f, 6},
    };
    for (const Case& c : cases) {
        fairy->animationState = c.state;
        // The blend timer is reset for every case, so each case starts from the same timer and
        // does not depend on the case before it.
        fairy->blendTimer = -1.0f;
        fairy->velocity = D3DXVECTOR3(c.vx, 0.0f, 0.0f);
        fairy->UpdateAnimation(0.01f);
        EXPECT_EQ(fairy->animationState, c.expected) << c.state << " at " << c.vx;
    }
    // A second after a change the follow-up state takes over: 5 -> 6.
    fairy->animationState = 0;
    fairy->velocity = D3DXVECTOR3(90.0f, 0.0f, 0.0f);
    // The first 0.5 s switches state 0 to 5. The second 0.5 s brings the total to one second, and
    // the follow-up state 6 takes over.
    fairy->UpdateAnimation(0.5f);
    EXPECT_EQ(fairy->animationState, 5);
    fairy->UpdateAnimation(0.5f);
    EXPECT_EQ(fairy->animationState, 6);
}

TEST_F(EnemyTypes, AFighter4ShotDownFarAwayAnswersWithRevengeShotsByLevel) {
    struct Case {
        float level;
        float z;
        size_t shots;
    };
    // Cases: level 1 far gives 3 revenge shots, level 0 gives none, and level 0.5 gives 1. At z
    // -900, too near the player, even level 1 gives none.
    const Case cases[] = {{1.0f, 0.0f, 3}, {0.0f, 0.0f, 0}, {1.0f, -900.0f, 0}, {0.5f, 0.0f, 1}};
    for (const Case& c : cases) {
        shots->log.records.clear();
        auto* fighter = Launch<Enemy_Fighter4>(c.z, c.level);
        EXPECT_EQ(fighter->GetLifeValue(), 10.0f);
        EXPECT_EQ(fighter->lifeCap, 10.0f);
        Held<TestShot> lethal(new TestShot(manager, 10.0f, true));
        fighter->OnCollision(lethal.get());
        // A second contact after the kill must not fire another round of revenge shots.
        fighter->OnCollision(lethal.get());
        EXPECT_EQ(Shots(), c.shots) << "level " << c.level << " at " << c.z;
        for (const ShotSpawnParam& record : shots->log.records) EXPECT_FLOAT_EQ(record.speed, 0.6f);
        EXPECT_EQ(fighter->GetLifeValue(), -1.0f);
    }
}

TEST_F(EnemyTypes, AFighter3FiresSixShotBurstsWithAPauseAtLevelOne) {
    auto* fighter = Launch<Enemy_Fighter3>(0.0f, 1.0f);
    EXPECT_EQ(fighter->fighterState, Enemy_Fighter3::StateApproach);
    EXPECT_EQ(fighter->GetLifeValue(), 2000.0f);
    fighter->SetOrientation(FacingPlayer());
    Enemy_Fighter3::ShotState burst;
    burst.Reset(1.0f);
    // Six calls of 0.1 s give one shot per interval, which is the whole six-shot burst.
    for (int i = 0; i < 6; ++i) fighter->FireAimedBursts(burst, 0.1f);
    EXPECT_EQ(Shots(), 6u) << "0.1 s apart";
    // These 14 calls add 1.4 s, still inside the 1.5 s pause, so the count stays at 6.
    for (int i = 0; i < 14; ++i) fighter->FireAimedBursts(burst, 0.1f);
    EXPECT_EQ(Shots(), 6u) << "1.5 s pause";
    // The next burst starts once the pause is over. All six of its shots land within these seven
    // calls.
    for (int i = 0; i < 7; ++i) fighter->FireAimedBursts(burst, 0.1f);
    EXPECT_EQ(Shots(), 12u) << "the next burst";

    // The sweeping cross: four shots a step, 0.09 s apart, going backward.
    shots->log.records.clear();
    Enemy_Fighter3::ShotState cross;
    cross.Reset(1.0f);
    // A step of 0.271 s covers three 0.09 s intervals. That is three firing steps of four shots,
    // 12 in all, and every one is expected to have a negative z direction.
    fighter->FireSweepingCross(cross, 0.09f * 3.0f + 0.001f);
    EXPECT_EQ(Shots(), 12u);
    for (const ShotSpawnParam& record : shots->log.records) EXPECT_LT(Forward(record.orientation).z, 0.0f);

    // Without a target nothing is fired and the hover clock stands still.
    fighter->SetTarget(nullptr);
    const float elapsed = cross.elapsed;
    // A call without a target returns nonzero and leaves cross.elapsed where it was.
    EXPECT_NE(fighter->FireSweepingCross(cross, 1.0f), 0);
    EXPECT_EQ(cross.elapsed, elapsed);
}

TEST_F(EnemyTypes, AKetamaHomesUntilItIsNearThenKeepsItsCourse) {
    auto* far = Launch<Enemy_Ketama>(-100.0f, 0.0f);
    EXPECT_EQ(far->GetLifeValue(), 20.0f);
    far->HomingMotion(0.5f);
    // The far ketama's velocity moves half of the way toward -600 in 0.5 s, so it is -300. The
    // position uses this new velocity: -100 + (-300 * 0.5) = -250.
    EXPECT_NEAR(far->velocity.z, -300.0f, 1e-3f) << "half way to 600 toward the player";
    EXPECT_NEAR(far->GetWorldPosition().z, -250.0f, 1e-3f);
    far->HomingMotion(0.0f);
    EXPECT_NEAR(far->velocity.z, -300.0f, 1e-3f) << "dt 0 keeps the velocity";

    auto* near = Launch<Enemy_Ketama>(-900.0f, 0.0f);
    near->velocity = D3DXVECTOR3(10.0f, 0.0f, 0.0f);
    // At z -900 the ketama is near enough to stop homing. Its velocity stays (10, 0, 0), so it
    // moves 10 * 0.5 = 5 along x.
    near->HomingMotion(0.5f);
    EXPECT_FALSE(near->homing);
    EXPECT_EQ(near->velocity, D3DXVECTOR3(10.0f, 0.0f, 0.0f));
    EXPECT_NEAR(near->GetWorldPosition().x, 5.0f, 1e-4f);
}

TEST_F(EnemyTypes, AVaderChangesLegEveryTwoSecondsAndLeavesBehindThePlayer) {
    auto* vader = Launch<Enemy_Vader>(500.0f, 0.0f);
    EXPECT_EQ(vader->GetLifeValue(), 200.0f);
    // Four updates of 0.5 s make 2 s. The vader is then on leg 1 and has come 45 units nearer.
    for (int i = 0; i < 4; ++i) vader->Update(0.5f);
    EXPECT_EQ(vader->leg, 1);
    EXPECT_NEAR(vader->GetWorldPosition().z, 500.0f - 45.0f, 1e-3f);
    vader->Update(0.5f);
    EXPECT_EQ(vader->leg, 2);
    // The leg timer reads 0.5 here, which the test calls the overshoot being dropped.
    EXPECT_EQ(vader->legTimer, 0.5f) << "the overshoot is dropped";
    EXPECT_NEAR(vader->GetWorldPosition().z, 500.0f - 60.0f, 1e-3f);
    vader->Update(1.0f);
    EXPECT_NEAR(vader->GetWorldPosition().x, 25.0f, 1e-3f) << "a quarter of the sideways step at 0.5 s";

    auto* behind = Launch<Enemy_Vader>(-20.0f, 0.0f);
    // A vader already behind the player, at z -20, is removed on its first update with life -1.
    behind->Update(1.0f / 60.0f);
    EXPECT_EQ(behind->GetLifeValue(), -1.0f);
    EXPECT_TRUE(behind->IsRemoveRequested());
}

TEST_F(EnemyTypes, ABigTakesThreeLocksHoversTwentySecondsThenLeaves) {
    auto* big = Launch<Enemy_Big>(500.0f, 0.0f);
    EXPECT_EQ(big->GetLifeValue(), 2000.0f);
    EXPECT_EQ(*big->GetGauge(), 300.0f) << "three locks of 100";
    EXPECT_EQ(big->bigPhase, Enemy_Big::PhaseArriving);
    Held<TestShot> enemyShot(new TestShot(manager, 500.0f, false));
    big->OnCollision(enemyShot.get());
    EXPECT_EQ(big->GetLifeValue(), 2000.0f);

    big->NextPhase();
    EXPECT_EQ(big->bigPhase, Enemy_Big::PhaseHovering);
    // With no attack the hover time stands in for the attack clock.
    for (int i = 0; i < 39; ++i) big->Update(0.5f);
    EXPECT_EQ(big->bigPhase, Enemy_Big::PhaseHovering);
    big->Update(0.5f);
    EXPECT_EQ(big->bigPhase, Enemy_Big::PhaseLeaving);
}

TEST_F(EnemyTypes, AChainBigShotDownSendsItsSuccessorOnTheMirroredSide) {
    Quorvex::FactoryAdapter* bigs = generator->GetPool(EnemyGenerator_Derive::PoolBig);
    ASSERT_NE(bigs, nullptr);
    auto* single = Launch<Enemy_Big>(500.0f, 0.0f);
    Held<TestShot> lethal(new TestShot(manager, 5000.0f, true));
    single->OnCollision(lethal.get());
    // A big with the default chain count sends no successor, so the big pool stays empty.
    EXPECT_EQ(bigs->GetInUseCount(), 0) << "a plain big launches nothing";

    auto* head = Launch<Enemy_Big>(500.0f, 0.0f);
    head->chainCount = 1;
    game->enemiesAppeared = 0;
    // Away from the origin, the generator's place counts once: the successor
    // starts 700 to its side and 10 behind it.
    const D3DXVECTOR3 from(0.0f, 300.0f, 400.0f);
    // With the generator moved to (0, 300, 400), the successor is expected at (700, 300, 390).
    // That is 700 to the side and 10 behind, with the generator's place added once.
    generator->m_areaPos = Quorvex::AreaPos::FromWorld(from);
    head->OnCollision(lethal.get());
    head->OnCollision(lethal.get());
    // Two contacts of the lethal shot still give one successor in the pool.
    ASSERT_EQ(bigs->GetInUseCount(), 1) << "one successor, however many contacts";
    Enemy_Big* next = nullptr;
    bigs->ForEachInUse([&](Quorvex::IFactoryProduct* p) { next = dynamic_cast<Enemy_Big*>(p); });
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->chainCount, 2);
    EXPECT_NEAR(next->GetWorldPosition().x, 700.0f, 1e-3f) << "chain 1 flies the unmirrored path";
    EXPECT_NEAR(next->GetWorldPosition().y, from.y, 1e-3f);
    EXPECT_NEAR(next->GetWorldPosition().z, from.z - 10.0f, 1e-3f);
    // Its path holds the same offsets from the generator.
    next->Update(1.0f / 60.0f);
    // After one update the successor keeps its offset from the generator: about 0 in y, and within
    // 20 of -10 in z.
    const D3DXVECTOR3 offset = Quorvex::AreaPos::Difference(next->GetAreaPos(), generator->GetAreaPos());
    EXPECT_NEAR(offset.y, 0.0f, 1e-2f);
    EXPECT_NEAR(offset.z, -10.0f, 20.0f);
    EXPECT_EQ(next->GetLifeValue(), 2000.0f);
    EXPECT_EQ(next->attacks.size(), 2u) << "the thrown fan of id 27 and one more";
    // The successor counts as one appeared enemy. The counter was zeroed before the kill.
    EXPECT_EQ(game->enemiesAppeared, 1);

    next->OnCollision(lethal.get());
    Enemy_Big* third = nullptr;
    bigs->ForEachInUse([&](Quorvex::IFactoryProduct* p) { third = dynamic_cast<Enemy_Big*>(p); });
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->chainCount, 3);
    // Chain 1 sent its successor to +700 and chain 2 sends its successor to -700, so the side
    // flips each time.
    EXPECT_NEAR(third->GetWorldPosition().x, -700.0f, 1e-3f) << "chain 2 mirrors it";
}

TEST_F(EnemyTypes, ATamaReleasesFourKetamasASecondFromAgeOneToNineteen) {
    Quorvex::FactoryAdapter* ketamas = generator->GetPool(EnemyGenerator_Derive::PoolKetama);
    ASSERT_NE(ketamas, nullptr);
    auto* tama = Launch<Enemy_Tama>(500.0f, 0.0f);
    EXPECT_EQ(tama->GetLifeValue(), 2000.0f);
    game->enemiesAppeared = 0;
    // Three steps make 0.75 s, before the first release at age 1 s.
    for (int i = 0; i < 3; ++i) tama->Update(0.25f);
    EXPECT_EQ(ketamas->GetInUseCount(), 0) << "0.75 s";
    tama->Update(0.25f);
    EXPECT_EQ(ketamas->GetInUseCount(), 1) << "1 s";
    // A one-second frame releases all four ketamas that fall due inside it, raising the count from
    // 1 to 5.
    tama->Update(1.0f);
    EXPECT_EQ(ketamas->GetInUseCount(), 5) << "a long frame releases several";

    Enemy_Ketama* first = nullptr;
    ketamas->ForEachInUse([&](Quorvex::IFactoryProduct* p) { first = dynamic_cast<Enemy_Ketama*>(p); });
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->velocity.z, 400.0f);
    EXPECT_EQ(first->attacks.size(), 1u) << "a single shot";

    while (tama->age < 19.5f) tama->Update(0.25f);
    // Releases come every 0.25 s from age 1 s through 18.75 s: (18.75 - 1) / 0.25 + 1 = 72. Each
    // release also counts as one appeared enemy.
    EXPECT_EQ(ketamas->GetInUseCount(), 72);
    EXPECT_EQ(game->enemiesAppeared, 72);
    while (tama->age < 20.0f) tama->Update(0.25f);
    EXPECT_EQ(tama->GetLifeValue(), -1.0f) << "gone at 20 s";
}

TEST_F(EnemyTypes, ShotPointPatternsFireAtTheirIntervalsAndIgnoreHits) {
    Enemy_ShotPoint::SetParam record;
    record.orientation = FacingPlayer();
    auto* slow = Launch<Enemy_ShotPoint>(0.0f, 0.0f, record);
    Held<TestShot> lethal(new TestShot(manager, 1000.0f, true));
    // A shot point does not lose life even to a 1000-power player shot.
    slow->OnCollision(lethal.get());
    EXPECT_EQ(slow->GetLifeValue(), 100.0f);

    slow->SetPattern(8);
    slow->Update(0.25f);
    EXPECT_EQ(Shots(), 0u) << "every 0.3 s at level 0";
    // At level 0, pattern 8 fires every 0.3 s. The first shot falls between 0.25 s and 0.35 s.
    slow->Update(0.1f);
    EXPECT_EQ(Shots(), 1u);
    EXPECT_LT(Forward(shots->log.records[0].orientation).z, -0.99f) << "along its own facing";
    slow->SetPattern(3);
    slow->Update(5.0f);
    EXPECT_EQ(Shots(), 1u) << "pattern 3 does not fire";

    auto* fast = Launch<Enemy_ShotPoint>(0.0f, 1.0f, record);
    fast->SetPattern(8);
    shots->log.records.clear();
    // At level 1 the interval would be 0.01 s, but it is raised to 0.1 s. Over 0.35 s that gives 3
    // shots.
    fast->Update(0.35f);
    EXPECT_EQ(Shots(), 3u) << "0.01 s is raised to 0.1 s";

    // The forward fan: 4 to 7 shots by level, its first 2 s after the change.
    struct Case {
        float level;
        size_t shots;
    };
    // The fan grows by one shot per third of a level from 4, so 0 gives 4 and 1 gives 7. Level 1.5
    // still gives 7.
    const Case cases[] = {{0.0f, 4}, {1.0f / 3.0f, 5}, {2.0f / 3.0f, 6}, {1.0f, 7}, {1.5f, 7}};
    for (const Case& c : cases) {
        auto* fan = Launch<Enemy_ShotPoint>(0.0f, c.level, record);
        fan->SetPattern(10);
        shots->log.records.clear();
        fan->Update(2.0f);
        EXPECT_EQ(Shots(), 0u);
        // The first fan comes 2 s after the pattern change. It falls between 2.0 s and 2.6 s, and
        // that window holds only one fan.
        fan->Update(0.6f);
        EXPECT_EQ(Shots(), c.shots) << c.level;
    }
}

TEST(ShotPointAngles, MatrixToPitchYawRollInvertsTheYawPitchRollRotation) {
    const D3DXVECTOR3 cases[] = {{0.3f, -1.2f, 0.4f}, {-0.5f, 2.5f, 0.0f}, {0.2f, 0.1f, 2.0f}, {0.0f, 0.0f, 0.0f}};
    for (const D3DXVECTOR3& angles : cases) {
        D3DXMATRIX m;
        // D3DX takes yaw, pitch, roll in that order, while the vector holds pitch in x, yaw in y
        // and roll in z. The call therefore passes y, x, z. Each case's pitch lies within plus or
        // minus pi/2.
        D3DXMatrixRotationYawPitchRoll(&m, angles.y, angles.x, angles.z);
        const D3DXVECTOR3 back = MatrixToPitchYawRoll(m);
        EXPECT_NEAR(back.x, angles.x, 1e-4f);
        EXPECT_NEAR(back.y, angles.y, 1e-4f);
        EXPECT_NEAR(back.z, angles.z, 1e-4f);
    }
}

// A nuke pool that only remembers the records it was handed.
class NukeRecordPool : public Quorvex::Object, public Quorvex::FactoryAdapter {
public:
    class Nuke : public Quorvex::Object, public Quorvex::FactoryProductAdapter {
    public:
        explicit Nuke(std::vector<Bullet_Nuke::SetParam>* log) : log_(log) {}
        int ApplySetParam(ISetParam* param) override {
            // Each launch record is copied into the pool's log, so the test can read the blast's
            // fields after the launch.
            log_->push_back(*static_cast<Bullet_Nuke::SetParam*>(param));
            return 0;
        }

    private:
        std::vector<Bullet_Nuke::SetParam>* log_;
    };
    // Every product the generator takes from this pool logs into the same records vector.
    Quorvex::IFactoryProduct* CreateProduct() override { return NewProduct<Nuke>(0, &records); }
    std::vector<Bullet_Nuke::SetParam> records;
};

TEST_F(EnemyTypes, AReidanInReachSetsOffItsOwnBlastOnceAndGoes) {
    auto* nukes = new NukeRecordPool();
    generator->SetPool(EnemyGenerator_Derive::PoolNuke, nukes);
    auto* orb = Launch<Enemy_Reidan>(-700.0f, 0.5f);
    orb->PursuitStep(1.0f / 60.0f);
    // At z -700 the reidan is still out of reach after one step, so it keeps pursuing and sets off
    // nothing.
    EXPECT_TRUE(orb->pursuing) << "300 units off";
    EXPECT_TRUE(nukes->records.empty());

    auto* near = Launch<Enemy_Reidan>(-850.0f, 0.5f);
    near->PursuitStep(1.0f / 60.0f);
    // Two steps in reach at z -850 log exactly one blast. Only the first step sets it off, and the
    // reidan stops pursuing.
    near->PursuitStep(1.0f / 60.0f);
    EXPECT_FALSE(near->pursuing);
    ASSERT_EQ(nukes->records.size(), 1u);
    const Bullet_Nuke::SetParam& blast = nukes->records[0];
    EXPECT_EQ(blast.NukeKind, Bullet_Nuke::KindReidan);
    EXPECT_EQ(blast.owner, near);
    EXPECT_EQ(blast.side, 0) << "enemy side";
    // The blast is aimed at the player, fired on the enemy side, owned by the reidan itself, and
    // set to go off at once.
    EXPECT_EQ(blast.detonationTime, 0.0f);
    EXPECT_LT(Forward(blast.orientation).z, -0.99f) << "aimed at the player";
}

}  // namespace
}  // namespace enemy_test
