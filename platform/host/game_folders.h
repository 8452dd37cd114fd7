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

// The texts here are printable: every name in them went through PrintableText.
struct GameFolders {
    std::string game;     // empty: none found, the run stays where it started
    std::string player;   // empty: the player's files cannot be kept
    std::string failure;  // why `player` is empty: the folder and the reason
    std::string stop;     // set: the game cannot play, for this reason (its folder and why)
    bool installed = false;
};

// What the folders are found from.
struct FolderClues {
    std::string program;         // the program's folder (absolute); empty: unknown
    std::string working;         // the working folder (absolute); empty: unreadable
    std::string programUnknown;  // why `program` is empty
    // The environment's values (null when unset): ORVALIS_GAME_FOLDER, a
    // folder taken as a build's game folder whatever part of a game it holds
    // (for tests that take a part of the game away); XDG_DATA_HOME; HOME.
    const char* gameFolder = nullptr;
    const char* xdgDataHome = nullptr;
    const char* home = nullptr;
};

// The folders for a run. A build's game folder is the working folder when
// that holds a whole game itself (Param.txt, data/ and data2/), otherwise the
// program's own; an installed game's is the data folder found from the
// program's. A program folder that holds neither game files nor the launcher
// is an installed game's, and the run stops when that data folder, its data/
// or its data2/ is missing; so does it when ORVALIS_GAME_FOLDER names a folder
// that cannot be entered or holds none of the game. The player's folder of an
// installed game is made (mode 0700) if missing, below a home folder that
// exists, and only when the run does not stop.
GameFolders FindGameFolders(const FolderClues& clues);

// Moves the process into its game folder; `argv0` finds the program where
// /proc cannot. False when the game cannot play: the reason was told in one
// line through `tell` (the terminal's line writer, which lies above this
// folder), nothing was made, and the program is to end. A player's folder
// that cannot be made or written is told in one line, and the player's files
// of this run then go to a folder of its own under the temporary folder,
// removed when the program ends, however it ends: the game plays without
// saving. From then on the termination requests (SIGHUP, SIGINT, SIGTERM) are
// held until LetTerminationRequestsIn. With no temporary folder either, the
// run writes none of the player's files. Until this is called, every path
// stays relative to the working folder.
bool EnterGameFolders(const char* argv0, void (*tell)(std::string_view line));

// Lets in the termination requests held since the run's temporary folder was
// made: to be called on the thread that entered the folders, once the
// window's handlers, which end the game in order, are in place. A request
// still left to its default action then removes the folder before it ends the
// program. Does nothing when nothing is held.
void LetTerminationRequestsIn();

// Removes the run's temporary folder, if it has one, with only the calls a
// signal handler may make: for a handler of a signal that ends the program
// (a crash).
void RemoveRunFolderInSignalHandler();

// The path for a file the player's run writes, as the player gave it: a name
// alone goes in the player's folder; a relative path with a folder part is
// taken from the folder the program was started in (from the player's folder,
// told once, when that folder is gone); an absolute path stays. Empty when
// the run has no place for the player's files: nothing is to be written.
std::string PlayerPath(const std::string& given);

// The path for a file the player asks for and keeps after the run (a
// screenshot): PlayerPath's, except in a run that keeps no files of the
// player's (they go to a temporary folder removed at its end, or nowhere):
// there a name alone is taken from the folder the program was started in, as
// a path with a folder part is. Empty with `why` set (printable) when that
// folder cannot be read: nothing is to be written.
std::string KeptPlayerPath(const std::string& given, std::string& why);

// A file the game ships that a player may replace by a copy of their own
// (Param.txt, which an installed game's player cannot edit where it lies):
// that copy when the player's folder holds one, else `name`.
std::string PlayersCopy(const std::string& name);

}  // namespace orv
