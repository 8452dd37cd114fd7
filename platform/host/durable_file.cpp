#include "platform/host/durable_file.h"

#include "platform/host/program_start.h"  // FolderOf, NameTaken
#include "platform/host/regular_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>
#include <utility>

namespace orv {

namespace {

constexpr int kMostKeptAside = 1000;
// Reads of a file that another program keeps replacing before a change gives
// up: a game replaces it at most a few times while another starts.
constexpr int kMostReads = 16;
// As many links as the system follows in one name.
constexpr int kMostLinks = 40;
constexpr auto kLockPoll = std::chrono::milliseconds(2);
constexpr time_t kUnlockedTemporaryAge = 60;

LockFunction g_lock = ::flock;

bool Fail(std::string& why, int error) {
    why = std::strerror(error);
    return false;
}

bool Fail(std::string& why, std::string text) {
    why = std::move(text);
    return false;
}

// The folder `path` is in: "." for a bare name.
std::string FolderOrHere(const std::string& path) {
    const std::string folder = FolderOf(path);
    return folder.empty() ? "." : folder;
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
    const int fd = ::open(FolderOrHere(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // Some file systems cannot flush a folder; the file itself is in place.
    ::fsync(fd);
    ::close(fd);
}

// Opens a regular file to lock it: for writing, as NFS takes an exclusive
// lock only on such a descriptor, or for reading where this user may not
// write (a file another user made). Never follows a link; whatever is not a
// regular file is not opened at all, as a device may act on an open. -1 with
// why in words.
int OpenToLock(const std::string& name, bool create, std::string& why) {
    struct stat info;
    if (::lstat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        why =
            S_ISLNK(info.st_mode) ? "is a link, not a regular file" : "is " + std::string(FileKindText(info.st_mode));
        return -1;
    }
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(name.c_str(), O_RDWR | kFlags | (create ? O_CREAT : 0), 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        const int refused = errno;
        fd = ::open(name.c_str(), O_RDONLY | kFlags);
        // Not there to be read either: why it could not be made says more.
        if (fd < 0 && errno == ENOENT) errno = refused;
    }
    if (fd < 0) {
        why = "cannot be opened: " + std::string(std::strerror(errno));
        return -1;
    }
    // Made in between by someone else as something else: refused all the same.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        why = "is not a regular file";
        ::close(fd);
        return -1;
    }
    return fd;
}

// The lock of `file`, "<file>.lock": held across reading, joining and
// replacing the file, so two games never write from what the other is
// replacing. A lock on the file itself would not do: the rename replaces it.
class FileLock {
public:
    enum Outcome { kTaken, kHeld, kUnusable };

    explicit FileLock(const std::string& file) : m_name(file + ".lock") {}
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() {
        if (m_fd >= 0) ::close(m_fd);  // lets the lock go
    }

    const std::string& Name() const { return m_name; }

    // Waits up to `wait` while another program holds it: kTaken, or why not
    // (kHeld when it is held all that time) in words.
    Outcome Take(std::chrono::milliseconds wait, std::string& why) {
        m_fd = OpenToLock(m_name, true, why);
        if (m_fd < 0) return kUnusable;
        const auto until = std::chrono::steady_clock::now() + wait;
        while (g_lock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) {
                why = std::string("cannot be locked: ") + std::strerror(errno);
                return kUnusable;
            }
            if (std::chrono::steady_clock::now() >= until) {
                why = "has been held by another program for too long";
                return kHeld;
            }
            std::this_thread::sleep_for(kLockPoll);
        }
        return kTaken;
    }

private:
    std::string m_name;
    int m_fd = -1;
};

// Whether the game that named a temporary after its process id has ended:
// no process has that id here any more. This process writes its own only
// while it saves, one save at a time, so one there before is left over.
bool WriterEnded(pid_t writer) {
    if (writer == ::getpid()) return true;
    return writer > 0 && ::kill(writer, 0) != 0 && errno == ESRCH;
}

// Removes `name` when it is a regular file that no game holds locked (and,
// with `unchangedFor`, that has not changed for that many seconds): 1 when
// removed, else 0. Where locks do not work, `writer`, the process id in the
// name, tells instead (-1 for a name without one: its age alone tells).
int RemoveUnheld(const std::string& name, time_t unchangedFor, pid_t writer) {
    // Whatever is not a regular file is not opened at all: not ours, and a
    // device may act on an open.
    std::string why;
    const int fd = OpenToLock(name, false, why);
    if (fd < 0) return 0;
    struct stat info;
    bool unheld =
        ::fstat(fd, &info) == 0 && (unchangedFor == 0 || std::time(nullptr) - info.st_mtime >= unchangedFor);
    if (unheld && g_lock(fd, LOCK_EX | LOCK_NB) != 0)
        unheld = errno != EWOULDBLOCK && (writer < 0 || WriterEnded(writer));
    const bool removed = unheld && ::unlink(name.c_str()) == 0;
    ::close(fd);
    return removed ? 1 : 0;
}

// Writes `bytes` to `file` through a temporary of this process, with the
// file's lock held. The temporary is locked while it is written: a lock, not
// the process id in its name, tells it is in use, in any process namespace
// (where locks work).
bool WriteThroughTemporary(const std::string& file, const std::string& bytes, std::string& why) {
    const std::string temporary = file + ".tmp." + std::to_string(::getpid());
    // O_EXCL never opens what is there: a FIFO in its place cannot block.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST && RemoveUnheld(temporary, 0, ::getpid()))
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        struct stat info;
        if (error == EEXIST && ::lstat(temporary.c_str(), &info) == 0)
            return Fail(why, temporary + (S_ISREG(info.st_mode) ? " is in use by another game"
                                                                : " is " + std::string(FileKindText(info.st_mode))));
        return Fail(why, error);
    }
    g_lock(fd, LOCK_EX | LOCK_NB);  // new, so nobody else holds it
    // The content must be on the disk before the name points at it, or a
    // power cut can leave a renamed but empty file.
    bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    int error = errno;
    if (written && ::rename(temporary.c_str(), file.c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) ::unlink(temporary.c_str());
    // Closed only once renamed: until then its lock says it is in use. The
    // content was flushed already, so a failing close loses nothing.
    ::close(fd);
    if (!written) return Fail(why, error);
    FlushFolder(file);
    return true;
}

// What a name holds now: a file (anything but nothing) with `info`, nothing,
// or what cannot be told (errno says why).
enum class Found { kFile, kNone, kUnknown };

Found Look(const std::string& name, struct stat& info) {
    if (::lstat(name.c_str(), &info) == 0) return Found::kFile;
    return errno == ENOENT ? Found::kNone : Found::kUnknown;
}

// Whether two looks saw the same file unchanged: a save replaces a file
// whole, never writes into it.
bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Moves `from` back to `to` unless something is there by now, which is never
// replaced: `from` then stays where it is, and nothing is lost.
void PutBack(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    if (errno != EINVAL && errno != ENOSYS) return;
    // A file system that cannot refuse to replace in a rename: a link is
    // made only where there is no name.
    if (::link(from.c_str(), to.c_str()) == 0) ::unlink(from.c_str());
}

enum class SetAside { kKept, kReplaced, kFailed };

// Keeps `file` aside (as KeepAside does) only while it is the file `read`
// describes: kReplaced, with nothing set aside, once another has taken its
// place (or none has). kFailed with why in words.
SetAside SetAsideIfSame(const std::string& file, const struct stat& read, const char* suffix, std::string& keptAs,
                        std::string& why) {
    struct stat now;
    const Found found = Look(file, now);
    if (found == Found::kUnknown) {
        Fail(why, errno);
        return SetAside::kFailed;
    }
    if (found == Found::kNone || !SameFile(now, read)) return SetAside::kReplaced;
    if (!KeepAside(file.c_str(), suffix, keptAs, why))
        return NameTaken(file) ? SetAside::kFailed : SetAside::kReplaced;
    // Replaced between the look and the rename: what was moved is another
    // game's file, and goes back.
    struct stat moved;
    if (Look(keptAs, moved) == Found::kFile && SameFile(moved, read)) return SetAside::kKept;
    PutBack(keptAs, file);
    keptAs.clear();
    return SetAside::kReplaced;
}

}  // namespace

bool FinalTarget(const char* path, std::string& target, std::string& why) {
    if (!path || !*path) return Fail(why, ENOENT);
    std::string at = path;
    for (int links = 0;; ++links) {
        struct stat info;
        if (::lstat(at.c_str(), &info) != 0) {
            const int error = errno;
            if (links == 0 && error == ENOENT) break;  // made by the first save
            if (links == 0) return Fail(why, error);
            why = "a link to " + at +
                  (error == ENOENT ? ", which does not exist" : ": " + std::string(std::strerror(error)));
            return false;
        }
        if (!S_ISLNK(info.st_mode)) {
            // Written through, a device or FIFO would be opened, and set
            // aside, renamed: the player's link is left to stand for it.
            if (links > 0 && !S_ISREG(info.st_mode))
                return Fail(why, "a link to " + at + ", " + FileKindText(info.st_mode));
            break;
        }
        if (links == kMostLinks) return Fail(why, "a link that never reaches a file (a loop of links)");
        std::string next(PATH_MAX, '\0');
        const ssize_t length = ::readlink(at.c_str(), next.data(), next.size());
        if (length < 0) return Fail(why, errno);
        if (static_cast<size_t>(length) >= next.size()) return Fail(why, ENAMETOOLONG);
        next.resize(static_cast<size_t>(length));
        // A relative link is read from the folder the link is in.
        const std::string folder = FolderOf(at);
        if (next.front() != '/' && !folder.empty()) next = folder + "/" + next;
        at = next;
    }
    target = at;
    return true;
}

bool ChangeFileWhole(const char* path, size_t limit, const char* damagedSuffix, const FileChange& change,
                     FileChangeNotes& notes, std::string& why, std::chrono::milliseconds lockWait) {
    notes = FileChangeNotes();
    std::string file;
    if (!FinalTarget(path, file, why)) return false;
    FileLock lock(file);
    std::string lockWhy;
    if (lock.Take(lockWait, lockWhy) != FileLock::kTaken) {
        // Without the lock a save is as it was before there was one: nothing
        // waits, and a save of another game at the same moment may be
        // written over, until that game saves again.
        notes.lockFile = lock.Name();
        notes.lockWhy = lockWhy;
    }
    // Without the lock another game may replace the file at any moment, so
    // only the very file that was read and refused is set aside; one that
    // took its place is read in turn.
    std::string next;
    for (int reads = 0;; ++reads) {
        if (reads == kMostReads) {
            notes.replacedAtEveryRead = true;
            return Fail(why, "it was replaced again and again while it was read; it is left as it is");
        }
        struct stat before {};
        struct stat after {};
        const Found was = Look(file, before);
        std::string current, refused;
        if (ReadRegularFile(file.c_str(), limit, current, refused) && change(&current, next, refused))
            return WriteThroughTemporary(file, next, why);
        const Found is = Look(file, after);
        if (was == Found::kNone && is == Found::kNone) break;  // made by the first save
        const bool steady = was == is && (was == Found::kUnknown || SameFile(before, after));
        if (!steady) continue;
        // Never written over: what it holds may still be worth having.
        std::string keptWhyNot;
        const SetAside outcome = SetAsideIfSame(file, before, damagedSuffix, notes.keptAs, keptWhyNot);
        if (outcome == SetAside::kReplaced) continue;
        if (outcome == SetAside::kFailed) {
            why = refused + "; it could not be kept as " + file + damagedSuffix + " (" + keptWhyNot +
                  "), so it is left as it is";
            return false;
        }
        notes.keptWhy = refused;
        break;
    }
    if (!change(nullptr, next, why)) return false;
    return WriteThroughTemporary(file, next, why);
}

void SetLockFunction(LockFunction lock) { g_lock = lock ? lock : ::flock; }

int RemoveStaleTemporaries(const char* path) {
    std::string file, why;
    if (!FinalTarget(path, file, why)) return 0;
    // A game saving now holds the lock; its temporary is not stale, and the
    // others can wait for another start. Without a lock to be had, each
    // temporary's own lock still tells a live one, or where locks do not work
    // at all, the process id in its name.
    FileLock lock(file);
    if (lock.Take(std::chrono::milliseconds(0), why) == FileLock::kHeld) return 0;
    const std::string folder = FolderOrHere(file);
    const std::string fixed = file.substr(file.rfind('/') + 1) + ".tmp";
    const std::string perProcess = fixed + ".";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    const std::string prefix = folder + "/";
    while (const dirent* entry = ::readdir(dir)) {
        const std::string entryName = entry->d_name;
        if (entryName == fixed) {
            // Written unlocked by earlier versions: stale once it is unchanged
            // for far longer than a save takes.
            removed += RemoveUnheld(prefix + entryName, kUnlockedTemporaryAge, -1);
            continue;
        }
        if (entryName.size() <= perProcess.size() || entryName.compare(0, perProcess.size(), perProcess) != 0)
            continue;
        const std::string digits = entryName.substr(perProcess.size());
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        removed += RemoveUnheld(prefix + entryName, 0, static_cast<pid_t>(std::stol(digits)));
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
        if (NameTaken(candidate)) continue;
        if (::rename(path, candidate.c_str()) != 0) return Fail(why, errno);
        keptAs = candidate;
        FlushFolder(candidate);
        return true;
    }
    return Fail(why, "too many files already kept aside");
}

}  // namespace orv
