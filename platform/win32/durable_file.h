// Files that hold the player's progress: read without ever blocking, replaced
// whole or not at all (also across a crash or a power cut), and set aside
// without overwriting one set aside before. Two games may share a folder:
// each writes through a temporary of its own.
// Each function answers false when it fails and puts why, in words, in `why`.
#pragma once
#include <cstddef>
#include <string>

#include "platform/win32/whole_file.h"  // ReadRegularFile

namespace orv {

// Makes `bytes` the content of `path`: written to "<path>.tmp.<pid>" (made
// new, never shared), flushed to the disk, renamed over `path`, and the
// folder flushed, so `path` holds either the old or the new content whole.
bool ReplaceFileWhole(const char* path, const std::string& bytes, std::string& why);

// Removes the temporaries of `path` left by games that have ended
// ("<path>.tmp", from before temporaries were per process, and
// "<path>.tmp.<pid>" whose process is gone). A running game's is left alone.
// Answers how many were removed.
int RemoveStaleTemporaries(const char* path);

// Renames `path` to the first free name of "<path><suffix>",
// "<path><suffix>.1", "<path><suffix>.2", ...; a file already there is never
// replaced. `keptAs` gets the name used.
bool KeepAside(const char* path, const char* suffix, std::string& keptAs, std::string& why);

}  // namespace orv
