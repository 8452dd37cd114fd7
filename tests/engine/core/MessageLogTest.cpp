/*
 * Tests the message table and the log writer. MessageTable returns nothing until Build runs; after
 * that it maps each message id to a text and a log level, and MessageTable::Log writes through the
 * process-wide MessageLogManager. The LogFile fixture gives each test its own manager with the
 * console echo off and a log file in a scratch folder, and reads the file back only after closing
 * the manager. Each line has the form "[level] source : text", and a stderr copy is added while
 * ORVALIS_DEBUG_OUTPUT is set.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestFiles.h"
#include "engine/core/MessageLogManager.h"
#include "engine/core/MessageTable.h"

using Quorvex::LogLevel;
using Quorvex::MessageId;
using Quorvex::MessageLogManager;
using Quorvex::MessageTable;

namespace {

// Maps a null text to "<null>", so no std::wstring is ever built from a null pointer and a missing
// entry shows up readably in a failure message.
std::wstring Text(int id) {
    const wchar_t* text = MessageTable::GetText(static_cast<MessageId>(id));
    return text ? text : L"<null>";
}

TEST(MessageTable, TextsByIdWithUnknownIdsGivingIdZero) {
    // Clearing first keeps the test independent of any earlier Build in the same process; before
    // Build even a known id yields null.
    MessageTable::Clear();
    EXPECT_EQ(MessageTable::GetText(MessageId::ParamFileMissing), nullptr) << "nothing before the table is built";
    MessageTable::Build();

    // Id 0 has this text, and every id the table lacks (the gap at 6, anything past 52, negatives)
    // falls back to it.
    const std::wstring unknown = L"謎のメッセージタイプ";
    EXPECT_EQ(Text(0), unknown);
    for (int id : {6, 53, 999, -1}) EXPECT_EQ(Text(id), unknown) << id;
    int known = 0;
    // Counts ids whose text differs from the fallback: 52 ids minus the gap at 6 gives 51.
    for (int id = 1; id <= 52; ++id) known += Text(id) != unknown;
    EXPECT_EQ(known, 51) << "ids 1-52 without 6 have texts of their own";

    const std::map<int, std::wstring> samples = {
        {1, L"謎の例外が発生"},
        {5, L"パラメータファイルがない"},
        {12, L"ゲーム管理クラスの初期化に失敗"},
        {22, L"頂点バッファの生成に失敗"},
        {29, L"3Dスプライト(HDR)エフェクトのロードに失敗"},
        {44, L"Commonの初期化に失敗"},
        {45, L"Common初期化完了"},
        {52, L"リソースロードスレッドを終了"},
    };
    for (const auto& [id, text] : samples) EXPECT_EQ(Text(id), text) << id;

    // The names stand for the messages' own numbers.
    const std::map<MessageId, int> names = {
        {MessageId::UnknownException, 1},    {MessageId::ParamFileMissing, 5},
        {MessageId::DebugMode, 7},           {MessageId::GameManagerInitializeFailed, 12},
        {MessageId::VertexBufferFailed, 22}, {MessageId::Sprite3DHdrEffectLoadFailed, 29},
        {MessageId::TextureLoadFailed, 40},  {MessageId::CommonInitialized, 45},
        {MessageId::AreaCreateFailed, 49},   {MessageId::LoaderThreadEnded, 52},
    };
    // Comparing each enum name with its raw number shows that the enum values are the table's own
    // numbers.
    for (const auto& [name, id] : names) EXPECT_EQ(MessageTable::GetText(name), Text(id)) << id;
}

// Failures are errors, the steps of start-up and shutdown info; an id not
// in the table is an error, as its text says.
TEST(MessageTable, EachMessageHasItsLevel) {
    struct Case {
        MessageId id;
        LogLevel level;
    };
    const Case cases[] = {
        {MessageId::Unknown, LogLevel::Error},
        {MessageId::UnknownException, LogLevel::Error},
        {MessageId::ParamFileMissing, LogLevel::Error},
        {MessageId::DebugMode, LogLevel::Info},
        {MessageId::SceneBaseInitializeStarted, LogLevel::Info},
        {MessageId::JobThreadEnded, LogLevel::Info},
        {MessageId::TextureLoadFailed, LogLevel::Error},
        {MessageId::InputDeviceInitialized, LogLevel::Info},
        {MessageId::LoaderThreadStartFailed, LogLevel::Error},
        {MessageId::LoaderThreadStarted, LogLevel::Info},
        {static_cast<MessageId>(6), LogLevel::Error},
        {static_cast<MessageId>(999), LogLevel::Error},
    };
    // The id is printed as an int so that a failure names the number; the missing ids 6 and 999
    // report Error, like Unknown.
    for (const Case& c : cases) EXPECT_EQ(MessageTable::GetLevel(c.id), c.level) << static_cast<int>(c.id);
}

// Each test owns a separate MessageLogManager object, so opening and closing it does not touch the
// process-wide Instance that other tests write through.
class LogFile : public testing::Test {
protected:
    void SetUp() override {
        // Keeps stdout quiet; only the printable-lines test turns the echo on.
        log.SetConsoleEcho(false);
        file = dir.path() / "MsgLog.txt";
    }
    // Closes the log before reading so the file holds every line written; call it once, after the
    // last Log.
    std::string Contents() {
        log.Close();
        return core_test::ReadAll(file);
    }
    core_test::TempDir dir;
    std::filesystem::path file;
    MessageLogManager log;
};

TEST_F(LogFile, OpeningTruncatesAndLinesReadLevelSourceSeparatorText) {
    // A stale line is written first; the expected contents hold only the new lines, which shows
    // that Open truncates rather than appends.
    dir.Write("MsgLog.txt", "left over from the last run\n");
    ASSERT_EQ(log.Open(file.wstring().c_str()), 0);
    struct Case {
        LogLevel level;
        const wchar_t* source;
        const wchar_t* text;
        const char* line;
    };
    // A null source becomes "Message", a null text an empty text, and an empty source leaves
    // nothing between the spaces. A text that already ends in CRLF keeps it without a second line
    // ending; the others get a single LF.
    const Case cases[] = {
        {LogLevel::Trace, nullptr, L"hello", "[trace] Message : hello\n"},
        {LogLevel::Info, L"Main", L"Common初期化完了",
         "[info] Main : Common\xE5\x88\x9D\xE6\x9C\x9F\xE5\x8C\x96\xE5\xAE\x8C\xE4\xBA\x86\n"},
        {LogLevel::Trace, L"Trace", L"[scene:42]\r\n", "[trace] Trace : [scene:42]\r\n"},
        {LogLevel::Error, L"Src", nullptr, "[error] Src : \n"},
        {LogLevel::Warning, L"", L"", "[warning]  : \n"},
    };
    std::string expected;
    for (const Case& c : cases) {
        // Log returns 0 for each case, including the null and empty ones.
        EXPECT_EQ(log.Log(c.level, c.source, c.text), 0);
        expected += c.line;
    }
    EXPECT_EQ(Contents(), expected);
}

// The terminal, when asked for, shows each log line as the file keeps it.
TEST_F(LogFile, TheTerminalCopyCarriesTheLevel) {
    ASSERT_EQ(log.Open(file.wstring().c_str()), 0);
    // Set after Open, so the manager checks the variable when it logs, not when it opens; it is
    // unset afterwards so later tests stay off the terminal.
    setenv("ORVALIS_DEBUG_OUTPUT", "1", 1);
    testing::internal::CaptureStderr();
    log.Log(LogLevel::Error, L"Main", L"failed\r\n");
    log.Log(LogLevel::Trace, nullptr, L"traced");
    const std::string terminal = testing::internal::GetCapturedStderr();
    unsetenv("ORVALIS_DEBUG_OUTPUT");
    // The terminal copy ends every line with a lone LF and drops the text's CR, while the file
    // keeps "\r\n".
    EXPECT_EQ(terminal, "[error] Main : failed\n[trace] Message : traced\n");
    EXPECT_EQ(Contents(), "[error] Main : failed\r\n[trace] Message : traced\n");
}

// A map's error text may carry any byte: the file, the terminal copy and the
// console echo show the ones a terminal acts on as "\xNN" (a lone CR too).
TEST_F(LogFile, LinesArePrintableInTheFileAndOnTheTerminal) {
    ASSERT_EQ(log.Open(file.wstring().c_str()), 0);
    setenv("ORVALIS_DEBUG_OUTPUT", "1", 1);
    log.SetConsoleEcho(true);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    // The source carries an escape sequence ended by BEL, and the text carries an escape, a
    // clear-screen sequence and a lone CR. Each of these bytes becomes "\x1B", "\x07" or "\x0D" in
    // two uppercase hex digits, while the final CRLF stays a real line ending.
    log.Log(LogLevel::Error, L"Map\x1b]0;t\a", L"line 3: \x1b[2J\rforged\r\n");
    const std::string echo = testing::internal::GetCapturedStdout();
    const std::string terminal = testing::internal::GetCapturedStderr();
    unsetenv("ORVALIS_DEBUG_OUTPUT");
    log.SetConsoleEcho(false);
    const std::string printable = "[error] Map\\x1B]0;t\\x07 : line 3: \\x1B[2J\\x0Dforged";
    EXPECT_EQ(Contents(), printable + "\r\n");
    // The console echo goes to stdout and keeps CRLF like the file; only the stderr copy ends in a
    // bare LF.
    EXPECT_EQ(echo, printable + "\r\n");
    EXPECT_EQ(terminal, printable + "\n");
}

// A pipe, device or folder in the log's place is refused at once, with one
// line, and the game logs on harmlessly.
TEST_F(LogFile, WhatIsNoFileIsRefusedAtOnce) {
    // One FIFO has no reader; the other gets a reader below, so a write open on it would succeed.
    // Both must still be refused.
    const std::filesystem::path pipe = dir.path() / "pipe";
    const std::filesystem::path read = dir.path() / "read pipe";
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    ASSERT_EQ(0, mkfifo(read.c_str(), 0600));
    const int reader = ::open(read.c_str(), O_RDONLY | O_NONBLOCK);  // opens, and so may be written to
    ASSERT_GE(reader, 0);
    for (const std::filesystem::path& path : {pipe, read, std::filesystem::path("/dev/null"), dir.path()}) {
        testing::internal::CaptureStderr();
        // Open fails with -1, and the next Log still returns 0, writing nowhere.
        EXPECT_EQ(log.Open(path.wstring().c_str()), -1) << path;
        EXPECT_EQ(log.Log(LogLevel::Info, L"Test", L"a line"), 0);
        // For a folder the reason is the system's error text; the pipes and /dev/null get the
        // code's own "not a regular file". Either way exactly one stderr line is expected.
        const std::string reason = path == dir.path() ? "Is a directory" : "not a regular file";
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "orvalis: " + path.string() + ": cannot be written: " +
                                                              reason + "; the game runs without its log\n");
        EXPECT_FALSE(log.IsOpen());
    }
    char byte;
    // A read of 0 (no writer left) or -1 (nothing to read, non-blocking) shows the refused log put
    // no byte into the pipe.
    EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing went into the pipe";
    ::close(reader);
}

TEST_F(LogFile, LongTextsAreWrittenWhole) {
    ASSERT_EQ(log.Open(file.wstring().c_str()), 0);
    const std::wstring source(20000, L'S');
    std::wstring text;
    // Alternates a three-byte UTF-8 character with 'x': 50000 × 3 + 50000 = 200000 bytes of text,
    // far beyond any small fixed buffer.
    for (int i = 0; i < 100000; ++i) text += (i % 2) ? L'x' : L'ー';
    log.Log(LogLevel::Warning, source.c_str(), text.c_str());
    const std::string contents = Contents();
    // WideToUtf8 of both parts shows that the whole line is written as UTF-8 with nothing cut.
    EXPECT_EQ(contents, "[warning] " + WideToUtf8(source) + " : " + WideToUtf8(text) + "\n");
}

TEST_F(LogFile, LinesFromManyThreadsStayWhole) {
    ASSERT_EQ(log.Open(file.wstring().c_str()), 0);
    constexpr int kThreads = 8;
    constexpr int kLines = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this, t] {
            const std::wstring source = L"Thread" + std::to_wstring(t);
            // Each line is 7 + 7 + 3 + 300 + 9 = 326 bytes plus LF, so interleaved writes from 8 ×
            // 400 = 3200 calls would be likely to split lines if Log were not atomic per line.
            const std::wstring text = std::wstring(300, static_cast<wchar_t>(L'a' + t)) + L"ジョブ";
            for (int i = 0; i < kLines; ++i) log.Log(LogLevel::Info, source.c_str(), text.c_str());
        });
    for (auto& thread : threads) thread.join();

    std::map<std::string, int> seen;
    std::istringstream lines(Contents());
    // A torn or merged line would appear here as an extra distinct key.
    for (std::string line; std::getline(lines, line);) ++seen[line];
    ASSERT_EQ(seen.size(), static_cast<size_t>(kThreads)) << "every line is one of the eight whole lines";
    for (int t = 0; t < kThreads; ++t) {
        const std::string line = "[info] Thread" + std::to_string(t) + " : " +
                                 std::string(300, static_cast<char>('a' + t)) +
                                 "\xE3\x82\xB8\xE3\x83\xA7\xE3\x83\x96";
        // Each whole line appears exactly 400 times, so no line was lost or duplicated.
        EXPECT_EQ(seen[line], kLines) << t;
    }
}

// Uses the shared Instance, because the free print functions and MessageTable::Log write to it
// rather than to a fixture's own manager.
TEST(MessageLog, TracesAndTableLinesGoToTheProcessLog) {
    core_test::TempDir dir;
    auto& log = MessageLogManager::Instance();
    log.SetConsoleEcho(false);
    const auto file = dir.path() / "MsgLog.txt";
    ASSERT_EQ(log.Open(file.wstring().c_str()), 0);
    MessageTable::Build();

    int object = 0;
    // DebugPrint and FormatDebugMessage log at trace level with the default source "Message" and
    // keep the caller's CRLF; FormatLogMessage logs at the level it is given.
    Quorvex::DebugPrint(L"SceneBase::Initialize() [%s:%d]\r\n", L"first", &object);
    Quorvex::FormatDebugMessage("value %d of %s\r\n", 7, "seven");
    Quorvex::FormatLogMessage(LogLevel::Warning, "kept as %s", "settings.bad");
    // MessageTable::Log takes the level from GetLevel and the text from the table, so
    // CommonInitialized logs as info and TextureLoadFailed as error.
    MessageTable::Log(MessageId::CommonInitialized, L"Main");
    MessageTable::Log(MessageId::TextureLoadFailed, L"Load");
    log.Close();

    const std::string address = std::to_string(reinterpret_cast<uintptr_t>(&object));
    EXPECT_EQ(core_test::ReadAll(file),
              "[trace] Message : SceneBase::Initialize() [first:" + address +
                  "]\r\n"
                  "[trace] Message : value 7 of seven\r\n"
                  "[warning] Message : kept as settings.bad\n"
                  "[info] Main : Common\xE5\x88\x9D\xE6\x9C\x9F\xE5\x8C\x96\xE5\xAE\x8C\xE4\xBA\x86\n"
                  "[error] Load : \xE3\x83\x86\xE3\x82\xAF\xE3\x82\xB9\xE3\x83\x81\xE3\x83\xA3\xE3\x81\xAE"
                  "\xE8\xAA\xAD\xE3\x81\xBF\xE8\xBE\xBC\xE3\x81\xBF\xE3\x81\xAB\xE5\xA4\xB1\xE6\x95\x97\n");
}

}  // namespace
