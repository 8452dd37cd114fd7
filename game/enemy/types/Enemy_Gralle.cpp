/*
 * Runs a multi-phase boss from a table. Phases gives each phase's movement, per-frame step, limit,
 * life and successor, and BeginPhase sets a phase up from its row (Entry and Dive get fixed paths
 * instead), then resets both shot records, the flare, the held nukes and the wall clocks. The
 * steps fire razers and nukes; LaunchNuke takes each nuke from the generator's pool, and the
 * caller releases it once it is launched or handed to the held-nuke map, which keeps its own
 * reference until the nuke's end callback or a Clear. Update carries the flare and aura sprites
 * along with the boss, and phase5Ends, counted in EndPhase, grows the aimed nuke fans.
 */
#include "game/enemy/types/Enemy_Gralle.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <boost/bind/bind.hpp>

#include "engine/core/Utility.h"
#include "game/enemy/EnemyFactory.h"
#include "game/enemy/EnemyGenerator_Derive.h"
#include "game/enemy/types/EnemyTypeCommon.h"
#include "game/player/Player.h"
#include "game/player/weapons/Bullet_Nuke.h"
#include "game/state/Environment2.h"
#include "game/world/effects/EffectGenerator.h"
#include "game/world/effects/EffectObject.h"

using boost::placeholders::_1;

namespace {

using Quorvex::kTwoPi;
using Quorvex::kDegree;

// Spell titles, handed to the rows of the three spell phases.
const wchar_t* const kFirstSpellTitle = L"核符「ニュークリアフュージョン」";
const wchar_t* const kSecondSpellTitle = L"核符「スキャッタードサン」";
const wchar_t* const kThirdSpellTitle = L"熔符「ラーヴァフレア」";

using Quorvex::Clamp01;

// The look of one general-purpose sprite: size, colours with their times,
// a uniform scale over a time, its draw mode and blend preset.
struct SpriteLook {
    float width, height;
    D3DCOLOR from, to;
    float fadeIn, fadeOutStart, life;
    float scaleFrom, scaleTo, scaleTime;
    int mode, blend;
};

void Dress(Effect_GeneralPurpose* sprite, const SpriteLook& look, const D3DXVECTOR3& velocity) {
    sprite->m_baseWidth = look.width;
    sprite->m_baseHeight = look.height;
    sprite->m_sprite.width = look.width;
    sprite->m_sprite.height = look.height;
    Quorvex::SetTwoColorParam(sprite->m_startColor, sprite->m_endColor, look.from, look.to);
    sprite->m_fadeIn = look.fadeIn;
    sprite->m_fadeOutStart = look.fadeOutStart;
    // The sprite's life ends where its fade-out ends.
    sprite->m_fadeOutEnd = look.life;
    sprite->m_scaleFrom = D3DXVECTOR3(look.scaleFrom, look.scaleFrom, look.scaleFrom);
    sprite->m_scaleTo = D3DXVECTOR3(look.scaleTo, look.scaleTo, look.scaleTo);
    // Scaling runs from age 0 to scaleTime.
    sprite->m_scaleStart = 0.0f;
    sprite->m_scaleEnd = look.scaleTime;
    sprite->m_mode = look.mode;
    sprite->m_blend = look.blend;
    sprite->m_velocity = velocity;
}

// A billboard's starting angle in [-pi, pi) and its spin within +-limit.
void Turning(Effect_GeneralPurpose* sprite, float spinLimit) {
    sprite->m_sprite.rotation.x = (BossRandom() - 0.5f) * 2.0f * D3DX_PI;
    sprite->m_spin = (BossRandom() - 0.5f) * 2.0f * spinLimit;
}

// A fresh direction with random components, normalised.
D3DXVECTOR3 RandomDirection() {
    D3DXVECTOR3 d(BossRandom() - 0.5f, BossRandom() - 0.5f, BossRandom() - 0.5f);
    D3DXVec3Normalize(&d, &d);
    return d;
}

}  // namespace

// ---------------------------------------------------------------------------
// Flare

Enemy_Gralle::FlareEffectParam::FlareEffectParam(Enemy_Gralle* owner_) { Reset(owner_); }

Enemy_Gralle::FlareEffectParam::~FlareEffectParam() { Reset(nullptr); }

void Enemy_Gralle::FlareEffectParam::Reset(Enemy_Gralle* newOwner) {
    emitTimer = 0.0f;
    // A charge of -1 means none yet; emission needs FireThirdSpell to set active together with a
    // charge in 0..1.
    charge = -1.0f;
    owner = newOwner;
    active = false;
    sprites.Unhook();
}

void Enemy_Gralle::FlareEffectParam::Update(float dt, const D3DXVECTOR3& carry) {
    if (active) {
        const float u = 1.0f - charge;
        emitTimer -= dt;
        while (emitTimer <= 0.0f) {
            Emit();
            // Emission speeds up as the charge grows, every 0.02 s at charge 0 and every 0.01 s at
            // charge 1; a long frame emits several times.
            emitTimer += 0.01f + 0.01f * u;
        }
    }
    // Kept sprites move with the boss's carry whether or not the flare emits.
    sprites.ForEach([&](EffectObject* sprite) { sprite->Shift(carry); });
}

void Enemy_Gralle::FlareEffectParam::Emit() {
    EffectGenerator* effects = CurrentEffects();
    if (!owner || !effects) return;
    const D3DXVECTOR3 p = owner->GetWorldPosition();
    const float u = 1.0f - charge;
    // u falls from 1 to 0 as the charge rises, so streaks and inflow puffs shrink while the core
    // glow grows.
    const float t1 = 0.2f + 1.3f * u;
    const float s1 = 10.0f + 1000.0f * u;
    const float s2 = 10.0f + 290.0f * u;
    const float s3 = 5.0f + 100.0f * charge;
    const float t2 = 0.5f + 0.3f * charge;

    auto keep = [this](Effect_GeneralPurpose* sprite) { sprites.Keep(sprite); };

    // Streak: flies through the boss, oriented along its flight.
    {
        // Starts 0.75 v behind the boss and flies along v, passing the boss three quarters into
        // its life; at charge 0, t1 = 1.5 and s1 = 1010, a speed of about 673 from about 505 away.
        const D3DXVECTOR3 v = RandomDirection() * (s1 / t1);
        if (Effect_GeneralPurpose* sprite =
                effects->SpawnGeneralPurpose(p - 0.75f * v, "matYougan3", "Sprite3DOver")) {
            Dress(sprite,
                  {0.02f * s1, 0.5f * s1, 0xFFFFFFFF, 0xFFFFFFFF, 0.01f * t1, t1, t1, 1.0f, 0.0f, t1,
                   Effect_GeneralPurpose::ModeAxis, 3},
                  v);
            sprite->m_sprite.rotation = Quorvex::YawPitchRollQuaternion(v);
            keep(sprite);
        }
    }
    // Inflowing puff: heads for the boss.
    {
        // Starts one w away and moves along w, so it would reach the boss after 1 s; its life t2
        // of 0.5 to 0.8 s ends before that.
        const D3DXVECTOR3 w = RandomDirection() * (s2 / t2);
        if (Effect_GeneralPurpose* sprite = effects->SpawnGeneralPurpose(p - w, "matVolcano", "Sprite3DOver")) {
            Dress(sprite,
                  {2.0f * s2, 1.75f * s2, 0x00FF0000, 0x40FFFFFF, 0.9f * t2, t2, t2, 1.0f, 0.5f, t2,
                   Effect_GeneralPurpose::ModeBillboard, 3},
                  w);
            Turning(sprite, 0.34906587f);
            keep(sprite);
        }
    }
    // Core glow: grows with the charge.
    {
        const D3DXVECTOR3 v = RandomDirection() * (s3 / t2);
        if (Effect_GeneralPurpose* sprite = effects->SpawnGeneralPurpose(p, "matVolcano", "Sprite3DOver")) {
            Dress(sprite,
                  {2.0f * s3, 1.8f * s3, 0x00FF0000, 0x40FFFFFF, 0.25f * t2, 0.25f * t2, t2, 1.0f, 0.5f, t2,
                   Effect_GeneralPurpose::ModeBillboard, 3},
                  v);
            Turning(sprite, 2.0943952f);
            keep(sprite);
        }
    }
}

// ---------------------------------------------------------------------------
// Held nukes

Enemy_Gralle::SpellParamNuclear::~SpellParamNuclear() { Clear(false); }

void Enemy_Gralle::SpellParamNuclear::Add(Bullet_Nuke* nuke) {
    // Null and duplicate nukes are ignored; a new one is held by its own reference and reports its
    // end through Remove.
    if (!nuke || !nukes.emplace(nuke, Held{}).second) return;
    nuke->AddRef();
    nuke->endCallback = boost::bind(&SpellParamNuclear::Remove, this, _1);
}

void Enemy_Gralle::SpellParamNuclear::Remove(void* nuke) {
    auto it = nukes.find(static_cast<Bullet_Nuke*>(nuke));
    // An unknown pointer, such as one Clear has already let go, is ignored.
    if (it == nukes.end()) return;
    Bullet_Nuke* held = it->first;
    // The entry is erased before Release, so the map never holds a released pointer.
    nukes.erase(it);
    held->endCallback.clear();
    held->Release();
}

void Enemy_Gralle::SpellParamNuclear::Clear(bool end) {
    std::map<Bullet_Nuke*, Held> held;
    // The map is swapped out first, so nukes is already empty while the entries are returned and
    // released.
    held.swap(nukes);
    for (auto& entry : held) {
        Bullet_Nuke* nuke = entry.first;
        nuke->endCallback.clear();
        // With end set, a nuke not already being removed goes back to its pool; otherwise it is
        // only let go.
        if (end && !nuke->IsRemoveRequested()) nuke->ReturnToPool();
        nuke->Release();
    }
    // The volley countdown and clock restart along with the emptied set.
    timer = 0.0f;
    clock = 0.0f;
}

// ---------------------------------------------------------------------------
// The boss

Enemy_Gralle::Enemy_Gralle(Quorvex::ObjectManager* objectManager, Quorvex::IAreaManager* areaManager,
                           const Quorvex::AreaPos& position, EnemyGenerator_Derive* generator_,
                           EnemyListSet* /*listSet*/)
    : PhaseBoss(objectManager, areaManager, position, generator_), flare(this) {}

// The held objects are let go; the nukes finish on their own.
Enemy_Gralle::~Enemy_Gralle() {
    heldNukes.Clear(false);
    heldBullets.Clear();
    flare.Reset(nullptr);
    ReleaseHeldEffects();
}

int Enemy_Gralle::Initialize(int param) {
    Enemy::Initialize(param);
    SetEnemyMesh(this, "Mesh_Gralle");
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // The mesh gets five identity instance matrices.
    mesh.m_instanceMatrices.assign(5, identity);
    CreateEnemyBody(this, L"EnemyFighterBig");
    score = kScore;
    return 0;
}

void Enemy_Gralle::Launch(const Quorvex::AreaPos& start, const D3DXQUATERNION& orientation,
                          Quorvex::ObjectManager* objectManager) {
    EnemyEx::Launch(orientation, objectManager, start, MoveModePath2, kLaunchLife,
                    D3DXVECTOR3(157.0f, 157.0f, 157.0f));
    // The boss is kept out of the group swept at a phase change.
    SetGroupFlag(GroupSweptAtPhaseChange, false);
    hitGuard = 0.0f;
    shotStateA.Reset(level);
    shotStateB.Reset(level);
    // Counts ends of the aimed-nuke phase from this launch on.
    phase5Ends = 0;
    EnterFirstPhase(start);
}

// 3 s at level 1 and 9 s at level 0; levels above 1 stay at 3 s.
float Enemy_Gralle::RestLimit(float level_) { return 3.0f + 6.0f * std::max(1.0f - level_, 0.0f); }

// ---------------------------------------------------------------------------
// Phase machine

std::span<const BossPhase<Enemy_Gralle>> Enemy_Gralle::Phases() {
    using namespace GrallePhase;
    // The .next links set the course: Entry to Hover, Fight to the first spell, AimedNukes and
    // Rest alternating, and the second spell through NuclearShots to the third.
    static const BossPhase<Enemy_Gralle> kPhases[] = {
        {.phase = Entry, .next = Hover},
        {.phase = Hover, .move = &EnemyEx::NextPosNear, .life = 1000.0f},
        {.phase = Fight,
         .move = &EnemyEx::NextPosNear,
         .step = &Enemy_Gralle::RunNuclearShots,
         .limit = 30.0f,
         .life = 6000.0f,
         .explosion = 40.0f,
         .next = NuclearFusion},
        {.phase = NuclearFusion,
         .move = &EnemyEx::NextPosTargetDir,
         .step = &Enemy_Gralle::RunFirstSpell,
         .limit = 120.0f,
         .spellTitle = kFirstSpellTitle,
         .life = 15000.0f,
         .closesSpell = true,
         .explosion = 60.0f,
         .next = Hover,
         .movesStageOn = true},
        // The aimed nukes and the rest take turns until the stage moves on.
        {.phase = AimedNukes,
         .move = &EnemyEx::NextPosNear,
         .step = &Enemy_Gralle::RunAimedNukes,
         .limit = 60.0f,
         .life = 2500.0f,
         .explosion = 40.0f,
         .next = Rest},
        // Its limit follows the level (RestLimit).
        {.phase = Rest,
         .move = &EnemyEx::NextPosNear,
         .step = &Enemy_Gralle::RunRest,
         .life = 1000.0f,
         .explosion = 10.0f,
         .next = AimedNukes},
        {.phase = ScatteredSun,
         .move = &EnemyEx::NextPosNear,
         .step = &Enemy_Gralle::RunSecondSpell,
         .limit = 120.0f,
         .spellTitle = kSecondSpellTitle,
         .life = 15000.0f,
         .closesSpell = true,
         .explosion = 60.0f,
         .next = NuclearShots},
        {.phase = NuclearShots,
         .move = &EnemyEx::NextPosNear,
         .step = &Enemy_Gralle::RunNuclearShots,
         .limit = 30.0f,
         .life = 2000.0f,
         .explosion = 40.0f,
         .next = LavaFlare},
        {.phase = LavaFlare,
         .move = &EnemyEx::NextPosNear,
         .step = &Enemy_Gralle::RunThirdSpell,
         .limit = 30.0f,
         .spellTitle = kThirdSpellTitle,
         .life = 7000.0f,
         .closesSpell = true,
         .explosion = 60.0f,
         .next = Hover,
         .movesStageOn = true},
    };
    return kPhases;
}

void Enemy_Gralle::BeginPhase(int n) {
    EnterPhase(n);
    boost::function<NextPos(MoveParam*)> next;
    switch (n) {
    // The entry path ends by calling NextPhase.
    case GrallePhase::Entry: SetEntryPath(boost::bind(&Enemy_Gralle::NextPhase, this, _1)); break;
    case GrallePhase::Dive:
        SetBossFlyOffPath(this, D3DXVECTOR3(0.0f, 0.0f, 500.0f), D3DXVECTOR3(0.0f, 0.0f, -100.0f), 600.0f);
        break;
    default:
        // Table phases take movement, step, limit and life from their row; next stays empty unless
        // BeginBossPhase fills it.
        BeginBossPhase(this, FindPhase(n), "spellGralle", next, phaseCallback);
        // Rest's row has no limit, so RestLimit supplies it.
        if (n == GrallePhase::Rest) phaseLimit = RestLimit(level);
        break;
    }

    // Each phase starts with fresh shot records, a reset flare, no held nukes, zeroed wall clocks
    // and a hit guard of kHitGuard.
    shotStateA.Reset(level);
    shotStateB.Reset(level);
    flare.Reset(this);
    heldNukes.Clear();
    wallTimer = 0.0f;
    wallClock = 0.0f;
    hitGuard = kHitGuard;
    SettleBossPhase(this, 1.0f, next);
}

void Enemy_Gralle::EndPhase() {
    const BossPhase<Enemy_Gralle>* row = CurrentPhase();
    // Only a fight phase ends.
    if (!row || !row->step) return;
    // Each end of AimedNukes, by life or by limit, makes later aimed nuke fans larger.
    if (phase == GrallePhase::AimedNukes) phase5Ends += 1;
    EndPhaseByRow();
}

D3DXVECTOR3 Enemy_Gralle::PoolMotion() const {
    // Only a factory of type EnemyFactoryBase reports a motion; with any other factory the pool
    // adds none.
    if (auto* pool = dynamic_cast<EnemyFactoryBase*>(GetFactory())) return pool->centerMotion;
    return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

void Enemy_Gralle::Update(float dt) {
    const Quorvex::AreaPos before = m_areaPos;
    RunPhaseFrame(dt);
    UpdateAuraSince(dt, before, aura);
    // One frame's displacement, the pool's motion plus the boss's own velocity, carries the flare
    // sprites and the held aura sprites along.
    const D3DXVECTOR3 carry = PoolMotion() + velocity * dt;
    flare.Update(dt, carry);
    heldEffects.ForEach([&](EffectObject* effect) { effect->Shift(carry); });
    // The hit guard counts down to 0.
    hitGuard = std::max(hitGuard - dt, 0.0f);
}

void Enemy_Gralle::ReleaseHeldEffects() { heldEffects.Unhook(); }

// ---------------------------------------------------------------------------
// Phase steps

void Enemy_Gralle::RunNuclearShots(float dt) { FireRingVolley(dt, shotStateA); }

void Enemy_Gralle::RunFirstSpell(float dt) {
    FireFirstSpellRazers(dt);
    FireFirstSpellNukes(dt);
    // The shared clock advances after both fire steps have read it.
    shotStateA.clock += dt;
}

void Enemy_Gralle::RunAimedNukes(float dt) { FireAimedRing(dt, shotStateA); }

// Rest only keeps the clock running.
void Enemy_Gralle::RunRest(float dt) { shotStateA.clock += dt; }

// A cycle on the spell's clock: held nukes launched for T seconds, then only
// the held ones steered for a while, then a fan of nukes and one aimed,
// after which the clock jumps to 100 for a short steering spell before it
// starts again from 0.
void Enemy_Gralle::RunSecondSpell(float dt) {
    float& c = shotStateA.clock;
    const float L = Clamp01(level);
    // At level 1, T = 7 and the window from T to T + 1 - L is empty; the fan comes at 7 s, and
    // since 100.5 - L = 99.5, steering lasts a single frame. At level 0, T = 4: steering from 4 to
    // 5 s, the fan, then steering from 100 to 100.5.
    const float T = 3.0f * L + 4.0f;
    if (c < T) {
        FireSecondSpellShots(dt, true);
    } else if (c < T + 1.0f - L) {
        FireSecondSpellShots(dt, false);
    } else if (c < 100.0f) {
        LaunchSecondSpellNuke();
        c = 100.0f;
    } else {
        FireSecondSpellShots(dt, false);
        if (c >= 100.5f - L) c = 0.0f;
    }
    // The diamond walls run on their own clock in every part of the cycle.
    FireSecondSpellDiamond(dt);
    c += dt;
}

void Enemy_Gralle::RunThirdSpell(float dt) {
    FireThirdSpell(dt);
    shotStateA.clock += dt;
}

// ---------------------------------------------------------------------------
// Fire steps

void Enemy_Gralle::FireRingVolley(float dt, EnemyEx::ShotParam1& s) {
    if (!target) return;
    // Fires only after 1 s of clock, then every 0.05 s a volley of four rings of eight razers, 32
    // shots.
    if (s.clock >= 1.0f) {
        if (s.timer > 0.0f) s.timer -= dt;
        const D3DXQUATERNION aim = MakeAimQuaternion(GetWorldPosition(), GetTargetPosition());
        while (s.timer <= 0.0f) {
            for (int e = 0; e < 4; ++e) {
                for (int k = 0; k < 8; ++k) {
                    // Odd volleys turn the ring by half a step, and each ring e turns by e further
                    // fixed steps.
                    const float a = ((s.counter % 2) * 0.5f + k) * kTwoPi / 8.0f + e * 0.19634955f;
                    D3DXVECTOR3 ring(0.0f, 40.0f, 0.0f);
                    Quorvex::RotateZ(ring, a);
                    // Ring e tilts outward by 0.0625 × e: 0 for the first ring, up to 0.1875 for
                    // the last.
                    const float spread = 0.25f * e * 0.25f;
                    const D3DXVECTOR3 direction = Quorvex::RotateByQuaternion(
                        D3DXVECTOR3(std::sin(a) * spread, std::cos(a) * spread, 1.0f), aim);
                    BossFireRazer(this, m_areaPos.Translated(ring), Quorvex::YawPitchRollQuaternion(direction), 2.0f,
                                  1);
                }
            }
            s.counter += 1;
            s.timer += 0.05f;
        }
    }
    // The clock also runs before the first volley.
    s.clock += dt;
}

void Enemy_Gralle::FireAimedRing(float dt, EnemyEx::ShotParam1& s) {
    if (!target) return;
    const float inv = Clamp01(1.0f - s.level);
    // Out of range nothing happens and the clock stops too.
    if (CheckAttackRange(GetTargetPosition(), m_orientation, GetWorldPosition(), 50.0f + 300.0f * inv,
                         2000.0f - 500.0f * inv, kFireConeAngle, kFireViewAngle) != 0)
        return;
    const float c = s.clock;
    const float L = Clamp01(s.level);
    // u muzzles: 1 at first, one more every 3 s of clock, at most 2L + 3 (5 at level 1); colour 1
    // for one muzzle, 3 for two or three, 2 beyond.
    const int u = static_cast<int>(std::min(c / 3.0f + 1.0f, 2.0f * L + 3.0f));
    const int colour = u == 1 ? 1 : u <= 3 ? 3 : 2;
    if (s.rest > 0.0f) {
        s.rest -= dt;
    } else {
        s.timer += dt;
        while (s.timer >= 0.03f) {
            for (int i = 0; i < u; ++i) {
                D3DXVECTOR3 offset(80.0f, 0.0f, 0.0f);
                // The muzzles sit on a circle of radius 80 that turns once per second of clock.
                Quorvex::RotateZ(offset, i * kTwoPi / u + c * kTwoPi);
                const Quorvex::AreaPos from = m_areaPos.Translated(offset);
                // Each shot's aim is turned by a random yaw and pitch of (2 × BossRandom() - 1) ×
                // 5°.
                const float yaw = (2.0f * BossRandom() - 1.0f) * 5.0f * kDegree;
                const float pitch = (2.0f * BossRandom() - 1.0f) * 5.0f * kDegree;
                const D3DXQUATERNION facing = BossTurn(MakeAimQuaternion(from, target->GetAreaPos()),
                                                       Quorvex::YawPitchRollQuaternion(yaw, pitch, 0.0f));
                BossFireRazer(this, from, facing, 2.0f, colour);
            }
            s.counter += 1;
            s.timer -= 0.03f;
            // After 50 ticks, 1.5 s of fire, a nuke fan follows and the muzzles rest 0.75 s.
            if (s.counter > 49) {
                // The aimed nuclear launch: more nukes on later visits.
                const int n = std::min(static_cast<int>(0.8f * phase5Ends * (L + 0.5f) + 1.1f), 6);
                LaunchNukeFan(n, n * 7.5f * kDegree, 15.0f * kDegree, [](float& speed, float& detonation) {
                    // One random value ties speed to fuse: r = 0 gives speed 0.8 and detonation
                    // 0.8, r = 1 gives 1.4 and 0.2.
                    const float r = BossRandom();
                    speed = 0.8f + 0.6f * r;
                    detonation = 0.8f - 0.6f * r;
                });
                s.rest = 0.75f;
                s.counter = 0;
            }
        }
    }
    s.clock += dt;
}

void Enemy_Gralle::FireFirstSpellRazers(float dt) {
    const float L = Clamp01(level);
    BossRainRings(this, dt, shotStateA, heldBullets, {3, static_cast<int>(2.0f * L + 1.0f), 0.15f - 0.05f * L});
}

void Enemy_Gralle::FireFirstSpellNukes(float dt) {
    // Nukes start only after 3 s of the spell clock.
    if (!target || shotStateA.clock < 3.0f) return;
    spellClock = std::max(spellClock - dt, 0.0f);
    if (spellClock != 0.0f) return;
    const float L = Clamp01(level);
    auto timing = [L](float& speed, float& detonation) {
        speed = 1.0f;
        detonation = 0.6f + 0.4f * BossRandom() - 0.3f * L;
    };
    // int(3L + 3) nukes over 45°, 6 at level 1, then int(L) aimed ones: one at level 1, none
    // below.
    LaunchNukeFan(static_cast<int>(3.0f * L + 3.0f), 45.0f * kDegree, 30.0f * kDegree, timing);
    D3DXQUATERNION aim = MakeAimQuaternion(GetWorldPosition(), GetTargetPosition());
    D3DXQuaternionNormalize(&aim, &aim);
    for (int i = 0; i < static_cast<int>(L); ++i) {
        float speed = 0.0f, detonation = 0.0f;
        timing(speed, detonation);
        if (Bullet_Nuke* nuke = LaunchNuke(aim, speed, detonation, Bullet_Nuke::KindBoss)) nuke->Release();
    }
    SpawnNukeAura(0.5f);
    // Re-armed for 1.5 - L seconds: 0.5 s at level 1 and 1.5 s at level 0.
    spellClock += 1.5f - L;
}

void Enemy_Gralle::LaunchSecondSpellNuke() {
    if (!target) return;
    const float L = Clamp01(level);
    // int(6L + 3) nukes over 60°, 9 at level 1, plus one aimed nuke.
    LaunchNukeFan(static_cast<int>(6.0f * L + 3.0f), 60.0f * kDegree, 40.0f * kDegree,
                  [L](float& speed, float& detonation) {
                      speed = 0.9f + 0.3f * BossRandom();
                      detonation = 0.6f + 0.4f * BossRandom() - 0.3f * L;
                  });
    D3DXQUATERNION aim = MakeAimQuaternion(GetWorldPosition(), GetTargetPosition());
    D3DXQuaternionNormalize(&aim, &aim);
    if (Bullet_Nuke* nuke = LaunchNuke(aim, 1.0f, 0.6f + 0.4f * BossRandom() - 0.3f * L, Bullet_Nuke::KindBoss))
        nuke->Release();
    SpawnNukeAura(0.5f);
}

void Enemy_Gralle::FireSecondSpellShots(float dt, bool volleys) {
    if (!target) return;
    const float L = Clamp01(level);
    const float inv = Clamp01(1.0f - level);
    SpellParamNuclear& held = heldNukes;
    // While volleys run and the held clock has passed 2 s, slow nukes leave sideways with a fuse
    // of 200 and wait to be steered; the interval goes from 0.1 s at level 1 to 1 s at level 0.
    if (volleys && held.clock >= 2.0f) {
        held.timer -= dt;
        while (held.timer < 0.0f) {
            // Sideways at a random angle around the line to the player.
            const D3DXQUATERNION aim =
                BossTurn(MakeAimQuaternion(GetWorldPosition(), GetTargetPosition()),
                         Quorvex::YawPitchRollQuaternion(D3DX_PI / 2.0f, kTwoPi * BossRandom(), 0.0f));
            if (Bullet_Nuke* nuke = LaunchNuke(aim, 0.25f + 0.25f * L, 200.0f, Bullet_Nuke::KindBoss)) {
                held.Add(nuke);
                // Add took its own reference, so the launcher's reference is dropped.
                nuke->Release();
            }
            SpawnNukeAura(0.25f);
            held.timer += 0.1f + 0.9f * inv;
        }
    }
    held.clock += dt;

    const float rate = std::max(target->GetSpeedRate(), 0.0f);
    // v is 942 at level 1 with a target speed rate of 0, and a quarter more at rate 1.
    const float v = (1.5f * L + 1.5f) * 314.0f * (1.0f + 0.25f * rate);
    for (auto& [nuke, state] : held.nukes) {
        // Each held nuke is turned once, after 1 s held, toward where the target is at that
        // moment, and now detonates 5 s later.
        if (!state.launched && state.heldTime >= 1.0f) {
            state.launched = true;
            const D3DXQUATERNION facing = MakeAimQuaternion(nuke->GetAreaPos(), target->GetAreaPos());
            nuke->SetOrientation(facing);
            nuke->SetVelocity(Quorvex::RotateByQuaternion(D3DXVECTOR3(0.0f, 0.0f, v), facing));
            nuke->SetDetonationTime(nuke->GetAge() + 5.0f);
        }
        state.heldTime += dt;
    }
}

void Enemy_Gralle::FireSecondSpellDiamond(float dt) {
    if (!target) return;
    if (wallClock >= 2.0f) {
        wallTimer -= dt;
        const float L = Clamp01(level);
        const float inv = Clamp01(1.0f - level);
        const D3DXQUATERNION back = Quorvex::YawPitchRollQuaternion(D3DX_PI, 0.0f, 0.0f);
        while (wallTimer < 0.0f) {
            // t is rounded down to an even count: 8 at level 1, 4 at level 0.
            int t = static_cast<int>(4.0f * L + 5.0f);
            if (t % 2 != 0) --t;
            for (const float e : {1.0f, -1.0f}) {
                for (int j = 0; j < t; ++j) {
                    const float u = (j + 0.5f) / t - 0.5f;
                    // Two rows mirrored in y: x spans -250 to 250 while y falls from 100 at the
                    // middle to 0 at the ends, tracing a diamond. With t = 8, j = 0 gives u =
                    // -0.4375, x = -218.75 and y = ±12.5.
                    const D3DXVECTOR3 offset(500.0f * u, e * (100.0f - std::fabs(200.0f * u)), 0.0f);
                    BossFireRazer(this, m_areaPos.Translated(offset), back, 2.0f, 1);
                }
            }
            // Walls come every 0.05 s at level 1 and every 0.1 s at level 0, fired backward.
            wallTimer += 0.05f + 0.05f * inv;
        }
    }
    wallClock += dt;
}

void Enemy_Gralle::FireThirdSpell(float dt) {
    if (!target) return;
    // P is 5 s at level 1 and 10 s at level 0.
    const float P = 5.0f + 5.0f * Clamp01(1.0f - level);
    // For the first second spellClock is held at P.
    if (shotStateA.clock < 1.0f) {
        spellClock = P;
        return;
    }
    spellClock = std::max(spellClock - dt, 0.0f);
    if (spellClock > 0.0f) {
        // Below P the flare charges from 0 toward 1 as the countdown runs out; after a shot
        // spellClock is 2P, so each cycle has P quiet seconds and then P charging ones.
        if (spellClock < P) {
            flare.active = true;
            flare.charge = 1.0f - std::min(spellClock / P, 1.0f);
        }
        return;
    }
    flare.active = false;
    D3DXQUATERNION aim = MakeAimQuaternion(GetWorldPosition(), GetTargetPosition());
    D3DXQuaternionNormalize(&aim, &aim);
    // One slow spell nuke, its velocity set directly to 188.4 along the aim; hitGuard is then set
    // to 4 s.
    if (Bullet_Nuke* nuke = LaunchNuke(aim, 0.5f, 2.0f, Bullet_Nuke::KindSpell)) {
        nuke->SetVelocity(Quorvex::RotateByQuaternion(D3DXVECTOR3(0.0f, 0.0f, 188.4f), aim));
        nuke->Release();
    }
    SpawnNukeAura(1.0f);
    hitGuard = 4.0f;
    spellClock = 2.0f * P;
}

// ---------------------------------------------------------------------------
// Nukes and their aura

Bullet_Nuke* Enemy_Gralle::LaunchNuke(const D3DXQUATERNION& orientation, float speedFactor, float detonationTime,
                                      int kind) {
    // With no generator or no nuke pool, no nuke is made.
    Quorvex::FactoryAdapter* pool = generator ? generator->GetPool(EnemyGenerator_Derive::PoolNuke) : nullptr;
    if (!pool) return nullptr;
    Bullet_Nuke::SetParam record(m_areaPos, orientation, this, 0, GetTargetVelocity(), level, GetObjectManager(),
                                 speedFactor, detonationTime, kind);
    Quorvex::IFactoryProduct* shot = pool->AcquireProduct(&record);
    if (!shot) return nullptr;
    auto* nuke = dynamic_cast<Bullet_Nuke*>(shot);
    // A product that is not a nuke is released and null is returned; a nuke comes back holding the
    // acquired reference, which each caller here releases.
    if (!nuke) shot->Release();
    return nuke;
}

void Enemy_Gralle::LaunchNukeFan(int n, float width, float pitchSpread, const NukeTiming& timing) {
    if (!target || n <= 0) return;
    D3DXQUATERNION aim = MakeAimQuaternion(GetWorldPosition(), GetTargetPosition());
    D3DXQuaternionNormalize(&aim, &aim);
    for (int i = 0; i < n; ++i) {
        // Yaws spread evenly across width around the aim: n = 3 over 45° gives -22.5°, 0 and
        // 22.5°, and a single nuke flies straight.
        const float yaw = n == 1 ? 0.0f : (i - (n - 1) * 0.5f) * width / (n - 1);
        const float pitch = (BossRandom() - 0.5f) * pitchSpread;
        // Speed stays 1 if timing leaves it unset.
        float speed = 1.0f, detonation = 0.0f;
        timing(speed, detonation);
        const D3DXQUATERNION facing = BossTurn(aim, Quorvex::YawPitchRollQuaternion(yaw, pitch, 0.0f));
        if (Bullet_Nuke* nuke = LaunchNuke(facing, speed, detonation, Bullet_Nuke::KindBoss)) nuke->Release();
    }
}

void Enemy_Gralle::SpawnNukeAura(float k) {
    EffectGenerator* effects = CurrentEffects();
    if (!effects) return;
    // int(64k) sprites: 32 for k = 0.5, 16 for 0.25 and 64 for 1.
    const int n = static_cast<int>(64.0f * k);
    const D3DXVECTOR3 p = GetWorldPosition();
    for (int i = 0; i < n; ++i) {
        Effect_GeneralPurpose* sprite = effects->SpawnGeneralPurpose(p, "matNukeAura", "Sprite3DOver");
        if (!sprite) continue;
        D3DXVECTOR3 direction(0.0f, 1.0f, 2.0f * BossRandom() - 1.0f);
        // Directions are spread evenly around the z axis, with a random z part, then normalised.
        Quorvex::RotateZ(direction, i * kTwoPi / n);
        D3DXVec3Normalize(&direction, &direction);
        const D3DXVECTOR3 velocity = direction * (100.0f * (0.7f + 0.6f * BossRandom()));
        const float size = 170.0f * k * (0.8f + 0.4f * BossRandom());
        const float a = 0.5f * BossRandom();
        const BYTE red = static_cast<BYTE>(static_cast<int>(255.0f * a * BossRandom()));
        const BYTE green = static_cast<BYTE>(static_cast<int>(255.0f * a));
        const D3DCOLOR to = 0xBF000000u | (DWORD(red) << 16) | (DWORD(green) << 8) | 0xFFu;
        Dress(sprite,
              {size, size, 0x020040FF, to, 0.5f * k, 0.5f * k, 2.0f * k, 0.5f, 1.0f, 2.0f * k,
               Effect_GeneralPurpose::ModeBillboard, 3},
              velocity);
        sprite->m_sprite.rotation.x = (BossRandom() - 0.5f) * 2.0f * D3DX_PI;
        sprite->m_spin = (BossRandom() - 0.5f) * 2.0f * kTwoPi;
        // Kept so that Update carries them along with the boss.
        heldEffects.Keep(sprite);
    }
}
