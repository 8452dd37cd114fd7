// The streaming grid: creation queue and budget, keep window, Area lifetime
// and the physics world's lifetime.
#include <set>
#include <tuple>

#include "WorldTestSupport.h"

namespace world_test {
namespace {

using Streaming = WorldFixture;

// Records every cell it is asked for, in order.
class RecordingFactory : public StubFactory {
public:
    using StubFactory::StubFactory;
    // Records the cell and the priority reported for it at the moment of the request, then lets
    // the stub build the Area, so the tests can later check the order and uniqueness of every
    // creation.
    int CreateArea(Area** out, const Int3& cell) override {
        asked.push_back(cell);
        priorities.push_back(GetPriority(cell));
        return StubFactory::CreateArea(out, cell);
    }
    std::vector<Int3> asked;
    std::vector<float> priorities;
};

// The keep window is wider than the build window the tests check (x within 2, y 0, z from -1 to
// +7). A cell is kept from 3 left to 3 right, 1 below to 1 above, and 2 behind to 9 ahead. With
// the centre at z 40, a cell at z 38 is kept and one at z 37 is outside.
bool InsideKeepWindow(const Int3& cell, const Int3& center) {
    return cell.x >= center.x - 3 && cell.x <= center.x + 3 && cell.y >= center.y - 1 && cell.y <= center.y + 1 &&
           cell.z >= center.z - 2 && cell.z <= center.z + 9;
}

// The centre cell is built at once and the other 44 cells of the window wait in a queue paid from
// a per-update budget. The recorded priorities must never fall, so cells nearer the centre are
// built first.
TEST_F(Streaming, FirstCentreBuildsTheWindowNearestFirstWithinTheBudget) {
    // The raw pointer is kept only to read the records once the queue has drained.
    auto* factory = new RecordingFactory(areas);
    areas->SetAreaFactory(factory);

    ASSERT_EQ(areas->SetCentralPoint(Int3{0, 0, 0}, D3DXVECTOR3(0, 0, 0), 0), 0);
    EXPECT_EQ(areas->GetAreaCount(), 1u) << "the centre's Area is made at once";
    EXPECT_EQ(areas->GetQueuedCount(), 44u) << "the rest of the 5 x 1 x 9 window is queued";
    EXPECT_FLOAT_EQ(areas->GetCreationBudget(), 0.01f) << "an idle queue starts with the first request's cost";

    // The same centre again is no change and queues nothing.
    EXPECT_EQ(areas->SetCentralPoint(Int3{0, 0, 0}, D3DXVECTOR3(0, 0, 0), 0), 0);
    EXPECT_EQ(areas->GetQueuedCount(), 44u);

    size_t before = areas->GetAreaCount();
    // Each update of 1/60 adds about 0.0167 of budget, which buys one or two 0.01 requests. A
    // leftover below 0.01 plus one frame stays under 0.03, so a third creation in one frame would
    // break the budget. Sixty frames are enough for all 44.
    for (int frame = 0; frame < 60; ++frame) {
        areas->Update(1.0f / 60.0f);
        const size_t now = areas->GetAreaCount();
        EXPECT_LE(now - before, 2u) << "frame " << frame;
        before = now;
    }
    EXPECT_EQ(areas->GetAreaCount(), 45u);
    EXPECT_EQ(areas->GetQueuedCount(), 0u);
    // With the queue empty, the budget goes back to zero instead of carrying leftovers to the next
    // request.
    EXPECT_EQ(areas->GetCreationBudget(), 0.0f);
    ASSERT_EQ(factory->priorities.size(), 45u);
    // The first creation is the centre cell itself, whose priority is zero.
    EXPECT_EQ(factory->priorities[0], 0.0f);
    for (size_t i = 1; i < factory->priorities.size(); ++i)
        EXPECT_LE(factory->priorities[i - 1], factory->priorities[i]) << "creation " << i;
}

// Forty one-cell steps along +z, each followed by 30 updates, must keep the whole build window
// filled and ask the factory for no cell twice. Only Areas inside the keep window or still holding
// an object may remain.
TEST_F(Streaming, MovingCentreMakesEachCellOnceAndDropsOnlyEmptyAreasOutsideTheKeepWindow) {
    auto* factory = new RecordingFactory(areas);
    areas->SetAreaFactory(factory);
    areas->SetCentralPoint(Int3{0, 0, 0}, D3DXVECTOR3(0, 0, 0), 0);
    Probe* anchor = NewProbe(D3DXVECTOR3(10.0f, 0.0f, 10.0f));  // keeps cell (0, 0, 0) in use
    // The probe must land in an Area; that is what later holds the Area back from removal.
    ASSERT_NE(anchor->GetArea(), nullptr);

    for (int step = 1; step <= 40; ++step) {
        areas->SetCentralPoint(Int3{0, 0, step}, D3DXVECTOR3(0, 0, 0), 0);
        // Thirty updates give about 0.5 of budget, far more than the five new cells a one-step
        // move adds.
        for (int frame = 0; frame < 30; ++frame) areas->Update(1.0f / 60.0f);
        for (int z = -1; z <= 7; ++z)
            for (int x = -2; x <= 2; ++x)
                EXPECT_NE(areas->FindArea(Int3{x, 0, step + z}, 2), nullptr) << step << " " << x << " " << z;
    }
    std::set<std::tuple<int, int, int>> distinct;
    // A false second member of the insert result means the factory had already been asked for that
    // cell.
    for (const Int3& cell : factory->asked)
        EXPECT_TRUE(distinct.insert({cell.x, cell.y, cell.z}).second)
            << "cell asked twice: " << cell.x << " " << cell.y << " " << cell.z;

    // Empty Areas behind the centre are gone; the anchor's stays.
    const Int3 center{0, 0, 40};
    for (const Int3& cell : factory->asked) {
        Area* area = areas->FindArea(cell, 2);
        // Cell (0,0,0) lies far outside the final keep window (z 38 to 49), yet it must still hold
        // the very Area the anchor sits in.
        if (SameCell(cell, Int3{0, 0, 0})) {
            EXPECT_EQ(area, anchor->GetArea());
        } else if (!InsideKeepWindow(cell, center)) {
            EXPECT_EQ(area, nullptr) << cell.x << " " << cell.y << " " << cell.z;
        }
    }

    // Once the object leaves, its Area asks for removal and goes one update later.
    anchor->SetArea(nullptr);
    // The Area is still found right after the object leaves, since leaving only files a removal
    // request.
    Area* old = areas->FindArea(Int3{0, 0, 0}, 2);
    ASSERT_NE(old, nullptr);
    // This update takes the request in but does not yet remove the Area.
    areas->Update(0.0f);
    EXPECT_EQ(areas->FindArea(Int3{0, 0, 0}, 2), old) << "requested, not yet removed";
    // An object that arrives before the removal keeps the Area.
    auto* visitor = new Probe(objects, areas, AreaPos::FromCellAndOffset(Int3{0, 0, 0}, D3DXVECTOR3(20, 0, 20)));
    // The test's own reference, kept in the fixture's held list.
    visitor->AddRef();
    held.push_back(visitor);
    // The visitor is placed at an offset inside cell (0,0,0), so it must join the Area that is
    // waiting for removal rather than a new one.
    ASSERT_EQ(visitor->GetArea(), old);
    areas->Update(0.0f);
    EXPECT_EQ(areas->FindArea(Int3{0, 0, 0}, 2), old);
    visitor->SetArea(nullptr);
    // With the cell empty again, the first update files a fresh removal request and the second
    // carries it out, matching the one-update delay seen above.
    areas->Update(0.0f);
    areas->Update(0.0f);
    EXPECT_EQ(areas->FindArea(Int3{0, 0, 0}, 2), nullptr);
}

// Every request here costs 0.05, as the budget read at the end confirms, so the budget's growth
// per update can be followed step by step.
TEST_F(Streaming, BudgetBlocksExpensiveRequestsAndSkipsCellsMadeMeanwhileForFree) {
    InstallFactory(0.05f);
    areas->SetCentralPoint(Int3{0, 0, 0}, D3DXVECTOR3(0, 0, 0), 0);
    // The four nearest neighbours get their Areas another way before their turn.
    for (const Int3& cell : {Int3{1, 0, 0}, Int3{-1, 0, 0}, Int3{0, 0, 1}, Int3{0, 0, -1}})
        ASSERT_NE(areas->FindArea(cell, 1), nullptr);
    // The centre plus its four neighbours, all made by FindArea in mode 1, which creates whatever
    // the on-demand flag says.
    ASSERT_EQ(areas->GetAreaCount(), 5u);

    struct Step {
        float dt;
        size_t areas;
        size_t queued;
    };
    // Worked through: of 44 queued, the four already-made neighbours are dropped without charge
    // (40 left), and the starting 0.05 pays one (39). The next update adds 0.025, which is short
    // of 0.05. The update after that reaches 0.05 and pays the next request (38).
    const Step steps[] = {
        {0.0f, 6, 39},    // four dropped at no cost, then one paid with the starting budget
        {0.025f, 6, 39},  // 0.025 < 0.05: the front request waits
        {0.025f, 7, 38},  // 0.05 reached
    };
    for (const Step& s : steps) {
        areas->Update(s.dt);
        EXPECT_EQ(areas->GetAreaCount(), s.areas) << s.dt;
        EXPECT_EQ(areas->GetQueuedCount(), s.queued) << s.dt;
    }

    // Clearing on a centre change forgets the queue and the budget.
    areas->SetCentralPoint(Int3{0, 0, 50}, D3DXVECTOR3(0, 0, 0), 1);
    // The last argument 1 clears the queue. At z 50 no cell of the window exists, so all 44
    // non-centre cells queue again. The budget restarts at the first request's cost instead of
    // keeping what was left.
    EXPECT_EQ(areas->GetQueuedCount(), 44u);
    EXPECT_FLOAT_EQ(areas->GetCreationBudget(), 0.05f);
}

// Mode 0 creates only while create-on-demand is set, mode 1 always creates, and modes 2 and 7 only
// look up. Each case uses a fresh z from 100 up, so no earlier case leaves an Area behind for a
// later one.
TEST_F(Streaming, FindAreaCreatesOnlyInTheModesThatMayCreate) {
    InstallFactory();
    struct Case {
        int mode;
        BYTE onDemand;
        bool created;
    };
    const Case cases[] = {{0, 1, true}, {0, 0, false}, {1, 0, true}, {2, 1, false}, {7, 1, false}};
    int z = 100;
    for (const Case& c : cases) {
        areas->SetCreateOnDemand(c.onDemand);
        const Int3 cell{0, 0, z++};
        Area* area = areas->FindArea(cell, c.mode);
        EXPECT_EQ(area != nullptr, c.created) << "mode " << c.mode << " on-demand " << int(c.onDemand);
        if (area) {
            // A created Area is registered: a plain lookup in mode 2 finds the same object.
            EXPECT_EQ(area, areas->FindArea(cell, 2));
        }
    }
}

// Every factory call fails, yet SetCentralPoint still reports 0. Failed requests leave the queue
// instead of being retried, and no Area is left holding the physics world.
TEST_F(Streaming, FailedBuildLeavesNoAreaBehindAndGivesTheWorldBack) {
    InstallFactory()->fail = true;

    EXPECT_EQ(areas->SetCentralPoint(Int3{0, 0, 0}, D3DXVECTOR3(0, 0, 0), 0), 0);
    EXPECT_EQ(areas->FindArea(Int3{0, 0, 0}, 2), nullptr);
    EXPECT_EQ(areas->GetAreaCount(), 0u);
    for (int frame = 0; frame < 10; ++frame) areas->Update(0.1f);
    EXPECT_EQ(areas->GetAreaCount(), 0u);
    EXPECT_EQ(areas->GetQueuedCount(), 0u) << "failed requests are dropped";
    EXPECT_EQ(areas->GetWorldHoldCount(), 0);
    EXPECT_EQ(areas->GetDynamicsWorld(), nullptr);
    // Removing everything when nothing exists must still return without harm.
    areas->RemoveAllAreas();
}

// Removing an Area drops the map's reference and the creation reference the
// manager took in CreateArea, never one that someone else holds, however
// many references the Area has.
TEST_F(Streaming, RemovingAnAreaDropsOnlyTheReferencesTheManagerHolds) {
    // Counts its destruction.
    struct Counted : Area {
        // Counts its destruction through a counter shared with the test, so each case can tell
        // whether the last reference went away.
        Counted(Quorvex::IAreaManager* manager, const Int3& cell, int* gone) : Area(manager, cell), gone_(gone) {}
        ~Counted() override { ++*gone_; }
        int* gone_;
    };
    int gone = 0;
    struct CountingFactory : StubFactory {
        CountingFactory(Quorvex::IAreaManager* areas, int* gone) : StubFactory(areas), gone_(gone) {}
        // Hands back an Area that already carries one reference from AddRef and has been
        // initialised with Init(0).
        int CreateArea(Area** out, const Int3& cell) override {
            Area* area = new Counted(m_pAreaManager, cell, gone_);
            area->AddRef();
            area->Init(0);
            *out = area;
            return 0;
        }
        int* gone_;
    };
    areas->SetAreaFactory(new CountingFactory(areas, &gone));
    const struct {
        const char* how;
        bool created;  // by the manager's CreateArea, else made directly
        bool held;     // a reference besides the manager's
    } cases[] = {
        {"created", true, false},
        {"created and held", true, true},
        {"made and held by its maker", false, true},
        {"made and let go by its maker", false, false},
    };
    int z = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const Int3 cell{0, 0, z++};
        // One counter serves every case, so it is reset before each.
        gone = 0;
        Area* area = nullptr;
        if (c.created) {
            ASSERT_EQ(areas->CreateArea(cell), 0);
            area = areas->FindArea(cell, 2);
            ASSERT_NE(area, nullptr);
            if (c.held) area->AddRef();
        } else {
            area = new Counted(areas, cell, &gone);  // the map takes a reference
            if (c.held) area->AddRef();
        }
        areas->RemoveArea(area);
        EXPECT_EQ(areas->FindArea(cell, 2), nullptr);
        // When another holder remains, the Area must survive removal; otherwise removal ends it.
        ASSERT_EQ(gone, c.held ? 0 : 1);
        if (!c.held) continue;
        // Only the other holder's reference is left, and releasing it destroys the Area.
        EXPECT_EQ(area->GetRefCount(), 1) << "the other holder's";
        area->Release();
        EXPECT_EQ(gone, 1);
    }
}

// After 60 updates all 45 Areas exist, and each holds the shared world once. Removing them all
// drops the count to zero and destroys the world, and a later GetWorld builds a new one.
TEST_F(Streaming, WorldLivesWhileAreasHoldItAndIsRebuiltOnTheNextRequest) {
    InstallFactory();
    areas->SetCentralPoint(Int3{0, 0, 0}, D3DXVECTOR3(0, 0, 0), 0);
    for (int frame = 0; frame < 60; ++frame) areas->Update(1.0f / 60.0f);
    btSoftRigidDynamicsWorld* first = areas->GetDynamicsWorld();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(areas->GetWorldHoldCount(), 45);
    EXPECT_FLOAT_EQ(first->getGravity().y(), -9.8f);

    areas->RemoveAllAreas();
    EXPECT_EQ(areas->GetAreaCount(), 0u);
    EXPECT_EQ(areas->GetDynamicsWorld(), nullptr);
    EXPECT_EQ(areas->GetWorldHoldCount(), 0);

    btSoftRigidDynamicsWorld* taken = nullptr;
    // Two GetWorld calls take two holds. The world survives the first ReleaseWorld and is
    // destroyed only by the second, after which GetDynamicsWorld is null.
    ASSERT_EQ(areas->GetWorld(&taken), 0);
    ASSERT_EQ(areas->GetWorld(&taken), 0);
    EXPECT_NE(taken, nullptr);
    areas->ReleaseWorld(taken);
    EXPECT_EQ(areas->GetDynamicsWorld(), taken);
    areas->ReleaseWorld(taken);
    EXPECT_EQ(areas->GetDynamicsWorld(), nullptr);
}

// A null set is refused with -1, and a later set under an existing name replaces the whole set.
// Re-adding the registered set is accepted and changes nothing, and creating a set without a
// manager yields null.
TEST_F(Streaming, ShapeSetsAreFoundByNameAndReplacedWhole) {
    EXPECT_EQ(areas->AddShapeSet(nullptr), -1);
    btSphereShape* sphere = CreateSphereShapeSet(L"Fighter", 2.0f, 100.0f, areas);
    ASSERT_NE(sphere, nullptr);
    CollisionShapeSet* set = areas->FindShapeSet(L"Fighter");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(areas->GetShape(L"Fighter"), sphere);
    EXPECT_EQ(set->GetMass(), 100.0f);
    EXPECT_EQ(set->GetLocalInertia(), btVector3(0, 0, 0)) << "spheres have zero inertia whatever the mass";

    btBoxShape* box = CreateBoxShapeSet(L"Fighter", btVector3(6, 6, 10), 10.0f, areas);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(areas->GetShape(L"Fighter"), box) << "the same name replaces the set";
    EXPECT_GT(areas->FindShapeSet(L"Fighter")->GetLocalInertia().x(), 0.0f) << "box inertia comes from the mass";

    // Adding the registered set again keeps it alive.
    EXPECT_EQ(areas->AddShapeSet(areas->FindShapeSet(L"Fighter")), 0);
    EXPECT_EQ(areas->GetShape(L"Fighter"), box);

    // An unknown name must be ignored.
    areas->RemoveShapeSet(L"Missing");
    areas->RemoveShapeSet(L"Fighter");
    EXPECT_EQ(areas->FindShapeSet(L"Fighter"), nullptr);
    EXPECT_EQ(areas->GetShape(L"Fighter"), nullptr);
    EXPECT_EQ(CreateSphereShapeSet(L"Nowhere", 1.0f, 1.0f, nullptr), nullptr);
}

}  // namespace
}  // namespace world_test
