// Every boss sent off, or set to another phase by the stage, in each of its
// spell attacks: the attack ends (the banner the HUD shows is cleared), while
// a boss that moves on along its own phase rows keeps the banner as the row
// says.
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Environment.h"
#include "engine/core/MessageTable.h"
#include "engine/core/render/ObjectManager.h"
#include "game/enemy/types/Enemy_Dweli.h"
#include "game/enemy/types/Enemy_Fesko.h"
#include "game/enemy/types/Enemy_Gralle.h"
#include "game/enemy/types/Enemy_Orsel.h"
#include "game/enemy/types/Enemy_Pentra.h"
#include "game/enemy/types/Enemy_Toska.h"
#include "game/screen/GraphicManager.h"
#include "game/screen/GraphicObject_Spell.h"
#include "game/support/UiObjects.h"
#include "platform/d3d9/test_device.h"
#include "game/enemy/types/BossTestSupport.h"

namespace enemy_test {
namespace {

// The boss stage with the dialogue manager on a device of its own, so the
// spell banner the bosses write to is there to read.
class BossBanner : public BossStage {
protected:
    void SetUp() override {
        BossStage::SetUp();
        if (HasFatalFailure()) return;
        // The stage the flare and the nuke aura draw in.
        over = new Quorvex::RenderStage();
        over->AddRef();
        over->Initialize(manager, "Sprite3DOver", 20000);
        manager->AddRenderStage(over);
        ASSERT_EQ(CreateTestDevice(64, 48, &d3d, &device), D3D_OK);
        if (!Quorvex::g_pEnvironment) {
            ownEnvironment = new Quorvex::Environment();
            ownEnvironment->AddRef();
            ownEnvironment->SetClientHeight(720);
            Quorvex::g_pEnvironment = ownEnvironment;
        }
        Quorvex::MessageTable::Build();
        objects = MakeUiObjectManager(device, nullptr, nullptr);
        dialogue = new GraphicManager(objects);
        dialogue->AddRef();
        ASSERT_EQ(dialogue->Initialize(0), 0);
        ASSERT_EQ(g_pEnvironment2->graphicManager, dialogue);
    }
    void TearDown() override {
        if (dialogue) dialogue->Release();
        if (objects) {
            objects->Shutdown();
            objects->Release();
        }
        if (device) {
            EXPECT_EQ(device->Release(), 0u) << "something still holds the device";
        }
        if (d3d) d3d->Release();
        if (ownEnvironment) {
            Quorvex::g_pEnvironment = nullptr;
            ownEnvironment->Release();
        }
        BossStage::TearDown();
        if (over) over->Release();
    }
    std::wstring Title() const { return dialogue->GetSpellBanner()->GetTitle(); }

    Enemy_Dweli* NewDweli() {
        auto* boss = Keep(new Enemy_Dweli(manager, nullptr, Quorvex::AreaPos(), generator), 0.0f);
        boss->Launch(At(-300.0f));
        return boss;
    }

    // One boss: how it is made, its phase set, a send-off and the phases to
    // be sent off from (spell attacks and one that is none).
    struct Boss {
        const char* name;
        std::function<EnemyEx*()> make;
        std::function<void(EnemyEx*, int)> setPhase;
        std::function<void(EnemyEx*)> sendOff;
        std::vector<int> spells;
        int plain;
    };
    template <class T>
    static std::function<void(EnemyEx*, int)> SetPhaseOf() {
        return [](EnemyEx* boss, int n) { static_cast<T*>(boss)->SetPhase(n); };
    }
    template <class T>
    static std::function<void(EnemyEx*)> ToPhase(int n) {
        return [n](EnemyEx* boss) { static_cast<T*>(boss)->SetPhase(n); };
    }
    static void Vanish(EnemyEx* boss) { boss->Vanish(); }
    template <class T>
    std::function<EnemyEx*()> Pooled() {
        return [this] { return NewBoss<T>(); };
    }

    std::vector<Boss> Bosses() {
        return {
            // The stage never sends the stage-1 boss off: it goes when it has
            // lived its time, or the stage sets its second fight.
            {"Dweli vanishes", [this] { return NewDweli(); }, SetPhaseOf<Enemy_Dweli>(), Vanish, {14, 15, 17}, 4},
            {"Dweli's second fight set",
             [this] { return NewDweli(); },
             SetPhaseOf<Enemy_Dweli>(),
             ToPhase<Enemy_Dweli>(DweliPhase::SecondFight),
             {14, 15, 17},
             4},
            {"Fesko leaves the fight",
             Pooled<Enemy_Fesko>(),
             SetPhaseOf<Enemy_Fesko>(),
             [](EnemyEx* boss) { static_cast<Enemy_Fesko*>(boss)->LeaveFight(); },
             {4},
             3},
            {"Fesko blown away",
             Pooled<Enemy_Fesko>(),
             SetPhaseOf<Enemy_Fesko>(),
             ToPhase<Enemy_Fesko>(FeskoPhase::BlownAway),
             {4},
             3},
            {"Pentra flies off",
             Pooled<Enemy_Pentra>(),
             SetPhaseOf<Enemy_Pentra>(),
             ToPhase<Enemy_Pentra>(PentraPhase::FlyOff),
             {4, 6},
             5},
            {"Gralle dives",
             Pooled<Enemy_Gralle>(),
             SetPhaseOf<Enemy_Gralle>(),
             ToPhase<Enemy_Gralle>(GrallePhase::Dive),
             {4, 7, 9},
             6},
            {"Gralle's aimed nukes set",
             Pooled<Enemy_Gralle>(),
             SetPhaseOf<Enemy_Gralle>(),
             ToPhase<Enemy_Gralle>(GrallePhase::AimedNukes),
             {4, 7, 9},
             3},
            {"Orsel forced out", Pooled<Enemy_Orsel>(), SetPhaseOf<Enemy_Orsel>(), Vanish, {4, 7, 9, 11}, 8},
            {"Toska forced out", Pooled<Enemy_Toska>(), SetPhaseOf<Enemy_Toska>(), Vanish, {4, 7, 9, 11, 12}, 10},
            {"Toska exploded",
             Pooled<Enemy_Toska>(),
             SetPhaseOf<Enemy_Toska>(),
             ToPhase<Enemy_Toska>(ToskaPhase::Exploded),
             {4, 7, 9, 11, 12},
             5},
        };
    }

    Quorvex::RenderStage* over = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    Quorvex::Environment* ownEnvironment = nullptr;
    Quorvex::ObjectManager* objects = nullptr;
    GraphicManager* dialogue = nullptr;
};

TEST_F(BossBanner, SendOffEndsARunningSpellAttackOfEveryBoss) {
    for (const Boss& b : Bosses()) {
        std::vector<int> from = b.spells;
        from.push_back(b.plain);
        for (int phase : from) {
            const bool spell = phase != b.plain;
            SCOPED_TRACE(::testing::Message() << b.name << " from phase " << phase);
            EnemyEx* boss = b.make();
            b.setPhase(boss, phase);
            if (spell) {
                EXPECT_FALSE(Title().empty()) << "the spell attack put its title up";
            } else {
                dialogue->GetSpellBanner()->SetTitle(L"marker");
            }
            b.sendOff(boss);
            EXPECT_EQ(Title(), spell ? L"" : L"marker");
            boss->Vanish();
            EXPECT_EQ(Title(), spell ? L"" : L"marker") << "a boss ends only its own spell attack";
            dialogue->GetSpellBanner()->SetTitle(L"");
        }
    }
}

// Along its own rows a spell attack that runs out of time keeps its banner
// until the next one opens its own, and a spent one closes it.
TEST_F(BossBanner, TheBossesOwnCourseKeepsOrClosesTheBannerAsItsRowSays) {
    Enemy_Toska* toska = NewBoss<Enemy_Toska>();
    toska->SetPhase(ToskaPhase::VelkSan);
    const std::wstring velkSan = Title();
    ASSERT_FALSE(velkSan.empty());
    toska->NextPhase();
    EXPECT_EQ(toska->phase, ToskaPhase::WaveArcsAgain);
    EXPECT_EQ(Title(), velkSan) << "its banner stays up until the next spell";
    toska->NextPhase();
    EXPECT_EQ(toska->phase, ToskaPhase::VelkShuu);
    EXPECT_NE(Title(), velkSan);
    Run(toska, 1.6f);
    Kill(toska);
    EXPECT_EQ(toska->phase, ToskaPhase::Tensei);
    EXPECT_NE(Title(), L"") << "the next spell opened its own";
    Run(toska, 1.6f);
    Kill(toska);
    EXPECT_EQ(toska->phase, ToskaPhase::Hover);
    EXPECT_EQ(Title(), L"") << "the last spell spent closes it";
}

// A boss of the phase table whose own set-up does nothing about a spell
// attack but start its row's: the table alone ends it, so a new boss cannot
// forget to.
class TableOnlyBoss : public EnemyEx, public BossPhaseTable<TableOnlyBoss> {
public:
    using EnemyEx::EnemyEx;
    static std::span<const BossPhase<TableOnlyBoss>> Phases() {
        static const BossPhase<TableOnlyBoss> kPhases[] = {
            {.phase = 1, .spellTitle = L"table spell", .next = 2},
            {.phase = 2},
        };
        return kPhases;
    }
    int32_t phase = 0;

private:
    void BeginPhase(int n) override {
        phase = n;
        boost::function<NextPos(MoveParam*)> next;
        boost::function<void(float)> step;
        BeginBossPhase(this, FindPhase(n), "spellTable", next, step);
    }
};

TEST_F(BossBanner, ThePhaseTableEndsASpellAttackOnAChangeItDidNotLead) {
    auto* boss = new TableOnlyBoss(manager, nullptr, Quorvex::AreaPos(), generator, nullptr);
    boss->AddRef();
    made.push_back(boss);

    boss->SetPhase(1);
    ASSERT_EQ(Title(), L"table spell");
    boss->NextPhase();
    EXPECT_EQ(boss->phase, 2);
    EXPECT_EQ(Title(), L"table spell") << "its row leads on and keeps the banner";

    boss->SetPhase(1);
    ASSERT_EQ(Title(), L"table spell");
    boss->SetPhase(2);
    EXPECT_EQ(Title(), L"") << "a phase set from outside ends the spell attack";
}

}  // namespace
}  // namespace enemy_test
