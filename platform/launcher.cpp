// The program the player starts: sets the allocator and the libraries'
// environment up for the game and starts the game program in place (same
// process, same arguments): the one beside it in a build, the one in its own
// folder once installed.
// It is linked statically and loads no library, so this step takes a few
// milliseconds; the game's own libraries are loaded once, by the game.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/large_pages.h"
#include "platform/host/program_start.h"

#ifndef ORV_INSTALLED_GAME_FROM_LAUNCHER
#error "ORV_INSTALLED_GAME_FROM_LAUNCHER must name the installed game program's folder from the launcher's"
#endif
#ifndef ORV_VERSION
#error "ORV_VERSION must give the game's version"
#endif

int main(int argc, char** argv) {
    orv::OpenStandardDescriptors();
    const int answered = orv::AnswerInformationSwitches(argc, argv, ORV_VERSION);
    if (answered >= 0) return answered;

    std::string why;
    const std::string folder = orv::FolderOf(orv::ProgramPath(argc > 0 ? argv[0] : nullptr, why));
    if (folder.empty()) {
        std::fprintf(stderr, "orvalis: cannot find the folder of the game program: %s\n", why.c_str());
        return 127;
    }
    const std::string beside = folder + "/orvalis-game";
    const std::string installed =
        (std::filesystem::path(folder) / ORV_INSTALLED_GAME_FROM_LAUNCHER / "orvalis-game").lexically_normal();
    if (!orv::NameTaken(beside) && !orv::NameTaken(installed)) {
        std::fprintf(stderr, "orvalis: cannot start the game: no orvalis-game in %s (a build) or in %s (installed)\n",
                     folder.c_str(), orv::FolderOf(installed).c_str());
        return 127;
    }
    const std::string& game = orv::NameTaken(beside) ? beside : installed;

    orv::SetLargeHeapPagesForNextProgram();
    orv::SetLibraryEnvironment();
    // The game is told its own path, which it finds by itself only with /proc.
    std::vector<char*> arguments(argv, argv + argc);
    arguments.push_back(nullptr);
    arguments[0] = const_cast<char*>(game.c_str());
    ::execv(game.c_str(), arguments.data());
    std::fprintf(stderr, "orvalis: cannot start %s: %s\n", game.c_str(), std::strerror(errno));
    return 127;
}
