// Files that hold the player's progress: read without ever blocking, replaced
// whole or not at all (also across a crash or a power cut), and set aside
// without overwriting one set aside before. Two games may share a folder:
// a change is read, joined and written under a lock on "<file>.lock" that
// the other game waits for, and each writes through a temporary of its own.
// A name that is a symbolic link stands for the file it leads to: that file
// is replaced, in its own folder, and the link stays.
// Each function answers false when it fails and puts why, in words, in `why`.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

#include "platform/host/whole_file.h"  // ReadRegularFile

namespace orv {

// The name of the file `path` stands for: `path` itself, or where the
// symbolic links it is lead (which may not exist yet when `path` does not
// exist either). False for a link that leads to nothing or round in a loop.
bool FinalTarget(const char* path, std::string& target, std::string& why);

// Makes `bytes` the content of `path` (of the file it leads to): written to
// "<file>.tmp.<pid>" (made new, locked while it is written, never shared),
// flushed to the disk, renamed over the file, and the folder flushed, so the
// file holds either the old or the new content whole.
bool ReplaceFileWhole(const char* path, const std::string& bytes, std::string& why);

// What a change makes of a file's content (null when there is none): the
// bytes to write, or false when the content is not the file's own (damaged),
// with why.
using FileChange = std::function<bool(const std::string* current, std::string& next, std::string& why)>;

// Replaces `path` whole (as ReplaceFileWhole) with what `change` makes of its
// content, read (up to `limit` bytes) under the file's lock, so a change of
// another game in between is never lost. Content that cannot be read or that
// `change` refuses is first kept aside under `damagedSuffix` (as KeepAside;
// `keptAs` gets the name, `keptWhy` why), then `change` gets none.
bool ChangeFileWhole(const char* path, size_t limit, const char* damagedSuffix, const FileChange& change,
                     std::string& keptAs, std::string& keptWhy, std::string& why);

// Removes the temporaries of `path` (of the file it leads to) left by games
// that have ended: "<file>.tmp.<pid>" that nobody holds, and "<file>.tmp",
// from before temporaries were per process and locked, once unchanged for a
// minute. A running game's, in whatever process namespace, is left alone.
// Answers how many were removed.
int RemoveStaleTemporaries(const char* path);

// Renames `path` to the first free name of "<path><suffix>",
// "<path><suffix>.1", "<path><suffix>.2", ...; a file already there is never
// replaced. `keptAs` gets the name used.
bool KeepAside(const char* path, const char* suffix, std::string& keptAs, std::string& why);

}  // namespace orv
