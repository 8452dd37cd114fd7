// The tests' temporary folders: each process's root goes with its last
// folder, and so does the lock that holds it, so a long test binary never
// runs out of descriptors.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>
#include <system_error>

#include "support/TempFolder.h"

namespace temp_folder_test {

namespace fs = std::filesystem;

int OpenDescriptors() {
    int count = 0;
    std::error_code error;
    for (fs::directory_iterator it("/proc/self/fd", error), end; !error && it != end; it.increment(error)) ++count;
    return count;
}

// The soft limit on descriptors lowered for the scope, then put back.
class LoweredDescriptorLimit {
public:
    explicit LoweredDescriptorLimit(rlim_t limit) {
        ok_ = ::getrlimit(RLIMIT_NOFILE, &saved_) == 0;
        rlimit lowered = saved_;
        lowered.rlim_cur = limit;
        ok_ = ok_ && ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~LoweredDescriptorLimit() {
        if (ok_) ::setrlimit(RLIMIT_NOFILE, &saved_);
    }
    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    bool ok_ = false;
};

// One folder after another, each the only one alive: each makes a root and
// takes it away again, with the root's lock, under a limit that leaves room
// for a few descriptors only.
TEST(TempFolders, FoldersOneAfterAnotherKeepNoDescriptorOpen) {
    const int before = OpenDescriptors();
    const LoweredDescriptorLimit limit(before + 8);
    ASSERT_TRUE(limit.ok());
    for (int i = 0; i < 100; ++i) {
        // Checked before the next folder: a leak would abort the process
        // once the limit is reached.
        ASSERT_EQ(before, OpenDescriptors()) << "after " << i << " folders";
        fs::path root;
        {
            const test_support::TempFolder temp;
            root = temp.path().parent_path();
            ASSERT_TRUE(fs::is_directory(temp.path()));
            ASSERT_TRUE(fs::exists(root / test_support::kHolderFile));
        }
        ASSERT_FALSE(fs::exists(root)) << "left behind: " << root;
    }
    EXPECT_EQ(before, OpenDescriptors());
}

}  // namespace temp_folder_test
