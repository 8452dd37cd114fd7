// The fast PNG path against stb_image: the same pixels for every filter and
// chunk layout, for every image of the pack, and a refusal (so that stb_image
// decides) for every file it is not sure of.
#include <stb/stb_image.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "assets_fixture.h"
#include "platform/d3dx9/png_fast.h"

namespace {

using assets::MakePng;

std::vector<uint8_t> Fast(const std::vector<uint8_t>& file, uint32_t& w, uint32_t& h) {
    auto pixels = orv::d3dx9::DecodeRgba8Png(file.data(), file.size(), w, h);
    return pixels ? std::vector<uint8_t>(pixels.get(), pixels.get() + size_t(w) * h * 4) : std::vector<uint8_t>();
}

std::vector<uint8_t> Stb(const std::vector<uint8_t>& file, int& w, int& h) {
    int comp = 0;
    stbi_uc* pixels = stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &comp, 4);
    if (!pixels) return {};
    std::vector<uint8_t> out(pixels, pixels + size_t(w) * h * 4);
    stbi_image_free(pixels);
    return out;
}

// Pixels where neighbours differ in every way the filters predict from.
std::vector<uint8_t> Picture(int w, int h) {
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 7919 % 251 + (i / 4 % 3) * 2);
    return rgba;
}

TEST(FastPng, EveryFilterAndChunkLayoutGivesThePixels) {
    struct Case {
        const char* name;
        int w, h, filter, idats;
    };
    const Case cases[] = {
        {"no filter", 7, 5, 0, 1},      {"sub", 7, 5, 1, 1},       {"up", 7, 5, 2, 1},
        {"average", 7, 5, 3, 1},        {"paeth", 7, 5, 4, 1},     {"each in turn", 33, 17, -1, 1},
        {"three IDATs", 33, 17, -1, 3}, {"one pixel", 1, 1, 4, 1}, {"one column", 1, 9, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> pixels = Picture(c.w, c.h);
        const std::vector<uint8_t> file = MakePng(c.w, c.h, pixels, true, c.filter, c.idats);
        uint32_t w = 0, h = 0;
        int sw = 0, sh = 0;
        EXPECT_EQ(Fast(file, w, h), pixels);
        EXPECT_EQ(w, uint32_t(c.w));
        EXPECT_EQ(h, uint32_t(c.h));
        EXPECT_EQ(Stb(file, sw, sh), pixels);
    }
}

TEST(FastPng, FilesItIsNotSureOfAreLeftToStb) {
    const std::vector<uint8_t> pixels = Picture(6, 4);
    const std::vector<uint8_t> png = MakePng(6, 4, pixels, true, -1);
    auto changed = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> v = png;
        v[at] = value;
        return v;
    };
    const size_t lastSumByte = png.size() - 12 - 4 - 1;  // before the IDAT's CRC and the IEND chunk
    const size_t firstFilter = 8 + 25 + 8 + 2 + 5;       // IDAT body, zlib header, stored block header
    // What stb_image makes of them: 1 the pixels, 0 nothing, -1 not asked.
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        int stbDecodes;
    };
    const Case cases[] = {
        {"RGB", MakePng(6, 4, pixels, false), 1},
        {"16 bits", changed(8 + 16, 16), -1},
        {"interlaced", changed(8 + 20, 1), -1},
        {"unknown filter", changed(firstFilter, 5), 0},
        {"sum of the samples wrong", changed(lastSumByte, uint8_t(png[lastSumByte] ^ 0xFF)), 1},
        {"cut in the pixels", std::vector<uint8_t>(png.begin(), png.end() - 40), 0},
        {"cut in the header", std::vector<uint8_t>(png.begin(), png.begin() + 20), 0},
        {"no PNG", std::vector<uint8_t>(100, 0x42), 0},
    };
    ASSERT_EQ(png[firstFilter], 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t w = 0, h = 0;
        int sw = 0, sh = 0;
        EXPECT_TRUE(Fast(c.file, w, h).empty());
        const std::vector<uint8_t> stb = Stb(c.file, sw, sh);
        if (c.stbDecodes >= 0) {
            EXPECT_EQ(!stb.empty(), c.stbDecodes == 1);
        }
    }
}

// stb_image offsets a null pointer when the first IDAT chunk is empty: such a
// file reaches it without its empty IDAT chunks and nothing else changed;
// any other file as it is (one cut short never reaches it).
TEST(FastPng, EmptyIdatChunksAreDroppedBeforeStbSeesThem) {
    const std::vector<uint8_t> rgb = MakePng(6, 4, Picture(6, 4), false, -1, 2);
    const std::vector<uint8_t> emptyFirst = assets::WithEmptyIdatFirst(rgb);
    std::vector<uint8_t> emptyLast = rgb;  // an empty IDAT before IEND
    emptyLast.insert(emptyLast.end() - 12, emptyFirst.begin() + 33, emptyFirst.begin() + 45);
    std::vector<uint8_t> trailing = emptyFirst;
    trailing.insert(trailing.end(), {1, 2, 3});
    std::vector<uint8_t> rgbTrailing = rgb;
    rgbTrailing.insert(rgbTrailing.end(), {1, 2, 3});
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        std::vector<uint8_t> shown;  // empty: the file as it is
    };
    const Case cases[] = {
        {"empty first IDAT", emptyFirst, rgb},
        {"two empty IDATs", assets::WithEmptyIdatFirst(emptyFirst), rgb},
        {"empty first and last", assets::WithEmptyIdatFirst(emptyLast), rgb},
        {"bytes after IEND", trailing, rgbTrailing},
        {"IEND without checksum", std::vector<uint8_t>(emptyFirst.begin(), emptyFirst.end() - 4),
         std::vector<uint8_t>(rgb.begin(), rgb.end() - 4)},
        {"no empty first IDAT", emptyLast, {}},
        {"cut in the empty IDAT", std::vector<uint8_t>(emptyFirst.begin(), emptyFirst.begin() + 43), {}},
        {"no PNG", std::vector<uint8_t>(100, 0x42), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(orv::d3dx9::WithoutEmptyIdat(c.file.data(), c.file.size()), c.shown);
    }
}

// What the decoder handed stb_image last, and stb_image's answer.
std::vector<uint8_t> handedToStb;
int stbCalls = 0;
uint8_t* WatchedStb(const uint8_t* data, int size, int* w, int* h, int* channels, int wanted) {
    handedToStb.assign(data, data + size);
    ++stbCalls;
    return stbi_load_from_memory(data, size, w, h, channels, wanted);
}

// The decoder the textures use hands stb_image a file with an empty first
// IDAT only as its mended copy, every other file it does not take as it is.
TEST(FastPng, TheDecoderHandsStbTheMendedFile) {
    std::vector<uint8_t> pixels = Picture(6, 4);
    const std::vector<uint8_t> rgba = MakePng(6, 4, pixels, true, -1, 2);
    const std::vector<uint8_t> rgb = MakePng(6, 4, pixels, false, -1, 2);
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0xFF;  // as stb_image gives RGB
    const std::vector<uint8_t> emptyFirst = assets::WithEmptyIdatFirst(rgb);
    const std::vector<uint8_t> noChecksum(rgb.begin(), rgb.end() - 4);
    const std::vector<uint8_t> emptyFirstNoChecksum(emptyFirst.begin(), emptyFirst.end() - 4);
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        bool stbAsked;
        std::vector<uint8_t> handed;
    };
    const Case cases[] = {
        {"the pack's kind", rgba, false, {}},
        {"RGB", rgb, true, rgb},
        {"RGB, empty first IDAT", emptyFirst, true, rgb},
        {"RGB, two empty first IDATs", assets::WithEmptyIdatFirst(emptyFirst), true, rgb},
        {"RGB, IEND without checksum", noChecksum, true, noChecksum},
        {"RGB, empty first IDAT, IEND without checksum", emptyFirstNoChecksum, true, noChecksum},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handedToStb.clear();
        stbCalls = 0;
        int w = 0, h = 0;
        bool fromStb = !c.stbAsked;
        uint8_t* decoded = orv::d3dx9::DecodeImage(c.file.data(), c.file.size(), w, h, fromStb, WatchedStb);
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(decoded, decoded + pixels.size()), c.stbAsked ? pixels : Picture(6, 4));
        EXPECT_EQ(w, 6);
        EXPECT_EQ(h, 4);
        EXPECT_EQ(fromStb, c.stbAsked);
        EXPECT_EQ(stbCalls, c.stbAsked ? 1 : 0);
        EXPECT_EQ(handedToStb, c.handed);
        if (fromStb)
            stbi_image_free(decoded);
        else
            std::free(decoded);
    }
}

// The tests run in a folder that links the game's data.
TEST(FastPng, EveryPackImageDecodesAsStbDecodesIt) {
    namespace fs = std::filesystem;
    ASSERT_TRUE(fs::is_directory("data/texture"));
    int images = 0;
    for (const auto& entry :
         fs::recursive_directory_iterator("data", fs::directory_options::follow_directory_symlink)) {
        if (entry.path().extension() != ".png") continue;
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        uint32_t w = 0, h = 0;
        int sw = 0, sh = 0;
        const std::vector<uint8_t> fast = Fast(file, w, h);
        ASSERT_FALSE(fast.empty()) << "the pack writes 8-bit RGBA, which the fast path takes";
        EXPECT_TRUE(fast == Stb(file, sw, sh));
        EXPECT_EQ(int(w), sw);
        EXPECT_EQ(int(h), sh);
        ++images;
    }
    EXPECT_GT(images, 50);
}

}  // namespace
