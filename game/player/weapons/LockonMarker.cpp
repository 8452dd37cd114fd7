/*
 * Implements the player's lock-on reticle, a 2D sprite kept near the screen centre. Each Update
 * copies the marker generator's candidate list and locks each enemy whose pixel position falls
 * inside a circle; the circle grows as the enemy gets closer. The reticle registers itself with
 * the generator when built and, when destroyed, unregisters only if it is still the one
 * registered. The Zenk state uses another atlas cell, a far larger circle and sprite, and spins
 * one turn per second. A heat bar beside the reticle is drawn only while the heat is above zero.
 */
#include "game/player/weapons/LockonMarker.h"

#include <algorithm>

#include "engine/assets/devices/SoundUnit.h"
#include "engine/core/AreaPos.h"
#include "engine/core/render/DrawBuilders.h"
#include "game/player/Player.h"
#include "game/player/PlayerResources.h"
#include "game/player/weapons/Bullet.h"
#include "game/player/weapons/MarkerGenerator.h"
#include "engine/core/Utility.h"

namespace {

using Quorvex::kTwoPi;
// The distance at and beyond which the lock circle stays at its smallest size.
constexpr float kLockRange = 750.0f;
// The heat bar: its full length and width in screen heights and its gap to
// the reticle's edge.
constexpr float kHeatBarLength = 0.06f;
constexpr float kHeatBarWidth = 0.012f;
constexpr float kHeatBarGap = 0.01f;

}  // namespace

LockonMarker::LockonMarker(Quorvex::IObjectManager* manager, MarkerGenerator* owner, Player* machine)
    : Quorvex::RenderObject(manager, 0), generator(owner), player(machine) {
    m_sprite.Init();
    m_sprite.SetMaterial(FindMaterial(manager, "matEffect2D"));
    // The soft streak of the effect atlas, standing upright.
    m_heatSprite.Init();
    m_heatSprite.SetMaterial(m_sprite.GetMaterial());
    Quorvex::SetUVRect(m_heatSprite.uv, 0.01f, 0.51f, 0.49f, 0.99f);
    // The amount each lock takes from an enemy's gauge when passed to AttachMarker.
    LockAmount = 100.0f;
    // State starts at StateNone because SetState returns early when nothing changes; this makes
    // the normal cell really get applied.
    state = StateNone;
    SetState(StateNormal);
    JoinRenderStage(this, "Sprite2D");
    if (generator) generator->SetLockonMarker(this);
}

LockonMarker::~LockonMarker() {
    // The generator's pointer is cleared only when it still points here, so a reticle registered
    // later is not unhooked.
    if (generator && generator->GetLockonMarker() == this) generator->SetLockonMarker(nullptr);
}

int LockonMarker::Initialize(int) {
    SetUpdatePriority(PriorityPool);
    SetDrawPriority(0.0f);
    return 0;
}

// Clamped to within 0.15 of the horizontal centre (aspect / 2) and to 0.35–0.65 vertically, in
// screen heights. With aspect 16/9, for example, x stays between about 0.739 and 1.039.
void LockonMarker::SetPosition(float x, float y) {
    const float centre = GetScreenAspect() * 0.5f;
    m_sprite.x = std::clamp(x, centre - 0.15f, centre + 0.15f);
    m_sprite.y = std::clamp(y, 0.35f, 0.65f);
}

void LockonMarker::SetState(int n) {
    if (n == state) return;
    state = n;
    // Zenk uses the 0.5 to 1 quadrant of the atlas; every other state uses the 0 to 0.25 cell.
    const float u0 = n == StateZenk ? 0.5f : 0.0f;
    const float v0 = n == StateZenk ? 0.5f : 0.0f;
    const float u1 = n == StateZenk ? 1.0f : 0.25f;
    const float v1 = n == StateZenk ? 1.0f : 0.25f;
    Quorvex::SetUVRect(m_sprite.uv, u0, v0, u1, v1);
    m_sprite.angle = 0.0f;
    // The spin restarts on each entry into Zenk; any state change resets the angle to 0.
    if (n == StateZenk) spinTime = 0.0f;
}

void LockonMarker::SetHeat(float value) { m_heat = std::clamp(value, 0.0f, 1.0f); }

// f falls linearly from 1 at distance 0 to 0 at 750 and beyond. The Zenk factor runs from 0.25 to
// 0.5 and the others from 0.06 to 0.135. At distance 375, for example, the normal state gets f =
// 0.5 and a factor of 0.06 + 0.0375 = 0.0975.
float LockonMarker::LockRadiusFactor(int n, float distance) {
    const float f = std::clamp((kLockRange - distance) / kLockRange, 0.0f, 1.0f);
    return n == StateZenk ? 0.25f + 0.25f * f : 0.06f + 0.075f * f;
}

void LockonMarker::Update(float dt) {
    if (state == StateZenk) {
        spinTime += dt;
        // One full turn per second spent in Zenk.
        m_sprite.angle = spinTime * kTwoPi;
    }
    if (!player || !generator) return;
    Quorvex::ObjectManager* manager = GetObjectManagerOf(this);
    if (!manager) return;
    const D3DXVECTOR3 origin = player->GetWorldPosition();
    const float screenHeight = static_cast<float>(manager->GetProjectionParams().Height);
    // Each copied entry holds its own reference, so the enemies stay alive through the loop even
    // if the generator rebuilds its list.
    const std::vector<MarkerGenerator::EnemyInfo> list = generator->CopyEnemyList();
    for (const MarkerGenerator::EnemyInfo& entry : list) {
        if (!entry.enemy) continue;
        // The reticle is in screen heights and the candidates are in pixels, so the reticle is
        // scaled by the screen height before comparing.
        const float dx = entry.x - screenHeight * m_sprite.x;
        const float dy = entry.y - screenHeight * m_sprite.y;
        const D3DXVECTOR3 world = entry.enemy->GetWorldPosition();
        if (world.z <= 0.0f) continue;
        const D3DXVECTOR3 offset = world - origin;
        // The factor is a diameter in screen heights; halving it and scaling by the height gives a
        // pixel radius. With a height of 1080 and the normal state at 375: 0.0975 × 0.5 × 1080 ≈
        // 52.7 px.
        const float radius = LockRadiusFactor(state, D3DXVec3Length(&offset)) * 0.5f * screenHeight;
        if (dx * dx + dy * dy > radius * radius) continue;
        // An enemy stays a candidate while it is lockable, so it can be locked again on each
        // update until Attach empties its gauge and clears its lockable flag. The -1 that
        // AttachMarker returns on an empty pool is ignored here.
        generator->AttachMarker(entry.enemy, LockAmount, MarkerTypeLock);
        if (Quorvex::SoundUnit* sound = FindSoundUnit(L"lockon")) sound->Play(0);
    }
}

void LockonMarker::Render(Quorvex::CalcVertexSet* list) {
    const bool zenk = state == StateZenk;
    // Zenk draws white at 0.3 screen heights; other states draw green at 0.04.
    m_sprite.color = zenk ? 0xFFFFFFFF : 0xFF00FF00;
    m_sprite.width = m_sprite.height = zenk ? 0.3f : 0.04f;
    Quorvex::PushRenderStatePreset(list, 3);
    Quorvex::PushSprite2D(list, m_sprite);
    // The bar is placed only when drawn, using the sprite size just set, so it follows the current
    // state.
    if (m_heat > 0.0f) {
        PlaceHeatBar();
        Quorvex::PushSprite2D(list, m_heatSprite);
    }
}

// Example at heat 0.5 in the normal state: length 0.03, x = reticle x + 0.02 + 0.01 + 0.006, y =
// reticle y + 0.005. The bar's bottom then sits at reticle y + 0.02, the reticle's lower edge.
void LockonMarker::PlaceHeatBar() {
    // The bar grows upward from the level of the reticle's lower edge.
    const float length = kHeatBarLength * m_heat;
    m_heatSprite.width = kHeatBarWidth;
    m_heatSprite.height = length;
    m_heatSprite.x = m_sprite.x + 0.5f * m_sprite.width + kHeatBarGap + 0.5f * kHeatBarWidth;
    m_heatSprite.y = m_sprite.y + 0.5f * m_sprite.height - 0.5f * length;
    // Rounded to the nearest byte, the bar runs from green at low heat to red at full heat; heat
    // 0.5 gives red 128 and green 128.
    const auto red = static_cast<D3DCOLOR>(255.0f * m_heat + 0.5f);
    const auto green = static_cast<D3DCOLOR>(255.0f * (1.0f - m_heat) + 0.5f);
    m_heatSprite.color = 0xFF000000u | (red << 16) | (green << 8);
}
