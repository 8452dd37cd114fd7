/*
 * Runs a multi-phase boss that throws dolls. Launch resets the records, registers the boss as
 * current and enters the Entry phase. From then on every phase change goes through BeginPhase,
 * which installs the row's step and resets the per-phase records. Each frame Update runs the base
 * update and the attacks, then the stored step, the aura, the aim at the target, the turn
 * animation and the invulnerability countdown. Step functions go through StepPatterns, which ends
 * a phase at its row's limit and runs its patterns only after an opening pause. The dolls come
 * from the generator's Fighter2 pool and get their behaviours from Enemy_OrselDoll. The
 * circle-dance spell holds one doll by reference and drives it through timed windows.
 */
#include "game/enemy/types/Enemy_Orsel.h"

#include <algorithm>
#include <cmath>

#include <boost/bind/bind.hpp>

#include "engine/assets/MeshUnit.h"
#include "engine/core/Utility.h"
#include "game/enemy/AttackParam.h"
#include "game/enemy/AttackParam_Laser.h"
#include "game/enemy/EnemyGenerator_Derive.h"
#include "game/enemy/types/BossCommon.h"
#include "game/enemy/types/EnemyTypeCommon.h"
#include "game/enemy/types/Enemy_Fighter2.h"
#include "game/enemy/types/Enemy_OrselDoll.h"
#include "game/player/Player.h"
#include "game/state/Environment2.h"

using boost::placeholders::_1;

namespace {

using Quorvex::kTwoPi;
// This is a float value of pi; Degrees builds on it so that fixed angles round the same way every
// time.
constexpr float kPi = 3.14159265f;

// Fixed angles are written in degrees; turns counted out by an index or a
// clock stay fractions of kPi and kTwoPi. Not d * Quorvex::kDegree: that
// rounds 5, 7, 10 and 160 degrees to neighbouring floats, and the shots'
// directions would change with them.
constexpr float Degrees(float d) { return kPi * d / 180.0f; }

D3DXQUATERNION YawRotation(float a) { return Quorvex::YawPitchRollQuaternion(a, 0.0f, 0.0f); }

// Gives the fractional part, in [0, 1) for finite x; Frac(-0.25) is 0.75.
float Frac(float x) { return x - std::floor(x); }

// position := position + (goal - position) x f
void MoveToward(Quorvex::Object3D* object, const Quorvex::AreaPos& goal, float f) {
    // The move starts from the current position each call, so a ramp f = since / 0.5 closes the
    // gap faster than a straight line and reaches the goal when f hits 1.
    const Quorvex::AreaPos from = object->GetAreaPos();
    object->SetAreaPos(from.Translated(Quorvex::AreaPos::Difference(goal, from) * f));
}

// v is taken by value, so the caller's vector is left unrotated.
D3DXVECTOR3 TurnedZ(D3DXVECTOR3 v, float angle) {
    Quorvex::RotateZ(v, angle);
    return v;
}

// A laser attack of that colour on the owner.
void AddLaser(EnemyEx* owner, int colour) {
    // The colour is set only when the created attack really is a laser; a null or other attack is
    // left as it is.
    if (auto* laser = dynamic_cast<AttackParam_Laser*>(owner->CreateAttack(AttackLaserAimed2)))
        laser->colour = colour;
}

}  // namespace

// ---------------------------------------------------------------------------
// Records

void Enemy_Orsel::CircleRecord::Reset() {
    // Releasing the doll here pairs with the AddRef made when DollCircleBarrage took hold of it.
    started = 0;
    t = 0.0f;
    cooldown = 0.0f;
    cooldown2 = 0.0f;
    volleys = 0;
    std::fill(std::begin(once), std::end(once), uint8_t{0});
    if (doll) doll->Release();
    doll = nullptr;
}

// Example with 5 launches: indices 0 to 3 each add gap; the fifth launch counts a volley, sets
// index back to 0 and adds pause instead.
void Enemy_Orsel::StepRecord::NextLaunch(int launches, float gap, float pause) {
    if (++index < launches) {
        cooldown += gap;
    } else {
        volleys += 1;
        index = 0;
        cooldown += pause;
    }
}

// Assigning a default-built record clears every field at once, position and aim included.
void Enemy_Orsel::ResetParamRecord(ParamRecord& record) { record = ParamRecord(); }

// ---------------------------------------------------------------------------
// Life cycle

Enemy_Orsel::Enemy_Orsel(Quorvex::ObjectManager* objectManager, Quorvex::IAreaManager* areaManager,
                         const Quorvex::AreaPos& position, EnemyGenerator_Derive* generator_,
                         EnemyListSet* /*listSet*/)
    : PooledEnemy(objectManager, areaManager, position, generator_, nullptr), TurnAnimation(kTurnSpeed, kTrackSpeed) {
    // A pooled boss stays out of the world until its launch.
    RequestRemove(true);
}

// The owned objects and the held circle doll each carry a reference that is dropped here;
// circle.Reset releases the doll.
Enemy_Orsel::~Enemy_Orsel() {
    // A boss that dies with its pool while still current leaves no dangling pointer.
    if (g_pEnvironment2 && g_pEnvironment2->currentBoss == this) g_pEnvironment2->currentBoss = nullptr;
    phaseStep.clear();
    for (Quorvex::Object* owned : ownedObjects) owned->Release();
    ownedObjects.clear();
    circle.Reset();
    if (animation) animation->Release();
    animation = nullptr;
}

int Enemy_Orsel::Initialize(int param) { return InitializeBigBoss(this, param, "Mesh_Orsel", kScore); }

void Enemy_Orsel::LaunchFrom(const EnemySpawnParam& record) { Launch(record.position); }

// SetPhase(Entry) comes after EnemyEx::Launch, so BeginPhase sees the launched life and position.
void Enemy_Orsel::Launch(const Quorvex::AreaPos& position) {
    EnemyEx::Launch(D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f), GetObjectManager(), position, MoveModePath2, kLaunchLife,
                    D3DXVECTOR3(157.0f, 157.0f, 157.0f));
    SetGroupFlag(GroupSweptAtPhaseChange, false);
    invulnerableTime = 0.0f;
    ResetParamRecord(dollRecords[0]);
    dollRecords[0].position = position;
    m_areaPos = position;
    SetPhase(OrselPhase::Entry);
    ResetTurnAnimation();
    // The destructor clears this registration again if the boss is still current.
    if (g_pEnvironment2) g_pEnvironment2->currentBoss = this;
}

// References are dropped before Vanish, so a discarded boss keeps no animation controller or owned
// objects.
void Enemy_Orsel::Discard() {
    if (animation) animation->Release();
    animation = nullptr;
    for (Quorvex::Object* owned : ownedObjects) owned->Release();
    ownedObjects.clear();
    Vanish();
}

void Enemy_Orsel::Vanish() { BossVanish(this); }

void Enemy_Orsel::Render(Quorvex::CalcVertexSet* list) { EnemyRenderMesh(this, list); }

void Enemy_Orsel::UpdateWorldMatrix() {
    EnemyUpdateWorldMatrix20(this, kScale);
    // Advancing by zero time applies the current pose to the new world matrix without moving the
    // clip forward.
    if (animation) animation->AdvanceTime(0.0, nullptr);
}

void Enemy_Orsel::Update(float dt) {
    // The position is taken before movement, so the aura follows everything the step moves this
    // frame.
    const Quorvex::AreaPos before = m_areaPos;
    Enemy::Update(dt);
    UpdateAttacks(dt);
    RunStoredStep(phaseStep, dt);
    UpdateAuraSince(dt, before, aura);
    // The boss turns to face the target every frame; without a target it keeps its last
    // orientation.
    if (target) m_orientation = MakeAimQuaternion(m_areaPos, target->GetAreaPos());
    UpdateAnimation(dt);
    // Clamped so that the countdown rests at 0 and the check in Hit stays simple.
    invulnerableTime = std::max(invulnerableTime - dt, 0.0f);
}

void Enemy_Orsel::Hit(Quorvex::Object* hitter) {
    // Hits are ignored during the kInvulnerableTime that BeginPhase sets on every phase start.
    if (!hitter || invulnerableTime > 0.0f) return;
    // Only hitters that are both player-side and projectiles do damage.
    if (!hitter->CheckGroupFlag(GroupPlayerSide) || !hitter->CheckGroupFlag(GroupProjectile)) return;
    // One kill pays once. Every fight phase sets its own life on entry, so
    // a life at 0 was already paid for (a phase with nothing after it keeps
    // the boss at 0 through the closing dialogue); -1 is a vanished boss.
    if (m_life <= 0.0f || IsRemoveRequested()) return;
    // Life is clamped at 0, and reaching exactly 0 ends the phase through its row. Together with
    // the check above, this fires only once per phase.
    m_life = std::max(m_life - GetDamage(hitter), 0.0f);
    if (m_life == 0.0f) EndPhaseByRow();
}

// ---------------------------------------------------------------------------
// Phase machine

std::span<const BossPhase<Enemy_Orsel>> Enemy_Orsel::Phases() {
    using namespace OrselPhase;
    // Rows are looked up by phase through FindPhase. A row without a step, such as Entry or Hover,
    // leaves its movement to the path or move callback. The last row goes back to Hover and moves
    // the stage on.
    static const BossPhase<Enemy_Orsel> kPhases[] = {
        {.phase = Entry, .next = Hover},
        {.phase = Hover, .move = &EnemyEx::NextPosNear, .life = 5000.0f},
        {.phase = Fight,
         .move = &EnemyEx::NextPosScatter,
         .step = &Enemy_Orsel::OrdinaryStep,
         .limit = kPhaseLimit,
         .life = 4000.0f,
         .explosion = 40.0f,
         .next = ThrowingDoll},
        {.phase = ThrowingDoll,
         .move = &EnemyEx::NextPosNear,
         .step = &Enemy_Orsel::SpellStep1,
         .limit = kPhaseLimit,
         .spellTitle = L"人形「スローイングドール」",
         .life = 12000.0f,
         .closesSpell = true,
         .explosion = 60.0f,
         .next = SecondRound},
        {.phase = SecondRound,
         .move = &EnemyEx::NextPosFar,
         .step = &Enemy_Orsel::OrdinaryStep,
         .limit = kPhaseLimit,
         .life = 4000.0f,
         .explosion = 40.0f,
         .next = CircleDance},
        {.phase = CircleDance,
         .move = &EnemyEx::NextPosNear,
         .step = &Enemy_Orsel::SpellStep2,
         .limit = kPhaseLimit,
         .spellTitle = L"人形「サークルダンス」",
         .life = 10000.0f,
         .closesSpell = true,
         .explosion = 60.0f,
         .next = ThirdRound},
        {.phase = ThirdRound,
         .move = &EnemyEx::NextPosFar,
         .step = &Enemy_Orsel::OrdinaryStep,
         .limit = kPhaseLimit,
         .life = 2000.0f,
         .explosion = 40.0f,
         .next = CrossMarionette},
        // Its banner stays up until the last spell opens its own.
        {.phase = CrossMarionette,
         .move = &EnemyEx::NextPosNear,
         .step = &Enemy_Orsel::SpellStep3,
         .limit = kPhaseLimit,
         .spellTitle = L"人形「クロスマリオネット」",
         .life = 12000.0f,
         .explosion = 60.0f,
         .next = PentagramParade},
        {.phase = PentagramParade,
         .move = &EnemyEx::NextPosFar,
         .step = &Enemy_Orsel::SpellStep4,
         .limit = kPhaseLimit,
         .spellTitle = L"人形「ペンタグラムパレード」",
         .life = 10000.0f,
         .closesSpell = true,
         .explosion = 60.0f,
         .next = Hover,
         .movesStageOn = true},
    };
    // The span points into a function-local static array, so it stays valid for the whole program.
    return kPhases;
}

void Enemy_Orsel::BeginPhase(int n) {
    // The old step is dropped before the new phase number is set, so it cannot run under the new
    // phase.
    phaseStep.clear();
    phase = n;
    // One move callback object is passed to both BeginBossPhase and SettleBossPhase.
    boost::function<NextPos(MoveParam*)> next;
    // Only Entry follows the long entry path; the end of that path calls NextPhase.
    if (n == OrselPhase::Entry) SetBossLongEntryPath(this, boost::bind(&Enemy_Orsel::NextPhase, this, _1));
    BeginBossPhase(this, FindPhase(n), "spellOrsel", next, phaseStep);

    // The per-phase state is reset so that patterns restart on a fresh clock: attacks, phase time,
    // both emitter records, all three step records and the stage objects.
    ClearAttacks();
    phaseTime = 0.0f;
    ResetParamRecord(dollRecords[0]);
    ResetParamRecord(dollRecords[1]);
    for (StepRecord& step : steps) step = StepRecord();
    BossExplodeStageObjects(generator);
    invulnerableTime = kInvulnerableTime;
    SettleBossPhase(this, kHoldTime, next);
}

// ---------------------------------------------------------------------------
// Phase steps

bool Enemy_Orsel::StepHead() {
    // Without a row the limit is -1, which phaseTime (0 or more) always reaches, so the phase ends
    // at once.
    const BossPhase<Enemy_Orsel>* row = CurrentPhase();
    const float limit = row ? row->limit : -1.0f;
    if (phaseTime >= limit) {
        NextPhase();
        return false;
    }
    // The displayed time limit counts down and never goes below 0.
    SetBossTimeLimit(std::max(limit - phaseTime, 0.0f));
    return true;
}

// Patterns dereference target, so they wait for one and also for kOpeningPause to pass after the
// phase starts.
bool Enemy_Orsel::PatternsActive() const { return target && phaseTime >= kOpeningPause; }

// phaseTime still advances while patterns are idle, but not on the frame the phase ends.
void Enemy_Orsel::StepPatterns(float dt, std::initializer_list<void (Enemy_Orsel::*)(float)> patterns) {
    if (!StepHead()) return;
    if (PatternsActive())
        for (const auto pattern : patterns) (this->*pattern)(dt);
    phaseTime += dt;
}

void Enemy_Orsel::OrdinaryStep(float dt) {
    StepPatterns(dt, {&Enemy_Orsel::EmitterStreams, &Enemy_Orsel::EmitterStreams2, &Enemy_Orsel::DollTrios});
}

void Enemy_Orsel::SpellStep1(float dt) { StepPatterns(dt, {&Enemy_Orsel::DollFan}); }

void Enemy_Orsel::SpellStep2(float dt) { StepPatterns(dt, {&Enemy_Orsel::DollCircleBarrage}); }

void Enemy_Orsel::SpellStep3(float dt) { StepPatterns(dt, {&Enemy_Orsel::DollCross}); }

void Enemy_Orsel::SpellStep4(float dt) { StepPatterns(dt, {&Enemy_Orsel::DollPentagon, &Enemy_Orsel::DollFan2}); }

// ---------------------------------------------------------------------------
// Emitter streams

void Enemy_Orsel::FireShot(const Quorvex::AreaPos& from, const D3DXQUATERNION& orientation, float speed, int colour) {
    BossFireRazer(this, from, orientation, speed, colour);
}

// Each record moves an emitter point ahead along its aim at 100 units per second. When its age
// reaches 0.5 s, the emitter returns to the boss and aims again. The second stream starts 0.1 s
// later than the first, so the two interleave.
void Enemy_Orsel::EmitterStreamsCommon(ParamRecord& rec, bool second, float dt) {
    const float l = std::clamp(level, 0.0f, 1.0f);
    const float h = 1.0f - l;
    rec.cooldown -= dt;
    if (rec.age >= 0.5f) {
        rec.age = 0.0f;
        rec.active = 0;
    }
    if (!rec.active) {
        rec.position = m_areaPos;
        rec.aim = MakeAimQuaternion(m_areaPos, target->GetAreaPos());
        rec.active = 1;
        if (second) rec.cooldown += 0.1f;
    }
    rec.position.Add(Quorvex::RotateByQuaternion(D3DXVECTOR3(0.0f, 0.0f, 100.0f), rec.aim) * dt);
    // A nonzero result means the target is outside the range or cone, and the function returns
    // before firing or ageing the record.
    if (CheckAttackRange(GetTargetPosition(), m_orientation, rec.position.ToWorld(), 150.0f + 200.0f * h,
                         2500.0f - 500.0f * h, kFireConeAngle, kFireViewAngle) != 0)
        return;
    // Example: level 0 gives 1 shot per stream, 0.6 gives 2 and 1 gives 3. They leave at speeds
    // 1.5, 1.7 and 1.9.
    const int n = static_cast<int>(1.0f + 2.5f * l);
    const int streams = second ? 3 : 4;
    // The while loop fires every 0.2 s volley that fell due within a long frame.
    while (rec.cooldown <= 0.0f) {
        for (int k = 0; k < streams; ++k) {
            // Within one 0.5 s age window, the four streams 90 degrees apart turn forward by up to
            // one sixth of a turn. The three streams 120 degrees apart turn backward by up to a
            // quarter turn.
            const float angle = second ? k * Degrees(120.0f) - Frac(rec.age * 0.5f) * kTwoPi
                                       : Frac(rec.age / 3.0f) * kTwoPi + k * kPi / 2.0f;
            const Quorvex::AreaPos start = rec.position.Translated(Quorvex::RotateByQuaternion(
                D3DXVECTOR3(60.0f * std::sin(angle), 60.0f * std::cos(angle), 120.0f), rec.aim));
            // The second pattern aims each shot at the target from its own start point; the first
            // shoots along the record's fixed aim.
            const D3DXQUATERNION aim = second ? MakeAimQuaternion(start, target->GetAreaPos()) : rec.aim;
            for (int i = 0; i < n; ++i) FireShot(start, aim, 1.5f + 0.2f * i, second ? k + 5 : k + 1);
        }
        rec.cooldown += 0.2f;
    }
    rec.age += dt;
}

void Enemy_Orsel::EmitterStreams(float dt) { EmitterStreamsCommon(dollRecords[0], false, dt); }

void Enemy_Orsel::EmitterStreams2(float dt) { EmitterStreamsCommon(dollRecords[1], true, dt); }

// ---------------------------------------------------------------------------
// Doll patterns

Enemy_Fighter2* Enemy_Orsel::LaunchDoll(const Quorvex::AreaPos& at, float k,
                                        const std::function<void(Enemy_Fighter2*)>& behave) {
    // With no generator, or an empty pool, nothing is launched and behave is never called.
    Enemy_Fighter2* doll = generator ? generator->LaunchFighter2(at) : nullptr;
    if (!doll) return nullptr;
    // The doll's gauge is scaled by k and becomes both its life and its gauge. For example, a
    // gauge of 100 with k 2.5 gives 250.
    const float v = *doll->GetGauge2() * k;
    doll->SetLife(v);
    *doll->GetGauge2() = v;
    behave(doll);
    doll->SetLook(1);
    AddEnemiesAppeared(1);
    return doll;
}

Enemy_Fighter2* Enemy_Orsel::LaunchOrbitDoll(const Quorvex::AreaPos& at, const D3DXQUATERNION& orientation,
                                             const D3DXVECTOR3& v, float orbitAngle) {
    // behave runs inside LaunchDoll, while the arguments captured by reference are still in scope.
    return LaunchDoll(
        at, 2.0f, [&](Enemy_Fighter2* doll) { Enemy_OrselDoll::SetOrbitBehavior(doll, orientation, v, orbitAngle); });
}

Enemy_Fighter2* Enemy_Orsel::LaunchThrownDoll(const Quorvex::AreaPos& at, const D3DXQUATERNION& orientation,
                                              const D3DXVECTOR3& v) {
    return LaunchDoll(at, 2.5f,
                      [&](Enemy_Fighter2* doll) { Enemy_OrselDoll::SetThrownBehavior(doll, orientation, v); });
}

Enemy_Fighter2* Enemy_Orsel::LaunchHomingDoll(const Quorvex::AreaPos& at) {
    return LaunchDoll(at, 10.0f, &Enemy_OrselDoll::SetHomingBehavior);
}

Enemy_Fighter2* Enemy_Orsel::LaunchLaserDoll(const Quorvex::AreaPos& at, const D3DXQUATERNION& orientation,
                                             const D3DXVECTOR3& v) {
    return LaunchDoll(at, 1.5f,
                      [&](Enemy_Fighter2* doll) { Enemy_OrselDoll::SetLaserBehavior(doll, orientation, v); });
}

Enemy_Fighter2* Enemy_Orsel::LaunchCrossDoll(const Quorvex::AreaPos& at, const D3DXQUATERNION& orientation,
                                             const D3DXVECTOR3& v, float attackDelay) {
    return LaunchDoll(at, 3.0f, [&](Enemy_Fighter2* doll) {
        Enemy_OrselDoll::SetCrossBehavior(doll, orientation, v, attackDelay);
    });
}

Enemy_Fighter2* Enemy_Orsel::LaunchHeldDoll(const Quorvex::AreaPos& at) {
    return LaunchDoll(at, 50.0f, &Enemy_OrselDoll::SetHeldBehavior);
}

void Enemy_Orsel::DollTrios(float dt) {
    StepRecord& s = steps[0];
    const float h = 1.0f - std::clamp(level, 0.0f, 1.0f);
    // Example: at level 0 the first interval is 3.5 s, and at level 1 it is 1.5 s. Each volley
    // shortens it by 0.2 s, down to a floor of 1 s.
    const float interval = std::max(2.0f * h + 1.5f - 0.2f * s.volleys, 1.0f);
    s.cooldown -= dt;
    while (s.cooldown <= 0.0f) {
        // The doll trio is aimed along the boss's offset from the generator: yaw comes from x and
        // z, pitch from y against the horizontal length.
        const D3DXVECTOR3 d = BossOffsetFromGenerator(this);
        const float yaw = std::atan2(d.x, d.z);
        const float pitch = std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z));
        const D3DXQUATERNION q = Quorvex::YawPitchRollQuaternion(yaw, pitch, 0.0f);
        const D3DXVECTOR3 v = Quorvex::RotateByQuaternion(D3DXVECTOR3(0.0f, 0.0f, 350.0f), q);
        // Three dolls share one heading but start 120 degrees apart in orbit angle.
        for (int k = 0; k < 3; ++k) LaunchOrbitDoll(m_areaPos, q, v, k * kTwoPi / 3.0f);
        s.volleys += 1;
        s.cooldown += interval;
    }
    s.time += dt;
}

// Each due launch uses the current index before NextLaunch moves it on; the while loop catches up
// with launches missed in a long frame.
void Enemy_Orsel::LaunchDueDolls(StepRecord& s, float dt, int launches, float gap, float pause,
                                 const std::function<void(int)>& launch) {
    s.cooldown -= dt;
    while (s.cooldown <= 0.0f) {
        launch(s.index);
        s.NextLaunch(launches, gap, pause);
    }
    s.time += dt;
}

void Enemy_Orsel::DollFanVolleys(float dt, const FanVolleys& shape, const std::function<void(int, int)>& launch) {
    StepRecord& s = steps[1];
    const float l = std::clamp(level, 0.0f, 1.0f);
    // w ramps from 0 to 1 over the first 10 volleys, which adds up to 5% more dolls per volley.
    const float w = std::min(s.volleys, 10) / 10.0f;
    const int n = static_cast<int>((1.0f + 0.05f * w) * (shape.count + shape.countByLevel * l));
    // The pause shortens by up to 1 s as w grows and never drops below 0.
    const float pause = std::max(shape.pause + shape.pauseByLevelLeft * (1.0f - l) - w, 0.0f);
    LaunchDueDolls(s, dt, n, shape.gap, pause, [&launch, n](int index) { launch(index, n); });
}

void Enemy_Orsel::DollFan(float dt) {
    DollFanVolleys(dt, {6.0f, 5.0f, 1.0f, 2.5f, 0.15f}, [this](int index, int n) {
        // The yaws start at 100 degrees and spread over 160 degrees across n dolls; with n 8 they
        // are 20 degrees apart. Pitch is random within plus or minus 15 degrees and speed within
        // 100 to 300.
        const float yaw = Degrees(100.0f) + index * Degrees(160.0f) / n;
        const float pitch = BossRandom() * Degrees(30.0f) - Degrees(15.0f);
        const D3DXQUATERNION q = Quorvex::YawPitchRollQuaternion(yaw, pitch, 0.0f);
        const D3DXVECTOR3 v = Quorvex::RotateByQuaternion(D3DXVECTOR3(0.0f, 0.0f, 100.0f + 200.0f * BossRandom()), q);
        LaunchThrownDoll(m_areaPos, q, v);
    });
}

void Enemy_Orsel::DollPentagon(float dt) {
    StepRecord& s = steps[1];
    const float l = std::clamp(level, 0.0f, 1.0f);
    const float w = std::min(s.volleys, 10) / 10.0f;
    // Gap and pause are equal, so the launches come at a steady pace. It runs from 1.25 s (level
    // 0, no volleys) down to 0.5 s (level 1, 10 volleys).
    const float interval = 1.25f - 0.25f * w - 0.5f * l;
    LaunchDueDolls(s, dt, 5, interval, interval, [this](int index) {
        const D3DXQUATERNION aim = MakeAimQuaternion(m_areaPos, target->GetAreaPos());
        // The five launches of a volley form a pentagon of radius 200 in the plane facing the
        // target.
        const float a = index * kTwoPi / 5.0f;
        LaunchHomingDoll(m_areaPos.Translated(
            Quorvex::RotateByQuaternion(D3DXVECTOR3(200.0f * std::sin(a), 200.0f * std::cos(a), 0.0f), aim)));
    });
}

void Enemy_Orsel::DollFan2(float dt) {
    DollFanVolleys(dt, {3.0f, 3.0f, 1.5f, 1.5f, 0.25f}, [this](int index, int n) {
        const D3DXQUATERNION q =
            Quorvex::YawPitchRollQuaternion(Degrees(90.0f) + index * kPi / n, -Degrees(90.0f), 0.0f);
        const D3DXVECTOR3 v = Quorvex::RotateByQuaternion(D3DXVECTOR3(0.0f, 0.0f, 150.0f + 50.0f * BossRandom()), q);
        LaunchLaserDoll(m_areaPos, q, v);
    });
}

void Enemy_Orsel::DollCross(float dt) {
    StepRecord& s = steps[2];
    const float l = std::clamp(level, 0.0f, 1.0f);
    const float w = std::min(s.volleys, 5) / 5.0f;
    // w saturates after 5 volleys; the interval falls from 2 s to 0.5 s at level 1.
    const float interval = 2.0f - 0.75f * w - 0.75f * l;
    LaunchDueDolls(s, dt, 2, interval, interval, [this](int index) {
        // With two launches per volley, index 0 is rolled 90 degrees and index 1 is not, so
        // consecutive crosses alternate orientation.
        const D3DXQUATERNION roll =
            Quorvex::YawPitchRollQuaternion(0.0f, 0.0f, index % 2 == 0 ? Degrees(90.0f) : 0.0f);
        for (int k = 0; k < 4; ++k) {
            // The four dolls take the four corners of plus or minus 10 degrees yaw by plus or
            // minus 7 degrees pitch around the backward direction.
            const float sx = k % 2 != 0 ? -1.0f : 1.0f;
            const float sy = k < 2 ? 1.0f : -1.0f;
            const float yaw = sx * Degrees(10.0f);
            const float pitch = sy * Degrees(7.0f);
            const D3DXQUATERNION flight =
                BossTurn(Quorvex::YawPitchRollQuaternion(Degrees(180.0f) + yaw, pitch, 0.0f), roll);
            const D3DXVECTOR3 v = Quorvex::RotateByQuaternion(D3DXVECTOR3(0.0f, 0.0f, 200.0f), flight);
            D3DXVECTOR3 start = Quorvex::RotateByQuaternion(D3DXVECTOR3(0.0f, 0.0f, 50.0f), flight);
            // Zeroing z keeps the start offset in the x-y plane around the boss.
            start.z = 0.0f;
            // Facing mirrors the flight's yaw and pitch offsets.
            const D3DXQUATERNION facing =
                BossTurn(Quorvex::YawPitchRollQuaternion(Degrees(180.0f) - yaw, -pitch, 0.0f), roll);
            // The attack delays are staggered 0, 0.1, 0.2 and 0.3 s across the four dolls.
            LaunchCrossDoll(m_areaPos.Translated(start), facing, v, 0.1f * k);
        }
    });
}

void Enemy_Orsel::DollCircleBarrage(float dt) {
    CircleRecord& c = circle;
    c.started = 1;
    if (c.doll && c.doll->IsRemoveRequested()) {
        c.Reset();
        c.cooldown = 3.0f;  // the boss waits before the next held doll
    }
    if (!c.doll) {
        if (c.cooldown > 0.0f) c.cooldown = std::max(c.cooldown - dt, 0.0f);
        // If the pool gives no doll, the boss stays without attacks and the clock still runs.
        if (c.cooldown <= 0.0f)
            if (Enemy_Fighter2* doll = LaunchHeldDoll(m_areaPos)) {
                // This reference is kept until CircleRecord::Reset releases it.
                doll->AddRef();
                c.doll = doll;
                c.t = 0.0f;
            }
        if (!c.doll) {
            ClearAttacks();
            c.t += dt;
            return;
        }
    }

    // The cycle of the held doll, window by window on its clock.
    static const CircleWindow kWindows[] = {
        // start, end, step
        {0.0f, 0.5f, &Enemy_Orsel::CircleGather},    {0.5f, 7.5f, &Enemy_Orsel::CircleTwinOrbit},
        {7.5f, 8.0f, &Enemy_Orsel::CircleDollRises}, {8.0f, 15.0f, &Enemy_Orsel::CircleDollOrbit},
        {15.0f, 15.5f, &Enemy_Orsel::CircleRegroup},
    };
    const Quorvex::AreaPos before = m_areaPos;
    const CircleWindow* window = nullptr;
    // The windows are contiguous from 0 to 15.5 s, so the first window whose end lies past t is
    // the current one.
    for (const CircleWindow& w : kWindows)
        if (c.t < w.end) {
            window = &w;
            break;
        }
    if (window) {
        (this->*window->step)(c.doll, c.t - window->start, dt);
    } else {
        // The doll is let go where it is, with the return window's attacks.
        c.Reset();
        c.t = 0.5f;
    }
    // The velocity is derived from how far the window moved the boss, so the turn animation
    // follows the circling. A zero dt is skipped to avoid dividing by zero.
    if (dt > 0.0f) velocity = Quorvex::AreaPos::Difference(m_areaPos, before) / dt;
    c.t += dt;
}

Quorvex::AreaPos Enemy_Orsel::CircleCentre() const {
    // The dance centres 600 units ahead of the generator along z.
    return GeneratorPosition().Translated(D3DXVECTOR3(0.0f, 0.0f, 600.0f));
}

void Enemy_Orsel::CircleCloseIn(Enemy_Fighter2* doll, float f) {
    const Quorvex::AreaPos m = CircleCentre();
    // The boss and the doll close in on points 80 units to either side of the centre, 160 apart.
    MoveToward(this, m.Translated(D3DXVECTOR3(80.0f, 0.0f, 0.0f)), f);
    MoveToward(doll, m.Translated(D3DXVECTOR3(-80.0f, 0.0f, 0.0f)), f);
}

void Enemy_Orsel::CircleGather(Enemy_Fighter2* doll, float since, float) {
    ClearAttacks();
    doll->ClearAttacks();
    // since / 0.5 ramps from 0 to 1 over the half-second window.
    CircleCloseIn(doll, since / 0.5f);
}

void Enemy_Orsel::CircleTwinOrbit(Enemy_Fighter2* doll, float since, float dt) {
    CircleRecord& c = circle;
    const Quorvex::AreaPos m = CircleCentre();
    // One full turn every 3 s, so the 7 s window makes two and a third turns.
    const float a = since * kTwoPi / 3.0f;
    SetAreaPos(m.Translated(TurnedZ(D3DXVECTOR3(80.0f, 0.0f, 0.0f), a)));
    doll->SetAreaPos(m.Translated(TurnedZ(D3DXVECTOR3(-80.0f, 0.0f, 0.0f), a)));
    // The once flags set the lasers up only once per cycle; Reset clears them.
    if (!c.once[0]) {
        c.once[0] = 1;
        AddLaser(this, 4);
        AddLaser(doll, 7);
        c.cooldown = 0.0f;
        c.volleys = 0;
    }
    const float l = std::clamp(level, 0.0f, 1.0f);
    // n runs from 2 to 4, so n - 1 is never 0. The shots spread evenly from -7.5 to +7.5 degrees
    // around the aim.
    const int n = static_cast<int>(2.0f + 2.5f * l);
    while (c.cooldown <= 0.0f) {
        EnemyEx* shooters[2] = {this, doll};
        for (EnemyEx* shooter : shooters) {
            const Quorvex::AreaPos from = shooter->GetAreaPos();
            const D3DXQUATERNION aim = MakeAimQuaternion(from, target->GetAreaPos());
            for (int i = 0; i < n; ++i)
                FireShot(from, BossTurn(YawRotation(i * Degrees(15.0f) / (n - 1) - Degrees(7.5f)), aim), 1.0f,
                         shooter == this ? 7 : 5);
        }
        c.cooldown += 0.1f;
    }
    // dt is taken off after firing, so a cooldown of 0 fires on the first frame of the window.
    c.cooldown -= dt;
}

void Enemy_Orsel::CircleDollRises(Enemy_Fighter2* doll, float since, float) {
    ClearAttacks();
    doll->ClearAttacks();
    MoveToward(doll, m_areaPos.Translated(D3DXVECTOR3(0.0f, 80.0f, 0.0f)), since / 0.5f);
}

void Enemy_Orsel::CircleDollOrbit(Enemy_Fighter2* doll, float since, float dt) {
    CircleRecord& c = circle;
    const float l = std::clamp(level, 0.0f, 1.0f);
    const float h = 1.0f - l;
    // The doll circles the boss at radius 80 with one turn every 3 s.
    doll->SetAreaPos(m_areaPos.Translated(TurnedZ(D3DXVECTOR3(0.0f, 80.0f, 0.0f), since * kTwoPi / 3.0f)));
    if (!c.once[1]) {
        c.once[1] = 1;
        AddLaser(doll, 7);
        doll->CreateAttack(AttackCircle);
        c.cooldown = 0.0f;
        c.volleys = 0;
    }
    // Mirrored fans from either side.
    const int series = static_cast<int>(7.0f + 7.0f * l);
    const int m2 = static_cast<int>(2.0f + 4.0f * l);
    while (c.cooldown <= 0.0f) {
        const int volley = c.volleys;
        for (int side = -1; side <= 1; side += 2) {
            D3DXVECTOR3 out(80.0f * side, 0.0f, 0.0f);
            Quorvex::RotateY(out, Degrees(180.0f));
            const Quorvex::AreaPos origin = m_areaPos.Translated(out);
            const D3DXQUATERNION aim = MakeAimQuaternion(origin, target->GetAreaPos());
            for (int j = 0; j < m2; ++j) {
                // Example with m2 2 and series 7: volley 0, shot 0 turns -2.5 degrees and shot 1
                // turns -4 degrees. Volley 6 adds 15 degrees. The sign of side mirrors the fan.
                const float turn = side * (static_cast<float>(m2 - 1 - j) / m2 * Degrees(3.0f) - Degrees(1.5f) +
                                           volley * Degrees(15.0f) / (series - 1) + Degrees(5.0f) - Degrees(7.5f));
                // Each later volley of a series flies faster, and the colour cycles through 1 to
                // 7.
                FireShot(origin, BossTurn(YawRotation(turn), aim), 0.5f + 0.2f * volley + 0.1f * j, volley % 7 + 1);
            }
        }
        if (++c.volleys < series) {
            c.cooldown += 0.1f;
        } else {
            c.volleys = 0;
            // At level 1, h is 0, so a new series follows with no pause.
            c.cooldown += 0.3f * h;
        }
    }
    c.cooldown -= dt;
    // The backward spray.
    const int spray = static_cast<int>(7.0f + 10.0f * l);
    while (c.cooldown2 <= 0.0f) {
        const D3DXVECTOR3 d = GetTargetPosition() - GetWorldPosition();
        // The spray is pitched toward the target, with a random jitter of plus or minus 2.5
        // degrees, and spread over 30 degrees centred behind the boss.
        const float p = std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z));
        for (int j = 0; j < spray; ++j) {
            D3DXVECTOR3 v(0.0f, 0.0f, 1.0f);
            Quorvex::RotateX(v, p + (BossRandom() - 0.5f) * Degrees(5.0f));
            Quorvex::RotateY(v, Degrees(180.0f) - Degrees(15.0f) + j * Degrees(30.0f) / spray);
            const D3DXVECTOR3 angles = Quorvex::DirectionToAngles(v);
            ShotSpawnParam record({.owner = this,
                                   .orientation = Quorvex::YawPitchRollQuaternion(angles.y, angles.x, 0.0f),
                                   .velocity = GetTargetVelocity(),
                                   .level = level,
                                   .position = m_areaPos,
                                   .speed = 0.6f + 0.2f * l,
                                   .kind = 1,
                                   .manager = GetManager()});
            Quorvex::FactoryAdapter* pool =
                generator ? generator->GetPool(EnemyGenerator_Derive::PoolRazer) : nullptr;
            // Each razer comes from the generator's pool; the reference acquired here is released
            // once its cell is set.
            if (Quorvex::IFactoryProduct* shot = pool ? pool->AcquireProduct(&record) : nullptr) {
                BossSetShotCell(shot, 3, 0);
                shot->Release();
            }
        }
        // The spray repeats every 0.2 s at level 1 and every 0.4 s at level 0.
        c.cooldown2 += 0.2f + 0.2f * h;
    }
    c.cooldown2 -= dt;
}

void Enemy_Orsel::CircleRegroup(Enemy_Fighter2* doll, float since, float) {
    CircleRecord& c = circle;
    // The regroup lasers and the n-way fan are added once, on the first frame of the window.
    if (!c.once[2]) {
        c.once[2] = 1;
        ClearAttacks();
        doll->ClearAttacks();
        EnemyEx* owners[2] = {this, doll};
        for (EnemyEx* owner : owners) {
            AddLaser(owner, owner == this ? 5 : 7);
            if (auto* fan = dynamic_cast<AttackParam_nWay*>(owner->CreateAttack(AttackNWayOddLead)))
                fan->restScale = 0.2f;
        }
    }
    // The same close-in as the gather window puts the pair back on their twin-orbit starting
    // points.
    CircleCloseIn(doll, since / 0.5f);
}

// ---------------------------------------------------------------------------
// Animation

int Enemy_Orsel::PlayTurnSet(int) {
    // The set is started on track 0 and rewound to its beginning; the argument is ignored.
    const int set = PlayAnimationSetOnTrack(animation, 0, "AnimationSet_orsel");
    animation->SetTrackPosition(0, 0.0);
    return set;
}

// The small fairy's turning machine on the boss's own controller.
void Enemy_Orsel::UpdateAnimation(float dt) {
    // The controller is made sure to exist before the turn animation steps it, driven by the
    // sideways velocity.
    EnsureEnemyAnimation(this, animation);
    StepTurnAnimation(animation, velocity.x, dt);
}
