// What an earlier install left in an installed game's player folder: a
// Param.txt nobody changed is told from the player's own, and the earlier
// data folders are named in one line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/earlier_install.h"
#include "support/TempFolder.h"

namespace earlier_install_test {

namespace fs = std::filesystem;

class EarlierInstall : public ::testing::Test {
protected:
    // The default Param.txt as this source tree ships it (an absolute name is
    // read where it is).
    std::string ShippedParam() const {
        const std::string text = folder_.Read(ORV_SOURCE_DIR "/tools/Param.txt");
        EXPECT_GT(text.size(), 100u) << "tools/Param.txt is read";
        return text;
    }
    // Names in the test's folder, or absolute ones.
    std::string At(const std::string& name) const { return folder_.File(name); }
    void Write(const std::string& name, const std::string& bytes) const { folder_.Write(name, bytes); }
    void Folder(const std::string& name) const { fs::create_directories(At(name)); }

    test_support::TempFolder folder_;
};

TEST_F(EarlierInstall, OnlyAnUnchangedShippedParamTxtIsTakenForAnUntouchedCopy) {
    const std::string shipped = ShippedParam();
    // An installed Param.txt unlike any shipped one: the two ways to be
    // untouched are then told apart.
    const std::string installed = "FramePerSecond_Max = 50\n";
    Write("game/Param.txt", installed);
    Write("game/other.txt", installed);
    Write("default", shipped);
    Folder("folder/");
    std::string changedDigit = shipped;
    changedDigit[changedDigit.find("1280")] = '2';
    struct Case {
        const char* what;
        std::string copy;  // its bytes; "LINK", "FOLDER", "FIFO", "NONE" for other kinds
        bool untouched;
        const char* shippedAt = "game/Param.txt";
    };
    const Case cases[] = {
        {"the shipped default", shipped, true},
        {"the shipped default, no installed one beside", shipped, true, "nowhere/Param.txt"},
        {"the shipped default with one byte changed", changedDigit, false},
        {"the shipped default without its last byte", shipped.substr(0, shipped.size() - 1), false},
        {"the shipped default and a line more", shipped + "JobThreadCnt = 2\n", false},
        {"the shipped default with CR LF line ends",
         [&] {
             std::string crlf;
             for (char c : shipped) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
             return crlf;
         }(),
         false},
        {"the installed one", installed, true},
        {"the installed one with one byte changed", "FramePerSecond_Max = 51\n", false},
        // The skeleton's empty placeholder was never installed: an empty file is the player's.
        {"empty", "", false},
        {"a link to the shipped default", "LINK", false},
        {"a folder", "FOLDER", false},
        {"a FIFO, never waited on", "FIFO", false},
        {"nothing", "NONE", false},
        // The shipped texts are Param.txt's: another file is compared with its installed one alone.
        {"the shipped default as another shipped file", shipped, false, "game/other.txt"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string copy = At("player" + std::to_string(n++) + "/Param.txt");
        Folder(fs::path(copy).parent_path().string());
        if (c.copy == "LINK") {
            fs::create_symlink(At("default"), copy);
        } else if (c.copy == "FOLDER") {
            Folder(copy);
        } else if (c.copy == "FIFO") {
            ASSERT_EQ(0, ::mkfifo(copy.c_str(), 0600));
        } else if (c.copy != "NONE") {
            Write(copy, c.copy);
        }
        EXPECT_EQ(c.untouched, orv::IsUntouchedCopy(copy, At(c.shippedAt)));
    }
}

TEST_F(EarlierInstall, TheEarlierDataFoldersAreNamedInOneLineWithAnUntouchedParamTxtBeside) {
    // The installed game: its data's folders, and its Param.txt.
    Folder("game/data/fx/");
    Folder("game/data/model/");
    Folder("game/data2/model/");
    Write("game/Param.txt", ShippedParam());
    Folder("elsewhere/fx/");
    struct Case {
        const char* what;
        std::vector<std::string> made;  // in the player's folder: "x/" a folder, "x->y" a link, else a file
        std::vector<std::string> named;
    };
    const std::string shipped = "Param.txt=SHIPPED";
    const Case cases[] = {
        {"all an earlier install left",
         {"data/fx/", "data/model/", "data2/model/", shipped},
         {"data", "data2", "Param.txt"}},
        {"data/ alone", {"data/model/"}, {"data"}},
        {"data2/ alone", {"data2/model/"}, {"data2"}},
        {"the data beside a Param.txt the player changed",
         {"data/fx/", "data2/model/", "Param.txt"},
         {"data", "data2"}},
        {"an untouched Param.txt alone", {shipped}, {}},
        {"a data/ of the player's own", {"data/notes/", "data2/"}, {}},
        {"a data/ that is a link to game data", {"data->elsewhere"}, {}},
        {"a data2 that is a file", {"data2"}, {}},
        {"nothing", {}, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string player = At("player" + std::to_string(n++));
        Folder(player);
        for (const std::string& made : c.made) {
            if (made == shipped) {
                Write(player + "/Param.txt", ShippedParam());
            } else if (const size_t arrow = made.find("->"); arrow != std::string::npos) {
                fs::create_symlink(At(made.substr(arrow + 2)), player + "/" + made.substr(0, arrow));
            } else if (made.back() == '/') {
                Folder(player + "/" + made);
            } else {
                Write(player + "/" + made, "GameSetting::Client_Width = 960\n");
            }
        }
        const std::string line = orv::EarlierInstallLine(player, At("game"));
        if (c.named.empty()) {
            EXPECT_EQ("", line);
            continue;
        }
        std::string expected;
        for (size_t i = 0; i < c.named.size(); ++i) {
            if (i > 0) expected += i + 1 == c.named.size() ? " and " : ", ";
            expected += player + "/" + c.named[i];
        }
        if (c.named.back() == "Param.txt") expected += " (an unchanged default)";
        EXPECT_EQ("orvalis: an earlier install left " + expected +
                      " in the player's folder: the game does not read them, and they can be removed (see "
                      "Installing in the README)",
                  line);
    }
}

TEST_F(EarlierInstall, TheNamesAreShownPrintableAndNothingIsRemoved) {
    Folder("game/data/fx/");
    const std::string player = At("p\x1b]0;x\x07");
    Folder(player + "/data/fx/");
    std::vector<std::string> told;
    static std::vector<std::string>* seen;
    seen = &told;
    orv::TellEarlierInstall(player, At("game"), [](std::string_view line) { seen->emplace_back(line); });
    ASSERT_EQ(1u, told.size());
    EXPECT_EQ(std::string::npos, told[0].find_first_of("\x1b\x07")) << told[0];
    EXPECT_NE(std::string::npos, told[0].find("/p\\x1B]0;x\\x07/data ")) << told[0];
    EXPECT_TRUE(fs::is_directory(player + "/data/fx"));
}

}  // namespace earlier_install_test
