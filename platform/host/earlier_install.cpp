#include "platform/host/earlier_install.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/host/printable_text.h"
#include "platform/host/whole_file.h"

namespace orv {

namespace {

namespace fs = std::filesystem;

// Every Param.txt this game has shipped, byte for byte, the oldest first. A
// player's copy that is one of them was never edited; when tools/Param.txt
// changes, its new text goes here too.
constexpr std::string_view kShippedParamTexts[] = {
    R"param(// Engine start-up configuration: one "key = value" a line.
// Separators are blank, tab, "=" and ";"; text after "//" is a comment.

// Back-buffer size in pixels (the 2D layouts are made for 1280 x 720).
GameSetting::Client_Width = 1280
GameSetting::Client_Height = 720
// Client area of the window (windowed) or size of the window (full screen).
GameSetting::Window_Width = 1280
GameSetting::Window_Height = 720
// 1: full-screen pop-up window and device.
GameSetting::bFullScreen = 0
// 1: show the mouse cursor over the window.
bShowMouseCursor = 1

// Target frame rate; the nominal time step is 1 / this value.
FramePerSecond_Max = 60
// Lowest frame rate; the time step is capped at 1 / this value.
FramePerSecond_Min = 30

// Job records of an object manager that keeps the default count.
JobThreadCnt = 1
)param",
};

// Whether `path` itself (not a link) is of the kind `kind` (S_IFREG, S_IFDIR);
// its size in `size`.
bool IsOwnEntryOfKind(const std::string& path, mode_t kind, off_t* size = nullptr) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || (info.st_mode & S_IFMT) != kind) return false;
    if (size) *size = info.st_size;
    return true;
}

// Whether `leftover`, a folder itself, holds a folder named as one that the
// installed `data` holds (fx, model, ...): the game's data, not a folder the
// player keeps for something else.
bool HoldsInstalledDataFolder(const std::string& leftover, const std::string& data) {
    if (!IsOwnEntryOfKind(leftover, S_IFDIR)) return false;
    std::error_code error;
    for (fs::directory_iterator entry(data, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code kindError;
        if (entry->is_directory(kindError) &&
            IsOwnEntryOfKind(leftover + "/" + entry->path().filename().string(), S_IFDIR))
            return true;
    }
    return false;
}

// "a", "a and b", "a, b and c".
std::string NamesInWords(const std::vector<std::string>& names) {
    std::string words;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) words += i + 1 == names.size() ? " and " : ", ";
        words += names[i];
    }
    return words;
}

}  // namespace

bool IsUntouchedCopy(const std::string& copy, const std::string& shipped) {
    off_t size = 0;
    if (!IsOwnEntryOfKind(copy, S_IFREG, &size)) return false;
    std::vector<std::string_view> candidates;
    if (fs::path(shipped).filename() == "Param.txt")
        candidates.assign(std::begin(kShippedParamTexts), std::end(kShippedParamTexts));
    // Only a file the size of a candidate is read, and no more of it.
    std::string installed, why;
    const size_t length = static_cast<size_t>(size);
    if (ReadRegularFile(shipped.c_str(), length, installed, why) && installed.size() == length)
        candidates.push_back(installed);
    bool sized = false;
    for (std::string_view candidate : candidates) sized = sized || candidate.size() == length;
    std::string bytes;
    if (!sized || !ReadRegularFile(copy.c_str(), length, bytes, why)) return false;
    for (std::string_view candidate : candidates)
        if (candidate == bytes) return true;
    return false;
}

std::string EarlierInstallLine(const std::string& player, const std::string& game) {
    std::vector<std::string> left;
    for (const char* folder : {"data", "data2"}) {
        const std::string leftover = player + "/" + folder;
        if (HoldsInstalledDataFolder(leftover, game + "/" + folder)) left.push_back(PrintableText(leftover));
    }
    if (left.empty()) return "";
    // An untouched Param.txt beside them came with them; one alone may be a
    // copy the player made to edit later, and reading the installed one in
    // its place changes nothing worth a line at every start.
    const std::string param = player + "/Param.txt";
    if (IsUntouchedCopy(param, game + "/Param.txt")) left.push_back(PrintableText(param) + " (an unchanged default)");
    return "orvalis: an earlier install left " + NamesInWords(left) +
           " in the player's folder: the game does not read them, and they can be removed (see Installing in "
           "the README)";
}

void TellEarlierInstall(const std::string& player, const std::string& game, void (*tell)(std::string_view line)) {
    if (player.empty() || game.empty()) return;
    const std::string line = EarlierInstallLine(player, game);
    if (!line.empty()) tell(line);
}

}  // namespace orv
