// A fresh game folder for a test process or a run: the data folders linked, so
// nothing large is copied, and Param.txt copied, so the settings file and the
// log written there meet no other run's.
#pragma once
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace test_support {

// Makes the folder from the mkdtemp pattern and fills it from `home`, a game
// folder; a data folder `home` lacks is left out. Empty when no folder could
// be made.
inline std::filesystem::path MakeGameFolder(const std::filesystem::path& home, std::string pattern) {
    if (!mkdtemp(pattern.data())) return {};
    const std::filesystem::path dir = pattern;
    std::error_code error;
    for (const char* name : {"data", "data2"}) {
        const std::filesystem::path target = std::filesystem::canonical(home / name, error);
        if (!error) std::filesystem::create_directory_symlink(target, dir / name, error);
    }
    std::filesystem::copy_file(home / "Param.txt", dir / "Param.txt", error);
    return dir;
}

// The file whose lock says a folder's process still runs.
inline constexpr const char* kHolderFile = "holder.lock";

// Locks the folder for this process until it ends (the descriptor is kept
// open on purpose; the system lets the lock go however the process ends).
// The file is locked before it gets its name, so a sweep never finds it
// unlocked while the process lives. False when it could not be done; a
// caller that lets the folder go before the process ends takes the
// descriptor from `held` and closes it then.
inline bool HoldFolder(const std::filesystem::path& dir, int* held = nullptr) {
    const std::filesystem::path taking = dir / "holder.lock.new";
    const int fd = ::open(taking.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(taking.c_str(), (dir / kHolderFile).c_str()) != 0) {
        ::close(fd);
        return false;
    }
    if (held) *held = fd;
    return true;
}

// Removes the folders in `parent` named `prefix` and more whose process has
// ended without removing them (an aborted or killed run): their holder file
// can be locked. Folders without one (being made, or from before holders)
// are left. Answers how many were removed.
inline int RemoveDeadFolders(const std::filesystem::path& parent, const std::string& prefix) {
    int removed = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size()) continue;
        const int fd = ::open((it->path() / kHolderFile).c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) continue;
        // Held while removing, so no other sweep takes the same folder.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code ignored;
            if (std::filesystem::remove_all(it->path(), ignored) > 0) ++removed;
        }
        ::close(fd);
    }
    return removed;
}

}  // namespace test_support
