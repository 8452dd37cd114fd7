// Where a sprite cell can show. A billboard of a tree is mostly clear texels,
// each blended to nothing yet shaded all the same; drawing only the part of
// the cell that holds texels which sampling can turn visible leaves the
// picture as it was and shades far fewer pixels. That part is one convex
// octagon: the cell cut by lines across and diagonal to its sides. The
// rasterizer shades a block of pixels once for every triangle that touches
// it, so a few edges pay more than a closer fit of many.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/d3dx9/d3dx9.h"

class SpriteOutline {
public:
    // Texels within `reach` of a texel of alpha above 0 count as visible.
    // With mip levels made by halving, bilinear samples of levels 0 and 1
    // reach 3 texels of level 0: this reach holds them with a margin, for
    // quads drawn at no fewer pixels than texels (SpriteOutlineTiers doubles
    // it for each smaller size).
    static constexpr int kReachNear = 4;

    // From `alpha` (width x height bytes, one per texel, rows from the top)
    // for the cell of texels [x0, x1) x [y0, y1); the texture wraps round.
    // The outline stays empty when the cell has no visible texel or the
    // arguments make no cell.
    void Build(const std::vector<uint8_t>& alpha, int width, int height, int x0, int y0, int x1, int y1,
               int reach = kReachNear);
    bool Empty() const { return m_polygon.empty(); }
    int GetCellWidth() const { return m_cellWidth; }
    int GetCellHeight() const { return m_cellHeight; }
    // The share of the cell the outline covers (0..1).
    float CoveredShare() const;

    // Triangles (three vertices each, wound as the quad's two) covering the
    // outline on a quad whose corners are centre + axis - right (0, top left),
    // centre + axis + right (1), centre - axis - right (2) and
    // centre - axis + right (3) with the texture pairs uv[0..3]: positions
    // relative to the centre. A quad whose pairs run right to left shows the
    // cell mirrored.
    void Cover(const D3DXVECTOR3& axis, const D3DXVECTOR3& right, const D3DXVECTOR2 uv[4],
               std::vector<D3DXVECTOR3>& positions, std::vector<D3DXVECTOR2>& texCoords) const;

private:
    // Visible texels (1 a texel, m_cellWidth x m_cellHeight) into the octagon.
    void BuildPolygon(const std::vector<uint8_t>& visible);
    // The polygon's triangles into m_triangles.
    void Triangulate();

    // Corners (across, down) in units of the cell, turning as the quad's
    // corners top left, top right, bottom right.
    std::vector<D3DXVECTOR2> m_polygon;
    std::vector<std::array<int, 3>> m_triangles;  // corners of m_polygon, turning as it does
    int m_cellWidth = 0, m_cellHeight = 0;        // texels
};

// The outlines of one cell for the sizes it is drawn at. A quad drawn at
// 2^-t pixels a texel or more samples mip levels up to t + 1 (made by
// halving), whose bilinear samples reach 1.5 texels of their level: 3 x 2^t
// texels of level 0. Tier t keeps the outline of twice that reach (a margin
// of a whole mip level); a quad drawn smaller than the last tier's size is
// drawn whole: below a quarter of a pixel a texel (a cell of 256 texels
// drawn narrower than 64 pixels) the reach leaves too little of the quad out
// to pay for the polygon's extra edges.
class SpriteOutlineTiers {
public:
    static constexpr int kTiers = 3;
    static int Reach(int tier) { return SpriteOutline::kReachNear << tier; }

    void Build(const std::vector<uint8_t>& alpha, int width, int height, int x0, int y0, int x1, int y1);
    // The outline for a quad drawn at no fewer pixels across and down than
    // `drawnSize`, or null where only the whole quad holds.
    const SpriteOutline* Pick(const D3DXVECTOR2& drawnSize) const;
    const SpriteOutline& Tier(int tier) const { return m_tiers[tier]; }

private:
    SpriteOutline m_tiers[kTiers];
};
