#include "tests/pilot/play/Pilot.h"

#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <typeinfo>

#include "engine/core/DeviceSetup.h"
#include "engine/core/Environment.h"
#include "engine/core/Utility.h"
#include "engine/core/render/ObjectManager.h"
#include "game/app/GameManager.h"
#include "game/enemy/EnemyEx.h"
#include "game/frontend/Pause_SelectListTitle.h"
#include "game/frontend/SceneCharacterSelect.h"
#include "game/frontend/SceneScore.h"
#include "game/frontend/SceneStageSelect.h"
#include "game/frontend/SceneTitle.h"
#include "game/play/GameSceneRegistry.h"
#include "game/play/ScenePause.h"
#include "game/play/SceneStage.h"
#include "game/play/SceneStage1.h"
#include "game/play/SceneStage2.h"
#include "game/play/SceneStage3.h"
#include "game/play/SceneStage4.h"
#include "game/play/SceneStage5.h"
#include "game/play/SceneStage6.h"
#include "game/play/SceneStageEx.h"
#include "game/player/Player.h"
#include "game/screen/GraphicManager.h"
#include "game/screen/GraphicObject_Spell.h"
#include "game/world/Area.h"
#include "game/player/PlayerResources.h"
#include "game/player/ShotSet.h"
#include "game/player/weapons/Bullet.h"
#include "game/player/weapons/Bullet_Nuke.h"
#include "game/player/weapons/Bullet_RazerBase.h"
#include "game/state/Environment2.h"
#include "platform/d3d9/device.h"
#include "platform/dinput/dinput.h"
#include "platform/win32/window.h"
#include "tests/pilot/play/ShotPass.h"

using namespace Quorvex;

namespace pilot {

namespace {

constexpr int kKeyW = DIK_W, kKeyA = DIK_A, kKeyS = DIK_S, kKeyD = DIK_D;
constexpr int kKeyUp = DIK_UP, kKeyDown = DIK_DOWN, kKeyLeft = DIK_LEFT, kKeyRight = DIK_RIGHT;
constexpr int kKeyReturn = DIK_RETURN, kKeyEscape = DIK_ESCAPE;
// Seeing ahead: how far the machine's moves are played out.
constexpr float kSimStep = 1.0f / 30.0f;
constexpr int kSimSteps = 24;  // 0.8 s
// The box around the view's centre inside which the machine moves without
// carrying the centre (and the bullets) along.
constexpr float kBoxX = 200.0f, kBoxY = 50.0f;
// The machine's sideways acceleration.
constexpr float kLateral = 800.0f;
// A sure hit, against the near misses that only add up.
constexpr float kCertainHit = 10.0f;
// The first set's missiles: speed, how near the heading must pass her middle
// to send one along it (her body's 30 and a free missile's 35, less the outer
// muzzles' 15), the stock kept for Zenk mode (which fires none from an empty
// one) and the stock kept for the stage-4 boss's third spell attack (whose
// race spends 30 to 40 of it; one comes back every 0.7 s).
constexpr float kMissileSpeed = 785.0f;
constexpr float kFreeShotMiss = 50.0f;
constexpr float kZenkStock = 2.0f;
constexpr float kKeptStock = 70.0f;

// Where the stage's own course stands (-1 before it begins) and how long it is.
int EventIndexOf(SceneStage* stage) {
    if (auto* first = dynamic_cast<SceneStage1*>(stage)) return first->GetWindowIndex();
    return static_cast<int>(stage->GetEventIndex());
}
int StageNumberOf(SceneStage* stage) {
    // The extra stage is built on stage 6: asked first.
    if (dynamic_cast<SceneStageEx*>(stage)) return 7;
    if (dynamic_cast<SceneStage1*>(stage)) return 1;
    if (dynamic_cast<SceneStage2*>(stage)) return 2;
    if (dynamic_cast<SceneStage3*>(stage)) return 3;
    if (dynamic_cast<SceneStage4*>(stage)) return 4;
    if (dynamic_cast<SceneStage5*>(stage)) return 5;
    if (dynamic_cast<SceneStage6*>(stage)) return 6;
    return 0;
}
size_t EventCountOf(SceneStage* stage) {
    if (dynamic_cast<SceneStage1*>(stage)) return SceneStage1::kWindowCount;
    return stage->GetEventList().size();
}

// How far off the machine's heading `to` lies where a missile sent along
// the heading passes it (1e9: behind the machine).
float HeadingMiss(const Player* player, const D3DXVECTOR3& to) {
    D3DXMATRIX turn;
    D3DXMatrixRotationQuaternion(&turn, &player->GetOrientation());
    const D3DXVECTOR3 forward(0.0f, 0.0f, 1.0f);
    D3DXVECTOR3 heading;
    D3DXVec3TransformNormal(&heading, &forward, &turn);
    const float along = D3DXVec3Dot(&to, &heading);
    if (along <= 0.0f) return 1e9f;
    const D3DXVECTOR3 off = to - along * heading;
    return D3DXVec3Length(&off);
}

// The frames from a special-weapon launch to the first press its cooldown
// lets through: a press before it has run out is lost, and six steps of
// 1/60 s leave a hair (4e-9 s) of a 0.1 s cooldown in single precision, so a
// press every sixth frame would fire only every twelfth.
int SpecialFrames(const Player* player) {
    return static_cast<int>(ShotSet_Common::ValuesOf(player->GetShotSetKind()).specialCooldown * 60.0f) + 1;
}

float LifeFraction(Player* player) {
    const float full = player->GetMaxLife();
    return full > 0.0f ? player->GetLifeValue() / full : 0.0f;
}

D3DXVECTOR3 From(const Player* player, const Object3D* object) {
    return AreaPos::Difference(object->GetAreaPos(), player->GetAreaPos());
}

// The nearest solid piece of the ground along a ray from the machine, as a
// fraction of the ray (1: clear).
struct SolidRay : btCollisionWorld::RayResultCallback {
    const btCollisionObject* self;
    explicit SolidRay(const btCollisionObject* machine) : self(machine) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object == self) return false;
        auto* owner = static_cast<Object3D*>(object->getUserPointer());
        return owner && owner->CheckGroupFlag(GroupSolid) && !owner->CheckGroupFlag(GroupProjectile);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool) override {
        if (result.m_hitFraction < m_closestHitFraction) m_closestHitFraction = result.m_hitFraction;
        return m_closestHitFraction;
    }
};

// The same along a ray that starts `start` away from the machine.
float ClearAlong(Player* player, const D3DXVECTOR3& along, const D3DXVECTOR3& start = D3DXVECTOR3(0.0f, 0.0f, 0.0f)) {
    PlaneRigidBody* body = player->GetRigidBody();
    Area* area = player->GetArea();
    btSoftRigidDynamicsWorld* world = area ? area->GetWorld() : nullptr;
    if (!body || !world) return 1.0f;
    const btVector3 from = body->getWorldTransform().getOrigin() + btVector3(start.x, start.y, start.z);
    const btVector3 to = from + btVector3(along.x, along.y, along.z);
    SolidRay ray(body);
    world->rayTest(from, to, ray);
    return ray.m_closestHitFraction;
}

// How high the ground under the machine reaches, from its height (a roof it
// flies into shows above 0); far below: -1e9. A ray from the machine itself
// starts inside such a roof and sees nothing.
float GroundUnder(Player* player, const D3DXVECTOR3& at = D3DXVECTOR3(0.0f, 0.0f, 0.0f)) {
    constexpr float kAbove = 300.0f, kBelow = 150.0f;
    const float f =
        ClearAlong(player, D3DXVECTOR3(0.0f, -(kAbove + kBelow), 0.0f), at + D3DXVECTOR3(0.0f, kAbove, 0.0f));
    return f < 1.0f ? kAbove - f * (kAbove + kBelow) : -1e9f;
}

}  // namespace

// ---------------------------------------------------------------------------
// Report

int Report::ClearsOf(int stage) const {
    return static_cast<int>(std::count_if(attempts.begin(), attempts.end(),
                                          [stage](const Attempt& a) { return a.stage == stage && a.cleared; }));
}

const Attempt* Report::LastClearOf(int stage) const {
    for (auto it = attempts.rbegin(); it != attempts.rend(); ++it)
        if (it->stage == stage && it->cleared) return &*it;
    return nullptr;
}

std::string Report::Summary() const {
    std::ostringstream out;
    out << "pilot: " << frames << " frames (" << frames / 60 / 60 << " min " << frames / 60 % 60
        << " s of game time), deaths " << deaths << " (" << raceLosses
        << " in stage 4's third spell attack), continues " << continues << ", boss-hit frames " << bossHits
        << (finished ? "" : ", NOT FINISHED: " + stopReason) << "\n";
    for (const Attempt& a : attempts) {
        out << "  stage " << a.stage << ": " << a.frames << " frames, events " << a.events.size() << "/"
            << a.eventCount << (a.cleared ? ", cleared" : "") << (a.died ? ", died" : "") << ", lowest life "
            << static_cast<int>(a.lowestLife * 100.0f) << " %" << (a.lostTo.empty() ? "" : ", lost " + a.lostTo)
            << "\n";
    }
    int byDamage = 0;
    for (const PhaseEnd& e : phaseEnds) byDamage += e.ByDamage() ? 1 : 0;
    out << "  boss phases ended: " << phaseEnds.size() << ", by damage " << byDamage << "\n";
    for (const PhaseEnd& e : phaseEnds)
        out << "    stage " << e.stage << (e.ByDamage() ? " damage" : (e.timeLeft > 0.1f ? " script" : " TIMER"))
            << ", " << e.timeLeft << " s left, life " << e.life << " of " << e.topLife << "\n";
    out << "  scenes:";
    for (const std::string& s : scenes) out << " " << s;
    out << "\n";
    return out.str();
}

std::string Report::Figures() const {
    std::ostringstream out;
    out << "figures: game time " << frames / 3600 << " min " << frames / 60 % 60 << " s, wall time "
        << static_cast<int>(wallSeconds) / 60 << " min " << static_cast<int>(wallSeconds) % 60 << " s, deaths "
        << deaths << ", continues " << continues << "\n";
    for (int stage = 1; stage <= 7; ++stage) {
        // A continue counts where the machine was lost (stage 3 has no
        // start of its own: its continue plays stage 2 again).
        int tries = 0, died = 0, continued = 0;
        for (size_t i = 0; i < attempts.size(); ++i) {
            const Attempt& a = attempts[i];
            if (a.stage == stage) {
                ++tries;
                died += a.died ? 1 : 0;
            }
            if (a.afterContinue && i > 0 && attempts[i - 1].stage == stage) ++continued;
        }
        if (tries == 0) continue;
        int byDamage = 0, byScript = 0, byClock = 0;
        for (const PhaseEnd& e : phaseEnds) {
            if (e.stage != stage) continue;
            if (e.ByDamage())
                ++byDamage;
            else if (e.timeLeft > 0.1f)
                ++byScript;
            else
                ++byClock;
        }
        out << "  stage " << stage << (ClearsOf(stage) ? " cleared" : " NOT cleared") << ": deaths " << died
            << ", continues " << continued << ", boss phases ended by damage " << byDamage << ", by their clocks "
            << byClock << ", by the stage " << byScript << "\n";
    }
    for (const SpellCount& c : spells) {
        const float seconds = c.frames / 60.0f;
        out << "  stage " << c.stage << " spell attack " << c.order << ": attack level " << c.level << ", " << seconds
            << " s, launched " << c.launched << " (" << (seconds > 0.0f ? c.launched / seconds : 0.0f)
            << " a second):";
        for (const auto& [type, n] : c.byType) out << " " << n << " " << type;
        out << "\n    by launcher, a second:";
        for (const auto& [launcher, n] : c.byLauncher)
            out << " " << (seconds > 0.0f ? n / seconds : 0.0f) << " " << launcher;
        out << "\n";
    }
    return out.str();
}

// ---------------------------------------------------------------------------
// Keys

void Pilot::Hold(int key, bool down) { m_want[key] = m_want[key] || down; }

void Pilot::Tap(int key) {
    if (m_tap.count(key) == 0) m_tap[key] = 2;
}

void Pilot::SendKeys() {
    for (auto it = m_tap.begin(); it != m_tap.end();) {
        int& left = it->second;
        if (left > 0) {
            m_want[it->first] = true;
            if (--left == 0) left = -2;  // then two frames up
        } else if (++left == 0) {
            it = m_tap.erase(it);
            continue;
        }
        ++it;
    }
    HWND window = GetWindowRecord() ? GetWindowRecord()->window : nullptr;
    for (auto& [key, down] : m_held) {
        const bool want = m_want.count(key) ? m_want[key] : false;
        if (want != down) {
            orv::dinput::TestPushKeyCode(window, key, want);
            down = want;
        }
    }
    for (auto& [key, want] : m_want) {
        if (want && !m_held[key]) {
            orv::dinput::TestPushKeyCode(window, key, true);
            m_held[key] = true;
        }
    }
    m_want.clear();
}

void Pilot::Choose(int cursor, int target, int onward, int back, int confirm) {
    Tap(cursor < target ? onward : (cursor > target ? back : confirm));
}

void Pilot::ReleaseAll() {
    m_want.clear();
    m_tap.clear();
}

// ---------------------------------------------------------------------------
// Frame

void Pilot::OnUpdate(float timeStep) {
    // The same step every frame, never waiting for the clock.
    static_cast<Environment*>(g_pEnvironment)->SetFrameLimit(false);
    SceneFirst::OnUpdate(timeStep);
    if (m_stopped) return;
    m_report.frames = ++m_frame;
    if (m_plan.drawEvery > 1 && m_frame % m_plan.drawEvery != 0 && m_pictureWanted.empty()) SetSkipFrame(1);
    if (m_wait > 0) --m_wait;

    if (GameManager::FindScene(this, "action")) {
        NoteScene("action");
        Action();
    } else if (GameManager::FindScene(this, "charaselect")) {
        NoteScene("charaselect");
        CharacterSelect();
    } else if (GameManager::FindScene(this, "stageselect")) {
        NoteScene("stageselect");
        StageSelect();
    } else if (GameManager::FindScene(this, "stagescore")) {
        // Asked first: the ending and the bonus scene stay under the
        // ranking until the run goes back to the title.
        NoteScene("stagescore");
        Score();
    } else if (GameManager::FindScene(this, "ending")) {
        Show("ending", m_report.sawEnding, 900);
    } else if (GameManager::FindScene(this, "bonus")) {
        Show("bonus", m_report.sawBonus, 300);
    } else if (GameManager::FindScene(this, "title")) {
        NoteScene("title");
        Title();
    }
    if (m_plan.trace && m_frame % 1800 == 0) Trace();
    if (m_frame >= m_plan.maxFrames) Stop("out of frames");
    SendKeys();
}

void Pilot::Trace() {
    auto now = std::chrono::steady_clock::now();
    if (m_frame == 1800) m_traceStart = now;
    const double seconds = std::chrono::duration<double>(now - m_traceStart).count();
    std::string where = m_lastScene;
    Player* player = g_pEnvironment2 ? g_pEnvironment2->player : nullptr;
    if (where == "action" && !m_report.attempts.empty() && player) {
        const Attempt& a = m_report.attempts.back();
        where += " stage " + std::to_string(a.stage) + " event " +
                 std::to_string(a.events.empty() ? 0 : a.events.back()) + "/" + std::to_string(a.eventCount) +
                 " life " + std::to_string(static_cast<int>(LifeFraction(player) * 100.0f)) + "%";
        {
            char text[160];
            const AreaPos& centre = g_pEnvironment2->centerInfo.pos;
            std::snprintf(text, sizeof(text),
                          " speed %.0f centre z %d+%.0f y %.0f world %.0f paused %d area %d gauge %.2f",
                          player->GetSpeed(), centre.z.cell, centre.z.offset, player->GetWorldPosition().y,
                          g_pEnvironment2->worldOffset.y, g_pEnvironment2->paused, player->GetArea() != nullptr,
                          player->GetZenkGauge());
            where += text;
        }
        if (EnemyEx* boss = g_pEnvironment2->currentBoss) {
            const D3DXVECTOR3 r = From(player, boss);
            char text[160];
            std::snprintf(text, sizeof(text), " boss life %.0f t %.1f at (%.0f %.0f %.0f) reticle (%.2f %.2f)",
                          *boss->GetLife(), g_pEnvironment2->bossTimeLimit, r.x, r.y, r.z,
                          player->GetReticlePosition().x, player->GetReticlePosition().y);
            where += text;
        }
    }
    std::fprintf(stderr,
                 "pilot: frame %d (%.0f frames/s) %s, deaths %d, boss hits %d, dodging %d aiming %d ground %d\n",
                 m_frame, m_frame > 1800 ? (m_frame - 1800) / seconds : 0.0, where.c_str(), m_report.deaths,
                 m_report.bossHits, m_report.dodgeFrames, m_report.aimFrames, m_report.groundFrames);
    if (m_report.zenkFrames) std::fprintf(stderr, "pilot: Zenk mode %d frames\n", m_report.zenkFrames);
    if (m_chasers.fired + m_chasers.downed)
        std::fprintf(stderr, "pilot: orbs fired %d, shot down %d\n", m_chasers.fired, m_chasers.downed);
    if (const ChaserWatch& dolls = m_dolls.Dolls(); dolls.fired + dolls.downed)
        std::fprintf(stderr, "pilot: homing dolls burst %d, shot down or gone %d\n", dolls.fired, dolls.downed);
}

void Pilot::NearAtLoss(Player* player) {
    ObjectManager* objects = player->GetObjectManager();
    if (!objects) return;
    std::map<std::string, int> near;
    for (int group : {GroupEnemySide, GroupSolid}) {
        ObjectManager::GroupIterator it;
        for (Object* o = objects->GetFirstInGroup(group, &it); o; o = objects->GetNextInGroup(&it)) {
            auto* object = dynamic_cast<Object3D*>(o);
            if (!object || object == player) continue;
            const D3DXVECTOR3 r = From(player, object);
            if (D3DXVec3Length(&r) < 300.0f) ++near[typeid(*object).name()];
            // Ground pieces are large: the nearest ones by their middle.
            PlaneRigidBody* body = object->GetRigidBody();
            PlaneRigidBody* own = player->GetRigidBody();
            if (group == GroupSolid && body && own && std::fabs(r.x) < 1500.0f && std::fabs(r.z) < 1500.0f) {
                btVector3 low, high;
                body->getCollisionShape()->getAabb(body->getWorldTransform(), low, high);
                const btVector3 at = own->getWorldTransform().getOrigin();
                std::fprintf(stderr,
                             "pilot:   ground near the loss: %s, its box from (%.0f %.0f %.0f) to (%.0f %.0f %.0f)\n",
                             typeid(*object).name(), low.x() - at.x(), low.y() - at.y(), low.z() - at.z(),
                             high.x() - at.x(), high.y() - at.y(), high.z() - at.z());
            }
        }
    }
    for (const auto& [name, count] : near)
        std::fprintf(stderr, "pilot:   near the loss: %d x %s\n", count, name.c_str());
}

void Pilot::Show(const char* name, bool& seen, int pictureAt) {
    NoteScene(name);
    seen = true;
    if (m_stageFrame++ == pictureAt) m_pictureWanted = name;
    if (m_stageFrame > pictureAt + 100 && m_stageFrame % 120 == 0) Tap(kKeyReturn);
}

void Pilot::NoteScene(const char* name) {
    if (m_lastScene == name) return;
    if (m_lastScene == "action") CloseAttempt(0, std::string(name) == "stagescore");
    m_lastScene = name;
    m_report.scenes.push_back(name);
    m_stageFrame = 0;
    ReleaseAll();
    m_wait = 30;
}

void Pilot::Stop(const char* reason) {
    if (m_stopped) return;
    m_stopped = true;
    m_report.stopReason = reason;
    m_report.endState = EndState();
    HWND window = GetWindowRecord() ? GetWindowRecord()->window : nullptr;
    for (auto& [key, down] : m_held)
        if (down) orv::dinput::TestPushKeyCode(window, key, false);
    PostQuitMessage(0);
}

std::string Pilot::EndState() const {
    char text[256];
    const SceneRequests* game = g_pEnvironment2 ? g_pEnvironment2->gameManager : nullptr;
    std::snprintf(text, sizeof(text), "frame %d score %lld", m_frame,
                  static_cast<long long>(game ? game->totalScore : -1));
    std::string state = text;
    if (Player* player = g_pEnvironment2 ? g_pEnvironment2->player : nullptr) {
        const D3DXVECTOR3 at = player->GetWorldPosition();
        std::snprintf(text, sizeof(text), " player (%.4f %.4f %.4f) life %.4f", at.x, at.y, at.z,
                      LifeFraction(player));
        state += text;
    }
    if (EnemyEx* boss = g_pEnvironment2 ? g_pEnvironment2->currentBoss : nullptr) {
        std::snprintf(text, sizeof(text), " boss life %.4f", *boss->GetLife());
        state += text;
    }
    // Drawing moves the sequence on, but the run ends here.
    return state + " random " + std::to_string(Quorvex::RandomInt());
}

void Pilot::Render() {
    SceneFirst::Render();
    if (m_pictureWanted.empty()) return;
    SavePicture(m_pictureWanted);
    m_pictureWanted.clear();
}

void Pilot::SavePicture(const std::string& name) {
    if (m_plan.pictures.empty() || m_pictureTaken[name]) return;
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    if (!orv::d3d9::ReadBackBuffer(GetDevice(), rgba, width, height)) return;
    const std::string path = m_plan.pictures + "/" + name + ".png";
    if (stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) m_pictureTaken[name] = true;
}

// ---------------------------------------------------------------------------
// Menus

void Pilot::Title() {
    auto* title = dynamic_cast<SceneTitle*>(GameManager::FindScene(this, "title"));
    if (!title || m_wait > 0) return;
    if (title->GetEventState() < SceneTitle::kEventMenu) {
        Tap(kKeyReturn);  // the opening
        m_wait = 20;
        return;
    }
    Pause_SelectListTitle* menu = title->GetMenu();
    if (!menu || menu->GetState() != Pause_SelectListTitle::kActiveState || menu->IsFired()) return;
    // The menu holds only the items on offer: find them by kind.
    int start = -1, extra = -1, select = -1;
    for (int i = 0; i < menu->GetCount(); ++i) {
        Pause_SelectUnit* item = menu->GetItem(i);
        if (dynamic_cast<Pause_SelectStart*>(item)) start = i;
        if (dynamic_cast<Pause_SelectExStart*>(item)) extra = i;
        if (dynamic_cast<Pause_SelectStageSelect*>(item)) select = i;
    }
    if (m_played) {
        m_report.extraOffered = extra >= 0;
        if (m_plan.untilStage == 0) {
            m_report.finished = true;
            Stop("the title menu is back");
        } else {
            Stop("back at the title without the stage cleared");
        }
        return;
    }
    if (m_prelude == Prelude::Leaving) m_prelude = Prelude::Done;
    const int target = m_plan.start == Plan::Start::NewGame || m_prelude == Prelude::Due ? start
                       : m_plan.start == Plan::Start::ExtraGame                          ? extra
                                                                                         : select;
    if (target < 0) {
        Stop("the title menu does not offer the start asked for");
        return;
    }
    Choose(menu->GetCursor(), target, kKeyDown, kKeyUp, kKeyReturn);
    m_wait = 8;
}

void Pilot::Score() {
    auto* score = dynamic_cast<SceneScore*>(GameManager::FindScene(this, "stagescore"));
    if (!score || m_wait > 0) return;
    m_wait = 8;
    if (score->GetMode() == SceneScore::kModeEntry) {
        // The name as it stands: on to the OK field at the end of the last row.
        if (score->GetCursorColumn() == SceneScore::kOkColumn)
            Tap(kKeyReturn);
        else if (score->GetCursorRow() != SceneScore::kGridRows - 1)
            Tap(kKeyW);
        else
            Tap(kKeyD);
        return;
    }
    Tap(score->GetRow() == SceneScore::kRowClose ? kKeyReturn : kKeyS);
}

void Pilot::CharacterSelect() {
    auto* select = dynamic_cast<SceneCharacterSelect*>(GameManager::FindScene(this, "charaselect"));
    if (!select || m_wait > 0) return;
    int cursor = 0, target = 0;
    switch (select->GetCameraState()) {
    case SceneCharacterSelect::kCameraCharacter:
        cursor = select->GetCharacterCursor();
        target = m_plan.character;
        break;
    case SceneCharacterSelect::kCameraEquipment:
        cursor = select->GetEquipmentCursor();
        target = m_plan.equipment;
        break;
    case SceneCharacterSelect::kCameraOutput:
        cursor = select->GetOutputCursor();
        target = m_plan.difficulty;
        break;
    default: return;  // the camera is on its way
    }
    Choose(cursor, target, kKeyS, kKeyW, kKeyLeft);
    m_wait = 10;
}

void Pilot::StageSelect() {
    auto* select = dynamic_cast<SceneStageSelect*>(GameManager::FindScene(this, "stageselect"));
    if (!select || m_wait > 0) return;
    m_wait = 8;
    auto change = [this](int value, int target) {
        if (value == target) return false;
        Tap(value < target ? kKeyD : kKeyA);
        return true;
    };
    switch (select->GetRow()) {
    case SceneStageSelect::kRowDifficulty:
        if (!change(select->GetDifficulty(), m_plan.difficulty)) Tap(kKeyS);
        break;
    case SceneStageSelect::kRowLevel:
        if (!change(select->GetLevel(), m_plan.level)) Tap(kKeyS);
        break;
    case SceneStageSelect::kRowFighter: {
        const int fighter = SceneCharacterSelect::FighterFor(m_plan.character, m_plan.equipment);
        if (!change(select->GetFighter(), fighter)) Tap(kKeyS);
        break;
    }
    case SceneStageSelect::kRowStart: Tap(kKeyReturn); break;
    default: Tap(kKeyW); break;
    }
}

// ---------------------------------------------------------------------------
// Play

void Pilot::Action() {
    GameSceneRegistry& registry = GetGameSceneRegistry();
    auto* stage = dynamic_cast<SceneStage*>(GameManager::FindScene(this, "action"));
    Player* player = g_pEnvironment2 ? g_pEnvironment2->player : nullptr;
    ScenePause* pause = registry.pauseScene.Get();
    if (!stage || !player) return;
    if (m_prelude != Prelude::Done) {
        LeaveForTitle(player);
        return;
    }
    m_played = true;
    const int mode = pause ? pause->GetMode() : ScenePause::ModeIdle;
    // A new stage scene: a stage begun, or begun again after a continue. The
    // scene after a continue may stand at the old one's address, so a live
    // machine after the continue menu also tells of it.
    const bool restarted = m_continuePending && mode == ScenePause::ModeIdle && !player->IsDead();
    if (stage != m_stage || restarted) {
        CloseAttempt(StageNumberOf(stage));
        if (m_stopped) return;
        m_stage = stage;
        m_stageFrame = 0;
        m_wasDead = false;
        // A fight cut off by the loss of the machine ended no phase.
        m_boss = nullptr;
        m_bossTimeLeft = -1.0f;
        m_bossTopLife = 0.0f;
        m_bossDamage = 0.0f;
        m_bossFrames = 0;
        m_tally = PhaseTally();
        m_seen.Forget();
        Attempt attempt;
        attempt.afterContinue = m_continuePending;
        if (m_continuePending) ++m_report.continues;
        m_continuePending = false;
        attempt.stage = StageNumberOf(stage);
        attempt.level = g_pEnvironment2->level;
        attempt.firstFrame = m_frame;
        attempt.eventCount = EventCountOf(stage);
        m_report.attempts.push_back(attempt);
    }
    ++m_stageFrame;
    WatchStage(player, stage);
    WatchBoss();
    CountLaunches(player, StageNumberOf(stage));

    if (mode == ScenePause::ModeContinue) {
        m_continuePending = true;
        if (pause->IsTilesDone() && m_wait == 0) {
            Tap(kKeyReturn);
            m_wait = 30;
        }
        return;
    }
    if (mode == ScenePause::ModePause) {
        if (m_wait == 0) {
            Tap(kKeyEscape);
            m_wait = 30;
        }
        return;
    }
    if (player->IsDead()) return;
    if (player->GetTalkFlag()) {
        // The conversation: the next line as soon as it may come.
        if (m_stageFrame % 12 == 0) Tap(kKeyLeft);
        return;
    }
    // The result panel and any other "go on" waits for Return.
    if (m_stageFrame % 40 == 0) Tap(kKeyReturn);
    Fly(player, stage);
}

void Pilot::LeaveForTitle(Player* player) {
    ScenePause* pause = GetGameSceneRegistry().pauseScene.Get();
    if (m_prelude == Prelude::Due) m_prelude = Prelude::Playing;
    ++m_stageFrame;
    if (!pause || m_wait > 0 || player->IsDead()) return;
    m_wait = 30;
    if (pause->GetMode() == ScenePause::ModeIdle) {
        m_preludeCursorDown = false;
        if (m_stageFrame > 120) Tap(kKeyEscape);
    } else if (pause->GetMode() == ScenePause::ModePause && pause->IsTilesDone()) {
        // The menu opens on its first item, resume; the second goes to the
        // title.
        if (!m_preludeCursorDown) {
            Tap(kKeyDown);
            m_preludeCursorDown = true;
        } else {
            Tap(kKeyReturn);
            m_prelude = Prelude::Leaving;
        }
    }
}

void Pilot::CloseAttempt(int nextStage, bool toScore) {
    if (!m_stage || m_report.attempts.empty()) return;
    m_stage = nullptr;
    Attempt& last = m_report.attempts.back();
    const bool ranToItsEnd = !last.events.empty() && last.events.back() + 1 >= last.eventCount;
    // Stage 1 enters its last window and asks for the score scene in one
    // frame, and the stage scene is gone before the next: the window before
    // the last one is all there is to see. With the machine alive, only the
    // stage's end goes from play straight to the score scene.
    const bool endedToScore = toScore && !last.events.empty() && last.events.back() + 2 >= last.eventCount;
    if (m_plan.trace && toScore)
        std::fprintf(stderr, "pilot: stage %d gave way to the score scene after event %u of %zu\n", last.stage,
                     last.events.empty() ? 0u : last.events.back(), last.eventCount);
    const bool movedOn = nextStage != 0 && nextStage != last.stage;
    last.cleared = !last.died && (ranToItsEnd || endedToScore || movedOn);
    if (last.cleared && m_plan.untilStage == last.stage) {
        m_report.finished = true;
        Stop("the stage was cleared");
    }
}

void Pilot::WatchStage(Player* player, SceneStage* stage) {
    Attempt& attempt = m_report.attempts.back();
    attempt.frames = m_frame - attempt.firstFrame;
    const int course = EventIndexOf(stage);
    if (course < 0) return;
    const auto index = static_cast<uint32_t>(course);
    if (attempt.events.empty() || attempt.events.back() != index) attempt.events.push_back(index);
    if (!player->IsDead()) attempt.lowestLife = std::min(attempt.lowestLife, LifeFraction(player));
    const bool dead = player->IsDead();
    if (dead && !m_wasDead) {
        ++m_report.deaths;
        attempt.died = true;
        attempt.lostTo = LossPlace(stage, index);
        m_report.raceLosses += m_race.Up() ? 1 : 0;
        if (attempt.stage >= 6) m_orbRace.Lost();
        int losses = 0;
        for (auto it = m_report.attempts.rbegin(); it != m_report.attempts.rend() && it->stage == attempt.stage; ++it)
            losses += it->died ? 1 : 0;
        if (m_plan.maxLosses > 0 && losses >= m_plan.maxLosses) {
            Stop("the stage was lost too often");
            return;
        }
        m_pictureWanted = "stage" + std::to_string(attempt.stage) + "-lost";
        if (m_plan.trace) NearAtLoss(player);
        // The timer and the overkill tell what took the last of the life: a
        // shot leaves 2 s, a contact 2 x its factor.
        if (m_plan.trace)
            std::fprintf(stderr,
                         "pilot: lost the machine at frame %d, stage %d event %u, boss %s, phase time %.1f, life "
                         "%.1f the frame before, invulnerable %.2f s, overkill ratio %.2f, speed rate %.2f\n",
                         m_frame, attempt.stage, index, g_pEnvironment2->currentBoss ? "up" : "none",
                         g_pEnvironment2->bossTimeLimit, m_lastLife, player->GetInvulnerableTime(),
                         player->GetOverkillRatio(), player->GetSpeedRate());
        if (m_plan.trace && g_pEnvironment2->currentBoss)
            std::fprintf(stderr, "pilot: the boss phase so far: %s\n", m_tally.Describe().c_str());
    }
    m_wasDead = dead;
    m_lastLife = player->GetLifeValue();
    if (m_stageFrame == 2400) m_pictureWanted = "stage" + std::to_string(attempt.stage) + "-play";
}

std::string Pilot::LossPlace(SceneStage* stage, uint32_t event) const {
    char text[160];
    EnemyEx* boss = g_pEnvironment2->currentBoss;
    const float clock = g_pEnvironment2->bossTimeLimit;
    if (!boss || clock <= 0.0f) {
        std::snprintf(text, sizeof(text), "at event %u", event);
        return text;
    }
    GraphicManager* banners = g_pEnvironment2->graphicManager;
    GraphicObject_Spell* banner = banners ? banners->GetSpellBanner() : nullptr;
    const std::wstring title = banner ? banner->GetTitle() : std::wstring();
    const int number = StageNumberOf(stage);
    int spell = 0;
    for (const SpellCount& c : m_report.spells)
        if (c.stage == number && c.title == title) spell = c.order;
    if (!title.empty() && spell > 0)
        std::snprintf(text, sizeof(text), "to the boss's spell attack %d, %.1f s into it (%.1f s left)", spell,
                      m_bossFrames / 60.0f, clock);
    else
        std::snprintf(text, sizeof(text), "to the boss, %.1f s into a phase (%.1f s left)", m_bossFrames / 60.0f,
                      clock);
    return text;
}

void Pilot::WatchBoss() {
    EnemyEx* boss = g_pEnvironment2 ? g_pEnvironment2->currentBoss : nullptr;
    const float timeLeft = g_pEnvironment2 ? g_pEnvironment2->bossTimeLimit : -1.0f;
    const float life = boss ? *boss->GetLife() : 0.0f;
    if (boss && boss == m_boss && life < m_bossLife) {
        ++m_report.bossHits;
        if (timeLeft > 0.0f) {
            m_bossDamage += m_bossLife - life;
            m_tally.Damage(m_bossLife - life);
        }
    }
    if (boss && timeLeft > 0.0f) ++m_bossFrames;
    // A timed phase ended: its countdown stopped or started again.
    // (The extra stage's opening countdown runs before any boss is up.)
    if (m_bossTimeLeft > 0.0f && m_bossTopLife > 0.0f && (timeLeft <= 0.0f || timeLeft > m_bossTimeLeft + 0.5f)) {
        PhaseEnd end;
        end.stage = m_report.attempts.empty() ? 0 : m_report.attempts.back().stage;
        end.attempt = m_report.attempts.empty() ? 0 : m_report.attempts.size() - 1;
        end.timeLeft = m_bossTimeLeft;
        end.life = m_bossLife;
        end.topLife = m_bossTopLife;
        m_report.phaseEnds.push_back(end);
        if (m_plan.trace)
            std::fprintf(stderr, "pilot: boss phase ended, %.1f s left, life %.0f of %.0f: %s\n", end.timeLeft,
                         end.life, end.topLife, m_tally.Describe().c_str());
        m_bossTopLife = 0.0f;
        m_bossDamage = 0.0f;
        m_bossFrames = 0;
        m_tally = PhaseTally();
        const std::string name = "stage" + std::to_string(end.stage) + "-boss";
        if (!m_pictureTaken[name]) m_pictureWanted = name;
    }
    m_boss = boss;
    m_bossLife = life;
    if (timeLeft > 0.0f) m_bossTopLife = std::max(m_bossTopLife, life);
    m_bossTimeLeft = timeLeft;
}

void Pilot::CountLaunches(Player* player, int stage) {
    ObjectManager* objects = player->GetObjectManager();
    if (!objects) return;
    std::map<const void*, float> now;
    std::vector<Object*> fresh;
    ObjectManager::GroupIterator it;
    for (Object* o = objects->GetFirstInGroup(GroupProjectile, &it); o; o = objects->GetNextInGroup(&it)) {
        if (!o->CheckGroupFlag(GroupEnemySide)) continue;
        const auto* shot = dynamic_cast<const Bullet_RazerBase*>(o);
        const float age = shot ? shot->GetElapsed() : 0.0f;
        now[o] = age;
        const auto before = m_enemyShots.find(o);
        if (before == m_enemyShots.end() || age < before->second) fresh.push_back(o);
    }
    m_enemyShots.swap(now);
    EnemyEx* boss = g_pEnvironment2->currentBoss;
    GraphicManager* banners = g_pEnvironment2->graphicManager;
    GraphicObject_Spell* banner = banners ? banners->GetSpellBanner() : nullptr;
    if (!boss || !banner || banner->GetTitle().empty() || player->IsZenkActive() || player->IsDead()) return;
    const std::wstring title = banner->GetTitle();
    auto it2 = std::find_if(m_report.spells.begin(), m_report.spells.end(),
                            [&](const SpellCount& c) { return c.stage == stage && c.title == title; });
    if (it2 == m_report.spells.end()) {
        SpellCount count;
        count.stage = stage;
        count.title = title;
        count.order = 1 + static_cast<int>(std::count_if(m_report.spells.begin(), m_report.spells.end(),
                                                         [&](const SpellCount& c) { return c.stage == stage; }));
        m_report.spells.push_back(count);
        it2 = m_report.spells.end() - 1;
    }
    it2->level = boss->level;
    // A picture of each spell attack a few seconds in.
    if (++it2->frames == 150)
        m_pictureWanted = "stage" + std::to_string(stage) + "-spell" + std::to_string(it2->order);
    for (Object* o : fresh) {
        ++it2->launched;
        ++it2->byType[typeid(*o).name()];
        const auto* shot = dynamic_cast<const Bullet*>(o);
        const Object* launcher = shot ? shot->GetOwner() : nullptr;
        if (!launcher) continue;
        const int order =
            it2->launcherOrder.emplace(launcher, static_cast<int>(it2->launcherOrder.size()) + 1).first->second;
        ++it2->byLauncher[std::string(typeid(*launcher).name()) + " " + std::to_string(order)];
    }
}

float Pilot::DodgeCost(Player* player, const D3DXVECTOR3& machine, int right, int up, float floorGap) const {
    // The machine's way in the box, as its flight model moves it.
    D3DXVECTOR2 path[kSimSteps + 1];
    D3DXVECTOR2 p(machine.x, machine.y);
    D3DXVECTOR2 v(player->GetVelocity().x, player->GetVelocity().y);
    const D3DXVECTOR3& top = player->GetVelocityMax();
    const float keep = 1.0f - 0.5f * kSimStep;
    D3DXVECTOR2 moved(0.0f, 0.0f);  // in the world, where the box does not hold it
    D3DXVECTOR2 way[kSimSteps + 1];
    way[0] = moved;
    path[0] = p;
    for (int i = 1; i <= kSimSteps; ++i) {
        v *= keep;
        if (right) v.x = std::clamp(v.x + right * kLateral * kSimStep, -top.x, top.x);
        if (up) v.y = std::clamp(v.y + up * kLateral * kSimStep, -top.y, top.y);
        moved += v * kSimStep;
        p.x = std::clamp(p.x + v.x * kSimStep, -kBoxX, kBoxX);
        p.y = std::clamp(p.y + v.y * kSimStep, -kBoxY, kBoxY);
        path[i] = p;
        way[i] = moved;
    }
    constexpr float kHorizon = kSimSteps * kSimStep;
    float cost = 0.0f;
    constexpr float kNear = 40.0f;
    // While the machine blinks after a hit, shots pass through it.
    const float untouchable = player->GetInvulnerableTime();
    for (const Threat& threat : m_threats) {
        const float reach = threat.radius + 10.0f;
        const Pass pass =
            NearestPass(threat.pos, threat.vel, path, kSimSteps, kSimStep, machine.z, untouchable, reach);
        if (pass.gap < reach)
            cost += kCertainHit * (1.0f + kHorizon - pass.when);
        else if (pass.gap < reach + kNear)
            cost += (reach + kNear - pass.gap) / kNear * (kHorizon + 0.1f - pass.when);
    }
    cost += (1.0f + m_dolls.BlastWeight()) *
            BlastCost(m_threats, path, kSimSteps, kSimStep, machine.z, untouchable, kCertainHit);
    cost += m_chasers.StillCost(path[0], path[kSimSteps / 2], D3DXVECTOR2(kBoxX, kBoxY));
    cost += m_chasers.ComingCost(path, kSimSteps, kSimStep, machine.z, untouchable, kCertainHit);
    cost += m_dolls.ComingCost(path, kSimSteps, kSimStep, machine.z, untouchable, kCertainHit);
    cost += m_lasers.Cost(path, kSimSteps, kSimStep, machine.z, untouchable, kCertainHit);
    cost += m_dolls.RoomCost(path, kSimSteps, D3DXVECTOR2(kBoxX, kBoxY));
    // Room to move: a machine pressed to the box's edge has half the ways
    // out of the next volley.
    const float ex = path[kSimSteps].x / kBoxX, ey = path[kSimSteps].y / kBoxY;
    cost += 0.25f * (ex * ex * ex * ex + ey * ey * ey * ey);
    // Down towards the floor of the movement limit is no way out, nor a way
    // into the ground (a mountain takes a whole life).
    if (up < 0 && floorGap < 100.0f) cost += kCertainHit;
    const float reach = std::max(player->GetSpeed(), 800.0f) * kHorizon;
    if (ClearAlong(player, D3DXVECTOR3(moved.x, moved.y, reach)) < 1.0f) cost += 3.0f * kCertainHit;
    // Nor a way into a tower beside it (stage 6's city stands taller than
    // the machine may climb, but for its middle lane).
    const D3DXVECTOR3 beside(moved.x + (moved.x > 0.0f ? 60.0f : -60.0f), moved.y, 300.0f);
    if (GroundUnder(player, beside) > -80.0f) cost += 3.0f * kCertainHit;
    if (const int inTowers = m_city.StepsInTowers(way, kSimSteps, kSimStep))
        cost += 3.0f * kCertainHit + 0.5f * static_cast<float>(inTowers);
    cost += m_city.LaneCost(moved.x);
    return cost;
}

void Pilot::TraceHit(Player* player, const D3DXVECTOR3& machine, float bestCost) {
    const float life = player->GetLifeValue();
    if (life < m_flyLife - 0.5f && player->GetInvulnerableTime() > 1.9f) {
        const Threat* nearest = nullptr;
        float distance = 1e9f;
        for (const Threat& threat : m_threats) {
            const D3DXVECTOR3 gap = threat.pos - machine;
            if (D3DXVec3Length(&gap) < distance) {
                distance = D3DXVec3Length(&gap);
                nearest = &threat;
            }
        }
        std::fprintf(
            stderr,
            "pilot: hit at frame %d, damage %.1f, nearest bullet %.0f away (size %.0f), safest way cost %.1f the "
            "frame before, machine at (%.0f %.0f) in the box, phase clock %.1f, nearest beam %.0f away, %d beams\n",
            m_frame, m_flyLife - life, distance, nearest ? nearest->radius : 0.0f, m_lastBestCost, machine.x,
            machine.y, g_pEnvironment2->bossTimeLimit, m_lasers.NearestHurting(machine), m_lasers.Threats());
        // What could have hit: the blasts and the bullets within reach.
        int blasts = 0, bullets = 0;
        for (const Threat& threat : m_threats) {
            const D3DXVECTOR3 gap = threat.pos - machine;
            const float d = D3DXVec3Length(&gap);
            const bool blast = threat.radius >= 30.0f;
            if (d < (blast ? threat.radius : 0.0f) + 60.0f) ++(blast ? blasts : bullets);
        }
        std::fprintf(stderr, "pilot:   speed rate %.2f, zenk %d, within reach %d blasts and %d bullets\n",
                     player->GetSpeedRate(), player->IsZenkActive() ? 1 : 0, blasts, bullets);
        if (nearest)
            std::fprintf(stderr,
                         "pilot:   nearest bullet at (%.0f %.0f %.0f) from the machine, moving (%.0f %.0f %.0f)\n",
                         nearest->pos.x - machine.x, nearest->pos.y - machine.y, nearest->pos.z - machine.z,
                         nearest->vel.x, nearest->vel.y, nearest->vel.z);
        if (m_flyLife - life > 20.0f) NearAtLoss(player);
    } else if (life < m_flyLife - 0.5f) {
        std::fprintf(stderr, "pilot: contact at frame %d, damage %.1f, invulnerable %.2f s, %s\n", m_frame,
                     m_flyLife - life, player->GetInvulnerableTime(), m_city.Describe().c_str());
    }
    m_flyLife = life;
    m_lastBestCost = bestCost;
}

void Pilot::Fly(Player* player, SceneStage* stage) {
    ObjectManager* objects = player->GetObjectManager();
    const D3DXVECTOR3 velocity = player->GetVelocity();

    m_city.Look(player);
    const CityLane::Advice lane = m_city.Advise(velocity);
    EnemyEx* boss = g_pEnvironment2->currentBoss;
    // Bullets on their way, seen from the view's centre: the centre follows
    // the machine once it leaves a box around it, and the bullets are carried
    // with the centre, so only a move inside that box gets out of their way.
    const AreaPos& centre = g_pEnvironment2->centerInfo.pos;
    const D3DXVECTOR3 machine = AreaPos::Difference(player->GetAreaPos(), centre);
    m_threats.clear();
    m_lasers.trace = m_plan.trace;
    m_lasers.See(player, centre, m_frame);
    if (objects) {
        ObjectManager::GroupIterator it;
        for (Object* o = objects->GetFirstInGroup(GroupProjectile, &it); o; o = objects->GetNextInGroup(&it)) {
            if (!o->CheckGroupFlag(GroupEnemySide) || m_lasers.IsBeamPart(o)) continue;
            auto* bullet = dynamic_cast<Object3D*>(o);
            if (!bullet) continue;
            const D3DXVECTOR3 r = AreaPos::Difference(bullet->GetAreaPos(), centre);
            const auto seen = m_seen.See(o, r, 20000.0f);
            if (!seen) continue;
            const D3DXVECTOR3 v = *seen;
            const D3DXVECTOR3 near = r - machine;
            if (near.z < -1000.0f || near.z > 2500.0f) continue;
            // Its size across, as the picture shows it.
            Threat threat{r, v, 10.0f};
            if (PlaneRigidBody* body = bullet->GetRigidBody()) {
                btVector3 low, high;
                btTransform still;
                still.setIdentity();
                body->getCollisionShape()->getAabb(still, low, high);
                threat.radius = std::min(std::max(high.x(), high.y()), btScalar(300.0f));
            }
            m_threats.push_back(threat);
        }
    }
    m_seen.EndFrame();

    // The target: the boss, else the nearest enemy ahead.
    Object3D* target = nullptr;
    if (boss && boss->IsAlive() && From(player, boss).z > 0.0f) target = boss;
    // The last boss lets orbs loose that burst close by: shot first.
    const bool lastBoss = StageNumberOf(stage) >= 6;
    {
        GraphicManager* banners = g_pEnvironment2->graphicManager;
        GraphicObject_Spell* banner = banners ? banners->GetSpellBanner() : nullptr;
        const int spell = m_dolls.Spell();
        m_dolls.Look(player, boss, StageNumberOf(stage), banner ? banner->GetTitle() : std::wstring(), m_plan.trace);
        m_race.Look(boss, StageNumberOf(stage), banner ? banner->GetTitle() : std::wstring(),
                    player->GetShotSetKind(), g_pEnvironment2->bossTimeLimit);
        m_orbRace.Look(boss, StageNumberOf(stage), banner ? banner->GetTitle() : std::wstring(),
                       player->GetShotSetKind(), g_pEnvironment2->bossTimeLimit);
        if (m_plan.trace && m_dolls.Spell() != spell)
            std::fprintf(stderr,
                         "pilot: stage-5 boss: spell attack %d at frame %d, life %.0f%%, gauge %.2f, stock %.0f\n",
                         m_dolls.Spell(), m_frame, LifeFraction(player) * 100.0f, player->GetZenkGauge(),
                         player->GetShotSet() ? player->GetShotSet()->GetMissileRest() : 0.0f);
    }
    // The last boss's fight: its phases' clocks are what its tactic below
    // (the gun's point, the dodge nearest the aim, missiles at a lock, Zenk
    // mode a phase ahead of its clock) is for; other stages fly as before (a
    // stage-4 run with it lost the machine more often).
    const bool lastFight = lastBoss && boss != nullptr;
    const bool race = m_race.Racing();
    // In the race against her orbs she stays the target while she is ahead.
    const bool orbRace = m_orbRace.Racing();
    m_chasers.trace = m_plan.trace;
    Object3D* chaser = m_chasers.Look(player, lastBoss ? boss : nullptr, centre);
    if (chaser && !(orbRace && target == boss)) target = chaser;
    if (!target && objects) {
        float best = 1e9f;
        ObjectManager::GroupIterator it;
        for (Object* o = objects->GetFirstInGroup(GroupLockable, &it); o; o = objects->GetNextInGroup(&it)) {
            auto* enemy = dynamic_cast<Object3D*>(o);
            if (!enemy || o->CheckGroupFlag(GroupProjectile)) continue;
            const D3DXVECTOR3 r = From(player, enemy);
            if (r.z < 200.0f || r.z > 9000.0f || r.z > best) continue;
            best = r.z;
            target = enemy;
        }
    }

    // The movement box: stay clear of its floor.
    float floorGap = 1e9f, ceilingGap = 1e9f;
    if (player->GetMoveLimitEnable()[1]) {
        const float y = AreaPos::Difference(player->GetAreaPos(), player->GetMoveLimitReference()).y;
        floorGap = y - player->GetMoveLimitMinimum().y;
        ceilingGap = player->GetMoveLimitMaximum().y - y;
    }

    // The reticle goes onto the target where the screen shows it, as a
    // player would steer.
    int right = 0, up = 0;
    if (target && objects) {
        // Against the last boss the gun's point; in Zenk mode, where the gun is
        // silent, the target itself, which the lock circle takes.
        const D3DXVECTOR3 sight = m_sight.Point(objects, player, target, centre);
        const bool gunPoint = lastFight || race || m_dolls.Racing();
        const D3DXVECTOR3 world = !gunPoint || player->IsZenkActive() ? target->GetWorldPosition() : sight;
        // Both in the screen's -1..1 units, as the gun reads the reticle.
        D3DXVECTOR3 onScreen;
        D3DXVec3TransformCoord(&onScreen, &world, &objects->GetViewProjection());
        const D3DXVECTOR2 reticle = player->GetReticlePosition();
        const float aspect = GetScreenAspect();
        const float dx = onScreen.x - (2.0f * reticle.x / aspect - 1.0f);
        const float dy = onScreen.y - (1.0f - 2.0f * reticle.y);
        constexpr float kSlack = 0.02f;
        right = dx > kSlack ? 1 : (dx < -kSlack ? -1 : 0);
        up = dy > kSlack ? 1 : (dy < -kSlack ? -1 : 0);
    } else {
        // Nothing to shoot: back towards the middle of the box.
        right = velocity.x < -100.0f ? 1 : (velocity.x > 100.0f ? -1 : 0);
    }
    // Against the stage-5 boss's chasing dolls the machine weaves instead.
    const bool weave = m_dolls.Weave(machine, player->IsZenkActive(), right, up);
    // Each of the nine ways the keys can steer, held for the next moments:
    // what the bullets would do to the machine. Aim while aiming is as safe
    // as the safest way; else take the safest.
    const float aimCost = DodgeCost(player, machine, right, up, floorGap);
    float bestCost = aimCost;
    int bestRight = right, bestUp = up;
    float costs[3][3];
    for (int r = -1; r <= 1; ++r)
        for (int u = -1; u <= 1; ++u) {
            const float cost = costs[r + 1][u + 1] = DodgeCost(player, machine, r, u, floorGap);
            if (cost < bestCost - 0.01f) {
                bestCost = cost;
                bestRight = r;
                bestUp = u;
            }
        }
    const float danger = aimCost;
    const bool imminent = bestCost >= kCertainHit;  // no way out
    // In Zenk mode a hit takes a twentieth of its power while the missiles
    // go out at every lock the reticle makes. Against the stage-5 boss the
    // missiles' locks come first; against the last boss the reticle stays on
    // the target but for the ground, a tower or a volley of sure hits a way
    // gets out of.
    // A boss's phase that asks more than 150 damage a second of its clock
    // (stage 4's opens on 6000 in 30 s) is fought as the last boss's are:
    // the dodge nearest the aim, missiles at a lock.
    const float clock = g_pEnvironment2->bossTimeLimit;
    const float bossLife = boss ? *boss->GetLife() : 0.0f;
    const bool tightClock = boss && !lastBoss && !m_dolls.Active() && clock > 0.0f && bossLife > 150.0f * clock;
    // In the race against her orbs a sure hit is dodged only when Zenk mode
    // cannot take it instead (its gauge not full).
    const bool raceDodge = orbRace && !player->IsZenkActive() && player->GetZenkGauge() < 1.0f;
    const bool dodge = m_dolls.Active() && player->IsZenkActive() ? false
                       : raceDodge ? aimCost >= kCertainHit && bestCost + kCertainHit <= aimCost
                       : (lastFight && player->IsZenkActive()) || race
                           ? aimCost >= 3.0f * kCertainHit && bestCost + kCertainHit <= aimCost
                       : weave || m_dolls.Racing() ? aimCost > bestCost + kCertainHit
                                                   : aimCost > bestCost + 0.5f;
    if (m_plan.trace) TraceHit(player, machine, bestCost);
    if (m_plan.trace && (m_race.Up() || orbRace || m_dolls.Racing()) && boss && m_stageFrame % 20 == 0) {
        const D3DXVECTOR3 r = From(player, boss);
        std::fprintf(
            stderr,
            "pilot: race: clock %.2f, her life %.0f, lock gauge %.0f, lockable %d, locks %d, Zenk %d, "
            "gauge %.2f, stock %.0f, aim keys (%d %d), dodge cost %.1f%s, she is at (%.0f %.0f %.0f), %.0f off "
            "the heading\n",
            clock, bossLife, *boss->GetGauge(), boss->CheckGroupFlag(GroupLockable) ? 1 : 0, LockedMarkers(player),
            player->IsZenkActive() ? 1 : 0, player->GetZenkGauge(),
            player->GetShotSet() ? player->GetShotSet()->GetMissileRest() : 0.0f, right, up, aimCost,
            dodge ? " (dodging)" : "", r.x, r.y, r.z, HeadingMiss(player, r));
        // The blasts on their way, along z from the machine, and the machine from the view's centre.
        ObjectManager::GroupIterator it;
        for (Object* o = objects && m_race.Up() ? objects->GetFirstInGroup(GroupEnemySide, &it) : nullptr; o;
             o = objects->GetNextInGroup(&it))
            if (auto* nuke = dynamic_cast<Bullet_Nuke*>(o))
                std::fprintf(stderr, "pilot: race: a blast %.0f ahead on z, the machine %.1f from the centre on z\n",
                             -AreaPos::Difference(player->GetAreaPos(), nuke->GetAreaPos()).z, machine.z);
    }
    ++(dodge ? m_report.dodgeFrames : m_report.aimFrames);
    if (dodge && (lastFight || tightClock || race || m_dolls.Racing())) {
        // Against the last boss (or a tight clock), of the ways nearly as safe as the safest, the one
        // that keeps closest to the aim: the keys that move the machine turn
        // the reticle too, and every frame it spends off the boss is damage
        // lost on its clock.
        // Among ways alike, the side this attempt leans to.
        int offAim = 9;
        float kept = 1e9f;
        for (int i = -1; i <= 1; ++i)
            for (int u = -1; u <= 1; ++u) {
                const int r = i * m_orbRace.Side();
                const float cost = costs[r + 1][u + 1];
                const int off = std::abs(r - right) + std::abs(u - up);
                if (cost > bestCost + 0.25f || off > offAim || (off == offAim && cost >= kept)) continue;
                offAim = off;
                kept = cost;
                bestRight = r;
                bestUp = u;
            }
    }
    if (dodge) {
        right = bestRight;
        up = bestUp;
    } else {
        right = m_dolls.Inward(right, machine.x, kBoxX);
        up = m_dolls.Inward(up, machine.y, kBoxY);
    }
    // The ground ahead: where the flight leads in the next second, and when
    // that is blocked the freest of eight ways round.
    const float reach = std::max(player->GetSpeed(), 800.0f);
    const float ahead = ClearAlong(player, D3DXVECTOR3(velocity.x, velocity.y, reach));
    bool blocked = false;
    if (ahead < 1.0f) {
        blocked = true;
        float best = ahead;
        int bestRight = 0, bestUp = 1;
        for (int r = -1; r <= 1; ++r)
            for (int u = -1; u <= 1; ++u) {
                if (r == 0 && u == 0) continue;
                const float side = 700.0f;
                const float clear = ClearAlong(player, D3DXVECTOR3(side * r, side * u, reach));
                if (clear > best + 0.01f) {
                    best = clear;
                    bestRight = r;
                    bestUp = u;
                }
            }
        right = bestRight;
        up = bestUp;
        ++m_report.groundFrames;
    }

    // Held in place (against a piece of the ground): out sideways and up, as
    // a player would.
    if (m_stageFrame % 60 == 0) {
        const float moved = AreaPos::Difference(player->GetAreaPos(), m_lastPlace).z;
        if (m_stageFrame > 120 && moved < 100.0f && m_escape == 0) {
            m_escape = 180;
            m_escapeSide = -m_escapeSide;
        }
        m_lastPlace = player->GetAreaPos();
    }
    if (m_escape > 0) {
        --m_escape;
        right = m_escapeSide;
        up = 1;
    }
    // Among towers taller than the machine may climb: over to the lane that
    // stays open, unless a volley leaves no time for it.
    if (m_city.InCity()) {
        // While orbs chase, the ways' own costs keep it off the towers: the
        // lane's middle may lie beyond the box's side, where it cannot dodge.
        const bool orbs = m_chasers.Count() > 0;
        if (blocked || m_escape > 0 || (lane.offLane && !dodge && !orbs)) right = lane.right;
        if (lane.up > 0) up = 1;
        if (m_plan.trace && m_stageFrame % 60 == 0 && lane.offLane)
            std::fprintf(stderr, "pilot: off the lane by %.0f, %s\n", lane.target, m_city.Describe().c_str());
    }
    if (floorGap < 60.0f || GroundUnder(player) > -80.0f) up = 1;
    if (ceilingGap < 20.0f && up > 0) up = 0;
    Hold(kKeyD, right > 0);
    Hold(kKeyA, right < 0);
    Hold(kKeyW, up > 0);
    Hold(kKeyS, up < 0);
    const bool aimed = target != nullptr;

    // Zenk mode is kept for need: a sure hit that no way gets out of, or
    // bullets closing in on a machine at half its life; or a spell attack on
    // a short clock, whose life its missiles spend fast (one spell fires a
    // blast that takes any machine unless its life is spent first).
    const float life = LifeFraction(player);
    bool spell = false;
    if (GraphicManager* dialogue = g_pEnvironment2->graphicManager)
        if (GraphicObject_Spell* banner = dialogue->GetSpellBanner()) spell = !banner->GetTitle().empty();
    const bool shortSpell = spell && boss && clock > 0.0f && clock < 60.0f;
    // The last boss's spell attacks end by the gun; the gauge is kept for
    // its orbs, whose blasts Zenk mode shrinks and whose locks it widens:
    // for a blast no way gets out of (or a machine at half its life with an
    // orb close).
    const bool orbPhase = m_chasers.Count() > 0 || m_chasers.Close();
    // And for a phase whose clock runs out: its missiles spend the life left.
    const bool late = boss && clock > 0.0f && clock < 20.0f;
    // Or for a phase that, at the rate its life has gone so far, would
    // outlast its clock (with a fifth to spare): Zenk mode's missiles go out
    // every frame at no cost to the stock, as long as a lock waits for them.
    const float seconds = m_bossFrames / 60.0f;
    const bool behind = boss && clock > 0.0f && seconds > 10.0f &&
                        bossLife > 0.8f * m_bossDamage / seconds * std::max(clock - 5.0f, 0.0f);
    // In the first set's race, once its stock is spent: Zenk mode's missiles
    // cost none (but it fires nothing from an empty stock).
    const Player::ShotSet* set = player->GetShotSet();
    const float stock = set ? set->GetMissileRest() : 0.0f;
    const bool missileRace = m_race.Missiles();
    const bool need = orbRace            ? m_orbRace.GuardDownBy(0.0f) && (imminent || aimCost >= kCertainHit)
                      : lastBoss         ? late || (orbPhase ? imminent || (m_chasers.Close() && life < 0.5f)
                                                             : behind || (imminent && life < 0.35f))
                      : m_dolls.Active() ? m_dolls.WantZenk(danger > 0.0f, imminent, life, clock)
                      : race             ? m_race.Hurting()
                      : missileRace      ? stock < kZenkStock + 1.0f && m_race.GuardDownBy(0.0f)
                      : m_race.Saving()  ? imminent && life < 0.35f
                                         : (danger > 0.0f && life < 0.5f) || imminent || shortSpell;
    if (!m_zenk && player->GetZenkGauge() >= 1.0f && need) m_zenk = true;
    if (m_zenk && !player->IsZenkActive() && player->GetZenkGauge() < 1.0f) m_zenk = false;
    // Against the stage-5 boss the gauge left may be kept for a harder phase.
    if (m_zenk && m_dolls.Active() && !m_dolls.KeepZenk(clock)) m_zenk = false;
    if (player->IsZenkActive()) ++m_report.zenkFrames;
    if (m_plan.trace && player->IsZenkActive() != m_wasZenk)
        std::fprintf(stderr,
                     "pilot: Zenk mode %s at frame %d, gauge %.2f, speed rate %.2f, phase clock %.1f, life %.0f\n",
                     player->IsZenkActive() ? "on" : "off", m_frame, player->GetZenkGauge(), player->GetSpeedRate(),
                     clock, player->GetLifeValue());
    m_wasZenk = player->IsZenkActive();
    if (m_zenk) {
        Hold(kKeyUp, true);
        Hold(kKeyDown, true);
        Hold(kKeyRight, true);
    } else {
        // Fast while nothing threatens: some stages go on by the distance
        // flown, and speed fills the Zenk gauge.
        // Against the last boss a middling speed: the gun's hits then fill
        // the gauge for the orbs three times as fast as at the slowest, and a
        // hit or a contact takes more the faster the machine.
        const bool pace = boss && ((lastBoss && player->GetSpeedRate() < 0.4f) ||
                                   (m_dolls.Active() && player->GetSpeedRate() < m_dolls.Pace()));
        Hold(kKeyUp, ((!boss && danger == 0.0f) || pace) && !blocked);
        // Against the stage-5 boss's beams and chasing dolls the brake, down
        // to the slowest: a blast then flies slower and hurts less.
        const bool slow = m_dolls.Active() && player->GetSpeedRate() > m_dolls.Pace() + 0.1f;
        Hold(kKeyDown, blocked || slow);
        // Missiles as fast as they come against a spell on a short clock;
        // else, with the stock low, no faster than it comes back, so that
        // such a spell finds it full enough. Against the last boss and on a
        // tight clock only at a lock (a missile with none flies straight on
        // past it), and never the last few: Zenk mode fires nothing from an
        // empty stock.
        const bool atLock = lastFight || tightClock || race;
        bool ready = atLock ? stock > 3.0f && LockedMarkers(player) > 0 : aimed;
        // In the first set's race every missile the cooldown allows, with a
        // lock or, with the heading through her, along it, timed to meet
        // her guard down (a few kept for Zenk mode while its gauge is full);
        // before it the stock is kept above what the race spends.
        // The same against her opening phase's clock, and against the stage-5
        // boss's fourth spell attack.
        const D3DXVECTOR3 toBoss = boss ? From(player, boss) : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        const bool onHeading = boss && HeadingMiss(player, toBoss) < kFreeShotMiss;
        const float flight = D3DXVec3Length(&toBoss) / kMissileSpeed;
        const bool dollRace = m_dolls.GuardDownBy(clock, flight) && target == boss;
        const bool everyPress = missileRace || orbRace || (m_race.Fighting() && tightClock) || dollRace;
        if (orbRace) {
            const float keep = player->GetZenkGauge() >= 1.0f ? kZenkStock : 0.0f;
            ready = stock > keep && m_orbRace.GuardDownBy(flight) && (LockedMarkers(player) > 0 || onHeading);
        } else if (missileRace) {
            const float keep = player->GetZenkGauge() >= 1.0f ? kZenkStock : 0.0f;
            ready = stock > keep && m_race.GuardDownBy(flight) && (LockedMarkers(player) > 0 || onHeading);
        } else if (everyPress) {
            ready = stock > 3.0f && (LockedMarkers(player) > 0 || onHeading);
        } else if (m_race.KeepsStock()) {
            ready = ready && stock > kKeptStock;
        } else if (const float kept = m_dolls.KeptStock(); kept > 0.0f) {
            ready = ready && stock > kept;
        }
        if (--m_specialCooldown <= 0 && ready) {
            Tap(kKeyRight);
            // As fast as the cooldown allows against a boss on a clock, in
            // the race and on a short spell attack.
            const int fastest = SpecialFrames(player);
            const int gap = everyPress                       ? fastest
                            : m_dolls.Active()               ? m_dolls.MissileGap(clock, stock)
                            : lastBoss || tightClock || race ? (boss ? fastest : 15)
                            : shortSpell                     ? fastest
                                                             : (stock > 40.0f ? 15 : 45);
            m_specialCooldown = std::max(gap, fastest);
        }
    }
    // The gun fires nothing in Zenk mode, and only heats there.
    Hold(kKeyLeft, !player->IsOverheated() && !player->IsZenkActive());
    if (m_plan.trace && boss && clock > 0.0f) {
        ++m_tally.frames;
        m_tally.dodging += dodge ? 1 : 0;
        m_tally.locked += LockedMarkers(player) > 0 ? 1 : 0;
        m_tally.zenk += player->IsZenkActive() ? 1 : 0;
        m_tally.overheated += player->IsOverheated() ? 1 : 0;
        m_tally.missiles += stock < m_lastStock - 0.5f ? 1 : 0;
        m_tally.speedRate += player->GetSpeedRate();
        m_lastStock = stock;
    }
}

}  // namespace pilot
