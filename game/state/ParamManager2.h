// The player's persistent data (volumes, pad buttons of four play commands,
// unlocks, the default name, the ranking tables, the reversed vertical axis)
// and the scrambled "settings" file that keeps it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/ReferCounter.h"
#include "game/state/Environment2.h"
#include "platform/win32/win32.h"

// What the file keeps.
struct SettingsRecord {
    float musicVolume = 1.0f;
    float soundEffectVolume = 1.0f;
    // Pad button bound to each of Cmd::kPadBindable (gun "Shot2", special
    // weapon "Shot1", "Accel", "Brake"); -1 = none.
    int32_t padShot2 = 0;
    int32_t padShot1 = 0;
    int32_t padAccel = 0;
    int32_t padBrake = 0;
    int32_t activeStage[4] = {1, 1, 1, 1};
    int32_t active_velrin_a = 1;
    int32_t active_velrin_b = 0;
    int32_t active_toska = 0;
    int32_t active_bramel = 0;
    int32_t all_clear = 0;
    int64_t rankingScore[Environment2::kFighterSlots][Environment2::kDifficultySlots][Environment2::kLevelSlots]
                        [Environment2::kRankCount] = {};
    int32_t rankingName[Environment2::kFighterSlots][Environment2::kDifficultySlots][Environment2::kLevelSlots]
                       [Environment2::kRankCount][Environment2::kNameLength] = {};
    int32_t defaultName[Environment2::kNameLength] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int32_t reverseAxisY = 0;

    // Joins the progress kept in `other` (what another game saved) to this
    // record's: unlocks only gain, and each ranking table becomes the
    // entries of both, best first (an entry both hold counted once, one of
    // `other`'s before an equal score of this record's), cut to its length.
    // The options (volumes, pad buttons, reversed axis, default name) stay.
    void JoinProgress(const SettingsRecord& other);
};

class ParamManager2 : public IUnknown, public Quorvex::ReferCounter, public SettingsRecord {
public:
    static constexpr uint32_t kScrambleKey = 0x5A3C91E7u;
    // Lines of a complete file.
    static constexpr int kLineCount = 23649;

    // File name "settings", volumes 1.0, pad buttons 0; then Capture, so the
    // record starts as a copy of the game state and the current pad bindings.
    ParamManager2();
    ~ParamManager2() override = default;

    QUORVEX_IUNKNOWN_BY_REFER_COUNTER

    // Capture, then writes the file: 0, -1 when building or writing failed,
    // -2 when Capture failed. Each step is logged. The file is written joined
    // with the progress it holds (JoinProgress), read under its lock, so a
    // game sharing the folder loses nothing; a file there that cannot be read
    // is kept aside first (keptAs). A link is written through.
    int Save(const char* name);
    // Reads the file, then Apply: 0, -1 when reading or parsing failed (nothing
    // is applied then), -2 when Apply failed. A file whose lines do not start
    // with their keys (one never scrambled, say) is refused, not read as zeros.
    int Load(const char* name);
    // Game state and input manager -> record. Always 0.
    int Capture();
    // Record -> game state and input manager. Always 0.
    int Apply();

    // The file layer. Both throw the text "file can't open !" (a const char*)
    // when the file cannot be opened, and put why in `why` when given;
    // ReadLines also throws a const char* on a file whose line count or
    // lengths it cannot satisfy. With a non-zero key each line is padded with
    // zeros to whole 32-bit words, each word XORed with the key. ReadLines
    // replaces the list's content and reads only a regular file, never
    // waiting on a FIFO; WriteLines replaces the file whole or leaves it as
    // it was, also when the game is killed or the power fails.
    static void WriteLines(const std::vector<std::string>& lines, const char* name, uint32_t key,
                           std::string* why = nullptr);
    static void ReadLines(std::vector<std::string>& lines, const char* name, uint32_t key,
                          std::string* why = nullptr);
    // The text after the first ':' of the line, or "" when there is none.
    static std::string GetValue(const std::string& line);

    // ---- beside the record ----
    uint32_t scrambleKey = 0;
    std::string fileName;
    std::string failure;  // why the last Load or Save failed, in words for the player
    // Where the last Save kept aside a file it found unreadable in its place
    // (empty when it kept none), and why it could not be read.
    std::string keptAs;
    std::string keptWhy;
};
