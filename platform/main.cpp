// Process entry: hands the game's entry point the start-up values it expects
// from Windows.
#include <csignal>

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
    // Kept ignored when the player asked so (nohup).
    struct sigaction hangUp {};
    if (::sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN) std::signal(SIGHUP, OnHangUp);
    // Every file the game reads is named from its game folder.
    orv::EnterGameFolders(argc > 0 ? argv[0] : nullptr, WriteStandardErrorLine);
    std::wstring commandLine = BuildCommandLine(argc, argv);
    return wWinMain(&g_instance, nullptr, commandLine.data(), SW_SHOWNORMAL);
}
