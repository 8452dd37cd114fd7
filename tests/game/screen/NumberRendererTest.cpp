// The digit row: how many digits a value and minimum draw, which cell each
// sprite shows, and where the row stands right- and left-aligned.
#include <cstdint>
#include <limits>

#include "game/world/effects/EffectsTestSupport.h"
#include "engine/core/render/CalcVertexSet.h"
#include "game/screen/NumberRenderer.h"

namespace {

// Fixture: a NumberRenderer on the scene's manager, plus a vertex list sized to hold many renders'
// worth of digit quads.
class NumberRendererTest : public effects_test::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        number = new NumberRenderer(manager);
        number->AddRef();
        list.Allocate(24 * 4096, 2 * 6144, 1024);
    }
    void TearDown() override {
        SAFE_RELEASE(number);
        SceneFixture::TearDown();
    }
    // Digit sprites drawn by one render (four vertices each).
    int Draw() {
        list.Reset();
        number->Render(&list);
        return list.vertexCount / 4;
    }
    // uv[2].x times 32, rounded by adding 0.5 and truncating. With cells 1/32 of the texture wide,
    // 5/32 gives 5.
    int CellOf(int sprite) { return static_cast<int>(number->GetDigitSprite(sprite)->uv[2].x * 32.0f + 0.5f); }

    NumberRenderer* number = nullptr;
    Quorvex::CalcVertexSet list;
};

TEST_F(NumberRendererTest, DrawsDigitsUpToTheMinimumCountAndNeverMoreThanTwenty) {
    struct Case {
        int64_t value;
        int minimum;
        int drawn;
    };
    // Drawn count is the larger of the value's digit count and the minimum, capped at 20. Zero
    // with minimum 0 still draws one digit, and int64 max has 19 digits.
    const Case cases[] = {{0, 1, 1},
                          {0, 0, 1},
                          {345, 18, 18},
                          {345, 1, 3},
                          {345, 0, 3},
                          {1000, 2, 4},
                          {std::numeric_limits<int64_t>::max(), 1, 19},
                          {7, 20, 20},
                          {7, 40, 20}};
    // A hidden renderer draws nothing, so visibility is forced on before counting.
    number->m_visible = 1;
    for (const Case& c : cases) {
        number->m_value = c.value;
        number->m_minDigits = c.minimum;
        EXPECT_EQ(Draw(), c.drawn) << c.value << " min " << c.minimum;
    }
}

TEST_F(NumberRendererTest, RightmostSpriteCarriesTheUnitsAndLeadingZerosFillTheMinimum) {
    number->m_visible = 1;
    number->m_value = 345;
    number->m_minDigits = 5;
    ASSERT_EQ(Draw(), 5);
    // Digits fill from sprite 19 leftward: for 345 with minimum 5, sprites 19 to 17 show 5, 4, 3
    // and sprites 16 and 15 show leading zeros.
    EXPECT_EQ(CellOf(19), 5);
    EXPECT_EQ(CellOf(18), 4);
    EXPECT_EQ(CellOf(17), 3);
    EXPECT_EQ(CellOf(16), 0);
    EXPECT_EQ(CellOf(15), 0);

    // A negative value shows its magnitude's digits, never a cell left of zero.
    number->m_value = -42;
    number->m_minDigits = 1;
    // For -42 the two sprites show the magnitude's digits, 2 then 4.
    ASSERT_EQ(Draw(), 2);
    EXPECT_EQ(CellOf(19), 2);
    EXPECT_EQ(CellOf(18), 4);
}

TEST_F(NumberRendererTest, HiddenRendererDrawsNothing) {
    number->m_value = 12;
    EXPECT_EQ(Draw(), 0);
}

TEST_F(NumberRendererTest, ShowAlignsTheLastDigitRightAndLeftAlignmentPutsTheFirstAtTheOrigin) {
    number->m_value = 345;
    // Show places the row right-aligned: sprite 0 at 510 and sprite 19 at 510 + 19 × 17.5 = 842.5,
    // so the step here is 17.5 per sprite.
    number->Show(510.0f, 30.0f, 20.0f, 40.0f, 0xFFFFFFFF);
    EXPECT_EQ(number->m_visible, 1);
    EXPECT_EQ(number->GetRenderStage(), Stage("Sprite2D"));
    EXPECT_FLOAT_EQ(number->GetDigitSprite(19)->x, 842.5f);
    EXPECT_FLOAT_EQ(number->GetDigitSprite(0)->x, 510.0f);
    EXPECT_FLOAT_EQ(number->GetDigitSprite(19)->y, 30.0f);
    EXPECT_FLOAT_EQ(number->GetDigitSprite(19)->width, 20.0f);
    EXPECT_FLOAT_EQ(number->GetDigitSprite(19)->height, 40.0f);
    EXPECT_EQ(number->GetDigitSprite(3)->color, 0xFFFFFFFFu);

    number->m_leftAligned = 1;
    // Left-aligned with a 17.5 step, the first drawn digit sprite (17 for three digits) sits at
    // 510. Sprite 19 is at 510 + 2 × 17.5 = 545.
    number->LayoutDigits(510.0f, 30.0f, 17.5f, 0.0f, 20.0f, 40.0f, 0xFFFFFFFF);
    EXPECT_FLOAT_EQ(number->GetDigitSprite(17)->x, 510.0f);  // the first of three digits
    EXPECT_FLOAT_EQ(number->GetDigitSprite(19)->x, 545.0f);
}

// A new renderer is hidden, right-aligned, pads to 18 digits in 0xFF80FF80, has no render stage
// and is not yet in the manager.
TEST_F(NumberRendererTest, StartsHiddenRightAlignedWithEighteenDigitsOnTheGreenHudColour) {
    EXPECT_EQ(number->m_visible, 0);
    EXPECT_EQ(number->m_leftAligned, 0);
    EXPECT_EQ(number->m_minDigits, 18);
    EXPECT_EQ(number->m_value, 0);
    EXPECT_EQ(number->GetDigitSprite(0)->color, 0xFF80FF80u);
    EXPECT_EQ(number->GetDigitSprite(0)->centered, 0);
    EXPECT_EQ(number->GetRenderStage(), nullptr);
    EXPECT_FALSE(manager->HasObject(number));
}

}  // namespace
