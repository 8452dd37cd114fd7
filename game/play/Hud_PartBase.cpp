/*
 * Draws the HUD gauges as a frame sprite (m_sprite) plus a bar sprite (m_bar), both on "matHud"
 * and placed in layout pixels through ScreenLayout. Each Render of a gauge first lays the bar out
 * from m_value through the class's own SetFill, then colours both sprites by fill level, then
 * pushes the frame and then the bar. Hud_Life and the gauges built on it shrink the bar toward its
 * right end. Hud_ZenkMode grows its bar from the left, inside a frame whose picture changes once
 * the gauge is full. Each part joins the "Sprite2D" stage when it is constructed.
 */
#include "game/play/Hud_PartBase.h"

#include <cmath>

#include "engine/core/Environment.h"
#include "engine/core/render/DrawBuilders.h"
#include "engine/core/render/ObjectManager.h"
#include "game/world/effects/EffectSupport.h"
#include "engine/core/Utility.h"

using namespace Quorvex;

namespace {

using Quorvex::kTwoPi;
constexpr float kBarWidth = 512.0f;
constexpr float kBarHeight = 24.0f;
// The Zenk frame picture is 1024 wide; only the part up to the layout's right
// edge is drawn, so on wider clients it does not run past the layout.
constexpr float kZenkFrameTexels = 1024.0f;
// The frame runs from x 670 to the layout's right edge.
constexpr float kZenkFrameWidth = ScreenLayout::kWidth - 670.0f;

using Quorvex::Clamp01;

// Shared set-up: the HUD material, opaque white, unrotated and not centred, with sizeAsStored set.
void PrepareSprite(Sprite2DInfo& sprite, ObjectManager* manager) {
    sprite.SetMaterial(FindMaterial(manager, "matHud"));
    sprite.color = 0xFFFFFFFF;
    sprite.angle = 0.0f;
    sprite.centered = 0;
    sprite.sizeAsStored = 1;
}

void Place(Sprite2DInfo& sprite, float x, float y, float w, float h) {
    ScreenLayout::Current().Place(sprite, x, y, w, h);
}

}  // namespace

Hud_PartBase::Hud_PartBase(ObjectManager* manager) : RenderObject(manager, 0) { PrepareSprite(m_sprite, manager); }

Hud_PartBase::~Hud_PartBase() = default;

// Picks one of three colour bands by fill, and alpha is always 1: below 0.2 is red, below 0.6 is
// (1, 0.8, 0.5), and anything else is light grey. For example, a fill of 0.45 gives (1, 0.8, 0.5).
D3DXVECTOR4 Hud_PartBase::SetGaugeColor(float fill) {
    if (fill < 0.2f) return D3DXVECTOR4(1.0f, 0.0f, 0.0f, 1.0f);
    if (fill < 0.6f) return D3DXVECTOR4(1.0f, 0.8f, 0.5f, 1.0f);
    return D3DXVECTOR4(0.8f, 0.8f, 0.8f, 1.0f);
}

void Hud_PartBase::ShowInSprite2D() {
    // Attaches only when the stage exists and is not already the current one, so repeated calls do
    // nothing.
    if (RenderStage* stage = FindStage(GetManager(), "Sprite2D")) {
        if (stage != GetRenderStage()) AttachStage(stage);
    }
}

Hud_Gauge::Hud_Gauge(ObjectManager* manager, float baseX, float baseY)
    : Hud_PartBase(manager), m_baseX(baseX), m_baseY(baseY) {
    PrepareSprite(m_bar, manager);
}

Hud_Gauge::~Hud_Gauge() = default;

void Hud_PartBase::UpdateGaugeColor(float value, Sprite2DInfo& bar) {
    const D3DXVECTOR4 c = SetGaugeColor(value);
    const float elapsed = g_pEnvironment ? g_pEnvironment->GetElapsedTime() : 0.0f;
    // The phase sums the elapsed time and is kept in [0, kTwoPi) by fmod and the correction for
    // negatives.
    m_flashPhase = std::fmod(m_flashPhase + elapsed, kTwoPi);
    if (m_flashPhase < 0.0f) m_flashPhase += kTwoPi;
    const float s = std::sin(kTwoPi * m_flashPhase);
    // The bar moves each channel toward 1 by s: s = 1 gives white and s = 0 the band colour. The
    // frame takes the band colour without the flash, with the band's alpha.
    bar.color = D3DCOLOR_ARGB(255, ColorByte(c.x + s * (1.0f - c.x)), ColorByte(c.y + s * (1.0f - c.y)),
                              ColorByte(c.z + s * (1.0f - c.z)));
    m_sprite.color = D3DCOLOR_ARGB(ColorByte(c.w), ColorByte(c.x), ColorByte(c.y), ColorByte(c.z));
}

void Hud_Gauge::Render(CalcVertexSet* list) {
    // The layout is rebuilt from m_value on every Render, so changing m_value is enough to move
    // the bar.
    SetFill(m_value);
    UpdateGaugeColor(m_value, m_bar);
    PushRenderStatePreset(list, 2);
    PushSprite2D(list, m_sprite);
    PushSprite2D(list, m_bar);
}

Hud_Life::Hud_Life(ObjectManager* manager) : Hud_Life(manager, 30.0f, 630.0f, 0.0f, 0.03125f) {}

Hud_Life::Hud_Life(ObjectManager* manager, float baseX, float baseY, float vTop, float vBottom)
    : Hud_Gauge(manager, baseX, baseY), m_cellTop(vTop), m_cellBottom(vBottom) {
    Place(m_sprite, baseX, baseY, kBarWidth, kBarHeight);
    SetSpriteCell(m_sprite, 0.5f, 1.0f, vTop, vBottom);
    SetFill(0.0f);
    ShowInSprite2D();
}

void Hud_Life::SetFill(float value) {
    const float f = Clamp01(value);
    const float width = kBarWidth * f;
    // The bar keeps its right end at baseX + 512 and shows the right-hand part of its cell. For
    // example, f = 0.25 puts a 128-wide bar at baseX + 384, with u 0.375 to 0.5.
    Place(m_bar, m_baseX + kBarWidth - width, m_baseY, width, kBarHeight);
    SetSpriteCell(m_bar, 0.5f * (1.0f - f), 0.5f, m_cellTop, m_cellBottom);
}

// Centred: half the layout width less half the bar.
Hud_TargetLife::Hud_TargetLife(ObjectManager* manager)
    : Hud_Life(manager, ScreenLayout::kWidth * 0.5f - kBarWidth * 0.5f, 90.0f, 0.0f, 0.03125f) {}

void Hud_TargetLife::Render(CalcVertexSet* list) {
    // A negative value hides the target's bar completely.
    if (m_value < 0.0f) return;
    Hud_Life::Render(list);
}

Hud_Booster::Hud_Booster(ObjectManager* manager) : Hud_Life(manager, 30.0f, 656.0f, 0.125f, 0.15625f) {}

Hud_ZenkMode::Hud_ZenkMode(ObjectManager* manager) : Hud_Gauge(manager, 670.0f, 630.0f) {
    Place(m_sprite, m_baseX, m_baseY, kZenkFrameWidth, 48.0f);
    SetFill(0.0f);
    ShowInSprite2D();
}

void Hud_ZenkMode::SetFill(float value) {
    const float f = Clamp01(value);
    const bool full = value >= 1.0f;
    // The frame shows as many texels of the 1024-texel sheet as it is wide in layout pixels. Once
    // value reaches 1 it switches to the row at v 0.625.
    SetSpriteCell(m_sprite, 0.0f, kZenkFrameWidth / kZenkFrameTexels, full ? 0.625f : 0.5f, full ? 0.6875f : 0.5625f);
    // The bar sits 32 right and 24 down inside the frame and grows from the left. For example, f =
    // 0.5 gives width 256 and u 0.03125 to 0.28125; a full bar switches to the row at v 0.59375.
    Place(m_bar, m_baseX + 32.0f, m_baseY + 24.0f, kBarWidth * f, kBarHeight);
    const float r = f < 1.0f ? 0.46875f : 0.59375f;
    SetSpriteCell(m_bar, 0.03125f, 0.03125f + 0.5f * f, r, r + 0.03125f);
}
