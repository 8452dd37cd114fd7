// A message box of the game's own: an SDL window whose text FreeType draws
// with a face fontconfig finds for it. SDL's own box draws with the X
// server's core fonts, which often have no Japanese glyphs.
#include "platform/win32/message_box.h"

#include <fontconfig/fontconfig.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/host/freetype_face.h"
#include "platform/win32/services.h"
#include "platform/win32/window_internal.h"

namespace orv::win32 {

namespace {

constexpr int kTextPixels = 16;
constexpr int kPadding = 16;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 28;

// Maps each wide unit through ShownCharacter, so a carried byte (U+DC80..U+DCFF) becomes U+FFFD.
// Both drawing and the font check in MessageBoxFontFor use this, so the glyphs checked are the
// glyphs drawn.
std::u32string Characters(const std::wstring& text) {
    std::u32string out;
    for (wchar_t c : text) out.push_back(ShownCharacter(static_cast<char32_t>(c)));
    return out;
}

// Starts with one empty line, so empty text still gives one line. LF starts a new line and CR is
// dropped: "a\r\nb" gives {"a", "b"}, and a trailing newline leaves an empty last line that still
// takes height.
std::vector<std::u32string> Lines(const std::wstring& text) {
    std::vector<std::u32string> lines(1);
    for (char32_t c : Characters(text)) {
        if (c == U'\n')
            lines.emplace_back();
        else if (c != U'\r')
            lines.back().push_back(c);
    }
    return lines;
}

// On Linux the main thread's thread id equals the process id.
bool OnMainThread() { return syscall(SYS_gettid) == getpid(); }

// Event types that carry no window, SDL_QUIT among them, answer 0, so WaitForAnswer counts them as
// the game's events.
Uint32 WindowIdOf(const SDL_Event& e) {
    switch (e.type) {
    case SDL_WINDOWEVENT: return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    default: return 0;
    }
}

// Where the box's lines and button go.
struct Layout {
    std::vector<std::u32string> lines;
    int lineHeight = 0, ascent = 0;
    int width = 0, height = 0;
    // The OK button's rectangle, in picture pixels.
    SDL_Rect button{};
};

// Sums the advances of the glyphs the face renders; a character that fails to render adds nothing,
// just as DrawLine skips it, so the measured and drawn widths agree.
int Width(const FreeTypeFace& face, const std::u32string& line) {
    int width = 0;
    GlyphImage glyph;
    for (char32_t c : line)
        if (face.Render(c, glyph)) width += glyph.advance;
    return width;
}

// Example: two lines, the widest 200 px, line height 19. Width is max(200, 88) + 32 = 232 and
// height is 16 + 38 + 16 + 28 + 16 = 114. The button goes at x (232 - 88) / 2 = 72 and y 114 - 16
// - 28 = 70.
Layout LayOut(const FreeTypeFace& face, const std::wstring& text) {
    Layout layout;
    layout.lines = Lines(text);
    layout.lineHeight = face.LineHeight();
    layout.ascent = face.Ascent();
    int textWidth = 0;
    for (const std::u32string& line : layout.lines) textWidth = std::max(textWidth, Width(face, line));
    const int textHeight = static_cast<int>(layout.lines.size()) * layout.lineHeight;
    layout.width = std::max(textWidth, kButtonWidth) + 2 * kPadding;
    layout.height = kPadding + textHeight + kPadding + kButtonHeight + kPadding;
    layout.button = {(layout.width - kButtonWidth) / 2, layout.height - kPadding - kButtonHeight, kButtonWidth,
                     kButtonHeight};
    return layout;
}

// Clips the rectangle to the picture; a rectangle with zero or negative width or height fills
// nothing.
void Fill(MessageBoxPicture& picture, const SDL_Rect& rect, uint32_t colour) {
    for (int y = std::max(rect.y, 0); y < std::min(rect.y + rect.h, picture.height); ++y)
        for (int x = std::max(rect.x, 0); x < std::min(rect.x + rect.w, picture.width); ++x)
            picture.argb[size_t(y) * picture.width + x] = colour;
}

// Darkens the picture by a glyph's coverage: black text on any ground.
void Ink(MessageBoxPicture& picture, const GlyphCoverage& coverage, int left, int top) {
    for (int row = 0; row < coverage.height; ++row)
        for (int column = 0; column < coverage.width; ++column) {
            const int x = left + column, y = top + row;
            if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) continue;
            // Full coverage (255) gives black and none leaves the pixel as it was. Each colour
            // channel is scaled by keep/255 and alpha is kept: channel 240 under coverage 128
            // gives 240 * 127 / 255 = 119.
            const unsigned keep = 255u - coverage.At(column, row);
            uint32_t& pixel = picture.argb[size_t(y) * picture.width + x];
            uint32_t inked = pixel & 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) inked |= (((pixel >> shift) & 0xFFu) * keep / 255u) << shift;
            pixel = inked;
        }
}

// Draws a line with its baseline at y.
void DrawLine(MessageBoxPicture& picture, const FreeTypeFace& face, const std::u32string& line, int x, int y) {
    GlyphImage glyph;
    for (char32_t c : line) {
        if (!face.Render(c, glyph)) continue;
        Ink(picture, glyph.coverage, x + glyph.left, y - glyph.top);
        x += glyph.advance;
    }
}

void DrawButton(MessageBoxPicture& picture, const FreeTypeFace& face, const Layout& layout) {
    const SDL_Rect& button = layout.button;
    Fill(picture, button, 0xFF707070u);
    // Filling grey, then white inset by one pixel, leaves a one-pixel grey border.
    Fill(picture, {button.x + 1, button.y + 1, button.w - 2, button.h - 2}, 0xFFFFFFFFu);
    const std::u32string ok = U"OK";
    // Centres one line height in the button, then adds the ascent to reach the baseline. With
    // height 28 and line height 19 the line starts (28 - 19) / 2 = 4 pixels down.
    DrawLine(picture, face, ok, button.x + (button.w - Width(face, ok)) / 2,
             button.y + (button.h - layout.lineHeight) / 2 + layout.ascent);
}

SDL_Window* OpenBoxWindow(HWND owner, const std::wstring& caption, const MessageBoxPicture& picture) {
    // The box draws in memory: a window surface made by a GL renderer would
    // take the device's context away from the thread.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The window is exactly the picture's size. It is made modal for the owner's SDL window only
    // when the owner has one.
    SDL_Window* box = SDL_CreateWindow(WideToShownUtf8(caption).c_str(), SDL_WINDOWPOS_CENTERED,
                                       SDL_WINDOWPOS_CENTERED, picture.width, picture.height,
                                       SDL_WINDOW_SHOWN | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR);
    if (box)
        if (SDL_Window* parent = SdlWindowOf(owner)) SDL_SetWindowModalFor(box, parent);
    return box;
}

// Wraps the picture's own pixels in a surface, then blits into the window surface, which converts
// the format. Any failure leaves the window undrawn for this expose; the wrapper is freed each
// time.
void Present(SDL_Window* box, MessageBoxPicture& picture) {
    SDL_Surface* target = SDL_GetWindowSurface(box);
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(picture.argb.data(), picture.width, picture.height, 32,
                                                             picture.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (target && source && SDL_BlitSurface(source, nullptr, target, nullptr) == 0) SDL_UpdateWindowSurface(box);
    SDL_FreeSurface(source);
}

// Whether an event of the box's own answers it.
bool Answers(const SDL_Event& e, const MessageBoxPicture& picture) {
    // Closing the window, Return, keypad Enter, Space or Escape answer the box. So does a
    // left-button release inside the button rectangle that PaintMessageBox stored in the picture.
    if (e.type == SDL_WINDOWEVENT) return e.window.event == SDL_WINDOWEVENT_CLOSE;
    if (e.type == SDL_KEYDOWN) {
        const SDL_Keycode key = e.key.keysym.sym;
        return key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_SPACE || key == SDLK_ESCAPE;
    }
    if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT) {
        const SDL_Point at{e.button.x, e.button.y};
        const SDL_Rect button{picture.buttonX, picture.buttonY, picture.buttonWidth, picture.buttonHeight};
        return SDL_PointInRect(&at, &button);
    }
    return false;
}

// Runs events until the box is answered, the program is asked to end or
// kMessageBoxSeconds have passed; the game's own events are kept in `others`.
void WaitForAnswer(SDL_Window* box, MessageBoxPicture& picture, std::vector<SDL_Event>& others) {
    const Uint32 boxId = SDL_GetWindowID(box);
    // SDL_TICKS_PASSED compares the tick difference, so the deadline still holds if the 32-bit
    // tick count wraps.
    const Uint32 deadline = SDL_GetTicks() + kMessageBoxSeconds * 1000;
    for (bool done = false; !done && !SDL_TICKS_PASSED(SDL_GetTicks(), deadline);) {
        SDL_Event e;
        // Waiting in 100 ms slices lets the deadline be checked even when no event arrives.
        if (!SDL_WaitEventTimeout(&e, 100)) continue;
        if (WindowIdOf(e) != boxId) {
            // A quit request ends the wait but is still kept, so the game sees it afterwards.
            done = e.type == SDL_QUIT;
            others.push_back(e);
        } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) {
            Present(box, picture);
        } else {
            done = Answers(e, picture);
        }
    }
}

// Puts the game's events back once the box is gone; what is still queued for
// the box goes with it.
void GiveBack(Uint32 boxId, std::vector<SDL_Event>& others) {
    // Pumps, then drains the queue: what is left for the destroyed box is dropped. The events kept
    // during the wait are pushed back first, then the ones that were still queued.
    SDL_PumpEvents();
    for (SDL_Event e; SDL_PollEvent(&e);)
        if (WindowIdOf(e) != boxId) others.push_back(e);
    for (SDL_Event& e : others) SDL_PushEvent(&e);
}

// The device's GL context, made current again when the box is gone.
class KeptContext {
public:
    // Records the GL window and context current at construction; the destructor makes them current
    // again only if the box changed them. Because it is declared before the box window, it also
    // runs on the early return when the window cannot be opened.
    KeptContext() : window_(SDL_GL_GetCurrentWindow()), context_(SDL_GL_GetCurrentContext()) {}
    KeptContext(const KeptContext&) = delete;
    KeptContext& operator=(const KeptContext&) = delete;
    ~KeptContext() {
        if (context_ && SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
    }

private:
    SDL_Window* window_;
    SDL_GLContext context_;
};

}  // namespace

// CR LF becomes one space and a lone CR or LF becomes a space. Trailing spaces are trimmed, so
// "a\r\nb" gives "caption: a b" and empty text gives "caption:".
std::string MessageBoxLine(const std::wstring& caption, const std::wstring& text) {
    std::wstring line = caption + L": ";
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
        line += text[i] == L'\r' || text[i] == L'\n' ? L' ' : text[i];
    }
    while (!line.empty() && line.back() == L' ') line.pop_back();
    return WideToUtf8(line);
}

bool MessageBoxFontFor(const std::wstring& text, std::string& file, int& index) {
    // A configuration of the box's own, given back when the face is chosen:
    // the box is rare and the font layer keeps its own.
    FcConfig* config = FcInitLoadConfigAndFonts();
    // Asks for a sans-serif face suited to Japanese.
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=ja"));
    if (!config || !pattern) {
        if (pattern) FcPatternDestroy(pattern);
        if (config) FcConfigDestroy(config);
        return false;
    }
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    // With trimming off, FcFontSort answers every font, closest first. The first face whose
    // character set covers every character wins; characters below 0x20 are excused. A font without
    // a character set or file entry is skipped.
    FcFontSet* fonts = FcFontSort(config, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    bool found = false;
    for (int i = 0; fonts && i < fonts->nfont && !found; ++i) {
        FcCharSet* charset = nullptr;
        FcChar8* path = nullptr;
        int faceIndex = 0;
        if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch ||
            FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &path) != FcResultMatch)
            continue;
        // A font without an index entry keeps face 0.
        FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &faceIndex);
        const std::u32string characters = Characters(text);
        found = std::all_of(characters.begin(), characters.end(), [&](char32_t c) {
            return c < 0x20 || FcCharSetHasChar(charset, static_cast<FcChar32>(c));
        });
        if (found) {
            file = reinterpret_cast<const char*>(path);
            index = faceIndex;
        }
    }
    if (fonts) FcFontSetDestroy(fonts);
    FcConfigDestroy(config);
    return found;
}

bool PaintMessageBox(const std::wstring& text, const std::string& fontFile, int index, MessageBoxPicture& picture) {
    FreeTypeFace face;
    // Glyphs are rendered kTextPixels (16) pixels high.
    if (!face.Open(fontFile, index) || !face.SetPixelHeight(kTextPixels)) return false;
    const Layout layout = LayOut(face, text);
    picture.width = layout.width;
    picture.height = layout.height;
    // The light grey ground is laid first; Ink only darkens what is already there.
    picture.argb.assign(size_t(layout.width) * layout.height, 0xFFF0F0F0u);
    picture.buttonX = layout.button.x;
    picture.buttonY = layout.button.y;
    picture.buttonWidth = layout.button.w;
    picture.buttonHeight = layout.button.h;
    // Line i has its baseline at 16 + i × line height + ascent.
    for (size_t i = 0; i < layout.lines.size(); ++i)
        DrawLine(picture, face, layout.lines[i], kPadding,
                 kPadding + static_cast<int>(i) * layout.lineHeight + layout.ascent);
    DrawButton(picture, face, layout);
    return true;
}

bool ShowDrawnMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption) {
    // SDL's video belongs to the main thread; the box needs the layer's video.
    if (!OnMainThread() || !SDL_WasInit(SDL_INIT_VIDEO) || detail::HeadlessVideo()) return false;
    std::string file;
    int index = 0;
    MessageBoxPicture picture;
    // One face must cover the text, the caption and "OK" together. When none does, or the face
    // cannot be read, false is answered and nothing is shown.
    if (!MessageBoxFontFor(text + caption + L"OK", file, index) || !PaintMessageBox(text, file, index, picture))
        return false;
    std::vector<SDL_Event> others;
    Uint32 boxId = 0;
    {
        const KeptContext kept;
        SDL_Window* box = OpenBoxWindow(owner, caption, picture);
        if (!box) return false;
        // The id is kept because the window is destroyed before GiveBack sorts the queue by it.
        boxId = SDL_GetWindowID(box);
        Present(box, picture);
        WaitForAnswer(box, picture, others);
        SDL_DestroyWindow(box);
    }
    // Runs after the scope, so the device's GL context is current again before the game's events
    // are queued back.
    GiveBack(boxId, others);
    return true;
}

}  // namespace orv::win32
