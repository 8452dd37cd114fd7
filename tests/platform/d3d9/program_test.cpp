// Programs of the effect runtime: built on the device's preludes, drawn with
// the device's vertex inputs, textures and fog and alpha-test states; and
// objects made on the loader thread.
#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>

#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "device_fixture.h"
#include "platform/d3d9/gl_internal.h"

namespace {

// A program as the effect runtime builds one: prelude first, then its code.
GLuint BuildProgram(const char* vertex, const char* fragment, orv::d3d9::FragmentKey key = orv::d3d9::kAnyStates) {
    std::string error;
    const GLuint program = orv::d3d9::CompileProgram(vertex, fragment, &error, key);
    EXPECT_NE(program, 0u) << error;
    return program;
}

DWORD Bits(float value) {
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Clip-space position, vertex colour times the stage-0 texture, and a fog
// factor taken from the texture coordinate's u.
constexpr const char kVertex[] =
    "layout(location = ORV_POSITION) in vec3 position;\n"
    "layout(location = ORV_COLOR0) in vec4 color;\n"
    "layout(location = ORV_TEXCOORD0) in vec2 uv;\n"
    "out vec4 vColor; out vec2 vUv;\n"
    "void main() { gl_Position = orv_ToClip(vec4(position, 1.0)); vColor = color; vUv = uv; }\n";
constexpr const char kFragment[] =
    "uniform sampler2D tex;\n"
    "in vec4 vColor; in vec2 vUv;\n"
    "out vec4 result;\n"
    "void main() { result = orv_ApplyFog(vColor * texture(tex, vec2(0.5)), vUv.x); }\n";

class ProgramTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_NE(device_, nullptr);
        program_ = BuildProgram(kVertex, kFragment);
        ASSERT_EQ(device_->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &white_, nullptr), D3D_OK);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(white_->LockRect(0, &locked, nullptr, 0), D3D_OK);
        std::memset(locked.pBits, 0xFF, 4);
        ASSERT_EQ(white_->UnlockRect(0), D3D_OK);
        ASSERT_EQ(device_->SetTexture(0, white_), D3D_OK);
        orv::d3d9::UseProgram(device_, program_);
    }
    void TearDown() override {
        orv::d3d9::UseProgram(device_, 0);
        device_->SetTexture(0, nullptr);
        if (white_) white_->Release();
        glDeleteProgram(program_);
        DeviceTest::TearDown();
    }
    // A clip-space rectangle in pixels of the back buffer (x0, y0 top-left).
    void DrawRect(float x0, float y0, float x1, float y1, D3DCOLOR color, float fog = 1.f) {
        auto cx = [](float x) { return x / kWidth * 2 - 1; };
        auto cy = [](float y) { return 1 - y / kHeight * 2; };
        const SpriteVertex quad[4] = {{cx(x0), cy(y0), 0.5f, color, fog, 0},
                                      {cx(x1), cy(y0), 0.5f, color, fog, 0},
                                      {cx(x0), cy(y1), 0.5f, color, fog, 0},
                                      {cx(x1), cy(y1), 0.5f, color, fog, 0}};
        ASSERT_EQ(device_->SetFVF(kSpriteFvf), D3D_OK);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SpriteVertex)), D3D_OK);
    }

    GLuint program_ = 0;
    IDirect3DTexture9* white_ = nullptr;
};

// The fixture's program built for each key the device asks for, once.
class KeyedPrograms : public orv::d3d9::ProgramVariants {
public:
    KeyedPrograms(const char* vertex, const char* fragment) : vertex_(vertex), fragment_(fragment) {}
    ~KeyedPrograms() {
        for (const auto& [key, program] : built_) glDeleteProgram(program);
    }
    unsigned Variant(orv::d3d9::FragmentKey key) override {
        GLuint& program = built_[key];
        if (!program) program = BuildProgram(vertex_, fragment_, key);
        glUseProgram(program);
        return program;
    }
    // Makes the device draw with the variant of its current states.
    void Use(IDirect3DDevice9* device) {
        const orv::d3d9::FragmentKey key = orv::d3d9::CurrentFragmentKey(device);
        orv::d3d9::UseProgram(device, Variant(key), key, this);
    }
    size_t Built() const { return built_.size(); }

private:
    const char* vertex_;
    const char* fragment_;
    std::map<orv::d3d9::FragmentKey, GLuint> built_;
};

// A clip-space edge at x = -1 + 2 * 10 / 64 lies at pixel 10 in Direct3D,
// a pixel centre: pixel 10 is covered on the left edge, the right edge at 20
// leaves pixel 20 out.
TEST_F(ProgramTest, ToClipCoversThePixelsDirect3DCovers) {
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0), D3D_OK);
    DrawRect(10.25f, 4.25f, 20.25f, 8.25f, 0xFF4080C0);
    ReadBack();
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 24; ++x) {
            const bool in = x >= 11 && x < 21 && y >= 5 && y < 9;
            ASSERT_EQ(At(x, y), in ? (Rgba{0x40, 0x80, 0xC0, 0xFF}) : (Rgba{0, 0, 0, 255})) << x << "," << y;
        }
}

// Fog in each mode, then the alpha test with each function, alike in a
// program that reads the states at each pixel and in the programs built for
// the states' keys. The rectangle's depth is 0.5 (table fog's depth).
TEST_F(ProgramTest, ApplyFogMixesTheFogColourAndRunsTheAlphaTest) {
    struct Case {
        DWORD fogEnable, tableMode;
        float start, end, density;
        DWORD alphaTest, alphaFunc, alphaRef;
        D3DCOLOR color;
        float fog;
        Rgba want;
    } cases[] = {
        {FALSE, D3DFOG_NONE, 0, 1, 0, FALSE, D3DCMP_ALWAYS, 0, 0xFFFF0000, 0.25f, {255, 0, 0, 255}},
        {TRUE, D3DFOG_NONE, 0, 1, 0, FALSE, D3DCMP_ALWAYS, 0, 0xFFFF0000, 0.25f, {64, 0, 191, 255}},  // 1/4 red
        {TRUE, D3DFOG_NONE, 0, 1, 0, FALSE, D3DCMP_ALWAYS, 0, 0xFFFF0000, 1.5f, {255, 0, 0, 255}},    // clamped
        // Table modes take the pixel's depth, not the vertex stage's factor.
        {TRUE, D3DFOG_EXP, 0, 1, 2, FALSE, D3DCMP_ALWAYS, 0, 0xFFFF0000, 0.25f, {94, 0, 161, 255}},      // e^-1
        {TRUE, D3DFOG_EXP2, 0, 1, 1.2f, FALSE, D3DCMP_ALWAYS, 0, 0xFFFF0000, 0.25f, {178, 0, 77, 255}},  // e^-.36
        {TRUE, D3DFOG_LINEAR, 0.25f, 1, 0, FALSE, D3DCMP_ALWAYS, 0, 0xFFFF0000, 0.25f, {170, 0, 85, 255}},
        {TRUE, D3DFOG_LINEAR, 0.75f, 0.75f, 0, FALSE, D3DCMP_ALWAYS, 0, 0xFFFF0000, 0.f, {255, 0, 0, 255}},
        {FALSE, D3DFOG_LINEAR, 0.25f, 1, 0, FALSE, D3DCMP_ALWAYS, 0, 0xFFFF0000, 0.25f, {255, 0, 0, 255}},
        // Alpha 0x66 against reference 0x66; green is the cleared target.
        {FALSE, D3DFOG_NONE, 0, 1, 0, TRUE, D3DCMP_NEVER, 0x66, 0x66FF0000, 1.f, {0, 255, 0, 255}},
        {FALSE, D3DFOG_NONE, 0, 1, 0, TRUE, D3DCMP_LESS, 0x66, 0x66FF0000, 1.f, {0, 255, 0, 255}},
        {FALSE, D3DFOG_NONE, 0, 1, 0, TRUE, D3DCMP_EQUAL, 0x66, 0x66FF0000, 1.f, {255, 0, 0, 0x66}},
        {FALSE, D3DFOG_NONE, 0, 1, 0, TRUE, D3DCMP_LESSEQUAL, 0x66, 0x66FF0000, 1.f, {255, 0, 0, 0x66}},
        {FALSE, D3DFOG_NONE, 0, 1, 0, TRUE, D3DCMP_GREATER, 0x66, 0x66FF0000, 1.f, {0, 255, 0, 255}},
        {FALSE, D3DFOG_NONE, 0, 1, 0, TRUE, D3DCMP_NOTEQUAL, 0x66, 0x66FF0000, 1.f, {0, 255, 0, 255}},
        {FALSE, D3DFOG_NONE, 0, 1, 0, TRUE, D3DCMP_GREATEREQUAL, 0x66, 0x66FF0000, 1.f, {255, 0, 0, 0x66}},
        {FALSE, D3DFOG_NONE, 0, 1, 0, TRUE, D3DCMP_ALWAYS, 0x66, 0x66FF0000, 1.f, {255, 0, 0, 0x66}},
        {FALSE, D3DFOG_NONE, 0, 1, 0, FALSE, D3DCMP_NEVER, 0x66, 0x66FF0000, 1.f, {255, 0, 0, 0x66}},  // test off
        {FALSE, D3DFOG_NONE, 0, 1, 0, TRUE, D3DCMP_GREATER, 128, 0x66FF0000, 1.f, {0, 255, 0, 255}},
        {FALSE, D3DFOG_NONE, 0, 1, 0, TRUE, D3DCMP_GREATER, 0x66, 0x67FF0000, 1.f, {255, 0, 0, 0x67}},
        {FALSE, D3DFOG_NONE, 0, 1, 0, TRUE, D3DCMP_LESS, 128, 0x66FF0000, 1.f, {255, 0, 0, 0x66}},
        // Both: the test reads the alpha the fog leaves as it is.
        {TRUE, D3DFOG_LINEAR, 0.25f, 1, 0, TRUE, D3DCMP_EQUAL, 0x66, 0x66FF0000, 1.f, {170, 0, 85, 0x66}},
        {TRUE, D3DFOG_NONE, 0, 1, 0, TRUE, D3DCMP_LESS, 0x66, 0x66FF0000, 0.25f, {0, 255, 0, 255}},
    };
    KeyedPrograms keyed(kVertex, kFragment);
    for (const bool byKey : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << (byKey ? "by key" : "reading the states") << ": fog " << c.fogEnable << " table "
                         << c.tableMode << ", alpha test " << c.alphaTest << " function " << c.alphaFunc);
            ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.f, 0), D3D_OK);
            ASSERT_EQ(device_->SetRenderState(D3DRS_FOGENABLE, c.fogEnable), D3D_OK);
            ASSERT_EQ(device_->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF), D3D_OK);
            ASSERT_EQ(device_->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR), D3D_OK);
            ASSERT_EQ(device_->SetRenderState(D3DRS_FOGTABLEMODE, c.tableMode), D3D_OK);
            ASSERT_EQ(device_->SetRenderState(D3DRS_FOGSTART, Bits(c.start)), D3D_OK);
            ASSERT_EQ(device_->SetRenderState(D3DRS_FOGEND, Bits(c.end)), D3D_OK);
            ASSERT_EQ(device_->SetRenderState(D3DRS_FOGDENSITY, Bits(c.density)), D3D_OK);
            ASSERT_EQ(device_->SetRenderState(D3DRS_ALPHATESTENABLE, c.alphaTest), D3D_OK);
            ASSERT_EQ(device_->SetRenderState(D3DRS_ALPHAFUNC, c.alphaFunc), D3D_OK);
            ASSERT_EQ(device_->SetRenderState(D3DRS_ALPHAREF, c.alphaRef), D3D_OK);
            if (byKey)
                keyed.Use(device_);
            else
                orv::d3d9::UseProgram(device_, program_);
            DrawRect(0, 0, 8, 8, c.color, c.fog);
            ReadBack();
            EXPECT_TRUE(Near(At(4, 4), c.want)) << At(4, 4) << " wanted " << c.want;
        }
    }
    // Without table fog (fog on or off alike) and three table modes; seven
    // alpha functions besides "every pixel passes"; one with both.
    EXPECT_EQ(keyed.Built(), 12u);
}

// A program with variants is rebuilt when a state its key holds changes
// between draws, with no new program set; the device's own program too.
TEST_F(ProgramTest, DrawsFollowTheAlphaTestTurnedOnBetweenThem) {
    KeyedPrograms keyed(kVertex, kFragment);
    keyed.Use(device_);
    ASSERT_EQ(device_->SetRenderState(D3DRS_ALPHAREF, 0x80), D3D_OK);
    ASSERT_EQ(device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER), D3D_OK);
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own ? "the device's own program" : "variants");
        if (own) {
            orv::d3d9::UseProgram(device_, 0);
            ASSERT_EQ(device_->SetTexture(0, nullptr), D3D_OK);  // diffuse alone, with its alpha
        }
        const auto draw = [&](float x0, float x1) {
            if (own)
                DrawScreenQuad(x0, 0, x1, 8, 0x66FF0000);
            else
                DrawRect(x0, 0, x1, 8, 0x66FF0000);
        };
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.f, 0), D3D_OK);
        ASSERT_EQ(device_->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE), D3D_OK);
        draw(0, 8);
        ASSERT_EQ(device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE), D3D_OK);
        draw(8, 16);
        ASSERT_EQ(device_->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE), D3D_OK);
        draw(16, 24);
        ReadBack();
        EXPECT_EQ(At(4, 4), (Rgba{255, 0, 0, 0x66}));
        EXPECT_EQ(At(12, 4), (Rgba{0, 255, 0, 255})) << "alpha 0x66 is not greater than 0x80";
        EXPECT_EQ(At(20, 4), (Rgba{255, 0, 0, 0x66}));
    }
    EXPECT_EQ(keyed.Built(), 2u) << "each key built once";
}

// Setting the shaders to none returns to the device's own program.
TEST_F(ProgramTest, NullShadersReturnToTheDevicesProgram) {
    ASSERT_EQ(device_->SetVertexShader(nullptr), D3D_OK);
    ASSERT_EQ(device_->SetPixelShader(nullptr), D3D_OK);
    ASSERT_EQ(device_->SetTexture(0, nullptr), D3D_OK);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0), D3D_OK);
    DrawScreenQuad(0, 0, 4, 4, 0xFF123456);
    ReadBack();
    EXPECT_EQ(At(1, 1), (Rgba{0x12, 0x34, 0x56, 0xFF}));
}

// A broken program is no program, and its log says which step failed and why.
TEST_F(DeviceTest, BrokenProgramsFailWithTheCompilersReason) {
    struct Case {
        const char* vertex;
        const char* fragment;
        const char* says;
    };
    const Case cases[] = {
        {"void main() { gl_Position = undeclared; }\n", kFragment, "compiling failed: "},
        {kVertex, "out vec4 c;\nvoid main() { c = vec4(1.0) }\n", "compiling failed: "},
        {kVertex, "out vec4 c;\nvoid NotMain() { }\n", "linking failed: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        std::string error;
        EXPECT_EQ(orv::d3d9::CompileProgram(c.vertex, c.fragment, &error), 0u);
        EXPECT_EQ(error.rfind(c.says, 0), 0u) << error;
        EXPECT_GT(error.size(), std::strlen(c.says)) << "no reason given";
    }
    EXPECT_EQ(orv::d3d9::CompileProgram(kVertex, "void broken(", nullptr), 0u);
}

// The loader thread fills a texture on its own context; the device's thread
// draws it right after the loader is done with it.
TEST_F(DeviceTest, TexturesMadeOnTheLoaderThreadDrawOnTheDevicesThread) {
    IDirect3DTexture9* texture = nullptr;
    bool current = false;
    std::thread loader([&] {
        current = orv::d3d9::MakeLoaderContextCurrent(device_);
        if (!current) return;
        if (device_->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr) == D3D_OK) {
            D3DLOCKED_RECT locked{};
            if (texture->LockRect(0, &locked, nullptr, 0) == D3D_OK) {
                const D3DCOLOR texels[2] = {0xFF20C040, 0xFFE0A010};
                std::memcpy(locked.pBits, texels, sizeof texels);
                texture->UnlockRect(0);
            }
        }
        orv::d3d9::ReleaseLoaderContext(device_);
    });
    loader.join();
    ASSERT_TRUE(current);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0), D3D_OK);
    ASSERT_EQ(device_->SetTexture(0, texture), D3D_OK);
    DrawScreenQuad(-0.5f, -0.5f, 1.5f, 0.5f, 0xFFFFFFFF);
    ReadBack();
    EXPECT_EQ(At(0, 0), (Rgba{0x20, 0xC0, 0x40, 0xFF}));
    EXPECT_EQ(At(1, 0), (Rgba{0xE0, 0xA0, 0x10, 0xFF}));
    ASSERT_EQ(device_->SetTexture(0, nullptr), D3D_OK);
    texture->Release();
}

}  // namespace
