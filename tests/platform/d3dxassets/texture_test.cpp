// Textures from PNG and BMP files: decoding, sizes, colour key, mip chains,
// normal maps, and damaged files.
#include "assets_fixture.h"

namespace {

using assets::MakeBmp;
using assets::MakePng;
using assets::ReadTexels;
using assets::WithEmptyIdatFirst;

// Pixels (r, g, b, a) from ARGB values.
std::vector<uint8_t> Rgba(const std::vector<D3DCOLOR>& argb) {
    // Each ARGB value becomes four bytes in r, g, b, a order, the layout MakePng and MakeBmp take;
    // for example 0x80102030 gives 0x10, 0x20, 0x30, 0x80.
    std::vector<uint8_t> out;
    for (D3DCOLOR c : argb) out.insert(out.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)});
    return out;
}

// Fixture whose Load loads a file from memory through device_, which comes from DeviceTest. The
// same size is used for width and height, and the texture is always A8R8G8B8 in the managed pool.
class TextureTest : public DeviceTest {
protected:
    // The defaults are a power-of-two size, a full mip chain (levels 0), point filtering and
    // magenta as the colour key. Tests that must see exact pixels pass key 0, which turns keying
    // off, as the "no key" case shows.
    HRESULT Load(const std::vector<uint8_t>& file, IDirect3DTexture9** texture, UINT size = D3DX_DEFAULT,
                 UINT levels = 0, DWORD filter = D3DX_FILTER_POINT, D3DCOLOR key = 0xFFFF00FF,
                 D3DXIMAGE_INFO* info = nullptr) {
        // Usage is 0, the mip filter is always point, and no palette is asked for; info is written
        // only when a pointer is given.
        return D3DXCreateTextureFromFileInMemoryEx(device_, file.data(), UINT(file.size()), size, size, levels, 0,
                                                   D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, filter, D3DX_FILTER_POINT, key,
                                                   info, nullptr, texture);
    }
};

TEST_F(TextureTest, FilesDecodeToTheirPixelsAndSizesRoundUpToPowersOfTwo) {
    // A 3 x 2 picture; at power-of-two size 4 x 2 point filtering repeats
    // the middle column (x 1 and 2 both read source column 1).
    const std::vector<D3DCOLOR> pixels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80102030, 0xFFFFFFFF, 0xFF000000};
    const std::vector<D3DCOLOR> widened = {0xFFFF0000, 0xFF00FF00, 0xFF00FF00, 0xFF0000FF,
                                           0x80102030, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000};
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        UINT size;
        UINT width, height, levels;
        D3DXIMAGE_FILEFORMAT format;
        D3DFORMAT fileFormat;
        std::vector<D3DCOLOR> expected;
    };
    // Starts from the widened 4 x 2 expectation. Index 4 is the first texel of row two, the one
    // pixel with alpha 0x80.
    std::vector<D3DCOLOR> opaqueWidened = widened;
    opaqueWidened[4] = 0xFF102030;  // BMP has no alpha
    std::vector<D3DCOLOR> opaque = pixels;
    opaque[3] = 0xFF102030;
    // IEND's checksum missing or cut: stb_image never reads it.
    auto lessAtEnd = [](std::vector<uint8_t> file, size_t bytes) {
        file.resize(file.size() - bytes);
        return file;
    };
    const Case cases[] = {
        {"png pow2", MakePng(3, 2, Rgba(pixels)), D3DX_DEFAULT, 4, 2, 3, D3DXIFF_PNG, D3DFMT_A8R8G8B8, widened},
        {"bmp pow2", MakeBmp(3, 2, Rgba(pixels)), D3DX_DEFAULT, 4, 2, 3, D3DXIFF_BMP, D3DFMT_X8R8G8B8, opaqueWidened},
        {"png rgb", MakePng(3, 2, Rgba(pixels), false), D3DX_DEFAULT, 4, 2, 3, D3DXIFF_PNG, D3DFMT_X8R8G8B8,
         opaqueWidened},
        // stb_image's case: an empty first IDAT is never shown to it.
        {"png rgb, empty first IDAT", WithEmptyIdatFirst(MakePng(3, 2, Rgba(pixels), false)), D3DX_DEFAULT, 4, 2, 3,
         D3DXIFF_PNG, D3DFMT_X8R8G8B8, opaqueWidened},
        {"png, empty first IDAT", WithEmptyIdatFirst(MakePng(3, 2, Rgba(pixels))), D3DX_DEFAULT, 4, 2, 3, D3DXIFF_PNG,
         D3DFMT_A8R8G8B8, widened},
        {"png rgb, IEND without checksum", lessAtEnd(MakePng(3, 2, Rgba(pixels), false), 4), D3DX_DEFAULT, 4, 2, 3,
         D3DXIFF_PNG, D3DFMT_X8R8G8B8, opaqueWidened},
        {"png rgb, IEND checksum cut", lessAtEnd(MakePng(3, 2, Rgba(pixels), false), 1), D3DX_DEFAULT, 4, 2, 3,
         D3DXIFF_PNG, D3DFMT_X8R8G8B8, opaqueWidened},
        {"png rgb, empty first IDAT, IEND without checksum",
         lessAtEnd(WithEmptyIdatFirst(MakePng(3, 2, Rgba(pixels), false)), 4), D3DX_DEFAULT, 4, 2, 3, D3DXIFF_PNG,
         D3DFMT_X8R8G8B8, opaqueWidened},
        {"png, IEND without checksum", lessAtEnd(MakePng(3, 2, Rgba(pixels)), 4), D3DX_DEFAULT, 4, 2, 3, D3DXIFF_PNG,
         D3DFMT_A8R8G8B8, widened},
        {"png own size", MakePng(3, 2, Rgba(pixels)), D3DX_DEFAULT_NONPOW2, 3, 2, 2, D3DXIFF_PNG, D3DFMT_A8R8G8B8,
         pixels},
        {"bmp own size", MakeBmp(3, 2, Rgba(pixels)), D3DX_FROM_FILE, 3, 2, 2, D3DXIFF_BMP, D3DFMT_X8R8G8B8, opaque},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DTexture9* texture = nullptr;
        D3DXIMAGE_INFO info{};
        // Key 0 so that no pixel is keyed and the expected values hold as written.
        ASSERT_EQ(Load(c.file, &texture, c.size, 0, D3DX_FILTER_POINT, 0, &info), D3D_OK);
        EXPECT_EQ(info.Width, 3u);
        EXPECT_EQ(info.Height, 2u);
        EXPECT_EQ(info.ImageFileFormat, c.format);
        // This is the file's own format, not the texture's: PNGs with alpha report A8R8G8B8, while
        // RGB PNGs and BMPs report X8R8G8B8.
        EXPECT_EQ(info.Format, c.fileFormat);
        // A full chain halves each side down to 1 x 1. For 4 x 2 that is 4x2, 2x1 and 1x1, so 3
        // levels. For 3 x 2 it is 3x2 and 1x1, so 2 levels.
        EXPECT_EQ(texture->GetLevelCount(), c.levels);
        UINT w = 0, h = 0;
        EXPECT_EQ(ReadTexels(texture, 0, w, h), c.expected);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        // Index levels - 1 is the smallest level. Only its size is checked here.
        ReadTexels(texture, c.levels - 1, w, h);
        EXPECT_EQ(w * h, 1u) << "the chain ends at 1 x 1";
        texture->Release();
    }
}

// In a BMP the 0xFE alpha is lost and the pixel reads back as opaque magenta, so all three magenta
// pixels are keyed there. In the PNG only the two exact 0xFFFF00FF pixels are keyed.
TEST_F(TextureTest, ColourKeyMakesMagentaTransparentBlack) {
    const std::vector<D3DCOLOR> pixels = {0xFFFF00FF, 0xFF00FF00, 0xFEFF00FF, 0xFFFF00FF};
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        D3DCOLOR key;
        std::vector<D3DCOLOR> expected;
    };
    const Case cases[] = {
        // Only the exact ARGB value is keyed: alpha 0xFE stays.
        {"png", MakePng(2, 2, Rgba(pixels)), 0xFFFF00FF, {0, 0xFF00FF00, 0xFEFF00FF, 0}},
        {"bmp", MakeBmp(2, 2, Rgba(pixels)), 0xFFFF00FF, {0, 0xFF00FF00, 0, 0}},
        {"no key", MakePng(2, 2, Rgba(pixels)), 0, pixels},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(Load(c.file, &texture, D3DX_DEFAULT, 0, D3DX_FILTER_POINT, c.key), D3D_OK);
        UINT w, h;
        EXPECT_EQ(ReadTexels(texture, 0, w, h), c.expected);
        // The key is applied before the smaller levels are made from level 0.
        EXPECT_EQ(ReadTexels(texture, 1, w, h), std::vector<D3DCOLOR>{c.expected[0]});
        texture->Release();
    }
}

TEST_F(TextureTest, MipLevelsFollowTheRequestAndBoxFilterAverages) {
    std::vector<D3DCOLOR> checker(16);
    // Texel (x, y) is white when x + y is odd, so every 2 x 2 block holds two white and two black
    // texels.
    for (int i = 0; i < 16; ++i) checker[i] = ((i % 4) + (i / 4)) % 2 ? 0xFFFFFFFF : 0xFF000000;
    const auto file = MakePng(4, 4, Rgba(checker));
    for (UINT requested : {0u, 1u, 2u, D3DX_DEFAULT, 9u}) {
        SCOPED_TRACE(requested);
        IDirect3DTexture9* texture = nullptr;
        // The first filter is none and the mip filter is box, so level 0 stays exact and only the
        // smaller levels are averaged.
        ASSERT_EQ(
            D3DXCreateTextureFromFileInMemoryEx(device_, file.data(), UINT(file.size()), D3DX_DEFAULT, D3DX_DEFAULT,
                                                requested, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                D3DX_FILTER_BOX, 0, nullptr, nullptr, &texture),
            D3D_OK);
        // A 4 x 4 image has at most three levels (4x4, 2x2, 1x1). Requests of 0, D3DX_DEFAULT or
        // more than 3 give all three; 1 and 2 are kept as asked.
        const UINT expected = requested == 0 || requested == D3DX_DEFAULT || requested > 3 ? 3 : requested;
        ASSERT_EQ(texture->GetLevelCount(), expected);
        if (expected > 1) {
            UINT w, h;
            const auto level1 = ReadTexels(texture, 1, w, h);
            ASSERT_EQ(level1.size(), 4u);
            // Each level-1 texel averages two 0xFF and two 0x00 blues, which is 127.5. Rounding
            // either way falls within 1 of 128.
            for (D3DCOLOR c : level1) EXPECT_NEAR(int(c & 0xFF), 128, 1) << std::hex << c;
        }
        texture->Release();
    }
}

TEST_F(TextureTest, EmptyTexturesTakeDefaults) {
    IDirect3DTexture9* texture = nullptr;
    // Width D3DX_DEFAULT and format D3DFMT_UNKNOWN are left to defaults. Levels 0 asks for the
    // full chain.
    ASSERT_EQ(D3DXCreateTexture(device_, D3DX_DEFAULT, 16, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 256u);
    EXPECT_EQ(desc.Height, 16u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    // The chain follows the longer side, 256 down to 1: 256, 128, 64, 32, 16, 8, 4, 2 and 1 make 9
    // levels.
    EXPECT_EQ(texture->GetLevelCount(), 9u);
    texture->Release();
}

TEST_F(TextureTest, NormalMapTiltsAgainstTheRedRamp) {
    // Red rises by 1/7 per texel to the right; green and blue are noise the
    // red channel must ignore.
    std::vector<D3DCOLOR> ramp(64);
    // Red steps 0, 36, 72, 109, 145, 182, 218, 255 along each row. That is about 255/7 per texel,
    // which the normal map reads as a slope of 1/7.
    for (int i = 0; i < 64; ++i) ramp[i] = D3DCOLOR_ARGB(255, (i % 8) * 255 / 7, (i * 37) % 256, (i * 91) % 256);
    const auto file = MakeBmp(8, 8, Rgba(ramp));
    IDirect3DTexture9* source = nullptr;
    // No filtering and no key, and 8 x 8 is already a power of two, so the source texels are
    // exactly the ramp.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device_, file.data(), UINT(file.size()), D3DX_DEFAULT, D3DX_DEFAULT,
                                                  0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                  D3DX_FILTER_NONE, 0, nullptr, nullptr, &source),
              D3D_OK);
    struct Case {
        float amplitude;
        DWORD flags;
        int red, green, blue;  // of an inner texel
    };
    // n = normalise(-amplitude * (1/7), 0, 1), stored as n * 0.5 + 0.5.
    const Case cases[] = {
        {1.0f, 0, 110, 128, 254},
        {7.0f, 0, 38, 128, 218},
        {7.0f, D3DX_NORMALMAP_INVERTSIGN, 218, 128, 218},
        {0.0f, 0, 128, 128, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amplitude);
        IDirect3DTexture9* normals = nullptr;
        // The target is a separate 8 x 8 texture with a full chain; only level 0 is read back.
        ASSERT_EQ(D3DXCreateTexture(device_, 8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &normals), D3D_OK);
        // D3DX_CHANNEL_RED takes the height from red alone, so the green and blue noise must leave
        // the result unchanged.
        ASSERT_EQ(D3DXComputeNormalMap(normals, source, nullptr, c.flags, D3DX_CHANNEL_RED, c.amplitude), D3D_OK);
        UINT w, h;
        const auto texels = ReadTexels(normals, 0, w, h);
        // Columns 2 and 5 keep both horizontal neighbours inside the row. Rows 0 and 7 are safe
        // even if the vertical neighbours wrap, because red does not change down a column.
        for (int y : {0, 3, 7}) {
            for (int x : {2, 5}) {
                const D3DCOLOR t = texels[size_t(y) * 8 + x];
                EXPECT_NEAR(int((t >> 16) & 0xFF), c.red, 1) << x << "," << y;
                EXPECT_NEAR(int((t >> 8) & 0xFF), c.green, 1) << x << "," << y;
                EXPECT_NEAR(int(t & 0xFF), c.blue, 1) << x << "," << y;
            }
        }
        // At the left edge the height wraps round from the top of the ramp.
        if (c.amplitude > 0 && c.flags == 0) {
            // At x 0 the left neighbour wraps to x 7, where red is 255. The slope there goes
            // downhill, so red is stored above 128.
            EXPECT_GT(int((texels[0] >> 16) & 0xFF), 128);
        }
        normals->Release();
    }
    source->Release();
}

TEST_F(TextureTest, DamagedFilesFailWithoutATexture) {
    std::vector<D3DCOLOR> pixels(64, 0xFF336699);
    const auto png = MakePng(8, 8, Rgba(pixels));
    const auto bmp = MakeBmp(8, 8, Rgba(pixels));
    auto cut = [](std::vector<uint8_t> v, size_t n) {
        v.resize(n);
        return v;
    };
    std::vector<uint8_t> garbage(300);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 131 + 7);
    std::vector<uint8_t> hugePng = png;
    // Byte 16 is the high byte of the IHDR width (8 signature bytes, then the chunk's length and
    // type). 0x7F there makes the width at least 0x7F000000.
    hugePng[16] = 0x7F;  // width of 2 billion in the header
    std::vector<uint8_t> hugeBmp = bmp;
    // The BMP width is little-endian at 18 to 21, so byte 21 is its high byte: 0x40 gives at least
    // 1073741824.
    hugeBmp[21] = 0x40;  // width above a million
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    const Case cases[] = {
        {"png cut in the pixels", cut(png, png.size() - 40)},
        {"png cut in the header", cut(png, 20)},
        {"bmp cut in the pixels", cut(bmp, 80)},
        {"bmp cut in the header", cut(bmp, 30)},
        {"garbage", garbage},
        {"one byte", {0x42}},
        {"png of enormous width", hugePng},
        {"bmp of enormous width", hugeBmp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as a non-null value so the check below proves a failing Load writes null rather
        // than leaving the pointer as it was.
        IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(1);
        EXPECT_TRUE(FAILED(Load(c.file, &texture)));
        EXPECT_EQ(texture, nullptr);
    }
    D3DXIMAGE_INFO info;
    // Reading only the image info must also reject the garbage bytes.
    EXPECT_TRUE(FAILED(D3DXGetImageInfoFromFileInMemory(garbage.data(), UINT(garbage.size()), &info)));
    IDirect3DTexture9* texture = nullptr;
    EXPECT_TRUE(FAILED(Load({}, &texture)));  // an empty file
    // A path that does not exist must fail and set the texture to null, just as bad data does.
    EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileExW(device_, L"no/such/file.png", D3DX_DEFAULT, D3DX_DEFAULT, 0, 0,
                                                    D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                    D3DX_FILTER_NONE, 0, nullptr, nullptr, &texture)));
    EXPECT_EQ(texture, nullptr);
}

// A size no texture takes is told by the size and the limit, once, before
// any decoder is asked.
TEST_F(TextureTest, AbsurdSizesAreToldWithTheSizeAndTheLimit) {
    const std::vector<uint8_t> pixels(8 * 8 * 4, 0x80);
    auto png = [&](uint32_t w, uint32_t h) {
        std::vector<uint8_t> file = MakePng(8, 8, pixels);
        for (int i = 0; i < 4; ++i) {
            // Writes the IHDR width at 16 to 19 and the height at 20 to 23, high byte first. For
            // example 4097 becomes 00 00 10 01.
            file[16 + i] = uint8_t(w >> (24 - 8 * i));
            file[20 + i] = uint8_t(h >> (24 - 8 * i));
        }
        return file;
    };
    auto bmp = [&](int32_t w, int32_t h) {
        std::vector<uint8_t> file = MakeBmp(8, 8, pixels);
        for (int i = 0; i < 4; ++i) {
            // Writes the BMP width at 18 and the height at 22, low byte first. A height of -5000
            // becomes 78 EC FF FF, rows stored top first.
            file[18 + i] = uint8_t(uint32_t(w) >> (8 * i));
            file[22 + i] = uint8_t(uint32_t(h) >> (8 * i));
        }
        return file;
    };
    // A side is accepted only from 1 to 4096, so 0 and 4097 are both refused.
    const char* const kLimit = " pixels refused: each side must be 1 to 4096 pixels\n";
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        std::string size;
    };
    const Case cases[] = {
        {"png 100000 x 100000", png(100000, 100000), "100000 x 100000"},
        {"png 0 x 0", png(0, 0), "0 x 0"},
        {"png one side too long", png(4097, 1), "4097 x 1"},
        {"png of the largest side", png(0xFFFFFFFFu, 8), "4294967295 x 8"},
        {"bmp 100000 x 100000", bmp(100000, 100000), "100000 x 100000"},
        {"bmp 0 x 8", bmp(0, 8), "0 x 8"},
        {"bmp rows top first, too many", bmp(8, -5000), "8 x 5000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line = "d3dx9: texture: image of " + c.size + kLimit;
        ::testing::internal::CaptureStderr();
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(Load(c.file, &texture), D3DXERR_INVALIDDATA);
        EXPECT_EQ(texture, nullptr);
        // The capture must equal the one line exactly, so the message is printed once per call and
        // nothing else is printed.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), line);
        ::testing::internal::CaptureStderr();
        D3DXIMAGE_INFO info;
        // Reading only the image info must refuse the same sizes with the same single line.
        EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(c.file.data(), UINT(c.file.size()), &info), D3DXERR_INVALIDDATA);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), line);
    }
}

// A PNG whose chunks do not run whole to IEND is told so before stb_image
// sees it: a chunk's length past the end would have it ask for that much
// memory first.
TEST_F(TextureTest, PngsCutShortAreToldBeforeDecoding) {
    const std::vector<uint8_t> png = MakePng(8, 8, std::vector<uint8_t>(8 * 8 * 4, 0x80), false);
    std::vector<uint8_t> longIdat = png;
    // Offset 33 is the high byte of the first IDAT's length: 8 signature bytes plus 25 for the
    // IHDR chunk. 0x5B there declares 1526726656 bytes.
    longIdat[8 + 25] = 0x5B;  // the first IDAT says 1.5 GB
    std::vector<uint8_t> longIend(png.begin(), png.end() - 4);
    // Without its checksum, the last 8 bytes are IEND's length and type, so size - 5 is the
    // length's low byte. Unlike a missing checksum, which loads, a declared length past the end is
    // refused.
    longIend[longIend.size() - 5] = 4;  // IEND says 4 bytes, and the file ends after its type
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    const Case cases[] = {
        {"chunk longer than the file", longIdat},
        {"cut in the pixels", std::vector<uint8_t>(png.begin(), png.end() - 40)},
        {"no IEND", std::vector<uint8_t>(png.begin(), png.end() - 12)},
        {"cut in IEND's type", std::vector<uint8_t>(png.begin(), png.end() - 5)},
        {"IEND longer than the file", longIend},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStderr();
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(Load(c.file, &texture), D3DXERR_INVALIDDATA);
        EXPECT_EQ(texture, nullptr);
        // Every case gets the same message, whatever the cut.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "d3dx9: texture: PNG file cut short (its chunks do not run whole to IEND)\n");
    }
}

}  // namespace
