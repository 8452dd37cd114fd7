#include "game/world/terrain/SpriteOutline.h"

#include <algorithm>

void SpriteOutline::Build(const std::vector<uint8_t>& alpha, int width, int height, int x0, int y0, int x1, int y1,
                          int reach) {
    m_bands.clear();
    m_cellWidth = m_cellHeight = 0;
    if (width <= 0 || height <= 0 || alpha.size() < size_t(width) * size_t(height) || x0 < 0 || y0 < 0 ||
        x1 > width || y1 > height || x1 <= x0 || y1 <= y0 || reach < 0)
        return;
    auto wrap = [](int i, int n) { return ((i % n) + n) % n; };
    const int cellW = x1 - x0, cellH = y1 - y0;
    // Visible: a texel of alpha above 0 within the reach, first along the rows,
    // then down the columns; only for the cell, from the texels within the
    // reach around it. A running count of the set texels in the window keeps
    // each texel's cost the same whatever the reach.
    const int spanW = cellW + 2 * reach, spanH = cellH + 2 * reach;
    std::vector<uint8_t> rows(size_t(cellW) * spanH), visible(size_t(cellW) * cellH);
    std::vector<int> columns(static_cast<size_t>(spanW));
    for (int y = 0; y < spanH; ++y) {
        const uint8_t* source = &alpha[size_t(wrap(y0 - reach + y, height)) * width];
        for (int i = 0; i < spanW; ++i) columns[size_t(i)] = source[wrap(x0 - reach + i, width)] ? 1 : 0;
        int count = 0;
        for (int i = 0; i < 2 * reach; ++i) count += columns[size_t(i)];
        for (int x = 0; x < cellW; ++x) {
            count += columns[size_t(x + 2 * reach)];
            rows[size_t(y) * cellW + x] = count > 0;
            count -= columns[size_t(x)];
        }
    }
    for (int x = 0; x < cellW; ++x) {
        int count = 0;
        for (int i = 0; i < 2 * reach; ++i) count += rows[size_t(i) * cellW + x];
        for (int y = 0; y < cellH; ++y) {
            count += rows[size_t(y + 2 * reach) * cellW + x];
            visible[size_t(y) * cellW + x] = count > 0;
            count -= rows[size_t(y) * cellW + x];
        }
    }

    // Each band's span of visible texels, in texels of the cell.
    m_cellWidth = cellW;
    m_cellHeight = cellH;
    const int bands = std::min(kBands, cellH);
    struct Span {
        int first = -1, last = -1;  // texel rows of the band
        int left = 0, right = 0;    // [left, right) in texels, empty when left == right
    };
    std::vector<Span> spans(static_cast<size_t>(bands));
    for (int b = 0; b < bands; ++b) {
        Span& s = spans[size_t(b)];
        s.first = b * cellH / bands;
        s.last = (b + 1) * cellH / bands;
        int left = cellW, right = 0;
        for (int y = s.first; y < s.last; ++y)
            for (int x = 0; x < cellW; ++x)
                if (visible[size_t(y) * cellW + x]) {
                    left = std::min(left, x);
                    right = std::max(right, x + 1);
                }
        if (right > left) {
            s.left = left;
            s.right = right;
        }
    }
    // A line between two bands spans both, so that neighbouring bands share
    // it corner for corner and meet without a gap.
    auto line = [&](int index) {
        int left = cellW, right = 0;
        for (int b : {index - 1, index}) {
            if (b < 0 || b >= bands || spans[size_t(b)].right == spans[size_t(b)].left) continue;
            left = std::min(left, spans[size_t(b)].left);
            right = std::max(right, spans[size_t(b)].right);
        }
        const int row = index < bands ? spans[size_t(index)].first : cellH;
        return Line{float(row) / float(cellH), float(left) / float(cellW), float(right) / float(cellW)};
    };
    for (int b = 0; b < bands; ++b)
        if (spans[size_t(b)].right > spans[size_t(b)].left) m_bands.push_back(Band{line(b), line(b + 1)});
}

float SpriteOutline::CoveredShare() const {
    float share = 0.0f;
    for (const Band& b : m_bands)
        share += 0.5f * ((b.top.right - b.top.left) + (b.bottom.right - b.bottom.left)) * (b.bottom.v - b.top.v);
    return share;
}

void SpriteOutline::Cover(const D3DXVECTOR3& axis, const D3DXVECTOR3& right, const D3DXVECTOR2 uv[4],
                          std::vector<D3DXVECTOR3>& positions, std::vector<D3DXVECTOR2>& texCoords) const {
    positions.clear();
    texCoords.clear();
    const bool mirrored = uv[0].x > uv[1].x;
    // (a, b): across and down the quad, 0..1.
    auto corner = [&](float a, float b) {
        positions.push_back(axis * (1.0f - 2.0f * b) + right * (2.0f * a - 1.0f));
        texCoords.push_back(uv[0] + (uv[1] - uv[0]) * a + (uv[2] - uv[0]) * b);
    };
    auto across = [&](const Line& l, bool leftEdge) {
        if (!mirrored) return leftEdge ? l.left : l.right;
        return leftEdge ? 1.0f - l.right : 1.0f - l.left;
    };
    for (const Band& band : m_bands) {
        const float tl = across(band.top, true), tr = across(band.top, false);
        const float bl = across(band.bottom, true), br = across(band.bottom, false);
        corner(tl, band.top.v);
        corner(tr, band.top.v);
        corner(bl, band.bottom.v);
        corner(tr, band.top.v);
        corner(br, band.bottom.v);
        corner(bl, band.bottom.v);
    }
}
