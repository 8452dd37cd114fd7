// Screen flash timing and choice, the blur's pass values, and the explosion
// glow it takes from the strongest explosion.
#include <functional>

#include "EffectsTestSupport.h"
#include "game/player/Player.h"
#include "game/world/effects/BlurManager.h"
#include "game/world/effects/EffectGenerator.h"
#include "game/world/effects/FlashManager.h"

namespace {

// Adds a blur manager and a flash manager to the scene fixture. Both are built on the fixture's
// object manager, so the base SetUp has to run first and the base TearDown has to run last.
class ScreenServicesTest : public effects_test::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        blur = new BlurManager(manager);
        blur->AddRef();
        // Initialize must return 0. The first flash test also expects the flash manager to end up
        // as g_pEnvironment2->flashManager once it is set up.
        ASSERT_EQ(blur->Initialize(0), 0);
        flashes = new FlashManager(manager);
        flashes->AddRef();
        ASSERT_EQ(flashes->Initialize(0), 0);
    }
    // The two services are released before the base TearDown, because the base TearDown shuts down
    // and releases the manager they were built on.
    void TearDown() override {
        SAFE_RELEASE(flashes);
        SAFE_RELEASE(blur);
        SceneFixture::TearDown();
    }
    // Compares the four components one by one within 1e-5, so a colour that was blended by
    // arithmetic can still match an exact literal.
    void ExpectColor(const D3DXVECTOR4& actual, const D3DXVECTOR4& expected) {
        EXPECT_NEAR(actual.x, expected.x, 1e-5f);
        EXPECT_NEAR(actual.y, expected.y, 1e-5f);
        EXPECT_NEAR(actual.z, expected.z, 1e-5f);
        EXPECT_NEAR(actual.w, expected.w, 1e-5f);
    }

    BlurManager* blur = nullptr;
    FlashManager* flashes = nullptr;
    // These are used as a flash's start, middle and end colours. Green's alpha of 0.5 lets the
    // test check that alpha is blended too.
    const D3DXVECTOR4 red{1, 0, 0, 1}, green{0, 1, 0, 0.5f}, blue{0, 0, 1, 1};
};

// The flash has T1 = 1 and T2 = 2, and 0.8 is the number whose half, 0.4, the test expects as the
// weight in the middle of each half. The weight falls back to 0 at T1 and again at T2.
TEST_F(ScreenServicesTest, FlashRampsTwiceShowsExactlyTheMiddleColourAtT1AndEndsAtT2) {
    EXPECT_EQ(g_pEnvironment2->flashManager, flashes);
    flashes->StartFlash(red, green, blue, 1.0f, 2.0f, 0.8f);
    Frame(0.0f);  // a fresh flash of weight 0 still beats "none"
    EXPECT_FLOAT_EQ(flashes->GetBestWeight(), 0.0f);
    // At t = 0.5 the colour is halfway from red (1,0,0,1) to green (0,1,0,0.5), which gives (0.5,
    // 0.5, 0, 0.75). So the colour runs from the start colour to the middle colour over [0, T1].
    Frame(0.5f);
    EXPECT_FLOAT_EQ(flashes->GetBestWeight(), 0.4f);
    ExpectColor(flashes->GetBestColor(), D3DXVECTOR4(0.5f, 0.5f, 0.0f, 0.75f));
    Frame(0.5f);
    EXPECT_FLOAT_EQ(flashes->GetBestWeight(), 0.0f);
    ExpectColor(flashes->GetBestColor(), green);
    // At t = 1.5 the second half has the same weight, 0.4, and the blur has copied that weight in
    // the same frame.
    Frame(0.5f);
    EXPECT_FLOAT_EQ(flashes->GetBestWeight(), 0.4f);
    EXPECT_FLOAT_EQ(blur->m_flashWeight, 0.4f);
    Frame(0.5f);
    // At t = 2 the flash goes back to the pool. A best weight of −1 means no flash is showing, and
    // the blur's flash colour returns to white.
    EXPECT_EQ(flashes->GetInUseCount(), 0);
    EXPECT_FLOAT_EQ(flashes->GetBestWeight(), -1.0f);
    ExpectColor(blur->m_flashColor, D3DXVECTOR4(1, 1, 1, 1));
    // The finished flash is reused by the next start.
    flashes->StartFlash(red, green, blue, 1.0f, 2.0f, 0.8f);
    // No free flash is left and only one is in use, so the start took back the finished flash
    // instead of making a second one.
    EXPECT_EQ(flashes->GetFreeCount(), 0);
    EXPECT_EQ(flashes->GetInUseCount(), 1);
}

// The flashes in use are kept in creation order: of two of equal weight the
// one the pool made first is shown, here the first started.
TEST_F(ScreenServicesTest, FlashesOfEqualWeightShowTheFirstInSetOrder) {
    // The flash that the last start handed out.
    Quorvex::IFactoryProduct* redFlash = nullptr;
    // Returns an in-use flash other than redFlash. Before redFlash is set it is null, so the call
    // finds the only flash.
    const auto started = [&] {
        Quorvex::IFactoryProduct* found = nullptr;
        flashes->ForEachInUse([&](Quorvex::IFactoryProduct* product) {
            if (product != redFlash) found = product;
        });
        return found;
    };
    // Both flashes use the same timing and the value 0.5, so at t = 0.25 their weights are equal
    // and only their order decides which one is shown.
    flashes->StartFlash(red, red, red, 1.0f, 2.0f, 0.5f);
    redFlash = started();
    flashes->StartFlash(blue, blue, blue, 1.0f, 2.0f, 0.5f);
    Quorvex::IFactoryProduct* blueFlash = started();
    ASSERT_TRUE(redFlash && blueFlash);
    Frame(0.25f);
    ExpectColor(flashes->GetBestColor(), red);
}

// With no explosions and no flash, the blur uses its idle values: expand 0, invalid 0.5, rate 0.9,
// and no added colour.
TEST_F(ScreenServicesTest, BlurPassValuesWithoutExplosionsFlashOverrideAndFixedMode) {
    Frame(0.016f);
    EXPECT_FLOAT_EQ(blur->m_expandLength, 0.0f);
    EXPECT_FLOAT_EQ(blur->m_invalidLength, 0.5f);
    EXPECT_FLOAT_EQ(blur->m_expandRate, 0.9f);
    ExpectColor(blur->m_addColor, D3DXVECTOR4(0, 0, 0, 0));

    // A flash at least as strong as the blur replaces the add colour.
    flashes->StartFlash(D3DXVECTOR4(1.0f, 0.5f, 0.25f, 0.5f), D3DXVECTOR4(1.0f, 0.5f, 0.25f, 0.5f),
                        D3DXVECTOR4(1.0f, 0.5f, 0.25f, 0.5f), 1.0f, 2.0f, 1.0f);
    // At t = 0.5 the added colour is the flash colour (1, 0.5, 0.25) with each of r, g and b
    // halved, and its alpha is 0.
    Frame(0.5f);
    ExpectColor(blur->m_addColor, D3DXVECTOR4(0.5f, 0.25f, 0.125f, 0.0f));

    // Scene mode 3 makes the blur use fixed values whatever else is going on: expand 0.3, invalid
    // 0.075, rate 1.
    g_pEnvironment2->currentSceneMode = 3;
    Frame(0.016f);
    EXPECT_FLOAT_EQ(blur->m_expandLength, 0.3f);
    EXPECT_FLOAT_EQ(blur->m_invalidLength, 0.075f);
    EXPECT_FLOAT_EQ(blur->m_expandRate, 1.0f);
}

TEST_F(ScreenServicesTest, StrongestExplosionGlowsWithTheDefaultLightColours) {
    auto* generator = new EffectGenerator(manager, nullptr, Quorvex::AreaPos());
    generator->AddRef();
    ASSERT_EQ(generator->Initialize(0), 0);
    // Each explosion the generator creates registers with the blur, which is why the count is 2
    // before any frame has run.
    Effect_Explosion* weak = generator->CreateExplosion(D3DXVECTOR3(0, 0, 0), 20.0f, 0x7F);
    Effect_Explosion* strong = generator->CreateExplosion(D3DXVECTOR3(0, 0, 0), 40.0f, 0x7F);
    ASSERT_NE(weak, nullptr);
    ASSERT_NE(strong, nullptr);
    EXPECT_EQ(blur->GetExplosionCount(), 2);
    // Grow end of the size-40 explosion: 0.15 of effect time = 0.06 s.
    Frame(0.06f);
    // Calls the blur directly after the frame so it picks the strongest explosion using the sizes
    // they have now.
    blur->Update(0.0f);
    EXPECT_EQ(blur->GetCurrentExplosion(), strong);
    EXPECT_NEAR(blur->m_strength, 1.0f, 1e-4f);  // weight 40 x 0.025 with no player to measure from
    // Light colours all 1: luminance 1, k = 0.8.
    ExpectColor(blur->m_addColor, D3DXVECTOR4(1.0f, 0.9f, 0.7f, 0.8f));
    // With full strength the expected tone is 1/1.5, expand is 0.3 and invalid is 0.15. The next
    // test blends towards these values.
    EXPECT_NEAR(blur->m_tone, 1.0f / 1.5f, 1e-4f);
    EXPECT_NEAR(blur->m_expandLength, 0.3f, 1e-5f);
    EXPECT_NEAR(blur->m_invalidLength, 0.15f, 1e-4f);
    // Without their generator they can no longer step: the blur lets them go.
    manager->SubObject(generator);
    SAFE_RELEASE(generator);
    Frame(0.0f);
    blur->Update(0.0f);
    EXPECT_EQ(blur->GetExplosionCount(), 0);
    EXPECT_FLOAT_EQ(blur->m_strength, 0.0f);
}

// Adds a player, registered as the game state's player, and a generator for explosions that can
// reach it.
class PlayerBlurTest : public ScreenServicesTest {
protected:
    void SetUp() override {
        ScreenServicesTest::SetUp();
        player = new Player(manager, nullptr, Quorvex::AreaPos());
        player->AddRef();
        g_pEnvironment2->SetPlayer(player);
        generator = new EffectGenerator(manager, nullptr, Quorvex::AreaPos());
        generator->AddRef();
        ASSERT_EQ(generator->Initialize(0), 0);
    }
    // The player is taken out of the game state before it is removed and released, so the
    // environment is not left pointing at a released player.
    void TearDown() override {
        SAFE_RELEASE(generator);
        g_pEnvironment2->SetPlayer(nullptr);
        if (player) player->RequestRemove(true);
        SAFE_RELEASE(player);
        ScreenServicesTest::TearDown();
    }
    Player* player = nullptr;
    EffectGenerator* generator = nullptr;
};

// At maximum speed the strength is 0.75. The expected lengths fit a blend by 0.75 between the idle
// values (0, 0.5) and the full-strength values (0.3, 0.15): 0.3 × 0.75 = 0.225, and 0.5 − 0.35 ×
// 0.75 = 0.2375.
TEST_F(PlayerBlurTest, AtFullSpeedWithoutExplosionsTheBlurFollowsTheTargetsViewPoint) {
    player->GetFlight().speed = player->GetMaxSpeed();
    player->viewPoint = D3DXVECTOR2(0.8f, 0.4f);
    blur->SetTarget(player);
    blur->Update(0.0f);
    EXPECT_FLOAT_EQ(blur->m_strength, 0.75f);
    EXPECT_FLOAT_EQ(blur->m_expandLength, 0.225f);
    EXPECT_FLOAT_EQ(blur->m_invalidLength, 0.2375f);
    // The view point's x is scaled by 0.5625 and its y is used as it is.
    EXPECT_FLOAT_EQ(blur->m_centerX, 0.8f * 0.5625f);
    EXPECT_FLOAT_EQ(blur->m_centerY, 0.4f);
    // The target is cleared so the blur holds no player pointer when TearDown releases the player.
    blur->SetTarget(nullptr);
}

TEST_F(PlayerBlurTest, NearExplosionsShakeThePlayerUntilTheyEndAndFarOnesDoNothing) {
    struct Case {
        float distance;
        bool shakes;
    };
    // A size-40 explosion has a weight of 1 at distance 0, and the weight falls off as 1 − d/3000.
    // At 1000 that gives 2/3. At 3000 it gives 0, and at 5000 it also gives 0, so the weight does
    // not go below zero.
    for (const Case& c : {Case{1000.0f, true}, Case{3000.0f, false}, Case{5000.0f, false}}) {
        Effect_Explosion* explosion = generator->CreateExplosion(D3DXVECTOR3(c.distance, 0, 0), 40.0f, 0x7F);
        ASSERT_NE(explosion, nullptr);
        EXPECT_FLOAT_EQ(BlurManager::ExplosionWeight(explosion),
                        c.shakes ? 1.0f * (1.0f - c.distance / 3000.0f) : 0.0f);
        Frame(0.02f);  // the blur hands it the player, the step shakes
        Frame(0.02f);
        EXPECT_EQ(explosion->GetTarget(), player);
        const float shake = player->shakeVector.x;
        if (c.shakes) {
            EXPECT_GT(shake, 0.0f) << c.distance;
            EXPECT_FLOAT_EQ(player->shakeVector.y, shake);
            // The upper bound is size × step × weight. At 1000 that is 40 × 0.02 × 2/3 ≈ 0.533.
            // The x and y shakes are equal.
            EXPECT_LE(shake, 40.0f * 0.02f * (1.0f - c.distance / 3000.0f));
        } else {
            EXPECT_EQ(shake, 0.0f) << c.distance;
        }
        // From the earlier ratio (0.15 of effect time is 0.06 s), a life of 1.5 is 0.6 s, well
        // inside the 1.24 s these frames add up to. When the explosion ends, the player's shake is
        // set back to zero.
        for (int i = 0; i < 60; ++i) Frame(0.02f);  // life 1.5 of effect time
        EXPECT_EQ(generator->GetLiveCount(EffectObject::KindExplosion), 0);
        EXPECT_EQ(player->shakeVector, D3DXVECTOR3(0, 0, 0));
    }
}

}  // namespace
