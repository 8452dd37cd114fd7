/*
 * Runs stage 6 as a timeline of event steps built in BuildEventList; the extra stage runs the same
 * timeline with a different Course. Steps that need set-up do it while m_eventEntered is false,
 * and most end themselves through SetSkip once their distance or boss-phase condition is met. Each
 * frame, after the base update and unless paused, GlideStep and LimitStep advance two independent
 * clocks that move the world offset and narrow the player's x limit, with a clock of -1 meaning
 * idle. Dialogue 1 adds the course's boss event and changes the music at fixed lines, while
 * dialogue 2 forces any remaining boss out and waits until it is gone.
 */
#include "game/play/SceneStage6.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "engine/core/Environment.h"
#include "game/enemy/StageTimetables.h"
#include "game/enemy/types/Enemy_Toska.h"
#include "game/play/GameSceneRegistry.h"
#include "game/play/StageScript.h"
#include "game/state/Environment2.h"
#include "game/state/SceneRequests.h"
#include "game/world/terrain/AreaFactories.h"

using namespace Quorvex;

namespace {

using Line = StageScript::Line;
constexpr uint32_t kOwn = GraphicManager::kSpeakerColor;
constexpr uint32_t kUnseen = 0xFF8080FF;
// Step length for the steps that end only through SetSkip rather than by running out.
constexpr float kHeld = 100.0f;
// The glide clock gains timeStep * 0.25, so it reaches 1 after a timeStep total of 4; the limit
// clock, at 0.2, needs 5.
constexpr float kGlideRate = 0.25f;
constexpr float kLimitRate = 0.2f;
// Explosion size passed to ForceBossOut when dialogue 2 removes a boss still on the field.
constexpr float kForcedExplosion = 120.0f;

// Dialogue 1, before the boss: index 0 shows an empty window for one step,
// index 1 calls the boss in, index 13 changes the music.
const Line kDialogue1[] = {
    {"", "", 1, kOwn, L""},
    {"velrin", "", 0, kUnseen, L"ここまで来たのね。待っていたわ。"},
    {"velrin", "toska", 0, kOwn, L"はじめまして、ヴェルリン。"},
    {"velrin", "toska", 0, kOwn, L"ここまでの騒ぎは、全部私が呼んだもの。"},
    {"velrin", "toska", 0, kOwn, L"あなたがどこまで飛べるか見たかったの。"},
    {"velrin", "toska", 1, kOwn, L"……それだけのために？"},
    {"velrin", "toska", 1, kOwn, L"みんなを巻き込んだの？"},
    {"velrin", "toska", 0, kOwn, L"退屈だったのよ。"},
    {"velrin", "toska", 0, kOwn, L"でも、あなたは期待以上だった。"},
    {"velrin", "toska", 0, kOwn, L"最後の相手は私。"},
    {"velrin", "toska", 1, kOwn, L"いいよ。"},
    {"velrin", "toska", 1, kOwn, L"ここで終わりにしよう。"},
    {"velrin", "toska", 1, kOwn, L"全部まとめて返してもらうから。"},
    {"velrin", "toska", 0, kOwn, L"その意気よ。"},
    {"velrin", "toska", 1, kOwn, L"行くよ！"},
    {"velrin", "toska", 0, kOwn, L"さあ、最後の空へ。"},
    {"velrin", "toska", 1, kOwn, L"負けない！"},
    {"velrin", "toska", 0, kOwn, L"全力で来なさい！"},
};
// Indices into kDialogue1 at which Dialogue1 runs its one-time actions.
constexpr int kBossCallIndex = 1;
constexpr int kMusicIndex = 13;

// Bits of m_dialogueDone, cleared at the start of each conversation, so each action fires once
// even if the same line index is asked for again.
enum : uint32_t { DoneBossCall = 1, DoneMusic = 2, DoneForcedOut = 4 };

}  // namespace

// The stage 6 numbers; SceneStageEx passes kExCourse instead through the protected constructor.
const SceneStage6::Course SceneStage6::kCourse = {
    .whiteFade = true,
    .firstKind = 0,
    .music = 13,
    .firstGlide = -50.0f,
    .mapDuration = 50.0f,
    .mapKind = 1,
    .map = "./data/map/enemap6_1.lua",
    .lastKind = 3,
    .bossEvent = &AddEvent_Stage6Boss,
};

SceneStage6::SceneStage6() : SceneStage6(kCourse) {}

// m_course is a reference, so the Course must outlive the scene; both courses are static objects.
SceneStage6::SceneStage6(const Course& course) : m_course(course) {
    m_limitReference = StageScript::GetWorldReference();
}

SceneStage6::~SceneStage6() = default;

int SceneStage6::OnInitialize(void* param) {
    if (SceneStage::OnInitialize(param) < 0) return -1;
    StageScript::SetAreaWindows(this, Int3{-3, 0, -1}, Int3{3, 0, 6}, Int3{-4, -1, GetKeepWindowBack()},
                                Int3{4, 1, 8});
    // No glide running and both ends at 0, so the first StartWorldGlide starts from offset 0.
    m_glideClock = -1.0f;
    m_glideStart = 0.0f;
    m_glideTarget = 0.0f;
    return 0;
}

void SceneStage6::OnUpdate(float timeStep) {
    SceneStage::OnUpdate(timeStep);
    // While paused the base frame still runs, but glides and limit narrowing stand still.
    if (g_pEnvironment2 && g_pEnvironment2->paused) return;
    GlideStep(timeStep);
    LimitStep(timeStep);
}

IAreaFactory* SceneStage6::CreateAreaFactory() {
    // Returns null instead of throwing when allocation fails.
    return new (std::nothrow) AreaFactory_6(GetAreaManager(), GetObjectManager());
}

void SceneStage6::StartWorldGlide(float target) {
    // The new glide starts from the previous target, not the current offset. If -50 is gliding and
    // -500 is started halfway, the offset jumps to -50 first.
    m_glideStart = m_glideTarget;
    m_glideClock = 0.0f;
    m_glideTarget = target;
}

void SceneStage6::StartLimitTransition(float halfWidth, float extra) {
    // A transition already running keeps its values, and the new request is dropped.
    if (m_limitClock >= 0.0f) return;
    m_limitClock = 0.0f;
    m_limitHalfWidth = halfWidth;
    m_limitExtra = extra;
    m_limitReference = StageScript::GetWorldReference();
}

void SceneStage6::GlideStep(float timeStep) {
    if (m_glideClock < 0.0f) return;
    m_glideClock += timeStep * kGlideRate;
    float u = m_glideClock;
    // Overshoot is clamped: a clock of 0.9 plus 0.25 * 0.5 gives 1.025, so u becomes 1, the exact
    // target is set once more and the clock goes idle.
    if (m_glideClock >= 1.0f) {
        m_glideClock = -1.0f;
        u = 1.0f;
    }
    SetWorldOffset(m_glideStart + (m_glideTarget - m_glideStart) * u);
}

void SceneStage6::LimitStep(float timeStep) {
    if (m_limitClock < 0.0f) return;
    m_limitClock += timeStep * kLimitRate;
    float u = m_limitClock;
    if (m_limitClock >= 1.0f) {
        m_limitClock = -1.0f;
        u = 1.0f;
    }
    // The width shrinks linearly from halfWidth + extra to halfWidth. With GlideIn's 1.5 and 2
    // cells it is 3.5 cells at u 0, 2.5 at u 0.5 and 1.5 at u 1.
    StageScript::SetMoveLimit(m_limitReference, GetLimitWidth(u));
}

void SceneStage6::BuildEventList() {
    SceneStage::BuildEventList();
    // Drops what the base built, so only the steps below run.
    m_events.clear();
    const Step<SceneStage6> steps[] = {
        {1, true, &SceneStage6::GlideIn},
        {kHeld, false, &SceneStage6::SecondLook},
        {m_course.mapDuration, true, &SceneStage6::EnemyMap},
        {kHeld, false, &SceneStage6::BossTalk},
        {kHeld, false, &SceneStage6::OpeningFight},
        {kHeld, false, &SceneStage6::FightToNijuuRing},
        {kHeld, false, &SceneStage6::NewGround},
        {kHeld, false, &SceneStage6::GlideDown},
        {kHeld, false, &SceneStage6::FightToWaveArcsAgain},
        {kHeld, false, &SceneStage6::FightToTensei},
        {kHeld, false, &SceneStage6::ClosingTalk},
    };
    AppendSteps(steps);
    // The fade-out and finish follow the closing talk; only a full run goes on to HandOver.
    AppendEvent([this](EventSet* e) { EventFadeOut(e); }, 5, true);
    AppendEvent([this](EventSet* e) { EventFinish(e); }, 5, true);
    if (!m_singleStage) AppendEvent([this](EventSet* e) { HandOver(e); }, kHeld, false);
}

void SceneStage6::RememberWorldReference() { m_worldReference = StageScript::GetWorldReference(); }

float SceneStage6::DistanceFlown(float length) const {
    const float flown = AreaPos::Difference(StageScript::GetWorldReference(), m_worldReference).z;
    // A length of 0 or less yields 0 rather than dividing by it.
    return length > 0.0f ? flown / length : 0.0f;
}

int SceneStage6::BossPhase() const {
    auto* boss = dynamic_cast<Enemy_Toska*>(StageScript::CurrentBoss());
    // -1 without a boss or when the boss is not an Enemy_Toska, so a mark of -1 or more keeps the
    // step running.
    return boss ? boss->phase : -1;
}

void SceneStage6::EndAfterBossPhase(int mark) {
    // Strictly greater: the step ends only once the boss has moved beyond the mark's phase.
    if (BossPhase() > mark) SetSkip();
}

void SceneStage6::GlideIn(EventSet*) {
    const float cellX = g_WorldGrid.cellSize[0];
    if (!m_eventEntered) {
        if (m_course.whiteFade && m_singleStage) StageScript::FadeFromWhite(0.3f);
        StageScript::SetAreaKind(this, m_course.firstKind);
        SetMusicPhaseReleasing(m_course.music);
        RememberWorldReference();
        StartWorldGlide(m_course.firstGlide);
        // A huge time step finishes the glide at once (0 + 1000 * 0.25 >= 1), so the offset
        // becomes firstGlide immediately.
        GlideStep(1000.0f);
        // The x limit starts 3.5 x-cells wide on each side and narrows to 1.5 over the limit
        // transition.
        StartLimitTransition(1.5f * cellX, 2.0f * cellX);
    }
    // The look blend follows the distance flown over ten x-cell lengths, capped at 1. After five
    // cells e is 0.5, and at ten the step ends.
    const float e = std::min(1.0f, DistanceFlown(10.0f * cellX));
    BlendStageLook(1, 1, e);
    if (e >= 1.0f) SetSkip();
}

void SceneStage6::SecondLook(EventSet*) {
    if (!m_eventEntered) {
        StageScript::SetAreaKind(this, m_course.firstKind);
        RememberWorldReference();
    }
    // This blend is measured in z cells, unlike GlideIn.
    const float e = std::min(1.0f, DistanceFlown(10.0f * g_WorldGrid.cellSize[2]));
    BlendStageLook(2, 1, e);
    if (e >= 1.0f) SetSkip();
}

void SceneStage6::EnemyMap(EventSet*) {
    // Only the entry acts; the step ends when mapDuration runs out.
    if (m_eventEntered) return;
    StageScript::SetAreaKind(this, m_course.mapKind);
    RememberWorldReference();
    StageScript::RestartScript(this, m_course.map);
    StartWorldGlide(-500.0f);
}

void SceneStage6::BossTalk(EventSet*) {
    if (!m_eventEntered) {
        StageScript::BeginConversation(this);
        m_dialogueDone = 0;
        m_musicPhase = 1;
    }
    AdvanceSpeak([this](SpeakParam& speak) { return Dialogue1(speak); });
}

void SceneStage6::OpeningFight(EventSet*) {
    if (!m_eventEntered) {
        HideStageResult();
        StageScript::SetTalkFlag(0);
        // Puts the boss added during dialogue 1 into its fight phase; with no such boss nothing
        // changes.
        if (auto* boss = dynamic_cast<Enemy_Toska*>(StageScript::CurrentBoss())) boss->SetPhase(ToskaPhase::Fight);
    }
    EndAfterBossPhase(ToskaPhase::Fight);
}

void SceneStage6::FightToNijuuRing(EventSet*) { EndAfterBossPhase(ToskaPhase::NijuuRing); }

void SceneStage6::NewGround(EventSet*) {
    if (!m_eventEntered) {
        RememberWorldReference();
        StageScript::SetAreaKind(this, 2);
    }
    // Ends after one x-cell length flown.
    if (DistanceFlown(g_WorldGrid.cellSize[0]) >= 1.0f) SetSkip();
}

void SceneStage6::GlideDown(EventSet*) {
    if (!m_eventEntered) {
        RememberWorldReference();
        StartWorldGlide(-1000.0f);
    }
    // Ends after two x-cell lengths, while the -1000 glide may still be running.
    if (DistanceFlown(2.0f * g_WorldGrid.cellSize[0]) >= 1.0f) SetSkip();
}

void SceneStage6::FightToWaveArcsAgain(EventSet*) {
    if (!m_eventEntered) StageScript::SetAreaKind(this, m_course.lastKind);
    EndAfterBossPhase(ToskaPhase::WaveArcsAgain);
}

void SceneStage6::FightToTensei(EventSet*) { EndAfterBossPhase(ToskaPhase::Tensei); }

void SceneStage6::ClosingTalk(EventSet*) {
    if (!m_eventEntered) {
        StageScript::BeginConversation(this);
        m_dialogueDone = 0;
    }
    AdvanceSpeak([this](SpeakParam& speak) { return Dialogue2(speak); });
}

void SceneStage6::HandOver(EventSet*) {
    if (!m_eventEntered) StageScript::HandOver(this, &SceneRequests::RequestEnding);
}

GraphicManager::SpeakSet* SceneStage6::Dialogue1(SpeakParam& speak) {
    // kDialogue1[0] is never shown through this path: index 0 returns an empty window and moves
    // the index on to 1.
    if (speak.lineIndex == 0) {
        // One step of an empty window before the first line.
        speak.lineIndex = 1;
        return StageScript::MakeEmptyLine();
    }
    if (speak.lineIndex == kBossCallIndex && !(m_dialogueDone & DoneBossCall)) {
        m_dialogueDone |= DoneBossCall;
        StageScript::AddEnemyEvents(this, m_course.bossEvent);
    }
    if (speak.lineIndex == kMusicIndex && !(m_dialogueDone & DoneMusic)) {
        m_dialogueDone |= DoneMusic;
        SetMusicPhaseReleasing(14);
    }
    // Null once the index passes the table's 18 entries, which ends the dialogue.
    if (speak.lineIndex >= static_cast<int>(std::size(kDialogue1))) return nullptr;
    return StageScript::MakeLine(kDialogue1[speak.lineIndex]);
}

GraphicManager::SpeakSet* SceneStage6::Dialogue2(SpeakParam& speak) {
    EnemyEx* boss = StageScript::CurrentBoss();
    // On the first call with a boss still present, its phase callbacks and patterns are cleared so
    // it stops acting, then it is forced out.
    if (boss && !(m_dialogueDone & DoneForcedOut)) {
        m_dialogueDone |= DoneForcedOut;
        if (auto* toska = dynamic_cast<Enemy_Toska*>(boss)) {
            toska->phaseCallback.clear();
            toska->ResetPatterns();
        }
        StageScript::ForceBossOut(this, boss, kForcedExplosion);
    }
    // While a boss is still current, the elapsed time is reset and an empty window is returned
    // each call, so the dialogue waits.
    if (StageScript::CurrentBoss()) {
        speak.elapsed = 0.0f;
        return StageScript::MakeEmptyLine();
    }
    // Once no boss remains, null ends the dialogue.
    m_musicPhase = 1;
    return nullptr;
}
