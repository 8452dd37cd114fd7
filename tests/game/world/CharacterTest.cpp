// The character gauges and the centre that follows the player.
#include <memory>

#include "WorldTestSupport.h"
#include "game/state/Environment2.h"
#include "game/world/CenterPosManager.h"
#include "game/world/Character.h"

namespace world_test {
namespace {

using Characters = WorldFixture;

// Each case builds its own character, writes the life and the gauge straight through the returned
// pointers, then applies one AddGauge and checks the gauge and the alive flag.
TEST_F(Characters, GaugeIsCappedAtTheLifeButHasNoFloor) {
    struct Case {
        float life, gauge, delta, expected;
    };
    // The cap is the current life: 90 plus 20 stops at 100, and with life 0 even a gain of 5
    // leaves 0. A loss is not clamped, so 10 minus 30 gives -20, while 10 plus 30 stays under the
    // cap at 40.
    const Case cases[] = {
        {100.0f, 90.0f, 20.0f, 100.0f},
        {0.0f, 0.0f, 5.0f, 0.0f},
        {100.0f, 10.0f, -30.0f, -20.0f},
        {100.0f, 10.0f, 30.0f, 40.0f},
    };
    for (const Case& c : cases) {
        auto* character = new Character(objects, areas, AreaPos());
        character->AddRef();
        *character->GetLife() = c.life;
        *character->GetGauge() = c.gauge;
        character->AddGauge(c.delta);
        EXPECT_EQ(*character->GetGauge(), c.expected) << c.life << " " << c.gauge << " " << c.delta;
        // Alive follows the life alone, never the gauge, so only the life-0 row expects false.
        EXPECT_EQ(character->IsAlive(), c.life > 0.0f);
        character->Release();
    }
}

// Gives the test its own game state.
class CentreFollow : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // The current game state pointer is kept here and put back in TearDown; everything made
        // below sees the fresh state.
        saved_ = g_pEnvironment2;
        state_ = std::make_unique<Environment2>();
        g_pEnvironment2 = state_.get();
        InstallFactory();
        areas->SetCentralPoint(Int3{0, 0, 0}, D3DXVECTOR3(0, 0, 0), 0);
        // A sphere of radius 300, registered under this name before the centre manager is created
        // and initialised.
        Sphere(L"CenterObject", 300.0f, 1000.0f);
        // The follower starts on the centre's own starting point, so the first case's offset is
        // measured from a coincident pair.
        follower = NewProbe(D3DXVECTOR3(500.0f, 100.0f, 500.0f));
        g_pEnvironment2->followedObject = follower;
        centre = new CenterPosManager(objects, areas, AreaPos::FromWorld(D3DXVECTOR3(500.0f, 100.0f, 500.0f)));
        centre->AddRef();
        held.push_back(centre);
        ASSERT_EQ(centre->Initialize(0), 0);
    }
    void TearDown() override {
        // The fresh state goes first, then the saved pointer comes back, and only then does the
        // base fixture tear down.
        state_.reset();
        g_pEnvironment2 = saved_;
        WorldFixture::TearDown();
    }

    Probe* follower = nullptr;
    CenterPosManager* centre = nullptr;

private:
    Environment2* saved_ = nullptr;
    std::unique_ptr<Environment2> state_;
};

TEST_F(CentreFollow, PushIsHowFarTheFollowedObjectIsOutsideTheBox) {
    EXPECT_EQ(g_pEnvironment2->centerPosManager, centre);
    EXPECT_EQ(centre->GetUpdatePriority(), 210);
    ASSERT_NE(centre->GetRigidBody(), nullptr);
    EXPECT_EQ(centre->GetRigidBody()->getGravity(), btVector3(0, 0, 0));
    EXPECT_FALSE(centre->CanCollide(follower));

    struct Case {
        D3DXVECTOR3 offset, push;
    };
    // The box around the centre reaches 200 in x, 50 in y and 10 in z, and the push is the part of
    // the offset beyond it, sign kept: 250 in x gives 50, -12 in z gives -2, (-230, -60) gives
    // (-30, -10), while (150, 40) lies inside and gives nothing.
    const Case cases[] = {
        {{150.0f, 40.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},       {{250.0f, 0.0f, 0.0f}, {50.0f, 0.0f, 0.0f}},
        {{0.0f, 0.0f, 15.0f}, {0.0f, 0.0f, 5.0f}},         {{0.0f, 0.0f, -12.0f}, {0.0f, 0.0f, -2.0f}},
        {{-230.0f, -60.0f, 0.0f}, {-30.0f, -10.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        // A zero-time update applies whatever push the previous case left, so each case starts
        // from a settled position.
        centre->Update(0.0f);  // settle the previous push
        const D3DXVECTOR3 here = centre->GetWorldPosition();
        follower->SetWorldPosition(here + c.offset);
        // This update only computes and publishes the push; the position stays at here until the
        // next update.
        centre->Update(1.0f / 60.0f);
        const D3DXVECTOR3& push = centre->GetLastPush();
        EXPECT_NEAR(push.x, c.push.x, 1e-3f) << c.offset.x << " " << c.offset.y << " " << c.offset.z;
        EXPECT_NEAR(push.y, c.push.y, 1e-3f);
        EXPECT_NEAR(push.z, c.push.z, 1e-3f);
        EXPECT_EQ(g_pEnvironment2->centerInfo.move, push);
        const D3DXVECTOR3 published = g_pEnvironment2->centerInfo.pos.ToWorld();
        EXPECT_NEAR(published.x, here.x, 1e-3f) << "the record holds the position before this push";
        EXPECT_NEAR(published.z, here.z, 1e-3f);
        // The next update moves the centre by the push, so the move trails the measurement by one
        // update.
        centre->Update(0.0f);
        const D3DXVECTOR3 moved = centre->GetWorldPosition();
        EXPECT_NEAR(moved.x - here.x, c.push.x, 1e-3f);
        EXPECT_NEAR(moved.z - here.z, c.push.z, 1e-3f);
    }

    centre->Dump();
    EXPECT_NE(std::wstring(Quorvex::g_pEnvironment->GetInfoText()).find(L"------ CenterPosManager ------"),
              std::wstring::npos);
}

TEST_F(CentreFollow, StreamingCentreTracksAFastPlayerAcrossCells) {
    // 25 units a frame for 600 frames is 15000 units in z; 15 cell changes mean one for each 1000
    // units of travel.
    int changes = 0;
    Int3 last = areas->GetCentralPoint();
    for (int frame = 0; frame < 600; ++frame) {
        AreaPos position = follower->GetAreaPos();
        position.Add(D3DXVECTOR3(0.0f, 0.0f, 25.0f));  // 1500 units per second
        follower->SetAreaPos(position);
        centre->Update(1.0f / 60.0f);
        // The manager's centre follows the centre object in the same update.
        EXPECT_TRUE(SameCell(areas->GetCentralPoint(), centre->GetAreaPos().GetCell())) << frame;
        areas->Update(1.0f / 60.0f);
        if (!SameCell(areas->GetCentralPoint(), last)) ++changes;
        last = areas->GetCentralPoint();
    }
    EXPECT_EQ(changes, 15);
    const D3DXVECTOR3 gap = AreaPos::Difference(follower->GetAreaPos(), centre->GetAreaPos());
    // 35 is the 10 the box allows in z plus the 25 of the last frame, whose push is applied only
    // by the next update.
    EXPECT_NEAR(gap.z, 10.0f + 25.0f, 1e-2f) << "the centre trails at the box edge by one frame's move";
    EXPECT_NEAR(gap.x, 0.0f, 1e-2f);
    EXPECT_NE(centre->GetArea(), nullptr);
}

}  // namespace
}  // namespace world_test
