// The machine frame by frame under keys and the stick: gun cadence per shot set, cruise,
// the Zenk trigger and its screen effect, the bank animation, the ray pool
// and the death sequence up to the respawn.
#include <functional>

#include "PlayerTestSupport.h"
#include "game/app/GameManager.h"
#include "game/play/SceneAction.h"
#include "game/player/Gun.h"
#include "game/player/GunFactory.h"
#include "game/player/ShotSet.h"
#include "game/player/weapons/Bullet_Ray4.h"
#include "game/state/InputCommands.h"

namespace player_test {
namespace {

// Fixture for the frame tests below; each test makes its machine through Machine, which binds the
// default keys to the fixture's input.
class PlayerFrames : public PlayerInputFixture {
protected:
    // Reaches the bullet pool of the current machine's shot set through ShotSet_Common, so the
    // pool's in-use count stands for the bullets still in flight; it reads whichever machine
    // player points at, and that changes each time Machine is called.
    GunFactory* Guns() const { return dynamic_cast<ShotSet_Common*>(player->GetShotSet())->gunPool; }
};

// Thirty frames at kDt are half a second: every other frame gives 30 / 2 = 15 bullets, every third
// 30 / 3 = 10, and six needles every third 6 × 10 = 60.
TEST_F(PlayerFrames, HeldShot2FiresAtEachSetsCadence) {
    struct Case {
        int fighter, bulletsInHalfASecond;
    };
    // Normal every other frame, Heavy every third, Toska six needles every third.
    for (const Case& c : {Case{1, 15}, Case{2, 10}, Case{3, 60}}) {
        // Each case makes a new machine; NewPlayer removes and releases the previous one first, so
        // the pool counted is the new machine's own.
        Machine(c.fighter);
        Keys({kShot2});
        Frames(30);
        EXPECT_EQ(Guns()->GetInUseCount(), c.bulletsInHalfASecond) << c.fighter;
        // Shot2 is let go and one frame run, so the next case starts with no key held.
        Keys({kShot2}, false);
        Frames(1);
        EXPECT_EQ(player->GetGunHeat(), 0.0f) << "the gun heats only when held in Zenk mode";
    }
}

TEST_F(PlayerFrames, AMachineLetsItsKeysGoAndABindingDoesNotPileUp) {
    // Every run makes a machine on the game's one input: what it binds must
    // not stay bound behind it.
    g_pEnvironment2->inputManager = input;
    Machine(1)->BindDefaultKeys();  // binding again replaces the binding
    Keys({kAccel});
    Frames(1);
    // One frame with Accel down shows that the binding took effect.
    EXPECT_TRUE(input->IsCommandOn(Cmd::kAccel));
    Keys({kAccel}, false);
    // The run's end takes the machine out of its world and lets it go.
    player->Finalize();
    player->RequestRemove(true);
    player->Release();
    // Cleared so the fixture's TearDown does not remove and release the machine a second time.
    player = nullptr;
    // One frame runs after the release before the bindings are checked.
    Frames(1);
    for (const char* command : {Cmd::kAccel, Cmd::kMoveUp, Cmd::kBeam})
        EXPECT_FALSE(input->HasCommand(command)) << command << " is still bound with no machine left";
}

TEST_F(PlayerFrames, ABulletLivesHalfASecondAndFliesItsSpeed) {
    Player* machine = Machine(1);
    Keys({kShot2});
    // A single frame of Shot2 gives exactly one bullet, which the assertion below depends on.
    Frames(1);
    Keys({kShot2}, false);
    ASSERT_EQ(Guns()->GetInUseCount(), 1);
    Gun* bullet = nullptr;
    // With one bullet in use, the visitor leaves bullet pointing at it.
    Guns()->ForEachInUse([&](Quorvex::IFactoryProduct* product) { bullet = dynamic_cast<Gun*>(product); });
    ASSERT_NE(bullet, nullptr);
    EXPECT_STREQ(bullet->GetTypeName(), "gun");
    EXPECT_FLOAT_EQ(bullet->GetAttackPower(), 20.0f);
    EXPECT_TRUE(bullet->CheckGroupFlag(GroupPlayerSide) && !bullet->CheckGroupFlag(GroupEnemySide));
    const AreaPos start = machine->GetAreaPos();
    float lastAge = 0.0f;
    // Steps until the bullet leaves use, checking each frame that its distance from the start is
    // 3140 units per second times its age, e.g. 3140 × 0.25 = 785 at a quarter second.
    while (Guns()->GetInUseCount() == 1) {
        lastAge = bullet->GetAge();
        const D3DXVECTOR3 flown = AreaPos::Difference(bullet->GetAreaPos(), start);
        EXPECT_NEAR(D3DXVec3Length(&flown), 3140.0f * lastAge, 0.5f);
        Frames(1);
    }
    // The last age seen lies in (0.5 − kDt, 0.5], so the bullet is freed on the frame its age
    // would pass half a second; 3140 × 0.5 = 1570.
    EXPECT_LE(lastAge, 0.5f + 1e-4f);
    EXPECT_GT(lastAge, 0.5f - kDt - 1e-4f) << "a bullet flies about 1570 units";
    EXPECT_EQ(Guns()->GetFreeCount(), 1) << "back in the pool";
}

TEST_F(PlayerFrames, CruiseKeepsTheMachineInvulnerableAndSilent) {
    Player* machine = Machine(1);
    // A talk flag of 1 puts the machine in cruise.
    machine->SetTalkFlag(1);
    Keys({kShot2});
    // Two seconds of held Shot2 fire nothing in cruise.
    Frames(120);
    EXPECT_EQ(Guns()->GetInUseCount(), 0);
    EXPECT_GE(machine->GetInvulnerableTime(), 1.0f - kDt);
    // The machine was made at speed rate 0.5, so cruise sets its own 0.4.
    EXPECT_NEAR(machine->GetSpeedRate(), 0.4f, 0.01f) << "cruise speed";
}

TEST_F(PlayerFrames, ZenkModeStartsOnTheTripleHoldAndEndsOnRelease) {
    Player* machine = Machine(1);
    // Accel, Brake and Shot1 held together start Zenk mode on the first frame.
    Keys({kAccel, kBrake, kShot1});
    Frames(1);
    EXPECT_TRUE(machine->IsZenkActive());
    EXPECT_EQ(machine->GetMode(), PlayerModeZenk);
    EXPECT_NEAR(machine->GetZenkGauge(), 0.9f, 1e-5f) << "the start cost";
    Frames(30);
    EXPECT_LT(machine->GetZenkGauge(), 0.9f) << "drains while held";
    const float drained = machine->GetZenkGauge();
    // Letting go of one of the three keys is enough to end it.
    Keys({kBrake}, false);
    Frames(1);
    EXPECT_FALSE(machine->IsZenkActive());
    EXPECT_EQ(machine->GetMode(), PlayerModeNormal);
    EXPECT_GE(machine->GetZenkGauge(), drained) << "no drain once ended";
}

// The stage scene the Zenk mode writes its time scale and screen effect to.
class EffectScene : public SceneAction {
public:
    // Stubs the scene's music so the scene can stand without sound; time scale and screen effect
    // are SceneAction's own.
    void SetMusicVolume(float) override {}
    Quorvex::SoundUnit* GetMusic() override { return nullptr; }
};

TEST_F(PlayerFrames, ZenkModeDeepensTheScreenEffectOverItsRampAndEndRestoresIt) {
    EffectScene scene;
    // The machine writes to the scene through the environment; the pointer is cleared at the end
    // because scene is a local.
    g_pEnvironment2->actionScene = &scene;
    Player* machine = Machine(1);
    Keys({kAccel, kBrake, kShot1});
    Frames(1);
    EXPECT_TRUE(machine->IsZenkActive());
    struct Case {
        int frames;  // after the start frame
        float timeScale, intensity;
    };
    // The n-th frame after the start reads elapsed (n - 1) frame times. The
    // time ramp ends at 0.25 s, the effect's at 0.25 / 0.7 s.
    const Case cases[] = {
        {1, 1.0f, 1.0f},      // elapsed 0
        {7, 0.88f, 0.7888f},  // elapsed 0.1: s 0.88, effect ramp 0.2841 s
        {19, 0.7f, 0.496f},   // elapsed 0.3: past the time ramp, not the effect's
        {39, 0.7f, 0.4f},     // elapsed 0.633: both done
    };
    // The expected values fit a time scale s falling linearly from 1 to 0.7 over 0.25 s, and an
    // intensity falling from 1 to 0.4 over 0.25 / s seconds: at elapsed 0.3 that ramp is 0.25 /
    // 0.7 = 0.357 s, giving 1 − 0.6 × 0.3 / 0.357 = 0.496. done keeps the frames already run, so
    // each case runs only the difference.
    int done = 0;
    for (const Case& c : cases) {
        Frames(c.frames - done);
        done = c.frames;
        EXPECT_NEAR(scene.GetTimeScale(), c.timeScale, 1e-4f) << c.frames;
        EXPECT_NEAR(scene.GetScreenEffectIntensity(), c.intensity, 1e-4f) << c.frames;
    }
    // ScreenEffectColor is expected to report a layer with some alpha at intensity 0.4 and none at
    // 1.0.
    float color[4];
    EXPECT_TRUE(SceneAction::ScreenEffectColor(scene.GetScreenEffectIntensity(), color) && color[3] > 0.0f)
        << "the deepened effect is drawn";

    // The secondary effect is switched on just before the end, so the check below shows that
    // ending Zenk mode turns it off.
    scene.SetSecondaryEffect(true);
    Keys({kShot1}, false);
    Frames(1);
    EXPECT_FALSE(machine->IsZenkActive());
    EXPECT_FLOAT_EQ(scene.GetTimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(scene.GetScreenEffectIntensity(), 1.0f);
    EXPECT_FALSE(scene.IsSecondaryEffectOn());
    EXPECT_FALSE(SceneAction::ScreenEffectColor(scene.GetScreenEffectIntensity(), color))
        << "the plain picture needs no layer";
    g_pEnvironment2->actionScene = nullptr;
}

TEST_F(PlayerFrames, BankStateRunsItsCycleWithoutAnAnimationController) {
    // Two key codes, used as they stand; each case below pairs one with its three bank states.
    constexpr int kLockMarkLeft = 30, kLockMarkRight = 32;
    struct Case {
        int key, entering, holding, leaving;
    };
    // Each fade runs 2.0 per second: half a second per step.
    for (const Case& c : {Case{kLockMarkRight, 2, 3, 4}, Case{kLockMarkLeft, 5, 6, 7}}) {
        // A new machine per case starts at bank state 1, neutral.
        Player* machine = Machine(1);
        ASSERT_EQ(machine->GetBankState(), 1);
        Keys({c.key});
        Frames(1);
        EXPECT_EQ(machine->GetBankState(), c.entering);
        // At 2.0 per second a fade takes 30 frames, so 35 frames pass the end of the entering
        // fade, and the 35 after release pass the leaving one.
        Frames(35);
        EXPECT_EQ(machine->GetBankState(), c.holding) << "the entering fade ends";
        Keys({c.key}, false);
        Frames(1);
        EXPECT_EQ(machine->GetBankState(), c.leaving);
        Frames(35);
        EXPECT_EQ(machine->GetBankState(), 1) << "back to neutral";
    }
}

// The stick is bound to the commands W A S D fire: held as long as a key, a
// stick direction moves the reticle and banks the machine as that key does.
class StickFrames : public PlayerFrames {
protected:
    // Detaches the virtual pads before the base teardown, so a pad attached by one test is not
    // found by the next.
    void TearDown() override {
        orv::dinput::TestDetachVirtualPads();
        PlayerFrames::TearDown();
    }
};

TEST_F(StickFrames, TheStickSteersAsTheKeysDo) {
    // A negative index means the pad could not be attached.
    const int pad = orv::dinput::TestAttachVirtualPad(2, 30);
    ASSERT_GE(pad, 0);
    // The input is initialized again after attaching, because pads are only found at set-up.
    ASSERT_EQ(input->Initialize(window, nullptr), 0) << "pads are found at set-up";
    struct Case {
        int key, axis, value;
    };
    // Each key is paired with a stick axis at full deflection: axis 0 for A and D, axis 1 for W
    // and S, negative toward A and W.
    const Case cases[] = {{DIK_A, 0, -32768}, {DIK_D, 0, 32767}, {DIK_W, 1, -32768}, {DIK_S, 1, 32767}};
    struct Flown {
        D3DXVECTOR2 reticle;
        int bank;
    };
    // Each run makes a fresh machine, holds for 20 frames, records the reticle and bank, then lets
    // go and runs a frame so the next run starts with nothing held.
    const auto fly = [&](const std::function<void(bool)>& hold) {
        Player* machine = Machine(1);
        hold(true);
        Frames(20);
        const Flown flown{machine->GetReticlePosition(), machine->GetBankState()};
        hold(false);
        Frames(1);
        return flown;
    };
    // The baseline, with nothing held.
    const Flown still = fly([](bool) {});
    for (const Case& c : cases) {
        const Flown byKey = fly([&](bool down) { Keys({c.key}, down); });
        const Flown byStick =
            fly([&](bool down) { orv::dinput::TestSetVirtualPadAxis(pad, c.axis, down ? c.value : 0); });
        // The key must move the reticle, or else the stick matching it would prove nothing.
        EXPECT_TRUE(byKey.reticle.x != still.reticle.x || byKey.reticle.y != still.reticle.y) << c.key;
        EXPECT_FLOAT_EQ(byStick.reticle.x, byKey.reticle.x) << c.key;
        EXPECT_FLOAT_EQ(byStick.reticle.y, byKey.reticle.y) << c.key;
        EXPECT_EQ(byStick.bank, byKey.bank) << c.key;
    }
}

// The machine's own ray pool hands out its rays, and a ray keeps its place
// relative to the flying machine frame after frame.
TEST_F(LoadedModels, TheMachinesRayPoolHandsOutRaysThatFollowIt) {
    // The machine is made on models, the manager backed by the resources, and holds one added
    // reference that is released at the end.
    auto* machine = new Player(models, areas, AreaPos());
    machine->AddRef();
    ASSERT_EQ(machine->Initialize(Player::InitParam()), 0);
    machine->SetInvulnerableTime(0.0f);
    Player::Flight& flight = machine->GetFlight();
    // Top speed, so the machine moves far enough in 60 frames to tell a following ray from a still
    // one.
    flight.speed = flight.maxSpeed;
    Bullet_Ray4Factory* pool = machine->GetRay4Factory();
    ASSERT_NE(pool, nullptr);
    models->Update(kDt);
    Bullet_Ray4::SetParam record;
    record.side = 1;
    // The ray starts at an offset of (0, −5, 20) from the machine.
    record.start = machine->GetAreaPos().Translated(D3DXVECTOR3(0.0f, -5.0f, 20.0f));
    record.length = 3500.0f;
    record.width = 50.0f;
    record.objectManager = models;
    Quorvex::IFactoryProduct* product = pool->AcquireProduct(&record);
    auto* ray = dynamic_cast<Bullet_Ray4*>(product);
    ASSERT_NE(ray, nullptr);
    EXPECT_EQ(pool->GetInUseCount(), 1);
    const AreaPos start = machine->GetAreaPos();
    // The ray's starting offset from the machine, against which drift is measured.
    const D3DXVECTOR3 offset = AreaPos::Difference(ray->GetAreaPos(), start);
    // Sixty frames, one second, of both managers.
    for (int frame = 0; frame < 60; ++frame) {
        models->Update(kDt);
        areas->Update(kDt);
    }
    const D3DXVECTOR3 flown = AreaPos::Difference(machine->GetAreaPos(), start);
    // How far the ray's offset from the machine has changed; a ray that lags by one update is off
    // by about one frame's flight, perFrame.
    const D3DXVECTOR3 kept = AreaPos::Difference(ray->GetAreaPos(), machine->GetAreaPos()) - offset;
    const float perFrame = D3DXVec3Length(&flown) / 60.0f;
    EXPECT_GT(perFrame, 1.0f) << "the machine flies";
    EXPECT_LE(D3DXVec3Length(&kept), perFrame + 1e-3f) << "the ray rides along, at most a frame behind";
    // The pool's product, the environment's player and the machine are let go in this order before
    // the fixture tears down.
    product->Release();
    g_pEnvironment2->SetPlayer(nullptr);
    machine->RequestRemove(true);
    machine->Release();
}

TEST_F(PlayerFrames, GunHeatsOnlyWhenHeldInZenkModeAndCoolsAfterwards) {
    Player* machine = Machine(1);
    // Zenk mode, with Shot2 also held.
    Keys({kAccel, kBrake, kShot1, kShot2});
    Frames(60);
    ASSERT_TRUE(machine->IsZenkActive());
    EXPECT_EQ(Guns()->GetInUseCount(), 0) << "the gun is silent in Zenk mode";
    // 60 frames at a third per second give 1 s × 1/3.
    EXPECT_NEAR(machine->GetGunHeat(), 1.0f / 3.0f, 1e-4f) << "a third per second, from the start frame on";
    // Shot2 stays down while Zenk mode ends, so the gun, now in normal mode, fires.
    Keys({kAccel, kBrake, kShot1}, false);
    Frames(1);
    EXPECT_FALSE(machine->IsZenkActive());
    EXPECT_GT(Guns()->GetInUseCount(), 0) << "held in normal mode, the cool gun fires";
    EXPECT_LT(machine->GetGunHeat(), 1.0f / 3.0f);
    Keys({kShot2}, false);
    // 45 frames are 0.75 s, cooling by 0.75 × 2/3 = 0.5, more than the third left, and the heat
    // stops at 0.
    Frames(45);
    EXPECT_FLOAT_EQ(machine->GetGunHeat(), 0.0f) << "two thirds per second down";
}

TEST_F(PlayerFrames, SpeedScoreIsAddedEveryFightingFrame) {
    // A local game manager is installed on the environment and cleared at the end.
    GameManager game(nullptr, nullptr);
    g_pEnvironment2->gameManager = &game;
    Player* machine = Machine(1);
    machine->GetFlight().speed = machine->GetMaxSpeed();
    Frames(10);
    // Ten frames at max speed give 2560, which is 256 a frame; the stage and total scores both
    // grow.
    EXPECT_EQ(game.stageScore, 2560);
    EXPECT_EQ(game.totalScore, 2560);
    machine->SetTalkFlag(1);
    Frames(10);
    EXPECT_EQ(game.totalScore, 2560) << "nothing while cruising";
    g_pEnvironment2->gameManager = nullptr;
}

TEST_F(PlayerFrames, ADeadMachineExplodesAndRespawnsEvenWithoutExplosions) {
    Player* machine = Machine(1);
    Shot* shot = EnemyShot(500.0f);
    // One enemy shot with 500 attack on a vulnerable machine kills it at once.
    machine->OnCollision(shot);
    ASSERT_TRUE(machine->IsDead());
    Frames(10);
    EXPECT_TRUE(machine->IsDead());
    EXPECT_EQ(machine->GetMode(), PlayerModeDead);
    // After 100 frames in all, about 1.67 s, the machine is back with full life, invulnerability
    // and its side flag.
    Frames(90);
    EXPECT_FALSE(machine->IsDead()) << "respawned after the sequence";
    EXPECT_FLOAT_EQ(machine->GetLifeValue(), 100.0f);
    EXPECT_GT(machine->GetInvulnerableTime(), 1.0f);
    EXPECT_TRUE(machine->CheckGroupFlag(GroupPlayerSide));
}

}  // namespace
}  // namespace player_test
