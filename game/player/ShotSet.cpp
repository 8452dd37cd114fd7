/*
 * Implements the three weapon sets and the Player methods that choose and fire them.
 * ShotSet_Common holds a set's kind, its gun pool, a missile stock with a timed reload, and its
 * cooldowns. ValuesOf gives the constants for kind 2 (Heavy), kind 3 (Toska) and every other kind
 * (Normal). SelectShotSet rebuilds the set and the zenk costs. FireSpecial runs PrepareSpecial,
 * takes a locked marker if one exists, launches a missile, nuke or amulet, and hands the count to
 * AfterSpecial. The gun goes through PrepareGun (cooldown and heat), GunAim (reticle ray plus
 * spread) and LaunchGun into the pool.
 */
#include "game/player/ShotSet.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/devices/SoundUnit.h"
#include "engine/core/Environment.h"
#include "engine/core/Utility.h"
#include "game/player/Gun.h"
#include "game/player/GunFactory.h"
#include "game/player/PlayerResources.h"
#include "game/player/weapons/Amulet.h"
#include "game/player/weapons/Bullet_Nuke.h"
#include "game/player/weapons/LockonMarker.h"
#include "game/player/weapons/MarkerGenerator.h"
#include "game/player/weapons/Missile.h"
#include "game/state/Environment2.h"
#include "game/state/InputCommands.h"
#include "game/world/Character.h"

using Quorvex::AreaPos;

namespace {

// The smallest frame time the Heavy drain divides by: a zero step still
// empties the gauge in the first held frame instead of giving infinity.
constexpr float kMinFrameTime = 1.0e-4f;

// Every set made by SelectShotSet derives from ShotSet_Common, which makes the static cast valid.
// An empty pointer yields null, and every caller checks for it.
ShotSet_Common* Common(const std::unique_ptr<Player::ShotSet>& set) {
    return static_cast<ShotSet_Common*>(set.get());
}

}  // namespace

const ShotSet_Common::Values& ShotSet_Common::ValuesOf(int kind) {
    static const Values kNormal{45.0f, 99, 0.7f, 0.1f, 0.01f, 0.02f, L"val2", 0.25f, 0.1f};
    static const Values kHeavy{15.0f, 19, 1.0f, 0.5f, 0.5f, 0.04f, L"valheavy", -1.0f, 0.0f};
    static const Values kToska{199.0f, 199, 0.3f, 0.5f, 0.5f, 0.04f, L"valheavy", 0.25f, 0.1f};
    // Any kind other than 2 or 3, including 0 and 1, gets the Normal values.
    return kind == 2 ? kHeavy : (kind == 3 ? kToska : kNormal);
}

// The failure message names the factory that was chosen. The generic GunFactory keeps the default
// message.
ShotSet_Common::ShotSet_Common(Player* player, int setKind) : kind(setKind) {
    const wchar_t* failure = L"GunFactory intialize failed.";
    if (kind == 2) {
        gunPool = new GunHeavyFactory(player->GetManager(), player->GetAreaManager(), player->GetAreaPos(), player);
        failure = L"GunHeavyFactory intialize failed.";
    } else if (kind == 3) {
        gunPool = new GunNeedleFactory(player->GetManager(), player->GetAreaManager(), player->GetAreaPos(), player);
        failure = L"GunNeedleFactory intialize failed.";
    } else {
        gunPool = new GunFactory(player->GetManager(), player->GetAreaManager(), player->GetAreaPos(), player);
    }
    gunPool->AddRef();
    // On failure the pool is removed and its reference dropped before throwing. The destructor
    // will not run, so the constructor leaves nothing behind.
    if (gunPool->Initialize(0) < 0) {
        gunPool->RequestRemove(true);
        gunPool->Release();
        gunPool = nullptr;
        throw failure;
    }
}

ShotSet_Common::~ShotSet_Common() {
    if (gunPool) {
        // Bullets still flying outlive the set: they must not report hits to
        // a machine that may be gone.
        gunPool->ForEachInUse([](Quorvex::IFactoryProduct* product) {
            if (auto* bullet = dynamic_cast<Bullet*>(product)) bullet->SetOwner(nullptr);
        });
        gunPool->ForgetOwner();
        // The pool is removed and released here, but the bullets in flight keep flying with no
        // owner.
        gunPool->RequestRemove(true);
        gunPool->Release();
    }
}

// Refills the stock to the kind's starting value and zeroes every clock, the muzzle and the needle
// phase.
void ShotSet_Common::Reset() {
    const Values& v = GetValues();
    stock = v.stock;
    maximum = v.maximum;
    reloadInterval = v.reloadInterval;
    reloadClock = 0.0f;
    gunCooldown = 0.0f;
    specialCooldown = 0.0f;
    muzzleIndex = 0;
    needlePhase = 0;
    noFreeShot = false;
}

// Tops up the stock without exceeding the maximum. For example, stock 98.5 plus 2 with maximum 99
// gives 99.
void ShotSet_Common::AddMissile(float value) { stock = std::min(stock + value, static_cast<float>(maximum)); }

// A stock below the maximum with the clock at 0 gains one round in the very next call. The clock
// then counts down one interval per round. A large dt can add several rounds in one call. For
// example, with interval 0.5 and dt 1.2 starting at 0: the clock goes to -1.2, then +1 round to
// -0.7, +1 to -0.2, +1 to 0.3. Reaching the maximum zeroes the clock, and an interval of 0 or less
// turns reload off.
void ShotSet_Common::Reload(float dt) {
    if (reloadInterval <= 0.0f) return;
    if (stock >= static_cast<float>(maximum)) {
        reloadClock = 0.0f;
        return;
    }
    reloadClock -= dt;
    while (reloadClock < 0.0f) {
        stock += 1.0f;
        if (stock < static_cast<float>(maximum)) {
            reloadClock += reloadInterval;
        } else {
            reloadClock = 0.0f;
            break;
        }
    }
}

// ---- Player: choosing and firing the set ----

void Player::SelectShotSet(int kind) {
    // The same kind with a set already present is a no-op. Any other call builds a fresh set.
    if (kind == m_shotSetKind && m_shotSet) return;
    m_shotSetKind = kind;
    // The old set is destroyed first, so its pool is removed and its bullets are detached before
    // the new pool is made.
    m_shotSet.reset();
    if (kind == 2)
        m_shotSet = std::make_unique<ShotSet_Heavy>(this);
    else if (kind == 3)
        m_shotSet = std::make_unique<ShotSet_Toska>(this);
    else
        m_shotSet = std::make_unique<ShotSet_Normal>(this);
    const ShotSet_Common::Values& v = ShotSet_Common::ValuesOf(kind);
    // A negative drain in the kind's values means the drain is scaled by frame time. For example,
    // a 1/60 s step gives a drain of about 600, and a zero step is clamped to kMinFrameTime.
    if (v.zenkDrain < 0.0f)
        m_zenk.drain = 10.0f / std::max(GetFrameTimeStep(), kMinFrameTime);
    else
        m_zenk.drain = v.zenkDrain;
    m_zenk.startCost = v.zenkCost;
    ApplyLockAmount();
}

void Player::ApplyLockAmount() {
    // Heavy and Toska lock 200, and every other kind locks 100.
    if (m_lockonMarker) m_lockonMarker->LockAmount = m_shotSetKind == 2 || m_shotSetKind == 3 ? 200.0f : 100.0f;
}

// The reload and the cooldown tick on every call, even when the mode or the input then refuses the
// shot. Normal mode fires on a press.
bool Player::PrepareSpecial(float dt, bool allowZenk) {
    ShotSet_Common* set = Common(m_shotSet);
    if (!set) return false;
    set->Reload(dt);
    set->specialCooldown = std::max(set->specialCooldown - dt, 0.0f);
    if (set->specialCooldown > 0.0f || set->stock <= 0.0f) return false;
    const bool zenk = m_mode == PlayerModeZenk;
    if (m_mode != PlayerModeNormal && !(allowZenk && zenk)) return false;
    // Zenk mode fires the Normal set automatically while Shot1 is held.
    return (allowZenk && zenk) ? CommandOn(Cmd::kSpecialWeapon) : CommandPressed(Cmd::kSpecialWeapon);
}

// With zenk active, no stock is spent and the shorter zenk cooldown is used. The muzzle steps
// through 0..3 by the number launched.
void Player::AfterSpecial(int launched) {
    ShotSet_Common* set = Common(m_shotSet);
    if (!set || launched <= 0) return;
    const ShotSet_Common::Values& v = set->GetValues();
    set->specialCooldown = IsZenkActive() ? v.specialCooldownZenk : v.specialCooldown;
    if (!IsZenkActive()) set->stock -= static_cast<float>(launched);
    set->muzzleIndex = (set->muzzleIndex + launched) % 4;
    // The gun and the launch are the machine's own sounds, heard unplaced at
    // their full level. Their units are positioned ones, and played without a
    // place they would sound from where they last stood: the world's first
    // cell, far behind once the machine has flown on.
    if (set->kind == 1)
        if (Quorvex::SoundUnit* sound = FindSoundUnit(L"misl")) sound->Play2D(Quorvex::SoundUnit::PLAY_REWIND);
}

// Under the generator's lock, finds the first locked marker that has a target. It marks the marker
// fired and adds a reference to the target, which the caller must release. A copy of the in-use
// list is walked, so SetFired cannot disturb the loop.
Marker* Player::TakeLock(Character** target) {
    *target = nullptr;
    if (!m_markerGenerator) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(m_markerGenerator->GetLock());
    for (Marker* marker : m_markerGenerator->CopyInUseMarkers()) {
        if (marker->GetState() != MarkerLocked || !marker->GetTarget()) continue;
        *target = marker->GetTarget();
        (*target)->AddRef();
        marker->SetFired();
        return marker;
    }
    return nullptr;
}

// Nukes come from the enemy generator's pool and start 10 units to the machine's side. After the
// links are set, the caller's product reference is dropped and the pool keeps the nuke.
bool Player::LaunchNuke(int kind, Character* target, Marker* marker) {
    Quorvex::FactoryAdapter* pool = g_pEnvironment2 ? NukePoolOf(g_pEnvironment2->enemyGenerator) : nullptr;
    if (!pool) return false;
    Bullet_Nuke::SetParam record(m_areaPos.Translated(D3DXVECTOR3(10.0f, 0.0f, 0.0f)), m_orientation, this, 1,
                                 D3DXVECTOR3(0.0f, 0.0f, 0.0f), 1.0f, GetObjectManagerOf(this), 1.0f, 1.5f, kind);
    Quorvex::IFactoryProduct* product = pool->AcquireProduct(&record);
    if (!product) return false;
    if (auto* nuke = dynamic_cast<Bullet_Nuke*>(product)) nuke->SetLinks(target, marker);
    product->Release();
    return true;
}

bool Player::LaunchSpecial(int weapon, Character* target, Marker* marker) {
    // A Heavy special always takes the nuke path and never uses the muzzle table.
    if (weapon == WeaponNuke) return LaunchNuke(Bullet_Nuke::KindHeavy, target, marker);
    ShotSet_Common* set = Common(m_shotSet);
    Quorvex::ObjectManager* manager = GetObjectManagerOf(this);
    if (!manager || !set) return false;
    static const float kMuzzles[4] = {-15.0f, -7.5f, 7.5f, 15.0f};
    // Missiles cycle through the four muzzles, and an amulet always leaves from +10. For example,
    // muzzleIndex 2 gives x = 7.5.
    const float x = weapon == WeaponAmulet ? 10.0f : kMuzzles[set->muzzleIndex % 4];
    const AreaPos start = m_areaPos.Translated(D3DXVECTOR3(x, 0.0f, 0.0f));
    // Registered with the manager when made: the manager's reference is the
    // only one, and the weapon removes itself when its flight ends.
    Missile* weaponObject = weapon == WeaponAmulet ? new Amulet(manager, GetAreaManager(), start)
                                                   : new Missile(manager, GetAreaManager(), start);
    Missile::InitParam record;
    record.owner = this;
    record.target = target;
    record.marker = marker;
    weaponObject->Initialize(record);
    weaponObject->SetSide(true);
    // Without a target it flies straight along the machine's heading.
    if (!target) weaponObject->SetOrientation(m_orientation);
    // A missile launched under zenk uses the zenk homing mode.
    if (weapon == WeaponMissile && IsZenkActive()) weaponObject->SetHomingMode(Missile::HomingZenk);
    return true;
}

// launched stays 0 when nothing flies, so AfterSpecial then changes neither stock, cooldown nor
// muzzle.
void Player::FireSpecial(float dt, bool allowZenk, int weapon) {
    if (!PrepareSpecial(dt, allowZenk)) return;
    ShotSet_Common* set = Common(m_shotSet);
    int launched = 0;
    Character* target = nullptr;
    if (Marker* marker = TakeLock(&target)) {
        if (LaunchSpecial(weapon, target, marker))
            launched = 1;
        else
            marker->Release(nullptr);  // nothing flies on it: the lock goes back
        // Drops the reference TakeLock added to the target, whether or not the launch worked.
        target->Release();
    } else if (!set->noFreeShot && !(weapon == WeaponMissile && IsZenkActive())) {
        if (LaunchSpecial(weapon, nullptr, nullptr)) launched = 1;
    }
    AfterSpecial(launched);
}

void Player::FireSpecial_Normal(float dt) { FireSpecial(dt, true, WeaponMissile); }

void Player::FireSpecial_Heavy(float dt) { FireSpecial(dt, false, WeaponNuke); }

void Player::FireSpecial_Toska(float dt) { FireSpecial(dt, false, WeaponAmulet); }

// Skips the stock, cooldown and input checks. It returns 1 in zenk mode whether or not the pool
// gave a nuke, and still steps the muzzle.
int Player::FireZenk_Heavy(float) {
    if (m_mode != PlayerModeZenk) return 0;
    LaunchNuke(Bullet_Nuke::KindZenk, nullptr, nullptr);
    if (ShotSet_Common* set = Common(m_shotSet)) set->muzzleIndex = (set->muzzleIndex + 1) % 4;
    return 1;
}

// Toska's zenk fire uses the same nuke path as Heavy.
int Player::FireZenk_Toska(float dt) { return FireZenk_Heavy(dt); }

// No heat changes while the cooldown is running. Heat rises at 1/3 per second, so it reaches full
// in 3 s, and falls at 2/3 per second, so it takes 1.5 s from full. Overheat sets at 1 and clears
// only at 0. A shot needs Normal mode, the gun held and no overheat.
bool Player::PrepareGun(float dt) {
    ShotSet_Common* set = Common(m_shotSet);
    if (!set) return false;
    const bool held = CommandOn(Cmd::kGun);
    set->gunCooldown = std::max(set->gunCooldown - dt, 0.0f);
    if (set->gunCooldown > 0.0f) return false;
    if (held && !m_overheat && m_mode != PlayerModeNormal) {
        m_gunHeat = std::min(m_gunHeat + dt / 3.0f, 1.0f);
        if (m_gunHeat >= 1.0f) m_overheat = true;
    } else {
        m_gunHeat = std::max(m_gunHeat - dt * 2.0f / 3.0f, 0.0f);
        if (m_gunHeat <= 0.0f) m_overheat = false;
    }
    if (m_lockonMarker) m_lockonMarker->SetHeat(m_gunHeat);
    return !m_overheat && m_mode == PlayerModeNormal && held;
}

// Casts a ray from the camera eye through the reticle, unprojected at depth 1, and turns it into
// yaw and pitch. A reticle at (aspect/2, 0.5) maps to the screen centre (0, 0). Random jitter is
// then added on all three axes. Without a manager only the jitter remains.
D3DXQUATERNION Player::GunAim() const {
    float yaw = 0.0f, pitch = 0.0f;
    if (Quorvex::ObjectManager* manager = GetObjectManagerOf(this)) {
        const float aspect = GetScreenAspect();
        const D3DXVECTOR3 screen(2.0f * (m_reticle.x / aspect) - 1.0f, 1.0f - 2.0f * m_reticle.y, 1.0f);
        D3DXVECTOR3 point, direction;
        D3DXVec3TransformCoord(&point, &screen, &manager->GetInverseViewProjection());
        direction = point - manager->GetCamera().eye;
        D3DXVec3Normalize(&direction, &direction);
        yaw = std::atan2(direction.x, direction.z);
        pitch = std::atan2(-direction.y, std::sqrt(direction.x * direction.x + direction.z * direction.z));
    }
    // The jitter range in degrees grows with heat: ±0.5° when cold, ±2.5° at full heat.
    const float spread = 1.0f + 4.0f * m_gunHeat;
    yaw += D3DXToRadian((Quorvex::RandomFloat() - 0.5f) * spread);
    pitch += D3DXToRadian((Quorvex::RandomFloat() - 0.5f) * spread);
    const float roll = D3DXToRadian((Quorvex::RandomFloat() - 0.5f) * spread);
    D3DXQUATERNION aim;
    D3DXQuaternionRotationYawPitchRoll(&aim, yaw, pitch, roll);
    return aim;
}

void Player::PlayGunSound() {
    ShotSet_Common* set = Common(m_shotSet);
    if (!set) return;
    if (Quorvex::SoundUnit* sound = FindSoundUnit(set->GetValues().gunSound))
        sound->Play2D(Quorvex::SoundUnit::PLAY_REWIND);
}

namespace {

// The record points at the caller's start and orientation, which only need to live until
// AcquireProduct returns.
void LaunchGun(GunFactory* pool, Player* owner, const Quorvex::AreaPos& start, const D3DXQUATERNION& orientation) {
    if (!pool) return;
    Gun::SetParam record;
    record.owner = owner;
    record.start = &start;
    record.orientation = &orientation;
    record.objectManager = GetObjectManagerOf(owner);
    // The flying bullet is the pool's and the manager's; the caller keeps none.
    if (Quorvex::IFactoryProduct* bullet = pool->AcquireProduct(&record)) bullet->Release();
}

}  // namespace

void Player::FireGun_Normal(float dt) {
    if (!PrepareGun(dt)) return;
    ShotSet_Common* set = Common(m_shotSet);
    LaunchGun(set->gunPool, this, m_areaPos, GunAim());
    // The cooldown restarts only after a shot. PrepareGun counts it down on the following calls.
    set->gunCooldown = set->GetValues().gunInterval;
    PlayGunSound();
}

// The Heavy gun fires exactly like the Normal one; only its pool and values differ.
void Player::FireGun_Heavy(float dt) { FireGun_Normal(dt); }

// Fires six needles, three per side. With k = 0, 1 and 2, the local offsets are (±0, 5), (±4, 0)
// and (±8, -5), so both k = 0 needles leave from the same point. The offsets turn with the aim.
void Player::FireGun_Toska(float dt) {
    if (!PrepareGun(dt)) return;
    ShotSet_Common* set = Common(m_shotSet);
    const D3DXQUATERNION aim = GunAim();
    D3DXMATRIX turn;
    D3DXMatrixRotationQuaternion(&turn, &aim);
    for (int i = 0; i < 6; ++i) {
        const float sign = i < 3 ? -1.0f : 1.0f;
        const int k = i % 3;
        const D3DXVECTOR3 local(sign * 4.0f * k, 5.0f - 5.0f * k, 0.0f);
        D3DXVECTOR3 offset;
        D3DXVec3TransformCoord(&offset, &local, &turn);
        D3DXQUATERNION yaw, needle;
        // The yaw is (needlePhase % 6) × 5/6 degrees, mirrored per side. Phases 1..5 give about
        // 0.83° to 4.17°, and phases 0 and 6 give 0.
        D3DXQuaternionRotationYawPitchRoll(&yaw, sign * D3DXToRadian((set->needlePhase % 6) * 5.0f / 6.0f), 0.0f,
                                           0.0f);
        // The needle's own yaw is applied first, then the aim.
        D3DXQuaternionMultiply(&needle, &yaw, &aim);
        LaunchGun(set->gunPool, this, m_areaPos.Translated(offset), needle);
    }
    // The phase runs 0 after Reset, then 1, 2 … 6, then back to 1.
    set->needlePhase = set->needlePhase + 1 >= 7 ? 1 : set->needlePhase + 1;
    set->gunCooldown = set->GetValues().gunInterval;
    PlayGunSound();
}
