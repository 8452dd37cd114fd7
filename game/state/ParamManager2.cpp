#include "game/state/ParamManager2.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <limits>
#include <memory>
#include <utility>

#include "engine/assets/devices/InputManager.h"
#include "engine/core/MessageLogManager.h"
#include "game/state/Environment2.h"
#include "game/state/InputCommands.h"
#include "platform/host/durable_file.h"

using Quorvex::FormatDebugMessage;
using Quorvex::FormatLogMessage;

namespace {

constexpr const char* kOpenError = "file can't open !";
constexpr const char* kBrokenError = "the file is damaged or incomplete";
constexpr const char* kForeignError = "the file is damaged: its lines are not the game's settings";

constexpr int kVolumeScale = 100000;
constexpr int kFirstRankingLine = 23;
constexpr int kLinesPerEntry = 1 + PlayerProgress::kNameLength;
constexpr size_t kRankingEntries = sizeof(SettingsRecord::rankingScore) / sizeof(int64_t);
// A file found unreadable where a save writes is kept under this name.
constexpr const char* kDamagedSuffix = ".bad";
// Far above a complete file (under 1 MB), so a huge file is refused unread.
constexpr size_t kLargestFile = 64u << 20;

// The keys of lines 0-14; then the default name, the ranking entries and the
// reversed axis.
constexpr const char* kHeadKeys[] = {
    "music_vol:",       "sound_effect_vol:",  "key_shot2:",           "key_shot1:",         "key_accel:",
    "key_brake:",       "active_stage_easy:", "active_stage_normal:", "active_stage_hard:", "active_stage_veryhard:",
    "active_velrin_a:", "active_velrin_b:",   "active_toska:",        "active_bramel:",     "all_clear:",
};
static_assert(std::size(kHeadKeys) == 15);

const char* KeyOfLine(size_t index) {
    if (index < std::size(kHeadKeys)) return kHeadKeys[index];
    if (index < kFirstRankingLine) return "default_name:";
    if (index == ParamManager2::kLineCount - 1) return "reverse_axis_y:";
    return (index - kFirstRankingLine) % kLinesPerEntry == 0 ? "score:" : "score_name:";
}

// Whether the line starts with its key's name. Values are read leniently, but
// a file whose lines do not even name their keys was never the game's own
// scrambled file (a plain one un-XORs to noise) and would read as zeros.
bool NamesItsKey(const std::string& line, size_t index) {
    const std::string_view key = KeyOfLine(index);
    const std::string_view name = key.substr(0, key.size() - 1);  // without its ':'
    if (std::string_view(line).substr(0, name.size()) != name) return false;
    // The whole name: "score" does not name "score_name".
    const char next = line.size() > name.size() ? line[name.size()] : ':';
    return !(std::isalnum(static_cast<unsigned char>(next)) || next == '_');
}

int64_t ParseLeadingInt64(const std::string& text) {
    // strtoll saturates instead of overflowing; a text without a leading
    // number gives 0.
    errno = 0;
    return std::strtoll(text.c_str(), nullptr, 10);
}

int32_t ParseLeadingInt32(const std::string& text) {
    const int64_t value = ParseLeadingInt64(text);
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Rounded: the float read from a stored value is a hair off it, and cutting
// it to its integer part would lower the value a step at every save.
int VolumeToFile(float volume) {
    const double scaled = static_cast<double>(volume) * kVolumeScale;
    if (!(scaled >= 0.0)) return 0;  // also NaN
    if (scaled > kVolumeScale) return kVolumeScale;
    return static_cast<int>(std::lround(scaled));
}

float VolumeFromFile(const std::string& value) {
    const double volume = static_cast<double>(ParseLeadingInt64(value)) / kVolumeScale;
    if (volume < 0.0) return 0.0f;
    if (volume > 1.0) return 1.0f;
    return static_cast<float>(volume);
}

std::string KeyedLine(const char* key, int64_t value) { return std::string(key) + std::to_string(value) + "\r\n"; }

// The key's bytes in file order: the low byte of the little-endian word first.
uint8_t KeyByte(uint32_t key, size_t index) { return static_cast<uint8_t>(key >> (8 * (index % 4))); }

void Scramble(std::string& bytes, uint32_t key) {
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(static_cast<uint8_t>(bytes[i]) ^ KeyByte(key, i));
}

void AppendInt32(std::string& out, int32_t value) {
    const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 24)};
    out.append(bytes, 4);
}

int32_t Int32At(const std::string& bytes, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])); };
    return static_cast<int32_t>(byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24);
}


// The file's lines from the record.
void BuildLines(const SettingsRecord& r, std::vector<std::string>& lines) {
    lines.clear();
    lines.reserve(ParamManager2::kLineCount);
    // Each line gets the key of its position.
    const auto add = [&lines](int64_t value) { lines.push_back(KeyedLine(KeyOfLine(lines.size()), value)); };
    add(VolumeToFile(r.musicVolume));
    add(VolumeToFile(r.soundEffectVolume));
    for (int32_t pad : {r.padShot2, r.padShot1, r.padAccel, r.padBrake}) add(pad);
    for (int32_t level : r.activeStage) add(level);
    for (int32_t flag : {r.active_velrin_a, r.active_velrin_b, r.active_toska, r.active_bramel, r.all_clear})
        add(flag);
    for (int32_t code : r.defaultName) add(code);
    const int64_t* scores = &r.rankingScore[0][0][0][0];
    const int32_t* names = &r.rankingName[0][0][0][0][0];
    for (size_t entry = 0; entry < kRankingEntries; ++entry) {
        add(scores[entry]);
        for (int i = 0; i < PlayerProgress::kNameLength; ++i) add(names[entry * PlayerProgress::kNameLength + i]);
    }
    add(r.reverseAxisY);
}

// The record from a complete list of lines (filled in order: a failure
// leaves what was read before it).
void ParseLines(const std::vector<std::string>& lines, SettingsRecord& r) {
    if (static_cast<int>(lines.size()) < ParamManager2::kLineCount) throw kBrokenError;
    for (size_t i = 0; i < ParamManager2::kLineCount; ++i) {
        if (!NamesItsKey(lines[i], i)) {
            FormatLogMessage(Quorvex::LogLevel::Warning, "settings: line %d does not hold \"%s\"",
                             static_cast<int>(i), std::string(KeyOfLine(i)));
            throw kForeignError;
        }
    }
    auto value = [&lines](int index) { return ParamManager2::GetValue(lines[index]); };
    r.musicVolume = VolumeFromFile(value(0));
    r.soundEffectVolume = VolumeFromFile(value(1));
    r.padShot2 = ParseLeadingInt32(value(2));
    r.padShot1 = ParseLeadingInt32(value(3));
    r.padAccel = ParseLeadingInt32(value(4));
    r.padBrake = ParseLeadingInt32(value(5));
    for (int i = 0; i < 4; ++i) r.activeStage[i] = ParseLeadingInt32(value(6 + i));
    r.active_velrin_a = ParseLeadingInt32(value(10));
    r.active_velrin_b = ParseLeadingInt32(value(11));
    r.active_toska = ParseLeadingInt32(value(12));
    r.active_bramel = ParseLeadingInt32(value(13));
    r.all_clear = ParseLeadingInt32(value(14));
    for (int i = 0; i < PlayerProgress::kNameLength; ++i) r.defaultName[i] = ParseLeadingInt32(value(15 + i));
    int index = kFirstRankingLine;
    int64_t* scores = &r.rankingScore[0][0][0][0];
    int32_t* names = &r.rankingName[0][0][0][0][0];
    for (size_t entry = 0; entry < kRankingEntries; ++entry) {
        scores[entry] = ParseLeadingInt64(value(index++));
        for (int i = 0; i < PlayerProgress::kNameLength; ++i)
            names[entry * PlayerProgress::kNameLength + i] = ParseLeadingInt32(value(index++));
    }
    static_assert(kFirstRankingLine + kRankingEntries * kLinesPerEntry == ParamManager2::kLineCount - 1);
    r.reverseAxisY = ParseLeadingInt32(value(index));
}

}  // namespace

std::string ParamManager2::EncodeLines(const std::vector<std::string>& lines, uint32_t key) {
    std::string bytes;
    AppendInt32(bytes, static_cast<int32_t>(lines.size()));
    std::string text;
    for (const std::string& line : lines) {
        text = line;
        if (key != 0) {
            text.resize((text.size() + 3) / 4 * 4, '\0');
            Scramble(text, key);
        }
        AppendInt32(bytes, static_cast<int32_t>(text.size()));
        bytes += text;
    }
    return bytes;
}

namespace {

// The lines from the file's bytes; throws kBrokenError on a line count or
// length the bytes cannot satisfy.
void DecodeLines(const std::string& bytes, uint32_t key, std::vector<std::string>& lines) {
    lines.clear();
    if (bytes.size() < 4) throw kBrokenError;
    const int32_t count = Int32At(bytes, 0);
    size_t at = 4;
    // Every line takes at least its 4-byte length: a count the file cannot
    // hold is refused before anything is reserved.
    if (count < 0 || static_cast<size_t>(count) > (bytes.size() - at) / 4) throw kBrokenError;
    lines.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        if (bytes.size() - at < 4) throw kBrokenError;
        const int32_t length = Int32At(bytes, at);
        at += 4;
        if (length < 0 || static_cast<size_t>(length) > bytes.size() - at) throw kBrokenError;
        std::string text = bytes.substr(at, static_cast<size_t>(length));
        at += static_cast<size_t>(length);
        // A length that is not whole words (never written by the game) is
        // un-XORed byte by byte up to its end, never past it.
        if (key != 0) Scramble(text, key);
        lines.push_back(std::move(text));
    }
}

}  // namespace

ParamManager2::ParamManager2() : fileName(kFileName) {
    Capture();
    scrambleKey = kScrambleKey;
}

std::string ParamManager2::GetValue(const std::string& line) {
    const size_t colon = line.find(':');
    return colon == std::string::npos ? std::string() : line.substr(colon + 1);
}

// ---------------------------------------------------------------------------
// Record <-> game state

int ParamManager2::Capture() {
    Environment2* env = g_pEnvironment2;
    musicVolume = env->musicVolume;
    soundEffectVolume = env->soundEffectVolume;
    int32_t* pads[4] = {&padShot2, &padShot1, &padAccel, &padBrake};
    for (int i = 0; i < 4; ++i)
        *pads[i] = env->inputManager ? env->inputManager->FindPadButton(Cmd::kPadBindable[i]) : -1;
    static_cast<PlayerProgress&>(*this) = *env;
    std::copy(std::begin(env->defaultName), std::end(env->defaultName), defaultName);
    reverseAxisY = env->reverseAxisY;
    return 0;
}

int ParamManager2::Apply() {
    Environment2* env = g_pEnvironment2;
    env->musicVolume = musicVolume;
    env->soundEffectVolume = soundEffectVolume;
    if (Quorvex::InputManager* input = env->inputManager) {
        const int32_t pads[4] = {padShot2, padShot1, padAccel, padBrake};
        for (int i = 0; i < 4; ++i) {
            const int32_t stored = pads[i];
            // A button the input manager cannot bind would only remove the
            // current binding: such values leave it alone, like -1.
            if (stored < 0 || stored > Quorvex::InputManager::kLastBindablePadSlot) continue;
            const int current = input->FindPadButton(Cmd::kPadBindable[i]);
            if (stored == current) continue;
            if (current >= 0) input->UnbindPadButton(current, Cmd::kPadBindable[i]);
            input->BindPadButton(stored, Cmd::kPadBindable[i]);
        }
    }
    static_cast<PlayerProgress&>(*env) = *this;
    std::copy(std::begin(defaultName), std::end(defaultName), env->defaultName);
    env->reverseAxisY = reverseAxisY;
    return 0;
}

// ---------------------------------------------------------------------------
// File layer

void ParamManager2::ReadLines(std::vector<std::string>& lines, const char* name, uint32_t key, std::string* why) {
    std::string bytes, reason;
    if (!orv::ReadRegularFile(name, kLargestFile, bytes, reason)) {
        if (why) *why = reason;
        throw kOpenError;
    }
    DecodeLines(bytes, key, lines);
}

// ---------------------------------------------------------------------------
// Save / Load

int ParamManager2::Save(const char* name) {
    fileName = name ? name : "";
    failure.clear();
    keptAs.clear();
    keptWhy.clear();
    replacedAtEveryRead = false;
    lockFile.clear();
    lockWhy.clear();
    FormatDebugMessage("設定ファイルの保存を開始 : %s", fileName);
    if (Capture() < 0) return -2;
    // What the file holds now (another game may have saved since this one
    // read it) is joined in under its lock; a file this game cannot read is
    // kept aside rather than written over.
    const auto join = [this](const std::string* current, std::string& next, std::string& refused) {
        auto joined = std::make_unique<SettingsRecord>(static_cast<const SettingsRecord&>(*this));
        if (current) {
            auto stored = std::make_unique<SettingsRecord>();
            try {
                std::vector<std::string> lines;
                DecodeLines(*current, scrambleKey, lines);
                ParseLines(lines, *stored);
            } catch (const char* reason) {
                refused = reason;
                return false;
            }
            joined->JoinProgress(*stored);
        }
        std::vector<std::string> lines;
        BuildLines(*joined, lines);
        next = EncodeLines(lines, scrambleKey);
        return true;
    };
    orv::FileChangeNotes notes;
    bool written = false;
    try {
        written =
            orv::ChangeFileWhole(fileName.c_str(), kLargestFile, kDamagedSuffix, join, notes, failure, lockWait);
        keptAs = std::move(notes.keptAs);
        keptWhy = std::move(notes.keptWhy);
        lockFile = std::move(notes.lockFile);
        lockWhy = std::move(notes.lockWhy);
        replacedAtEveryRead = notes.replacedAtEveryRead;
        if (!lockWhy.empty()) {
            FormatLogMessage(Quorvex::LogLevel::Warning, "settings: %s %s", lockFile, lockWhy);
            // Told once a run (the line is the same at every save); a save
            // that fails is told for its own reason alone.
            if (written) Quorvex::ReportFailure(lockFile, lockWhy + "; the settings are saved without it");
        }
        if (!written) throw kOpenError;
    } catch (const char* reason) {
        if (reason != kOpenError) failure = reason;
        FormatLogMessage(Quorvex::LogLevel::Error, "設定ファイルの保存に失敗 : %s", fileName);
        FormatLogMessage(Quorvex::LogLevel::Error, "settings: %s", failure);
        return -1;
    } catch (...) {
        failure = "the file could not be written";
        FormatLogMessage(Quorvex::LogLevel::Error, "設定ファイルの保存に失敗 : %s", fileName);
        return -1;
    }
    if (!keptAs.empty())
        FormatLogMessage(Quorvex::LogLevel::Warning, "settings: the unreadable file (%s) was kept as %s", keptWhy,
                         keptAs);
    FormatDebugMessage("設定ファイルの保存に成功 : %s", fileName);
    return 0;
}

int ParamManager2::Load(const char* name) {
    fileName = name ? name : "";
    failure.clear();
    FormatDebugMessage("設定ファイルの読み込みを開始 : %s", fileName);
    try {
        std::vector<std::string> lines;
        ReadLines(lines, fileName.c_str(), scrambleKey, &failure);
        ParseLines(lines, *this);
    } catch (const char* reason) {
        // The game goes on from the default settings.
        if (reason != kOpenError) failure = reason;
        FormatLogMessage(Quorvex::LogLevel::Warning, "設定ファイルの読み込みに失敗 : %s", fileName);
        FormatLogMessage(Quorvex::LogLevel::Warning, "settings: %s", reason);
        return -1;
    } catch (...) {
        failure = "the file could not be read";
        FormatLogMessage(Quorvex::LogLevel::Warning, "設定ファイルの読み込みに失敗 : %s", fileName);
        return -1;
    }
    FormatDebugMessage("設定ファイルの読み込みに成功 : %s", fileName);
    return Apply() < 0 ? -2 : 0;
}
