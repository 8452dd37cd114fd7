/*
 * Shared helpers for the screen objects. They set a sprite's texture cell and prepare a menu
 * sprite on "matHud2". They move a render object into its manager's "Sprite2D" stage and pack four
 * float channels into a colour. A material lookup logs each missing id only once, whichever window
 * asks for it.
 */
#include "game/screen/GraphicUnits.h"

#include <mutex>
#include <set>
#include <string>

#include "engine/assets/Sprite2DInfo.h"
#include "engine/core/MessageLogManager.h"
#include "engine/core/RenderObject.h"
#include "engine/core/render/DrawBuilders.h"
#include "engine/core/render/ObjectManager.h"

using namespace Quorvex;

void SetSpriteCell(Sprite2DData& sprite, float u0, float u1, float vTop, float vBottom) {
    // The v bounds go in bottom first. For the digit cell with vTop 0.159375 and vBottom 0.21875,
    // the call receives 0.21875 second and 0.159375 fourth.
    SetUVRect(sprite.uv, u0, vBottom, u1, vTop);
}

void PrepareMenuSprite(Sprite2DInfo& sprite, IObjectManager* manager, bool centered) {
    sprite.SetMaterial(FindGraphicMaterial(manager, "matHud2"));
    sprite.color = 0xFFFFFFFF;
    sprite.angle = 0.0f;
    // The flags are stored as 0 or 1, not as bool.
    sprite.centered = centered ? 1 : 0;
    sprite.sizeAsStored = 1;
}

void JoinSprite2DStage(RenderObject* object) {
    auto* manager = dynamic_cast<ObjectManager*>(object->GetManager());
    RenderStage* stage = manager ? manager->GetRenderStage("Sprite2D") : nullptr;
    if (stage && stage != object->GetRenderStage()) object->AttachStage(stage);
}

D3DCOLOR ColorFromFloats(float alpha, float red, float green, float blue) {
    // Channels are packed A, R, G, B from the high byte down, which is the D3DCOLOR layout.
    return (static_cast<D3DCOLOR>(ColorByte(alpha)) << 24) | (static_cast<D3DCOLOR>(ColorByte(red)) << 16) |
           (static_cast<D3DCOLOR>(ColorByte(green)) << 8) | static_cast<D3DCOLOR>(ColorByte(blue));
}

MaterialUnit* FindGraphicMaterial(IObjectManager* manager, const char* id) {
    // A null or empty id returns nullptr with no lookup and no log entry.
    if (!id || !*id) return nullptr;
    MaterialUnit* material = FindMaterial(manager, id);
    if (!material) {
        // Every window asks again on each change of picture: say it once.
        static std::mutex lock;
        // Keyed by the id text. insert().second is true only on the first failure for an id, so
        // later failures stay silent.
        static std::set<std::string> reported;
        // The set is shared by every caller, so the lock covers both the check and the insert.
        std::lock_guard<std::mutex> guard(lock);
        if (reported.insert(id).second) {
            // Each char widens to one wchar_t, which reproduces ASCII ids unchanged.
            const std::string name = id;
            MessageLogManager::Instance().Log(
                LogLevel::Error, L"Graphic",
                (L"material not loaded: " + std::wstring(name.begin(), name.end())).c_str());
        }
    }
    return material;
}
