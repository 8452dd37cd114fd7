// Files that hold the player's progress: read without ever blocking, replaced
// whole or not at all (also across a crash or a power cut), and set aside
// without overwriting one set aside before. Two games may share a folder:
// a change is read, joined and written under a lock on "<file>.lock" that
// the other game waits for (a second at most), and each writes through a
// temporary of its own. A name that is a symbolic link stands for the regular
// file it leads to: that file is replaced, in its own folder, and the link
// stays; a link to anything else (a device, a FIFO, a folder) is refused.
// Each function answers false when it fails and puts why, in words, in `why`.
#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "platform/host/whole_file.h"  // ReadRegularFile

namespace orv {

// The name of the file `path` stands for: `path` itself, or where the
// symbolic links it is lead (which may not exist yet when `path` does not
// exist either). False for a link that leads to nothing, round in a loop, or
// to what is not a regular file (never written through nor set aside).
bool FinalTarget(const char* path, std::string& target, std::string& why);

// How long a change waits for the lock while another program holds it: a
// save holds it a few milliseconds, and the frame of a game that waits must
// not stall for one that is stuck.
inline constexpr std::chrono::milliseconds kLockWait{1000};

// What a change made of a file's content (null when there is none): the
// bytes to write, or false when the content is not the file's own (damaged),
// with why.
using FileChange = std::function<bool(const std::string* current, std::string& next, std::string& why)>;

// What a change did beside writing the file, for the player to be told.
struct FileChangeNotes {
    // Where content the change could not use was kept aside (empty when
    // none was), and why it could not be used.
    std::string keptAs;
    std::string keptWhy;
    // The lock the change went ahead without, and why it could not be had
    // (empty when the change held it).
    std::string lockFile;
    std::string lockWhy;
    // The file was replaced by another unreadable one at every read, so it
    // was neither set aside nor written over (something other than a game
    // writes it): the change was given up.
    bool replacedAtEveryRead = false;
};

// Makes what `change` makes of the content of `path` (of the file it leads
// to, a regular file or none yet) the file's content: the content is read (up
// to `limit` bytes) and the file replaced under the file's lock, so a change
// of another game in between is never lost. The new content is written to
// "<file>.tmp.<pid>" (made new, locked while it is written, never shared),
// flushed to the disk, renamed over the file, and the folder flushed, so the
// file holds either the old or the new content whole. Content that cannot be
// read or that `change` refuses is first kept aside under `damagedSuffix` (as
// KeepAside), then `change` gets none; only the very file that was read is
// set aside, so one another game put in its place meanwhile (there is no
// lock to stop it) is read in turn, and one moved in that instant goes back
// where nothing has come since (a file replaced at every read is given up
// on after a few reads, and left). A lock that cannot be made or taken, or that
// another program holds longer than `lockWait`, is gone without: the change
// goes ahead as if there were no other game, and `notes` say why.
bool ChangeFileWhole(const char* path, size_t limit, const char* damagedSuffix, const FileChange& change,
                     FileChangeNotes& notes, std::string& why, std::chrono::milliseconds lockWait = kLockWait);

// The flock(2) every lock of these files goes through. A test puts a stand-in
// here (a file system that refuses some locks); null puts flock back.
using LockFunction = int (*)(int fd, int operation);
void SetLockFunction(LockFunction lock);

// Removes the temporaries of `path` (of the file it leads to) left by games
// that have ended: "<file>.tmp.<pid>" that nobody holds, and "<file>.tmp",
// from before temporaries were per process and locked, once unchanged for a
// minute. A running game's, in whatever process namespace, is left alone, and
// all of them while another game holds the file's lock. Where locks do not
// work at all, the process id in the name tells instead, as seen from this
// process namespace: a temporary whose process no longer exists (or is this
// one) is removed, one whose process runs is left; the fixed name goes by its
// age alone.
// Answers how many were removed.
int RemoveStaleTemporaries(const char* path);

// Renames `path` to the first free name of "<path><suffix>",
// "<path><suffix>.1", "<path><suffix>.2", ...; a file already there is never
// replaced. `keptAs` gets the name used.
bool KeepAside(const char* path, const char* suffix, std::string& keptAs, std::string& why);

}  // namespace orv
