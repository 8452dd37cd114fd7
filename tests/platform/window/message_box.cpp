// The game's own message box: the one terminal line it is told as, and a face
// that has a glyph for every character of the texts the game shows in it, so
// that they are readable where the X server has no Japanese fonts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/win32/bitmap_font.h"
#include "platform/win32/message_box.h"

namespace {

TEST(MessageBox, IsToldAsOneLine) {
    const struct {
        const wchar_t* caption;
        const wchar_t* text;
        const char* line;
    } cases[] = {
        {L"ERROR", L"DirectSound の生成に失敗", "ERROR: DirectSound の生成に失敗"},
        {L"Sound Load ERROR", L"data がない　？？？\r\n./data/sound/a.wav",
         "Sound Load ERROR: data がない　？？？ ./data/sound/a.wav"},
        {L"ERROR", L"one\ntwo\r\n", "ERROR: one two"},
    };
    for (const auto& c : cases) EXPECT_EQ(orv::win32::MessageBoxLine(c.caption, c.text), c.line);
}

TEST(MessageBox, DrawsWithAFaceThatHasEveryCharacterOfItsText) {
    for (const wchar_t* text : {L"ERRORDirectSound の生成に失敗OK", L"Sound Load ERRORファイルをオープン出来ないOK",
                                L"ERRORバッファの生成に失敗(hr=-2005401450)OK"}) {
        std::string file;
        int index = -1;
        ASSERT_TRUE(orv::win32::MessageBoxFontFor(text, file, index)) << "no face has every glyph";
        EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
        EXPECT_GE(index, 0);
    }
    // A character no face has is never drawn as an empty box.
    std::string file;
    int index = 0;
    EXPECT_FALSE(orv::win32::MessageBoxFontFor(L"\U0010FFFD", file, index));
}

TEST(MessageBox, DrawsTheGlyphsOfABitmapFaceAtEveryBitDepth) {
    // The glyph's pixels 0 and 2 of each row fully covered, the rest clear.
    const struct {
        int bits;
        const char* row;
    } cases[] = {{1, "A0"}, {2, "CC00"}, {4, "F0F00000"}, {8, "FF00FF0000000000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits a pixel");
        const BitmapFont font(c.bits, c.row);
        orv::win32::MessageBoxPicture picture;
        ASSERT_TRUE(orv::win32::PaintMessageBox(L"A", font.Path(), 0, picture));
        ASSERT_EQ(picture.argb.size(), size_t(picture.width) * picture.height);
        // Above the button: the ground, and the glyph's 8 pixels in black.
        int black = 0, other = 0;
        for (int y = 0; y < picture.buttonY; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const uint32_t pixel = picture.argb[size_t(y) * picture.width + x];
                black += pixel == 0xFF000000u;
                other += pixel != 0xFF000000u && pixel != 0xFFF0F0F0u;
            }
        EXPECT_EQ(black, 8);
        EXPECT_EQ(other, 0);
    }
}

}  // namespace
