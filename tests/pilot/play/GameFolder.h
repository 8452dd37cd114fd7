// A private copy of the game folder for one run: the data folders linked, the
// start-up parameters copied, and the settings file, the log and pictures of
// its own, so runs can go side by side and never touch the player's files.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "game/state/Environment2.h"
#include "game/state/ParamManager2.h"
#include "support/FreshGameFolder.h"

namespace pilot {

class GameFolder {
public:
    // From the folder the test starts in (the build's test folder).
    GameFolder() : home_(std::filesystem::current_path()) {
        dir_ = test_support::MakeGameFolder(home_,
                                            (std::filesystem::temp_directory_path() / "orv-pilot-XXXXXX").string());
        if (dir_.empty()) return;
        std::error_code error;
        std::filesystem::current_path(dir_, error);
        ready_ = !error;
    }
    ~GameFolder() {
        std::error_code error;
        std::filesystem::current_path(home_, error);
        if (!dir_.empty() && !std::getenv("ORV_PILOT_KEEP")) std::filesystem::remove_all(dir_, error);
    }
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    bool Ready() const { return ready_; }
    const std::filesystem::path& Path() const { return dir_; }

    // A settings file written by the game's own writer from the game state
    // the edit leaves (the game reads it back when it starts).
    static void WriteSettings(const std::function<void(Environment2&)>& edit) {
        edit(*g_pEnvironment2);
        ParamManager2 settings;  // never counted: it stays on the stack
        settings.Save("settings");
    }

    // The progress stored in this folder's settings file, as the game reads it.
    static bool ReadSettings(ParamManager2& into) { return into.Load("settings") == 0; }

private:
    std::filesystem::path home_;
    std::filesystem::path dir_;
    bool ready_ = false;
};

}  // namespace pilot
