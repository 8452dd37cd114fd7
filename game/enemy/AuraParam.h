// The live aura sprites of one enemy. The sprites belong to the effect pool;
// each ends in its own render step, on whichever job thread renders it, and
// leaves the set then; a record destroyed first detaches the sprites so they
// finish on their own. The set holds a reference on each sprite so that a
// pool torn down first leaves nothing dangling here.
#pragma once
#include "engine/core/render/LiveObjectSet.h"
#include "game/world/effects/EffectObject.h"

class AuraParam {
public:
    AuraParam() = default;
    AuraParam(const AuraParam&) = delete;
    AuraParam& operator=(const AuraParam&) = delete;
    virtual ~AuraParam() = default;

    // Counts the sprite and points its end callback at this record.
    void AddSprite(Effect_GeneralPurpose* sprite) { sprites.Keep(sprite); }

    Quorvex::LiveObjectSet<EffectObject> sprites;
    float emitTime = 0.0f;
    float intensity = 0.0f;
};
