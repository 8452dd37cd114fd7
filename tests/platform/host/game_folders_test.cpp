// Which folder a run reads from and where the player's files go, for a build,
// for folders a player or a test set up, and for an installed game.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host/game_folders.h"

namespace {

namespace fs = std::filesystem;

class GameFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/orv-folders-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        root_ = pattern;
        // A build: the programs beside Param.txt and the data.
        Make("build/game/data2/");
        Make("build/game/Param.txt");
        // An installed game: its program and its data apart.
        Make("prefix/libexec/orvalis/");
        installedData_ = fs::weakly_canonical(Path("prefix/libexec/orvalis") / orv::kInstalledDataFromProgram);
        fs::create_directories(installedData_ / "data2");
        std::ofstream(installedData_ / "Param.txt") << "\n";
        Make("home/");
        Make("elsewhere/");
    }
    void TearDown() override { fs::remove_all(root_); }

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

    std::string root_;
    fs::path installedData_;
};

TEST_F(GameFoldersTest, ABuildRunsInAWorkingFolderSetUpAsAGameFolderElseBesideItsPrograms) {
    struct Case {
        const char* what;
        const char* workingFolderHolds;  // made under "work/"; null: nothing
        bool staysInWorkingFolder;
    };
    const Case cases[] = {
        {"a folder with nothing of the game's", nullptr, false},
        {"the source tree, whose data/ holds only the game's own files", "data/", false},
        {"a test's folder without data/", "Param.txt", true},
        {"a test's folder without Param.txt", "data2/", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Path("work"));
        Make("work/");
        if (c.workingFolderHolds) Make(std::string("work/") + c.workingFolderHolds);
        const orv::GameFolders found =
            orv::FindGameFolders(At("build/game"), At("work"), nullptr, At("home").c_str());
        const std::string expected = c.staysInWorkingFolder ? At("work") : At("build/game");
        EXPECT_EQ(expected, found.game);
        EXPECT_EQ(expected, found.player) << "a build keeps the player's files beside the game";
        EXPECT_FALSE(found.installed);
    }
    EXPECT_FALSE(fs::exists(Path("home/.local"))) << "a build makes nothing in the home folder";
}

TEST_F(GameFoldersTest, AnInstalledGameKeepsEachPlayersFilesInTheirDataFolder) {
    struct Case {
        const char* what;
        const char* xdgDataHome;  // relative to the test's root when not absolute; null: unset
        bool xdgIsAbsolute;
        const char* player;
    };
    const Case cases[] = {
        {"XDG_DATA_HOME set", "xdg/data", true, "xdg/data/orvalis"},
        {"XDG_DATA_HOME with a trailing slash", "xdg/data/", true, "xdg/data/orvalis"},
        {"XDG_DATA_HOME unset", nullptr, false, "home/.local/share/orvalis"},
        {"XDG_DATA_HOME relative, which is ignored", "xdg/data", false, "home/.local/share/orvalis"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Path("xdg"));
        fs::remove_all(Path("home/.local"));
        const std::string xdg = c.xdgDataHome ? (c.xdgIsAbsolute ? At(c.xdgDataHome) : c.xdgDataHome) : "";
        // The working folder is a game folder too: an installed game does not care.
        Make("elsewhere/Param.txt");
        const orv::GameFolders found = orv::FindGameFolders(
            At("prefix/libexec/orvalis"), At("elsewhere"), c.xdgDataHome ? xdg.c_str() : nullptr, At("home").c_str());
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

TEST_F(GameFoldersTest, APlayersFolderThatCannotBeMadeIsToldWithItsReason) {
    Make("xdg");  // a file where the folder above the player's should be
    const orv::GameFolders found =
        orv::FindGameFolders(At("prefix/libexec/orvalis"), At("elsewhere"), At("xdg").c_str(), At("home").c_str());
    EXPECT_TRUE(found.installed);
    EXPECT_EQ(installedData_.string(), found.game) << "the game still plays";
    EXPECT_EQ("", found.player);
    EXPECT_NE(std::string::npos, found.failure.find(At("xdg/orvalis") + ": cannot be made or written: "))
        << found.failure;
    EXPECT_NE(std::string::npos, found.failure.find("Not a directory")) << found.failure;
}

TEST_F(GameFoldersTest, AProgramFoundInNoGameFolderStaysWhereItWasStarted) {
    Make("loose/");
    const orv::GameFolders found = orv::FindGameFolders(At("loose"), At("elsewhere"), nullptr, At("home").c_str());
    EXPECT_EQ("", found.game);
    EXPECT_EQ(At("elsewhere"), found.player);
    EXPECT_FALSE(found.installed);
}

TEST_F(GameFoldersTest, BeforeTheFoldersAreSettledEveryPathIsTheWorkingFolders) {
    for (const char* path : {"settings", "shots/frame.png", "/tmp/frame.png"}) EXPECT_EQ(path, orv::PlayerPath(path));
    EXPECT_EQ("Param.txt", orv::PlayersCopy("Param.txt"));
}

}  // namespace
