// The radial blur on a real device.
#include <iterator>
#include <vector>

#include "PostFixture.h"
#include "engine/assets/shaders/Shader_Bloom.h"
#include "engine/assets/shaders/Shader_ExpandBlur2D.h"

using Quorvex::Shader_Bloom;
using Quorvex::Shader_ExpandBlur2D;

namespace {

class ExpandBlurTest : public post_test::PostTest {
protected:
    post_test::Picture Blur(Shader_ExpandBlur2D* blur, const post_test::Picture& source) {
        blur->SetTexture(MakeTexture(source));
        IDirect3DTexture9* output = MakeTarget();
        DrawInto(output, [&] { EXPECT_EQ(blur->Apply(nullptr, -1, -1), 0); });
        return Read(output);
    }
    // What the game's post chain draws: the bloom's blurs of the picture,
    // then the radial blur adding them as it reads the picture.
    post_test::Picture BloomAndBlur(Shader_Bloom* bloom, Shader_ExpandBlur2D* blur, IDirect3DTexture9* picture) {
        bloom->SetTexture(picture);
        IDirect3DTexture9* output = MakeTarget();
        DrawInto(output, [&] {
            ASSERT_TRUE(bloom->Blur());
            blur->SetTexture(picture);
            blur->SetBloom(bloom->GetBloom());
            blur->Apply(nullptr, -1, -1);
        });
        return Read(output);
    }
};

TEST_F(ExpandBlurTest, SmearsAwayFromTheCentreAndLeavesTheCentreSharp) {
    auto* blur = Load<Shader_ExpandBlur2D>(shaders_);
    // Two white dots of 2 x 2 on black: one beside the centre, one out
    // towards the right edge on the centre's row.
    post_test::Picture source(kWidth, kHeight, post_test::Grey(0));
    source.Fill(34, 24, 36, 26, post_test::Grey(255));
    source.Fill(48, 23, 50, 25, post_test::Grey(255));
    blur->m_invalidLength = 0.1f;
    blur->m_expandLength = 0.5f;
    blur->m_expandRate = 1.0f;
    const post_test::Picture result = Blur(blur, source);

    // Inside the invalid length nothing moves.
    for (int y = 21; y < 29; ++y)
        for (int x = 30; x < 40; ++x)
            EXPECT_TRUE(Near(result.At(x, y), source.At(x, y), 1)) << x << "," << y << " " << result.At(x, y);
    // The outer dot runs outwards along its ray, not inwards nor sideways.
    EXPECT_GT(result.At(53, 23).r, 20) << "outwards";
    EXPECT_LT(result.At(45, 23).r, 3) << "inwards";
    EXPECT_LT(result.At(49, 19).r, 3) << "above";
    EXPECT_LT(result.At(49, 28).r, 3) << "below";
    EXPECT_LT(result.At(48, 23).r, 255) << "the dot itself is spread out";
}

TEST_F(ExpandBlurTest, ToneAndAddColourActOnTheBlurredPicture) {
    auto* blur = Load<Shader_ExpandBlur2D>(shaders_);
    const post_test::Picture source = post_test::Pattern(kWidth, kHeight);
    struct Case {
        float add[4];
        float tone;
        int psIndex;
        // Expected from a source channel value.
        int (*expect)(int);
    };
    const Case cases[] = {
        // Defaults: the picture as it is, neither moved nor turned over.
        {{0, 0, 0, 0}, 1.0f, 4, [](int v) { return v; }},
        {{0, 0, 0, 0}, 0.5f, 4, [](int v) { return v / 2; }},
        {{0.2f, 0.2f, 0.2f, 0}, 1.0f, 9, [](int v) { return v + 51; }},
        // Alpha lifts towards white.
        {{0, 0, 0, 0.5f}, 1.0f, 9, [](int v) { return v + (255 - v) / 2; }},
        {{0, 0, 0, -1.0f}, 1.0f, 9, [](int) { return 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tone " << c.tone << " add " << c.add[0] << "/" << c.add[3]);
        for (int i = 0; i < 4; ++i) blur->m_addColor[i] = c.add[i];
        blur->m_tone = c.tone;
        EXPECT_EQ(blur->GetPSIndex(), c.psIndex);
        const post_test::Picture result = Blur(blur, source);
        post_test::Picture expected = source;
        for (Rgba& p : expected.pixels)
            p = {uint8_t(c.expect(p.r)), uint8_t(c.expect(p.g)), uint8_t(c.expect(p.b)), 255};
        EXPECT_LE(result.MaxDifference(expected), 2);
    }
}

// The bloom added where the blur reads the picture gives the picture of the
// bloom's own composite pass blurred, with and without a smear. Where the sum
// passes white, the smear's filtered reads clip after filtering rather than
// before: a few levels apart along the edges of what is white.
TEST_F(ExpandBlurTest, BloomAddedAsThePictureIsReadMatchesTheCompositeBlurred) {
    auto* bloom = Load<Shader_Bloom>(shaders_);
    auto* blur = Load<Shader_ExpandBlur2D>(shaders_);
    post_test::Picture belowWhite = post_test::Pattern(kWidth, kHeight);
    belowWhite.Fill(8, 8, 20, 20, post_test::Grey(150));
    belowWhite.Fill(44, 26, 56, 40, {150, 140, 130, 255});
    post_test::Picture pastWhite = post_test::Pattern(kWidth, kHeight);
    pastWhite.Fill(8, 8, 20, 20, post_test::Grey(255));
    pastWhite.Fill(44, 26, 56, 40, {230, 160, 90, 255});

    const struct {
        const post_test::Picture* source;
        float expandLength, tone;
        int tolerance;
    } cases[] = {
        {&belowWhite, 0.0f, 1.0f, 2}, {&belowWhite, 0.5f, 1.0f, 2}, {&belowWhite, 0.5f, 0.5f, 2},
        {&pastWhite, 0.0f, 1.0f, 2},  {&pastWhite, 0.5f, 1.0f, 10}, {&pastWhite, 0.5f, 0.5f, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.source == &pastWhite ? "past" : "below") << " white, stretch "
                                        << c.expandLength << " tone " << c.tone);
        IDirect3DTexture9* picture = MakeTexture(*c.source);
        bloom->SetTexture(picture);
        IDirect3DTexture9* composite = MakeTarget();
        DrawInto(composite, [&] { bloom->Apply(nullptr, -1, -1); });
        blur->m_invalidLength = 0.1f;
        blur->m_expandLength = c.expandLength;
        blur->m_tone = c.tone;
        blur->SetBloom(nullptr);
        const post_test::Picture apart = Blur(blur, Read(composite));
        const post_test::Picture plain = Blur(blur, *c.source);
        const post_test::Picture fused = BloomAndBlur(bloom, blur, picture);
        EXPECT_GT(fused.MaxDifference(plain), 2 * c.tolerance) << "the bloom shows";
        EXPECT_LE(fused.MaxDifference(apart), c.tolerance);
    }
    // A shade index that adds no bloom gives none to add.
    bloom->m_shadeIndex = 0;
    EXPECT_EQ(bloom->GetBloom(), nullptr);
}

// The bloom and the radial blur as the game runs them, after draws that left
// other sampler states behind: the picture is the same, its edges read
// themselves (not the opposite edge), and the states are there again after.
TEST_F(ExpandBlurTest, BloomAndBlurDrawTheSameWhateverSamplerStatesWereLeftBehind) {
    auto* bloom = Load<Shader_Bloom>(shaders_);
    auto* blur = Load<Shader_ExpandBlur2D>(shaders_);
    // Light above, dark below, with a bright block for the bloom.
    post_test::Picture source(kWidth, kHeight, post_test::Grey(20));
    source.Fill(0, 0, kWidth, kHeight / 2, post_test::Grey(200));
    source.Fill(24, 4, 40, 12, post_test::Grey(255));
    IDirect3DTexture9* picture = MakeTexture(source);
    blur->m_invalidLength = 0.1f;
    blur->m_expandLength = 0.5f;

    const D3DSAMPLERSTATETYPE types[] = {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER, D3DSAMP_ADDRESSU,
                                         D3DSAMP_ADDRESSV};
    const struct {
        DWORD filter, mip, address;
    } leftBehind[] = {
        {D3DTEXF_LINEAR, D3DTEXF_NONE, D3DTADDRESS_CLAMP},
        {D3DTEXF_POINT, D3DTEXF_LINEAR, D3DTADDRESS_WRAP},
        {D3DTEXF_POINT, D3DTEXF_POINT, D3DTADDRESS_MIRROR},
    };
    std::vector<post_test::Picture> pictures;
    for (const auto& states : leftBehind) {
        SCOPED_TRACE(testing::Message() << "filter " << states.filter << " address " << states.address);
        const DWORD values[] = {states.filter, states.filter, states.mip, states.address, states.address};
        for (DWORD stage = 0; stage < 3; ++stage)
            for (size_t i = 0; i < std::size(types); ++i) device_->SetSamplerState(stage, types[i], values[i]);
        pictures.push_back(BloomAndBlur(bloom, blur, picture));
        // Stage 0 keeps the linear filtering every full-screen pass sets.
        for (DWORD stage = 0; stage < 3; ++stage)
            for (size_t i = stage == 0 ? 2 : 0; i < std::size(types); ++i) {
                DWORD value = 0;
                device_->GetSamplerState(stage, types[i], &value);
                EXPECT_EQ(value, values[i]) << "stage " << stage << " state " << types[i];
            }
    }
    EXPECT_EQ(pictures[1].MaxDifference(pictures[0]), 0);
    EXPECT_EQ(pictures[2].MaxDifference(pictures[0]), 0);
    EXPECT_GT(pictures[0].At(2, 20).r, 215) << "the light half blooms";
    // The top row is the light half's, smeared or not; the bottom row the
    // dark half's.
    for (int x : {0, int(kWidth) / 2, int(kWidth) - 1}) {
        EXPECT_GT(pictures[0].At(x, 0).r, 150) << x;
        EXPECT_LT(pictures[0].At(x, int(kHeight) - 1).r, 70) << x;
    }
}

TEST_F(ExpandBlurTest, ResetRestoresTheDefaultsAndLetsTheSourceGo) {
    auto* blur = Load<Shader_ExpandBlur2D>(shaders_);
    IDirect3DTexture9* texture = MakeTarget();
    blur->SetTexture(texture);
    blur->SetBloom(texture);
    blur->m_centerPos[0] = 0.2f;
    blur->m_invalidLength = 0.1f;
    blur->m_expandLength = 0.3f;
    blur->m_expandRate = 1.0f;
    blur->m_addColor[2] = 1.0f;
    blur->m_tone = 0.3f;
    texture->AddRef();
    EXPECT_EQ(texture->Release(), 3u) << "the test's and the shader's two";
    blur->Reset();
    EXPECT_EQ(blur->GetTexture(), nullptr);
    EXPECT_EQ(blur->GetBloom(), nullptr);
    texture->AddRef();
    EXPECT_EQ(texture->Release(), 1u);
    EXPECT_EQ(blur->m_centerPos[0], 0.5f);
    EXPECT_EQ(blur->m_invalidLength, 1.0f);
    EXPECT_EQ(blur->m_expandLength, 0.0f);
    EXPECT_EQ(blur->m_expandRate, 0.9f);
    EXPECT_EQ(blur->m_addColor[2], 0.0f);
    EXPECT_EQ(blur->m_tone, 1.0f);
}

}  // namespace
