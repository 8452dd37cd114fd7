// A headless stage for the machine's tests: the world of the world tests with
// a game state of its own, the machine's shape sets, a player in its start
// state and projectiles of either side.
#pragma once
#include <memory>
#include <string>

#include "game/world/WorldTestSupport.h"
#include "engine/assets/MeshUnit.h"
#include "engine/assets/ResourceManager.h"
#include "engine/assets/devices/InputManager.h"
#include "engine/assets/shaders/ShaderManager.h"
#include "game/player/Player.h"
#include "game/player/weapons/Bullet.h"
#include "game/state/Environment2.h"
#include "game/support/HeadlessWorld.h"
#include "game/world/Character.h"
#include "platform/d3d9/test_device.h"
#include "platform/dinput/dinput.h"

namespace player_test {

using Quorvex::AreaPos;

// A projectile whose type name the test chooses.
class Shot : public Bullet {
public:
    // Builds the bullet at the origin and initializes it straight away; the type name is kept as a
    // pointer, so it must outlive the shot, as string literals do.
    Shot(Quorvex::IObjectManager* objects, Quorvex::IAreaManager* areas, const char* type = "none")
        : Bullet(objects, areas, AreaPos()), type_(type) {
        Initialize(0);
    }
    const char* GetTypeName() const override { return type_; }

private:
    const char* type_;
};

// Bit of a group flag in a mask of flags.
constexpr unsigned Flag(int group) { return 1u << group; }

// A character with a chosen mask of group flags.
class Thing : public Character {
public:
    // Sets each group from 1 to 7 whose bit is in flags; bit 0 and bits above 7 are ignored. The
    // life is written directly and defaults to 0.
    Thing(Quorvex::IObjectManager* objects, Quorvex::IAreaManager* areas, unsigned flags, float life = 0.0f)
        : Character(objects, areas, AreaPos()) {
        for (int group = 1; group < 8; ++group)
            if (flags & Flag(group)) SetGroupFlag(group, true);
        m_life = life;
    }
};

// Base fixture: the world fixture plus a fresh Environment2 for each test and at most one player.
class PlayerFixture : public world_test::WorldFixture {
protected:
    // The global environment is saved before a fresh one replaces it, so TearDown can put it back.
    // Spheres are registered for the fighter and the two bullet shapes, and the frame time matches
    // kDt.
    void SetUp() override {
        WorldFixture::SetUp();
        saved_ = g_pEnvironment2;
        state_ = std::make_unique<Environment2>();
        g_pEnvironment2 = state_.get();
        InstallFactory();
        areas->SetCentralPoint(Quorvex::Int3{0, 0, 0}, D3DXVECTOR3(0, 0, 0), 0);
        Sphere(L"Fighter", 2.0f, 1.0f);
        Sphere(L"GunBullet", 1.0f, 1.0f);
        Sphere(L"GunHeavyBullet", 1.0f, 1.0f);
        Quorvex::g_pEnvironment->SetFrameTime(1.0f / 60.0f);
    }

    // The player is removed and released before the world goes down; the saved environment is
    // restored before the test's own is destroyed, so the global never points at freed state.
    void TearDown() override {
        if (player) {
            player->RequestRemove(true);
            player->Release();
            player = nullptr;
        }
        WorldFixture::TearDown();
        g_pEnvironment2 = saved_;
        state_.reset();
    }

    // A machine in its start state, vulnerable, at the given speed rate.
    Player* NewPlayer(float speedRate = 0.0f) {
        // A machine already made is removed and released first; the fixture owns one reference to
        // the current one.
        if (player) {
            player->RequestRemove(true);
            player->Release();
        }
        player = new Player(objects, areas, AreaPos());
        player->AddRef();
        player->Reset();
        player->SetInvulnerableTime(0.0f);
        Player::Flight& flight = player->GetFlight();
        // Speed is interpolated from min to max: rate 0 gives minSpeed, 0.5 gives halfway, 1 gives
        // maxSpeed.
        flight.speed = flight.minSpeed + speedRate * (flight.maxSpeed - flight.minSpeed);
        return player;
    }

    // Makes any object whose constructor takes objects and areas first, adds a reference and keeps
    // it in held.
    template <class T, class... Args>
    T* Make(Args&&... args) {
        T* object = new T(objects, areas, std::forward<Args>(args)...);
        object->AddRef();
        held.push_back(object);
        return object;
    }

    Shot* EnemyShot(float attackPower) {
        Shot* shot = Make<Shot>();
        // False puts the shot on the enemy side.
        shot->SetSide(false);
        shot->SetAttackPower(attackPower);
        return shot;
    }

    Player* player = nullptr;

private:
    Environment2* saved_ = nullptr;
    std::unique_ptr<Environment2> state_;
};

// Models found through a resource manager on a real device, for objects made
// on `models`: a pilot quad with three animation sets, two missile models and
// the Zenk background the machine needs to set up.
class LoadedModels : public PlayerFixture {
protected:
    // Builds the device, shaders, resources and a model manager in this order, each needing the
    // one before it. The pilot mesh is loaded from the text below; the other three ids are
    // registered as meshes that are never loaded.
    void SetUp() override {
        PlayerFixture::SetUp();
        ASSERT_EQ(CreateTestDevice(64, 48, &d3d, &device), D3D_OK);
        shaders = new Quorvex::ShaderManager();
        shaders->AddRef();
        shaders->SetDevice(device);
        resources = new Quorvex::ResourceManager();
        resources->AddRef();
        ASSERT_EQ(resources->Initialize(device, shaders), 0);
        models = new Quorvex::ObjectManager();
        models->AddRef();
        Quorvex::ObjectManager::InitParam param = game_test::ManagerParam(16, 1024, 1024, 1024);
        param.resourceManager = resources;
        ASSERT_EQ(models->Initialize(param), 0);
        auto* pilot = new Quorvex::MeshUnit(resources, "Mesh_Velrin");
        resources->SetResource("Mesh_Velrin", pilot);
        const std::string x = PilotX();
        ASSERT_EQ(pilot->LoadMeshFromMemory(x.data(), static_cast<DWORD>(x.size()), 0), 0);
        for (const char* id : {"missile", "Mesh_Nuke2", "Mesh_SpellBg"})
            resources->SetResource(id, new Quorvex::MeshUnit(resources, id));
    }
    // Shuts down and releases in the reverse order of set-up, then tears down the base fixture.
    void TearDown() override {
        if (models) {
            models->Shutdown();
            models->Release();
        }
        SAFE_RELEASE(resources);
        SAFE_RELEASE(shaders);
        SAFE_RELEASE(device);
        SAFE_RELEASE(d3d);
        PlayerFixture::TearDown();
    }

    // A quad in frame "Body" animated by three sets; "_nj" is the menu pose.
    static std::string PilotX() {
        // A text-format DirectX .x file built in memory: one frame named Body holding a
        // two-triangle quad.
        std::string x = "xof 0303txt 0032\n";
        x +=
            "Frame Body {\nFrameTransformMatrix { 1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;; }\n";
        x += "Mesh Body {\n4; -1.0;1.0;0.0;, 1.0;1.0;0.0;, -1.0;-1.0;0.0;, 1.0;-1.0;0.0;;\n";
        x += "2; 3;0,1,2;, 3;1,3,2;;\n";
        x += "MeshNormals { 1; 0.0;0.0;-1.0;; 2; 3;0,0,0;, 3;0,0,0;; }\n";
        x += "MeshTextureCoords { 4; 0.0;0.0;, 1.0;0.0;, 0.0;1.0;, 1.0;1.0;; }\n";
        x += "MeshMaterialList { 1; 2; 0,0;; Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } }\n";
        x += "}\n}\nAnimTicksPerSecond { 100; }\n";
        // Each of the three sets animates Body with a single key, at 100 ticks per second.
        for (const char* set : {"AnimationSet_velrin_sj", "AnimationSet_velrin_nj", "AnimationSet_velrin_nj2"})
            x += std::string("AnimationSet ") + set +
                 " {\nAnimation { {Body}\nAnimationKey { 2; 1; 0;3;0.0,0.0,0.0;;; }\n}\n}\n";
        return x;
    }

    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    Quorvex::ShaderManager* shaders = nullptr;
    Quorvex::ResourceManager* resources = nullptr;
    Quorvex::ObjectManager* models = nullptr;
};

// One frame at 60 frames a second, the time SetUp gives the environment.
constexpr float kDt = 1.0f / 60.0f;
// Key codes pushed through the test window, used as they stand.
constexpr int kShot1 = 205, kShot2 = 203, kAccel = 200, kBrake = 208;

// The machine under keys: a window for the input, frames through the
// object manager.
class PlayerInputFixture : public PlayerFixture {
protected:
    // The window is marked active, then created, shown and its messages pumped before the input
    // initializes on it.
    void SetUp() override {
        PlayerFixture::SetUp();
        Quorvex::g_pEnvironment->SetWindowActive(true);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = L"OrvalisPlayerTest";
        RegisterClassExW(&wc);
        window = CreateWindowExW(0, wc.lpszClassName, L"Quorvex", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOW);
        Pump();
        input = new Quorvex::InputManager();
        input->AddRef();
        ASSERT_EQ(input->Initialize(window, nullptr), 0);
    }

    // All four keys are released so none stays down into the next test. The base teardown removes
    // the player before the input it holds is released, and the window goes last.
    void TearDown() override {
        for (int key : {kShot1, kShot2, kAccel, kBrake}) orv::dinput::TestPushKeyCode(window, key, false);
        Pump();
        PlayerFixture::TearDown();
        if (input) input->Release();
        if (window) DestroyWindow(window);
        Pump();
    }

    // Dispatches every message waiting in this thread's queue, which is how pushed key codes reach
    // the window.
    static void Pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    // The fighter number is written to the environment before the machine is made; the machine
    // starts at speed rate 0.5 with the default keys bound on the fixture's input.
    Player* Machine(int fighter) {
        g_pEnvironment2->fighter = fighter;
        Player* machine = NewPlayer(0.5f);
        machine->SetInputManager(input);
        machine->BindDefaultKeys();
        return machine;
    }

    // Keys take effect only on the next frame, when Frames pumps them to the input.
    void Keys(std::initializer_list<int> down, bool pressed = true) {
        for (int key : down) orv::dinput::TestPushKeyCode(window, key, pressed);
    }

    // Frames with the keys as they are now.
    void Frames(int count) {
        // Each frame pumps messages, then updates the input, then the objects, so key changes are
        // read in the same frame.
        for (int i = 0; i < count; ++i) {
            Pump();
            input->Update();
            objects->Update(kDt);
        }
    }

    HWND window = nullptr;
    Quorvex::InputManager* input = nullptr;
};

}  // namespace player_test
