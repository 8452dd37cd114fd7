/*
 * Drives the stage-select panel, where the player picks a difficulty, a level, a fighter and then
 * Start or Close, one row at a time. OnInitialize registers the cells, builds the sprite set and
 * sets the starting selection. OnUpdate then moves the row and calls SetDifficulty, SetLevel or
 * SetFighter, which keep the highlight sprite in step with the m_ fields. Start hands the choice
 * to StartRun, which writes it into the game state and requests the stage. The scene puts itself
 * in g_pEnvironment2->stageSelectScene for as long as it lives.
 */
#include "game/frontend/SceneStageSelect.h"

#include <algorithm>

#include "engine/assets/RenderObjectSpr2D.h"
#include "engine/assets/ResourceManager.h"
#include "engine/assets/devices/InputManager.h"
#include "game/state/Environment2.h"
#include "game/state/InputCommands.h"
#include "game/state/SceneRequests.h"
#include "platform/dinput/dinput.h"

using namespace Quorvex;

namespace {

constexpr const char* kSelectStageName = "Spr2DSelectStage";
constexpr float kSelectOriginDx = 192.0f;
constexpr float kSelectOriginDy = -256.0f;

// Command, key and a row value per entry; kPanelEnter has two entries, so either of its keys
// triggers it.
constexpr PanelScene::Binding kSelectBindings[] = {
    {Cmd::kPanelUp, DIK_W, 1},    {Cmd::kPanelDown, DIK_S, 3},     {Cmd::kPanelLeft, DIK_A, 0},
    {Cmd::kPanelRight, DIK_D, 2}, {Cmd::kPanelEnter, DIK_LEFT, 4}, {Cmd::kPanelEnter, DIK_RETURN, -1},
};

}  // namespace

SceneStageSelect::SprSet::SprSet(ObjectManager* objects, IResourceManager* resources)
    : PanelSprSet(objects, resources, kSelectStageName) {}

// The sprite arrays are indexed from 1 (difficulty[1..], level[1..], fighter[1..]), matching the
// m_ values the scene stores.
void SceneStageSelect::SprSet::Build() {
    // Raises the panel's draw priority a little above the value AddPicture gave it.
    if (RenderObjectSpr2D* panel = AddPicture("stgselpanel", -48, -64))
        panel->SetDrawPriority(panel->GetDrawPriority() + 0.1f);
    rowLabel[kRowDifficulty] = AddSprite("stgseldif", 0, 0, false);
    AddSprite("stgspace", 64, 32, false);
    static const char* const kDifficulties[kDifficultyCount] = {"stgeasy", "stgnormal", "stghard", "stgveryhard"};
    static const float kDifficultyX[kDifficultyCount] = {64, 194, 384, 514};
    for (int d = 0; d < kDifficultyCount; ++d)
        difficulty[d + 1] = AddSprite(kDifficulties[d], kDifficultyX[d], 32, true);
    rowLabel[kRowLevel] = AddSprite("stgselstg", 0, 80, false);
    AddSprite("stgstg", 64, 112, false);
    AddSprite("stgss1", 464, 112, false);
    for (int n = 1; n <= kMaxSelectableLevel; ++n) {
        const std::string id = "stg" + std::to_string(n);
        level[n] = AddSprite(id.c_str(), 96.0f + 48.0f * (n - 1), 144, true);
    }
    rowLabel[kRowFighter] = AddSprite("stgselfighter", 0, 220, false);
    static const char* const kFighters[kFighterCount] = {"stgvelrin_a", "stgvelrin_b", "stgtoska", "stgbramel"};
    static const float kFighterX[kFighterCount] = {64, 264, 464, 614};
    // A locked fighter gets no fighter[] sprite; Reserve is called for its slot at the same
    // position instead.
    for (int f = 1; f <= kFighterCount; ++f) {
        if (IsFighterUnlocked(f))
            fighter[f] = AddSprite(kFighters[f - 1], kFighterX[f - 1], 252, true);
        else
            Reserve(kFighters[f - 1], kFighterX[f - 1], 252);
    }
    rowLabel[kRowStart] = AddSprite("stgstart", 64, 300, true);
    rowLabel[kRowClose] = AddSprite("stgclose", 64, 360, true);
    // Offsets every sprite added above by the panel's origin.
    Place(kSelectOriginDx, kSelectOriginDy);
}

SceneStageSelect::SceneStageSelect() : PanelScene("stageselect") {}

// The sprites are dropped first; the global pointer is cleared only if it still names this scene.
SceneStageSelect::~SceneStageSelect() {
    m_pSprites.reset();
    if (g_pEnvironment2 && g_pEnvironment2->stageSelectScene == this) g_pEnvironment2->stageSelectScene = nullptr;
}

// Returns 1 without a game state or for a difficulty outside 1..kDifficultyCount. Otherwise it
// returns activeStage for that difficulty (0-based) clamped to 1..kMaxSelectableLevel. For
// example, a stored 0 gives 1.
int SceneStageSelect::MaxLevelOf(int difficulty) {
    if (!g_pEnvironment2 || difficulty < 1 || difficulty > kDifficultyCount) return 1;
    return std::clamp(static_cast<int>(g_pEnvironment2->activeStage[difficulty - 1]), 1, kMaxSelectableLevel);
}

bool SceneStageSelect::IsFighterUnlocked(int fighter) {
    // Without a game state only the first fighter counts as unlocked.
    if (!g_pEnvironment2) return fighter == 1;
    switch (fighter) {
    case 1: return g_pEnvironment2->active_velrin_a != 0;
    case 2: return g_pEnvironment2->active_velrin_b != 0;
    case 3: return g_pEnvironment2->active_toska != 0;
    case 4: return g_pEnvironment2->active_bramel != 0;
    default: return false;
    }
}

// Makes at most kFighterCount steps in `direction`, with Wrap keeping the value in
// 1..kFighterCount. It returns the first unlocked fighter it reaches. If none is unlocked, it
// returns 1 even though 1 is locked.
int SceneStageSelect::StepFighter(int fighter, int direction) {
    for (int i = 0; i < kFighterCount; ++i) {
        fighter = Wrap(fighter + direction, 1, kFighterCount);
        if (IsFighterUnlocked(fighter)) return fighter;
    }
    return 1;
}

// An out-of-range level is refused before any state is written. A null manager still gets the
// state written and counts as success.
bool SceneStageSelect::StartRun(SceneRequests* manager, int difficulty, int level, int fighter) {
    if (level < 1 || level > kMaxSelectableLevel) return false;
    if (g_pEnvironment2) {
        g_pEnvironment2->damageFactor = 1.0f;
        g_pEnvironment2->bossTimeLimit = -1.0f;
        g_pEnvironment2->singleStage = 1;
        g_pEnvironment2->difficulty = difficulty;
        g_pEnvironment2->level = level;
        g_pEnvironment2->fighter = fighter;
    }
    if (!manager) return true;
    // Level to request: 1 and 2 go to RequestStage1 and RequestStage2, 3 to RequestStage4, 4 to
    // RequestStage5, and every higher level to RequestStage6.
    switch (level) {
    case 1: manager->RequestStage1(); break;
    case 2: manager->RequestStage2(); break;
    case 3: manager->RequestStage4(); break;
    case 4: manager->RequestStage5(); break;
    default: manager->RequestStage6(); break;
    }
    return true;
}

int SceneStageSelect::OnInitialize(void* param) {
    if (StartPanel(param, kSelectStageName) < 0) return -1;
    // The cells must exist before Build, since Build's sprite and picture ids name them.
    RegisterCells(GetObjectManager());
    m_pSprites = std::make_unique<SprSet>(GetObjectManager(), GetResourceManager());
    m_pSprites->Build();

    m_row = kRowDifficulty;
    PanelSprSet::MoveHighlight(nullptr, m_pSprites->rowLabel[m_row]);
    // Difficulty starts at 2. The highlight is moved from difficulty[1] to difficulty[2] directly,
    // without SetDifficulty.
    m_difficulty = 2;
    PanelSprSet::MoveHighlight(m_pSprites->difficulty[1], m_pSprites->difficulty[2]);
    m_level = 1;
    PanelSprSet::MoveHighlight(nullptr, m_pSprites->level[1]);
    // Falls back to the next unlocked fighter after 1.
    m_fighter = IsFighterUnlocked(1) ? 1 : StepFighter(1, 1);
    PanelSprSet::MoveHighlight(nullptr, m_pSprites->fighter[m_fighter]);
    BindCommands(kSelectBindings);
    // m_maxLevel is set only after m_difficulty is settled; it bounds the level row in OnUpdate.
    m_maxLevel = MaxLevelOf(m_difficulty);
    if (g_pEnvironment2) g_pEnvironment2->stageSelectScene = this;
    return 0;
}

void SceneStageSelect::RegisterCells(ObjectManager* objects) {
    if (!objects) return;
    RegisterPanelPicture(objects, "stgselpanel", "matStgSelPanel", 0, 0, 512, 512, 1.0f, 1.0f);
    RegisterSelectCells(objects, "stg");
}

// Any change of difficulty ends at level 1. That keeps m_level within the new m_maxLevel, which is
// never below 1.
void SceneStageSelect::SetDifficulty(int difficulty) {
    if (difficulty == m_difficulty) return;
    if (m_pSprites)
        PanelSprSet::MoveHighlight(m_pSprites->difficulty[m_difficulty], m_pSprites->difficulty[difficulty]);
    m_difficulty = difficulty;
    m_maxLevel = MaxLevelOf(difficulty);
    // Back to level 1 one step at a time, the highlight following.
    while (m_level > 1) SetLevel(m_level - 1);
}

void SceneStageSelect::SetLevel(int level) {
    if (level == m_level) return;
    // Gives null for a level outside 1..kMaxSelectableLevel or when there are no sprites, so
    // MoveHighlight is never handed an out-of-range slot.
    auto sprite = [this](int n) {
        return m_pSprites && n >= 1 && n <= kMaxSelectableLevel ? m_pSprites->level[n] : nullptr;
    };
    PanelSprSet::MoveHighlight(sprite(m_level), sprite(level));
    m_level = level;
}

void SceneStageSelect::SetFighter(int fighter) {
    if (fighter == m_fighter) return;
    if (m_pSprites) PanelSprSet::MoveHighlight(m_pSprites->fighter[m_fighter], m_pSprites->fighter[fighter]);
    m_fighter = fighter;
}

void SceneStageSelect::OnUpdate(float) {
    InputManager* input = GetInputManager();
    if (!input || IsFinished()) return;
    // The row changes before the left/right test, so a frame that changes row applies left or
    // right to the new row.
    m_row = StepRowByInput(m_row, kRowCount, m_pSprites ? m_pSprites->rowLabel : nullptr);
    const bool left = input->IsCommandPressed(Cmd::kPanelLeft);
    const bool right = input->IsCommandPressed(Cmd::kPanelRight);
    switch (m_row) {
    case kRowDifficulty: {
        // With left and right held together both steps apply: d−1 then d+1 gives back d, and
        // SetDifficulty does nothing.
        int d = m_difficulty;
        if (left) d = Wrap(d - 1, 1, kDifficultyCount);
        if (right) d = Wrap(d + 1, 1, kDifficultyCount);
        SetDifficulty(d);
        break;
    }
    case kRowLevel: {
        int n = m_level;
        // Levels wrap within 1..m_maxLevel. With m_maxLevel 1, Wrap keeps n at 1.
        if (left) n = Wrap(n - 1, 1, m_maxLevel);
        if (right) n = Wrap(n + 1, 1, m_maxLevel);
        SetLevel(n);
        break;
    }
    case kRowFighter: {
        int f = m_fighter;
        if (left) f = StepFighter(f, -1);
        if (right) f = StepFighter(f, 1);
        SetFighter(f);
        break;
    }
    case kRowStart:
        // The scene finishes only when StartRun accepts the level.
        if (input->IsCommandPressed(Cmd::kPanelEnter) && StartRun(m_pGameManager, m_difficulty, m_level, m_fighter))
            Finish();
        break;
    case kRowClose:
        if (input->IsCommandPressed(Cmd::kPanelEnter)) {
            if (m_pGameManager) m_pGameManager->RequestTitleMenu();
            Finish();
        }
        break;
    default: break;
    }
}
