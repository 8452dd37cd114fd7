// The program the player starts: sets the allocator up for the game and
// starts the game program in place (same process, same arguments): the one
// beside it in a build, the one in its own folder once installed.
// It is linked statically and loads no library, so this step takes a few
// milliseconds; the game's own libraries are loaded once, by the game.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/host/large_pages.h"

#ifndef ORV_INSTALLED_GAME_FROM_LAUNCHER
// Where `cmake --install` puts the game program, from the launcher's folder.
#define ORV_INSTALLED_GAME_FROM_LAUNCHER "../libexec/orvalis"
#endif

int main(int, char** argv) {
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string game = "orvalis-game";
    if (length > 0) {
        const std::string path(self, static_cast<size_t>(length));
        const std::string folder = path.substr(0, path.rfind('/') + 1);
        game = folder + "orvalis-game";
        const std::string installed = folder + ORV_INSTALLED_GAME_FROM_LAUNCHER "/orvalis-game";
        if (::access(game.c_str(), X_OK) != 0 && ::access(installed.c_str(), X_OK) == 0) game = installed;
    }
    orv::SetLargeHeapPagesForNextProgram();
    ::execv(game.c_str(), argv);
    std::fprintf(stderr, "orvalis: cannot start %s: %s\n", game.c_str(), std::strerror(errno));
    return 127;
}
