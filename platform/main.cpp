// Process entry: hands the game's entry point the start-up values it expects
// from Windows.
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "platform/host/game_folders.h"
#include "platform/host/program_start.h"
#include "platform/win32/win32.h"

#ifndef ORV_VERSION
#error "ORV_VERSION must give the game's version"
#endif

namespace {
// The process has no module handle of its own; the entry point only needs a
// value that is not null.
HINSTANCE__ g_instance{};

// A closed terminal ends the game as a termination request does, through
// whatever handles that (the window's, which ends the game in order and
// removes its temporaries).
void OnHangUp(int) { ::raise(SIGTERM); }

// A crash, most often inside a library (Mesa's, when memory runs out while it
// makes a context), would otherwise end the game with no line of its own
// after whatever was told before: it is told last, with calls a signal
// handler may make, and the signal then does what it does (a core dump).
// A run that plays without saving removes its temporary folder first.
struct CrashSignal {
    int number;
    const char* line;
};
constexpr CrashSignal kCrashSignals[] = {
    {SIGSEGV, "orvalis: the game stopped: it crashed (segmentation fault)\n"},
    {SIGBUS, "orvalis: the game stopped: it crashed (bus error)\n"},
    {SIGILL, "orvalis: the game stopped: it crashed (illegal instruction)\n"},
    {SIGFPE, "orvalis: the game stopped: it crashed (arithmetic exception)\n"},
    {SIGABRT, "orvalis: the game stopped: it was aborted\n"},
};

void OnCrash(int signal) {
    orv::RemoveRunFolderInSignalHandler();
    for (const CrashSignal& crash : kCrashSignals)
        if (crash.number == signal && ::write(STDERR_FILENO, crash.line, std::strlen(crash.line)) < 0) break;
    ::raise(signal);  // the handler was reset on entry
}

// Only where nothing handles the signal already (a sanitizer's runtime does).
void TellCrashes() {
    for (const CrashSignal& crash : kCrashSignals) {
        struct sigaction current {};
        if (::sigaction(crash.number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
        struct sigaction told {};
        told.sa_handler = OnCrash;
        told.sa_flags = SA_RESETHAND;
        sigemptyset(&told.sa_mask);
        ::sigaction(crash.number, &told, nullptr);
    }
}
}  // namespace

int main(int argc, char** argv) {
    // The game program may be started without the launcher (the tests do), so
    // it does the launcher's first steps again; they change nothing twice.
    orv::OpenStandardDescriptors();
    const int answered = orv::AnswerInformationSwitches(argc, argv, ORV_VERSION);
    if (answered >= 0) return answered;
    orv::SetLibraryEnvironment();
    // A reader gone from the terminal's pipe (the game piped into head) fails
    // the write of a line, which is then dropped, instead of ending the game.
    std::signal(SIGPIPE, SIG_IGN);
    TellCrashes();
    // Kept ignored when the player asked so (nohup).
    struct sigaction hangUp {};
    if (::sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN) std::signal(SIGHUP, OnHangUp);
    // Every file the game reads is named from its game folder; without one
    // the game cannot play (told).
    if (!orv::EnterGameFolders(argc > 0 ? argv[0] : nullptr, WriteStandardErrorLine)) return 1;
    std::wstring commandLine = BuildCommandLine(argc, argv);
    return wWinMain(&g_instance, nullptr, commandLine.data(), SW_SHOWNORMAL);
}
