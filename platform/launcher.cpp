// The program the player starts: sets the allocator and the libraries'
// environment up for the game and starts the game program in place (same
// process, same arguments): the one beside it in a build, the one in its own
// folder once installed.
// It is linked statically and loads no library, so this step takes a few
// milliseconds; the game's own libraries are loaded once, by the game.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/large_pages.h"
#include "platform/host/printable_text.h"
#include "platform/host/program_start.h"

#ifndef ORV_INSTALLED_GAME_FROM_LAUNCHER
#error "ORV_INSTALLED_GAME_FROM_LAUNCHER must name the installed game program's folder from the launcher's"
#endif
#ifndef ORV_VERSION
#error "ORV_VERSION must give the game's version"
#endif

namespace {

// Why the game program cannot be `path`, a name that is taken (a regular file,
// or a link to one, can be): the path and what is there instead, printable.
// Empty when it can be.
std::string NotTheGameProgram(const std::string& path) {
    const std::string shown = orv::PrintableText(path);
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        const int error = errno;
        if (error == ENOENT && ::lstat(path.c_str(), &info) == 0) return shown + " is a link that leads nowhere";
        return shown + ": " + std::strerror(error);
    }
    if (S_ISREG(info.st_mode)) return "";
    const char* const what = S_ISDIR(info.st_mode)    ? "a folder"
                             : S_ISFIFO(info.st_mode) ? "a named pipe"
                             : S_ISSOCK(info.st_mode) ? "a socket"
                                                      : "a device";
    return shown + " is " + what + ", not the game program";
}

}  // namespace

int main(int argc, char** argv) {
    orv::OpenStandardDescriptors();
    const int answered = orv::AnswerInformationSwitches(argc, argv, ORV_VERSION);
    if (answered >= 0) return answered;

    std::string why;
    const std::string folder = orv::FolderOf(orv::ProgramPath(argc > 0 ? argv[0] : nullptr, why));
    if (folder.empty()) {
        std::fprintf(stderr, "orvalis: cannot find the folder of the game program: %s\n",
                     orv::PrintableText(why).c_str());
        return 127;
    }
    // The one beside it (a build) comes first; what is no program there does
    // not hide an installed one.
    const std::string beside = folder + "/orvalis-game";
    const std::string installed =
        (std::filesystem::path(folder) / ORV_INSTALLED_GAME_FROM_LAUNCHER / "orvalis-game").lexically_normal();
    std::string game;
    std::string refused;  // the first name taken by what is no program, and why
    for (const std::string* candidate : {&beside, &installed}) {
        if (!orv::NameTaken(*candidate)) continue;
        const std::string notIt = NotTheGameProgram(*candidate);
        if (notIt.empty()) {
            game = *candidate;
            break;
        }
        if (refused.empty()) refused = notIt;
    }
    if (game.empty() && !refused.empty()) {
        std::fprintf(stderr, "orvalis: cannot start the game: %s\n", refused.c_str());
        return 127;
    }
    if (game.empty()) {
        std::fprintf(stderr, "orvalis: cannot start the game: no orvalis-game in %s (a build) or in %s (installed)\n",
                     orv::PrintableText(folder).c_str(), orv::PrintableText(orv::FolderOf(installed)).c_str());
        return 127;
    }

    orv::SetLargeHeapPagesForNextProgram();
    orv::SetLibraryEnvironment();
    // The game is told its own path, which it finds by itself only with /proc.
    std::vector<char*> arguments(argv, argv + argc);
    arguments.push_back(nullptr);
    arguments[0] = const_cast<char*>(game.c_str());
    ::execv(game.c_str(), arguments.data());
    std::fprintf(stderr, "orvalis: cannot start %s: %s\n", orv::PrintableText(game).c_str(), std::strerror(errno));
    return 127;
}
