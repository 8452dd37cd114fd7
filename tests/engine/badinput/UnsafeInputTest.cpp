// Input that is no ordinary data: a pipe or a device where a file should be,
// bytes a terminal would act on, window sizes no device can have, a log on a
// full disk. Each is refused or replaced, and told in one printable line.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/FileBytes.h"
#include "engine/core/MessageLogManager.h"
#include "engine/core/ParamManager.h"
#include "engine/resources/ResourceTestSupport.h"
#include "platform/host/regular_file.h"
#include "platform/win32/services.h"

using namespace Quorvex;
using resources_test::ScratchFolder;

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A reader that blocks on a pipe would hang the run: the alarm ends it then,
// so the fault shows as a failure rather than a stalled suite.
struct HangGuard {
    HangGuard() { alarm(120); }
    ~HangGuard() { alarm(0); }
};

TEST(UnsafeInput, ReadersOpenOnlyRegularFilesAndNeverBlock) {
    ScratchFolder folder;
    const std::string text = "GameSetting::Client_Width = 800\n";
    const std::string plain = folder.Write("plain.txt", text).string();
    const std::string pipe = (folder.path() / "pipe").string();
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    const std::string device = (folder.path() / "device").string();
    ASSERT_EQ(0, symlink("/dev/null", device.c_str()));
    const std::string dir = (folder.path() / "dir").string();
    ASSERT_EQ(0, mkdir(dir.c_str(), 0700));

    // Each reader the game's files go through: true when it took the file.
    const std::vector<std::pair<const char*, std::function<bool(const std::string&)>>> readers = {
        {"OpenRegularFile",
         [](const std::string& path) {
             const int fd = OpenRegularFile(path.c_str());
             if (fd >= 0) close(fd);
             return fd >= 0;
         }},
        {"_wfopen",
         [](const std::string& path) {
             FILE* file = _wfopen(Utf8ToWide(path).c_str(), L"rb");
             if (file) std::fclose(file);
             return file != nullptr;
         }},
        {"ReadFileAsIs",
         [](const std::string& path) {
             FileBytes bytes;
             return ReadFileAsIs(Utf8ToWide(path).c_str(), bytes) == 0;
         }},
        {"ParamManager",
         [](const std::string& path) { return ParamManager().LoadFile(Utf8ToWide(path).c_str()) == 0; }},
    };
    const struct {
        const char* kind;
        std::string path;
        bool taken;
        int error;
    } files[] = {
        {"a regular file", plain, true, 0},
        {"a pipe with no writer", pipe, false, kNotRegularFileError},
        {"a device", device, false, kNotRegularFileError},
        {"a folder", dir, false, EISDIR},
        {"nothing", (folder.path() / "none").string(), false, ENOENT},
    };
    const HangGuard guard;
    for (const auto& file : files)
        for (const auto& [reader, read] : readers) {
            SCOPED_TRACE(std::string(reader) + " on " + file.kind);
            errno = 0;
            EXPECT_EQ(read(file.path), file.taken);
            // The parameter reader logs after the open, which may change errno.
            if (!file.taken && std::string(reader) != "ParamManager") {
                EXPECT_EQ(errno, file.error);
            }
        }
    EXPECT_EQ(ErrnoText(kNotRegularFileError), "not a regular file");

    // What the file holds is read as before, from a descriptor that blocks.
    FileBytes bytes;
    ASSERT_EQ(ReadFileAsIs(Utf8ToWide(plain).c_str(), bytes), 0);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
}

TEST(UnsafeInput, TerminalLinesHoldNoByteATerminalActsOn) {
    const struct {
        std::string text;
        bool keepLineBreaks;
        std::string printable;
    } cases[] = {
        {"plain text, 日本語\t", false, "plain text, 日本語\\x09"},
        {"\x1b[2J cleared", false, "\\x1B[2J cleared"},
        {"two\nlines\r\n", false, "two\\x0Alines\\x0D\\x0A"},
        {"two\nlines\tkept", true, "two\nlines\tkept"},
        // A CR alone moves the cursor back over what was written: only a CR LF
        // line end keeps it.
        {"100%\r 50%\r\nnext\a", true, "100%\\x0D 50%\r\nnext\\x07"},
        {"C1 \xc2\x9b"
         "2J and DEL \x7f",
         true, "C1 \\xC2\\x9B2J and DEL \\x7F"},
        {"not UTF-8 \xff\xfe, cut \xe3\x81", false, "not UTF-8 \\xFF\\xFE, cut \\xE3\\x81"},
        {std::string("NUL \0 inside", 12), false, "NUL \\x00 inside"},
    };
    for (const auto& c : cases) EXPECT_EQ(PrintableText(c.text, c.keepLineBreaks), c.printable) << c.printable;

    // A failure line with a file's bytes in its name and reason stays one line.
    ::testing::internal::CaptureStderr();
    ReportFailure("data/\x1b]0;title\x07.png", "PNG chunk \x1b[2J not known\norvalis: forged line");
    const std::vector<std::string> lines = Lines(::testing::internal::GetCapturedStderr());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "orvalis: data/\\x1B]0;title\\x07.png: PNG chunk \\x1B[2J not known\\x0Aorvalis: forged line");
}

TEST(UnsafeInput, BadWindowSizesAreWarnedOnceAndReplacedByTheDefault) {
    ScratchFolder folder;
    const wchar_t* key = GameSetting::Client_Width;
    const struct {
        const char* name;
        std::string line;  // the whole file
        int value;
        const char* told;  // in the one terminal line; null: nothing told
    } cases[] = {
        {"good", "GameSetting::Client_Width = 800\n", 800, nullptr},
        {"spaces", "GameSetting::Client_Width = 800 \r\n", 800, nullptr},
        {"plus", "GameSetting::Client_Width = +640", 640, nullptr},
        {"word", "GameSetting::Client_Width = abc\n", 1280, "\"abc\" is not a whole number from 16 to 8192"},
        {"trailing", "GameSetting::Client_Width = 12abc\n", 1280, "\"12abc\" is not a whole number"},
        {"huge", "GameSetting::Client_Width = 99999999\n", 1280, "\"99999999\" is not a whole number"},
        {"overflow", "GameSetting::Client_Width = 99999999999999999999\n", 1280, "is not a whole number"},
        {"negative", "GameSetting::Client_Width = -640\n", 1280, "\"-640\" is not a whole number"},
        {"zero", "GameSetting::Client_Width = 0\n", 1280, "\"0\" is not a whole number"},
        {"empty file", "", 1280, "GameSetting::Client_Width: missing; using 1280"},
        // A byte that is no UTF-8 is kept as read, and shown escaped.
        {"random bytes", "GameSetting::Client_Width=\x01\xfe\x1b[2J", 1280, "\"\\x01\\xFE\\x1B[2J\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring file = folder.Write(std::string(c.name) + ".txt", c.line).wstring();
        ParamManager params;
        ASSERT_EQ(params.LoadFile(file.c_str()), 0);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(params.GetIntInRange(key, 16, 8192, 1280), c.value);
        EXPECT_EQ(params.GetIntInRange(key, 16, 8192, 1280), c.value) << "the same answer again";
        const std::vector<std::string> lines = Lines(::testing::internal::GetCapturedStderr());
        if (!c.told) {
            EXPECT_TRUE(lines.empty()) << lines[0];
            continue;
        }
        ASSERT_EQ(lines.size(), 1u) << "told once";
        EXPECT_EQ(lines[0].rfind("orvalis: " + WideToUtf8(file) + ": GameSetting::Client_Width: ", 0), 0u)
            << lines[0];
        EXPECT_NE(lines[0].find(c.told), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("; using 1280"), std::string::npos) << lines[0];
    }
}

// A full disk lets the log be made and then takes nothing: said once, and
// logging goes on harmlessly. A file-size limit stands for the disk: lines
// longer than it fill it (the captured terminal line stays within it).
TEST(UnsafeInput, ALogThatCannotBeWrittenIsToldOnce) {
    ScratchFolder folder;
    const std::string full = (folder.path() / "MsgLog.txt").string();
    MessageLogManager log;
    log.SetConsoleEcho(false);
    ASSERT_EQ(log.Open(Utf8ToWide(full).c_str()), 0);
    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit none = before;
    none.rlim_cur = 4096;
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    ::testing::internal::CaptureStderr();
    const std::wstring longer(5000, L'x');
    for (int i = 0; i < 3; ++i) EXPECT_EQ(log.Log(LogLevel::Info, L"Test", longer.c_str()), 0);
    const std::vector<std::string> lines = Lines(::testing::internal::GetCapturedStderr());
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldSignal);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "orvalis: " + full + ": cannot be written: File too large; the game runs without its log");
    EXPECT_FALSE(log.IsOpen());

    // One that cannot be made at all is told the same way.
    const std::string unmade = (folder.path() / "no-folder" / "MsgLog.txt").string();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(log.Open(Utf8ToWide(unmade).c_str()), -1);
    EXPECT_EQ(
        ::testing::internal::GetCapturedStderr(),
        "orvalis: " + unmade + ": cannot be written: No such file or directory; the game runs without its log\n");
}

}  // namespace
