/*
 * Gives the amulet its fire trail. EmitTrail shifts every kept particle by the step plus the world
 * centre's move, then spawns new puffs spread along the step. UnhookTrail drops the target and
 * releases the particles on Finalize and on destruction. SpawnFirePuff builds one billboard puff
 * moving at 50 in a random direction, and SetParticleCourse gives it its colour and scale timing.
 */
#include "game/player/weapons/Amulet.h"

#include "engine/core/Utility.h"
#include "game/state/Environment2.h"
#include "game/world/effects/EffectGenerator.h"
#include "game/world/effects/EffectObject.h"

using Quorvex::AreaPos;

namespace {

using Quorvex::kTwoPi;

}  // namespace

void SetParticleCourse(Effect_GeneralPurpose* particle, D3DCOLOR start, D3DCOLOR second, float fadeIn,
                       float fadeOutStart, float life, float endScale) {
    Quorvex::SetTwoColorParam(particle->m_startColor, particle->m_endColor, start, second);
    particle->m_fadeIn = fadeIn;
    particle->m_fadeOutStart = fadeOutStart;
    particle->m_fadeOutEnd = life;
    // The scale course runs from time 0 to the end of life, independent of the fade timings.
    particle->m_scaleFrom = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
    particle->m_scaleTo = D3DXVECTOR3(endScale, endScale, endScale);
    particle->m_scaleStart = 0.0f;
    particle->m_scaleEnd = life;
}

Effect_GeneralPurpose* SpawnFirePuff(const D3DXVECTOR3& position) {
    EffectGenerator* effects = g_pEnvironment2 ? g_pEnvironment2->effectGenerator : nullptr;
    if (!effects) return nullptr;
    D3DXVECTOR3 velocity(Quorvex::RandomFloat() - 0.5f, Quorvex::RandomFloat() - 0.5f, Quorvex::RandomFloat() - 0.5f);
    D3DXVec3Normalize(&velocity, &velocity);
    velocity *= 50.0f;
    Effect_GeneralPurpose* puff = effects->SpawnGeneralPurpose(position, "matVolcano", "Sprite3DOver");
    if (!puff) return nullptr;
    puff->m_baseWidth = puff->m_sprite.width = 24.0f;
    puff->m_baseHeight = puff->m_sprite.height = 20.0f;
    puff->m_velocity = velocity;
    puff->m_sprite.rotation.x = (Quorvex::RandomFloat() - 0.5f) * kTwoPi;
    // The spin lies within ±2π/3 radians per second.
    puff->m_spin = (Quorvex::RandomFloat() - 0.5f) * 2.0f * 2.0943952f;
    // White at alpha 0x20 turning to red at alpha 0x40 by 0.2 s, fading out from 0.2 s to 0.8 s
    // while shrinking to half size.
    SetParticleCourse(puff, 0x20FFFFFF, 0x40FF0000, 0.2f, 0.2f, 0.8f, 0.5f);
    puff->m_mode = Effect_GeneralPurpose::ModeBillboard;
    puff->m_blend = 3;
    return puff;
}

Amulet::Amulet(Quorvex::IObjectManager* manager, Quorvex::IAreaManager* areaManager, const AreaPos& start)
    : Missile(manager, areaManager, start) {}

Amulet::~Amulet() { UnhookTrail(); }

// The trail is let go before the base finalizes.
void Amulet::Finalize() {
    UnhookTrail();
    Missile::Finalize();
}

void Amulet::UnhookTrail() {
    DropTarget();
    trailParticles.Unhook();
}

void Amulet::EmitTrail(const D3DXVECTOR3& step) {
    // The trail travels with the amulet.
    const D3DXVECTOR3 drag = step + (g_pEnvironment2 ? g_pEnvironment2->centerInfo.move : D3DXVECTOR3(0, 0, 0));
    trailParticles.ForEach([&drag](EffectObject* particle) { particle->Shift(drag); });
    const int n = TrailPieces(step);
    const D3DXVECTOR3 here = m_areaPos.ToWorld();
    for (int i = 0; i < n; ++i) {
        // With n pieces, puffs sit at 0, 1/n … (n-1)/n of the step behind the amulet; for example,
        // n = 4 gives 0, 0.25, 0.5 and 0.75. When n is 0, none are made.
        Effect_GeneralPurpose* puff = SpawnFirePuff(here - step * (static_cast<float>(i) / n));
        // Only puffs the pool actually gave are kept.
        if (puff) trailParticles.Keep(puff);
    }
}
