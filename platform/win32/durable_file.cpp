#include "platform/win32/durable_file.h"

#include "platform/win32/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orv {

namespace {

constexpr int kMostKeptAside = 1000;

bool Fail(std::string& why, int error) {
    why = std::strerror(error);
    return false;
}

bool Fail(std::string& why, const char* text) {
    why = text;
    return false;
}

// The folder part of `path` ("." for a bare name) and the name in it.
void Split(const std::string& path, std::string& folder, std::string& name) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder = ".";
        name = path;
    } else {
        folder = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// A rename is on the disk only once its folder is: without this a power cut
// can bring back the old name, or neither.
void FlushFolder(const std::string& path) {
    std::string folder, name;
    Split(path, folder, name);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // Some file systems cannot flush a folder; the file itself is in place.
    ::fsync(fd);
    ::close(fd);
}

bool Exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

}  // namespace

bool ReplaceFileWhole(const char* path, const std::string& bytes, std::string& why) {
    if (!path || !*path) return Fail(why, ENOENT);
    const std::string temporary = std::string(path) + ".tmp." + std::to_string(::getpid());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
        // Named after this process, so left by an ended one with the same id.
        ::unlink(temporary.c_str());
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }
    if (fd < 0) return Fail(why, errno);
    // The content must be on the disk before the name points at it, or a
    // power cut can leave a renamed but empty file.
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const int writeError = errno;
    if (::close(fd) != 0 && written) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return Fail(why, error);
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return Fail(why, writeError);
    }
    if (::rename(temporary.c_str(), path) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return Fail(why, error);
    }
    FlushFolder(path);
    return true;
}

int RemoveStaleTemporaries(const char* path) {
    if (!path || !*path) return 0;
    std::string folder, name;
    Split(path, folder, name);
    const std::string fixed = name + ".tmp";
    const std::string perProcess = fixed + ".";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    const std::string prefix = folder + "/";
    while (const dirent* entry = ::readdir(dir)) {
        const std::string entryName = entry->d_name;
        bool stale = entryName == fixed;
        if (!stale && entryName.size() > perProcess.size() &&
            entryName.compare(0, perProcess.size(), perProcess) == 0) {
            const std::string digits = entryName.substr(perProcess.size());
            if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
            const pid_t pid = static_cast<pid_t>(std::atol(digits.c_str()));
            // Another running game's save in progress is left alone.
            stale = pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
        }
        if (stale && ::unlink((prefix + entryName).c_str()) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

bool KeepAside(const char* path, const char* suffix, std::string& keptAs, std::string& why) {
    keptAs.clear();
    if (!path || !*path || !suffix) return Fail(why, ENOENT);
    const std::string base = std::string(path) + suffix;
    for (int i = 0; i < kMostKeptAside; ++i) {
        const std::string candidate = i == 0 ? base : base + "." + std::to_string(i);
        if (::renameat2(AT_FDCWD, path, AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) {
            keptAs = candidate;
            FlushFolder(candidate);
            return true;
        }
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) return Fail(why, errno);
        // A file system that cannot refuse to replace: look first.
        if (Exists(candidate)) continue;
        if (::rename(path, candidate.c_str()) != 0) return Fail(why, errno);
        keptAs = candidate;
        FlushFolder(candidate);
        return true;
    }
    return Fail(why, "too many files already kept aside");
}

}  // namespace orv
