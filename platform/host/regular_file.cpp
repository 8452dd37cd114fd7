// Opening files that come from outside without ever blocking on them.
#include "platform/host/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

// Keeps fd when it is a regular file, put back to blocking use; otherwise
// closes it and answers -1 with errno telling why.
int KeepRegularFile(int fd) {
    if (fd < 0) return -1;
    struct stat info;
    int refused = 0;
    if (::fstat(fd, &info) != 0)
        refused = errno;
    else if (S_ISDIR(info.st_mode))
        refused = EISDIR;
    else if (!S_ISREG(info.st_mode))
        refused = kNotRegularFileError;
    else {
        // Reads and writes of the file then wait for their data as usual.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) refused = errno;
    }
    if (refused) {
        ::close(fd);
        errno = refused;
        return -1;
    }
    return fd;
}

}  // namespace

std::string FileErrorText(int error) {
    if (error == kNotRegularFileError) return "not a regular file";
    return std::strerror(error);
}

int OpenRegularFile(const char* path) {
    if (!path || !*path) {
        errno = ENOENT;
        return -1;
    }
    // Without O_NONBLOCK the open of a pipe waits for a writer, for ever.
    return KeepRegularFile(::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
}

int OpenRegularFileForWriting(const char* path, bool append) {
    if (!path || !*path) {
        errno = ENOENT;
        return -1;
    }
    // Without O_NONBLOCK the open of a pipe waits for a reader, for ever; with
    // it, a pipe nobody reads fails at once (ENXIO), and one somebody reads is
    // refused below. Nothing is cut before the file is known to be one.
    const int fd =
        ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (append ? O_APPEND : 0), 0666);
    if (fd < 0 && errno == ENXIO) errno = kNotRegularFileError;
    const int file = KeepRegularFile(fd);
    if (file >= 0 && !append && ::ftruncate(file, 0) != 0) {
        const int error = errno;
        ::close(file);
        errno = error;
        return -1;
    }
    return file;
}
