// A fresh folder for one test under the system's temporary folder, removed
// with everything in it when the test is done, passed or failed.
//
// The folders of one process live in a root of its own, "orv_test.XXXXXX",
// held by a lock while it has folders and removed, lock and all, with its
// last folder. What a process that never got to remove its root leaves (killed,
// crashed, or a death test's child ending in _exit) is swept by the next
// process that makes a root; a child ending in exit() removes its own.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <system_error>

#include "support/FreshGameFolder.h"  // HoldFolder, RemoveDeadFolders

namespace test_support {

namespace temp_folder_detail {

inline constexpr const char* kRootPrefix = "orv_test.";

// Removes `path` and all it holds, also folders a test left without
// permissions (where the user is not root, remove_all cannot enter them).
inline void RemoveEverything(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::remove_all(path, error);
    if (!error || !fs::exists(fs::symlink_status(path, error))) return;
    std::error_code ignored;
    if (fs::is_directory(fs::symlink_status(path, ignored)))
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (fs::recursive_directory_iterator it(path, ignored), end; !ignored && it != end; it.increment(ignored))
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path, error);
}

// The root of this process's folders: made with the first folder, and gone
// with the last one or when the process exits.
struct Root {
    std::mutex mutex;
    std::filesystem::path path;
    // The descriptor holding the root's lock; -1 while there is no root.
    int holder = -1;
    pid_t owner = 0;
    int live = 0;
    unsigned long next = 0;
};

inline Root& TheRoot() {
    // Never destroyed: the exit handler below runs after static destructors.
    static Root* root = new Root;
    return *root;
}

inline void RemoveRootAtExit() {
    Root& root = TheRoot();
    // A forked child that exits leaves its parent's root alone.
    if (!root.path.empty() && root.owner == ::getpid()) RemoveEverything(root.path);
}

}  // namespace temp_folder_detail

class TempFolder {
public:
    TempFolder() {
        namespace fs = std::filesystem;
        using namespace temp_folder_detail;
        Root& root = TheRoot();
        std::lock_guard<std::mutex> guard(root.mutex);
        if (root.path.empty() || root.owner != ::getpid()) {
            // A forked child's copy of its parent's lock (the parent's own
            // keeps holding it).
            if (root.holder >= 0) ::close(root.holder);
            root.holder = -1;
            std::error_code error;
            const fs::path parent = fs::temp_directory_path(error);
            // Roots of processes that ended without removing theirs.
            RemoveDeadFolders(parent, kRootPrefix);
            std::string pattern = (parent / (std::string(kRootPrefix) + "XXXXXX")).string();
            if (!::mkdtemp(pattern.data())) std::abort();  // no test can run without its folder
            if (!HoldFolder(pattern, &root.holder)) {
                RemoveEverything(pattern);
                std::abort();
            }
            static const bool registered = std::atexit(RemoveRootAtExit) == 0;
            (void)registered;
            root.path = pattern;
            root.owner = ::getpid();
            root.live = 0;
        }
        path_ = root.path / std::to_string(root.next++);
        std::error_code error;
        if (!fs::create_directory(path_, error)) std::abort();
        ++root.live;
        owner_ = ::getpid();
    }
    ~TempFolder() {
        using namespace temp_folder_detail;
        // A forked child that returns through here leaves its parent's folder.
        if (owner_ != ::getpid()) return;
        Root& root = TheRoot();
        std::lock_guard<std::mutex> guard(root.mutex);
        RemoveEverything(path_);
        if (root.owner == owner_ && --root.live == 0) {
            RemoveEverything(root.path);
            root.path.clear();
            ::close(root.holder);
            root.holder = -1;
        }
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The name of `name` in the folder.
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    // Writes `bytes` to `name` (its folders made as needed): its path.
    std::filesystem::path Write(const std::string& name, const std::string& bytes) const {
        const std::filesystem::path file = path_ / name;
        std::error_code error;
        std::filesystem::create_directories(file.parent_path(), error);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        return file;
    }
    // The content of `name`, empty when it cannot be read.
    std::string Read(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path path_;
    pid_t owner_ = 0;
};

}  // namespace test_support
