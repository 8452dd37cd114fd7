// The choice of the display the windows open on, apart from SDL so that it
// can be tried on its own.
#pragma once

#include <string>
#include <vector>

namespace orv::win32::detail {

// The displays the environment names: DISPLAY and WAYLAND_DISPLAY (or the
// socket WAYLAND_SOCKET hands over), empty when unset.
struct DisplayNames {
    std::string x11;
    std::string wayland;
    static DisplayNames FromEnvironment();
};

// The drivers tried when SDL_VIDEODRIVER asks for none, as SDL's hint lists
// them: SDL's own order of the known ones, only those of the displays named,
// or, with none named, those of a console; never one that shows nothing
// (offscreen, dummy). Empty when none is left.
std::string DisplayDrivers(const std::vector<std::string>& known, const DisplayNames& names);

// Why no display opened, naming the displays tried.
std::string NoDisplayText(const DisplayNames& names);

}  // namespace orv::win32::detail
