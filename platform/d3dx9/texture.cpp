// Textures from image files over stb_image (the pack's own PNGs over a faster
// path), and empty textures.
#include "platform/d3dx9/texture.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/d3dx9/png_fast.h"
#include "platform/d3dx9/texture_image.h"
#include "platform/host/phase_timer.h"
#include "platform/win32/services.h"
#include "platform/host/whole_file.h"

using orv::d3dx9::Image;
using orv::d3dx9::LogError;

namespace {

// Larger pictures are refused before decoding, so a damaged header cannot ask
// for gigabytes or minutes: no device here takes a wider texture.
constexpr int kMaxImageSide = 4096;

// Decoded pixels from either decoder, freed by the one that made them.
struct PixelsFree {
    // Set from DecodeImage's out flag: the libdeflate path's buffer comes from std::malloc and
    // must go to std::free, while stb_image's must go to stbi_image_free; false, the default,
    // means std::free.
    bool fromStb = false;
    void operator()(stbi_uc* p) const {
        if (fromStb)
            stbi_image_free(p);
        else
            std::free(p);
    }
};
using Pixels = std::unique_ptr<stbi_uc, PixelsFree>;

// The flag travels from DecodeImage into the deleter, so the Pixels returned always frees with the
// decoder that allocated. When neither decoder can read the file, the result is null and w and h
// are whatever stb_image left in them.
Pixels Decode(const void* data, UINT size, int& w, int& h) {
    bool fromStb = false;
    stbi_uc* pixels =
        orv::d3dx9::DecodeImage(static_cast<const uint8_t*>(data), size, w, h, fromStb, stbi_load_from_memory);
    return Pixels(pixels, PixelsFree{fromStb});
}

// The game's images are PNG and BMP; anything else never reaches the decoder,
// which would otherwise try every format it knows on it.
bool FileFormatOf(const unsigned char* p, UINT size, D3DXIMAGE_FILEFORMAT& format) {
    // PNG is recognised by its full eight-byte signature, BMP only by its two-byte magic, so the
    // BMP readers below check their own lengths before reading any field.
    if (size >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0)
        format = D3DXIFF_PNG;
    else if (size >= 2 && p[0] == 'B' && p[1] == 'M')
        format = D3DXIFF_BMP;
    else
        return false;
    return true;
}

// Smallest power of two not below v: 300 gives 512, 256 stays 256, and 0 or 1 give 1.
UINT RoundUpPow2(UINT v) {
    UINT p = 1;
    while (p < v) p <<= 1;
    return p;
}

// Counts levels from the longer side halving down to 1: for 300 x 100 the sides run 300, 150, 75,
// 37, 18, 9, 4, 2, 1, so 9 levels.
UINT FullChain(UINT width, UINT height) {
    UINT levels = 1;
    for (UINT size = std::max(width, height); size > 1; size >>= 1) ++levels;
    return levels;
}

// BMP header fields are little-endian.
uint32_t Le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The size the file's header gives, read before stb_image, which tells a
// size it refuses only as an unknown image type. False when the header is
// not whole (stb_image then says why).
bool HeaderSize(const unsigned char* p, UINT size, D3DXIMAGE_FILEFORMAT format, int64_t& w, int64_t& h) {
    if (format == D3DXIFF_PNG) {
        uint32_t pw = 0, ph = 0;
        if (!orv::d3dx9::ReadPngSize(p, size, pw, ph)) return false;
        w = pw;
        h = ph;
        return true;
    }
    // 26 bytes reach the header-size field at 14 and the 32-bit sides at 18 and 22.
    if (size < 26) return false;
    const uint32_t header = Le32(p + 14);
    if (header == 12) {  // the old OS/2 header: 16-bit sides
        w = uint32_t(p[18]) | uint32_t(p[19]) << 8;
        h = uint32_t(p[20]) | uint32_t(p[21]) << 8;
        return true;
    }
    // Only these header sizes are read for their sides; any other falls through to stb_image,
    // which reports it.
    if (header != 40 && header != 56 && header != 108 && header != 124) return false;  // no BMP stb_image reads
    // The sides are signed: a negative width stays negative so that SizeAllowed refuses it, and a
    // negative height only flips the row order.
    w = int32_t(Le32(p + 18));
    h = int32_t(Le32(p + 22));
    if (h < 0) h = -h;  // rows top first
    return true;
}

// One line naming the size and the limit when the size is not one a texture
// can take.
bool SizeAllowed(int64_t w, int64_t h) {
    // The sides are 64-bit, so a header's full 32-bit range and negative values compare without
    // overflow.
    if (w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide) return true;
    LogError("texture: image of %lld x %lld pixels refused: each side must be 1 to %d pixels",
             static_cast<long long>(w), static_cast<long long>(h), kMaxImageSide);
    return false;
}

// stb_image reads a BMP cut short as if the missing rows were black; an
// uncompressed one must hold all its rows.
bool BmpComplete(const unsigned char* p, UINT size) {
    // 34 bytes reach the compression field at 30.
    if (size < 34) return false;
    const uint32_t offset = Le32(p + 10), header = Le32(p + 14);
    if (header < 40) return true;  // old OS/2 headers: left to the decoder
    const int64_t width = int32_t(Le32(p + 18)), height = int32_t(Le32(p + 22));
    const uint32_t bits = uint32_t(p[28]) | uint32_t(p[29]) << 8, compression = Le32(p + 30);
    if (compression != 0 && compression != 3) return true;  // run-length data has no fixed size
    // Rows are padded to 4 bytes: 3 pixels at 24 bits give (72 + 31) / 32 * 4 = 12 bytes; all rows
    // must fit between the pixel offset and the end of the file.
    const int64_t rowBytes = (width * bits + 31) / 32 * 4;
    return rowBytes >= 0 && int64_t(offset) + rowBytes * (height < 0 ? -height : height) <= int64_t(size);
}

HRESULT ReadInfo(const void* data, UINT size, D3DXIMAGE_INFO& info, bool& hasAlpha) {
    // The empty file is checked before the null pointer, so an empty buffer is logged as empty
    // even when its pointer is null.
    if (size == 0) {
        LogError("texture: the file is empty");
        return D3DXERR_INVALIDDATA;
    }
    if (!data) return D3DERR_INVALIDCALL;
    // stb_image takes the size as an int.
    if (size > 0x7fffffffu) return D3DXERR_INVALIDDATA;
    int w = 0, h = 0, comp = 0;
    const auto* bytes = static_cast<const stbi_uc*>(data);
    D3DXIMAGE_FILEFORMAT format;
    if (!FileFormatOf(bytes, size, format)) {
        LogError("texture: not a PNG or BMP file");
        return D3DXERR_INVALIDDATA;
    }
    int64_t headerW = 0, headerH = 0;
    // The header's size is checked before stb_image, whose own refusal of a large size reads only
    // as an unknown type; when the header cannot be read, stb_image gives the reason.
    if (HeaderSize(bytes, size, format, headerW, headerH) && !SizeAllowed(headerW, headerH))
        return D3DXERR_INVALIDDATA;
    if (!stbi_info_from_memory(bytes, static_cast<int>(size), &w, &h, &comp)) {
        LogError("texture: unreadable image (%s)", stbi_failure_reason());
        return D3DXERR_INVALIDDATA;
    }
    // This repeats the limit on stb_image's own answer, covering headers HeaderSize could not
    // read.
    if (!SizeAllowed(w, h)) return D3DXERR_INVALIDDATA;
    if (format == D3DXIFF_BMP && !BmpComplete(bytes, size)) {
        LogError("texture: BMP file cut short");
        return D3DXERR_INVALIDDATA;
    }
    if (format == D3DXIFF_PNG && !orv::d3dx9::PngChunksWhole(bytes, size)) {
        LogError("texture: PNG file cut short (its chunks do not run whole to IEND)");
        return D3DXERR_INVALIDDATA;
    }
    // stb_image's channel count: 2 is grey with alpha, 4 is RGBA.
    hasAlpha = comp == 2 || comp == 4;
    info = {static_cast<UINT>(w),
            static_cast<UINT>(h),
            1,
            1,
            hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8,
            D3DRTYPE_TEXTURE,
            format};
    return D3D_OK;
}

// The whole file, through the platform's one reader (a pipe or device in its
// place is refused, never waited on); its size must fit the in-memory calls.
bool ReadWholeFile(LPCWSTR path, std::vector<char>& bytes, std::string& why) {
    // The size cap keeps the later casts of the byte count to UINT exact; a null path is passed
    // through as null for the reader to refuse.
    return orv::ReadRegularFile(path ? NativePath(path).c_str() : nullptr, std::numeric_limits<UINT>::max(), bytes,
                                why);
}

bool IsDefaultFormat(D3DFORMAT format) {
    // D3DX_DEFAULT needs a cast to be compared as a D3DFORMAT.
    return format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE || format == static_cast<D3DFORMAT>(D3DX_DEFAULT);
}

// Creates the texture and fills level 0 with `top` (Image or Texels8), every
// further level filtered from the one above.
template <typename Top>
HRESULT CreateFilled(IDirect3DDevice9* device, const Top& top, UINT levels, DWORD usage, D3DFORMAT format,
                     D3DPOOL pool, DWORD mipFilter, IDirect3DTexture9** texture) {
    // This is checked before the device texture exists, so an unfillable format never creates and
    // then releases one.
    if (!orv::d3dx9::CanConvert(format)) {
        LogError("texture: format %d cannot be filled", static_cast<int>(format));
        return D3DERR_INVALIDCALL;
    }
    IDirect3DTexture9* created = nullptr;
    HRESULT hr = device->CreateTexture(top.width, top.height, levels, usage, format, pool, &created, nullptr);
    if (FAILED(hr)) return hr;
    // A bad_alloc from FillLevels is turned into E_OUTOFMEMORY here, so the created texture is
    // released rather than lost.
    try {
        hr = orv::d3dx9::FillLevels(created, 0, top, mipFilter);
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    if (FAILED(hr)) {
        created->Release();
        return hr;
    }
    *texture = created;
    return D3D_OK;
}

// Decoded RGBA pixels into A8R8G8B8's byte order in place (b, g, r, a: the
// ARGB value as a little-endian word), the colour key's texels transparent
// black. A key of 0 needs no test of its own: only 0 matches it. Whole blocks
// of a fixed count let the compiler vectorise the loop.
template <size_t N>
void ToArgbBlock(stbi_uc* pixels, D3DCOLOR colorKey) {
    // memcpy to and from words avoids any alignment or aliasing demand on the pixel bytes. For
    // bytes r 11, g 22, b 33, a 44 the little-endian word is 0x44332211; the masks keep
    // 0x44002200, move r to 0x110000 and b to 0x33, giving 0x44112233, stored back as 33 22 11 44.
    uint32_t words[N];
    std::memcpy(words, pixels, sizeof words);
    for (size_t i = 0; i < N; ++i) {
        const uint32_t argb = (words[i] & 0xff00ff00u) | (words[i] & 0xffu) << 16 | (words[i] >> 16 & 0xffu);
        words[i] = argb == colorKey ? 0 : argb;
    }
    std::memcpy(pixels, words, sizeof words);
}

// count is in pixels: 100 pixels make six 16-pixel blocks (96) and then four single pixels.
void ToArgb(stbi_uc* pixels, size_t count, D3DCOLOR colorKey) {
    constexpr size_t kBlock = 16;
    size_t i = 0;
    for (; i + kBlock <= count; i += kBlock) ToArgbBlock<kBlock>(pixels + i * 4, colorKey);
    for (; i < count; ++i) ToArgbBlock<1>(pixels + i * 4, colorKey);
}

}  // namespace

HRESULT WINAPI D3DXGetImageInfoFromFileInMemory(LPCVOID pSrcData, UINT SrcDataSize, D3DXIMAGE_INFO* pSrcInfo) {
    D3DXIMAGE_INFO info;
    bool alpha = false;
    // Only headers are read here; nothing is decoded, and pSrcInfo may be null.
    const HRESULT hr = ReadInfo(pSrcData, SrcDataSize, info, alpha);
    if (SUCCEEDED(hr) && pSrcInfo) *pSrcInfo = info;
    return hr;
}

HRESULT WINAPI D3DXGetImageInfoFromFileW(LPCWSTR pSrcFile, D3DXIMAGE_INFO* pSrcInfo) {
    std::vector<char> bytes;
    std::string why;
    // An unreadable or empty file is refused here without a log line, and why is dropped.
    if (!ReadWholeFile(pSrcFile, bytes, why) || bytes.empty()) return D3DXERR_INVALIDDATA;
    return D3DXGetImageInfoFromFileInMemory(bytes.data(), static_cast<UINT>(bytes.size()), pSrcInfo);
}

HRESULT WINAPI D3DXCreateTextureFromFileInMemoryEx(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                   UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                                                   D3DFORMAT Format, D3DPOOL Pool, DWORD Filter, DWORD MipFilter,
                                                   D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY*,
                                                   LPDIRECT3DTEXTURE9* ppTexture) {
    orv::PhaseTimer timer(orv::Phase::ImageDecode);
    // The output is cleared first, so every failure below leaves it null.
    if (ppTexture) *ppTexture = nullptr;
    if (!pDevice || !ppTexture) return D3DERR_INVALIDCALL;
    D3DXIMAGE_INFO info;
    bool hasAlpha = false;
    HRESULT hr = ReadInfo(pSrcData, SrcDataSize, info, hasAlpha);
    if (FAILED(hr)) return hr;

    int w = 0, h = 0;
    // The file is decoded separately from stbi_info's header read, and its size is compared with
    // that answer so that pixels of another size are never copied as if they matched.
    Pixels pixels = Decode(pSrcData, SrcDataSize, w, h);
    if (!pixels || w != int(info.Width) || h != int(info.Height)) {
        LogError("texture: image could not be decoded (%s)", pixels ? "size changed" : stbi_failure_reason());
        return D3DXERR_INVALIDDATA;
    }

    // At most 4096 x 4096 pixels after ReadInfo's limits, so the count fits.
    ToArgb(pixels.get(), size_t(w) * h, ColorKey);
    const orv::d3dx9::Texels8 source{pixels.get(), info.Width, info.Height};

    D3DCAPS9 caps{};
    pDevice->GetDeviceCaps(&caps);
    // A device reporting 0 gets the same 4096 limit ReadInfo applies.
    const UINT maxSide = caps.MaxTextureWidth ? caps.MaxTextureWidth : 4096;
    // 0 and D3DX_DEFAULT round the file's side up to a power of two, D3DX_DEFAULT_NONPOW2 and
    // D3DX_FROM_FILE keep it, any other value is used as given; all are clamped, so a 300-pixel
    // side becomes 512, or 256 on a device whose limit is 256.
    auto sizeOf = [&](UINT requested, UINT fromFile) {
        UINT s = requested;
        if (requested == 0 || requested == D3DX_DEFAULT)
            s = RoundUpPow2(fromFile);
        else if (requested == D3DX_DEFAULT_NONPOW2 || requested == D3DX_FROM_FILE)
            s = fromFile;
        return std::min(s, maxSide);
    };
    const UINT width = sizeOf(Width, info.Width);
    const UINT height = sizeOf(Height, info.Height);
    // D3DX_DEFAULT becomes 0, which asks CreateTexture for the full chain; D3DX_FROM_FILE becomes
    // 1, since info always gives one level; an explicit count is clamped, so 20 for 512 x 512
    // becomes 10.
    UINT levels = MipLevels;
    if (levels == D3DX_DEFAULT)
        levels = 0;
    else if (levels == D3DX_FROM_FILE)
        levels = 1;
    else
        levels = std::min(levels, FullChain(width, height));
    D3DFORMAT format = Format;
    // A colour key makes texels transparent, so it needs an alpha format even for an opaque file.
    if (IsDefaultFormat(format)) format = hasAlpha || ColorKey != 0 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    if (Filter == D3DX_DEFAULT) Filter = D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER;
    if (MipFilter == D3DX_DEFAULT) MipFilter = D3DX_FILTER_BOX;

    try {
        // Where the 8-bit resampler takes this size and filter, its output lives in storage;
        // otherwise the texels go through an Image, and the decoded buffer is released before the
        // texture is created and filled.
        if (orv::d3dx9::CanResampleTexels(source.width, source.height, width, height, Filter)) {
            std::vector<uint8_t> storage;
            const auto top = orv::d3dx9::ResampleTexels(source, width, height, Filter, storage);
            hr = CreateFilled(pDevice, top, levels, Usage, format, Pool, MipFilter, ppTexture);
        } else {
            Image top = orv::d3dx9::Resample(orv::d3dx9::ToImage(source), width, height, Filter);
            pixels.reset();
            hr = CreateFilled(pDevice, top, levels, Usage, format, Pool, MipFilter, ppTexture);
        }
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    if (FAILED(hr)) return hr;
    // pSrcInfo is written only on success, with the file's size rather than the texture's.
    if (pSrcInfo) *pSrcInfo = info;
    return D3D_OK;
}

HRESULT WINAPI D3DXCreateTextureFromFileInMemory(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                 LPDIRECT3DTEXTURE9* ppTexture) {
    // Power-of-two sides, a full chain, a format chosen by alpha, the managed pool and no colour
    // key.
    return D3DXCreateTextureFromFileInMemoryEx(pDevice, pSrcData, SrcDataSize, D3DX_DEFAULT, D3DX_DEFAULT,
                                               D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                               D3DX_DEFAULT, 0, nullptr, nullptr, ppTexture);
}

HRESULT WINAPI D3DXCreateTextureFromFileExW(LPDIRECT3DDEVICE9 pDevice, LPCWSTR pSrcFile, UINT Width, UINT Height,
                                            UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                            DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                            PALETTEENTRY* pPalette, LPDIRECT3DTEXTURE9* ppTexture) {
    if (ppTexture) *ppTexture = nullptr;
    // A null path is refused here, before any read.
    if (!pDevice || !pSrcFile || !ppTexture) return D3DERR_INVALIDCALL;
    std::vector<char> bytes;
    std::string why;
    // Unlike the info call, the reader's reason is logged.
    if (!ReadWholeFile(pSrcFile, bytes, why)) {
        LogError("texture: file %s could not be read: %s", NativePath(pSrcFile).c_str(), why.c_str());
        return D3DXERR_INVALIDDATA;
    }
    return D3DXCreateTextureFromFileInMemoryEx(pDevice, bytes.data(), static_cast<UINT>(bytes.size()), Width, Height,
                                               MipLevels, Usage, Format, Pool, Filter, MipFilter, ColorKey, pSrcInfo,
                                               pPalette, ppTexture);
}

HRESULT WINAPI D3DXCreateTextureFromFileW(LPDIRECT3DDEVICE9 pDevice, LPCWSTR pSrcFile,
                                          LPDIRECT3DTEXTURE9* ppTexture) {
    return D3DXCreateTextureFromFileExW(pDevice, pSrcFile, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                        D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                        nullptr, ppTexture);
}

HRESULT WINAPI D3DXCreateTexture(LPDIRECT3DDEVICE9 pDevice, UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                                 D3DFORMAT Format, D3DPOOL Pool, LPDIRECT3DTEXTURE9* ppTexture) {
    if (ppTexture) *ppTexture = nullptr;
    if (!pDevice || !ppTexture) return D3DERR_INVALIDCALL;
    // Default sides become 256.
    if (Width == 0 || Width == D3DX_DEFAULT || Width == D3DX_DEFAULT_NONPOW2) Width = 256;
    if (Height == 0 || Height == D3DX_DEFAULT || Height == D3DX_DEFAULT_NONPOW2) Height = 256;
    if (MipLevels == D3DX_DEFAULT) MipLevels = 0;
    // A MipLevels of 0 stays 0 after the clamp, so the device still builds the full chain.
    MipLevels = std::min(MipLevels, FullChain(Width, Height));
    if (IsDefaultFormat(Format)) Format = D3DFMT_A8R8G8B8;
    return pDevice->CreateTexture(Width, Height, MipLevels, Usage, Format, Pool, ppTexture, nullptr);
}

HRESULT WINAPI D3DXFilterTexture(LPDIRECT3DBASETEXTURE9 pBaseTexture, const PALETTEENTRY*, UINT SrcLevel,
                                 DWORD Filter) {
    // Only plain 2D textures are filtered; any other kind of base texture fails the cast and is
    // refused.
    auto* texture = dynamic_cast<IDirect3DTexture9*>(pBaseTexture);
    if (!texture) return D3DERR_INVALIDCALL;
    if (SrcLevel == D3DX_DEFAULT) SrcLevel = 0;
    // The source level must be one the texture has.
    if (SrcLevel >= texture->GetLevelCount()) return D3DERR_INVALIDCALL;
    if (Filter == D3DX_DEFAULT) Filter = D3DX_FILTER_BOX;
    return orv::d3dx9::FilterLevels(texture, SrcLevel, Filter);
}
