// Effects on a real device (offscreen OpenGL): creation errors, handles,
// parameter uploads checked by the pixels they draw, textures on their
// stages, pass states, device fog, and the shipped effect files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d9/test_device.h"
#include "platform/d3dx9/d3dx9.h"

namespace {

// Width and height of the shared render target in pixels, so clip coordinates map to pixels as (c
// + 1) / 2 * 64 across and (1 - c) / 2 * 64 down; for example, clip x 0.25 lands on pixel 40.
constexpr UINT kSize = 64;

// The layout of the sprite vertices: position, colour, texture coordinates.
struct Vertex {
    // Field order must match kFvf: position first, then the diffuse colour, then one pair of
    // texture coordinates, 24 bytes per vertex in all.
    float x, y, z;
    D3DCOLOR color;
    float u, v;
};
// DrawPrimitiveUP reads each vertex through this format, so changing it without changing Vertex
// (or the reverse) shifts every field the shaders read.
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Plain ints rather than bytes, so Pixel can return -1 for a point off the target and Near can
// subtract channels without wrapping.
struct Rgb {
    int r, g, b;
};

// Reads a shipped effect file from data/fx under the ORV_SOURCE_DIR directory, or under the
// working directory when that variable is unset. If the file cannot be opened, the result is an
// empty string, and D3DXCreateEffect rejects an empty source.
std::string ReadEffectFile(const char* name) {
    const char* root = std::getenv("ORV_SOURCE_DIR");
    // Opened in binary mode so the text reaches the effect compiler byte for byte, with no
    // line-ending translation.
    std::ifstream in(std::string(root ? root : ".") + "/data/fx/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// All tests share one device, created once for the suite, so render, sampler and texture state
// left by one test is seen by the next. Tests that change such state therefore set it back at
// their end. Objects made through Create and MakeTexture are released after each test.
class EffectRuntime : public ::testing::Test {
protected:
    // If device creation fails, the assert only leaves SetUpTestSuite, and every test then runs
    // with a null device_.
    static void SetUpTestSuite() { ASSERT_EQ(CreateTestDevice(kSize, kSize, &d3d_, &device_), D3D_OK); }
    static void TearDownTestSuite() {
        // Releases the device before the IDirect3D9 object that created it.
        SAFE_RELEASE(device_);
        SAFE_RELEASE(d3d_);
    }

    void TearDown() override {
        // Drops the one reference that each object in owned_ holds. A test that releases one of
        // these objects itself must first erase it from owned_, or it would be released twice.
        for (IUnknown* object : owned_) object->Release();
        owned_.clear();
    }

    // Compiles effect text on the shared device and records a failure that quotes the compiler's
    // error buffer. It returns null when creation fails; on success the effect goes into owned_ so
    // TearDown releases it.
    ID3DXEffect* Create(const std::string& text) {
        ID3DXEffect* effect = nullptr;
        ID3DXBuffer* errors = nullptr;
        HRESULT hr = D3DXCreateEffect(device_, text.data(), static_cast<UINT>(text.size()), nullptr, nullptr,
                                      D3DXSHADER_SKIPVALIDATION, nullptr, &effect, &errors);
        // The error buffer is read as a C string, so its whole text appears in the failure
        // message.
        EXPECT_EQ(hr, D3D_OK) << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
        SAFE_RELEASE(errors);
        // Only a created effect is recorded; the error buffer is released at once in either case.
        if (effect) owned_.push_back(effect);
        return effect;
    }

    // Makes a one-level managed A8R8G8B8 texture filled from texels, which are row-major with the
    // top row first; texels must hold at least width * height entries.
    IDirect3DTexture9* MakeTexture(UINT width, UINT height, const std::vector<D3DCOLOR>& texels) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device_->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
                  D3D_OK);
        if (!texture) return nullptr;
        owned_.push_back(texture);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        // The copy is made row by row because Pitch can be larger than width * 4; a single memcpy
        // would skew every row after the first.
        for (UINT y = 0; y < height; ++y)
            std::memcpy(static_cast<char*>(locked.pBits) + y * locked.Pitch, &texels[y * width], width * 4);
        texture->UnlockRect(0);
        return texture;
    }

    // Depth is cleared to 1.0, the far end of the range, so rectangles drawn at z 0.5 are not
    // hidden by depth left over from an earlier frame.
    static void Clear(D3DCOLOR color) {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, 1.0f, 0);
    }

    // A rectangle in clip space, drawn as two clockwise triangles.
    static void DrawRect(float x0, float y0, float x1, float y1, D3DCOLOR color = 0xFFFFFFFF, float z = 0.5f) {
        // Texture v runs from 0 at y1 to 1 at y0, so the texture's top row lands at the top of the
        // rectangle, and u runs from 0 at x0 to 1 at x1.
        const Vertex v[6] = {
            {x0, y1, z, color, 0, 0}, {x1, y1, z, color, 1, 0}, {x0, y0, z, color, 0, 1},
            {x0, y0, z, color, 0, 1}, {x1, y1, z, color, 1, 0}, {x1, y0, z, color, 1, 1},
        };
        // The format is set on every call because an effect pass may change the device's vertex
        // declaration between draws.
        device_->SetFVF(kFvf);
        device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(Vertex));
    }

    // Every pass of the current technique draws the rectangle.
    static void DrawWith(ID3DXEffect* effect, float x0, float y0, float x1, float y1, D3DCOLOR color = 0xFFFFFFFF,
                         float z = 0.5f) {
        // Begin reports how many passes the current technique has, and each pass draws the same
        // rectangle once.
        UINT passes = 0;
        // D3DXFX_DONOTSAVESTATE leaves the pass states on the device after End. The assert only
        // returns from this void helper, so the calling test goes on to its pixel checks.
        ASSERT_EQ(effect->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
        for (UINT p = 0; p < passes; ++p) {
            effect->BeginPass(p);
            DrawRect(x0, y0, x1, y1, color, z);
            effect->EndPass();
        }
        effect->End();
    }

    // Reads the whole back buffer on each call, as R, G, B, A bytes with row 0 at the top; a point
    // past the right or bottom edge gives -1 channels, which fail any Near check.
    static Rgb Pixel(int x, int y) {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_TRUE(orv::d3d9::ReadBackBuffer(device_, rgba, w, h));
        if (x >= w || y >= h) return {-1, -1, -1};
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
        return {p[0], p[1], p[2]};
    }

    // Passes when every channel is within tolerance of the expected one. The default of 2 absorbs
    // rounding: half of 255 is 127.5, and either 127 or 128 matches an expected 128.
    static ::testing::AssertionResult Near(Rgb actual, Rgb expected, int tolerance = 2) {
        if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
            std::abs(actual.b - expected.b) <= tolerance)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "(" << actual.r << ", " << actual.g << ", " << actual.b << "), expected (" << expected.r << ", "
               << expected.g << ", " << expected.b << ")";
    }

    // Shared by every test in the suite and set in SetUpTestSuite.
    static IDirect3D9* d3d_;
    static IDirect3DDevice9* device_;
    // Holds one reference to each effect or texture made for the current test; it is emptied in
    // TearDown.
    std::vector<IUnknown*> owned_;
};

IDirect3D9* EffectRuntime::d3d_ = nullptr;
IDirect3DDevice9* EffectRuntime::device_ = nullptr;

// Shaders shared by the small effects below.
const char kPassThrough[] = R"(
vertex VS_Clip {
    layout(location = ORV_POSITION) in vec3 inPos;
    void main() { gl_Position = orv_ToClip(vec4(inPos, 1.0)); }
}
)";

// Each damaged source must fail, write null to the effect pointer, and return an error buffer that
// contains the listed text.
TEST_F(EffectRuntime, DamagedFilesFailWithTheReason) {
    struct Case {
        std::string text;
        const char* says;
    };
    const std::string stages =
        std::string(kPassThrough) + "fragment PS { out vec4 c; void main() { c = vec4(1.0); } }\n";
    const Case cases[] = {
        {"parameter float a;\n\ntechnique T { pass P { Foo = 1; } }", "line 3: unknown render state 'Foo'"},
        // The GLSL compiler's line numbers are the file's.
        {stages + "technique T {\n pass P {\n  vertex = VS_Clip;\n  fragment {\n   out vec4 c;\n"
                  "   void main() { c = vec4(1.0) }\n  }\n }\n}",
         "technique T, pass P: fragment shader (line 10): 0:12("},
        {stages + "technique T { pass P { fragment = PS;\n vertex { void main() { gl_Position = undeclared; } } } }",
         "technique T, pass P: vertex shader (line 8): 0:8("},
        {stages + "technique T { pass P { vertex = VS_Clip;\n fragment { out vec4 c; void NotMain() { } } } }",
         "technique T, pass P: link: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The pointer starts non-null so that the check below shows a failed creation writes null
        // rather than leaving the value alone.
        ID3DXEffect* effect = reinterpret_cast<ID3DXEffect*>(1);
        ID3DXBuffer* errors = nullptr;
        HRESULT hr = D3DXCreateEffect(device_, c.text.data(), static_cast<UINT>(c.text.size()), nullptr, nullptr, 0,
                                      nullptr, &effect, &errors);
        EXPECT_TRUE(FAILED(hr));
        EXPECT_EQ(effect, nullptr);
        ASSERT_NE(errors, nullptr);
        // The buffer size counts a terminating zero, which is left out of the string.
        std::string text(static_cast<const char*>(errors->GetBufferPointer()), errors->GetBufferSize() - 1);
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        errors->Release();
    }

    ID3DXEffect* effect = nullptr;
    // A null device and a zero length are each rejected as invalid calls, and so is the same call
    // through Create's path.
    EXPECT_EQ(D3DXCreateEffect(nullptr, "x", 1, nullptr, nullptr, 0, nullptr, &effect, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateEffect(device_, "x", 0, nullptr, nullptr, 0, nullptr, &effect, nullptr), D3DERR_INVALIDCALL);
    // One byte that is not an effect fails to parse, with some failure code, and leaves the output
    // null.
    EXPECT_TRUE(FAILED(D3DXCreateEffect(device_, "x", 1, nullptr, nullptr, 0, nullptr, &effect, nullptr)));
    EXPECT_EQ(effect, nullptr);
}

TEST_F(EffectRuntime, HandlesNamesAndParameterValues) {
    ID3DXEffect* effect = Create(std::string(kPassThrough) + R"(
parameter float4 Used = { 1, 2, 3, 4 };
parameter float Unused;
parameter float2 Pair;
parameter int Count;
parameter bool Flag;
parameter float4x4 Mats[2];
fragment PS { out vec4 c; void main() { c = Used; } }
technique First { pass P { vertex = VS_Clip; fragment = PS; } }
technique Second { pass P0 { vertex = VS_Clip; fragment = PS; } pass P1 { vertex = VS_Clip; fragment = PS; } }
)");
    ASSERT_NE(effect, nullptr);

    // Unknown names give null handles rather than failing outright.
    EXPECT_EQ(effect->GetParameterByName(nullptr, "Missing"), nullptr);
    EXPECT_EQ(effect->GetTechniqueByName("Missing"), nullptr);
    // Declared but dropped by the GLSL compiler: still a parameter.
    D3DXHANDLE unused = effect->GetParameterByName(nullptr, "Unused");
    ASSERT_NE(unused, nullptr);
    // The value is stored and read back even though no shader uses this parameter.
    EXPECT_EQ(effect->SetFloat(unused, 5.0f), D3D_OK);
    FLOAT f = 0;
    EXPECT_EQ(effect->GetFloat(unused, &f), D3D_OK);
    EXPECT_EQ(f, 5.0f);
    // A null handle, and a name that matches no parameter, are both rejected.
    EXPECT_EQ(effect->SetFloat(nullptr, 1.0f), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetFloat("Missing", 1.0f), D3DERR_INVALIDCALL);

    // A name stands for its handle; values convert to the declared type.
    D3DXVECTOR4 v(7, 8, 9, 10);
    // A float4 written into a float2 keeps its first two components, 7 and 8.
    EXPECT_EQ(effect->SetVector("Pair", &v), D3D_OK);
    float pair[2] = {};
    EXPECT_EQ(effect->GetValue(effect->GetParameterByName(nullptr, "Pair"), pair, sizeof(pair)), D3D_OK);
    EXPECT_EQ(pair[0], 7.0f);
    EXPECT_EQ(pair[1], 8.0f);
    const float center[2] = {0.25f, 0.75f};
    // SetValue needs the byte count to equal the parameter's size: 8 bytes for two floats are
    // accepted, 12 are refused, and so are 3 floats through SetFloatArray.
    EXPECT_EQ(effect->SetValue("Pair", center, 8), D3D_OK);
    EXPECT_EQ(effect->SetValue("Pair", center, 12), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetFloatArray("Pair", center, 3), D3DERR_INVALIDCALL);
    // Reading the float2 as a vector fills the missing z and w with zero.
    EXPECT_EQ(effect->GetVector("Pair", &v), D3D_OK);
    EXPECT_EQ(v, D3DXVECTOR4(0.25f, 0.75f, 0, 0));
    // Written into an int parameter, 3.9 reads back as 3; the fraction is dropped.
    EXPECT_EQ(effect->SetFloat("Count", 3.9f), D3D_OK);
    INT n = 0;
    EXPECT_EQ(effect->GetInt("Count", &n), D3D_OK);
    EXPECT_EQ(n, 3);
    // Any nonzero int written into a bool parameter reads back as TRUE.
    EXPECT_EQ(effect->SetInt("Flag", 4), D3D_OK);
    BOOL b = FALSE;
    EXPECT_EQ(effect->GetBool("Flag", &b), D3D_OK);
    EXPECT_EQ(b, TRUE);
    D3DXMATRIX m[3];
    // A matrix does not fit a float2. An array of two matrices takes exactly 2 elements, and
    // asking for 3 is refused.
    EXPECT_EQ(effect->SetMatrix("Pair", &m[0]), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetMatrixArray("Mats", m, 2), D3D_OK);
    EXPECT_EQ(effect->SetMatrixArray("Mats", m, 3), D3DERR_INVALIDCALL);
    // SetTexture is refused on a parameter that is not a texture.
    EXPECT_EQ(effect->SetTexture("Used", nullptr), D3DERR_INVALIDCALL);

    // Techniques and passes.
    EXPECT_EQ(effect->GetCurrentTechnique(), effect->GetTechniqueByName("First"));
    EXPECT_EQ(effect->SetTechnique("Second"), D3D_OK);
    EXPECT_EQ(effect->GetCurrentTechnique(), effect->GetTechniqueByName("Second"));
    // A parameter handle is not accepted where a technique is expected.
    EXPECT_EQ(effect->SetTechnique(effect->GetParameterByName(nullptr, "Used")), D3DERR_INVALIDCALL);
    // BeginPass and End are refused before Begin.
    EXPECT_EQ(effect->BeginPass(0), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->End(), D3DERR_INVALIDCALL);
    UINT passes = 0;
    // Begin reports two passes, one for each pass of technique Second.
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    EXPECT_EQ(passes, 2u);
    // A second Begin while one is open is refused, and so is pass index 2, which is one past the
    // last pass.
    EXPECT_EQ(effect->Begin(&passes, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->BeginPass(2), D3DERR_INVALIDCALL);
    // CommitChanges is refused outside a pass but accepted inside one.
    EXPECT_EQ(effect->CommitChanges(), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->BeginPass(1), D3D_OK);
    // A second BeginPass while pass 1 is still open is refused.
    EXPECT_EQ(effect->BeginPass(0), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->CommitChanges(), D3D_OK);
    EXPECT_EQ(effect->EndPass(), D3D_OK);
    EXPECT_EQ(effect->End(), D3D_OK);

    // A file without techniques loads, but there is nothing to begin.
    ID3DXEffect* bare = Create("parameter float a;");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetCurrentTechnique(), nullptr);
    EXPECT_EQ(bare->Begin(&passes, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(bare->BeginPass(0), D3DERR_INVALIDCALL);
    EXPECT_EQ(bare->SetFloat("a", 1.0f), D3D_OK);
}

// v * M with M's translation in its fourth row moves the rectangle off the
// centre; a transposed upload would leave it there. The second element of an
// array proves arrays arrive whole.
TEST_F(EffectRuntime, MatricesGiveTheRowVectorProduct) {
    // The vertex stage multiplies the row vector inPos by M[1], so D3DX's row-major layout has to
    // survive the upload unchanged.
    ID3DXEffect* effect = Create(R"(
parameter float4x4 M[2];
technique T { pass P {
    vertex {
        layout(location = ORV_POSITION) in vec4 inPos;
        void main() { gl_Position = orv_ToClip(inPos * M[1]); }
    }
    fragment { out vec4 c; void main() { c = orv_ApplyFog(vec4(1.0, 1.0, 1.0, 1.0), 1.0); } }
} }
)");
    ASSERT_NE(effect, nullptr);
    D3DXMATRIX m[2];
    D3DXMatrixIdentity(&m[0]);
    // Translation (0.5, -0.5) moves the rectangle from clip -0.25..0.25 to x 0.25..0.75 and y
    // -0.75..-0.25.
    D3DXMatrixTranslation(&m[1], 0.5f, -0.5f, 0.0f);
    ASSERT_EQ(effect->SetMatrixArray("M", m, 2), D3D_OK);
    device_->BeginScene();
    Clear(0xFF000000);
    DrawWith(effect, -0.25f, -0.25f, 0.25f, 0.25f);
    device_->EndScene();
    // Clip (0.25..0.75, -0.75..-0.25) is pixels 40..55 across and down.
    EXPECT_TRUE(Near(Pixel(48, 48), {255, 255, 255}));
    // The untranslated centre stays black.
    EXPECT_TRUE(Near(Pixel(32, 32), {0, 0, 0}));
    // Pixel (48, 16) is where clip y +0.5 lands; it stays black, so the y translation kept its
    // sign.
    EXPECT_TRUE(Near(Pixel(48, 16), {0, 0, 0}));
}

// The copy-texture effect reproduces a texture texel for texel, top row at
// the top, through the stage its parameter was bound to; without a texture it
// fills with the colour.
TEST_F(EffectRuntime, CopyTextureCopiesExactly) {
    ID3DXEffect* effect = Create(ReadEffectFile("CopyTexture.cfx"));
    ASSERT_NE(effect, nullptr);
    // Red is x * 4 and green is y * 4, so both stay below 256 for x and y up to 63. Blue mixes x
    // and y, so a swapped or mirrored axis also changes colours.
    std::vector<D3DCOLOR> texels(kSize * kSize);
    for (UINT y = 0; y < kSize; ++y)
        for (UINT x = 0; x < kSize; ++x)
            texels[y * kSize + x] = D3DCOLOR_ARGB(255, x * 4, y * 4, (x * 7 + y * 3) & 0xFF);
    IDirect3DTexture9* texture = MakeTexture(kSize, kSize, texels);
    ASSERT_NE(texture, nullptr);

    // Both filters must give an exact copy. Linear filtering blends neighbouring texels unless
    // each pixel samples exactly at a texel centre, so this case also checks that texels line up
    // with pixels.
    for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
        SCOPED_TRACE(filter);
        device_->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
        device_->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
        ASSERT_EQ(effect->SetTechnique("Tech0"), D3D_OK);
        effect->SetTexture("g_TexSrc", texture);
        // With g_nSlot at 1 the texture is copied; at 0, further down, the effect fills with
        // g_FillColor instead.
        effect->SetInt("g_nSlot", 1);
        D3DXVECTOR4 white(1, 1, 1, 1);
        effect->SetVector("g_FillColor", &white);
        device_->BeginScene();
        Clear(0xFF000000);
        // Depth testing is off for the copy; it is set back on at the end of this test because the
        // device is shared.
        device_->SetRenderState(D3DRS_ZENABLE, FALSE);
        UINT passes = 0;
        // Begin and BeginPass are called by hand so that stage 0 can be inspected between
        // BeginPass and the draw.
        effect->Begin(&passes, D3DXFX_DONOTSAVESTATE);
        effect->BeginPass(0);
        IDirect3DBaseTexture9* bound = nullptr;
        // GetTexture adds a reference, which is released right after the comparison.
        device_->GetTexture(0, &bound);
        EXPECT_EQ(bound, texture);
        SAFE_RELEASE(bound);
        DrawRect(-1, -1, 1, 1);
        effect->EndPass();
        effect->End();
        device_->EndScene();

        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        ASSERT_TRUE(orv::d3d9::ReadBackBuffer(device_, rgba, w, h));
        int wrong = 0;
        // Every back-buffer pixel is compared with its texel. The indexing assumes the back buffer
        // is kSize by kSize, matching the texture.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                D3DCOLOR t = texels[y * kSize + x];
                const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
                // D3DCOLOR keeps red in bits 16..23, green in bits 8..15 and blue in bits 0..7,
                // while the read-back bytes come in R, G, B order.
                if (p[0] != ((t >> 16) & 0xFF) || p[1] != ((t >> 8) & 0xFF) || p[2] != (t & 0xFF)) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
    }

    D3DXVECTOR4 red(1, 0, 0, 1);
    effect->SetVector("g_FillColor", &red);
    // With g_nSlot at 0, both corners take the red fill colour even though the texture is still
    // set.
    effect->SetInt("g_nSlot", 0);
    device_->BeginScene();
    Clear(0xFF000000);
    DrawWith(effect, -1, -1, 1, 1);
    device_->EndScene();
    EXPECT_TRUE(Near(Pixel(0, 0), {255, 0, 0}));
    EXPECT_TRUE(Near(Pixel(63, 63), {255, 0, 0}));
    device_->SetRenderState(D3DRS_ZENABLE, TRUE);
}

// Texture parameters take the lowest free stages in declaration order among
// those a pass uses; a device sampler keeps its own stage. Sampler states
// declared for a texture land on its stage.
TEST_F(EffectRuntime, TexturesTakeStagesInOrder) {
    // Dev is pinned to stage 0. B declares its own minification filter, which has to reach
    // whichever stage B takes.
    ID3DXEffect* effect = Create(std::string(kPassThrough) + R"(
parameter texture A;
parameter texture B { MinFilter = Linear; };
sampler Dev stage 0;
fragment OnlyB { out vec4 c; void main() { c = texture(B, vec2(0.5)); } }
fragment AB { out vec4 c; void main() { c = texture(A, vec2(0.5)) + texture(B, vec2(0.5)); } }
fragment DevB { out vec4 c; void main() { c = texture(Dev, vec2(0.5)) + texture(B, vec2(0.5)); } }
technique T {
    pass P0 { vertex = VS_Clip; fragment = OnlyB; }
    pass P1 { vertex = VS_Clip; fragment = AB; }
    pass P2 { vertex = VS_Clip; fragment = DevB; }
}
)");
    ASSERT_NE(effect, nullptr);
    // Each one-texel texture has its own colour, but the checks below compare the pointers bound
    // to each stage, not pixels.
    IDirect3DTexture9* a = MakeTexture(1, 1, {0xFFFF0000});
    IDirect3DTexture9* b = MakeTexture(1, 1, {0xFF00FF00});
    IDirect3DTexture9* dev = MakeTexture(1, 1, {0xFF0000FF});
    effect->SetTexture("A", a);
    effect->SetTexture("B", b);

    struct Expect {
        UINT pass;
        IDirect3DBaseTexture9* stage0;
        IDirect3DBaseTexture9* stage1;
    };
    // P0 reads only B, so B takes stage 0. P1 reads A and B, which take stages 0 and 1 in
    // declaration order. P2 keeps the device texture at Dev's stage 0 and puts B on stage 1.
    const Expect expects[] = {{0, b, nullptr}, {1, a, b}, {2, dev, b}};
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.pass);
        // Both stages are reset before each pass, so anything found bound afterwards was put there
        // by BeginPass; stage 1 stays empty when the pass does not use it.
        device_->SetTexture(0, dev);
        device_->SetTexture(1, nullptr);
        // Both stages start at point filtering, so a linear filter read back can only have come
        // from B's declaration.
        device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        device_->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        UINT passes = 0;
        effect->Begin(&passes, D3DXFX_DONOTSAVESTATE);
        effect->BeginPass(e.pass);
        IDirect3DBaseTexture9* bound[2] = {};
        device_->GetTexture(0, &bound[0]);
        device_->GetTexture(1, &bound[1]);
        EXPECT_EQ(bound[0], e.stage0);
        EXPECT_EQ(bound[1], e.stage1);
        DWORD filter = 0;
        // Looks at B's stage: stage 0 in P0 and stage 1 in the other passes.
        device_->GetSamplerState(e.stage0 == b ? 0 : 1, D3DSAMP_MINFILTER, &filter);
        EXPECT_EQ(filter, DWORD(D3DTEXF_LINEAR));
        for (IDirect3DBaseTexture9* t : bound) SAFE_RELEASE(t);
        effect->EndPass();
        effect->End();
    }
    // Unbinds the device texture so later tests do not inherit it on stage 0.
    device_->SetTexture(0, nullptr);
}

// Pass states are set at BeginPass; Begin without D3DXFX_DONOTSAVESTATE puts
// them back at End (sampler states unless told not to).
TEST_F(EffectRuntime, PassStatesAndTheirRestoration) {
    ID3DXEffect* effect = Create(std::string(kPassThrough) + R"(
parameter texture T { MagFilter = Linear; };
fragment PS { out vec4 c; void main() { c = texture(T, vec2(0.5)); } }
technique Tech {
    pass P { ZEnable = false; CullMode = None; SrcBlend = InvDestColor; vertex = VS_Clip; fragment = PS; }
}
)");
    ASSERT_NE(effect, nullptr);
    struct Case {
        DWORD flags;
        bool renderRestored, samplerRestored;
    };
    // With flags 0, End restores both render and sampler states. D3DXFX_DONOTSAVESTATE leaves
    // every pass state in place. D3DXFX_DONOTSAVESAMPLERSTATE restores only the render states.
    const Case cases[] = {
        {0, true, true},
        {D3DXFX_DONOTSAVESTATE, false, false},
        {D3DXFX_DONOTSAVESAMPLERSTATE, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // Starting values are set to differ from everything the pass sets, so both applying and
        // restoring show up in the reads.
        device_->SetRenderState(D3DRS_ZENABLE, TRUE);
        device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        UINT passes = 0;
        ASSERT_EQ(effect->Begin(&passes, c.flags), D3D_OK);
        effect->BeginPass(0);
        // 9 matches none of the values expected below, so a getter that wrote nothing would fail.
        DWORD z = 9, cull = 9, blend = 9, filter = 9;
        device_->GetRenderState(D3DRS_ZENABLE, &z);
        device_->GetRenderState(D3DRS_CULLMODE, &cull);
        device_->GetRenderState(D3DRS_SRCBLEND, &blend);
        device_->GetSamplerState(0, D3DSAMP_MAGFILTER, &filter);
        EXPECT_EQ(z, DWORD(FALSE));
        EXPECT_EQ(cull, DWORD(D3DCULL_NONE));
        EXPECT_EQ(blend, DWORD(D3DBLEND_INVDESTCOLOR));
        // T is the pass's only texture, so its MagFilter lands on stage 0.
        EXPECT_EQ(filter, DWORD(D3DTEXF_LINEAR));
        effect->EndPass();
        effect->End();
        device_->GetRenderState(D3DRS_ZENABLE, &z);
        device_->GetRenderState(D3DRS_CULLMODE, &cull);
        device_->GetRenderState(D3DRS_SRCBLEND, &blend);
        device_->GetSamplerState(0, D3DSAMP_MAGFILTER, &filter);
        EXPECT_EQ(z, DWORD(c.renderRestored ? TRUE : FALSE));
        EXPECT_EQ(cull, DWORD(c.renderRestored ? D3DCULL_CCW : D3DCULL_NONE));
        EXPECT_EQ(blend, DWORD(c.renderRestored ? D3DBLEND_ONE : D3DBLEND_INVDESTCOLOR));
        EXPECT_EQ(filter, DWORD(c.samplerRestored ? D3DTEXF_POINT : D3DTEXF_LINEAR));
    }
    // Puts back the values the loop started from, so later tests see depth testing,
    // counter-clockwise culling and a source blend of one.
    device_->SetRenderState(D3DRS_ZENABLE, TRUE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
}

// The 3D-sprite effect: fog factor vFog.x + vFog.y * depth mixes in the
// device's fog colour only while the device has fog on and UseFog is set.
TEST_F(EffectRuntime, DeviceFogReachesTheSpriteEffect) {
    ID3DXEffect* effect = Create(ReadEffectFile("Spr3D.cfx"));
    ASSERT_NE(effect, nullptr);
    struct Case {
        BOOL deviceFog;
        int useFog;
        float depth;  // view depth the matrix gives (clip w)
        float near, far;
        Rgb expected;
    };
    // Sprite green, fog red; far 1000 and near 200 put depth 600 half way.
    const Case cases[] = {
        {TRUE, 1, 600, 200, 1000, {128, 128, 0}}, {TRUE, 1, 1000, 200, 1000, {255, 0, 0}},
        {TRUE, 1, 150, 200, 1000, {0, 255, 0}},   {FALSE, 1, 600, 200, 1000, {0, 255, 0}},
        {TRUE, 0, 600, 200, 1000, {0, 255, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.deviceFog << " " << c.useFog << " " << c.depth);
        D3DXMATRIX wvp;
        // Scaling x, y, z and w all by depth keeps the same position after the perspective divide,
        // while clip w carries the depth used for fog.
        D3DXMatrixScaling(&wvp, c.depth, c.depth, c.depth);
        wvp._44 = c.depth;  // same position after the divide, w = depth
        effect->SetMatrix("mWVP", &wvp);
        D3DXVECTOR4 fog(c.far / (c.far - c.near), -1.0f / (c.far - c.near), 0, 0);
        effect->SetVector("vFog", &fog);
        effect->SetInt("UseFog", c.useFog);
        // Vertex colour on, no texture, and ColorMax at one, so the sprite's colour is the vertex
        // green.
        effect->SetInt("UseDiffuse", 1);
        effect->SetInt("UseTexCnt", 0);
        D3DXVECTOR4 one(1, 1, 1, 1);
        effect->SetVector("ColorMax", &one);
        device_->SetRenderState(D3DRS_FOGENABLE, c.deviceFog);
        // Red fog with linear vertex fog. The case with the device's fog off, and the case with
        // UseFog 0, each leave the sprite pure green.
        device_->SetRenderState(D3DRS_FOGCOLOR, 0xFFFF0000);
        device_->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
        device_->BeginScene();
        Clear(0xFF000000);
        DrawWith(effect, -0.5f, -0.5f, 0.5f, 0.5f, 0xFF00FF00, 0.5f);
        device_->EndScene();
        EXPECT_TRUE(Near(Pixel(32, 32), c.expected));
    }
    // Fog is turned off again for the following tests.
    device_->SetRenderState(D3DRS_FOGENABLE, FALSE);
}

// Values changed inside a pass reach the draws after CommitChanges: two
// rectangles of one pass take the two colours and the two textures.
TEST_F(EffectRuntime, CommitChangesUploadsBetweenDraws) {
    ID3DXEffect* effect = Create(ReadEffectFile("Spr3D.cfx"));
    ASSERT_NE(effect, nullptr);
    IDirect3DTexture9* white = MakeTexture(1, 1, {0xFFFFFFFF});
    IDirect3DTexture9* half = MakeTexture(1, 1, {0xFF808080});
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // An identity matrix keeps clip coordinates as given. Fog and vertex colour are off, so the
    // output is the texture times ColorMax.
    effect->SetMatrix("mWVP", &identity);
    effect->SetInt("UseFog", 0);
    effect->SetInt("UseDiffuse", 0);
    effect->SetInt("UseTexCnt", 1);
    D3DXVECTOR4 red(1, 0, 0, 1), blue(0, 0, 1, 1);
    effect->SetVector("ColorMax", &red);
    effect->SetTexture("Tex1", white);
    device_->BeginScene();
    Clear(0xFF000000);
    UINT passes = 0;
    effect->Begin(&passes, D3DXFX_DONOTSAVESTATE);
    effect->BeginPass(0);
    // The left half, pixels 0..31, is drawn red times the white texel.
    DrawRect(-1, -1, 0, 1);
    effect->SetVector("ColorMax", &blue);
    effect->SetTexture("Tex1", half);
    // Both the new ColorMax and the new texture are uploaded before the second draw in the same
    // pass.
    effect->CommitChanges();
    DrawRect(0, -1, 1, 1);
    effect->EndPass();
    effect->End();
    device_->EndScene();
    EXPECT_TRUE(Near(Pixel(16, 32), {255, 0, 0}));
    // Blue times the 0x80 texel gives 128 in blue on the right half.
    EXPECT_TRUE(Near(Pixel(48, 32), {0, 0, 128}));
}

// Two effects made from one file share the driver's program: each still
// draws with its own values, set once, whichever drew last, and the one left
// draws on after the other is released.
TEST_F(EffectRuntime, EffectsFromOneFileKeepTheirOwnValues) {
    const std::string text = ReadEffectFile("Spr3D.cfx");
    ID3DXEffect* first = Create(text);
    ID3DXEffect* second = Create(text);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    IDirect3DTexture9* white = MakeTexture(1, 1, {0xFFFFFFFF});
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    const D3DXVECTOR4 red(1, 0, 0, 1), blue(0, 0, 1, 1);
    // Each effect gets the same settings except ColorMax: red for first, blue for second.
    for (auto [effect, colour] : {std::pair{first, &red}, std::pair{second, &blue}}) {
        effect->SetMatrix("mWVP", &identity);
        effect->SetInt("UseFog", 0);
        effect->SetInt("UseDiffuse", 0);
        effect->SetInt("UseTexCnt", 1);
        effect->SetTexture("Tex1", white);
        effect->SetVector("ColorMax", colour);
    }
    // Two rounds, so that in the second round first draws after second has drawn, and must still
    // show its own red.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        device_->BeginScene();
        Clear(0xFF000000);
        DrawWith(first, -1, -1, 0, 1);
        DrawWith(second, 0, -1, 1, 1);
        device_->EndScene();
        EXPECT_TRUE(Near(Pixel(16, 32), {255, 0, 0}));
        EXPECT_TRUE(Near(Pixel(48, 32), {0, 0, 255}));
    }
    // The effect is taken out of owned_ before it is released, so TearDown does not release it a
    // second time.
    owned_.erase(std::find(owned_.begin(), owned_.end(), first));
    first->Release();
    device_->BeginScene();
    Clear(0xFF000000);
    // Drawn over the whole target after first is gone, second must still show blue.
    DrawWith(second, -1, -1, 1, 1);
    device_->EndScene();
    EXPECT_TRUE(Near(Pixel(16, 32), {0, 0, 255}));
}

// Programs no pass has drawn with are let go and linked again at their first
// draw, for every effect sharing them, which then draw with their own values
// and textures; the programs drawn with stay.
TEST_F(EffectRuntime, ProgramsLetGoAreLinkedAgainAtTheirFirstDraw) {
    const std::string text = std::string(kPassThrough) + R"(
parameter float4 Colour;
parameter texture T;
fragment Plain { out vec4 c; void main() { c = orv_ApplyFog(Colour, 1.0); } }
fragment Tinted { out vec4 c; void main() { c = orv_ApplyFog(texture(T, vec2(0.5)) * Colour, 1.0); } }
technique First { pass P { vertex = VS_Clip; fragment = Plain; } }
technique Later { pass P { vertex = VS_Clip; fragment = Tinted; } }
)";
    ID3DXEffect* effect = Create(text);
    ASSERT_NE(effect, nullptr);
    const D3DXVECTOR4 green(0, 1, 0, 1), blue(0, 0, 1, 1);
    // Only technique First draws, so the program of Later's pass is never drawn with.
    effect->SetVector("Colour", &blue);
    device_->BeginScene();
    Clear(0xFF000000);
    DrawWith(effect, -1, -1, 1, 1);
    device_->EndScene();
    EXPECT_TRUE(Near(Pixel(32, 32), {0, 0, 255}));

    // The call returns the number of programs it let go: here only Later's. A second call finds
    // nothing undrawn left.
    EXPECT_EQ(orv::d3dx9::ReleaseUndrawnEffectPrograms(device_), 1) << "the later technique's program";
    EXPECT_EQ(orv::d3dx9::ReleaseUndrawnEffectPrograms(device_), 0);
    // Made while its program is let go: it shares it all the same.
    ID3DXEffect* second = Create(text);
    ASSERT_NE(second, nullptr);
    // Yellow times green is green; the device's own program would draw the
    // texture alone.
    IDirect3DTexture9* yellow = MakeTexture(1, 1, {0xFFFFFF00});
    // Both effects get the yellow texture and the green colour, and both switch to Later.
    for (ID3DXEffect* e : {second, effect}) {
        e->SetTexture("T", yellow);
        e->SetVector("Colour", &green);
        e->SetTechnique("Later");
    }
    // effect goes back to First for this frame, so only second's draw links Later's program again.
    // Left: yellow times green through Tinted. Right: green through Plain.
    effect->SetTechnique("First");
    device_->BeginScene();
    Clear(0xFF000000);
    DrawWith(second, -1, -1, 0, 1);
    DrawWith(effect, 0, -1, 1, 1);
    device_->EndScene();
    EXPECT_TRUE(Near(Pixel(16, 32), {0, 255, 0}));
    EXPECT_TRUE(Near(Pixel(48, 32), {0, 255, 0}));
    const D3DXVECTOR4 red(1, 0, 0, 1);
    // Now effect draws with the program that second's draw linked again, and with its own red:
    // yellow times red is red.
    effect->SetTechnique("Later");
    effect->SetVector("Colour", &red);
    device_->BeginScene();
    Clear(0xFF000000);
    DrawWith(effect, -1, -1, 1, 1);
    device_->EndScene();
    EXPECT_TRUE(Near(Pixel(32, 32), {255, 0, 0})) << "yellow times red, drawn by the first effect";
}

// While letting go when made, an effect made holds no program yet draws
// (linked again), a damaged one still fails with its line, and once it is
// off an effect made keeps its program until let go.
TEST_F(EffectRuntime, EffectsMadeWhileLettingGoHoldNoUndrawnProgramAndStillFailWhenDamaged) {
    const auto text = [](const char* colour) {
        return std::string(kPassThrough) + "fragment Plain { out vec4 c; void main() { c = orv_ApplyFog(" + colour +
               ", 1.0); } }\ntechnique T { pass P { vertex = VS_Clip; fragment = Plain; } }\n";
    };
    orv::d3dx9::LetGoUndrawnProgramsWhenMade(device_, true);
    ID3DXEffect* made = Create(text("vec4(0, 0, 1, 1)"));
    ASSERT_NE(made, nullptr);
    // vec4 built from three values is a GLSL error, so creating this effect fails even while
    // programs are let go when made.
    const std::string damaged = text("vec4(0, 0, 1)");
    ID3DXEffect* none = nullptr;
    ID3DXBuffer* errors = nullptr;
    // A failed HRESULT is negative.
    EXPECT_LT(D3DXCreateEffect(device_, damaged.data(), static_cast<UINT>(damaged.size()), nullptr, nullptr, 0,
                               nullptr, &none, &errors),
              0);
    ASSERT_NE(errors, nullptr);
    const std::string reason = static_cast<const char*>(errors->GetBufferPointer());
    EXPECT_NE(reason.find("fragment shader Plain (line 6)"), std::string::npos) << reason;
    errors->Release();
    orv::d3dx9::LetGoUndrawnProgramsWhenMade(device_, false);
    // Nothing undrawn is left to release, because made's program was let go when it was made.
    EXPECT_EQ(orv::d3dx9::ReleaseUndrawnEffectPrograms(device_), 0) << "let go when made";

    device_->BeginScene();
    Clear(0xFF000000);
    // The first draw links made's program again, and it draws blue.
    DrawWith(made, -1, -1, 1, 1);
    device_->EndScene();
    EXPECT_TRUE(Near(Pixel(32, 32), {0, 0, 255}));

    ASSERT_NE(Create(text("vec4(0, 1, 0, 1)")), nullptr);
    // An effect made after letting go was turned off keeps its program, and that program is
    // undrawn until released.
    EXPECT_EQ(orv::d3dx9::ReleaseUndrawnEffectPrograms(device_), 1) << "made after it was turned off";
}

// A pass draws with its program for the render states of each draw: the
// alpha test, fog or table fog turned on inside the pass, with no
// CommitChanges, take effect. Each states' program is linked once, at its
// first draw (fog without table fog needs none), and is let go by the same
// rules as the pass's first program.
TEST_F(EffectRuntime, PassesDrawWithTheProgramOfEachDrawsStates) {
    // Builds an effect whose colour is Colour times the given expression, passed through
    // orv_ApplyFog with 0.25.
    const auto text = [](const char* colour) {
        return std::string(kPassThrough) +
               "parameter float4 Colour;\nfragment Plain { out vec4 c; void main() { c = " +
               "orv_ApplyFog(Colour * " + colour + ", 0.25); } }\n" +
               "technique T { pass P { vertex = VS_Clip; fragment = Plain; } }\n";
    };
    ID3DXEffect* effect = Create(text("1.0"));
    ASSERT_NE(effect, nullptr);
    // 0.4 * 255 = 102, which is 0x66.
    const D3DXVECTOR4 red(1, 0, 0, 0.4f);  // alpha 0x66
    effect->SetVector("Colour", &red);
    device_->SetRenderState(D3DRS_ALPHAREF, 0x80);
    device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    device_->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
    device_->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    // Float render states such as FOGSTART are passed as the float's bit pattern in a DWORD.
    const auto bits = [](float value) {
        DWORD word;
        std::memcpy(&word, &value, sizeof word);
        return word;
    };
    // Table fog at depth 0.5 leaves two thirds of the colour.
    device_->SetRenderState(D3DRS_FOGSTART, bits(0.25f));
    device_->SetRenderState(D3DRS_FOGEND, bits(1.0f));
    const orv::d3dx9::EffectProgramCount before = orv::d3dx9::CountEffectPrograms(device_);
    // A second round draws with the same states; the link counts are read only after both rounds,
    // so programs linked in the first round must not be linked again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        device_->BeginScene();
        Clear(0xFF00FF00);
        UINT passes = 0;
        ASSERT_EQ(effect->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
        ASSERT_EQ(effect->BeginPass(0), D3D_OK);
        // The four rectangles cover pixels 0..15, 16..31, 32..47 and 48..63 across, and each is
        // checked near its middle.
        DrawRect(-1, -1, -0.5f, 1);
        device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        DrawRect(-0.5f, -1, 0, 1);
        device_->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        device_->SetRenderState(D3DRS_FOGENABLE, TRUE);
        DrawRect(0, -1, 0.5f, 1);
        device_->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
        DrawRect(0.5f, -1, 1, 1);
        // Table fog and fog are switched off again before the pass ends, so later draws here run
        // without fog.
        device_->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
        device_->SetRenderState(D3DRS_FOGENABLE, FALSE);
        effect->EndPass();
        effect->End();
        device_->EndScene();
        EXPECT_TRUE(Near(Pixel(8, 32), {255, 0, 0}));
        EXPECT_TRUE(Near(Pixel(24, 32), {0, 255, 0})) << "alpha 0x66 is not greater than 0x80";
        // The fog factor 0.25 keeps 0.25 * 255, about 64, of the red, and fills the rest, 191,
        // with the blue fog.
        EXPECT_TRUE(Near(Pixel(40, 32), {64, 0, 191})) << "a quarter red, the rest fog";
        EXPECT_TRUE(Near(Pixel(56, 32), {170, 0, 85})) << "table fog";
    }
    const orv::d3dx9::EffectProgramCount after = orv::d3dx9::CountEffectPrograms(device_);
    EXPECT_EQ(after.variantLinks - before.variantLinks, 2) << "alpha test on, table fog on: once each";
    EXPECT_EQ(after.links - before.links, 2);
    EXPECT_EQ(after.linked - before.linked, 2);

    // Drawn only with table fog, a pass's first program is undrawn and let
    // go; made while letting go, an effect drawn only so holds one program.
    ID3DXEffect* fogged = Create(text("vec4(0.5, 1.0, 1.0, 1.0)"));
    ASSERT_NE(fogged, nullptr);
    orv::d3dx9::LetGoUndrawnProgramsWhenMade(device_, true);
    ID3DXEffect* late = Create(text("vec4(1.0, 0.5, 1.0, 1.0)"));
    orv::d3dx9::LetGoUndrawnProgramsWhenMade(device_, false);
    ASSERT_NE(late, nullptr);
    const int linked = orv::d3dx9::CountEffectPrograms(device_).linked;
    device_->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device_->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    // fogged draws red times (0.5, 1, 1, 1), which is half red; late draws red times (1, 0.5, 1,
    // 1), which is full red. Both draw only with table fog on.
    for (ID3DXEffect* e : {fogged, late}) e->SetVector("Colour", &red);
    device_->BeginScene();
    Clear(0xFF000000);
    DrawWith(fogged, -1, -1, 0, 1);
    DrawWith(late, 0, -1, 1, 1);
    device_->EndScene();
    device_->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    device_->SetRenderState(D3DRS_FOGENABLE, FALSE);
    // Half red times two thirds is about 85, and the fog adds a third of blue, about 85.
    EXPECT_TRUE(Near(Pixel(16, 32), {85, 0, 85})) << "half red, two thirds of it";
    EXPECT_TRUE(Near(Pixel(48, 32), {170, 0, 85}));
    // One table-fog program is linked for each of the two effects.
    EXPECT_EQ(orv::d3dx9::CountEffectPrograms(device_).linked, linked + 2);
    // Only fogged's first program is left undrawn to release; late's was let go when it was made.
    EXPECT_EQ(orv::d3dx9::ReleaseUndrawnEffectPrograms(device_), 1) << "the first program of the one made before";
    EXPECT_EQ(orv::d3dx9::CountEffectPrograms(device_).linked, linked + 1);
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
}

// The 2D-sprite effect: texture times vertex colour, either one alone.
TEST_F(EffectRuntime, SpriteTwoDMixesTextureAndVertexColour) {
    ID3DXEffect* effect = Create(ReadEffectFile("Spr2D.cfx"));
    ASSERT_NE(effect, nullptr);
    // The texel is R 128, G 255, B 255 and the vertex colour is R 255, G 128, B 255, so their
    // product is (128, 128, 255), and either one alone shows its own colour.
    IDirect3DTexture9* texture = MakeTexture(1, 1, {0xFF80FFFF});
    effect->SetTexture("Tex1", texture);
    struct Case {
        int useTex, useDiffuse;
        Rgb expected;
    };
    const Case cases[] = {
        {1, 1, {128, 128, 255}},
        {0, 1, {255, 128, 255}},
        {1, 0, {128, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.useTex << c.useDiffuse);
        effect->SetInt("UseTexCnt", c.useTex);
        // UseDiffuse is set as a bool and UseTexCnt as an int.
        effect->SetBool("UseDiffuse", c.useDiffuse);
        device_->BeginScene();
        Clear(0xFF000000);
        DrawWith(effect, -0.5f, -0.5f, 0.5f, 0.5f, 0xFFFF80FF);
        device_->EndScene();
        EXPECT_TRUE(Near(Pixel(32, 32), c.expected));
        // Pixel (4, 4) lies outside the rectangle, which covers pixels 16..47, and must stay the
        // clear colour.
        EXPECT_TRUE(Near(Pixel(4, 4), {0, 0, 0}));
    }
}

// The sprite effects read their texture with mip levels and tiling of their
// own, whatever the draws before left on the stage; the filters of each
// level stay the caller's. A texture twice as wide as the target, tiled
// twice: level 0 red and green, the smaller levels blue.
TEST_F(EffectRuntime, SpritesReadTheirTextureTheSameWhateverWasLeftOnTheStage) {
    IDirect3DTexture9* texture = nullptr;
    // A level count of 0 asks for the full mip chain: seven levels for 64 by 64, from 64 down to
    // 1.
    ASSERT_EQ(device_->CreateTexture(kSize, kSize, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3D_OK);
    owned_.push_back(texture);
    // Level 0 has a red left half and a green right half; every smaller level is all blue, so any
    // read from a smaller level shows blue.
    for (DWORD level = 0; level < texture->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(level, &desc);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x)
                reinterpret_cast<D3DCOLOR*>(static_cast<char*>(locked.pBits) + y * locked.Pitch)[x] =
                    level > 0            ? 0xFF0000FF
                    : x < desc.Width / 2 ? 0xFFFF0000
                                         : 0xFF00FF00;
        texture->UnlockRect(level);
    }
    // u runs from 0 to 2 across the target, so the texture repeats twice. Its 64 texels then cover
    // 32 pixels, a 2:1 reduction that picks level 1 when mipmapping is on.
    const Vertex quad[6] = {
        {-1, 1, 0.5f, 0xFFFFFFFF, 0, 0},  {1, 1, 0.5f, 0xFFFFFFFF, 2, 0}, {-1, -1, 0.5f, 0xFFFFFFFF, 0, 1},
        {-1, -1, 0.5f, 0xFFFFFFFF, 0, 1}, {1, 1, 0.5f, 0xFFFFFFFF, 2, 0}, {1, -1, 0.5f, 0xFFFFFFFF, 2, 1},
    };
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    const D3DXVECTOR4 one(1, 1, 1, 1);
    // Two sets of stage state are left behind before drawing: no mip filter with clamping, and
    // linear mip filtering with wrapping. Both pictures must match exactly.
    const struct {
        DWORD mip, address;
    } leftBehind[] = {{D3DTEXF_NONE, D3DTADDRESS_CLAMP}, {D3DTEXF_LINEAR, D3DTADDRESS_WRAP}};
    for (const char* file : {"Spr2D.cfx", "Spr3D.cfx"}) {
        SCOPED_TRACE(file);
        ID3DXEffect* effect = Create(ReadEffectFile(file));
        ASSERT_NE(effect, nullptr);
        effect->SetTexture("Tex1", texture);
        effect->SetInt("UseTexCnt", 1);
        effect->SetBool("UseDiffuse", TRUE);
        effect->SetMatrix("mWVP", &identity);
        effect->SetVector("ColorMax", &one);
        effect->SetInt("UseFog", 0);
        std::vector<std::vector<uint8_t>> pictures;
        for (const auto& states : leftBehind) {
            // The caller's minification and magnification filters are linear each time; only the
            // mip filter and the addressing differ between the two passes.
            device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
            device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
            device_->SetSamplerState(0, D3DSAMP_MIPFILTER, states.mip);
            device_->SetSamplerState(0, D3DSAMP_ADDRESSU, states.address);
            device_->SetSamplerState(0, D3DSAMP_ADDRESSV, states.address);
            device_->BeginScene();
            Clear(0xFF000000);
            UINT passes = 0;
            ASSERT_EQ(effect->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
            effect->BeginPass(0);
            // The quad is drawn directly because its u runs up to 2, which DrawRect's coordinates
            // cannot give.
            device_->SetFVF(kFvf);
            device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(Vertex));
            effect->EndPass();
            effect->End();
            device_->EndScene();
            // Blue at the centre means a smaller level was read, even when the stage was left with
            // no mip filter.
            EXPECT_TRUE(Near(Pixel(kSize / 2, kSize / 2), {0, 0, 255})) << "the smaller level";
            std::vector<uint8_t> rgba;
            int w = 0, h = 0;
            ASSERT_TRUE(orv::d3d9::ReadBackBuffer(device_, rgba, w, h));
            pictures.push_back(rgba);
        }
        int changed = 0;
        // Counts the bytes that differ between the two pictures; there must be none.
        for (size_t i = 0; i < pictures[0].size(); ++i) changed += pictures[0][i] != pictures[1][i];
        EXPECT_EQ(changed, 0);
    }
}

// The water's wave step reads whole texels of its grid and, past the grid's
// edges, the edge texel, whatever filtering and addressing the draws before
// left on the stages: a column of height 1 at the left edge lifts its right
// neighbour, never the right edge across the grid.
TEST_F(EffectRuntime, WaveStepReadsTheGridsEdgeWhateverWasLeftOnTheStages) {
    ID3DXEffect* effect = Create(ReadEffectFile("Water.cfx"));
    ASSERT_NE(effect, nullptr);
    // Only column 0 holds height 1 in every row, so pixel (1, y) has just its left neighbour
    // raised, and half of 255 is about 128.
    std::vector<D3DCOLOR> heights(kSize * kSize, 0xFF000000);
    for (UINT y = 0; y < kSize; ++y) heights[y * kSize] = 0xFFFF0000;  // red: the height now
    effect->SetTexture("HeightMap", MakeTexture(kSize, kSize, heights));
    effect->SetTexture("DampingMap", MakeTexture(1, 1, {0xFFFFFFFF}));
    // TULWidth and TULHeight are each set to one texel, 1/64, of the grid.
    effect->SetFloat("TULWidth", 1.0f / kSize);
    effect->SetFloat("TULHeight", 1.0f / kSize);
    effect->SetFloat("DampCoef", 1.0f);
    effect->SetInt("AddWaveCnt", 0);
    ASSERT_EQ(effect->SetTechnique("Tech_UpdateHeightMap"), D3D_OK);
    const struct {
        DWORD filter, address;
    } leftBehind[] = {{D3DTEXF_LINEAR, D3DTADDRESS_WRAP}, {D3DTEXF_POINT, D3DTADDRESS_CLAMP}};
    for (const auto& states : leftBehind) {
        SCOPED_TRACE(::testing::Message() << "filter " << states.filter << ", address " << states.address);
        // Both stages touched here get the same left-behind filter and addressing, which the wave
        // step must ignore.
        for (DWORD stage = 0; stage < 2; ++stage) {
            device_->SetSamplerState(stage, D3DSAMP_MINFILTER, states.filter);
            device_->SetSamplerState(stage, D3DSAMP_MAGFILTER, states.filter);
            device_->SetSamplerState(stage, D3DSAMP_ADDRESSU, states.address);
            device_->SetSamplerState(stage, D3DSAMP_ADDRESSV, states.address);
        }
        device_->BeginScene();
        Clear(0xFF000000);
        DrawWith(effect, -1, -1, 1, 1);
        device_->EndScene();
        // Half the neighbours' sum, less the height before (0).
        EXPECT_TRUE(Near(Pixel(1, kSize / 2), {128, 0, 0})) << "the right neighbour";
        // At the right edge, the neighbour past the grid must be the edge texel (height 0);
        // wrapping around to column 0 would give it about 128.
        EXPECT_TRUE(Near(Pixel(kSize - 1, kSize / 2), {0, 0, 0})) << "the right edge";
        EXPECT_TRUE(Near(Pixel(kSize / 2, kSize / 2), {0, 0, 0}));
    }
}

}  // namespace
