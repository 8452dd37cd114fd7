/*
 * Reads an outside file whole in two calls. Open turns away anything but a regular file within the
 * caller's size limit and keeps its descriptor and size, and Read then fills the caller's buffer
 * from it. FileKindText words what stands in a refused file's place. Open must come first; a
 * second Open closes the earlier file.
 */
#include "platform/host/whole_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host/regular_file.h"

namespace orv {

const char* FileKindText(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder, not a file";
    if (S_ISFIFO(mode)) return "a FIFO, not a regular file";
    if (S_ISSOCK(mode)) return "a socket, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
    return "not a regular file";
}

RegularFileReader::~RegularFileReader() {
    if (m_fd >= 0) ::close(m_fd);
}

bool RegularFileReader::Open(const char* path, size_t limit, std::string& why) {
    // Reset first, so any failure below leaves no descriptor open and Size at 0.
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_size = 0;
    if (!path || !*path) {
        why = std::strerror(ENOENT);
        return false;
    }
    const int fd = OpenRegularFile(path);
    struct stat info;
    if (fd < 0) {
        // Saved before stat, which may overwrite errno.
        const int error = errno;
        // Say what the name holds when that is why it was refused.
        if (::stat(path, &info) == 0 && !S_ISREG(info.st_mode))
            why = FileKindText(info.st_mode);
        else
            why = FileErrorText(error);
        return false;
    }
    // Taken from the open descriptor, not the path, so the size belongs to the very file that will
    // be read.
    if (::fstat(fd, &info) != 0) {
        why = std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > limit) {
        why = "the file is far too large";
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_size = static_cast<size_t>(info.st_size);
    return true;
}

bool RegularFileReader::Read(void* into, size_t size, size_t& done, std::string& why) {
    done = 0;
    if (m_fd < 0) {
        why = std::strerror(EBADF);
        return false;
    }
    auto* out = static_cast<char*>(into);
    while (done < size) {
        const ssize_t n = ::read(m_fd, out + done, size - done);
        // A signal cut the read short; try again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            return false;
        }
        if (n == 0) break;  // shortened while being read
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace orv
