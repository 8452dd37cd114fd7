/*
 * Enemy_Dweli is a boss that steps through a table of phase rows. Each row names a waypoint
 * source, an optional attack step bound as patternCallback, a time limit, a spell card, an emitter
 * count and the phase that follows. SetUpPhase enters a row. EndPhase runs when the phase clock
 * expires or life reaches zero: it closes spells, explodes, follows next and refills life, until
 * BlackFlare ends and UpdateDeath takes over. The boss holds references on its flare, its
 * Enemy_ShotPoint emitters and the Bullet_Ray objects in its RayParam slots, and gives them back
 * in Finalize, Vanish or the destructor.
 */
#include "game/enemy/types/Enemy_Dweli.h"

#include <algorithm>
#include <cmath>

#include <boost/bind/bind.hpp>

#include "engine/assets/devices/SoundUnit.h"
#include "engine/core/Utility.h"
#include "engine/core/render/DrawBuilders.h"
#include "game/enemy/AttackParam.h"
#include "game/enemy/EnemyGenerator_Derive.h"
#include "game/enemy/types/BossCommon.h"
#include "game/enemy/types/EnemyTypeCommon.h"
#include "game/enemy/types/Enemy_ShotPoint.h"
#include "game/player/PlayerResources.h"
#include "game/player/weapons/Bullet_Ray.h"
#include "game/state/Environment2.h"
#include "game/world/effects/EffectGenerator.h"

using boost::placeholders::_1;
using boost::placeholders::_2;

namespace {

using Quorvex::kDegree;

// A draw r gives lo + r * (hi - lo). Example: with -12.5 and 12.5 and r 0.2, the result is -7.5.
float Uniform(float lo, float hi) { return lo + Quorvex::RandomFloat() * (hi - lo); }

// These three titles go to StartSpellCard from the three spell rows of the phase table.
const wchar_t* const kTwinSearchlightTitle = L"光符「ツインサーチライト」";
const wchar_t* const kMirageFanTitle = L"弾符「ミラージュファン」";
const wchar_t* const kBlackFlareTitle = L"黒符「ブラックフレア」";

}  // namespace

// ---------------------------------------------------------------------------
// Records

SmokeParam::~SmokeParam() {
    for (auto& entry : entries) entry.second.callback.clear();
    entries.clear();
}

Enemy_Dweli::RayParam::~RayParam() { DropRay(); }

// After the release the pointer is nulled, so a second call, such as the destructor after an
// earlier DropRay, does nothing.
void Enemy_Dweli::RayParam::DropRay() {
    if (ray) ray->Release();
    ray = nullptr;
}

// ---------------------------------------------------------------------------
// Flare

Enemy_Dweli_Flare::Enemy_Dweli_Flare(Quorvex::IObjectManager* manager, Enemy_Dweli* boss_)
    : Quorvex::RenderObject(manager, 0), boss(boss_) {
    // The sprite starts at size 0 and grows in Render; the UV rect is inset by 0.01 on each side.
    sprite.SetMaterial(FindMaterial(manager, "matFlareBlack"));
    sprite.color = 0xFFFFFFFF;
    Quorvex::SetUVRect(sprite.uv, 0.01f, 0.01f, 0.99f, 0.99f);
    sprite.width = 0.0f;
    sprite.height = 0.0f;
    // The flare joins the Sprite3DOver stage at construction, and Detach takes it out again.
    JoinRenderStage(this, "Sprite3DOver");
}

Enemy_Dweli_Flare::~Enemy_Dweli_Flare() = default;

void Enemy_Dweli_Flare::Detach() {
    // After Detach, Render returns early because both visible and boss fail its check.
    visible = false;
    boss = nullptr;
    LeaveRenderStage(this);
}

void Enemy_Dweli_Flare::Render(Quorvex::CalcVertexSet* list) {
    if (!visible || !boss || !list) return;
    // Growth uses render time, not the boss's dt. The size is not reset while the flare is hidden,
    // so a later showing starts at the size already reached.
    const float frameTime = GetElapsedRenderTime();
    sprite.position = boss->GetWorldPosition();
    sprite.width = std::min(sprite.width + kGrowRate * frameTime, kMaxSize);
    sprite.height = std::min(sprite.height + kGrowRate * frameTime, kMaxSize);
    sprite.rotation.x += kSpinRate * frameTime;
    EnemyRenderSprite(list, sprite, sprite.position);
}

float Enemy_Dweli_Flare::GetDrawPriority() {
    Quorvex::ObjectManager* manager = AsObjectManager(GetManager());
    if (!manager) return Quorvex::RenderObject::GetDrawPriority();
    const D3DXMATRIX& v = manager->GetViewMatrix();
    const D3DXVECTOR3& p = sprite.position;
    // This is the z row of the view matrix applied to the sprite position, which is view-space
    // depth; draw priority therefore sorts the flare by its distance from the camera.
    const float depth = v._13 * p.x + v._23 * p.y + v._33 * p.z + v._43;
    SetDrawPriority(depth);
    return depth;
}

// ---------------------------------------------------------------------------
// Life cycle

Enemy_Dweli::Enemy_Dweli(Quorvex::ObjectManager* objectManager, Quorvex::IAreaManager* areaManager,
                         const Quorvex::AreaPos& position, EnemyGenerator_Derive* generator_)
    : EnemyEx(objectManager, areaManager, position, generator_, nullptr) {
    shotState.scale = 1.0f;
}

// What Finalize did not release yet goes here without touching the world:
// no removal requests for an object that is going away.
Enemy_Dweli::~Enemy_Dweli() {
    patternCallback.clear();
    // Each RayParam's destructor drops its ray reference.
    for (RayParam* slot : rays) delete slot;
    rays.clear();
    for (Enemy_ShotPoint* point : shotPoints) point->Release();
    shotPoints.clear();
    if (flare) {
        // Its stage may be gone already: only the link back is cut.
        flare->boss = nullptr;
        flare->visible = false;
        flare->Release();
        flare = nullptr;
    }
}

int Enemy_Dweli::Initialize(int param) {
    Enemy::Initialize(param);
    SetEnemyMesh(this, "Mesh_Dweli");
    CreateEnemyBody(this, L"EnemyFighterBig");
    // The AddRef is the boss's own reference, given back by Release in Finalize or in the
    // destructor.
    flare = new Enemy_Dweli_Flare(GetManager(), this);
    flare->AddRef();
    flare->Initialize(0);
    return 0;
}

void Enemy_Dweli::Finalize() {
    // The boss slot is cleared only while it still points here, so a boss registered since then is
    // kept.
    if (g_pEnvironment2 && g_pEnvironment2->currentBoss == this) g_pEnvironment2->currentBoss = nullptr;
    if (flare) {
        // Detach runs before Release, so the flare leaves its stage and drops its boss pointer
        // while the boss is still alive.
        flare->Detach();
        flare->Release();
        flare = nullptr;
    }
    // DestroyRays ends each ray through its OnCollision, whereas ReleaseRays, used when a spell
    // closes, lets them fade.
    DestroyRays();
    ReleaseShotPoints();
    EnemyEx::Finalize();
}

void Enemy_Dweli::Launch(const Quorvex::AreaPos& start) {
    m_gauge2 = kLaunchLife;
    // The facing the launcher gave it is kept.
    EnemyEx::Launch(m_orientation, GetObjectManager(), start, MoveModePath, kLaunchLife,
                    D3DXVECTOR3(100.0f, 100.0f, 314.0f));
    gaugeCap = kGaugeCap;
    m_gauge = kGaugeCap;
    phase = DweliPhase::Launched;
    dying = false;
    deathStarted = false;
    deathCounter = 0;
    deathClock = 0.0f;
    deathAccumulator = 0.0f;
    // The assignments after SetPhase win over any that the phase setup makes to the position, home
    // point or phase clock.
    SetPhase(DweliPhase::Hover);
    homePoint = D3DXVECTOR3(100.0f, 100.0f, 314.0f);
    m_areaPos = start;
    phaseClock = 0.0f;
    phaseLimit = -1.0f;
    score = 1200;
    SyncRigidBody(1);
    // The boss registers as current last; Finalize and Vanish clear the slot only while it still
    // points here.
    if (g_pEnvironment2) g_pEnvironment2->currentBoss = this;
}

// Life -1 makes Hit return at once from here on, since Hit ignores hits while life is 0 or below.
void Enemy_Dweli::Vanish() {
    if (g_pEnvironment2 && g_pEnvironment2->currentBoss == this) g_pEnvironment2->currentBoss = nullptr;
    EndSpellCard();
    ReleaseShotPoints();
    ClearAttacks();
    m_life = -1.0f;
    RequestRemove(true);
    if (listSet) ReturnToListSet(listSet);
}

void Enemy_Dweli::AddGauge(float delta) {
    // lifeCap is set to gaugeCap first, so RecoverLifeGauge works against the boss's own cap.
    lifeCap = gaugeCap;
    RecoverLifeGauge(delta);
}

void Enemy_Dweli::Render(Quorvex::CalcVertexSet* list) { EnemyRenderMesh(this, list); }

// Drawn at scale 2 rather than the default 20.
void Enemy_Dweli::UpdateWorldMatrix() { EnemyUpdateWorldMatrix20(this, 2.0f); }

// ---------------------------------------------------------------------------
// Phase machine

void Enemy_Dweli::BeginPhase(int n) {
    // The step, limit, clock and countdown flag are cleared before SetUpPhase, so a row without a
    // step or a limit inherits none from the previous phase.
    patternCallback.clear();
    phaseLimit = -1.0f;
    phaseClock = 0.0f;
    countdownHidden = false;
    SetUpPhase(n);
}

std::span<const DweliPhaseRow> Enemy_Dweli::Phases() {
    using namespace DweliPhase;
    const auto wander = &Enemy_Dweli::NextRandomPos;
    const auto aimed = &Enemy_Dweli::FireAimedPattern;
    // Fields left out keep the DweliPhaseRow defaults. next 0 stops EndPhase from moving on, and
    // emitters of 0 or more replace the emitters in SetUpPhase. The spell chain runs FirstFight or
    // AimedOpening to TwinSearchlight to FlyOff, SecondFight to MirageFan to LastStand to
    // BlackFlare, and Interlude to Respite to LastStand.
    static const DweliPhaseRow kPhases[] = {
        {.phase = Wander, .move = wander},
        {.phase = Launched, .move = wander},
        {.phase = Still},
        {.phase = Still3},
        {.phase = AimedOpening,
         .move = wander,
         .step = aimed,
         .limit = 40.0f,
         .next = TwinSearchlight,
         .extra = {.rest = -4.0f, .emitters = 0}},
        {.phase = Hover, .move = &EnemyEx::NextPosNear, .extra = {.emitters = 0}},
        {.phase = Dying, .move = &EnemyEx::NextPosScatter, .extra = {.emitters = 0}},
        // The fly-off path.
        {.phase = FlyOff, .extra = {.emitters = 0}},
        {.phase = FirstFight,
         .move = wander,
         .step = aimed,
         .limit = 40.0f,
         .next = TwinSearchlight,
         .extra = {.rest = -4.0f, .emitters = 0}},
        {.phase = Wander9, .move = wander},
        {.phase = Wander10, .move = wander},
        {.phase = SecondFight,
         .move = wander,
         .step = &Enemy_Dweli::FireWaveVolley,
         .limit = 60.0f,
         .next = MirageFan,
         .extra = {.rest = -2.0f, .emitters = 0}},
        {.phase = Interlude, .move = wander, .next = Respite},
        {.phase = LastStand,
         .move = wander,
         .step = aimed,
         .limit = 60.0f,
         .next = BlackFlare,
         .movesStageOn = true,
         .extra = {.rest = -4.0f, .emitters = 0}},
        {.phase = TwinSearchlight,
         .move = wander,
         .step = &Enemy_Dweli::FireSweepRays,
         .limit = 90.0f,
         .spellTitle = kTwinSearchlightTitle,
         .life = kSpellLife,
         .closesSpell = true,
         .explosion = 80.0f,
         .next = FlyOff,
         .movesStageOn = true,
         .extra = {.timer = -4.0f, .emitters = 4, .emitterPattern = 10}},
        // The second emitter starts 1.5 s sooner, so the two sweeps alternate.
        {.phase = MirageFan,
         .move = wander,
         .step = &Enemy_Dweli::FireFanVolley,
         .limit = 90.0f,
         .spellTitle = kMirageFanTitle,
         .life = kSpellLife,
         .closesSpell = true,
         .explosion = 80.0f,
         .next = LastStand,
         .extra = {.timer = -2.0f, .emitters = 2, .emitterPattern = 12}},
        {.phase = Respite, .move = wander, .life = kSpellLife, .next = LastStand},
        {.phase = BlackFlare,
         .move = &Enemy_Dweli::NextWidePos,
         .step = &Enemy_Dweli::FireShotPointRays,
         .limit = 90.0f,
         .spellTitle = kBlackFlareTitle,
         .life = kSpellLife,
         .closesSpell = true,
         .extra = {.timer = -5.0f, .emitters = 6, .emitterPattern = 11}},
    };
    return kPhases;
}

void Enemy_Dweli::SetUpPhase(int n) {
    // next stays empty for rows without a move, so those phases clear nextPos; FlyOff gets its
    // path from SetBossFlyOffPath instead.
    boost::function<NextPos(MoveParam*)> next;
    if (const DweliPhaseRow* row = FindPhase(n)) {
        if (row->move) next = boost::bind(row->move, this, _1);
        // SpawnShotPoints releases the old emitters first, so a count of 0 simply clears them.
        if (row->extra.emitters >= 0) SpawnShotPoints(row->extra.emitters, row->extra.emitterPattern);
        // This is applied after the spawn, to the second emitter only, when at least two came.
        if (n == DweliPhase::MirageFan && shotPoints.size() >= 2) shotPoints[1]->shotState.rest += 1.5f;
        if (n == DweliPhase::FlyOff)
            SetBossFlyOffPath(this, D3DXVECTOR3(200.0f, 200.0f, 1200.0f), D3DXVECTOR3(-400.0f, 0.0f, 2000.0f),
                              250.0f);
        // This overrides the -1 that BeginPhase set.
        phaseLimit = row->limit;
        if (row->spellTitle) StartSpellCard("spellDweli", row->spellTitle);
        if (row->step) {
            // shotState is reset and given the row's rest and timer before the step is bound, so
            // the step's first call sees them.
            shotState.Reset(level);
            shotState.rest = row->extra.rest;
            shotState.timer = row->extra.timer;
            patternCallback = boost::bind(row->step, this, _1, _2);
        }
    }

    // These last three steps run for any n, including one with no row: an unknown n still sets
    // phase and clears nextPos.
    SetBossTimeLimit(-1.0f);
    GetMoveParam()->nextPos = next;
    phase = static_cast<uint32_t>(n);
}

void Enemy_Dweli::EndPhase() {
    // Life and both gauges are refilled first. A row's own life, kSpellLife on the spell rows,
    // replaces m_life and m_gauge2 further down.
    m_life = kLaunchLife;
    m_gauge2 = kLaunchLife;
    m_gauge = gaugeCap;

    const DweliPhaseRow* row = CurrentPhase();
    if (!row) return;
    if (row->closesSpell) {
        ReleaseRays();
        EndSpellCard();
    }
    if (row->explosion > 0.0f) Explode(row->explosion);
    if (phase == DweliPhase::BlackFlare) {
        // The last spell spent: the death sequence takes over.
        dying = true;
        m_life = -1.0f;
        return;
    }
    // Rows with next 0, such as Hover or Wander, end here with life refilled and the phase
    // unchanged.
    if (row->next == 0) return;
    FollowRowTo(row->next);
    // A negative life on the entered row keeps the kLaunchLife refill.
    if (const DweliPhaseRow* entered = CurrentPhase(); entered && entered->life >= 0.0f)
        m_life = m_gauge2 = entered->life;
    // Out of reach on the fly-off.
    if (phase == DweliPhase::FlyOff) m_life = -1.0f;
    // This reads the row that ended, not the one entered: leaving TwinSearchlight or LastStand
    // moves the stage on.
    if (row->movesStageOn) BossSkipStage();
}

void Enemy_Dweli::Update(float dt) {
    const Quorvex::AreaPos before = m_areaPos;
    EnemyEx::Update(dt);

    // When StepBossPhaseClock reports that the limit has run out, EndPhase runs just as it does
    // when life reaches 0.
    if (StepBossPhaseClock(phaseClock, phaseLimit, dt, !countdownHidden)) EndPhase();

    // Past kMaxAge the boss vanishes in any phase, a running spell included.
    if (age >= kMaxAge) Vanish();
    if (dying) UpdateDeath(dt);
    if (!patternCallback.empty()) {
        // A step may end the phase and bind another step.
        const PatternStep step = patternCallback;
        step(dt, &shotState);
    }

    // The flare shows only during BlackFlare, and the return keeps the auras from updating in that
    // phase.
    if (flare) flare->visible = phase == DweliPhase::BlackFlare;
    if (phase == DweliPhase::BlackFlare) return;
    // b is π at age 100, so s = sin(2b) repeats every 100 age units. Example: at age 25, s is 1,
    // auras 1 and 2 reach 0.75 and aura 3 reaches 0.55.
    const float b = age / 100.0f * D3DX_PI;
    const float s = std::sin(2.0f * b);
    aura1.intensity = s * 0.25f + 0.5f;
    aura2.intensity = s * 0.25f + 0.5f;
    aura3.intensity = s * 0.1f + 0.45f;
    const D3DXVECTOR3 movement = Quorvex::AreaPos::Difference(m_areaPos, before);
    UpdateAuraVariant1(dt, movement, aura1);
    UpdateAuraVariant2(dt, movement, aura2);
    UpdateAuraVariant3(dt, movement, aura3);
}

void Enemy_Dweli::Hit(Quorvex::Object* other) {
    // Hits are ignored while life is 0 or below, as after Vanish, at BlackFlare's end or on the
    // fly-off.
    if (!other || m_life <= 0.0f) return;
    // Both flags are needed: a player-side object that is not a projectile does no damage.
    if (!other->CheckGroupFlag(GroupPlayerSide) || !other->CheckGroupFlag(GroupProjectile)) return;
    // Life is clamped at 0, so overkill also meets the equality check. The refill in EndPhase
    // means a second hit in the same frame counts against the next phase's life.
    m_life = std::max(m_life - GetDamage(other), 0.0f);
    if (m_life == 0.0f) EndPhase();
}

void Enemy_Dweli::UpdateDeath(float dt) {
    // c is read before the clock advances at the end, so each branch works with the previous
    // frame's clock.
    const float c = deathClock;
    if (!deathStarted) {
        // A flag, not the clock, marks the start: a frame of dt 0 must not
        // award the score twice.
        deathStarted = true;
        AwardScore();
        SetPhase(DweliPhase::Dying);
        Explode(60.0f);
        BossSkipStage();
    } else if (c < 1.0f) {
        // Example at c 0.5: n is 30 and m is 15. Every 30th tick gives a size-40 blast followed by
        // a skip of extra ticks, RandomInt() % 15 of them; the other ticks give size-15 blasts at
        // random offsets. As c nears 1, n falls towards 21 and the big blasts come faster.
        const int n = 40 - static_cast<int>(c * 20.0f);
        const int m = 20 - static_cast<int>(c * 10.0f);
        // Ticks are 0.01 s of accumulated time. The accumulator is topped up after the loop, so
        // each frame's time is spent on the next frame.
        while (deathAccumulator >= 0.01f) {
            if (deathCounter % n == n - 1) {
                Explode(40.0f);
                deathCounter += Quorvex::RandomInt() % (n - m);
            } else {
                // Braces fix the order of the draws: x, then y, then z.
                const D3DXVECTOR3 offset{Uniform(-12.5f, 12.5f), Uniform(-12.5f, 12.5f), Uniform(-25.0f, 25.0f)};
                Explode(15.0f, 0x36, offset);
            }
            deathCounter += 1;
            deathAccumulator -= 0.01f;
        }
        deathAccumulator += dt;
    } else {
        // Once the clock reaches 1, that is after kDeathTime seconds, the final size-90 blast
        // comes and the boss vanishes.
        Explode(90.0f);
        dying = false;
        Vanish();
        return;
    }
    // Dividing by kDeathTime makes the clock run from 0 to 1 over the death sequence.
    deathClock += dt / kDeathTime;
}

void Enemy_Dweli::Explode(float size, BYTE flags, const D3DXVECTOR3& offset) {
    if (EffectGenerator* effects = g_pEnvironment2 ? g_pEnvironment2->effectGenerator : nullptr)
        effects->CreateExplosion(m_areaPos.Translated(offset), size, flags);
}

// ---------------------------------------------------------------------------
// Emitters and rays

void Enemy_Dweli::SpawnShotPoints(int count, int patternId) {
    ReleaseShotPoints();
    // The loop stops early without a generator. Failed launches leave fewer emitters than count,
    // and only those launched get the pattern.
    for (int i = 0; i < count && generator; ++i)
        if (Enemy_ShotPoint* point = generator->LaunchShotPoint(m_areaPos, m_orientation)) {
            point->AddRef();  // held until ReleaseShotPoints
            shotPoints.push_back(point);
        }
    for (Enemy_ShotPoint* point : shotPoints) point->SetPattern(patternId);
}

void Enemy_Dweli::ReleaseShotPoints() {
    // Swapping into a local empties shotPoints before any Vanish or Release runs, so code reached
    // from them sees no emitters in the list.
    std::vector<Enemy_ShotPoint*> held;
    held.swap(shotPoints);
    for (Enemy_ShotPoint* point : held) {
        // The pattern is stopped and refPoint is pinned to where the emitter stands before it
        // vanishes.
        point->patternCallback.clear();
        point->GetMoveParam()->refPoint = point->GetWorldPosition();
        // Released emitters go back to their pool; left standing they would
        // stay in the world for the rest of the stage.
        point->Vanish();
        point->Release();
    }
}

Enemy_Dweli::RayParam* Enemy_Dweli::AddRayParam() {
    auto* slot = new RayParam();
    // A null entry in rays is reused before the vector grows.
    auto free = std::find(rays.begin(), rays.end(), nullptr);
    if (free != rays.end())
        *free = slot;
    else
        rays.push_back(slot);
    return slot;
}

void Enemy_Dweli::FreeRays(bool endRays) {
    // rays is swapped empty first. Deleting each slot then releases its ray reference through the
    // RayParam destructor.
    std::vector<RayParam*> slots;
    slots.swap(rays);
    for (RayParam* slot : slots) {
        if (slot && slot->ray) {
            if (endRays)
                slot->ray->OnCollision(slot->ray);
            else
                Bullet_Ray::ClampFade(slot->ray);
        }
        delete slot;
    }
}

void Enemy_Dweli::ReleaseRays() { FreeRays(false); }

void Enemy_Dweli::DestroyRays() { FreeRays(true); }

Bullet_Ray* Enemy_Dweli::LaunchRay(float width) {
    // A missing or empty pool gives null; a product that is not a Bullet_Ray is released, and null
    // comes back as well.
    Quorvex::FactoryAdapter* pool = generator ? generator->GetPool(EnemyGenerator_Derive::PoolRay) : nullptr;
    if (!pool) return nullptr;
    Bullet_Ray::SetParam record(m_areaPos, D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f), this, GetTargetPosition(), level,
                                2000.0f, width, GetObjectManager());
    Quorvex::IFactoryProduct* product = pool->AcquireProduct(&record);
    if (!product) return nullptr;
    auto* ray = dynamic_cast<Bullet_Ray*>(product);
    // The acquired reference is the slot's (RayParam gives it back).
    if (!ray) product->Release();
    return ray;
}

// ---------------------------------------------------------------------------
// Waypoints

namespace {

// The reference point plus x within +-halfWidth, y in -15..35, z in 600..800,
// reached in 2 s.
EnemyEx::NextPos RandomAround(const EnemyEx::MoveParam* mp, float halfWidth) {
    EnemyEx::NextPos p;
    // Draws are taken in the order x, y, z, and each call picks a fresh point.
    p.x = mp->refPoint.x + Uniform(-halfWidth, halfWidth);
    p.y = mp->refPoint.y + Uniform(-15.0f, 35.0f);
    p.z = mp->refPoint.z + Uniform(600.0f, 800.0f);
    p.duration = 2.0f;
    return p;
}

}  // namespace

// The wandering rows use a half-width of 150.
EnemyEx::NextPos Enemy_Dweli::NextRandomPos(MoveParam* mp) { return RandomAround(mp, 150.0f); }

// BlackFlare uses the wider half-width of 300.
EnemyEx::NextPos Enemy_Dweli::NextWidePos(MoveParam* mp) { return RandomAround(mp, 300.0f); }

// ---------------------------------------------------------------------------
// Attack steps

bool Enemy_Dweli::FireShot(const D3DXQUATERNION& orientation, float speed) {
    return BossFireRazer(this, m_areaPos, orientation, speed, -1);
}

void Enemy_Dweli::FireAimedPattern(float dt, EnemyEx::ShotParam1* state) {
    if (!state || !target) return;
    EnemyEx::ShotParam1& w = *state;
    // Example at level 0.5: the interval is 0.0375 s, n is 36 shots per burst, q is 9 per quarter
    // and g is 2, so the first two slots of each quarter stay silent. Level 1 gives 0.025 s, 48,
    // 12 and 1; level 0 gives 0.05 s, 24, 6 and 3.
    const float c = std::clamp(w.level, 0.0f, 1.0f);
    const float interval = 0.05f - c * 0.025f;
    const int n = static_cast<int>(c * 24.0f + 24.0f);
    const int q = n / 4;
    const int g = static_cast<int>(3.0f - c * 2.0f);

    const D3DXVECTOR3 targetPos = GetTargetPosition();
    const D3DXVECTOR3 here = GetWorldPosition();
    // Out of range, neither rest nor timer moves, so the pattern pauses instead of storing up
    // shots.
    if (!BossInFireRange(this, c)) return;

    // A negative rest is the pause between bursts. It counts up to 0, and no shot fires during
    // that frame.
    if (w.rest < 0.0f) {
        w.rest = std::min(w.rest + dt, 0.0f);
        return;
    }
    w.timer += dt;
    while (w.timer >= interval) {
        if (w.counter % q >= g) {
            // The aim leads the target by one frame of its velocity, with random spread added on
            // both axes.
            const D3DXVECTOR3 angles = Quorvex::DirectionToAngles(targetPos + GetTargetVelocity() * dt - here);
            float pitch = angles.x + (Quorvex::RandomFloat() - 0.5f) * 5.0f * kDegree;
            float yaw = angles.y + (Quorvex::RandomFloat() - 0.5f) * 5.0f * kDegree;
            // The shots past the last whole quarter (n not a multiple of 4)
            // belong to the fourth.
            const int quarter = std::min(w.counter / q, 3);
            // Quarters 0 and 1 get -2.5° pitch and quarters 2 and 3 get +2.5°; even quarters get
            // -1° yaw and odd ones +1°, which gives four offset clusters.
            pitch += (quarter < 2 ? -2.5f : 2.5f) * kDegree;
            yaw += (quarter % 2 == 0 ? -1.0f : 1.0f) * kDegree;
            FireShot(Quorvex::YawPitchRollQuaternion(yaw, pitch, 0.0f), 1.2f);
        }
        w.counter += 1;
        if (w.counter >= n) {
            w.counter = 0;
            // Example: each burst is followed by a rest of 3 - c seconds, 2.5 s at level 0.5.
            w.rest = -(3.0f - c);
        }
        w.timer -= interval;
    }
}

bool Enemy_Dweli::VolleyDue(EnemyEx::ShotParam1& w, float dt) {
    // The interval is 0.5 s at level 0 and 0.35 s from level 1 up. At most one volley fires per
    // call, and the leftover time is carried over.
    const float interval = 0.5f - std::min(w.level, 1.0f) * 0.15f;
    w.timer += dt;
    if (w.timer < interval) return false;
    w.timer -= interval;
    return true;
}

void Enemy_Dweli::FireWaveVolley(float dt, EnemyEx::ShotParam1* state) {
    if (!state) return;
    EnemyEx::ShotParam1& w = *state;
    w.clock += dt;
    if (VolleyDue(w, dt)) {
        // wave swings the pitch by up to ±10° with w.clock.
        const float wave = std::sin(2.0f * D3DX_PI * w.clock) * 10.0f * kDegree;
        for (int i = 0; i < 12; ++i) {
            // 12 yaws in 7.5° steps from 135° to 217.5°, each with pitches of 1.5° and 0° plus the
            // wave, make 24 shots. The 0° row is 0.1 faster and odd columns are 0.2 faster.
            const float yaw = (180.0f + i * 7.5f - 45.0f) * kDegree;
            for (int j = 0; j < 2; ++j) {
                const float pitch = (1.5f - j * 1.5f) * kDegree + wave;
                FireShot(Quorvex::YawPitchRollQuaternion(yaw, pitch, 0.0f), 0.4f + j * 0.1f + (i % 2 ? 0.2f : 0.0f));
            }
        }
    }
    w.clock += dt;
}

void Enemy_Dweli::FireSweepRays(float dt, EnemyEx::ShotParam1* state) {
    if (!state) return;
    EnemyEx::ShotParam1& w = *state;
    // Example at level 0.5: r is 0.75 s, m is 2.25, a is 0.225 s and e is 1.8 s.
    const float c = std::min(w.level, 1.0f);
    const float r = 1.0f - c * 0.5f;
    const float m = 3.0f - c * 1.5f;
    const float a = 0.1f * m;
    const float e = 0.8f * m;
    const float swing = 60.0f * kDegree;

    if (target) {
        w.timer += dt;
        if (w.timer >= r) {
            // In this step w.rest serves as the sweep's cycle clock.
            float& cycle = w.rest;
            // A frame with no time (a pause) leaves the cycle clock at 0; the
            // pair already out must not be joined by another pair each such
            // frame.
            if (cycle == 0.0f && rays.empty()) {
                for (int k = 0; k < 2; ++k) {
                    Bullet_Ray* ray = LaunchRay(20.0f);
                    if (ray) {
                        Bullet_Ray::SetColorType(ray, 3);
                        ray->rate = 1.0f / a;
                    }
                    // A slot is added even when LaunchRay fails, so rays is not empty and no new
                    // pair starts until the cycle ends.
                    AddRayParam()->ray = ray;
                }
                const D3DXVECTOR3 ahead = GetTargetPosition() + GetTargetVelocity() * dt;
                // The aim is taken once per cycle, at launch, with the target led by one frame.
                const D3DXVECTOR3 aim = MakeAimAngles(GetWorldPosition(), ahead);
                aimPitch = aim.x;
                aimYaw = aim.y;
                aimRoll = aim.z;
            }
            if (cycle < e) {
                // f stays 0 for the first a seconds, then rises to 1 at e. Ray 0 sweeps from +60°
                // and ray 1 from -60°, and both close on the aim.
                const float f = cycle < a ? 0.0f : std::min((cycle - a) / (e - a), 1.0f);
                for (size_t k = 0; k < rays.size() && k < 2; ++k) {
                    RayParam* slot = rays[k];
                    if (!slot || !slot->ray) continue;
                    const float s = k == 0 ? 1.0f : -1.0f;
                    slot->ray->SetAreaPos(m_areaPos);
                    const float yaw = aimYaw + s * (1.0f - f) * swing;
                    slot->ray->SetOrientation(Quorvex::YawPitchRollQuaternion(yaw, aimPitch, aimRoll));
                }
                cycle += dt;
            } else {
                // timer -r means the wait before the next pair is 2r: the timer must climb from -r
                // back to r.
                ReleaseRays();
                cycle = 0.0f;
                w.timer = -r;
            }
        }
    }

    // The emitters orbit at 150 units, spaced 2π/count apart and turning 0.5 rad per age unit. By
    // index mod 3 they are pitched -15°, 0° or +15°, and all face yaw π.
    const size_t count = shotPoints.size();
    for (size_t i = 0; i < count; ++i) {
        Enemy_ShotPoint* point = shotPoints[i];
        const float yaw = age * 0.5f + i * 2.0f * D3DX_PI / count;
        const float pitch = (static_cast<int>(i % 3) - 1) * 15.0f * kDegree;
        const D3DXVECTOR3 offset = Quorvex::RotateByQuaternion(D3DXVECTOR3(0.0f, 0.0f, 150.0f),
                                                               Quorvex::YawPitchRollQuaternion(yaw, pitch, 0.0f));
        point->SetAreaPos(m_areaPos.Translated(offset));
        point->SetOrientation(Quorvex::YawPitchRollQuaternion(D3DX_PI, 0.0f, 0.0f));
    }
}

void Enemy_Dweli::FireFanVolley(float dt, EnemyEx::ShotParam1* state) {
    if (!state) return;
    EnemyEx::ShotParam1& w = *state;
    w.clock += dt;
    // Without a player there is nothing to aim the columns' pitch at.
    if (VolleyDue(w, dt) && target) {
        const D3DXVECTOR3 aim = MakeAimAngles(GetWorldPosition(), GetTargetPosition());
        for (int l = 0; l < 5; ++l) {
            // 5 columns 9° apart, from 157.5° to 193.5°, each fire 3 shots at +0.225°, +0.075° and
            // -0.075° from the aim pitch, for 15 shots per volley.
            const float yaw = (180.0f + l * 9.0f - 22.5f) * kDegree;
            for (int i = 0; i < 3; ++i) {
                const float pitch = aim.x + (0.225f - i * 0.15f) * kDegree;
                FireShot(Quorvex::YawPitchRollQuaternion(yaw, pitch, 0.0f), 0.4f + i * 0.1f + (l % 2 ? 0.2f : 0.0f));
            }
        }
    }
    w.clock += dt;

    // The first two emitters sit 100 to either side, 30 up in y and 30 in z; any further emitters
    // are not moved.
    static const D3DXVECTOR3 kOffsets[2] = {D3DXVECTOR3(-100.0f, 30.0f, 30.0f), D3DXVECTOR3(100.0f, 30.0f, 30.0f)};
    for (size_t i = 0; i < shotPoints.size() && i < 2; ++i)
        shotPoints[i]->SetAreaPos(m_areaPos.Translated(kOffsets[i]));
}

void Enemy_Dweli::FireShotPointRays(float dt, EnemyEx::ShotParam1* state) {
    if (!state) return;
    EnemyEx::ShotParam1& w = *state;
    // A timer of 0 or below, as set from the row's -5, starts the step: two slots whose clocks
    // begin at -2 and -4.5. Timer 1 keeps this from adding more.
    if (w.timer <= 0.0f) {
        w.timer = 1.0f;
        for (int k = 0; k < 2; ++k) AddRayParam()->timer = -2.0f - k * 2.5f;
    }

    for (RayParam* slot : rays) {
        if (!slot) continue;
        // dt is capped at 0.25 per frame, so one long frame cannot jump over the 0.25-wide arming
        // window below.
        slot->timer += std::min(dt, 0.25f);
        const float clock = slot->timer;
        if (clock < 0.0f) continue;

        // In each slot's cycle from clock 0, an armed slot first launches a 2-wide aiming ray and
        // fixes aim and position. At 0.625 it launches a 100-wide ray with the ray sound.
        if (slot->armed && !slot->ray && target) {
            const bool aiming = clock < 0.5f;
            slot->ray = LaunchRay(aiming ? 2.0f : 100.0f);
            if (slot->ray) {
                Bullet_Ray::SetColorType(slot->ray, 0);
                Bullet_Ray::SetPartsValue(slot->ray, 2);
            }
            if (aiming) {
                const D3DXVECTOR3 d = GetTargetPosition() + GetTargetVelocity() * dt - GetWorldPosition();
                const D3DXVECTOR3 angles = Quorvex::DirectionToAngles(d);
                slot->aim = Quorvex::YawPitchRollQuaternion(angles.y, angles.x, 0.0f);
                slot->position = m_areaPos;
            } else if (slot->ray) {
                if (Quorvex::SoundUnit* sound = FindSoundUnit(L"ray")) {
                    sound->SetPosition(m_areaPos);
                    const D3DXVECTOR3 still(0.0f, 0.0f, 0.0f);
                    sound->Play(0, &m_areaPos, &still);
                }
            }
        }

        if (clock < 0.5f) {
            if (slot->ray) {
                slot->ray->rate = 4.0f;
                slot->ray->collideWhenGrown = false;
            }
            slot->armed = false;
            if (clock >= 0.25f && slot->ray) {
                Bullet_Ray::ClampFade(slot->ray);
                slot->DropRay();
            }
        } else if (clock >= 0.625f && clock < 0.875f) {
            slot->armed = true;
            if (slot->ray) {
                // Example: at clock 0.7 the rate is 1/0.175, about 5.7, and it rises as 0.875
                // nears.
                slot->ray->rate = 1.0f / (0.875f - clock);
                slot->ray->collideWhenGrown = true;
            }
        } else if (clock >= 1.75f && clock < 2.5f) {
            if (slot->ray) {
                slot->ray->rate = 1.0f / (2.5f - clock);
                Bullet_Ray::ClampFade(slot->ray);
                slot->DropRay();
            }
            slot->armed = false;
        } else if (clock >= 2.5f) {
            slot->position = m_areaPos;
            if (slot->ray) {
                Bullet_Ray::ClampFade(slot->ray);
                slot->DropRay();
            }
            slot->armed = true;
            slot->timer = 0.0f;
        }
        if (slot->ray) {
            slot->ray->SetOrientation(slot->aim);
            slot->ray->SetAreaPos(slot->position);
        }
    }

    struct Placement {
        D3DXVECTOR3 offset;
        float tilt;
    };
    // Six emitters stand in mirrored pairs at 80, 160 and 240 to each side. toTarget2 gets 0, π
    // and the pair's tilt of ±10°, ±20° or ±30° in radians.
    static const Placement kPlacements[6] = {
        {D3DXVECTOR3(-80.0f, 15.0f, -30.0f), -10.0f},  {D3DXVECTOR3(80.0f, 15.0f, -30.0f), 10.0f},
        {D3DXVECTOR3(-160.0f, 30.0f, -15.0f), -20.0f}, {D3DXVECTOR3(160.0f, 30.0f, -15.0f), 20.0f},
        {D3DXVECTOR3(-240.0f, 0.0f, -10.0f), -30.0f},  {D3DXVECTOR3(240.0f, 0.0f, -10.0f), 30.0f},
    };
    for (size_t i = 0; i < shotPoints.size() && i < 6; ++i) {
        shotPoints[i]->SetAreaPos(m_areaPos.Translated(kPlacements[i].offset));
        shotPoints[i]->toTarget2 = D3DXVECTOR3(0.0f, D3DX_PI, kPlacements[i].tilt * kDegree);
    }
}
