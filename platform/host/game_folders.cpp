#include "platform/host/game_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/host/earlier_install.h"
#include "platform/host/program_start.h"

#ifndef ORV_INSTALLED_DATA_FROM_PROGRAM
#error "ORV_INSTALLED_DATA_FROM_PROGRAM must name the installed data's folder from the game program's"
#endif

namespace orv {

const char* const kInstalledDataFromProgram = ORV_INSTALLED_DATA_FROM_PROGRAM;

namespace {

namespace fs = std::filesystem;

// The run's folders once EnterGameFolders has settled them; before, every
// path is the working folder's.
struct Settled {
    bool done = false;
    std::string start;      // where the program was started; empty: unreadable
    std::string startGone;  // why `start` is empty
    std::string game;       // the working folder since
    std::string player;     // where the player's files go; empty: nowhere
    std::string scratch;    // a folder of this run's own, removed at its end
    void (*tell)(std::string_view line) = nullptr;
} g_folders;

// A file of any kind (or a link) is found at `path`.
bool AnythingAt(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Where a build's programs or an installed game's data lie, whole or not:
// the game's own lines then say what is missing there.
bool HoldsGameFiles(const std::string& folder) {
    return AnythingAt(folder + "/Param.txt") || AnythingAt(folder + "/data2");
}

// A folder set up as a game folder of its own (by a player or a test). The
// source tree's tools/ holds a Param.txt and its root a data/, and neither is
// one.
bool HoldsWholeGame(const std::string& folder) {
    return AnythingAt(folder + "/Param.txt") && IsFolder(folder + "/data") && IsFolder(folder + "/data2");
}

// `base` and `name` joined, repeated and trailing slashes dropped ("/" and
// "orvalis" give "/orvalis").
std::string Joined(const std::string& base, const std::string& name) {
    std::string path = fs::path(base + "/" + name).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// `path` made with `mode` below `base`, a folder that must exist already,
// with each missing folder between: "" or why not. What was made is removed
// again when a deeper folder cannot be.
std::string MakeFoldersBelow(const std::string& base, const std::string& path, mode_t mode) {
    if (!IsFolder(base)) return base + ": " + (AnythingAt(base) ? std::strerror(ENOTDIR) : std::strerror(ENOENT));
    if (path.size() >= PATH_MAX) return std::strerror(ENAMETOOLONG);
    std::vector<std::string> made;
    for (size_t slash = path.find('/', base.size() + 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), mode) == 0) {
            made.push_back(part);
        } else if (errno != EEXIST) {
            const std::string why = std::strerror(errno);
            for (auto folder = made.rbegin(); folder != made.rend(); ++folder) ::rmdir(folder->c_str());
            return why;
        }
        if (slash == std::string::npos) break;
    }
    if (!IsFolder(path)) return std::strerror(ENOTDIR);
    if (::access(path.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
    return "";
}

// The player's folder of an installed game: "" and `failure` set when there
// is none to be had.
// SDL_GetPrefPath would find the same folder, but it makes a HOME that does
// not exist, and it takes a relative or empty XDG_DATA_HOME (from the working
// folder, or the root): hence this.
std::string PlayerFolder(const char* xdgDataHome, const char* home, std::string& failure) {
    std::string base, folder;
    // XDG data folders are absolute paths; a relative value is ignored. The
    // folder it names is made if missing; a home folder is never made.
    if (xdgDataHome && xdgDataHome[0] == '/') {
        base = "/";
        folder = Joined(xdgDataHome, "orvalis");
    } else {
        base = home && home[0] == '/' ? home : "";
        if (base.empty()) {
            const passwd* user = ::getpwuid(::getuid());
            if (user && user->pw_dir && user->pw_dir[0] == '/') base = user->pw_dir;
        }
        if (base.empty()) {
            failure = "no home folder (HOME is not set)";
            return "";
        }
        base = Joined(base, ".");
        folder = Joined(base, ".local/share/orvalis");
    }
    const std::string why = MakeFoldersBelow(base, folder, 0700);
    if (!why.empty()) {
        failure = folder + ": cannot be made or written: " + why;
        return "";
    }
    return folder;
}

// A folder of this run's own under the temporary folder ($TMPDIR, else the
// system's): "" and `why` set, each place with its reason, when none can be
// made. Never a relative one, which would be in the folder started from.
std::string MakeScratch(std::string& why) {
    std::vector<std::string> places;
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) places.push_back(tmp);
    for (const char* system : {"/tmp", "/var/tmp"})
        if (places.empty() || places.front() != system) places.push_back(system);
    for (const std::string& place : places) {
        if (place[0] != '/') {
            why += place + ": not an absolute path; ";
            continue;
        }
        std::string scratch = Joined(place, "orvalis.XXXXXX");
        if (::mkdtemp(scratch.data())) return scratch;
        why += place + ": " + std::strerror(errno) + "; ";
    }
    why.resize(why.size() - 2);
    return "";
}

void RemoveScratch() {
    std::error_code error;
    if (!g_folders.scratch.empty()) fs::remove_all(g_folders.scratch, error);
}

// What a quit signal (which dumps core) needs to remove the scratch folder:
// only calls a signal handler may make.
char g_scratchPath[PATH_MAX];
int g_scratchDescriptor = -1;

void RemoveScratchAndQuit(int signal) {
    // The folder holds files only (the log, the settings and their
    // temporaries, a screenshot); two passes take what the first one's
    // removals moved past the reading.
    alignas(dirent64) char entries[4096];
    for (int pass = 0; pass < 2; ++pass) {
        ::lseek(g_scratchDescriptor, 0, SEEK_SET);
        for (ssize_t length; (length = ::getdents64(g_scratchDescriptor, entries, sizeof entries)) > 0;) {
            for (ssize_t at = 0; at < length;) {
                const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
                at += entry->d_reclen;
                const char* name = entry->d_name;
                if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
                    ::unlinkat(g_scratchDescriptor, name, 0);
            }
        }
    }
    ::rmdir(g_scratchPath);
    // The handler was reset on entry: the signal now does what it does.
    ::raise(signal);
}

void RemoveScratchOnQuit() {
    struct sigaction current {};
    if (::sigaction(SIGQUIT, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
    if (g_folders.scratch.size() >= sizeof g_scratchPath) return;
    g_scratchDescriptor = ::open(g_folders.scratch.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (g_scratchDescriptor < 0) return;
    std::strcpy(g_scratchPath, g_folders.scratch.c_str());
    struct sigaction quit {};
    quit.sa_handler = RemoveScratchAndQuit;
    quit.sa_flags = SA_RESETHAND;
    sigemptyset(&quit.sa_mask);
    ::sigaction(SIGQUIT, &quit, nullptr);
}

}  // namespace

GameFolders FindGameFolders(const FolderClues& clues) {
    GameFolders found;
    if (clues.gameFolder && *clues.gameFolder) {
        const bool relative = clues.gameFolder[0] != '/' && !clues.working.empty();
        found.game = relative ? Joined(clues.working, clues.gameFolder) : clues.gameFolder;
        found.player = found.game;
        return found;
    }
    if (clues.program.empty() && !HoldsWholeGame(clues.working)) {
        // The run stays where it started, and keeps nothing there.
        found.failure = "the game program's folder cannot be found: " + clues.programUnknown;
        return found;
    }
    if (clues.program.empty() || HoldsGameFiles(clues.program)) {
        found.game = HoldsWholeGame(clues.working) ? clues.working : clues.program;
        found.player = found.game;
        return found;
    }
    std::error_code error;
    const fs::path data = fs::weakly_canonical(fs::path(clues.program) / kInstalledDataFromProgram, error);
    if (error || !HoldsGameFiles(data.string())) {
        // Neither: the run stays where it started, and the game's own lines
        // say what it misses there.
        found.player = clues.working;
        return found;
    }
    found.installed = true;
    found.game = data.string();
    found.player = PlayerFolder(clues.xdgDataHome, clues.home, found.failure);
    return found;
}

void EnterGameFolders(const char* argv0, void (*tell)(std::string_view line)) {
    FolderClues clues;
    char working[PATH_MAX];
    std::string startGone;
    if (::getcwd(working, sizeof working))
        clues.working = working;
    else
        startGone = std::strerror(errno);
    clues.program = FolderOf(ProgramPath(argv0, clues.programUnknown));
    clues.gameFolder = std::getenv("ORVALIS_GAME_FOLDER");
    clues.xdgDataHome = std::getenv("XDG_DATA_HOME");
    clues.home = std::getenv("HOME");
    GameFolders found = FindGameFolders(clues);
    if (found.installed) TellEarlierInstall(found.player, found.game, tell);
    if (found.game.empty()) found.game = clues.working;
    if (!found.game.empty() && ::chdir(found.game.c_str()) != 0) {
        tell("orvalis: " + found.game + ": cannot be entered: " + std::strerror(errno));
        found.game = clues.working;
        if (!found.installed) found.player = clues.working;
    }
    if (found.player.empty()) {
        // The saves still find a folder, and the player's files of this run
        // go with it; never where the game was started or installed.
        if (found.failure.empty()) found.failure = "the folder the game was started in cannot be read: " + startGone;
        std::string why;
        g_folders.scratch = MakeScratch(why);
        if (g_folders.scratch.empty()) {
            tell("orvalis: " + found.failure + "; with no temporary folder either (" + why +
                 "), the game plays without saving and without its log");
        } else {
            found.player = g_folders.scratch;
            std::atexit(RemoveScratch);
            RemoveScratchOnQuit();
            tell("orvalis: " + found.failure + "; the game plays without saving");
        }
    }
    g_folders.start = clues.working;
    g_folders.startGone = startGone;
    g_folders.game = found.game;
    g_folders.player = found.player;
    g_folders.tell = tell;
    g_folders.done = true;
}

std::string PlayerPath(const std::string& given) {
    if (given.empty() || given[0] == '/' || !g_folders.done) return given;
    std::string folder = g_folders.player;
    if (given.find('/') != std::string::npos) {
        if (!g_folders.start.empty()) {
            folder = g_folders.start;
        } else {
            static std::once_flag told;
            std::call_once(told, [&] {
                g_folders.tell("orvalis: " + given + ": the folder the game was started in cannot be read (" +
                               g_folders.startGone + "); taken from " +
                               (folder.empty() ? "no folder: it is not written" : folder));
            });
        }
    }
    if (folder.empty()) return "";
    return folder == g_folders.game ? given : folder + "/" + given;
}

std::string PlayersCopy(const std::string& name) {
    const std::string copy = PlayerPath(name);
    // A copy nobody changed would hide the defaults of every later release.
    return !copy.empty() && copy != name && AnythingAt(copy) && !IsUntouchedCopy(copy, name) ? copy : name;
}

}  // namespace orv
