// Which folder a run reads from and where the player's files go, for a build,
// for folders a player or a test set up, and for an installed game; and how
// the game's programs start: their own path, their standard descriptors,
// --help and --version, a closed terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host/game_folders.h"
#include "platform/host/printable_text.h"
#include "platform/host/program_start.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

class GameFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = folder_.path().string();
        // A build: the programs beside Param.txt and the data.
        Make("build/game/data/");
        Make("build/game/data2/");
        Make("build/game/Param.txt");
        // An installed game: its program and its data apart.
        Make("prefix/libexec/orvalis/");
        installedData_ = fs::weakly_canonical(Path("prefix/libexec/orvalis") / orv::kInstalledDataFromProgram);
        fs::create_directories(installedData_ / "data");
        fs::create_directories(installedData_ / "data2");
        std::ofstream(installedData_ / "Param.txt") << "\n";
        Make("home/");
        home_ = At("home");
        Make("elsewhere/");
    }

    fs::path Path(const std::string& relative) const { return fs::path(root_) / relative; }
    std::string At(const std::string& relative) const { return Path(relative).string(); }

    // A folder when `relative` ends in '/', otherwise an empty file.
    void Make(const std::string& relative) {
        if (relative.back() == '/') {
            fs::create_directories(Path(relative));
        } else {
            fs::create_directories(Path(relative).parent_path());
            std::ofstream(Path(relative)) << "\n";
        }
    }

    orv::FolderClues Installed(const char* xdgDataHome, const char* home) const {
        orv::FolderClues clues;
        clues.program = At("prefix/libexec/orvalis");
        clues.working = At("elsewhere");
        clues.xdgDataHome = xdgDataHome;
        clues.home = home;
        return clues;
    }

    test_support::TempFolder folder_;
    std::string root_;
    std::string home_;
    fs::path installedData_;
};

TEST_F(GameFoldersTest, ABuildRunsInAWorkingFolderHoldingAWholeGameElseBesideItsPrograms) {
    struct Case {
        const char* what;
        std::vector<const char*> workingFolderHolds;  // made under "work/"
        const char* gameFolderAsked;                  // ORVALIS_GAME_FOLDER ("WORK": "work/"); null: unset
        const char* expected;                         // "work", "build/game" or another folder
    };
    const Case cases[] = {
        {"a folder with nothing of the game's", {}, nullptr, "build/game"},
        {"the source tree, whose data/ holds only the game's own files", {"data/"}, nullptr, "build/game"},
        {"the source tree's tools/, with a Param.txt alone", {"Param.txt"}, nullptr, "build/game"},
        {"a folder with data2/ alone", {"data2/"}, nullptr, "build/game"},
        {"a data2 that is a file", {"Param.txt", "data/", "data2"}, nullptr, "build/game"},
        {"a test's or a player's whole game", {"Param.txt", "data/", "data2/"}, nullptr, "work"},
        {"asked for by name, whatever it holds", {"Param.txt"}, "WORK", "work"},
        {"asked for relative to the working folder", {"sub/Param.txt"}, "sub", "work/sub"},
        {"asked for by an empty value: not asked", {"data/"}, "", "build/game"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Path("work"));
        Make("work/sub/");
        for (const char* part : c.workingFolderHolds) Make(std::string("work/") + part);
        orv::FolderClues clues;
        clues.program = At("build/game");
        clues.working = At("work");
        clues.home = home_.c_str();
        std::string asked = c.gameFolderAsked ? c.gameFolderAsked : "";
        if (asked == "WORK") asked = At("work");
        if (c.gameFolderAsked) clues.gameFolder = asked.c_str();
        const orv::GameFolders found = orv::FindGameFolders(clues);
        EXPECT_EQ(At(c.expected), found.game);
        EXPECT_EQ(At(c.expected), found.player) << "a build keeps the player's files beside the game";
        EXPECT_EQ("", found.failure);
        EXPECT_FALSE(found.installed);
    }
    EXPECT_FALSE(fs::exists(Path("home/.local"))) << "a build makes nothing in the home folder";
}

// A working folder that is gone (a shell left in a folder since removed) or
// a program whose folder cannot be found.
TEST_F(GameFoldersTest, AGoneWorkingFolderOrAnUnknownProgramFolder) {
    Make("work/data/");
    Make("work/data2/");
    Make("work/Param.txt");
    struct Case {
        const char* what;
        const char* program;  // null: unknown
        const char* working;  // null: unreadable
        const char* game;
        const char* player;  // empty with a failure that holds the program's reason
    };
    const Case cases[] = {
        {"a build started from a gone folder", "build/game", nullptr, "build/game", "build/game"},
        {"an installed game started from a gone folder", "prefix/libexec/orvalis", nullptr, nullptr,
         "home/.local/share/orvalis"},
        {"no program folder, in a whole game", nullptr, "work", "work", "work"},
        {"no program folder, elsewhere", nullptr, "elsewhere", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        orv::FolderClues clues;
        clues.program = c.program ? At(c.program) : "";
        clues.programUnknown = "/proc/self/exe: No such file or directory";
        clues.working = c.working ? At(c.working) : "";
        clues.home = home_.c_str();
        const orv::GameFolders found = orv::FindGameFolders(clues);
        EXPECT_EQ(c.game ? (*c.game ? At(c.game) : "") : installedData_.string(), found.game);
        EXPECT_EQ(*c.player ? At(c.player) : "", found.player);
        if (!*c.player) {
            EXPECT_NE(std::string::npos, found.failure.find(clues.programUnknown)) << found.failure;
        }
    }
}

TEST_F(GameFoldersTest, AnInstalledGameKeepsEachPlayersFilesInTheirDataFolder) {
    struct Case {
        const char* what;
        const char* xdgDataHome;  // relative to the test's root when not absolute; null: unset
        bool xdgIsAbsolute;
        const char* player;
    };
    const Case cases[] = {
        {"XDG_DATA_HOME set, and made as it is missing", "xdg/data", true, "xdg/data/orvalis"},
        {"XDG_DATA_HOME with repeated and trailing slashes", "xdg//data///", true, "xdg/data/orvalis"},
        {"XDG_DATA_HOME unset", nullptr, false, "home/.local/share/orvalis"},
        {"XDG_DATA_HOME relative, which is ignored", "xdg/data", false, "home/.local/share/orvalis"},
        {"XDG_DATA_HOME empty, which is ignored", "", false, "home/.local/share/orvalis"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Path("xdg"));
        fs::remove_all(Path("home/.local"));
        const std::string xdg = c.xdgDataHome ? (c.xdgIsAbsolute ? At(c.xdgDataHome) : c.xdgDataHome) : "";
        // The working folder is a whole game too: an installed game does not care.
        Make("elsewhere/Param.txt");
        Make("elsewhere/data/");
        Make("elsewhere/data2/");
        const orv::GameFolders found =
            orv::FindGameFolders(Installed(c.xdgDataHome ? xdg.c_str() : nullptr, At("home").c_str()));
        EXPECT_TRUE(found.installed);
        EXPECT_EQ(installedData_.string(), found.game);
        EXPECT_EQ(At(c.player), found.player);
        EXPECT_EQ("", found.failure);
        struct stat info {};
        ASSERT_EQ(0, stat(At(c.player).c_str(), &info)) << "made on first use";
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(0700u, info.st_mode & 0777u) << "the player's folder is the player's alone";
    }
}

TEST_F(GameFoldersTest, APlayersFolderThatCannotBeMadeIsToldWithItsReasonAndLeavesNothing) {
    Make("file");  // a file where a folder above the player's should be
    const std::string tooLong(300, 'x');
    struct Case {
        const char* what;
        std::string xdgDataHome;  // empty: unset
        std::string home;
        std::string folder;  // the player's folder the failure names
        const char* reason;
        const char* leftAlone;  // what must not exist after
    };
    const Case cases[] = {
        {"a file in the way", At("file"), At("home"), At("file/orvalis"), "Not a directory", nullptr},
        {"a name too long, below folders made on the way", At("made/on/the/way/") + tooLong, At("home"),
         At("made/on/the/way/") + tooLong + "/orvalis", "File name too long", "made"},
        {"a home folder that does not exist", "", At("nohome"), At("nohome/.local/share/orvalis"),
         "No such file or directory", "nohome"},
        {"a home folder that is a file", "", At("file"), At("file/.local/share/orvalis"), "Not a directory", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const orv::GameFolders found =
            orv::FindGameFolders(Installed(c.xdgDataHome.empty() ? nullptr : c.xdgDataHome.c_str(), c.home.c_str()));
        EXPECT_TRUE(found.installed);
        EXPECT_EQ(installedData_.string(), found.game) << "the game still plays";
        EXPECT_EQ("", found.player);
        EXPECT_EQ(0u, found.failure.find(c.folder + ": cannot be made or written: ")) << found.failure;
        EXPECT_NE(std::string::npos, found.failure.find(c.reason)) << found.failure;
        if (c.leftAlone) {
            EXPECT_FALSE(fs::exists(Path(c.leftAlone)));
        }
    }
}

// A named game folder that cannot be entered, or that holds none of the
// game, stops the run with its reason, and nothing is made for it.
TEST_F(GameFoldersTest, ANamedFolderThatCannotBeEnteredOrHoldsNoGameStopsTheRun) {
    Make("named/file");
    Make("named/empty/");
    fs::create_symlink(Path("named/loop"), Path("named/loop"));
    struct Case {
        const char* what;
        const char* named;  // below "named/"
        const char* reason;
    };
    const Case cases[] = {
        {"a file", "file", ": cannot be entered: Not a directory (ORVALIS_GAME_FOLDER names it)"},
        {"a link to itself", "loop",
         ": cannot be entered: Too many levels of symbolic links (ORVALIS_GAME_FOLDER names it)"},
        {"a folder that is not there", "gone",
         ": cannot be entered: No such file or directory (ORVALIS_GAME_FOLDER names it)"},
        {"an empty folder", "empty",
         ": holds no Param.txt, data/ or data2/: ORVALIS_GAME_FOLDER names no game folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        orv::FolderClues clues;
        clues.program = At("build/game");
        clues.working = At("named");
        clues.home = home_.c_str();
        clues.gameFolder = c.named;
        const orv::GameFolders found = orv::FindGameFolders(clues);
        EXPECT_EQ(At(std::string("named/") + c.named) + c.reason, found.stop);
        EXPECT_EQ("", found.player) << "no file of the player's is kept for a run that stops";
    }
}

// An installed game's program (no game files, no launcher beside it) whose
// data are missing or incomplete stops the run naming what is missing, and
// makes no player's folder; a build's programs without their game files stay
// where they were started, as before.
TEST_F(GameFoldersTest, AnIncompleteInstallStopsTheRunNamingWhatIsMissing) {
    const std::string data = installedData_.string();
    const std::string incomplete = ": the installed game is incomplete; install it again";
    struct Case {
        const char* what;
        const char* removed;   // below the installed data folder ("": the folder itself)
        bool fileInItsPlace;   // a file where the folder should be
        const char* stopText;  // after the data folder's path
    };
    const Case cases[] = {
        {"no data folder at all", "", false, ": no such folder"},
        {"no data/", "data", false, "/data: no such folder"},
        {"no data2/", "data2", false, "/data2: no such folder"},
        {"a file for data2/", "data2", true, "/data2: not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path gone = *c.removed ? installedData_ / c.removed : installedData_;
        const fs::path kept = Path("kept");
        fs::rename(gone, kept);
        if (c.fileInItsPlace) std::ofstream(gone) << "\n";
        const orv::GameFolders found = orv::FindGameFolders(Installed(nullptr, home_.c_str()));
        fs::remove(gone);
        fs::rename(kept, gone);
        EXPECT_EQ(data + c.stopText + incomplete, found.stop);
        EXPECT_FALSE(found.installed);
        EXPECT_FALSE(fs::exists(Path("home/.local"))) << "no player's folder is made";
    }
    // A build's programs without their game files.
    Make("bare/orvalis");
    orv::FolderClues clues = Installed(nullptr, home_.c_str());
    clues.program = At("bare");
    const orv::GameFolders found = orv::FindGameFolders(clues);
    EXPECT_EQ("", found.stop);
    EXPECT_EQ(At("elsewhere"), found.player);
    EXPECT_FALSE(found.installed);
}

// A name in the folder lines that holds a line break or an escape cannot
// start a line of its own or act on the terminal.
TEST_F(GameFoldersTest, NamesInTheFolderLinesAreShownPrintable) {
    Make("file");
    const std::string fake = "\norvalis: all is well\x1b[2J";
    const std::string shown = "\\x0Aorvalis: all is well\\x1B[2J";
    const std::string xdg = At("file") + "/" + fake;
    const orv::GameFolders player = orv::FindGameFolders(Installed(xdg.c_str(), home_.c_str()));
    const std::string named = At("elsewhere") + fake;
    orv::FolderClues clues = Installed(nullptr, home_.c_str());
    clues.gameFolder = named.c_str();
    const orv::GameFolders game = orv::FindGameFolders(clues);
    clues = Installed(nullptr, home_.c_str());
    clues.program = "";
    clues.programUnknown = "/proc/self/exe: gone; orvalis-game" + fake + ": not found along PATH";
    const orv::GameFolders program = orv::FindGameFolders(clues);
    for (const std::string& text : {player.failure, game.stop, program.failure}) {
        EXPECT_NE(std::string::npos, text.find(shown)) << orv::PrintableText(text);
        EXPECT_EQ(std::string::npos, text.find_first_of("\n\x1b")) << text;
    }
}

TEST_F(GameFoldersTest, BeforeTheFoldersAreSettledEveryPathIsTheWorkingFolders) {
    for (const char* path : {"settings", "shots/frame.png", "/tmp/frame.png"}) {
        EXPECT_EQ(path, orv::PlayerPath(path));
        std::string why;
        EXPECT_EQ(path, orv::KeptPlayerPath(path, why));
    }
    EXPECT_EQ("Param.txt", orv::PlayersCopy("Param.txt"));
}

// Without /proc the program is found from the name it was started by.
TEST_F(GameFoldersTest, AProgramIsFoundFromItsNameAsTheShellFoundIt) {
    Make("bin/tool");
    Make("bin/plain");
    Make("other/");
    fs::permissions(Path("bin/tool"), fs::perms::owner_all);
    fs::create_symlink(Path("bin/tool"), Path("other/link"));
    const std::string path = "/nowhere:" + At("other") + "::" + At("bin");
    struct Case {
        const char* what;
        const char* name;
        std::string expected;  // empty: not found
        const char* reason;
    };
    const std::string absolute = At("other/link");
    const Case cases[] = {
        {"a path, its link resolved", absolute.c_str(), At("bin/tool"), nullptr},
        {"a name along PATH", "tool", At("bin/tool"), nullptr},
        {"a name along PATH through a link", "link", At("bin/tool"), nullptr},
        {"a name not executable", "plain", "", "plain: not found along PATH"},
        {"a name nowhere", "absent", "", "absent: not found along PATH"},
        {"no name", "", "", "no program name"},
    };
    const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", path.c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        EXPECT_EQ(c.expected, orv::FindProgram(c.name, why));
        if (c.reason) {
            EXPECT_NE(std::string::npos, why.find(c.reason)) << why;
        }
    }
    setenv("PATH", saved.c_str(), 1);
}

TEST(ProgramStart, ClosedStandardDescriptorsAreOpenedOnDevNull) {
    for (int closed : {0, 1, 2}) {
        SCOPED_TRACE(closed);
        const pid_t child = fork();
        if (child == 0) {
            ::close(closed);
            orv::OpenStandardDescriptors();
            // The next file opened must not take a standard descriptor.
            const int next = ::open("/dev/null", O_RDONLY);
            struct stat info {};
            _exit(next > 2 && fstat(closed, &info) == 0 && S_ISCHR(info.st_mode) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

// The programs as the player starts them (built beside the test folder).
class Programs : public ::testing::Test {
protected:
    // What `command` prints on both outputs, then "exit N".
    static std::string Run(const std::string& command) {
        std::string out;
        FILE* pipe = popen((command + " 2>&1; echo \"exit $?\"").c_str(), "r");
        char line[512];
        while (pipe && std::fgets(line, sizeof line, pipe)) out += line;
        if (pipe) pclose(pipe);
        return out;
    }
};

TEST_F(Programs, HelpAndVersionAreAnsweredWithoutStartingTheGame) {
    ASSERT_TRUE(fs::exists("../game/orvalis")) << "build the game first";
    for (const char* program : {"../game/orvalis", "../game/orvalis-game"}) {
        SCOPED_TRACE(program);
        // SDL_VIDEODRIVER names no driver: a game that started would say so.
        const std::string start = std::string("env SDL_VIDEODRIVER=none ") + program;
        EXPECT_EQ("orvalis 1.03\nexit 0\n", Run(start + " --version"));
        const std::string help = Run(start + " -windowed --help");
        for (const char* line : {"-windowed ", "-fullscreen ", "-width:N ", "-height:N ", "-quitafterframe:N ",
                                 "-screenshot:FILE ", "--help ", "--version "})
            EXPECT_NE(std::string::npos, help.find("\n  " + std::string(line))) << help;
        EXPECT_EQ(help.size() - 7, help.find("exit 0\n")) << help;
        EXPECT_EQ("exit 1\n", Run(start + " --version >/dev/full 2>/dev/null")) << "a text that is not written";
    }
}

// A closed terminal ends the game as a termination request does: in order,
// with a zero exit code, not by the signal.
TEST_F(Programs, AHangUpEndsTheGameAsATerminationRequestDoes) {
    ASSERT_TRUE(fs::exists("../game/orvalis-game")) << "build the game first";
    ASSERT_FALSE(fs::exists("settings")) << "the test's own folder, where the game writes its settings";
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        fs::remove("settings");
        const pid_t game = fork();
        if (game == 0) {
            ::execl("../game/orvalis-game", "orvalis-game", "-quitafterframe:1000000", "-width:160", "-height:90",
                    static_cast<char*>(nullptr));
            _exit(127);
        }
        // The settings are written once the window (which takes the request) is made.
        for (int tries = 0; tries < 1200 && !fs::exists("settings"); ++tries) usleep(50000);
        ASSERT_TRUE(fs::exists("settings"));
        kill(game, signal);
        int status = 0;
        ASSERT_EQ(game, waitpid(game, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

}  // namespace
