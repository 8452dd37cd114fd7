/*
 * Aim and tally helpers for the pilot. Point leads a target by its frame-to-frame movement over a
 * gun bullet's flight time. LockedMarkers counts the player's in-use markers locked onto a target.
 * PhaseTally splits each damage figure into 100-point missile hits and gun damage, and reports
 * per-frame counts as shares of the phase.
 */
#include "tests/pilot/play/GunSight.h"

#include <cmath>
#include <cstdio>

#include "engine/core/render/ObjectManager.h"
#include "game/player/Player.h"
#include "game/player/weapons/MarkerGenerator.h"

namespace pilot {

namespace {
constexpr float kGunSpeed = 3140.0f;  // the Normal set's bullets, across the view
constexpr float kMissilePower = 100.0f;
constexpr float kStep = 1.0f / 60.0f;
}  // namespace

D3DXVECTOR3 GunSight::Point(Quorvex::ObjectManager* objects, const Player* player, const Object3D* target,
                            const Quorvex::AreaPos& centre) {
    const D3DXVECTOR3 place = target->GetWorldPosition();
    const D3DXVECTOR3 seen = Quorvex::AreaPos::Difference(target->GetAreaPos(), centre);
    D3DXVECTOR3 velocity(0.0f, 0.0f, 0.0f);
    // Movement counts only against the same target as the last call, at one call per 1/60 s frame:
    // moving 10 units gives 600 a second.
    if (target == m_target) velocity = (seen - m_last) / kStep;
    m_target = target;
    m_last = seen;
    // A jump (a new phase's place, a pooled object used again) leads nowhere.
    if (D3DXVec3Length(&velocity) > 3000.0f) velocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    // The target and its place are remembered even on this early return.
    if (!objects || !player) return place;
    const D3DXVECTOR3 gap = place - player->GetWorldPosition();
    const float flight = D3DXVec3Length(&gap) / kGunSpeed;
    // With a 1570 gap the flight is 0.5 s, so a target moving 200 a second is led by 100.
    return objects->GetCamera().eye + gap + velocity * flight;
}

int LockedMarkers(const Player* player) {
    MarkerGenerator* markers = player ? player->GetMarkerGenerator() : nullptr;
    if (!markers) return 0;
    int locked = 0;
    for (const Marker* marker : markers->CopyInUseMarkers())
        if (marker && marker->GetState() == MarkerLocked && marker->GetTarget()) ++locked;
    return locked;
}

void PhaseTally::Damage(float damage) {
    // The +1 absorbs rounding: 299.5 counts as three missiles and no gun damage, and 150 as one
    // missile and 50 from the gun.
    const float missiles = std::floor((damage + 1.0f) / kMissilePower);
    missileDamage += missiles * kMissilePower;
    gunDamage += std::fmax(damage - missiles * kMissilePower, 0.0f);
}

std::string PhaseTally::Describe() const {
    // Zero frames divides by one instead.
    const float n = frames > 0 ? static_cast<float>(frames) : 1.0f;
    char text[320];
    std::snprintf(
        text, sizeof(text),
        "%.1f s, damage by gun %.0f by missiles %.0f, dodging %.0f %%, a lock waiting %.0f %%, Zenk %.0f %%, "
        "missiles sent %d, overheated %.0f %%, speed rate %.2f",
        frames / 60.0f, gunDamage, missileDamage, 100.0f * dodging / n, 100.0f * locked / n, 100.0f * zenk / n,
        missiles, 100.0f * overheated / n, speedRate / n);
    return text;
}

}  // namespace pilot
