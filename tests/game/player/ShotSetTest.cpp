// The shot sets' special weapons under Shot1: one launch per press at the
// first locked marker, stock spent and reloaded, the Heavy set's nukes from
// the enemy generator's pool and its Zenk-mode launches; and the gun and the
// launch as the mixer plays them.
#include "game/player/weapons/WeaponsTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/assets/devices/SoundManager.h"
#include "engine/sound/WaveFixtures.h"
#include "game/enemy/EnemyGenerator_Derive.h"
#include "game/player/ShotSet.h"
#include "game/player/weapons/Bullet_Nuke.h"
#include "game/player/weapons/Missile.h"
#include "game/state/SoundTable.h"
#include "platform/dsound/dsound.h"

namespace weapons_test {
namespace {

using player_test::kAccel;
using player_test::kBrake;
using player_test::kShot1;
using player_test::kShot2;

class ShotSets : public WeaponsFixture {
protected:
    void TearDown() override {
        if (enemies) {
            g_pEnvironment2->enemyGenerator = nullptr;
            enemies->RequestRemove(true);
            enemies->Release();
        }
        if (nukes) nukes->Release();
        WeaponsFixture::TearDown();
    }

    // A machine of that set holding the stage's marker generator (its
    // set-up stops short without the stage's resources, after the reticle).
    Player* ArmedMachine(int fighter) {
        Player* machine = Machine(fighter);
        // A machine made before keeps its own reference to its generator.
        if (generator) generator->Release();
        NewGenerator();
        Player::InitParam record;
        record.inputManager = input;
        record.markerGenerator = generator;
        machine->Initialize(record);
        machine->Reset();
        machine->SetInputManager(input);
        machine->SetInvulnerableTime(0.0f);
        EXPECT_NE(machine->GetLockonMarker(), nullptr);
        return machine;
    }

    // The enemy generator with its nuke pool only.
    void NukePool() {
        enemies = new EnemyGenerator_Derive(objects, areas, AreaPos());
        enemies->AddRef();
        nukes = new Bullet_NukeFactory(objects, areas, enemies);
        nukes->AddRef();
        nukes->Initialize(0);
        enemies->SetPool(EnemyGenerator_Derive::PoolNuke, nukes);
        g_pEnvironment2->enemyGenerator = enemies;
    }

    int Missiles() const {
        int n = 0;
        for (int i = 0; i < objects->GetUpdateListCount(); ++i)
            n += dynamic_cast<Missile*>(objects->GetUpdateListEntry(i)) != nullptr;
        return n;
    }

    float Stock() const { return player->GetShotSet()->GetMissileRest(); }

    // One frame with Shot1 newly pressed, then released for `rest` frames.
    void Press(int rest = 10) {
        Keys({kShot1});
        Frames(1);
        Keys({kShot1}, false);
        Frames(rest);
    }

    int MarkersIn(int state) const {
        int n = 0;
        for (Marker* marker : generator->CopyInUseMarkers()) n += marker->GetState() == state;
        return n;
    }

    EnemyGenerator_Derive* enemies = nullptr;
    Bullet_NukeFactory* nukes = nullptr;
};

TEST_F(ShotSets, EachPressSendsOneMissileToTheNextLockAndSpendsOneStock) {
    ArmedMachine(1);
    NewEnemy(D3DXVECTOR3(0, 0, 500), 300.0f);
    Frames(5);
    ASSERT_EQ(MarkersIn(MarkerLocked), 3) << "three locks of 100";
    const float stock = Stock();

    Keys({kShot1});
    Frames(20);  // held: one launch only
    EXPECT_EQ(MarkersIn(MarkerFired), 1);
    EXPECT_EQ(MarkersIn(MarkerLocked), 2);
    Keys({kShot1}, false);
    Frames(1);
    Press();
    EXPECT_EQ(MarkersIn(MarkerFired), 2) << "the markers are used in list order, one per press";
    EXPECT_NEAR(Stock(), stock - 2.0f, 1e-4f);
}

TEST_F(ShotSets, StockReloadsAndAnEmptyStockBlocksShot1) {
    ArmedMachine(1);
    Frames(1);
    auto* set = static_cast<ShotSet_Common*>(player->GetShotSet());
    const float stock = Stock();
    Press();
    EXPECT_NEAR(Stock(), stock - 1.0f, 1e-4f) << "a free missile without a lock";
    Frames(42);  // 0.7 s more
    EXPECT_NEAR(Stock(), stock, 1e-4f) << "one missile back every 0.7 s";

    set->stock = 0.0f;
    set->reloadInterval = -1.0f;
    const int missiles = Missiles();
    Press();
    EXPECT_FLOAT_EQ(Stock(), 0.0f);
    EXPECT_EQ(Missiles(), missiles) << "nothing launched";
}

TEST_F(ShotSets, HeavySetLaunchesNukesFromTheGeneratorsPoolAndZenkNukesCostNothing) {
    NukePool();
    ArmedMachine(2);
    EnemyEx* enemy = NewEnemy(D3DXVECTOR3(0, 0, 500), 300.0f);
    Frames(5);
    ASSERT_EQ(MarkersIn(MarkerLocked), 2) << "locks of 200";
    const float stock = Stock();
    Press();
    ASSERT_EQ(nukes->GetInUseCount(), 1);
    Bullet_Nuke* nuke = nullptr;
    nukes->ForEachInUse([&](Quorvex::IFactoryProduct* p) { nuke = dynamic_cast<Bullet_Nuke*>(p); });
    ASSERT_NE(nuke, nullptr);
    EXPECT_EQ(nuke->GetKind(), Bullet_Nuke::KindHeavy);
    EXPECT_EQ(nuke->GetLinkedObject(), enemy);
    ASSERT_NE(nuke->GetMarker(), nullptr);
    EXPECT_EQ(nuke->GetMarker()->GetState(), MarkerFired);
    EXPECT_TRUE(nuke->CheckGroupFlag(GroupPlayerSide));
    EXPECT_NEAR(Stock(), stock - 1.0f, 1e-4f);

    // Zenk mode: one untargeted kind-5 nuke a frame; the Heavy drain empties
    // the gauge at once, so two frames launch.
    const float before = Stock();
    Keys({kAccel, kBrake, kShot1});
    Frames(3);
    int zenkNukes = 0;
    nukes->ForEachInUse([&](Quorvex::IFactoryProduct* p) {
        if (auto* n = dynamic_cast<Bullet_Nuke*>(p)) zenkNukes += n->GetKind() == Bullet_Nuke::KindZenk;
    });
    EXPECT_EQ(zenkNukes, 2);
    EXPECT_EQ(player->GetMode(), PlayerModeNormal);
    EXPECT_FLOAT_EQ(Stock(), before);
}

// The machine's own gun and launch through OpenAL's loopback mixer, with a
// tone under each id, loaded as the sound table loads it. The listener has
// flown 20 cells on from where the positioned units stand: played from there
// they would be heard at the far level, a twentieth of their own.
class MachineSounds : public ShotSets {
protected:
    static constexpr int kRate = 44100;

    void SetUp() override {
        ShotSets::SetUp();
        orv::dsound::UseLoopbackDeviceForTests(kRate);
        sounds = new Quorvex::SoundManager();
        sounds->AddRef();
        ASSERT_EQ(sounds->Initialize(nullptr), S_OK);
        g_pEnvironment2->soundManager = sounds;
        const std::string tone =
            sound_test::Riff(sound_test::Fmt(1, 16) + sound_test::Chunk("data", sound_test::Tone16(kRate / 2)));
        const std::wstring path = dir.Write("tone.wav", tone).wstring();
        for (size_t i = 0; i < g_SoundTableSize; ++i) {
            const SoundTableEntry& entry = g_SoundTable[i];
            for (const wchar_t* id : {L"lockon", L"val2", L"valheavy", L"misl"}) {
                if (std::wstring(entry.id) == id) {
                    ASSERT_EQ(sounds->LoadSound(id, path.c_str(), entry.is3D, 1.0f, entry.interval, 0), S_OK);
                }
            }
        }
        sounds->SetListenerPosition(AreaPos::FromCell(Quorvex::Int3{20, 0, 20}));
        sounds->UpdateListener();
    }
    void TearDown() override {
        if (g_pEnvironment2) g_pEnvironment2->soundManager = nullptr;
        SAFE_RELEASE(sounds);
        orv::dsound::UseLoopbackDeviceForTests(0);
        ShotSets::TearDown();
    }

    // The level of what the mixer plays next (RMS of both channels).
    static double Heard() {
        std::vector<float> out(2 * 4096);
        orv::dsound::RenderLoopback(out.data(), 1024);  // the mixer fades a start in
        EXPECT_TRUE(orv::dsound::RenderLoopback(out.data(), 4096));
        double power = 0;
        for (float v : out) power += v * v;
        return std::sqrt(power / 4096);
    }

    sound_test::TempDir dir;
    Quorvex::SoundManager* sounds = nullptr;
};

TEST_F(MachineSounds, GunAndLaunchAreHeardAtTheirOwnLevelWhereverTheMachineFlies) {
    // The reference: the same tone unplaced.
    Quorvex::SoundUnit* flat = sounds->FindSound(L"lockon");
    ASSERT_EQ(flat->Get3DBuffer(), nullptr);
    ASSERT_EQ(flat->Play(Quorvex::SoundUnit::PLAY_REWIND), S_OK);
    const double own = Heard();
    sounds->StopAll();
    ASSERT_GT(own, 0.05);

    struct Case {
        const char* name;
        int fighter;
        int key;
        const wchar_t* id;
    };
    const Case cases[] = {
        {"Normal gun", 1, kShot2, L"val2"},
        {"Normal launch", 1, kShot1, L"misl"},
        {"Heavy gun", 2, kShot2, L"valheavy"},
        {"Toska gun", 3, kShot2, L"valheavy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArmedMachine(c.fighter);
        Frames(1);
        Quorvex::SoundUnit* unit = sounds->FindSound(c.id);
        ASSERT_NE(unit->Get3DBuffer(), nullptr) << "a positioned unit";
        unit->SetLastPlayTime(unit->GetLastPlayTime() - 1000);  // past its re-trigger interval
        Keys({c.key});
        Frames(1);
        Keys({c.key}, false);
        Frames(1);
        sounds->UpdateListener();
        EXPECT_NEAR(Heard() / own, 1.0, 0.1);
        sounds->StopAll();
    }
}

}  // namespace
}  // namespace weapons_test
