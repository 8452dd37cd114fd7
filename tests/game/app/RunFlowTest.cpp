// Around the fights: which music a stage phase plays and how it fades, the
// settings file at start-up, and how the game manager ends a run.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/devices/SoundManager.h"
#include "engine/sound/WaveFixtures.h"
#include "game/app/GameManager.h"
#include "game/app/SceneFirst.h"
#include "game/support/FlowTestSupport.h"
#include "game/play/SceneStage.h"
#include "game/state/ParamManager2.h"
#include "platform/dsound/dsound.h"

namespace {

using flow_test::FreshEnvironment;
using flow_test::ReadAll;
using flow_test::TempDir;
using flow_test::WriteAll;

// ---------------------------------------------------------------------------
// The stage music machine

// A stage that was never started: its music machine on its own.
class MusicStage : public SceneStage {
public:
    void SetPhase(int32_t phase) { m_musicPhase = phase; }
    int32_t Phase() const { return m_musicPhase; }
};

class StageMusic : public ::testing::Test {
protected:
    void SetUp() override {
        orv::dsound::UseLoopbackDeviceForTests(44100);
        sounds = new Quorvex::SoundManager();
        sounds->AddRef();
        ASSERT_EQ(sounds->Initialize(nullptr), S_OK);
        const std::wstring path =
            dir.Write("tone.wav",
                      sound_test::Riff(sound_test::Fmt(1, 16) + sound_test::Chunk("data", sound_test::Tone16(44100))))
                .wstring();
        for (const wchar_t* id : {L"mu1", L"mu2", L"mu3", L"mu4", L"mu5", L"mu6", L"mu7", L"mu8"})
            ASSERT_EQ(sounds->LoadSound(id, path.c_str(), false, 1.0f, 0, 0), S_OK);
        env->soundManager = sounds;
        env->musicVolume = 1.0f;
        env->soundEffectVolume = 1.0f;
    }
    void TearDown() override {
        env->soundManager = nullptr;
        SAFE_RELEASE(sounds);
        orv::dsound::UseLoopbackDeviceForTests(0);
    }

    static bool Playing(Quorvex::SoundUnit* unit) {
        DWORD status = 0;
        return unit && unit->GetBuffer() && unit->GetBuffer()->GetStatus(&status) == DS_OK &&
               (status & DSBSTATUS_PLAYING);
    }
    static std::wstring Track(MusicStage& stage) { return stage.GetMusic() ? stage.GetMusic()->GetId() : L""; }

    FreshEnvironment env;
    sound_test::TempDir dir;
    Quorvex::SoundManager* sounds = nullptr;
};

TEST_F(StageMusic, EachPhasePlaysItsTrack) {
    const std::map<int, std::wstring> tracks = {
        {0, L""},     {3, L"mu1"},  {4, L"mu2"},  {5, L"mu3"},  {6, L""},     {7, L"mu1"},  {8, L"mu4"},
        {10, L"mu7"}, {11, L"mu5"}, {13, L"mu7"}, {14, L"mu6"}, {15, L"mu8"}, {16, L"mu7"}, {18, L""},
    };
    for (const auto& [phase, track] : tracks) {
        MusicStage stage;
        stage.SetPhase(phase);
        stage.UpdateMusicPhase(1.0f / 60.0f);
        EXPECT_EQ(Track(stage), track) << "phase " << phase;
        if (!track.empty()) {
            EXPECT_TRUE(Playing(stage.GetMusic())) << "phase " << phase;
            EXPECT_FLOAT_EQ(stage.GetMusic()->GetVolume(), 1.0f);
        }
        EXPECT_EQ(stage.Phase(), phase) << "a start phase stays";
        sounds->StopAll();
    }

    // A new stage waits one step in phase 2, then plays the first track.
    MusicStage stage;
    EXPECT_EQ(stage.Phase(), 2);
    stage.UpdateMusicPhase(1.0f / 60.0f);
    EXPECT_EQ(stage.Phase(), 3);
    EXPECT_EQ(Track(stage), L"");
    stage.UpdateMusicPhase(1.0f / 60.0f);
    EXPECT_EQ(Track(stage), L"mu1");
    sounds->StopAll();
}

TEST_F(StageMusic, AStartPhaseWaitsForTheFadeAndTheFadeTakesTwoSeconds) {
    MusicStage stage;
    stage.SetPhase(3);
    stage.UpdateMusicPhase(0.1f);
    Quorvex::SoundUnit* first = stage.GetMusic();
    ASSERT_NE(first, nullptr);

    stage.SetPhase(4);
    for (int i = 0; i < 10; ++i) stage.UpdateMusicPhase(0.1f);
    EXPECT_EQ(Track(stage), L"mu1") << "nothing while music plays";
    EXPECT_FLOAT_EQ(first->GetVolume(), 1.0f);

    for (int fadePhase : {1, 9, 12, 17}) {
        stage.SetPhase(fadePhase);
        for (int i = 0; i < 10; ++i) stage.UpdateMusicPhase(0.1f);
        ASSERT_NE(stage.GetMusic(), nullptr) << fadePhase;
        EXPECT_NEAR(stage.GetMusic()->GetVolume(), 0.5f, 1e-4f) << "half-way after 1 s, phase " << fadePhase;
        for (int i = 0; i < 10; ++i) stage.UpdateMusicPhase(0.1f);
        EXPECT_EQ(stage.GetMusic(), nullptr) << "gone after 2 s, phase " << fadePhase;
        EXPECT_FALSE(Playing(first)) << fadePhase;
        EXPECT_EQ(stage.Phase(), fadePhase) << "the fade phase stays";
        stage.SetPhase(4);
        stage.UpdateMusicPhase(0.1f);
        EXPECT_EQ(Track(stage), L"mu2") << "after the fade the new phase starts its track";
        first = stage.GetMusic();
    }
}

// ---------------------------------------------------------------------------
// The settings file at start-up

class StartUpLoader : public SceneFirst {
public:
    using SceneFirst::LoadSettings;
};

// Runs the start-up's settings step in a folder of its own.
class SettingsAtStartUp : public ::testing::Test {
protected:
    void SetUp() override {
        home = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
    }
    void TearDown() override { std::filesystem::current_path(home); }

    std::string DefaultFile() const {
        ParamManager2* defaults = new ParamManager2();
        defaults->AddRef();
        EXPECT_EQ(defaults->Save("defaults"), 0);
        defaults->Release();
        return ReadAll(dir.File("defaults"));
    }

    FreshEnvironment env;
    TempDir dir;
    std::filesystem::path home;
};

TEST_F(SettingsAtStartUp, NoFileWritesACompleteDefaultFile) {
    const std::string defaults = DefaultFile();
    ASSERT_FALSE(defaults.empty());
    {
        StartUpLoader loader;
        ASSERT_EQ(loader.LoadSettings(), 0);
        EXPECT_EQ(env->paramManager, loader.GetSettings());
        env->paramManager = nullptr;
    }
    EXPECT_EQ(ReadAll(dir.File("settings")), defaults);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "settings.bad"));
    ParamManager2* check = new ParamManager2();
    check->AddRef();
    EXPECT_EQ(check->Load("settings"), 0) << "the new file loads";
    check->Release();
}

TEST_F(SettingsAtStartUp, ADamagedFileIsKeptAsBadAndDefaultsAreWritten) {
    const std::string defaults = DefaultFile();
    // A whole file never scrambled would read as zeros everywhere.
    std::vector<std::string> lines;
    ParamManager2::ReadLines(lines, "defaults", ParamManager2::kScrambleKey);
    WriteAll("plain", ParamManager2::EncodeLines(lines, 0));
    const std::string plain = ReadAll(dir.File("plain"));
    // Each damaged file is kept, none in place of one kept before.
    const std::pair<std::string, const char*> cases[] = {
        {"not a settings file", "settings.bad"},
        {defaults.substr(0, defaults.size() / 2), "settings.bad.1"},
        {plain, "settings.bad.2"},
    };
    for (const auto& [damaged, kept] : cases) {
        WriteAll(dir.File("settings"), damaged);
        {
            StartUpLoader loader;
            ASSERT_EQ(loader.LoadSettings(), 0);
            env->paramManager = nullptr;
        }
        EXPECT_EQ(ReadAll(dir.File("settings")), defaults);
    }
    for (const auto& [damaged, kept] : cases) EXPECT_EQ(ReadAll(dir.File(kept)), damaged) << "kept byte for byte";

    // A FIFO in the file's place is set aside without waiting for a writer.
    std::filesystem::remove(dir.path() / "settings");
    ASSERT_EQ(::mkfifo("settings", 0600), 0);
    {
        StartUpLoader loader;
        ASSERT_EQ(loader.LoadSettings(), 0);
        env->paramManager = nullptr;
    }
    EXPECT_TRUE(std::filesystem::is_fifo(dir.path() / "settings.bad.3"));
    EXPECT_EQ(ReadAll(dir.File("settings")), defaults);

    // A readable file is used as it is and nothing is set aside.
    for (const char* kept : {"settings.bad", "settings.bad.1", "settings.bad.2", "settings.bad.3"})
        std::filesystem::remove(dir.path() / kept);
    env->musicVolume = 0.25f;
    ParamManager2* saved = new ParamManager2();
    saved->AddRef();
    saved->Capture();
    ASSERT_EQ(saved->Save("settings"), 0);
    saved->Release();
    const std::string good = ReadAll(dir.File("settings"));
    env->musicVolume = 1.0f;
    StartUpLoader loader;
    ASSERT_EQ(loader.LoadSettings(), 0);
    env->paramManager = nullptr;
    EXPECT_EQ(ReadAll(dir.File("settings")), good);
    EXPECT_FLOAT_EQ(env->musicVolume, 0.25f) << "and its values applied";
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "settings.bad"));
}

// What a game killed in the middle of a save leaves goes at the next start;
// the save in progress of a game still running stays: it holds its temporary
// locked, in whatever process namespace it runs (its process id tells
// nothing here). The fixed name of older versions goes once it is old.
TEST_F(SettingsAtStartUp, TemporariesOfEndedGamesGoAndARunningGamesStays) {
    const std::string stale[] = {"settings.tmp", "settings.tmp." + std::to_string(::getppid())};
    const std::string running = "settings.tmp.999999999";
    const std::string defaults = DefaultFile();
    for (const std::string& name : stale) WriteAll(dir.File(name), defaults);
    const struct timespec old[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, "settings.tmp", old, 0), 0);
    WriteAll(dir.File(running), defaults);
    const int holder = ::open(running.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    StartUpLoader loader;
    ASSERT_EQ(loader.LoadSettings(), 0);
    env->paramManager = nullptr;
    for (const std::string& name : stale) EXPECT_FALSE(std::filesystem::exists(dir.path() / name)) << name;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / running));
    ::close(holder);
}

// A link to a file elsewhere is read and written through, and stays a link
// (a damaged file there is kept aside beside it). A link that leads nowhere
// is left as it is: the game starts from the defaults and saves nothing (its
// settings record is not published).
TEST_F(SettingsAtStartUp, ALinkIsWrittenThroughAndOneToNothingIsLeftAlone) {
    const std::string defaults = DefaultFile();
    std::filesystem::create_directory(dir.path() / "elsewhere");
    WriteAll(dir.File("elsewhere/settings"), "damaged");
    const struct {
        const char* target;
        bool leads;
    } cases[] = {{"elsewhere/settings", true}, {"elsewhere/missing", false}, {"settings", false}};
    for (const auto& c : cases) {
        std::filesystem::remove("settings");
        ASSERT_EQ(::symlink(c.target, "settings"), 0);
        {
            StartUpLoader loader;
            ASSERT_EQ(loader.LoadSettings(), 0) << c.target;
            EXPECT_EQ(env->paramManager != nullptr, c.leads) << c.target;
            env->paramManager = nullptr;
        }
        EXPECT_TRUE(std::filesystem::is_symlink("settings")) << c.target;
        EXPECT_EQ(std::filesystem::read_symlink("settings"), c.target);
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            EXPECT_EQ(entry.path().filename().string().find(".bad"), std::string::npos) << entry.path();
    }
    EXPECT_EQ(ReadAll(dir.File("elsewhere/settings")), defaults) << "written through the link";
    EXPECT_EQ(ReadAll(dir.File("elsewhere/settings.bad")), "damaged");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "elsewhere/missing"));
}

// A link to what is not a regular file (a link to /dev/null keeps a program
// from saving): the game plays from the defaults and saves nothing, and
// nothing is written, set aside or made beside what the link leads to.
TEST_F(SettingsAtStartUp, ALinkToWhatIsNoRegularFileIsLeftAlone) {
    namespace fs = std::filesystem;
    fs::create_directory("elsewhere");
    ASSERT_EQ(::mkfifo("elsewhere/fifo", 0600), 0);
    fs::create_directory("elsewhere/folder");
    // A device of the test's own, like /dev/null: only root may make one.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::mknod("elsewhere/null", S_IFCHR | 0666, ::makedev(1, 3)), 0);
    }
    const auto names = [] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator("elsewhere")) found.push_back(entry.path().filename());
        std::sort(found.begin(), found.end());
        return found;
    };
    const std::vector<std::string> before = names();
    for (const std::string& target : before) {
        fs::remove("settings");
        ASSERT_EQ(::symlink(("elsewhere/" + target).c_str(), "settings"), 0);
        {
            StartUpLoader loader;
            ASSERT_EQ(loader.LoadSettings(), 0) << target;
            EXPECT_EQ(env->paramManager, nullptr) << target << ": nothing to save to";
            env->SaveSettings();
        }
        EXPECT_EQ(fs::read_symlink("settings"), "elsewhere/" + target);
        EXPECT_EQ(names(), before) << target;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            EXPECT_EQ(entry.path().filename().string().rfind("settings", 0) == 0,
                      entry.path().filename() == "settings")
                << entry.path();
    }
    EXPECT_TRUE(fs::is_fifo("elsewhere/fifo"));
    EXPECT_TRUE(fs::is_empty("elsewhere/folder"));
    if (!root) GTEST_SKIP() << "not root: the link to a device of the test's own was not tried";
    struct stat device;
    ASSERT_EQ(::lstat("elsewhere/null", &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode));
    EXPECT_EQ(device.st_rdev, ::makedev(1, 3));
}

// A first start is never stopped by the settings' lock: one that cannot be
// made or taken is gone without, and the defaults are written.
TEST_F(SettingsAtStartUp, ALockThatCannotBeHadNeverStopsTheFirstStart) {
    const std::string defaults = DefaultFile();
    for (bool folder : {true, false}) {
        std::filesystem::remove_all("settings.lock");
        std::filesystem::remove("settings");
        int holder = -1;
        if (folder) {
            std::filesystem::create_directory("settings.lock");
        } else {
            // Another program holds it (its own open file).
            holder = ::open("settings.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
        }
        {
            StartUpLoader loader;
            ASSERT_EQ(loader.LoadSettings(), 0) << folder;
            EXPECT_EQ(env->paramManager, loader.GetSettings()) << folder;
            EXPECT_NE(loader.GetSettings()->lockWhy, "") << folder;
            env->paramManager = nullptr;
        }
        EXPECT_EQ(ReadAll(dir.File("settings")), defaults) << folder;
        if (holder >= 0) ::close(holder);
    }
}

// Two games started in one folder, on a damaged file: both start, every
// save of each is whole when read back, whichever game wrote last, and no
// unlock or ranking entry either game saved is lost.
TEST_F(SettingsAtStartUp, TwoGamesInOneFolderBothStartAndEverySaveIsWhole) {
    const std::string damaged = "damaged";
    WriteAll(dir.File("settings"), damaged);
    int barrier[2];
    ASSERT_EQ(::pipe(barrier), 0);
    constexpr int kSaves = 12;
    const float volumes[] = {0.25f, 0.75f};
    pid_t games[2];
    for (int g = 0; g < 2; ++g) {
        games[g] = ::fork();
        ASSERT_GE(games[g], 0);
        if (games[g] != 0) continue;
        // A game: no test assertions here, the exit code says what failed.
        ::close(barrier[1]);
        char go;
        if (::read(barrier[0], &go, 1) != 0) ::_exit(9);
        StartUpLoader loader;
        if (loader.LoadSettings() != 0) ::_exit(10);
        ParamManager2* settings = loader.GetSettings();
        settings->lockWait = std::chrono::minutes(1);  // however slow the disk, each waits for the other
        for (int i = 0; i < kSaves; ++i) {
            env->musicVolume = volumes[g];
            env->activeStage[g] = 1 + i / 2;
            // A new best in the game's own table (what a load brought stays below).
            env->rankingScore[1][2][1 + g][0] = 1000 * (g + 1) + i;
            if (settings->Save("settings") != 0) ::_exit(11);
            env->musicVolume = 0.5f;
            if (settings->Load("settings") != 0) ::_exit(12);
            if (env->musicVolume != volumes[0] && env->musicVolume != volumes[1] && env->musicVolume != 1.0f)
                ::_exit(13);
        }
        env->paramManager = nullptr;
        ::_exit(0);
    }
    ::close(barrier[0]);
    ::close(barrier[1]);  // both games start at once
    for (pid_t game : games) {
        int status = -1;
        ASSERT_EQ(::waitpid(game, &status, 0), game);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    ParamManager2* last = new ParamManager2();
    last->AddRef();
    EXPECT_EQ(last->Load("settings"), 0);
    EXPECT_TRUE(env->musicVolume == volumes[0] || env->musicVolume == volumes[1]) << env->musicVolume;
    last->Release();
    for (int g = 0; g < 2; ++g) {
        EXPECT_EQ(env->activeStage[g], 1 + (kSaves - 1) / 2);
        for (int i = 0; i < kSaves; ++i)
            EXPECT_EQ(env->rankingScore[1][2][1 + g][i], 1000 * (g + 1) + kSaves - 1 - i) << g << " " << i;
    }
    EXPECT_EQ(ReadAll(dir.File("settings.bad")), damaged);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// ---------------------------------------------------------------------------
// The game manager's end of a run

// A scene that only records how it was started.
class StartedScene : public Quorvex::SceneBase {
public:
    explicit StartedScene(const char* name) { m_name = name; }
    int Initialize(Quorvex::SceneBase*, Quorvex::WindowRecord*, IDirect3D9*, IDirect3DDevice9*,
                   const D3DPRESENT_PARAMETERS*, Quorvex::InputManager*, Quorvex::ParamManager*,
                   Quorvex::FontManager*, Quorvex::FpsManager*, Quorvex::ObjectManager*, Quorvex::IAreaManager*,
                   Quorvex::ShaderManager*, Quorvex::ResourceManager*, Quorvex::SoundManager*, void* param) override {
        if (param) mode = static_cast<GameManager::StartParam*>(param)->value;
        return 0;
    }
    int OnInitialize(void*) override { return 0; }
    void OnUpdate(float) override {}
    void OnRender() override {}
    int mode = -1;
};

// A manager whose front-end scenes record their starts.
class RecordingGameManager : public GameManager {
public:
    using GameManager::GameManager;
    int titlesMade = 0;

protected:
    Quorvex::SceneBase* CreateTitleScene() override {
        ++titlesMade;
        return new StartedScene("title");
    }
    Quorvex::SceneBase* CreateCharacterSelectScene() override { return new StartedScene("charaselect"); }
    Quorvex::SceneBase* CreateScoreScene() override { return new StartedScene("score"); }
    Quorvex::SceneBase* CreateStageScene(int) override { return nullptr; }
};

struct RunEnd {
    FreshEnvironment env;
    StartedScene* container = new StartedScene("first");
    RecordingGameManager* manager = nullptr;

    RunEnd() {
        container->AddRef();
        manager = new RecordingGameManager(nullptr, container);
        manager->AddRef();
        manager->Initialize(0);
    }
    ~RunEnd() {
        manager->Release();
        container->Release();
    }
    void Add(const char* name) { container->AddScene(new StartedScene(name)); }
    StartedScene* Find(const char* name) const {
        return dynamic_cast<StartedScene*>(GameManager::FindScene(container, name));
    }
    int Count(const char* name) const {
        int n = 0;
        for (Quorvex::SceneBase* child : container->GetChildren()) n += child->GetName() == name;
        return n;
    }
};

TEST(RunEnd, TheRankingOpensForANameOnlyWhenTheRunBeatsARank) {
    struct Case {
        const char* what;
        int64_t stageScore;
        int64_t ranked;  // every stored rank
        int mode;
    };
    const Case cases[] = {
        {"nothing scored, empty ranking", 0, 0, 1},
        {"below every rank", 50, 100, 1},
        {"equal to the last rank", 100, 100, 1},
        {"above the last rank", 101, 100, 2},
    };
    for (const Case& c : cases) {
        RunEnd run;
        Environment2& env = *run.env;
        for (auto& level : env.rankingScore[env.fighter][env.difficulty])
            for (auto& score : level) score = c.ranked;
        run.manager->stageScore = c.stageScore;
        run.Add("action");
        run.manager->RequestEndAction();
        run.manager->RunPendingRequests();
        EXPECT_EQ(run.Count("action"), 0) << c.what;
        ASSERT_NE(run.Find("score"), nullptr) << c.what;
        EXPECT_EQ(run.Find("score")->mode, c.mode) << c.what;
        EXPECT_EQ(run.manager->stageScore, 0) << c.what << ": committed";
    }
}

TEST(RunEnd, ANewGameClearsTheRunAndOpensTheCharacterSelect) {
    RunEnd run;
    Environment2& env = *run.env;
    run.Add("title");
    run.manager->stageScore = 700;
    run.manager->totalScore = 9000;
    env.runScore[1][2][3] = 55;
    env.continueCount = 4;
    run.manager->RequestNewGame();
    run.manager->RunPendingRequests();
    EXPECT_EQ(run.Count("title"), 0);
    EXPECT_NE(run.Find("charaselect"), nullptr);
    EXPECT_EQ(run.manager->stageScore, 0);
    EXPECT_EQ(run.manager->totalScore, 0);
    EXPECT_EQ(env.continueCount, 0);
    for (const auto& fighter : env.runScore)
        for (const auto& difficulty : fighter)
            for (auto score : difficulty) EXPECT_EQ(score, 0);
}

TEST(RunEnd, FinishToTitleMakesATitleOnlyWhenNoneIsLeft) {
    for (bool titleLeft : {false, true}) {
        RunEnd run;
        if (titleLeft) run.Add("title");
        run.Add("score");
        run.manager->totalScore = 1234;
        run.env->continueCount = 2;
        run.manager->RequestFinishToTitle();
        run.manager->RunPendingRequests();
        EXPECT_EQ(run.manager->titlesMade, titleLeft ? 0 : 1) << titleLeft;
        EXPECT_EQ(run.Count("title"), 1) << titleLeft;
        EXPECT_EQ(run.manager->totalScore, 0);
        EXPECT_EQ(run.env->continueCount, 0);
    }
}

}  // namespace
