// The folders a run uses: the game folder, where the game reads Param.txt,
// data/ and data2/ by relative paths, and the player's folder, where the
// player's own files go (settings and the copies kept of it, MsgLog.txt, a
// screenshot named without a folder).
// A build keeps both in one folder, the programs beside them. An installed
// game keeps its data apart from its programs (kInstalledDataFromProgram) and
// each player's files in $XDG_DATA_HOME/orvalis (~/.local/share/orvalis), so
// nothing is written where it was installed.
#pragma once
#include <string>
#include <string_view>

namespace orv {

// Where an installed game's data lie, relative to the game program's folder.
extern const char* const kInstalledDataFromProgram;

struct GameFolders {
    std::string game;     // empty: none found, the run stays where it started
    std::string player;   // empty: the player's files cannot be kept
    std::string failure;  // why `player` is empty: the folder and the reason
    bool installed = false;
};

// The folders for a program in `programFolder` started in `workingFolder`
// (both absolute). A build's game folder is the working folder when that is a
// game folder itself (it holds Param.txt or data2/), otherwise the program's
// own; an installed game's is the data folder found from the program's. The
// player's folder of an installed game is made (mode 0700) if missing.
// `xdgDataHome` and `home` are the environment's values (null when unset).
GameFolders FindGameFolders(const std::string& programFolder, const std::string& workingFolder,
                            const char* xdgDataHome, const char* home);

// Moves the process into its game folder. A player's folder that cannot be
// made or written is told in one line through `tell` (the terminal's line
// writer, which lies above this folder), and the player's
// files of this run then go to a folder of its own under the temporary
// folder, removed when the program ends: the game plays without saving.
// Until this is called, every path stays relative to the working folder.
void EnterGameFolders(void (*tell)(std::string_view line));

// The path for a file the player's run writes, as the player gave it: a name
// alone goes in the player's folder; a relative path with a folder part is
// taken from the folder the program was started in; an absolute path stays.
std::string PlayerPath(const std::string& given);

// A file the game ships that a player may replace by a copy of their own
// (Param.txt, which an installed game's player cannot edit where it lies):
// that copy when the player's folder holds one, else `name`.
std::string PlayersCopy(const std::string& name);

}  // namespace orv
