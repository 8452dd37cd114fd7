#include "platform/host/game_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>


#ifndef ORV_INSTALLED_DATA_FROM_PROGRAM
// Where `cmake --install` puts the data, from the game program's folder.
#define ORV_INSTALLED_DATA_FROM_PROGRAM "../../share/orvalis"
#endif

namespace orv {

const char* const kInstalledDataFromProgram = ORV_INSTALLED_DATA_FROM_PROGRAM;

namespace {

namespace fs = std::filesystem;

// The run's folders once EnterGameFolders has settled them; empty: the
// working folder, as before it was called.
struct Settled {
    std::string start;    // where the program was started
    std::string game;     // the working folder since
    std::string player;   // where the player's files go
    std::string scratch;  // a folder of this run's own, removed at its end
} g_folders;

bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A build's game folder, or a folder a player or a test set up as one. The
// source tree has a data/ folder too, but neither of these.
bool IsGameFolder(const std::string& folder) { return Exists(folder + "/Param.txt") || Exists(folder + "/data2"); }

// `path` and each missing folder above it made with `mode`: "" or why not.
std::string MakeFolders(const std::string& path, mode_t mode) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return std::strerror(errno);
        if (slash == std::string::npos) break;
    }
    if (!IsFolder(path)) return "not a folder";
    if (::access(path.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
    return "";
}

// The player's folder of an installed game: "" and `failure` set when there
// is none to be had.
std::string PlayerFolder(const char* xdgDataHome, const char* home, std::string& failure) {
    std::string base;
    // XDG data folders are absolute paths; a relative value is ignored.
    if (xdgDataHome && xdgDataHome[0] == '/') {
        base = xdgDataHome;
    } else {
        std::string homeFolder = home && home[0] == '/' ? home : "";
        if (homeFolder.empty()) {
            const passwd* user = ::getpwuid(::getuid());
            if (user && user->pw_dir && user->pw_dir[0] == '/') homeFolder = user->pw_dir;
        }
        if (homeFolder.empty()) {
            failure = "no home folder (HOME is not set)";
            return "";
        }
        base = homeFolder + "/.local/share";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    const std::string folder = base + "/orvalis";
    const std::string why = MakeFolders(folder, 0700);
    if (!why.empty()) {
        failure = folder + ": cannot be made or written: " + why;
        return "";
    }
    return folder;
}

std::string ProgramFolder() {
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return "";
    const std::string path(self, static_cast<size_t>(length));
    return path.substr(0, path.rfind('/'));
}

void RemoveScratch() {
    std::error_code error;
    if (!g_folders.scratch.empty()) fs::remove_all(g_folders.scratch, error);
}

}  // namespace

GameFolders FindGameFolders(const std::string& programFolder, const std::string& workingFolder,
                            const char* xdgDataHome, const char* home) {
    GameFolders found;
    if (IsGameFolder(programFolder) || programFolder.empty()) {
        found.game = IsGameFolder(workingFolder) ? workingFolder : programFolder;
        found.player = found.game;
        return found;
    }
    std::error_code error;
    const fs::path data = fs::weakly_canonical(fs::path(programFolder) / kInstalledDataFromProgram, error);
    if (error || !IsGameFolder(data.string())) {
        // Neither: the run stays where it started, and the game's own lines
        // say what it misses there.
        found.player = workingFolder;
        return found;
    }
    found.installed = true;
    found.game = data.string();
    found.player = PlayerFolder(xdgDataHome, home, found.failure);
    return found;
}

void EnterGameFolders(void (*tell)(std::string_view line)) {
    std::error_code error;
    const std::string start = fs::current_path(error).string();
    if (error) return;
    GameFolders found = FindGameFolders(ProgramFolder(), start, std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (found.game.empty()) found.game = start;
    if (::chdir(found.game.c_str()) != 0) {
        tell("orvalis: " + found.game + ": cannot be entered: " + std::strerror(errno));
        found.game = start;
        if (!found.installed) found.player = start;
    }
    if (found.player.empty()) {
        // The saves still find a folder, and the player's files of this run
        // go with it; on a machine without a temporary folder either, they go
        // where the game was started rather than where it was installed.
        std::string scratch = (fs::temp_directory_path(error) / "orvalis.XXXXXX").string();
        if (error || !::mkdtemp(scratch.data())) {
            scratch = start;
        } else {
            g_folders.scratch = scratch;
            std::atexit(RemoveScratch);
        }
        found.player = scratch;
        tell("orvalis: " + found.failure + "; the game plays without saving");
    }
    g_folders.start = start;
    g_folders.game = found.game;
    g_folders.player = found.player;
}

std::string PlayerPath(const std::string& given) {
    if (given.empty() || given[0] == '/' || g_folders.game.empty()) return given;
    const std::string& folder = given.find('/') == std::string::npos ? g_folders.player : g_folders.start;
    return folder == g_folders.game ? given : folder + "/" + given;
}

std::string PlayersCopy(const std::string& name) {
    const std::string copy = PlayerPath(name);
    return copy != name && Exists(copy) ? copy : name;
}

}  // namespace orv
