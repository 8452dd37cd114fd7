/*
 * Runs stage 4's timeline. BuildEventList replaces the base's list with eighteen steps, and each
 * step's handler is called while its entry is active. Handlers do their one-time set-up while
 * m_eventEntered is false, blend the look or the world offset by m_eventProgress on timed entries,
 * and call SetSkip to end an entry early. The dialogue handlers hand lines from the three constant
 * tables to AdvanceSpeak. Dialogue3 also sends the boss off and holds its dots line until the boss
 * is gone. EnterCave sets m_worldReference. SendOffTalk clears m_bossSentOff and Dialogue3 sets
 * it.
 */
#include "game/play/SceneStage4.h"

#include <iterator>
#include <new>

#include "engine/core/Environment.h"
#include "game/enemy/StageTimetables.h"
#include "game/enemy/types/Enemy_Gralle.h"
#include "game/play/GameSceneRegistry.h"
#include "game/play/StageScript.h"
#include "game/state/Environment2.h"
#include "game/state/SceneRequests.h"
#include "game/world/terrain/AreaFactories.h"

using namespace Quorvex;

namespace {

using Line = StageScript::Line;
// Every line of the three dialogues uses the speaker colour.
constexpr uint32_t kOwn = GraphicManager::kSpeakerColor;
// The duration given to every entry flagged false in the step table.
constexpr float kHeld = 100.0f;
// The half-width given to SetMoveLimit in the corridor. LeaveCave widens it by up to half a cell
// as the ground rises.
constexpr float kLimitHalfWidth = 300.0f;
// The line times that hold the dots until the boss is gone.
constexpr float kHoldTime = 1000.0f;

// Dialogue 1, before the boss.
const Line kDialogue1[] = {
    {"velrin", "gralle", 0, kOwn, L"こんな洞窟の奥まで来るなんて、物好きな人。"},
    {"velrin", "gralle", 1, kOwn, L"騒ぎの元を探してるだけだよ。"},
    {"velrin", "gralle", 0, kOwn, L"なら、ここで引き返してもらおうかな。"},
    {"velrin", "gralle", 1, kOwn, L"そういうわけにはいかないね。"},
};
// Dialogue 2, mid-battle.
const Line kDialogue2[] = {
    {"velrin", "gralle", 1, kOwn, L"まだやる気？"},
    {"velrin", "gralle", 0, kOwn, L"当然！ 本番はこれからだよ！"},
};
// Dialogue 3, the boss talked into leaving. Index 12 holds the dots until
// the boss is gone.
const Line kDialogue3[] = {
    {"", "gralle", 0, kOwn, L"もう、しつこいなあ！"},
    {"velrin_koma", "gralle", 1, kOwn, L"そっちこそ。そろそろ話を聞いてくれない？"},
    {"velrin_koma", "gralle", 0, kOwn, L"話？ 今さら？"},
    {"velrin_koma", "gralle", 0, kOwn, L"……まあ、少しだけなら。"},
    {"velrin_koma", "gralle", 1, kOwn, L"この騒ぎ、あなたが起こしたわけじゃないよね。"},
    {"velrin_koma", "gralle", 0, kOwn, L"違うよ。私はここを守ってただけ。"},
    {"velrin_koma", "gralle", 1, kOwn, L"なら、もう戦う理由はないでしょ。"},
    {"velrin_koma", "gralle", 0, kOwn, L"そう言われると、そうかも。"},
    {"velrin_koma", "gralle", 1, kOwn, L"出口まで案内してくれると助かるんだけど。"},
    {"velrin_koma", "gralle", 0, kOwn, L"それは自分で探して。"},
    {"velrin_koma", "gralle", 1, kOwn, L"……ですよね。"},
    {"velrin_koma", "gralle", 0, kOwn, L"じゃあね！ また遊ぼう！"},
    {"velrin_koma", "", 1, kOwn, L"……。"},
    {"velrin", "", 1, kOwn, L"行っちゃった。出口を探そう。"},
};
// The position of the "……。" line in kDialogue3. It must stay below the table's 14 lines, or
// Dialogue3 would never reach it.
constexpr int kDotsIndex = 12;

}  // namespace

SceneStage4::SceneStage4() = default;

SceneStage4::~SceneStage4() = default;

int SceneStage4::OnInitialize(void* param) {
    if (SceneStage::OnInitialize(param) < 0) return -1;
    // The same window is passed to SetAreaWindows and BuildAreaWindow, so the cells built at once
    // are exactly the cells of the create window.
    const Int3 createMin{-3, 0, -1}, createMax{3, 0, 13};
    StageScript::SetAreaWindows(this, createMin, createMax, Int3{-5, -1, -8}, Int3{5, 1, 15});
    // A fresh world (a start from stage select) holds only the centre area.
    // Streamed a few areas a frame, the rest of the window would be built
    // under the first event's kind, which puts the mountain before the cave
    // on every cell of the flight line, the start cell's neighbours too. It
    // is built now, as open sea, as the world a stage before leaves behind.
    StageScript::BuildAreaWindow(this, createMin, createMax);
    // Kind 2, look 6/6 and kCaveOffset are the same state that EnterCave forces, so the world
    // starts at cave depth before the timeline runs.
    StageScript::SetAreaKind(this, 2);
    BlendStageLook(6, 6, 0.0f);
    SetWorldOffset(kCaveOffset);
    return 0;
}

IAreaFactory* SceneStage4::CreateAreaFactory() {
    // With nothrow, a failed allocation returns null instead of throwing.
    return new (std::nothrow) AreaFactory_4(GetAreaManager(), GetObjectManager());
}

void SceneStage4::BuildEventList() {
    // The base builds its list first, and the clear then drops those entries, so only this stage's
    // steps remain.
    SceneStage::BuildEventList();
    m_events.clear();
    // The table is built once for every instance. Its eighteen initialisers fill kEventCount
    // exactly, in the order of the timeline.
    static const Step<SceneStage4> kSteps[kEventCount] = {
        {1, true, &SceneStage4::SinkIntoCave},        {kHeld, false, &SceneStage4::EnterCave},
        {kHeld, false, &SceneStage4::IntoCorridor},   {2.5f, true, &SceneStage4::FirstMap},
        {10, true, &SceneStage4::DarkenCorridor},     {70, true, &SceneStage4::FirstMapRuns},
        {kHeld, false, &SceneStage4::BossTalk},       {kHeld, false, &SceneStage4::BossFight},
        {kHeld, false, &SceneStage4::AfterFightTalk}, {kHeld, false, &SceneStage4::SecondMapWithBoss},
        {60, true, &SceneStage4::Interval},           {kHeld, false, &SceneStage4::SpellFight},
        {kHeld, false, &SceneStage4::SendOffTalk},    {kHeld, false, &SceneStage4::FollowOut},
        {5, true, &SceneStage4::LightenExit},         {kHeld, false, &SceneStage4::LeaveCave},
        {5, true, &SceneStage4::MusicFadesOut},       {kHeld, false, &SceneStage4::HandOver},
    };
    AppendSteps(kSteps);
}

void SceneStage4::SetBossPhase(int phase) {
    // dynamic_cast turns this into a no-op when there is no current boss or the boss is not an
    // Enemy_Gralle.
    if (auto* boss = dynamic_cast<Enemy_Gralle*>(StageScript::CurrentBoss())) boss->SetPhase(phase);
}

void SceneStage4::EndAtBase(int kind) {
    float z = 0.0f;
    // z is the player's distance past the base position. With kind 5 reached, z = -30 keeps the
    // entry running and z = 0 ends it. A wrong kind, or a failed position query, never ends it.
    if (StageScript::GetAreaKind(this) == kind && StageScript::PlayerPastBase(this, &z) && z >= 0.0f) SetSkip();
}

void SceneStage4::SinkIntoCave(EventSet*) {
    if (!m_eventEntered) {
        if (m_singleStage) StageScript::FadeFromWhite(0.3f);
        StageScript::SetAreaKind(this, 1);
        m_musicPhase = 7;
    }
    // This 1 s entry moves the offset from 0 toward -200. At progress 0.5 it is -100.
    BlendStageLook(6, 0, m_eventProgress);
    SetWorldOffset(m_eventProgress * kCaveOffset);
}

// Every call forces kind 2, the cave look and the full offset, stores the reference and ends the
// entry, so it lasts a single call.
void SceneStage4::EnterCave(EventSet*) {
    StageScript::SetAreaKind(this, 2);
    BlendStageLook(6, 6, 0.0f);
    SetWorldOffset(kCaveOffset);
    m_worldReference = StageScript::GetWorldReference();
    SetSkip();
}

void SceneStage4::IntoCorridor(EventSet*) {
    // Does nothing until the area kind reads 3. Before that, the look and the move limit stay as
    // they were.
    if (StageScript::GetAreaKind(this) != 3) return;
    const AreaPos* base = StageScript::GetBasePosition(this);
    float z = 0.0f;
    if (!base || !StageScript::PlayerZFrom(*base, &z)) return;
    // c is the player's progress over two cells past the base. With 100-unit cells, z = 100 gives
    // 0.5, z ≥ 200 gives 1 and ends the entry, and a negative z clamps to 0.
    const float c = StageScript::Clamp01(z / (2.0f * g_WorldGrid.cellSize[2]));
    BlendStageLook(7, 6, c);
    StageScript::SetMoveLimit(*base, kLimitHalfWidth);
    if (c >= 1.0f) SetSkip();
}

void SceneStage4::FirstMap(EventSet*) {
    if (m_eventEntered) return;
    StageScript::SetAreaKind(this, 3);
    // The enemy map restarts from its script. This happens only on the first call of this 2.5 s
    // entry.
    StageScript::RestartScript(this, "./data/map/enemap4_1.lua");
}

void SceneStage4::DarkenCorridor(EventSet*) {
    if (!m_eventEntered) StageScript::SetAreaKind(this, 3);
    // Over the 10 s the look blends from 0 to 1 of the way between looks 8 and 7.
    BlendStageLook(8, 7, m_eventProgress);
}

void SceneStage4::FirstMapRuns(EventSet*) {
    if (m_eventEntered) return;
    StageScript::SetAreaKind(this, 3);
    BlendStageLook(8, 8, 0.0f);
}

void SceneStage4::BossTalk(EventSet*) {
    if (!m_eventEntered) {
        // A null script stops the first map before the talk.
        StageScript::RestartScript(this, nullptr);
        StageScript::SetTalkFlag(1);
        StageScript::SetAreaKind(this, 3);
        BlendStageLook(8, 8, 0.0f);
        m_speak.SetLineTimes(0.5f, 2.5f);
        // The boss's enemy events are added once, on entry, before the first line is asked for.
        StageScript::AddEnemyEvents(this, &AddEvent_Stage4Boss);
    }
    // AdvanceSpeak asks Dialogue1 for the line at the speak state's index. Dialogue1 returns null
    // once the four lines are used up.
    AdvanceSpeak([this](SpeakParam& speak) { return Dialogue1(speak); });
}

void SceneStage4::BossFight(EventSet*) {
    if (m_eventEntered) return;
    StageScript::SetTalkFlag(0);
    SetBossPhase(GrallePhase::Fight);
}

void SceneStage4::AfterFightTalk(EventSet*) {
    if (!m_eventEntered) {
        ShowStageResult();
        StageScript::SetTalkFlag(1);
    }
    AdvanceSpeak([this](SpeakParam& speak) { return Dialogue2(speak); });
}

void SceneStage4::SecondMapWithBoss(EventSet*) {
    if (!m_eventEntered) {
        HideStageResult();
        StageScript::SetTalkFlag(0);
        StageScript::RestartScript(this, "./data/map/enemap4_2.lua");
        SetBossPhase(GrallePhase::AimedNukes);
        StageScript::SetAreaKind(this, 4);
        StageScript::SetBasePositionFromPlayer(this);
        BlendStageLook(8, 8, 0.0f);
    }
    // The base position was just set from the player, so the entry runs until kind 5 appears and
    // the player passes the new base.
    EndAtBase(5);
}

// Does nothing. This 60 s entry only waits.
void SceneStage4::Interval(EventSet*) {}

void SceneStage4::SpellFight(EventSet*) {
    if (m_eventEntered) return;
    StageScript::RestartScript(this, nullptr);
    SetBossPhase(GrallePhase::ScatteredSun);
}

void SceneStage4::SendOffTalk(EventSet*) {
    if (!m_eventEntered) {
        StageScript::SetAreaKind(this, 5);
        ShowStageResult();
        StageScript::SetTalkFlag(1);
        // Cleared on every entry, so Dialogue3's sending-off runs again when this entry is
        // replayed.
        m_bossSentOff = false;
    }
    AdvanceSpeak([this](SpeakParam& speak) { return Dialogue3(speak); });
}

void SceneStage4::FollowOut(EventSet*) {
    if (!m_eventEntered) {
        HideStageResult();
        StageScript::SetTalkFlag(0);
        StageScript::SetAreaKind(this, 6);
        StageScript::SetBasePositionFromPlayer(this);
    }
    // Ends once kind 7 is reached and the player passes the base taken at entry.
    EndAtBase(7);
}

void SceneStage4::LightenExit(EventSet*) { BlendStageLook(9, 8, m_eventProgress); }

void SceneStage4::LeaveCave(EventSet*) {
    if (!m_eventEntered) {
        StageScript::SetAreaKind(this, 8);
        StageScript::SetBasePositionFromPlayer(this);
    }
    if (StageScript::GetAreaKind(this) != 9) return;
    const AreaPos* base = StageScript::GetBasePosition(this);
    float d = 0.0f;
    if (!base || !StageScript::PlayerZFrom(*base, &d)) return;
    const float twoCells = 2.0f * g_WorldGrid.cellSize[2];
    // Behind the base (d < 0) the exit look fades in. At d = -1 cell, f = 0.5 and the weight is
    // 0.5. At d ≥ 0 the weight is 1.
    const float f = StageScript::Clamp01(-d / twoCells);
    BlendStageLook(0, 9, 1.0f - f);
    // Past the base, b grows over two cells. At d = 1 cell, b = 0.5, so the limit widens by a
    // quarter cell, the offset is -100 and the limit flag stays true. At b = 1 the flag turns off,
    // the offset reaches 0 and the entry ends.
    const float b = StageScript::Clamp01(d / twoCells);
    StageScript::SetMoveLimit(*base, kLimitHalfWidth + b * g_WorldGrid.cellSize[0] / 2.0f, b < 1.0f);
    SetWorldOffset((1.0f - b) * kCaveOffset);
    if (b >= 1.0f) SetSkip();
}

// Over the 5 s entry the volume falls linearly. At progress 0.4 it is 0.6.
void SceneStage4::MusicFadesOut(EventSet*) { SetMusicVolume(1.0f - m_eventProgress); }

void SceneStage4::HandOver(EventSet*) {
    if (m_eventEntered) return;
    // Without a game manager no request is made, and the held entry keeps running.
    if (SceneRequests* manager = GetGameSceneRegistry().gameManager.Get()) manager->RequestStage5();
}

GraphicManager::SpeakSet* SceneStage4::Dialogue1(SpeakParam& speak) {
    // Past the last of the four lines, the music moves to phase 8 and the null ends the dialogue.
    if (speak.lineIndex >= static_cast<int>(std::size(kDialogue1))) {
        SetMusicPhaseReleasing(8);
        return nullptr;
    }
    return StageScript::MakeLine(kDialogue1[speak.lineIndex]);
}

GraphicManager::SpeakSet* SceneStage4::Dialogue2(SpeakParam& speak) {
    if (speak.lineIndex >= static_cast<int>(std::size(kDialogue2))) {
        SetMusicPhaseReleasing(8);
        return nullptr;
    }
    return StageScript::MakeLine(kDialogue2[speak.lineIndex]);
}

GraphicManager::SpeakSet* SceneStage4::Dialogue3(SpeakParam& speak) {
    // The boss is sent off only on the first arrival at the dots line. The 1000 s line times keep
    // the line up while the boss dives away.
    if (speak.lineIndex == kDotsIndex) {
        if (!m_bossSentOff) {
            m_bossSentOff = true;
            m_musicPhase = 1;
            SetBossPhase(GrallePhase::Dive);
            speak.SetLineTimes(kHoldTime, kHoldTime);
        }
        // Checked on every call at this index. Once the boss is gone, the normal times return so
        // the line can end. If the boss is already gone on the first call, that happens at once.
        if (!StageScript::CurrentBoss()) {
            speak.SetLineTimes(0.5f, 2.5f);
        }
    }
    // One past the last line, the null ends the dialogue.
    if (speak.lineIndex >= static_cast<int>(std::size(kDialogue3))) return nullptr;
    return StageScript::MakeLine(kDialogue3[speak.lineIndex]);
}
