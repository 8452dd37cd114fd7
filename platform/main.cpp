// Process entry: hands the game's entry point the start-up values it expects
// from Windows.
#include <csignal>

#include "platform/host/game_folders.h"
#include "platform/win32/win32.h"

namespace {
// The process has no module handle of its own; the entry point only needs a
// value that is not null.
HINSTANCE__ g_instance{};
}  // namespace

int main(int argc, char** argv) {
    // A reader gone from the terminal's pipe (the game piped into head) fails
    // the write of a line, which is then dropped, instead of ending the game.
    std::signal(SIGPIPE, SIG_IGN);
    // Every file the game reads is named from its game folder.
    orv::EnterGameFolders(WriteStandardErrorLine);
    std::wstring commandLine = BuildCommandLine(argc, argv);
    return wWinMain(&g_instance, nullptr, commandLine.data(), SW_SHOWNORMAL);
}
