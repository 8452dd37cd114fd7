// The millisecond clock, debugger output and the C runtime's generator.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/host/large_pages.h"
#include "platform/win32/win32.h"
#include "support/FreshGameFolder.h"
#include "support/TempFolder.h"

namespace {

TEST(Clock, NeverRunsBackwardsAndCountsSleptTime) {
    DWORD previous = timeGetTime();
    for (int i = 0; i < 1000; ++i) {
        const DWORD now = timeGetTime();
        // Unsigned difference, as the frame timer compares, stays small.
        EXPECT_LT(now - previous, 0x80000000u);
        previous = now;
    }
    const DWORD before = timeGetTime();
    Sleep(20);
    EXPECT_GE(timeGetTime() - before, 20u);
    EXPECT_EQ(TIMERR_NOERROR, timeBeginPeriod(1));
    EXPECT_EQ(TIMERR_NOERROR, timeEndPeriod(1));
}

// Debugger output reaches the terminal only when asked for, one message a line.
TEST(DebugOutput, ReachesStandardErrorOnlyWhenAsked) {
    const char* const kVariable = "ORVALIS_DEBUG_OUTPUT";
    const struct {
        const char* value;  // nullptr: not set
        std::string expected;
    } cases[] = {
        {nullptr, ""},
        {"", ""},
        {"0", ""},
        {"1", "SceneBase::Initialize() [初期シーン:42]\nsettings: file can't open !\n2 lines\nin one\n"},
    };
    for (const auto& c : cases) {
        if (c.value)
            setenv(kVariable, c.value, 1);
        else
            unsetenv(kVariable);
        testing::internal::CaptureStderr();
        OutputDebugStringW(L"SceneBase::Initialize() [初期シーン:42]\r\n");
        OutputDebugStringW(L"settings: file can't open !");  // no line end of its own
        OutputDebugStringW(nullptr);
        OutputDebugStringW(L"");
        OutputDebugStringW(L"2 lines\r\nin one");
        EXPECT_EQ(c.expected, testing::internal::GetCapturedStderr()) << (c.value ? c.value : "(not set)");
    }
    unsetenv(kVariable);
    EXPECT_TRUE(FreeConsole());
}

TEST(CrtRand, RepeatsTheRuntimeSequence) {
    const struct {
        unsigned seed;
        std::vector<int> values;
    } cases[] = {
        {1, {41, 18467, 6334, 26500, 19169, 15724}},
        {0, {38, 7719, 21238, 2437, 8855, 11797}},
    };
    for (const auto& c : cases) {
        CrtSrand(c.seed);
        for (const int expected : c.values) EXPECT_EQ(expected, CrtRand()) << "seed " << c.seed;
    }
}

DWORD WINAPI Draw(LPVOID parameter) {
    auto* values = static_cast<std::vector<int>*>(parameter);
    for (int& v : *values) v = CrtRand();
    return 0;
}

TEST(CrtRand, ThreadsShareOneSequenceWithoutLosingSteps) {
    constexpr int kThreads = 4;
    constexpr int kEach = 5000;
    CrtSrand(12345);
    std::vector<int> expected(kThreads * kEach);
    for (int& v : expected) v = CrtRand();

    CrtSrand(12345);
    std::vector<std::vector<int>> drawn(kThreads, std::vector<int>(kEach));
    HANDLE threads[kThreads];
    for (int i = 0; i < kThreads; ++i) threads[i] = CreateThread(nullptr, 0, Draw, &drawn[i], 0, nullptr);
    std::vector<int> all;
    for (int i = 0; i < kThreads; ++i) {
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(threads[i], INFINITE));
        CloseHandle(threads[i]);
        all.insert(all.end(), drawn[i].begin(), drawn[i].end());
    }
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, all);
}

const std::string kOurSettings =
    "glibc.malloc.hugetlb=1:glibc.malloc.mmap_max=0:glibc.malloc.trim_threshold=268435456:"
    "glibc.malloc.arena_max=1";

// The settings the launcher hands the game: added after the user's own,
// and nothing changed when the user already said anything of large pages.
TEST(LargePages, SettingsAreAddedOnceAfterTheUsers) {
    const std::string& ours = kOurSettings;
    const struct {
        const char* before;
        std::string after;
    } cases[] = {
        {nullptr, ours},
        {"", ours},
        {"glibc.malloc.arena_max=2",
         "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1:glibc.malloc.mmap_max=0:"
         "glibc.malloc.trim_threshold=268435456"},
        {"glibc.malloc.trim_threshold=0",
         "glibc.malloc.trim_threshold=0:glibc.malloc.hugetlb=1:glibc.malloc.mmap_max=0:"
         "glibc.malloc.arena_max=1"},
        {"glibc.malloc.tcache_count=0", "glibc.malloc.tcache_count=0:" + ours},
        {ours.c_str(), ours},
        {"glibc.malloc.hugetlb=0", "glibc.malloc.hugetlb=0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.after, orv::WithLargeHeapPages(c.before)) << (c.before ? c.before : "(unset)");
}

// Faulting heap in ahead happens only under the game's settings, a step at
// a time while the caller still wants it, only while the heap's filled part,
// with what others take meanwhile, stays within the size asked for, and
// stops after a step far slower than a step takes.
TEST(LargePages, HeapIsFaultedInOnlyUnderTheSettingsWhileWantedAndWithinTheSize) {
    const char* saved = std::getenv("GLIBC_TUNABLES");
    const std::string before = saved ? saved : "";
    constexpr size_t kBlock = size_t(16) << 20;
    const struct {
        bool settings;
        size_t roomBlocks2;  // room above the heap's size, in half blocks
        int wantedBlocks;
        bool othersTake;    // each ask, another block is taken and kept
        int asked;          // times the caller is asked
        bool slow = false;  // each ask takes far longer than a step
    } cases[] = {
        {false, 8, 9, false, 0},       // not under the settings: never
        {true, 8, 2, false, 3},        // stops when no longer wanted
        {true, 5, 9, false, 2},        // two whole steps fit the room
        {true, 8, 9, true, 2},         // one step, then the others' blocks fill the room
        {true, 1, 9, false, 0},        // no room for a step: none
        {true, 8, 9, false, 1, true},  // a slow step: no more
    };
    // Under AddressSanitizer blocks come from its own allocator, and the heap
    // glibc reports does not grow: there only the size checked at the start
    // can stop the warming.
    const size_t heapBefore = orv::HeapBytes();
    void* probe = std::malloc(kBlock);
    const bool heapGrows = orv::HeapBytes() >= heapBefore + kBlock;
    std::free(probe);
    for (const auto& c : cases) {
        if (c.othersTake && !heapGrows) continue;
        if (c.settings)
            setenv("GLIBC_TUNABLES", kOurSettings.c_str(), 1);
        else
            unsetenv("GLIBC_TUNABLES");
        const size_t ceiling = orv::HeapBytes() + c.roomBlocks2 * kBlock / 2;
        int asked = 0;
        std::vector<char*> taken;
        orv::FaultInHeapWhile(
            ceiling,
            [&] {
                // Sizes no freed block fits, so the heap grows by each.
                if (c.othersTake)
                    taken.push_back(static_cast<char*>(std::malloc(kBlock + (taken.size() + 1) * 4096)));
                if (c.slow) std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return ++asked <= c.wantedBlocks;
            },
            c.slow ? std::chrono::milliseconds(10) : std::chrono::hours(1));  // what a loaded machine never takes
        for (char* block : taken) std::free(block);
        EXPECT_EQ(asked, c.asked) << c.settings << " " << c.roomBlocks2 << " " << c.othersTake;
    }
    if (saved)
        setenv("GLIBC_TUNABLES", before.c_str(), 1);
    else
        unsetenv("GLIBC_TUNABLES");
}

// Another thread's blocks land beside the warmed memory while it is warmed;
// freed, the warmed memory must take a block of several steps, below the
// blocks the other took. (Warmed step by step, it would be free spans of one
// step each between the other's blocks: the large block would go above them
// all, into memory not yet filled, and the heap would hold those spans filled
// and unused.) Run in a process of its own started under the game's settings.
TEST(LargePagesDeathTest, WarmedHeapTakesALargeBlockAfterOthersTookBlocksBesideIt) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator places blocks its own way";
#endif
    constexpr size_t kStep = size_t(16) << 20;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* saved = std::getenv("GLIBC_TUNABLES");
    const std::string before = saved ? saved : "";
    setenv("GLIBC_TUNABLES", kOurSettings.c_str(), 1);
    EXPECT_EXIT(
        {
            std::vector<char*> others;
            // No step limit: where the blocks go is the point here, and a
            // loaded machine may take longer for one step than the game allows.
            orv::FaultInHeapWhile(
                orv::HeapBytes() + 8 * kStep,
                [&] {
                    others.push_back(static_cast<char*>(std::malloc(65536)));
                    return true;
                },
                std::chrono::hours(1));
            auto* large = static_cast<char*>(std::malloc(5 * kStep));
            const bool inWarmed = others.size() > 1 && large < others.front();
            std::free(large);
            std::_Exit(inWarmed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    if (saved)
        setenv("GLIBC_TUNABLES", before.c_str(), 1);
    else
        unsetenv("GLIBC_TUNABLES");
}

// Resident memory of this process, in bytes.
size_t ResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return static_cast<size_t>(std::atoll(line.c_str() + 6)) * 1024;
    return 0;
}

// Under the game's settings the heap keeps what is freed, filled; given back,
// a freed block between blocks in use stops counting as resident, but only
// once more than a little lies free. Each case runs in a process of its own
// started under the settings.
TEST(LargePagesDeathTest, FreeHeapGivenBackIsNoLongerResident) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps blocks its own way";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* saved = std::getenv("GLIBC_TUNABLES");
    const std::string before = saved ? saved : "";
    setenv("GLIBC_TUNABLES", kOurSettings.c_str(), 1);
    struct Case {
        size_t block;
        bool givenBack;
    };
    for (const Case c : {Case{size_t(64) << 20, true}, Case{orv::kGiveBackOver / 2, false}}) {
        SCOPED_TRACE(c.block);
        EXPECT_EXIT(
            {
                auto* block = static_cast<char*>(std::malloc(c.block));
                void* after = std::malloc(65536);  // keeps the block off the heap's top
                std::memset(block, 1, c.block);
                std::free(block);
                const size_t kept = ResidentBytes();
                const bool gave = orv::GiveBackFreeHeap();
                const size_t given = ResidentBytes();
                std::free(after);
                const bool shrank = kept >= given + c.block / 2;
                std::_Exit(gave == c.givenBack && shrank == c.givenBack ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
    if (saved)
        setenv("GLIBC_TUNABLES", before.c_str(), 1);
    else
        unsetenv("GLIBC_TUNABLES");
}

// Test processes sweep away the game folders of runs that ended without
// removing theirs (killed, aborted): only those whose process has ended.
TEST(TestFolders, OnlyFoldersOfEndedProcessesAreSwept) {
    namespace fs = std::filesystem;
    const test_support::TempFolder temp;
    const fs::path& parent = temp.path();
    for (const char* name :
         {"test-game.ended", "test-game.killed", "test-game.live", "test-game.plain", "other.ended"})
        fs::create_directory(parent / name);
    // Processes that held their folder and ended, one cleanly, one killed.
    for (const auto& [name, killed] : {std::pair{"test-game.ended", false}, {"test-game.killed", true}}) {
        const pid_t child = fork();
        if (child == 0) {
            if (!test_support::HoldFolder(parent / name)) _exit(1);
            if (killed) raise(SIGKILL);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
    }
    ASSERT_TRUE(fs::exists(parent / "test-game.killed" / test_support::kHolderFile));
    std::ofstream(parent / "other.ended" / test_support::kHolderFile) << "";
    ASSERT_TRUE(test_support::HoldFolder(parent / "test-game.live"));  // this process, running

    EXPECT_EQ(2, test_support::RemoveDeadFolders(parent, "test-game."));
    EXPECT_FALSE(fs::exists(parent / "test-game.ended"));
    EXPECT_FALSE(fs::exists(parent / "test-game.killed"));
    EXPECT_TRUE(fs::exists(parent / "test-game.live")) << "its process runs";
    EXPECT_TRUE(fs::exists(parent / "test-game.plain")) << "no holder: perhaps being made";
    EXPECT_TRUE(fs::exists(parent / "other.ended")) << "another name";
}

// A test's temporary folder goes with the test, also one made unwritable; a
// process that ends without removing its own (killed, or exiting the way a
// death test's child does) leaves nothing for long, and a live process's
// folders are never taken.
TEST(TestFolders, TemporaryFoldersGoWithTheirTestOrTheirProcess) {
    namespace fs = std::filesystem;
    const test_support::TempFolder outer;
    fs::path inner;
    {
        const test_support::TempFolder temp;
        inner = temp.path();
        temp.Write("locked/in/file", "bytes");
        fs::permissions(temp.path() / "locked", fs::perms::none);
    }
    EXPECT_FALSE(fs::exists(inner));
    // A child makes a folder, tells the root of its folders and ends as it
    // is told: killed, or through exit() as a death test's child does.
    const auto child = [](bool killed) {
        int report[2];
        if (pipe(report) != 0) return fs::path();
        const pid_t pid = fork();
        if (pid == 0) {
            const test_support::TempFolder temp;
            temp.Write("file", "bytes");
            const std::string root = temp.path().parent_path().string();
            if (write(report[1], root.data(), root.size()) != static_cast<ssize_t>(root.size())) _exit(1);
            if (killed) raise(SIGKILL);
            std::exit(0);
        }
        close(report[1]);
        char buffer[512];
        const ssize_t length = pid > 0 ? read(report[0], buffer, sizeof buffer) : -1;
        close(report[0]);
        int status = 0;
        if (pid > 0) waitpid(pid, &status, 0);
        return length > 0 ? fs::path(std::string(buffer, static_cast<size_t>(length))) : fs::path();
    };
    const fs::path killed = child(true);
    ASSERT_FALSE(killed.empty());
    EXPECT_NE(killed, outer.path().parent_path()) << "each process has a root of its own";
    EXPECT_TRUE(fs::exists(killed)) << "nobody removed it yet";
    // The next process to make a root sweeps the killed one's.
    const fs::path exited = child(false);
    ASSERT_FALSE(exited.empty());
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_FALSE(fs::exists(exited));
    EXPECT_TRUE(fs::is_directory(outer.path())) << "a live process's folder stays";
}

// The launcher the player starts (built beside the test folder): it becomes
// the game program next to it, with the arguments and the settings above.
TEST(LargePages, LauncherStartsTheGameBesideItWithTheSettings) {
    const test_support::TempFolder temp;
    const std::string dir = temp.path().string();
    ASSERT_EQ(0, std::system(("cp ../game/orvalis " + dir + "/orvalis").c_str())) << "build the game first";
    auto run = [&](const char* environment) {
        std::string out;
        FILE* pipe = popen(
            (std::string(environment) + " " + dir + "/orvalis -windowed 'two words' 2>&1; echo \"exit $?\"").c_str(),
            "r");
        char line[512];
        while (pipe && std::fgets(line, sizeof line, pipe)) out += line;
        if (pipe) pclose(pipe);
        return out;
    };
    // No game beside it: said on the terminal, and a failing exit code.
    EXPECT_NE(std::string::npos, run("env -u GLIBC_TUNABLES").find("no orvalis-game in " + dir + " (a build)"));
    EXPECT_NE(std::string::npos, run("env -u GLIBC_TUNABLES").find("exit 127"));

    {
        std::FILE* game = std::fopen((dir + "/orvalis-game").c_str(), "w");
        ASSERT_NE(nullptr, game);
        std::fputs("#!/bin/sh\necho \"$GLIBC_TUNABLES|$1|$2|$#\"\n", game);
        std::fclose(game);
    }
    ASSERT_EQ(0, std::system(("chmod +x " + dir + "/orvalis-game").c_str()));
    EXPECT_EQ(kOurSettings + "|-windowed|two words|2\nexit 0\n", run("env -u GLIBC_TUNABLES"));
    EXPECT_EQ("glibc.malloc.hugetlb=0|-windowed|two words|2\nexit 0\n",
              run("env GLIBC_TUNABLES=glibc.malloc.hugetlb=0"));
}

}  // namespace
