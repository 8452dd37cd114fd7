/*
 * Tests ParamManager, which turns settings lines into key/value pairs and answers typed lookups on
 * them. Each case owns a fresh instance through Loaded and feeds it either single lines through
 * ParseLine or whole files through LoadFile. Lookups by key return the stored wide string, a
 * narrow UTF-8 copy, a float, int, bool or packed colour, falling back to null or zero when the
 * key is missing. A missing file is logged through MessageTable to the process log, and
 * GetFloatInRange reports bad values on stderr.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TestFiles.h"
#include "engine/core/MessageLogManager.h"
#include "engine/core/MessageTable.h"
#include "engine/core/ParamManager.h"

using Quorvex::ParamManager;
namespace GameSetting = Quorvex::GameSetting;

namespace {

// Holds one reference for the scope of a case, so every case starts from an empty table and ends
// with Release.
struct Loaded {
    ParamManager* params = new ParamManager();
    Loaded() { params->AddRef(); }
    ~Loaded() { params->Release(); }
};

TEST(ParamManager, LinesAreSplitIntoKeyAndValue) {
    struct Case {
        const wchar_t* line;
        const wchar_t* key;
        bool present;
        float asFloat;
        int asInt;
    };
    // A key ends at '=' or whitespace, the separators after it are skipped, and the rest is the
    // value. A line that starts with "//" after blanks stores nothing, and neither does a key with
    // no value. Numbers are read from the start of the value: "2.5" gives int 2, "sixty" gives 0,
    // 99999999999 clamps to INT_MAX, and "1e400" gives float infinity but int 1, because the int
    // read stops at 'e'.
    const Case cases[] = {
        {L"FramePerSecond_Max=60\n", L"FramePerSecond_Max", true, 60.0f, 60},
        {L"FramePerSecond_Max = 60\n", L"FramePerSecond_Max", true, 60.0f, 60},
        {L"FramePerSecond_Max 60; and further words\n", L"FramePerSecond_Max", true, 60.0f, 60},
        {L"\tFramePerSecond_Min\t=\t30;\n", L"FramePerSecond_Min", true, 30.0f, 30},
        {L"JobThreadCnt 4 // four job records\n", L"JobThreadCnt", true, 4.0f, 4},
        {L"// FramePerSecond_Max 60\n", L"FramePerSecond_Max", false, 0.0f, 0},
        {L"   // JobThreadCnt = 4\n", L"JobThreadCnt", false, 0.0f, 0},
        {L"GameSetting::Client_Width 1280\n", L"GameSetting::Client_Width", true, 1280.0f, 1280},
        {L"JobThreadCnt\n", L"JobThreadCnt", false, 0.0f, 0},
        {L"\n", L"\n", false, 0.0f, 0},
        {L"FramePerSecond_Max 2.5\n", L"FramePerSecond_Max", true, 2.5f, 2},
        {L"FramePerSecond_Max -7\n", L"FramePerSecond_Max", true, -7.0f, -7},
        {L"FramePerSecond_Max sixty\n", L"FramePerSecond_Max", true, 0.0f, 0},
        {L"JobThreadCnt 99999999999\n", L"JobThreadCnt", true, 99999999999.0f, INT_MAX},
        {L"FramePerSecond_Max 1e400\n", L"FramePerSecond_Max", true, INFINITY, 1},
    };
    for (const Case& c : cases) {
        Loaded loaded;
        // ParseLine takes the line with its newline, as a file reader would pass it.
        loaded.params->ParseLine(c.line);
        const bool present = loaded.params->GetString(c.key) != nullptr;
        EXPECT_EQ(present, c.present) << "line: " << testing::PrintToString(std::wstring(c.line));
        EXPECT_EQ(loaded.params->GetFloat(c.key), c.asFloat) << testing::PrintToString(std::wstring(c.line));
        EXPECT_EQ(loaded.params->GetInt(c.key), c.asInt) << testing::PrintToString(std::wstring(c.line));
    }
}

TEST(ParamManager, LaterDuplicateWinsAndMissingKeysGiveDefaults) {
    Loaded loaded;
    loaded.params->ParseLine(L"JobThreadCnt 2\n");
    loaded.params->ParseLine(L"JobThreadCnt 6\n");
    EXPECT_EQ(loaded.params->GetInt(GameSetting::JobThreadCnt), 6);
    // The count stays 1, so the second line replaced the first entry instead of adding another.
    EXPECT_EQ(loaded.params->GetCount(), 1u);

    EXPECT_EQ(loaded.params->GetString(L"Missing"), nullptr);
    // The buffer is pre-filled; a missing key makes GetStringA return null, not the buffer.
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(loaded.params->GetStringA(L"Missing", buffer, sizeof(buffer)), nullptr);
    EXPECT_EQ(loaded.params->GetFloat(L"Missing"), 0.0f);
    EXPECT_EQ(loaded.params->GetInt(L"Missing"), 0);
    EXPECT_FALSE(loaded.params->GetBool(L"Missing"));
    EXPECT_EQ(loaded.params->GetColor(L"Missing"), 0u);
}

TEST(ParamManager, ColorsNeedFourNumbers) {
    struct Case {
        const wchar_t* line;
        DWORD color;
    };
    // The four numbers are packed as 4th<<24 | 1st<<16 | 2nd<<8 | 3rd, putting alpha in the top
    // byte: (255,128,0,64) gives 0x40FF8000. Three numbers give 0, 256 keeps only its low byte 0,
    // and a fifth number is ignored: (1,2,3,4,5) gives 0x04010203.
    const Case cases[] = {
        {L"Color (255,128,0,64)\n", 0x40FF8000u},
        {L"Color=(255,128,0,64) // alpha last\n", 0x40FF8000u},
        {L"Color (255,128,0)\n", 0u},
        {L"Color (255,128,0) // three\n", 0u},
        {L"Color (256,0,0,255)\n", 0xFF000000u},  // each number is one byte
        {L"Color (1,2,3,4,5)\n", 0x04010203u},
    };
    for (const Case& c : cases) {
        Loaded loaded;
        loaded.params->ParseLine(c.line);
        EXPECT_EQ(loaded.params->GetColor(L"Color"), c.color) << testing::PrintToString(std::wstring(c.line));
    }
}

TEST(ParamManager, NarrowValueIsCutToTheBufferWithoutSplittingACharacter) {
    Loaded loaded;
    // Two characters of three UTF-8 bytes each plus the newline make 7 bytes, which fit a 16-byte
    // buffer with the terminator.
    loaded.params->ParseLine(L"Name \u65E5\u672C\n");
    char wide[16];
    ASSERT_NE(loaded.params->GetStringA(L"Name", wide, sizeof(wide)), nullptr);
    EXPECT_STREQ(wide, "\xE6\x97\xA5\xE6\x9C\xAC\n");
    char narrow[5];
    std::memset(narrow, 'x', sizeof(narrow));
    // Five bytes leave room for 4 bytes of text; the second character would need bytes 4 to 6, so
    // only the first character's 3 bytes are kept before the terminator.
    ASSERT_EQ(loaded.params->GetStringA(L"Name", narrow, sizeof(narrow)), narrow);
    EXPECT_STREQ(narrow, "\xE6\x97\xA5");
}

TEST(ParamManager, FilesOfAnyContentAreReadWithoutHarm) {
    core_test::TempDir dir;
    std::string binary;
    // 70000 pseudo-random bytes; jobs -1 means no value is checked, only that loading succeeds.
    for (int i = 0; i < 70000; ++i) binary.push_back(static_cast<char>((i * 7919) & 0xFF));
    // A 3 MiB line with no newline precedes the key, so a reader that cuts long lines must still
    // find the next line whole.
    std::string enormous(3 * 1024 * 1024, 'A');
    enormous += "\nJobThreadCnt 3\n";
    std::string longJapanese;
    for (int i = 0; i < 30000; ++i) longJapanese += "\xE6\x97\xA5";  // 90000 bytes on one line
    longJapanese += "\nJobThreadCnt 5\n";

    struct Case {
        const char* name;
        std::string bytes;
        int jobs;
    };
    const Case cases[] = {
        {"empty", "", 0},
        {"binary", binary, -1},
        {"enormous", enormous, 3},
        {"long-multibyte", longJapanese, 5},
        {"crlf-bom", "\xEF\xBB\xBFJobThreadCnt = 2\r\nFramePerSecond_Max=60\r\n", 2},
        {"no-final-newline", "JobThreadCnt 7", 7},
        {"invalid-utf8", "JobThreadCnt \xFF\xFE 9\n", 0},
    };
    for (const Case& c : cases) {
        Loaded loaded;
        const auto file = dir.Write(c.name, c.bytes);
        ASSERT_EQ(loaded.params->LoadFile(file.wstring().c_str()), 0) << c.name;
        if (c.jobs >= 0) {
            EXPECT_EQ(loaded.params->GetInt(GameSetting::JobThreadCnt), c.jobs) << c.name;
        }
        if (std::string(c.name) == "empty") {
            EXPECT_EQ(loaded.params->GetCount(), 0u);
        }
        if (std::string(c.name) == "crlf-bom") {
            // The CR is dropped, but the stored value keeps the line's LF.
            EXPECT_STREQ(loaded.params->GetString(GameSetting::JobThreadCnt), L"2\n");
            EXPECT_EQ(loaded.params->GetFloat(GameSetting::FramePerSecond_Max), 60.0f);
        }
    }
}

TEST(ParamManager, MissingFileLogsParamFileMissingAsAnError) {
    core_test::TempDir dir;
    auto& log = Quorvex::MessageLogManager::Instance();
    const auto logFile = dir.path() / "log.txt";
    // The log is opened only so the error line can be read back; Build is needed for the message
    // to have its text.
    ASSERT_EQ(log.Open(logFile.wstring().c_str()), 0);
    Quorvex::MessageTable::Build();
    Loaded loaded;
    // A missing file makes LoadFile return -1 and log ParamFileMissing, at error level, with the
    // source "ParamManager::Initialize()".
    EXPECT_EQ(loaded.params->LoadFile(dir.Wide("absent.txt").c_str()), -1);
    log.Close();
    EXPECT_EQ(core_test::ReadAll(logFile),
              "[error] ParamManager::Initialize() : \xE3\x83\x91\xE3\x83\xA9\xE3\x83\xA1\xE3\x83\xBC\xE3\x82\xBF"
              "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x81\x8C\xE3\x81\xAA\xE3\x81\x84\n");
}

TEST(ParamManager, ShippedParamFileHoldsTheNineKeys) {
    // The tests run in <build folder>/game of the source tree.
    const char* source = std::getenv("ORV_SOURCE_DIR");
    // With no ORV_SOURCE_DIR the path is taken relative to the working directory; the test is
    // skipped rather than failed when the file is not there.
    const std::filesystem::path file = std::filesystem::path(source ? source : "../..") / "tools" / "Param.txt";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << file << " not found";
    Loaded loaded;
    const std::wstring path = file.wstring();
    ASSERT_EQ(loaded.params->LoadFile(path.c_str()), 0);
    // Exactly nine entries, so the file has no stray or duplicate keys.
    EXPECT_EQ(loaded.params->GetCount(), 9u);
    EXPECT_EQ(loaded.params->GetInt(GameSetting::Client_Width), 1280);
    EXPECT_EQ(loaded.params->GetInt(GameSetting::Client_Height), 720);
    EXPECT_EQ(loaded.params->GetInt(GameSetting::Window_Width), 1280);
    EXPECT_EQ(loaded.params->GetInt(GameSetting::Window_Height), 720);
    EXPECT_EQ(loaded.params->GetInt(GameSetting::bFullScreen), 0);
    EXPECT_TRUE(loaded.params->GetBool(GameSetting::bShowMouseCursor));
    EXPECT_EQ(loaded.params->GetFloat(GameSetting::FramePerSecond_Max), 60.0f);
    EXPECT_EQ(loaded.params->GetFloat(GameSetting::FramePerSecond_Min), 30.0f);
    EXPECT_EQ(loaded.params->GetInt(GameSetting::JobThreadCnt), 1);
}

// A frame rate that cannot run (none, a frame a minute, faster than the
// millisecond clock, not a number) is told once, naming the key, the range
// and the default used in its place.
TEST(ParamManager, RatesOutsideTheirRangeAreToldAndReplaced) {
    // GetFloatInRange(key, low, high, default) accepts only a value read whole as a finite number
    // within [low, high]. Trailing blanks, CRLF and a "; ..." note after the number are allowed,
    // but "60fps" is refused, unlike GetFloat, which reads the leading 60.
    const struct {
        const wchar_t* line;  // null: the key is missing
        float value;
        const char* told;  // the end of the one terminal line; null: nothing told
    } cases[] = {
        {L"FramePerSecond_Max = 60\n", 60.0f, nullptr},
        {L"FramePerSecond_Max = 59.94 \r\n", 59.94f, nullptr},
        {L"FramePerSecond_Max = 1", 1.0f, nullptr},
        {L"FramePerSecond_Max 1e3 ; the clock's limit", 1000.0f, nullptr},
        {L"FramePerSecond_Max = 0.02", 60.0f, "\"0.02\" is not a number from 1 to 1000; using 60"},
        {L"FramePerSecond_Max = 0.000001", 60.0f, "\"0.000001\" is not a number from 1 to 1000; using 60"},
        {L"FramePerSecond_Max = 1000.5", 60.0f, "\"1000.5\" is not a number from 1 to 1000; using 60"},
        {L"FramePerSecond_Max = -60", 60.0f, "\"-60\" is not a number from 1 to 1000; using 60"},
        {L"FramePerSecond_Max = 60fps", 60.0f, "\"60fps\" is not a number from 1 to 1000; using 60"},
        {L"FramePerSecond_Max = inf", 60.0f, "\"inf\" is not a number from 1 to 1000; using 60"},
        {L"FramePerSecond_Max = nan", 60.0f, "\"nan\" is not a number from 1 to 1000; using 60"},
        {L"FramePerSecond_Max = 1e999", 60.0f, "\"1e999\" is not a number from 1 to 1000; using 60"},
        {nullptr, 60.0f, ": missing; using 60"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.line ? c.line : L"(missing)")));
        Loaded loaded;
        if (c.line) loaded.params->ParseLine(c.line);
        testing::internal::CaptureStderr();
        // Called twice on the same key with stderr captured across both calls, so both calls must
        // give the same value.
        EXPECT_EQ(loaded.params->GetFloatInRange(GameSetting::FramePerSecond_Max, 1.0f, 1000.0f, 60.0f), c.value);
        EXPECT_EQ(loaded.params->GetFloatInRange(GameSetting::FramePerSecond_Max, 1.0f, 1000.0f, 60.0f), c.value);
        const std::string err = testing::internal::GetCapturedStderr();
        if (!c.told) {
            EXPECT_EQ(err, "");
            continue;
        }
        // The line begins with the file, the key, and then either the quoted value or ": missing".
        EXPECT_EQ(err.rfind("orvalis: Param.txt: FramePerSecond_Max: ", 0), 0u) << err;
        const std::string end = std::string(c.told) + "\n";
        // Compares only the tail, clamped to the output's length, so a short or empty output fails
        // the comparison instead of throwing.
        EXPECT_EQ(err.substr(err.size() - std::min(err.size(), end.size())), end) << "told once: " << err;
    }
}

TEST(ParamManager, NumbersIgnoreTheUsersLocale) {
    const char* found = nullptr;
    // Tries common names of locales that use a decimal comma, because which ones are installed
    // varies from system to system.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (std::setlocale(LC_ALL, name)) {
            found = name;
            break;
        }
    if (!found) GTEST_SKIP() << "no locale with a decimal comma installed";
    Loaded loaded;
    loaded.params->ParseLine(L"FramePerSecond_Max 59.5\n");
    // Under such a locale, a locale-aware strtod would stop at the '.' and read 59.
    const float value = loaded.params->GetFloat(GameSetting::FramePerSecond_Max);
    // The locale is restored before the check, so a failing expectation cannot leave later tests
    // under the comma locale.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(value, 59.5f) << found;
}

}  // namespace
