// The outline of a sprite cell: every texel that sampling can make visible
// lies inside its bands, neighbouring bands meet corner for corner, and a
// mirrored quad shows the same texels mirrored.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/world/terrain/SpriteOutline.h"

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
    for (int reach : {SpriteOutline::kReachNear, SpriteOutline::kReachFar}) {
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
        // The bands hold what can show and not much more: far less than the cell.
        const float shownShare = float(shown) / float(kW * kH);
        EXPECT_GE(outline.CoveredShare(), shownShare);
        EXPECT_LT(outline.CoveredShare(), 0.85f);
        EXPECT_LT(outline.CoveredShare(), shownShare + 0.2f);
        if (reach == SpriteOutline::kReachNear)
            nearShare = outline.CoveredShare();
        else
            EXPECT_GT(outline.CoveredShare(), nearShare) << "the far reach holds more";
    }
}

TEST(SpriteOutline, NeighbouringBandsShareTheirCorners) {
    SpriteOutline outline;
    outline.Build(TreeAlpha(), kW, kH, 0, 0, kW, kH);
    std::vector<D3DXVECTOR3> positions;
    std::vector<D3DXVECTOR2> uv;
    outline.Cover(kAxis, kRight, kUv, positions, uv);
    ASSERT_EQ(positions.size() % 6, 0u);
    ASSERT_GE(positions.size(), 12u);
    // Per band: top left, top right, bottom left, top right, bottom right,
    // bottom left. The bands here follow one another without a gap.
    for (size_t band = 0; band + 6 < positions.size(); band += 6) {
        EXPECT_TRUE(positions[band + 2] == positions[band + 6]) << "band " << band / 6;
        EXPECT_TRUE(positions[band + 4] == positions[band + 7]) << "band " << band / 6;
    }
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

}  // namespace
