#include "platform/host/game_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/host/earlier_install.h"
#include "platform/host/printable_text.h"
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

// Why `path` is no folder the program can enter: "" when it is one.
std::string WhyNotEntered(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::strerror(errno);
    if (!S_ISDIR(info.st_mode)) return std::strerror(ENOTDIR);
    if (::access(path.c_str(), X_OK) != 0) return std::strerror(errno);
    return "";
}

// The name of the program the player starts, which a build keeps beside the
// game program and an install keeps apart from it.
constexpr const char* kLauncherName = "orvalis";

// Where a build's programs or an installed game's data lie, whole or not:
// the game's own lines then say what is missing there.
bool HoldsGameFiles(const std::string& folder) {
    return AnythingAt(folder + "/Param.txt") || AnythingAt(folder + "/data2");
}

// Any part of a game at all: a folder with none is no game folder.
bool HoldsPartOfGame(const std::string& folder) {
    return AnythingAt(folder + "/Param.txt") || AnythingAt(folder + "/data") || AnythingAt(folder + "/data2");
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
    if (!IsFolder(base))
        return PrintableText(base) + ": " + (AnythingAt(base) ? std::strerror(ENOTDIR) : std::strerror(ENOENT));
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
        failure = PrintableText(folder) + ": cannot be made or written: " + why;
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
            why += PrintableText(place) + ": not an absolute path; ";
            continue;
        }
        std::string scratch = Joined(place, "orvalis.XXXXXX");
        if (::mkdtemp(scratch.data())) return scratch;
        why += PrintableText(place) + ": " + std::strerror(errno) + "; ";
    }
    why.resize(why.size() - 2);
    return "";
}

// What a signal handler needs to remove the scratch folder: only calls a
// handler may make. The descriptor is set once the path is, and -1 once the
// folder is removed at the program's end (a crash after that has none to
// remove).
char g_scratchPath[PATH_MAX];
std::atomic<int> g_scratchDescriptor{-1};

void RemoveScratch() {
    g_scratchDescriptor = -1;
    std::error_code error;
    if (!g_folders.scratch.empty()) fs::remove_all(g_folders.scratch, error);
}

// Removes the scratch folder with calls a signal handler may make.
void RemoveScratchNow() {
    const int folder = g_scratchDescriptor;
    if (folder < 0) return;
    // The folder holds files only (the log, the settings and their
    // temporaries); a pass may miss what its own removals moved past the
    // reading, or what another thread made meanwhile: a few passes, until the
    // folder goes.
    alignas(dirent64) char entries[4096];
    for (int pass = 0; pass < 4; ++pass) {
        ::lseek(folder, 0, SEEK_SET);
        for (ssize_t length; (length = ::getdents64(folder, entries, sizeof entries)) > 0;) {
            for (ssize_t at = 0; at < length;) {
                const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
                at += entry->d_reclen;
                const char* name = entry->d_name;
                if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) ::unlinkat(folder, name, 0);
            }
        }
        if (pass > 0 && ::rmdir(g_scratchPath) == 0) return;
    }
}

void RemoveScratchAndEnd(int signal) {
    RemoveScratchNow();
    // The handler was reset on entry: the signal now does what it does.
    ::raise(signal);
}

// The signal removes the scratch folder before it ends the program, when
// nothing handles it already.
void RemoveScratchOn(int signal) {
    struct sigaction current {};
    if (g_scratchDescriptor < 0 || ::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
        return;
    struct sigaction removing {};
    removing.sa_handler = RemoveScratchAndEnd;
    removing.sa_flags = SA_RESETHAND;
    sigemptyset(&removing.sa_mask);
    ::sigaction(signal, &removing, nullptr);
}

// Blocks `signals` on this thread: those it blocked, to be let in again
// (those blocked already by whoever started the program stay so).
template <size_t count>
sigset_t Hold(const int (&signals)[count]) {
    sigset_t wanted, before, held;
    sigemptyset(&wanted);
    sigemptyset(&held);
    for (int signal : signals) sigaddset(&wanted, signal);
    if (::pthread_sigmask(SIG_BLOCK, &wanted, &before) != 0) return held;
    for (int signal : signals)
        if (!sigismember(&before, signal)) sigaddset(&held, signal);
    return held;
}

// The termination requests, which the window's handlers turn into an ending in
// order (a hang-up becomes one in main.cpp). They are held from before the
// scratch folder is made until those handlers are there: until then the
// default action would end the program and leave the folder.
constexpr int kTerminationRequests[] = {SIGHUP, SIGINT, SIGTERM};
sigset_t g_held;
bool g_holding = false;
pthread_t g_holder;  // the thread whose mask holds them

// The signals whose handlers remove the scratch folder on a crash or a quit
// (main.cpp's and SIGQUIT's here): held while the folder is made, until those
// handlers can find it.
constexpr int kCrashAndQuitSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGQUIT};

// The scratch folder's path kept for the signal handlers, and the folder
// opened for them.
void KeepScratchForSignals() {
    if (g_folders.scratch.size() >= sizeof g_scratchPath) return;
    std::strcpy(g_scratchPath, g_folders.scratch.c_str());
    g_scratchDescriptor = ::open(g_folders.scratch.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

GameFolders FindGameFolders(const FolderClues& clues) {
    GameFolders found;
    if (clues.gameFolder && *clues.gameFolder) {
        const bool relative = clues.gameFolder[0] != '/' && !clues.working.empty();
        found.game = relative ? Joined(clues.working, clues.gameFolder) : clues.gameFolder;
        // A folder with part of a game is the game's (the game's own lines
        // then say what it misses); with none, a mistyped name would only
        // lead to a log written where it does not belong.
        const std::string named = PrintableText(found.game);
        if (const std::string why = WhyNotEntered(found.game); !why.empty())
            found.stop = named + ": cannot be entered: " + why + " (ORVALIS_GAME_FOLDER names it)";
        else if (!HoldsPartOfGame(found.game))
            found.stop = named + ": holds no Param.txt, data/ or data2/: ORVALIS_GAME_FOLDER names no game folder";
        else
            found.player = found.game;
        return found;
    }
    if (clues.program.empty() && !HoldsWholeGame(clues.working)) {
        // The run stays where it started, and keeps nothing there.
        found.failure = "the game program's folder cannot be found: " + PrintableText(clues.programUnknown);
        return found;
    }
    if (clues.program.empty() || HoldsGameFiles(clues.program)) {
        found.game = HoldsWholeGame(clues.working) ? clues.working : clues.program;
        found.player = found.game;
        return found;
    }
    if (AnythingAt(clues.program + "/" + kLauncherName)) {
        // A build's programs without their game files: the run stays where
        // it started, and the game's own lines say what it misses there.
        found.player = clues.working;
        return found;
    }
    // An installed game's program: its data must be whole, or it cannot play
    // and nothing is made for it.
    std::error_code error;
    const fs::path data = fs::weakly_canonical(fs::path(clues.program) / kInstalledDataFromProgram, error);
    for (const char* part : {"", "/data", "/data2"}) {
        const std::string folder = data.string() + part;
        if (error || !IsFolder(folder)) {
            const std::string why = error ? error.message() : AnythingAt(folder) ? "not a folder" : "no such folder";
            found.stop = PrintableText(folder) + ": " + why + ": the installed game is incomplete; install it again";
            return found;
        }
    }
    found.installed = true;
    found.game = data.string();
    found.player = PlayerFolder(clues.xdgDataHome, clues.home, found.failure);
    return found;
}

bool EnterGameFolders(const char* argv0, void (*tell)(std::string_view line)) {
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
    if (!found.stop.empty()) {
        tell("orvalis: " + found.stop);
        return false;
    }
    if (found.installed) TellEarlierInstall(found.player, found.game, tell);
    if (found.game.empty()) found.game = clues.working;
    // The game's files are read from there and from nowhere else.
    if (!found.game.empty() && ::chdir(found.game.c_str()) != 0) {
        tell("orvalis: " + PrintableText(found.game) + ": cannot be entered: " + std::strerror(errno));
        return false;
    }
    if (found.player.empty()) {
        // The saves still find a folder, and the player's files of this run
        // go with it; never where the game was started or installed.
        if (found.failure.empty()) found.failure = "the folder the game was started in cannot be read: " + startGone;
        std::string why;
        g_held = Hold(kTerminationRequests);
        g_holder = ::pthread_self();
        g_holding = true;
        const sigset_t crashes = Hold(kCrashAndQuitSignals);
        g_folders.scratch = MakeScratch(why);
        if (g_folders.scratch.empty()) {
            ::pthread_sigmask(SIG_UNBLOCK, &crashes, nullptr);
            LetTerminationRequestsIn();
            tell("orvalis: " + found.failure + "; with no temporary folder either (" + why +
                 "), the game plays without saving and without its log");
        } else {
            found.player = g_folders.scratch;
            std::atexit(RemoveScratch);
            KeepScratchForSignals();
            // A quit signal dumps core, past every handler of the window's.
            RemoveScratchOn(SIGQUIT);
            ::pthread_sigmask(SIG_UNBLOCK, &crashes, nullptr);
            tell("orvalis: " + found.failure + "; the game plays without saving");
        }
    }
    g_folders.start = clues.working;
    g_folders.startGone = startGone;
    g_folders.game = found.game;
    g_folders.player = found.player;
    g_folders.tell = tell;
    g_folders.done = true;
    return true;
}

void LetTerminationRequestsIn() {
    if (!g_holding || !::pthread_equal(g_holder, ::pthread_self())) return;
    g_holding = false;
    // Where the window left a request to its default action, the folder goes
    // before the program ends.
    for (int signal : kTerminationRequests) RemoveScratchOn(signal);
    ::pthread_sigmask(SIG_UNBLOCK, &g_held, nullptr);
}

void RemoveRunFolderInSignalHandler() { RemoveScratchNow(); }

std::string PlayerPath(const std::string& given) {
    if (given.empty() || given[0] == '/' || !g_folders.done) return given;
    std::string folder = g_folders.player;
    if (given.find('/') != std::string::npos) {
        if (!g_folders.start.empty()) {
            folder = g_folders.start;
        } else {
            static std::once_flag told;
            std::call_once(told, [&] {
                g_folders.tell("orvalis: " + PrintableText(given) +
                               ": the folder the game was started in cannot be read (" + g_folders.startGone +
                               "); taken from " +
                               (folder.empty() ? "no folder: it is not written" : PrintableText(folder)));
            });
        }
    }
    if (folder.empty()) return "";
    return folder == g_folders.game ? given : folder + "/" + given;
}

std::string KeptPlayerPath(const std::string& given, std::string& why) {
    const bool keepsNothing = g_folders.done && (g_folders.player.empty() || !g_folders.scratch.empty());
    if (!keepsNothing || given.empty() || given[0] == '/') return PlayerPath(given);
    if (g_folders.start.empty()) {
        why = "the game plays without saving, and the folder it was started in cannot be read (" +
              g_folders.startGone + ")";
        return "";
    }
    return g_folders.start == "/" ? "/" + given : g_folders.start + "/" + given;
}

std::string PlayersCopy(const std::string& name) {
    const std::string copy = PlayerPath(name);
    // A copy nobody changed would hide the defaults of every later release.
    return !copy.empty() && copy != name && AnythingAt(copy) && !IsUntouchedCopy(copy, name) ? copy : name;
}

}  // namespace orv
