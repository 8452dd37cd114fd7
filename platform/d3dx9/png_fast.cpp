#include "platform/d3dx9/png_fast.h"

#include <libdeflate.h>

#include <cstring>
#include <vector>

namespace orv::d3dx9 {

namespace {

constexpr uint32_t kMaxSide = 4096;  // as the texture functions refuse larger

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

int Paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Undoes the rows' filters in place: row y's filter byte and bytes start at
// y * (stride + 1), its pixels end up at y * stride. Each pixel is read
// before anything is written over it, as every read lies at or past the
// write. False for an unknown filter.
bool Unfilter(uint8_t* data, uint32_t height, size_t stride) {
    const std::vector<uint8_t> zeros(stride);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* out = data + size_t(y) * stride;
        const uint8_t* in = out + y + 1;
        const uint8_t* up = y ? out - stride : zeros.data();
        switch (in[-1]) {
        case 0: std::memmove(out, in, stride); break;
        case 1:
            for (size_t i = 0; i < stride; ++i) out[i] = uint8_t(in[i] + (i >= 4 ? out[i - 4] : 0));
            break;
        case 2:
            for (size_t i = 0; i < stride; ++i) out[i] = uint8_t(in[i] + up[i]);
            break;
        case 3:
            for (size_t i = 0; i < stride; ++i) out[i] = uint8_t(in[i] + ((i >= 4 ? out[i - 4] : 0) + up[i]) / 2);
            break;
        case 4:
            for (size_t i = 0; i < stride; ++i)
                out[i] = uint8_t(in[i] + (i >= 4 ? Paeth(out[i - 4], up[i], up[i - 4]) : up[i]));
            break;
        default: return false;
        }
    }
    return true;
}

}  // namespace

std::unique_ptr<uint8_t, FreeBytes> DecodeRgba8Png(const uint8_t* data, size_t size, uint32_t& width,
                                                   uint32_t& height) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!data || size < 8 + 25 || std::memcmp(data, kSignature, 8) != 0) return nullptr;
    const uint8_t* ihdr = data + 8;
    if (Be32(ihdr) != 13 || std::memcmp(ihdr + 4, "IHDR", 4) != 0) return nullptr;
    const uint32_t w = Be32(ihdr + 8), h = Be32(ihdr + 12);
    // 8 bits, RGBA, deflate, standard filters, not interlaced.
    static const uint8_t kKind[5] = {8, 6, 0, 0, 0};
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || std::memcmp(ihdr + 16, kKind, 5) != 0) return nullptr;

    // The IDAT chunks' bytes, joined only when there are several.
    const uint8_t* deflated = nullptr;
    size_t deflatedSize = 0;
    std::vector<uint8_t> joined;
    bool ended = false;
    for (size_t at = 8 + 25; !ended;) {
        if (size - at < 12) return nullptr;
        const uint32_t length = Be32(data + at);
        const uint8_t* type = data + at + 4;
        if (length > size - at - 12) return nullptr;
        const uint8_t* body = data + at + 8;
        if (std::memcmp(type, "IDAT", 4) == 0) {
            if (!deflated) {
                deflated = body;
                deflatedSize = length;
            } else {
                if (joined.empty()) joined.assign(deflated, deflated + deflatedSize);
                joined.insert(joined.end(), body, body + length);
            }
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            ended = true;
        } else if (!(type[0] & 0x20) && std::memcmp(type, "PLTE", 4) != 0) {
            return nullptr;  // a critical chunk this path does not know
        }
        at += 12 + size_t(length);
    }
    if (!joined.empty()) {
        deflated = joined.data();
        deflatedSize = joined.size();
    }
    if (!deflated) return nullptr;

    const size_t stride = size_t(w) * 4, filtered = (stride + 1) * h;
    std::unique_ptr<uint8_t, FreeBytes> pixels(static_cast<uint8_t*>(std::malloc(filtered)));
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    if (!pixels || !inflater) {
        libdeflate_free_decompressor(inflater);
        return nullptr;
    }
    // Without an actual-size out parameter, anything but exactly the rows fails.
    const libdeflate_result result =
        libdeflate_zlib_decompress(inflater, deflated, deflatedSize, pixels.get(), filtered, nullptr);
    libdeflate_free_decompressor(inflater);
    if (result != LIBDEFLATE_SUCCESS || !Unfilter(pixels.get(), h, stride)) return nullptr;
    width = w;
    height = h;
    return pixels;
}

}  // namespace orv::d3dx9
