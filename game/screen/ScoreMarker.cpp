/*
 * A pooled on-screen score pop-up: a "matHud" glyph drawn at the screen projection of a world
 * position, with a NumberRenderer showing the score beside it. ScoreMarkerFactory creates up to
 * kMaxCount markers and fills each request with its own manager. ApplySetParam then registers the
 * marker, takes a reference on the optional target and lays out the glyph and the digits. Each
 * Update moves the position with the environment's centre motion and fades the glyph. Both the
 * glyph and the digits pulse until progress 0.8, then widen and flatten over the last 0.2. Once
 * progress passes 1, the marker is handed back to the factory.
 */
#include "game/screen/ScoreMarker.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Environment.h"
#include "engine/core/render/ObjectManager.h"
#include "engine/core/render/RenderStage.h"
#include "game/screen/NumberRenderer.h"
#include "game/state/Environment2.h"
#include "game/world/Object3D.h"
#include "game/world/effects/EffectSupport.h"

using Quorvex::IFactoryProduct;

namespace {

// The progress value where the pulse ends and the widen-and-flatten phase begins.
constexpr float kPulseEnd = 0.8f;

// Falls back to 16:9 when no environment exists.
float ScreenAspect() { return Quorvex::g_pEnvironment ? Quorvex::g_pEnvironment->GetAspect() : 16.0f / 9.0f; }

// 1 at the start and the end of the pulse phase, up to 1.05 between.
float Pulse(float t) { return std::fabs(std::sin(std::max(t / kPulseEnd, 0.0f) * D3DX_PI * 6.0f)) * 0.05f + 1.0f; }

}  // namespace

// ---------------------------------------------------------------------------
// ScoreMarker

ScoreMarker::ScoreMarker(Quorvex::IObjectManager* manager) : Quorvex::RenderObject(manager, 0) {}

ScoreMarker::~ScoreMarker() {
    ReleaseTarget();
    if (m_pNumber) {
        // The digits are taken out of their stage before the marker drops its reference on them.
        if (Quorvex::RenderStage* stage = m_pNumber->GetRenderStage()) stage->SubObject(m_pNumber);
        m_pNumber->Release();
        m_pNumber = nullptr;
    }
}

int ScoreMarker::Initialize(int) {
    m_sprite.SetMaterial(FindMaterial(GetManager(), "matHud"));
    // 2D corner order: bottom-left, bottom-right, top-left, top-right.
    Quorvex::SetUVRect(m_sprite.uv, 0.3125f, 0.25f, 0.4375f, 0.0f);
    m_sprite.color = 0xFFFFFFFF;
    m_sprite.centered = 1;
    m_sprite.reverseAngle = 1;
    m_sprite.sizeAsStored = 1;
    // Only the first Initialize creates the digits, and the marker keeps one reference on them.
    if (!m_pNumber) {
        m_pNumber = new NumberRenderer(AsObjectManager(GetManager()));
        m_pNumber->AddRef();
    }
    // A failing NumberRenderer makes the marker's Initialize return -1.
    return m_pNumber->Initialize(0) < 0 ? -1 : 0;
}

void ScoreMarker::ReleaseTarget() {
    if (m_pTarget) m_pTarget->Release();
    m_pTarget = nullptr;
}

int ScoreMarker::ApplySetParam(ISetParam* param) {
    // A parameter of another type still resets the marker, with no target, the world origin and a
    // score of 0.
    auto* record = dynamic_cast<SetParam*>(param);
    RequestRemove(false);
    if (record && record->manager) {
        if (GetManager() != record->manager) SetManager(record->manager);
        // Added to the manager each time the marker is acquired from the pool.
        record->manager->AddObject(this);
    }
    if (Quorvex::RenderStage* stage = FindStage(GetManager(), "Sprite2D")) {
        if (stage != GetRenderStage()) AttachStage(stage);
    }
    m_progress = 0.0f;
    m_visible = true;
    Object3D* target = record ? record->target : nullptr;
    // The new target is referenced before the old one is released. Applying the same target again
    // therefore never drops its count to zero in between.
    if (target) target->AddRef();
    ReleaseTarget();
    m_pTarget = target;
    // The start position is copied once; after this only the centre motion in Update moves it, not
    // the target.
    m_position = target ? target->GetAreaPos() : Quorvex::AreaPos::FromWorld(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    m_width = 0.17777778f;
    // The glyph height scales with the screen aspect.
    m_height = ScreenAspect() * 0.08888889f * 0.5f;
    m_offsetY = 0.025f;
    m_offsetX = 0.0f;
    m_score = record ? record->score : 0;
    PlaceGlyph(0.0f);
    m_pNumber->Show(m_sprite.x + kDigitSize, m_sprite.y, kDigitSize, kDigitSize * ScreenAspect(), 0xFF80FF80);
    // These fields are read by the digits' next layout and Render.
    m_pNumber->m_leftAligned = 1;
    m_pNumber->m_minDigits = 0;
    m_pNumber->m_value = m_score;
    m_pNumber->m_visible = m_visible ? 1 : 0;
    return 0;
}

void ScoreMarker::ReturnToFactory() {
    // The digits and the marker leave their stages and the marker is queued for removal, all
    // before the base class returns it to the pool.
    if (Quorvex::RenderStage* stage = m_pNumber->GetRenderStage()) stage->SubObject(m_pNumber);
    m_pNumber->m_visible = 0;
    if (Quorvex::RenderStage* stage = GetRenderStage()) stage->SubObject(this);
    RequestRemove(true);
    FactoryProductAdapter::ReturnToFactory();
}

void ScoreMarker::PlaceGlyph(float t) {
    m_visible = true;
    const D3DXVECTOR3 world = m_position.ToWorld();
    Quorvex::ObjectManager* manager = AsObjectManager(GetManager());
    float depth = 0.0f;
    if (manager) {
        D3DXVECTOR3 screen;
        // Projects into clip space. x goes from -1..1 to 0..aspect, and y is flipped so that 0 is
        // the top. A projected (0, 0) lands at (aspect/2, 0.5).
        D3DXVec3TransformCoord(&screen, &world, &manager->GetViewProjection());
        m_sprite.x = (screen.x * 0.5f + 0.5f) * ScreenAspect();
        m_sprite.y = 0.5f - screen.y * 0.5f;
        const D3DXMATRIX& v = manager->GetViewMatrix();
        // The view-space z, taken from the view matrix's third column. A negative value means the
        // point is behind the camera.
        depth = v._13 * world.x + v._23 * world.y + v._33 * world.z + v._43;
    }
    if (depth < 0.0f) m_visible = false;
    // The scale falls from 1 at depth 0 to 0.5 at depth 500 and beyond. Depth 250 gives 0.75, and
    // negative depths clamp to 1.
    const float s = std::clamp(1.0f - std::min(depth, 500.0f) / 500.0f * 0.5f, 0.0f, 1.0f);
    m_distanceScale = s;
    if (t < kPulseEnd) {
        const float p = Pulse(t);
        m_sprite.width = p * (m_width * s);
        m_sprite.height = p * (s * m_height);
    } else {
        // m runs from 0 to 1 as t goes from 0.8 to 1. At t 0.9, m is 0.5, so the width doubles and
        // the height halves.
        const float m = std::min((t - kPulseEnd) / 0.2f, 1.0f);
        m_sprite.width = s * m_width * (m * 2.0f + 1.0f);
        m_sprite.height = s * m_height * (1.0f - m);
    }
    // The offset shrinks with distance, just like the glyph.
    m_sprite.x += m_offsetX * s;
    m_sprite.y += m_offsetY * s;
}

void ScoreMarker::Update(float timeStep) {
    // The reference on a target that is being removed is dropped early.
    if (m_pTarget && m_pTarget->IsRemoveRequested()) ReleaseTarget();
    const float t = std::min(m_progress, 1.0f);
    // t is clamped to 1, so the final frame draws a fully faded, flattened glyph before the
    // return.
    if (m_progress > 1.0f) {
        ReturnToFactory();
        m_progress += timeStep;
        return;
    }
    if (g_pEnvironment2) m_position.Add(g_pEnvironment2->centerInfo.move);
    // Alpha falls from 255 at t 0 to 0 at t 1; t 0.5 gives 127. The RGB part is kept.
    const int alpha = static_cast<int>((1.0f - t) * 255.0f);
    m_sprite.color = (static_cast<D3DCOLOR>(alpha & 0xFF) << 24) | (m_sprite.color & 0x00FFFFFF);
    PlaceGlyph(t);

    // PlaceGlyph has just computed this for the current frame, so it must run before this point.
    const float s = m_distanceScale;
    float width, height;
    D3DCOLOR color;
    if (t < kPulseEnd) {
        width = Pulse(t) * (s * kDigitSize);
        height = ScreenAspect() * width;
        // The channel inputs during the pulse: red 0.8 + 0.2t, green 0.5 + 0.5t, blue t, all at
        // full alpha.
        color = 0xFF000000 | (static_cast<D3DCOLOR>(ColorByte(t * 0.2f + 0.8f)) << 16) |
                (static_cast<D3DCOLOR>(ColorByte(t * 0.5f + 0.5f)) << 8) | ColorByte(t);
    } else {
        const float m = std::min((t - kPulseEnd) / 0.2f, 1.0f);
        width = (m * 2.0f + 1.0f) * s * kDigitSize;
        height = ScreenAspect() * s * kDigitSize * (1.0f - m);
        // While flattening, the digits go back to green and their alpha falls with m.
        color = (static_cast<D3DCOLOR>(static_cast<int>((1.0f - m) * 255.0f) & 0xFF) << 24) | 0x80FF80;
    }
    // The digits are laid out again every frame from the glyph's current screen position.
    m_pNumber->LayoutDigits(m_sprite.x, m_sprite.y, width * 14.0f / 16.0f, 0.0f, width, height, color);
    m_pNumber->m_minDigits = 0;
    m_pNumber->m_value = m_score;
    // Behind the camera the digits are hidden with the glyph.
    m_pNumber->m_visible = m_visible ? 1 : 0;
    m_progress += timeStep;
}

void ScoreMarker::Render(Quorvex::CalcVertexSet* list) {
    // Also skipped for a glyph behind the camera, which PlaceGlyph marks as not visible.
    if (!m_visible) return;
    Quorvex::PushRenderStatePreset(list, 2);
    Quorvex::PushSprite2D(list, m_sprite);
}

// ---------------------------------------------------------------------------
// ScoreMarkerFactory

ScoreMarkerFactory::ScoreMarkerFactory(Quorvex::IObjectManager* manager) : Quorvex::Object(manager, 0) {
    // Caps the number of markers this factory keeps.
    SetMaxCount(kMaxCount);
}

ScoreMarkerFactory::~ScoreMarkerFactory() {
    // The global is cleared only when it still points at this factory.
    if (g_pEnvironment2 && g_pEnvironment2->scoreMarkerFactory == this) g_pEnvironment2->scoreMarkerFactory = nullptr;
}

int ScoreMarkerFactory::Initialize(int) {
    if (g_pEnvironment2) g_pEnvironment2->scoreMarkerFactory = this;
    return 0;
}

IFactoryProduct* ScoreMarkerFactory::CreateProduct() { return NewProduct<ScoreMarker>(0, GetManager()); }

int ScoreMarkerFactory::ApplyParam(IFactoryProduct* product, IFactoryProduct::ISetParam* param) {
    // Markers join the factory's manager. Parameters of other types pass through unchanged.
    if (auto* record = dynamic_cast<ScoreMarker::SetParam*>(param)) record->manager = GetManager();
    return product->ApplySetParam(param);
}

ScoreMarker* ScoreMarkerFactory::AcquireMarker(ScoreMarker::SetParam* param) {
    // Returns null when the product is not a ScoreMarker.
    return dynamic_cast<ScoreMarker*>(AcquireProduct(param));
}
