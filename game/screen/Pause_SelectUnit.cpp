/*
 * Implements the menu item: set-up places a centred "matHud2" sprite with the default picture.
 * Update pulses the alpha of the selected, enabled item and keeps the other items grey. Render
 * draws the item, and while it is selected lays a dark outline under it. Show and Hide only join
 * or leave the "Sprite2D" stage. The list drives the item through SetType and SetSelected, and
 * reads IsEnabled.
 */
#include "game/screen/Pause_SelectUnit.h"

#include <cmath>

#include "engine/core/Utility.h"
#include "engine/core/render/DrawBuilders.h"
#include "engine/core/render/ObjectManager.h"
#include "engine/core/render/RenderStage.h"
#include "game/screen/GraphicUnits.h"

using namespace Quorvex;

Pause_SelectUnit::Pause_SelectUnit(ObjectManager* manager) : RenderObject(manager, CreateRegister) {}

// The qualified call always runs this class's Hide, never a derived override.
Pause_SelectUnit::~Pause_SelectUnit() { Pause_SelectUnit::Hide(); }

int Pause_SelectUnit::Initialize(int) {
    const D3DXVECTOR2 origin(0.0f, 0.0f);
    return Initialize(&origin);
}

int Pause_SelectUnit::Initialize(const D3DXVECTOR2* position) {
    // A null position returns -1 and leaves the sprite untouched.
    if (!position) return -1;
    PrepareMenuSprite(m_sprite, GetManager(), true);
    m_sprite.x = position->x;
    m_sprite.y = position->y;
    // Type 1 gives the default picture, and from then on Update colours the item.
    SetType(1);
    SetDrawPriority(static_cast<float>(kDrawPriority));
    return 0;
}

void Pause_SelectUnit::Finalize() { Hide(); }

void Pause_SelectUnit::Update(float timeStep) {
    // An item that was never set up keeps whatever colour it has.
    if (m_type == 0) return;
    if (m_selected && m_enabled) {
        // The phase gains π per unit of timeStep, so alpha sin·0.25+0.75 swings between 0.5 and
        // 1.0 over two units.
        m_blinkPhase = WrapAngle(m_blinkPhase + timeStep * D3DX_PI);
        m_sprite.color = WhiteWithAlpha(std::sin(m_blinkPhase) * 0.25f + 0.75f);
    } else {
        m_sprite.color = kIdleColor;
        // The phase resets so that the next selection starts its pulse at alpha 0.75, rising.
        m_blinkPhase = 0.0f;
    }
}

void Pause_SelectUnit::Render(CalcVertexSet* list) {
    // Missing art is reported once at set-up and then not drawn.
    if (!m_sprite.GetMaterial()) return;
    if (m_selected && m_enabled) {
        // Added light vanishes on a bright sky: the item's picture is first
        // laid down in opaque black, in place and shifted all round, so the
        // lit item stands on a thick dark stroke through its whole pulse.
        Sprite2DData shade = m_sprite;
        // The copy keeps the size, texture cell and material; only the colour changes.
        shade.color = kShadeColor;
        PushRenderStatePreset(list, 2);
        // Draws nine copies: the centre, where dx and dy are both 0, and eight neighbours.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                shade.x = m_sprite.x + static_cast<float>(dx) * kShadeStroke;
                shade.y = m_sprite.y + static_cast<float>(dy) * kShadeStroke;
                PushSprite2D(list, shade);
            }
    }
    PushRenderStatePreset(list, (m_selected && m_enabled) ? 3 : 2);
    PushSprite2D(list, m_sprite);
}

void Pause_SelectUnit::Show() {
    JoinSprite2DStage(this);
    m_blinkPhase = 0.0f;
    // Deselects the item; the list selects an item after showing all of them.
    m_selected = false;
}

void Pause_SelectUnit::Hide() {
    // An item outside any stage is left as it is.
    if (RenderStage* stage = GetRenderStage()) stage->SubObject(this);
}

void Pause_SelectUnit::SetType(int type) {
    if (type == 1 || type == 2)
        SetPicture(LayoutFromPixels(96.0f), LayoutFromPixels(64.0f), 0.0f, 0.09375f, 0.5f, 0.5625f);
    m_type = type;
}

void Pause_SelectUnit::SetSelected(bool selected) { m_selected = selected; }
bool Pause_SelectUnit::IsSelected() const { return m_selected; }
void Pause_SelectUnit::SetEnabled(bool enabled) { m_enabled = enabled; }
bool Pause_SelectUnit::IsEnabled() const { return m_enabled; }

void Pause_SelectUnit::SetPicture(float width, float height, float u0, float u1, float v0, float v1) {
    m_sprite.width = width;
    m_sprite.height = height;
    // v0 goes in as the top edge and v1 as the bottom edge.
    SetSpriteCell(m_sprite, u0, u1, v0, v1);
}
