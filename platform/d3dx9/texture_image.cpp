// Pixel formats, resampling and level transfers for the texture functions.
#include "platform/d3dx9/texture_image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <new>
#include <numeric>

#include "platform/d3d9/device.h"
#include "platform/d3d9/gl_internal.h"

namespace orv::d3dx9 {

// Forwards a printf-style message to the d3d9 log under the tag "d3dx9"; the va_list is opened and
// closed here, so callers pass plain varargs.
void LogError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    orv::d3d9::LogLineV("d3dx9", format, args);
    va_end(args);
}

namespace {

// Reads an IEEE half: exponent 0 is subnormal (mantissa times 2^-24), 31 is infinity or NaN, and
// otherwise the hidden bit 0x400 is added and scaled by 2^(exponent-25). For example 0x3c00 has
// exponent 15 and mantissa 0, giving 1024 * 2^-10 = 1.
float HalfToFloat(uint16_t h) {
    const int sign = h >> 15, exponent = (h >> 10) & 0x1f, mantissa = h & 0x3ff;
    float value;
    if (exponent == 0)
        value = std::ldexp(float(mantissa), -24);
    else if (exponent == 31)
        value = mantissa ? NAN : INFINITY;
    else
        value = std::ldexp(float(mantissa | 0x400), exponent - 25);
    return sign ? -value : value;
}

// Writes an IEEE half. NaN keeps its sign as a quiet NaN. Magnitudes from 65520 up, the midpoint
// above the largest half 65504, become infinity. Those below 2^-14 are stored as subnormals,
// rounded from a * 2^24. For example 1.0 gives m = 0.5 and exponent 1, so mantissa 0 and e = 15,
// which is 0x3c00.
uint16_t FloatToHalf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000);
    if (std::isnan(f)) return sign | 0x7e00;
    const float a = std::fabs(f);
    if (a >= 65520.0f) return sign | 0x7c00;
    if (a < 6.1035156e-05f) return sign | static_cast<uint16_t>(std::lround(a * 16777216.0f));  // subnormal
    int exponent;
    const float m = std::frexp(a, &exponent);  // a = m * 2^exponent, m in [0.5, 1)
    // lround rounds ties away from zero, and a mantissa that rounds up to 1024 carries into the
    // exponent below; that carry can reach infinity.
    long mantissa = std::lround((m * 2.0f - 1.0f) * 1024.0f);
    int e = exponent - 1 + 15;
    if (mantissa == 1024) {
        mantissa = 0;
        ++e;
    }
    if (e >= 31) return sign | 0x7c00;
    return sign | static_cast<uint16_t>(e << 10) | static_cast<uint16_t>(mantissa);
}

uint32_t ToUnorm(float v, uint32_t max) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return max;
    return static_cast<uint32_t>(v * float(max) + 0.5f);
}

// 0 marks a format this file cannot convert; CanConvert and ReadLevel/WriteLevel depend on that.
UINT BytesPerPixel(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_G16R16F:
    case D3DFMT_R32F: return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_R16F: return 2;
    case D3DFMT_A16B16G16R16F: return 8;
    default: return 0;
    }
}

// Turns one stored texel into RGBA floats. The 8-bit formats are B, G, R, A in memory, and formats
// without alpha read alpha as 1. For example R5G6B5 0xf800 gives (1, 0, 0, 1). Unknown formats
// give all zeros.
void Decode(D3DFORMAT format, const uint8_t* p, float* out) {
    uint16_t w16;
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        out[0] = p[2] / 255.0f;
        out[1] = p[1] / 255.0f;
        out[2] = p[0] / 255.0f;
        out[3] = format == D3DFMT_A8R8G8B8 ? p[3] / 255.0f : 1.0f;
        return;
    case D3DFMT_R5G6B5:
        std::memcpy(&w16, p, 2);
        out[0] = ((w16 >> 11) & 31) / 31.0f;
        out[1] = ((w16 >> 5) & 63) / 63.0f;
        out[2] = (w16 & 31) / 31.0f;
        out[3] = 1.0f;
        return;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        std::memcpy(&w16, p, 2);
        out[0] = ((w16 >> 10) & 31) / 31.0f;
        out[1] = ((w16 >> 5) & 31) / 31.0f;
        out[2] = (w16 & 31) / 31.0f;
        out[3] = format == D3DFMT_A1R5G5B5 ? float(w16 >> 15) : 1.0f;
        return;
    case D3DFMT_R16F:
    case D3DFMT_G16R16F:
    case D3DFMT_A16B16G16R16F: {
        const int n = format == D3DFMT_R16F ? 1 : format == D3DFMT_G16R16F ? 2 : 4;
        // Channels a float format does not store read as 1.
        out[0] = out[1] = out[2] = out[3] = 1.0f;
        for (int i = 0; i < n; ++i) {
            std::memcpy(&w16, p + 2 * i, 2);
            out[i] = HalfToFloat(w16);
        }
        return;
    }
    case D3DFMT_R32F:
        std::memcpy(&out[0], p, 4);
        out[1] = out[2] = out[3] = 1.0f;
        return;
    default: out[0] = out[1] = out[2] = out[3] = 0.0f; return;
    }
}

// The inverse of Decode. X8R8G8B8 always stores 255 in its unused byte, and an unknown format
// leaves the bytes untouched.
void Encode(D3DFORMAT format, const float* in, uint8_t* p) {
    uint16_t w16;
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        p[0] = static_cast<uint8_t>(ToUnorm(in[2], 255));
        p[1] = static_cast<uint8_t>(ToUnorm(in[1], 255));
        p[2] = static_cast<uint8_t>(ToUnorm(in[0], 255));
        p[3] = format == D3DFMT_A8R8G8B8 ? static_cast<uint8_t>(ToUnorm(in[3], 255)) : 255;
        return;
    case D3DFMT_R5G6B5:
        w16 = static_cast<uint16_t>(ToUnorm(in[0], 31) << 11 | ToUnorm(in[1], 63) << 5 | ToUnorm(in[2], 31));
        std::memcpy(p, &w16, 2);
        return;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
        // The single alpha bit is set from 0.5 upwards.
        const uint32_t a = format == D3DFMT_A1R5G5B5 ? (in[3] >= 0.5f ? 1u : 0u) : 1u;
        w16 =
            static_cast<uint16_t>(a << 15 | ToUnorm(in[0], 31) << 10 | ToUnorm(in[1], 31) << 5 | ToUnorm(in[2], 31));
        std::memcpy(p, &w16, 2);
        return;
    }
    case D3DFMT_R16F:
    case D3DFMT_G16R16F:
    case D3DFMT_A16B16G16R16F: {
        const int n = format == D3DFMT_R16F ? 1 : format == D3DFMT_G16R16F ? 2 : 4;
        for (int i = 0; i < n; ++i) {
            w16 = FloatToHalf(in[i]);
            std::memcpy(p + 2 * i, &w16, 2);
        }
        return;
    }
    case D3DFMT_R32F: std::memcpy(p, &in[0], 4); return;
    default: return;
    }
}

// Resample's reading of a filter value: the low bits, anything unknown as
// TRIANGLE.
DWORD NormalFilter(DWORD filter) {
    // Masking with 0xffff drops the mirror, dither and sRGB flags. D3DX_DEFAULT (0xffffffff) masks
    // to 0xffff, which is above BOX and so reads as TRIANGLE.
    filter &= 0xffff;
    return filter == 0 || filter > D3DX_FILTER_BOX ? D3DX_FILTER_TRIANGLE : filter;
}

// A mip chain made without filtering still gets defined texels.
DWORD ChainFilter(DWORD filter) {
    // NONE is turned into POINT. The other values go through NormalFilter, so the mip filter
    // D3DX_DEFAULT also becomes TRIANGLE here.
    return (filter & 0xffff) == D3DX_FILTER_NONE ? D3DX_FILTER_POINT : NormalFilter(filter);
}

// The source texel a POINT filter takes for destination texel i.
UINT PointIndex(UINT i, double scale, UINT source) {
    // Maps the destination texel's centre into the source, truncates, and clamps to the last
    // texel. For example source 5 and dest 2 give scale 2.5, so i = 0 maps to 1.25, taking texel
    // 1, and i = 1 maps to 3.75, taking texel 3.
    return std::min(source - 1, static_cast<UINT>((i + 0.5) * scale));
}

std::vector<UINT> PointIndices(UINT source, UINT dest) {
    std::vector<UINT> indices(dest);
    const double scale = double(source) / double(dest);
    for (UINT i = 0; i < dest; ++i) indices[i] = PointIndex(i, scale, source);
    return indices;
}

struct Tap {
    UINT index;
    float weight;
};

// Weights of the source pixels that make each destination pixel along one axis.
std::vector<std::vector<Tap>> AxisTaps(UINT source, UINT dest, DWORD filter) {
    std::vector<std::vector<Tap>> taps(dest);
    const double scale = double(source) / double(dest);
    const bool point = filter == D3DX_FILTER_POINT;
    const bool average = (filter == D3DX_FILTER_TRIANGLE || filter == D3DX_FILTER_BOX) && source > dest;
    for (UINT i = 0; i < dest; ++i) {
        if (point) {
            taps[i].push_back({PointIndex(i, scale, source), 1.0f});
        } else if (average) {
            // The box average gives each source texel the part of [i*scale, (i+1)*scale) it
            // covers, divided by scale, so the weights sum to 1. For example source 3 to dest 2
            // gives scale 1.5, so texel 0 gets 1/1.5 = 0.667 and texel 1 gets 0.5/1.5 = 0.333.
            const double a = i * scale, b = (i + 1) * scale;
            for (UINT s = static_cast<UINT>(a); s < source && s < b; ++s) {
                const double covered = std::min(b, double(s + 1)) - std::max(a, double(s));
                if (covered > 0) taps[i].push_back({s, static_cast<float>(covered / scale)});
            }
        } else {
            // In the linear case the centre lands at c in source texels, and both neighbours are
            // clamped at the edges. For example source 2 to dest 4 at i = 1 gives c = 0.25, so
            // texel 0 gets 0.75 and texel 1 gets 0.25. At i = 0, c = -0.25 clamps both taps to
            // texel 0.
            const double c = (i + 0.5) * scale - 0.5;
            const double base = std::floor(c);
            const float f = static_cast<float>(c - base);
            const long s0 = std::clamp<long>(static_cast<long>(base), 0, long(source) - 1);
            const long s1 = std::clamp<long>(static_cast<long>(base) + 1, 0, long(source) - 1);
            taps[i].push_back({static_cast<UINT>(s0), 1.0f - f});
            taps[i].push_back({static_cast<UINT>(s1), f});
        }
    }
    return taps;
}

bool IsByteFormat(D3DFORMAT format) { return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8; }

// b / 255 for every byte, as Decode computes it.
const std::array<float, 256>& ByteValues() {
    // Built once on first use and shared by every later call. ToImage and FilterTexels read bytes
    // through it instead of dividing.
    static const std::array<float, 256> values = [] {
        std::array<float, 256> v{};
        for (int b = 0; b < 256; ++b) v[b] = b / 255.0f;
        return v;
    }();
    return values;
}

// Row `sy` of `source` at the columns `xs`.
void PickRow(const Texels8& source, const std::vector<UINT>& xs, UINT sy, uint8_t* out) {
    const uint8_t* row = source.bgra + size_t(sy) * source.width * 4;
    for (size_t x = 0; x < xs.size(); ++x) std::memcpy(out + x * 4, row + size_t(xs[x]) * 4, 4);
}

// Locks a level of a byte format and has fill(row, y) write each of its rows
// as A8R8G8B8 bytes; X8R8G8B8 keeps its unused byte at 255 as Encode does.
template <typename Fill>
HRESULT WriteRows(IDirect3DTexture9* texture, UINT level, UINT width, UINT height, Fill fill) {
    D3DSURFACE_DESC desc;
    HRESULT hr = texture->GetLevelDesc(level, &desc);
    if (FAILED(hr)) return hr;
    if (!IsByteFormat(desc.Format) || desc.Width != width || desc.Height != height) return D3DERR_INVALIDCALL;
    D3DLOCKED_RECT locked;
    hr = texture->LockRect(level, &locked, nullptr, D3DLOCK_DISCARD);
    if (FAILED(hr)) return hr;
    for (UINT y = 0; y < height; ++y) {
        uint8_t* row = static_cast<uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch;
        fill(row, y);
        // Runs after fill, so whatever fill put in the unused byte is overwritten.
        if (desc.Format == D3DFMT_X8R8G8B8)
            for (UINT x = 0; x < width; ++x) row[size_t(x) * 4 + 3] = 255;
    }
    return texture->UnlockRect(level);
}

// Level `level` written whole from `bytes`, its rows packed: handed to the
// device as they are where it takes them so (A8R8G8B8), else through a lock.
HRESULT WriteTexels(IDirect3DTexture9* texture, UINT level, const uint8_t* bytes, UINT width, UINT height) {
    D3DSURFACE_DESC desc;
    HRESULT hr = texture->GetLevelDesc(level, &desc);
    if (FAILED(hr)) return hr;
    const size_t rowBytes = size_t(width) * 4;
    if (desc.Format == D3DFMT_A8R8G8B8 && desc.Width == width && desc.Height == height) {
        // E_NOTIMPL alone falls through to the lock path; any other result, success or failure, is
        // final.
        hr = orv::d3d9::WriteTextureLevel(texture, level, bytes, rowBytes);
        if (hr != E_NOTIMPL) return hr;
    }
    return WriteRows(texture, level, width, height,
                     [&](uint8_t* row, UINT y) { std::memcpy(row, bytes + y * rowBytes, rowBytes); });
}

// Level `level` of a byte format as texels, held in `storage`.
bool ReadTexels(IDirect3DTexture9* texture, UINT level, std::vector<uint8_t>& storage, Texels8& texels) {
    D3DSURFACE_DESC desc;
    if (FAILED(texture->GetLevelDesc(level, &desc)) || !IsByteFormat(desc.Format)) return false;
    D3DLOCKED_RECT locked;
    if (FAILED(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY))) return false;
    const size_t rowBytes = size_t(desc.Width) * 4;
    storage.resize(rowBytes * desc.Height);
    for (UINT y = 0; y < desc.Height; ++y)
        std::memcpy(&storage[y * rowBytes], static_cast<const uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch,
                    rowBytes);
    texture->UnlockRect(level);
    texels = {storage.data(), desc.Width, desc.Height};
    return true;
}

// Levels from + 1 onwards on the float path, from level `from` as `current`.
HRESULT FilterImage(IDirect3DTexture9* texture, UINT from, Image current, DWORD filter) {
    filter = ChainFilter(filter);
    const UINT levels = texture->GetLevelCount();
    for (UINT level = from + 1; level < levels; ++level) {
        D3DSURFACE_DESC desc;
        HRESULT hr = texture->GetLevelDesc(level, &desc);
        if (FAILED(hr)) return hr;
        current = Resample(current, desc.Width, desc.Height, filter);
        hr = WriteLevel(texture, level, current);
        if (FAILED(hr)) return hr;
    }
    return D3D_OK;
}

// Whether every level below `from` keeps or halves each side of the one above.
bool ChainHalves(IDirect3DTexture9* texture, UINT from) {
    D3DSURFACE_DESC above;
    if (FAILED(texture->GetLevelDesc(from, &above))) return false;
    for (UINT level = from + 1; level < texture->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc;
        if (FAILED(texture->GetLevelDesc(level, &desc))) return false;
        const bool x = desc.Width == above.Width || desc.Width * 2 == above.Width;
        const bool y = desc.Height == above.Height || desc.Height * 2 == above.Height;
        if (!x || !y) return false;
        above = desc;
    }
    return true;
}

// One level of a LINEAR, TRIANGLE or BOX chain that keeps or halves each side:
// Resample's taps there are the two texels at 0.5 each on a halved side and
// the texel itself on a kept one, summed in its order (along x, then y), so
// these are its floats to the bit. value(i) reads channel value i of the
// level above (four per texel).
template <typename Value>
void HalveLevel(Value value, UINT width, UINT height, UINT toWidth, UINT toHeight, std::vector<float>& out) {
    const bool halveX = toWidth != width, halveY = toHeight != height;
    out.resize(size_t(toWidth) * toHeight * 4);
    float* d = out.data();
    for (UINT y = 0; y < toHeight; ++y)
        for (UINT x = 0; x < toWidth; ++x)
            for (UINT c = 0; c < 4; ++c, ++d) {
                auto alongX = [&](UINT sy) {
                    const size_t row = size_t(sy) * width;
                    // Indices are into the level above, whose row length is `width`, four channel
                    // values per texel.
                    if (!halveX) return value((row + x) * 4 + c);
                    float sum = 0.0f;
                    sum += value((row + 2 * x) * 4 + c) * 0.5f;
                    sum += value((row + 2 * x + 1) * 4 + c) * 0.5f;
                    return sum;
                };
                if (!halveY) {
                    *d = alongX(y);
                } else {
                    float sum = 0.0f;
                    sum += alongX(2 * y) * 0.5f;
                    sum += alongX(2 * y + 1) * 0.5f;
                    *d = sum;
                }
            }
}

// Levels from + 1 onwards from `top`, level `from`'s texels, kept in bytes
// where the filter allows it.
HRESULT FilterTexels(IDirect3DTexture9* texture, UINT from, const Texels8& top, DWORD filter) {
    filter = ChainFilter(filter);
    const UINT levels = texture->GetLevelCount();
    if (from + 1 >= levels) return D3D_OK;
    // Every vector here may throw std::bad_alloc; it is returned as E_OUTOFMEMORY.
    try {
        if (filter != D3DX_FILTER_POINT && !ChainHalves(texture, from))
            return FilterImage(texture, from, ToImage(top), filter);
        // POINT: each level's texels picked straight from the top, through the
        // picks of every level between.
        std::vector<UINT> xs(top.width), ys(top.height);
        std::iota(xs.begin(), xs.end(), 0u);
        std::iota(ys.begin(), ys.end(), 0u);
        // The others: the level above as floats, never rounded between levels.
        std::vector<float> above, current;
        std::vector<uint8_t> rows;  // each level's texels, one level at a time
        UINT width = top.width, height = top.height;
        for (UINT level = from + 1; level < levels; ++level) {
            D3DSURFACE_DESC desc;
            HRESULT hr = texture->GetLevelDesc(level, &desc);
            if (FAILED(hr)) return hr;
            if (filter == D3DX_FILTER_POINT) {
                // A pick of a pick is composed into one index into `top`. For example with a width
                // of 8, level 1 picks 1, 3, 5, 7 and level 2 picks its own 1 and 3, which are top
                // columns 3 and 7.
                const auto px = PointIndices(width, desc.Width), py = PointIndices(height, desc.Height);
                std::vector<UINT> nx(desc.Width), ny(desc.Height);
                for (UINT i = 0; i < desc.Width; ++i) nx[i] = xs[px[i]];
                for (UINT i = 0; i < desc.Height; ++i) ny[i] = ys[py[i]];
                xs.swap(nx);
                ys.swap(ny);
                const size_t rowBytes = size_t(desc.Width) * 4;
                rows.resize(rowBytes * desc.Height);
                for (UINT y = 0; y < desc.Height; ++y) PickRow(top, xs, ys[y], &rows[y * rowBytes]);
                hr = WriteTexels(texture, level, rows.data(), desc.Width, desc.Height);
            } else {
                // The first level below `from` reads `top`'s bytes through the table. Later levels
                // read the unrounded floats of the level above, so rounding happens only when
                // writing. Channels stay in B, G, R, A order throughout, which is harmless because
                // each is filtered on its own.
                if (level == from + 1) {
                    const auto& values = ByteValues();
                    HalveLevel([&](size_t i) { return values[top.bgra[i]]; }, width, height, desc.Width, desc.Height,
                               current);
                } else {
                    HalveLevel([&](size_t i) { return above[i]; }, width, height, desc.Width, desc.Height, current);
                }
                rows.resize(current.size());
                // Bytes are rounded as Encode rounds them, so the written texels match the float
                // path's.
                for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(ToUnorm(current[i], 255));
                hr = WriteTexels(texture, level, rows.data(), desc.Width, desc.Height);
                // The new level becomes the source of the next one, and the old buffer is reused
                // as the next output.
                above.swap(current);
            }
            if (FAILED(hr)) return hr;
            // The next PointIndices or HalveLevel call works from this level's size.
            width = desc.Width;
            height = desc.Height;
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

}  // namespace

bool CanConvert(D3DFORMAT format) { return BytesPerPixel(format) != 0; }

// Fails on a null texture, a format BytesPerPixel does not know, or a failed lock. Otherwise every
// texel is decoded into RGBA floats, rows read by Pitch.
bool ReadLevel(IDirect3DTexture9* texture, UINT level, Image& image) {
    D3DSURFACE_DESC desc;
    if (!texture || FAILED(texture->GetLevelDesc(level, &desc)) || !CanConvert(desc.Format)) return false;
    D3DLOCKED_RECT locked;
    if (FAILED(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY))) return false;
    const UINT bpp = BytesPerPixel(desc.Format);
    image.width = desc.Width;
    image.height = desc.Height;
    image.rgba.assign(size_t(desc.Width) * desc.Height * 4, 0.0f);
    for (UINT y = 0; y < desc.Height; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch;
        for (UINT x = 0; x < desc.Width; ++x) Decode(desc.Format, row + size_t(x) * bpp, image.At(x, y));
    }
    texture->UnlockRect(level);
    return true;
}

// The image must match the level's size exactly. There is no clipping or scaling here.
HRESULT WriteLevel(IDirect3DTexture9* texture, UINT level, const Image& image) {
    D3DSURFACE_DESC desc;
    HRESULT hr = texture->GetLevelDesc(level, &desc);
    if (FAILED(hr)) return hr;
    if (!CanConvert(desc.Format) || desc.Width != image.width || desc.Height != image.height)
        return D3DERR_INVALIDCALL;
    D3DLOCKED_RECT locked;
    hr = texture->LockRect(level, &locked, nullptr, D3DLOCK_DISCARD);
    if (FAILED(hr)) return hr;
    const UINT bpp = BytesPerPixel(desc.Format);
    for (UINT y = 0; y < desc.Height; ++y) {
        uint8_t* row = static_cast<uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch;
        for (UINT x = 0; x < desc.Width; ++x) Encode(desc.Format, image.At(x, y), row + size_t(x) * bpp);
    }
    return texture->UnlockRect(level);
}

// NormalFilter drops the mirror flags, so edges are always clamped.
Image Resample(const Image& source, UINT width, UINT height, DWORD filter) {
    filter = NormalFilter(filter);
    Image out;
    out.width = width;
    out.height = height;
    out.rgba.assign(size_t(width) * height * 4, 0.0f);
    // An equal size is copied whatever the filter is, so no filter changes a same-size image.
    if (source.width == width && source.height == height) {
        out.rgba = source.rgba;
        return out;
    }
    // NONE copies the overlapping top-left corner, and the rest stays zero, which is transparent
    // black.
    if (filter == D3DX_FILTER_NONE) {
        for (UINT y = 0; y < std::min(height, source.height); ++y)
            std::memcpy(out.At(0, y), source.At(0, y), sizeof(float) * 4 * std::min(width, source.width));
        return out;
    }
    // Separable: along x into a temporary of the source's height, then along y.
    const auto xTaps = AxisTaps(source.width, width, filter);
    const auto yTaps = AxisTaps(source.height, height, filter);
    Image wide;
    wide.width = width;
    wide.height = source.height;
    wide.rgba.assign(size_t(width) * source.height * 4, 0.0f);
    for (UINT y = 0; y < source.height; ++y)
        for (UINT x = 0; x < width; ++x) {
            float* d = wide.At(x, y);
            for (const Tap& t : xTaps[x]) {
                const float* s = source.At(t.index, y);
                for (int c = 0; c < 4; ++c) d[c] += s[c] * t.weight;
            }
        }
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x) {
            float* d = out.At(x, y);
            for (const Tap& t : yTaps[y]) {
                const float* s = wide.At(x, t.index);
                for (int c = 0; c < 4; ++c) d[c] += s[c] * t.weight;
            }
        }
    return out;
}

HRESULT FilterLevels(IDirect3DTexture9* texture, UINT from, DWORD filter) {
    // Nothing to do when `from` is the last level.
    if (from + 1 >= texture->GetLevelCount()) return D3D_OK;
    D3DSURFACE_DESC desc;
    // Byte formats keep their data as bytes. Other formats go through ReadLevel, which fails with
    // D3DERR_INVALIDCALL for formats it cannot decode.
    if (SUCCEEDED(texture->GetLevelDesc(from, &desc)) && IsByteFormat(desc.Format)) {
        std::vector<uint8_t> storage;
        Texels8 top;
        if (!ReadTexels(texture, from, storage, top)) return D3DERR_INVALIDCALL;
        return FilterTexels(texture, from, top, filter);
    }
    Image current;
    if (!ReadLevel(texture, from, current)) return D3DERR_INVALIDCALL;
    return FilterImage(texture, from, std::move(current), filter);
}

// Every Texels8 texel is four bytes B, G, R, A. Alpha comes from the fourth byte even for data
// meant as X8R8G8B8.
Image ToImage(const Texels8& texels) {
    const auto& values = ByteValues();
    Image image;
    image.width = texels.width;
    image.height = texels.height;
    image.rgba.resize(size_t(texels.width) * texels.height * 4);
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        const uint8_t* p = texels.bgra + i;
        image.rgba[i] = values[p[2]];
        image.rgba[i + 1] = values[p[1]];
        image.rgba[i + 2] = values[p[0]];
        image.rgba[i + 3] = values[p[3]];
    }
    return image;
}

// True only where ResampleTexels needs no arithmetic: an equal size is a copy, NONE copies the
// corner, and POINT picks whole texels.
bool CanResampleTexels(UINT sourceWidth, UINT sourceHeight, UINT width, UINT height, DWORD filter) {
    filter = NormalFilter(filter);
    return (sourceWidth == width && sourceHeight == height) || filter == D3DX_FILTER_NONE ||
           filter == D3DX_FILTER_POINT;
}

// An equal size returns `source` itself. Otherwise the result points into `storage`, which must
// outlive it. Every filter but NONE is handled as POINT here, so callers check CanResampleTexels
// first.
Texels8 ResampleTexels(const Texels8& source, UINT width, UINT height, DWORD filter, std::vector<uint8_t>& storage) {
    if (source.width == width && source.height == height) return source;
    const size_t rowBytes = size_t(width) * 4;
    storage.assign(rowBytes * height, 0);
    if (NormalFilter(filter) == D3DX_FILTER_NONE) {
        // The top-left corner; the rest stays transparent black.
        for (UINT y = 0; y < std::min(height, source.height); ++y)
            std::memcpy(&storage[y * rowBytes], source.bgra + size_t(y) * source.width * 4,
                        size_t(std::min(width, source.width)) * 4);
    } else {
        const auto xs = PointIndices(source.width, width), ys = PointIndices(source.height, height);
        for (UINT y = 0; y < height; ++y) PickRow(source, xs, ys[y], &storage[y * rowBytes]);
    }
    return {storage.data(), width, height};
}

// A level that is not a byte format takes the float path. Otherwise level `from` is written, and
// the chain is then built from `top` rather than read back from the texture.
HRESULT FillLevels(IDirect3DTexture9* texture, UINT from, const Texels8& top, DWORD filter) {
    D3DSURFACE_DESC desc;
    HRESULT hr = texture->GetLevelDesc(from, &desc);
    if (FAILED(hr)) return hr;
    if (!IsByteFormat(desc.Format)) return FillLevels(texture, from, ToImage(top), filter);
    hr = WriteTexels(texture, from, top.bgra, top.width, top.height);
    if (FAILED(hr)) return hr;
    return FilterTexels(texture, from, top, filter);
}

// The chain starts from `top` as floats, not from what was encoded into level `from`.
HRESULT FillLevels(IDirect3DTexture9* texture, UINT from, const Image& top, DWORD filter) {
    const HRESULT hr = WriteLevel(texture, from, top);
    if (FAILED(hr)) return hr;
    return FilterImage(texture, from, top, filter);
}

}  // namespace orv::d3dx9
