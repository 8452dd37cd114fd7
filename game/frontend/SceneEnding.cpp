/*
 * Plays the game's ending as a timed script of steps that show credit pictures, fade two
 * half-screen panels, and steer a flying machine. At the end it passes control to the game's bonus
 * or end requests. OnInitialize must run first: it builds the world and camera, registers the
 * picture cells, and then creates the objects that the frame code reads. Each frame, OnUpdate
 * advances the step timer, panels, flight and a reference position that drifts forward, then
 * places the machine, camera and smoke relative to it and ages the pictures. OnRender then applies
 * fog, lighting and each picture's fade alpha.
 */
#include "game/frontend/SceneEnding.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/assets/BlendAdditionalMaterial.h"
#include "engine/assets/Chara2D.h"
#include "engine/assets/CharaSelectFonts.h"
#include "engine/assets/FillObject.h"
#include "engine/assets/FontManager.h"
#include "engine/assets/RenderObjectSpr2D.h"
#include "engine/assets/ResourceManager.h"
#include "engine/assets/devices/InputManager.h"
#include "engine/assets/shaders/ShaderManager.h"
#include "engine/assets/shaders/Shader_Bloom.h"
#include "engine/core/Environment.h"
#include "engine/core/Utility.h"
#include "engine/core/render/ObjectManager.h"
#include "engine/core/render/RenderParameter.h"
#include "game/frontend/PanelSprSet.h"
#include "game/frontend/SceneTitle.h"
#include "game/frontend/Title_Background.h"
#include "game/player/PlayerStub.h"
#include "game/screen/SceneObjectParam.h"
#include "game/screen/ScreenLayout.h"
#include "game/screen/ViewObject.h"
#include "game/state/Environment2.h"
#include "game/state/InputCommands.h"
#include "game/state/SceneRequests.h"
#include "game/world/AreaManager.h"
#include "game/world/effects/EffectGenerator.h"
#include "game/world/effects/EffectSupport.h"
#include "game/world/effects/LightObject.h"
#include "game/world/effects/Smoke.h"
#include "game/world/terrain/AreaFactories.h"
#include "game/world/terrain/GroundGenerator.h"
#include "game/world/terrain/SkyDome.h"
#include "platform/dinput/dinput.h"

using namespace Quorvex;

namespace {

// Return; pad button 1, which is pad slot 5 (the stick's four directions come first).
constexpr InputManager::KeyBinding kEventSkipBinding[] = {{Cmd::kSkipEvent, DIK_RETURN, 5}};
using Quorvex::kDegree;
// Lifetime of a normal credit picture, including the one-second fade-in and one-second fade-out
// applied by PictureAlpha.
constexpr float kCreditLifetime = 5.5f;
constexpr float kLongCreditLifetime = 15.0f;
// Seconds between smoke batches; OnUpdate spends the accumulated time in steps of this size.
constexpr float kSmokeInterval = 0.1f;
// Panel alpha change per second, so a panel goes from clear to opaque in 2 s.
constexpr float kPanelRate = 0.5f;
constexpr float kPictureDrawPriority = 200.0f;
constexpr float kPanelDrawPriority = 2000.0f;

// The fill's fade endpoints; step 13 passes them in the opposite order from CreateBackdrop.
const float kEndingWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float kEndingClear[4] = {0.0f, 0.0f, 0.0f, 0.0f};

// Position and size of a credit picture on the material, in the cell units given by the comment
// above.
struct CreditCell {
    const char* id;
    float x, y, w, h;
};

// The credit pictures on "matEnding" (cells of 64 texels).
const CreditCell kCreditCells[] = {
    {"end_program", 0, 0, 5, 1},   {"end_graphic", 5, 0, 5, 1},   {"end_titlelogo", 10, 0, 5, 1},
    {"end_origin", 0, 1, 2, 1},    {"end_music", 2, 1, 2, 1},     {"end_plan", 4, 1, 2, 1},
    {"end_etc", 6, 1, 2, 1},       {"end_spthx", 8, 1, 8, 1},     {"end_illust", 0, 2, 8, 1},
    {"end_credit01", 0, 3, 6, 1},  {"end_credit02", 6, 3, 2, 1},  {"end_credit03", 8, 3, 2, 1},
    {"end_credit04", 10, 3, 1, 1}, {"end_credit05", 11, 3, 4, 1}, {"end_credit06", 0, 4, 4, 1},
    {"end_credit07", 4, 4, 7, 1},  {"end_credit08", 12, 4, 4, 1}, {"end_credit09", 0, 5, 4, 1},
    {"end_credit10", 4, 5, 7, 1},  {"end_bullet", 0, 6, 8, 1},    {"end_lua", 8, 6, 2, 1},
    {"end_credit11", 10, 6, 3, 1}, {"end_credit12", 0, 7, 4, 1},  {"end_credit13", 4, 7, 9, 1},
    {"end_credit14", 0, 8, 6, 1},  {"end_credit15", 6, 8, 9, 1},  {"end_se", 0, 9, 5, 1},
    {"end_tex", 5, 9, 6, 1},       {"end_middle", 0, 10, 5, 1},   {"end_credit16", 5, 10, 7, 1},
    {"end_credit17", 0, 11, 7, 1}, {"end_credit18", 7, 11, 9, 1}, {"end_msg1", 0, 12, 9, 1},
    {"end_msg2", 0, 13, 10, 1},    {"end_msg3", 0, 14, 9, 1},
};

// Credit picture placement; id must match an id in kCreditCells, which RegisterPictures makes
// available.
struct Credit {
    const char* id;
    float x, y;
};

// The pictures of the credit steps, in pixels of the pictures' screen.
const Credit kStep2[] = {{"end_origin", 200, 200}, {"end_credit16", 300, 300}, {"end_credit07", 450, 350}};
// Step 3 starts 5 s after step 2 (kFollowUp[2]), while step 2's pictures still live 5.5 s, so the
// two sets overlap for 0.5 s as the earlier set fades out.
const Credit kStep3[] = {{"end_origin", 200, 100},
                         {"end_credit18", 300, 200},
                         {"end_credit11", 500, 250},
                         {"end_credit17", 300, 400},
                         {"end_credit10", 500, 450}};
// The credits for steps 5 to 8 sit at x 1380 and beyond, while the other steps use x 200 to 700.
const Credit kStep5[] = {{"end_plan", 1380, 150}, {"end_program", 1380, 182},  {"end_graphic", 1380, 214},
                         {"end_etc", 1660, 214},  {"end_credit01", 1530, 350}, {"end_credit02", 1830, 400}};
const Credit kStep6[] = {{"end_music", 1380, 200}, {"end_credit06", 1480, 300}, {"end_credit04", 1830, 350}};
const Credit kStep7[] = {{"end_illust", 1380, 200}, {"end_credit09", 1480, 300}, {"end_credit08", 1730, 350}};
const Credit kStep8[] = {{"end_titlelogo", 1380, 200},
                         {"end_credit05", 1680, 270},
                         {"end_spthx", 1380, 400},
                         {"end_credit03", 1680, 470}};
const Credit kStep10[] = {{"end_tex", 200, 70},       {"end_credit12", 300, 140}, {"end_se", 200, 220},
                          {"end_credit13", 300, 290}, {"end_credit14", 300, 340}, {"end_credit15", 300, 390},
                          {"end_middle", 200, 480},   {"end_bullet", 300, 550},   {"end_lua", 300, 600}};
// These pictures live 15 s, and step 12 begins 16 s after this step.
const Credit kStep11[] = {{"end_msg1", 200, 250},
                          {"end_msg2", 200, 300},
                          {"end_msg3", 200, 350},
                          {"end_credit01", 300, 500},
                          {"end_credit02", 700, 500}};

// Seconds until the next step, by step; later steps wait 5 s.
const float kFollowUp[SceneEnding::kStepCount] = {3.5f, 2.0f, 5.0f, 5.0f,  2.5f, 5.0f, 5.0f, 5.0f,
                                                  5.0f, 2.5f, 5.0f, 16.0f, 3.0f, 5.0f, 5.0f};

// Fog distances are multiples of the area cell size; SetLook scales them.
const SceneEnding::Look kEndingLook = {
    .fogNear = 2.0f,
    .fogFar = 4.5f,
    .fogColor = 0xFF080808,
    .ambient = {0.2f, 0.2f, 0.5f, 1.0f},
    .diffuse = {0.1f, 0.1f, 0.2f, 1.0f},
    .specular = {0.75f, 0.75f, 1.0f, 1.0f},
};

// Converts a 0..1 float to a clamped byte, e.g. 0.5 gives lround(127.5) = 128, and -0.1 gives 0.
int ToByte(float value) { return static_cast<int>(std::clamp(std::lround(value * 255.0f), 0L, 255L)); }

}  // namespace

// The scene creates its own object and area managers instead of borrowing them.
SceneEnding::SceneEnding() {
    m_name = "ending";
    m_objectManagerCreation = CreateOwn;
    m_areaManagerCreation = CreateOwn;
    m_objectManagerParam = OneJobObjects(32);
}

// ReleaseAll is safe on partially built scenes, so destruction also cleans up after a failed
// OnInitialize.
SceneEnding::~SceneEnding() { ReleaseAll(); }

void SceneEnding::ReleaseAll() {
    // BindEventSkip returns its bind argument, so unbinding stores false and a second call skips
    // the unbind.
    if (m_bound) m_bound = SceneEnding::BindEventSkip(GetInputManager(), false);
    ReleasePictures(m_pictures);
    // The machine is asked to leave the world before its reference is dropped below.
    if (m_pMachine) m_pMachine->RequestRemove(true);
    RemoveCamera(m_pCamera);
    // Detaching the area factory before the releases keeps the area manager from using this
    // scene's factory afterwards.
    if (IAreaManager* areas = GetAreaManager()) areas->SetAreaFactory(nullptr);
    ReleasePanels(m_pPanels);
    SAFE_RELEASE(m_pFill);
    SAFE_RELEASE(m_pSmoke);
    SAFE_RELEASE(m_pEffects);
    SAFE_RELEASE(m_pBackground);
    SAFE_RELEASE(m_pFont);
    SAFE_RELEASE(m_pLight);
    SAFE_RELEASE(m_pMachine);
    SAFE_RELEASE(m_pCamera);
}

// ---------------------------------------------------------------------------
// Shared with the other front-end scenes

bool SceneEnding::AddPicture(PictureList& pictures, ObjectManager* objects, const char* id, float x, float y,
                             float lifetime) {
    // Returns false only when the sprite cannot be created; an unknown id still adds a picture,
    // sized 0 by 0.
    RenderObjectSpr2D* sprite = RenderObjectSpr2D::Create(objects);
    if (!sprite) return false;
    float width = 0.0f, height = 0.0f;
    if (IResourceManager* resources = objects ? objects->GetResourceManager() : nullptr)
        if (Chara2D* chara = resources->GetChara2D(id)) {
            sprite->m_sprite.SetChara2D(*chara);
            width = chara->width;
            height = chara->height;
        }
    // Positions and sizes are authored for a screen kPictureScreenWidth wide and scaled by the
    // same factor on both axes to the layout width.
    const float k = ScreenLayout::kWidth / kPictureScreenWidth;
    ScreenLayout::Current().Place(sprite->m_sprite, x * k, y * k, width * k, height * k);
    sprite->m_sprite.centered = 0;
    // The picture starts fully transparent; ApplyLook sets its alpha every render from elapsed and
    // lifetime.
    sprite->m_sprite.color = 0x00FFFFFF;
    sprite->m_blendMode = ShaderManager::BlendAlpha;
    sprite->SetRenderStage("Sprite2D");
    sprite->SetDrawPriority(kPictureDrawPriority);
    sprite->Show();
    // The list owns the sprite from here; AgePictures or ReleasePictures hide and release it.
    pictures.push_back(Picture{x, y, 0.0f, lifetime, sprite});
    return true;
}

// Advances every picture by timeStep and removes those that reached their lifetime, erasing
// through the iterator so the loop stays valid.
void SceneEnding::AgePictures(PictureList& pictures, float timeStep) {
    for (auto it = pictures.begin(); it != pictures.end();) {
        it->elapsed += timeStep;
        if (it->elapsed >= it->lifetime) {
            if (it->sprite) {
                it->sprite->Hide();
                it->sprite->Release();
            }
            it = pictures.erase(it);
        } else {
            ++it;
        }
    }
}

void SceneEnding::ReleasePictures(PictureList& pictures) {
    for (Picture& picture : pictures) {
        if (!picture.sprite) continue;
        picture.sprite->Hide();
        picture.sprite->Release();
    }
    pictures.clear();
}

// Fades in over the first second and out over the last. With lifetime 5.5: elapsed 0.25 gives t
// 0.25 and alpha 64, elapsed 3 gives 255, and elapsed 5 leaves 0.5 remaining, giving alpha 128. If
// less than a second remains, the fade-out takes precedence over the fade-in.
int SceneEnding::PictureAlpha(float elapsed, float lifetime) {
    const float remaining = lifetime - elapsed;
    float t = remaining < 1.0f ? remaining : std::min(elapsed, 1.0f);
    t = std::clamp(t, 0.0f, 1.0f);
    if (t >= 1.0f) return 255;
    if (t <= 0.0f) return 0;
    return static_cast<int>(std::lround(t * 255.0f));
}

void SceneEnding::SetLook(SceneBase* scene, const Look& look) {
    const D3DXVECTOR3* cell = g_pEnvironment ? g_pEnvironment->GetAreaCellSize() : nullptr;
    // The look's fog values are in cells; for example, fogNear 2.0 with a cell width of 1000
    // becomes 2000. The value 1000 is used when no environment is present.
    const float s = cell ? cell->x : 1000.0f;
    if (ShaderManager* shaders = scene ? scene->GetShaderManager() : nullptr) {
        FogParam fog;
        fog.enable = 2;
        fog.farValue = look.fogFar * s;
        fog.nearValue = look.fogNear * s;
        fog.color = look.fogColor;
        shaders->SetFog(fog);
    }
    if (ResourceManager* resources = scene ? scene->GetResourceManager() : nullptr) {
        if (RenderParameter* parameter = resources->GetRenderParameter()) {
            parameter->m_ambient = look.ambient;
            parameter->m_diffuse = look.diffuse;
            parameter->m_specular = look.specular;
        }
    }
}

// Runs every render, so the look is reapplied each frame and pictures fade smoothly between
// updates.
void SceneEnding::ApplyLook(SceneBase* scene, PictureList& pictures) {
    SetLook(scene, kEndingLook);
    for (Picture& picture : pictures)
        if (picture.sprite)
            picture.sprite->m_sprite.color =
                (static_cast<D3DCOLOR>(PictureAlpha(picture.elapsed, picture.lifetime)) << 24) | 0xFFFFFFu;
}

// Builds a half-screen panel in normalized units, with height 1 and width g_Aspect / 2, using the
// end_white cell that RegisterPictures creates.
RenderObjectSpr2D* SceneEnding::CreatePanel(ObjectManager* objects, float x, D3DCOLOR color) {
    RenderObjectSpr2D* panel = objects ? RenderObjectSpr2D::Create(objects) : nullptr;
    if (!panel) return nullptr;
    if (IResourceManager* resources = objects->GetResourceManager())
        if (Chara2D* chara = resources->GetChara2D("end_white")) panel->m_sprite.SetChara2D(*chara);
    panel->m_sprite.x = x;
    panel->m_sprite.y = 0.0f;
    panel->m_sprite.width = g_Aspect * 0.5f;
    panel->m_sprite.height = 1.0f;
    panel->m_sprite.centered = 0;
    panel->m_sprite.color = color;
    panel->m_blendMode = ShaderManager::BlendAlpha;
    panel->SetRenderStage("Sprite2D");
    panel->SetDrawPriority(kPanelDrawPriority);
    panel->Show();
    return panel;
}

// The left panel starts opaque black and the right one clear black; UpdatePanels only changes
// their alpha byte. Both panels are attempted even if the first fails.
bool SceneEnding::CreatePanels(ObjectManager* objects, RenderObjectSpr2D* (&panels)[2]) {
    panels[0] = CreatePanel(objects, 0.0f, 0xFF000000);
    panels[1] = CreatePanel(objects, g_Aspect * 0.5f, 0x00000000);
    return panels[0] && panels[1];
}

// Hides before releasing, and leaves each entry null through SAFE_RELEASE.
void SceneEnding::ReleasePanels(RenderObjectSpr2D* (&panels)[2]) {
    for (RenderObjectSpr2D*& panel : panels) {
        if (panel) panel->Hide();
        SAFE_RELEASE(panel);
    }
}

// Returns -1 if the render groups or shapes fail; otherwise returns CreateWorld's result, which
// also fills camera.
int SceneEnding::CreateFrontEndWorld(SceneBase* scene, ViewObject** camera) {
    ObjectManager* objects = scene->GetObjectManager();
    IAreaManager* areas = scene->GetAreaManager();
    if (SceneTitle::CreateRenderGroups(objects, true) < 0) return -1;
    if (SceneTitle::RegisterShapes(areas) < 0) return -1;
    return SceneTitle::CreateWorld(objects, areas, new AreaFactory_6(areas, objects), camera);
}

// Points the environment's follow and centre at the camera, with zero motion and identity
// orientation, then moves the area manager's central point to base's cell and offset.
void SceneEnding::CenterOn(IAreaManager* areas, ViewObject* camera, const AreaPos& base) {
    if (g_pEnvironment2) {
        CenterInfo& center = g_pEnvironment2->centerInfo;
        g_pEnvironment2->followedObject = camera;
        center.pObject = camera;
        center.pos = base;
        center.move = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        center.orientation = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    }
    if (areas) areas->SetCentralPoint(base.GetCell(), D3DXVECTOR3(base.x.offset, base.y.offset, base.z.offset), 0);
}

// Returns whether the skip binding was made, which is false when the scene has no input manager;
// the caller stores this for ReleaseAll.
bool SceneEnding::StartShot(SceneBase* scene, ViewObject* camera, const AreaPos& base) {
    const bool bound = BindEventSkip(scene->GetInputManager(), true);
    CenterOn(scene->GetAreaManager(), camera, base);
    if (ShaderManager* shaders = scene->GetShaderManager())
        if (auto* bloom = dynamic_cast<Shader_Bloom*>(shaders->GetShader("Bloom"))) bloom->m_threshold = 0.7f;
    return bound;
}

bool SceneEnding::BindEventSkip(InputManager* input, bool bind) {
    if (!input) return false;
    if (bind)
        input->BindTable(kEventSkipBinding);
    else
        input->UnbindTable(kEventSkipBinding);
    return bind;
}

// Clears every environment reference to the camera so that nothing keeps using it after its
// removal request.
void SceneEnding::RemoveCamera(ViewObject* camera) {
    if (!camera) return;
    camera->RequestRemove(true);
    if (!g_pEnvironment2) return;
    if (g_pEnvironment2->viewObject == camera) g_pEnvironment2->SetViewObject(nullptr);
    if (g_pEnvironment2->followedObject == camera) g_pEnvironment2->followedObject = nullptr;
    if (g_pEnvironment2->centerInfo.pObject == camera) g_pEnvironment2->centerInfo.pObject = nullptr;
}

// The projection is rebuilt from the device's current viewport before the camera is set up.
// Returns -1 for a null camera or a failed Initialize.
int SceneEnding::PlaceCamera(SceneBase* scene, ViewObject* camera) {
    ObjectManager* objects = scene->GetObjectManager();
    if (IDirect3DDevice9* device = scene->GetDevice()) {
        D3DVIEWPORT9 viewport{};
        if (objects && SUCCEEDED(device->GetViewport(&viewport))) objects->SetProjection(viewport);
    }
    if (g_pEnvironment2) g_pEnvironment2->followedObject = nullptr;
    if (!camera || camera->Initialize(0) < 0) return -1;
    camera->SetMode(ViewObject::ModePlaced);
    // The camera sits 50 units back and looks at a point 4 units lower at z 0, giving a slight
    // downward angle.
    camera->SetWorldPosition(D3DXVECTOR3(0.0f, 520.0f, -50.0f));
    camera->SetPlacedLookAtWorld(D3DXVECTOR3(0.0f, 516.0f, 0.0f));
    return 0;
}

int SceneEnding::CreateBackdrop(ObjectManager* objects, FillObject** fill, Title_Background** background) {
    // The output pointer is set right after AddRef, before Initialize can fail, so ReleaseAll
    // still frees the object on the error path.
    auto* fade = new FillObject(objects);
    fade->AddRef();
    *fill = fade;
    if (fade->Initialize(0) < 0) return -1;
    // Priority 100 is below the pictures' 200 and the panels' 2000.
    fade->SetDrawPriority(100.0f);
    fade->SetFade(kEndingClear, kEndingWhite, 0.5f);

    if (g_pEnvironment2 && g_pEnvironment2->groundGenerator)
        if (SkyDome* sky = g_pEnvironment2->groundGenerator->GetSkyDome()) {
            sky->SetPositionOffset(D3DXVECTOR3(0.0f, -7.0f, 0.0f));
            BlendAdditionalMaterial(sky, 3, 3, 0.0f);
        }

    auto* back = new Title_Background(objects);
    back->AddRef();
    *background = back;
    // Returns 0 only if the background initializes; a failure leaves the fill and sky changes in
    // place.
    return back->Initialize(0) < 0 ? -1 : 0;
}

// ---------------------------------------------------------------------------
// Set-up

int SceneEnding::OnInitialize(void*) {
    // Drops any existing ground generator before CreateFrontEndWorld builds the front-end world.
    if (g_pEnvironment2 && g_pEnvironment2->groundGenerator) g_pEnvironment2->SetGroundGenerator(nullptr);
    if (CreateFrontEndWorld(this, &m_pCamera) < 0) return -1;
    // Cells must be registered before CreateObjects, because CreatePanels looks up end_white.
    RegisterPictures(GetObjectManager());
    if (CreateObjects() < 0) return -1;

    // A zero duration makes the first OnUpdate run step 0 at once.
    m_step = 0;
    m_stepDuration = 0.0f;
    m_stepElapsed = 0.0f;
    m_sceneTime = 0.0f;
    m_flightOffset = D3DXVECTOR3(10.0f, 0.0f, 22.0f);
    // A negative flight duration marks the flight as idle for UpdateFlight.
    m_flightDuration = -1.0f;
    m_flightElapsed = 0.0f;
    m_reference = AreaPos::FromWorld(D3DXVECTOR3(0.0f, 1700.0f, 0.0f));
    // Done last, once the camera exists and m_reference is set, because StartShot centres on that
    // position.
    m_bound = StartShot(this, m_pCamera, m_reference);
    return 0;
}

void SceneEnding::RegisterPictureCell(ObjectManager* objects, const char* id, const char* material, float x, float y,
                                      float w, float h) {
    RegisterPanelCell(objects, id, material, 0.5f, x, y, w, h);
}

// Registers every credit cell from matEnding, then a single-cell end_white from matWhite for the
// panels, all at scale 0.5.
void SceneEnding::RegisterPictures(ObjectManager* objects) {
    for (const CreditCell& cell : kCreditCells)
        RegisterPictureCell(objects, cell.id, "matEnding", cell.x, cell.y, cell.w, cell.h);
    Chara2DCellSet set;
    set.resourceManager = objects ? objects->GetResourceManager() : nullptr;
    set.scale = 0.5f;
    set.chara.SetMaterial(FindMaterial(objects, "matWhite"));
    SetChara2DCell(set, "end_white", 0.0f, 0.0f, 1.0f, 1.0f);
}

int SceneEnding::CreateObjects() {
    ObjectManager* objects = GetObjectManager();
    IAreaManager* areas = GetAreaManager();
    // Clears the current player before the machine stub is created.
    if (g_pEnvironment2) g_pEnvironment2->SetPlayer(nullptr);
    // Each failure returns -1 right away; objects already created stay in members for ReleaseAll.
    if (PlaceCamera(this, m_pCamera) < 0) return -1;

    m_pLight = new LightObject(objects, areas, AreaPos::FromWorld(D3DXVECTOR3(100.0f, 350.0f, 1000.0f)));
    m_pLight->AddRef();
    if (m_pLight->Initialize(0) < 0) return -1;
    m_pEffects = new EffectGenerator(objects, areas, AreaPos());
    m_pEffects->AddRef();
    if (m_pEffects->Initialize(0) < 0) return -1;

    m_pMachine =
        new PlayerStub(objects, areas, AreaPos::FromCellAndOffset(Int3{0, 0, 0}, D3DXVECTOR3(0.0f, 100.0f, 0.0f)));
    m_pMachine->AddRef();
    PlayerStub::InitParam record;
    record.inputManager = GetInputManager();
    record.type = 2;
    if (m_pMachine->Initialize(record) < 0) return -1;
    // Set after Initialize, so the machine stays silent.
    m_pMachine->engineSound = 0;

    // The smoke factory receives the environment's centre information, which StartShot later
    // points at the camera.
    m_pSmoke = new SmokeFactory(objects, areas, g_pEnvironment2 ? &g_pEnvironment2->centerInfo : nullptr);
    m_pSmoke->AddRef();
    if (m_pSmoke->Initialize(0) < 0) return -1;
    m_smokeTimer = 0.0f;

    // The last stage ends in white: the ending comes out of it.
    if (CreateBackdrop(objects, &m_pFill, &m_pBackground) < 0) return -1;

    if (!CreatePanels(objects, m_pPanels)) return -1;

    m_pFont = CreateSelectFont(objects);
    return m_pFont ? 0 : -1;
}

// ---------------------------------------------------------------------------
// Frame

void SceneEnding::OnUpdate(float timeStep) {
    // The sequence runs first so that panel flags and flight targets set by a step take effect in
    // this same frame.
    RunSequence(timeStep);
    UpdatePanels(timeStep);
    // The reference drifts 50 units per second along z; the machine, camera and smoke are all
    // placed relative to it.
    m_reference.Add(D3DXVECTOR3(0.0f, 0.0f, 50.0f * timeStep));
    UpdateFlight(timeStep);

    // With a = 2πt, sin(0.05a) repeats every 20 s, cos(0.025a) every 40 s and sin(0.03a) about
    // every 33 s, so the machine drifts slowly around its flight offset.
    const float a = 2.0f * D3DX_PI * m_sceneTime;
    const D3DXVECTOR3 machineOffset =
        m_flightOffset +
        D3DXVECTOR3(4.0f * std::sin(0.05f * a), 5.0f * std::cos(0.025f * a), 7.5f * std::sin(0.03f * a));
    if (m_pMachine) {
        m_pMachine->SetAreaPos(m_reference.Translated(machineOffset));
        D3DXQUATERNION attitude;
        // Pitch swings between -25° and 5°, and roll stays within ±5°.
        D3DXQuaternionRotationYawPitchRoll(&attitude, 0.0f, (15.0f * std::cos(0.03f * a) - 10.0f) * kDegree,
                                           5.0f * std::cos(0.05f * a) * kDegree);
        m_pMachine->SetOrientation(attitude);
    }
    if (m_pCamera) {
        m_pCamera->SetAreaPos(m_reference.Translated(
            D3DXVECTOR3(1.5f * std::sin(0.02f * a), 1.5f * std::cos(0.02f * a), 2.0f * std::sin(0.01f * a))));
        // The camera circles within 1.5 units of the reference and looks at a point a quarter of
        // the machine's sideways offset, 60 units beyond it in z.
        m_pCamera->SetPlacedLookAt(m_reference.Translated(
            D3DXVECTOR3(0.25f * machineOffset.x, 0.25f * machineOffset.y, machineOffset.z + 60.0f)));
    }

    m_smokeTimer += timeStep;
    // One batch is spent per 0.1 s while the timer is not negative. For example, a timer at 0.016
    // emits once and falls to -0.084, so the next batch waits until about 0.1 s has built up.
    while (m_smokeTimer >= 0.0f) {
        m_smokeTimer -= kSmokeInterval;
        EmitSmoke();
    }
    AgePictures(m_pictures, timeStep);
    m_sceneTime += timeStep;
}

void SceneEnding::OnRender() { ApplyLook(this, m_pictures); }

void SceneEnding::RunSequence(float timeStep) {
    // The frame that runs a step does not add its own timeStep, so each wait starts counting on
    // the next frame.
    if (m_stepElapsed >= m_stepDuration) {
        RunStep(m_step);
        // Steps at or beyond kStepCount wait 5 s and do nothing in RunStep.
        m_stepDuration = m_step < kStepCount ? kFollowUp[m_step] : 5.0f;
        ++m_step;
        m_stepElapsed = 0.0f;
    } else {
        m_stepElapsed += timeStep;
    }
}

// Returns how many pictures the step asked for, or 0 for steps without credits; failed adds still
// count.
int SceneEnding::AddCredits(PictureList& pictures, ObjectManager* objects, int step) {
    auto show = [&](const auto& credits, float lifetime) {
        for (const Credit& credit : credits) AddPicture(pictures, objects, credit.id, credit.x, credit.y, lifetime);
        return static_cast<int>(std::size(credits));
    };
    switch (step) {
    case 2: return show(kStep2, kCreditLifetime);
    case 3: return show(kStep3, kCreditLifetime);
    case 5: return show(kStep5, kCreditLifetime);
    case 6: return show(kStep6, kCreditLifetime);
    case 7: return show(kStep7, kCreditLifetime);
    case 8: return show(kStep8, kCreditLifetime);
    case 10: return show(kStep10, kCreditLifetime);
    case 11: return show(kStep11, kLongCreditLifetime);
    default: return 0;
    }
}

void SceneEnding::RunStep(int step) {
    ObjectManager* objects = GetObjectManager();
    Environment2* env = g_pEnvironment2;
    switch (step) {
    case 0:
        if (!env) break;
        // all_clear is set only when no continue was used.
        if (env->continueCount == 0) env->all_clear = 1;
        // The first time this runs, the flag is turned on and its bonus notice is marked.
        if (env->active_velrin_b == 0) {
            env->active_velrin_b = 1;
            env->bonusFlags[kNoticeVelrinB] = 1;
        }
        break;
    // Panel 0 was created opaque, so this raise only clears on the next UpdatePanels.
    case 1: m_raise[0] = true; break;
    case 2:
    case 3: AddCredits(m_pictures, objects, step); break;
    // Panel 0 fades out while panel 1 fades in, and the machine moves from x 10 to x -10 over 2.5
    // s.
    case 4:
        m_lower[0] = true;
        m_raise[1] = true;
        StartFlight(D3DXVECTOR3(-10.0f, 0.0f, 22.0f), 2.5f);
        break;
    case 5:
    case 6:
    case 7:
    case 8: AddCredits(m_pictures, objects, step); break;
    // Reverses step 4: panel 0 comes back, panel 1 fades, and the machine returns to x 10.
    case 9:
        m_raise[0] = true;
        m_lower[1] = true;
        StartFlight(D3DXVECTOR3(10.0f, 0.0f, 22.0f), 2.5f);
        break;
    case 10:
    case 11: AddCredits(m_pictures, objects, step); break;
    case 12:
        m_lower[0] = true;
        // Moves the machine to 100 units ahead over 3 s while the left panel fades.
        StartFlight(D3DXVECTOR3(0.0f, 0.0f, 100.0f), 3.0f);
        break;
    case 13:
        if (m_pFill) m_pFill->SetFade(kEndingWhite, kEndingClear, 0.5f);
        // The target is 500 units beyond the offset at this moment; if a flight is still running,
        // it starts from wherever it has reached.
        StartFlight(m_flightOffset + D3DXVECTOR3(0.0f, 0.0f, 500.0f), 3.0f);
        break;
    case 14: {
        SceneRequests* manager = env ? env->gameManager : nullptr;
        if (!manager) break;
        // Any of the first three bonus flags leads to the bonus request; otherwise the high score
        // is checked before the end action.
        if (env->bonusFlags[0] || env->bonusFlags[1] || env->bonusFlags[2]) {
            manager->RequestBonus();
        } else {
            manager->CheckHighScore(nullptr);
            manager->RequestEndAction();
        }
        break;
    }
    default: break;
    }
}

// Starts a linear move from the current offset; it replaces any flight in progress.
void SceneEnding::StartFlight(const D3DXVECTOR3& target, float duration) {
    m_flightStart = m_flightOffset;
    m_flightTarget = target;
    m_flightDuration = duration;
    m_flightElapsed = 0.0f;
}

void SceneEnding::UpdateFlight(float timeStep) {
    if (m_flightDuration < 0.0f) return;
    m_flightElapsed += timeStep;
    // For example, a flight from (10,0,22) to (-10,0,22) over 2.5 s is at (0,0,22) after 1.25 s. A
    // zero duration snaps to the target on the next update.
    const float u = m_flightDuration > 0.0f ? m_flightElapsed / m_flightDuration : 1.0f;
    if (u >= 1.0f) {
        m_flightOffset = m_flightTarget;
        m_flightDuration = -1.0f;
        m_flightElapsed = 0.0f;
    } else {
        m_flightOffset = m_flightStart + (m_flightTarget - m_flightStart) * u;
    }
}

void SceneEnding::UpdatePanels(float timeStep) {
    // The alpha is read back from the colour byte, so rounding in ToByte carries from one frame to
    // the next. If both flags are set, the two changes cancel until one of them reaches its limit.
    for (int i = 0; i < 2; ++i) {
        RenderObjectSpr2D* panel = m_pPanels[i];
        if (!panel) continue;
        D3DCOLOR& color = panel->m_sprite.color;
        float alpha = static_cast<float>(color >> 24) / 255.0f;
        if (m_raise[i]) {
            // For example, alpha 0 with a 0.5 s step becomes 0.25, stored as byte 64.
            alpha += kPanelRate * timeStep;
            if (alpha >= 1.0f) {
                alpha = 1.0f;
                m_raise[i] = false;
            }
        }
        if (m_lower[i]) {
            alpha -= kPanelRate * timeStep;
            if (alpha <= 0.0f) {
                alpha = 0.0f;
                m_lower[i] = false;
            }
        }
        color = (static_cast<D3DCOLOR>(ToByte(alpha)) << 24) | (color & 0x00FFFFFFu);
    }
}

void SceneEnding::EmitSmoke() {
    if (!m_pSmoke) return;
    // Builds sixteen puffs, k from -8 to 7, spread 93.75 units apart across x; the whole batch
    // stops at the first puff the factory cannot supply.
    for (int k = -8; k <= 7; ++k) {
        Smoke::SetParam param(GetObjectManager(), "Sprite3D");
        Smoke* smoke = m_pSmoke->AcquireSmoke(&param);
        if (!smoke) return;
        const float fk = static_cast<float>(k);
        const float r1 = RandomFloat(), r2 = RandomFloat(), r3 = RandomFloat();
        smoke->Position() =
            m_reference
                .Translated(D3DXVECTOR3(93.75f * fk + 84.375f * r1, (100.0f + 12.5f * std::fabs(fk)) * r2 - 150.0f,
                                        150.0f + 420.0f * r3))
                .ToWorld();
        const float vx = RandomFloat(), vy = RandomFloat(), vz = RandomFloat();
        // The negative z speed sends the puffs back toward the camera against the reference's
        // forward drift.
        smoke->m_velocity = D3DXVECTOR3(1.0f - 2.0f * vx, 0.5f - vy, -10.0f - 10.0f * vz);
        smoke->m_lifeRate = 0.25f;
        smoke->m_size = 1.0f + 6.0f * RandomFloat();
        smoke->m_color[0] = 0.15f;
        smoke->m_color[1] = 0.15f;
        smoke->m_color[2] = 0.3f;
        smoke->m_alphaScale = 0.5f;
        // Releases this function's reference once the puff is set up; the factory keeps the puff.
        smoke->Release();
    }
}
