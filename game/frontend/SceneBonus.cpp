/*
 * Runs a short bonus scene: a white flash, message pictures for each bonus flagged in the
 * environment, a fade back, then the flags are cleared and control goes to the game manager.
 * OnInitialize builds the front-end world through SceneEnding helpers, registers three message
 * cut-outs and a white cell, makes the objects and starts the camera shot. Each update runs at
 * most one step of the sequence, drifts the camera base along z with a slow wobble around it and
 * ages the pictures. ReleaseAll, also run by the destructor, undoes the input bind, pictures,
 * camera, area factory and panels before releasing the owned objects.
 */
#include "game/frontend/SceneBonus.h"

#include <cmath>

#include "engine/assets/Chara2D.h"
#include "engine/assets/FillObject.h"
#include "engine/assets/RenderObjectSpr2D.h"
#include "engine/assets/devices/InputManager.h"
#include "engine/core/render/ObjectManager.h"
#include "game/frontend/Title_Background.h"
#include "game/screen/SceneObjectParam.h"
#include "game/screen/ViewObject.h"
#include "game/state/Environment2.h"
#include "game/state/SceneRequests.h"
#include "game/world/AreaManager.h"
#include "game/world/effects/EffectGenerator.h"
#include "game/world/effects/EffectSupport.h"
#include "game/world/effects/LightObject.h"
#include "game/world/terrain/GroundGenerator.h"

using namespace Quorvex;

namespace {

// Wait in seconds after steps 1 and 3 and beyond; steps 0 and 2 wait 2 seconds instead.
constexpr float kStepWait = 5.0f;
// Notices stack downward from y 250 at x 800, 50 pixels apart, and only flagged ones take a place:
// the extra stage and Toska alone land at 250 and 300.
constexpr float kPictureX = 800.0f;
constexpr float kFirstPictureY = 250.0f;
constexpr float kPictureStep = 50.0f;

// RGBA fade colours: opaque white and fully transparent black.
const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float kClear[4] = {0.0f, 0.0f, 0.0f, 0.0f};

}  // namespace

SceneBonus::SceneBonus() {
    m_name = "bonus";
    m_objectManagerCreation = CreateOwn;
    m_areaManagerCreation = CreateOwn;
    m_objectManagerParam = OneJobObjects(32);
}

SceneBonus::~SceneBonus() { ReleaseAll(); }

// Each release nulls its pointer, so running this again, or after a failed OnInitialize, releases
// nothing twice.
void SceneBonus::ReleaseAll() {
    // m_bound takes BindEventSkip's answer rather than being set to false here.
    if (m_bound) m_bound = SceneEnding::BindEventSkip(GetInputManager(), false);
    SceneEnding::ReleasePictures(m_pictures);
    SceneEnding::RemoveCamera(m_pCamera);
    // The area factory is detached before the panels and owned objects are released.
    if (IAreaManager* areas = GetAreaManager()) areas->SetAreaFactory(nullptr);
    SceneEnding::ReleasePanels(m_pPanels);
    SAFE_RELEASE(m_pFill);
    SAFE_RELEASE(m_pEffects);
    SAFE_RELEASE(m_pBackground);
    SAFE_RELEASE(m_pCamera);
}

int SceneBonus::OnInitialize(void*) {
    // A ground generator left in the environment is dropped before the world is made.
    if (g_pEnvironment2 && g_pEnvironment2->groundGenerator) g_pEnvironment2->SetGroundGenerator(nullptr);
    if (SceneEnding::CreateFrontEndWorld(this, &m_pCamera) < 0) return -1;
    ObjectManager* objects = GetObjectManager();

    // Three rows of matMsg, each 16 cells wide and one high, one per bonus notice; the row order
    // differs from the order RunStep lists them.
    SceneEnding::RegisterPictureCell(objects, "bonus_extra", "matMsg", 0.0f, 0.0f, 16.0f, 1.0f);
    SceneEnding::RegisterPictureCell(objects, "bonus_toska", "matMsg", 0.0f, 1.0f, 16.0f, 1.0f);
    SceneEnding::RegisterPictureCell(objects, "bonus_velrinb", "matMsg", 0.0f, 2.0f, 16.0f, 1.0f);
    // A white cell at half scale on matWhite, registered as end_white.
    Chara2DCellSet set;
    set.resourceManager = GetResourceManager();
    set.scale = 0.5f;
    set.chara.SetMaterial(FindMaterial(objects, "matWhite"));
    SetChara2DCell(set, "end_white", 0.0f, 0.0f, 1.0f, 1.0f);

    // A negative code from CreateObjects is passed through unchanged, so -2 tells that the effect
    // generator failed.
    if (const int result = CreateObjects(); result < 0) return result;
    m_step = 0;
    m_wait = 0.0f;
    m_sinceStep = 0.0f;
    // The camera base starts 1700 up; OnUpdate moves it along z from here.
    m_base = AreaPos::FromWorld(D3DXVECTOR3(0.0f, 1700.0f, 0.0f));
    m_bound = SceneEnding::StartShot(this, m_pCamera, m_base);
    return 0;
}

int SceneBonus::CreateObjects() {
    ObjectManager* objects = GetObjectManager();
    IAreaManager* areas = GetAreaManager();
    if (g_pEnvironment2) g_pEnvironment2->SetPlayer(nullptr);
    if (SceneEnding::PlaceCamera(this, m_pCamera) < 0) return -1;

    auto* light = new LightObject(objects, areas, AreaPos::FromWorld(D3DXVECTOR3(100.0f, 350.0f, 1000.0f)));
    light->AddRef();
    light->Initialize(0);  // the scene runs without its light
    light->Release();

    m_pEffects = new EffectGenerator(objects, areas, AreaPos());
    m_pEffects->AddRef();
    if (m_pEffects->Initialize(0) != 0) return -2;

    if (SceneEnding::CreateBackdrop(objects, &m_pFill, &m_pBackground) < 0) return -1;

    // Answers 0 only when the panels are made.
    return SceneEnding::CreatePanels(objects, m_pPanels) ? 0 : -1;
}

void SceneBonus::AddPicture(const char* id, float x, float y, float lifetime) {
    SceneEnding::AddPicture(m_pictures, GetObjectManager(), id, x, y, lifetime);
}

// The base moves 50 units per second along z. The camera sits on a loop around it, 1.5 units in x
// and y turning at 0.02 per second and 2 units in z at 0.01, and looks 60 units ahead of the base.
void SceneBonus::OnUpdate(float timeStep) {
    RunSequence(timeStep);
    m_base.Add(D3DXVECTOR3(0.0f, 0.0f, 50.0f * timeStep));
    const float a = 2.0f * D3DX_PI * 0.01f * m_clock;
    const float b = 2.0f * D3DX_PI * 0.02f * m_clock;
    if (m_pCamera) {
        m_pCamera->SetAreaPos(
            m_base.Translated(D3DXVECTOR3(1.5f * std::sin(b), 1.5f * std::cos(b), 2.0f * std::sin(a))));
        m_pCamera->SetPlacedLookAt(m_base.Translated(D3DXVECTOR3(0.0f, 0.0f, 60.0f)));
    }
    SceneEnding::AgePictures(m_pictures, timeStep);
    m_clock += timeStep;
}

void SceneBonus::OnRender() { SceneEnding::ApplyLook(this, m_pictures); }

// Every wait set is positive, so the loop always breaks after one step and at most one step runs
// per call. The first call runs step 0 at once because both wait and elapsed time start at 0; step
// 1 follows once 2 seconds have gathered.
void SceneBonus::RunSequence(float timeStep) {
    const int entryStep = m_step;
    while (m_wait <= m_sinceStep) {
        RunStep(m_step);
        m_wait = m_step == 0 || m_step == 2 ? 2.0f : kStepWait;
        ++m_step;
        m_sinceStep = 0.0f;
        if (m_wait > 0.0f) break;
    }
    // The panels are set to opaque black every frame, whatever a step did to them.
    for (RenderObjectSpr2D* panel : m_pPanels)
        if (panel) panel->m_sprite.color = 0xFF000000;
    // Time gathers only in calls where no step ran, so the call that runs a step starts the next
    // wait from zero.
    if (m_step == entryStep) m_sinceStep += timeStep;
}

// Steps past 3 do nothing, though m_step keeps counting every 5 seconds.
void SceneBonus::RunStep(int step) {
    Environment2* env = g_pEnvironment2;
    switch (step) {
    case 0:
        if (m_pFill) m_pFill->SetFade(kClear, kWhite, 0.5f);
        break;
    case 1: {
        if (!env) break;
        float y = kFirstPictureY;
        // Checked in the order extra stage, VelrinB, Toska, so the first flagged one takes y 250.
        if (env->bonusFlags[SceneEnding::kNoticeExtraStage]) {
            AddPicture("bonus_extra", kPictureX, y, kPictureLifetime);
            y += kPictureStep;
        }
        if (env->bonusFlags[SceneEnding::kNoticeVelrinB]) {
            AddPicture("bonus_velrinb", kPictureX, y, kPictureLifetime);
            y += kPictureStep;
        }
        if (env->bonusFlags[SceneEnding::kNoticeToska]) AddPicture("bonus_toska", kPictureX, y, kPictureLifetime);
        break;
    }
    case 2:
        if (m_pFill) m_pFill->SetFade(kWhite, kClear, 0.5f);
        break;
    case 3:
        if (!env) break;
        // Entries 0 to 2 of bonusFlags are cleared before the high score check and the end action
        // request.
        env->bonusFlags[0] = env->bonusFlags[1] = env->bonusFlags[2] = 0;
        if (SceneRequests* manager = env->gameManager) {
            manager->CheckHighScore(nullptr);
            manager->RequestEndAction();
        }
        break;
    default: break;
    }
}
