/*
 * Opens one face of a font file with FreeType, sizes it, and turns each rendered glyph bitmap into
 * one coverage byte a pixel, whatever its pixel mode. SetPixelHeight, Ascent, LineHeight and
 * Render dereference face_ unchecked, so a successful Open must come first. Render loads and
 * renders the character, takes its placement from the glyph slot and hands the slot's bitmap to
 * Coverage. Coverage reads rows through Row, splits sub-byte pixels with Packed and stretches grey
 * levels with Scaled.
 */
#include "platform/host/freetype_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>

namespace orv::win32 {

namespace {

// Row `row` (top down) of a bitmap: a negative pitch stores the rows bottom up.
const unsigned char* Row(const FT_Bitmap& bitmap, unsigned row) {
    // Signed pitch keeps the bottom-up offset from wrapping: with 10 rows and pitch -4, row 0
    // starts 9 * 4 = 36 bytes in.
    const ptrdiff_t pitch = bitmap.pitch;
    return bitmap.buffer + (pitch >= 0 ? ptrdiff_t(row) * pitch : ptrdiff_t(bitmap.rows - 1 - row) * -pitch);
}

// Pixel `column` of a row packed `bits` to a pixel, the leftmost in the high bits.
unsigned Packed(const unsigned char* row, unsigned column, unsigned bits) {
    const unsigned perByte = 8 / bits;
    // With 2 bits a pixel, column 5 lies in byte 1 at shift 8 - 2 * (1 + 1) = 4.
    const unsigned shift = 8 - bits * (column % perByte + 1);
    return (row[column / perByte] >> shift) & ((1u << bits) - 1);
}

uint8_t Scaled(unsigned value, unsigned levels) {
    // Maps the top level to 255: a 4-bit value of 7 of 16 levels gives 7 * 255 / 15 = 119; one
    // level or none leaves the value as it is.
    return static_cast<uint8_t>(levels > 1 ? value * 255 / (levels - 1) : value);
}

}  // namespace

FreeTypeFace::~FreeTypeFace() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
}

bool FreeTypeFace::Open(const std::string& file, int index) {
    // The library is made once and kept across Opens; on failure it is nulled so the next Open
    // tries again.
    if (!library_ && FT_Init_FreeType(&library_) != 0) {
        library_ = nullptr;
        return false;
    }
    // The old face goes before the new one is tried, so a failed Open leaves no face.
    if (face_) FT_Done_Face(face_);
    face_ = nullptr;
    if (FT_New_Face(library_, file.c_str(), index, &face_) != 0) {
        face_ = nullptr;
        return false;
    }
    return true;
}

bool FreeTypeFace::SetPixelHeight(int pixels) {
    // A scalable face, or one with no strikes, takes the height directly; otherwise the nearest
    // strike wins, the earlier on a tie (strikes 12 and 16 asked 14 give 12).
    if (FT_IS_SCALABLE(face_) || face_->num_fixed_sizes <= 0) return FT_Set_Pixel_Sizes(face_, 0, pixels) == 0;
    int nearest = 0;
    for (int i = 1; i < face_->num_fixed_sizes; ++i)
        if (std::abs(face_->available_sizes[i].height - pixels) <
            std::abs(face_->available_sizes[nearest].height - pixels))
            nearest = i;
    return FT_Select_Size(face_, nearest) == 0;
}

// Metrics are 26.6 fixed point; the shift drops the fraction.
int FreeTypeFace::Ascent() const { return static_cast<int>(face_->size->metrics.ascender >> 6); }

int FreeTypeFace::LineHeight() const { return static_cast<int>(face_->size->metrics.height >> 6); }

bool FreeTypeFace::Render(char32_t c, GlyphImage& out) const {
    if (FT_Load_Char(face_, c, FT_LOAD_RENDER) != 0) return false;
    const FT_GlyphSlot slot = face_->glyph;
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    // Adding half a pixel (32/64) rounds: an advance of 600 (9.375 px) gives 9.
    out.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    return Coverage(slot->bitmap, out.coverage);
}

bool FreeTypeFace::Coverage(const FT_Bitmap& bitmap, GlyphCoverage& out) {
    unsigned width = bitmap.width, height = bitmap.rows;
    // LCD bitmaps hold three subpixels a pixel, side by side or stacked.
    if (bitmap.pixel_mode == FT_PIXEL_MODE_LCD) width /= 3;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_LCD_V) height /= 3;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    // Every pixel starts clear.
    out.pixels.assign(size_t(width) * height, 0);
    for (unsigned y = 0; y < height; ++y) {
        uint8_t* dst = &out.pixels[size_t(y) * width];
        switch (bitmap.pixel_mode) {
        case FT_PIXEL_MODE_MONO:
            for (unsigned x = 0; x < width; ++x) dst[x] = Packed(Row(bitmap, y), x, 1) ? 255 : 0;
            break;
        case FT_PIXEL_MODE_GRAY2:
            for (unsigned x = 0; x < width; ++x) dst[x] = Scaled(Packed(Row(bitmap, y), x, 2), 4);
            break;
        case FT_PIXEL_MODE_GRAY4:
            for (unsigned x = 0; x < width; ++x) dst[x] = Scaled(Packed(Row(bitmap, y), x, 4), 16);
            break;
        case FT_PIXEL_MODE_GRAY:
            for (unsigned x = 0; x < width; ++x) dst[x] = Scaled(Row(bitmap, y)[x], bitmap.num_grays);
            break;
        case FT_PIXEL_MODE_LCD:
            for (unsigned x = 0; x < width; ++x) {
                const unsigned char* p = Row(bitmap, y) + x * 3;
                dst[x] = static_cast<uint8_t>((p[0] + p[1] + p[2]) / 3);
            }
            break;
        case FT_PIXEL_MODE_LCD_V:
            for (unsigned x = 0; x < width; ++x)
                dst[x] = static_cast<uint8_t>(
                    (Row(bitmap, y * 3)[x] + Row(bitmap, y * 3 + 1)[x] + Row(bitmap, y * 3 + 2)[x]) / 3);
            break;
        case FT_PIXEL_MODE_BGRA:
            // Premultiplied colour: its alpha is the coverage.
            for (unsigned x = 0; x < width; ++x) dst[x] = Row(bitmap, y)[x * 4 + 3];
            break;
        // An unknown mode answers false with out already resized and partly filled.
        default: return false;
        }
    }
    return true;
}

}  // namespace orv::win32
