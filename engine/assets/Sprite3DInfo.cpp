/*
 * Sprite3DInfo holds a 3D sprite's material, colour, size, UV rectangle, position and rotation,
 * and keeps a counted reference on the material through HoldMaterial. Copying adds a reference,
 * and assignment swaps references. Reset clears the look and lets the material go, while
 * ResetTransform only puts the sprite back at the origin. Sprite3DInfoEx adds vertex and
 * texture-coordinate lists, which its Reset also empties.
 */
#include "engine/assets/Sprite3DInfo.h"

#include "engine/assets/MaterialUnit.h"

namespace Quorvex {

Sprite3DInfo::Sprite3DInfo() {
    Reset();
    ResetTransform();
}

// The copied pointer gets its own reference, matched by the destructor's HoldMaterial to null.
Sprite3DInfo::Sprite3DInfo(const Sprite3DInfo& other) : Sprite3DData(other) {
    if (material) material->AddRef();
}

Sprite3DInfo& Sprite3DInfo::operator=(const Sprite3DInfo& other) {
    if (this == &other) return *this;
    // The base assignment replaces material; restoring the held pointer lets HoldMaterial release
    // it and take other's.
    MaterialUnit* held = material;
    static_cast<Sprite3DData&>(*this) = other;
    material = held;
    HoldMaterial(material, other.material);
    return *this;
}

Sprite3DInfo::~Sprite3DInfo() { HoldMaterial(material, nullptr); }

void Sprite3DInfo::Reset() {
    // Unlike Sprite2DInfo::Init, Reset also lets the material go.
    HoldMaterial(material, nullptr);
    color = 0xFFFFFFFF;
    width = 1.0f;
    height = 1.0f;
    SetUVRect(uv, 0.0f, 0.0f, 1.0f, 1.0f);
    centered = 1;
    reverseAngle = 1;
    flag = 1;
}

void Sprite3DInfo::ResetTransform() {
    position = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    // (0, 0, 0, 1) is the identity quaternion: no rotation.
    rotation = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
}

void Sprite3DInfo::SetMaterial(MaterialUnit* newMaterial) { HoldMaterial(material, newMaterial); }

void Sprite3DInfoEx::Reset() {
    Sprite3DInfo::Reset();
    positions.clear();
    texCoords.clear();
}

}  // namespace Quorvex
