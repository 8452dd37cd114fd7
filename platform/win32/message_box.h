// The message box a desktop shows: drawn by the game itself with a font that
// has the text's glyphs, so that Japanese text is readable on an X server
// without Japanese fonts of its own.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/types.h"

namespace orv::win32 {

// How long a box waits for the player before it closes by itself: the game
// goes on after it either way, and no one may be there to click.
inline constexpr unsigned kMessageBoxSeconds = 15;

// Shows a box on a desktop: the game's own (ShowDrawnMessageBox), or SDL's
// where no font has the text's glyphs or off the main thread; either closes
// by itself after kMessageBoxSeconds. False, showing nothing, without a
// desktop. Writes nothing to the terminal: MessageBoxW does that.
bool ShowDesktopMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type);

// The game's own box, from the main thread once the window layer's video is
// up: waits until OK is clicked, Return, Space or Escape is pressed, the box
// is closed, the program is asked to end or kMessageBoxSeconds have passed.
// False when it cannot be shown.
bool ShowDrawnMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption);

// A box's face: its text, and the OK button under it.
struct MessageBoxPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;  // rows top down
    int buttonX = 0, buttonY = 0, buttonWidth = 0, buttonHeight = 0;
};

// Lays the text out and draws it with face `index` of a font file, a glyph
// the face lacks as its missing-glyph box; false when the face cannot be read.
bool PaintMessageBox(const std::wstring& text, const std::string& fontFile, int index, MessageBoxPicture& picture);

// "caption: text" on one line, the text's line breaks as spaces: what the
// terminal is told of a box.
std::string MessageBoxLine(const std::wstring& caption, const std::wstring& text);

// The font file (and face index) a box draws the text with: a face that has a
// glyph for every character of it; false when fontconfig knows none.
bool MessageBoxFontFor(const std::wstring& text, std::string& file, int& index);

}  // namespace orv::win32
