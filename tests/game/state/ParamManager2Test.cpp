/*
 * Tests the settings file that ParamManager2 saves and loads: a word with the line count, then for
 * each line a length word and the line's bytes XORed word by word with kScrambleKey. Load and Save
 * act on the environment that g_pEnvironment2 points at, so each test makes a FreshEnvironment
 * before its Settings. Cases are built by editing the plain lines of a default save and
 * re-encoding them with EncodeLines. The tests cover clamping on load, refusing damaged or foreign
 * files without changing anything, regular files only, saving through a per-process temporary,
 * lock trouble, pad bindings, stable volumes and the joining of two games' progress.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/support/FlowTestSupport.h"
#include "engine/assets/devices/InputManager.h"
#include "game/state/Environment2.h"
#include "game/state/ParamManager2.h"

using flow_test::FreshEnvironment;
using flow_test::ReadAll;
using flow_test::TempDir;
using flow_test::WriteAll;

namespace {

// One counted settings record for the test.
struct Settings {
    // The record is reference counted: Settings holds one reference for its scope and releases it
    // when destroyed.
    ParamManager2* record = new ParamManager2();
    Settings() { record->AddRef(); }
    ~Settings() { record->Release(); }
    ParamManager2* operator->() const { return record; }
};

// Reads four bytes at `at` as a little-endian word. Each byte goes through uint8_t first so a char
// above 127 is not sign-extended into the high bits; bytes 10 00 00 00 (hex) give 16.
uint32_t Word(const std::string& bytes, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

// The inverse of Word: the lowest byte comes first, so WordBytes(5) gives 05 00 00 00.
std::string WordBytes(uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

// The lines of a default file, plain.
std::vector<std::string> DefaultLines(const TempDir& dir) {
    // The fresh environment makes the save hold default values; the lines come back unscrambled
    // and can be edited per case.
    FreshEnvironment env;
    Settings settings;
    const std::string file = dir.File("defaults");
    EXPECT_EQ(settings->Save(file.c_str()), 0);
    std::vector<std::string> lines;
    ParamManager2::ReadLines(lines, file.c_str(), ParamManager2::kScrambleKey);
    return lines;
}

TEST(Settings, SaveAndLoadKeepEveryPersistentValue) {
    TempDir dir;
    const std::string file = dir.File("settings");
    // A value that does not fit in a 32-bit int shows that scores are not stored through one.
    const int64_t bigScore = 3000000000LL;  // above 2^31
    {
        FreshEnvironment env;
        env->musicVolume = 0.05f;
        env->soundEffectVolume = 1.7f;  // stored clamped
        env->reverseAxisY = 1;
        env->activeStage[3] = 5;
        env->active_toska = 1;
        env->all_clear = 1;
        for (int i = 0; i < Environment2::kNameLength; ++i) env->defaultName[i] = 100 + i;
        env->rankingScore[4][4][6][14] = bigScore;
        env->rankingScore[0][0][0][0] = -7;
        env->rankingName[2][3][4][5][6] = 777;
        Settings settings;
        ASSERT_EQ(settings->Save(file.c_str()), 0);
    }

    // Layout: line count, then the first line "music_vol:5000\r\n", which is
    // 16 bytes and so takes no padding, scrambled word by word.
    const std::string bytes = ReadAll(file);
    // The count word, the length word and the 16 bytes of the first line take 24 bytes.
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(Word(bytes, 0), static_cast<uint32_t>(ParamManager2::kLineCount));
    ASSERT_EQ(Word(bytes, 4), 16u);
    std::string first;
    // XOR with the same key twice cancels out, so each word of the line comes back as plain text.
    for (size_t at = 8; at < 24; at += 4) first += WordBytes(Word(bytes, at) ^ ParamManager2::kScrambleKey);
    EXPECT_EQ(first, "music_vol:5000\r\n");

    FreshEnvironment env;
    Settings settings;
    ASSERT_EQ(settings->Load(file.c_str()), 0);
    EXPECT_FLOAT_EQ(env->musicVolume, 0.05f);
    EXPECT_FLOAT_EQ(env->soundEffectVolume, 1.0f);
    EXPECT_EQ(env->reverseAxisY, 1);
    EXPECT_EQ(env->activeStage[3], 5);
    // activeStage[0] was not changed before the save, so it reads back as 1.
    EXPECT_EQ(env->activeStage[0], 1);
    EXPECT_EQ(env->active_toska, 1);
    EXPECT_EQ(env->all_clear, 1);
    for (int i = 0; i < Environment2::kNameLength; ++i) EXPECT_EQ(env->defaultName[i], 100 + i);
    EXPECT_EQ(env->rankingScore[4][4][6][14], bigScore);
    EXPECT_EQ(env->rankingScore[0][0][0][0], -7);
    EXPECT_EQ(env->rankingName[2][3][4][5][6], 777);
    // An untouched entry keeps its default name.
    int32_t preset[Environment2::kNameLength];
    // FillPreset fills in the default name that rank 9 holds.
    Environment2::FillPreset(preset, 9);
    EXPECT_EQ(std::memcmp(env->rankingName[3][1][2][9], preset, sizeof(preset)), 0);
}

TEST(Settings, VolumeLinesAreReadWithinRange) {
    TempDir dir;
    std::vector<std::string> lines = DefaultLines(dir);
    struct Case {
        const char* line;
        float volume;
    };
    // Volumes are stored in hundred-thousandths: 150000 is 1.5, clamped to 1, and -5 is clamped to
    // 0. Text that is not a number, or a line without a colon, reads as 0, and the load still
    // succeeds.
    const Case cases[] = {
        {"music_vol:150000\r\n", 1.0f}, {"music_vol:-5\r\n", 0.0f}, {"music_vol:50000\r\n", 0.5f},
        {"music_vol:loud\r\n", 0.0f},   {"music_vol\r\n", 0.0f},
    };
    const std::string file = dir.File("settings");
    for (const Case& c : cases) {
        lines[0] = c.line;
        WriteAll(file, ParamManager2::EncodeLines(lines, ParamManager2::kScrambleKey));
        FreshEnvironment env;
        // Starting from 0.3 shows that a result of 0 came from the line and was not simply left
        // alone.
        env->musicVolume = 0.3f;
        Settings settings;
        ASSERT_EQ(settings->Load(file.c_str()), 0) << c.line;
        EXPECT_FLOAT_EQ(env->musicVolume, c.volume) << c.line;
    }
}

TEST(Settings, DamagedFilesAreRefusedAndNothingIsApplied) {
    TempDir dir;
    const std::string good = dir.File("good");
    {
        FreshEnvironment env;
        Settings settings;
        ASSERT_EQ(settings->Save(good.c_str()), 0);
    }
    const std::string bytes = ReadAll(good);
    // The last record of a complete file, to cut it off whole.
    const std::string lastLine = "reverse_axis_y:0\r\n";
    // A record is a length word plus the line padded to whole words. The 18-byte last line pads to
    // 20, so the record takes 24 bytes, and lastRecord is where it starts, before the file's
    // trailing 4 bytes.
    const size_t lastRecord = bytes.size() - 4 - (lastLine.size() + 3) / 4 * 4;

    struct Case {
        const char* what;
        std::function<std::string()> make;  // null: no file at all
    };
    // As signed words, 0xFFFFFFFF is -1 and 0x80000000 is negative, while 0x7FFFFFFF and
    // 0x10000000 reach far past the file. "One line short" is consistent in itself but holds
    // kLineCount - 1 lines.
    const Case cases[] = {
        {"missing", nullptr},
        {"empty", [] { return std::string(); }},
        {"shorter than the count", [] { return std::string("\x01\x00", 2); }},
        {"negative count", [&] { return WordBytes(0xFFFFFFFFu) + bytes.substr(4); }},
        {"count beyond the file", [&] { return WordBytes(0x7FFFFFFFu) + bytes.substr(4); }},
        {"negative length", [&] { return bytes.substr(0, 4) + WordBytes(0x80000000u) + bytes.substr(8); }},
        {"length beyond the file", [&] { return bytes.substr(0, 4) + WordBytes(0x10000000u) + bytes.substr(8); }},
        {"cut in the middle", [&] { return bytes.substr(0, bytes.size() / 2); }},
        {"one line short",
         [&] { return WordBytes(ParamManager2::kLineCount - 1) + bytes.substr(4, lastRecord - 4); }},
    };
    const std::string file = dir.File("settings");
    for (const Case& c : cases) {
        // Removing the file first stops the "missing" case from finding a file left by an earlier
        // case.
        std::filesystem::remove(file);
        if (c.make) WriteAll(file, c.make());
        FreshEnvironment env;
        env->musicVolume = 0.25f;
        // Markers that a refused load must leave untouched.
        env->rankingScore[1][1][1][1] = 42;
        Settings settings;
        EXPECT_EQ(settings->Load(file.c_str()), -1) << c.what;
        EXPECT_FLOAT_EQ(env->musicVolume, 0.25f) << c.what;
        EXPECT_EQ(env->rankingScore[1][1][1][1], 42) << c.what;
    }
}

// Files that are whole but not the game's own: read by position they would
// give zeros everywhere (no unlocks, silence), which the next save would keep.
TEST(Settings, FilesWhoseLinesDoNotNameTheirKeysAreRefused) {
    TempDir dir;
    const std::vector<std::string> defaults = DefaultLines(dir);
    struct Case {
        const char* what;
        std::function<void(std::vector<std::string>&)> change;
        uint32_t key;
    };
    // Key 0 leaves the bytes plain, and another key turns them into other bytes. In the other
    // cases the file is well formed, but one line's key is wrong or empty.
    const Case cases[] = {
        {"never scrambled", [](std::vector<std::string>&) {}, 0},
        {"scrambled with another key", [](std::vector<std::string>&) {}, 0x12345678u},
        {"the first line's key changed", [](std::vector<std::string>& lines) { lines[0] = "volume:100000\r\n"; },
         ParamManager2::kScrambleKey},
        {"a ranking name where a score belongs",
         [](std::vector<std::string>& lines) { lines[23 + 9 * 100] = "score_name:5\r\n"; },
         ParamManager2::kScrambleKey},
        {"the last line empty", [](std::vector<std::string>& lines) { lines.back().clear(); },
         ParamManager2::kScrambleKey},
    };
    const std::string file = dir.File("settings");
    for (const Case& c : cases) {
        std::vector<std::string> lines = defaults;
        c.change(lines);
        WriteAll(file, ParamManager2::EncodeLines(lines, c.key));
        FreshEnvironment env;
        env->musicVolume = 0.25f;
        env->activeStage[0] = 4;
        Settings settings;
        EXPECT_EQ(settings->Load(file.c_str()), -1) << c.what;
        // The failure text must call the file damaged.
        EXPECT_NE(settings->failure.find("damaged"), std::string::npos) << c.what << ": " << settings->failure;
        EXPECT_FLOAT_EQ(env->musicVolume, 0.25f) << c.what;
        EXPECT_EQ(env->activeStage[0], 4) << c.what;
    }
}

// A FIFO is opened without waiting for a writer (the reader would otherwise
// hang start-up for ever); a folder is no file either.
TEST(Settings, OnlyRegularFilesAreRead) {
    TempDir dir;
    const std::string fifo = dir.File("fifo");
    // A FIFO in the folder, readable and writable by the owner only.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir.File("folder");
    std::filesystem::create_directory(folder);
    // Each path is paired with the word its failure text must contain.
    for (const auto& [name, reason] : {std::pair{fifo, "FIFO"}, std::pair{folder, "folder"}}) {
        FreshEnvironment env;
        Settings settings;
        EXPECT_EQ(settings->Load(name.c_str()), -1) << name;
        EXPECT_NE(settings->failure.find(reason), std::string::npos) << settings->failure;
    }
}

// Each save goes through a temporary of the process's own (one left by an
// ended game with the same process id is replaced); a failed save keeps the
// last good file.
TEST(Settings, ASaveLeavesNoTemporaryAndAFailedOneKeepsTheFile) {
    TempDir dir;
    const std::string file = dir.File("settings");
    FreshEnvironment env;
    Settings settings;
    ASSERT_EQ(settings->Save(file.c_str()), 0);
    // The temporary is named after the file plus ".tmp." and the process id. One left in place
    // must be replaced, and must be gone once the save has put it into place.
    const std::string own = file + ".tmp." + std::to_string(::getpid());
    WriteAll(own, "left by an ended game of the same process id");
    env->musicVolume = 0.5f;
    ASSERT_EQ(settings->Save(file.c_str()), 0) << settings->failure;
    EXPECT_FALSE(std::filesystem::exists(own));

    // A folder in the temporary's place makes the save fail.
    std::filesystem::create_directories(own + "/inside");
    env->musicVolume = 0.0f;
    EXPECT_EQ(settings->Save(file.c_str()), -1);
    EXPECT_FALSE(settings->failure.empty());
    Settings check;
    // env is still the current environment, so the load overwrites the 0.0 set before the failed
    // save with the 0.5 on disk.
    ASSERT_EQ(check->Load(file.c_str()), 0);
    EXPECT_FLOAT_EQ(env->musicVolume, 0.5f) << "the last good save";
}

// A lock another program holds for long does not keep the settings from
// being saved: the save goes ahead, and the player is told once, whatever the
// number of saves.
TEST(Settings, ASaveGoesOnWithoutALockItCannotHaveAndTellsItOnce) {
    TempDir dir;
    const std::string file = dir.File("settings");
    const int holder = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // The test takes the exclusive lock first, without blocking, so neither save can get it.
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    FreshEnvironment env;
    Settings settings;
    ::testing::internal::CaptureStderr();
    for (float volume : {0.5f, 0.25f}) {
        env->musicVolume = volume;
        EXPECT_EQ(settings->Save(file.c_str()), 0) << settings->failure;
        EXPECT_EQ(settings->lockFile, file + ".lock");
        EXPECT_NE(settings->lockWhy.find("held by another program"), std::string::npos) << settings->lockWhy;
    }
    const std::string told = ::testing::internal::GetCapturedStderr();
    ::close(holder);
    const size_t first = told.find("settings.lock: ");
    ASSERT_NE(first, std::string::npos) << told;
    // Across both saves the lock message appears exactly once.
    EXPECT_EQ(told.find("settings.lock: ", first + 1), std::string::npos) << told;
    Settings check;
    ASSERT_EQ(check->Load(file.c_str()), 0);
    EXPECT_FLOAT_EQ(env->musicVolume, 0.25f) << "the last save is on the disk";
}

TEST(Settings, LineLengthsThatAreNotWholeWordsStayInsideTheLine) {
    TempDir dir;
    const std::string file = dir.File("odd");
    // Five bytes are not a whole number of words. The key's bytes are applied in little-endian
    // order at position i % 4, and ReadLines must take only these five bytes.
    std::string text = "a:1\r\n";  // 5 bytes, scrambled without padding
    const uint32_t key = ParamManager2::kScrambleKey;
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>(text[i] ^ static_cast<char>(key >> (8 * (i % 4))));
    WriteAll(file, WordBytes(1) + WordBytes(5) + text);
    std::vector<std::string> lines;
    ParamManager2::ReadLines(lines, file.c_str(), key);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "a:1\r\n");
    // GetValue gives the text after the colon, line end included.
    EXPECT_EQ(ParamManager2::GetValue(lines[0]), "1\r\n");
}

TEST(Settings, PadButtonsAreRestoredAndMinusOneLeavesTheBinding) {
    TempDir dir;
    const std::string file = dir.File("settings");
    FreshEnvironment env;
    // The test holds its own reference to the input manager and clears env->inputManager before
    // releasing it.
    auto* input = new Quorvex::InputManager();
    input->AddRef();
    env->inputManager = input;
    input->BindPadButton(9, "Shot2");
    {
        Settings settings;  // Shot2 on 9, nothing on the others
        // The Settings constructor reads the current pad bindings, with -1 where a button has
        // none.
        EXPECT_EQ(settings->padShot2, 9);
        EXPECT_EQ(settings->padShot1, -1);
        ASSERT_EQ(settings->Save(file.c_str()), 0);
    }
    // The bindings are changed after the save. The load puts Shot2 back on 9, and because Shot1
    // was saved as -1 its new binding 11 stays.
    input->UnbindPadButton(9, "Shot2");
    input->BindPadButton(6, "Shot2");
    input->BindPadButton(11, "Shot1");
    {
        Settings settings;
        ASSERT_EQ(settings->Load(file.c_str()), 0);
    }
    EXPECT_EQ(input->FindPadButton("Shot2"), 9);
    EXPECT_EQ(input->FindPadButton("Shot1"), 11);
    env->inputManager = nullptr;
    input->Release();
}

// A stored volume reads back as a float a hair off it; the save rounds, so
// the value stays whatever number of times the game loads and saves.
TEST(Settings, VolumesStayTheSameOverAHundredLoadsAndSaves) {
    TempDir dir;
    std::vector<std::string> lines = DefaultLines(dir);
    const std::string file = dir.File("settings");
    // Music and effect volumes in hundred-thousandths. After a hundred load and save rounds, each
    // line must still read exactly as written.
    const std::pair<int, int> cases[] = {{70000, 33333}, {1, 99999}, {5000, 69999}};
    for (const auto& [music, effects] : cases) {
        lines[0] = "music_vol:" + std::to_string(music) + "\r\n";
        lines[1] = "sound_effect_vol:" + std::to_string(effects) + "\r\n";
        WriteAll(file, ParamManager2::EncodeLines(lines, ParamManager2::kScrambleKey));
        FreshEnvironment env;
        Settings settings;
        for (int i = 0; i < 100; ++i) {
            ASSERT_EQ(settings->Load(file.c_str()), 0);
            ASSERT_EQ(settings->Save(file.c_str()), 0) << settings->failure;
        }
        std::vector<std::string> saved;
        ParamManager2::ReadLines(saved, file.c_str(), ParamManager2::kScrambleKey);
        // EXPECT_STREQ compares only up to the first null character, so padding read back after
        // the line does not count.
        EXPECT_STREQ(saved[0].c_str(), lines[0].c_str());  // read back with its padding
        EXPECT_STREQ(saved[1].c_str(), lines[1].c_str());
    }
}

// Two games in one folder: each save joins what the other saved meanwhile.
// Unlocks only rise, rankings are the entries of both, and the options are
// those of the game that saves.
TEST(Settings, ASaveKeepsTheProgressAnotherGameSavedMeanwhile) {
    TempDir dir;
    const std::string file = dir.File("settings");
    {
        FreshEnvironment env;
        Settings first;
        ASSERT_EQ(first->Save(file.c_str()), 0);
    }
    FreshEnvironment other;
    Settings otherGame;  // both games start from the same file
    ASSERT_EQ(otherGame->Load(file.c_str()), 0);
    FreshEnvironment env;
    Settings thisGame;
    ASSERT_EQ(thisGame->Load(file.c_str()), 0);

    // The other game: an unlock, a fighter, two entries of a ranking, and an option.
    g_pEnvironment2 = &*other;
    other->activeStage[1] = 4;
    other->active_toska = 1;
    other->rankingScore[1][2][3][0] = 900;
    other->rankingName[1][2][3][0][0] = 101;
    other->rankingScore[1][2][3][1] = 500;
    other->rankingName[1][2][3][1][0] = 102;
    other->reverseAxisY = 1;
    ASSERT_EQ(otherGame->Save(file.c_str()), 0);

    // This game: another unlock, an entry between the two, another option.
    g_pEnvironment2 = &*env;
    env->activeStage[1] = 2;
    env->activeStage[2] = 3;
    env->rankingScore[1][2][3][0] = 700;
    env->rankingName[1][2][3][0][0] = 103;
    env->musicVolume = 0.5f;
    ASSERT_EQ(thisGame->Save(file.c_str()), 0);
    // The joining happens in what is written; the game's own ranking still holds only its 700.
    EXPECT_EQ(env->rankingScore[1][2][3][0], 700) << "a save leaves the game's own state alone";

    FreshEnvironment check;
    Settings loaded;
    ASSERT_EQ(loaded->Load(file.c_str()), 0);
    EXPECT_EQ(check->activeStage[1], 4) << "an unlock never falls";
    EXPECT_EQ(check->activeStage[2], 3);
    EXPECT_EQ(check->active_toska, 1);
    // Both tables joined best first: 900 and 500 from the other game, 700 from this one, then the
    // empty rank.
    const int64_t scores[] = {900, 700, 500, 0};
    const int32_t firstCodes[] = {101, 103, 102};
    for (int rank = 0; rank < 4; ++rank) EXPECT_EQ(check->rankingScore[1][2][3][rank], scores[rank]) << rank;
    for (int rank = 0; rank < 3; ++rank) EXPECT_EQ(check->rankingName[1][2][3][rank][0], firstCodes[rank]) << rank;
    EXPECT_FLOAT_EQ(check->musicVolume, 0.5f);
    // reverseAxisY was set only by the other game, and this game's options replace it.
    EXPECT_EQ(check->reverseAxisY, 0) << "the options are the saving game's";
}

// One ranking table joined: an entry both hold counts once, a score equal to
// a stored one goes below it, and the table keeps its length.
TEST(Settings, JoinedRankingsAreBothTablesBestFirstCutToLength) {
    constexpr int kRanks = Environment2::kRankCount;
    struct Entry {
        int64_t score;
        int32_t code;  // the name's first code
    };
    struct Case {
        const char* what;
        std::vector<Entry> mine, theirs, joined;  // best first; the rest score 0, code -1
    };
    std::vector<Entry> fifteen;
    // Fifteen entries scoring 100 down to 86, with codes 0 to 14.
    for (int i = 0; i < kRanks; ++i) fifteen.push_back({100 - i, i});
    std::vector<Entry> fifteenWithNew = fifteen;
    // The new 99 goes just below the stored 99 at rank 1, so at rank 2, and the last entry falls
    // off to keep kRanks entries.
    fifteenWithNew.insert(fifteenWithNew.begin() + 2, Entry{99, 50});  // below the stored 99
    fifteenWithNew.pop_back();
    const Case cases[] = {
        {"same file", {{5, 1}, {3, 2}}, {{5, 1}, {3, 2}}, {{5, 1}, {3, 2}}},
        {"one each", {{5, 1}}, {{7, 2}}, {{7, 2}, {5, 1}}},
        {"equal scores: the stored first", {{5, 1}}, {{5, 2}}, {{5, 2}, {5, 1}}},
        {"the same entry twice in one table", {{5, 1}, {5, 1}}, {{5, 1}}, {{5, 1}, {5, 1}}},
        {"cut to length", {{99, 50}}, fifteen, fifteenWithNew},
    };
    for (const Case& c : cases) {
        // Writes entries into the table at [2][1][4]. Ranks beyond the list get score 0 and a name
        // of all -1, with the entry's code only in the first position.
        const auto fill = [](SettingsRecord& record, const std::vector<Entry>& entries) {
            for (int rank = 0; rank < kRanks; ++rank) {
                const Entry entry = rank < static_cast<int>(entries.size()) ? entries[rank] : Entry{0, -1};
                record.rankingScore[2][1][4][rank] = entry.score;
                std::fill(std::begin(record.rankingName[2][1][4][rank]), std::end(record.rankingName[2][1][4][rank]),
                          -1);
                record.rankingName[2][1][4][rank][0] = entry.code;
            }
        };
        auto mine = std::make_unique<SettingsRecord>();
        auto theirs = std::make_unique<SettingsRecord>();
        auto joined = std::make_unique<SettingsRecord>();
        fill(*mine, c.mine);
        fill(*theirs, c.theirs);
        fill(*joined, c.joined);
        // mine stands for the saving game's record and theirs for the file's, so on equal scores
        // theirs comes first.
        mine->JoinProgress(*theirs);
        for (int rank = 0; rank < kRanks; ++rank) {
            EXPECT_EQ(mine->rankingScore[2][1][4][rank], joined->rankingScore[2][1][4][rank])
                << c.what << " " << rank;
            EXPECT_EQ(mine->rankingName[2][1][4][rank][0], joined->rankingName[2][1][4][rank][0])
                << c.what << " " << rank;
        }
    }
}

}  // namespace
