// The object manager's update pass, object sets, groups and registries. No
// device: these run under ThreadSanitizer as they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "RenderTestSupport.h"
#include "engine/core/render/RenderStage.h"

using Quorvex::JobRecord;
using Quorvex::Object;
using Quorvex::ObjectManager;
using render_test::Held;
using render_test::NewManager;

namespace {

// Records its updates. PostUpdate runs on the main thread only, so its
// journal needs no lock.
class Probe : public Object, public render_test::TopDown {
public:
    // The priority set here is the key the update pass sorts by.
    Probe(ObjectManager* manager, int priority, std::vector<Probe*>* postJournal = nullptr,
          DWORD flags = CreateRegister)
        : Object(manager, flags), post_(postJournal) {
        SetUpdatePriority(priority);
    }
    // Runs on job threads when there are several jobs, which is why the counters below are atomic.
    void Update(float timeStep) override {
        updates.fetch_add(1);
        lastStep = timeStep;
        if (onUpdate) onUpdate(this);
    }
    void PostUpdate() override {
        ++postUpdates;
        if (post_) post_->push_back(this);
        if (onPostUpdate) onPostUpdate(this);
    }

    // Atomic because Update may run on any job thread while the test thread reads them afterwards.
    std::atomic<int> updates{0};
    std::atomic<float> lastStep{0.0f};
    int postUpdates = 0;
    // Plain function pointers, so only lambdas with no captures fit. Tests needing shared data go
    // through statics.
    void (*onUpdate)(Probe*) = nullptr;
    void (*onPostUpdate)(Probe*) = nullptr;

private:
    // Optional. When null, PostUpdate journals nothing.
    std::vector<Probe*>* post_;
};

// Probes created for a manager, released at the end of the test.
struct Probes {
    std::vector<Probe*> all;
    Probe* Add(ObjectManager* manager, int priority, std::vector<Probe*>* journal = nullptr,
               DWORD flags = Object::CreateRegister) {
        Probe* p = new Probe(manager, priority, journal, flags);
        p->AddRef();
        all.push_back(p);
        return p;
    }
    ~Probes() {
        for (Probe* p : all) p->Release();
    }
};

TEST(ObjectManagerUpdate, UpdatesInPriorityOrderAndPostUpdatesInThatOrderOnTheMainThread) {
    // The same checks run with one job and with three jobs.
    for (int jobs : {1, 3}) {
        auto manager = NewManager(jobs);
        std::vector<Probe*> journal;
        Probes probes;
        // Duplicate keys (three 5s, two -3s) test tie order. The expected order is -3, -3, 0, 5,
        // 5, 5, 7, 100.
        const int priorities[] = {5, -3, 5, 100, 0, -3, 7, 5};
        for (int priority : priorities) probes.Add(manager.get(), priority, &journal);
        // With later probes at lower addresses, ordering ties by address would reverse creation
        // order and fail the serial check below.
        ASSERT_GT(probes.all[0], probes.all[1]) << "each later probe lies lower";

        EXPECT_EQ(manager->Update(0.25f), 0);

        ASSERT_EQ(journal.size(), std::size(priorities)) << jobs;
        for (size_t i = 1; i < journal.size(); ++i) {
            const int a = journal[i - 1]->GetUpdatePriority(), b = journal[i]->GetUpdatePriority();
            EXPECT_LE(a, b) << "jobs " << jobs << " at " << i;
            if (a == b) {
                EXPECT_LT(journal[i - 1]->GetCreationSerial(), journal[i]->GetCreationSerial())
                    << "equal keys keep creation order";
            }
        }
        // Every update list entry is compared with the journal, so PostUpdate runs over exactly
        // the sorted list.
        for (int i = 0; i < manager->GetUpdateListCount(); ++i)
            EXPECT_EQ(manager->GetUpdateListEntry(i), journal[i]) << "PostUpdate follows the update list";
        for (Probe* p : probes.all) {
            EXPECT_EQ(p->updates.load(), 1);
            EXPECT_EQ(p->lastStep.load(), 0.25f);
        }
    }
}

// The sorted list is dealt out round robin: record r gets entries r, r + jobs, r + 2 × jobs, and
// so on.
TEST(ObjectManagerUpdate, DealsTheSortedListRoundRobin) {
    struct Case {
        int jobs;
        int objects;
        std::vector<int> counts;
    };
    // For example, 7 objects on 3 jobs give record 0 entries 0, 3, 6 (three), record 1 entries 1,
    // 4 and record 2 entries 2, 5. 2 objects on 4 jobs leave records 2 and 3 empty, and 0 objects
    // leave every record empty.
    const Case cases[] = {
        {3, 7, {3, 2, 2}}, {1, 5, {5}}, {4, 2, {1, 1, 0, 0}}, {2, 0, {0, 0}}, {4, 8, {2, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        auto manager = NewManager(c.jobs);
        Probes probes;
        // The priorities (i × 7) % 5 run 0, 2, 4, 1, 3, 0, 2, …, so creation order differs from
        // the sorted order.
        for (int i = 0; i < c.objects; ++i) probes.Add(manager.get(), (i * 7) % 5);
        manager->Update(0.0f);

        ASSERT_EQ(manager->GetJobCount(), c.jobs);
        for (int r = 0; r < c.jobs; ++r) {
            JobRecord* record = manager->GetJobRecord(r);
            ASSERT_EQ(record->updateCount, c.counts[r]) << c.jobs << "/" << c.objects << " record " << r;
            for (int k = 0; k < record->updateCount; ++k)
                EXPECT_EQ(record->updateList[k], manager->GetUpdateListEntry(k * c.jobs + r));
        }
        for (Probe* p : probes.all) EXPECT_EQ(p->updates.load(), 1) << "each object once per frame";
    }
}

TEST(ObjectManagerUpdate, DefaultParametersFollowTheJobCount) {
    ObjectManager::InitParam given;
    // Both counts are 0 here, which yields one job and the undivided byte sizes.
    const ObjectManager::InitParam none = ObjectManager::DefaultParam(given, 0);
    EXPECT_EQ(none.jobCount, 1) << "JobThreadCnt 0 or missing: one record";
    EXPECT_EQ(none.groupCount, 16);
    EXPECT_EQ(none.vertexBytes, 1572768);
    EXPECT_EQ(none.indexBytes, 196596);
    EXPECT_EQ(none.commandCapacity, 30720);

    // With 4 threads, the vertex and index bytes are split per job: 1572768 / 4 = 393192 and
    // 196596 / 4 = 49149.
    const ObjectManager::InitParam four = ObjectManager::DefaultParam(given, 4);
    EXPECT_EQ(four.jobCount, 4);
    EXPECT_EQ(four.vertexBytes, 1572768 / 4);
    EXPECT_EQ(four.indexBytes, 196596 / 4);

    // Values given in the parameters are kept over the thread-derived defaults.
    given.jobCount = 1;
    given.vertexBytes = 393216;
    EXPECT_EQ(ObjectManager::DefaultParam(given, 4).jobCount, 1) << "a given count wins";
    EXPECT_EQ(ObjectManager::DefaultParam(given, 4).vertexBytes, 393216);
    given.jobCount = 0;
    EXPECT_EQ(ObjectManager::DefaultParam(given, 4).jobCount, 1) << "0 counts as 1";

    auto manager = NewManager(0);
    EXPECT_EQ(manager->GetJobCount(), 1);
}

TEST(ObjectManagerUpdate, RemovalTakesEffectAtTheStartOfTheNextUpdate) {
    auto manager = NewManager(2);
    Probes probes;
    // The count of 2 is the Probes reference plus the manager's. The latter is the one that goes
    // once removal takes effect.
    Probe* leaving = probes.Add(manager.get(), 1);
    Probe* staying = probes.Add(manager.get(), 2);
    Probe* spawner = probes.Add(manager.get(), 3);
    EXPECT_EQ(leaving->GetRefCount(), 2);

    // A removal requested in PostUpdate: updated this frame, gone next frame.
    leaving->onPostUpdate = [](Probe* p) {
        if (p->postUpdates == 1) p->RequestRemove(true);
    };
    // A request cancelled before the next update keeps the object.
    staying->onPostUpdate = [](Probe* p) {
        if (p->postUpdates == 1) {
            p->RequestRemove(true);
            p->RequestRemove(false);
        }
    };
    manager->Update(0.0f);
    EXPECT_TRUE(manager->HasObject(leaving)) << "still registered until the next update";
    EXPECT_TRUE(leaving->IsRemoveRequested());
    EXPECT_FALSE(staying->IsRemoveRequested());

    // An object added during the update pass is first updated next frame.
    static Probe* spawned;
    static ObjectManager* owner;
    spawned = nullptr;
    owner = manager.get();
    spawner->onUpdate = [](Probe* p) {
        // The hook is set after frame 1, so updates reaches 2 during frame 2. That is when the
        // probe is created, in the middle of that frame's update pass.
        if (p->updates.load() == 2) {
            spawned = new Probe(owner, 0);
            // The test's own reference, released at the end. The manager takes its own through
            // CreateRegister.
            spawned->AddRef();
        }
    };
    manager->Update(0.0f);
    EXPECT_FALSE(manager->HasObject(leaving));
    EXPECT_EQ(leaving->GetRefCount(), 1) << "the manager's reference went";
    EXPECT_EQ(leaving->updates.load(), 1);
    EXPECT_EQ(staying->updates.load(), 2);
    ASSERT_NE(spawned, nullptr);
    // Created during frame 2, so it was not updated in frame 2 and gets its first update in frame
    // 3.
    EXPECT_EQ(spawned->updates.load(), 0);
    manager->Update(0.0f);
    EXPECT_EQ(spawned->updates.load(), 1);
    spawned->Release();
}

// The search resumes one character past each hit, so overlapping matches count. For example, "aaa"
// holds "aa" twice.
size_t CountOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(ObjectManagerUpdate, ExceptionsInUpdatesAreLoggedOncePerObjectAndTheFrameCompletes) {
    render_test::LogCapture capture;
    // Each job count gets its own manager, and both log into the same capture.
    for (int jobs : {1, 3}) {
        auto manager = NewManager(jobs);
        Probes probes;
        for (int i = 0; i < 9; ++i) probes.Add(manager.get(), i);
        // Three kinds of throw: a wide string, a std::exception, and a value of neither kind. All
        // run on job threads when jobs > 1.
        probes.all[1]->onUpdate = [](Probe*) { throw L"wide failure text"; };
        probes.all[4]->onUpdate = [](Probe*) { throw std::runtime_error("narrow failure text"); };
        probes.all[8]->onUpdate = [](Probe*) { throw 42; };

        // Update still returns 0, and a throwing object keeps being updated and post-updated every
        // frame (counts of 3 below).
        for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(manager->Update(0.0f), 0);
        for (Probe* p : probes.all) {
            EXPECT_EQ(p->updates.load(), 3) << "jobs " << jobs;
            EXPECT_EQ(p->postUpdates, 3);
        }
    }
    // Three frames on two managers: each failing object once per manager.
    const std::string log = capture.Text();
    EXPECT_EQ(CountOf(log, "Thread_JobProccess : wide failure text"), 2u) << log;
    EXPECT_EQ(CountOf(log, "narrow failure text"), 2u);
    // The text checked here is what an int throw is logged as, once per manager.
    EXPECT_EQ(CountOf(log, "初期化に失敗"), 2u) << "anything else is logged by message 2";
    EXPECT_NE(log.find("ジョブスレッド開始"), std::string::npos) << "job threads log their start";
    EXPECT_NE(log.find("ジョブスレッド終了"), std::string::npos) << "and their end";
}

TEST(ObjectManagerUpdate, MultiJobUpdatesGiveTheSameResultAsOneJob) {
    // Each object steps its own generator; objects spawn and retire others
    // from job threads, so the sets are changed concurrently.
    struct Walker : public Object {
        Walker(ObjectManager* manager, uint32_t seed, int priority)
            : Object(manager, CreateRegister | CreateGroupBits), state(seed) {
            SetUpdatePriority(priority);
        }
        void Update(float) override {
            // A linear congruential step on 32 bits that wraps modulo 2^32. The top 4 bits pick
            // the action below.
            state = state * 1664525u + 1013904223u;
            // The manager holds the child's only reference.
            if ((state >> 28) == 3 && GetManager())
                new Walker(static_cast<ObjectManager*>(GetManager()), state, GetUpdatePriority() + 1);
            // A walker whose top bits are 7 asks to be removed. One whose top bits are 3 spawns a
            // child one priority lower in order.
            if ((state >> 28) == 7) RequestRemove(true);
            // Toggles one of groups 0–3 each step, on when bit 4 of the state is set.
            SetGroupFlag(static_cast<int>(state % 4), (state & 16) != 0);
        }
        uint32_t state;
    };
    auto run = [](int jobs) {
        auto manager = NewManager(jobs);
        // The multiplication wraps, spreading the 300 seeds across the 32-bit range.
        for (uint32_t i = 0; i < 300; ++i) new Walker(manager.get(), i * 2654435761u, static_cast<int>(i % 7));
        for (int frame = 0; frame < 40; ++frame) manager->Update(1.0f / 60.0f);
        std::vector<std::pair<int, uint32_t>> result;
        for (int i = 0; i < manager->GetUpdateListCount(); ++i) {
            auto* w = static_cast<Walker*>(manager->GetUpdateListEntry(i));
            result.emplace_back(w->GetUpdatePriority(), w->state);
        }
        // Sorting by (priority, state) makes the comparison independent of list order among equal
        // priorities.
        std::sort(result.begin(), result.end());
        return result;
    };
    const auto one = run(1);
    // More than 100 survivors, so the comparison covers a real population.
    EXPECT_GT(one.size(), 100u);
    EXPECT_EQ(run(4), one);
    EXPECT_EQ(run(3), one);
}

TEST(ObjectManagerSets, GroupIterationContinuesAfterChangesWithinOneMillisecond) {
    // One job and four groups, so group indices run 0 to 3.
    auto manager = NewManager(1, 4);
    Probes probes;
    std::vector<Object*> members;
    for (int i = 0; i < 5; ++i) {
        Object* o = probes.Add(manager.get(), 0, nullptr, Object::CreateRegister | Object::CreateGroupBits);
        o->SetGroupFlag(2, true);
        members.push_back(o);
    }
    ASSERT_GT(members[0], members[1]) << "each later probe lies lower; the walk goes in creation order";

    ObjectManager::GroupIterator it;
    EXPECT_EQ(manager->GetFirstInGroup(2, &it), members[0]);
    EXPECT_EQ(manager->GetNextInGroup(&it), members[1]);
    // Several changes in a row, the iterator's own object among them: the
    // walk goes on with the next member, skipping none and touching no freed
    // node.
    members[1]->SetGroupFlag(2, false);
    members[1]->SetGroupFlag(2, true);
    members[1]->SetGroupFlag(2, false);
    EXPECT_EQ(manager->GetNextInGroup(&it), members[2]);
    // A member ahead of the iterator that leaves the group is skipped.
    members[3]->SetGroupFlag(2, false);
    EXPECT_EQ(manager->GetNextInGroup(&it), members[4]);
    // Past the end, every further call keeps returning null.
    EXPECT_EQ(manager->GetNextInGroup(&it), nullptr);
    EXPECT_EQ(manager->GetNextInGroup(&it), nullptr);

    EXPECT_EQ(manager->GetFirstInGroup(3, &it), nullptr) << "empty group";
    // Group 9 is beyond the four groups and yields null. A null iterator is accepted when only the
    // first member is wanted.
    EXPECT_EQ(manager->GetFirstInGroup(9, nullptr), nullptr) << "index beyond the group count";
    EXPECT_EQ(manager->GetFirstInGroup(2, nullptr), members[0]);

    // Leaving the manager takes an object out of every group it is in.
    manager->SubObject(members[0]);
    EXPECT_EQ(manager->GetFirstInGroup(2, nullptr), members[2]);
    EXPECT_TRUE(members[0]->CheckGroupFlag(2)) << "the object's own bit stays";
}

// The lock-on changes an enemy's lockable bit from the job thread that
// updates a marker while the enemy's own job sets its other bits: every bit
// ends as its last writer left it, in the object and in the manager's group.
TEST(ObjectManagerSets, GroupBitsWrittenFromSeveralThreadsStayInStepWithTheGroups) {
    // Five groups and six threads: bit = min(t, 4) gives threads 0–3 one bit each, while threads 4
    // and 5 share bit 4.
    constexpr int kGroups = 5, kThreads = 6, kRounds = 400;
    auto manager = NewManager(1, kGroups);
    Probes probes;
    std::vector<Object*> objects;
    for (int i = 0; i < 8; ++i)
        objects.push_back(probes.Add(manager.get(), 0, nullptr, Object::CreateRegister | Object::CreateGroupBits));
    // Threads 0 to 3 each own one bit and leave it on when even; threads 4
    // and 5 fight over bit 4, which may end either way.
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const int bit = std::min(t, kGroups - 1);
            // Each round flips every object's bit, so the writers of bit 4 keep overwriting each
            // other.
            for (int round = 0; round < kRounds; ++round)
                for (Object* o : objects) o->SetGroupFlag(bit, (round + t) % 2 == 0);
            // A final write settles bits 0–3: on for even t, so bits 0 and 2 end on and bits 1 and
            // 3 end off.
            if (t < 4)
                for (Object* o : objects) o->SetGroupFlag(bit, t % 2 == 0);
        });
    for (std::thread& thread : threads) thread.join();

    for (int bit = 0; bit < kGroups; ++bit) {
        std::set<Object*> members;
        ObjectManager::GroupIterator it;
        for (Object* o = manager->GetFirstInGroup(bit, &it); o; o = manager->GetNextInGroup(&it)) members.insert(o);
        for (size_t i = 0; i < objects.size(); ++i) {
            const bool on = objects[i]->CheckGroupFlag(bit);
            if (bit < 4) {
                EXPECT_EQ(on, bit % 2 == 0) << "bit " << bit << ", object " << i;
            }
            // For every bit, bit 4 included, group membership must agree with the object's own
            // flag.
            EXPECT_EQ(members.count(objects[i]) != 0, on) << "bit " << bit << ", object " << i;
        }
    }
}

TEST(ObjectManagerSets, BodyOwnersAreKeyedByTheWholeAddress) {
    auto manager = NewManager(1);
    Probes probes;
    Object* a = probes.Add(manager.get(), 0);
    Object* b = probes.Add(manager.get(), 0);
    // Both keys share the same low 32 bits, so a registry keyed on a truncated address would make
    // them collide.
    const void* k1 = reinterpret_cast<const void*>(uintptr_t{0x0000000100001000});
    const void* k2 = reinterpret_cast<const void*>(uintptr_t{0x0000000200001000});  // same low 32 bits
    manager->SetBodyOwner(k1, a);
    manager->SetBodyOwner(k2, b);
    EXPECT_EQ(manager->FindBodyOwner(k1), a);
    EXPECT_EQ(manager->FindBodyOwner(k2), b);
    // Clearing k1 with null leaves k2's owner in place.
    manager->SetBodyOwner(k1, nullptr);
    EXPECT_EQ(manager->FindBodyOwner(k1), nullptr);
    EXPECT_EQ(manager->FindBodyOwner(k2), b);
}

TEST(ObjectManagerSets, StageUsesAreCountedAndEachUseHoldsAReference) {
    auto manager = NewManager(1);
    auto* stage = new Quorvex::RenderStage();
    stage->AddRef();
    ASSERT_EQ(stage->Initialize(manager.get(), "Sprite3D", 100), 0);

    // Each add holds a reference. After two adds the count is 3, the test's 1 plus one per use.
    EXPECT_EQ(manager->AddRenderStage(stage), 0);
    EXPECT_EQ(manager->AddRenderStage(stage), 1);
    EXPECT_EQ(stage->GetRefCount(), 3);
    EXPECT_EQ(manager->GetRenderStage("Sprite3D"), stage);
    // Both subtracts succeed (returning 0, then 1), after which the name no longer resolves and a
    // third returns -1.
    EXPECT_EQ(manager->SubRenderStage("Sprite3D"), 0);
    EXPECT_EQ(manager->SubRenderStage("Sprite3D"), 1);
    EXPECT_EQ(manager->SubRenderStage("Sprite3D"), -1);
    EXPECT_EQ(manager->GetRenderStage("Sprite3D"), nullptr);
    EXPECT_EQ(stage->GetRefCount(), 1) << "the uses' references are all given back";
    stage->Release();
}

TEST(ObjectManagerSets, ShutdownReleasesEverythingAndMayRunTwice) {
    // Declared outside the manager's scope so p and q outlive it, and their remaining count of 1
    // is the Probes reference.
    Probes probes;
    auto* stage = new Quorvex::RenderStage();
    stage->AddRef();
    {
        auto manager = NewManager(3);
        Probe* p = probes.Add(manager.get(), 0);
        // p has a pending removal and q does not. Shutdown must release both.
        manager->RequestSubObject(p);
        Probe* q = probes.Add(manager.get(), 0);
        stage->Initialize(manager.get(), "Stage", 10);
        manager->AddRenderStage(stage);
        manager->Update(0.0f);
        EXPECT_EQ(manager->GetPassMark(), 0u);

        manager->Shutdown();
        // The pass mark moves from 0 to 0x80000000 on shutdown.
        EXPECT_EQ(manager->GetPassMark(), 0x80000000u);
        EXPECT_EQ(manager->GetJobCount(), 0);
        EXPECT_EQ(manager->GetObjectCount(), 0);
        EXPECT_EQ(p->GetRefCount(), 1);
        EXPECT_EQ(q->GetRefCount(), 1);
        EXPECT_EQ(stage->GetRefCount(), 1);
        EXPECT_EQ(stage->GetObjectManager(), nullptr) << "a stage outliving the manager no longer reaches it";
        // A second Shutdown must find nothing left to release.
        manager->Shutdown();
    }  // the destructor runs Shutdown once more
    stage->Release();
}

TEST(ObjectManagerSets, ViewMatrixIsTheCameraLookAt) {
    auto manager = NewManager(1);
    const D3DXVECTOR3 eye(10, 20, -30), at(0, 5, 0), up(0, 1, 0);
    manager->SetCamera(eye, at, up);
    D3DXMATRIX expected;
    D3DXMatrixLookAtLH(&expected, &eye, &at, &up);
    EXPECT_EQ(manager->GetViewMatrix(), expected);
    D3DXVECTOR3 inView;
    // In a left-handed view space the camera looks down +z, so the look-at point maps onto the
    // positive z axis.
    D3DXVec3TransformCoord(&inView, &at, &manager->GetViewMatrix());
    EXPECT_NEAR(inView.x, 0.0f, 1e-4f);
    EXPECT_NEAR(inView.y, 0.0f, 1e-4f);
    EXPECT_GT(inView.z, 0.0f) << "the look-at point lies ahead";
    const D3DXMATRIX& billboard = manager->GetBillboardMatrix();
    // The billboard's translation row is zero, so it rotates only.
    EXPECT_EQ(billboard._41, 0.0f);
    EXPECT_EQ(billboard._42, 0.0f);
    EXPECT_EQ(billboard._43, 0.0f);
}

}  // namespace
