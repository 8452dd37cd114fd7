/*
 * Runs the ranking panel in one of two modes. In view mode a SprSetTotal lets the player pick
 * difficulty, level and fighter and shows that table's ranks from g_pEnvironment2. In entry mode a
 * SprSetInput shows a glyph grid where the player spells a name and confirms it on the OK item.
 * The start parameter picks the first mode. Committing an entry inserts the run's scores into the
 * tables, saves, and rebuilds the scene in view mode. Closing returns to the title when the scene
 * began with an entry, otherwise to the title menu. Glyphs are coded as row * 100 + column of the
 * grid throughout.
 */
#include "game/frontend/SceneScore.h"

#include <algorithm>

#include "engine/assets/RenderObjectSpr2D.h"
#include "engine/assets/ResourceManager.h"
#include "engine/assets/devices/InputManager.h"
#include "engine/core/Utility.h"
#include "game/frontend/SceneStageSelect.h"
#include "game/state/Environment2.h"
#include "game/state/InputCommands.h"
#include "game/state/SceneRequests.h"
#include "platform/dinput/dinput.h"

using namespace Quorvex;

namespace {

// Both sprite sets use this stage, and PlaceAtOrigin moves both to the same origin.
constexpr const char* kScoreStageName = "Spr2DScore";
constexpr float kScoreOriginDx = 156.0f;
constexpr float kScoreOriginDy = -256.0f;
// The fighters' row stands clear below the stage picture (182 + 128).
constexpr float kFighterY = 314.0f;

// Each command has two keys, with the pad input written only next to the first.
constexpr PanelScene::Binding kScoreBindings[] = {
    {Cmd::kPanelUp, DIK_W, 1},         {Cmd::kPanelDown, DIK_S, 3},         {Cmd::kPanelLeft, DIK_A, 0},
    {Cmd::kPanelRight, DIK_D, 2},      {Cmd::kPanelEnter, DIK_LEFT, 4},     {Cmd::kPanelEnter, DIK_RETURN, -1},
    {Cmd::kPanelCancel, DIK_RIGHT, 5}, {Cmd::kPanelCancel, DIK_RSHIFT, -1},
};

// Array index of a choice that the game state or the cursor holds: kept
// inside the tables.
int Slot(int value, int slots) { return std::clamp(value, 0, slots - 1); }

}  // namespace

// ---- panels

SceneScore::SprSet::SprSet(ObjectManager* objects, IResourceManager* resources)
    : PanelSprSet(objects, resources, kScoreStageName) {}

void SceneScore::SprSet::PlaceAtOrigin() { Place(kScoreOriginDx, kScoreOriginDy); }

// The difficulty, level and fighter arrays are filled from index 1, matching the 1-based values
// the scene keeps in m_difficulty, m_level and m_fighter.
void SceneScore::SprSetTotal::Build() {
    if (RenderObjectSpr2D* panel = AddPicture("scr_selpanel", -560, -64))
        panel->SetDrawPriority(panel->GetDrawPriority() + 0.1f);
    rowLabel[kRowDifficulty] = AddSprite("scr_seldif", 350, 50, false);
    static const char* const kDifficulties[kDifficultyCount] = {"scr_easy", "scr_normal", "scr_hard", "scr_veryhard"};
    static const float kDifficultyX[kDifficultyCount] = {414, 544, 734, 864};
    for (int d = 0; d < kDifficultyCount; ++d)
        difficulty[d + 1] = AddSprite(kDifficulties[d], kDifficultyX[d], 82, true);
    rowLabel[kRowLevel] = AddSprite("scr_selstg", 350, 150, false);
    AddSprite("scr_stg", 414, 182, false);
    AddSprite("scr_ss1", 814, 182, false);
    // Levels 1 to 5 sit 48 pixels apart from x 446; the extra level takes the next place at 686.
    for (int n = 1; n <= 5; ++n)
        level[n] = AddSprite(("scr_" + std::to_string(n)).c_str(), 446.0f + 48.0f * (n - 1), 214, true);
    bool extra = false;
    // The extra level gets a sprite only when some difficulty reaches beyond level 5; otherwise
    // its place is only reserved.
    for (int d = 1; d <= kDifficultyCount; ++d) extra = extra || MaxLevelOf(d) > 5;
    if (extra)
        level[6] = AddSprite("scr_ex", 686, 214, true);
    else
        Reserve("scr_ex", 686, 214);
    rowLabel[kRowFighter] = AddSprite("scr_selfighter", 350, 270, false);
    static const char* const kFighters[kFighterCount] = {"scr_velrin_a", "scr_velrin_b", "scr_toska", "scr_bramel"};
    static const float kFighterX[kFighterCount] = {414, 614, 814, 964};
    for (int f = 1; f <= kFighterCount; ++f) {
        // A locked fighter's place is only reserved, so fighter[f] gets no sprite from this loop.
        if (SceneStageSelect::IsFighterUnlocked(f))
            fighter[f] = AddSprite(kFighters[f - 1], kFighterX[f - 1], kFighterY, true);
        else
            Reserve(kFighters[f - 1], kFighterX[f - 1], kFighterY);
    }
    rowLabel[kRowClose] = AddSprite("scr_close", 414, 390, true);
    // Each rank row is 34 pixels below the last: name glyphs 45 pixels apart from x -472, score
    // digits 24 apart from -82. Their placeholder ids are replaced by SetRankRow.
    for (int i = 0; i < kRankCount; ++i) {
        for (int j = 0; j < kNameLength; ++j)
            nameGlyph[i][j] = AddSprite("scr_ch 0 0", 45.0f * j - 472.0f, 34.0f * i, false);
        for (int k = 0; k < kScoreDigits; ++k)
            scoreDigit[i][k] = AddSprite("scr_0", 24.0f * k - 82.0f, 34.0f * i, false);
    }
    PlaceAtOrigin();
}

// Rows outside the table are ignored. A null name shows every glyph as the empty glyph, because
// GlyphId(-1) falls back to kEmptyGlyph.
void SceneScore::SprSetTotal::SetRankRow(int row, const CharacterCode* name, int64_t score) {
    if (row < 0 || row >= kRankCount) return;
    std::string ids[kScoreDigits];
    ScoreDigitIds(score, ids);
    for (int k = 0; k < kScoreDigits; ++k) SetChara(scoreDigit[row][k], ids[k].c_str());
    for (int j = 0; j < kNameLength; ++j) SetChara(nameGlyph[row][j], GlyphId(name ? name[j] : -1).c_str());
}

void SceneScore::SprSetInput::Build() {
    if (RenderObjectSpr2D* panel = AddPicture("scr_selpanel_input", -560, -64))
        panel->SetDrawPriority(panel->GetDrawPriority() + 0.2f);
    AddSprite("scr_result", -64, -32, false);
    // Grid sprite r * kGridColumns + c shows glyph code r * 100 + c at (48c - 384, 32r + 128);
    // UpdateInputCursor indexes it the same way.
    for (int r = 0; r < kGridRows; ++r)
        for (int c = 0; c < kGridColumns; ++c)
            glyph[r * kGridColumns + c] =
                AddSprite(GlyphId(r * 100 + c).c_str(), 48.0f * c - 384.0f, 32.0f * r + 128.0f, true);
    ok = AddSprite("scr_ok", 416, 352, true);
    for (int i = 0; i < kNameLength; ++i) nameSlot[i] = AddSprite("scr__", 48.0f * i - 384.0f, 64, true);
    // The cursor sits 8 pixels below its glyph (136 against 128 on the first row).
    cursor = AddSprite("scr__", -384, 136, false);
    PlaceAtOrigin();
}

// Any place outside the grid, such as the OK column, shows the cursor blank instead of moving it.
void SceneScore::SprSetInput::SetCursor(int column, int row) {
    if (column < 0 || column >= kGridColumns || row < 0 || row >= kGridRows) {
        SetChara(cursor, "scr_space");
        return;
    }
    SetChara(cursor, "scr__");
    SetOffset(cursor, 48.0f * column - 384.0f, 32.0f * row + 136.0f);
}

void SceneScore::SprSetInput::SetName(const CharacterCode* name) {
    // An unused slot (code below 0) shows the underscore.
    for (int i = 0; i < kNameLength; ++i) SetChara(nameSlot[i], name[i] < 0 ? "scr__" : GlyphId(name[i]).c_str());
}

// ---- pure rules

std::string SceneScore::GlyphId(CharacterCode code) {
    // Code 205 is row 2, column 5. A negative code or one past the grid falls back to kEmptyGlyph,
    // so that glyph must lie inside the grid or the recursion does not end.
    const int row = code / 100;
    const int column = code % 100;
    if (code < 0 || row >= kGridRows || column >= kGridColumns) return GlyphId(kEmptyGlyph);
    return "scr_ch" + FormatInt(2, row) + FormatInt(2, column);
}

void SceneScore::ScoreDigitIds(int64_t score, std::string ids[kScoreDigits]) {
    // Zero or less shows a single "scr_0" at the right, with blanks before it.
    if (score <= 0) {
        for (int k = 0; k < kScoreDigits - 1; ++k) ids[k] = "scr_space";
        ids[kScoreDigits - 1] = "scr_0";
        return;
    }
    // Digits fill from the right while any remain: 4071 gives "scr_4", "scr_0", "scr_7", "scr_1"
    // in the last four places and blanks before them. The inner 0 is kept because rest is still 40
    // at that point. Digits beyond kScoreDigits are dropped.
    int64_t rest = score;
    for (int k = kScoreDigits - 1; k >= 0; --k) {
        if (rest > 0) {
            ids[k] = "scr_" + std::to_string(static_cast<int>(rest % 10));
            rest /= 10;
        } else {
            ids[k] = "scr_space";
        }
    }
}

bool SceneScore::StepEntryCursor(int* column, int* row, bool up, bool down, bool left, bool right) {
    int c = *column, r = *row;
    // Up wins over down and left over right.
    if (up)
        --r;
    else if (down)
        ++r;
    if (left)
        --c;
    else if (right)
        ++c;
    // False when nothing moved, so the caller leaves the highlight alone.
    if (c == *column && r == *row) return false;
    if (r < 0) r += kGridRows;
    if (r > kGridRows - 1) r -= kGridRows;
    if (c < 0) c += kGridColumns;
    // Rows wrap both ways and left from column 0 wraps to the last column. Right past the last
    // column wraps to column 0, except on the last row (checked after the vertical step), where it
    // lands on the OK column.
    if (c > kGridColumns - 1) c = r < kGridRows - 1 ? c - kGridColumns : kOkColumn;
    *column = c;
    *row = r;
    return true;
}

void SceneScore::InsertRankEntry(int64_t* scores, int32_t (*names)[kNameLength], int rank, int64_t score,
                                 const CharacterCode* name) {
    // Rank -1, as CheckHighScore leaves it for a level without a new rank, is ignored here.
    if (rank < 0 || rank >= kRankCount) return;
    // Copies from the bottom up, so no entry is overwritten before it has moved; the last entry
    // drops off.
    for (int k = kRankCount - 2; k >= rank; --k) {
        scores[k + 1] = scores[k];
        std::copy(names[k], names[k] + kNameLength, names[k + 1]);
    }
    scores[rank] = score;
    std::copy(name, name + kNameLength, names[rank]);
}

int SceneScore::MaxLevelOf(int difficulty) {
    // The game state's active stage for the difficulty, clamped to 1 .. kMaxLevel; 1 without a
    // game state or for a difficulty outside 1 .. kDifficultyCount.
    if (!g_pEnvironment2 || difficulty < 1 || difficulty > kDifficultyCount) return 1;
    return std::clamp(static_cast<int>(g_pEnvironment2->activeStage[difficulty - 1]), 1, kMaxLevel);
}

// ---- scene

SceneScore::SceneScore() : PanelScene("stagescore") { m_consumeEscape = true; }

SceneScore::~SceneScore() {
    m_pView.reset();
    m_pEntry.reset();
}

int SceneScore::OnInitialize(void* param) {
    const auto* start = static_cast<SceneRequests::StartParam*>(param);
    // Any parameter other than one whose value is kModeEntry starts in view mode.
    const int mode = start && start->value == kModeEntry ? kModeEntry : kModeView;
    // Recorded before StartPanel and kept through SetMode, so closing and the black clear in
    // Render follow how the scene began.
    m_startedForEntry = mode == kModeEntry;
    if (StartPanel(param, kScoreStageName) < 0) return -1;
    // The cells are registered before SetMode builds the sprite sets, which add their sprites by
    // these ids.
    RegisterCells(GetObjectManager());
    SetMode(mode);
    BindCommands(kScoreBindings);
    return 0;
}

void SceneScore::RegisterCells(ObjectManager* objects) {
    if (!objects) return;
    // Both panel pictures cut the same material; they differ only in the last scale factor, 1.25
    // against 1.0.
    RegisterPanelPicture(objects, "scr_selpanel", "matStgSelPanel", 0, 0, 512, 512, 2.0f, 1.25f);
    RegisterPanelPicture(objects, "scr_selpanel_input", "matStgSelPanel", 0, 0, 512, 512, 2.0f, 1.0f);
    RegisterSelectCells(objects, "scr_");
    RegisterPanelCell(objects, "scr_ok", "matStageSelect", 0.5f, 8, 2, 5, 1);
    RegisterPanelCell(objects, "scr_ex", "matStageSelect", 0.5f, 8, 3, 3, 1);
    // Glyph code r * 100 + c takes cell (c, r) of "matScore", the same mapping GlyphId uses.
    for (int r = 0; r < kGridRows; ++r)
        for (int c = 0; c < kGridColumns; ++c)
            RegisterPanelCell(objects, GlyphId(r * 100 + c).c_str(), "matScore", 0.5f, static_cast<float>(c),
                              static_cast<float>(r), 1, 1);
    RegisterPanelCell(objects, "scr__", "matScore", 0.5f, 15, 3, 1, 1);
    // The cell under the title menu's OPTION item holds the entry's own title.
    RegisterPanelCell(objects, "scr_result", "matHud2", 1.0f, 0, 11, 2, 1);
}

void SceneScore::SetMode(int mode) {
    // Both sets are hidden and released whichever mode comes next, and m_pHighlighted is cleared
    // because it points into a released set.
    if (m_pView) m_pView->HideAll();
    if (m_pEntry) m_pEntry->HideAll();
    m_pView.reset();
    m_pEntry.reset();
    m_pHighlighted = nullptr;
    m_mode = mode;
    ObjectManager* objects = GetObjectManager();
    if (mode == kModeEntry) {
        m_pEntry = std::make_unique<SprSetInput>(objects, GetResourceManager());
        m_pEntry->Build();
        m_column = 0;
        m_cursorRow = 0;
        m_nameLength = 0;
        // An empty name is all -1, which SetName shows as underscores. UpdateInputCursor then
        // highlights the first glyph, because nothing is highlighted yet.
        std::fill(m_entryName, m_entryName + kNameLength, -1);
        UpdateInputCursor();
        return;
    }
    m_pView = std::make_unique<SprSetTotal>(objects, GetResourceManager());
    m_pView->Build();
    m_row = kRowDifficulty;
    PanelSprSet::MoveHighlight(nullptr, m_pView->rowLabel[m_row]);
    // Difficulty starts on 2; the highlight is moved from difficulty 1 onto it.
    m_difficulty = 2;
    PanelSprSet::MoveHighlight(m_pView->difficulty[1], m_pView->difficulty[2]);
    m_maxLevel = MaxLevelOf(m_difficulty);
    m_level = 1;
    PanelSprSet::MoveHighlight(nullptr, m_pView->level[1]);
    m_fighter = SceneStageSelect::StepFighter(0, 1);
    PanelSprSet::MoveHighlight(nullptr, m_pView->fighter[m_fighter]);
    RefreshRanking();
}

void SceneScore::RefreshRanking() {
    // Every index goes through Slot, so a cursor value outside a table reads that table's nearest
    // slot.
    if (!m_pView || !g_pEnvironment2) return;
    const int f = Slot(m_fighter, Environment2::kFighterSlots);
    const int d = Slot(m_difficulty, Environment2::kDifficultySlots);
    const int l = Slot(m_level, Environment2::kLevelSlots);
    for (int i = 0; i < kRankCount; ++i)
        m_pView->SetRankRow(i, g_pEnvironment2->rankingName[f][d][l][i], g_pEnvironment2->rankingScore[f][d][l][i]);
}

void SceneScore::SetLevelCursor(int level) {
    if (level == m_level) return;
    if (m_pView) {
        // Levels outside 1 .. kMaxLevel give no sprite to the highlight.
        auto sprite = [this](int n) { return n >= 1 && n <= kMaxLevel ? m_pView->level[n] : nullptr; };
        PanelSprSet::MoveHighlight(sprite(m_level), sprite(level));
    }
    m_level = level;
}

void SceneScore::ChangeDifficulty(bool left, bool right) {
    int d = m_difficulty;
    // Pressing both directions steps away and back again.
    if (left) d = Wrap(d - 1, 1, kDifficultyCount);
    if (right) d = Wrap(d + 1, 1, kDifficultyCount);
    if (d == m_difficulty) return;
    if (m_pView) PanelSprSet::MoveHighlight(m_pView->difficulty[m_difficulty], m_pView->difficulty[d]);
    m_difficulty = d;
    // The maximum is read again for the new difficulty before the level cursor returns to 1, which
    // every difficulty offers.
    m_maxLevel = MaxLevelOf(d);
    SetLevelCursor(1);
}

void SceneScore::ChangeStage(bool left, bool right) {
    int n = m_level;
    // Levels are stepped within 1 .. the maximum of the selected difficulty.
    if (left) n = Wrap(n - 1, 1, m_maxLevel);
    if (right) n = Wrap(n + 1, 1, m_maxLevel);
    SetLevelCursor(n);
}

void SceneScore::ChangeFighter(bool left, bool right) {
    int f = m_fighter;
    if (left) f = SceneStageSelect::StepFighter(f, -1);
    if (right) f = SceneStageSelect::StepFighter(f, 1);
    if (f == m_fighter) return;
    if (m_pView) PanelSprSet::MoveHighlight(m_pView->fighter[m_fighter], m_pView->fighter[f]);
    m_fighter = f;
}

void SceneScore::CheckClose(bool enter) {
    // Finish makes later updates stop, so the request below is made once.
    if (!enter || IsFinished()) return;
    if (m_pGameManager) {
        if (m_startedForEntry)
            m_pGameManager->RequestFinishToTitle();
        else
            m_pGameManager->RequestFinishToTitleMenu();
    }
    Finish();
}

void SceneScore::UpdateInputCursor() {
    if (!m_pEntry) return;
    RenderObjectSpr2D* target =
        m_column == kOkColumn ? m_pEntry->ok : m_pEntry->glyph[m_column + kGridColumns * m_cursorRow];
    // When the target has not changed, neither the highlight nor the cursor sprite is touched.
    if (target == m_pHighlighted) return;
    PanelSprSet::MoveHighlight(m_pHighlighted, target);
    m_pHighlighted = target;
    m_pEntry->SetCursor(m_column, m_cursorRow);
}

void SceneScore::EnterCharacter() {
    // The same row * 100 + column code that GlyphId reads.
    const CharacterCode code = m_cursorRow * 100 + m_column;
    // When the name is full, the last letter is replaced instead.
    if (m_nameLength < kNameLength)
        m_entryName[m_nameLength++] = code;
    else
        m_entryName[kNameLength - 1] = code;
    // Each time the name is full after a letter, the cursor jumps to the OK item on the last row.
    if (m_nameLength == kNameLength) {
        m_column = kOkColumn;
        m_cursorRow = kGridRows - 1;
        UpdateInputCursor();
    }
    if (m_pEntry) m_pEntry->SetName(m_entryName);
}

void SceneScore::DeleteCharacter() {
    // The removed slot goes back to -1, which shows as an underscore.
    if (m_nameLength > 0) m_entryName[--m_nameLength] = -1;
    if (m_pEntry) m_pEntry->SetName(m_entryName);
}

void SceneScore::CommitRankEntry() {
    if (g_pEnvironment2) {
        // The entered name becomes the game state's default name.
        std::copy(m_entryName, m_entryName + kNameLength, g_pEnvironment2->defaultName);
        int ranks[SceneRequests::kLevelSlots];
        // Every level starts unranked; CheckHighScore fills in the rank each level's run earned.
        std::fill(ranks, ranks + SceneRequests::kLevelSlots, -1);
        if (m_pGameManager) m_pGameManager->CheckHighScore(ranks);
        // The table is the run's fighter and difficulty from the game state, not the view cursor.
        const int f = Slot(g_pEnvironment2->fighter, Environment2::kFighterSlots);
        const int d = Slot(g_pEnvironment2->difficulty, Environment2::kDifficultySlots);
        // Level slot 0 is skipped. A level left at -1 keeps its table unchanged.
        for (int level = 1; level < SceneRequests::kLevelSlots; ++level)
            InsertRankEntry(g_pEnvironment2->rankingScore[f][d][level], g_pEnvironment2->rankingName[f][d][level],
                            ranks[level], g_pEnvironment2->runScore[f][d][level], m_entryName);
        g_pEnvironment2->SaveSettings();
    }
    SetMode(kModeView);
}

void SceneScore::UpdateView() {
    InputManager* input = GetInputManager();
    // The row moves first, then the selected row takes left and right in the same update.
    m_row = StepRowByInput(m_row, kRowCount, m_pView ? m_pView->rowLabel : nullptr);
    const bool left = input->IsCommandPressed(Cmd::kPanelLeft);
    const bool right = input->IsCommandPressed(Cmd::kPanelRight);
    switch (m_row) {
    case kRowDifficulty: ChangeDifficulty(left, right); break;
    case kRowLevel: ChangeStage(left, right); break;
    case kRowFighter: ChangeFighter(left, right); break;
    case kRowClose: CheckClose(input->IsCommandPressed(Cmd::kPanelEnter)); break;
    default: break;
    }
    // Any left or right reloads the ranks, even on a row where nothing changed.
    if (left || right) RefreshRanking();
}

void SceneScore::UpdateEntry() {
    InputManager* input = GetInputManager();
    // Enter on the OK item commits and returns at once, because the commit replaces the entry set
    // with the view set.
    if (m_column == kOkColumn) {
        if (input->IsCommandPressed(Cmd::kPanelEnter)) {
            CommitRankEntry();
            return;
        }
    } else {
        // Entering a letter can move the cursor to OK before the movement check below runs in the
        // same update.
        if (input->IsCommandPressed(Cmd::kPanelEnter)) EnterCharacter();
        if (input->IsCommandPressed(Cmd::kPanelCancel)) DeleteCharacter();
    }
    if (StepEntryCursor(&m_column, &m_cursorRow, input->IsCommandPressed(Cmd::kPanelUp),
                        input->IsCommandPressed(Cmd::kPanelDown), input->IsCommandPressed(Cmd::kPanelLeft),
                        input->IsCommandPressed(Cmd::kPanelRight)))
        UpdateInputCursor();
}

void SceneScore::OnUpdate(float timeStep) {
    InputManager* input = GetInputManager();
    if (input && !IsFinished()) {
        if (m_mode == kModeView)
            UpdateView();
        else if (m_mode == kModeEntry && m_time > 0.0f)
            UpdateEntry();
    }
    m_time += timeStep;
}

void SceneScore::Render() {
    IDirect3DDevice9* device = GetDevice();
    // Only a scene that began with an entry clears the target, depth and stencil to opaque black
    // before the panel is drawn.
    if (device && m_startedForEntry)
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
    PanelScene::Render();
}
