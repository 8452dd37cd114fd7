// The outline of a sprite cell: every texel that sampling can make visible
// lies inside its octagon, its triangles meet edge for edge without gap or
// overlap, and a mirrored quad shows the same texels mirrored. On the device,
// a quad drawn as its outline gives the picture of the whole quad.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "game/world/terrain/SpriteOutline.h"
#include "platform/d3d9/device_fixture.h"
#include "platform/d3dx9/d3dx9.h"

namespace {

constexpr int kW = 64, kH = 64;

// A disc on a trunk, as the tree images are: clear elsewhere.
std::vector<uint8_t> TreeAlpha() {
    std::vector<uint8_t> alpha(size_t(kW) * kH, 0);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float dx = x + 0.5f - 32.0f, dy = y + 0.5f - 22.0f;
            const bool disc = dx * dx + dy * dy < 16.0f * 16.0f;
            const bool trunk = x >= 29 && x < 35 && y >= 30 && y < 58;
            if (disc || trunk) alpha[size_t(y) * kW + x] = 255;
        }
    return alpha;
}

// The quad's frame that puts (a, b) at (a - 0.5, 0.5 - b) with texture pair (a, b).
const D3DXVECTOR3 kAxis(0.0f, 0.5f, 0.0f), kRight(0.5f, 0.0f, 0.0f);
const D3DXVECTOR2 kUv[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
const D3DXVECTOR2 kMirroredUv[4] = {{1, 0}, {0, 0}, {1, 1}, {0, 1}};

float Side(const D3DXVECTOR2& a, const D3DXVECTOR2& b, const D3DXVECTOR2& p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// Whether a texture point lies in one of the triangles (edges included).
bool Covered(const std::vector<D3DXVECTOR2>& uv, const D3DXVECTOR2& p) {
    for (size_t i = 0; i + 2 < uv.size(); i += 3) {
        const float s0 = Side(uv[i], uv[i + 1], p), s1 = Side(uv[i + 1], uv[i + 2], p),
                    s2 = Side(uv[i + 2], uv[i], p);
        const float e = 1e-6f;
        if ((s0 >= -e && s1 >= -e && s2 >= -e) || (s0 <= e && s1 <= e && s2 <= e)) return true;
    }
    return false;
}

TEST(SpriteOutline, EveryTexelSamplingCanShowIsInside) {
    const std::vector<uint8_t> alpha = TreeAlpha();
    float nearShare = 0.0f;
    for (int reach : {SpriteOutlineTiers::Reach(0), SpriteOutlineTiers::Reach(1)}) {
        SCOPED_TRACE(reach);
        SpriteOutline outline;
        outline.Build(alpha, kW, kH, 0, 0, kW, kH, reach);
        ASSERT_FALSE(outline.Empty());
        std::vector<D3DXVECTOR3> positions;
        std::vector<D3DXVECTOR2> uv;
        outline.Cover(kAxis, kRight, kUv, positions, uv);
        int shown = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                bool near = false;
                for (int dy = -reach; dy <= reach && !near; ++dy)
                    for (int dx = -reach; dx <= reach && !near; ++dx) {
                        const int sx = x + dx, sy = y + dy;
                        near = sx >= 0 && sy >= 0 && sx < kW && sy < kH && alpha[size_t(sy) * kW + sx];
                    }
                if (!near) continue;
                ++shown;
                // The texel's whole square.
                for (float cy : {0.0f, 0.5f, 1.0f})
                    for (float cx : {0.0f, 0.5f, 1.0f}) {
                        const D3DXVECTOR2 p((x + cx) / kW, (y + cy) / kH);
                        ASSERT_TRUE(Covered(uv, p)) << "texel " << x << ", " << y;
                    }
            }
        // The outline holds what can show and not much more: far less than the cell.
        const float shownShare = float(shown) / float(kW * kH);
        EXPECT_GE(outline.CoveredShare(), shownShare);
        EXPECT_LT(outline.CoveredShare(), 0.85f);
        EXPECT_LT(outline.CoveredShare(), shownShare + 0.2f);
        if (reach == SpriteOutlineTiers::Reach(0))
            nearShare = outline.CoveredShare();
        else
            EXPECT_GT(outline.CoveredShare(), nearShare) << "the far reach holds more";
    }
}

TEST(SpriteOutline, TrianglesMeetEdgeForEdgeAndFillTheOutlineOnce) {
    SpriteOutline outline;
    outline.Build(TreeAlpha(), kW, kH, 0, 0, kW, kH);
    std::vector<D3DXVECTOR3> positions;
    std::vector<D3DXVECTOR2> uv;
    outline.Cover(kAxis, kRight, kUv, positions, uv);
    ASSERT_EQ(positions.size() % 3, 0u);
    ASSERT_GE(positions.size(), 6u);
    // Every edge inside lies on two triangles, run the opposite way; an edge
    // on one triangle only is the outline's border. Corners are shared
    // exactly, so the pieces meet without a gap.
    auto key = [](const D3DXVECTOR2& a, const D3DXVECTOR2& b) { return std::make_tuple(a.x, a.y, b.x, b.y); };
    std::map<std::tuple<float, float, float, float>, int> edges;
    float area = 0.0f;
    for (size_t i = 0; i < uv.size(); i += 3) {
        for (int k = 0; k < 3; ++k) ++edges[key(uv[i + k], uv[i + (k + 1) % 3])];
        area += 0.5f * std::fabs(Side(uv[i], uv[i + 1], uv[i + 2]));
    }
    int border = 0;
    for (const auto& [edge, count] : edges) {
        const auto [ax, ay, bx, by] = edge;
        EXPECT_EQ(count, 1) << "an edge is run once each way";
        border += edges.count(std::make_tuple(bx, by, ax, ay)) == 0;
    }
    EXPECT_GE(border, 3);
    EXPECT_LE(border, 8) << "an octagon at most";
    // Nothing overlaps: the triangles add up to the outline's share.
    EXPECT_NEAR(area, outline.CoveredShare(), 1e-5f);
}

TEST(SpriteOutline, MirroredQuadShowsTheSameTexelsMirrored) {
    SpriteOutline outline;
    outline.Build(TreeAlpha(), kW, kH, 0, 0, kW, kH);
    std::vector<D3DXVECTOR3> plainPositions, mirroredPositions;
    std::vector<D3DXVECTOR2> plainUv, mirroredUv;
    outline.Cover(kAxis, kRight, kUv, plainPositions, plainUv);
    outline.Cover(kAxis, kRight, kMirroredUv, mirroredPositions, mirroredUv);
    ASSERT_EQ(plainPositions.size(), mirroredPositions.size());
    for (size_t i = 0; i < mirroredPositions.size(); ++i) {
        // Each vertex carries the pair of its place on the mirrored quad.
        const float a = mirroredPositions[i].x + 0.5f, b = 0.5f - mirroredPositions[i].y;
        EXPECT_NEAR(mirroredUv[i].x, 1.0f - a, 1e-6f);
        EXPECT_NEAR(mirroredUv[i].y, b, 1e-6f);
    }
    // The same texels are covered, and both are wound as the quad is.
    for (float v = 0.01f; v < 1.0f; v += 0.02f)
        for (float u = 0.01f; u < 1.0f; u += 0.02f)
            EXPECT_EQ(Covered(plainUv, D3DXVECTOR2(u, v)), Covered(mirroredUv, D3DXVECTOR2(u, v))) << u << ", " << v;
    for (const auto* positions : {&plainPositions, &mirroredPositions})
        for (size_t i = 0; i < positions->size(); i += 3) {
            const D3DXVECTOR3& p0 = (*positions)[i];
            const D3DXVECTOR3& p1 = (*positions)[i + 1];
            const D3DXVECTOR3& p2 = (*positions)[i + 2];
            const float turn = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
            EXPECT_LT(turn, 0.0f) << "triangle " << i / 3 << " turns as (top left, top right, bottom left)";
        }
}

TEST(SpriteOutline, AtlasCellsAndClearCells) {
    // Two cells side by side; the right one has an opaque column at its left
    // edge, which bilinear samples of the left cell reach across the border.
    std::vector<uint8_t> alpha(size_t(32) * 16, 0);
    for (int y = 4; y < 12; ++y) alpha[size_t(y) * 32 + 16] = 255;
    SpriteOutline left, right, clear;
    left.Build(alpha, 32, 16, 0, 0, 16, 16);
    right.Build(alpha, 32, 16, 16, 0, 32, 16);
    ASSERT_FALSE(left.Empty());
    ASSERT_FALSE(right.Empty());
    std::vector<D3DXVECTOR3> positions;
    std::vector<D3DXVECTOR2> uv;
    left.Cover(kAxis, kRight, kUv, positions, uv);
    EXPECT_TRUE(Covered(uv, D3DXVECTOR2(15.5f / 16, 8.0f / 16))) << "next to the border";
    EXPECT_FALSE(Covered(uv, D3DXVECTOR2(4.0f / 16, 8.0f / 16))) << "beyond the reach";

    std::vector<uint8_t> none(size_t(32) * 16, 0);
    clear.Build(none, 32, 16, 0, 0, 16, 16);
    EXPECT_TRUE(clear.Empty());
    clear.Build(alpha, 32, 16, 0, 0, 40, 16);
    EXPECT_TRUE(clear.Empty()) << "a cell past the texture";
    // An outline built again over a clear cell keeps nothing of before.
    left.Build(none, 32, 16, 0, 0, 16, 16);
    EXPECT_TRUE(left.Empty());
    left.Cover(kAxis, kRight, kUv, positions, uv);
    EXPECT_TRUE(positions.empty());
}

TEST(SpriteOutline, ReachWrapsRoundTheTexture) {
    // One opaque texel in the last corner of a 2 x 2 atlas: sampling wraps
    // round, so each cell shows it within the reach of its facing corner.
    constexpr int kSide = 64, kCell = 32, kReach = SpriteOutline::kReachNear;
    std::vector<uint8_t> alpha(size_t(kSide) * kSide, 0);
    alpha[size_t(kSide - 1) * kSide + kSide - 1] = 255;
    const struct {
        int x0, y0;
        float u, v;  // the corner of the cell nearest the texel, in units of the cell
    } cells[] = {{0, 0, 0.0f, 0.0f}, {kCell, 0, 1.0f, 0.0f}, {0, kCell, 0.0f, 1.0f}, {kCell, kCell, 1.0f, 1.0f}};
    for (const auto& cell : cells) {
        SCOPED_TRACE(testing::Message() << "cell " << cell.x0 << ", " << cell.y0);
        SpriteOutline outline;
        outline.Build(alpha, kSide, kSide, cell.x0, cell.y0, cell.x0 + kCell, cell.y0 + kCell, kReach);
        ASSERT_FALSE(outline.Empty());
        std::vector<D3DXVECTOR3> positions;
        std::vector<D3DXVECTOR2> uv;
        outline.Cover(kAxis, kRight, kUv, positions, uv);
        // Texels within the reach of the corner, and none far from it.
        auto at = [&](float texelsFromU, float texelsFromV) {
            const float du = texelsFromU / kCell, dv = texelsFromV / kCell;
            return D3DXVECTOR2(cell.u == 0.0f ? du : 1.0f - du, cell.v == 0.0f ? dv : 1.0f - dv);
        };
        EXPECT_TRUE(Covered(uv, at(0.5f, 0.5f)));
        EXPECT_TRUE(Covered(uv, at(kReach - 0.5f, kReach - 0.5f)));
        EXPECT_FALSE(Covered(uv, at(kCell / 2.0f, 1.0f))) << "along the edge, past the reach";
        EXPECT_FALSE(Covered(uv, at(1.0f, kCell / 2.0f))) << "down the edge, past the reach";
    }
}

// Whether every texel within the reach of a texel of alpha above 0 (the
// texture wrapping round) has its whole square covered; the count of them.
int ExpectShownTexelsCovered(const std::vector<uint8_t>& alpha, int width, int height, int x0, int y0, int x1, int y1,
                             int reach, const std::vector<D3DXVECTOR2>& uv) {
    int shown = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            bool near = false;
            for (int dy = -reach; dy <= reach && !near; ++dy)
                for (int dx = -reach; dx <= reach && !near; ++dx) {
                    const int sx = (x + dx + width) % width, sy = (y + dy + height) % height;
                    near = alpha[size_t(sy) * width + sx] != 0;
                }
            if (!near) continue;
            ++shown;
            for (float cy : {0.0f, 0.5f, 1.0f})
                for (float cx : {0.0f, 0.5f, 1.0f}) {
                    const D3DXVECTOR2 p((x - x0 + cx) / (x1 - x0), (y - y0 + cy) / (y1 - y0));
                    EXPECT_TRUE(Covered(uv, p)) << "texel " << x << ", " << y;
                    if (!Covered(uv, p)) return shown;
                }
        }
    return shown;
}

// Every triangle turns as the quad's (top left, top right, bottom left).
void ExpectWoundAsTheQuad(const std::vector<D3DXVECTOR3>& positions) {
    for (size_t i = 0; i + 2 < positions.size(); i += 3) {
        const D3DXVECTOR3 &p0 = positions[i], &p1 = positions[i + 1], &p2 = positions[i + 2];
        EXPECT_LT((p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x), 0.0f) << "triangle " << i / 3;
    }
}

TEST(SpriteOutline, OutlinesHoldWhatCanShowAndCutTheClearCorners) {
    std::vector<uint8_t> full(size_t(kW) * kH, 255), empty(size_t(kW) * kH, 0), corner = empty;
    // One texel at the inner corner of the upper left cell of a 2 x 2 atlas.
    corner[size_t(kH / 2 - 1) * kW + kW / 2 - 1] = 255;
    const std::vector<uint8_t> round = TreeAlpha();
    // A disc nearly as wide as the cell, clear beyond it, as the sun's flare is:
    // only diagonal cuts leave its corners out.
    std::vector<uint8_t> disc = empty;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float dx = x + 0.5f - kW / 2, dy = y + 0.5f - kH / 2;
            if (dx * dx + dy * dy < 26.0f * 26.0f) disc[size_t(y) * kW + x] = 255;
        }
    const struct {
        const char* name;
        const std::vector<uint8_t>* alpha;
        int x1, y1;       // the cell, from (0, 0)
        bool empty;       // no outline
        bool corners[4];  // texel centres at the cell's corners covered: top left, top right, bottom left, bottom
                          // right
        float most;       // the largest share of the cell covered
    } cases[] = {
        {"full", &full, kW, kH, false, {true, true, true, true}, 1.0f},
        {"round", &round, kW, kH, false, {false, false, false, false}, 0.8f},
        {"disc", &disc, kW, kH, false, {false, false, false, false}, 1.0f},
        {"empty", &empty, kW, kH, true, {false, false, false, false}, 0.0f},
        {"texel in a corner", &corner, kW / 2, kH / 2, false, {false, false, false, true}, 0.1f},
    };
    for (const auto& c : cases)
        for (int tier = 0; tier < SpriteOutlineTiers::kTiers; ++tier) {
            const int reach = SpriteOutlineTiers::Reach(tier);
            SCOPED_TRACE(testing::Message() << c.name << ", reach " << reach);
            SpriteOutline outline;
            outline.Build(*c.alpha, kW, kH, 0, 0, c.x1, c.y1, reach);
            ASSERT_EQ(outline.Empty(), c.empty);
            if (c.empty) continue;
            for (const D3DXVECTOR2* quadUv : {kUv, kMirroredUv}) {
                std::vector<D3DXVECTOR3> positions;
                std::vector<D3DXVECTOR2> uv;
                outline.Cover(kAxis, kRight, quadUv, positions, uv);
                ExpectWoundAsTheQuad(positions);
                const int shown = ExpectShownTexelsCovered(*c.alpha, kW, kH, 0, 0, c.x1, c.y1, reach, uv);
                EXPECT_GE(outline.CoveredShare() + 1e-6f, float(shown) / float(c.x1 * c.y1));
                // The two nearer tiers must leave the clear corners out.
                if (tier > 1) continue;
                const float in = 0.5f / c.x1, out = 1.0f - in;
                const D3DXVECTOR2 cornerUv[4] = {{in, in}, {out, in}, {in, out}, {out, out}};
                for (int k = 0; k < 4; ++k) EXPECT_EQ(Covered(uv, cornerUv[k]), c.corners[k]) << "corner " << k;
                EXPECT_LE(outline.CoveredShare(), c.most + 1e-6f);
            }
        }
}

TEST(SpriteOutline, TiersServeTheSizesTheirReachHolds) {
    SpriteOutlineTiers tiers;
    tiers.Build(TreeAlpha(), kW, kH, 0, 0, kW, kH);
    // Pixels drawn across and down for a cell of kW x kH texels.
    const struct {
        float x, y;
        int tier;  // -1: the whole quad
    } cases[] = {
        {kW * 4.0f, kH * 4.0f, 0}, {kW, kH, 0},         {kW - 1.0f, kH, 1},   {kW, kH * 0.5f, 1},
        {kW * 0.5f, kH * 0.3f, 2}, {kW * 0.25f, kH, 2}, {kW * 0.24f, kH, -1}, {0.0f, 0.0f, -1},
    };
    for (const auto& c : cases) {
        const SpriteOutline* picked = tiers.Pick(D3DXVECTOR2(c.x, c.y));
        EXPECT_EQ(picked, c.tier < 0 ? nullptr : &tiers.Tier(c.tier)) << c.x << " x " << c.y;
    }
    for (int t = 1; t < SpriteOutlineTiers::kTiers; ++t)
        EXPECT_GT(tiers.Tier(t).CoveredShare(), tiers.Tier(t - 1).CoveredShare())
            << "tier " << t << " reaches further";
}

// On the device: a textured quad with a mip chain made by halving, sampled
// trilinearly and blended as the trees (over) and the flare (added), drawn at
// sizes that pick each tier, gives the same pixels as its outline.
class SpriteOutlineDrawTest : public DeviceTest {
protected:
    static constexpr int kSide = 128;
    static constexpr float kBlobX = 60.0f, kBlobY = 68.0f;  // texels

    void SetUp() override {
        DeviceTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(D3DXCreateTexture(device_, kSide, kSide, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture_),
                  D3D_OK);
        // A small bright blob, faint at its rim, in the middle of a clear
        // texture, and four single texels around it, each at the end of the
        // boxes of the mip levels that leaves the most of the box beyond it:
        // their mip levels spread a little alpha far out.
        alpha_.assign(size_t(kSide) * kSide, 0);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture_->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const float dx = x + 0.5f - kBlobX, dy = y + 0.5f - kBlobY;
                const float d = std::sqrt(dx * dx + dy * dy);
                const bool single = (y == 64 && (x == 27 || x == 100)) || (x == 64 && (y == 27 || y == 100));
                const uint8_t a = d < 6.0f || single ? 255 : d < 9.0f ? 3 : 0;
                alpha_[size_t(y) * kSide + x] = a;
                auto* texel = static_cast<uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch + 4 * x;
                texel[0] = 40, texel[1] = 250, texel[2] = 200, texel[3] = a;
            }
        ASSERT_EQ(texture_->UnlockRect(0), D3D_OK);
        ASSERT_EQ(D3DXFilterTexture(texture_, nullptr, 0, D3DX_FILTER_BOX), D3D_OK);
    }
    void TearDown() override {
        if (texture_) texture_->Release();
        texture_ = nullptr;
        DeviceTest::TearDown();
    }

    // A grey ramp under the sprite, so that any write shows.
    void Background() {
        ASSERT_EQ(device_->SetTexture(0, nullptr), D3D_OK);
        ASSERT_EQ(device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE), D3D_OK);
        const ScreenVertex ramp[4] = {{0, 0, 0.5f, 1, 0xFF102030, 0, 0},
                                      {float(kWidth), 0, 0.5f, 1, 0xFF80A0C0, 0, 0},
                                      {0, float(kHeight), 0.5f, 1, 0xFF406080, 0, 0},
                                      {float(kWidth), float(kHeight), 0.5f, 1, 0xFFF0E0D0, 0, 0}};
        ASSERT_EQ(device_->SetFVF(kScreenFvf), D3D_OK);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, ramp, sizeof(ScreenVertex)), D3D_OK);
    }

    // The sprite with its top left corner at (x, y), `size` pixels square,
    // as the whole quad (null) or as the outline, on the background.
    std::vector<uint8_t> Draw(D3DBLEND destination, float x, float y, float size, const SpriteOutline* outline) {
        Background();
        EXPECT_EQ(device_->SetTexture(0, texture_), D3D_OK);
        for (auto state : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER})
            device_->SetSamplerState(0, state, D3DTEXF_LINEAR);
        device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device_->SetRenderState(D3DRS_DESTBLEND, destination);
        std::vector<ScreenVertex> vertices;
        const D3DXVECTOR3 axis(0.0f, -0.5f * size, 0.0f), right(0.5f * size, 0.0f, 0.0f);
        const float cx = x + 0.5f * size, cy = y + 0.5f * size;
        std::vector<D3DXVECTOR3> positions = {axis - right, axis + right,  -axis - right,
                                              axis + right, -axis + right, -axis - right};
        std::vector<D3DXVECTOR2> uv = {kUv[0], kUv[1], kUv[2], kUv[1], kUv[3], kUv[2]};
        if (outline) outline->Cover(axis, right, kUv, positions, uv);
        for (size_t i = 0; i < positions.size(); ++i)
            vertices.push_back({cx + positions[i].x, cy + positions[i].y, 0.5f, 1, 0xFFFFFFFF, uv[i].x, uv[i].y});
        EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(vertices.size() / 3), vertices.data(),
                                           sizeof(ScreenVertex)),
                  D3D_OK);
        ReadBack();
        return pixels_;
    }

    IDirect3DTexture9* texture_ = nullptr;
    std::vector<uint8_t> alpha_;
};

TEST_F(SpriteOutlineDrawTest, OutlineDrawsTheQuadsPixels) {
    SpriteOutlineTiers tiers;
    tiers.Build(alpha_, kSide, kSide, 0, 0, kSide, kSide);
    Background();
    ReadBack();
    const std::vector<uint8_t> background = pixels_;
    // The fewest pixels each tier serves (where sampling reads the coarsest
    // mip level it allows), and more; the blob near the middle of the screen,
    // at quarters of a pixel, so that pixel centres fall on every texel.
    for (float size : {160.0f, 128.0f, 64.0f, 40.0f, 32.0f})
        for (float shift : {0.0f, 0.25f, 0.5f, 0.75f})
            for (D3DBLEND destination : {D3DBLEND_INVSRCALPHA, D3DBLEND_ONE}) {
                SCOPED_TRACE(testing::Message()
                             << "size " << size << ", shift " << shift << ", destination blend " << destination);
                const SpriteOutline* outline = tiers.Pick(D3DXVECTOR2(size, size));
                ASSERT_NE(outline, nullptr);
                ASSERT_LT(outline->CoveredShare(), 0.9f) << "the outline leaves pixels of the quad out";
                const float x = 30.1f + shift - kBlobX / kSide * size, y = 22.1f + shift - kBlobY / kSide * size;
                const std::vector<uint8_t> quad = Draw(destination, x, y, size, nullptr);
                ASSERT_NE(quad, background) << "the sprite shows";
                const std::vector<uint8_t> drawn = Draw(destination, x, y, size, outline);
                int differing = 0;
                for (size_t i = 0; i < quad.size(); ++i) differing += quad[i] != drawn[i];
                EXPECT_EQ(differing, 0);
            }
}

}  // namespace
