/*
 * Runs the options panel, a column of rows for music and sound-effect volume, four pad-button
 * bindings, the reversed Y axis and a return item. OnInitialize starts the panel, registers the
 * "matOption" cut-outs, builds the sprite set and shows the current values. OnUpdate then moves
 * the row cursor and applies the volume commands, or a held pad button, to the selected row,
 * writing straight into g_pEnvironment2 and the input manager. The static helpers hold the pure
 * rules (volume steps, digit ids, pad capture) that the Show methods pass to the sprites. Entering
 * on return saves the settings and asks for the title menu.
 */
#include "game/frontend/SceneOption.h"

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

// Used both by StartPanel and by the sprite set, so the panel and its sprites share one stage.
constexpr const char* kStageName = "Spr2DOption";
// The panel origin lies this far from the client centre (pixels).
constexpr float kOriginDx = 192.0f;
constexpr float kOriginDy = -256.0f;

// Key and pad bindings of the panel's commands.
constexpr PanelScene::Binding kOptionBindings[] = {
    {Cmd::kPanelUp, DIK_UP, 1},     {Cmd::kPanelUp, DIK_W, -1},      {Cmd::kPanelDown, DIK_DOWN, 3},
    {Cmd::kPanelDown, DIK_S, -1},   {Cmd::kVolumeDown, DIK_LEFT, 0}, {Cmd::kVolumeDown, DIK_A, -1},
    {Cmd::kVolumeUp, DIK_RIGHT, 2}, {Cmd::kVolumeUp, DIK_D, -1},     {Cmd::kPanelEnter, DIK_RETURN, 4},
};

// Cut-outs on "matOption" in texels (x0, y0, x1, y1).
struct Cell {
    const char* id;
    float x0, y0, x1, y1;
};
// Texel rectangles; RegisterCells divides each by 64, so "return" (256, 128, 576, 192) becomes
// cell (4, 2), 5 cells wide and 1 high. The digits 0 to 7 are not listed here because
// RegisterCells makes them in a loop.
constexpr Cell kCells[] = {
    {"8", 0, 64, 64, 128},
    {"9", 64, 64, 128, 128},
    {"%", 128, 64, 192, 128},
    {"+", 192, 64, 256, 128},
    {"space", 448, 64, 480, 128},
    {"volume", 0, 128, 256, 192},
    {"return", 256, 128, 576, 192},
    {"reverseAxisY", 256, 64, 448, 128},
    {"on", 320, 256, 416, 320},
    {"off", 416, 256, 512, 320},
    {"soundeffect", 0, 192, 320, 256},
    {"music", 320, 192, 512, 256},
    {"keyconfig", 0, 256, 320, 320},
    {"shot", 0, 320, 256, 384},
    {"missile", 0, 384, 256, 448},
    {"zenkmode", 0, 448, 256, 512},
    {"accel", 256, 320, 512, 384},
    {"brake", 256, 384, 512, 448},
};

constexpr const char* kRowLabels[SceneOption::kRowCount + 1] = {nullptr, "music", "soundeffect",  "shot",  "missile",
                                                                "accel", "brake", "reverseAxisY", "return"};
// The y of the shot, missile, accel and brake rows, matching those labels in Build, so each row's
// two button digits line up with it.
constexpr float kButtonRowY[4] = {132.0f, 164.0f, 196.0f, 228.0f};

// The music row reads musicVolume and every other row reads soundEffectVolume; 0 when there is no
// game state.
float VolumeOfRow(int row) {
    if (!g_pEnvironment2) return 0.0f;
    return row == SceneOption::kRowMusic ? g_pEnvironment2->musicVolume : g_pEnvironment2->soundEffectVolume;
}

// The 0.1 keeps a product just under a whole number from truncating one low: 34.9999 becomes
// 35.0999 and gives 35, not 34.
int Hundredths(float volume) { return static_cast<int>(volume * 100.0f + 0.1f); }

}  // namespace

SceneOption::SprSet::SprSet(ObjectManager* objects, IResourceManager* resources)
    : PanelSprSet(objects, resources, kStageName) {}

void SceneOption::SprSet::Build() {
    // The panel picture's draw priority is set 0.1 above the default it was made with.
    if (RenderObjectSpr2D* panel = AddPicture("optionpanel", -48, -64))
        panel->SetDrawPriority(panel->GetDrawPriority() + 0.1f);
    // The labels kept in rowLabel are the ones the highlight moves between; the digit and value
    // sprites below start with placeholder ids that ShowVolume, ShowButton and ShowReverseAxis
    // replace.
    AddSprite("volume", 0, 0, false);
    rowLabel[kRowMusic] = AddSprite("music", 64, 32, true);
    rowLabel[kRowSoundEffect] = AddSprite("soundeffect", 64, 64, true);
    AddSprite("keyconfig", 0, 100, false);
    rowLabel[kRowShot] = AddSprite("shot", 64, 132, true);
    rowLabel[kRowMissile] = AddSprite("missile", 64, 164, true);
    rowLabel[kRowAccel] = AddSprite("accel", 64, 196, true);
    rowLabel[kRowBrake] = AddSprite("brake", 64, 228, true);
    AddSprite("zenkmode", 64, 260, true);
    rowLabel[kRowReverseAxis] = AddSprite("reverseAxisY", 64, 292, true);
    rowLabel[kRowReturn] = AddSprite("return", 64, 350, true);
    static const char* const kMusicIds[3] = {"1", "2", "3"};
    static const char* const kEffectIds[3] = {"4", "5", "6"};
    // Three digits 25 pixels apart at x 500, 525 and 550, with the "%" after them at 580.
    for (int i = 0; i < 3; ++i) musicDigit[i] = AddSprite(kMusicIds[i], 500.0f + 25.0f * i, 32, false);
    AddSprite("%", 580, 32, false);
    for (int i = 0; i < 3; ++i) effectDigit[i] = AddSprite(kEffectIds[i], 500.0f + 25.0f * i, 64, false);
    AddSprite("%", 580, 64, false);
    // Two digits per button row at x 525 and 550.
    for (int r = 0; r < 4; ++r)
        for (int d = 0; d < 2; ++d) buttonDigit[r][d] = AddSprite("9", 525.0f + 25.0f * d, kButtonRowY[r], false);
    reverseAxisValue = AddSprite("off", 525, 292, false);
    AddSprite("zenkmode_text", 400, 260, false);
    AddSprite("space", 540, 260, false);
    AddSprite("space", 572, 260, false);
    Place(kOriginDx, kOriginDy);
}

SceneOption::SceneOption() : PanelScene("option") { m_consumeEscape = true; }

SceneOption::~SceneOption() { m_pSprites.reset(); }

int SceneOption::OnInitialize(void* param) {
    // Nothing else runs when the panel cannot start, so the scene has no sprites on failure.
    if (StartPanel(param, kStageName) < 0) return -1;
    // The cells are registered before Build, which adds its sprites by these ids.
    RegisterCells(GetObjectManager());
    m_pSprites = std::make_unique<SprSet>(GetObjectManager(), GetResourceManager());
    m_pSprites->Build();
    m_row = kRowMusic;
    // The highlight moves from nothing onto the music label, the row set just above.
    PanelSprSet::MoveHighlight(nullptr, m_pSprites->rowLabel[m_row]);
    ShowVolume(kRowMusic);
    ShowVolume(kRowSoundEffect);
    for (int row = kRowShot; row <= kRowBrake; ++row) ShowButton(row);
    ShowReverseAxis();
    BindCommands(kOptionBindings);
    return 0;
}

void SceneOption::RegisterCells(ObjectManager* objects) {
    if (!objects) return;
    RegisterPanelPicture(objects, "optionpanel", "matOptionPanel", 0, 0, 512, 512, 1.0f, 1.0f);
    // Digit k comes from cell column k of row 0; "8" and "9" are in kCells on the row below.
    const char digits[] = "01234567";
    for (int k = 0; k < 8; ++k) {
        const char id[2] = {digits[k], 0};
        RegisterPanelCell(objects, id, "matOption", 0.5f, static_cast<float>(k), 0, 1, 1);
    }
    for (const Cell& c : kCells)
        RegisterPanelCell(objects, c.id, "matOption", 0.5f, c.x0 / 64.0f, c.y0 / 64.0f, (c.x1 - c.x0) / 64.0f,
                          (c.y1 - c.y0) / 64.0f);
    // The only cut-out at scale 0.75: cells (4, 7) to (8, 8).
    RegisterPanelCell(objects, "zenkmode_text", "matOption", 0.75f, 4, 7, 4, 1);
}

// Pressing both directions cancels out. Each step is 0.05 and the result is snapped to hundredths,
// so 0.95 up gives 1.0, 1.0 up stays 1.0 after the clamp, and 0.02 down gives 0.
float SceneOption::AdjustVolume(float value, bool up, bool down) {
    if (up && !down) value += 0.05f;
    if (down && !up) value -= 0.05f;
    value = std::clamp(value, 0.0f, 1.0f);
    return static_cast<float>(Hundredths(value)) / 100.0f;
}

int SceneOption::StepRow(int row, bool up, bool down) { return PanelScene::StepRow(row, kRowCount, up, down); }

// Scans from the last captured input down, so the highest-numbered held input wins; -1 when
// nothing is held or there is no pad state.
int SceneOption::FindHeldPadInput(const InputManager* input) {
    if (!input || !input->GetPadState()) return -1;
    for (int i = kLastCapturedInput; i >= kFirstCapturedInput; --i)
        if (input->IsPadInputOn(i)) return i;
    return -1;
}

// False when nothing is held or the command is already on that input. Otherwise the old binding is
// removed first, so the command ends up on the held input alone.
bool SceneOption::CapturePadButton(InputManager* input, const char* command, int heldInput) {
    if (!input || !command || heldInput < 0) return false;
    const int current = input->FindPadButton(command);
    if (heldInput == current) return false;
    if (current >= 0) input->UnbindPadButton(current, command);
    input->BindPadButton(heldInput, command);
    return true;
}

// Three digits of the hundredths, leading zeros kept: 1.0 gives "1", "0", "0" and 0.35 gives "0",
// "3", "5".
void SceneOption::VolumeDigitIds(float volume, char ids[3][2]) {
    const int n = Hundredths(volume);
    const int digits[3] = {(n / 100) % 10, (n / 10) % 10, n % 10};
    for (int i = 0; i < 3; ++i) {
        ids[i][0] = static_cast<char>('0' + digits[i]);
        ids[i][1] = 0;
    }
}

// Input 4 is shown as button 00, so input 16 gives "1", "2"; any input below 4, including -1 for
// unbound, shows "%" in both places.
void SceneOption::ButtonDigitIds(int padInput, char ids[2][2]) {
    const int b = padInput - 4;
    ids[0][0] = b < 0 ? '%' : static_cast<char>('0' + (b / 10) % 10);
    ids[1][0] = b < 0 ? '%' : static_cast<char>('0' + b % 10);
    ids[0][1] = ids[1][1] = 0;
}

// Only the shot to brake rows map, in order, onto Cmd::kPadBindable; any other row gives nullptr,
// which stops ShowButton.
const char* SceneOption::RowCommand(int row) {
    return row >= kRowShot && row <= kRowBrake ? Cmd::kPadBindable[row - kRowShot] : nullptr;
}

void SceneOption::ShowVolume(int row) {
    if (!m_pSprites) return;
    char ids[3][2];
    VolumeDigitIds(VolumeOfRow(row), ids);
    RenderObjectSpr2D* const* digits = row == kRowMusic ? m_pSprites->musicDigit : m_pSprites->effectDigit;
    for (int i = 0; i < 3; ++i) m_pSprites->SetChara(digits[i], ids[i]);
}

void SceneOption::ShowButton(int row) {
    const char* command = RowCommand(row);
    InputManager* input = GetInputManager();
    if (!m_pSprites || !command) return;
    char ids[2][2];
    // Without an input manager the row shows as unbound.
    ButtonDigitIds(input ? input->FindPadButton(command) : -1, ids);
    for (int d = 0; d < 2; ++d) m_pSprites->SetChara(m_pSprites->buttonDigit[row - kRowShot][d], ids[d]);
}

void SceneOption::ShowReverseAxis() {
    if (!m_pSprites) return;
    const bool on = g_pEnvironment2 && g_pEnvironment2->reverseAxisY != 0;
    m_pSprites->SetChara(m_pSprites->reverseAxisValue, on ? "on" : "off");
}

void SceneOption::OnUpdate(float) {
    InputManager* input = GetInputManager();
    if (!input || IsFinished()) return;
    // The row moves first, and the selected row's action below runs on the new row in the same
    // update.
    m_row = StepRowByInput(m_row, kRowCount, m_pSprites ? m_pSprites->rowLabel : nullptr);
    const bool down = input->IsCommandPressed(Cmd::kVolumeDown);
    const bool up = input->IsCommandPressed(Cmd::kVolumeUp);
    switch (m_row) {
    case kRowMusic:
    case kRowSoundEffect:
        if (g_pEnvironment2) {
            float& volume = m_row == kRowMusic ? g_pEnvironment2->musicVolume : g_pEnvironment2->soundEffectVolume;
            // Runs every update while a volume row is selected, so the value is re-snapped to
            // hundredths even without input.
            volume = AdjustVolume(volume, up, down);
        }
        ShowVolume(m_row);
        break;
    case kRowShot:
    case kRowMissile:
    case kRowAccel:
    case kRowBrake:
        // While a button row is selected, any captured pad input held in this update rebinds its
        // command.
        CapturePadButton(input, RowCommand(m_row), FindHeldPadInput(input));
        ShowButton(m_row);
        break;
    case kRowReverseAxis:
        // Either direction toggles the setting.
        if ((up || down) && g_pEnvironment2) g_pEnvironment2->reverseAxisY = g_pEnvironment2->reverseAxisY ? 0 : 1;
        ShowReverseAxis();
        break;
    case kRowReturn:
        if (input->IsCommandPressed(Cmd::kPanelEnter)) {
            if (g_pEnvironment2) g_pEnvironment2->SaveSettings();
            if (m_pGameManager) m_pGameManager->RequestTitleMenu();
            // Finish makes later updates return early, so the save and the request happen once.
            Finish();
        }
        break;
    default: break;
    }
}
