// Collision bodies of the beams in a real physics world: they exist exactly
// while the beam is fully grown, and never for a ray told not to collide.
#include "game/enemy/EnemyFactory.h"
#include "game/player/weapons/Bullet_AimmingLaser.h"
#include "game/player/weapons/Bullet_Ray.h"
#include "engine/render/RenderTestSupport.h"
#include "game/world/WorldTestSupport.h"

namespace world_test {
namespace {

using render_test::Held;

// The Sphere calls register the collision shapes named RayPart and Razer before any beam segment
// is made, so segments can build real bodies in this world's physics.
class BeamBodies : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        InstallFactory(1.0f);
        Sphere(L"RayPart", 10.0f, 1.0f);
        Sphere(L"Razer", 5.0f, 1.0f);
    }

    template <class T>
    T* Take(Quorvex::FactoryAdapter* pool, Quorvex::IFactoryProduct::ISetParam* record) {
        // The caller's reference is dropped at once; the pool keeps the product alive. A failed
        // acquire yields nullptr through the dynamic_cast.
        Quorvex::IFactoryProduct* product = pool->AcquireProduct(record);
        if (product) product->Release();
        return dynamic_cast<T*>(product);
    }

    template <class Beam>
    static int Bodies(const Beam* beam) {
        // A segment counts only if its Bullet rigid body exists and is in a world: Bullet keeps
        // getWorldArrayIndex at -1 for a body not added. A body that exists but was taken out is
        // therefore not counted.
        int count = 0;
        for (int i = 0; i < beam->GetSegmentCount(); ++i) {
            const btRigidBody* body = beam->GetSegment(i)->GetRigidBody();
            count += body && body->getWorldArrayIndex() >= 0;
        }
        return count;
    }
};

TEST_F(BeamBodies, ARayHasBodiesOnlyWhileFullyGrown) {
    // The ray pool holds 100 rays and the part pool 2000 segments. SetSegmentFactory makes each
    // ray take its segments from the part pool.
    Held<EnemyBulletFactory<Bullet_Ray>> rays(new EnemyBulletFactory<Bullet_Ray>(objects, areas, nullptr, 100));
    Held<EnemyBulletFactory<Bullet_RayPart>> parts(
        new EnemyBulletFactory<Bullet_RayPart>(objects, areas, nullptr, 2000));
    rays->SetSegmentFactory(parts.get());
    // The same sequence runs with collideWhenGrown on and off. Each pass ends with the ray
    // removed, so the next pass starts from a fresh launch.
    for (bool collide : {true, false}) {
        Bullet_Ray::SetParam record(AreaPos(), D3DXQUATERNION(0, 0, 0, 1), nullptr, D3DXVECTOR3(0, 0, 0), 0.0f,
                                    150.0f, 10.0f, objects);
        Bullet_Ray* ray = Take<Bullet_Ray>(rays.get(), &record);
        ASSERT_NE(ray, nullptr);
        // A length of 150 gives 3 segments, one per 50 units.
        ASSERT_EQ(ray->GetSegmentCount(), 3);
        ray->collideWhenGrown = collide;
        // After half a second the ray is half grown and has no bodies; after the second half
        // second it is full grown.
        ray->Update(0.5f);
        EXPECT_EQ(Bodies(ray), 0);
        ray->Update(0.5f);
        EXPECT_EQ(Bodies(ray), collide ? 3 : 0);
        // ClampFade starts the fade. The first fading frame still counts as fully grown, and the
        // second removes the bodies.
        Bullet_Ray::ClampFade(ray);
        ray->Update(0.25f);
        EXPECT_EQ(Bodies(ray), collide ? 3 : 0) << "still fully grown in the first fading frame";
        ray->Update(0.25f);
        EXPECT_EQ(Bodies(ray), 0);
        // One long step completes the fade, so removal is asserted, not just expected.
        ray->Update(1.0f);
        ASSERT_TRUE(ray->IsRemoveRequested());
    }
}

TEST_F(BeamBodies, AnAimedLaserHasBodiesFromFullGrowthToItsFade) {
    Held<EnemyBulletFactory<Bullet_AimmingLaser>> lasers(
        new EnemyBulletFactory<Bullet_AimmingLaser>(objects, areas, nullptr, 100));
    Held<EnemyBulletFactory<Bullet_AimmingLaserPart>> parts(
        new EnemyBulletFactory<Bullet_AimmingLaserPart>(objects, areas, nullptr, 2000));
    lasers->SetSegmentFactory(parts.get());
    // The probe at z = 500 is the target the laser aims at.
    Probe* target = NewProbe(D3DXVECTOR3(0.0f, 0.0f, 500.0f));
    Bullet_AimmingLaser::SetParam record(AreaPos(), D3DXQUATERNION(0, 0, 0, 1), nullptr, D3DXVECTOR3(0, 0, 0), 0.0f,
                                         100.0f, 10.0f, objects, target);
    Bullet_AimmingLaser* laser = Take<Bullet_AimmingLaser>(lasers.get(), &record);
    ASSERT_NE(laser, nullptr);
    // A length of 100 gives 2 segments.
    ASSERT_EQ(laser->GetSegmentCount(), 2);
    laser->Update(0.1f);
    EXPECT_EQ(Bodies(laser), 0);
    laser->Update(0.1f);
    EXPECT_EQ(Bodies(laser), 2) << "full growth after 0.2 s";
    // With 0.2 s already run, this step brings the laser to 2 s. One more frame keeps the bodies,
    // and the frame after removes them.
    laser->Update(1.8f);  // 2 s: the fade starts next frame
    laser->Update(0.1f);
    EXPECT_EQ(Bodies(laser), 2);
    laser->Update(0.1f);
    EXPECT_EQ(Bodies(laser), 0);
}

}  // namespace
}  // namespace world_test
