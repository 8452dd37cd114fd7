// PNG files read ahead of stb_image: the ones the asset pack writes (8-bit
// RGBA, not interlaced) decoded over libdeflate, which inflates them several
// times faster than stb_image does (every other kind of PNG, and any file
// this path doubts, is left to stb_image); the size a header gives; and the
// chunk layout stb_image must not be shown. Platform-internal.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace orv::d3dx9 {

struct FreeBytes {
    void operator()(uint8_t* p) const { std::free(p); }
};

// The picture as r, g, b, a bytes, rows top first, with its size; null when
// the file is not of that kind or not whole (the caller then asks stb_image,
// which decodes it or says why not).
std::unique_ptr<uint8_t, FreeBytes> DecodeRgba8Png(const uint8_t* data, size_t size, uint32_t& width,
                                                   uint32_t& height);

// The size in the file's IHDR chunk; false when the file does not start with
// PNG's signature and a whole IHDR chunk.
bool ReadPngSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height);

// Whether every chunk after IHDR, up to IEND, lies whole in the data: a
// length that runs past the end would have stb_image ask for as much memory
// as it says (up to a gigabyte) before it finds the file cut short. IEND's
// checksum, which stb_image never reads, may be missing.
bool PngChunksWhole(const uint8_t* data, size_t size);

// stb_image offsets a null pointer (undefined behaviour) when the first IDAT
// chunk is empty. Such a file, its chunks whole, comes back without its
// empty IDAT chunks, which hold nothing of the picture; for any other file
// the answer is empty and the file goes to stb_image as it is.
std::vector<uint8_t> WithoutEmptyIdat(const uint8_t* data, size_t size);

// stb_image's stbi_load_from_memory, or a stand-in that sees what it is handed.
using StbLoad = uint8_t* (*)(const uint8_t* data, int size, int* width, int* height, int* channels, int wanted);

// An image file's pixels as r, g, b, a bytes, rows top first: over the fast
// path where it takes the file, else over stbLoad, handed the file or the
// copy of it that stb_image may be shown (null when it cannot decode them).
// fromStb says which made them, and so how they are freed.
uint8_t* DecodeImage(const uint8_t* data, size_t size, int& width, int& height, bool& fromStb, StbLoad stbLoad);

}  // namespace orv::d3dx9
