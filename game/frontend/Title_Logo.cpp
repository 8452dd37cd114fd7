/*
 * Builds the title logo from sprites on "matTitleLogo" and "matTitleLogo2": the tiles, the lines,
 * a band, the main picture and the footer. Each AnimSprite carries three tweens (position, alpha
 * and size), which Update advances together; a progress below zero marks an idle tween. Initialize
 * lays every sprite out fully transparent, so nothing shows until a Start or FadeIn call begins an
 * alpha tween. The fade-out latches make FadeOutLines and FadeOutTiles act once, until StartLines
 * or StartTiles clears them.
 */
#include "game/frontend/Title_Logo.h"

#include <algorithm>

#include "engine/core/AreaPos.h"
#include "engine/core/render/DrawBuilders.h"
#include "engine/core/render/ObjectManager.h"
#include "engine/core/render/RenderStage.h"
#include "game/screen/GraphicUnits.h"

using namespace Quorvex;

namespace {

constexpr float kTileCell = 0.15625f;  // 5/32 of the sheet
constexpr float kTileSize = 0.06666667f;
// Intro places of the tiles: x 520, 550, 580 and y 220 of 720.
constexpr float kTileX[Title_Logo::kTileCount] = {0.7222222f, 0.7638889f, 0.8055556f};
constexpr float kTileY = 0.30555555f;
constexpr float kFooterX[Title_Logo::kFooterCount] = {0.17361111f, 0.64583331f, 1.0625f};
constexpr float kMainWidth = 1.0666667f;

// One tween step: q = progress + rate x dt, limited to 1; below 1 the value
// follows q, at 1 it lands on the end and the tween idles.
template <class T>
void Advance(float& progress, float rate, float timeStep, const T& start, const T& end, T& value) {
    // Example with rate 1: progress 0.5 and step 0.25 give q 0.75, so value sits three quarters of
    // the way to end. Progress 0.9 with the same step caps q at 1, so value lands on end and
    // progress becomes -1.
    if (progress < 0.0f) return;
    const float q = std::min(progress + rate * timeStep, 1.0f);
    if (q < 1.0f) {
        progress = q;
        value = start + (end - start) * q;
    } else {
        value = end;
        progress = -1.0f;
    }
}

// A sprite of the logo: the picture, size, centring and the texture cell
// (v of the first corner pair, then of the second), white and transparent.
void LayOut(Title_Logo::AnimSprite& s, MaterialUnit* material, float w, float h, bool centered, float u0, float u1,
            float vFirst, float vSecond) {
    s.Init();
    s.SetMaterial(material);
    s.width = w;
    s.height = h;
    s.centered = centered ? 1 : 0;
    s.angle = 0.0f;
    SetSpriteCell(s, u0, u1, vSecond, vFirst);
    // Alpha byte 0: the sprite is pushed but invisible until an alpha tween raises it.
    s.color = 0x00FFFFFF;
    s.rate = 1.0f;
    // Rate 1 makes a tween last until the time steps sum to 1; all three tweens start idle.
    s.positionProgress = s.alphaProgress = s.sizeProgress = -1.0f;
}

}  // namespace

// Position and size go through Advance as vectors and are written back every call, which leaves
// them unchanged while idle. Alpha is read from and written into the colour's top byte only while
// its tween runs.
void Title_Logo::AnimSprite::Update(float timeStep) {
    D3DXVECTOR2 position(x, y);
    Advance(positionProgress, rate, timeStep, positionStart, positionEnd, position);
    x = position.x;
    y = position.y;
    if (alphaProgress >= 0.0f) {
        float alpha = GetAlpha();
        Advance(alphaProgress, rate, timeStep, alphaStart, alphaEnd, alpha);
        SetAlpha(alpha);
    }
    D3DXVECTOR2 size(width, height);
    Advance(sizeProgress, rate, timeStep, sizeStart, sizeEnd, size);
    width = size.x;
    height = size.y;
}

void Title_Logo::AnimSprite::Complete() {
    // Only running tweens are pushed to progress 1. Update(0) then computes q = min(1 + 0, 1) = 1,
    // so each running tween lands on its end and goes idle, while idle ones stay where they are.
    if (positionProgress >= 0.0f) positionProgress = 1.0f;
    if (alphaProgress >= 0.0f) alphaProgress = 1.0f;
    if (sizeProgress >= 0.0f) sizeProgress = 1.0f;
    Update(0.0f);
}

void Title_Logo::AnimSprite::FadeAlphaTo(float end) {
    // Starting from the current alpha lets a new fade take over mid-fade without a jump.
    alphaStart = GetAlpha();
    alphaEnd = end;
    alphaProgress = 0.0f;
}

float Title_Logo::AnimSprite::GetAlpha() const { return static_cast<float>(color >> 24) / 255.0f; }

void Title_Logo::AnimSprite::SetAlpha(float alpha) {
    // Truncates before clamping: 0.5 gives byte 127, and values below 0 or above 1 are held to the
    // byte range.
    const int byte = std::clamp(static_cast<int>(alpha * 255.0f), 0, 255);
    color = (color & 0x00FFFFFFu) | (static_cast<D3DCOLOR>(byte) << 24);
}

Title_Logo::Title_Logo(ObjectManager* manager) : RenderObject(manager, 3) {}

Title_Logo::~Title_Logo() = default;

int Title_Logo::Initialize(int) {
    SetDrawPriority(0.0f);
    MaterialUnit* logo = FindGraphicMaterial(GetManager(), "matTitleLogo");
    MaterialUnit* logo2 = FindGraphicMaterial(GetManager(), "matTitleLogo2");
    // Tile r takes the u column 0 to 5/32 and the v row r of the same size; for example, tile 1
    // spans v 0.15625 to 0.3125.
    for (int r = 0; r < kTileCount; ++r)
        LayOut(m_tiles[r], logo, kTileSize, kTileSize, true, 0.0f, kTileCell, (r + 1) * kTileCell, r * kTileCell);
    for (int k = 0; k < kLineCount; ++k) {
        // Line k takes a 3/32-high row of the sheet's left half. k = 0 spans v 15/32 to 18/32 and
        // k = 1 spans 18/32 to 21/32; the lines stand 0.08 apart, starting at y 0.5277778.
        LayOut(m_lines[k], logo, 0.21333334f, 0.04f, true, 0.0f, 0.5f, (18 + 3 * k) / 32.0f, (15 + 3 * k) / 32.0f);
        m_lines[k].x = 0.8888889f;
        m_lines[k].y = 0.5277778f + 0.08f * k;
    }
    LayOut(m_band, logo, 0.37777779f, 0.06666667f, true, 0.0f, 0.53125f, 0.84375f, 0.75f);
    m_band.x = 0.9027778f;
    m_band.y = 0.30555555f;
    LayOut(m_main, logo2, kMainWidth, 0.64f, false, 0.0f, 1.0f, 0.75f, 0.0f);
    // Centres the main picture across the width. For example, with g_Aspect 1.7777778 its left
    // edge is at about 0.3555556.
    m_main.x = (g_Aspect - kMainWidth) * 0.5f;
    m_main.y = 0.0f;
    for (int j = 0; j < kFooterCount; ++j) {
        // Footer j takes the 1/16-high row of "matTitleLogo2" that starts at (j + 13)/16.
        LayOut(m_footer[j], logo2, 0.53333336f, 0.035555556f, false, 0.0f, 0.9375f, (j + 14) / 16.0f,
               (j + 13) / 16.0f);
        m_footer[j].x = kFooterX[j];
        m_footer[j].y = 0.95555556f;
    }
    // Clears the fade-out latches so the first fade-out calls take effect.
    m_lineFadeOut = m_tileFadeOut = 0;
    return 0;
}

void Title_Logo::Update(float timeStep) {
    for (AnimSprite& s : m_tiles) s.Update(timeStep);
    for (AnimSprite& s : m_lines) s.Update(timeStep);
    m_band.Update(timeStep);
    m_main.Update(timeStep);
    for (AnimSprite& s : m_footer) s.Update(timeStep);
}

// Sprites are pushed in a fixed order: tiles, lines, band, main, then footer; any sprite without a
// material is skipped.
void Title_Logo::Render(CalcVertexSet* list) {
    PushRenderStatePreset(list, 2);
    auto push = [list](const AnimSprite& s) {
        if (s.material) PushSprite2D(list, s);
    };
    for (const AnimSprite& s : m_tiles) push(s);
    for (const AnimSprite& s : m_lines) push(s);
    push(m_band);
    push(m_main);
    for (const AnimSprite& s : m_footer) push(s);
}

void Title_Logo::Show() { JoinSprite2DStage(this); }

void Title_Logo::StartLines() {
    // The lines fade in over their tween. The band is completed at once, so it shows at full alpha
    // from this call. Clearing the latch lets FadeOutLines act again.
    for (AnimSprite& s : m_lines) s.FadeAlphaTo(1.0f);
    m_band.FadeAlphaTo(1.0f);
    m_band.Complete();
    m_lineFadeOut = 0;
}

void Title_Logo::StartTiles() {
    for (int r = 0; r < kTileCount; ++r) {
        m_tiles[r].FadeAlphaTo(1.0f);
        // The tiles jump to their intro places; only their alpha is tweened.
        m_tiles[r].x = kTileX[r];
        m_tiles[r].y = kTileY;
    }
    m_tileFadeOut = 0;
}

void Title_Logo::FinishTiles() {
    for (AnimSprite& s : m_tiles) s.Complete();
}

void Title_Logo::FadeOutLines() {
    // The latch keeps a repeated call from restarting the fade from the current alpha.
    if (m_lineFadeOut) return;
    m_lineFadeOut = 1;
    for (AnimSprite& s : m_lines) s.FadeAlphaTo(0.0f);
    m_band.FadeAlphaTo(0.0f);
}

void Title_Logo::FadeOutTiles() {
    if (m_tileFadeOut) return;
    m_tileFadeOut = 1;
    for (AnimSprite& s : m_tiles) s.FadeAlphaTo(0.0f);
}

void Title_Logo::FinishLines() {
    for (AnimSprite& s : m_lines) s.Complete();
    m_band.Complete();
}

void Title_Logo::FadeInFooter() {
    for (AnimSprite& s : m_footer) s.FadeAlphaTo(1.0f);
}
