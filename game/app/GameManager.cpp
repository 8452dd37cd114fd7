/*
 * Runs the game's flow between scenes: callers queue a callback through one of the Request
 * methods, and RunPendingRequests runs the queued callbacks. Each callback removes scenes by name
 * under the container, builds the next scene and starts it, passing the address of m_startParam.
 * The queue is guarded by a mutex but drained outside it, so a callback may queue further
 * requests, which run on a later drain. Scores and progress are split between this manager's
 * counters and the global Environment2: CommitStageScore moves a stage's score into the run table,
 * and UpdateProgress raises unlocked levels and saves the settings.
 */
#include "game/app/GameManager.h"

#include <cstring>

#include "engine/assets/devices/SoundManager.h"
#include "engine/assets/devices/SoundUnit.h"
#include "engine/assets/shaders/ShaderManager.h"
#include "engine/assets/shaders/Shader_Noise.h"
#include "engine/core/MessageLogManager.h"
#include "engine/core/SceneBase.h"
#include "game/frontend/Pause_SelectListTitle.h"
#include "game/frontend/SceneBonus.h"
#include "game/frontend/SceneCharacterSelect.h"
#include "game/frontend/SceneEnding.h"
#include "game/frontend/SceneOption.h"
#include "game/frontend/SceneScore.h"
#include "game/frontend/SceneStageSelect.h"
#include "game/frontend/SceneTitle.h"
#include "game/play/ScenePause.h"
#include "game/play/SceneStage1.h"
#include "game/play/SceneStage2.h"
#include "game/play/SceneStage3.h"
#include "game/play/SceneStage4.h"
#include "game/play/SceneStage5.h"
#include "game/play/SceneStage6.h"
#include "game/play/SceneStageEx.h"
#include "game/state/Environment2.h"
#include "platform/win32/win32.h"

using Quorvex::SceneBase;

namespace {

constexpr int kUpdatePriority = 500;
constexpr int kInitialContinues = 10;

// Stage number of the extra stage as CreateStageScene and StartStageEx use it; the level stored
// for that stage is 6, not 7.
constexpr int kStageEx = 7;
// Value of env->fighter for which an ending reached on the extra level also sets active_bramel.
constexpr int kFighterToska = 3;

void LogMissingScene(const wchar_t* what) {
    Quorvex::DebugPrint(L"GameManager: the %s scene is not built yet\r\n", what);
}

// Thrown texts end the program; they are logged first so the reason is kept.
[[noreturn]] void ThrowSceneFailure(const char* text) {
    Quorvex::FormatLogMessage(Quorvex::LogLevel::Error, "%s", text);
    throw text;
}

}  // namespace

// With no object manager the base gets no creation flags; m_pContainer may also be null, and the
// scene helpers then do nothing or answer -1.
GameManager::GameManager(Quorvex::IObjectManager* manager, SceneBase* container)
    : SceneRequests(manager, manager ? CreateRegister | CreateGroupBits : 0), m_pContainer(container) {}

// Cleared under the same lock that Push and RunPendingRequests take.
GameManager::~GameManager() {
    std::lock_guard<std::mutex> lock(m_requestMutex);
    m_requests.clear();
}

int GameManager::Initialize(int) {
    SetUpdatePriority(kUpdatePriority);
    // Publishes this manager in the global environment; until Initialize runs,
    // g_pEnvironment2->gameManager does not point here.
    g_pEnvironment2->gameManager = this;
    return 0;
}

// playTime grows by each step's time, and none of the resets in this file clear it.
void GameManager::Update(float timeStep) { playTime += timeStep; }

// The queue is swapped out under the lock and run after the lock is released. A callback that
// queues another request (Continue queues a stage start, a failed stage start queues
// FinishToTitle) can then take the lock again without deadlocking, and its request waits for the
// next call instead of running in this one.
void GameManager::RunPendingRequests() {
    std::vector<Request> running;
    {
        std::lock_guard<std::mutex> lock(m_requestMutex);
        if (m_requests.empty()) return;
        running.swap(m_requests);
    }
    // Callbacks run in the order they were pushed, each with a null argument.
    for (Request& request : running) request(nullptr);
}

// Answers the first child of container that is not finished and whose name compares equal to name;
// a null container, a null name or no match gives null.
SceneBase* GameManager::FindScene(SceneBase* container, const char* name) {
    if (!container || !name) return nullptr;
    for (SceneBase* child : container->GetChildren())
        if (!child->IsFinished() && child->GetName() == name) return child;
    return nullptr;
}

// The lambda keeps this and the member pointer, so the manager must outlive every queued request;
// the destructor drops whatever is still queued.
void GameManager::Push(void (GameManager::*callback)(void*)) {
    std::lock_guard<std::mutex> lock(m_requestMutex);
    m_requests.emplace_back([this, callback](void* argument) { (this->*callback)(argument); });
}

// ---------------------------------------------------------------------------
// Request pushers

void GameManager::RequestNewGame() { Push(&GameManager::StartNewGame); }
void GameManager::RequestStage1() { Push(&GameManager::StartStage1); }
void GameManager::RequestStage2() { Push(&GameManager::StartStage2); }
void GameManager::RequestStage3() { Push(&GameManager::StartStage3); }
void GameManager::RequestStage4() { Push(&GameManager::StartStage4); }
void GameManager::RequestStage5() { Push(&GameManager::StartStage5); }
void GameManager::RequestStage6() { Push(&GameManager::StartStage6); }
void GameManager::RequestStageEx() { Push(&GameManager::StartStageEx); }
void GameManager::RequestEnding() { Push(&GameManager::StartEnding); }
void GameManager::RequestBonus() { Push(&GameManager::StartBonus); }
void GameManager::RequestEndAction() { Push(&GameManager::EndAction); }
void GameManager::RequestDeadEnd() { Push(&GameManager::OnDeadEnd); }
void GameManager::RequestContinue() { Push(&GameManager::Continue); }
void GameManager::RequestTitle() { Push(&GameManager::ToTitle); }
void GameManager::RequestStageSelect() { Push(&GameManager::OpenStageSelect); }
void GameManager::RequestOption() { Push(&GameManager::OpenOption); }
void GameManager::RequestScore() { Push(&GameManager::OpenScoreView); }
void GameManager::RequestQuit() { Push(&GameManager::Quit); }
void GameManager::RequestTitleMenu() { Push(&GameManager::ShowTitleMenu); }
void GameManager::RequestFinishToTitleMenu() { Push(&GameManager::FinishToTitleMenu); }
void GameManager::RequestFinishToTitle() { Push(&GameManager::FinishToTitle); }

// CheckHighScore commits the current stage's score now. EndAction commits again when its request
// runs, which adds nothing if no score changed in between, because each commit zeroes stageScore
// and stageBonus.
void GameManager::ResetAndRequestEndAction() {
    CheckHighScore(nullptr);
    RequestEndAction();
}

// ---------------------------------------------------------------------------
// Progress and scores

void GameManager::UpdateProgress() {
    enemiesAppeared = 0;
    enemiesShotDown = 0;
    stageBonus = 0;
    scoreMultiplier = 0.0f;
    scoreGauge = 0.0f;
    Environment2* env = g_pEnvironment2;
    // Only difficulties 1 to 4 unlock anything. For example, difficulty 2 at level 3 with
    // activeStage[1] at 2 raises it to 3, while a level at or below the stored one leaves it
    // unchanged.
    if (env->difficulty >= 1 && env->difficulty <= 4) {
        int32_t& unlocked = env->activeStage[env->difficulty - 1];
        if (env->level > unlocked) unlocked = env->level;
    }
    CommitStageScore();
    // The save comes after the raise and the commit, so it sees both.
    env->SaveSettings();
}

void GameManager::GrantEndingUnlocks() {
    Environment2* env = g_pEnvironment2;
    constexpr int kExtraLevel = Pause_SelectListTitle::kExtraLevel;
    if (env->difficulty >= 1 && env->difficulty <= 4) {
        // Read before activeStage is raised below, so the notice depends on the state the run
        // began with.
        const bool offeredBefore = Pause_SelectListTitle::IsExtraUnlocked();
        int32_t& unlocked = env->activeStage[env->difficulty - 1];
        if (unlocked < kExtraLevel) unlocked = kExtraLevel;
        if (!offeredBefore) env->bonusFlags[SceneEnding::kNoticeExtraStage] = 1;
    }
    // Only an ending reached on the extra level unlocks the characters below; toska's notice is
    // set only when active_toska first changes.
    if (env->level != kExtraLevel) return;
    if (!env->active_toska) {
        env->active_toska = 1;
        env->bonusFlags[SceneEnding::kNoticeToska] = 1;
    }
    if (env->fighter == kFighterToska) env->active_bramel = 1;
}

namespace {

// Whether the run's choices name a table slot (they are set by scenes; a
// value outside the tables must not be used as an index).
bool IsRunSlot(const Environment2& env, bool withLevel) {
    return env.fighter >= 0 && env.fighter < Environment2::kFighterSlots && env.difficulty >= 0 &&
           env.difficulty < Environment2::kDifficultySlots &&
           (!withLevel || (env.level >= 0 && env.level < Environment2::kLevelSlots));
}

}  // namespace

// Adds the bonus to both the stage and total scores, then adds the stage's score to the run slot
// for fighter, difficulty and level. For example, stageScore 1000 with stageBonus 200 adds 1200 to
// the slot and 200 to totalScore. An out-of-range choice skips the slot, but the counters are
// zeroed either way.
void GameManager::CommitStageScore() {
    Environment2* env = g_pEnvironment2;
    stageScore += stageBonus;
    totalScore += stageBonus;
    if (IsRunSlot(*env, true)) env->runScore[env->fighter][env->difficulty][env->level] += stageScore;
    stageScore = 0;
    enemiesAppeared = 0;
    enemiesShotDown = 0;
    stageBonus = 0;
}

// out, when given, needs kLevelSlots entries and is filled with -1 even when the choices are out
// of range. The answer is how many levels beat at least one ranking entry.
int GameManager::CheckHighScore(int* out) {
    CommitStageScore();
    Environment2* env = g_pEnvironment2;
    const bool valid = IsRunSlot(*env, false);
    int marked = 0;
    for (int level = 0; level < kLevelSlots; ++level) {
        if (out) out[level] = -1;
        if (!valid) continue;
        const int64_t run = env->runScore[env->fighter][env->difficulty][level];
        const int64_t* ranking = env->rankingScore[env->fighter][env->difficulty][level];
        bool beaten = false;
        // Ranks are walked from last to first, and every entry below the run overwrites
        // out[level], so the final value is the smallest such index. With ranking {500, 300, 100}
        // and a run of 350, out becomes 2 and then 1.
        for (int rank = Environment2::kRankCount - 1; rank >= 0; --rank) {
            if (ranking[rank] < run) {
                if (out) out[level] = rank;
                beaten = true;
            }
        }
        if (beaten) ++marked;
    }
    return marked;
}

// ---------------------------------------------------------------------------
// Scene helpers

void GameManager::RemoveScenes(const char* name, void (GameManager::*afterEach)()) {
    if (!m_pContainer) return;
    // Finished scenes too: removing one at once also drops it from its
    // parent's removal queue.
    for (;;) {
        SceneBase* found = nullptr;
        for (SceneBase* child : m_pContainer->GetChildren())
            if (child->GetName() == name) {
                found = child;
                break;
            }
        if (!found) return;
        m_pContainer->SubScene(found);
        // afterEach runs once per removed scene; for example, Continue passes ReleaseStageObjects
        // so each removed action scene is followed by clearing the environment's stage objects.
        if (afterEach) (this->*afterEach)();
    }
}

void GameManager::StopSounds() {
    if (m_pContainer && m_pContainer->GetSoundManager()) m_pContainer->GetSoundManager()->StopAll();
}

void GameManager::ClearScores() {
    stageScore = 0;
    totalScore = 0;
    // Zeroes the run score of every fighter, difficulty and level.
    std::memset(g_pEnvironment2->runScore, 0, sizeof(g_pEnvironment2->runScore));
}

void GameManager::ResetRun() {
    ClearScores();
    g_pEnvironment2->continueCount = 0;
}

// Answers -1 without starting anything when the scene or the container is null; otherwise answers
// the container's StartScene result, which callers treat as a failure when negative.
int GameManager::StartChild(SceneBase* scene, void* param) {
    if (!scene || !m_pContainer) return -1;
    return m_pContainer->StartScene(scene, nullptr, param);
}

void GameManager::ReleaseGroundGenerator() { g_pEnvironment2->SetGroundGenerator(nullptr); }

void GameManager::ReleaseStageObjects() {
    Environment2* env = g_pEnvironment2;
    env->SetGroundGenerator(nullptr);
    env->SetViewObject(nullptr);
    env->SetLightObject(nullptr);
    env->SetPlayer(nullptr);
    env->followedObject = nullptr;
}

void GameManager::LeaveFrontEnd() {
    RemoveScenes("charaselect", &GameManager::ReleaseGroundGenerator);
    RemoveScenes("title", &GameManager::ReleaseGroundGenerator);
    Environment2* env = g_pEnvironment2;
    // The stand-in the front end's centre followed leaves with it; a stage set
    // up before its removal is done would otherwise follow it and not the
    // machine.
    env->followedObject = nullptr;
    env->bossTimeLimit = 0.0f;
    env->currentBoss = nullptr;
    // The container's shader manager is preferred, and the environment's is used only without a
    // container; a missing manager or Noise shader leaves the strength unchanged.
    Quorvex::ShaderManager* shaders = m_pContainer ? m_pContainer->GetShaderManager() : env->shaderManager;
    if (shaders)
        if (auto* noise = dynamic_cast<Quorvex::Shader_Noise*>(shaders->GetShader("Noise"))) noise->SetStrength(0.0f);
}

// ---------------------------------------------------------------------------
// Scene makers. Scenes that are not part of the build yet log and give null.

SceneBase* GameManager::CreateTitleScene() { return new SceneTitle(); }

SceneBase* GameManager::CreateCharacterSelectScene() { return new SceneCharacterSelect(); }

// Stages 1 to 6 and kStageEx map to their scenes; any other number logs and gives null, which
// StartStage takes as nothing to start.
SceneBase* GameManager::CreateStageScene(int stage) {
    switch (stage) {
    case 1: return new SceneStage1();
    case 2: return new SceneStage2();
    case 3: return new SceneStage3();
    case 4: return new SceneStage4();
    case 5: return new SceneStage5();
    case 6: return new SceneStage6();
    case kStageEx: return new SceneStageEx();
    default: LogMissingScene(L"unknown stage"); return nullptr;
    }
}

SceneBase* GameManager::CreateEndingScene() { return new SceneEnding(); }

SceneBase* GameManager::CreateBonusScene() { return new SceneBonus(); }

SceneBase* GameManager::CreateStageSelectScene() { return new SceneStageSelect(); }

SceneBase* GameManager::CreateOptionScene() { return new SceneOption(); }

SceneBase* GameManager::CreateScoreScene() { return new SceneScore(); }

// ---------------------------------------------------------------------------
// Callbacks

void GameManager::StartNewGame(void*) {
    // UpdateProgress commits and saves before ResetRun clears the scores and the continue count.
    RemoveScenes("title");
    UpdateProgress();
    ResetRun();
    OpenCharaSelect(nullptr);
}

void GameManager::OpenCharaSelect(void*) {
    // m_startParam is a member, so the address handed to the scene stays valid after this callback
    // returns.
    m_startParam = {this, 0};
    StartChild(CreateCharacterSelectScene(), &m_startParam);
}

// The last value is the level stored in the environment, not the stage number: stages 2 and 3
// share level 2 and the extra stage is level 6, which Continue relies on to map a level back to a
// stage.
void GameManager::StartStage1(void*) { StartStage(1, 1.0f, 1); }
void GameManager::StartStage2(void*) { StartStage(2, 1.15f, 2); }
void GameManager::StartStage3(void*) { StartStage(3, 1.15f, 2); }
void GameManager::StartStage4(void*) { StartStage(4, 1.25f, 3); }
void GameManager::StartStage5(void*) { StartStage(5, 1.35f, 4); }
void GameManager::StartStage6(void*) { StartStage(6, 1.5f, 5); }
void GameManager::StartStageEx(void*) { StartStage(kStageEx, 1.0f, 6); }

void GameManager::StartStage(int stage, float damageFactor, int level) {
    LeaveFrontEnd();
    Environment2* env = g_pEnvironment2;
    env->damageFactor = damageFactor;
    env->level = level;
    UpdateProgress();

    // Only an unfinished action scene counts as running; one already replaced by a stage change is
    // ignored here.
    SceneBase* running = FindScene(m_pContainer, "action");
    SceneBase* next = CreateStageScene(stage);
    if (!next) return;
    // A stage that cannot be built (a file it reads again is gone) ends the
    // play with its line, back at the title, rather than leaving the game on
    // without a stage to fly in.
    auto cannotStart = [this] {
        Quorvex::ReportFailure("", "the stage cannot be started; back to the title (MsgLog.txt has its error)");
        // The request runs on a later drain, after this callback has returned.
        RequestFinishToTitle();
    };
    m_startParam = {this, env->singleStage};
    if (!running) {
        if (StartChild(next, &m_startParam) < 0) cannotStart();
        return;
    }
    // The extra reference keeps next alive through the hand-over; it is dropped both on the
    // failure path and after the old scene is finished.
    next->AddRef();
    if (running->StartSiblingScene(next, &m_startParam) < 0) {
        next->Release();
        cannotStart();
        return;
    }
    // The running stage passes its child scenes and original pointer to the new stage before it is
    // marked finished and queued for removal by its parent.
    running->TransferChildScene(next);
    running->TransferOriginalPointer(next);
    running->SetFinished(true);
    if (SceneBase* parent = running->GetParent()) parent->RequestSubScene(running);
    next->Release();
}

void GameManager::StartEnding(void*) {
    // Unlocked before the save, so the settings file keeps them.
    GrantEndingUnlocks();
    UpdateProgress();
    RemoveScenes("action");
    StopSounds();
    SceneBase* scene = CreateEndingScene();
    // A null scene is skipped quietly; only a scene the container refuses throws, after the text
    // is logged.
    if (scene && StartChild(scene, nullptr) < 0) ThrowSceneFailure("エンディングシーンの作成に失敗");
}

void GameManager::StartBonus(void*) {
    RemoveScenes("ending");
    StopSounds();
    SceneBase* scene = CreateBonusScene();
    if (scene && StartChild(scene, nullptr) < 0) ThrowSceneFailure("ボーナスシーンの作成に失敗");
}

void GameManager::EndAction(void*) {
    RemoveScenes("action");
    StopSounds();
    const int beaten = CheckHighScore(nullptr);
    // 2 when at least one level's run beat a ranking entry, otherwise 1, the same value
    // OpenScoreView passes.
    m_startParam = {this, beaten > 0 ? 2 : 1};
    StartChild(CreateScoreScene(), &m_startParam);
}

void GameManager::OnDeadEnd(void*) {
    // continuesLeft is lowered first, even when no sound can be played afterwards.
    --continuesLeft;
    Environment2* env = g_pEnvironment2;
    // The continue menu on the pause scene the running stage created.
    if (env->actionScene && env->pauseScene) env->pauseScene->SetMode(2, false);
    // The container's sound manager is preferred, with the environment's as the fallback; with
    // neither, nothing is played.
    Quorvex::SoundManager* sounds = m_pContainer ? m_pContainer->GetSoundManager() : env->soundManager;
    if (!sounds) return;
    // Play refuses a start within the sound's re-trigger interval and
    // otherwise stores the start time.
    if (Quorvex::SoundUnit* sound = sounds->FindSound(L"deadend")) sound->Play(Quorvex::SoundUnit::PLAY_REWIND);
}

void GameManager::Continue(void*) {
    LeaveFrontEnd();
    // Every stage scene, also one already finished by a stage change.
    RemoveScenes("action", &GameManager::ReleaseStageObjects);
    Environment2* env = g_pEnvironment2;
    // The continue count rises and every score is cleared, so the restarted stage counts from
    // zero.
    ++env->continueCount;
    ClearScores();
    // The stage is chosen from the level, so a continue during stage 3, which is level 2, restarts
    // at stage 2; level 3 restarts stage 4. Any other level, 0 included, goes to the title. The
    // start is queued and runs on a later drain.
    switch (env->level) {
    case 1: RequestStage1(); break;
    case 2: RequestStage2(); break;
    case 3: RequestStage4(); break;
    case 4: RequestStage5(); break;
    case 5: RequestStage6(); break;
    case 6: RequestStageEx(); break;
    default: RequestTitle(); break;
    }
}

// Every action, ending and bonus scene is removed before the title is started; a title the
// container refuses throws after logging.
void GameManager::ToTitle() {
    RemoveScenes("action");
    RemoveScenes("ending");
    RemoveScenes("bonus");
    StopSounds();
    SceneBase* scene = CreateTitleScene();
    if (scene && StartChild(scene, nullptr) < 0) ThrowSceneFailure("タイトルシーンの作成に失敗");
}

void GameManager::OpenStageSelect(void*) {
    m_startParam = {this, 0};
    StartChild(CreateStageSelectScene(), &m_startParam);
}

void GameManager::OpenOption(void*) {
    m_startParam = {this, 0};
    StartChild(CreateOptionScene(), &m_startParam);
}

void GameManager::OpenScoreView(void*) {
    m_startParam = {this, 1};
    StartChild(CreateScoreScene(), &m_startParam);
}

// Posts WM_QUIT with exit code 0 to the calling thread's message queue.
void GameManager::Quit(void*) { PostQuitMessage(0); }

void GameManager::ShowTitleMenu(void*) {
    // The cast gives null for a scene named title that is not a SceneTitle, and then nothing
    // changes.
    auto* title = dynamic_cast<SceneTitle*>(FindScene(m_pContainer, "title"));
    if (title && title->GetMenu()) title->GetMenu()->SetFired(false);
}

void GameManager::FinishToTitleMenu(void*) {
    UpdateProgress();
    ResetRun();
    // UpdateProgress saved before ResetRun; this second save comes after the reset.
    g_pEnvironment2->SaveSettings();
    ShowTitleMenu(nullptr);
}

void GameManager::FinishToTitle(void*) {
    UpdateProgress();
    ResetRun();
    g_pEnvironment2->SaveSettings();
    // A running title scene is reused by clearing its menu's fired flag; only without one is a new
    // title built.
    if (FindScene(m_pContainer, "title"))
        ShowTitleMenu(nullptr);
    else
        ToTitle();
}
