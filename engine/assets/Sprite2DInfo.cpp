/*
 * Sprite2DInfo holds a 2D sprite's placement, colour, UV rectangle and material, and keeps a
 * counted reference on that material. The copy constructor adds a reference for the copy.
 * Assignment, SetChara2D, SetMaterial and the destructor all route material changes through
 * HoldMaterial, so the old material is let go and the new one held. Init resets every field except
 * the material.
 */
#include "engine/assets/Sprite2DInfo.h"

#include "engine/assets/Chara2D.h"
#include "engine/assets/MaterialUnit.h"
#include "engine/core/Environment.h"

namespace Quorvex {

Sprite2DInfo::Sprite2DInfo() { Init(); }

// The base copy has copied other's material pointer, so AddRef gives this copy a reference of its
// own to drop in its destructor.
Sprite2DInfo::Sprite2DInfo(const Sprite2DInfo& other) : Sprite2DData(other) {
    if (material) material->AddRef();
}

Sprite2DInfo& Sprite2DInfo::operator=(const Sprite2DInfo& other) {
    if (this == &other) return *this;
    MaterialUnit* held = material;
    // The base assignment overwrites material with other's pointer; putting the held one back lets
    // HoldMaterial pass from this object's old material to other's, as SetMaterial does.
    static_cast<Sprite2DData&>(*this) = other;
    material = held;
    HoldMaterial(material, other.material);
    return *this;
}

Sprite2DInfo::~Sprite2DInfo() { HoldMaterial(material, nullptr); }

void Sprite2DInfo::Init() {
    x = 0.0f;
    y = 0.0f;
    color = 0xFFFFFFFF;
    // Without an environment the width falls back to 16:9, so a default sprite is about 1.78 wide
    // and 1 high.
    width = g_pEnvironment ? g_pEnvironment->GetAspect() : 16.0f / 9.0f;
    height = 1.0f;
    SetUVRect(uv, 0.0f, 0.0f, 1.0f, 1.0f);
    angle = 0.0f;
    centered = 1;
    reverseAngle = 1;
    sizeAsStored = 1;
}

// Takes the character cell's material, size and all four UV entries; position, colour and angle
// stay as they were.
void Sprite2DInfo::SetChara2D(const Chara2D& chara) {
    HoldMaterial(material, chara.material);
    width = chara.width;
    height = chara.height;
    for (int i = 0; i < 4; ++i) uv[i] = chara.uv[i];
}

void Sprite2DInfo::SetMaterial(MaterialUnit* newMaterial) { HoldMaterial(material, newMaterial); }

}  // namespace Quorvex
