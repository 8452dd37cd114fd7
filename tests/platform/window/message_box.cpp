// The game's own message box: the one terminal line it is told as, and a face
// that has a glyph for every character of the texts the game shows in it, so
// that they are readable where the X server has no Japanese fonts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

}  // namespace
