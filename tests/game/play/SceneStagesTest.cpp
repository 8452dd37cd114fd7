// Stages 2 to 6 and the extra stage, stepped directly on scenes that were
// never started (no managers: every service call is skipped): their
// timelines, the scene each one asks the game manager for at its end, stage
// 5's film-noise strength and stage 6's glide and limit transition.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/SceneBase.h"
#include "game/app/GameManager.h"
#include "game/support/FlowTestSupport.h"
#include "game/play/GameSceneRegistry.h"
#include "game/play/SceneStage2.h"
#include "game/play/SceneStage3.h"
#include "game/play/SceneStage4.h"
#include "game/play/SceneStage5.h"
#include "game/play/SceneStage6.h"
#include "game/play/SceneStageEx.h"

// This file's own names, apart from those of the other files compiled with it.
namespace scene_stages_test {

namespace {

// The bare parent of the scenes the manager would start.
class Container : public Quorvex::SceneBase {
public:
    // The name is the only state this parent scene carries; its initialize, update and render
    // hooks do nothing, so nothing runs under it.
    Container() { m_name = "first"; }
    int OnInitialize(void*) override { return 0; }
    void OnUpdate(float) override {}
    void OnRender() override {}
};

// Records the scenes the manager is asked to make instead of making them.
class RecordingManager : public GameManager {
public:
    using GameManager::GameManager;
    // Scene requests in the order the manager made them; RunToRequest stops as soon as this holds
    // one entry.
    std::vector<std::string> made;

protected:
    // Each factory override records its request and returns nullptr, so no real scene is ever
    // built or started from these tests.
    Quorvex::SceneBase* CreateStageScene(int stage) override {
        made.push_back("stage " + std::to_string(stage));
        return nullptr;
    }
    Quorvex::SceneBase* CreateEndingScene() override {
        made.push_back("ending");
        return nullptr;
    }
    Quorvex::SceneBase* CreateScoreScene() override {
        made.push_back("ranking");
        return nullptr;
    }
};

// A fresh game state with a recording manager in the scene registry.
struct Flow {
    // Declared first, so the environment is built before the container and manager and destroyed
    // only after the destructor body has released them.
    flow_test::FreshEnvironment env;
    Container* container = new Container();
    RecordingManager* manager = nullptr;

    // The manager gets a null first argument and the referenced container, is initialized, then
    // placed in the scene registry where the stages look up the game manager when they ask for
    // their next scene.
    Flow() {
        container->AddRef();
        manager = new RecordingManager(nullptr, container);
        manager->AddRef();
        manager->Initialize(0);
        GetGameSceneRegistry().gameManager.Set(manager);
    }
    // The registry is cleared before the release so it never points at a manager whose reference
    // has been dropped; the container goes last since the manager was built on it.
    ~Flow() {
        GetGameSceneRegistry().gameManager.Clear();
        manager->Release();
        container->Release();
    }
};

// A stage with its single-stage flag set from outside, list rebuilt.
template <class Stage>
class Probe : public Stage {
public:
    // The flag is written after the stage's own construction, so the event list is rebuilt here;
    // without the rebuild the list would still reflect the flag the stage started with.
    explicit Probe(bool single) {
        this->m_singleStage = single ? 1 : 0;
        this->BuildEventList();
    }
};

// The expected start, duration and timed flag of one timeline entry, in the same units as the
// stage's event list.
struct Entry {
    float start;
    float duration;
    bool timed;
};

// Beyond matching each field, every entry must start where the previous one ends, e.g. stage 2's
// {5, 25} forces the next start to 30. The size check is an ASSERT, so a length mismatch returns
// from this helper before any index is read.
void ExpectTimeline(const SceneStage& stage, const std::vector<Entry>& expected) {
    const auto& list = stage.GetEventList();
    ASSERT_EQ(list.size(), expected.size());
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_FLOAT_EQ(list[i].start, expected[i].start) << "entry " << i;
        EXPECT_FLOAT_EQ(list[i].duration, expected[i].duration) << "entry " << i;
        // The list's timed field is numeric, so it is turned into a bool by comparing with zero
        // before checking it against the expected flag.
        EXPECT_EQ(list[i].timed != 0.0f, expected[i].timed) << "entry " << i;
        if (i > 0) {
            EXPECT_FLOAT_EQ(list[i].start, list[i - 1].start + list[i - 1].duration) << "entry " << i;
        }
    }
}

// Runs the timeline until the stage asks the manager for a scene; a held
// entry that nobody ends (no boss, no terrain in these tests) is skipped
// after a while, long enough for every dialogue to end by itself.
std::vector<std::string> RunToRequest(SceneStage& stage, Flow& flow) {
    // The steps counter restarts whenever the entry index moves; only the 5000th step in one entry
    // (2500 s of clock at 0.5 s a step) sets skip, once, so an entry that ignores skip keeps
    // stepping until the 200000-frame cap.
    uint32_t index = stage.GetEventIndex();
    int steps = 0;
    for (int frame = 0; frame < 200000 && flow.manager->made.empty(); ++frame) {
        stage.StepEventTimeline(0.5f);
        // Pending requests are run after every step so a stage's request shows up in the recorded
        // list on the same frame it was made.
        flow.manager->RunPendingRequests();
        if (stage.GetEventIndex() != index) {
            index = stage.GetEventIndex();
            steps = 0;
        } else if (++steps == 5000) {
            stage.SetSkip();
        }
    }
    return flow.manager->made;
}

using Made = std::vector<std::string>;

TEST(Stages, TimelinesStartEachEntryWhereThePreviousEnds) {
    Flow flow;
    // H is the duration every held (untimed) entry carries in the expected lists.
    const float H = 100.0f;
    ExpectTimeline(Probe<SceneStage2>(false), {{0, 5, true},
                                               {5, 25, true},
                                               {30, 10, true},
                                               {40, 5, true},
                                               {45, 10, true},
                                               {55, 15, true},
                                               {70, H, false},
                                               {170, H, false},
                                               {270, 1, true},
                                               {271, H, false},
                                               {371, H, false},
                                               {471, 55, true},
                                               {526, H, false},
                                               {626, 5, true},
                                               {631, 5, true}});
    // Stage 3 lets every entry run on the clock.
    ExpectTimeline(
        Probe<SceneStage3>(false),
        {{0, 0, true}, {0, H, true}, {100, H, true}, {200, H, true}, {300, H, true}, {400, 5, true}, {405, 5, true}});
    ExpectTimeline(Probe<SceneStage4>(false), {{0, 1, true},
                                               {1, H, false},
                                               {101, H, false},
                                               {201, 2.5f, true},
                                               {203.5f, 10, true},
                                               {213.5f, 70, true},
                                               {283.5f, H, false},
                                               {383.5f, H, false},
                                               {483.5f, H, false},
                                               {583.5f, H, false},
                                               {683.5f, 60, true},
                                               {743.5f, H, false},
                                               {843.5f, H, false},
                                               {943.5f, H, false},
                                               {1043.5f, 5, true},
                                               {1048.5f, H, false},
                                               {1148.5f, 5, true},
                                               {1153.5f, H, false}});
    const std::vector<Entry> stage5 = {{0, 1, true},    {1, H, false},   {101, H, false}, {201, 55, true},
                                       {256, 15, true}, {271, H, false}, {371, H, false}, {471, H, false},
                                       {571, H, false}, {671, H, false}, {771, H, false}};
    // Stage 5's full and single-stage lists share their first eleven entries; the full run adds
    // one held entry at 871, the single-stage run two 5 s timed entries at 871 and 876.
    std::vector<Entry> full5 = stage5, single5 = stage5;
    full5.push_back({871, H, false});
    single5.insert(single5.end(), {{871, 5, true}, {876, 5, true}});
    ExpectTimeline(Probe<SceneStage5>(false), full5);
    ExpectTimeline(Probe<SceneStage5>(true), single5);
    const std::vector<Entry> stage6 = {{0, 1, true},    {1, H, false},   {101, 50, true}, {151, H, false},
                                       {251, H, false}, {351, H, false}, {451, H, false}, {551, H, false},
                                       {651, H, false}, {751, H, false}, {851, H, false}, {951, 5, true},
                                       {956, 5, true}};
    // For stage 6 only the full run gets the extra held entry at 961; the single-stage list ends
    // at the 5 s entry starting at 956.
    std::vector<Entry> full6 = stage6;
    full6.push_back({961, H, false});
    ExpectTimeline(Probe<SceneStage6>(false), full6);
    ExpectTimeline(Probe<SceneStage6>(true), stage6);
    // The extra stage's map entry is ten seconds shorter.
    std::vector<Entry> fullEx = full6;
    // Shortening entry 2 from 50 to 40 shifts every later start 10 s earlier, e.g. 151 becomes 141
    // and the last held entry starts at 951.
    fullEx[2].duration = 40;
    for (size_t i = 3; i < fullEx.size(); ++i) fullEx[i].start -= 10;
    ExpectTimeline(Probe<SceneStageEx>(false), fullEx);
}

TEST(Stages, EachStageAsksForTheNextSceneInFullAndSingleStageRuns) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because each maker lambda below captures nothing and
        // so converts to one.
        std::unique_ptr<SceneStage> (*make)(bool single);
        Made full;
        Made single;
    };
    auto two = [](bool s) -> std::unique_ptr<SceneStage> { return std::make_unique<Probe<SceneStage2>>(s); };
    auto three = [](bool s) -> std::unique_ptr<SceneStage> { return std::make_unique<Probe<SceneStage3>>(s); };
    auto four = [](bool s) -> std::unique_ptr<SceneStage> { return std::make_unique<Probe<SceneStage4>>(s); };
    auto five = [](bool s) -> std::unique_ptr<SceneStage> { return std::make_unique<Probe<SceneStage5>>(s); };
    auto six = [](bool s) -> std::unique_ptr<SceneStage> { return std::make_unique<Probe<SceneStage6>>(s); };
    auto ex = [](bool s) -> std::unique_ptr<SceneStage> { return std::make_unique<Probe<SceneStageEx>>(s); };
    const Case cases[] = {
        // Stage 2's closing dialogue asks for stage 3 whatever the run.
        {"stage 2", two, {"stage 3"}, {"stage 3"}},
        {"stage 3", three, {"stage 4"}, {"ranking"}},
        // Stage 4 hands over to stage 5 whatever the run.
        {"stage 4", four, {"stage 5"}, {"stage 5"}},
        {"stage 5", five, {"stage 6"}, {"ranking"}},
        {"stage 6", six, {"ending"}, {"ranking"}},
        {"extra stage", ex, {"ending"}, {"ranking"}},
    };
    for (const Case& c : cases) {
        for (bool single : {false, true}) {
            // Each run gets its own Flow so the recorded list starts empty, and the environment's
            // flag is set to agree with the flag given to the probe.
            Flow flow;
            flow.env->singleStage = single ? 1 : 0;
            std::unique_ptr<SceneStage> stage = c.make(single);
            EXPECT_EQ(RunToRequest(*stage, flow), single ? c.single : c.full)
                << c.name << (single ? " single-stage" : " full run");
        }
    }
}

TEST(Stages, StageTwoHoldsItsFightButStageThreeEndsHeldEntriesByTime) {
    Flow flow;
    Probe<SceneStage2> two(false);
    Probe<SceneStage3> three(false);
    // Stage 2's entry 7 (the fight) and stage 3's entry 3 (the fight).
    while (two.GetEventIndex() < 7) {
        // Only untimed entries are skipped on the way, so stage 2 reaches entry 7 with its clock
        // at that entry's start of 170.
        if (!two.GetEventList()[two.GetEventIndex()].timed) two.SetSkip();
        two.StepEventTimeline(0.5f);
    }
    while (three.GetEventIndex() < 3) {
        // Stage 3's entry 1 is the only one skipped on the way to entry 3; the others pass on the
        // clock.
        if (three.GetEventIndex() == 1) three.SetSkip();
        three.StepEventTimeline(0.5f);
    }
    // A thousand 0.5 s steps give 500 s, well past stage 3's 100 s fight entry, while stage 2's
    // held fight, never skipped, keeps both index and clock.
    for (int i = 0; i < 1000; ++i) {
        two.StepEventTimeline(0.5f);
        three.StepEventTimeline(0.5f);
    }
    EXPECT_EQ(two.GetEventIndex(), 7u) << "only the boss's skip ends stage 2's fight";
    EXPECT_FLOAT_EQ(two.GetEventClock(), 170.0f);
    EXPECT_GE(three.GetEventIndex(), 4u) << "stage 3's fight ends after its 100 s";
}

TEST(Stages, ArenaReferenceMakesTheZCellEvenTowardZero) {
    // Pairs of input z cell and expected result: even cells stay, odd ones move one step toward
    // zero, e.g. -3 gives -2, 3 gives 2 and both 1 and -1 give 0.
    const int cells[][2] = {{-3, -2}, {3, 2}, {4, 4}, {-4, -4}, {0, 0}, {1, 0}, {-1, 0}};
    for (const auto& c : cells)
        EXPECT_EQ(SceneStage3::MakeArenaReference(Quorvex::Int3{5, 0, c[0]}).z.cell, c[1]) << c[0];
}

TEST(Stages, NoiseOnlyRisesTowardItsTargetAndNeverAboveOne) {
    struct Case {
        float strength, target, rate, dt, expected;
    };
    // Traced from the table: the first case rises by rate times dt, 0.1 * 0.1 = 0.01, still under
    // its 0.05 target; the fourth would reach 1.99 but stops at 1.
    const Case cases[] = {
        {0.0f, 0.05f, 0.1f, 0.1f, 0.01f},     // limited by the rate
        {0.0f, 0.05f, 1000.0f, 0.1f, 0.05f},  // limited by the target
        {0.3f, 0.15f, 0.1f, 0.1f, 0.3f},      // above the target: stays
        {0.99f, 5.0f, 1.0f, 1.0f, 1.0f},      // never above 1
        {0.2f, 0.2f, 0.1f, 0.1f, 0.2f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(SceneStage5::StepNoise(c.strength, c.target, c.rate, c.dt), c.expected)
            << c.strength << " -> " << c.target;
}

TEST(Stages, StageFiveNoiseGrowsWithTheFight) {
    Flow flow;
    Probe<SceneStage5> stage(false);
    // The strength the "Noise" shader would hold, stepped as the stage does.
    float strength = 0.0f;
    // Held entries before index 5 are skipped so the run reaches the flower field and dialogue
    // without a boss; each frame the strength is stepped toward the target and rate the stage
    // reports after its step.
    auto run = [&](int frames, float dt) {
        for (int i = 0; i < frames; ++i) {
            const SceneStage::EventSet& entry = stage.GetEventList()[stage.GetEventIndex()];
            if (!entry.timed && stage.GetEventIndex() < 5) stage.SetSkip();
            stage.StepEventTimeline(dt);
            strength = SceneStage5::StepNoise(strength, stage.GetNoiseTarget(), stage.GetNoiseRate(), dt);
        }
    };
    while (stage.GetEventIndex() < 4) run(1, 0.5f);
    EXPECT_FLOAT_EQ(strength, 0.0f) << "no noise before the flower field's end";
    run(15, 0.5f);  // half of the 15 s ramp
    // Fifteen half-second frames into entry 4 the expected strength is 0.05 * 7 / 15, about
    // 0.0233, within a 0.002 tolerance.
    EXPECT_NEAR(strength, 0.05f * 7.0f / 15.0f, 0.002f);
    while (stage.GetEventIndex() < 5) run(1, 0.5f);
    run(2, 0.5f);
    EXPECT_NEAR(strength, 0.05f, 1e-5f) << "the ramp reached 0.05 at the dialogue";
    // The fight: 0.15 at 0.1 per second.
    while (stage.GetEventIndex() < 6) {
        // Skipping the held dialogue moves the stage into the fight, whose target is 0.15.
        stage.SetSkip();
        run(1, 0.5f);
    }
    run(1, 0.5f);
    // One 0.5 s frame at 0.1 per second from 0.05 gives 0.1.
    EXPECT_FLOAT_EQ(strength, 0.1f);
    run(100, 0.5f);
    EXPECT_FLOAT_EQ(strength, 0.15f) << "the boss's phase never passed 4: the target stays";
}

TEST(Stages, StageSixGlidesTheWorldAndNarrowsTheLimitOnce) {
    Flow flow;
    SceneStage6 stage;
    // The fresh environment's world offset is the glide's starting point, so a 2 s step of a
    // four-second glide to -500 reads -250.
    stage.StartWorldGlide(-500.0f);
    stage.GlideStep(2.0f);  // half of the four seconds
    EXPECT_FLOAT_EQ(flow.env->worldOffset.y, -250.0f);
    stage.GlideStep(2.0f);
    EXPECT_FLOAT_EQ(flow.env->worldOffset.y, -500.0f);
    EXPECT_LT(stage.GetGlideClock(), 0.0f) << "the glide is over";
    stage.StartWorldGlide(-1000.0f);
    // Stepping far past the glide's length still lands exactly on the target instead of
    // overshooting it.
    stage.GlideStep(1000.0f);
    EXPECT_FLOAT_EQ(flow.env->worldOffset.y, -1000.0f) << "a huge step jumps to the target";

    stage.StartLimitTransition(300.0f, 200.0f);
    // After 2.5 s the limit clock reads 0.5 and a second 2.5 s step takes it below zero, which
    // marks the transition as over.
    stage.LimitStep(2.5f);
    EXPECT_FLOAT_EQ(stage.GetLimitClock(), 0.5f);
    EXPECT_FLOAT_EQ(stage.GetLimitWidth(stage.GetLimitClock()), 400.0f);
    stage.StartLimitTransition(10.0f, 10.0f);  // ignored while one runs
    // The width at clock 1.0 is still 300, the first transition's value there, showing the second
    // call changed nothing.
    EXPECT_FLOAT_EQ(stage.GetLimitWidth(1.0f), 300.0f);
    stage.LimitStep(2.5f);
    EXPECT_LT(stage.GetLimitClock(), 0.0f);
}

}  // namespace

}  // namespace scene_stages_test
