/*
 * Draws a portrait and a speech bubble, glides both between places and types out the speech inside
 * the bubble. Render advances the glide and the reveal by the frame's elapsed time, queues both
 * sprites and then queues itself as a draw object. Draw then writes the revealed prefix of the
 * speech with a font that every instance shares through s_font. Initialize holds that font and the
 * destructor drops it. Initialize must run before Appear and Render, because it sets the sprites'
 * materials and sizes.
 */
#include "game/frontend/CharacterSelect_Bramel.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/CharaSelectFonts.h"
#include "engine/assets/FontManager.h"
#include "engine/assets/shaders/ShaderManager.h"
#include "engine/core/Environment.h"
#include "engine/core/render/DrawBuilders.h"
#include "engine/core/render/ObjectManager.h"
#include "engine/core/render/RenderStage.h"
#include "game/frontend/CharacterSelect_Window.h"
#include "game/screen/GraphicUnits.h"

using namespace Quorvex;

namespace {

constexpr float kPortraitSize = LayoutFromPixels(600.0f);
constexpr float kBubbleWidth = LayoutFromPixels(800.0f);
constexpr float kBubbleHeight = LayoutFromPixels(150.0f);
// The bubble picture's inner ellipse in the bubble's own pixels (the
// picture spans the sprite's 800 x 150), the room kept inside it and the
// least indent of the speech.
constexpr float kEllipseX = 400.0f, kEllipseY = 72.0f, kEllipseRx = 390.0f, kEllipseRy = 61.0f;
constexpr float kTextMargin = 6.0f;
constexpr float kTextIndent = 40.0f;
constexpr float kDrawPriority = 1000.0f;

// The whole texture, upright (2-D corners run bottom-left, bottom-right,
// top-left, top-right).
void SetWholeTexture(Sprite2DInfo& sprite) { SetUVRect(sprite.uv, 0.0f, 1.0f, 1.0f, 0.0f); }

}  // namespace

// Every instance shares this one font; each instance's m_holdsFont flag makes its Hold and Drop
// count only once.
SharedSelectFont CharacterSelect_Bramel::s_font;

CharacterSelect_Bramel::CharacterSelect_Bramel(ObjectManager* manager) : RenderObject(manager, 0) {}

CharacterSelect_Bramel::~CharacterSelect_Bramel() { s_font.Drop(m_holdsFont); }

int CharacterSelect_Bramel::Initialize(int) {
    auto* manager = dynamic_cast<ObjectManager*>(GetManager());
    if (!manager) return -1;
    s_font.Hold(manager, m_holdsFont);
    m_portraitSprite.Init();
    m_portraitSprite.SetMaterial(FindGraphicMaterial(manager, "matSelBramel"));
    m_portraitSprite.width = kPortraitSize;
    m_portraitSprite.height = kPortraitSize;
    SetWholeTexture(m_portraitSprite);
    m_bubbleSprite.Init();
    m_bubbleSprite.SetMaterial(FindGraphicMaterial(manager, "matSelSpeak"));
    m_bubbleSprite.width = kBubbleWidth;
    m_bubbleSprite.height = kBubbleHeight;
    // An uncentred bubble puts its x and y at the top-left corner, which is the point SpeechOrigin
    // measures from; the portrait stays centred.
    m_bubbleSprite.centered = 0;
    SetWholeTexture(m_bubbleSprite);
    SetDrawPriority(kDrawPriority);
    return 0;
}

void CharacterSelect_Bramel::Appear(const D3DXVECTOR2& portrait, const D3DXVECTOR2& bubble) {
    JoinSprite2DStage(this);
    // From, to and current are set to the same place, so Advance keeps the sprites still until
    // MoveTo gives a new target.
    m_portraitFrom = m_portraitTo = m_portrait = portrait;
    m_bubbleFrom = m_bubbleTo = m_bubble = bubble;
    m_moveTime = 0.0f;
    m_reveal = 0.0f;
    m_speech.clear();
}

// m_moveTime is not reset here, so once half a second has passed since Appear the factor in
// Advance is already 1 and the sprites stand at the new places at once.
void CharacterSelect_Bramel::MoveTo(const D3DXVECTOR2& portrait, const D3DXVECTOR2& bubble) {
    m_portraitFrom = m_portrait;
    m_bubbleFrom = m_bubble;
    m_portraitTo = portrait;
    m_bubbleTo = bubble;
}

void CharacterSelect_Bramel::SetSpeech(const std::wstring& text) {
    m_speech = text;
    m_reveal = 0.0f;
}

void CharacterSelect_Bramel::Advance(float timeStep) {
    m_moveTime += timeStep;
    // The glide factor goes from 0 to 1 over half a second; for example, 0.25 s after Appear it is
    // 0.5, which is halfway.
    const float m = std::min(2.0f * m_moveTime, 1.0f);
    m_portrait = m_portraitFrom + (m_portraitTo - m_portraitFrom) * m;
    m_bubble = m_bubbleFrom + (m_bubbleTo - m_bubbleFrom) * m;
    // The reveal rises by 2 a second, so a speech of any length shows in full after 0.5 s.
    m_reveal = std::min(m_reveal + 2.0f * timeStep, 1.0f);
    m_portraitSprite.x = m_portrait.x;
    m_portraitSprite.y = m_portrait.y;
    m_bubbleSprite.x = m_bubble.x;
    m_bubbleSprite.y = m_bubble.y;
}

void CharacterSelect_Bramel::Render(CalcVertexSet* list) {
    // The motion advances only when Render is called; without an environment the step is 0 and
    // nothing moves.
    Advance(g_pEnvironment ? g_pEnvironment->GetElapsedTime() : 0.0f);
    PushRenderStatePreset(list, ShaderManager::BlendAlpha);
    if (m_portraitSprite.material) PushSprite2D(list, m_portraitSprite);
    if (m_bubbleSprite.material) PushSprite2D(list, m_bubbleSprite);
    // The object is queued after both sprites, so the text that Draw writes lands on the bubble.
    PushDrawObject(list, this);
}

D3DXVECTOR2 CharacterSelect_Bramel::SpeechOrigin(int lines, float lineHeight) {
    // The block is at least one line high, so an empty speech is still placed. For example, 2
    // lines of 30 give a height of 60, reach (30+6)/61 ≈ 0.59, x ≈ 400 − 390·0.807 + 6 ≈ 91 and y
    // = 72 − 30 = 42.
    const float height = static_cast<float>(std::max(lines, 1)) * lineHeight;
    // Clamping reach to 1 keeps the square root real; a block as tall as the ellipse starts at its
    // centre plus the margin, x = 406.
    const float reach = std::min((height * 0.5f + kTextMargin) / kEllipseRy, 1.0f);
    const float x = kEllipseX - kEllipseRx * std::sqrt(1.0f - reach * reach) + kTextMargin;
    // x never goes below the 40-pixel indent, and the block is centred vertically on the ellipse's
    // centre line.
    return D3DXVECTOR2(std::max(x, kTextIndent), kEllipseY - height * 0.5f);
}

int CharacterSelect_Bramel::VisibleLines(const std::wstring& text) {
    int lines = 0;
    bool shown = false;
    // The appended newline closes the last line in the loop, so a last line without a newline
    // still counts. Spaces, carriage returns and U+3000 do not make a line visible; for example,
    // L"a\n \nb" counts 2.
    for (wchar_t c : text + L'\n') {
        if (c == L'\n') {
            lines += shown;
            shown = false;
        } else if (c != L' ' && c != L'\r' && c != L'\x3000') {
            shown = true;
        }
    }
    return lines;
}

void CharacterSelect_Bramel::Draw() {
    FontManager* font = s_font.Get();
    if (!font || !g_pEnvironment) return;
    const int count = CharacterSelect_Window::RevealedLength(m_speech, m_reveal);
    // Nothing is drawn for an empty speech or before the reveal has shown a character.
    if (count <= 0) return;
    // The font is made for the window's height, the layout for the picture
    // in it: the line height in layout pixels follows from both.
    const float pixelsPerLayoutPixel =
        (g_pEnvironment->YFromScreenRatio(1.0f) - g_pEnvironment->YFromScreenRatio(0.0f)) / 720.0f;
    const float fontPixels =
        static_cast<float>(ScaledFontHeight(g_pEnvironment->GetClientHeight(), kSelectFontHeight));
    // This divides window pixels of font height by window pixels per layout pixel; if the screen
    // ratio maps to zero height, the nominal select font height is used instead.
    const float lineHeight = pixelsPerLayoutPixel > 0.0f ? fontPixels / pixelsPerLayoutPixel : kSelectFontHeight;
    const D3DXVECTOR2 origin = SpeechOrigin(VisibleLines(m_speech), lineHeight);
    // The origin is in bubble pixels, so it is converted to layout units before it is added to the
    // bubble's top-left corner.
    const D3DXVECTOR2 at = m_bubble + D3DXVECTOR2(LayoutFromPixels(origin.x), LayoutFromPixels(origin.y));
    font->DrawText(static_cast<int>(g_pEnvironment->XFromScreenRatio(at.x)),
                   static_cast<int>(g_pEnvironment->YFromScreenRatio(at.y)), m_speech.substr(0, count).c_str(),
                   kTextColor);
}
