// What an earlier install left in an installed game's player folder. Installs
// before the data moved to share/games/orvalis put data/, data2/ and
// Param.txt in PREFIX/share/orvalis: with the prefix ~/.local that is the
// player's folder ($XDG_DATA_HOME/orvalis), where a later install leaves
// them. The game reads none of them; a Param.txt there would be taken for the
// player's own copy and hide every later release's defaults.
#pragma once
#include <string>
#include <string_view>

namespace orv {

// Whether `copy`, a player's copy of the game's file `shipped` (a path), is
// one nobody changed: a regular file (an install never makes a link) byte for
// byte `shipped`, or a Param.txt this game once shipped. Such a copy is no
// choice of the player's, and `shipped` is read in its place. False when
// either cannot be read.
bool IsUntouchedCopy(const std::string& copy, const std::string& shipped);

// The line naming an earlier install's data/ and data2/ in `player`, the
// player's folder of the game installed in `game`, and its Param.txt there
// when that is untouched: "" when neither data folder is there. A folder is
// taken for the earlier install's when it holds a folder that the installed
// data hold too, so a folder the player made is not named.
std::string EarlierInstallLine(const std::string& player, const std::string& game);

// Tells that line, if there is one, through `tell`. Nothing is removed: as
// far as the game can tell, they are the player's files.
void TellEarlierInstall(const std::string& player, const std::string& game, void (*tell)(std::string_view line));

}  // namespace orv
