// Files replaced whole: through symbolic links, under a lock two processes
// share, and their temporaries told apart by who holds them.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/host/durable_file.h"

namespace {

namespace fs = std::filesystem;

class DurableFile : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/orv-durable-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    void Link(const std::string& target, const std::string& name) const {
        ASSERT_EQ(::symlink(target.c_str(), Path(name).c_str()), 0) << name;
    }
    // Holds an exclusive lock on `name` the way another game would (its own
    // open file); -1 when it could not.
    int Hold(const std::string& name) const {
        const int fd = ::open(Path(name).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    void Age(const std::string& name, int seconds) const {
        const struct timespec then[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, Path(name).c_str(), then, 0), 0);
    }

    std::string folder_;
};

TEST_F(DurableFile, LinksLeadToTheirFileAndLinksToNothingAreRefused) {
    fs::create_directory(Path("elsewhere"));
    Write("elsewhere/settings", "kept");
    Link("elsewhere/settings", "relative");  // read from the link's folder
    Link(Path("elsewhere/settings"), "absolute");
    Link("relative", "chain");
    Link("elsewhere/missing", "dangling");
    Link("loop-b", "loop-a");
    Link("loop-a", "loop-b");
    const struct {
        const char* name;
        bool found;
        std::string target;  // or the words of why not
    } cases[] = {
        {"plain-and-missing", true, Path("plain-and-missing")},
        {"relative", true, Path("elsewhere/settings")},
        {"absolute", true, Path("elsewhere/settings")},
        {"chain", true, Path("elsewhere/settings")},
        {"dangling", false, "a link to " + Path("elsewhere/missing") + ", which does not exist"},
        {"loop-a", false, "loop"},
    };
    for (const auto& c : cases) {
        std::string target, why;
        EXPECT_EQ(orv::FinalTarget(Path(c.name).c_str(), target, why), c.found) << c.name;
        if (c.found)
            EXPECT_EQ(fs::path(target).lexically_normal(), fs::path(c.target)) << c.name;
        else
            EXPECT_NE(why.find(c.target), std::string::npos) << c.name << ": " << why;
    }
}

TEST_F(DurableFile, AFileIsReplacedThroughItsLinkWhichStays) {
    fs::create_directory(Path("elsewhere"));
    Write("elsewhere/settings", "old");
    Link("elsewhere/settings", "settings");
    std::string why;
    ASSERT_TRUE(orv::ReplaceFileWhole(Path("settings").c_str(), "new", why)) << why;
    EXPECT_TRUE(fs::is_symlink(Path("settings")));
    EXPECT_EQ(Read("elsewhere/settings"), "new");
    // The temporary went next to the file it replaced, and is gone.
    for (const auto& folder : {folder_, Path("elsewhere")})
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();

    // A link to nothing is not made into a file.
    Link("elsewhere/missing", "dangling");
    EXPECT_FALSE(orv::ReplaceFileWhole(Path("dangling").c_str(), "new", why));
    EXPECT_FALSE(fs::exists(Path("elsewhere/missing")));
    EXPECT_TRUE(fs::is_symlink(Path("dangling")));
}

// A temporary is in use while someone holds it, whatever process id its name
// carries (another process namespace has its own); one nobody holds is left
// over. The old fixed name, written without a lock, goes once it is old.
TEST_F(DurableFile, StaleTemporariesAreTheOnesNobodyHolds) {
    const std::string live = "settings.tmp." + std::to_string(::getppid());
    const struct {
        std::string name;
        bool held;
        int age;
        bool removed;
    } cases[] = {
        {"settings.tmp.999999999", true, 0, false},  // a live game elsewhere
        {live, false, 0, true},                      // left by a game whose id is in use again
        {"settings.tmp.12", false, 0, true},
        {"settings.tmp", false, 5, false},  // maybe being written by an older version
        {"settings.tmp", false, 120, true},
    };
    for (const auto& c : cases) {
        Write(c.name, "part of a save");
        if (c.age) Age(c.name, c.age);
        const int holder = c.held ? Hold(c.name) : -1;
        ASSERT_EQ(c.held, holder >= 0);
        orv::RemoveStaleTemporaries(Path("settings").c_str());
        EXPECT_EQ(fs::exists(Path(c.name)), !c.removed) << c.name << " age " << c.age;
        if (holder >= 0) ::close(holder);
        fs::remove(Path(c.name));
    }

    // While a game holds the file's lock it may be writing any of them.
    Write("settings.tmp.12", "part of a save");
    const int saving = Hold("settings.lock");
    ASSERT_GE(saving, 0);
    EXPECT_EQ(orv::RemoveStaleTemporaries(Path("settings").c_str()), 0);
    EXPECT_TRUE(fs::exists(Path("settings.tmp.12")));
    ::close(saving);
    EXPECT_EQ(orv::RemoveStaleTemporaries(Path("settings").c_str()), 1);
}

// Two processes adding to one counter each time: with the read and the write
// under one lock, no addition is lost.
TEST_F(DurableFile, ChangesOfTwoProcessesAreNeverLost) {
    constexpr int kChanges = 150;
    Write("counter", "0");
    const std::string file = Path("counter");
    const orv::FileChange addOne = [](const std::string* current, std::string& next, std::string& why) {
        if (!current) {
            why = "no counter";
            return false;
        }
        next = std::to_string(std::atoi(current->c_str()) + 1);
        return true;
    };
    pid_t children[2];
    for (pid_t& child : children) {
        child = ::fork();
        ASSERT_GE(child, 0);
        if (child != 0) continue;
        std::string keptAs, keptWhy, why;
        for (int i = 0; i < kChanges; ++i)
            if (!orv::ChangeFileWhole(file.c_str(), 64, ".bad", addOne, keptAs, keptWhy, why)) ::_exit(1);
        ::_exit(0);
    }
    for (pid_t child : children) {
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_EQ(Read("counter"), std::to_string(2 * kChanges));
    EXPECT_FALSE(fs::exists(Path("counter.bad")));
}

// What a change cannot use is kept aside before the file is written anew; a
// FIFO in the file's, its temporary's or its lock's place never blocks.
TEST_F(DurableFile, UnusableContentIsKeptAsideAndNothingWaits) {
    const orv::FileChange refuseFoo = [](const std::string* current, std::string& next, std::string& why) {
        if (current && *current == "foo") {
            why = "not mine";
            return false;
        }
        next = current ? *current + "+" : "fresh";
        return true;
    };
    std::string keptAs, keptWhy, why;
    const auto change = [&](const char* name) {
        return orv::ChangeFileWhole(Path(name).c_str(), 64, ".bad", refuseFoo, keptAs, keptWhy, why);
    };

    Write("damaged", "foo");
    ASSERT_TRUE(change("damaged")) << why;
    EXPECT_EQ(keptAs, Path("damaged.bad"));
    EXPECT_EQ(keptWhy, "not mine");
    EXPECT_EQ(Read("damaged.bad"), "foo");
    EXPECT_EQ(Read("damaged"), "fresh");
    ASSERT_TRUE(change("damaged")) << why;
    EXPECT_TRUE(keptAs.empty());
    EXPECT_EQ(Read("damaged"), "fresh+");

    // Through a link, the file it leads to is kept aside; the link stays.
    fs::create_directory(Path("elsewhere"));
    Write("elsewhere/target", "foo");
    Link("elsewhere/target", "linked");
    ASSERT_TRUE(change("linked")) << why;
    EXPECT_EQ(Read("elsewhere/target.bad"), "foo");
    EXPECT_EQ(Read("elsewhere/target"), "fresh");
    EXPECT_TRUE(fs::is_symlink(Path("linked")));

    ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
    ASSERT_TRUE(change("pipe")) << why;
    EXPECT_TRUE(fs::is_fifo(Path("pipe.bad")));
    EXPECT_NE(keptWhy.find("FIFO"), std::string::npos) << keptWhy;
    EXPECT_EQ(Read("pipe"), "fresh");

    const struct {
        std::string fifo;
        std::string named;
    } refused[] = {
        {"locked.lock", "locked.lock is a FIFO"},
        {"temporary.tmp." + std::to_string(::getpid()), "is a FIFO"},
    };
    for (const auto& r : refused) {
        ASSERT_EQ(::mkfifo(Path(r.fifo).c_str(), 0600), 0);
        const std::string name = r.fifo.substr(0, r.fifo.find('.'));
        Write(name, "kept");
        EXPECT_FALSE(change(name.c_str())) << r.fifo;
        EXPECT_NE(why.find(r.named), std::string::npos) << why;
        EXPECT_EQ(Read(name), "kept");
        EXPECT_TRUE(fs::is_fifo(Path(r.fifo)));
    }
}

}  // namespace
