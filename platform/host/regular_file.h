// Opening files that come from outside safely: a pipe, socket or device in a
// file's place is refused at once instead of blocking the game.
#pragma once
#include <cerrno>
#include <string>
#include <string_view>

// The error of an open refused because the path names no regular file (a
// pipe, a socket or a device, which could block or never end), set in errno as
// the system's errors are. It lies beyond every errno value, so no system
// error is ever taken for it, nor it for one.
inline constexpr int kNotRegularFileError = 0x10000;

// Words for an errno value or kNotRegularFileError.
std::string FileErrorText(int error);

// Opens a regular file for reading without ever blocking on the open: a
// descriptor (close-on-exec), or -1 with errno set (EISDIR for a folder,
// kNotRegularFileError for anything else that is not a regular file).
int OpenRegularFile(const char* path);

// The same for writing: the file is made when missing and emptied unless
// appended to. A pipe, device or folder in its place is refused at once and
// left as it was; a link is followed.
int OpenRegularFileForWriting(const char* path, bool append);
