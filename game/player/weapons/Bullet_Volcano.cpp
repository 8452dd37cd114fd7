/*
 * Drives a lava-eruption projectile. ApplySetParam casts the factory record, and Launch copies the
 * owner, position, orientation and drift into the bullet, then scatters ten lava sprites. Each
 * Update adds half of dt to progress, grows the dome from progress, moves it by the pool drift
 * plus its own velocity, shifts every kept sprite by the same drift and spawns one more sprite.
 * The lava set is the state that Update, SpawnLava and ReturnToFactory share; ReturnToFactory
 * unhooks it so the sprites finish on their own. Draw turns scale, orientation and position into
 * one matrix and draws the mesh with the fading alpha.
 */
#include "game/player/weapons/Bullet_Volcano.h"

#include "engine/assets/DrawMeshInfo.h"
#include "engine/assets/MeshUnit.h"
#include "engine/core/MessageLogManager.h"
#include "engine/core/Utility.h"
#include "game/state/Environment2.h"
#include "game/world/effects/EffectGenerator.h"
#include "game/world/effects/EffectObject.h"

using Quorvex::AreaPos;
using Quorvex::kDegree;

namespace {

// The lava's look: a short additive glow thrown outward along its turn.
void SetLavaLook(Effect_GeneralPurpose* sprite, float size, const D3DXQUATERNION& turn) {
    // Speed is drawn between 200 and 400 units per second along local +z, then turned by the
    // caller's quaternion, so each sprite flies off in its own direction.
    const float speed = 200.0f + 200.0f * Quorvex::RandomFloat();
    sprite->m_velocity = Quorvex::RotateByQuaternion(D3DXVECTOR3(0.0f, 0.0f, speed), turn);
    sprite->m_mode = Effect_GeneralPurpose::ModeBillboard;
    sprite->m_blend = 3;
    sprite->m_baseWidth = size;
    sprite->m_baseHeight = size;
    // The start and end colours are copied byte for byte into the sprite's four-byte colour
    // arrays.
    const BYTE start[4] = {255, 255, 255, 255};
    const BYTE end[4] = {255, 255, 160, 96};
    std::copy(start, start + 4, sprite->m_startColor);
    std::copy(end, end + 4, sprite->m_endColor);
    // The fade and scale timings share one 0 to 1 span: fade in by 0.1, fade out between 0.4 and
    // 1.0, and grow from 0.5 to 1.5 times the base size across the whole span.
    sprite->m_fadeIn = 0.1f;
    sprite->m_fadeOutStart = 0.4f;
    sprite->m_fadeOutEnd = 1.0f;
    sprite->m_scaleFrom = D3DXVECTOR3(0.5f, 0.5f, 0.5f);
    sprite->m_scaleTo = D3DXVECTOR3(1.5f, 1.5f, 1.5f);
    sprite->m_scaleStart = 0.0f;
    sprite->m_scaleEnd = 1.0f;
    // A random start angle between 0 and 2π, so neighbouring sprites do not line up.
    sprite->m_sprite.rotation.x = Quorvex::RandomFloat() * 2.0f * D3DX_PI;
}

}  // namespace

Bullet_Volcano::Bullet_Volcano(Quorvex::IObjectManager* manager, Quorvex::IAreaManager* areaManager,
                               const AreaPos& start)
    : Bullet(manager, areaManager, start) {}

Bullet_Volcano::~Bullet_Volcano() = default;

// The base initialization runs first. A failed mesh load is only logged and leaves the mesh empty,
// so Render and Draw skip the dome; the method returns 0 either way.
int Bullet_Volcano::Initialize(int param) {
    Bullet::Initialize(param);
    Quorvex::ObjectManager* manager = GetObjectManager();
    // With no manager or no resource manager the load is skipped without a log entry.
    Quorvex::IResourceManager* resources = manager ? manager->GetResourceManager() : nullptr;
    if (resources && mesh.SetMesh(resources, "Mesh_Volcano") < 0)
        Quorvex::MessageLogManager::Instance().Log(Quorvex::LogLevel::Error, L"Bullet_Volcano",
                                                   L"Mesh_Volcano is missing");
    return 0;
}

int Bullet_Volcano::ApplySetParam(Quorvex::IFactoryProduct::ISetParam* param) {
    // Only a Bullet_Volcano::SetParam is accepted; any other record returns -1 and leaves the
    // bullet unlaunched.
    auto* record = dynamic_cast<SetParam*>(param);
    if (!record) return -1;
    Launch(*record);
    return 0;
}

void Bullet_Volcano::Launch(const SetParam& record) {
    BeginLaunch(record.objectManager, "Sprite3D");
    m_owner = record.owner;
    m_areaPos = record.start;
    scalar = record.scalar;
    // Progress restarts at 0, so a bullet reused from the factory gets a fresh two-second life at
    // full alpha.
    progress = 0.0f;
    m_orientation = record.orientation;
    velocity = record.vector;
    // Unit scale lasts only until the first Update, which sets the scale from progress.
    scale = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
    Explode(80.0f, 0x31);
    SetSide(record.side != 0);
    m_attackPower = kAttackPower;
    for (int i = 0; i < kLaunchSprites; ++i) {
        // Launch sprites are 5 to 130 units wide (half of 10 to 260). Pitch lies between 150 and
        // 210 degrees, centred on 180, so the +z throw direction is turned about half over with a
        // ±30 degree spread, at any yaw and roll.
        const float size = (Quorvex::RandomFloat() * 250.0f + 10.0f) * 0.5f;
        const float yaw = Quorvex::RandomFloat() * 360.0f * kDegree;
        const float pitch = (Quorvex::RandomFloat() * 60.0f - 30.0f + 180.0f) * kDegree;
        const float roll = Quorvex::RandomFloat() * 360.0f * kDegree;
        SpawnLava(size, Quorvex::YawPitchRollQuaternion(yaw, pitch, roll));
    }
}

// Returns false without a global effect generator, so a missing generator or a full pool only
// means fewer sprites.
bool Bullet_Volcano::SpawnLava(float size, const D3DXQUATERNION& turn) {
    EffectGenerator* effects = g_pEnvironment2 ? g_pEnvironment2->effectGenerator : nullptr;
    if (!effects) return false;
    D3DXVECTOR3 at = m_areaPos.ToWorld();
    at.y += 10.0f;
    Effect_GeneralPurpose* sprite = effects->SpawnGeneralPurpose(at, "matYougan3", "Sprite3D");
    if (!sprite) return false;
    SetLavaLook(sprite, size, turn);
    // A sprite that ends leaves the set, so the dome never moves a sprite
    // the effect pool has handed to someone else.
    lava.Keep(sprite);
    return true;
}

// Progress gains dt × 0.5 per update. At 60 fps that is about 0.0083 per frame, so progress passes
// 1 after 2 s. Past that point the bullet returns to the factory before anything moves or spawns.
void Bullet_Volcano::Update(float dt) {
    RebinIfMoved();
    progress += dt * 0.5f;
    if (progress > 1.0f) {
        ReturnToFactory();
        return;
    }
    // Scale is linear in progress; for example, progress 0.5 gives 500 × 500 × 750.
    scale = D3DXVECTOR3(1000.0f * progress, 1000.0f * progress, 1500.0f * progress);
    // The pool drift moves both the dome and every live sprite, so the sprites keep their place
    // relative to the dome. The bullet's own velocity moves only the dome.
    const D3DXVECTOR3 drift = GetPoolDrift(GetFactory());
    m_areaPos.Add(drift);
    m_areaPos.Add(velocity * dt);
    lava.ForEach([&drift](EffectObject* sprite) { sprite->Shift(drift); });
    // One more sprite per update, 15 to 265 units wide, with a random heading and only ±10 degrees
    // of pitch. It is then turned by the dome's orientation, so the spray follows the way the dome
    // faces.
    const float size = (Quorvex::RandomFloat() * 500.0f + 30.0f) * 0.5f;
    const float heading = Quorvex::RandomFloat() * 2.0f * D3DX_PI;
    const float pitch = (Quorvex::RandomFloat() * 20.0f - 10.0f) * kDegree;
    D3DXQUATERNION turn = Quorvex::YawPitchRollQuaternion(heading, pitch, 0.0f);
    D3DXQuaternionMultiply(&turn, &turn, &m_orientation);
    SpawnLava(size, turn);
}

void Bullet_Volcano::OnCollision(Quorvex::Object* other) { OnCollisionPiercing(other); }

// LeaveFlight runs before the base ReturnToFactory. Unhooking the set means the bullet stops
// shifting the sprites it spawned.
void Bullet_Volcano::ReturnToFactory() {
    LeaveFlight();
    // The sprites play on by themselves.
    lava.Unhook();
    Quorvex::FactoryProductAdapter::ReturnToFactory();
}

void Bullet_Volcano::Render(Quorvex::CalcVertexSet* list) {
    // A bullet whose mesh failed to load is never queued for drawing.
    if (list && mesh.GetMesh()) Quorvex::PushDrawObject(list, this);
}

void Bullet_Volcano::Draw() {
    Quorvex::MeshUnit* unit = mesh.GetMesh();
    if (!unit) return;
    D3DXMATRIX scaling, rotation, translation;
    D3DXMatrixScaling(&scaling, scale.x, scale.y, scale.z);
    D3DXMatrixRotationQuaternion(&rotation, &m_orientation);
    const D3DXVECTOR3 at = m_areaPos.ToWorld();
    D3DXMatrixTranslation(&translation, at.x, at.y, at.z);
    // The alpha of 1 − progress is written into the mesh unit's colour for this draw only and
    // reset to opaque white right after, so the unit is not left faded for later draws.
    unit->m_colour = D3DXVECTOR4(1.0f, 1.0f, 1.0f, GetAlpha());
    // Scale, then rotation, then translation: the dome is stretched along its local axes before it
    // is turned and placed.
    Quorvex::DrawMeshInfo(mesh, scaling * rotation * translation);
    unit->m_colour = D3DXVECTOR4(1.0f, 1.0f, 1.0f, 1.0f);
}
