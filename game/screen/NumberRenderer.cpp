/*
 * Draws an integer as a row of digit sprites cut from one row of the "matHud" atlas, each cell
 * 1/32 of the texture wide. Show or LayoutDigits positions, sizes and colours the fixed
 * DigitSprites sprites. Render then writes the digits of m_value into them from the rightmost
 * sprite leftward and pushes each one. The owner sets m_value, m_minDigits, m_leftAligned and
 * m_visible directly between calls.
 */
#include "game/screen/NumberRenderer.h"

#include "engine/assets/MaterialUnit.h"
#include "engine/core/Utility.h"
#include "engine/core/render/ObjectManager.h"
#include "engine/core/render/RenderStage.h"
#include "game/screen/GraphicUnits.h"
#include "game/world/effects/EffectSupport.h"

using namespace Quorvex;

NumberRenderer::NumberRenderer(ObjectManager* manager, DWORD flags) : RenderObject(manager, flags) {
    MaterialUnit* hud = FindMaterial(manager, "matHud");
    // Every sprite starts opaque green with zero size, showing the digit 0, until a layout gives
    // it a size.
    for (Sprite2DInfo& sprite : m_digits) {
        sprite.SetMaterial(hud);
        sprite.x = 0.0f;
        sprite.y = 0.0f;
        sprite.color = 0xFF80FF80;
        sprite.width = 0.0f;
        sprite.height = 0.0f;
        sprite.angle = 0.0f;
        sprite.centered = 0;
        sprite.sizeAsStored = 1;
        SetDigitCell(sprite, 0);
    }
}

NumberRenderer::~NumberRenderer() = default;

void NumberRenderer::SetDigitCell(Sprite2DInfo& sprite, int digit) {
    // Digit d spans u from d/32 to (d+1)/32; for example, 3 covers 0.09375 to 0.125.
    const float u0 = static_cast<float>(digit) / 32.0f;
    const float u1 = static_cast<float>(digit + 1) / 32.0f;
    SetSpriteCell(sprite, u0, u1, 0.159375f, 0.21875f);
}

void NumberRenderer::Show(float x, float y, float w, float h, D3DCOLOR color) {
    // The pitch is 14/16 of a digit's width, so neighbouring digits overlap slightly. For example,
    // w 0.032 gives a pitch of 0.028. pitchY 0 keeps the row horizontal.
    LayoutDigits(x, y, w * 14.0f / 16.0f, 0.0f, w, h, color);
    if (RenderStage* stage = FindStage(GetManager(), "Sprite2D")) {
        if (stage != GetRenderStage()) AttachStage(stage);
    }
    m_visible = 1;
}

void NumberRenderer::LayoutDigits(float x, float y, float pitchX, float pitchY, float w, float h, D3DCOLOR color) {
    m_originX = x;
    m_originY = y;
    // If DigitCount64 gives n, the whole row moves left by DigitSprites - n pitches. Sprite
    // DigitSprites - n, the first one drawn, then lands exactly at x.
    const float shift = m_leftAligned ? -pitchX * static_cast<float>(DigitSprites - DigitCount64(m_value)) : 0.0f;
    for (int i = 0; i < DigitSprites; ++i) {
        Sprite2DInfo& sprite = m_digits[i];
        sprite.x = x + pitchX * static_cast<float>(i) + shift;
        sprite.y = y + pitchY * static_cast<float>(i);
        sprite.width = w;
        sprite.height = h;
        sprite.color = color;
    }
}

void NumberRenderer::Render(CalcVertexSet* list) {
    if (!m_visible) return;
    // Preset 2 is the same blend state the plain sprites of the other screen objects use.
    PushRenderStatePreset(list, 2);
    DrawDigits(list, m_value, m_minDigits);
}

void NumberRenderer::DrawDigits(CalcVertexSet* list, int64_t value, int minDigits) {
    // i counts digits from the ones place, and sprite DigitSprites - i receives it, so the ones
    // digit always sits in the last sprite.
    for (int i = 1; i <= DigitSprites; ++i) {
        // A negative value (none is expected) shows its magnitude's digits
        // rather than cells left of the atlas's zero.
        int digit = static_cast<int>(value % 10);
        if (digit < 0) digit = -digit;
        Sprite2DInfo& sprite = m_digits[DigitSprites - i];
        SetDigitCell(sprite, digit);
        PushSprite2D(list, sprite);
        value /= 10;
        // The test runs after the push, so at least one digit is drawn. 407 with minDigits 0 draws
        // 7, 0, 4. minDigits 5 adds two leading zeros. Digits beyond DigitSprites are dropped.
        if (i >= minDigits && value == 0) break;
    }
}
