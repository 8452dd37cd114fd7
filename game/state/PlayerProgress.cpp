#include "game/state/PlayerProgress.h"

#include <algorithm>

namespace {

// Default ranking names by rank: invented call signs, and the symbol rows.
// Codes are cells of the name-entry sheet (row * 100 + column).
constexpr int32_t kPresetNames[PlayerProgress::kRankCount][PlayerProgress::kNameLength] = {
    {102, 10, 0, 101, 105, 4, 13, 515},  // SKARVEN
    {12, 8, 101, 101, 4, 11, 200, 207},  // MIRREL07
    {510, 511, 512, 513, 514, 515, 515, 515}, {506, 507, 508, 509, 515, 515, 515, 515},
    {7, 14, 11, 103, 114, 203, 515, 515},                                         // HOLT-3
    {504, 505, 3, 107, 515, 515, 515, 515},   {103, 4, 102, 102, 0, 105, 8, 10},  // TESSAVIK
    {100, 104, 4, 11, 11, 0, 13, 515},                                            // QUELLAN
    {604, 605, 515, 515, 515, 515, 515, 515}, {10, 0, 11, 3, 4, 101, 515, 515},   // KALDER
    {105, 14, 102, 10, 114, 204, 201, 515},                                       // VOSK-41
    {1, 101, 4, 13, 13, 8, 10, 515},                                              // BRENNIK
    {614, 615, 515, 515, 515, 515, 515, 515}, {600, 601, 602, 603, 515, 515, 515, 515},
    {500, 501, 502, 503, 515, 515, 515, 515},
};

using NameCodes = int32_t[PlayerProgress::kNameLength];

// One ranking table (`scores` best first, `names`) becomes the entries of
// both tables, best first, cut to its length. An entry of this table that
// `theirs` holds too (the same score and name, as read from one file) is
// counted once; on equal scores `theirs` come first, as an entry already
// stored stays above an equal new one.
void JoinRanking(int64_t* scores, NameCodes* names, const int64_t* theirScores, const NameCodes* theirNames) {
    constexpr int kRanks = PlayerProgress::kRankCount;
    struct Entry {
        int64_t score;
        const int32_t* name;
    };
    Entry entries[2 * kRanks];
    int count = 0;
    bool matched[kRanks] = {};
    for (int i = 0; i < kRanks; ++i) entries[count++] = {theirScores[i], theirNames[i]};
    for (int i = 0; i < kRanks; ++i) {
        const auto same = [&](int j) {
            return !matched[j] && theirScores[j] == scores[i] &&
                   std::equal(names[i], names[i] + PlayerProgress::kNameLength, theirNames[j]);
        };
        int j = 0;
        while (j < kRanks && !same(j)) ++j;
        if (j < kRanks)
            matched[j] = true;
        else
            entries[count++] = {scores[i], names[i]};
    }
    std::stable_sort(entries, entries + count, [](const Entry& a, const Entry& b) { return a.score > b.score; });
    // The entries point into both tables: the result is gathered first.
    int64_t joinedScores[kRanks];
    NameCodes joinedNames[kRanks];
    for (int i = 0; i < kRanks; ++i) {
        joinedScores[i] = entries[i].score;
        std::copy(entries[i].name, entries[i].name + PlayerProgress::kNameLength, joinedNames[i]);
    }
    std::copy(joinedScores, joinedScores + kRanks, scores);
    std::copy(&joinedNames[0][0], &joinedNames[0][0] + kRanks * PlayerProgress::kNameLength, &names[0][0]);
}

}  // namespace

PlayerProgress::PlayerProgress() {
    for (auto& byDifficulty : rankingName)
        for (auto& byLevel : byDifficulty)
            for (auto& byRank : byLevel)
                for (int rank = 0; rank < kRankCount; ++rank) FillPreset(byRank[rank], rank);
}

void PlayerProgress::FillPreset(int32_t* names, int rank) {
    if (!names || rank < 0 || rank >= kRankCount) return;
    for (int i = 0; i < kNameLength; ++i) names[i] = kPresetNames[rank][i];
}

void PlayerProgress::JoinProgress(const PlayerProgress& other) {
    for (int i = 0; i < 4; ++i) activeStage[i] = std::max(activeStage[i], other.activeStage[i]);
    active_velrin_a = std::max(active_velrin_a, other.active_velrin_a);
    active_velrin_b = std::max(active_velrin_b, other.active_velrin_b);
    active_toska = std::max(active_toska, other.active_toska);
    active_bramel = std::max(active_bramel, other.active_bramel);
    all_clear = std::max(all_clear, other.all_clear);
    for (int f = 0; f < kFighterSlots; ++f)
        for (int d = 0; d < kDifficultySlots; ++d)
            for (int l = 0; l < kLevelSlots; ++l)
                JoinRanking(rankingScore[f][d][l], rankingName[f][d][l], other.rankingScore[f][d][l],
                            other.rankingName[f][d][l]);
}
