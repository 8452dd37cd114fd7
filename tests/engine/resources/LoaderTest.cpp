// The resource manager without a device: the table's references, the load
// queue's order and de-duplication, the pending count, failing tasks, and
// what Finalize does with tasks still queued.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "engine/assets/ResourceManager.h"
#include "engine/resources/ResourceTestSupport.h"

using namespace Quorvex;
using namespace resources_test;

namespace {

// A resource that counts its references the plain way.
class Probe : public IUnknown, public ReferCounter {
public:
    explicit Probe(bool* destroyed) : m_destroyed(destroyed) {}
    ~Probe() override { *m_destroyed = true; }
    QUORVEX_IUNKNOWN_BY_REFER_COUNTER
    int Count() const { return GetReferenceCount(); }

private:
    bool* m_destroyed;
};

}  // namespace

TEST(ResourceTable, EntriesHoldExactlyOneReferenceEach) {
    EnvironmentScope environment;
    LogCapture log;
    Held<ResourceManager> manager(new ResourceManager());
    bool firstGone = false, secondGone = false, thirdGone = false;
    Held<Probe> first(new Probe(&firstGone));
    Held<Probe> second(new Probe(&secondGone));

    EXPECT_EQ(manager->SetResource("a", first.get()), 0);
    EXPECT_EQ(manager->GetResource("a"), first.get());
    EXPECT_EQ(first->Count(), 2) << "the caller's and the set's";
    EXPECT_EQ(manager->GetResource("none"), nullptr);

    // Another entry under the same id replaces the first and deletes it.
    EXPECT_EQ(manager->SetResource("a", second.get()), 0);
    EXPECT_EQ(manager->GetResource("a"), second.get());
    EXPECT_EQ(first->Count(), 1);
    EXPECT_NE(log.Text().find("ResourceManager::DeleteResource : Resource \"a\" 削除"), std::string::npos);

    // A set someone else holds loses the table's reference and its entry;
    // the holder keeps set and resource alive.
    ResourceSet* set = manager->GetResourceSet("a");
    set->AddRef();
    manager->DeleteResource("a");
    EXPECT_EQ(manager->GetResource("a"), nullptr);
    EXPECT_EQ(set->GetRefCount(), 1);
    EXPECT_EQ(set->GetResource(), second.get());
    // The id is free again, and ReleaseAllResources drops only the table's
    // references.
    Probe* third = new Probe(&thirdGone);
    manager->SetResource("a", third);
    manager->SetResource("b", first.get());
    manager->ReleaseAllResources();
    EXPECT_TRUE(thirdGone);
    EXPECT_EQ(first->Count(), 1);
    EXPECT_EQ(set->GetRefCount(), 1);
    set->Release();
    EXPECT_EQ(second->Count(), 1);
    EXPECT_FALSE(firstGone || secondGone);
}

// What every queue test records into: the tasks' order under its lock, and
// the log.
class LoadQueue : public testing::Test {
protected:
    EnvironmentScope environment;
    LogCapture log;
    std::vector<std::string> order;
    std::mutex lock;
};

TEST_F(LoadQueue, RunsByParameterThenNameOnceEach) {
    Held<ResourceManager> manager(new ResourceManager());
    Held<TaskFactory> factory(new TaskFactory());
    const struct {
        const char* name;
        int parameter;
    } tasks[] = {{"five", 5}, {"minus", -1}, {"zb", 0}, {"za", 0}, {"Zc", 0}, {"again", 0}};
    for (const auto& t : tasks) factory->Add(new RecordingTask(t.name, t.parameter, &order, &lock));

    EXPECT_EQ(manager->RequestLoad("five"), -1) << "no factory yet";
    manager->SetLoadTaskFactory(factory.get());
    EXPECT_EQ(manager->RequestLoad("unknown"), -2);
    EXPECT_EQ(manager->GetPendingCount(), 0);
    for (const auto& t : tasks) EXPECT_EQ(manager->RequestLoad(t.name), 0);
    // Asked again before the loader reached it: queued once.
    EXPECT_EQ(manager->RequestLoad("again"), 0);
    EXPECT_EQ(manager->GetPendingCount(), 6);

    ASSERT_EQ(manager->BeginThread_ResourceLoad(), 0);
    EXPECT_EQ(manager->BeginThread_ResourceLoad(), 1) << "one loader thread at a time";
    manager->WaitForPendingLoads();
    manager->Finalize();
    // Byte order of the names within one parameter ('Z' sorts before 'a').
    EXPECT_EQ(order, (std::vector<std::string>{"minus", "Zc", "again", "za", "zb", "five"}));
    const std::string text = log.Text();
    EXPECT_NE(text.find("ResourceManager : リソースロードスレッドを開始"), std::string::npos);
    EXPECT_NE(text.find("ResourceManager : リソースロードスレッドを終了"), std::string::npos);
}

TEST_F(LoadQueue, AThrowingTaskIsLoggedAndCountedAsDone) {
    Held<ResourceManager> manager(new ResourceManager());
    const struct {
        const char* name;
        RecordingTask::Throw what;
    } tasks[] = {{"a", RecordingTask::WideText},
                 {"b", RecordingTask::StdException},
                 {"c", RecordingTask::Other},
                 {"d", RecordingTask::Nothing}};
    for (const auto& t : tasks) {
        Held<RecordingTask> task(new RecordingTask(t.name, 0, &order, &lock, t.what));
        EXPECT_EQ(manager->PushLoadTask(task.get(), 1), 0);
        EXPECT_EQ(task->GetRefCount(), 2) << "the queue holds one";
    }
    ASSERT_EQ(manager->BeginThread_ResourceLoad(), 0);
    manager->WaitForPendingLoads();
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "d"}));
    manager->Finalize();
    const std::string text = log.Text();
    EXPECT_NE(text.find("ResourceManager : wide failure"), std::string::npos);
    EXPECT_NE(text.find("ResourceManager : std failure"), std::string::npos);
    EXPECT_NE(text.find("ResourceManager : ロードタスクで例外 \"c\""), std::string::npos);
}

TEST_F(LoadQueue, TasksQueuedWhileTheLoaderIdlesRunAndAreWaitedFor) {
    Held<ResourceManager> manager(new ResourceManager());
    manager->WaitForPendingLoads();  // nothing queued: returns at once
    ASSERT_EQ(manager->BeginThread_ResourceLoad(), 0);
    const std::vector<std::string> names = {"first", "second"};
    for (size_t i = 0; i < names.size(); ++i) {
        Held<RecordingTask> task(new RecordingTask(names[i].c_str(), 0, &order, &lock));
        EXPECT_EQ(manager->PushLoadTask(task.get(), 1), 0);
        manager->WaitForPendingLoads();
        EXPECT_EQ(manager->GetPendingCount(), 0);
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ(order, std::vector<std::string>(names.begin(), names.begin() + i + 1))
            << "run before the wait ended";
    }
    manager->Finalize();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
}

TEST_F(LoadQueue, FinalizeDropsQueuedTasksWithoutRunningThem) {
    Held<RecordingTask> task(new RecordingTask("late", 0, &order, &lock));
    {
        Held<ResourceManager> manager(new ResourceManager());
        manager->PushLoadTask(task.get(), 1);
        EXPECT_EQ(manager->GetPendingCount(), 1);
        manager->Finalize();
        EXPECT_EQ(manager->GetPendingCount(), 0);
        EXPECT_EQ(task->GetRefCount(), 1) << "the queue's reference is gone";
    }
    EXPECT_TRUE(order.empty());
}

// A task whose first release throws: the loader's own loop fails after the
// task, outside the task's guard.
class FailingReleaseTask : public RecordingTask {
public:
    using RecordingTask::RecordingTask;
    ULONG STDMETHODCALLTYPE Release() override {
        // Read before the release, which may delete this.
        const bool fail = m_armed.exchange(false);
        const ULONG left = RecordingTask::Release();
        if (fail) throw std::runtime_error("loader loop failure");
        return left;
    }

private:
    std::atomic<bool> m_armed{true};
};

TEST_F(LoadQueue, TheWaitEndsWithAnErrorWhenNoLoaderRunsTheTasksLeft) {
    // Never started: the tasks queued would wait for ever.
    {
        Held<ResourceManager> manager(new ResourceManager());
        Held<RecordingTask> task(new RecordingTask("idle", 0, &order, &lock));
        manager->PushLoadTask(task.get(), 1);
        EXPECT_EQ(manager->WaitForPendingLoads(), -1);
        manager->Finalize();
    }
    // Started, and its loop fails after the first task: the second is never run.
    Held<ResourceManager> manager(new ResourceManager());
    Held<FailingReleaseTask> first(new FailingReleaseTask("a", 0, &order, &lock));
    Held<RecordingTask> second(new RecordingTask("b", 0, &order, &lock));
    manager->PushLoadTask(first.get(), 1);
    manager->PushLoadTask(second.get(), 1);
    ASSERT_EQ(manager->BeginThread_ResourceLoad(), 0);
    EXPECT_EQ(manager->WaitForPendingLoads(), -1);
    EXPECT_EQ(manager->GetPendingCount(), 2) << "the first was not counted done when the loop failed";
    manager->Finalize();
    EXPECT_EQ(order, (std::vector<std::string>{"a"}));
    const std::string text = log.Text();
    EXPECT_NE(text.find("ResourceManager : loader loop failure"), std::string::npos) << text;
    EXPECT_NE(text.find("ロードスレッドが動いていない: 1 件のロードが残っている"), std::string::npos) << text;
    EXPECT_NE(text.find("ロードスレッドが動いていない: 2 件のロードが残っている"), std::string::npos) << text;
}
