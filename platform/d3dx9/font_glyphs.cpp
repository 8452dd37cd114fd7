// Glyphs rendered with FreeType into texture pages.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3dx9/font_impl.h"
#include "platform/d3dx9/texture_image.h"

namespace orv::d3dx9 {

namespace {

// Logical heights beyond this are refused rather than rendered into pages of
// gigabytes.
constexpr int kMaxHeight = 1024;
// Open draws at this height when it is given 0.
constexpr int kDefaultHeight = 16;
// Open starts at kMinPage and doubles the page size until a page is at least sixteen lines tall,
// stopping at kMaxPage.
constexpr int kMinPage = 256;
constexpr int kMaxPage = 2048;

}  // namespace

// device_ is not released here because the cache holds no reference to it.
GlyphCache::~GlyphCache() {
    for (PageData& page : pages_)
        if (page.texture) page.texture->Release();
}

HRESULT GlyphCache::Open(IDirect3DDevice9* device, const FaceChoice& choice, INT height) {
    device_ = device;
    if (height > kMaxHeight || height < -kMaxHeight) {
        LogError("fonts: height %d is out of range", height);
        return D3DERR_INVALIDCALL;
    }
    // The FreeType face stays open for the cache's lifetime, because Render loads glyphs from it
    // on demand.
    if (!face_.Open(choice.info.file, choice.info.index)) {
        LogError("fonts: cannot open %s", choice.info.file.c_str());
        return E_FAIL;
    }
    const FT_Face face = face_.Get();
    // fontconfig's charset said yes; the face's own map must agree.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) || FT_Get_Char_Index(face, 0x3042) == 0 ||
        !FT_IS_SCALABLE(face)) {
        LogError("fonts: %s has no scalable Japanese glyphs", choice.info.file.c_str());
        return E_FAIL;
    }

    // Windows measures a cell by the face's Windows ascent and descent.
    long ascender = face->ascender, descender = -face->descender;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // The OS/2 Windows metrics are used only when the table is present, is not marked 0xFFFF, and
    // gives a non-zero cell. Otherwise the face's own ascender and descender stay in use.
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        ascender = os2->usWinAscent;
        descender = os2->usWinDescent;
    }
    const long units = face->units_per_EM > 0 ? face->units_per_EM : 1000;
    const long cell = ascender + descender > 0 ? ascender + descender : units;
    const int logical = height == 0 ? kDefaultHeight : height;
    // A positive height is the whole cell and a negative one the em. For example, with 1000 units,
    // winAscent 1100 and winDescent 300, height 16 gives em = 16 * 1000 / 1400 ≈ 11.43 px, while
    // height -16 gives 16 px.
    const double em = logical > 0 ? double(logical) * double(units) / double(cell) : double(-logical);
    // At 72 dpi a point is a pixel, so em * 64 is the size in 26.6. The floor of 64 keeps a tiny
    // height at one pixel.
    if (FT_Set_Char_Size(face, 0, std::max<FT_F26Dot6>(64, std::lround(em * 64.0)), 72, 72)) {
        LogError("fonts: %s cannot be set to height %d", choice.info.file.c_str(), height);
        return E_FAIL;
    }
    const FT_Fixed scale = face->size->metrics.y_scale;
    ascent_ = static_cast<int>(std::lround(FT_MulFix(ascender, scale) / 64.0));
    const int descent = static_cast<int>(std::lround(FT_MulFix(descender, scale) / 64.0));
    // For a positive height the line is exactly that tall, and the ascent is capped so the
    // baseline stays inside the cell.
    if (logical > 0) {
        lineHeight_ = logical;
        ascent_ = std::min(ascent_, logical);
    } else {
        lineHeight_ = std::max(1, ascent_ + descent);
    }

    embolden_ = choice.info.emboldened;
    // The strength is one em in 26.6 units divided by 24. A 16 px em gives 1024 / 24 = 42, about
    // two thirds of a pixel.
    emboldenStrength_ = FT_MulFix(units, scale) / 24;
    if (choice.slant) {
        // The off-diagonal 0x3333 is about 0.2 in 16.16 fixed point.
        FT_Matrix shear = {0x10000, 0x3333, 0, 0x10000};  // x += 0.2 y
        FT_Set_Transform(face, &shear, nullptr);
    }
    outlinesOnly_ = embolden_ || choice.slant;

    pageSize_ = kMinPage;
    while (pageSize_ < lineHeight_ * 16 && pageSize_ < kMaxPage) pageSize_ *= 2;
    return NewPage() ? S_OK : E_FAIL;
}

bool GlyphCache::NewPage() {
    IDirect3DTexture9* texture = nullptr;
    const UINT size = static_cast<UINT>(pageSize_);
    // Dynamic, so each upload may discard the page's old contents.
    if (FAILED(device_->CreateTexture(size, size, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                                      nullptr))) {
        LogError("fonts: no glyph page of %d x %d", pageSize_, pageSize_);
        return false;
    }
    PageData page;
    page.texture = texture;
    // Zeroed pixels are fully transparent, and dirty makes the next Upload write the blank page.
    page.pixels.assign(size_t(size) * size * 4, 0);
    page.dirty = true;
    pages_.push_back(std::move(page));
    // Packing restarts at the top-left, and only this newest page takes glyphs from now on.
    shelfX_ = shelfY_ = shelfHeight_ = 0;
    return true;
}

const Glyph& GlyphCache::Get(char32_t c) {
    auto found = glyphs_.find(c);
    if (found != glyphs_.end()) return found->second;
    Glyph glyph;
    // A failed render is cached as an empty glyph so it is not retried. Elements of an
    // unordered_map keep their addresses across rehashing, so the returned reference stays valid.
    if (!Render(c, glyph)) glyph = Glyph{};
    return glyphs_.emplace(c, glyph).first->second;
}

bool GlyphCache::Render(char32_t c, Glyph& glyph) {
    // A character the face lacks draws the face's missing-glyph box, as on Windows.
    const FT_UInt index = FT_Get_Char_Index(face_.Get(), c);
    // Emboldening and shearing work on outlines: embedded bitmaps are skipped then.
    if (FT_Load_Glyph(face_.Get(), index, outlinesOnly_ ? FT_LOAD_NO_BITMAP : FT_LOAD_DEFAULT)) return false;
    FT_GlyphSlot slot = face_.Get()->glyph;
    int extra = 0;
    if (embolden_ && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Outline_Embolden(&slot->outline, emboldenStrength_);
        // The emboldened glyph is wider, so its advance grows by the strength rounded to pixels,
        // at least one. For example, (42 + 32) >> 6 = 1.
        extra = std::max(1, static_cast<int>((emboldenStrength_ + 32) >> 6));
    }
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL)) return false;
    glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6) + extra;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    win32::GlyphCoverage coverage;
    // Blank glyphs such as a space keep their advance and stay on page -1.
    if (!win32::FreeTypeFace::Coverage(slot->bitmap, coverage)) return true;
    const int width = coverage.width, height = coverage.height;
    if (width == 0 || height == 0) return true;
    // The +1 leaves a one-pixel gap between neighbours so that filtering does not pick up the next
    // glyph.
    if (width + 1 > pageSize_ || height + 1 > pageSize_) {
        LogError("fonts: glyph U+%04X (%d x %d) is larger than a page", unsigned(c), width, height);
        return true;
    }

    // When the row is full, a new shelf opens below the tallest glyph of the current one.
    if (shelfX_ + width + 1 > pageSize_) {
        shelfY_ += shelfHeight_;
        shelfX_ = shelfHeight_ = 0;
    }
    // If the new shelf would pass the bottom edge, NewPage resets the shelf position to the top of
    // a fresh page.
    if (shelfY_ + height + 1 > pageSize_ && !NewPage()) return false;
    PageData& page = pages_.back();
    for (int row = 0; row < height; ++row) {
        uint8_t* dst = &page.pixels[(size_t(shelfY_ + row) * pageSize_ + shelfX_) * 4];
        for (int col = 0; col < width; ++col, dst += 4) {
            dst[0] = dst[1] = dst[2] = 255;
            dst[3] = coverage.At(col, row);
        }
    }
    page.dirty = true;
    glyph.page = static_cast<int>(pages_.size()) - 1;
    glyph.x = shelfX_;
    glyph.y = shelfY_;
    glyph.width = width;
    glyph.height = height;
    shelfX_ += width + 1;
    shelfHeight_ = std::max(shelfHeight_, height + 1);
    return true;
}

bool GlyphCache::Upload() {
    for (size_t i = 0; i < pages_.size(); ++i) {
        PageData& page = pages_[i];
        if (!page.dirty) continue;
        D3DLOCKED_RECT locked{};
        // A discard lock gives undefined contents, so every row of the page is copied again. Each
        // row is written at Pitch, which may exceed the packed row width.
        if (FAILED(page.texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD))) {
            LogError("fonts: a glyph page cannot be written");
            return false;
        }
        const size_t row = size_t(pageSize_) * 4;
        for (int y = 0; y < pageSize_; ++y)
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + ptrdiff_t(y) * locked.Pitch, &page.pixels[y * row],
                        row);
        page.texture->UnlockRect(0);
        page.dirty = false;
        // Only the last page still receives glyphs.
        if (i + 1 < pages_.size()) std::vector<uint8_t>().swap(page.pixels);
    }
    return true;
}

}  // namespace orv::d3dx9
