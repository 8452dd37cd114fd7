/*
 * A character-select info window: a box, a mark at an anchor point, a line joining them, and a
 * heading and body that type themselves out. Show, MoveTo and Hide set the glide targets and the
 * fade. Render advances the window, then queues the sprites and then the window itself, so that
 * Draw writes the text over them. The text reveal only runs while the window is fully opaque. The
 * file also holds SharedSelectFont, the counted font that this window and the portrait bubble
 * share.
 */
#include "game/frontend/CharacterSelect_Window.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/CharaSelectFonts.h"
#include "engine/assets/FontManager.h"
#include "engine/assets/shaders/ShaderManager.h"
#include "engine/core/Environment.h"
#include "engine/core/render/DrawBuilders.h"
#include "engine/core/render/ObjectManager.h"
#include "engine/core/render/RenderStage.h"
#include "game/screen/GraphicUnits.h"

using namespace Quorvex;

namespace {

constexpr float kBoxWidth = LayoutFromPixels(352.0f);
constexpr float kBoxHeight = LayoutFromPixels(128.0f);
constexpr float kLineHeight = LayoutFromPixels(32.0f);
constexpr float kMarkSize = LayoutFromPixels(64.0f);
// Text origins from the box centre.
const D3DXVECTOR2 kBodyOffset(LayoutFromPixels(-149.0f), LayoutFromPixels(-12.0f));
const D3DXVECTOR2 kHeadingOffset(LayoutFromPixels(-157.0f), LayoutFromPixels(-47.0f));
constexpr float kCharactersPerSecondFactor = 0.01f;  // 100 characters a second

// The result is the fraction of the text revealed in one step at 100 characters a second; for
// example, 50 characters with a step of 0.016 s give 0.032, so the text is full after 0.5 s. An
// empty text returns 1, so there is no division by zero.
float RevealStep(const std::wstring& text, float timeStep) {
    if (text.empty()) return 1.0f;
    return timeStep / (static_cast<float>(text.size()) * kCharactersPerSecondFactor);
}

}  // namespace

// The holder's flag makes a repeated Hold a no-op, and only the first holder creates the font; the
// count rises even if creation yields null.
void SharedSelectFont::Hold(ObjectManager* manager, bool& holds) {
    if (holds) return;
    if (m_users++ == 0) m_pFont = CreateSelectFont(manager);
    holds = true;
}

void SharedSelectFont::Drop(bool& holds) {
    if (!holds) return;
    holds = false;
    // Only the last holder releases the font, and a Drop without a hold returns early, so the
    // count is never decremented twice for one holder.
    if (--m_users == 0 && m_pFont) {
        m_pFont->Release();
        m_pFont = nullptr;
    }
}

SharedSelectFont CharacterSelect_Window::s_font;

CharacterSelect_Window::CharacterSelect_Window(ObjectManager* manager) : RenderObject(manager, 0) {}

CharacterSelect_Window::~CharacterSelect_Window() { s_font.Drop(m_holdsFont); }

int CharacterSelect_Window::Initialize(int) {
    auto* manager = dynamic_cast<ObjectManager*>(GetManager());
    if (!manager) return -1;
    s_font.Hold(manager, m_holdsFont);
    MaterialUnit* material = FindGraphicMaterial(manager, "matSelWindow");
    // One material serves all three sprites, each with its own cell, and all start fully
    // transparent.
    for (Sprite2DInfo* sprite : {&m_boxSprite, &m_line, &m_anchorMark}) {
        sprite->Init();
        sprite->SetMaterial(material);
        sprite->color = 0x00FFFFFF;
    }
    m_boxSprite.width = kBoxWidth;
    m_boxSprite.height = kBoxHeight;
    SetSpriteCell(m_boxSprite, 0.0f, 0.65625f, 0.0f, 0.25f);
    m_line.height = kLineHeight;
    // The line is uncentred, so its x and y give a corner; PlaceSprites computes that corner from
    // the anchor.
    m_line.centered = 0;
    m_line.reverseAngle = 0;
    SetSpriteCell(m_line, 0.0f, 0.6875f, 0.34375f, 0.40625f);
    m_anchorMark.width = kMarkSize;
    m_anchorMark.height = kMarkSize;
    SetSpriteCell(m_anchorMark, 0.6875f, 0.75f, 0.34375f, 0.40625f);
    return 0;
}

void CharacterSelect_Window::Show(const D3DXVECTOR2& box, const D3DXVECTOR2& anchor) {
    // Showing a window that is already shown only glides it, and its texts and reveal progress are
    // kept.
    if (m_shown) {
        MoveTo(box, anchor);
        return;
    }
    JoinSprite2DStage(this);
    m_shown = true;
    m_hiding = false;
    m_moveTime = 0.0f;
    // On a first show the window stands at once at the given places.
    m_boxFrom = m_boxTo = m_box = box;
    m_anchorFrom = m_anchorTo = m_anchor = anchor;
    m_alpha = 0.0f;
    m_heading.clear();
    m_body.clear();
    m_headingReveal = 0.0f;
    m_bodyReveal = 0.0f;
}

void CharacterSelect_Window::MoveTo(const D3DXVECTOR2& box, const D3DXVECTOR2& anchor) {
    m_boxFrom = m_box;
    m_anchorFrom = m_anchor;
    m_boxTo = box;
    m_anchorTo = anchor;
    // The glide restarts and alpha drops to 0, so the window fades in again and the text reveal
    // pauses until the window is opaque once more.
    m_moveTime = 0.0f;
    m_alpha = 0.0f;
}

// The alpha is left as it is; Advance fades it out at 3 a second, and Render keeps drawing until
// it reaches 0. The next Show is a fresh first show.
void CharacterSelect_Window::Hide() {
    m_moveTime = 0.0f;
    m_shown = false;
    m_hiding = true;
    m_heading.clear();
    m_body.clear();
}

void CharacterSelect_Window::SetHeading(const std::wstring& text) {
    m_heading = text;
    m_headingReveal = 0.0f;
}

void CharacterSelect_Window::SetBody(const std::wstring& text) {
    m_body = text;
    m_bodyReveal = 0.0f;
}

int CharacterSelect_Window::RevealedLength(const std::wstring& text, float reveal) {
    // For example, 10 characters with a reveal of 0.34 show 3 characters, and with 0.35 they show
    // 4 because of rounding; the clamp keeps the result between 0 and the length.
    const float shown = static_cast<float>(text.size()) * std::clamp(reveal, 0.0f, 1.0f);
    return std::min(static_cast<int>(std::lround(shown)), static_cast<int>(text.size()));
}

void CharacterSelect_Window::Advance(float timeStep) {
    m_moveTime += timeStep;
    const float m = std::min(2.0f * m_moveTime, 1.0f);
    m_box = m_boxFrom + (m_boxTo - m_boxFrom) * m;
    m_anchor = m_anchorFrom + (m_anchorTo - m_anchorFrom) * m;
    // Fading at 3 a second takes one third of a second to go fully in or out.
    m_alpha = m_hiding ? std::max(m_alpha - 3.0f * timeStep, 0.0f) : std::min(m_alpha + 3.0f * timeStep, 1.0f);
    if (m_alpha >= 1.0f) {
        m_bodyReveal = std::min(m_bodyReveal + RevealStep(m_body, timeStep), 1.0f);
        m_headingReveal = std::min(m_headingReveal + RevealStep(m_heading, timeStep), 1.0f);
    }
    PlaceSprites();
}

void CharacterSelect_Window::PlaceSprites() {
    const D3DCOLOR color = WhiteWithAlpha(m_alpha);
    m_boxSprite.x = m_box.x;
    m_boxSprite.y = m_box.y;
    m_anchorMark.x = m_anchor.x;
    m_anchorMark.y = m_anchor.y;
    // The line runs from the anchor to the box centre, its start half its
    // height back so that it begins under the anchor mark.
    const D3DXVECTOR2 span = m_box - m_anchor;
    // The line's length is the distance from the anchor to the box centre, and it is rotated by
    // the angle of that span.
    const float angle = std::atan2(span.y, span.x);
    const float c = std::cos(angle), s = std::sin(angle);
    const float half = kLineHeight * 0.5f;
    m_line.width = D3DXVec2Length(&span);
    m_line.angle = angle;
    // With the anchor at (0,0) and the box at (100,0), the angle is 0 and the corner is (−half,
    // −half), so the strip's centre line passes through both points.
    m_line.x = m_anchor.x + (-half * c + half * s);
    m_line.y = m_anchor.y + (-half * s - half * c);
    for (Sprite2DInfo* sprite : {&m_boxSprite, &m_line, &m_anchorMark}) sprite->color = color;
}

void CharacterSelect_Window::Render(CalcVertexSet* list) {
    Advance(g_pEnvironment ? g_pEnvironment->GetElapsedTime() : 0.0f);
    // Once the window is hidden and fully faded, neither its sprites nor its text are queued.
    if (!m_shown && m_alpha <= 0.0f) return;
    PushRenderStatePreset(list, ShaderManager::BlendAlpha);
    // The line is drawn only at full alpha, so it does not appear during a fade.
    if (m_alpha >= 1.0f && m_line.material) PushSprite2D(list, m_line);
    if (m_anchorMark.material) PushSprite2D(list, m_anchorMark);
    if (m_boxSprite.material) PushSprite2D(list, m_boxSprite);
    PushDrawObject(list, this);
}

void CharacterSelect_Window::Draw() {
    FontManager* font = s_font.Get();
    if (!font || !g_pEnvironment) return;
    auto drawPart = [font](const std::wstring& text, float reveal, const D3DXVECTOR2& at) {
        const int count = RevealedLength(text, reveal);
        if (count <= 0) return;
        font->DrawText(static_cast<int>(g_pEnvironment->XFromScreenRatio(at.x)),
                       static_cast<int>(g_pEnvironment->YFromScreenRatio(at.y)), text.substr(0, count).c_str(),
                       0xFFFFFFFF);
    };
    // Both texts are placed at fixed offsets from the box centre, so they follow the glide.
    drawPart(m_body, m_bodyReveal, m_box + kBodyOffset);
    drawPart(m_heading, m_headingReveal, m_box + kHeadingOffset);
}
