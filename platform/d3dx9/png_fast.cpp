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

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr size_t kFirstChunk = 8 + 25;  // after the signature and IHDR

struct Chunk {
    const uint8_t* start;  // its length field
    const uint8_t* type;
    const uint8_t* body;
    uint32_t length;
    size_t size;  // the bytes it takes: 12 + length, less for an IEND cut in its checksum

    bool Is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
};

// visit(chunk) for each chunk after IHDR up to IEND, while it answers true;
// whether the walk got past IEND. `at` is set to where it stopped: past
// IEND, or at the chunk visit refused or that runs past the end. An empty
// IEND cut in its checksum counts as whole: stb_image stops at its type and
// never reads the checksum.
template <class Visit>
bool ForEachChunk(const uint8_t* data, size_t size, Visit visit, size_t* at = nullptr) {
    size_t next = kFirstChunk;
    bool ended = false;
    while (!ended && size - next >= 8) {
        const size_t left = size - next;
        const uint32_t length = Be32(data + next);
        const bool whole = left >= 12 && length <= left - 12;
        if (!whole && !(length == 0 && std::memcmp(data + next + 4, "IEND", 4) == 0)) break;
        const Chunk chunk{data + next, data + next + 4, data + next + 8, length, whole ? 12 + size_t(length) : left};
        if (!visit(chunk)) break;
        ended = chunk.Is("IEND");
        next += chunk.size;
    }
    if (at) *at = next;
    return ended;
}

}  // namespace

std::unique_ptr<uint8_t, FreeBytes> DecodeRgba8Png(const uint8_t* data, size_t size, uint32_t& width,
                                                   uint32_t& height) {
    uint32_t w = 0, h = 0;
    if (!ReadPngSize(data, size, w, h)) return nullptr;
    const uint8_t* ihdr = data + 8;
    // 8 bits, RGBA, deflate, standard filters, not interlaced.
    static const uint8_t kKind[5] = {8, 6, 0, 0, 0};
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || std::memcmp(ihdr + 16, kKind, 5) != 0) return nullptr;

    // The IDAT chunks' bytes, joined only when there are several.
    const uint8_t* deflated = nullptr;
    size_t deflatedSize = 0;
    std::vector<uint8_t> joined;
    const bool whole = ForEachChunk(data, size, [&](const Chunk& chunk) {
        if (chunk.Is("IDAT")) {
            if (!deflated) {
                deflated = chunk.body;
                deflatedSize = chunk.length;
            } else {
                if (joined.empty()) joined.assign(deflated, deflated + deflatedSize);
                joined.insert(joined.end(), chunk.body, chunk.body + chunk.length);
            }
        } else if (!chunk.Is("IEND") && !(chunk.type[0] & 0x20) && !chunk.Is("PLTE")) {
            return false;  // a critical chunk this path does not know
        }
        return true;
    });
    if (!whole) return nullptr;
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

bool ReadPngSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height) {
    if (!data || size < kFirstChunk || std::memcmp(data, kSignature, 8) != 0) return false;
    const uint8_t* ihdr = data + 8;
    if (Be32(ihdr) != 13 || std::memcmp(ihdr + 4, "IHDR", 4) != 0) return false;
    width = Be32(ihdr + 8);
    height = Be32(ihdr + 12);
    return true;
}

bool PngChunksWhole(const uint8_t* data, size_t size) {
    uint32_t w = 0, h = 0;
    return ReadPngSize(data, size, w, h) && ForEachChunk(data, size, [](const Chunk&) { return true; });
}

std::vector<uint8_t> WithoutEmptyIdat(const uint8_t* data, size_t size) {
    if (!PngChunksWhole(data, size)) return {};
    bool firstEmpty = false;
    ForEachChunk(data, size, [&](const Chunk& chunk) {
        if (!chunk.Is("IDAT")) return true;
        firstEmpty = chunk.length == 0;
        return false;
    });
    if (!firstEmpty) return {};
    std::vector<uint8_t> kept(data, data + kFirstChunk);
    size_t end = kFirstChunk;
    ForEachChunk(
        data, size,
        [&](const Chunk& chunk) {
            if (!chunk.Is("IDAT") || chunk.length != 0)
                kept.insert(kept.end(), chunk.start, chunk.start + chunk.size);
            return true;
        },
        &end);
    kept.insert(kept.end(), data + end, data + size);  // whatever follows IEND
    return kept;
}

uint8_t* DecodeImage(const uint8_t* data, size_t size, int& width, int& height, bool& fromStb, StbLoad stbLoad) {
    uint32_t w = 0, h = 0;
    if (auto fast = DecodeRgba8Png(data, size, w, h)) {
        width = int(w);
        height = int(h);
        fromStb = false;
        return fast.release();
    }
    fromStb = true;
    const std::vector<uint8_t> mended = WithoutEmptyIdat(data, size);
    if (!mended.empty()) {
        data = mended.data();
        size = mended.size();
    }
    int channels = 0;
    return stbLoad(data, int(size), &width, &height, &channels, 4);
}

}  // namespace orv::d3dx9
