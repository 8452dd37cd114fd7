// Linked into every test binary: the headless defaults each test process needs,
// set before main so a binary run by hand behaves as it does under CTest.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <dlfcn.h>

#include "support/FreshGameFolder.h"

#ifndef ORV_SOURCE_DIR
#error "ORV_SOURCE_DIR must name the source folder"
#endif

namespace {
namespace fs = std::filesystem;

struct HeadlessDefaults {
    HeadlessDefaults() {
        // Values already in the environment win, so a developer can run under X.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 0);
        setenv("LP_NUM_THREADS", "2", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        setenv("ORV_SOURCE_DIR", ORV_SOURCE_DIR, 0);
        // Mesa's software driver keeps a few one-time allocations that it
        // frees never; once the driver is unloaded with the window, the leak
        // checker sees them with no module to name or suppress. Kept loaded,
        // they stay reachable. (No such driver: nothing happens.)
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
    }
} const headlessDefaults;

// Each test process started in the build's shared test folder moves into a
// game folder of its own beside it (so "../game" still names the game), with
// the data folders linked and Param.txt copied. The settings and MsgLog.txt
// one test writes then never meet another's, and CTest runs them side by side.
// A process started by a test (a death test's child) finds ORV_TEST_FOLDER set
// and stays where it is.
class OwnTestFolder {
public:
    OwnTestFolder() {
        if (std::getenv("ORV_TEST_FOLDER")) return;
        std::error_code error;
        const fs::path home = fs::current_path(error);
        if (error || home.filename() != "test-game" || !fs::exists(home / "Param.txt", error)) return;
        // Folders of runs that were killed or aborted go first.
        test_support::RemoveDeadFolders(home.parent_path(), "test-game.");
        dir_ = test_support::MakeGameFolder(home, (home.parent_path() / "test-game.XXXXXX").string());
        if (dir_.empty()) return;
        test_support::HoldFolder(dir_);
        fs::current_path(dir_, error);
        setenv("ORV_TEST_FOLDER", dir_.c_str(), 1);
    }
    ~OwnTestFolder() {
        if (dir_.empty()) return;
        // A folder kept to be looked at loses its holder file, so no later
        // run's sweep takes it.
        std::error_code error;
        if (std::getenv("ORV_TEST_KEEP")) {
            fs::remove(dir_ / test_support::kHolderFile, error);
            return;
        }
        // Left as the working folder: anything written after this fails
        // quietly instead of landing in the build folder.
        fs::remove_all(dir_, error);
    }

private:
    fs::path dir_;
} ownTestFolder;
}  // namespace
