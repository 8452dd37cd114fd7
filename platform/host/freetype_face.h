// One face of a font file opened with FreeType, and its glyph bitmaps read as
// coverage whatever their pixel mode: 1-bit, 2-, 4- and 8-bit grey, LCD or
// colour, as embedded bitmaps and bitmap-only fonts give them. The font layer
// and the message box both draw through it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct FT_Bitmap_;

namespace orv::win32 {

// A glyph's coverage, one byte a pixel (0 clear, 255 covered), rows top down.
struct GlyphCoverage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    uint8_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// A rendered glyph and how it stands on the baseline, pixels.
struct GlyphImage {
    GlyphCoverage coverage;
    int left = 0;     // from the pen position to the bitmap's left edge
    int top = 0;      // from the baseline up to the bitmap's top edge
    int advance = 0;  // to the next pen position
};

class FreeTypeFace {
public:
    FreeTypeFace() = default;
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;
    ~FreeTypeFace();

    // Face `index` of a font file; false when FreeType cannot read it.
    bool Open(const std::string& file, int index);
    FT_FaceRec_* Get() const { return face_; }

    // A scalable face at exactly this height; a bitmap-only face at the
    // strike nearest to it, since it has no other sizes.
    bool SetPixelHeight(int pixels);
    int Ascent() const;
    int LineHeight() const;

    // Renders a character (the face's missing-glyph box where it has none);
    // false when FreeType cannot.
    bool Render(char32_t c, GlyphImage& out) const;

    // A bitmap FreeType produced, as coverage; false for a pixel mode that
    // carries none.
    static bool Coverage(const FT_Bitmap_& bitmap, GlyphCoverage& out);

private:
    FT_LibraryRec_* library_ = nullptr;
    FT_FaceRec_* face_ = nullptr;
};

}  // namespace orv::win32
