// The real program headless in a game folder of its own: stage 1 from stage
// select flies a few seconds, then the sea's texture goes missing and the
// continue is taken, which builds the stage again and reads that texture
// anew. The stage cannot be built: the player's terminal gets the file's
// line and the stage's, and the game goes back to the title rather than on
// without a stage. The title's world needs that texture too, so the game
// then stops there, non-zero, by itself.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/state/Environment2.h"
#include "game/support/DrivingRoot.h"
#include "game/support/StageSelectKeys.h"
#include "game/support/TitleStart.h"

// This file's own names, apart from those of the other files compiled with it.
namespace stage_reload_failure_test {

using namespace Quorvex;

namespace {

const char kSeaTexture[] = "data/texture/water.bmp";

struct Seen {
    bool stageRan = false;
    bool continued = false;
    int actionFramesAfter = 0;  // frames with a stage after the continue
    bool timedOut = false;      // the test had to end the run
};
Seen g_seen;

class ReloadRoot : public game_test::DrivingRoot {
    void Drive() override {
        SceneBase* action = Find("action");
        switch (m_step) {
        case 0:
            if (m_start.Step(this)) Next(1);
            break;
        case 1: {
            if (!Find("stageselect")) break;
            const std::vector<int> keys = game_test::StageSelectKeys(1);
            if (m_wait % 4 != 0 || m_key >= keys.size()) break;
            Press(keys[m_key++]);
            if (m_key == keys.size()) Next(2);
            break;
        }
        case 2: {
            if (!action || m_wait < 120) break;
            g_seen.stageRan = true;
            // Only the link of this game folder goes.
            struct stat link {};
            if (lstat(kSeaTexture, &link) != 0 || !S_ISLNK(link.st_mode)) {
                Quit();
                break;
            }
            std::remove(kSeaTexture);
            GetGameManager()->RequestContinue();
            g_seen.continued = true;
            Next(3);
            break;
        }
        case 3:
            if (action) ++g_seen.actionFramesAfter;
            if (m_wait > 600) {
                g_seen.timedOut = true;
                Quit();
            }
            break;
        }
        if (Frames() > 9000) Quit();
    }

    size_t m_key = 0;
    game_test::TitleStart m_start{&GameManager::RequestStageSelect};
};

// The test folder's game, its data a tree of links so that one file can go.
class OwnFolder {
public:
    OwnFolder() {
        char here[PATH_MAX];
        if (!getcwd(here, sizeof here)) return;
        from_ = here;
        // The test folder's data is itself a link: the tree is made from
        // where it points, so that taking a file out removes only its link.
        char data[PATH_MAX];
        if (!realpath("data", data)) return;
        char folder[] = "/tmp/orv_reload_XXXXXX";
        if (!mkdtemp(folder)) return;
        dir_ = folder;
        const std::string make = "cp " + from_ + "/Param.txt " + dir_ + "/ && cp -as " + std::string(data) + " " +
                                 dir_ + "/data && ln -s " + from_ + "/data2 " + dir_ + "/data2";
        if (std::system(make.c_str()) == 0 && chdir(dir_.c_str()) == 0) ready_ = true;
    }
    ~OwnFolder() {
        if (!from_.empty() && chdir(from_.c_str()) != 0) std::perror("chdir");
        if (!dir_.empty()) std::system(("rm -rf " + dir_).c_str());
    }
    bool Ready() const { return ready_; }

private:
    std::string from_, dir_;
    bool ready_ = false;
};

TEST(StageReloadFailure, AStageThatCannotBeBuiltAgainEndsWithItsLineAndTheTitle) {
    OwnFolder folder;
    ASSERT_TRUE(folder.Ready());
    g_seen = Seen();
    testing::internal::CaptureStderr();
    const int exitCode = game_test::RunProgram(&game_test::MakeRoot<ReloadRoot>);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(g_seen.stageRan);
    ASSERT_TRUE(g_seen.continued);
    EXPECT_FALSE(g_seen.timedOut) << "the game went on after the failed continue";
    EXPECT_EQ(g_seen.actionFramesAfter, 0);
    EXPECT_EQ(exitCode, 1) << err;
    const size_t texture = err.find("orvalis: ./data/texture/water.bmp: ");
    const size_t stage = err.find("orvalis: the stage cannot be started; back to the title");
    ASSERT_NE(texture, std::string::npos) << err;
    ASSERT_NE(stage, std::string::npos) << err;
    EXPECT_LT(texture, stage) << err;
}

}  // namespace

}  // namespace stage_reload_failure_test
