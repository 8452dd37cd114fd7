/*
 * Holds a render group that draws a "Noise" shader over the current RenderGroup_Begin target, and
 * stage 5's timeline. OnInitialize adds that group unless one is already registered. Each unpaused
 * update moves the shader's strength toward m_noiseTarget at m_noiseRate, and the timeline sets
 * both through SetNoiseTarget as the boss fight goes on. Dialogue actions run once each, guarded
 * by bits in m_dialogueDone. In single-stage play the list ends with a fade and a finish.
 * Otherwise HandOver requests stage 6.
 */
#include "game/play/SceneStage5.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "engine/assets/RenderGroup_Begin.h"
#include "engine/assets/ResourceManager.h"
#include "engine/assets/shaders/ShaderManager.h"
#include "engine/assets/shaders/Shader_Noise.h"
#include "engine/core/Environment.h"
#include "engine/core/render/ObjectManager.h"
#include "game/enemy/StageTimetables.h"
#include "game/enemy/types/Enemy_Orsel.h"
#include "game/play/GameSceneRegistry.h"
#include "game/play/StageScript.h"
#include "game/state/Environment2.h"
#include "game/state/SceneRequests.h"
#include "game/world/terrain/AreaFactories.h"

using namespace Quorvex;

// ---------------------------------------------------------------------------
// RenderGroup_Noise

RenderGroup_Noise::RenderGroup_Noise() = default;

RenderGroup_Noise::~RenderGroup_Noise() = default;

// Reuses a registered "Noise" shader, clearing its texture. If none is registered, it creates one
// and adds it only if loading succeeds. The AddRef and Release pair drops this function's own
// reference on either path.
int RenderGroup_Noise::Prepare(int) {
    ShaderManager* shaders = GetShaderManager();
    if (!shaders) return ShaderLoadFailed;
    if (auto* noise = dynamic_cast<Shader_Noise*>(shaders->GetShader("Noise"))) {
        noise->SetTexture(nullptr);
        return 0;
    }
    ResourceManager* resources = g_pEnvironment2 ? g_pEnvironment2->resourceManager : nullptr;
    auto* noise = new Shader_Noise(resources ? resources->GetRenderParameter() : nullptr, shaders);
    noise->AddRef();
    const bool loaded = noise->LoadShader() >= 0;
    if (loaded) shaders->AddShader(noise);
    noise->Release();
    return loaded ? 0 : ShaderLoadFailed;
}

void RenderGroup_Noise::Draw() {
    IDirect3DDevice9* device = GetDevice();
    ShaderManager* shaders = GetShaderManager();
    if (!device) return;
    // Depth testing is off for the full-screen pass.
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    // The stored fog record stays as it is for the next scene fog.
    if (shaders) shaders->SetFogOff();
    if (ObjectManager* manager = GetObjectManager()) manager->BeginStage(this);
    auto* noise = shaders ? dynamic_cast<Shader_Noise*>(shaders->GetShader("Noise")) : nullptr;
    RenderGroup_Begin* begin = RenderGroup_Begin::GetCurrent();
    // With no shader, zero strength or no begin group, nothing is drawn after the stage begins.
    if (!noise || noise->GetStrength() <= 0.0f || !begin) return;
    begin->Advance();
    // After Advance, the pass writes the current target and reads the texture of the next one. A
    // failed target switch skips the draw.
    if (FAILED(device->SetRenderTarget(0, begin->GetTarget(begin->GetIndex()).GetSurface()))) return;
    noise->SetTexture(begin->GetNextTarget().GetTexture());
    noise->Apply(nullptr, -1, -1);
}

// ---------------------------------------------------------------------------
// Stage 5

namespace {

using Line = StageScript::Line;
constexpr uint32_t kOwn = GraphicManager::kSpeakerColor;
constexpr float kHeld = 100.0f;
// The world offset at the flower field's depth.
constexpr float kFlowerOffset = -50.0f;
// The value handed to ForceBossOut when Dialogue2 removes the boss.
constexpr float kForcedExplosion = 120.0f;
// The rise rate used during the fight. From strength 0.15 to 0.25 takes 1 unit of time at this
// rate.
constexpr float kNoiseRise = 0.1f;
// A rate large enough that StepNoise reaches any target up to 1 in one step whenever timeStep ≥
// 0.001.
constexpr float kNoiseAtOnce = 1000.0f;

// Dialogue 1, before the boss: the boss is called in before index 2 and the
// music changes before index 13.
const Line kDialogue1[] = {
    {"velrin", "", 1, kOwn, L"一面の花畑……きれいだけど、なんだか変な感じ。"},
    {"velrin", "", 1, kOwn, L"画面がちらついてる？ 計器の故障かな。"},
    {"velrin", "orsel", 0, kOwn, L"ようこそ、私の舞台へ。"},
    {"velrin", "orsel", 1, kOwn, L"あなたが人形を操ってたの？"},
    {"velrin", "orsel", 1, kOwn, L"この花畑もあなたの仕業？"},
    {"velrin", "orsel", 0, kOwn, L"古い映画みたいで素敵でしょう？"},
    {"velrin", "orsel", 0, kOwn, L"観客はあなた一人だけ。"},
    {"velrin", "orsel", 1, kOwn, L"観客になるつもりはないよ。"},
    {"velrin", "orsel", 0, kOwn, L"なら、役者として踊ってもらうわ。"},
    {"velrin", "orsel", 1, kOwn, L"ずいぶん勝手な脚本だね。"},
    {"velrin", "orsel", 1, kOwn, L"悪いけど、筋書きは変えさせてもらう。"},
    {"velrin", "orsel", 0, kOwn, L"できるものならどうぞ。"},
    {"velrin", "orsel", 1, kOwn, L"行くよ！"},
    {"velrin", "orsel", 0, kOwn, L"さあ、開幕よ。"},
    {"velrin", "orsel", 1, kOwn, L"フィルムごと焼き切ってあげる！"},
    {"velrin", "orsel", 0, kOwn, L"ふふ、楽しみね。"},
    {"velrin", "orsel", 0, kOwn, L"最後まで踊りきれるかしら？"},
};
// Dialogue1 adds the boss's enemy events the first time it is asked for this line.
constexpr int kBossCallIndex = 2;
constexpr int kMusicIndex = 13;

// Dialogue 2, after the boss: index 1 forces the boss out and shows an empty
// window while it is still there.
const Line kDialogue2[] = {
    {"velrin", "orsel", 0, kOwn, L"……幕切れね。今日はここまでにしておくわ。"},
    {"velrin", "", 1, kOwn, L""},
    {"velrin", "", 1, kOwn, L"ちらつきが消えた。先を急ごう。"},
};
// The empty line of kDialogue2. Dialogue2 never builds it from the table: it shows an empty window
// while the boss remains, then jumps past it.
constexpr int kForceOutIndex = 1;

// One-time steps of the dialogues.
enum : uint32_t { DoneMusic = 1, DoneNoiseCleared = 2, DoneForcedOut = 4, DoneBossCall = 8 };

}  // namespace

SceneStage5::SceneStage5() = default;

SceneStage5::~SceneStage5() {
    // m_pNoise is set only when this scene created the group, so a group registered by someone
    // else is left in place.
    if (m_pNoise) {
        if (ObjectManager* objects = GetObjectManager()) {
            objects->SubRenderGroup(kNoiseGroupName);
            objects->SubRenderStage(kNoiseGroupName);
        }
        m_pNoise->Release();
        m_pNoise = nullptr;
    }
}

int SceneStage5::OnInitialize(void* param) {
    if (SceneStage::OnInitialize(param) < 0) return -1;
    StageScript::SetAreaWindows(this, Int3{-3, 0, -1}, Int3{3, 0, 13}, Int3{-5, -1, -8}, Int3{5, 1, 15});
    ObjectManager* objects = GetObjectManager();
    if (!objects) return -1;
    // An existing group under the name is reused, and m_pNoise then stays null.
    if (!objects->GetRenderGroup(kNoiseGroupName)) {
        auto* noise = new RenderGroup_Noise();
        noise->AddRef();
        // On a failed initialise, the only reference is released and the set-up fails with -1.
        if (noise->Initialize(objects, kNoiseGroupName, 0, 0) < 0) {
            noise->Release();
            return -1;
        }
        m_pNoise = noise;
    }
    return 0;
}

void SceneStage5::OnUpdate(float timeStep) {
    SceneStage::OnUpdate(timeStep);
    // The noise does not move while the game is paused.
    if (g_pEnvironment2 && !g_pEnvironment2->paused) UpdateNoise(timeStep);
}

IAreaFactory* SceneStage5::CreateAreaFactory() {
    return new (std::nothrow) AreaFactory_5(GetAreaManager(), GetObjectManager());
}

// Never lowers the strength. For example, strength 0.05, target 0.15, rate 0.1 and step 0.5 give
// 0.1. Strength above the target is returned unchanged, and the result never passes the target or
// 1.
float SceneStage5::StepNoise(float strength, float target, float rate, float timeStep) {
    if (strength > target) return strength;
    return std::min(1.0f, strength + std::min(target - strength, rate * timeStep));
}

Shader_Noise* SceneStage5::GetNoiseShader() {
    ShaderManager* shaders = g_pEnvironment2 ? g_pEnvironment2->shaderManager : nullptr;
    return shaders ? dynamic_cast<Shader_Noise*>(shaders->GetShader("Noise")) : nullptr;
}

void SceneStage5::UpdateNoise(float timeStep) {
    if (Shader_Noise* noise = GetNoiseShader())
        noise->SetStrength(StepNoise(noise->GetStrength(), m_noiseTarget, m_noiseRate, timeStep));
}

void SceneStage5::BuildEventList() {
    SceneStage::BuildEventList();
    m_events.clear();
    // Eleven fixed steps. The ending entries are appended below, depending on single-stage play.
    static const Step<SceneStage5> kSteps[] = {
        {1, true, &SceneStage5::SinkToFlowers},
        {kHeld, false, &SceneStage5::EnterFlowers},
        {kHeld, false, &SceneStage5::FlowerApproach},
        {55, true, &SceneStage5::EnemyMap},
        {15, true, &SceneStage5::NoiseRises},
        {kHeld, false, &SceneStage5::BossTalk},
        {kHeld, false, &SceneStage5::FightToThrowingDoll},
        {kHeld, false, &SceneStage5::FightToCircleDance},
        {kHeld, false, &SceneStage5::FightToCrossMarionette},
        {kHeld, false, &SceneStage5::FightToPentagramParade},
        {kHeld, false, &SceneStage5::ClosingTalk},
    };
    AppendSteps(kSteps);
    if (m_singleStage) {
        AppendEvent([this](EventSet* e) { EventFadeOut(e); }, 5, true);
        AppendEvent([this](EventSet* e) { EventFinish(e); }, 5, true);
    } else {
        AppendEvent([this](EventSet* e) { HandOver(e); }, kHeld, false);
    }
}

// Returns -1 when there is no current boss or it is not an Enemy_Orsel. That keeps FightStep from
// ending an entry.
int SceneStage5::BossPhase() const {
    auto* boss = dynamic_cast<Enemy_Orsel*>(StageScript::CurrentBoss());
    return boss ? boss->phase : -1;
}

void SceneStage5::SinkToFlowers(EventSet*) {
    if (!m_eventEntered) {
        if (m_singleStage) StageScript::FadeFromWhite(0.3f);
        StageScript::SetAreaKind(this, 0);
        SetMusicPhaseReleasing(10);
        // Event 2 remembers the reference only later: centred on that one,
        // the first limit would sit on nothing (a new stage) or on the
        // previous run's position (a restart), far from the machine.
        m_worldReference = StageScript::GetWorldReference();
        StageScript::SetMoveLimit(m_worldReference, g_WorldGrid.cellSize[0] / 2.0f);
    }
    BlendStageLook(0, 0, m_eventProgress);
    // Over this 1 s entry the offset goes from 0 to -50. At progress 0.5 it is -25.
    SetWorldOffset(m_eventProgress * kFlowerOffset);
}

void SceneStage5::EnterFlowers(EventSet*) {
    StageScript::SetAreaKind(this, 1);
    BlendStageLook(0, 0, 0.0f);
    SetWorldOffset(kFlowerOffset);
    m_worldReference = StageScript::GetWorldReference();
    // Every call forces kind 1, the full depth and the reference, then ends the entry.
    SetSkip();
}

void SceneStage5::FlowerApproach(EventSet*) {
    if (StageScript::GetAreaKind(this) != 1) return;
    const AreaPos* base = StageScript::GetBasePosition(this);
    float z = 0.0f;
    if (!base || !StageScript::PlayerZFrom(*base, &z)) return;
    const float twoCells = 2.0f * g_WorldGrid.cellSize[2];
    const float c = StageScript::Clamp01(z / twoCells);
    BlendStageLook(10, 0, c);
    // The limit narrows as the player approaches. At z = -2 cells it is 3 cells, and at z ≥ 0 it
    // is 2 cells. The look finishes and the entry ends once the player is two cells past the base.
    StageScript::SetMoveLimit(*base, g_WorldGrid.cellSize[0] * (2.0f + StageScript::Clamp01(-z / twoCells)));
    if (c >= 1.0f) SetSkip();
}

void SceneStage5::EnemyMap(EventSet*) {
    if (!m_eventEntered) StageScript::RestartScript(this, "./data/map/enemap5_1.lua");
    BlendStageLook(10, 10, 0.0f);
}

// Across the 15 s the target climbs to 0.05, reaching 0.025 at progress 0.5. With kNoiseAtOnce the
// strength follows the target each frame, but StepNoise never lowers it.
void SceneStage5::NoiseRises(EventSet*) { SetNoiseTarget(m_eventProgress * 0.05f, kNoiseAtOnce); }

void SceneStage5::BossTalk(EventSet*) {
    if (!m_eventEntered) {
        StageScript::BeginConversation(this);
        SetNoiseTarget(0.05f, kNoiseRise);
        // Clearing the bits lets each one-time dialogue action run again when the entry is
        // replayed.
        m_dialogueDone = 0;
        m_musicPhase = 1;
    }
    AdvanceSpeak([this](SpeakParam& speak) { return Dialogue1(speak); });
}

void SceneStage5::FightStep(float noiseTarget, int phaseMark) {
    if (!m_eventEntered) SetNoiseTarget(noiseTarget, kNoiseRise);
    // The target is set once per entry. The entry ends as soon as the boss's phase passes
    // phaseMark, and -1 never ends it here.
    if (phaseMark >= 0 && BossPhase() > phaseMark) SetSkip();
}

void SceneStage5::FightToThrowingDoll(EventSet*) {
    if (!m_eventEntered) {
        HideStageResult();
        StageScript::SetTalkFlag(0);
        // The Fight phase is set once on entry. FightStep then watches for the phase after
        // ThrowingDoll.
        if (auto* boss = dynamic_cast<Enemy_Orsel*>(StageScript::CurrentBoss())) boss->SetPhase(OrselPhase::Fight);
    }
    FightStep(0.15f, OrselPhase::ThrowingDoll);
}

void SceneStage5::FightToCircleDance(EventSet*) { FightStep(0.25f, OrselPhase::CircleDance); }

void SceneStage5::FightToCrossMarionette(EventSet*) { FightStep(0.33f, OrselPhase::CrossMarionette); }

// The last fight entry has no phase mark, so FightStep never ends it.
void SceneStage5::FightToPentagramParade(EventSet*) { FightStep(0.5f, -1); }

void SceneStage5::ClosingTalk(EventSet*) {
    if (!m_eventEntered) {
        StageScript::BeginConversation(this);
        m_dialogueDone = 0;
    }
    AdvanceSpeak([this](SpeakParam& speak) { return Dialogue2(speak); });
}

void SceneStage5::HandOver(EventSet*) {
    // StageScript::HandOver is called once, on entry, with the stage-6 request.
    if (!m_eventEntered) StageScript::HandOver(this, &SceneRequests::RequestStage6);
}

GraphicManager::SpeakSet* SceneStage5::Dialogue1(SpeakParam& speak) {
    // The bit makes the boss call happen once, even though AdvanceSpeak asks for this index
    // repeatedly.
    if (speak.lineIndex == kBossCallIndex && !(m_dialogueDone & DoneBossCall)) {
        m_dialogueDone |= DoneBossCall;
        StageScript::AddEnemyEvents(this, &AddEvent_Stage5Boss);
    }
    if (speak.lineIndex == kMusicIndex && !(m_dialogueDone & DoneMusic)) {
        m_dialogueDone |= DoneMusic;
        SetMusicPhaseReleasing(11);
    }
    // One past the last of the seventeen lines, the null ends the dialogue.
    if (speak.lineIndex >= static_cast<int>(std::size(kDialogue1))) return nullptr;
    return StageScript::MakeLine(kDialogue1[speak.lineIndex]);
}

GraphicManager::SpeakSet* SceneStage5::Dialogue2(SpeakParam& speak) {
    // The boss is forced out once. The bit stops a second ForceBossOut on later calls while it is
    // leaving.
    if (speak.lineIndex == kForceOutIndex) {
        EnemyEx* boss = StageScript::CurrentBoss();
        if (boss && !(m_dialogueDone & DoneForcedOut)) {
            m_dialogueDone |= DoneForcedOut;
            if (auto* orsel = dynamic_cast<Enemy_Orsel*>(boss)) {
                // Nothing of the fight survives into the pool: no step, no
                // emitter or doll pattern state, no held doll.
                orsel->phaseStep.clear();
                orsel->phaseTime = 0.0f;
                Enemy_Orsel::ResetParamRecord(orsel->dollRecords[0]);
                Enemy_Orsel::ResetParamRecord(orsel->dollRecords[1]);
                for (Enemy_Orsel::StepRecord& step : orsel->steps) step = Enemy_Orsel::StepRecord();
                orsel->circle.Reset();
            }
            StageScript::ForceBossOut(this, boss, kForcedExplosion);
        }
        // Resetting elapsed keeps the empty window from timing out until the boss is gone.
        if (StageScript::CurrentBoss()) {
            // Held on the empty window while the boss is still there.
            speak.elapsed = 0.0f;
            return StageScript::MakeEmptyLine();
        }
        if (!(m_dialogueDone & DoneNoiseCleared)) {
            m_dialogueDone |= DoneNoiseCleared;
            SetNoiseTarget(0.0f, kNoiseAtOnce);
            // The strength is zeroed directly because StepNoise can only raise it.
            if (Shader_Noise* noise = GetNoiseShader()) noise->SetStrength(0.0f);
            m_musicPhase = 1;
        }
        // Once the boss is gone the dialogue jumps to index 2. The empty table line at index 1 is
        // never built.
        speak.lineIndex = kForceOutIndex + 1;
    }
    if (speak.lineIndex >= static_cast<int>(std::size(kDialogue2))) return nullptr;
    return StageScript::MakeLine(kDialogue2[speak.lineIndex]);
}
