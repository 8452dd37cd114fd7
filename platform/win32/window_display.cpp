// The display the game's windows open on, and how a desktop knows them: the
// video driver chosen, the one line told when no display opens, the windows'
// class and icon.
#include "platform/win32/window_internal.h"

#include <stb/stb_image.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/game_folders.h"
#include "platform/host/program_start.h"
#include "platform/win32/services.h"
#include "platform/win32/window_icon_png.h"

namespace {

bool IsDriver(const std::string& driver, const char* name) { return SDL_strcasecmp(driver.c_str(), name) == 0; }

// Drivers that show nothing on any screen: only taken when asked for by name.
bool ShowsNothing(const std::string& driver) {
    for (const char* name : {"offscreen", "dummy", "evdev"})
        if (IsDriver(driver, name)) return true;
    return false;
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}


// Decoded once a window asks for it; null when the embedded image does not decode.
struct Icon {
    int width = 0, height = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels{nullptr, stbi_image_free};
};

const Icon& GameIcon() {
    static const Icon icon = [] {
        Icon decoded;
        int channels = 0;
        decoded.pixels.reset(stbi_load_from_memory(kWindowIconPng, static_cast<int>(sizeof kWindowIconPng),
                                                   &decoded.width, &decoded.height, &channels, 4));
        if (!decoded.pixels) {
            const char* why = stbi_failure_reason();
            orv::win32::detail::WriteWindowLine(std::string("the game's icon could not be decoded: ") +
                                                    (why ? why : "unknown reason") +
                                                    "; the windows show the desktop's own",
                                                false);
        }
        return decoded;
    }();
    return icon;
}

}  // namespace

namespace orv::win32::detail {

DisplayNames DisplayNames::FromEnvironment() {
    DisplayNames names;
    names.x11 = Environment("DISPLAY");
    names.wayland = Environment("WAYLAND_DISPLAY");
    // A compositor may hand its client an open socket in place of a name.
    if (names.wayland.empty() && !Environment("WAYLAND_SOCKET").empty())
        names.wayland = "socket " + Environment("WAYLAND_SOCKET");
    return names;
}

std::string DisplayDrivers(const std::vector<std::string>& known, const DisplayNames& names) {
    const bool named = !names.x11.empty() || !names.wayland.empty();
    std::string drivers;
    for (const std::string& driver : known) {
        if (ShowsNothing(driver)) continue;
        const bool x11 = IsDriver(driver, "x11"), wayland = IsDriver(driver, "wayland");
        // A display named is the one wanted: no console is taken in its place.
        const bool wanted = x11 ? !names.x11.empty() : wayland ? !names.wayland.empty() : !named;
        if (!wanted) continue;
        if (!drivers.empty()) drivers += ',';
        drivers += driver;
    }
    return drivers;
}

void WriteWindowLine(std::string_view text, bool stops) {
    const std::string line = std::string("orvalis: window: ").append(text);
    if (stops)
        WriteStopLine(line);
    else
        WriteStandardErrorLine(line);
}

std::string NoDisplayText(const DisplayNames& names) {
    if (!names.x11.empty() && !names.wayland.empty())
        return "cannot open display " + names.x11 + " nor the Wayland display " + names.wayland +
               ": no server there answers or lets the game in";
    if (!names.x11.empty())
        return "cannot open display " + names.x11 + ": no X server there answers or lets the game in";
    if (!names.wayland.empty())
        return "cannot open the Wayland display " + names.wayland +
               ": no compositor there answers or lets the game in";
    return "no display to open: DISPLAY and WAYLAND_DISPLAY are not set and no console display opened "
           "(SDL_VIDEODRIVER=offscreen plays without a window)";
}

bool StartVideo() {
    // Already set by a program's start; a test process sets it here.
    orv::SetLibraryEnvironment();
    // SDL falls back to its offscreen driver when no display opens, and the
    // game would then play unseen until killed: unless a driver is asked for,
    // only the drivers of a real display are tried. The choice stays as the
    // hint, so a later start of the video (the device's) makes the same one.
    static bool chosen = false, ours = false, reported = false;
    if (!chosen) {
        chosen = true;
        const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
        if (!asked || !*asked) {
            std::vector<std::string> known;
            for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i)
                if (const char* name = SDL_GetVideoDriver(i)) known.emplace_back(name);
            const std::string drivers = DisplayDrivers(known, DisplayNames::FromEnvironment());
            // An empty hint would let SDL try every driver, the offscreen one too.
            ours = true;
            if (!drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
        }
    }
    const char* driver = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    std::string failure;
    if (!driver || !*driver) {
        failure = NoDisplayText(DisplayNames::FromEnvironment());
    } else {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) {
            // SDL's handlers now end the game in order on a termination request.
            orv::LetTerminationRequestsIn();
            return true;
        }
        failure = ours ? NoDisplayText(DisplayNames::FromEnvironment())
                       : std::string("SDL video could not start: ") + SDL_GetError();
    }
    if (!reported) WriteWindowLine(failure, true);
    reported = true;
    return false;
}

void SetGameIcon(SDL_Window* sdl) {
    const Icon& icon = GameIcon();
    if (!sdl || !icon.pixels) return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.pixels.get(), icon.width, icon.height, 32,
                                                              icon.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return;
    SDL_SetWindowIcon(sdl, surface);  // copied by the driver
    SDL_FreeSurface(surface);
}

}  // namespace orv::win32::detail
