// The film-noise pass on a real device, and the film pattern it is read from.
#include <algorithm>
#include <set>
#include <vector>

#include "PostFixture.h"
#include "engine/assets/shaders/Shader_Noise.h"
#include "engine/core/Environment.h"

using Quorvex::Shader_Noise;

namespace {

class NoiseTest : public post_test::PostTest {
protected:
    // Each call draws into a new render target that the fixture holds until the test ends. Apply
    // must return 0, and the result is read back as a Picture.
    post_test::Picture Process(Shader_Noise* noise, IDirect3DTexture9* input) {
        noise->SetTexture(input);
        IDirect3DTexture9* output = MakeTarget();
        DrawInto(output, [&] { EXPECT_EQ(noise->Apply(nullptr, -1, -1), 0); });
        return Read(output);
    }
};

TEST_F(NoiseTest, StrengthDerivesTheFilmParameters) {
    auto* noise = Load<Shader_Noise>(nullptr, shaders_);
    EXPECT_EQ(noise->GetStrength(), 0.0f) << "loading starts without noise";
    struct Case {
        float strength, i, q, factor, jitter, dust;
    };
    // Each column is linear in strength s: I = 1 − 0.9s (0.5 gives 0.55), Q = 1 − 1.1s (1 gives
    // −0.1), factor = 2s, jitter = 25s/1024 and dust = 0.06s. Y stays at 1 throughout.
    const Case cases[] = {
        {0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f},
        {0.5f, 0.55f, 0.45f, 1.0f, 12.5f / 1024.0f, 0.03f},
        {1.0f, 0.1f, -0.1f, 2.0f, 25.0f / 1024.0f, 0.06f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strength);
        noise->SetStrength(c.strength);
        // The strength is read back exactly as it was set, with no clamping or rounding for these
        // values.
        EXPECT_EQ(noise->GetStrength(), c.strength);
        EXPECT_FLOAT_EQ(noise->GetY(), 1.0f);
        EXPECT_FLOAT_EQ(noise->GetI(), c.i);
        EXPECT_FLOAT_EQ(noise->GetQ(), c.q);
        EXPECT_FLOAT_EQ(noise->GetNoiseFactor(), c.factor);
        EXPECT_FLOAT_EQ(noise->GetJitter(), c.jitter);
        EXPECT_FLOAT_EQ(noise->GetDustProbability(), c.dust);
    }
}

TEST_F(NoiseTest, ChangesThePictureFrameToFrameAndIsGoneAtStrengthZero) {
    auto* noise = Load<Shader_Noise>(nullptr, shaders_);
    const post_test::Picture source = post_test::Pattern(kWidth, kHeight);
    IDirect3DTexture9* input = MakeTexture(source);

    noise->SetStrength(0.0f);
    // At strength 0, several frames in a row stay within 2 of the source, so no grain is left over
    // from one frame to the next.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_LE(Process(noise, input).MaxDifference(source), 2) << "frame " << frame;

    noise->SetStrength(1.0f);
    const post_test::Picture first = Process(noise, input);
    const post_test::Picture second = Process(noise, input);
    // The first frame must differ clearly from the source, and the second from the first, or the
    // grain would be fixed.
    EXPECT_GT(first.MaxDifference(source), 40);
    EXPECT_GT(second.MaxDifference(first), 40) << "each frame draws its own grain";
    // Strength 1 leaves little colour: the channels move close together.
    int spread = 0;
    // The spread of a pixel is its largest channel minus its smallest; the largest spread over the
    // whole frame is kept.
    for (const Rgba& p : first.pixels)
        spread = std::max(spread, std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}));
    EXPECT_LT(spread, 40);
}

TEST_F(NoiseTest, DustShowsOnlyInSomeFramesAndOnlyWithItsTexture) {
    auto* noise = Load<Shader_Noise>(nullptr, shaders_);
    IDirect3DTexture9* input = MakeTexture(post_test::Picture(kWidth, kHeight, post_test::Grey(200)));
    noise->SetStrength(1.0f);
    noise->SetTexture(input);
    int shown = 0;
    // Dust must show in at least one of the 300 frames but in fewer than 75 (frames / 4). All
    // frames are drawn inside one DrawInto.
    const int frames = 300;
    DrawInto(MakeTarget(), [&] {
        for (int i = 0; i < frames; ++i) {
            noise->Apply(nullptr, -1, -1);
            shown += noise->IsDustShown();
        }
    });
    // The dust texture may be missing, so the test checks both outcomes.
    if (noise->GetDustTexture()) {
        EXPECT_GT(shown, 0);
        EXPECT_LT(shown, frames / 4);
    } else {
        EXPECT_EQ(shown, 0) << "no dust texture, no dust";
    }
}

// The frame, the grain and the dust are read with states of their own,
// whatever filtering and addressing the draws before left on their stages:
// the same draws of the random generator give the same frames.
TEST_F(NoiseTest, FramesDoNotDependOnSamplerStatesLeftBehind) {
    auto* noise = Load<Shader_Noise>(nullptr, shaders_);
    IDirect3DTexture9* input = MakeTexture(post_test::Pattern(kWidth, kHeight));
    noise->SetStrength(1.0f);
    const struct {
        DWORD filter, address;
    } leftBehind[] = {{D3DTEXF_POINT, D3DTADDRESS_CLAMP}, {D3DTEXF_LINEAR, D3DTADDRESS_WRAP}};
    constexpr int kFrames = 40;
    std::vector<post_test::Picture> frames[2];
    int dusty = 0;
    for (int run = 0; run < 2; ++run) {
        // Reseeding with the same value before each run gives both runs the same random draws, so
        // the sampler states left behind are the only thing that differs.
        CrtSrand(7);
        for (int frame = 0; frame < kFrames; ++frame) {
            // All four stages are overwritten before every frame, since the pass must not rely on
            // what an earlier frame set.
            for (DWORD stage = 0; stage < 4; ++stage) {
                device_->SetSamplerState(stage, D3DSAMP_MINFILTER, leftBehind[run].filter);
                device_->SetSamplerState(stage, D3DSAMP_MAGFILTER, leftBehind[run].filter);
                device_->SetSamplerState(stage, D3DSAMP_ADDRESSU, leftBehind[run].address);
                device_->SetSamplerState(stage, D3DSAMP_ADDRESSV, leftBehind[run].address);
            }
            frames[run].push_back(Process(noise, input));
            // Dusty frames are counted only in the first run; the second run uses the same draws
            // and would show the same frames.
            dusty += run == 0 && noise->IsDustShown();
        }
    }
    for (int frame = 0; frame < kFrames; ++frame)
        EXPECT_EQ(frames[0][frame].MaxDifference(frames[1][frame]), 0) << "frame " << frame;
    if (noise->GetDustTexture()) {
        EXPECT_GT(dusty, 0) << "the dust's reads are covered too";
    }
}

// A grain texture the device cannot make (wider than any texture) leaves the
// grain out: the frame keeps its light instead of going black.
TEST_F(NoiseTest, WithoutItsGrainTextureTheFrameKeepsItsLight) {
    // A client width of 1 << 20 (1048576) is installed globally only while the shader loads, so
    // the grain texture sized from it cannot be made. The environment is removed before any frame
    // is drawn.
    auto* environment = new Quorvex::Environment();
    environment->AddRef();
    environment->SetClientSize(D3DXVECTOR2(1 << 20, kHeight));
    Quorvex::g_pEnvironment = environment;
    auto* noise = Load<Shader_Noise>(nullptr, shaders_);
    Quorvex::g_pEnvironment = nullptr;
    environment->Release();
    ASSERT_EQ(noise->GetNoiseTexture(), nullptr);

    noise->SetStrength(1.0f);
    IDirect3DTexture9* input = MakeTexture(post_test::Picture(kWidth, kHeight, post_test::Grey(200)));
    // Reseeding makes the single frame depend only on the seed.
    CrtSrand(7);
    const post_test::Picture frame = Process(noise, input);
    int light = 0;
    for (const Rgba& p : frame.pixels) light += p.r > 150;
    // The grey-200 input must keep red above 150 in more than nine tenths of the 57600 pixels,
    // which is over 51840 of them.
    EXPECT_GT(light, static_cast<int>(frame.pixels.size()) * 9 / 10);
}

TEST_F(NoiseTest, FilmPatternIsScratchesInItsRangeThatTile) {
    auto* noise = Load<Shader_Noise>(nullptr, shaders_);
    IDirect3DTexture9* grain = noise->GetNoiseTexture();
    ASSERT_NE(grain, nullptr);
    D3DSURFACE_DESC desc{};
    grain->GetLevelDesc(0, &desc);
    // With no global environment, the grain texture takes the test's screen size.
    EXPECT_EQ(desc.Width, kWidth) << "screen-sized without an environment";
    EXPECT_EQ(desc.Height, kHeight);

    // The pattern is sampled on a grid of 50 rows by 2000 columns. Each sample is compared with
    // the point half a grain to the right and half a grain below.
    const float g = Shader_Noise::GranularityX;
    float lowest = 1.0f, highest = 0.0f, across = 0.0f, down = 0.0f;
    for (int row = 0; row < 50; ++row) {
        const float v = row / 50.0f;
        for (int column = 0; column < 2000; ++column) {
            const float u = column / 2000.0f;
            const float value = Shader_Noise::FilmValue(u, v, g, 1.0f, 0.5f, 1.0f);
            lowest = std::min(lowest, value);
            highest = std::max(highest, value);
            across += std::abs(value - Shader_Noise::FilmValue(u + 0.5f / g, v, g, 1.0f, 0.5f, 1.0f));
            down += std::abs(value - Shader_Noise::FilmValue(u, v + 0.5f / g, g, 1.0f, 0.5f, 1.0f));
        }
        // The pattern repeats across the texture's edges.
        EXPECT_NEAR(Shader_Noise::FilmValue(0.0f, v, g, 1.0f, 0.5f, 1.0f),
                    Shader_Noise::FilmValue(1.0f, v, g, 1.0f, 0.5f, 1.0f), 1e-4f);
    }
    // Every sample lies in [0.5, 1], and the span between the lowest and highest must exceed 0.3.
    EXPECT_GE(lowest, 0.5f);
    EXPECT_LE(highest, 1.0f);
    EXPECT_GT(highest - lowest, 0.3f) << "the range is used";
    EXPECT_GT(across, down * 20.0f) << "vertical scratches: it changes across far more than down";

    // The texture holds the pattern as opaque grey.
    const post_test::Picture texels = Read(grain);
    std::set<int> values;
    for (const Rgba& p : texels.pixels) {
        // Each texel must be opaque grey. The lower bound 0.5 of the pattern gives at least 127,
        // because 0.5 × 255 is 127.5.
        EXPECT_TRUE(p.r == p.g && p.g == p.b && p.a == 255);
        EXPECT_GE(p.r, 127);
        values.insert(p.r);
    }
    // More than 20 distinct grey levels show that the texture holds the varying pattern.
    EXPECT_GT(values.size(), 20u);
}

}  // namespace
