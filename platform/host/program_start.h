// What each of the game's programs does first, before a library runs or a
// thread starts: the launcher (linked statically, so this is header-only) and
// the game program, which may be started without it (as the tests do).
#pragma once
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/host/rasterizer_options.h"

namespace orv {

// Desktops match a window to its desktop entry (StartupWMClass) by its class.
inline constexpr const char* kWindowClass = "orvalis";

// Whether standard output was closed when the program started: it is then
// /dev/null, and a text asked for on it cannot be shown.
inline bool g_standardOutputWasClosed = false;

// Opens /dev/null as each of descriptors 0 to 2 that is closed (the game
// started as `orvalis >&-`), so the first file the program opens (its log)
// cannot become its standard output and take the terminal's lines.
inline void OpenStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (fd == STDOUT_FILENO) g_standardOutputWasClosed = true;
        // The lowest free descriptor is taken, and those below are open.
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened > fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

// A program's path with every link resolved, from `argv0` as the shell
// found it: a path, or a name looked up along PATH. Empty with `why` set when
// it names nothing found.
inline std::string FindProgram(const char* argv0, std::string& why) {
    if (!argv0 || !*argv0) {
        why = "no program name was given";
        return "";
    }
    std::string found;
    if (std::strchr(argv0, '/')) {
        found = argv0;
    } else {
        const char* const search = std::getenv("PATH");
        const std::string folders = search ? search : "";
        for (size_t start = 0; found.empty() && start <= folders.size();) {
            size_t end = folders.find(':', start);
            if (end == std::string::npos) end = folders.size();
            // An empty entry is the working folder.
            const std::string folder = end == start ? "." : folders.substr(start, end - start);
            const std::string candidate = folder + "/" + argv0;
            if (::access(candidate.c_str(), X_OK) == 0) found = candidate;
            start = end + 1;
        }
        if (found.empty()) {
            why = std::string(argv0) + ": not found along PATH";
            return "";
        }
    }
    char path[PATH_MAX];
    if (!::realpath(found.c_str(), path)) {
        why = found + ": " + std::strerror(errno);
        return "";
    }
    return path;
}

// The program's own path with every link resolved, from /proc/self/exe, or
// without /proc from `argv0` (FindProgram). Empty with `why` set when neither
// tells it.
inline std::string ProgramPath(const char* argv0, std::string& why) {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0) return std::string(path, static_cast<size_t>(length));
    const std::string procWhy = std::string("/proc/self/exe: ") + std::strerror(errno);
    const std::string found = FindProgram(argv0, why);
    if (found.empty()) why = procWhy + "; " + why;
    return found;
}

// Whether a name is taken: something is there (a link that leads nowhere
// too), or it cannot be told that nothing is.
inline bool NameTaken(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

// The folder of an absolute path ("" when it has none).
inline std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// ORVALIS_DEBUG_OUTPUT set to anything but "" or "0".
inline bool DebugOutputWanted() {
    const char* const value = std::getenv("ORVALIS_DEBUG_OUTPUT");
    return value && *value && std::strcmp(value, "0") != 0;
}

// The environment the game's libraries read, set while the program has one
// thread (setenv beside running threads is unsafe; a value already there is
// only read, so a later call is safe): the sound library's own messages stay
// off the terminal unless the game's debug output is wanted, the software
// rasterizer gets its options, and SDL names the window's class (it takes
// the class from the environment, not from a hint). A value the user set wins.
inline void SetLibraryEnvironment() {
    if (!DebugOutputWanted()) ::setenv("ALSOFT_LOGLEVEL", "0", 0);
    SetSoftwareRasterizerOptions();
    ::setenv("SDL_VIDEO_X11_WMCLASS", kWindowClass, 0);
    ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", kWindowClass, 0);
}

// Writes all of `text` to standard output, unbuffered (nothing else has
// written to it yet): 0, or the errno of the write that failed.
inline int WriteStandardOutput(const char* text) {
    if (g_standardOutputWasClosed) return EBADF;
    for (size_t left = std::strlen(text); left > 0;) {
        const ssize_t written = ::write(STDOUT_FILENO, text, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return written < 0 ? errno : EIO;
        text += written;
        left -= static_cast<size_t>(written);
    }
    return 0;
}

// Answers --help or --version given among the arguments, on standard output:
// the exit code to end with (1, told on standard error, when the text could
// not be written), or -1 when neither was asked and the game starts.
inline int AnswerInformationSwitches(int argc, char** argv, const char* version) {
    bool help = false, versionAsked = false;
    for (int i = 1; i < argc; ++i) {
        help = help || std::strcmp(argv[i], "--help") == 0;
        versionAsked = versionAsked || std::strcmp(argv[i], "--version") == 0;
    }
    if (!help && !versionAsked) return -1;
    const std::string text = help ? "Usage: orvalis [switch...]\n"
                                    "  -windowed           play in a window\n"
                                    "  -fullscreen         play full screen\n"
                                    "  -width:N            the window's width in pixels\n"
                                    "  -height:N           the window's height in pixels\n"
                                    "  -quitafterframe:N   end after N frames\n"
                                    "  -screenshot:FILE    save the last frame as a PNG\n"
                                    "  --help              show these lines and end\n"
                                    "  --version           show the version and end\n"
                                    "The defaults come from Param.txt.\n"
                                  : std::string("orvalis ") + version + "\n";
    const int error = WriteStandardOutput(text.c_str());
    if (error == 0) return 0;
    std::fprintf(stderr, "orvalis: %s: the text could not be written to standard output: %s\n",
                 help ? "--help" : "--version", std::strerror(error));
    return 1;
}

}  // namespace orv
