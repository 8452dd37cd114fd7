/*
 * Enemy fire patterns. Start resets an AttackParam and calls its virtual SetDefault. Update then
 * calls Fire once a frame while enabled. Volley-family Fire gates on range, counts rest and volley
 * timers, and calls FireVolley (or FireFans), which builds ShotSpawnParam records. Every shot
 * reaches LaunchEnemyShot, which takes it from the owner generator's PoolRazer pool. Each pattern
 * keeps aim, aimFlags, volleyCount and its timers between frames, and sizes its volleys from the
 * owner level clamped to [0, 1].
 */
#include "game/enemy/AttackParam.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Utility.h"
#include "game/enemy/EnemyEx.h"
#include "game/enemy/EnemyGenerator_Derive.h"
#include "game/player/weapons/Bullet.h"

namespace {

constexpr float kConeAngle = 1.9198623f;  // 110 degrees
constexpr float kViewAngle = 1.7453294f;  // 100 degrees
// Speed factor of the single-line shots.
constexpr float kLineSpeed = 1.2f;
// Half of the 2 degrees between the two shots of an odd Line volley.
constexpr float kLineHalfGap = 0.03490659f * 0.5f;

// Quaternion products do not commute, so swapping aim and turn gives a different direction.
D3DXQUATERNION Turned(const D3DXQUATERNION& aim, const D3DXQUATERNION& turn) {
    D3DXQUATERNION q;
    D3DXQuaternionMultiply(&q, &aim, &turn);
    return q;
}

// (r - 0.5) with a fresh draw.
float Jitter() { return Quorvex::RandomFloat() - 0.5f; }

// The ways of a fan: chosen by level at the first volley and kept, then made
// even or odd by the way mode. step is the angle between neighbours.
int FanWays(int32_t& ways, int wayMode, float spread, float l, float& step) {
    // A negative ways is the "not chosen yet" mark: the first volley stores int(3l+4), 4 at level
    // 0 up to 7 at level 1, and every later volley keeps it even if the level changes.
    if (ways < 0) ways = static_cast<int>(3.0f * l + 4.0f);
    int n = ways;
    // Mode 1 rounds down to even (7 gives 6), mode 2 to odd (6 gives 7, 7 stays 7); any other mode
    // uses ways as stored.
    if (wayMode == 1) n = 2 * (ways / 2);
    if (wayMode == 2) n = 2 * (ways / 2) + 1;
    // With the 10-degree default spread and n = 5, neighbours are 2.5 degrees apart; a fan of 0 or
    // 1 way gets step 0 instead of a division by zero.
    step = n > 1 ? spread / static_cast<float>(n - 1) : 0.0f;
    return n;
}

// Owner z 500 and target z 350 give -150, so the target counts as far behind; 450 (-50) does not.
bool TargetFarBehind(const EnemyEx* owner) {
    return owner->GetTargetPosition().z - owner->GetWorldPosition().z < -100.0f;
}

// CheckAttackRange reports 0 when the target lies in the distance band and both angle limits.
bool InVolleyRange(const EnemyEx* owner, float minDist, float maxDist) {
    return EnemyEx::CheckAttackRange(owner->GetTargetPosition(), owner->GetOrientation(), owner->GetWorldPosition(),
                                     minDist, maxDist, kConeAngle, kViewAngle) == 0;
}

// The result of LaunchEnemyShot is dropped, so a shot the pool cannot give is silently lost.
void FireOne(EnemyEx* owner, const D3DXQUATERNION& orientation, float level, float speed, int colour) {
    ShotSpawnParam record({.owner = owner,
                           .orientation = orientation,
                           .velocity = owner->GetTargetVelocity(),
                           .level = level,
                           .position = owner->GetAreaPos(),
                           .speed = speed,
                           .manager = owner->GetManager()});
    LaunchEnemyShot(owner, record, colour);
}

}  // namespace

// ---------------------------------------------------------------------------
// Launch records

bool LaunchEnemyShot(EnemyEx* owner, ShotSpawnParam& record, int colour) {
    // No owner, no generator or no pool all end in false with nothing launched.
    Quorvex::FactoryAdapter* pool =
        owner && owner->generator ? owner->generator->GetPool(EnemyGenerator_Derive::PoolRazer) : nullptr;
    if (!pool) return false;
    Quorvex::IFactoryProduct* shot = pool->AcquireProduct(&record);
    if (!shot) return false;
    // Colour -1 keeps the shot's own atlas cell, and shots that are not IAtlasColoredShot are
    // never recoloured.
    if (colour >= 0)
        if (auto* coloured = dynamic_cast<IAtlasColoredShot*>(shot))
            SetBulletAtlasCell(coloured->GetAtlasSprite(), colour);
    // This releases only the reference that AcquireProduct gave this function.
    shot->Release();
    return true;
}

void FireFan(float step, bool side, ShotSpawnParam& record, int n, const D3DXQUATERNION& baseAim, int colour) {
    // k starts at -(n/2): n = 5 gives -2..2, symmetric about the aim, while n = 4 gives -2..1, one
    // extra way on the negative side.
    for (int i = 0, k = -(n / 2); i < n; ++i, ++k) {
        const float a = k * step;
        // Each way turns both yaw and pitch by a, so the fan lies on a diagonal; side mirrors the
        // pitch. record.orientation is overwritten, so the caller's record ends with the last way.
        record.orientation = Turned(baseAim, Quorvex::YawPitchRollQuaternion(a, side ? -a : a, 0.0f));
        LaunchEnemyShot(static_cast<EnemyEx*>(record.owner), record, colour);
    }
}

// ---------------------------------------------------------------------------
// AttackParam

AttackParam::AttackParam(EnemyEx* owner_) : owner(owner_) {}

AttackParam::~AttackParam() = default;

// The level is cached unclamped; SetDefault runs before started is set, so a derived default sees
// started unchanged.
void AttackParam::Start() {
    elapsed = 0.0f;
    finished = 0;
    enabled = 1;
    level = owner ? owner->level : 0.0f;
    SetDefault();
    started = 1;
}

void AttackParam::Finish() {
    finished = 1;
    OnFinish();
}

// Fire sees the elapsed time as it was before this frame's dt is added.
void AttackParam::Update(float dt) {
    if (!enabled) return;
    Fire(dt);
    elapsed += dt;
}

float AttackParam::OwnerLevel() const { return std::clamp(owner ? owner->level : 0.0f, 0.0f, 1.0f); }

// ---------------------------------------------------------------------------
// The volley family

void AttackParam_Volley::SetDefault() {
    // The default aim is turned half a turn about the vertical axis. It is kept until TakeAim
    // runs, which happens only when variant is set.
    D3DXQuaternionRotationYawPitchRoll(&aim, D3DX_PI, 0.0f, 0.0f);
    volleyTimer = 0.0f;
    volleyCount = 0;
    aimFlags = 0;
    restTimer = 0.0f;
    variant = 0;
}

bool AttackParam_Volley::InRange(float l) const {
    // Level 0 gives a band of 350 to 2000, level 1 a band of 200 to 2500.
    const float i = 1.0f - l;
    return InVolleyRange(owner, 200.0f + 150.0f * i, 2500.0f - 500.0f * i);
}

void AttackParam_Volley::TakeAim(float dt) {
    // Leads the target by one frame of its velocity.
    const D3DXVECTOR3 ahead = owner->GetTargetPosition() + owner->GetTargetVelocity() * dt;
    const D3DXVECTOR3 angles = MakeAimAngles(owner->GetWorldPosition(), ahead);
    aim = Quorvex::YawPitchRollQuaternion(angles.y, angles.x, 0.0f);
    // Only the first aim of a burst may set PitchSide at random; it never clears it, so the side
    // flipped at the burst's end can stay set.
    if (!(aimFlags & BurstUnderWay)) {
        aimFlags |= BurstUnderWay;
        if (Quorvex::RandomInt() & 1) aimFlags |= PitchSide;
    }
}

void AttackParam_Volley::Fire(float dt) {
    if (!owner || !owner->GetTarget()) return;
    const float l = OwnerLevel();
    // Out of range or cone: no timer moves.
    if (!InRange(l)) return;
    // Rest is evaluated every frame but stored only when a burst ends.
    const float rest = Rest(l);
    if (restTimer > 0.0f) {
        restTimer -= dt;
        return;
    }
    if (volleyTimer <= 0.0f) {
        const float interval = Interval(l);
        // The loop catches up: a dt longer than the interval fires several volleys in one frame.
        while (volleyTimer <= 0.0f) {
            const int limit = VolleyLimit();
            // A positive VolleyLimit ignores bursts and rests, and fires until that total is
            // reached.
            if (limit > 0 || volleyCount < VolleysPerBurst(l)) {
                FireVolley(l, dt);
                ++volleyCount;
                volleyTimer += interval;
                if (limit > 0 && volleyCount >= limit) {
                    Finish();
                    break;
                }
                // A pattern set to no interval fires one volley a frame.
                if (interval <= 0.0f) break;
            } else {
                // The burst is done: rest, and the next burst starts in a
                // later frame (a burst of no volleys would spin here).
                aimFlags &= ~BurstUnderWay;
                // Without variant, flipping PitchSide makes consecutive bursts sweep to alternate
                // sides. A VolleysPerBurst of 0 lands here at once, so such a pattern only rests.
                restTimer = rest;
                volleyCount = 0;
                aimFlags ^= PitchSide;
                break;
            }
        }
    }
    volleyTimer -= dt;
}

// Fans

void AttackParam_Fan::SetDefault() {
    AttackParam_Volley::SetDefault();
    wayMode = 0;
    spread = 0.17453294f;
    // -1 makes FanWays choose the way count from the level at the first volley.
    ways = -1;
    shotsPerWay = 1;
    speedStep = 0.0f;
    volleyLimit = -1;
}

void AttackParam_Fan::FireFans(float l, float dt, float sweep, float speed, int colour) {
    float step = 0.0f;
    const int n = FanWays(ways, wayMode, spread, l, step);
    if (variant) TakeAim(dt);
    const bool side = (aimFlags & PitchSide) != 0;
    // Mirrors the sweep so it runs to the same side as the pitch of the fan.
    if (side) sweep = -sweep;
    const D3DXQUATERNION volleyAim =
        sweep == 0.0f ? aim : Turned(aim, Quorvex::YawPitchRollQuaternion(sweep, 0.0f, 0.0f));
    // Each layer repeats the whole fan at speed + s * speedStep.
    for (int s = 0; s < shotsPerWay; ++s) {
        ShotSpawnParam record({.owner = owner,
                               .orientation = volleyAim,
                               .velocity = owner->GetTargetVelocity(),
                               .level = l,
                               .position = owner->GetAreaPos(),
                               .speed = speed + s * speedStep,
                               .manager = owner->GetManager()});
        FireFan(step, side, record, n, volleyAim, colour);
    }
}

// nWay

void AttackParam_nWay::SetDefault() {
    AttackParam_Fan::SetDefault();
    speed = 1.0f;
    colour = 1;
}

// Rest runs from 1.5 at level 0 down to 0.25 at level 1, scaled by restScale; volleys per burst
// run from 1 to 4.
float AttackParam_nWay::Rest(float l) const { return (1.5f - 1.25f * l) * restScale; }

int AttackParam_nWay::VolleysPerBurst(float l) const { return 1 + static_cast<int>(3.0f * l); }

// nWayThrow

// The volleys of a burst sweep 45 degrees.
void AttackParam_nWayThrow::FireVolley(float l, float dt) {
    // volleyCount 0 aims at -22.5 degrees, and each later volley adds 7.5 degrees, so the seventh
    // (count 6) reaches +22.5. No recolouring is applied.
    FireFans(l, dt, volleyCount * (D3DX_PI / 4.0f) / 6.0f - D3DX_PI / 8.0f, 1.0f, -1);
}

// Line

bool AttackParam_Line::InRange(float l) const {
    const float i = 1.0f - l;
    return InVolleyRange(owner, 150.0f + 200.0f * i, 2500.0f - 500.0f * i);
}

float AttackParam_Line::Rest(float l) const { return (3.0f - l) * restScale; }

int AttackParam_Line::VolleysPerBurst(float l) const { return 3 + static_cast<int>(4.0f * l); }

void AttackParam_Line::FireVolley(float l, float dt) {
    if (variant) TakeAim(dt);
    // volleyCount is not yet incremented here, so a burst opens with one straight shot and then
    // alternates with a pair spread 1 degree each side.
    if (volleyCount % 2 == 0) {
        FireOne(owner, aim, l, kLineSpeed, 1);
    } else {
        FireOne(owner, Turned(aim, Quorvex::YawPitchRollQuaternion(-kLineHalfGap, 0.0f, 0.0f)), l, kLineSpeed, 1);
        FireOne(owner, Turned(aim, Quorvex::YawPitchRollQuaternion(kLineHalfGap, 0.0f, 0.0f)), l, kLineSpeed, 1);
    }
}

// Single

bool AttackParam_Single::InRange(float) const { return TargetFarBehind(owner); }

float AttackParam_Single::Rest(float l) const { return (1.25f - 0.5f * l) * restScale; }

// Below level 0.4 this is 0, so unless VolleyLimit is positive the pattern only ever rests; level
// 1 gives 2 volleys.
int AttackParam_Single::VolleysPerBurst(float l) const { return static_cast<int>(2.5f * l); }

// ShotGun

void AttackParam_ShotGun::SetDefault() {
    AttackParam_Volley::SetDefault();
    spread = 0.17453294f;
    speed = 1.0f;
    pellets = -1;
    layers = 3;
    speedStep = 0.2f;
    volleyLimit = -1;
    colour = 7;
    intervalScale = 1.0f;
}

float AttackParam_ShotGun::Rest(float l) const { return (1.5f - 1.25f * l) * restScale; }

float AttackParam_ShotGun::Interval(float l) const { return (2.5f - 0.5f * l) * intervalScale; }

int AttackParam_ShotGun::VolleysPerBurst(float l) const { return 1 + static_cast<int>(3.0f * l); }

void AttackParam_ShotGun::FireVolley(float l, float dt) {
    // Fixed at the first volley like ways: 4 pellets at level 0, 7 at level 1.
    if (pellets < 0) pellets = static_cast<int>(3.0f * l + 4.0f);
    if (variant) TakeAim(dt);
    // Level 1 fires 3 layers of 7 pellets, 21 shots a volley, at speeds 1.0, 1.2 and 1.4.
    for (int j = 0; j < layers; ++j)
        for (int p = 0; p < pellets; ++p) {
            // Jitter lies in [-0.5, 0.5), so each pellet strays up to half the spread, 5 degrees
            // by default, in yaw and pitch.
            const float yaw = Jitter() * spread;
            const float pitch = Jitter() * spread;
            FireOne(owner, Turned(aim, Quorvex::YawPitchRollQuaternion(yaw, pitch, 0.0f)), l, speed + j * speedStep,
                    colour);
        }
}

// ---------------------------------------------------------------------------
// Circle

void AttackParam_Circle::SetDefault() {
    D3DXQuaternionRotationYawPitchRoll(&aim, D3DX_PI, 0.0f, 0.0f);
    volleyTimer = 0.0f;
    variant = 0;
    speed = 1.0f;
    ringRadius = 0.05f;
    volleyCount = 0;
    restTimer = 0.0f;
}

void AttackParam_Circle::Fire(float dt) {
    if (!owner || !owner->GetTarget()) return;
    const float l = OwnerLevel();
    const float i = 1.0f - l;
    if (!InVolleyRange(owner, 150.0f + 200.0f * i, 2500.0f - 500.0f * i)) return;
    if (restTimer > 0.0f) {
        restTimer -= dt;
        return;
    }
    // The clamp in OwnerLevel keeps the interval between 0.25 and 1.0, so the catch-up loop below
    // always ends. Rest runs from 4 down to 1 second.
    const float interval = 0.75f * i + 0.25f;
    const int volleysPerBurst = 3 + static_cast<int>(4.0f * l);
    while (volleyTimer <= 0.0f) {
        // Unlike the volley family, the burst end is checked before firing, in the same pass.
        if (volleyCount >= volleysPerBurst) {
            restTimer = 3.0f * i + 1.0f;
            volleyCount = 0;
            break;
        }
        if (variant) {
            const D3DXVECTOR3 ahead = owner->GetTargetPosition() + owner->GetTargetVelocity() * dt;
            const D3DXVECTOR3 angles = MakeAimAngles(owner->GetWorldPosition(), ahead);
            aim = Quorvex::YawPitchRollQuaternion(angles.y, angles.x, 0.0f);
        }
        // Eight directions 45 degrees apart on a circle of radius ringRadius at unit depth. The
        // default 0.05 opens the ring about 2.9 degrees from the aim. They are rotated by aim and
        // turned back into yaw and pitch.
        for (int j = 0; j < 8; ++j) {
            const float a = j * 2.0f * D3DX_PI / 8.0f;
            const D3DXVECTOR3 dir = Quorvex::RotateByQuaternion(
                D3DXVECTOR3(ringRadius * std::sin(a), ringRadius * std::cos(a), 1.0f), aim);
            const D3DXVECTOR3 angles = MakeAimAngles(D3DXVECTOR3(0.0f, 0.0f, 0.0f), dir);
            FireOne(owner, Quorvex::YawPitchRollQuaternion(angles.y, angles.x, 0.0f), l, speed, -1);
        }
        ++volleyCount;
        volleyTimer += interval;
    }
    volleyTimer -= dt;
}

// ---------------------------------------------------------------------------
// OneShot

void AttackParam_OneShot::SetDefault() {
    D3DXQuaternionRotationYawPitchRoll(&aim, D3DX_PI, 0.0f, 0.0f);
    volleyTimer = 0.0f;
}

void AttackParam_OneShot::Fire(float dt) {
    if (!owner || !owner->GetTarget()) return;
    if (!TargetFarBehind(owner)) return;
    const float l = OwnerLevel();
    if (volleyTimer <= 0.0f) {
        FireOne(owner, aim, l, kLineSpeed, 1);
        // The aim never moves from its default. The gap between shots is 5 seconds at level 0 and
        // 2 at level 1.
        volleyTimer += (1.0f - l) * 3.0f + 2.0f;
    }
    volleyTimer -= dt;
}
