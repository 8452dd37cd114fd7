// Where a sprite cell can show. A billboard of a tree is mostly clear texels,
// each blended to nothing yet shaded all the same; drawing only the bands of
// the cell that hold texels which sampling can turn visible leaves the
// picture as it was and shades far fewer pixels.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/d3dx9/d3dx9.h"

class SpriteOutline {
public:
    // Texels within `reach` of a texel of alpha above 0 count as visible.
    // With mip levels made by halving, bilinear samples of levels 0 and 1
    // reach 3 texels of level 0, of levels 0 to 2 reach 6: the two reaches
    // below hold those with a margin, for quads drawn at no fewer pixels than
    // texels and at no fewer than half as many.
    static constexpr int kReachNear = 4;
    static constexpr int kReachFar = 8;
    static constexpr int kBands = 12;

    // From `alpha` (width x height bytes, one per texel, rows from the top)
    // for the cell of texels [x0, x1) x [y0, y1); the texture wraps round.
    // Bands without a visible texel are left out; the outline stays empty
    // when the cell has none or the arguments make no cell.
    void Build(const std::vector<uint8_t>& alpha, int width, int height, int x0, int y0, int x1, int y1,
               int reach = kReachNear);
    bool Empty() const { return m_bands.empty(); }
    int GetCellWidth() const { return m_cellWidth; }
    int GetCellHeight() const { return m_cellHeight; }
    // The share of the cell the bands cover (0..1).
    float CoveredShare() const;

    // Triangles (three vertices each, wound as the quad's two) covering the
    // bands of a quad whose corners are centre + axis - right (0, top left),
    // centre + axis + right (1), centre - axis - right (2) and
    // centre - axis + right (3) with the texture pairs uv[0..3]: positions
    // relative to the centre. A quad whose pairs run right to left shows the
    // cell mirrored.
    void Cover(const D3DXVECTOR3& axis, const D3DXVECTOR3& right, const D3DXVECTOR2 uv[4],
               std::vector<D3DXVECTOR3>& positions, std::vector<D3DXVECTOR2>& texCoords) const;

private:
    // A band between two lines across the cell; along each line the span
    // [left, right]; all in units of the cell, v down.
    struct Line {
        float v, left, right;
    };
    struct Band {
        Line top, bottom;
    };
    std::vector<Band> m_bands;
    int m_cellWidth = 0, m_cellHeight = 0;  // texels
};
