// A message box of the game's own: an SDL window whose text FreeType draws
// with a face fontconfig finds for it. SDL's own box draws with the X
// server's core fonts, which often have no Japanese glyphs.
#include "platform/win32/message_box.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/win32/services.h"
#include "platform/win32/window_internal.h"

namespace orv::win32 {

namespace {

constexpr int kTextPixels = 16;
constexpr int kPadding = 16;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 28;

std::u32string Characters(const std::wstring& text) {
    std::u32string out;
    for (wchar_t c : text) out.push_back(static_cast<char32_t>(c));
    return out;
}

struct Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Face() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
    bool Open(const std::string& file, int index) {
        if (FT_Init_FreeType(&library) != 0) return false;
        if (FT_New_Face(library, file.c_str(), index, &face) != 0) return false;
        return FT_Set_Pixel_Sizes(face, 0, kTextPixels) == 0;
    }
    int Ascent() const { return static_cast<int>(face->size->metrics.ascender >> 6); }
    int LineHeight() const { return static_cast<int>(face->size->metrics.height >> 6); }
    int Width(const std::u32string& line) const {
        int width = 0;
        for (char32_t c : line)
            if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0) width += static_cast<int>(face->glyph->advance.x >> 6);
        return width;
    }
    // Draws black text with its baseline at y into an ARGB8888 surface.
    void Draw(SDL_Surface* surface, const std::u32string& line, int x, int y) const {
        for (char32_t c : line) {
            if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            const int left = x + face->glyph->bitmap_left, top = y - face->glyph->bitmap_top;
            for (unsigned row = 0; row < bitmap.rows; ++row)
                for (unsigned column = 0; column < bitmap.width; ++column) {
                    const int px = left + static_cast<int>(column), py = top + static_cast<int>(row);
                    if (px < 0 || py < 0 || px >= surface->w || py >= surface->h) continue;
                    const unsigned coverage = bitmap.buffer[row * bitmap.pitch + column];
                    auto* pixel =
                        reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + py * surface->pitch) + px;
                    Uint8 r, g, b;
                    SDL_GetRGB(*pixel, surface->format, &r, &g, &b);
                    auto blend = [&](Uint8 v) { return static_cast<Uint8>(v * (255 - coverage) / 255); };
                    *pixel = SDL_MapRGB(surface->format, blend(r), blend(g), blend(b));
                }
            x += static_cast<int>(face->glyph->advance.x >> 6);
        }
    }
};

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

bool OnMainThread() { return syscall(SYS_gettid) == getpid(); }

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

}  // namespace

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
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=ja"));
    if (!config || !pattern) {
        if (pattern) FcPatternDestroy(pattern);
        if (config) FcConfigDestroy(config);
        return false;
    }
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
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

bool ShowDrawnMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption) {
    // SDL's video belongs to the main thread; the box needs the layer's video.
    if (!OnMainThread() || !SDL_WasInit(SDL_INIT_VIDEO) || detail::HeadlessVideo()) return false;
    std::string file;
    int index = 0;
    Face face;
    if (!MessageBoxFontFor(text + caption + L"OK", file, index) || !face.Open(file, index)) return false;

    const std::vector<std::u32string> lines = Lines(text);
    int textWidth = 0;
    for (const std::u32string& line : lines) textWidth = std::max(textWidth, face.Width(line));
    const int lineHeight = face.LineHeight();
    const int width = std::max(textWidth + 2 * kPadding, kButtonWidth + 2 * kPadding);
    const int textHeight = static_cast<int>(lines.size()) * lineHeight;
    // The box draws in memory: a window surface made by a GL renderer would
    // take the device's context away from the thread.
    SDL_Window* const glWindow = SDL_GL_GetCurrentWindow();
    const SDL_GLContext glContext = SDL_GL_GetCurrentContext();
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const int height = kPadding + textHeight + kPadding + kButtonHeight + kPadding;
    SDL_Window* box =
        SDL_CreateWindow(WideToUtf8(caption).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                         SDL_WINDOW_SHOWN | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR);
    if (!box) return false;
    if (SDL_Window* parent = SdlWindowOf(owner)) SDL_SetWindowModalFor(box, parent);
    const Uint32 boxId = SDL_GetWindowID(box);
    const SDL_Rect button{(width - kButtonWidth) / 2, height - kPadding - kButtonHeight, kButtonWidth, kButtonHeight};

    auto draw = [&] {
        SDL_Surface* surface = SDL_GetWindowSurface(box);
        if (!surface) return;
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0xF0, 0xF0, 0xF0));
        for (size_t i = 0; i < lines.size(); ++i)
            face.Draw(surface, lines[i], kPadding, kPadding + static_cast<int>(i) * lineHeight + face.Ascent());
        SDL_FillRect(surface, &button, SDL_MapRGB(surface->format, 0x70, 0x70, 0x70));
        const SDL_Rect inside{button.x + 1, button.y + 1, button.w - 2, button.h - 2};
        SDL_FillRect(surface, &inside, SDL_MapRGB(surface->format, 0xFF, 0xFF, 0xFF));
        const std::u32string ok = U"OK";
        face.Draw(surface, ok, button.x + (button.w - face.Width(ok)) / 2,
                  button.y + (button.h - lineHeight) / 2 + face.Ascent());
        SDL_UpdateWindowSurface(box);
    };
    draw();

    // The game's own events wait until the box is gone.
    std::vector<SDL_Event> others;
    const Uint32 deadline = SDL_GetTicks() + kMessageBoxSeconds * 1000;
    for (bool done = false; !done && !SDL_TICKS_PASSED(SDL_GetTicks(), deadline);) {
        SDL_Event e;
        if (!SDL_WaitEventTimeout(&e, 100)) continue;
        if (WindowIdOf(e) != boxId) {
            done = e.type == SDL_QUIT;  // a request to end the program ends the box too
            others.push_back(e);
            continue;
        }
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) done = true;
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) draw();
        if (e.type == SDL_KEYDOWN) {
            const SDL_Keycode key = e.key.keysym.sym;
            done = key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_SPACE || key == SDLK_ESCAPE;
        }
        if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT) {
            const SDL_Point at{e.button.x, e.button.y};
            done = SDL_PointInRect(&at, &button);
        }
    }
    SDL_DestroyWindow(box);
    if (glContext && SDL_GL_GetCurrentContext() != glContext) SDL_GL_MakeCurrent(glWindow, glContext);
    // What is still queued for the box goes with it; the rest goes back.
    SDL_PumpEvents();
    for (SDL_Event e; SDL_PollEvent(&e);)
        if (WindowIdOf(e) != boxId) others.push_back(e);
    for (SDL_Event& e : others) SDL_PushEvent(&e);
    return true;
}

}  // namespace orv::win32
