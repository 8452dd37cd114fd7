// The player's progress that the settings file keeps: the stages and fighters
// unlocked and the ranking tables. The game state holds it, and a save joins
// the progress of another game sharing the file into it.
#pragma once
#include <cstdint>

struct PlayerProgress {
    // Table dimensions. Fighter, difficulty and level each keep a slot 0 that
    // the game never chooses (they run 1..4, 1..4 and 1..6); the settings file
    // stores it all the same.
    static constexpr int kFighterSlots = 5;
    static constexpr int kDifficultySlots = 5;
    static constexpr int kLevelSlots = 7;
    static constexpr int kRankCount = 15;
    static constexpr int kNameLength = 8;

    // Every ranking entry gets score 0 and the default name of its rank.
    PlayerProgress();

    // The default name of a rank (0..14) into eight codes; other ranks leave
    // the codes alone.
    static void FillPreset(int32_t* names, int rank);

    // Joins the progress kept in `other` (what another game saved) to this:
    // unlocks only gain, and each ranking table becomes the entries of both,
    // best first (an entry both hold counted once, one of `other`'s before an
    // equal score of this one's), cut to its length.
    void JoinProgress(const PlayerProgress& other);

    // Highest level started, by difficulty - 1 (easy, normal, hard, very hard).
    int32_t activeStage[4] = {1, 1, 1, 1};
    // Fighter availability (non-zero = available).
    int32_t active_velrin_a = 1;
    int32_t active_velrin_b = 0;
    int32_t active_toska = 0;
    int32_t active_bramel = 0;
    int32_t all_clear = 0;

    // [fighter][difficulty][level][rank], rank 0 best.
    int64_t rankingScore[kFighterSlots][kDifficultySlots][kLevelSlots][kRankCount] = {};
    int32_t rankingName[kFighterSlots][kDifficultySlots][kLevelSlots][kRankCount][kNameLength] = {};
};
