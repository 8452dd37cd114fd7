// The ranking screen's rules: score digits, glyph ids, the entry cursor, name
// editing and where a run's score enters a list.
#include <gtest/gtest.h>

#include <string>

#include "FrontendTestSupport.h"
#include "game/app/GameManager.h"
#include "game/frontend/SceneScore.h"
#include "game/state/Environment2.h"

// This file's own names, apart from those of the other files compiled with it.
namespace score_logic_test {

using frontend_test::Held;

// The id array is sized kScoreDigits and read up to index 15, so each score is laid out over
// sixteen slots, right-aligned: a value with n digits fills the last n slots and every slot before
// them reads scr_space.
TEST(ScoreRows, ScoresAreRightAlignedWithASingleZeroForNone) {
    std::string ids[SceneScore::kScoreDigits];
    SceneScore::ScoreDigitIds(0, ids);
    for (int k = 0; k < 15; ++k) EXPECT_EQ(ids[k], "scr_space") << k;
    EXPECT_EQ(ids[15], "scr_0");

    SceneScore::ScoreDigitIds(1234, ids);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(ids[k], "scr_space") << k;
    EXPECT_EQ(ids[12] + ids[13] + ids[14] + ids[15], "scr_1scr_2scr_3scr_4");

    // 3000000000 is past the range of a 32-bit int, so the score must travel as 64 bits; its ten
    // digits fill slots 6 through 15, which puts the leading 3 at slot 6 and a 0 in the last slot.
    SceneScore::ScoreDigitIds(3000000000LL, ids);
    EXPECT_EQ(ids[6], "scr_3");
    EXPECT_EQ(ids[15], "scr_0");
}

TEST(ScoreRows, GlyphIdsFollowTheGridAndShowOthersAsEmpty) {
    EXPECT_EQ(SceneScore::GlyphId(0), "scr_ch 0 0");
    EXPECT_EQ(SceneScore::GlyphId(515), "scr_ch 515");
    EXPECT_EQ(SceneScore::GlyphId(712), "scr_ch 712");
    // Negative codes, codes from 816 up and 16 all give the same id as 515; 16 is included
    // because, although it lies between valid codes, it is expected to show as that glyph too.
    for (CharacterCode bad : {-1, -100, 816, 9999, 16}) EXPECT_EQ(SceneScore::GlyphId(bad), "scr_ch 515") << bad;
}

TEST(ScoreEntryCursor, WrapsAroundTheGridAndTheOkItem) {
    struct Case {
        int column, row;
        bool up, down, left, right;
        int toColumn, toRow;
    };
    // Column -1 on row 7 is the OK item in these cases; moving up from row 0 wraps to row 7, and
    // moving right from column 15 wraps to column 0 on rows 0 to 6 but reaches OK on row 7.
    const Case cases[] = {
        {15, 0, false, false, false, true, 0, 0},   // right wraps within rows 0..6
        {15, 7, false, false, false, true, -1, 7},  // ... and reaches OK from row 7
        {-1, 7, false, false, true, false, 14, 7},  // left from OK: column 14
        {-1, 7, false, false, false, true, 0, 7},
        {-1, 7, true, false, false, false, 15, 6},  // up or down from OK: column 15
        {-1, 7, false, true, false, false, 15, 0},
        {0, 0, true, false, false, false, 0, 7},
        {3, 2, true, true, true, true, 2, 1},  // up and left win
    };
    for (const Case& c : cases) {
        int column = c.column, row = c.row;
        // Each case holds at least one direction, so the step must report a move; with all four
        // held, up and left take effect and down and right are ignored.
        EXPECT_TRUE(SceneScore::StepEntryCursor(&column, &row, c.up, c.down, c.left, c.right));
        EXPECT_EQ(column, c.toColumn) << c.column << "," << c.row;
        EXPECT_EQ(row, c.toRow) << c.column << "," << c.row;
    }
    int column = 4, row = 4;
    // With no direction held the step reports no move.
    EXPECT_FALSE(SceneScore::StepEntryCursor(&column, &row, false, false, false, false));
}

namespace {
// Name editing without panels: the cursor is placed by hand.
class EntryUnderTest : public SceneScore {
public:
    // Writes the protected cursor fields directly, so EnterCharacter picks whatever cell is set
    // here without going through StepEntryCursor.
    void PlaceCursor(int column, int row) {
        m_column = column;
        m_cursorRow = row;
    }
};
}  // namespace

TEST(ScoreNameEntry, EightCharactersReachOkAndANinthReplacesTheLast) {
    EntryUnderTest entry;
    // Deleting from an empty name must leave the length at 0 rather than going negative.
    entry.DeleteCharacter();
    EXPECT_EQ(entry.GetNameLength(), 0);

    entry.PlaceCursor(1, 0);
    entry.EnterCharacter();
    entry.PlaceCursor(2, 3);
    entry.EnterCharacter();
    entry.EnterCharacter();
    entry.DeleteCharacter();
    EXPECT_EQ(entry.GetNameLength(), 2);
    // The slot freed by the deletion reads -1, the same value the name arrays use for an empty
    // place.
    EXPECT_EQ(entry.GetName()[2], -1);
    entry.PlaceCursor(5, 1);
    entry.EnterCharacter();
    // The expected codes follow row times 100 plus column: cell (5, 1) gives 105, (9, 4) gives 409
    // and (1, 0) gives 1.
    EXPECT_EQ(entry.GetName()[2], 105) << "the next character takes the freed slot";

    // Five more entries bring the length to eight, and the eighth moves the cursor onto the OK
    // item at row 7.
    for (int i = 3; i < 8; ++i) entry.EnterCharacter();
    EXPECT_EQ(entry.GetNameLength(), 8);
    EXPECT_EQ(entry.GetCursorColumn(), SceneScore::kOkColumn);
    EXPECT_EQ(entry.GetCursorRow(), 7);

    // A ninth entry on a full name overwrites slot 7 instead of growing the name, while slot 0
    // keeps its first character.
    entry.PlaceCursor(9, 4);
    entry.EnterCharacter();
    EXPECT_EQ(entry.GetNameLength(), 8);
    EXPECT_EQ(entry.GetName()[7], 409);
    EXPECT_EQ(entry.GetName()[0], 1);
}

TEST(ScoreRanking, ARunEntersBelowEqualScoresAndPushesTheLastOut) {
    flow_test::FreshEnvironment state;
    Environment2& g = *g_pEnvironment2;
    g.fighter = 1, g.difficulty = 2;
    // The [1][2] indices match the fighter and difficulty set above; the last index, 3, is the
    // level slot that CheckHighScore reports in out[3].
    int64_t* scores = g.rankingScore[1][2][3];
    int32_t(*names)[SceneScore::kNameLength] = g.rankingName[1][2][3];
    // Rank r starts at 1000 minus 10 r, so rank 3 holds 970, rank 13 holds 870 and rank 14 holds
    // 860.
    for (int r = 0; r < SceneScore::kRankCount; ++r) scores[r] = 1000 - 10 * r;

    Held<Quorvex::ObjectManager> objects(frontend_test::NewObjectManager());
    Held<GameManager> manager(new GameManager(objects.get(), nullptr));
    struct Case {
        int64_t run;
        int rank;
    };
    // 970 ties rank 3 and enters at 4; 860 ties rank 14 and does not enter.
    const Case cases[] = {{970, 4}, {5000, 0}, {861, 14}, {860, -1}};
    // 861 beats only the last entry (860) and takes rank 14; 5000 beats every entry and takes rank
    // 0.
    for (const Case& c : cases) {
        g.runScore[1][2][3] = c.run;
        int out[GameManager::kLevelSlots];
        manager->CheckHighScore(out);
        EXPECT_EQ(out[3], c.rank) << c.run;
    }

    const CharacterCode name[SceneScore::kNameLength] = {1, 2, 3, 4, 5, 6, 7, -1};
    // Inserting at rank 0 shifts every row down by one, so the name now in row 13 must end up in
    // row 14; it is saved before the insert.
    const int32_t lastName0 = names[13][0];
    // Scores shift with the names: 1000 moves to index 1, 870 moves from index 13 to 14, and 860
    // falls off the end.
    SceneScore::InsertRankEntry(scores, names, 0, 5000, name);
    EXPECT_EQ(scores[0], 5000);
    EXPECT_EQ(scores[1], 1000);
    EXPECT_EQ(scores[14], 870) << "the old rank 14 (860) dropped out";
    EXPECT_EQ(names[0][6], 7);
    EXPECT_EQ(names[0][7], -1);
    EXPECT_EQ(names[14][0], lastName0);

    // Inserting at the last rank overwrites only row 14; row 13 keeps 880, the score that the
    // first insert moved there from row 12.
    SceneScore::InsertRankEntry(scores, names, 14, 1, name);
    EXPECT_EQ(scores[14], 1);
    EXPECT_EQ(scores[13], 880);
}

TEST(ScoreView, LevelsAreKeptInsideTheTables) {
    flow_test::FreshEnvironment state;
    Environment2& g = *g_pEnvironment2;
    g.activeStage[0] = 6, g.activeStage[1] = 42, g.activeStage[2] = 0;
    // MaxLevelOf(d) reads activeStage[d - 1] and keeps it within 1 to 6 here: 6 stays 6, 42 comes
    // down to 6 and 0 goes up to 1.
    EXPECT_EQ(SceneScore::MaxLevelOf(1), 6);
    EXPECT_EQ(SceneScore::MaxLevelOf(2), 6);
    EXPECT_EQ(SceneScore::MaxLevelOf(3), 1);
}

}  // namespace score_logic_test
