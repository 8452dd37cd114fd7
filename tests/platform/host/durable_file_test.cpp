// Files replaced whole: through symbolic links to regular files only, under a
// lock two processes share and that never stops a save, and their temporaries
// told apart by who holds them.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/durable_file.h"
#include "support/LocklessChild.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

class DurableFile : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return temp_.File(name); }
    void Write(const std::string& name, const std::string& bytes) const { temp_.Write(name, bytes); }
    std::string Read(const std::string& name) const { return temp_.Read(name); }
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
    // Replaces `name` (what it leads to) with `bytes`: false with why.
    bool Put(const std::string& name, const std::string& bytes, orv::FileChangeNotes& notes, std::string& why) {
        const orv::FileChange put = [&](const std::string*, std::string& next, std::string&) {
            next = bytes;
            return true;
        };
        return orv::ChangeFileWhole(Path(name).c_str(), 64, ".bad", put, notes, why);
    }
    // The names in the folder (or a folder in it), sorted.
    std::vector<std::string> Names(const std::string& folder = "") const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Path(folder))) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    void Age(const std::string& name, int seconds) const {
        const struct timespec then[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, Path(name).c_str(), then, 0), 0);
    }

    test_support::TempFolder temp_;
    const std::string folder_ = temp_.path().string();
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
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    Link("fifo", "to-fifo");
    Link("elsewhere", "to-folder");
    Link("/dev/null", "to-device");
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
        // Never written through: the link stands for what it leads to.
        {"to-fifo", false, "a link to " + Path("fifo") + ", a FIFO, not a regular file"},
        {"to-folder", false, "a folder, not a file"},
        {"to-device", false, "a link to /dev/null, a device, not a regular file"},
        {"fifo", true, Path("fifo")},  // no link: the file's own name, kept aside by a save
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
    orv::FileChangeNotes notes;
    ASSERT_TRUE(Put("settings", "new", notes, why)) << why;
    EXPECT_TRUE(fs::is_symlink(Path("settings")));
    EXPECT_EQ(Read("elsewhere/settings"), "new");
    // The temporary went next to the file it replaced, and is gone.
    for (const auto& folder : {folder_, Path("elsewhere")})
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();

    // A link to nothing is not made into a file.
    Link("elsewhere/missing", "dangling");
    EXPECT_FALSE(Put("dangling", "new", notes, why));
    EXPECT_FALSE(fs::exists(Path("elsewhere/missing")));
    EXPECT_TRUE(fs::is_symlink(Path("dangling")));
}

// A link to what is not a regular file (the usual way to keep a program from
// saving is a link to /dev/null) is left as it is: nothing is written through
// it, set aside, renamed or made beside what it leads to.
TEST_F(DurableFile, ALinkToWhatIsNoRegularFileIsLeftAlone) {
    fs::create_directory(Path("target"));
    ASSERT_EQ(::mkfifo(Path("target/fifo").c_str(), 0600), 0);
    fs::create_directory(Path("target/folder"));
    // A device of the test's own, like /dev/null: only root may make one.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::mknod(Path("target/null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
    }
    const std::vector<std::string> before = Names("target");
    for (const char* target : {"target/fifo", "target/folder", "target/null"}) {
        if (!fs::exists(fs::symlink_status(Path(target)))) continue;
        fs::remove(Path("settings"));
        Link(Path(target), "settings");
        std::string why;
        orv::FileChangeNotes notes;
        EXPECT_FALSE(Put("settings", "written", notes, why)) << target;
        EXPECT_NE(why.find("not a"), std::string::npos) << why;
        EXPECT_TRUE(notes.keptAs.empty()) << notes.keptAs;
        EXPECT_EQ(fs::read_symlink(Path("settings")), Path(target));
        EXPECT_EQ(orv::RemoveStaleTemporaries(Path("settings").c_str()), 0);
    }
    EXPECT_EQ(Names("target"), before) << "nothing made, renamed or set aside there";
    EXPECT_TRUE(fs::is_fifo(Path("target/fifo")));
    EXPECT_TRUE(fs::is_empty(Path("target/folder")));
    if (!root) GTEST_SKIP() << "not root: the link to a device of the test's own was not tried";
    struct stat device;
    ASSERT_EQ(::lstat(Path("target/null").c_str(), &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode));
    EXPECT_EQ(device.st_rdev, ::makedev(1, 3));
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
        orv::FileChangeNotes notes;
        std::string why;
        for (int i = 0; i < kChanges; ++i)
            // However slow the disk, each waits for the other.
            if (!orv::ChangeFileWhole(file.c_str(), 64, ".bad", addOne, notes, why, std::chrono::minutes(1)) ||
                !notes.lockWhy.empty())
                ::_exit(1);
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
// FIFO in the file's or its temporary's place never blocks.
TEST_F(DurableFile, UnusableContentIsKeptAsideAndNothingWaits) {
    const orv::FileChange refuseFoo = [](const std::string* current, std::string& next, std::string& why) {
        if (current && *current == "foo") {
            why = "not mine";
            return false;
        }
        next = current ? *current + "+" : "fresh";
        return true;
    };
    orv::FileChangeNotes notes;
    std::string why;
    const std::string& keptAs = notes.keptAs;
    const std::string& keptWhy = notes.keptWhy;
    const auto change = [&](const char* name) {
        return orv::ChangeFileWhole(Path(name).c_str(), 64, ".bad", refuseFoo, notes, why);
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

    const std::string temporary = "temporary.tmp." + std::to_string(::getpid());
    ASSERT_EQ(::mkfifo(Path(temporary).c_str(), 0600), 0);
    Write("temporary", "kept");
    EXPECT_FALSE(change("temporary"));
    EXPECT_NE(why.find("is a FIFO"), std::string::npos) << why;
    EXPECT_EQ(Read("temporary"), "kept");
    EXPECT_TRUE(fs::is_fifo(Path(temporary)));
}

// A flock that refuses as NFS does: an exclusive lock only on a descriptor
// open for writing.
int NfsFlock(int fd, int operation) {
    if ((operation & LOCK_EX) && (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
        errno = EBADF;
        return -1;
    }
    return ::flock(fd, operation);
}

int NoFlock(int, int) {
    errno = ENOLCK;
    return -1;
}

// Puts a stand-in flock in place for one test.
struct LockFunctionFor {
    explicit LockFunctionFor(orv::LockFunction lock) { orv::SetLockFunction(lock); }
    ~LockFunctionFor() { orv::SetLockFunction(nullptr); }
};

// On NFS the lock is taken as on a local disk, and the temporaries of ended
// games still go.
TEST_F(DurableFile, OnNfsTheLockIsTakenAndStaleTemporariesGo) {
    const LockFunctionFor nfs(NfsFlock);
    Write("settings.tmp.12", "part of a save");
    EXPECT_EQ(orv::RemoveStaleTemporaries(Path("settings").c_str()), 1);
    for (const char* contents : {"first", "second"}) {  // no lock yet, then the lock file of the first
        orv::FileChangeNotes notes;
        std::string why;
        ASSERT_TRUE(Put("settings", contents, notes, why)) << why;
        EXPECT_EQ(notes.lockWhy, "") << notes.lockFile;
        EXPECT_EQ(Read("settings"), contents);
    }
    // Held by another game, it is still refused to this one.
    const int holder = Hold("settings.lock");
    ASSERT_GE(holder, 0);
    Write("settings.tmp.12", "part of a save");
    EXPECT_EQ(orv::RemoveStaleTemporaries(Path("settings").c_str()), 0);
    ::close(holder);
}

// A lock that cannot be made, taken, or is held by another program beyond a
// short wait: the change goes ahead without it, as it did before there was a
// lock, and says why.
TEST_F(DurableFile, ALockThatCannotBeHadNeverStopsAChange) {
    struct Case {
        const char* what;
        std::function<int()> prepare;  // a descriptor to close afterwards, or -1
        orv::LockFunction lock;
        const char* lockWhy;
    };
    const Case cases[] = {
        {"a folder in its place", [&] { return fs::create_directory(Path("settings.lock")) ? -1 : -2; }, nullptr,
         "is a folder, not a file"},
        {"a FIFO in its place", [&] { return ::mkfifo(Path("settings.lock").c_str(), 0600) == 0 ? -1 : -2; }, nullptr,
         "is a FIFO, not a regular file"},
        {"a link in its place", [&] { return ::symlink("settings", Path("settings.lock").c_str()) == 0 ? -1 : -2; },
         nullptr, "is a link, not a regular file"},
        {"no locks on the file system", [] { return -1; }, NoFlock, "cannot be locked: No locks available"},
        {"held by another process", [&] { return Hold("settings.lock"); }, nullptr,
         "has been held by another program for too long"},
    };
    for (const Case& c : cases) {
        fs::remove_all(Path("settings.lock"));
        Write("settings", "old");
        const int holder = c.prepare();
        ASSERT_NE(holder, -2) << c.what;
        const LockFunctionFor lock(c.lock);
        orv::FileChangeNotes notes;
        std::string why;
        EXPECT_TRUE(Put("settings", "new", notes, why)) << c.what << ": " << why;
        EXPECT_EQ(Read("settings"), "new") << c.what;
        EXPECT_EQ(notes.lockFile, Path("settings.lock")) << c.what;
        EXPECT_EQ(notes.lockWhy, c.lockWhy) << c.what;
        EXPECT_EQ(Names(), (std::vector<std::string>{"settings", "settings.lock"})) << c.what;
        if (holder >= 0) ::close(holder);
    }
}

// Temporaries where locks do not work at all: the process id in a
// temporary's name tells whether its game has ended, and so whether it goes;
// the fixed name of older versions still goes by its age.
TEST_F(DurableFile, WithoutLocksTheProcessIdTellsWhichTemporariesAreStale) {
    const LockFunctionFor none(NoFlock);
    const pid_t ended = test_support::EndedProcessId();
    ASSERT_GT(ended, 0);
    const test_support::WaitingProcess running;
    ASSERT_GT(running.Pid(), 0);
    const struct {
        std::string name;
        int age;
        bool removed;
    } cases[] = {
        {"settings.tmp." + std::to_string(ended), 0, true},
        {"settings.tmp." + std::to_string(::getpid()), 0, true},      // not saving: left by an earlier game
        {"settings.tmp." + std::to_string(running.Pid()), 0, false},  // may be its save in progress
        {"settings.tmp.0", 0, false},
        {"settings.tmp", 5, false},
        {"settings.tmp", 120, true},
    };
    for (const auto& c : cases) {
        Write(c.name, "part of a save");
        if (c.age) Age(c.name, c.age);
        EXPECT_EQ(orv::RemoveStaleTemporaries(Path("settings").c_str()), c.removed ? 1 : 0) << c.name;
        EXPECT_EQ(fs::exists(Path(c.name)), !c.removed) << c.name << " age " << c.age;
        fs::remove(Path(c.name));
    }

    // A save finds its own name taken by what an earlier game left: it is
    // replaced, not taken for another game's save.
    Write("settings.tmp." + std::to_string(::getpid()), "part of a save");
    orv::FileChangeNotes notes;
    std::string why;
    EXPECT_TRUE(Put("settings", "new", notes, why)) << why;
    EXPECT_EQ(Names(), (std::vector<std::string>{"settings", "settings.lock"}));
}

// Two games on a damaged file with locks that do not work: while one reads
// the damaged file, the other may set it aside and save a good one. Only the
// very file found damaged is ever set aside; a good one that took its place
// is read and joined, and one moved in that instant goes back where nothing
// has come since. Each case changes the folder at a step of the game under
// test: right after its read, or while one of its renames that must not
// replace is held (to the first free name aside, to the next when that was
// taken, and back).
TEST_F(DurableFile, WithoutLocksOnlyTheFileFoundDamagedIsSetAside) {
    const std::string settings = Path("settings");
    // Another game's save: the damaged file set aside, its own written.
    const auto otherSaves = [&] {
        ASSERT_EQ(::rename(settings.c_str(), Path("settings.bad").c_str()), 0);
        Write("settings", "good");
    };
    const auto goneAside = [&] { ASSERT_EQ(::rename(settings.c_str(), Path("settings.bad").c_str()), 0); };
    const auto thirdSaves = [&] { Write("settings", "third"); };
    const std::function<void()> nothing;
    const struct {
        const char* what;
        bool otherSavesAfterTheRead;
        std::vector<std::function<void()>> atRenames;
        const char* settings;
        const char* bad;
        const char* bad1;  // null when there must be none
        bool keptByThisGame;
    } cases[] = {
        {"no other game", false, {}, "fresh", "damaged", nullptr, true},
        {"another game saved after the read", true, {}, "good+", "damaged", nullptr, false},
        {"another game saved just before the rename", false, {otherSaves}, "good+", "damaged", nullptr, false},
        {"another game set it aside just before the rename", false, {goneAside}, "fresh", "damaged", nullptr, false},
        {"a third game saved before the good file was put back",
         false,
         {otherSaves, nothing, thirdSaves},
         "third+",
         "damaged",
         "good",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : Names()) fs::remove(Path(name));
        Write("settings", "damaged");
        const orv::FileChange refuseDamaged = [&, first = true](const std::string* current, std::string& next,
                                                                std::string& why) mutable {
            if (current && *current == "damaged") {
                if (c.otherSavesAfterTheRead && first) otherSaves();
                first = false;
                why = "damaged";
                return false;
            }
            next = current ? *current + "+" : "fresh";
            return true;
        };
        test_support::LocklessChild game;
        std::string why;
        ASSERT_TRUE(game.Start(
            [&] {
                orv::FileChangeNotes notes;
                std::string failure;
                if (!orv::ChangeFileWhole(settings.c_str(), 64, ".bad", refuseDamaged, notes, failure)) ::_exit(1);
                if (notes.lockWhy != "cannot be locked: No locks available") ::_exit(2);
                ::_exit(notes.keptAs == (c.keptByThisGame ? Path("settings.bad") : "") ? 0 : 3);
            },
            test_support::LocklessChild::Hold::kRenames, why))
            << why;
        for (const auto& step : c.atRenames) {
            std::string from, to;
            ASSERT_TRUE(game.NextRename(from, to, std::chrono::seconds(30)));
            if (step) step();
            game.Release();
        }
        const int status = game.Finish(std::chrono::seconds(30));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_EQ(Read("settings"), c.settings);
        EXPECT_EQ(Read("settings.bad"), c.bad);
        if (c.bad1)
            EXPECT_EQ(Read("settings.bad.1"), c.bad1) << "nothing lost";
        else
            EXPECT_FALSE(fs::exists(Path("settings.bad.1")));
        EXPECT_FALSE(fs::exists(Path("settings.bad.2")));
    }
}

// A file that another program replaces with another damaged one each time it
// is read (no lock stops it) is not chased for ever: the change gives up,
// says so, sets nothing aside, and notes why, so that the game plays on.
TEST_F(DurableFile, AFileReplacedAtEveryReadIsLeftAsItIs) {
    const LockFunctionFor none(NoFlock);
    Write("settings", "damaged 0");
    int reads = 0;
    const orv::FileChange replaceEachTime = [&](const std::string* current, std::string&, std::string& why) {
        fs::remove(Path("settings"));
        Write("settings", "damaged " + std::to_string(++reads));
        why = "damaged: " + (current ? *current : "none");
        return false;
    };
    orv::FileChangeNotes notes;
    std::string why;
    EXPECT_FALSE(orv::ChangeFileWhole(Path("settings").c_str(), 64, ".bad", replaceEachTime, notes, why));
    EXPECT_NE(why.find("replaced again and again"), std::string::npos) << why;
    EXPECT_TRUE(notes.replacedAtEveryRead) << "the game then plays on without saving, rather than stopping";
    EXPECT_GT(reads, 1);
    EXPECT_LT(reads, 100);
    EXPECT_EQ(Read("settings"), "damaged " + std::to_string(reads));
    EXPECT_EQ(Names(), (std::vector<std::string>{"settings", "settings.lock"}));
}

}  // namespace
