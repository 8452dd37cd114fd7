/*
 * Emits an enemy's aura as short-lived general-purpose effect sprites kept in an AuraParam. Each
 * update adds dt to emitTime, shifts every sprite already in the aura by the enemy's movement
 * times a factor, then spawns one batch per elapsed interval. Four variants differ only in the
 * AuraLook table passed to EmitLook; UpdateAuraVariant2 has its own ring-shaped burst. The aura's
 * intensity sets the interval, distance and speed of the spawns, and in variant 2 their count.
 */
#include "game/enemy/AuraParam.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Utility.h"
#include "game/enemy/EnemyEx.h"
#include "game/state/Environment2.h"
#include "game/world/effects/EffectGenerator.h"
#include "game/world/effects/EffectObject.h"

namespace {

float R() { return Quorvex::RandomFloat(); }

// Truncates: 0.85 x 255 = 216.75 gives 216. With r in 0..1 the tables' base plus slope stays at
// most 1, so the byte does not wrap.
BYTE Channel(float fraction) { return static_cast<BYTE>(static_cast<int>(fraction * 255.0f)); }

// The values in which the aura variants differ. A negative value leaves the
// sprite's own (pool) value.
struct AuraLook {
    const char* material;
    // interval = intervalBase - intervalSlope x min(intensity, 1); kAura at intensity 0.5 gives
    // 0.1 - 0.035 = 0.065 s.
    float intervalBase, intervalSlope;
    // Factor on the enemy's movement applied to sprites already emitted; 1 carries them fully
    // along with the enemy.
    float shift;
    // Spawn distance from the enemy before adding 10 x min(intensity, 1) + 5 r.
    float distanceBase;
    // k = max(kBase - kSlope I, kFloor) x (kRand0 + kRand1 r)
    float kBase, kSlope, kFloor, kRand0, kRand1;
    bool clampK;                // I clamped to 1 in k
    float size0, size1, size2;  // factors of k; size0 < 0: sizes not set
    float quad;                 // half width of the quad; < 0: not set
    float quadY;
    BYTE firstAlpha;
    bool firstFromSecond;  // first colour = 0 then the second colour's channels
    BYTE secondAlpha;
    float c0, c0r, c1, c1r, c2, c2r;  // channel = base + slope r
    float life0, life1, life2;        // < 0: not set
    float scaleFrom, scaleTo;         // < 0: not set
    int blend;                        // < 0: not set
    // Written to the sprite's m_mode.
    int flag;
};

// Used by UpdateAura.
constexpr AuraLook kAura = {
    .material = "matAura3",
    .intervalBase = 0.1f,
    .intervalSlope = 0.07f,
    .shift = 0.99f,
    .distanceBase = 15.0f,
    .kBase = 1.0f,
    .kSlope = 0.5f,
    .kFloor = 0.5f,
    .kRand0 = 0.75f,
    .kRand1 = 0.25f,
    .clampK = true,
    .size0 = 0.1f,
    .size1 = 0.75f,
    .size2 = 1.0f,
    .quad = 1.0f,
    .quadY = 1.0f,
    .firstAlpha = 0,
    .firstFromSecond = false,
    .secondAlpha = 64,
    .c0 = 0.85f,
    .c0r = 0.1f,
    .c1 = 0.4f,
    .c1r = 0.3f,
    .c2 = 0.0f,
    .c2r = 0.2f,
    .life0 = 2.0f,
    .life1 = 2.0f,
    .life2 = 2.0f,
    .scaleFrom = 12.0f,
    .scaleTo = 12.0f,
    .blend = 3,
    .flag = 1,
};
// Used by UpdateAuraVariant1. k reads the unclamped intensity here, so at intensity 1.1 the term
// is 2 - 1.87 = 0.13 and the 0.3 floor takes over.
constexpr AuraLook kAura1 = {
    .material = "matAura",
    .intervalBase = 0.1f,
    .intervalSlope = 0.099f,
    .shift = 0.9f,
    .distanceBase = 25.0f,
    .kBase = 2.0f,
    .kSlope = 1.7f,
    .kFloor = 0.3f,
    .kRand0 = 0.25f,
    .kRand1 = 0.75f,
    .clampK = false,
    .size0 = 0.25f,
    .size1 = 0.25f,
    .size2 = 1.0f,
    .quad = 5.0f,
    .quadY = 10.0f,
    .firstAlpha = 0,
    .firstFromSecond = true,
    .secondAlpha = 128,
    .c0 = 0.9f,
    .c0r = 0.1f,
    .c1 = 0.8f,
    .c1r = 0.2f,
    .c2 = 0.7f,
    .c2r = 0.3f,
    .life0 = 2.5f,
    .life1 = 2.5f,
    .life2 = 2.5f,
    .scaleFrom = 15.0f,
    .scaleTo = 30.0f,
    .blend = -1,
    .flag = 1,
};
// Used by UpdateAuraVariant3.
constexpr AuraLook kAura3 = {
    .material = "matAura",
    .intervalBase = 0.1f,
    .intervalSlope = 0.09f,
    .shift = 0.75f,
    .distanceBase = 15.0f,
    .kBase = 1.0f,
    .kSlope = 0.5f,
    .kFloor = 0.5f,
    .kRand0 = 0.75f,
    .kRand1 = 0.25f,
    .clampK = true,
    .size0 = 0.1f,
    .size1 = 0.75f,
    .size2 = 1.0f,
    .quad = 10.0f,
    .quadY = 10.0f,
    .firstAlpha = 0,
    .firstFromSecond = false,
    .secondAlpha = 32,
    .c0 = 0.25f,
    .c0r = 0.75f,
    .c1 = 0.75f,
    .c1r = 0.25f,
    .c2 = 0.25f,
    .c2r = 0.75f,
    .life0 = 3.5f,
    .life1 = 3.5f,
    .life2 = 3.5f,
    .scaleFrom = 20.0f,
    .scaleTo = 20.0f,
    .blend = 3,
    .flag = 1,
};
// Used by UpdateAuraVariant4. It sets no quad and no lives, so the sprite keeps its pool quad and
// SetSizes falls back on the sprite's own m_fadeOutEnd.
constexpr AuraLook kAura4 = {
    .material = "matAura3",
    .intervalBase = 0.1f,
    .intervalSlope = 0.05f,
    .shift = 1.0f,
    .distanceBase = 15.0f,
    .kBase = 1.0f,
    .kSlope = 0.5f,
    .kFloor = 0.5f,
    .kRand0 = 0.75f,
    .kRand1 = 0.25f,
    .clampK = true,
    .size0 = 0.1f,
    .size1 = 0.75f,
    .size2 = 1.0f,
    .quad = -1.0f,
    .quadY = -1.0f,
    .firstAlpha = 255,
    .firstFromSecond = false,
    .secondAlpha = 32,
    .c0 = 0.85f,
    .c0r = 0.15f,
    .c1 = 0.125f,
    .c1r = 0.125f,
    .c2 = 0.5f,
    .c2r = 0.25f,
    .life0 = -1.0f,
    .life1 = -1.0f,
    .life2 = -1.0f,
    .scaleFrom = 80.0f,
    .scaleTo = 80.0f,
    .blend = 3,
    .flag = 2,
};

// The quad as two triangles: corners (-x, y), (x, y), (-x, -y), (x, -y).
void SetQuad(Effect_GeneralPurpose* sprite, float x, float y) {
    // The order 0,1,2 then 2,1,3 splits the quad along the edge from (x, y) to (-x, -y); the base
    // vertices and the sprite's positions get the same six corners.
    const D3DXVECTOR3 corner[4] = {{-x, y, 0.0f}, {x, y, 0.0f}, {-x, -y, 0.0f}, {x, -y, 0.0f}};
    const D3DXVECTOR2 uv[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    static constexpr int order[6] = {0, 1, 2, 2, 1, 3};
    // Clearing first makes a second call replace the quad instead of appending to it.
    sprite->m_baseVertices.clear();
    sprite->m_sprite.positions.clear();
    sprite->m_sprite.texCoords.clear();
    for (int i : order) {
        sprite->m_baseVertices.push_back(corner[i]);
        sprite->m_sprite.positions.push_back(corner[i]);
        sprite->m_sprite.texCoords.push_back(uv[i]);
    }
}

// Sizes scale the sprite from their values up to the unit scale over its
// life; the scale pairs are its base width and height.
void SetSizes(Effect_GeneralPurpose* sprite, float s0, float s1, float s2, float life) {
    // A life of 0 or less falls back on the sprite's current fade-out end; the negated test below
    // also rejects NaN.
    const float end = life > 0.0f ? life : sprite->m_fadeOutEnd;
    // A sprite without a life of its own keeps its scale.
    if (!(end > 0.0f)) return;
    sprite->m_scaleFrom = D3DXVECTOR3(s0, s1, s2);
    sprite->m_scaleTo = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
    // The scale runs from (s0, s1, s2) at 1e-4 s to the unit scale at the end of the life.
    sprite->m_scaleStart = 1e-4f;
    sprite->m_scaleEnd = end;
}

void SetLives(Effect_GeneralPurpose* sprite, float l0, float l1, float l2) {
    sprite->m_fadeIn = l0;
    sprite->m_fadeOutStart = l1;
    sprite->m_fadeOutEnd = l2;
}

Effect_GeneralPurpose* Spawn(const D3DXVECTOR3& at, const char* material, AuraParam& aura) {
    EffectGenerator* effects = g_pEnvironment2 ? g_pEnvironment2->effectGenerator : nullptr;
    Effect_GeneralPurpose* sprite = effects ? effects->SpawnGeneralPurpose(at, material, "Sprite3D") : nullptr;
    // With no environment, no generator or a failed spawn this returns null; callers skip that
    // sprite.
    if (!sprite) return nullptr;
    // Only sprites added here are moved later by ShiftSprites.
    aura.AddSprite(sprite);
    return sprite;
}

void ShiftSprites(AuraParam& aura, const D3DXVECTOR3& movement, float factor) {
    const D3DXVECTOR3 offset = movement * factor;
    aura.sprites.ForEach([&](EffectObject* sprite) { sprite->Shift(offset); });
}

void EmitLook(const AuraLook& look, const D3DXVECTOR3& origin, float dt, const D3DXVECTOR3& movement,
              AuraParam& aura) {
    const float intensity = aura.intensity;
    const float c = std::min(intensity, 1.0f);
    const float interval = look.intervalBase - look.intervalSlope * c;
    aura.emitTime += dt;
    ShiftSprites(aura, movement, look.shift);
    // A non-positive interval would never let the loop end; by this point emitTime has grown and
    // the sprites have been shifted.
    if (interval <= 0.0f) return;
    while (aura.emitTime >= interval) {
        aura.emitTime -= interval;
        // For kAura at c = 0.5 this is 5 + 5 r + 15, so 20 to 25 units out.
        const float s = 10.0f * c + 5.0f * R() + look.distanceBase;
        // Pitch within ±30 degrees of -90 and any yaw, so the +z offset turned by this matrix
        // points within 30 degrees of the y axis.
        const float pitch = (R() - 0.5f) * D3DX_PI / 3.0f - D3DX_PI / 2.0f;
        const float yaw = (R() - 0.5f) * 2.0f * D3DX_PI;
        D3DXMATRIX m;
        D3DXMatrixRotationYawPitchRoll(&m, yaw, pitch, 0.0f);
        const D3DXVECTOR3 out(0.0f, 0.0f, s);
        D3DXVECTOR3 start;
        D3DXVec3TransformCoord(&start, &out, &m);
        start += origin;
        start.y -= 35.0f;

        // clampK chooses between min(intensity, 1) and the raw intensity for k.
        const float i = look.clampK ? c : intensity;
        // kAura at c = 0.5: max(1 - 0.25, 0.5) = 0.75, times 0.75 + 0.25 r, gives k from 0.5625 to
        // 0.75.
        const float k = std::max(look.kBase - look.kSlope * i, look.kFloor) * (look.kRand0 + look.kRand1 * R());
        // Speed falls as k rises: (20 x 0.5 + 30) / k = 40 / k, about 53 to 71 in the kAura
        // example, while the same k later scales the sizes up.
        const D3DXVECTOR3 push(0.0f, 0.0f, (20.0f * c + 30.0f) / k);
        D3DXVECTOR3 velocity, direction;
        D3DXVec3TransformCoord(&velocity, &push, &m);
        D3DXVec3Normalize(&direction, &velocity);
        // Cubing the y component keeps its sign and slows tilted sprites: at 30 degrees off the
        // axis the factor is 0.866 cubed, about 0.65.
        const float d3 = direction.y * direction.y * direction.y;
        velocity *= d3;

        Effect_GeneralPurpose* sprite = Spawn(start, look.material, aura);
        // A failed spawn still uses up its interval.
        if (!sprite) continue;
        sprite->m_velocity = velocity;
        const BYTE c0 = Channel(look.c0 + look.c0r * R());
        const BYTE c1 = Channel(look.c1 + look.c1r * R());
        const BYTE c2 = Channel(look.c2 + look.c2r * R());
        // With firstFromSecond only index 0 changes over the life (0 to secondAlpha); otherwise
        // the start colour is all zero apart from firstAlpha at index 0.
        if (look.firstFromSecond) {
            sprite->m_startColor[0] = 0;
            sprite->m_startColor[1] = c0;
            sprite->m_startColor[2] = c1;
            sprite->m_startColor[3] = c2;
        } else {
            std::fill(sprite->m_startColor, sprite->m_startColor + 4, BYTE(0));
            sprite->m_startColor[0] = look.firstAlpha;
        }
        sprite->m_endColor[0] = look.secondAlpha;
        sprite->m_endColor[1] = c0;
        sprite->m_endColor[2] = c1;
        sprite->m_endColor[3] = c2;
        if (look.quad >= 0.0f) SetQuad(sprite, look.quad, look.quadY);
        if (look.life0 >= 0.0f) SetLives(sprite, look.life0, look.life1, look.life2);
        if (look.scaleFrom >= 0.0f) {
            // The pair sets the base width and height, not the scale curve.
            sprite->m_baseWidth = look.scaleFrom;
            sprite->m_baseHeight = look.scaleTo;
        }
        // A negative life2 (kAura4) leaves the sprite's own fade-out end as the end of the scale
        // curve.
        SetSizes(sprite, look.size0 * k, look.size1 * k, look.size2 * k, look.life2);
        if (look.blend >= 0) sprite->m_blend = look.blend;
        sprite->m_mode = look.flag;
    }
}

}  // namespace

void EnemyEx::UpdateAuraSince(float dt, const Quorvex::AreaPos& before, AuraParam& aura) {
    // Intensity is fixed at 0.5 before the kAura emission, replacing any value already on the
    // aura; movement is the area-space difference from before.
    aura.intensity = 0.5f;
    UpdateAura(dt, Quorvex::AreaPos::Difference(m_areaPos, before), aura);
}

void EnemyEx::UpdateAura(float dt, const D3DXVECTOR3& movement, AuraParam& aura) {
    EmitLook(kAura, GetWorldPosition(), dt, movement, aura);
}

void EnemyEx::UpdateAuraVariant1(float dt, const D3DXVECTOR3& movement, AuraParam& aura) {
    EmitLook(kAura1, GetWorldPosition(), dt, movement, aura);
}

void EnemyEx::UpdateAuraVariant3(float dt, const D3DXVECTOR3& movement, AuraParam& aura) {
    EmitLook(kAura3, GetWorldPosition(), dt, movement, aura);
}

void EnemyEx::UpdateAuraVariant4(float dt, const D3DXVECTOR3& movement, AuraParam& aura) {
    EmitLook(kAura4, GetWorldPosition(), dt, movement, aura);
}

void EnemyEx::UpdateAuraVariant2(float dt, const D3DXVECTOR3& movement, AuraParam& aura) {
    // Each 0.05 s emits n = floor(15 x intensity) sprites around a ring, e.g. 0.5 gives 7; at
    // intensity 0 the inner loop never runs, so n is never a divisor.
    aura.emitTime += dt;
    ShiftSprites(aura, movement, 0.5f);
    const D3DXVECTOR3 origin = GetWorldPosition();
    while (aura.emitTime >= 0.05f) {
        const int n = static_cast<int>(15.0f * aura.intensity);
        for (int i = 0; i < n; ++i) {
            // Even yaw steps plus up to 45 degrees of jitter.
            const float yaw = i * 2.0f * D3DX_PI / n + R() * D3DX_PI / 4.0f;
            D3DXMATRIX m;
            D3DXMatrixRotationYawPitchRoll(&m, yaw, 0.0f, 0.0f);
            const float sx = (R() - 0.5f) * 10.0f;
            const float sz = (R() - 0.5f) * 10.0f;
            const D3DXVECTOR3 start = origin + D3DXVECTOR3(sx, -12.0f, sz);
            // h in 0.1..0.2 sets the size and w = 1/h the rise, 250 to 500 upward before the yaw
            // turn, so smaller sprites rise faster.
            const float h = 0.1f + 0.1f * R();
            const float w = 1.0f / h;
            const D3DXVECTOR3 rise(0.0f, 50.0f * w, (R() - 0.5f) * 25.0f * w);
            D3DXVECTOR3 velocity;
            D3DXVec3TransformCoord(&velocity, &rise, &m);

            Effect_GeneralPurpose* sprite = Spawn(start, "matAura", aura);
            if (!sprite) continue;
            sprite->m_velocity = velocity;
            SetLives(sprite, 0.25f, 1.0f, 1.0f);
            // Sizes run from (0.1 h, 0.1 h, h) to unit over the 1 s life.
            SetSizes(sprite, 0.1f * h, 0.1f * h, h, 1.0f);
            SetQuad(sprite, 30.0f, 30.0f);
            const BYTE c0 = Channel(0.9f + 0.1f * R());
            const BYTE c1 = Channel(0.8f + 0.2f * R());
            const BYTE c2 = Channel(0.7f + 0.3f * R());
            const BYTE first[4] = {0, c0, c1, c2};
            const BYTE second[4] = {128, c0, c1, c2};
            std::copy(first, first + 4, sprite->m_startColor);
            std::copy(second, second + 4, sprite->m_endColor);
        }
        // The interval is taken off after the batch, so a long dt emits several batches in one
        // call.
        aura.emitTime -= 0.05f;
    }
}
