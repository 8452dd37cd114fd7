// Aura sprites: how many each variant emits and who owns them.
#include "EnemyTestSupport.h"
#include "game/enemy/AuraParam.h"

#include <vector>

namespace enemy_test {
namespace {

// The fixture adds the effect pool after the base stage is up. LiveSprites counts only the pool's
// live general-purpose effects, which is the kind every aura sprite is cast to below.
class Auras : public EnemyStage {
protected:
    void SetUp() override {
        EnemyStage::SetUp();
        AddEffects();
    }
    int LiveSprites() const { return effects->GetLiveCount(EffectObject::KindGeneralPurpose); }
};

// Zero motion passed to every aura update in these tests.
const D3DXVECTOR3 kStill(0.0f, 0.0f, 0.0f);

// The aura's sprites, which are all general-purpose effects.
std::vector<Effect_GeneralPurpose*> Members(const AuraParam& aura) {
    std::vector<Effect_GeneralPurpose*> members;
    // Copies the aura's set into a vector through ForEach so a test can take front() or loop over
    // it. The cast is static, so each member has to really be a general-purpose effect.
    aura.sprites.ForEach(
        [&](EffectObject* sprite) { members.push_back(static_cast<Effect_GeneralPurpose*>(sprite)); });
    return members;
}

TEST_F(Auras, EmissionFollowsTheIntervalAndALongFrameEmitsSeveral) {
    struct Case {
        float intensity;
        float dt;
        int sprites;  // interval 0.1 - 0.07 min(I, 1)
    };
    // With interval 0.1 - 0.07 min(I, 1): I = 0 gives 0.1, so 0.05 emits none and 0.35 emits 3. I
    // = 1 gives 0.03, so 0.125 emits 4 (0.125 / 0.03 is about 4.2). I = 5 clamps to 1 and emits
    // the same 4.
    const Case cases[] = {{0.0f, 0.05f, 0}, {0.0f, 0.35f, 3}, {1.0f, 0.125f, 4}, {5.0f, 0.125f, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intensity * 100 + c.dt);
        TestEnemy* enemy = NewEnemy();
        AuraParam aura;
        aura.intensity = c.intensity;
        // The pool outlives each case's enemy, so the count before the update is subtracted to see
        // only this update's sprites.
        const int before = LiveSprites();
        enemy->UpdateAura(c.dt, kStill, aura);
        EXPECT_EQ(static_cast<int>(aura.sprites.Size()), c.sprites);
        // The aura's set and the pool growing by the same number means each emitted sprite is both
        // live and tracked by the aura.
        EXPECT_EQ(LiveSprites() - before, c.sprites);
        for (Effect_GeneralPurpose* sprite : Members(aura)) {
            EXPECT_GT(sprite->GetPosition().y, -35.0f) << "within 30 degrees of straight up, lowered by 35";
            EXPECT_GE(sprite->m_velocity.y, 0.0f);
        }
    }
}

TEST_F(Auras, RingsCountFifteenPerUnitOfRawIntensity) {
    struct Case {
        float intensity;
        float dt;
        size_t sprites;
        float emitTimeLeft;
    };
    // Intensity 2 in a 0.05 frame makes 30 sprites, as does intensity 1 over 0.125. Intensity 0
    // makes none, yet its timer still ends at 0.025, so the clock runs whether or not sprites come
    // out.
    const Case cases[] = {{2.0f, 0.05f, 30, 0.0f}, {1.0f, 0.125f, 30, 0.025f}, {0.0f, 0.125f, 0, 0.025f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intensity);
        TestEnemy* enemy = NewEnemy();
        AuraParam aura;
        aura.intensity = c.intensity;
        enemy->UpdateAuraVariant2(c.dt, kStill, aura);
        EXPECT_EQ(aura.sprites.Size(), c.sprites);
        EXPECT_NEAR(aura.emitTime, c.emitTimeLeft, 1e-5f);
    }
}

TEST_F(Auras, SpritesLeaveTheSetWhenTheyEndAndOutliveTheirAura) {
    TestEnemy* enemy = NewEnemy();
    auto aura = std::make_unique<AuraParam>();
    aura->intensity = 1.0f;
    enemy->UpdateAuraVariant4(0.12f, kStill, *aura);
    ASSERT_EQ(aura->sprites.Size(), 2u);

    // One ends: its callback takes it out of the set.
    Effect_GeneralPurpose* first = Members(*aura).front();
    // m_finish is the hook the aura puts on its sprite; calling it stands in for the sprite ending
    // its life.
    ASSERT_FALSE(first->m_finish.empty());
    first->m_finish(first);
    EXPECT_EQ(aura->sprites.Size(), 1u);

    // The enemy's aura goes first: the sprite keeps flying without it.
    Effect_GeneralPurpose* second = Members(*aura).front();
    // Destroying the aura empties the hook on its remaining sprites, so a sprite that ends later
    // calls nothing.
    aura.reset();
    EXPECT_TRUE(second->m_finish.empty());
    EXPECT_TRUE(second->IsAlive());

    // The effect pool goes first: the aura still lets go of its sprites safely.
    AuraParam late;
    late.intensity = 1.0f;
    enemy->UpdateAura(0.1f, kStill, late);
    ASSERT_GT(late.sprites.Size(), 0u);
    manager->SubObject(effects);
    effects->Release();
    // Nulled so the fixture keeps no pointer to the released pool. late is destroyed at the end of
    // the test, after the pool.
    effects = nullptr;
    EXPECT_EQ(g_pEnvironment2->effectGenerator, nullptr) << "the pool is gone";
    for (Effect_GeneralPurpose* sprite : Members(late)) EXPECT_EQ(sprite->GetGenerator(), nullptr);
}

}  // namespace
}  // namespace enemy_test
