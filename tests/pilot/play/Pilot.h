// A test pilot: the root scene of a real run that, each frame, looks at what a
// player sees (the menus, the machine, enemies, bullets and ground ahead, the
// lock-on and the gauges) and answers with keys only, through the keyboard's
// input path. It never writes game state. Frames run at a fixed step of
// 1/60 s, as fast as the machine draws them.
#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/AreaPos.h"
#include "game/app/SceneFirst.h"
#include "platform/d3dx9/d3dx9.h"
#include "tests/pilot/play/Chasers.h"
#include "tests/pilot/play/CityLane.h"
#include "tests/pilot/play/DollFight.h"
#include "tests/pilot/play/FlareRace.h"
#include "tests/pilot/play/GunSight.h"
#include "tests/pilot/play/LaserSense.h"
#include "tests/pilot/play/OrbRace.h"

class EnemyEx;
class Player;
class SceneStage;

namespace pilot {

// What the run is to do.
struct Plan {
    enum class Start { NewGame, ExtraGame, StageSelect };
    Start start = Start::NewGame;
    // The stage (1 to 6, 7 the extra stage) whose clear ends the run; 0: the
    // run ends when the title menu is back after play.
    int untilStage = 0;
    int level = 1;       // stage select: the level
    int character = 1;   // 1 Velrin, 2 Toska, 3 Bramel
    int equipment = 1;   // 1 or 2
    int difficulty = 1;  // 1 easy .. 4 very hard
    // Stage select keeps the enemies' attack level the last character select
    // left, which in a fresh run is the game state's first value (0.4, near
    // normal's): a player who chose the difficulty in a new game, left it for
    // the title by the pause menu and then took the stage select.
    bool difficultyFirst = false;
    int maxFrames = 400000;
    // The run stops once one stage has been lost this many times since it
    // was last cleared (0: never): a spell attack with no way through for the
    // fighter would otherwise be played again and again.
    int maxLosses = 0;
    // Draw one frame in this many (the pilot reads the world, not pixels).
    int drawEvery = 8;
    // A folder for pictures of the stages, the ending and the bonus scene;
    // empty: none.
    std::string pictures;
    // A line on standard error every 30 s of game time.
    bool trace = false;
};

// One end of a boss's timed phase.
struct PhaseEnd {
    int stage = 0;
    size_t attempt = 0;     // index into the report's attempts
    float timeLeft = 0.0f;  // on the phase's clock when it ended
    float life = 0.0f;      // the boss's life in its last frame
    float topLife = 0.0f;   // and the most it had in the phase
    // Ended with time left and the life nearly spent (not by its clock, nor
    // by the stage's script).
    bool ByDamage() const { return timeLeft > 0.1f && life <= 0.05f * topLife; }
};

// One start of a stage scene.
struct Attempt {
    int stage = 0;  // 1 to 6, 7 the extra stage
    int level = 0;
    int firstFrame = 0;
    int frames = 0;
    size_t eventCount = 0;
    std::vector<uint32_t> events;  // event indices in the order they came
    bool died = false;
    bool afterContinue = false;  // begun by a continue
    bool cleared = false;        // alive to its last event or to the next stage
    float lowestLife = 1.0f;     // as a fraction of the full bar
    std::string lostTo;          // where the machine was lost, when it was
};

// The enemies' launches in one spell attack of a stage (frames in Zenk mode,
// where time runs slow, left out).
struct SpellCount {
    int stage = 0;
    int order = 0;  // the stage's spell attacks in the order they came, from 1
    std::wstring title;
    float level = 0.0f;  // the boss's attack level
    int frames = 0;
    int launched = 0;  // enemy-side projectiles that came into the world
    std::map<std::string, int> byType;
    // By launcher: its type and the order it first fired in this spell attack.
    std::map<std::string, int> byLauncher;
    std::map<const void*, int> launcherOrder;
};

struct Report {
    int frames = 0;
    double wallSeconds = 0.0;
    int deaths = 0;
    int continues = 0;
    int raceLosses = 0;               // machines lost in the stage-4 boss's third spell attack
    std::vector<std::string> scenes;  // scene names in the order they came up
    std::vector<Attempt> attempts;
    std::vector<PhaseEnd> phaseEnds;
    std::vector<SpellCount> spells;
    int bossHits = 0;      // frames in which a boss's life went down
    int dodgeFrames = 0;   // flying frames spent dodging
    int aimFrames = 0;     // and aiming
    int groundFrames = 0;  // and steering round the ground
    int zenkFrames = 0;    // in Zenk mode
    bool sawEnding = false;
    bool sawBonus = false;
    bool extraOffered = false;  // the title menu's extra start, when the run ended
    bool finished = false;      // the plan's end was reached
    std::string stopReason;
    // The game where the run stopped: frame, score, the player's position and
    // life, the boss's life and the next random number. The same plan must
    // give the same line.
    std::string endState;

    // Attempts of a stage that cleared it.
    int ClearsOf(int stage) const;
    const Attempt* LastClearOf(int stage) const;
    std::string Summary() const;
    // One line a stage: deaths, continues, and the timed boss phases of the
    // attempt that cleared it (or of the last attempt) ended by damage, by
    // the stage's script and by their clocks.
    std::string Figures() const;
};

class Pilot : public SceneFirst {
public:
    Pilot(const Plan& plan, Report& report) : m_plan(plan), m_report(report) {
        if (plan.start == Plan::Start::StageSelect && plan.difficultyFirst) m_prelude = Prelude::Due;
    }

    void OnUpdate(float timeStep) override;
    void Render() override;

private:
    // Keys: held state as sent, and taps that go down for two frames.
    void Hold(int key, bool down);
    void Tap(int key);
    void SendKeys();
    // One step of a menu cursor toward the target, or the confirmation there.
    void Choose(int cursor, int target, int onward, int back, int confirm);
    void ReleaseAll();

    void Title();
    void CharacterSelect();
    // The new game that sets the difficulty, left for the title at once.
    void LeaveForTitle(Player* player);
    void StageSelect();
    void Score();
    void Action();
    void Fly(Player* player, SceneStage* stage);
    // What the bullets in sight would do to the machine with these steering
    // keys held (-1, 0, 1 for left/down, none, right/up): 0 when nothing
    // comes near, kCertainHit and more for each sure hit, the sooner the more.
    float DodgeCost(Player* player, const D3DXVECTOR3& machine, int right, int up, float floorGap) const;
    // A shot that hit the machine (trace only).
    void TraceHit(Player* player, const D3DXVECTOR3& machine, float bestCost);
    void WatchStage(Player* player, SceneStage* stage);
    // Where the machine was just lost: the event, or the boss's phase.
    std::string LossPlace(SceneStage* stage, uint32_t event) const;
    void WatchBoss();
    void CountLaunches(Player* player, int stage);
    void Stop(const char* reason);
    std::string EndState() const;
    void Trace();
    // What was within reach of the machine when it was lost (trace only).
    void NearAtLoss(Player* player);
    // The stage attempt under way is over: cleared when the machine was not
    // lost and the stage ran its last event, handed over to the next stage
    // (nextStage, 0 for none) or gave way to the score scene (toScore).
    void CloseAttempt(int nextStage, bool toScore = false);
    void NoteScene(const char* name);
    // A scene that plays by itself: its picture after `pictureAt` frames,
    // then Return now and then to go on.
    void Show(const char* name, bool& seen, int pictureAt);
    void SavePicture(const std::string& name);

    Plan m_plan;
    Report& m_report;
    int m_frame = 0;
    std::map<int, bool> m_held;  // key -> down as sent
    std::map<int, bool> m_want;  // key -> down wanted this frame
    std::map<int, int> m_tap;    // key -> frames of the tap left (negative: the release)
    int m_wait = 0;              // frames left before the next menu press
    bool m_played = false;
    enum class Prelude { Due, Playing, Leaving, Done };
    Prelude m_prelude = Prelude::Done;
    bool m_preludeCursorDown = false;
    bool m_stopped = false;
    std::string m_lastScene;
    std::chrono::steady_clock::time_point m_traceStart;

    // The running stage.
    void* m_stage = nullptr;  // compared only
    bool m_wasDead = false;
    float m_lastLife = 0.0f;  // the machine's life in the frame before
    bool m_continuePending = false;
    int m_stageFrame = 0;
    int m_specialCooldown = 0;
    bool m_zenk = false;
    bool m_wasZenk = false;  // Zenk mode in the frame before (trace only)
    // Bullets as seen from the view's centre.
    struct Threat {
        D3DXVECTOR3 pos;
        D3DXVECTOR3 vel;
        float radius;  // of its body
    };
    std::vector<Threat> m_threats;
    LaserSense m_lasers;
    float m_flyLife = 0.0f;  // the machine's life when last flown
    float m_lastBestCost = 0.0f;
    Sightings m_seen;              // the bullets, from the view's centre
    Quorvex::AreaPos m_lastPlace;  // a second ago
    int m_escape = 0;              // frames left of a way out
    int m_escapeSide = 1;
    CityLane m_city;  // towers taller than the machine may climb
    ChaserWatch m_chasers;
    DollFight m_dolls;  // the stage-5 boss
    FlareRace m_race;   // the stage-4 boss's third spell attack
    OrbRace m_orbRace;  // the last boss's fourth
    GunSight m_sight;
    float m_lastStock = 0.0f;  // the missile stock the frame before

    // The boss under watch.
    const void* m_boss = nullptr;
    float m_bossLife = 0.0f;
    float m_bossTimeLeft = -1.0f;
    float m_bossTopLife = 0.0f;  // in the phase under way
    float m_bossDamage = 0.0f;   // done in the phase under way
    int m_bossFrames = 0;        // its frames so far
    PhaseTally m_tally;          // trace only

    // Enemy-side projectiles of the frame before, with the age of the plain
    // shots: a pool hands a shot that ended straight out again, so the same
    // object can stay in sight across its launch, younger than it was.
    std::map<const void*, float> m_enemyShots;

    // Pictures still to take, by name.
    std::map<std::string, bool> m_pictureTaken;
    std::string m_pictureWanted;
};

}  // namespace pilot
