// The stage-3 and stage-4 bosses: the next-phase rules with the lives and
// limits of each phase, the hit immunity after a phase change, the countdown
// the HUD reads, the stage's skip request at the end of a fight part, and a
// few fire steps against their counts and angles.
#include <cmath>
#include <iterator>
#include <vector>

#include "engine/core/Environment.h"
#include "game/enemy/types/Enemy_Gralle.h"
#include "game/enemy/types/Enemy_Pentra.h"
#include "game/player/weapons/Bullet_Nuke.h"
#include "game/player/weapons/Bullet_Razer.h"
#include "game/enemy/types/BossTestSupport.h"

namespace enemy_test {
namespace {

// Fixture that adds one more render stage to the base boss stage, named "Sprite3DOver", which the
// fixture keeps alive with its own reference from SetUp to TearDown.
class Bosses2 : public BossStage {
protected:
    // Runs the base setup before building the stage, so that the base setup has finished before
    // the stage is added to manager.
    void SetUp() override {
        BossStage::SetUp();
        // The stage the flare and the nuke aura draw in.
        over = new Quorvex::RenderStage();
        // The fixture's own reference; the Release in TearDown balances it.
        over->AddRef();
        over->Initialize(manager, "Sprite3DOver", 20000);
        manager->AddRenderStage(over);
    }
    void TearDown() override {
        // The base teardown runs first, and the fixture drops its reference to the stage only
        // after that.
        BossStage::TearDown();
        over->Release();
    }

    // Owned by the fixture through one AddRef; null until SetUp runs.
    Quorvex::RenderStage* over = nullptr;
};

// Each launch starts in phase 1 with its own life and becomes the current boss. Vanish clears the
// current boss only when that boss is the one vanishing, and it leaves the life at -1.
TEST_F(Bosses2, LaunchEntersTheEntryPathAsTheCurrentBoss) {
    Enemy_Pentra* pentra = NewBoss<Enemy_Pentra>();
    EXPECT_EQ(pentra->phase, 1);
    EXPECT_EQ(pentra->GetLifeValue(), 5000.0f);
    EXPECT_EQ(g_pEnvironment2->currentBoss, pentra);
    EXPECT_TRUE(pentra->CheckGroupFlag(GroupSweptAtPhaseChange));

    Enemy_Gralle* gralle = NewBoss<Enemy_Gralle>();
    EXPECT_EQ(gralle->phase, 1);
    EXPECT_EQ(gralle->GetLifeValue(), 6000.0f);
    EXPECT_EQ(g_pEnvironment2->currentBoss, gralle);
    EXPECT_FALSE(gralle->CheckGroupFlag(GroupSweptAtPhaseChange)) << "phase changes do not sweep this boss";

    // Gralle was launched last and is current, so vanishing Pentra must leave the current boss
    // untouched.
    pentra->Vanish();
    EXPECT_EQ(g_pEnvironment2->currentBoss, gralle) << "only the boss it names is cleared";
    gralle->Vanish();
    EXPECT_EQ(g_pEnvironment2->currentBoss, nullptr);
    EXPECT_EQ(gralle->GetLifeValue(), -1.0f);
}

// The phase a fight phase ends in (by a kill or by its time limit, the same
// road), the life and limit that follow, the award and the skip request.
TEST_F(Bosses2, PentraNextPhaseRule) {
    // One ended phase and how it ended, with the expected next phase, its life, its time limit (-1
    // for none) and the number of skip requests.
    struct Case {
        int ended;
        bool byTimeout;
        int next;
        float life;
        float limit;
        int skips;
    };
    // Phase 6 ends the same way whether killed or timed out: it goes to 2 with 5000 life, no limit
    // and one skip request. Phase 3 goes to 4 with 10000 life and a 120 s limit either way.
    const Case cases[] = {
        {3, false, 4, 10000.0f, 120.0f, 0}, {4, true, 5, 5000.0f, 90.0f, 0}, {5, false, 6, 10000.0f, 120.0f, 0},
        {6, false, 2, 5000.0f, -1.0f, 1},   {6, true, 2, 5000.0f, -1.0f, 1}, {3, true, 4, 10000.0f, 120.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "phase " << c.ended << (c.byTimeout ? " timed out" : " killed"));
        // Each case checks exact counts, so the counters go back to zero before each run.
        scene.skips = 0;
        game->enemiesShotDown = 0;
        Enemy_Pentra* boss = NewBoss<Enemy_Pentra>();
        boss->SetPhase(c.ended);
        // Every phase here is timed, so SetPhase has to leave a phase callback in place.
        EXPECT_FALSE(boss->phaseCallback.empty());
        if (c.byTimeout) {
            // With the clock already at the limit, one frame of Update ends the phase by time-out.
            boss->phaseClock = boss->phaseLimit;
            boss->Update(kFrame);
        } else {
            // SetPhase starts the hit immunity, so the guard is cleared here or the kill would be
            // ignored.
            boss->hitGuard = 0.0f;
            Kill(boss);
            Kill(boss);  // another contact point of the same hit
        }
        EXPECT_EQ(boss->phase, c.next);
        EXPECT_EQ(boss->GetLifeValue(), c.life);
        EXPECT_EQ(boss->phaseLimit, c.limit);
        // The second Kill must not pay again, so the count stays at exactly 1 for both ways a
        // phase can end.
        EXPECT_EQ(game->enemiesShotDown, 1) << "each phase end awards once";
        EXPECT_EQ(scene.skips, c.skips);
        // Only the move to phase 2, which has no limit, leaves the boss without a phase callback.
        EXPECT_EQ(boss->phaseCallback.empty(), c.next == 2);
        // Each case then starts from a freshly launched boss.
        boss->Vanish();
    }
}

TEST_F(Bosses2, PentraHoversWithoutFireUntilSentOff) {
    Enemy_Pentra* boss = NewBoss<Enemy_Pentra>();
    // Phases 1, 2 and 11 have no next-phase rule, so a kill leaves the phase and the callback as
    // they were.
    for (int n : {1, 2, 11}) {
        boss->SetPhase(n);
        boss->hitGuard = 0.0f;
        Kill(boss);
        EXPECT_EQ(boss->phase, n) << "ending an untimed phase does nothing";
        EXPECT_TRUE(boss->phaseCallback.empty());
    }
    // None of the three kills paid out.
    EXPECT_EQ(game->enemiesShotDown, 0);
    // The boss is left in phase 11, and 20 s of updates are enough for it to request removal and
    // to stop being the current boss.
    Run(boss, 20.0f);
    EXPECT_TRUE(boss->IsRemoveRequested()) << "the fly-off path ends in a vanish";
    EXPECT_EQ(g_pEnvironment2->currentBoss, nullptr);
}

TEST_F(Bosses2, GralleNextPhaseRule) {
    struct Case {
        int ended;
        bool byTimeout;
        int next;
        float life;
        float limit;
        // Awards are counted separately because a kill in phase 2 pays nothing.
        int awards;
        int skips;
    };
    // Phase 4 timed out drops straight to 2 and asks for a skip. Phase 6 timed out goes back to 5
    // with 2500 life and 60 s. A kill in phase 2 leaves the boss in 2 with 0 life and no award.
    const Case cases[] = {
        {3, false, 4, 15000.0f, 120.0f, 1, 0}, {4, true, 2, 1000.0f, -1.0f, 1, 1},
        {5, false, 6, 1000.0f, 9.0f, 1, 0},    {6, true, 5, 2500.0f, 60.0f, 1, 0},
        {7, false, 8, 2000.0f, 30.0f, 1, 0},   {8, true, 9, 7000.0f, 30.0f, 1, 0},
        {9, false, 2, 1000.0f, -1.0f, 1, 1},   {2, false, 2, 0.0f, -1.0f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "phase " << c.ended << (c.byTimeout ? " timed out" : " killed"));
        scene.skips = 0;
        game->enemiesShotDown = 0;
        Enemy_Gralle* boss = NewBoss<Enemy_Gralle>();
        boss->SetPhase(c.ended);
        if (c.byTimeout) {
            boss->phaseClock = boss->phaseLimit;
            boss->Update(kFrame);
        } else {
            boss->hitGuard = 0.0f;
            Kill(boss);
            Kill(boss);
        }
        EXPECT_EQ(boss->phase, c.next);
        EXPECT_EQ(boss->GetLifeValue(), c.life);
        // A float comparison, because some limits depend on the level, such as the 9 s rest of
        // phase 6 at level 0.
        EXPECT_FLOAT_EQ(boss->phaseLimit, c.limit);
        EXPECT_EQ(game->enemiesShotDown, c.awards);
        EXPECT_EQ(scene.skips, c.skips);
        boss->Vanish();
    }
}

TEST_F(Bosses2, GralleRestPhaseShortensWithTheLevel) {
    // The three points fit 9 - 6 x level: 9 s at level 0, 6 s at 0.5 and 3 s at 1.
    for (const auto& [level, limit] : {std::pair{0.0f, 9.0f}, {0.5f, 6.0f}, {1.0f, 3.0f}}) {
        Enemy_Gralle* boss = NewBoss<Enemy_Gralle>(level);
        boss->SetPhase(6);
        EXPECT_FLOAT_EQ(boss->phaseLimit, limit) << "level " << level;
        boss->Vanish();
    }
}

TEST_F(Bosses2, HitsAreIgnoredForOneAndAHalfSecondsAfterAPhaseChange) {
    Enemy_Pentra* pentra = NewBoss<Enemy_Pentra>();
    Enemy_Gralle* gralle = NewBoss<Enemy_Gralle>();
    pentra->SetPhase(3);
    gralle->SetPhase(3);
    // Right after SetPhase both bosses are guarded, so a 100 hit leaves each at its launch life.
    for (Enemy* boss : made) {
        Hit(boss, 100.0f);
        EXPECT_EQ(boss->GetLifeValue(), boss == pentra ? 5000.0f : 6000.0f);
    }
    // After 1.4 s both bosses are still inside the 1.5 s guard, which the Pentra hit confirms.
    Run(pentra, 1.4f);
    Run(gralle, 1.4f);
    Hit(pentra, 100.0f);
    EXPECT_EQ(pentra->GetLifeValue(), 5000.0f) << "still guarded";
    // Another 0.2 s brings both bosses to 1.6 s, past the guard.
    Run(pentra, 0.2f);
    Run(gralle, 0.2f);
    for (Enemy* boss : made) {
        // A shot built with false must not reduce life, and neither may a null collision. Only the
        // Hit counts, taking 5000 to 4900 and 6000 to 5900.
        Held<TestShot> enemyShot(new TestShot(manager, 100.0f, false));
        boss->OnCollision(enemyShot.get());
        boss->OnCollision(nullptr);
        Hit(boss, 100.0f);
        EXPECT_EQ(boss->GetLifeValue(), boss == pentra ? 4900.0f : 5900.0f) << "only the player's shot counts";
    }
}

TEST_F(Bosses2, CountdownIsPublishedEveryFrame) {
    Enemy_Gralle* boss = NewBoss<Enemy_Gralle>();
    // In phase 1 the countdown reads 0.
    boss->Update(kFrame);
    EXPECT_EQ(g_pEnvironment2->bossTimeLimit, 0.0f) << "an untimed phase shows no countdown";
    boss->SetPhase(3);
    // A phase change sets the countdown to -1 until the next frame.
    EXPECT_EQ(g_pEnvironment2->bossTimeLimit, -1.0f);
    boss->Update(0.5f);
    // The first 0.5 s step shows the full 30 s and the next shows 29.5, so the published value is
    // the limit minus the clock as it stood before that frame's step.
    EXPECT_FLOAT_EQ(g_pEnvironment2->bossTimeLimit, 30.0f);
    boss->Update(0.5f);
    EXPECT_FLOAT_EQ(g_pEnvironment2->bossTimeLimit, 29.5f);
    // A clock of 40 is past the 30 s limit, so one frame ends phase 3, and the new phase shows -1
    // again.
    boss->phaseClock = 40.0f;
    boss->Update(kFrame);
    EXPECT_EQ(boss->phase, 4) << "the time-out ends the phase";
    EXPECT_EQ(g_pEnvironment2->bossTimeLimit, -1.0f);
}

// The spell's aimed fan: 3 shots 10 degrees apart at level 0, 5 shots 6
// degrees apart at level 1, pointing back along -z.
TEST_F(Bosses2, PentraSpellFanByLevel) {
    struct Case {
        float level;
        size_t shots;
        float spread;
    };
    for (const Case& c : {Case{0.0f, 3, 10.0f}, Case{1.0f, 5, 6.0f}}) {
        SCOPED_TRACE(::testing::Message() << "level " << c.level);
        shots->log.records.clear();
        Enemy_Pentra* boss = NewBoss<Enemy_Pentra>(c.level);
        EnemyEx::ShotParam1 state;
        state.Reset(c.level);
        state.clock = 3.0f;  // a sway of sin(2 pi) = 0
        // A single 0.01 s step fires one volley and leaves state.timer at 0.05.
        boss->FireSpellAimed(0.01f, state);
        ASSERT_EQ(shots->log.records.size(), c.shots);
        // Sized for the largest fan, the 5 shots of level 1.
        float yaws[5] = {};
        for (size_t i = 0; i < c.shots; ++i) {
            const D3DXVECTOR3 a = Quorvex::DirectionToAngles(Forward(shots->log.records[i].orientation));
            // Maps the yaw into 0-360 so a fan around 180 does not wrap; for example -170 becomes
            // 190.
            yaws[i] = std::fmod(a.y / kDeg + 360.0f, 360.0f);
            EXPECT_FLOAT_EQ(shots->log.records[i].speed, 1.0f);
        }
        // The outer shots lie (shots - 1) gaps apart: 2 x 10 = 20 degrees at level 0 and 4 x 6 =
        // 24 at level 1.
        EXPECT_NEAR(yaws[c.shots - 1] - yaws[0], c.spread * (c.shots - 1), 1.1f);
        EXPECT_NEAR((yaws[0] + yaws[c.shots - 1]) * 0.5f, 180.0f, 0.6f) << "centred on -z";
        EXPECT_FLOAT_EQ(state.timer, 0.05f);
        boss->Vanish();
    }
}

TEST_F(Bosses2, PentraLaserRowAppearsOncePerBoss) {
    Enemy_Pentra* boss = NewBoss<Enemy_Pentra>();
    // The row of 7 laser attacks appears between 0.9 s and 1.1 s into phase 6.
    boss->SetPhase(6);
    Run(boss, 0.9f);
    EXPECT_TRUE(boss->attacks.empty());
    Run(boss, 0.2f);
    EXPECT_EQ(boss->attacks.size(), 7u);
    boss->SetPhase(5);
    EXPECT_TRUE(boss->attacks.empty()) << "a phase change clears the row";
    // Entering phase 6 a second time brings no new row, because laserCount stays at 1.
    boss->SetPhase(6);
    Run(boss, 2.0f);
    EXPECT_TRUE(boss->attacks.empty());
    EXPECT_EQ(boss->laserCount, 1);
}

// The first spell's rain: at level 1, 5 rings of 4 held drops per volley,
// each flying by its ring offset (300 back, 100 out) as its own velocity and
// steered forward at 100 units/s while the player flies at its slowest; a
// drop that ends early leaves the set, and a drop let go keeps flying.
TEST_F(Bosses2, PentraRainDropsAreHeldSteeredAndFlyOnWhenLetGo) {
    // A shot flies by the environment's frame time.
    struct FrameClock {
        // The drops read the global environment. The guard builds it for this test only and
        // releases it when it goes out of scope.
        FrameClock() { Quorvex::SetupWorldExtents(); }
        ~FrameClock() { SAFE_RELEASE(Quorvex::g_pEnvironment); }
    } clock;
    ASSERT_NE(Quorvex::g_pEnvironment, nullptr);
    // The rain drops come from this Razer pool that the generator takes.
    generator->SetPool(EnemyGenerator_Derive::PoolRazer,
                       new EnemyBulletFactory<Bullet_Razer>(manager, nullptr, generator, 2000));
    Player::Flight& flight = player->GetFlight();
    // At the slowest flight the steering speed is the 100 units/s that the header comment gives.
    flight.speed = flight.minSpeed;
    Enemy_Pentra* boss = NewBoss<Enemy_Pentra>(1.0f);
    EnemyEx::ShotParam1 state;
    state.Reset(1.0f);
    // The first 0.05 s call still sees a clock below 3 s and fires nothing. By the second call the
    // clock has passed 3 s, which gives 5 rings x 4 drops = 20.
    state.clock = 2.96f;
    boss->FireRainRings(0.05f, state);
    EXPECT_TRUE(boss->heldBullets.bullets.empty()) << "nothing before 3 s";
    boss->FireRainRings(0.05f, state);
    ASSERT_EQ(boss->heldBullets.bullets.size(), 20u);
    EXPECT_FLOAT_EQ(boss->heldBullets.timer, 0.05f);

    Bullet_Razer* drop = *boss->heldBullets.bullets.begin();
    const D3DXVECTOR3 velocity = drop->GetVelocity();
    EXPECT_NEAR(velocity.z, -300.0f, 0.01f);
    EXPECT_NEAR(std::hypot(velocity.x, velocity.y), 100.0f, 0.01f);
    Quorvex::AreaPos before = drop->GetAreaPos();
    // A 0.01 s step at 100 units/s moves a held drop 1 unit.
    boss->FireRainRings(0.01f, state);
    const D3DXVECTOR3 steered = Quorvex::AreaPos::Difference(drop->GetAreaPos(), before);
    EXPECT_NEAR(D3DXVec3Length(&steered), 1.0f, 0.01f) << "100 units/s along its facing";

    Bullet_Razer* ended = *std::next(boss->heldBullets.bullets.begin());
    // The extra reference keeps the drop alive through its return to the pool, so the set and the
    // callback can be checked afterwards.
    ended->AddRef();
    ended->ReturnToFactory();
    EXPECT_EQ(boss->heldBullets.bullets.count(ended), 0u) << "an ended drop leaves the set";
    EXPECT_TRUE(ended->returnCallback.empty());
    ended->Release();

    // The drops are copied out and each gets a reference before Clear empties the set, so the test
    // can still fly and inspect them.
    std::vector<Bullet_Razer*> held(boss->heldBullets.bullets.begin(), boss->heldBullets.bullets.end());
    for (Bullet_Razer* bullet : held) bullet->AddRef();
    boss->heldBullets.Clear();
    const float frame = 0.02f;
    // The drop's own Update flies by the environment's frame time, so this is set to match the
    // step.
    Quorvex::g_pEnvironment->SetFrameTime(frame);
    before = drop->GetAreaPos();
    drop->Update(frame);
    // Removes the expected velocity x 0.02 s, so what is left is any movement other than free
    // flight.
    const D3DXVECTOR3 flown = Quorvex::AreaPos::Difference(drop->GetAreaPos(), before) - velocity * frame;
    EXPECT_LT(D3DXVec3Length(&flown), 0.01f) << "let go, a drop flies on by its own velocity";
    for (Bullet_Razer* bullet : held) {
        EXPECT_TRUE(bullet->returnCallback.empty());
        bullet->Release();
    }
}

// 32 shots per volley, a volley every 0.05 s once the clock passed 1 s.
TEST_F(Bosses2, GralleRingVolleyCounts) {
    Enemy_Gralle* boss = NewBoss<Enemy_Gralle>();
    EnemyEx::ShotParam1 state;
    state.Reset(0.0f);
    // A clock starting at 0 with one 0.5 s step stays below 1 s, so nothing is fired.
    boss->FireRingVolley(0.5f, state);
    EXPECT_TRUE(shots->log.records.empty());
    state.clock = 1.0f;
    boss->FireRingVolley(0.01f, state);
    EXPECT_EQ(shots->log.records.size(), 32u);
    // Four steps add up to 0.04 s, short of the 0.05 s interval, so no second volley.
    for (int i = 0; i < 4; ++i) boss->FireRingVolley(0.01f, state);
    EXPECT_EQ(shots->log.records.size(), 32u);
    // The fifth step reaches 0.05 s, which adds 32 shots and brings the volley counter to 2.
    boss->FireRingVolley(0.01f, state);
    EXPECT_EQ(shots->log.records.size(), 64u);
    EXPECT_EQ(state.counter, 2);
    for (const ShotSpawnParam& shot : shots->log.records) EXPECT_FLOAT_EQ(shot.speed, 2.0f);
}

TEST_F(Bosses2, GralleSpellNukesEndAtThePhaseChange) {
    Enemy_Gralle* boss = NewBoss<Enemy_Gralle>(1.0f);
    boss->SetPhase(7);
    Run(boss, 3.2f);
    ASSERT_FALSE(boss->heldNukes.nukes.empty()) << "the second spell keeps its scattered nukes";
    std::vector<Bullet_Nuke*> held;
    // Each nuke gets a reference so it outlives the phase change that drops it.
    for (auto& entry : boss->heldNukes.nukes) {
        entry.first->AddRef();
        held.push_back(entry.first);
    }
    EXPECT_GT(boss->heldEffects.Size(), 0u) << "each nuke brings its aura";
    // One second after leaving, a nuke turns on the player: 942 units/s at
    // level 1, more the faster the player flies; it bursts 5 s later.
    const float speed = 942.0f * (1.0f + 0.25f * std::max(player->GetSpeedRate(), 0.0f));
    int turned = 0;
    for (auto& [nuke, state] : boss->heldNukes.nukes) {
        // Only nukes that have turned on the player are checked, and each must have been held for
        // at least 1 s.
        if (!state.launched) continue;
        ++turned;
        EXPECT_GE(state.heldTime, 1.0f);
        EXPECT_NEAR(D3DXVec3Length(&nuke->GetVelocity()), speed, 0.5f);
    }
    EXPECT_GT(turned, 0);
    // The phase change empties the nuke map, asks each nuke to be removed and clears its end
    // callback.
    boss->SetPhase(8);
    EXPECT_TRUE(boss->heldNukes.nukes.empty());
    for (Bullet_Nuke* nuke : held) {
        EXPECT_TRUE(nuke->IsRemoveRequested());
        EXPECT_TRUE(nuke->endCallback.empty());
        nuke->Release();
    }
}

// The third spell at level 1: after the first second the flare charges for
// 5 s, then one spell nuke leaves, the flare goes out and the boss takes no
// hits for 4 s.
TEST_F(Bosses2, GralleThirdSpellChargesThenLaunches) {
    Enemy_Gralle* boss = NewBoss<Enemy_Gralle>(1.0f);
    // The flare starts charging 1 s into phase 9, so it is active by 1.1 s.
    boss->SetPhase(9);
    Run(boss, 1.1f);
    EXPECT_TRUE(boss->flare.active);
    const float early = boss->flare.charge;
    Run(boss, 3.0f);
    EXPECT_GT(boss->flare.charge, early + 0.5f);
    EXPECT_GT(boss->flare.sprites.Size(), 0u);
    // By 6.1 s the 1 s wait plus the 5 s charge have passed, so the nuke has left and the flare is
    // out. With most of the 4 s guard still to run, hitGuard is above 3.
    Run(boss, 2.0f);
    EXPECT_FALSE(boss->flare.active);
    EXPECT_GT(boss->hitGuard, 3.0f);
    EXPECT_GT(boss->spellClock, 9.0f) << "the next charge waits 2 P (10 s)";
    const float life = boss->GetLifeValue();
    // The launch guard is still running, so the hit leaves the life unchanged.
    Hit(boss, 100.0f);
    EXPECT_EQ(boss->GetLifeValue(), life);
}

}  // namespace
}  // namespace enemy_test
