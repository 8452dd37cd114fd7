// 3D objects in the physics world: contacts, the collision filter, world
// re-centring, body synchronisation and Area membership.
#include <cmath>
#include <utility>
#include <vector>

#include "WorldTestSupport.h"

namespace world_test {
namespace {

using Physics = WorldFixture;

// Bullet gives a collision object a world array index of -1 while it is in no world, so this holds
// only for a body that is currently added.
bool InWorld(const Object3D* object) {
    return object->GetRigidBody() && object->GetRigidBody()->getWorldArrayIndex() >= 0;
}

TEST_F(Physics, TouchingBodiesReachBothOwnersUnlessEitherFilterSaysNo) {
    InstallFactory(1.0f);
    CollisionShapeSet* ball = Sphere(L"Ball", 10.0f, 1.0f);
    struct Case {
        bool allowA, allowB, dropOwnerB;
        bool aHearsB, aHearsNull, bHearsA;
    };
    // Rows: both filters allow; A refuses; B refuses; both allow but B's body loses its owner, so
    // A hears a null partner and B hears nothing.
    const Case cases[] = {
        {true, true, false, true, false, true},
        {false, true, false, false, false, false},
        {true, false, false, false, false, false},
        {true, true, true, false, true, false},  // B's body has no registered owner
    };
    // Each case's pair sits 300 further along z, well clear of the earlier pairs' radius-10 balls,
    // so only the new pair can touch.
    float z = 0.0f;
    for (const Case& c : cases) {
        Probe* a = NewProbe(D3DXVECTOR3(0.0f, 0.0f, z));
        Probe* b = NewProbe(D3DXVECTOR3(15.0f, 0.0f, z));
        z += 300.0f;
        a->allow = c.allowA;
        b->allow = c.allowB;
        // Mode 0 makes a dynamic body and 0.5 is its restitution, as the later push-and-pull test
        // checks for the kinematic mode.
        ASSERT_EQ(a->CreateRigidBody(ball, 0, 0.5f, 0.0f), 0);
        ASSERT_EQ(b->CreateRigidBody(ball, 0, 0.5f, 0.0f), 0);
        ASSERT_TRUE(InWorld(a) && InWorld(b));
        // Clearing the owner entry leaves the body in the world, so contacts are still reported
        // for it but no object can be named for B.
        if (c.dropOwnerB) objects->SetBodyOwner(static_cast<btCollisionObject*>(b->GetRigidBody()), nullptr);
        for (int frame = 0; frame < 3; ++frame) areas->Update(1.0f / 60.0f);

        bool aHearsB = false, aHearsNull = false, aHearsOther = false;
        for (Quorvex::Object* other : a->partners) {
            aHearsB |= other == b;
            aHearsNull |= other == nullptr;
            aHearsOther |= other != b && other != nullptr;
        }
        bool bHearsA = false, bHearsOther = false;
        for (Quorvex::Object* other : b->partners) {
            bHearsA |= other == a;
            bHearsOther |= other != a;
        }
        // The case's index, taken from its address within the array, tags each failure.
        const int row = static_cast<int>(&c - cases);
        EXPECT_EQ(aHearsB, c.aHearsB) << row;
        EXPECT_EQ(aHearsNull, c.aHearsNull) << row;
        EXPECT_EQ(bHearsA, c.bHearsA) << row;
        EXPECT_FALSE(aHearsOther || bHearsOther) << row;
        if (c.bHearsA) {
            EXPECT_EQ(b->partners.size(), a->partners.size()) << "one call each way per point";
        }
    }

    // A touching pair whose filter starts refusing falls silent at once,
    // although the library keeps its last contact points.
    Probe* a = NewProbe(D3DXVECTOR3(0.0f, 0.0f, z));
    Probe* b = NewProbe(D3DXVECTOR3(15.0f, 0.0f, z));
    a->CreateRigidBody(ball, 0, 0.5f, 0.0f);
    b->CreateRigidBody(ball, 0, 0.5f, 0.0f);
    // One step is enough for the pair to be heard, as the next line asserts.
    areas->Update(1.0f / 60.0f);
    ASSERT_FALSE(a->partners.empty());
    // Only A starts refusing; both lists are cleared so that anything heard afterwards is new.
    a->allow = false;
    a->partners.clear();
    b->partners.clear();
    for (int frame = 0; frame < 3; ++frame) areas->Update(1.0f / 60.0f);
    // A refusal on one side silences both, although B still allows.
    EXPECT_TRUE(a->partners.empty());
    EXPECT_TRUE(b->partners.empty());
}

// More touching pairs than the physics keeps manifolds ready for: those past
// the pools come from the heap, and every pair still reaches both owners.
TEST_F(Physics, MoreTouchingPairsThanThePoolsHoldAllReachTheirOwners) {
    InstallFactory(1.0f);
    CollisionShapeSet* ball = Sphere(L"Ball", 10.0f, 1.0f);
    // The pool size plus 64 guarantees more touching pairs than pool entries, laid out 25 pairs to
    // a row.
    constexpr int kPairs = AreaManager::kContactPoolSize + 64, kRow = 25;
    std::vector<std::pair<Probe*, Probe*>> pairs;
    for (int i = 0; i < kPairs; ++i) {
        // Overlapping within a pair (15 apart), clear of the next (25 and 30).
        const float x = 40.0f * static_cast<float>(i % kRow), z = 30.0f * static_cast<float>(i / kRow);
        // Pair 26, for example, has a at (40, 0, 30): 15 from its own b, 25 from pair 25's b at
        // (15, 0, 30) and 30 from pair 1's a at (40, 0, 0).
        Probe* a = NewProbe(D3DXVECTOR3(x, 0.0f, z));
        Probe* b = NewProbe(D3DXVECTOR3(x + 15.0f, 0.0f, z));
        ASSERT_EQ(a->CreateRigidBody(ball, 0, 0.5f, 0.0f), 0);
        ASSERT_EQ(b->CreateRigidBody(ball, 0, 0.5f, 0.0f), 0);
        pairs.emplace_back(a, b);
    }
    areas->Update(1.0f / 60.0f);
    btSoftRigidDynamicsWorld* world = nullptr;
    // The world is borrowed from the area manager and handed back with ReleaseWorld once the
    // manifold count is read.
    ASSERT_EQ(areas->GetWorld(&world), 0);
    // More manifolds than pool entries shows that some came from the heap in this step.
    EXPECT_GT(world->getDispatcher()->getNumManifolds(), AreaManager::kContactPoolSize);
    areas->ReleaseWorld(world);
    int heard = 0;
    for (const auto& [a, b] : pairs) {
        const bool both = !a->partners.empty() && !b->partners.empty();
        heard += both;
        // Every partner heard must be the pair's own other ball, so no contact crosses to a
        // neighbouring pair.
        for (Quorvex::Object* other : a->partners) ASSERT_EQ(other, b);
        for (Quorvex::Object* other : b->partners) ASSERT_EQ(other, a);
    }
    EXPECT_EQ(heard, kPairs);
}

TEST_F(Physics, CentreChangeShiftsEveryBodyOnceAndAPullGivesTheSamePosition) {
    InstallFactory(1.0f);
    // Starting centred on cell (0, 0, 0) puts the probe's body at its plain world position.
    areas->SetCentralPoint(Int3{0, 0, 0}, D3DXVECTOR3(0, 0, 0), 0);
    Probe* probe = NewProbe(D3DXVECTOR3(500.0f, 0.0f, 0.0f));
    ASSERT_EQ(probe->CreateRigidBody(Sphere(L"Ball", 10.0f, 1.0f), 0, 0.0f, 0.0f), 0);
    // Without gravity, the only motion between updates is the re-centring.
    probe->GetRigidBody()->setGravity(btVector3(0, 0, 0));
    areas->Update(0.0f);
    EXPECT_EQ(*Quorvex::g_pEnvironment->GetWorldShift(), D3DXVECTOR3(0, 0, 0));

    // Moving the centre one cell along x shifts every body by one cell's width: the probe's origin
    // goes from 500 to -500, and the shift reported for this frame is -1000.
    areas->SetCentralPoint(Int3{1, 0, 0}, D3DXVECTOR3(0, 0, 0), 1);
    areas->Update(0.0f);
    const btVector3 origin = probe->GetRigidBody()->getWorldTransform().getOrigin();
    EXPECT_FLOAT_EQ(origin.x(), -500.0f);
    EXPECT_FLOAT_EQ(origin.y(), 0.0f);
    EXPECT_FLOAT_EQ(origin.z(), 0.0f);
    EXPECT_EQ(*Quorvex::g_pEnvironment->GetWorldShift(), D3DXVECTOR3(-1000.0f, 0, 0));

    // Mode 2 pulls the body's transform into the object: -500 relative to centre cell 1 is cell 0
    // offset 500, the position it had before the shift.
    probe->SyncRigidBody(2);
    const AreaPos& pos = probe->GetAreaPos();
    EXPECT_EQ(pos.x.cell, 0);
    EXPECT_FLOAT_EQ(pos.x.offset, 500.0f);
    EXPECT_EQ(pos.y.cell, 0);
    EXPECT_EQ(pos.z.cell, 0);

    areas->Update(0.0f);
    EXPECT_EQ(*Quorvex::g_pEnvironment->GetWorldShift(), D3DXVECTOR3(0, 0, 0)) << "the shift lasts one frame";
}

TEST_F(Physics, PushThenPullKeepsThePositionAndFlipsW) {
    InstallFactory(1.0f);
    CollisionShapeSet* ball = Sphere(L"Ball", 10.0f, 1.0f);
    D3DXQUATERNION turned;
    D3DXQuaternionRotationYawPitchRoll(&turned, 0.5f, 0.25f, 0.0f);
    const D3DXQUATERNION orientations[] = {D3DXQUATERNION(0, 0, 0, 1), turned};
    for (const D3DXQUATERNION& q : orientations) {
        Probe* probe = NewProbe(D3DXVECTOR3(120.0f, 30.0f, 40.0f));
        probe->SetOrientation(q);
        ASSERT_EQ(probe->CreateRigidBody(ball, 0, 0.0f, 0.0f), 0);
        // Mode 1 pushes the object's position and orientation into the body, and mode 2 pulls them
        // back out.
        probe->SyncRigidBody(1);
        probe->SyncRigidBody(2);
        const D3DXVECTOR3 p = probe->GetWorldPosition();
        EXPECT_NEAR(p.x, 120.0f, 1e-3f);
        EXPECT_NEAR(p.y, 30.0f, 1e-3f);
        EXPECT_NEAR(p.z, 40.0f, 1e-3f);
        const D3DXQUATERNION& r = probe->GetOrientation();
        // (x, y, z, -w) up to the sign of the whole quaternion.
        const float sign = (r.x * q.x + r.y * q.y + r.z * q.z - r.w * q.w) < 0.0f ? -1.0f : 1.0f;
        EXPECT_NEAR(sign * r.x, q.x, 1e-5f);
        EXPECT_NEAR(sign * r.y, q.y, 1e-5f);
        EXPECT_NEAR(sign * r.z, q.z, 1e-5f);
        EXPECT_NEAR(sign * r.w, -q.w, 1e-5f);
    }

    // Mode 0 pushes into a kinematic body and pulls from a dynamic one.
    Probe* kinematic = NewProbe(D3DXVECTOR3(0, 0, 0));
    // A scale of 2 is in force when this body is made, yet its gravity and the pushed origin below
    // come out unscaled.
    Quorvex::g_pEnvironment->SetWorldScale(2.0f);
    kinematic->CreateRigidBody(ball, 1, 0.25f, 0.0f);
    const PlaneRigidBody* body = kinematic->GetRigidBody();
    // In Bullet's flags, 2 is kinematic and 8 is the custom material callback, so the mask 10
    // picks both.
    EXPECT_EQ(body->getCollisionFlags() & 10, 10) << "kinematic and custom material";
    EXPECT_FLOAT_EQ(body->getRestitution(), 0.25f);
    EXPECT_EQ(body->getGravity(), btVector3(0.0f, -9.8f, 0.0f)) << "the environment's gravity, not scaled";
    kinematic->SetWorldPosition(D3DXVECTOR3(7.0f, 8.0f, 9.0f));
    // For a kinematic body, mode 0 writes the object's position into the body.
    kinematic->SyncRigidBody(0);
    EXPECT_EQ(kinematic->GetRigidBody()->getWorldTransform().getOrigin(), btVector3(7, 8, 9));
    Probe* dynamic = NewProbe(D3DXVECTOR3(0, 0, 0));
    dynamic->CreateRigidBody(ball, 0, 0.0f, 0.0f);
    EXPECT_EQ(dynamic->GetRigidBody()->getCollisionFlags() & 10, 8);
    dynamic->GetRigidBody()->getWorldTransform().setOrigin(btVector3(4, 5, 6));
    // For a dynamic body, mode 0 reads the body's origin back into the object.
    dynamic->SyncRigidBody(0);
    EXPECT_EQ(dynamic->GetWorldPosition(), D3DXVECTOR3(4, 5, 6));
}

TEST_F(Physics, BodyIsInTheWorldExactlyWhileItsObjectIsInSomeArea) {
    InstallFactory(1.0f);
    CollisionShapeSet* ball = Sphere(L"Ball", 10.0f, 1.0f);
    // x 900 lies in cell 0, near its upper edge, with cells 1000 wide in x.
    Probe* mover = NewProbe(D3DXVECTOR3(900.0f, 0.0f, 100.0f));
    mover->CreateRigidBody(ball, 0, 0.0f, 0.0f);
    Area* first = mover->GetArea();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(InWorld(mover));

    // Less than a cell keeps the Area; crossing moves to the neighbour's.
    mover->SetWorldPosition(D3DXVECTOR3(950.0f, 0.0f, 100.0f));
    // Update re-bins the object; 950 is still in cell 0, so its Area does not change.
    mover->Update(0.0f);
    EXPECT_EQ(mover->GetArea(), first);
    mover->SetWorldPosition(D3DXVECTOR3(1300.0f, 0.0f, 100.0f));  // past the offset band
    mover->Update(0.0f);
    ASSERT_NE(mover->GetArea(), nullptr);
    EXPECT_NE(mover->GetArea(), first);
    EXPECT_TRUE(SameCell(mover->GetArea()->GetCell(), Int3{1, 0, 0}));
    EXPECT_FALSE(first->Contains(mover));
    // The body stays in the world across the Area change.
    EXPECT_TRUE(InWorld(mover));
    mover->SetArea(mover->GetArea());  // the same Area again changes nothing
    EXPECT_TRUE(InWorld(mover));

    // Without on-demand creation a new object in an empty cell has no Area:
    // its body is made and owned but stays out of the world.
    areas->SetCreateOnDemand(0);
    Probe* outside = NewProbe(D3DXVECTOR3(0.0f, 0.0f, 5000.0f));
    EXPECT_EQ(outside->GetArea(), nullptr);
    ASSERT_EQ(outside->CreateRigidBody(ball, 0, 0.0f, 0.0f), 0);
    EXPECT_FALSE(InWorld(outside));
    EXPECT_EQ(objects->FindBodyOwner(static_cast<btCollisionObject*>(outside->GetRigidBody())), outside);
    // The body's address is kept as the owner key before removal; after two removals the owner
    // table no longer finds it.
    const void* key = static_cast<btCollisionObject*>(outside->GetRigidBody());
    outside->RemoveRigidBody();
    outside->RemoveRigidBody();
    EXPECT_EQ(objects->FindBodyOwner(key), nullptr);
    // A null shape makes CreateRigidBody fail with -1.
    EXPECT_EQ(outside->CreateRigidBody(nullptr, 0, 0.0f, 0.0f), -1);

    // A probe made with no area manager: UpdateArea throws a wide-string message instead of
    // re-binning.
    Probe* orphan = new Probe(objects, nullptr, AreaPos());
    orphan->AddRef();
    EXPECT_THROW(orphan->UpdateArea(), const wchar_t*);
    orphan->Release();
}

TEST_F(Physics, RemovalTakenBackBeforeTheAreaUpdatesKeepsAreaAndBody) {
    InstallFactory(1.0f);
    CollisionShapeSet* ball = Sphere(L"Ball", 10.0f, 1.0f);
    Probe* reused = NewProbe(D3DXVECTOR3(100.0f, 0.0f, 100.0f));
    Probe* returned = NewProbe(D3DXVECTOR3(200.0f, 0.0f, 100.0f));
    reused->CreateRigidBody(ball, 0, 0.0f, 0.0f);
    returned->CreateRigidBody(ball, 0, 0.0f, 0.0f);
    Area* area = reused->GetArea();
    ASSERT_EQ(returned->GetArea(), area);

    // A removal requested and then taken back before the Area's update leaves reused as it was;
    // returned keeps its request, so the update takes it out of its Area and takes its body out of
    // the world.
    reused->RequestRemove(true);
    reused->RequestRemove(false);
    returned->RequestRemove(true);
    areas->Update(0.0f);

    EXPECT_EQ(reused->GetArea(), area);
    EXPECT_TRUE(area->Contains(reused));
    EXPECT_TRUE(InWorld(reused));
    EXPECT_EQ(returned->GetArea(), nullptr);
    EXPECT_FALSE(area->Contains(returned));
    EXPECT_FALSE(InWorld(returned));
}

// A launch re-bins an object that already has its Area (the cell is the
// same): it stays in it, body in the world, after the Area's next update;
// one moved to another cell leaves the first Area for the second.
TEST_F(Physics, RebinningInTheSameCellKeepsAreaAndBody) {
    InstallFactory(1.0f);
    CollisionShapeSet* ball = Sphere(L"Ball", 10.0f, 1.0f);
    Probe* staying = NewProbe(D3DXVECTOR3(100.0f, 0.0f, 100.0f));
    Probe* moving = NewProbe(D3DXVECTOR3(200.0f, 0.0f, 100.0f));
    staying->CreateRigidBody(ball, 0, 0.0f, 0.0f);
    moving->CreateRigidBody(ball, 0, 0.0f, 0.0f);
    Area* area = staying->GetArea();
    ASSERT_NE(area, nullptr);

    // staying is re-binned into its own cell; moving is given a position at z 5100, in another
    // cell, before its re-bin.
    staying->UpdateArea();
    moving->SetAreaPos(AreaPos::FromWorld(D3DXVECTOR3(200.0f, 0.0f, 5100.0f)));
    moving->UpdateArea();
    for (int frame = 0; frame < 2; ++frame) areas->Update(0.0f);

    EXPECT_EQ(staying->GetArea(), area);
    EXPECT_TRUE(area->Contains(staying));
    EXPECT_TRUE(InWorld(staying));
    ASSERT_NE(moving->GetArea(), nullptr);
    EXPECT_NE(moving->GetArea(), area);
    EXPECT_FALSE(area->Contains(moving));
    // Leaving one Area for another keeps the body in the world.
    EXPECT_TRUE(InWorld(moving));
}

TEST_F(Physics, DrawPriorityIsTheViewSpaceDepth) {
    Probe* probe = NewProbe(D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    D3DXMATRIX view;
    D3DXMatrixRotationY(&view, 0.3f);
    view._43 = 5.0f;
    objects->SetViewMatrix(view);
    // The depth is the z of the row-vector product. With a rotation of 0.3 about y, _13 is -sin
    // 0.3 and _33 is cos 0.3, so -0.2955 + 3 × 0.9553 + 5 is about 7.5705.
    const float expected = 1.0f * view._13 + 2.0f * view._23 + 3.0f * view._33 + 5.0f;
    EXPECT_FLOAT_EQ(probe->GetDrawPriority(), expected);
    EXPECT_FLOAT_EQ(probe->Quorvex::RenderObject::GetDrawPriority(), expected) << "stored for the stage's sort";
}

}  // namespace
}  // namespace world_test
