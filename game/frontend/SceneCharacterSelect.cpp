/*
 * Runs a three-page choice, character, equipment and engine output, over a 3D view. A camera
 * follows keyframe paths that fly between page places and circle each one; three windows, a title
 * and a speech bubble show each page's texts; confirming the output page writes the chosen values
 * to the environment and requests a stage. OnInitialize builds render groups, the area factory and
 * objects, then the paths and page 0, the smoke factory and the command bindings. Each OnUpdate
 * reads commands and runs Step; OnRender blends fog and lights between the previous and current
 * output looks. All cursors are 1-based, and camera states 1 to kPathCount use m_paths[state - 1].
 */
#include "game/frontend/SceneCharacterSelect.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/ResourceManager.h"
#include "engine/assets/devices/InputManager.h"
#include "engine/assets/shaders/ShaderManager.h"
#include "engine/assets/shaders/Shader_Bloom.h"
#include "engine/core/Environment.h"
#include "engine/core/Utility.h"
#include "engine/core/render/ObjectManager.h"
#include "engine/core/render/RenderParameter.h"
#include "game/frontend/CharacterSelect_Bramel.h"
#include "game/frontend/CharacterSelect_Title.h"
#include "game/frontend/CharacterSelect_Window.h"
#include "game/frontend/SceneEnding.h"
#include "game/frontend/SceneTitle.h"
#include "game/player/MissileStub.h"
#include "game/player/PlayerStub.h"
#include "game/screen/GraphicUnits.h"
#include "game/screen/ViewObject.h"
#include "game/state/Environment2.h"
#include "game/state/InputCommands.h"
#include "game/state/SceneRequests.h"
#include "game/world/AreaFactoryAdapter.h"
#include "game/world/AreaManager.h"
#include "game/world/CenterPosManager.h"
#include "game/world/effects/LightObject.h"
#include "game/world/effects/Smoke.h"
#include "platform/dinput/dinput.h"

using namespace Quorvex;

namespace {

using Quorvex::kDegree;
constexpr int kCharacterCount = 3;
constexpr int kEquipmentCount = 2;
constexpr int kOutputCount = 4;
// Seconds between smoke bursts; Step subtracts it, so leftover time carries into the next burst.
constexpr float kPuffInterval = 0.25f;
// Speed of the camera's starting keyframe. The mean with the next keyframe's speed is so large
// that the first segment lasts almost no time, and the camera lands on the opening path's first
// keyframe at once.
constexpr float kStartSpeed = 1000000.0f;

// Left and right arrows with pad buttons 0 and 1 (pad slots 4 and 5: the stick's
// four directions come first); W and A up, S and D down.
constexpr InputManager::KeyBinding kBindings[] = {
    {Cmd::kSelectNext, DIK_LEFT, 4}, {Cmd::kSelectBack, DIK_RIGHT, 5}, {Cmd::kMenuUp, DIK_W, -1},
    {Cmd::kMenuUp, DIK_A, -1},       {Cmd::kMenuDown, DIK_S, -1},      {Cmd::kMenuDown, DIK_D, -1},
};

// Converts a point in layout pixels through LayoutFromPixels on each axis.
D3DXVECTOR2 Pixels(float x, float y) { return D3DXVECTOR2(LayoutFromPixels(x), LayoutFromPixels(y)); }

// Degrees are turned to radians with kDegree, in the D3DX yaw-pitch-roll order.
D3DXQUATERNION YawPitchRollDegrees(float yawDegrees, float pitchDegrees, float rollDegrees) {
    D3DXQUATERNION q;
    D3DXQuaternionRotationYawPitchRoll(&q, yawDegrees * kDegree, pitchDegrees * kDegree, rollDegrees * kDegree);
    return q;
}

// The lighting of one engine output: fog and the three light colours.
struct OutputLook {
    // Passed to FogParam::enable as it stands.
    int fogMode;
    // Far and near are in area cells and become distances when multiplied by the cell's x size.
    float farCells;
    float nearCells;
    D3DCOLOR fogColor;
    // Ambient, diffuse and specular, in the order ApplyOutputLighting writes them.
    D3DXVECTOR4 light[3];
};

// One look per output, indexed by the output cursor minus one.
const OutputLook kOutputLooks[kOutputCount] = {
    {2, 4.0f, 3.0f, 0xFF00734D, {{0.3f, 0.4f, 0.35f, 1.0f}, {0.5f, 0.6f, 0.55f, 1.0f}, {0.55f, 0.55f, 0.55f, 1.0f}}},
    {2, 4.0f, 3.0f, 0xFF4D66E8, {{0.4f, 0.4f, 0.4f, 1.0f}, {0.6f, 0.6f, 0.6f, 1.0f}, {0.55f, 0.55f, 0.55f, 1.0f}}},
    {2, 4.0f, 3.0f, 0xFF807366, {{0.4f, 0.4f, 0.35f, 1.0f}, {0.6f, 0.6f, 0.5f, 1.0f}, {0.45f, 0.45f, 0.45f, 1.0f}}},
    {2, 4.0f, 3.0f, 0xFF663333, {{0.3f, 0.0f, 0.0f, 1.0f}, {0.6f, 0.6f, 0.6f, 1.0f}, {0.35f, 0.35f, 0.35f, 1.0f}}},
};

D3DCOLOR MixColor(D3DCOLOR a, D3DCOLOR b, float t) {
    D3DCOLOR result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float ca = static_cast<float>((a >> shift) & 0xFF) / 255.0f;
        const float cb = static_cast<float>((b >> shift) & 0xFF) / 255.0f;
        const long byte = std::lround((ca + (cb - ca) * t) * 255.0f);
        result |= static_cast<D3DCOLOR>(std::clamp(byte, 0L, 255L)) << shift;
    }
    return result;
}

// ---- page texts ----

const wchar_t* const kCharacterHeading = L"キャラクタ選択\n";
// Indexed by the character cursor minus one, like the comments below.
const wchar_t* const kCharacterNames[kCharacterCount] = {L"ヴェルリン\n", L"トスカ\n", L"ブラメル\n"};
const wchar_t* const kCharacterComments[kCharacterCount] = {
    L"いつもの機体だね。整備はばっちりだよ！\n",
    L"トスカさんが乗るの？ 壊さないでよね…\n",
    L"えへへ、整備担当のブラメルが飛んじゃいます！\n",
};

// Texts of one equipment set, with the missile type the missile model is given.
struct EquipmentText {
    const wchar_t* gunName;
    const wchar_t* gunText;
    const wchar_t* missileName;
    const wchar_t* missileText;
    const wchar_t* comment;
    int missileType;
};

// Velrin has two sets, picked by the equipment cursor; Toska and Bramel have one each whatever the
// cursor.
const EquipmentText kVelrinStandard = {
    .gunName = L"12.7mm機銃\n",
    .gunText = L"扱いやすい標準の機銃。\n連射が速く弾切れもない。\n近距離の敵をまとめて落とせる。\n",
    .missileName = L"赤外線式誘導推進弾\n",
    .missileText = L"熱源を追って飛ぶ誘導弾。\n複数の目標に同時に撃てる。\n補給で弾数が回復する。\n",
    .comment = L"素直な組み合わせだから\n初めてならこれがおすすめ！\n",
    .missileType = 2,
};
const EquipmentText kVelrinHeavy = {
    .gunName = L"20.0mm機銃\n",
    .gunText = L"口径を上げた重機銃。\n一発が重いぶん連射は遅い。\n硬い敵にもよく効く。\n",
    .missileName = L"戦術核兵器\n",
    .missileText = L"広い範囲を焼き払う大型爆弾。\n弾数は少ないが威力は絶大。\n撃つ場所には気をつけて。\n",
    .comment = L"重たい装備だから\n機体の動きも鈍くなるよ。\n使いこなせたら最強だけどね！\n",
    .missileType = 3,
};
const EquipmentText kToskaSet = {
    .gunName = L"ニードルガン\n",
    .gunText = L"細い針を高速で撃ち出す。\n",
    .missileName = L"追尾の護符\n",
    .missileText = L"敵を自動で追いかける護符。\n",
    .comment = L"トスカさんの装備は\nちょっと変わってるね…\n",
    .missileType = 2,
};
const EquipmentText kBramelSet = {
    .gunName = L"水鉄砲\n",
    .gunText = L"よく冷えた水を撃ち出す。\n",
    .missileName = L"ペットボトルロケット\n",
    .missileText = L"水圧でまっすぐ飛んでいく。\n",
    .comment = L"手作りの装備だけど\n威力はちゃんとあるんだから！\n",
    .missileType = 2,
};

struct OutputText {
    const wchar_t* caption;
    const wchar_t* description;
    const wchar_t* comment;
};

// Indexed by the output cursor minus one.
const OutputText kOutputTexts[kOutputCount] = {
    {L"出力  30%\n", L"出力を訓練レベルに設定します\n",
     L"まずは慣らし運転からだね。\n敵の攻撃もゆるやかだよ。\n肩の力を抜いていこう！\n"},
    {L"出力  70%\n", L"出力を実戦レベルに設定します\n", L"いつもの実戦の出力だよ。\n油断しないでね！\n"},
    {L"出力 100%\n", L"出力を最大レベルに設定します\n",
     L"エンジン全開！\n機体がちょっと揺れるけど\n壊れたりはしないはず…たぶん。\n"},
    {L"アフターバーナー\n", L"出力最大＋再燃機関使用\n", L"これ以上は無理！\n帰ってこられるか保証しないよ！\n"},
};

const wchar_t* const kCharacterPrompt = L"操作するキャラクターを選んでください\n";
const wchar_t* const kEquipmentPrompt = L"装備を選んでね\n";
const wchar_t* const kOutputPrompt = L"発動機の出力を決めてね\n　　　　　　　　　　　　　　　";

}  // namespace

SceneCharacterSelect::SceneCharacterSelect() {
    m_name = "charaselect";
    m_objectManagerCreation = CreateOwn;
    m_areaManagerCreation = CreateOwn;
    m_objectManagerParam.groupCount = 16;
    m_objectManagerParam.jobCount = 1;
    m_objectManagerParam.commandCapacity = 30720;
}

SceneCharacterSelect::~SceneCharacterSelect() { ReleaseAll(); }

// Commands are unbound first, and the two models are asked to remove themselves before their
// references go. Each release nulls its pointer, so a second call releases nothing twice.
void SceneCharacterSelect::ReleaseAll() {
    BindCommands(false);
    if (m_pPlayerModel) m_pPlayerModel->RequestRemove(true);
    if (m_pMissileModel) m_pMissileModel->RequestRemove(true);
    SceneEnding::RemoveCamera(m_pCamera);
    SAFE_RELEASE(m_pSmoke);
    if (IAreaManager* areas = GetAreaManager()) areas->SetAreaFactory(nullptr);
    SAFE_RELEASE(m_pTitle);
    SAFE_RELEASE(m_pBramel);
    for (CharacterSelect_Window*& window : m_pWindows) SAFE_RELEASE(window);
    SAFE_RELEASE(m_pMissileModel);
    SAFE_RELEASE(m_pPlayerModel);
    SAFE_RELEASE(m_pCamera);
    SAFE_RELEASE(m_pStartObject);
    // Emptied so that BuildPaths starts from empty paths.
    for (std::vector<CameraKeyframe>& path : m_paths) path.clear();
}

// ---------------------------------------------------------------------------
// Set-up

int SceneCharacterSelect::OnInitialize(void* param) {
    // The start object is held with its own reference until ReleaseAll, and Commit tries it first
    // as the scene request object.
    if (auto* start = static_cast<SceneRequests::StartParam*>(param); start && start->gameManager) {
        m_pStartObject = start->gameManager;
        m_pStartObject->AddRef();
    }
    ObjectManager* objects = GetObjectManager();
    IAreaManager* areas = GetAreaManager();
    if (!objects || !areas) return -1;
    if (SceneTitle::CreateRenderGroups(objects, false) < 0) return -1;
    if (SceneTitle::RegisterShapes(areas, 20000000.0f) < 0) return -1;

    // The area manager holds the factory, so the local reference is dropped right after Init; a
    // failed Init still leaves it set until ReleaseAll detaches it.
    auto* factory = new AreaFactoryAdapter(areas, 1);
    factory->AddRef();
    areas->SetAreaFactory(factory);
    const int factoryResult = factory->Init(0);
    factory->Release();
    if (factoryResult < 0) return -1;
    areas->SetCentralPoint(Int3{0, 0, 0}, D3DXVECTOR3(0.0f, 0.0f, 0.0f), 1);
    if (g_pEnvironment2) g_pEnvironment2->followedObject = nullptr;

    if (CreateObjects() < 0) return -1;

    // The paths must exist before the first FollowCamera, and page 0 is the character page with
    // the bubble coming in from further right.
    BuildPaths();
    m_cameraState = kCameraStart;
    BuildPage(0);
    m_puffTimer = 0.0f;

    // Given the environment's centre info, or null without an environment.
    m_pSmoke = new SmokeFactory(objects, areas, g_pEnvironment2 ? &g_pEnvironment2->centerInfo : nullptr);
    m_pSmoke->AddRef();
    if (m_pSmoke->Initialize(0) < 0) return -1;
    // The bloom threshold is lowered to 0.5 only when a Bloom shader is found.
    if (ShaderManager* shaders = GetShaderManager())
        if (auto* bloom = dynamic_cast<Shader_Bloom*>(shaders->GetShader("Bloom"))) bloom->m_threshold = 0.5f;

    BindCommands(true);
    if (InputManager* input = GetInputManager()) input->ClearCommandStates();
    if (g_pEnvironment) {
        g_pEnvironment->SetFrameTime(0.016f);
        g_pEnvironment->SetElapsedTime(0.016f);
    }
    return 0;
}

int SceneCharacterSelect::CreateObjects() {
    ObjectManager* objects = GetObjectManager();
    IAreaManager* areas = GetAreaManager();

    // Placed mode looking at the world origin; FollowCamera moves it from the first update on.
    m_pCamera = new ViewObject(objects, areas, AreaPos::FromWorld(D3DXVECTOR3(0.0f, 0.0f, 0.0f)));
    m_pCamera->AddRef();
    if (m_pCamera->Initialize(0) < 0) return -1;
    m_pCamera->SetMode(ViewObject::ModePlaced);
    m_pCamera->SetPlacedLookAtWorld(D3DXVECTOR3(0.0f, 0.0f, 0.0f));

    // The light is released right after Initialize, and its failure ends creation.
    auto* light = new LightObject(objects, areas, AreaPos::FromWorld(D3DXVECTOR3(-200.0f, 350.0f, 1000.0f)));
    light->AddRef();
    const int lightResult = light->Initialize(0);
    light->Release();
    if (lightResult < 0) return -1;

    m_pPlayerModel = new PlayerStub(objects, areas, AreaPos());
    m_pPlayerModel->AddRef();
    PlayerStub::InitParam record;
    record.inputManager = GetInputManager();
    record.type = 2;
    if (m_pPlayerModel->Initialize(record) < 0) return -1;
    m_pMissileModel = new MissileStub(objects, areas);
    m_pMissileModel->AddRef();
    if (m_pMissileModel->Initialize(0) < 0) return -1;
    // Set near the equipment page's camera stop at (4, 4.5, 9.5); ChangePage shows it only on that
    // page.
    m_pMissileModel->SetWorldPosition(D3DXVECTOR3(4.0f, 2.5f, -2.5f));

    // BuildPage uses these three as first, second and third.
    for (CharacterSelect_Window*& window : m_pWindows) {
        window = new CharacterSelect_Window(objects);
        window->AddRef();
        if (window->Initialize(0) < 0) return -1;
    }
    m_pBramel = new CharacterSelect_Bramel(objects);
    m_pBramel->AddRef();
    if (m_pBramel->Initialize(0) < 0) return -1;
    m_pTitle = new CharacterSelect_Title(objects);
    m_pTitle->AddRef();
    if (m_pTitle->Initialize(0) < 0) return -1;

    // Placed half an area cell in from the origin in x and z and 100 up; with no environment a
    // cell of 1000 is assumed, giving 500.
    const D3DXVECTOR3* cell = g_pEnvironment ? g_pEnvironment->GetAreaCellSize() : nullptr;
    const D3DXVECTOR3 offset(cell ? cell->x * 0.5f : 500.0f, 100.0f, cell ? cell->z * 0.5f : 500.0f);
    auto* center = new CenterPosManager(objects, areas, AreaPos::FromCellAndOffset(Int3{0, 0, 0}, offset));
    center->AddRef();
    const int centerResult = center->Initialize(0);
    center->Release();
    return centerResult < 0 ? -1 : 0;
}

// Acts only when the state changes, so a second call, or ReleaseAll after a start that never
// bound, touches no table.
void SceneCharacterSelect::BindCommands(bool bind) {
    InputManager* input = GetInputManager();
    if (!input || bind == m_bound) return;
    if (bind)
        input->BindTable(kBindings);
    else
        input->UnbindTable(kBindings);
    m_bound = bind;
}

// Index 0 flies in from (-20, 15, -30) to the character place; 1, 4 and 7 circle the three page
// places; 2 and 5 move forward from one place to the next; 3 and 6 are those moves reversed.
void SceneCharacterSelect::BuildPaths() {
    const D3DXQUATERNION identity(0.0f, 0.0f, 0.0f, 1.0f);
    const D3DXQUATERNION roll45 = YawPitchRollDegrees(0.0f, 0.0f, 45.0f);
    const D3DXQUATERNION roll30 = YawPitchRollDegrees(0.0f, 0.0f, 30.0f);
    const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
    // A keyframe is its position, speed, rotation and look-at target.
    auto key = [](D3DXVECTOR3 p, float speed, D3DXQUATERNION r, D3DXVECTOR3 t) {
        return CameraKeyframe{p, speed, r, t};
    };
    // A page: 32 keyframes on a small circle around the page's place.
    auto circle = [&](std::vector<CameraKeyframe>& path, D3DXVECTOR3 centre, D3DXQUATERNION r, D3DXVECTOR3 target) {
        // Radius 0.1 in x and y at speed 0.2. Key k sits at angle 2π·k/32, so key 8 is 0.1 to the
        // right of the centre at its height.
        for (int k = 0; k < 32; ++k) {
            const float a = 2.0f * D3DX_PI * static_cast<float>(k) / 32.0f;
            path.push_back(key(centre + D3DXVECTOR3(0.1f * std::sin(a), 0.1f * std::cos(a), 0.0f), 0.2f, r, target));
        }
    };
    for (std::vector<CameraKeyframe>& path : m_paths) path.clear();
    // Speed falls from 100 to 2 along a move, so with FollowCamera's weighting most of the
    // distance is covered early and the camera slows into the page.
    m_paths[0] = {key({-20.0f, 15.0f, -30.0f}, 100.0f, identity, origin),
                  key({-8.0f, 4.0f, 8.0f}, 2.0f, identity, origin)};
    circle(m_paths[1], {-8.0f, 4.0f, 8.0f}, identity, origin);
    m_paths[2] = {key({-8.0f, 4.0f, 8.0f}, 100.0f, identity, origin),
                  key({4.0f, 4.5f, 9.5f}, 2.0f, roll45, {0.0f, 0.0f, 3.0f})};
    // Reversed, the move back starts at speed 2 and ends at 100.
    m_paths[3].assign(m_paths[2].rbegin(), m_paths[2].rend());
    circle(m_paths[4], {4.0f, 4.5f, 9.5f}, roll45, {0.0f, 0.0f, 3.0f});
    m_paths[5] = {key({4.0f, 4.5f, 9.5f}, 100.0f, roll45, {0.0f, 0.0f, 3.0f}),
                  key({-5.5f, 0.25f, -10.0f}, 2.0f, roll30, {0.0f, 0.5f, -6.5f})};
    m_paths[6].assign(m_paths[5].rbegin(), m_paths[5].rend());
    circle(m_paths[7], {-5.5f, 0.25f, -10.0f}, roll30, {0.0f, 0.5f, -6.5f});
}

// ---------------------------------------------------------------------------
// Choices

bool SceneCharacterSelect::IsEquipmentAvailable(int character, int equipment) {
    const Environment2* env = g_pEnvironment2;
    // Equipment outside 1 to 2 is never available.
    if (!env || equipment < 1 || equipment > kEquipmentCount) return false;
    switch (character) {
    // Velrin has a flag per set; Toska and Bramel answer their one flag for both set numbers.
    case 1: return (equipment == 1 ? env->active_velrin_a : env->active_velrin_b) != 0;
    case 2: return env->active_toska != 0;
    case 3: return env->active_bramel != 0;
    default: return false;
    }
}

bool SceneCharacterSelect::IsCharacterAvailable(int character) {
    return IsEquipmentAvailable(character, 1) || IsEquipmentAvailable(character, 2);
}

// Velrin gives 1 or 2 by set; Toska 3 and Bramel 4 whatever the set.
int SceneCharacterSelect::FighterFor(int character, int equipment) {
    if (character == 2) return 3;
    if (character == 3) return 4;
    return equipment == 2 ? 2 : 1;
}

float SceneCharacterSelect::AttackLevelFor(int output) {
    static const float kLevels[kOutputCount] = {0.0f, 0.45f, 0.7f, 1.0f};
    // The output is clamped first, so 0 reads 0.0 and 9 reads 1.0.
    return kLevels[std::clamp(output, 1, kOutputCount) - 1];
}

// Linear from 0.2 at output 1 to 0.2 + 3 × 0.26666668 = 1.0 at output 4.
float SceneCharacterSelect::ThrottleFor(int output) { return static_cast<float>(output - 1) * 0.26666668f + 0.2f; }

// 0 for outputs 1 and 2, 0.5 for 3, 1.0 for 4.
float SceneCharacterSelect::ShakeFor(int output) { return static_cast<float>(std::max(output - 2, 0)) * 0.5f; }

// One move per press: the latch is cleared only when neither direction is held, and Step sets it
// after the cursor moves.
void SceneCharacterSelect::StepChoice(const Commands& commands, int& cursor, int count, bool equipment) {
    if (!commands.up && !commands.down) {
        m_choiceLatch = false;
        return;
    }
    if (m_choiceLatch) return;
    // Up goes to the lower number, with wrapping: up from 1 of 3 tries 3, then 2.
    const int direction = commands.up ? -1 : 1;
    // At most one full turn, so that a page without any available choice
    // keeps its cursor.
    int candidate = cursor;
    for (int i = 0; i < count; ++i) {
        candidate += direction;
        if (candidate < 1) candidate = count;
        if (candidate > count) candidate = 1;
        // Equipment is checked for the current character; a character counts when either of its
        // sets is available.
        const bool available =
            equipment ? IsEquipmentAvailable(m_characterCursor, candidate) : IsCharacterAvailable(candidate);
        if (available) {
            cursor = candidate;
            return;
        }
    }
}

// Only the output page moves the cursor, but the blend below runs on every page, so a change keeps
// blending after the page is left.
void SceneCharacterSelect::UpdateOutput(const Commands& commands, float timeStep) {
    if (m_cameraState == kCameraOutput) {
        if ((commands.up || commands.down) && !m_outputLatch) {
            // Wraps: up from 1 goes to 4, down from 4 to 1.
            const int next = m_outputCursor + (commands.up ? -1 : 1);
            m_previousOutput = m_outputCursor;
            m_outputCursor = next < 1 ? kOutputCount : (next > kOutputCount ? 1 : next);
            // Starts a blend from the old output; it lasts one second of time steps.
            m_outputBlend = 0.0f;
            m_outputLatch = true;
        } else if (!commands.up && !commands.down) {
            m_outputLatch = false;
        }
        // While the latch holds, the output texts are written again each frame.
        if (m_outputLatch) ShowOutput(m_outputCursor);
    }

    // A negative blend means none runs. Engine level moves from the old throttle to the new: 1 to
    // 2 goes 0.2 to 0.4666667, 0.3333333 halfway; at 1 the blend ends at -1.
    if (m_outputBlend >= 0.0f) {
        m_outputBlend = std::min(m_outputBlend + timeStep, 1.0f);
        const float from = ThrottleFor(m_previousOutput);
        if (m_pPlayerModel) m_pPlayerModel->engineLevel = from + m_outputBlend * (ThrottleFor(m_outputCursor) - from);
        if (m_outputBlend >= 1.0f) m_outputBlend = -1.0f;
    }
    // With no blend the shake is the current output's alone: output 4 gives 1.0 × 0.1 = 0.1 on
    // each axis.
    const float p = m_outputBlend >= 0.0f ? m_outputBlend : 1.0f;
    const float shakeFrom = ShakeFor(m_previousOutput);
    const float shake = (shakeFrom + p * (ShakeFor(m_outputCursor) - shakeFrom)) * 0.1f;
    if (m_pCamera) m_pCamera->SetShakeAmplitude(D3DXVECTOR3(shake, shake, shake));
}

// Next is handled first and returns, so holding both only goes forward. On the output page next
// commits; back on the character page does nothing.
void SceneCharacterSelect::ChangePage(const Commands& commands) {
    // The missile model is shown only while the equipment page is current.
    auto showMissile = [this](bool shown) {
        if (m_pMissileModel) m_pMissileModel->shown = shown ? 1 : 0;
    };
    if (commands.next) {
        switch (m_cameraState) {
        case kCameraCharacter:
            SetCameraState(kCameraToEquipment);
            BuildPage(kCameraEquipment);
            showMissile(true);
            return;
        case kCameraEquipment:
            SetCameraState(kCameraToOutput);
            BuildPage(kCameraOutput);
            showMissile(false);
            return;
        case kCameraOutput: Commit(); return;
        default: return;
        }
    }
    if (commands.back) {
        switch (m_cameraState) {
        case kCameraEquipment:
            SetCameraState(kCameraBackToCharacter);
            BuildPage(kCameraCharacter);
            showMissile(false);
            return;
        case kCameraOutput:
            SetCameraState(kCameraBackToEquipment);
            BuildPage(kCameraEquipment);
            showMissile(true);
            return;
        default: return;
        }
    }
}

// Output becomes the difficulty and picks the attack level; character and set pick the fighter.
// Velrin, set 2, output 3 gives fighter 2, difficulty 3 and attack level 0.7.
void SceneCharacterSelect::Commit() {
    Environment2* env = g_pEnvironment2;
    if (!env) return;
    env->damageFactor = 1.0f;
    env->level = 1;
    env->bossTimeLimit = -1.0f;
    env->singleStage = 0;
    env->attackLevel = AttackLevelFor(m_outputCursor);
    env->difficulty = m_outputCursor;
    env->fighter = FighterFor(m_characterCursor, m_equipmentCursor);
    // Null when the start object is not a scene request object, and then the environment's manager
    // is used.
    SceneRequests* manager = dynamic_cast<SceneRequests*>(m_pStartObject);
    if (!manager) manager = env->gameManager;
    if (!manager) return;
    // Play mode 2, set by the title's extra start, requests the extra stage; any other mode stage
    // 1.
    if (env->playMode == 2)
        manager->RequestStageEx();
    else
        manager->RequestStage1();
}

// ---------------------------------------------------------------------------
// Pages

void SceneCharacterSelect::BuildPage(int page) {
    CharacterSelect_Window* first = m_pWindows[0];
    CharacterSelect_Window* second = m_pWindows[1];
    CharacterSelect_Window* third = m_pWindows[2];
    // Bramel enters from the given portrait and bubble points, then moves to the same two places
    // on every page.
    auto bubble = [this](D3DXVECTOR2 portraitFrom, D3DXVECTOR2 bubbleFrom) {
        if (!m_pBramel) return;
        m_pBramel->Appear(portraitFrom, bubbleFrom);
        m_pBramel->MoveTo(Pixels(980.0f, 420.0f), Pixels(0.0f, 560.0f));
    };
    auto place = [this](float yaw, float pitch, float roll, D3DXVECTOR3 position, int row) {
        if (m_pTitle) m_pTitle->Place(position, YawPitchRollDegrees(yaw, pitch, roll), row);
    };
    switch (page) {
    // Page 0 is the character page as first shown; it differs only in a bubble entering from
    // further right.
    case 0:
    case kCameraCharacter:
        if (first) {
            first->Show(Pixels(180.0f, 180.0f), Pixels(360.0f, 360.0f));
            first->SetHeading(kCharacterHeading);
            // The cursor is clamped to 1 to 3 before indexing the names.
            first->SetBody(kCharacterNames[std::clamp(m_characterCursor, 1, kCharacterCount) - 1]);
        }
        if (second) second->Hide();
        if (third) third->Hide();
        if (page == 0)
            bubble(Pixels(1580.0f, 420.0f), Pixels(0.0f, 880.0f));
        else
            bubble(Pixels(1030.0f, 470.0f), Pixels(50.0f, 610.0f));
        if (m_pBramel) m_pBramel->SetSpeech(kCharacterPrompt);
        place(105.0f, 0.0f, 0.0f, {50.0f, 0.0f, 0.0f}, 0);
        break;
    case kCameraEquipment:
        // A character chosen after the equipment may not offer that
        // equipment: take its next available one, so that no locked
        // fighter can be confirmed.
        if (!IsEquipmentAvailable(m_characterCursor, m_equipmentCursor)) {
            // Takes the lowest available set; when none is available the cursor stays. Velrin with
            // only set 2 open and cursor 1 moves to 2.
            for (int e = 1; e <= kEquipmentCount; ++e)
                if (IsEquipmentAvailable(m_characterCursor, e)) {
                    m_equipmentCursor = e;
                    break;
                }
        }
        if (first) first->Show(Pixels(890.0f, 120.0f), Pixels(700.0f, 360.0f));
        if (second) second->Show(Pixels(180.0f, 200.0f), Pixels(250.0f, 400.0f));
        if (third) third->Hide();
        bubble(Pixels(1030.0f, 470.0f), Pixels(50.0f, 610.0f));
        // Called after the cursor check, so the texts and missile type match the set that would be
        // confirmed.
        ShowEquipment();
        if (m_pBramel) m_pBramel->SetSpeech(kEquipmentPrompt);
        place(255.0f, 15.0f, -5.0f, {-50.0f, -20.0f, 0.0f}, 1);
        break;
    case kCameraOutput:
        if (first) first->Hide();
        if (second) second->Show(Pixels(950.0f, 100.0f), Pixels(610.0f, 200.0f));
        if (third) third->Hide();
        bubble(Pixels(1030.0f, 470.0f), Pixels(50.0f, 610.0f));
        ShowOutput(m_outputCursor);
        if (m_pBramel) m_pBramel->SetSpeech(kOutputPrompt);
        place(90.0f, 0.0f, 30.0f, {50.0f, 5.0f, 0.0f}, 2);
        break;
    default: break;
    }
}

void SceneCharacterSelect::ShowCharacter() {
    // Clamped to 1 to 3, so the texts always come from the three tables.
    const int index = std::clamp(m_characterCursor, 1, kCharacterCount) - 1;
    if (CharacterSelect_Window* first = m_pWindows[0]) {
        first->SetHeading(kCharacterHeading);
        first->SetBody(kCharacterNames[index]);
    }
    if (m_pBramel) m_pBramel->SetSpeech(kCharacterComments[index]);
    // The third character has no rider model of its own.
    if (m_pPlayerModel && index < 2) m_pPlayerModel->SetModel(index == 0 ? 2 : 3);
}

// The character decides first; Velrin's set then follows the equipment cursor. The missile model
// gets the set's type: 3 for Velrin's set 2, 2 otherwise.
void SceneCharacterSelect::ShowEquipment() {
    const EquipmentText* text = &kVelrinStandard;
    if (m_characterCursor == 2)
        text = &kToskaSet;
    else if (m_characterCursor == 3)
        text = &kBramelSet;
    else if (m_equipmentCursor == 2)
        text = &kVelrinHeavy;
    if (CharacterSelect_Window* first = m_pWindows[0]) {
        first->SetHeading(text->gunName);
        first->SetBody(text->gunText);
    }
    if (CharacterSelect_Window* second = m_pWindows[1]) {
        second->SetHeading(text->missileName);
        second->SetBody(text->missileText);
    }
    if (m_pBramel) m_pBramel->SetSpeech(text->comment);
    if (m_pMissileModel) m_pMissileModel->SetType(text->missileType);
}

void SceneCharacterSelect::ShowOutput(int output) {
    // Clamped to 1 to 4 before indexing the texts.
    const OutputText& text = kOutputTexts[std::clamp(output, 1, kOutputCount) - 1];
    if (CharacterSelect_Window* second = m_pWindows[1]) {
        second->SetHeading(text.caption);
        second->SetBody(text.description);
    }
    if (m_pBramel) m_pBramel->SetSpeech(text.comment);
}

// ---------------------------------------------------------------------------
// Camera

void SceneCharacterSelect::SetCameraState(int state) {
    // An unchanged state keeps m_from, so a looping page does not restart its segment start.
    if (state == m_cameraState) return;
    const bool leavingStart = m_cameraState == kCameraStart;
    m_cameraState = state;
    m_keyframeIndex = 0;
    // The new segment starts where the camera is now, so changing page mid-move makes no jump;
    // without a camera the last approached keyframe's position stands in.
    const D3DXVECTOR3 position = m_pCamera ? m_pCamera->GetWorldPosition() : m_to.position;
    // Leaving the start uses kStartSpeed, no rotation and the origin as target; otherwise the
    // speed, rotation and target of the keyframe being approached.
    if (leavingStart)
        m_from = CameraKeyframe{position, kStartSpeed, D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f),
                                D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
    else
        m_from = CameraKeyframe{position, m_to.speed, m_to.rotation, m_to.target};
}

// When the current path is used up, a move ends on its page, the start leads to the opening
// flight, and a page's circle starts over; the first keyframe of the new path is returned.
SceneCharacterSelect::CameraKeyframe SceneCharacterSelect::NextKeyframe() {
    auto pathOf = [this](int state) -> const std::vector<CameraKeyframe>* {
        return state >= 1 && state <= kPathCount ? &m_paths[state - 1] : nullptr;
    };
    const std::vector<CameraKeyframe>* path = pathOf(m_cameraState);
    if (!path || m_keyframeIndex >= path->size()) {
        int next = m_cameraState;
        switch (m_cameraState) {
        case kCameraStart: next = kCameraOpening; break;
        case kCameraOpening:
        case kCameraBackToCharacter: next = kCameraCharacter; break;
        case kCameraToEquipment:
        case kCameraBackToEquipment: next = kCameraEquipment; break;
        case kCameraToOutput: next = kCameraOutput; break;
        default: break;  // the pages loop
        }
        m_keyframeIndex = 0;
        SetCameraState(next);
        path = pathOf(m_cameraState);
    }
    // With no path m_from is returned, giving a segment of zero length.
    if (!path || path->empty()) return m_from;
    return (*path)[m_keyframeIndex++];
}

void SceneCharacterSelect::FollowCamera(float timeStep) {
    // A new segment begins in the start state and each time the last one's time is up. Its
    // duration is distance over the mean of the two speeds: from speed 100 to 2 over 51 units
    // gives 51 / 51 = 1 second.
    if (m_cameraState == kCameraStart || m_segmentElapsed >= m_segmentDuration) {
        m_from = m_to;
        const CameraKeyframe next = NextKeyframe();
        m_to = next;
        m_segmentElapsed = 0.0f;
        const D3DXVECTOR3 span = m_to.position - m_from.position;
        const float meanSpeed = (m_from.speed + m_to.speed) * 0.5f;
        // Zero duration when both speeds are zero; f is then 1, putting the camera on m_to at
        // once.
        m_segmentDuration = meanSpeed > 0.0f ? D3DXVec3Length(&span) / meanSpeed : 0.0f;
    }
    const float f = m_segmentDuration > 0.0f ? std::min(m_segmentElapsed / m_segmentDuration, 1.0f) : 1.0f;
    // The first half of the time covers the from-keyframe's share of the
    // distance, the second half the to-keyframe's.
    const float speedSum = m_from.speed + m_to.speed;
    float h = f;
    if (speedSum > 0.0f) {
        const float d = m_from.speed / speedSum;
        const float e = m_to.speed / speedSum;
        // Continuous at f 0.5, where both branches give d, and reaches 1 at f 1. Speeds 100 and 2
        // give d about 0.98, so 98% of the distance is covered in the first half of the time.
        h = f <= 0.5f ? 2.0f * f * d : (f - 0.5f) * 2.0f * e + d;
    }
    if (m_pCamera) {
        m_pCamera->SetWorldPosition(m_from.position + (m_to.position - m_from.position) * h);
        D3DXQUATERNION rotation;
        // Rotation and target follow f directly, not the speed-weighted h.
        D3DXQuaternionSlerp(&rotation, &m_from.rotation, &m_to.rotation, f);
        m_pCamera->SetOrientation(rotation);
        m_pCamera->SetPlacedLookAtWorld(m_from.target + (m_to.target - m_from.target) * f);
    }
    // Elapsed time grows after placing, so a new segment is first drawn at f 0, its start.
    m_segmentElapsed += timeStep;
}

// ---------------------------------------------------------------------------
// Frame

SceneCharacterSelect::Commands SceneCharacterSelect::ReadCommands() const {
    // All commands are false when there is no input manager.
    Commands commands;
    InputManager* input = GetInputManager();
    if (!input) return commands;
    commands.up = input->IsCommandPressed(Cmd::kMenuUp);
    commands.down = input->IsCommandPressed(Cmd::kMenuDown);
    commands.next = input->IsCommandPressed(Cmd::kSelectNext);
    commands.back = input->IsCommandPressed(Cmd::kSelectBack);
    // The stick adds to the bound commands: either axis at or past its negative dead zone counts
    // as up, at or past its positive one as down.
    if (const DIJOYSTATE* pad = input->GetPadState()) {
        const int tx = input->GetPadDeadZoneX();
        const int ty = input->GetPadDeadZoneY();
        if (pad->lY <= -ty || pad->lX <= -tx) commands.up = true;
        if (pad->lY >= ty || pad->lX >= tx) commands.down = true;
    }
    return commands;
}

void SceneCharacterSelect::OnUpdate(float timeStep) { Step(ReadCommands(), timeStep); }

void SceneCharacterSelect::Step(const Commands& commands, float timeStep) {
    // Subtracting keeps one burst per 0.25 seconds on average, though a long frame still makes
    // only one.
    m_puffTimer += timeStep;
    if (m_puffTimer >= kPuffInterval) {
        m_puffTimer -= kPuffInterval;
        EmitPuffs();
    }
    if (m_cameraState == kCameraCharacter) {
        // The character page moves its cursor only once a page is current, never during a move
        // between pages.
        const int before = m_characterCursor;
        StepChoice(commands, m_characterCursor, kCharacterCount, false);
        if (m_characterCursor != before) {
            // The latch is set only when the cursor moved, and holds until both directions are
            // released.
            m_choiceLatch = true;
            ShowCharacter();
        }
    }
    if (m_cameraState == kCameraEquipment) {
        const int before = m_equipmentCursor;
        StepChoice(commands, m_equipmentCursor, kEquipmentCount, true);
        if (m_equipmentCursor != before) {
            m_choiceLatch = true;
            ShowEquipment();
        }
    }
    // Runs before ChangePage, so a commit in the same frame uses the cursors as moved this frame,
    // and the camera follows last after any state change.
    UpdateOutput(commands, timeStep);
    ChangePage(commands);
    FollowCamera(timeStep);
}

void SceneCharacterSelect::EmitPuffs() {
    if (!m_pSmoke) return;
    // Fifteen puffs across x at 7 units apart from -49 to 49, plus a random part. With the random
    // values at 0, y is -20 at i 0 and 20 at i ±7, so the row rises toward both ends.
    for (int i = -7; i <= 7; ++i) {
        Smoke::SetParam param(GetObjectManager(), "Sprite3D");
        Smoke* smoke = m_pSmoke->AcquireSmoke(&param);
        // The first puff the factory cannot give ends the whole burst.
        if (!smoke) return;
        const float r1 = RandomFloat(), r2 = RandomFloat(), r3 = RandomFloat();
        const float r4 = RandomFloat(), r5 = RandomFloat(), r6 = RandomFloat();
        const float fi = static_cast<float>(i);
        smoke->Position() = D3DXVECTOR3(7.0f * fi + 5.0f * r1, 40.0f * std::fabs(fi) / 7.0f - (5.0f * r2 + 20.0f),
                                        100.0f * r3 - 40.0f);
        smoke->m_velocity = D3DXVECTOR3(1.0f - 2.0f * r4, 0.5f - r5, -10.0f - 10.0f * r6);
        smoke->m_lifeRate = 0.25f;
        smoke->Release();
    }
}

void SceneCharacterSelect::OnRender() { ApplyOutputLighting(); }

// Fog mode switches halfway through a blend. Distances, fog colour and lights move from the
// previous look to the current over the blend; with no blend both ends are the current look.
// Distances are cells times the cell's x size, 1000 by default: far 4 cells gives 4000.
void SceneCharacterSelect::ApplyOutputLighting() {
    const OutputLook& current = kOutputLooks[std::clamp(m_outputCursor, 1, kOutputCount) - 1];
    const OutputLook& previous = kOutputLooks[std::clamp(m_previousOutput, 1, kOutputCount) - 1];
    const bool blending = m_outputBlend >= 0.0f;
    const float t = blending ? m_outputBlend : 1.0f;
    const OutputLook& from = blending ? previous : current;
    const D3DXVECTOR3* cellSize = g_pEnvironment ? g_pEnvironment->GetAreaCellSize() : nullptr;
    const float cell = cellSize ? cellSize->x : 1000.0f;
    if (ShaderManager* shaders = GetShaderManager()) {
        FogParam fog;
        fog.enable = blending && t < 0.5f ? previous.fogMode : current.fogMode;
        fog.farValue = (from.farCells + (current.farCells - from.farCells) * t) * cell;
        fog.nearValue = (from.nearCells + (current.nearCells - from.nearCells) * t) * cell;
        fog.color = MixColor(from.fogColor, current.fogColor, t);
        shaders->SetFog(fog);
    }
    if (ResourceManager* resources = GetResourceManager()) {
        if (RenderParameter* parameter = resources->GetRenderParameter()) {
            D3DXVECTOR4* targets[3] = {&parameter->m_ambient, &parameter->m_diffuse, &parameter->m_specular};
            for (int i = 0; i < 3; ++i) *targets[i] = from.light[i] + (current.light[i] - from.light[i]) * t;
        }
    }
}
