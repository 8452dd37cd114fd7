// Attack patterns: what a burst fires at each level, the fan geometry, the
// range gate and the attack type ids.
#include <algorithm>
#include <set>
#include <string>

#include "EnemyTestSupport.h"
#include "game/enemy/AttackType.h"
#include "game/enemy/BulletFactories.h"

namespace enemy_test {
namespace {

using AttackPatterns = EnemyStage;


// Expects exactly one pattern in the enemy's attack set and returns the first entry cast to T. It
// returns null when the set is empty or that entry is another type, so callers check for null
// before using it.
template <class T>
T* OnlyAttack(EnemyEx* enemy) {
    EXPECT_EQ(enemy->attacks.size(), 1u);
    return enemy->attacks.empty() ? nullptr : dynamic_cast<T*>(*enemy->attacks.begin());
}

// Runs the enemy until its pattern starts its first rest; the shots fired.
template <class T>
size_t FirstBurst(EnemyEx* enemy, T* attack, const RecordingPool* shots) {
    // Stops on the first frame that leaves restTimer positive, or after 600 frames at most. A
    // pattern that never rests then fails the EXPECT below. The count is the whole shot log, so
    // callers clear the log before each case.
    for (int frame = 0; frame < 600 && attack->restTimer <= 0.0f; ++frame) enemy->Update(kFrame);
    EXPECT_GT(attack->restTimer, 0.0f);
    return shots->log.records.size();
}

TEST_F(AttackPatterns, AnNWayBurstFiresDiagonalFansSizedByLevel) {
    struct Case {
        float level;
        int ways;
        int volleys;
    };
    // Each step in level adds one way and one volley before the first rest. Level 0 fires 4 ways
    // once (4 shots); level 1.0 fires 7 ways four times (28 shots).
    const Case cases[] = {{0.0f, 4, 1}, {0.45f, 5, 2}, {0.7f, 6, 3}, {1.0f, 7, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        shots->log.records.clear();
        TestEnemy* enemy = NewEnemy(100.0f, c.level);
        enemy->SetAttackType(AttackNWay);
        auto* nway = OnlyAttack<AttackParam_nWay>(enemy);
        ASSERT_NE(nway, nullptr);

        EXPECT_EQ(FirstBurst(enemy, nway, shots), static_cast<size_t>(c.ways * c.volleys));
        EXPECT_EQ(nway->ways, c.ways);

        // Way k climbs by k x step as it turns: the fan is a diagonal line
        // across 10 degrees.
        const float step = 0.17453294f / (c.ways - 1);
        // For 5 ways the step is 2.5 degrees, so the offsets i - 2 run from -2 to 2 and the fan
        // spans -5 to +5 degrees. For 4 ways the step is 10/3 degrees and i - 2 runs from -2 to 1,
        // so an even fan is not centred on zero.
        for (int i = 0; i < c.ways; ++i) {
            const D3DXVECTOR3 dir = Forward(shots->log.records[i].orientation);
            // The asin of the y component is each shot's elevation. Only the first c.ways records,
            // the first volley, are checked.
            EXPECT_NEAR(std::asin(dir.y), (i - c.ways / 2) * step, 1e-4f) << "way " << i;
            EXPECT_LT(dir.z, -0.98f) << "toward the player";
        }
    }
}

TEST_F(AttackPatterns, WayModesAndOddFans) {
    struct Case {
        int ways;
        int wayMode;
        size_t fired;
    };
    // The expected counts: with wayMode 2 both a 4-way and a 5-way fan fire 5 shots, with wayMode
    // 1 a 5-way fan fires 4, and wayMode 0 leaves the 4 ways as set.
    const Case cases[] = {{4, 2, 5}, {5, 1, 4}, {5, 2, 5}, {4, 0, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ways * 10 + c.wayMode);
        shots->log.records.clear();
        TestEnemy* enemy = NewEnemy(100.0f, 0.0f);
        enemy->SetAttackType(AttackNWay);
        auto* nway = OnlyAttack<AttackParam_nWay>(enemy);
        // Set after SetAttackType, so the single update below fires with these values instead of
        // the ones the level chose.
        nway->ways = c.ways;
        nway->wayMode = c.wayMode;
        enemy->Update(kFrame);
        EXPECT_EQ(shots->log.records.size(), c.fired);
    }
}

TEST_F(AttackPatterns, SingleNeverFiresAtEasyAndFiresTwoVolleysAtVeryHard) {
    TestEnemy* easy = NewEnemy(100.0f, 0.0f);
    easy->SetAttackType(AttackSingle);
    for (int frame = 0; frame < 600; ++frame) easy->Update(kFrame);
    EXPECT_TRUE(shots->log.records.empty());

    TestEnemy* hard = NewEnemy(100.0f, 1.0f);
    hard->SetAttackType(AttackSingle);
    auto* single = OnlyAttack<AttackParam_Single>(hard);
    EXPECT_EQ(FirstBurst(hard, single, shots), 3u) << "one shot, then two";
    // Every shot of the very-hard burst carries the same speed, 1.2.
    for (const ShotSpawnParam& shot : shots->log.records) EXPECT_FLOAT_EQ(shot.speed, 1.2f);
}

TEST_F(AttackPatterns, OutOfRangeNothingMovesAndThePatternResumes) {
    TestEnemy* enemy = NewEnemy(100.0f, 1.0f);
    enemy->SetAttackType(AttackNWay);
    auto* nway = OnlyAttack<AttackParam_nWay>(enemy);
    enemy->Update(kFrame);
    const size_t fired = shots->log.records.size();
    // Taken after the first frame's volley so that the out-of-range frames can be compared with
    // them. The gate must freeze the timer and count, not let them run on.
    const float timer = nway->volleyTimer;

    // Behind the enemy: outside its forward cone.
    player->m_areaPos = Quorvex::AreaPos::FromWorld(D3DXVECTOR3(0.0f, 0.0f, 1000.0f));
    for (int frame = 0; frame < 60; ++frame) enemy->Update(kFrame);
    EXPECT_EQ(shots->log.records.size(), fired);
    EXPECT_EQ(nway->volleyTimer, timer);
    EXPECT_EQ(nway->volleyCount, 1);

    // Back in front again, seven frames bring one more volley of the same size, doubling the log.
    player->m_areaPos = Quorvex::AreaPos::FromWorld(D3DXVECTOR3(0.0f, 0.0f, -1000.0f));
    for (int frame = 0; frame < 7; ++frame) enemy->Update(kFrame);
    EXPECT_EQ(shots->log.records.size(), 2 * fired);
}

TEST_F(AttackPatterns, TypeIdsMakeTheirPatterns) {
    TestEnemy* enemy = NewEnemy(100.0f, 0.45f);

    enemy->SetAttackType(AttackNWayThrowPair);
    ASSERT_EQ(enemy->attacks.size(), 2u);
    std::vector<AttackParam_nWayThrow*> throws;
    for (AttackParam* a : enemy->attacks) throws.push_back(dynamic_cast<AttackParam_nWayThrow*>(a));
    ASSERT_TRUE(throws[0] && throws[1]);
    // Sorting by volleyTimer orders the pair whatever order the set holds them in. One starts at
    // once, the other 0.15 later.
    std::sort(throws.begin(), throws.end(), [](auto* a, auto* b) { return a->volleyTimer < b->volleyTimer; });
    EXPECT_FLOAT_EQ(throws[0]->volleyTimer, 0.0f);
    EXPECT_FLOAT_EQ(throws[1]->volleyTimer, 0.15f);
    const D3DXVECTOR3 d0 = Forward(throws[0]->aim);
    const D3DXVECTOR3 d1 = Forward(throws[1]->aim);
    // Each aim's yaw is atan2(x, -z), measured from -z; the two throws differ by 10 degrees.
    EXPECT_NEAR(std::fabs(std::atan2(d0.x, -d0.z) - std::atan2(d1.x, -d1.z)), 0.17453294f, 1e-5f);

    // By the maps' numbers, which never change.
    struct Case {
        int id;
        size_t count;
        bool variant;
    };
    // Each size check also shows that SetAttackType replaces the previous set, since it is called
    // repeatedly on one enemy. Ids 0, 1 and 99 leave it empty. The variant flag is checked only
    // when the pattern casts to AttackParam_Volley.
    const Case cases[] = {{10, 1, false}, {13, 1, false}, {20, 1, false}, {23, 1, true},  {27, 1, true},
                          {30, 1, false}, {41, 1, true},  {51, 1, true},  {61, 1, false}, {72, 1, true},
                          {0, 0, false},  {1, 0, false},  {99, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        enemy->SetAttackType(c.id);
        ASSERT_EQ(enemy->attacks.size(), c.count);
        auto* volley = c.count ? dynamic_cast<AttackParam_Volley*>(*enemy->attacks.begin()) : nullptr;
        if (volley) {
            EXPECT_EQ(volley->variant != 0, c.variant);
        }
    }
    enemy->Vanish();
    EXPECT_TRUE(enemy->attacks.empty());
}

// The maps can reach a pattern only by its name: every number that makes
// one is listed, once, and every listed type from the lasers on makes one
// (those below belong to the fairies' own fire steps).
TEST_F(AttackPatterns, EveryNumberThatMakesAPatternIsNamed) {
    TestEnemy* enemy = NewEnemy(100.0f, 0.45f);
    std::set<int> numbers;
    std::set<std::string> names;
    for (const AttackTypeName& entry : kAttackTypeNames) {
        EXPECT_TRUE(numbers.insert(entry.type).second) << entry.name;
        EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
    }
    int patterns = 0;
    // The range runs below zero and past the table so that stray ids are tried too. A pattern must
    // appear exactly for named numbers at or above AttackLaser, and twenty numbers make one.
    for (int id = -4; id < 128; ++id) {
        enemy->SetAttackType(id);
        const bool makes = !enemy->attacks.empty();
        patterns += makes;
        EXPECT_EQ(makes, numbers.count(id) != 0 && id >= AttackLaser) << id;
    }
    EXPECT_EQ(patterns, 20);
}

TEST_F(AttackPatterns, AFinishedAttackLeavesAfterTheWholeSetUpdated) {
    TestEnemy* enemy = NewEnemy(100.0f, 0.0f);
    enemy->SetAttackType(AttackNWay);
    auto* first = OnlyAttack<AttackParam_nWay>(enemy);
    // A limit of one volley makes this pattern finish on its first update.
    first->volleyLimit = 1;
    auto* second = static_cast<AttackParam_nWay*>(enemy->CreateAttack(AttackNWay));
    enemy->UpdateAttacks(kFrame);
    EXPECT_EQ(enemy->attacks.size(), 1u) << "the one at its volley limit is gone";
    EXPECT_EQ(*enemy->attacks.begin(), second);
    // A positive elapsed shows that removal waits until the whole set has updated, so the survivor
    // was not skipped when the finished one left.
    EXPECT_GT(second->elapsed, 0.0f) << "and the other still had its update";
}

TEST_F(AttackPatterns, FansFlyAsColouredRazersFromTheGeneratorsPool) {
    auto* razers = new Bullet_RazerFactory(manager, nullptr, generator);
    // The factory is set as the generator's razer pool before it is initialized, so the fan draws
    // its shots from it.
    generator->SetPool(EnemyGenerator_Derive::PoolRazer, razers);
    ASSERT_EQ(razers->Initialize(0), 0);
    TestEnemy* enemy = NewEnemy(100.0f, 0.0f);
    enemy->SetAttackType(AttackNWay);
    enemy->Update(kFrame);
    // Four razers in use is one level-0 volley of four ways.
    EXPECT_EQ(razers->GetInUseCount(), 4);
    razers->ForEachInUse([](Quorvex::IFactoryProduct* product) {
        auto* razer = dynamic_cast<Bullet_Razer*>(product);
        ASSERT_NE(razer, nullptr);
        // Colour type 1: the atlas cell in column 0, row 0.
        EXPECT_NEAR(razer->GetAtlasSprite()->uv[0].x, 0.003125f, 1e-6f);
        EXPECT_TRUE(razer->CheckGroupFlag(GroupEnemySide));
    });
}

}  // namespace
}  // namespace enemy_test
