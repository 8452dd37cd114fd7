/*
 * Implements the stage-scene base on top of the action scene. OnInitialize creates the shared
 * player and HUD in the game scene registry when they are missing, fixes the first frame time,
 * selects music phase 2 and resets the timeline. Each frame, OnUpdate steps the timeline in
 * m_events one entry at a time, unless the game is paused, and then steps the music state machine.
 * Environment presets are built from row tables, mixed per channel and applied to the fog and the
 * render parameters. The destructor releases the player and HUD only for the last scene of the
 * world.
 */
#include "game/play/SceneStage.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/BlendAdditionalMaterial.h"
#include "engine/assets/ResourceManager.h"
#include "engine/assets/devices/InputManager.h"
#include "engine/assets/devices/SoundManager.h"
#include "engine/assets/devices/SoundUnit.h"
#include "engine/assets/shaders/ShaderManager.h"
#include "engine/assets/shaders/Shader_Bloom.h"
#include "engine/core/Environment.h"
#include "engine/core/render/ObjectManager.h"
#include "engine/core/render/RenderParameter.h"
#include "game/enemy/Enemy.h"
#include "game/play/GameSceneRegistry.h"
#include "game/play/HudManager.h"
#include "game/play/ResultSet.h"
#include "game/player/Player.h"
#include "game/screen/GraphicObject.h"
#include "game/state/Environment2.h"
#include "game/state/InputCommands.h"
#include "game/state/SceneRequests.h"
#include "game/world/effects/EffectGenerator.h"
#include "game/world/terrain/GroundFactories.h"
#include "game/world/terrain/GroundGenerator.h"
#include "game/world/terrain/SkyDome.h"

using namespace Quorvex;

namespace {

// The ground sits this far above the sea.
constexpr float kGroundAboveSea = 50.0f;
// Used as the frame and elapsed time of a stage's first frame, and as the dialogue timer step when
// there is no environment.
constexpr float kStageStartFrameTime = 0.016f;
// Volume falls by 0.5 per second, so music at full volume 1.0 fades to silence in 2 s.
constexpr float kMusicFadePerSecond = 0.5f;
// Object group of the enemies that built their collision model.
constexpr int kEnemyGroup = 7;
// Size passed to CreateExplosion for each enemy cleared by ExplodeKind7Objects.
constexpr float kClearExplosionSize = 10.0f;

// Clamps the channel to [0, 1] and rounds it to the nearest byte; for example 0.5 gives
// floor(127.5 + 0.5) = 128.
BYTE ColourByte(float channel) {
    if (channel >= 1.0f) return 255;
    if (channel <= 0.0f) return 0;
    return static_cast<BYTE>(std::floor(channel * 255.0f + 0.5f));
}

// Reads the byte at the given shift of the ARGB colour (24 alpha, 16 red, 8 green, 0 blue) as a
// value from 0 to 1.
float ChannelOf(D3DCOLOR colour, int shift) { return static_cast<float>((colour >> shift) & 0xFF) / 255.0f; }

// The twelve light values of a preset row.
struct PresetRow {
    // Fog distances in cells; MakeEnvironmentPreset multiplies them by the cell size along x.
    float far;
    float near;
    D3DCOLOR fog;
    // Ambient, diffuse and specular RGBA in that order, as ApplyPreset reads them (indices 0-3,
    // 4-7 and 8-11).
    float light[12];
};

// Null when there is no game state, so every shader step below is skipped.
ShaderManager* Shaders() { return g_pEnvironment2 ? g_pEnvironment2->shaderManager : nullptr; }

}  // namespace

SceneStage::SceneStage() = default;

// The player and HUD sit in the registry shared between scenes, so they are cleared only when
// IsLastOfWorld reports this scene as the last.
SceneStage::~SceneStage() {
    if (IsLastOfWorld()) {
        GameSceneRegistry& registry = GetGameSceneRegistry();
        // Outside the stages the game state names no player.
        Environment2* env = g_pEnvironment2;
        // The game state is detached only when it holds the registry's own player; the followed
        // object is cleared first so it cannot keep pointing at the released player.
        if (env && env->player && env->player == registry.player.Get()) {
            if (env->followedObject == env->player) env->followedObject = nullptr;
            env->SetPlayer(nullptr);
        }
        registry.hudManager.Clear();
        registry.player.Clear();
    }
    // Phase 0 is the silent phase. Setting it before stopping leaves the state machine with no
    // track to restart.
    if (m_musicPhase != 0) {
        m_musicPhase = 0;
        StopMusic();
    }
    // The entries' callbacks capture this scene, so they are dropped here together with the scene.
    m_events.clear();
}

// Returns -1 without creating anything when the action scene's set-up fails.
int SceneStage::OnInitialize(void* param) {
    if (SceneAction::OnInitialize(param) < 0) return -1;
    GameSceneRegistry& registry = GetGameSceneRegistry();
    Environment2* env = g_pEnvironment2;
    ObjectManager* objects = GetObjectManager();
    // Created only when the registry has none, so a stage that follows another keeps the same
    // player.
    if (!registry.player.Get() && objects) {
        const D3DXVECTOR3* cell = g_pEnvironment ? g_pEnvironment->GetAreaCellSize() : nullptr;
        // Starts at the middle of one area cell, 100 up; for example a cell 2000 wide gives x =
        // 1000. Without a cell size the start is (0, 100, 0).
        const D3DXVECTOR3 start(cell ? cell->x * 0.5f : 0.0f, 100.0f, cell ? cell->z * 0.5f : 0.0f);
        const AreaPos position = AreaPos::FromWorld(start);
        if (env) env->centerInfo.pos = position;
        auto* player = new Player(objects, GetAreaManager(), position);
        registry.player.Set(player);
        Player::InitParam record;
        record.inputManager = GetInputManager();
        record.markerGenerator = registry.markerGenerator.Get();
        record.blurManager = registry.blurManager.Get();
        // A machine that fails to set up still flies the stage.
        player->Initialize(record);
    }
    // Created once and given the game state's player, or null without a game state.
    if (!registry.hudManager.Get() && objects) {
        auto* hud = new HudManager(objects, env ? env->player : nullptr);
        registry.hudManager.Set(hud);
        hud->Initialize(0);
    }
    // Clears the command states so a key state left from the previous scene is not read as a new
    // command.
    if (InputManager* input = GetInputManager()) input->ClearCommandStates();
    if (g_pEnvironment) {
        g_pEnvironment->SetFrameTime(kStageStartFrameTime);
        g_pEnvironment->SetElapsedTime(kStageStartFrameTime);
    }
    // Phase 2 turns into 3 on the next music step, and phase 3 starts its track.
    m_musicPhase = 2;
    BuildEventList();
    return 0;
}

void SceneStage::OnUpdate(float timeStep) {
    SceneAction::OnUpdate(timeStep);
    Environment2* env = g_pEnvironment2;
    if (env && !env->paused) StepEventTimeline(timeStep);
    // Once the player's life reaches 0, phase 1 fades the music out; the phase is not set again
    // while it is already 1.
    if (env && env->player && env->player->GetLifeValue() <= 0.0f && m_musicPhase != 1) m_musicPhase = 1;
    // Uses the measured frame time, so the fade follows real time rather than the scene step.
    UpdateMusicPhase(g_pEnvironment ? g_pEnvironment->GetMeasuredFrameTime() : timeStep);
}

// Resets only the timeline cursor and its clocks; m_events itself is kept, and the stages append
// their entries after this call.
void SceneStage::BuildEventList() {
    m_eventClock = 0.0f;
    m_eventElapsed = 0.0f;
    m_eventProgress = 0.0f;
    m_advanceRequested = 0;
    m_eventEntered = 0;
    m_speak = SpeakParam();
    m_eventIndex = 0;
}

void SceneStage::AddEvent(float start, float duration, bool timed, void (SceneStage::*callback)(EventSet*)) {
    // Wraps the member pointer in a lambda that captures this, so the entry must not outlive the
    // stage.
    AddEvent(start, duration, timed, [this, callback](EventSet* entry) { (this->*callback)(entry); });
}

void SceneStage::AddEvent(float start, float duration, bool timed, std::function<void(EventSet*)> callback) {
    EventSet entry;
    entry.start = start;
    entry.duration = duration;
    entry.timed = timed ? 1.0f : 0.0f;
    entry.callback = std::move(callback);
    m_events.push_back(std::move(entry));
}

void SceneStage::AppendEvent(std::function<void(EventSet*)> callback, float duration, bool timed) {
    // The new entry starts where the last one ends; a last entry at 30 lasting 15 makes the new
    // one start at 45.
    AddEvent(m_events.empty() ? 0.0f : m_events.back().start + m_events.back().duration, duration, timed,
             std::move(callback));
}

// An entry that reaches its end costs one more step: the next call only moves the cursor on,
// without a callback. For example, with start 0, duration 2, timed and 0.016 s steps, the clock
// passes 2 after 125 steps, and step 126 advances the index.
void SceneStage::StepEventTimeline(float timeStep) {
    // Past the last entry the timeline rests (every stage leaves before).
    if (m_eventIndex >= m_events.size()) return;
    EventSet& entry = m_events[m_eventIndex];
    if (m_advanceRequested) {
        m_advanceRequested = 0;
        m_eventEntered = 0;
        // The clock is set to the exact end so overshoot from the last step does not carry into
        // the next entry's start.
        m_eventClock = entry.start + entry.duration;
        m_eventElapsed = 0.0f;
        m_eventProgress = 0.0f;
        m_speak = SpeakParam();
        ++m_eventIndex;
        return;
    }
    // The clock can jump forward to a later start but never moves back.
    if (entry.start > m_eventClock) m_eventClock = entry.start;
    if (entry.callback) entry.callback(&entry);
    // Set after the callback, so each callback sees m_eventEntered as 0 only on its first call and
    // can do one-time set-up then.
    m_eventEntered = 1;
    if (entry.timed != 0.0f) {
        m_eventClock += timeStep;
        m_eventElapsed += timeStep;
        // A zero-length entry reports progress 1 at once, which avoids dividing by zero.
        m_eventProgress = entry.duration > 0.0f ? m_eventElapsed / entry.duration : 1.0f;
    }
    // An untimed entry's clock never moves, so it ends here only when its end was already reached;
    // otherwise SetSkip must end it.
    if (entry.start + entry.duration <= m_eventClock) m_advanceRequested = 1;
}

void SceneStage::AdvanceSpeak(const SpeakCallback& lines) {
    SpeakParam& speak = m_speak;
    InputManager* input = GetInputManager();
    const bool next = input && input->IsCommandPressed(Cmd::kNextLine);
    const bool skip = input && input->IsCommandOn(Cmd::kHurryLines);
    const bool shownLongEnough = speak.elapsed >= speak.minShowTime;
    // A line advances on a press after minShowTime, by itself after max(minShowTime, autoTime), or
    // while hurry is held after minShowTime. With the defaults of 0.5 and 2.5, an unattended line
    // moves on after 2.5 s.
    if ((next && shownLongEnough) || speak.elapsed >= std::max(speak.minShowTime, speak.autoTime) ||
        (skip && shownLongEnough)) {
        ++speak.lineIndex;
        speak.elapsed = 0.0f;
    }
    // The time is added after the check, so a new line always stays up for at least one frame.
    speak.elapsed += g_pEnvironment ? g_pEnvironment->GetFrameTime() : kStageStartFrameTime;
    GraphicManager* dialogue = GetGameSceneRegistry().graphicManager.Get();
    // The callback returns a new record, or null past the last line; it is deleted right after
    // being applied.
    GraphicManager::SpeakSet* line = lines ? lines(speak) : nullptr;
    if (line) {
        if (dialogue) dialogue->ApplySpeakSet(*line);
        delete line;
        return;
    }
    // When no line is left, the window is blanked, the index is reset for the next conversation
    // and SetSkip ends the current timeline entry.
    if (dialogue) dialogue->ApplySpeakSet(GraphicManager::SpeakSet());
    speak.lineIndex = 0;
    SetSkip();
}

// ---------------------------------------------------------------------------
// Music

void SceneStage::SetMusicVolume(float volume) {
    // The music setting reaches the music unit as its master factor. The
    // sound-effect setting does not scale it too: with both, turning the
    // effects down (or off) would turn the music down (or off) as well, and
    // the options' two volumes would not be two.
    if (m_pMusic) m_pMusic->SetVolume(volume);
}

// The unit is not counted, so it is only stopped and forgotten here.
void SceneStage::StopMusic() {
    if (m_pMusic) m_pMusic->Stop();
    m_pMusic = nullptr;
}

void SceneStage::StartMusic(const wchar_t* id, DWORD loopStart, DWORD loopEnd) {
    // Only one track is held at a time. The start phases call this on every step, so it returns at
    // once until StopMusic or SetMusicPhaseReleasing drops the held track.
    if (m_pMusic) return;
    SoundManager* sounds = GetSoundManager();
    if (!sounds && g_pEnvironment2) sounds = g_pEnvironment2->soundManager;
    SoundUnit* music = sounds ? sounds->FindSound(id) : nullptr;
    // An unknown id leaves m_pMusic null, and the next music step tries again.
    if (!music) return;
    m_pMusic = music;
    // A start within the sound's re-trigger interval is refused by Play.
    music->Play(SoundUnit::PLAY_LOOP | SoundUnit::PLAY_REWIND);
    music->SetLoopRegion(loopStart, loopEnd);
    // Resets the volume to full, because the previous track may have been faded down.
    SetMusicVolume(1.0f);
}

void SceneStage::UpdateMusicPhase(float s) {
    switch (m_musicPhase) {
    case 1:
    case 9:
    case 12:
    case 17:
        if (m_pMusic) {
            const float volume = std::max(0.0f, m_pMusic->GetVolume() - s * kMusicFadePerSecond);
            SetMusicVolume(volume);
            if (volume <= 0.0f) StopMusic();
        }
        break;
    // Phase 2 waits one step before phase 3 starts the music.
    case 2: m_musicPhase = 3; break;
    case 3:
    case 7: StartMusic(L"mu1", 1052578, 23965704); break;
    case 4: StartMusic(L"mu2", 1964214, 16996139); break;
    case 5: StartMusic(L"mu3", 1052578, 11441304); break;
    case 8: StartMusic(L"mu4", 176400, 13335839); break;
    case 10:
    case 13:
    case 16: StartMusic(L"mu7", 176400, 36867600); break;
    case 11: StartMusic(L"mu5", 186983, 12612600); break;
    case 14: StartMusic(L"mu6", 121186, 23974877); break;
    case 15: StartMusic(L"mu8", 121186, 23974877); break;
    default: break;  // 0, 6 (silence) and above 17
    }
}

// ---------------------------------------------------------------------------
// Environment presets

SceneStage::EnvironmentPreset SceneStage::GetEnvironmentPreset(int type) {
    // Side effect: every preset built here resets the bloom threshold, including during blends.
    SetBloomThreshold(0.75f);
    static const PresetRow kRows[] = {
        {4, 3, 0xFFA6BEDC, {0.4f, 0.4f, 0.4f, 1, 1, 1, 1, 1, 1.5f, 1.5f, 1.5f, 1}},  // default
        {4, 3, 0xFFFFA040, {0.2f, 0.15f, 0.1f, 1, 1, 0.7f, 0.3f, 1, 1.5f, 1, 0.7f, 1}},
        {4, 1, 0xFF080808, {0.2f, 0.2f, 0.5f, 1, 0.1f, 0.1f, 0.2f, 1, 0.75f, 0.75f, 1, 1}},
        {4, 1, 0xFF080808, {0.025f, 0.025f, 0.05f, 1, 0.1f, 0.1f, 0.2f, 1, 0.75f, 0.75f, 1, 1}},
        {2, 0, 0xFF8090A0, {0.4f, 0.4f, 0.4f, 1, 0.6f, 0.6f, 0.6f, 1, 1, 1, 1, 1}},
        {10, 8, 0xFFFFFFFF, {0.2f, 0.2f, 0.2f, 1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {3, 0, 0xFFA6BEDC, {0.2f, 0.2f, 0.2f, 1, 0.4f, 0.4f, 0.4f, 1, 1.5f, 1.5f, 1.5f, 1}},
        {1, 0, 0xFF010102, {0.05f, 0.05f, 0.1f, 1, 0.2f, 0.2f, 0.3f, 1, 0.2f, 0.2f, 0.3f, 1}},
        {3.5f, 0.5f, 0xFF010108, {0.1f, 0.1f, 0.2f, 1, 0.3f, 0.3f, 0.6f, 1, 0.3f, 0.3f, 0.6f, 1}},
        {4, 1.5f, 0xFF010108, {0.2f, 0.15f, 0.1f, 1, 0.6f, 0.3f, 0.2f, 1, 0.6f, 0.3f, 0.2f, 1}},
        {8, 7, 0xFFA6BEDC, {0.4f, 0.4f, 0.4f, 1, 1, 1, 1, 1, 1.5f, 1.5f, 1.5f, 1}},
        {6, 5, 0xFFC090C0, {0.4f, 0.4f, 0.4f, 1, 1, 1, 1, 1, 1.5f, 1.5f, 1.5f, 1}},
    };
    // Types outside 1 to 11 fall back to row 0.
    const PresetRow& row = kRows[type >= 1 && type <= 11 ? type : 0];
    return MakeEnvironmentPreset(row.far, row.near, row.fog, row.light);
}

SceneStage::EnvironmentPreset SceneStage::MakeEnvironmentPreset(float farCells, float nearCells, D3DCOLOR fogColour,
                                                                const float (&light)[12]) {
    const float cell = g_WorldGrid.cellSize[0];
    EnvironmentPreset preset;
    preset.fog.enable = 2;
    preset.fog.farValue = farCells * cell;
    preset.fog.nearValue = nearCells * cell;
    preset.fog.color = fogColour;
    std::copy(std::begin(light), std::end(light), preset.light);
    return preset;
}

void SceneStage::SetBloomThreshold(float value) {
    if (ShaderManager* shaders = Shaders())
        if (auto* bloom = dynamic_cast<Shader_Bloom*>(shaders->GetShader("Bloom"))) bloom->m_threshold = value;
}

SceneStage::EnvironmentPreset SceneStage::MixPresets(const EnvironmentPreset& from, const EnvironmentPreset& to,
                                                     float t) {
    // The end points are returned unchanged, so their colours are not rounded again.
    if (t <= 0.0f) return from;
    if (t >= 1.0f) return to;
    EnvironmentPreset mixed;
    // The fog mode cannot be mixed, so it switches at the halfway point.
    mixed.fog.enable = t < 0.5f ? from.fog.enable : to.fog.enable;
    mixed.fog.farValue = from.fog.farValue + t * (to.fog.farValue - from.fog.farValue);
    mixed.fog.nearValue = from.fog.nearValue + t * (to.fog.nearValue - from.fog.nearValue);
    D3DCOLOR colour = 0;
    // Each ARGB byte is mixed separately; for example 0x00 to 0xFF at t = 0.5 gives floor(127.5 +
    // 0.5) = 128 = 0x80.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const float a = ChannelOf(from.fog.color, shift);
        const float b = ChannelOf(to.fog.color, shift);
        colour |= static_cast<D3DCOLOR>(ColourByte(a + t * (b - a))) << shift;
    }
    mixed.fog.color = colour;
    for (int i = 0; i < 12; ++i) mixed.light[i] = from.light[i] + t * (to.light[i] - from.light[i]);
    return mixed;
}

void SceneStage::ApplyPreset(const EnvironmentPreset& preset) {
    // The fog and the render parameters are each skipped when their owner is missing.
    if (ShaderManager* shaders = Shaders()) shaders->SetFog(preset.fog);
    IResourceManager* resources = g_pEnvironment2 ? g_pEnvironment2->resourceManager : nullptr;
    if (RenderParameter* parameters = resources ? resources->GetRenderParameter() : nullptr) {
        const float* v = preset.light;
        parameters->m_ambient = D3DXVECTOR4(v[0], v[1], v[2], v[3]);
        parameters->m_diffuse = D3DXVECTOR4(v[4], v[5], v[6], v[7]);
        parameters->m_specular = D3DXVECTOR4(v[8], v[9], v[10], v[11]);
    }
}

void SceneStage::BlendEnvironmentPresets(int fromType, int toType, float t) {
    BlendPresets(&GetEnvironmentPreset, fromType, toType, t);
}

// The new phase's start branch cannot begin while a track is held, so the track is released here.
void SceneStage::SetMusicPhaseReleasing(int32_t phase) {
    m_musicPhase = phase;
    StopMusic();
}

// At either end only one preset is built; make may have side effects, such as the bloom threshold.
void SceneStage::BlendPresets(EnvironmentPreset (*make)(int), int kindA, int kindB, float t) {
    if (t <= 0.0f)
        ApplyPreset(make(kindA));
    else if (t >= 1.0f)
        ApplyPreset(make(kindB));
    else
        ApplyPreset(MixPresets(make(kindA), make(kindB), t));
}

// BlendAdditionalMaterial takes (to, from), while BlendEnvironmentPresets takes (from, to); t = 0
// is the from look in both.
void SceneStage::BlendStageLook(int toType, int fromType, float t) {
    GroundGenerator* ground = g_pEnvironment2 ? g_pEnvironment2->groundGenerator : nullptr;
    if (SkyDome* sky = ground ? ground->GetSkyDome() : nullptr) BlendAdditionalMaterial(sky, toType, fromType, t);
    BlendEnvironmentPresets(fromType, toType, t);
}

// ---------------------------------------------------------------------------
// Field, result panel and ground

bool SceneStage::ExplodeKind7Objects() {
    ObjectManager* objects = GetObjectManager();
    // Without an object manager there is nothing to clear; the call still reports true.
    if (!objects) return true;
    EffectGenerator* effects = g_pEnvironment2 ? g_pEnvironment2->effectGenerator : nullptr;
    // Collected first: each vanish takes its enemy out of the group.
    std::vector<Enemy*> members;
    ObjectManager::GroupIterator cursor;
    for (Object* o = objects->GetFirstInGroup(kEnemyGroup, &cursor); o; o = objects->GetNextInGroup(&cursor))
        if (auto* enemy = dynamic_cast<Enemy*>(o)) {
            // The reference keeps each enemy alive through Vanish until its Release below.
            enemy->AddRef();
            members.push_back(enemy);
        }
    for (Enemy* enemy : members) {
        if (effects) effects->CreateExplosion(enemy->GetWorldPosition(), kClearExplosionSize, 0);
        enemy->Vanish();
        enemy->Release();
    }
    return true;
}

// The change is taken before the ground offset is overwritten. For example, an old ground offset y
// of 50 and h = 20 give a new y of 70, so every piece moves up by 20.
void SceneStage::SetWorldOffset(float h) {
    Environment2* env = g_pEnvironment2;
    const D3DXVECTOR3 ground(0.0f, h + kGroundAboveSea, 0.0f);
    const D3DXVECTOR3 groundChange = ground - env->groundOffset;
    env->worldOffset = D3DXVECTOR3(0.0f, h, 0.0f);
    env->groundOffset = ground;
    GroundGenerator* generator = env->groundGenerator;
    if (!generator) return;
    Ground_PieceFactory* const pools[] = {generator->GetFlowerFactory(), generator->GetBuildingFactory(),
                                          generator->GetYamaFactory(), generator->GetBlockFactory(),
                                          generator->GetTreeFactory()};
    for (Ground_PieceFactory* pool : pools)
        if (pool) pool->ShiftAll(groundChange);
}

void SceneStage::EventFadeOut(EventSet* entry) {
    if (!m_eventEntered) {
        HideStageResult();
        // Starts a fade to white once, at rate 1 / duration, so a 5 s entry fades at 0.2 per
        // second; zero length uses rate 1.
        StartScreenFade(D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f), entry->duration > 0.0f ? 1.0f / entry->duration : 1.0f);
    }
    // The music falls in step with the entry: at half progress the volume is 0.5.
    SetMusicVolume(1.0f - m_eventProgress);
}

void SceneStage::EventFinish(EventSet*) {
    // Acts on the entry's first step only.
    if (m_eventEntered) return;
    SetMusicVolume(0.0f);
    if (!m_singleStage) return;
    // Only single-stage play ends the run here.
    if (SceneRequests* manager = GetGameSceneRegistry().gameManager.Get()) manager->ResetAndRequestEndAction();
}

void SceneStage::ShowStageResult() {
    HudManager* hud = GetGameSceneRegistry().hudManager.Get();
    if (!hud) return;
    hud->m_resultShown = 1;
    if (ResultSet* result = hud->GetResultSet()) result->Start();
}

void SceneStage::HideStageResult() {
    HudManager* hud = GetGameSceneRegistry().hudManager.Get();
    if (!hud) return;
    hud->m_resultShown = 0;
    if (ResultSet* result = hud->GetResultSet()) result->Hide();
}

bool SceneStage::IsStageResultFinished() const {
    HudManager* hud = GetGameSceneRegistry().hudManager.Get();
    ResultSet* result = hud ? hud->GetResultSet() : nullptr;
    // Reports finished when there is no HUD or no result set, so waiting scripts never block.
    return !result || result->IsFinished();
}

void SceneStage::StartScreenFade(const D3DXCOLOR& colour, float rate) {
    GraphicManager* dialogue = GetGameSceneRegistry().graphicManager.Get();
    // The fade runs on the dialogue manager's screen-effect window and does nothing when either is
    // missing.
    if (GraphicObject* fade = dialogue ? dialogue->GetWindow(GraphicManager::ScreenEffect) : nullptr)
        fade->StartFadeToColor(colour, rate);
}

void SceneStage::SetGroundMeshValue(Ground_BlockFactory* blocks, float value) {
    if (blocks) blocks->SetMeshValue(value);
}

void SceneStage::SetBlockShade(Ground_BlockFactory* blocks, float value) {
    if (blocks) blocks->SetPhase(value);
}

void SceneStage::SetTreeLook(Ground_TreeFactory* trees, int type, float value) {
    if (trees) trees->SetLook(type, value);
}
