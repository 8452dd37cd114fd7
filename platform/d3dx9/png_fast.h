// The PNGs the asset pack writes (8-bit RGBA, not interlaced) decoded over
// libdeflate, which inflates them several times faster than stb_image does;
// every other kind of PNG, and any file this path doubts, is left to
// stb_image. Platform-internal.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace orv::d3dx9 {

struct FreeBytes {
    void operator()(uint8_t* p) const { std::free(p); }
};

// The picture as r, g, b, a bytes, rows top first, with its size; null when
// the file is not of that kind or not whole (the caller then asks stb_image,
// which decodes it or says why not).
std::unique_ptr<uint8_t, FreeBytes> DecodeRgba8Png(const uint8_t* data, size_t size, uint32_t& width,
                                                   uint32_t& height);

}  // namespace orv::d3dx9
