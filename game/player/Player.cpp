/*
 * The player's machine. Each frame it reads input commands and steps a Flight model, which turns
 * reticle movement into an attitude and throttle into speed, then drives the rigid body from that
 * velocity. It also fires by shot set, runs Zenk mode (slowed time paid from a gauge), takes
 * damage, and plays a death and respawn sequence. Initialize builds the lockon marker, effects and
 * ray pool, binds keys and registers with g_pEnvironment2; the destructor undoes each of these.
 * Update branches on m_dead, which OnCollision sets. The static rules map the speed rate to
 * damage, gauge charge, regeneration and score.
 */
#include "game/player/Player.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/assets/DrawMeshInfo.h"
#include "engine/assets/MeshUnit.h"
#include "engine/assets/devices/InputManager.h"
#include "engine/assets/devices/SoundUnit.h"
#include "engine/core/Environment.h"
#include "engine/core/Utility.h"
#include "engine/core/render/DrawBuilders.h"
#include "game/player/AfterBurner.h"
#include "game/player/GunFactory.h"
#include "game/player/OverTheSonic.h"
#include "game/player/PlayerResources.h"
#include "game/player/ShotSet.h"
#include "game/player/SpellBg.h"
#include "game/player/WindEffect.h"
#include "game/player/weapons/Bullet.h"
#include "game/player/weapons/LockonMarker.h"
#include "game/player/weapons/MarkerGenerator.h"
#include "game/screen/ViewObject.h"
#include "game/state/Environment2.h"
#include "game/state/IActionScene.h"
#include "game/state/InputCommands.h"
#include "game/state/SceneRequests.h"
#include "game/world/CollisionShapeSet.h"
#include "game/world/effects/BlurManager.h"
#include "game/world/effects/EffectGenerator.h"
#include "game/world/effects/EffectObject.h"
#include "game/world/effects/FlashManager.h"
#include "game/world/terrain/GroundPieces.h"
#include "platform/dinput/dinput.h"

using Quorvex::AreaPos;

namespace {

// This many seconds of invulnerability follow a projectile hit and each Reset.
constexpr float kInvulnerableAfterHit = 2.0f;
constexpr float kReticleLimitAngle = 0.17453294f;  // 10 degrees
constexpr float kReticleReturn = 0.017453294f;     // 1 degree per second

// When lo exceeds hi the result is hi.
float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// Moves v toward 0 by step without crossing it.
float TowardZero(float v, float step) {
    // For example, TowardZero(0.3, 0.5) gives 0, not -0.2.
    if (v > 0.0f) return std::max(v - step, 0.0f);
    if (v < 0.0f) return std::min(v + step, 0.0f);
    return 0.0f;
}

IActionScene* CurrentActionScene() { return g_pEnvironment2 ? g_pEnvironment2->actionScene : nullptr; }

}  // namespace

// ---- flight model arithmetic ----

float Player::Flight::SpeedRate() const {
    // The rate is 0 at minSpeed and 1 at maxSpeed; with a minimum of 100 and a maximum of 300, a
    // speed of 250 gives 0.75. Speeds below the minimum clamp to 0, speeds above the maximum are
    // not clamped, and a range of zero or less gives 0.
    const float range = maxSpeed - minSpeed;
    if (range <= 0.0f) return 0.0f;
    return std::max((speed - minSpeed) / range, 0.0f);
}

void Player::Flight::StepReticle(const FlightInput& input, float dt) {
    // These are rates in radians per second: a limit of pi/12, an acceleration of 4pi/3 and a
    // return of 2pi/3. Braking lowers all three, and Zenk scales them by 1.35. At a dt of 1/60 one
    // frame adds about 0.07, so the default limit is reached in four frames.
    float limit = D3DX_PI / 12.0f, accel = 4.0f * D3DX_PI / 3.0f, ret = 2.0f * D3DX_PI / 3.0f;
    if (input.brake) {
        limit = D3DX_PI / 16.0f;
        accel = D3DX_PI;
        ret = D3DX_PI / 2.0f;
    }
    if (input.zenk) {
        limit *= 1.35f;
        accel *= 1.35f;
        ret *= 1.35f;
    }
    // Pressing against the current turn zeroes it, so reversing is immediate. Holding both keys
    // cancels the acceleration and then zeroes any nonzero rate, which stops the turn. With no key
    // held the rate decays by the return rate.
    auto stepRate = [&](float rate, bool minus, bool plus) {
        if (minus) rate -= accel * dt;
        if (plus) rate += accel * dt;
        rate = Clamp(rate, -limit, limit);
        if ((minus && rate > 0.0f) || (plus && rate < 0.0f)) rate = 0.0f;
        if (!minus && !plus) rate = TowardZero(rate, ret * dt);
        return rate;
    };
    // x is pitch, driven by up and down with up as minus; y is yaw, driven by left and right.
    reticleRate.x = stepRate(reticleRate.x, input.reticleUp, input.reticleDown);
    reticleRate.y = stepRate(reticleRate.y, input.reticleLeft, input.reticleRight);
    reticleRate.z = 0.0f;

    // The angles are integrated and clamped to plus or minus 10 degrees, then drift back at 1
    // degree per second on each axis whose keys are both released.
    reticleAngle.x = Clamp(reticleAngle.x + dt * reticleRate.x, -kReticleLimitAngle, kReticleLimitAngle);
    reticleAngle.y = Clamp(reticleAngle.y + dt * reticleRate.y, -kReticleLimitAngle, kReticleLimitAngle);
    reticleAngle.z = 0.0f;
    if (!input.reticleUp && !input.reticleDown) reticleAngle.x = TowardZero(reticleAngle.x, dt * kReticleReturn);
    if (!input.reticleLeft && !input.reticleRight) reticleAngle.y = TowardZero(reticleAngle.y, dt * kReticleReturn);
}

// The forward vector is rotated by the reticle angles and mapped to the screen: x from [-1, 1] to
// [0, aspect], y flipped to [0, 1] with 0 at the top. Zero angles give (0.5 aspect, 0.5); a full
// 10-degree yaw gives v.x of about 0.174, so x is about 0.587 aspect.
D3DXVECTOR2 Player::Flight::ReticleScreenPoint(float aspect) const {
    D3DXMATRIX rotation;
    D3DXMatrixRotationYawPitchRoll(&rotation, reticleAngle.y, reticleAngle.x, reticleAngle.z);
    const D3DXVECTOR3 ahead(0.0f, 0.0f, 1.0f);
    D3DXVECTOR3 v;
    D3DXVec3TransformCoord(&v, &ahead, &rotation);
    return D3DXVECTOR2((v.x + 1.0f) / 2.0f * aspect, 1.0f - (v.y + 1.0f) / 2.0f);
}

// x and y are in [0, 1]. u and v run over [-1, 1] with v positive upward, and roll mirrors yaw. At
// the screen's right edge (u 1) the yaw is atan2(1, 0.5), about 1.107 rad, before scaling. The
// centre gives the identity. screenAim keeps the scaled (pitch, yaw, roll) as a side result.
D3DXQUATERNION Player::Flight::AttitudeFromScreen(float x, float y) {
    const float u = (x - 0.5f) * 2.0f;
    const float v = (y - 0.5f) * -2.0f;
    float yaw = std::atan2(u, 0.5f);
    float pitch = std::atan2(-v, std::sqrt(u * u + 0.25f));
    float roll = -yaw;
    pitch *= 1.0995574f;
    yaw *= 1.0995574f;
    roll *= 2.042035f;
    screenAim = D3DXVECTOR3(pitch, yaw, roll);
    D3DXQUATERNION q;
    D3DXQuaternionRotationYawPitchRoll(&q, yaw, pitch, roll);
    return q;
}

void Player::Flight::StepMotion(const FlightInput& input, float dt, float altitude) {
    // Damping: half per second, never past 0; the forward part is rebuilt.
    const float keep = std::max(1.0f - 0.5f * dt, 0.0f);
    velocity.x *= keep;
    velocity.y *= keep;
    // The forward part is rebuilt from speed further down.
    velocity.z = 0.0f;

    // x is the throttle offset from accelBase. The branch follows the sign of c, so accelMaxOffset
    // is taken as positive and brakeMinOffset as negative. Accelerating first bleeds a negative
    // offset by half per second, then climbs at accelMaxOffset per second up to that value.
    // Braking bleeds a positive offset at 0.8 per second toward brakeMinOffset. With neither key
    // held the offset halves per second, and with both held it stays as it is.
    float x = acceleration - accelBase;
    float c = 0.0f;
    const bool hold = input.accel && input.brake;
    if (input.accel && !input.brake) c = accelMaxOffset;
    if (input.brake && !input.accel) c = brakeMinOffset;
    if (c > 0.0f) {
        if (x < 0.0f) x -= 0.5f * x * dt;
        x = std::min(x + c * dt, accelMaxOffset);
    } else if (c < 0.0f) {
        if (x > 0.0f) x -= 0.8f * x * dt;
        x = std::max(x + c * dt, brakeMinOffset);
    } else if (!hold) {
        x -= 0.5f * x * dt;
    }
    acceleration = accelBase + x;

    // s runs from 0 at altitudeLow to 1 at altitudeHigh, and top works out to maxSpeed times (1 -
    // altitudeFactor times s). With a factor of 0.2, the top of the band allows 0.8 maxSpeed. A
    // band of zero or less never lowers the top.
    const float band = altitudeHigh - altitudeLow;
    const float s = band > 0.0f ? Clamp((altitude - altitudeLow) / band, 0.0f, 1.0f) : 0.0f;
    const float top = maxSpeed * (1.0f - altitudeFactor + altitudeFactor * (1.0f - s));
    // The maximum is applied last, so when top falls below minSpeed the speed is top.
    speed = std::min(std::max(speed + acceleration * dt, minSpeed), top);
    velocity.z = speed;

    // Lateral speed limits shrink as speed rises. With a speedLimitFactor of 0.5, full speed
    // halves them; a factor of 1 or more at full speed leaves no lateral motion.
    const float f = maxSpeed > 0.0f ? Clamp(1.0f - speed / maxSpeed * speedLimitFactor, 0.0f, 1.0f) : 1.0f;
    const float xLimit = velocityMax.x * f;
    const float yLimit = velocityMax.y * f;
    // With both keys of an axis held, the two steps roughly cancel within the limits.
    if (input.moveDown) velocity.y = std::max(velocity.y - lateralAccel.y * dt, -yLimit);
    if (input.moveUp) velocity.y = std::min(velocity.y + lateralAccel.y * dt, yLimit);
    if (input.moveLeft) velocity.x = std::max(velocity.x - lateralAccel.x * dt, -xLimit);
    if (input.moveRight) velocity.x = std::min(velocity.x + lateralAccel.x * dt, xLimit);
}

// ---- pure rules ----

float Player::ProjectileDamage(float attackPower, float speedRate, bool zenk, float damageFactor) {
    // Damage runs from 75 percent of attack power at speed rate 0 to 100 percent at rate 1, and
    // Zenk cuts it to 5 percent. With an attack of 10 and a factor of 1: rate 1 gives 10, rate 0
    // gives 7.5, and rate 0 under Zenk gives 0.375.
    float d = (0.25f * speedRate + 0.75f) * attackPower;
    if (zenk) d *= 0.05f;
    return d * damageFactor;
}

float Player::ShotHitCharge(const char* typeName, float speedRate, bool zenk) {
    if (!typeName) return 0.0f;
    // g runs from 0.0015 at rate 0 to 0.01 at rate 1. Gun hits charge only outside Zenk, mis hits
    // only inside it, and a null or other name gives 0.
    const float g = (0.85f * std::max(speedRate, 0.0f) + 0.15f) * 0.01f;
    if (std::strcmp(typeName, "gun") == 0) return zenk ? 0.0f : g;
    if (std::strcmp(typeName, "mis") == 0) return zenk ? g : 0.0f;
    return 0.0f;
}

float Player::PassiveZenkFill(float speedRate, float dt) {
    // The fill is 0 per second at a rate of 0.1 or below and reaches 0.05 per second at 0.9 or
    // above, so an empty gauge fills in 20 seconds at top speed. A rate of 0.5 gives 0.025 per
    // second.
    return dt * 0.05f * (Clamp(speedRate, 0.1f, 0.9f) - 0.1f) / 0.8f;
}

float Player::RegenerationRate(float speedRate) {
    // This is a fraction of maximum life per second: 0.025 at a rate of 0.2 or below, falling to
    // 0.01 at 0.8 or above, so slow flight heals faster.
    return 0.01f + 0.015f * (1.0f - (Clamp(speedRate, 0.2f, 0.8f) - 0.2f) / 0.6f);
}

int Player::SpeedScore(float speedRate) {
    // These are points per call, and the call comes once per frame: 0 at a rate of 0.2 or below,
    // 256 at 0.8 or above, 128 at 0.5.
    return static_cast<int>(256.0f * (Clamp(speedRate, 0.2f, 0.8f) - 0.2f) / 0.6f);
}

// ---- life cycle ----

Player::Player(Quorvex::IObjectManager* manager, Quorvex::IAreaManager* areaManager, const AreaPos& start)
    : Character(manager, areaManager, start), m_previousPosition(start), m_limitReference(start) {
    m_zenk.gauge = &m_zenkGauge;
}

Player::~Player() {
    // Global references are cleared first, so nothing reached through the environment sees a
    // machine that is being torn down.
    if (g_pEnvironment2) {
        if (g_pEnvironment2->player == this) {
            // Clearing the counted slot must not release this object again.
            g_pEnvironment2->player = nullptr;
        }
        if (g_pEnvironment2->centerInfo.pObject == this) g_pEnvironment2->centerInfo.pObject = nullptr;
    }
    UnbindDefaultKeys();
    m_shotSet.reset();
    if (m_ray4Factory) {
        // The ray pool is removed only at a later update, so it must stop following the machine
        // before the request.
        m_ray4Factory->ForgetOwner();
        m_ray4Factory->RequestRemove(true);
        m_ray4Factory->Release();
        m_ray4Factory = nullptr;
    }
    // The effects never join the object manager: leaving their stage is all
    // there is to undo (a removal request would leave a stale entry behind).
    auto release = [](auto*& object) {
        if (object) {
            LeaveRenderStage(object);
            object->Release();
            object = nullptr;
        }
    };
    release(m_spellBg);
    release(m_overTheSonic);
    release(m_windEffect);
    ReleaseModel();
    ReleaseLockon();
    // This drops the reference taken in Initialize.
    if (m_markerGenerator) m_markerGenerator->Release();
    m_markerGenerator = nullptr;
}

void Player::ReleaseLockon() {
    // A second call does nothing, since the pointer is cleared at the end.
    if (!m_lockonMarker) return;
    // The camera may keep the reticle a little longer: it must not read a
    // machine that is gone.
    m_lockonMarker->ForgetPlayer();
    LeaveRenderStage(m_lockonMarker);
    m_lockonMarker->RequestRemove(true);
    m_lockonMarker->Release();
    m_lockonMarker = nullptr;
}

void Player::ReleaseModel() {
    // The flames left their stage when the death sequence hid them, but leaving again here covers
    // the living case; the controller and mesh are dropped last.
    for (AfterBurner* flame : m_attached) {
        LeaveRenderStage(flame);
        flame->Release();
    }
    m_attached.clear();
    if (m_animation) {
        m_animation->Release();
        m_animation = nullptr;
    }
    m_pilotMesh.SetMesh(nullptr);
}

// The machine needs the InitParam record, so the plain overload refuses with -1.
int Player::Initialize(int) { return -1; }

int Player::Initialize(const InitParam& record) {
    // The new generator is AddRef'd before the old one is released, so passing the same generator
    // again keeps it alive.
    if (record.markerGenerator) record.markerGenerator->AddRef();
    if (m_markerGenerator) m_markerGenerator->Release();
    m_markerGenerator = record.markerGenerator;
    SetUpdatePriority(PriorityPlayer);
    JoinRenderStage(this, "SolidModel");
    SetGroupFlag(GroupPlayerSide, true);

    // Fighter 3 picks the Toska model and 2 picks model 2; anything else, including no
    // environment, gives 1.
    const int fighter = g_pEnvironment2 ? g_pEnvironment2->fighter : 1;
    SetPilotModel(fighter == 3 ? 3 : (fighter == 2 ? 2 : 1));

    m_bankState = 1;
    // A blend weight of -1 means no fade is running.
    m_blendWeight = -1.0f;
    m_orientation = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    m_flight = Flight();
    if (g_pEnvironment2) m_limitReference = g_pEnvironment2->centerInfo.pos;

    CreateBody();
    // Releasing any earlier marker first keeps a repeated Initialize from holding two.
    ReleaseLockon();
    if (Quorvex::ObjectManager* manager = GetObjectManagerOf(this)) {
        m_lockonMarker = new LockonMarker(manager, m_markerGenerator, this);
        m_lockonMarker->AddRef();
        m_lockonMarker->Initialize(0);
        manager->AddObject(m_lockonMarker);
        ApplyLockAmount();
    }
    // The reticle x runs over [0, aspect] and y over [0, 1], so this is the screen centre.
    SetReticle(D3DXVECTOR2(0.5f * Quorvex::g_Aspect, 0.5f));

    m_spellBg = new SpellBg(GetManager());
    m_spellBg->AddRef();
    // A failure returns at once; the members already created are released by the destructor.
    if (m_spellBg->Initialize(0) < 0) return -1;

    m_ray4Factory = new Bullet_Ray4Factory(GetManager(), GetAreaManager(), m_areaPos, this);
    m_ray4Factory->AddRef();
    if (m_ray4Factory->Initialize(0) < 0) return -1;

    Reset();
    // The input manager is stored before BindDefaultKeys, which reads it.
    m_inputManager = record.inputManager;
    BindDefaultKeys();

    if (g_pEnvironment2 && g_pEnvironment2->viewObject) {
        g_pEnvironment2->viewObject->SetFollowTarget(this);
        g_pEnvironment2->viewObject->SetMarker(m_lockonMarker);
    }
    if (record.blurManager) record.blurManager->SetTarget(this);

    m_overTheSonic = new OverTheSonic(GetManager());
    m_overTheSonic->AddRef();
    m_overTheSonic->Initialize(0);
    m_sonicTimer = 0.0f;
    m_windEffect = new WindEffect(GetManager());
    m_windEffect->AddRef();
    m_windEffect->Initialize(0);
    m_dead = false;
    m_deathState = 0;
    m_deathTimer = 0.0f;

    // The machine registers globally only once everything it owns is in place.
    if (g_pEnvironment2) g_pEnvironment2->SetPlayer(this);
    // The engine runs from the start of play, whichever way the stage began
    // (character select, stage select, continue); the frame sets its pitch.
    if (Quorvex::SoundUnit* sound = FindSoundUnit(L"wind_jet"))
        sound->Play(Quorvex::SoundUnit::PLAY_LOOP | Quorvex::SoundUnit::PLAY_IGNORE_INTERVAL, &m_areaPos);
    return 0;
}

void Player::SetPilotModel(int type) {
    // The same type returns early, so a repeated call keeps the current mesh and flames.
    if (type == m_characterType) return;
    ReleaseModel();
    m_characterType = type;
    Quorvex::ObjectManager* manager = GetObjectManagerOf(this);
    if (!manager || !manager->GetResourceManager()) return;
    const bool toska = type == 3;
    // A failed load leaves no mesh and no flames, but the new type is kept.
    if (m_pilotMesh.SetMesh(manager->GetResourceManager(), toska ? "Mesh_Toska" : "Mesh_Velrin") < 0) return;
    Quorvex::MeshUnit* mesh = m_pilotMesh.GetMesh();
    if (mesh->CloneAnimationController(&m_animation) < 0) m_animation = nullptr;
    // With the track at 0 and no previous track, the first bank set goes onto track 1 and fades in
    // over track 0 when there are two tracks.
    m_track = 0;
    m_previousTrack = -1;
    SetBankAnimation(1);
    // Each frame named with the Flame prefix gets one AfterBurner, in the order the walk finds
    // them; that order sets each flame's slot in Render.
    const int flames = AfterBurner::CountAttachments(mesh->GetRootFrame());
    for (int i = 0; i < flames; ++i) {
        auto* flame = new AfterBurner(GetManager());
        flame->AddRef();
        flame->Initialize(0);
        m_attached.push_back(flame);
    }
}

void Player::CreateBody() {
    Quorvex::IAreaManager* areas = GetAreaManager();
    // Without an area manager or the Fighter shape no body is made, and every later use checks for
    // one.
    CollisionShapeSet* shape = areas ? areas->FindShapeSet(L"Fighter") : nullptr;
    if (shape) CreateRigidBody(shape, 0, 1.0f, 0.0f);
}

void Player::Reset() {
    // Life and maximum life both start at 100, at the world centre, facing ahead at cruise speed
    // with a full Zenk gauge.
    m_gauge2 = 100.0f;
    m_life = 100.0f;
    if (g_pEnvironment2) m_areaPos = g_pEnvironment2->centerInfo.pos;
    m_previousPosition = m_areaPos;
    m_talkFlag = 0;
    m_invulnerableFrames = 0;
    m_orientation = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    m_flight.velocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_flight.speed = m_flight.CruiseSpeed();
    m_flight.acceleration = 0.0f;
    m_invulnerableTime = kInvulnerableAfterHit;

    const int fighter = g_pEnvironment2 ? g_pEnvironment2->fighter : 1;
    SelectShotSet(fighter == 2 ? 2 : (fighter == 3 ? 3 : 1));
    if (m_shotSet) m_shotSet->Reset();

    m_gunHeat = 0.0f;
    m_overheat = false;
    // An elapsed value of -1 is also what EndZenkMode leaves.
    m_zenk.elapsed = -1.0f;
    m_zenkGauge = 1.0f;
    if (m_lockonMarker) m_lockonMarker->SetState(LockonMarker::StateNormal);
    m_mode = PlayerModeNormal;
    m_regenerate = true;
    SyncRigidBody(1);
}

void Player::SetMoveLimit(const BYTE enable[3], const AreaPos& reference, const D3DXVECTOR3& minimum,
                          const D3DXVECTOR3& maximum) {
    // A null enable switches off all three axes. minimum and maximum are offsets from the
    // reference.
    for (int i = 0; i < 3; ++i) m_limitEnable[i] = enable ? enable[i] : 0;
    m_limitReference = reference;
    m_limitMin = minimum;
    m_limitMax = maximum;
}

void Player::ApplyMoveLimit() {
    // Each enabled axis is pushed back to its bound. With a minimum x of -50, a maximum of 50 and
    // an offset of 60, the push is -10. An offset equal to a bound gives a push of 0.
    const D3DXVECTOR3 d = AreaPos::Difference(m_areaPos, m_limitReference);
    const float offsets[3] = {d.x, d.y, d.z};
    const float mins[3] = {m_limitMin.x, m_limitMin.y, m_limitMin.z};
    const float maxs[3] = {m_limitMax.x, m_limitMax.y, m_limitMax.z};
    float push[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        if (!m_limitEnable[i]) continue;
        if (offsets[i] <= mins[i])
            push[i] = mins[i] - offsets[i];
        else if (offsets[i] >= maxs[i])
            push[i] = maxs[i] - offsets[i];
    }
    if (push[0] == 0.0f && push[1] == 0.0f && push[2] == 0.0f) return;
    const D3DXVECTOR3 move(push[0], push[1], push[2]);
    m_areaPos.Add(move);
    // The body and its motion state move by the same amount, so they stay with the area position.
    if (PlaneRigidBody* body = GetRigidBody()) {
        btTransform transform = body->getWorldTransform();
        transform.setOrigin(transform.getOrigin() + btVector3(move.x, move.y, move.z));
        body->setWorldTransform(transform);
        if (body->getMotionState()) body->getMotionState()->setWorldTransform(transform);
    }
}

namespace {

// The stick's directions (pad inputs 0-3: left, up, right, down) move the
// machine and the reticle together, as W A S D do.
constexpr Quorvex::InputManager::KeyBinding kMachineKeys[] = {
    {Cmd::kMoveUp, DIK_W, 1},
    {Cmd::kMoveDown, DIK_S, 3},
    {Cmd::kMoveLeft, DIK_A, 0},
    {Cmd::kMoveRight, DIK_D, 2},
    {Cmd::kReticleUp, DIK_W, 1},
    {Cmd::kReticleDown, DIK_S, 3},
    {Cmd::kReticleLeft, DIK_A, 0},
    {Cmd::kReticleRight, DIK_D, 2},
    {Cmd::kYawUp, DIK_SPACE, -1},
    {Cmd::kYawDown, DIK_LSHIFT, -1},
    {Cmd::kAccel, DIK_UP, -1},
    {Cmd::kBrake, DIK_DOWN, -1},
    {Cmd::kSpecialWeapon, DIK_RIGHT, -1},
    {Cmd::kGun, DIK_LEFT, -1},
    {Cmd::kBeam, DIK_NUMPAD0, -1},
};

}  // namespace

void Player::BindDefaultKeys() {
    // Any earlier binding is removed first, and the manager actually bound is remembered, so
    // unbinding reaches it even if m_inputManager changes.
    UnbindDefaultKeys();
    if (!m_inputManager) return;
    m_boundInput = m_inputManager;
    m_boundInput->BindTable(kMachineKeys);
}

void Player::UnbindDefaultKeys() {
    Quorvex::InputManager* input = m_boundInput;
    // The field is cleared before unbinding, so a second call does nothing.
    m_boundInput = nullptr;
    // The game state names the input while it lives; at the game's end it
    // lets go of it before the scenes and their objects are torn down, and a
    // machine destroyed after that has nothing left to unbind.
    if (input && g_pEnvironment2 && g_pEnvironment2->inputManager == input) input->UnbindTable(kMachineKeys);
}

// Both command checks return false when there is no input manager.
bool Player::CommandOn(const char* name) const { return m_inputManager && m_inputManager->IsCommandOn(name); }

bool Player::CommandPressed(const char* name) const {
    return m_inputManager && m_inputManager->IsCommandPressed(name);
}

Player::FlightInput Player::ReadFlightInput() const {
    FlightInput in;
    in.reticleUp = CommandOn(Cmd::kReticleUp);
    in.reticleDown = CommandOn(Cmd::kReticleDown);
    in.reticleLeft = CommandOn(Cmd::kReticleLeft);
    in.reticleRight = CommandOn(Cmd::kReticleRight);
    in.moveUp = CommandOn(Cmd::kMoveUp);
    in.moveDown = CommandOn(Cmd::kMoveDown);
    in.moveLeft = CommandOn(Cmd::kMoveLeft);
    in.moveRight = CommandOn(Cmd::kMoveRight);
    // Reversing the Y axis swaps up and down for both the machine and the reticle; throttle is
    // unaffected.
    if (g_pEnvironment2 && g_pEnvironment2->reverseAxisY) {
        std::swap(in.reticleUp, in.reticleDown);
        std::swap(in.moveUp, in.moveDown);
    }
    in.accel = CommandOn(Cmd::kAccel);
    in.brake = CommandOn(Cmd::kBrake);
    in.zenk = IsZenkActive();
    return in;
}

void Player::SetReticle(const D3DXVECTOR2& position) {
    m_reticle = position;
    // The reticle keeps to its box; the machine steers by where it stands.
    if (m_lockonMarker) {
        m_lockonMarker->SetPosition(position.x, position.y);
        // The marker may clamp the point, and the stored reticle takes the clamped value.
        m_reticle = D3DXVECTOR2(m_lockonMarker->GetX(), m_lockonMarker->GetY());
    }
    const float inverseAspect = 1.0f / GetScreenAspect();
    // viewPoint puts both coordinates in [0, 1]. With an aspect of 16/9 and x at 0.5 aspect, the
    // view point x is 0.5.
    viewPoint = D3DXVECTOR2(m_reticle.x * inverseAspect, m_reticle.y);
}

void Player::UpdateFlight(float dt) {
    // Order matters: the reticle steps, its screen point is clamped by the marker, the attitude is
    // built from the clamped point, and motion uses the current altitude.
    const FlightInput input = ReadFlightInput();
    m_flight.StepReticle(input, dt);
    const float aspect = GetScreenAspect();
    SetReticle(m_flight.ReticleScreenPoint(aspect));
    m_orientation = m_flight.AttitudeFromScreen(m_reticle.x / aspect, m_reticle.y);
    m_flight.StepMotion(input, dt, m_areaPos.ToWorld().y);
}

// ---- per frame ----

void Player::Update(float dt) {
    if (m_dead)
        UpdateDead(dt);
    else
        UpdateAlive(dt);
    // Engine sound runs in both branches, so its pitch follows the falling speed during death.
    UpdateEngineSound();
}

void Player::UpdateAlive(float dt) {
    Object3D::Update(dt);
    if (m_mode == PlayerModeDead) m_mode = PlayerModeNormal;
    SyncRigidBody(2);
    // The body is stopped and woken before the flight step; its velocity is set again once
    // movement is known.
    if (PlaneRigidBody* body = GetRigidBody()) {
        body->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
        body->activate(true);
    }
    // The position is recorded before this frame's movement.
    m_previousPosition = m_areaPos;

    UpdateFlight(dt);
    if (m_talkFlag) {
        // While talking, speed moves 10 percent of the way toward cruise each frame; at a speed of
        // 300 and a cruise of 200 it becomes 290. The machine also stays invulnerable for at least
        // a second.
        const float s = 0.9f * m_flight.speed + 0.1f * m_flight.CruiseSpeed();
        m_flight.speed = Clamp(s, m_flight.minSpeed, m_flight.maxSpeed);
        m_flight.velocity.z = m_flight.speed;
        m_invulnerableTime = std::max(m_invulnerableTime, 1.0f);
    }
    ApplyMoveLimit();
    if (PlaneRigidBody* body = GetRigidBody())
        body->setLinearVelocity(btVector3(m_flight.velocity.x, m_flight.velocity.y, m_flight.velocity.z));

    m_sonicTimer -= dt;
    // The sonic ring fires above 95 percent of top speed, at most every 0.75 seconds, and lasts
    // 0.5 seconds. It starts a quarter of the way from the screen centre toward the reticle.
    if (m_sonicTimer <= 0.0f && m_flight.speed > 0.95f * m_flight.maxSpeed && m_overTheSonic) {
        const float centerX = 0.5f * Quorvex::g_Aspect;
        m_overTheSonic->Start(centerX + 0.25f * (m_reticle.x - centerX), 0.5f + 0.25f * (m_reticle.y - 0.5f), 0.5f);
        m_sonicTimer = 0.75f;
    }
    if (m_windEffect) m_windEffect->wind = -m_flight.velocity;

    UpdateZenkMode(dt);

    // While talking there is no gauge fill, regeneration, firing or speed score.
    if (!m_talkFlag) {
        const float rate = GetSpeedRate();
        if (!IsZenkActive() && m_zenkGauge < 1.0f)
            m_zenkGauge = std::min(m_zenkGauge + PassiveZenkFill(rate, dt), 1.0f);
        // At a rate of 0.2 with a maximum of 100, life grows by 2.5 per second, capped at the
        // maximum.
        if (m_regenerate) m_life = std::min(m_life + m_gauge2 * RegenerationRate(rate) * dt, m_gauge2);
        FireWeapons(dt);
        AddSpeedScore();
    }

    // The frame counter runs only while invulnerability lasts and resets once it reaches exactly
    // 0; Draw blinks on odd frames.
    if (m_invulnerableTime == 0.0f) {
        m_invulnerableFrames = 0;
    } else {
        m_invulnerableTime = std::max(m_invulnerableTime - dt, 0.0f);
        ++m_invulnerableFrames;
    }
    UpdateBankAnimation(dt);
    // The machine sets no radial blur of its own from its acceleration: the
    // screen blur follows it at speed already (strength from speed over top
    // speed, centre on the view point) and writes the pass every frame after
    // the machine, so a second rule here would only be overwritten. The blur
    // manager's rule is the one that holds.
}

void Player::UpdateDead(float dt) {
    UpdateDeath(dt);
    // A respawn within the death sequence leaves the dead branch at once.
    if (!m_dead) return;
    m_mode = PlayerModeDead;
    SyncRigidBody(0);
    // Below a tiny speed the body stays put. Otherwise the body, stopped in physics, is moved by
    // hand by velocity times dt while UpdateDeath slows the velocity.
    if (D3DXVec3Length(&m_flight.velocity) > 1.1920929e-07f) {
        if (PlaneRigidBody* body = GetRigidBody()) {
            body->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
            btTransform transform = body->getWorldTransform();
            const D3DXVECTOR3 step = m_flight.velocity * dt;
            transform.setOrigin(transform.getOrigin() + btVector3(step.x, step.y, step.z));
            body->setWorldTransform(transform);
            if (body->getMotionState()) body->getMotionState()->setWorldTransform(transform);
        }
    }
    ApplyMoveLimit();
}

void Player::FireWeapons(float dt) {
    // Shot sets 2 and 3 fire their special weapon and gun only when their Zenk fire returns 0. Any
    // other set has no Zenk fire here.
    switch (m_shotSetKind) {
    case 2:
        if (FireZenk_Heavy(dt) == 0) {
            FireSpecial_Heavy(dt);
            FireGun_Heavy(dt);
        }
        break;
    case 3:
        if (FireZenk_Toska(dt) == 0) {
            FireSpecial_Toska(dt);
            FireGun_Toska(dt);
        }
        break;
    default:
        FireSpecial_Normal(dt);
        FireGun_Normal(dt);
        break;
    }
}

void Player::AddSpeedScore() {
    SceneRequests* game = g_pEnvironment2 ? g_pEnvironment2->gameManager : nullptr;
    if (!game) return;
    const int points = SpeedScore(GetSpeedRate());
    game->stageScore += points;
    game->totalScore += points;
}

// The frequency runs from 22050 at rate 0 to 66150 at rate 1, 44100 at 0.5, and the volume equals
// the rate.
void Player::UpdateEngineSound() {
    Quorvex::SoundUnit* sound = FindSoundUnit(L"wind_jet");
    if (!sound) return;
    const float rate = GetSpeedRate();
    sound->SetPosition(m_areaPos);
    sound->SetFrequency(22050 + static_cast<DWORD>(44100.0f * rate));
    sound->SetVolume(rate);
}

// ---- death ----

void Player::UpdateDeath(float dt) {
    // States: 0 ends Zenk, 1 plays a chain of small explosions, 2 plays the big one and hides the
    // machine, 3 and 4 wait and ask for the dead end, and 5 respawns. The overkill ratio is 1 when
    // life just reached 0 and lower for a heavier blow; 0.5 gives n of 15, about 1.5 seconds of
    // chain, and n is at least 1.
    const int n = static_cast<int>(std::max(30.0f * m_overkillRatio, 1.0f));
    switch (m_deathState) {
    case 0:
        m_deathCount = 0;
        EndZenkMode();
        m_deathState = 1;
        break;
    case 1:
        m_deathTimer += dt;
        // A frame longer than 0.1 seconds fires several explosions; the loop stops as soon as the
        // chain ends.
        while (m_deathTimer > 0.1f && m_deathState == 1) {
            m_deathTimer -= 0.1f;
            ++m_deathCount;
            const float rx = Quorvex::RandomFloat(), ry = Quorvex::RandomFloat(), rz = Quorvex::RandomFloat();
            const AreaPos at =
                m_areaPos.Translated(D3DXVECTOR3((rx - 0.5f) * 8.0f, (ry - 0.5f) * 6.0f, (rz - 0.5f) * 10.0f));
            if (EffectGenerator* effects = CurrentEffects()) effects->CreateExplosion(at, 3.0f, 48);
            // f is the cube of the chain's progress. With n of 30, the fifteenth step gives 0.125,
            // and speed and velocity are each multiplied by 0.875 on that step.
            const float ratio = static_cast<float>(m_deathCount) / n;
            const float f = Clamp(ratio * ratio * ratio, 0.0f, 1.0f);
            m_flight.velocity *= 1.0f - f;
            m_flight.speed *= 1.0f - f;
            if (m_deathCount >= n) {
                m_flight.velocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
                m_deathState = 2;
            }
        }
        break;
    case 2: {
        Effect_Explosion* explosion = nullptr;
        if (EffectGenerator* effects = CurrentEffects()) explosion = effects->CreateExplosion(m_areaPos, 40.0f, 16);
        LeaveRenderStage(this);
        for (AfterBurner* flame : m_attached) LeaveRenderStage(flame);
        if (PlaneRigidBody* body = GetRigidBody()) body->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
        // An exhausted explosion pool gives no explosion: its lifetime counts as 0.
        m_deathTimer = (explosion ? explosion->GetLife() : 0.0f) + 1.0f;
        m_deathState = 3;
        break;
    }
    case 3:
    case 4:
        // The dead end is requested once, when the timer first reaches 2.3 or less; with no
        // explosion the timer starts at 1.0, so the request comes on the first frame.
        if (m_deathState == 3 && m_deathTimer <= 2.3f) {
            if (g_pEnvironment2 && g_pEnvironment2->gameManager) g_pEnvironment2->gameManager->RequestDeadEnd();
            m_deathState = 4;
        }
        // The end test comes before the decrement, so state 5 follows the frame after the timer
        // reaches 0.
        if (m_deathTimer <= 0.0f) m_deathState = 5;
        m_deathTimer -= dt;
        break;
    case 5:
        m_deathCount = 0;
        m_deathTimer = 0.0f;
        m_deathState = 0;
        m_dead = false;
        // Respawn restores the machine through Reset and brings the machine and its flames back to
        // their stages.
        Reset();
        SyncRigidBody(1);
        JoinRenderStage(this, "SolidModel");
        SetGroupFlag(GroupPlayerSide, true);
        for (AfterBurner* flame : m_attached) JoinRenderStage(flame, "Sprite3D");
        break;
    default: m_deathState = 0; break;
    }
}

// ---- damage and the Zenk gauge ----

bool Player::CanCollide(Object3D* other) {
    // Solids and NoProjectileHit objects collide even during invulnerability. Enemy-side and
    // lockable objects collide only outside it, and anything else never does.
    if (!other) return false;
    if (other->CheckGroupFlag(GroupNoProjectileHit) || other->CheckGroupFlag(GroupSolid)) return true;
    if (m_invulnerableTime > 0.0f) return false;
    return other->CheckGroupFlag(GroupEnemySide) || other->CheckGroupFlag(GroupLockable);
}

void Player::OnCollision(Quorvex::Object* other) {
    // No damage is taken while invulnerable or once life is already at 0.
    if (!other || m_invulnerableTime > 0.0f || m_life <= 0.0f) return;
    const float rate = GetSpeedRate();
    if (other->CheckGroupFlag(GroupEnemySide) && other->CheckGroupFlag(GroupProjectile)) {
        // Only Bullet types deal damage; any other enemy projectile is ignored here.
        if (auto* bullet = dynamic_cast<Bullet*>(other)) {
            const float factor = g_pEnvironment2 ? g_pEnvironment2->damageFactor : 1.0f;
            m_life -= ProjectileDamage(bullet->GetAttackPower(), rate, IsZenkActive(), factor);
            m_invulnerableTime = kInvulnerableAfterHit;
            if (FlashManager* flash = g_pEnvironment2 ? g_pEnvironment2->flashManager : nullptr)
                flash->StartFlash(D3DXVECTOR4(1, 0, 0, 0), D3DXVECTOR4(10, 5, 5, 1), D3DXVECTOR4(1, 0, 0, 0), 0.125f,
                                  0.25f, 100.0f);
        }
    }
    if (other->CheckGroupFlag(GroupSolid) && !other->CheckGroupFlag(GroupNoProjectileHit)) {
        // Only a ground piece has a contact factor; any other solid counts 1.
        auto* ground = dynamic_cast<Ground_Base*>(other);
        // k runs from 0.2 at rate 0 to 1 at rate 1, times the ground factor. At a rate of 0.5 on a
        // factor-1 solid, k is 0.6: 30 damage, 1.2 seconds of invulnerability and an explosion of
        // size 18. A projectile and a solid in the same call both deal damage.
        const float k = (0.8f * rate + 0.2f) * (ground ? ground->GetContactDamageFactor() : 1.0f);
        m_life -= 50.0f * k;
        m_invulnerableTime = 2.0f * k;
        if (EffectGenerator* effects = CurrentEffects())
            effects->CreateExplosion(m_areaPos, std::max(30.0f * k, 1.0f), 0);
    }
    if (m_life <= 0.0f) {
        m_dead = true;
        const float maxLife = m_gauge2 > 0.0f ? m_gauge2 : 1.0f;
        // A life of -20 against a maximum of 100 gives a ratio of 0.8, so the death chain has 24
        // explosions.
        m_overkillRatio = 1.0f - Clamp(-m_life / maxLife, 0.0f, 1.0f);
        m_life = 0.0f;
    }
}

void Player::OnShotHit(Object3D* projectile) {
    // A projectile that is not a Bullet gives no charge.
    auto* bullet = dynamic_cast<Bullet*>(projectile);
    if (!bullet) return;
    AddZenkGauge(ShotHitCharge(bullet->GetTypeName(), GetSpeedRate(), IsZenkActive()));
}

void Player::AddZenkGauge(float value) { m_zenkGauge = Clamp(m_zenkGauge + value, 0.0f, 1.0f); }

float Player::GetLifeValue() const { return m_life; }

// m_gauge2 serves as maximum life.
float Player::GetMaxLife() const { return m_gauge2; }

void Player::UpdateZenkMode(float dt) {
    // Zenk needs accel, brake and special held together; letting go of any one of them ends it.
    const bool held = CommandOn(Cmd::kAccel) && CommandOn(Cmd::kBrake) && CommandOn(Cmd::kSpecialWeapon);
    if (!IsZenkActive()) {
        if (held) StartZenkMode();
        return;
    }
    if (!held || m_zenkGauge <= 0.0f) {
        EndZenkMode();
        return;
    }
    // s falls from 1 at elapsed 0 to 0.7 from 0.25 seconds on. The physics step rate rises by the
    // factor 1/s, up to about 1.43 times.
    const float e = std::min(m_zenk.elapsed, 0.25f);
    const float s = 1.0f - e * 4.0f * 0.3f;
    if (Quorvex::g_pEnvironment)
        Quorvex::g_pEnvironment->SetPhysicsStepRate(Quorvex::g_pEnvironment->GetDoubleFpsMax() / s);
    // The drain is scaled by 1/s, so at s 0.7, with a drain of 0.2 and a dt of 1/60, the gauge
    // loses about 0.0048 per frame.
    m_zenkGauge = std::max(m_zenkGauge - (dt / s) * m_zenk.drain, 0.0f);
    // Game time slows to 70 % over the first quarter second; the screen
    // effect deepens to 0.4 over the same ramp measured in slowed time.
    if (IActionScene* scene = CurrentActionScene()) {
        scene->SetTimeScale(s);
        const float ramp = 0.25f / s;
        scene->SetScreenEffectIntensity(1.0f - 0.6f * std::min(m_zenk.elapsed, ramp) / ramp);
    }
    // Elapsed grows after use, so the first active frame sees 0.
    m_zenk.elapsed += dt;
}

void Player::StartZenkMode() {
    // Zenk starts only with a full gauge and costs startCost. Elapsed becomes 0 only after the
    // marker, mode, background and sound have switched.
    if (IsZenkActive() || m_zenkGauge < 1.0f) return;
    m_zenk.elapsed = -1.0f;
    m_zenk.spare = 0.0f;
    m_zenkGauge -= m_zenk.startCost;
    if (m_lockonMarker) m_lockonMarker->SetState(LockonMarker::StateZenk);
    m_mode = PlayerModeZenk;
    if (m_spellBg) m_spellBg->SetState(2);
    if (Quorvex::SoundUnit* sound = FindSoundUnit(L"zenkstart")) sound->Play(Quorvex::SoundUnit::PLAY_REWIND);
    m_zenk.elapsed = 0.0f;
}

void Player::EndZenkMode() {
    // Nothing happens when Zenk is not active. Otherwise every change made on entry is undone, and
    // the physics step rate is recomputed.
    if (!IsZenkActive()) return;
    m_zenk.elapsed = -1.0f;
    m_zenk.spare = 0.0f;
    if (IActionScene* scene = CurrentActionScene()) {
        scene->SetTimeScale(1.0f);
        scene->SetScreenEffectIntensity(1.0f);
        if (scene->IsSecondaryEffectOn()) scene->SetSecondaryEffect(false);
    }
    if (m_lockonMarker) m_lockonMarker->SetState(LockonMarker::StateNormal);
    m_mode = PlayerModeNormal;
    if (m_spellBg) m_spellBg->SetState(1);
    if (Quorvex::SoundUnit* sound = FindSoundUnit(L"zenkstart")) sound->Stop();
    if (Quorvex::g_pEnvironment) Quorvex::g_pEnvironment->UpdatePhysicsStepRate();
}

// ---- bank animation ----

void Player::SetBankAnimation(int state) {
    // Right steering enters state 2, which settles into 3, and release passes through 4 back to 1.
    // Left steering works the same way with 5, 6 and 7.
    m_bankState = state;
    // Every change starts the fade, with or without a track to show it: the
    // state moves on when the fade ends, so a machine without a controller or
    // set must not stay in an entering or leaving state.
    m_blendWeight = 0.0f;
    m_animPosition = 0.0;
    if (!m_animation) return;
    const bool toska = m_characterType == 3;
    const char* name;
    switch (state) {
    case 2:
    case 4: name = toska ? "AnimationSet_toska5lj" : "AnimationSet_velrin_rj"; break;
    case 3: name = toska ? "AnimationSet_toska5l2j" : "AnimationSet_velrin_r2j"; break;
    case 5:
    case 7: name = toska ? "AnimationSet_toska5rj" : "AnimationSet_velrin_lj"; break;
    case 6: name = toska ? "AnimationSet_toska5r2j" : "AnimationSet_velrin_l2j"; break;
    default: name = toska ? "AnimationSet_toska5nj" : "AnimationSet_velrin_nj"; break;
    }
    ID3DXAnimationSet* set = nullptr;
    if (FAILED(m_animation->GetAnimationSetByName(name, &set)) || !set) return;
    // The new set goes on a fresh track and fades in over the current one.
    const int tracks = static_cast<int>(m_animation->GetMaxNumTracks());
    // With two tracks the sets alternate between tracks 0 and 1; with one track the same track is
    // reused.
    const int fresh = tracks > 1 ? (m_track + 1) % 2 : 0;
    // A track left enabled by an interrupted fade is switched off before its slot is reused.
    if (tracks > 1 && m_previousTrack >= 0 && m_previousTrack != m_track)
        m_animation->SetTrackEnable(m_previousTrack, FALSE);
    m_previousTrack = m_track;
    m_track = fresh;
    m_animation->SetTrackAnimationSet(m_track, set);
    m_animation->SetTrackEnable(m_track, TRUE);
    m_animation->SetTrackPosition(m_track, 0.0);
    m_animation->SetTrackSpeed(m_track, 1.0f);
    // The reference returned by the lookup is released once the set is attached to the track.
    set->Release();
    // A set starts at weight 0 when it fades in over a previous track, and at full weight
    // otherwise.
    m_animation->SetTrackWeight(m_track, IsCrossFading() ? 0.0f : 1.0f);
}

bool Player::IsCrossFading() const { return m_previousTrack >= 0 && m_previousTrack != m_track; }

void Player::UpdateBankAnimation(float dt) {
    const bool right = CommandOn(Cmd::kReticleRight);
    const bool left = CommandOn(Cmd::kReticleLeft);
    const int s = m_bankState;
    if (right) {
        // Right wins when both directions are held. A state already turning that way is left
        // alone, as is the state leaving a turn the other way.
        if (s != 2 && s != 3 && s != 7) SetBankAnimation(2);
    } else if (left) {
        if (s != 5 && s != 6 && s != 4) SetBankAnimation(5);
    } else if (s == 2 || s == 3) {
        SetBankAnimation(4);
    } else if (s == 5 || s == 6) {
        SetBankAnimation(7);
    }

    // The rate is 0.3 in neutral and 2 otherwise, so a fade takes 0.5 seconds, or about 3.3
    // seconds into neutral. The animation position advances at the same rate.
    const float rate = m_bankState == 1 ? 0.3f : 2.0f;
    m_animPosition += rate * dt;
    if (m_animation) m_animation->SetTrackPosition(m_track, m_animPosition);
    if (m_blendWeight < 0.0f) return;
    m_blendWeight += rate * dt;
    // During the fade the weights are w on the new track and 1 - w on the old one.
    if (m_blendWeight <= 1.0f) {
        if (m_animation && IsCrossFading()) {
            m_animation->SetTrackWeight(m_track, m_blendWeight);
            m_animation->SetTrackWeight(m_previousTrack, 1.0f - m_blendWeight);
        }
        return;
    }
    if (m_animation) {
        m_animation->SetTrackWeight(m_track, 1.0f);
        if (IsCrossFading()) m_animation->SetTrackEnable(m_previousTrack, FALSE);
    }
    m_blendWeight = -1.0f;
    m_previousTrack = -1;
    // A finished fade moves the state on: 2 to 3, 5 to 6, and 4 or 7 to 1. States 3, 6 and 1 hold.
    switch (m_bankState) {
    case 2: SetBankAnimation(3); break;
    case 5: SetBankAnimation(6); break;
    case 4:
    case 7: SetBankAnimation(1); break;
    default: break;
    }
}

// ---- drawing ----

void Player::Render(Quorvex::CalcVertexSet* list) {
    // The flames follow the machine; their own Render runs in the same pass.
    const float level = GetSpeedRate();
    const D3DXVECTOR3 world = m_areaPos.ToWorld();
    // The flames use the same speed tilt as Draw, so they stay on the machine; each flame's index
    // selects its slot.
    const D3DXQUATERNION parent = AfterBurner::MachineRotation(level, m_orientation);
    for (size_t i = 0; i < m_attached.size(); ++i)
        m_attached[i]->PlaceOnMachine(static_cast<int>(i), level, world, parent);
    if (m_pilotMesh.GetMesh()) Quorvex::PushDrawObject(list, this);
}

void Player::Draw() {
    // Advancing by 0 seconds applies the track positions set in UpdateBankAnimation to the frames.
    if (m_animation) m_animation->AdvanceTime(0.0, nullptr);
    // Blinks while invulnerable.
    if (m_invulnerableTime > 0.0f && (m_invulnerableFrames % 2) != 0) return;
    // The Toska model is drawn at 0.7 scale.
    const float scale = m_characterType == 3 ? 0.7f : 1.0f;
    Quorvex::DrawMeshInfo(m_pilotMesh,
                          AfterBurner::MachineMatrix(GetSpeedRate(), scale, m_orientation, m_areaPos.ToWorld()));
}

// The Player converts implicitly to its COM-style base.
IUnknown* CountedOf(Player* player) { return player; }

// The Player also converts to its scene-object base.
Object3D* ObjectOf(Player* player) { return player; }
