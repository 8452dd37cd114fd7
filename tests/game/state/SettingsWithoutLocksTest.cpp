// The game program itself on a folder whose file system has no working locks
// (every flock refused with ENOLCK, as on NFS without its lock service): two
// games starting on one damaged settings file, and the temporaries games
// left behind.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "game/state/ParamManager2.h"
#include "support/LocklessChild.h"
#include "support/TempFolder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr std::chrono::seconds kGameWait{120};

class SettingsWithoutLocks : public ::testing::Test {
protected:
    void SetUp() override {
        char game[PATH_MAX];
        ASSERT_NE(::realpath("../game", game), nullptr) << "build the game first";
        ASSERT_TRUE(fs::exists(fs::path(game) / "orvalis-game")) << "build the game first";
        // A game folder of its own: the programs and the data as links to
        // the built ones.
        fs::create_directory(folder_);
        for (const char* name : {"orvalis", "orvalis-game", "data", "data2"})
            fs::create_symlink(fs::path(game) / name, fs::path(folder_) / name);
        fs::copy_file(fs::path(game) / "Param.txt", fs::path(folder_) / "Param.txt");
        // The environment each game starts with, made here: the child only
        // execs.
        for (char** entry = environ; *entry; ++entry) environment_.push_back(*entry);
        for (const char* setting : {"SDL_VIDEODRIVER=offscreen", "ALSOFT_DRIVERS=null", "ASAN_OPTIONS=detect_leaks=0",
                                    "ORVALIS_GAME_FOLDER=."})
            environment_.push_back(setting);
    }

    // Starts the game for two frames in the folder, its output going to
    // `output`; what `hold` names waits for the test.
    void Start(test_support::LocklessChild& game, const std::string& output, test_support::LocklessChild::Hold hold) {
        std::vector<char*> environment;
        for (std::string& entry : environment_) environment.push_back(entry.data());
        environment.push_back(nullptr);
        const std::string outputPath = temp_.File(output);
        std::string why;
        ASSERT_TRUE(game.Start(
            [&] {
                const int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                if (out < 0 || ::chdir(folder_.c_str()) != 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) return;
                char* const arguments[] = {const_cast<char*>("./orvalis"), const_cast<char*>("-quitafterframe:2"),
                                           const_cast<char*>("-width:320"), const_cast<char*>("-height:180"),
                                           nullptr};
                ::execve("./orvalis", arguments, environment.data());
            },
            hold, why))
            << why;
    }

    // Lets the game run to its end, which must be a clean exit: the
    // "orvalis:" lines it printed.
    std::string RunToEnd(test_support::LocklessChild& game, const std::string& output) const {
        const int status = game.Finish(kGameWait);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << temp_.Read(output);
        std::istringstream in(temp_.Read(output));
        std::string lines;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("orvalis: ", 0) == 0) lines += line + "\n";
        return lines;
    }

    std::string File(const std::string& name) const { return folder_ + "/" + name; }

    test_support::TempFolder temp_;
    const std::string folder_ = temp_.File("game");
    std::vector<std::string> environment_;
};

// The second game has read the damaged file and is about to set it aside
// when the first sets it aside itself and saves a good file in its place:
// the second puts that good file back, reads and keeps it. Only the damaged
// file is set aside, under the first free name, and only the game that set
// it aside says so. Both start at once; the first waits at its first lock
// (the settings' are the first it takes) until the second is at its rename.
TEST_F(SettingsWithoutLocks, TwoGamesOnADamagedFileSetAsideOnlyTheDamagedOne) {
    using Hold = test_support::LocklessChild::Hold;
    std::ofstream(File("settings"), std::ios::binary) << "garbage";
    test_support::LocklessChild first, second;
    Start(second, "second.out", Hold::kRenames);
    Start(first, "first.out", Hold::kLocks);
    std::string from, to;
    ASSERT_TRUE(second.NextRename(from, to, kGameWait)) << temp_.Read("second.out");
    EXPECT_EQ(fs::path(from).filename(), "settings");
    EXPECT_EQ(fs::path(to).filename(), "settings.bad");

    ASSERT_TRUE(first.NextLock(kGameWait)) << temp_.Read("first.out");
    first.Release();
    const std::string firstLines = RunToEnd(first, "first.out");
    EXPECT_NE(firstLines.find("settings.bad, the game starts"), std::string::npos) << firstLines;
    EXPECT_NE(firstLines.find("No locks available"), std::string::npos) << firstLines;

    second.Release();
    const std::string secondLines = RunToEnd(second, "second.out");
    EXPECT_EQ(secondLines.find("settings.bad"), std::string::npos) << secondLines;
    EXPECT_EQ(secondLines.find("damaged"), std::string::npos) << secondLines;

    std::ifstream kept(File("settings.bad"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "garbage");
    for (const auto& entry : fs::directory_iterator(folder_)) {
        const std::string name = entry.path().filename();
        EXPECT_TRUE(name.rfind("settings.", 0) != 0 || name == "settings.bad" || name == "settings.lock") << name;
    }
    std::vector<std::string> lines;
    EXPECT_NO_THROW(ParamManager2::ReadLines(lines, File("settings").c_str(), ParamManager2::kScrambleKey));
    EXPECT_EQ(lines.size(), static_cast<size_t>(ParamManager2::kLineCount));
}

// Where no lock tells whether a temporary is in use, its process id does: the
// temporary of a game that has ended goes at the next start, that of a
// process still running stays.
TEST_F(SettingsWithoutLocks, AStartRemovesOnlyTheTemporariesOfEndedGames) {
    const pid_t ended = test_support::EndedProcessId();
    ASSERT_GT(ended, 0);
    const test_support::WaitingProcess running;
    ASSERT_GT(running.Pid(), 0);
    const std::string endedName = "settings.tmp." + std::to_string(ended);
    const std::string runningName = "settings.tmp." + std::to_string(running.Pid());
    for (const std::string& name : {endedName, runningName})
        std::ofstream(File(name), std::ios::binary) << "part of a save";

    test_support::LocklessChild game;
    Start(game, "game.out", test_support::LocklessChild::Hold::kNothing);
    RunToEnd(game, "game.out");
    EXPECT_FALSE(fs::exists(File(endedName)));
    EXPECT_TRUE(fs::exists(File(runningName)));
    EXPECT_TRUE(fs::exists(File("settings")));
}

}  // namespace
