// The player's persistent data (volumes, pad buttons of four play commands,
// unlocks, the default name, the ranking tables, the reversed vertical axis)
// and the scrambled settings file that keeps it.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/ReferCounter.h"
#include "game/state/PlayerProgress.h"
#include "platform/host/durable_file.h"
#include "platform/win32/win32.h"

// What the file keeps: the options, and the player's progress.
struct SettingsRecord : PlayerProgress {
    float musicVolume = 1.0f;
    float soundEffectVolume = 1.0f;
    // Pad button bound to each of Cmd::kPadBindable (gun "Shot2", special
    // weapon "Shot1", "Accel", "Brake"); -1 = none.
    int32_t padShot2 = 0;
    int32_t padShot1 = 0;
    int32_t padAccel = 0;
    int32_t padBrake = 0;
    int32_t defaultName[kNameLength] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int32_t reverseAxisY = 0;
};

class ParamManager2 : public IUnknown, public Quorvex::ReferCounter, public SettingsRecord {
public:
    static constexpr uint32_t kScrambleKey = 0x5A3C91E7u;
    // Lines of a complete file.
    static constexpr int kLineCount = 23649;
    // The file's name in the player's folder.
    static constexpr const char* kFileName = "settings";

    // File name kFileName, volumes 1.0, pad buttons 0; then Capture, so the
    // record starts as a copy of the game state and the current pad bindings.
    ParamManager2();
    ~ParamManager2() override = default;

    QUORVEX_IUNKNOWN_BY_REFER_COUNTER

    // Capture, then writes the file: 0, -1 when building or writing failed,
    // -2 when Capture failed. Each step is logged. The file is written joined
    // with the progress it holds (JoinProgress), read under its lock, so a
    // game sharing the folder loses nothing; a file there that cannot be read
    // is kept aside first (keptAs). A link to a regular file is written
    // through. A lock the save went without is told to the player, once.
    int Save(const char* name);
    // Reads the file, then Apply: 0, -1 when reading or parsing failed (nothing
    // is applied then), -2 when Apply failed. A file whose lines do not start
    // with their keys (one never scrambled, say) is refused, not read as zeros.
    int Load(const char* name);
    // Game state and input manager -> record. Always 0.
    int Capture();
    // Record -> game state and input manager. Always 0.
    int Apply();

    // The file layer. The file is a line count and the lines, each its length
    // and its bytes; with a non-zero key each line is padded with zeros to
    // whole 32-bit words, each word XORed with the key. EncodeLines makes the
    // bytes that Save writes. ReadLines throws the text "file can't open !"
    // (a const char*) when the file cannot be opened, and puts why in `why`
    // when given; it also throws a const char* on a file whose line count or
    // lengths it cannot satisfy. It replaces the list's content and reads only
    // a regular file, never waiting on a FIFO.
    static std::string EncodeLines(const std::vector<std::string>& lines, uint32_t key);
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
    // The lock the last Save went without (empty when it held it), and why.
    std::string lockFile;
    std::string lockWhy;
    // The last Save found the file replaced by an unreadable one at every
    // read and left it as it is (something other than a game writes it).
    bool replacedAtEveryRead = false;
    // How long a Save waits for the lock another game holds.
    std::chrono::milliseconds lockWait = orv::kLockWait;
};
