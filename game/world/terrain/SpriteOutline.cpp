#include "game/world/terrain/SpriteOutline.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

void SpriteOutline::Build(const std::vector<uint8_t>& alpha, int width, int height, int x0, int y0, int x1, int y1,
                          int reach) {
    m_polygon.clear();
    m_triangles.clear();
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

    m_cellWidth = cellW;
    m_cellHeight = cellH;
    BuildPolygon(visible);
}

void SpriteOutline::BuildPolygon(const std::vector<uint8_t>& visible) {
    const int cellW = m_cellWidth, cellH = m_cellHeight;
    struct Direction {
        int x, y;
    };
    static const Direction kOctagon[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    const Direction* first = std::begin(kOctagon);
    const Direction* last = std::end(kOctagon);
    // How far each line lies out: the farthest corner of a visible texel
    // along its direction, which is the first or the last of its row.
    std::vector<int> reachOut(size_t(last - first), std::numeric_limits<int>::min());
    bool any = false;
    for (int y = 0; y < cellH; ++y) {
        const uint8_t* row = &visible[size_t(y) * cellW];
        int left = 0, right = cellW - 1;
        while (left < cellW && !row[left]) ++left;
        if (left == cellW) continue;
        while (!row[right]) --right;
        for (int x : {left, right})
            for (const Direction* d = first; d != last; ++d) {
                const int along = d->x * (x + (d->x > 0)) + d->y * (y + (d->y > 0));
                int& out = reachOut[size_t(d - first)];
                out = std::max(out, along);
            }
        any = true;
    }
    if (!any) return;
    // The cell, cut by each line in turn; the coordinates are whole or half
    // texels, so doubles hold them exactly.
    struct Point {
        double x, y;
    };
    std::vector<Point> polygon = {{0, 0}, {double(cellW), 0}, {double(cellW), double(cellH)}, {0, double(cellH)}};
    std::vector<Point> cut;
    for (const Direction* d = first; d != last; ++d) {
        const double limit = reachOut[size_t(d - first)];
        auto along = [&](const Point& p) { return d->x * p.x + d->y * p.y; };
        cut.clear();
        for (size_t i = 0; i < polygon.size(); ++i) {
            const Point& p = polygon[i];
            const Point& q = polygon[(i + 1) % polygon.size()];
            const double ap = along(p), aq = along(q);
            if (ap <= limit) cut.push_back(p);
            if ((ap < limit) != (aq < limit) && ap != limit && aq != limit) {
                const double t = (limit - ap) / (aq - ap);
                cut.push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t});
            }
        }
        polygon.swap(cut);
    }
    for (const Point& p : polygon) {
        const D3DXVECTOR2 corner(float(p.x / cellW), float(p.y / cellH));
        // Corners the cuts leave twice count once.
        if (m_polygon.empty() || !(m_polygon.back() == corner)) m_polygon.push_back(corner);
    }
    while (m_polygon.size() > 1 && m_polygon.front() == m_polygon.back()) m_polygon.pop_back();
    if (m_polygon.size() < 3) m_polygon.clear();
    Triangulate();
}

void SpriteOutline::Triangulate() {
    // The rasterizer shades a block of pixels once for each triangle that
    // touches it, so the inner edges should be short: the triangulation of
    // the least inner length (each inner edge is one of two triangles').
    m_triangles.clear();
    const int n = int(m_polygon.size());
    if (n < 3) return;
    auto length = [&](int i, int j) {
        const D3DXVECTOR2 d = m_polygon[size_t(i)] - m_polygon[size_t(j)];
        return std::sqrt(d.x * d.x + d.y * d.y);
    };
    // cost[i][j]: the least inner length of the part from corner i to j;
    // apex[i][j] the third corner of the triangle on the edge (i, j).
    std::vector<float> cost(size_t(n) * n, 0.0f);
    std::vector<int> apex(size_t(n) * n, -1);
    for (int span = 2; span < n; ++span)
        for (int i = 0; i + span < n; ++i) {
            const int j = i + span;
            float best = -1.0f;
            for (int k = i + 1; k < j; ++k) {
                const float c = cost[size_t(i) * n + k] + cost[size_t(k) * n + j] +
                                (k > i + 1 ? length(i, k) : 0.0f) + (j > k + 1 ? length(k, j) : 0.0f);
                if (best < 0.0f || c < best) best = c, apex[size_t(i) * n + j] = k;
            }
            cost[size_t(i) * n + j] = best;
        }
    std::vector<std::pair<int, int>> open = {{0, n - 1}};
    while (!open.empty()) {
        const auto [i, j] = open.back();
        open.pop_back();
        if (j - i < 2) continue;
        const int k = apex[size_t(i) * n + j];
        m_triangles.push_back({i, k, j});
        open.push_back({i, k});
        open.push_back({k, j});
    }
}

float SpriteOutline::CoveredShare() const {
    float share = 0.0f;
    for (size_t i = 0; i < m_polygon.size(); ++i) {
        const D3DXVECTOR2& p = m_polygon[i];
        const D3DXVECTOR2& q = m_polygon[(i + 1) % m_polygon.size()];
        share += 0.5f * (p.x * q.y - q.x * p.y);
    }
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
    // A mirrored quad turns the other way, so its triangles take their
    // corners in the other order.
    for (const auto& t : m_triangles) {
        const int order[3] = {t[0], mirrored ? t[2] : t[1], mirrored ? t[1] : t[2]};
        for (int i : order)
            corner(mirrored ? 1.0f - m_polygon[size_t(i)].x : m_polygon[size_t(i)].x, m_polygon[size_t(i)].y);
    }
}

void SpriteOutlineTiers::Build(const std::vector<uint8_t>& alpha, int width, int height, int x0, int y0, int x1,
                               int y1) {
    for (int t = 0; t < kTiers; ++t) m_tiers[t].Build(alpha, width, height, x0, y0, x1, y1, Reach(t));
}

const SpriteOutline* SpriteOutlineTiers::Pick(const D3DXVECTOR2& drawnSize) const {
    float pixelsPerTexel = 1.0f;
    for (const SpriteOutline& outline : m_tiers) {
        if (!outline.Empty() && drawnSize.x >= pixelsPerTexel * float(outline.GetCellWidth()) &&
            drawnSize.y >= pixelsPerTexel * float(outline.GetCellHeight()))
            return &outline;
        pixelsPerTexel *= 0.5f;
    }
    return nullptr;
}
