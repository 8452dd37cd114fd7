// Glyphs read as coverage whatever pixel mode the face gives them in.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/bitmap_font.h"
#include "platform/host/freetype_face.h"

namespace {

TEST(FreeTypeFace, ReadsEveryBitDepthOfABitmapFontAsCoverage) {
    // Each row: full, two thirds, one third, then clear (1 bit: on, off, on, off).
    const struct {
        int bits;
        const char* row;
        std::vector<int> coverage;
    } cases[] = {
        {1, "A0", {255, 0, 255, 0, 0, 0, 0, 0}},
        {2, "E400", {255, 170, 85, 0, 0, 0, 0, 0}},
        {4, "FA500000", {255, 170, 85, 0, 0, 0, 0, 0}},
        {8, "FFAA550000000000", {255, 170, 85, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits a pixel");
        const BitmapFont font(c.bits, c.row);
        orv::win32::FreeTypeFace face;
        ASSERT_TRUE(face.Open(font.Path(), 0));
        ASSERT_TRUE(face.SetPixelHeight(20)) << "a bitmap-only face takes its nearest strike";
        orv::win32::GlyphImage glyph;
        ASSERT_TRUE(face.Render(U'A', glyph));
        ASSERT_EQ(glyph.coverage.width, 8);
        ASSERT_EQ(glyph.coverage.height, 4);
        EXPECT_EQ(glyph.advance, 8);
        for (int y = 0; y < 4; ++y) {
            std::vector<int> row;
            for (int x = 0; x < 8; ++x) row.push_back(glyph.coverage.At(x, y));
            EXPECT_EQ(row, c.coverage) << "row " << y;
        }
    }
}

}  // namespace
