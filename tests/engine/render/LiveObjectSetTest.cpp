// The set of live render objects an owner moves: its members end on the job
// threads of the render pass. No device: these run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "RenderTestSupport.h"
#include "engine/core/render/LiveObjectSet.h"
#include "engine/core/render/RenderStage.h"

using Quorvex::CalcVertexSet;
using Quorvex::LiveObjectSet;
using Quorvex::ObjectManager;
using Quorvex::RenderObject;
using Quorvex::RenderStage;

namespace {

// Ends in its first render step, as an effect at the end of its life does:
// the callback is taken out before it runs.
class Spark : public RenderObject {
public:
    explicit Spark(ObjectManager* manager) : RenderObject(manager, CreateRegister) {}
    void Render(CalcVertexSet*) override {
        std::function<void(Spark*)> finish;
        finish.swap(m_finish);
        if (finish) finish(this);
    }
    void Shift(int offset) { shifted += offset; }

    std::function<void(Spark*)> m_finish;
    int shifted = 0;
};

struct Scene {
    explicit Scene(int jobs) : manager(render_test::NewManager(jobs)), stage(new RenderStage()) {
        stage->Initialize(manager.get(), "Sparks", 100);
        manager->AddRenderStage(stage.get());
    }
    Spark* Add() {
        auto* spark = new Spark(manager.get());
        spark->AttachStage(stage.get());
        sparks.push_back(spark);
        return spark;
    }
    render_test::Held<ObjectManager> manager;
    render_test::Held<RenderStage> stage;
    std::vector<Spark*> sparks;
};

TEST(LiveObjectSet, MembersEndingOnSeveralJobThreadsAllLeaveAndAreLetGo) {
    Scene scene(4);
    // A spark never kept: the render pass holds its own references for a
    // while, so the kept ones are measured against it.
    const Spark* plain = scene.Add();
    LiveObjectSet<Spark> set;
    for (int i = 0; i < 96; ++i) set.Keep(scene.Add());
    EXPECT_EQ(set.Size(), 96u);
    EXPECT_EQ(scene.sparks[1]->GetReferenceCount(), plain->GetReferenceCount() + 1) << "a kept object is counted";
    set.ForEach([](Spark* spark) { spark->Shift(3); });
    EXPECT_EQ(scene.sparks[96]->shifted, 3);

    scene.manager->Update(0.0f);
    scene.manager->BeginStage(scene.stage.get());

    EXPECT_EQ(set.Size(), 0u);
    for (size_t i = 1; i < scene.sparks.size(); ++i) {
        EXPECT_EQ(scene.sparks[i]->GetReferenceCount(), plain->GetReferenceCount()) << i;
        EXPECT_FALSE(scene.sparks[i]->m_finish) << i;
    }
}

TEST(LiveObjectSet, UnhookedMembersPlayOnWithoutCallingBack) {
    Scene scene(2);
    const Spark* plain = scene.Add();
    {
        LiveObjectSet<Spark> set;
        for (int i = 0; i < 8; ++i) set.Keep(scene.Add());
        set.Keep(scene.sparks[1]);
        EXPECT_EQ(set.Size(), 8u);
        EXPECT_EQ(scene.sparks[1]->GetReferenceCount(), plain->GetReferenceCount() + 1) << "counted once";
        EXPECT_TRUE(set.Forget(scene.sparks[1]));
        EXPECT_FALSE(set.Forget(scene.sparks[1])) << "an object is let go once";
        set.Unhook();
        EXPECT_EQ(set.Size(), 0u);
        set.Keep(scene.sparks[2]);
    }  // the set goes away holding one
    for (size_t i = 1; i < scene.sparks.size(); ++i) {
        EXPECT_EQ(scene.sparks[i]->GetReferenceCount(), plain->GetReferenceCount()) << i;
        EXPECT_FALSE(scene.sparks[i]->m_finish) << i << ": its end would reach a set that is gone";
    }
    scene.manager->Update(0.0f);
    scene.manager->BeginStage(scene.stage.get());
}

}  // namespace
