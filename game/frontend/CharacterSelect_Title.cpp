/*
 * A 3-D sprite strip that shows one row of the title texture, repeated and scrolling. It glides
 * and slerps from its current pose to the pose Place gives and fades in. Place joins the
 * "Sprite3D" stage and restarts the clock. Render does nothing until the first Place and advances
 * the motion on each call.
 */
#include "game/frontend/CharacterSelect_Title.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/shaders/ShaderManager.h"
#include "engine/core/Environment.h"
#include "engine/core/render/DrawBuilders.h"
#include "engine/core/render/ObjectManager.h"
#include "engine/core/render/RenderStage.h"
#include "game/screen/GraphicUnits.h"

using namespace Quorvex;

namespace {

constexpr float kWidth = 1280.0f;
constexpr float kHeight = 16.0f;
constexpr float kRowStep = 0.16f;
constexpr float kRowHeight = 0.125f;
constexpr float kRepeats = 10.0f;

}  // namespace

CharacterSelect_Title::CharacterSelect_Title(ObjectManager* manager) : RenderObject(manager, 0) {}

CharacterSelect_Title::~CharacterSelect_Title() = default;

int CharacterSelect_Title::Initialize(int) {
    auto* manager = dynamic_cast<ObjectManager*>(GetManager());
    if (!manager) return -1;
    m_sprite.Reset();
    m_sprite.SetMaterial(FindGraphicMaterial(manager, "matSelTitle"));
    m_sprite.width = kWidth;
    m_sprite.height = kHeight;
    // The strip starts as fully transparent white; Advance raises its alpha.
    m_sprite.color = 0x00FFFFFF;
    return 0;
}

void CharacterSelect_Title::Place(const D3DXVECTOR3& position, const D3DXQUATERNION& rotation, int row) {
    if (auto* manager = dynamic_cast<ObjectManager*>(GetManager())) {
        RenderStage* stage = manager->GetRenderStage("Sprite3D");
        // The stage is attached only if it is found and not already attached, so repeated Place
        // calls do not attach it again.
        if (stage && stage != GetRenderStage()) AttachStage(stage);
    }
    // The glide starts from the sprite's present pose, even in the middle of an earlier glide; the
    // first Place starts from the pose left by Reset.
    m_positionFrom = m_sprite.position;
    m_rotationFrom = m_sprite.rotation;
    m_positionTo = position;
    m_rotationTo = rotation;
    m_row = row;
    m_moveTime = 0.0f;
    m_alpha = 0.0f;
    m_shown = true;
}

void CharacterSelect_Title::Advance(float timeStep) {
    m_moveTime += timeStep;
    // Position and rotation reach the target in half a second, and the fade takes a full second.
    const float m = std::min(2.0f * m_moveTime, 1.0f);
    m_sprite.position = m_positionFrom + (m_positionTo - m_positionFrom) * m;
    D3DXQuaternionSlerp(&m_sprite.rotation, &m_rotationFrom, &m_rotationTo, m);
    m_alpha = std::min(m_moveTime, 1.0f);
    m_sprite.color = WhiteWithAlpha(m_alpha);
    // Ten repeats of the row, scrolling half a repeat a second.
    const float u0 = std::fmod(m_moveTime, 2.0f) * 0.5f;
    const float u1 = u0 + kRepeats;
    // The row picks a band of the texture: rows are 0.16 apart and 0.125 high, so row 2 covers v
    // from 0.32 to 0.445.
    const float v0 = static_cast<float>(m_row) * kRowStep;
    const float v1 = v0 + kRowHeight;
    SetUVRect(m_sprite.uv, u0, v0, u1, v1);
}

void CharacterSelect_Title::Render(CalcVertexSet* list) {
    if (!m_shown) return;
    Advance(g_pEnvironment ? g_pEnvironment->GetElapsedTime() : 0.0f);
    // The clock still advances without a material; only the drawing is skipped.
    if (!m_sprite.material) return;
    PushRenderStatePreset(list, ShaderManager::BlendPremultiplied);
    PushSpriteQuad(list, m_sprite);
}
