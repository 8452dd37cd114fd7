// What the pooled bosses share: their vanish, the phase clock with the HUD
// countdown, the one-second hold at a phase change, the stage's skip
// request, the set of bullets a spell keeps steering and the fire steps that
// more than one boss runs.
#pragma once
#include <cstdint>
#include <set>
#include <span>
#include <utility>

#include <boost/bind/bind.hpp>
#include <boost/function.hpp>

#include "game/enemy/types/PooledEnemy.h"

class Bullet_Razer;

// Its spell attack ended, attacks cleared, life -1, removal, back to a list
// set and to the pool, and the current-boss pointer cleared when it names
// this boss.
void BossVanish(PooledEnemy* boss);

// The set-up of the bosses that carry a big body and follow the player's
// frame late (update priority 750): no turn, life and gauge 100 until the
// launch, the mesh of that id and the score of a phase. 0.
int InitializeBigBoss(EnemyEx* boss, int param, const char* meshId, int64_t score);

// The running stage moves past the point where it waits for the boss.
void BossSkipStage();
// Every enemy of object group 7 explodes (no score), in the running stage
// scene, or else in the one the generator was given.
void BossExplodeStageObjects(EnemyGenerator_Derive* generator);
// An explosion of that size at the boss (flag byte 0); nothing without an
// effect generator.
void BossExplode(Enemy* boss, float size);
// The HUD's remaining phase time (-1 hides it, 0 for an untimed phase).
void SetBossTimeLimit(float seconds);
// One frame of a phase's time limit: publishes the time left (unless the
// limit is not shown), advances the clock and answers true when the limit is
// reached. Without a limit (< 0) it publishes 0 and answers false.
bool StepBossPhaseClock(float& clock, float limit, float dt, bool shown = true);
// One movement segment from where the boss is (its offset from the enemy
// generator) to that offset plus by, over the given time.
void MoveBossBy(EnemyEx* boss, const D3DXVECTOR3& by, float seconds);
// The boss holds still where it is for the given time.
void HoldBossInPlace(EnemyEx* boss, float seconds);
// The common end of a phase change: the HUD countdown hidden, a hold where
// the boss is for the given time, then the phase's waypoints.
void SettleBossPhase(EnemyEx* boss, float holdSeconds,
                     const boost::function<EnemyEx::NextPos(EnemyEx::MoveParam*)>& next);
// The long entry path of the phase-table bosses, from 3000 ahead to 1500
// ahead, ending in the given path-end callback.
void SetBossLongEntryPath(EnemyEx* boss, const boost::function<void(EnemyEx::MoveParam*)>& onPathEnd);
// The fly-off at the end of a fight: a path from where the boss is through
// via to to (offsets from the enemy generator) at that speed, at whose end
// the boss vanishes. It starts at the boss's own offset so that it does not
// jump to the first point.
void SetBossFlyOffPath(EnemyEx* boss, const D3DXVECTOR3& via, const D3DXVECTOR3& to, float speed);
// The boss's offset from the enemy generator (from the centre without one).
D3DXVECTOR3 BossOffsetFromGenerator(const EnemyEx* boss);
// The phases of each boss by name. The numbers are the bosses' own (the
// stage scripts set some of them); where a boss has them, 1 is its entry
// path, 2 its hover while the stage talks and 3 the fight the stage opens.
// A spell attack's phase carries the name on its banner.
constexpr int kBossEntryPhase = 1;  // where PhaseBoss::EnterFirstPhase starts

namespace DweliPhase {
enum : int {
    Wander = 0,            // wanders, nothing more
    Launched = 1,          // the launch's mark before its hover
    Still = 2,             // no waypoints, nothing more
    Still3 = 3,            // the same
    AimedOpening = 4,      // the aimed pattern, 40 s, then the first spell
    Hover = 5,             // the launch: hovers before the player
    Dying = 6,             // scatters through the death sequence
    FlyOff = 7,            // the fly-off after the first spell
    FirstFight = 8,        // the aimed pattern the stage sets up, 40 s, no countdown
    Wander9 = 9,           // wanders, nothing more
    Wander10 = 10,         // the same
    SecondFight = 11,      // the stage's second visit: wave volleys, 60 s
    Interlude = 12,        // wanders; its end leads to the respite
    LastStand = 13,        // the aimed pattern, 60 s, before the last spell
    TwinSearchlight = 14,  // the first spell: sweeping rays
    MirageFan = 15,        // the second spell: fan volleys
    Respite = 16,          // wanders; its end leads back to the last stand
    BlackFlare = 17,       // the last spell: rays from emitters around the flare
};
}  // namespace DweliPhase

namespace FeskoPhase {
enum : int {
    Entry = kBossEntryPhase,
    Hover = 2,
    Fight = 3,
    FairyCircle = 4,  // the spell attack
    MovingOff = 5,    // the fight is over: moves off, then the exit path
    ExitPath = 11,    // leaves without being shot down
    BlownAway = 12,   // the closing dialogue's explosion: gone at once
};
}  // namespace FeskoPhase

namespace PentraPhase {
enum : int {
    Entry = kBossEntryPhase,
    Hover = 2,
    Fight = 3,         // razer sweeps and ring bursts
    LakesideRain = 4,  // the first spell: rain rings and curtains
    PatternPair = 5,   // razer walls and fans
    SeventhRay = 6,    // the second spell: a row of lasers
    FlyOff = 11,       // the stage's send-off
};
}  // namespace PentraPhase

namespace GrallePhase {
enum : int {
    Entry = kBossEntryPhase,
    Hover = 2,
    Fight = 3,          // nuclear shots
    NuclearFusion = 4,  // the first spell
    AimedNukes = 5,     // takes turns with the rest until the stage moves on
    Rest = 6,           // its limit follows the level
    ScatteredSun = 7,   // the second spell
    NuclearShots = 8,   // nuclear shots again
    LavaFlare = 9,      // the third spell
    Dive = 12,          // the stage's send-off: dives away
};
}  // namespace GrallePhase

namespace OrselPhase {
enum : int {
    Entry = kBossEntryPhase,
    Hover = 2,
    Fight = 3,             // emitter streams and doll trios, scattered
    ThrowingDoll = 4,      // the first spell
    SecondRound = 5,       // the ordinary patterns from afar
    CircleDance = 7,       // the second spell
    ThirdRound = 8,        // the ordinary patterns from afar
    CrossMarionette = 9,   // the third spell
    PentagramParade = 11,  // the last spell
};
}  // namespace OrselPhase

namespace ToskaPhase {
enum : int {
    Entry = kBossEntryPhase,
    Hover = 2,
    Fight = 3,           // fan bursts
    TwinEmitter = 4,     // the first spell
    WaveArcs = 5,        // wave and side arcs (its state runs on in WaveArcsAgain)
    Scatter = 6,         // scatters, nothing more
    NijuuRing = 7,       // the second spell
    FanBursts = 8,       // fan bursts again
    VelkSan = 9,         // the third spell
    WaveArcsAgain = 10,  // goes on with WaveArcs' arcs
    VelkShuu = 11,       // the fourth spell
    Tensei = 12,         // the last spell
    FlyOff = 13,         // the stage's send-off
    Exploded = 14,       // the stage's forced exit: explodes and vanishes
};
}  // namespace ToskaPhase

// Nothing beyond the shared fields.
struct NoPhaseExtra {};

// One row of a boss's phase table: what the phase sets up when it begins
// (waypoints, spell attack, life), its time limit, its per-frame step, and
// how it ends when the boss's life runs out in it. Rows are written by field
// name; what a row leaves out is none. Extra carries what one boss alone
// keeps per phase.
template <class Boss, class Step = void (Boss::*)(float), class Extra = NoPhaseExtra>
struct BossPhase {
    int phase;
    EnemyEx::NextPos (Boss::*move)(EnemyEx::MoveParam*) = nullptr;  // waypoints
    Step step = nullptr;                                            // per-frame step
    float limit = -1.0f;                                            // seconds; < 0: none
    const wchar_t* spellTitle = nullptr;                            // a spell attack
    float life = -1.0f;                                             // life and third gauge; < 0: kept
    bool closesSpell = false;                                       // life 0 closes the spell banner
    float explosion = 0.0f;                                         // blast size at life 0
    bool pays = true;                                               // life 0 pays the score
    int next = 0;                                                   // the phase after; 0: none
    // The last fight phase: the stage moves past the boss (then in next).
    bool movesStageOn = false;
    Extra extra = {};
};

template <class Row>
const Row* FindBossPhase(std::span<const Row> table, int phase) {
    for (const Row& row : table)
        if (row.phase == phase) return &row;
    return nullptr;
}

// The start of the row's phase: its waypoints into next, its step into step,
// its spell attack (banner texture spellKey), its life and, for a boss that
// keeps the limit itself, its time limit. Nothing without a row.
template <class Boss>
void BeginBossPhase(Boss* boss, const BossPhase<Boss>* row, const char* spellKey,
                    boost::function<EnemyEx::NextPos(EnemyEx::MoveParam*)>& next,
                    boost::function<void(float)>& step) {
    if (!row) return;
    using boost::placeholders::_1;
    if (row->move) next = boost::bind(row->move, boss, _1);
    if (row->step) step = boost::bind(row->step, boss, _1);
    if (row->spellTitle) boss->StartSpellCard(spellKey, row->spellTitle);
    if (row->life >= 0.0f) *boss->GetLife() = *boss->GetGauge2() = row->life;
    if constexpr (requires { boss->phaseLimit; }) boss->phaseLimit = row->limit;
}

// The phase after the row's through the boss's FollowRowTo; the stage told to
// move on first when the row says so.
template <class Boss, class Row>
void AdvanceBossPhase(Boss* boss, const Row* row) {
    if (!row || row->next == 0) return;
    if (row->movesStageOn) BossSkipStage();
    boss->FollowRowTo(row->next);
}

// Life 0 in the row's phase: the banner closed, the blast and the score as
// the row says, then the next phase.
template <class Boss, class Row>
void EndBossPhaseByLife(Boss* boss, const Row* row) {
    if (row && row->closesSpell) boss->EndSpellCard();
    if (row && row->explosion > 0.0f) BossExplode(boss, row->explosion);
    if (!row || row->pays) boss->AwardScore();
    AdvanceBossPhase(boss, row);
}

// The phase steps every table boss takes alike. Boss answers its table from
// a static Phases(), keeps its phase in a member phase and sets a phase up in
// its BeginPhase; every phase change goes through SetPhase.
template <class Boss, class Row = BossPhase<Boss>>
class BossPhaseTable {
public:
    // The row of phase n, null for a phase with none.
    static const Row* FindPhase(int n) { return FindBossPhase<Row>(Boss::Phases(), static_cast<int>(n)); }
    // Enters phase n. Along its rows a spell attack closes as its row says
    // (or keeps its banner up for the next one); any other change, such as
    // the stage's send-off or a phase it sets, ends a spell attack still up,
    // or its title and backdrop would stay.
    void SetPhase(int n) {
        if (!std::exchange(followingRow, false)) Self()->EndSpellCard();
        BeginPhase(n);
    }
    // The phase after the current one by its row (also an entry path's end).
    void NextPhase(EnemyEx::MoveParam* = nullptr) { AdvanceBossPhase(Self(), CurrentPhase()); }
    // Phase n, entered as the current row leads there.
    void FollowRowTo(int n) {
        followingRow = true;
        SetPhase(n);
    }

protected:
    ~BossPhaseTable() = default;
    // The boss's own set-up of phase n, called by SetPhase alone.
    virtual void BeginPhase(int n) = 0;
    const Row* CurrentPhase() const { return FindPhase(static_cast<int>(static_cast<const Boss*>(this)->phase)); }
    // Life 0 (or the time limit) in the current phase, as its row says.
    void EndPhaseByRow() { EndBossPhaseByLife(Self(), CurrentPhase()); }

private:
    Boss* Self() { return static_cast<Boss*>(this); }

    bool followingRow = false;  // the phase change under way follows the row
};

// A uniform number in [0, 1) from two 15-bit draws.
float BossRandom();
// a then b.
D3DXQUATERNION BossTurn(const D3DXQUATERNION& a, const D3DXQUATERNION& b);
// The pitch toward the target from the boss.
float BossPitchToTarget(const EnemyEx* boss);

// The bullets a spell keeps and steers. Each held bullet carries a counted
// reference and a return callback that drops it when it ends early; clearing
// empties each callback before releasing.
class BulletHoldSet {
public:
    BulletHoldSet() = default;
    BulletHoldSet(const BulletHoldSet&) = delete;
    BulletHoldSet& operator=(const BulletHoldSet&) = delete;
    virtual ~BulletHoldSet();

    void Add(Bullet_Razer* bullet);
    // Bound as the return callback of each held bullet.
    void Remove(void* bullet);
    void Clear();

    int32_t word = 0;
    float angle = 0.0f;               // radians, turning ring of the rain drops
    std::set<Bullet_Razer*> bullets;  // counted
    float timer = 0.0f;
};

// The shape of one rain-ring fire step.
struct RainRingShape {
    int rings;
    int dropsPerRing;
    float interval;
};

// Rings of held drops around the boss. Each drop flies by its ring offset as
// its own velocity, so it keeps flying once let go; while held it is also
// steered along its facing at a speed that follows the player's (100 + 300 x
// speed rate). Nothing until the state's clock reaches 3 s (the caller runs
// the clock).
void BossRainRings(EnemyEx* boss, float dt, const EnemyEx::ShotParam1& state, BulletHoldSet& held,
                   const RainRingShape& shape);

// The range test of the bosses' fire steps at that level (clamped): the
// target 50 + 300 x (1 - level) to 2000 - 500 x (1 - level) away, inside the
// 110-degree cone and the 100-degree view.
bool BossInFireRange(const EnemyEx* boss, float level);

// The stage-2 boss's sweep patterns: lines of shots in fixed directions
// around -z that move from volley to volley (N1, or S1 with spell). Range
// test first, then the step, then clock += dt.
void BossSweepPattern(EnemyEx* boss, bool spell, float dt, EnemyEx::ShotParam1& record);

// One Bullet_Razer from a position with an orientation, speed factor and
// colour type (negative: the pool's cell), at the boss's level with the
// target's velocity. False when the pool is missing or exhausted.
bool BossFireRazer(EnemyEx* boss, const Quorvex::AreaPos& from, const D3DXQUATERNION& orientation, float speed,
                   int colour);
// The same, keeping the launched bullet: answered with one reference for the
// caller (null when none was launched or the pool's product is no razer).
Bullet_Razer* BossFireHeldRazer(EnemyEx* boss, const Quorvex::AreaPos& from, const D3DXQUATERNION& orientation,
                                float speed, const D3DXVECTOR3& vector);
// Sets the atlas cell (column, row) of a launched bullet that shows an atlas
// sprite.
void BossSetShotCell(Quorvex::IFactoryProduct* shot, int column, int row);

// A pooled boss driven by numbered phases: each phase has a per-frame step,
// a clock and a time limit; a phase ends at life 0 or at its limit through
// EndPhase; hits are ignored while the guard runs.
class PhaseBoss : public PooledEnemy {
public:
    // Stays out of the world until its launch.
    PhaseBoss(Quorvex::ObjectManager* objectManager, Quorvex::IAreaManager* areaManager,
              const Quorvex::AreaPos& position, EnemyGenerator_Derive* generator);
    ~PhaseBoss() override;

    // Ignored without a hitter, while the guard runs or unless the hitter is
    // a player projectile; life 0 ends the phase.
    void Hit(Quorvex::Object* hitter) override;
    void Render(Quorvex::CalcVertexSet* list) override;
    void UpdateWorldMatrix() override;
    void Vanish() override { BossVanish(this); }

    virtual void Launch(const Quorvex::AreaPos& start, const D3DXQUATERNION& orientation,
                        Quorvex::ObjectManager* objectManager) = 0;
    // Sets phase n up: its row of the boss's phase table, or the entry and
    // fly-off paths. The boss's phase table calls it for every phase change.
    virtual void BeginPhase(int n) = 0;
    // The phase is spent: its life reached 0 or its time limit passed.
    virtual void EndPhase() = 0;

    int32_t phase = 0;
    boost::function<void(float)> phaseCallback;
    float hitGuard = 0.0f;  // seconds
    float phaseClock = 0.0f;
    float phaseLimit = -1.0f;  // -1: none

protected:
    void LaunchFrom(const EnemySpawnParam& record) override;
    // The common end of a launch: the boss at start in phase 1, its clock
    // and limit cleared, as the current boss. Phase 1 is set up directly: a
    // launch follows no phase, and the vanish that put the boss back in the
    // pool ended its spell attack.
    void EnterFirstPhase(const Quorvex::AreaPos& start);
    // The common start of a phase change: no step, no limit, clock 0.
    void EnterPhase(int n);
    // The fixed entry path ending in the given path-end callback; its
    // reference point is where the boss starts.
    void SetEntryPath(const boost::function<void(EnemyEx::MoveParam*)>& onPathEnd);
    // Life and third gauge.
    void RefillLife(float life);
    // The first steps of a frame: movement, attacks, the phase's time limit
    // (which may end the phase) and the phase's step.
    void RunPhaseFrame(float dt);
};
