// What draws and clears put on the screen: pixel coverage, orientation,
// culling, blending, depth and byte order.
#include <cmath>
#include <cstring>

#include "device_fixture.h"

// This file's own names, apart from those of the other files compiled with it.
namespace draw_test {

namespace {

// Opaque black: alpha 0xFF with zero colour. Clears use it so that untouched pixels read
// (0,0,0,255).
constexpr D3DCOLOR kBlack = 0xFF000000;

TEST_F(DeviceTest, ClearWritesColourInByteOrderWithinTheViewport) {
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.f, 0), D3D_OK);
    // The fields are X 8, Y 4, Width 16 and Height 10, so the viewport covers x 8..23 and y 4..13,
    // which matches inViewport below.
    D3DVIEWPORT9 vp{8, 4, 16, 10, 0.f, 1.f};
    ASSERT_EQ(device_->SetViewport(&vp), D3D_OK);
    // A clear with no rectangles fills only the viewport. Alpha 0x80 is stored as given, not
    // forced opaque.
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80A0B0C0, 1.f, 0), D3D_OK);
    const D3DRECT rect{0, 0, 10, 6};  // clipped to the viewport
    // The rectangle 0..10 by 0..6 meets the viewport only at x 8..9 and y 4..5, which is what
    // inRect tests.
    ASSERT_EQ(device_->Clear(1, &rect, D3DCLEAR_TARGET, 0xFF00FF00, 1.f, 0), D3D_OK);
    ReadBack();
    for (int y = 0; y < int(kHeight); ++y)
        for (int x = 0; x < int(kWidth); ++x) {
            const bool inViewport = x >= 8 && x < 24 && y >= 4 && y < 14;
            const bool inRect = inViewport && x < 10 && y < 6;
            // A D3DCOLOR is ARGB, while the read-back bytes are R, G, B, A. So 0x80A0B0C0 is
            // expected as {A0, B0, C0, 80}.
            const Rgba want = inRect       ? Rgba{0, 255, 0, 255}
                              : inViewport ? Rgba{0xA0, 0xB0, 0xC0, 0x80}
                                           : Rgba{0x10, 0x20, 0x30, 0xFF};
            ASSERT_EQ(At(x, y), want) << x << "," << y;
        }
}

// Direct3D 9 puts pixel centres on integer coordinates and fills a pixel
// whose centre lies inside, or on the top or left edge.
TEST_F(DeviceTest, ScreenQuadCoversThePixelsDirect3DCovers) {
    struct Case {
        float x0, y0, x1, y1;
        int left, top, right, bottom;  // covered pixels, right and bottom exclusive
    } cases[] = {
        {10, 20, 20, 30, 10, 20, 20, 30},
        {9.5f, 19.5f, 19.5f, 29.5f, 10, 20, 20, 30},
        {10.25f, 20.25f, 20.25f, 30.25f, 11, 21, 21, 31},
        {10.75f, 20.75f, 11.25f, 21.25f, 11, 21, 12, 22},
        {-0.5f, -0.5f, 63.5f, 47.5f, 0, 0, 64, 48},
        {0, 0, 0.4f, 0.4f, 0, 0, 1, 1},
    };
    // Trace: 10.25..20.25 contains the pixel centres 11 through 20, so it covers 11..21.
    // 10.75..11.25 contains only centre 11. 0..0.4 has centre 0 on its top-left edge, so it fills
    // exactly one pixel. -0.5..63.5 covers every pixel.
    for (const Case& c : cases) {
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.f, 0), D3D_OK);
        DrawScreenQuad(c.x0, c.y0, c.x1, c.y1, 0xFFFF8040);
        ReadBack();
        for (int y = 0; y < int(kHeight); ++y)
            for (int x = 0; x < int(kWidth); ++x) {
                const bool in = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                // 0xFFFF8040 reads back as red 255, green 0x80, blue 0x40, alpha 255. Every pixel
                // is checked, so any stray coverage outside the expected box fails.
                ASSERT_EQ(At(x, y), in ? (Rgba{255, 0x80, 0x40, 255}) : (Rgba{0, 0, 0, 255}))
                    << "quad " << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1 << " at " << x << "," << y;
            }
    }
}

// Clip space: +y is the top of the screen; front faces are clockwise on the
// screen and CULL_CCW (the default) drops the others.
TEST_F(DeviceTest, ClipSpaceTrianglesKeepOrientationAndWinding) {
    // With +y at the top, the vertices run top-left, then top-middle, then left-middle, which is
    // clockwise on the screen. The triangle covers the upper-left corner, where pixel (2,2) lies.
    const SpriteVertex clockwise[3] = {
        {-1, 1, 0.5f, 0xFFFF0000, 0, 0}, {0, 1, 0.5f, 0xFFFF0000, 0, 0}, {-1, 0, 0.5f, 0xFFFF0000, 0, 0}};
    // Swapping the last two vertices reverses the winding and leaves the covered area the same.
    const SpriteVertex counterClockwise[3] = {clockwise[0], clockwise[2], clockwise[1]};
    struct Case {
        const SpriteVertex* triangle;
        DWORD cull;
        bool visible;
    } cases[] = {
        {clockwise, D3DCULL_CCW, true},       {counterClockwise, D3DCULL_CCW, false}, {clockwise, D3DCULL_CW, false},
        {counterClockwise, D3DCULL_CW, true}, {counterClockwise, D3DCULL_NONE, true},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.f, 0), D3D_OK);
        // The cull mode is set on every pass, so each case is independent of the one before it.
        ASSERT_EQ(device_->SetRenderState(D3DRS_CULLMODE, c.cull), D3D_OK);
        ASSERT_EQ(device_->SetFVF(kSpriteFvf), D3D_OK);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, c.triangle, sizeof(SpriteVertex)), D3D_OK);
        ReadBack();
        const Rgba red{255, 0, 0, 255}, black{0, 0, 0, 255};
        EXPECT_EQ(At(2, 2), c.visible ? red : black) << "cull " << c.cull;
        // The bottom-right corner lies outside the triangle whatever the cull mode, so this
        // catches a flipped y axis.
        EXPECT_EQ(At(kWidth - 3, kHeight - 3), black);  // the far corner stays empty
    }
}

// The blend presets the engine switches between, over a known destination.
TEST_F(DeviceTest, BlendFactorsCombineSourceAndDestination) {
    // The destination has r 64, g 128, b 192. The source has alpha 128 and r 255, g 64, b 0. These
    // are the numbers used in the table.
    const D3DCOLOR dst = 0xFF4080C0, src = 0x80FF4000;
    struct Case {
        DWORD srcBlend, dstBlend;
        float r, g, b;  // expected 0..255
    };
    // The source alpha as a factor, about 0.502.
    const float sa = 128 / 255.f;
    // Blending saturates, so the sum is clamped to 255. For ONE/ONE, red is 255 + 64, clamped to
    // 255, while green is 64 + 128 = 192.
    auto mix = [](float s, float fs, float d, float fd) { return std::fmin(255.f, s * fs + d * fd); };
    const Case cases[] = {
        {D3DBLEND_ONE, D3DBLEND_ZERO, 255, 64, 0},
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, mix(255, sa, 64, 1 - sa), mix(64, sa, 128, 1 - sa),
         mix(0, sa, 192, 1 - sa)},
        {D3DBLEND_SRCALPHA, D3DBLEND_ONE, mix(255, sa, 64, 1), mix(64, sa, 128, 1), mix(0, sa, 192, 1)},
        {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, 64, 128 * 64 / 255.f, 0},
        {D3DBLEND_ONE, D3DBLEND_ONE, 255, 192, 192},
        {D3DBLEND_DESTCOLOR, D3DBLEND_ONE, mix(255, 64 / 255.f, 64, 1), mix(64, 128 / 255.f, 128, 1), 192},
        {D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, 255 * (1 - 64 / 255.f), 64 * (1 - 128 / 255.f), 0},
        {D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, mix(255, 1, 64, 1 - sa), mix(64, 1, 128, 1 - sa),
         mix(0, 1, 192, 1 - sa)},
    };
    // Blending is enabled once; each case changes only the two factors.
    ASSERT_EQ(device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), D3D_OK);
    for (const Case& c : cases) {
        // Clearing to dst on each pass gives every case the same destination.
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, dst, 1.f, 0), D3D_OK);
        ASSERT_EQ(device_->SetRenderState(D3DRS_SRCBLEND, c.srcBlend), D3D_OK);
        ASSERT_EQ(device_->SetRenderState(D3DRS_DESTBLEND, c.dstBlend), D3D_OK);
        DrawScreenQuad(0, 0, 8, 8, src);
        ReadBack();
        const Rgba got = At(4, 4);
        // A margin of 1.5 allows for the rounding of, for example, SRCALPHA/INVSRCALPHA red:
        // 255*0.502 + 64*0.498 is about 159.9.
        EXPECT_NEAR(got.r, c.r, 1.5) << c.srcBlend << "/" << c.dstBlend;
        EXPECT_NEAR(got.g, c.g, 1.5) << c.srcBlend << "/" << c.dstBlend;
        EXPECT_NEAR(got.b, c.b, 1.5) << c.srcBlend << "/" << c.dstBlend;
    }
}

// Blending is off by default, so the source replaces the blue clear unchanged, including its alpha
// of 0.
TEST_F(DeviceTest, BlendingIsOffUntilEnabled) {
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.f, 0), D3D_OK);
    ASSERT_EQ(device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), D3D_OK);
    ASSERT_EQ(device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), D3D_OK);
    DrawScreenQuad(0, 0, 8, 8, 0x00FF0000);
    ReadBack();
    EXPECT_EQ(At(4, 4), (Rgba{255, 0, 0, 0}));
}

// Depth runs 0 (near) to 1 (far) and maps through the viewport's depth range.
TEST_F(DeviceTest, DepthTestUsesDirect3DDepthRange) {
    struct Case {
        float minZ, maxZ;
        float clearZ;
        DWORD func;
        float z;
        bool drawn;
    } cases[] = {
        {0, 1, 0.5f, D3DCMP_LESSEQUAL, 0.25f, true},
        {0, 1, 0.5f, D3DCMP_LESSEQUAL, 0.75f, false},
        {0, 1, 0.5f, D3DCMP_LESSEQUAL, 0.5f, true},
        {0, 1, 0.5f, D3DCMP_GREATER, 0.75f, true},
        {0, 1, 0.0f, D3DCMP_LESSEQUAL, 0.0f, true},
        {0, 1, 1.0f, D3DCMP_LESS, 0.999f, true},
        // A pretransformed z is the final depth whatever the viewport's range.
        {0.5f, 1, 0.6f, D3DCMP_LESSEQUAL, 0.55f, true},
        {0.5f, 1, 0.6f, D3DCMP_LESSEQUAL, 0.65f, false},
    };
    // Each case sets its own depth range and clears depth to clearZ, so no state carries over from
    // the previous case.
    for (const Case& c : cases) {
        D3DVIEWPORT9 vp{0, 0, kWidth, kHeight, c.minZ, c.maxZ};
        ASSERT_EQ(device_->SetViewport(&vp), D3D_OK);
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, c.clearZ, 0), D3D_OK);
        ASSERT_EQ(device_->SetRenderState(D3DRS_ZFUNC, c.func), D3D_OK);
        // The quad is pretransformed, so c.z is the final depth. In the 0.5..1 range, mapping 0.55
        // would give 0.775, which would fail against 0.6, yet the quad is expected to draw.
        DrawScreenQuad(0, 0, 8, 8, 0xFFFFFFFF, c.z);
        ReadBack();
        // The quad is white and the clear is black, so red alone tells whether the quad was drawn.
        EXPECT_EQ(At(4, 4).r, c.drawn ? 255 : 0) << "clear " << c.clearZ << " z " << c.z << " func " << c.func;
    }
}

TEST_F(DeviceTest, DepthWritesFollowZWriteEnable) {
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.f, 0), D3D_OK);
    ASSERT_EQ(device_->SetRenderState(D3DRS_ZWRITEENABLE, FALSE), D3D_OK);
    DrawScreenQuad(0, 0, 8, 8, 0xFF0000FF, 0.2f);  // leaves the depth at 1
    ASSERT_EQ(device_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE), D3D_OK);
    DrawScreenQuad(0, 0, 4, 8, 0xFF00FF00, 0.5f);  // passes, writes 0.5
    DrawScreenQuad(0, 0, 8, 8, 0xFFFF0000, 0.6f);  // only where depth is still 1
    ReadBack();
    // At x=2, the red quad at 0.6 fails against the 0.5 the green quad wrote, under the default
    // LESSEQUAL test.
    EXPECT_EQ(At(2, 4), (Rgba{0, 255, 0, 255}));
    // At x=6, depth is still 1 from the clear, because the blue quad did not write depth, so the
    // red quad passes.
    EXPECT_EQ(At(6, 4), (Rgba{255, 0, 0, 255}));
    // With the depth test off, the blue quad at 0.9 is written over the green one at 0.5.
    ASSERT_EQ(device_->SetRenderState(D3DRS_ZENABLE, FALSE), D3D_OK);
    DrawScreenQuad(0, 0, 8, 8, 0xFF0000FF, 0.9f);
    ReadBack();
    EXPECT_EQ(At(2, 4), (Rgba{0, 0, 255, 255}));
}

// The profiling counts: samples that passed the depth test, and triangles
// before clipping (one wholly off the screen counts, though it writes
// nothing). Each count starts from nothing.
TEST_F(DeviceTest, PixelCountCountsWrittenSamplesTrianglesAndDraws) {
    // Depth is cleared to 1 so that the first quad passes and the second, at 0.6, fails behind it.
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.f, 0), D3D_OK);
    orv::d3d9::BeginPixelCount(device_);
    DrawScreenQuad(0, 0, 10, 8, 0xFF00FF00, 0.5f);         // 80 pixels
    DrawScreenQuad(0, 0, 10, 8, 0xFFFF0000, 0.6f);         // behind the first
    DrawScreenQuad(100, 100, 110, 108, 0xFFFF0000, 0.5f);  // off the screen
    const orv::d3d9::PixelCount drawn = orv::d3d9::EndPixelCount(device_);
    // The first quad covers 10 by 8 = 80 pixels. The second adds none, because 0.6 fails against
    // 0.5.
    EXPECT_EQ(drawn.written, 80u);
    // Three quads of two triangles each gives 6, counting the one that is off the screen.
    EXPECT_EQ(drawn.triangles, 6u);
    EXPECT_EQ(drawn.draws, 3u);
    // Begin starts every count from zero, so a Begin straight after an End counts nothing.
    orv::d3d9::BeginPixelCount(device_);
    const orv::d3d9::PixelCount none = orv::d3d9::EndPixelCount(device_);
    EXPECT_EQ(none.written, 0u);
    EXPECT_EQ(none.triangles, 0u);
    EXPECT_EQ(none.draws, 0u) << "draws before the count are not counted";
}

// The engine's path: one dynamic vertex and index buffer refilled with
// D3DLOCK_DISCARD between draws, drawn through a declaration.
TEST_F(DeviceTest, DiscardingADynamicBufferKeepsEarlierDrawsIntact) {
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    IDirect3DVertexDeclaration9* decl = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(4 * sizeof(SpriteVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kSpriteFvf,
                                          D3DPOOL_DEFAULT, &vb, nullptr),
              D3D_OK);
    // Six 16-bit indices take 12 bytes.
    ASSERT_EQ(device_->CreateIndexBuffer(6 * 2, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                         D3DPOOL_DEFAULT, &ib, nullptr),
              D3D_OK);
    // The offsets follow SpriteVertex: three floats take bytes 0 to 11, the colour takes 12 to 15,
    // and the texture coordinates start at 16.
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {0, 16, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END()};
    ASSERT_EQ(device_->CreateVertexDeclaration(elements, &decl), D3D_OK);
    ASSERT_EQ(device_->SetVertexDeclaration(decl), D3D_OK);
    ASSERT_EQ(device_->SetStreamSource(0, vb, 0, sizeof(SpriteVertex)), D3D_OK);
    ASSERT_EQ(device_->SetIndices(ib), D3D_OK);
    // Cleared once for both draws, so the red left half must survive the second pass's discard.
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.f, 0), D3D_OK);

    // Left half red, then right half green, each from the same bytes.
    const struct {
        float x0, x1;
        D3DCOLOR color;
    } quads[] = {{-1, 0, 0xFFFF0000}, {0, 1, 0xFF00FF00}};
    for (const auto& q : quads) {
        void* data = nullptr;
        // A lock size of 0 locks the whole buffer. The discard hands out new bytes while the
        // earlier draw still shows what was written before.
        ASSERT_EQ(vb->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
        auto* v = static_cast<SpriteVertex*>(data);
        v[0] = {q.x0, 1, 0.5f, q.color, 0, 0};
        v[1] = {q.x1, 1, 0.5f, q.color, 1, 0};
        v[2] = {q.x0, -1, 0.5f, q.color, 0, 1};
        v[3] = {q.x1, -1, 0.5f, q.color, 1, 1};
        ASSERT_EQ(vb->Unlock(), D3D_OK);
        // The index buffer is discarded and refilled on each pass too, even though the indices do
        // not change.
        ASSERT_EQ(ib->Lock(0, 12, &data, D3DLOCK_DISCARD), D3D_OK);
        const WORD indices[6] = {0, 1, 2, 1, 3, 2};
        std::memcpy(data, indices, sizeof indices);
        ASSERT_EQ(ib->Unlock(), D3D_OK);
        // The indices 0,1,2 and 1,3,2 make two triangles covering the quad.
        ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    }
    ReadBack();
    // x=4 and x=kWidth-4 fall inside the left and right halves; y=20 is near mid-height.
    EXPECT_EQ(At(4, 20), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(At(kWidth - 4, 20), (Rgba{0, 255, 0, 255}));

    // Reading a buffer back gives what was written last.
    void* data = nullptr;
    // Even a write-only dynamic buffer reads back its latest bytes; vertex 3 comes from the green
    // pass.
    ASSERT_EQ(vb->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<SpriteVertex*>(data)[3].color, 0xFF00FF00u);
    ASSERT_EQ(vb->Unlock(), D3D_OK);

    // The stream, indices and declaration are unbound before each object is released, leaving
    // nothing bound to freed objects.
    ASSERT_EQ(device_->SetStreamSource(0, nullptr, 0, 0), D3D_OK);
    ASSERT_EQ(device_->SetIndices(nullptr), D3D_OK);
    ASSERT_EQ(device_->SetVertexDeclaration(nullptr), D3D_OK);
    decl->Release();
    ib->Release();
    vb->Release();
}

// A discard that writes only the front of a buffer, then a plain lock that
// writes further on, then a discard of the front alone: every draw sees the
// bytes last written at the place it reads, however far the discard wrote;
// for a static buffer too, whose copy goes after an upload of all of it.
TEST_F(DeviceTest, PartlyWrittenDiscardsKeepTheRestOfTheBuffer) {
    // The loop runs the same steps for a dynamic write-only buffer and then a static one (usage
    // 0), both in the default pool.
    for (const DWORD usage : {DWORD(D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY), DWORD(0)}) {
        SCOPED_TRACE(usage);
        IDirect3DVertexBuffer9* vb = nullptr;
        ASSERT_EQ(
            device_->CreateVertexBuffer(8 * sizeof(SpriteVertex), usage, kSpriteFvf, D3DPOOL_DEFAULT, &vb, nullptr),
            D3D_OK);
        ASSERT_EQ(device_->SetFVF(kSpriteFvf), D3D_OK);
        ASSERT_EQ(device_->SetStreamSource(0, vb, 0, sizeof(SpriteVertex)), D3D_OK);
        // Locks four vertices starting at vertex first and writes one quad spanning x0..x1 across
        // the full height.
        auto write = [&](UINT first, DWORD flags, float x0, float x1, D3DCOLOR color) {
            void* data = nullptr;
            ASSERT_EQ(vb->Lock(first * sizeof(SpriteVertex), 4 * sizeof(SpriteVertex), &data, flags), D3D_OK);
            auto* v = static_cast<SpriteVertex*>(data);
            v[0] = {x0, 1, 0.5f, color, 0, 0};
            v[1] = {x1, 1, 0.5f, color, 1, 0};
            v[2] = {x0, -1, 0.5f, color, 0, 1};
            v[3] = {x1, -1, 0.5f, color, 1, 1};
            ASSERT_EQ(vb->Unlock(), D3D_OK);
        };
        // Draws one strip from vertex 0 (the left quad) and one from vertex 4 (the right quad),
        // then reads the screen back.
        auto drawBoth = [&] {
            ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.f, 0), D3D_OK);
            ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
            ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2), D3D_OK);
            ReadBack();
        };

        write(0, D3DLOCK_DISCARD, -1, 0, 0xFFFF0000);
        write(4, 0, 0, 1, 0xFF00FF00);
        drawBoth();
        EXPECT_EQ(At(4, 20), (Rgba{255, 0, 0, 255}));
        EXPECT_EQ(At(kWidth - 4, 20), (Rgba{0, 255, 0, 255}));

        // This discard writes only the front. The right half, written by the plain lock at vertex
        // 4, must still draw green.
        write(0, D3DLOCK_DISCARD, -1, 0, 0xFF0000FF);
        drawBoth();
        EXPECT_EQ(At(4, 20), (Rgba{0, 0, 255, 255}));
        EXPECT_EQ(At(kWidth - 4, 20), (Rgba{0, 255, 0, 255}));

        // Unbound before release, because the next pass creates a new buffer and binds that
        // instead.
        ASSERT_EQ(device_->SetStreamSource(0, nullptr, 0, 0), D3D_OK);
        vb->Release();
    }
}

TEST_F(DeviceTest, DrawsReadingPastTheirBuffersAreRefused) {
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    // The vertex buffer holds 3 vertices. The index buffer is 6 bytes, which is three 16-bit
    // indices.
    ASSERT_EQ(device_->CreateVertexBuffer(3 * sizeof(SpriteVertex), 0, kSpriteFvf, D3DPOOL_MANAGED, &vb, nullptr),
              D3D_OK);
    ASSERT_EQ(device_->CreateIndexBuffer(6, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
    ASSERT_EQ(device_->SetFVF(kSpriteFvf), D3D_OK);
    // No stream has been set yet, so the draw is refused.
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);  // no stream yet
    ASSERT_EQ(device_->SetStreamSource(0, vb, 0, sizeof(SpriteVertex)), D3D_OK);
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    // Starting at vertex 1, one triangle reads vertices 1 to 3, but only 0 to 2 exist.
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1), D3DERR_INVALIDCALL);
    // Two triangles in a list need 6 vertices, but the buffer has 3.
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3DERR_INVALIDCALL);
    // The stream is set, but no index buffer is bound yet.
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3DERR_INVALIDCALL);  // no indices
    ASSERT_EQ(device_->SetIndices(ib), D3D_OK);
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3D_OK);
    // Starting at index 1, three indices reach index 3, past the three that exist.
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 1, 1), D3DERR_INVALIDCALL);
    // 0 is not one of the D3DPRIMITIVETYPE values, which start at 1.
    EXPECT_EQ(device_->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(0), 0, 1), D3DERR_INVALIDCALL);
    ASSERT_EQ(device_->SetStreamSource(0, nullptr, 0, 0), D3D_OK);
    ASSERT_EQ(device_->SetIndices(nullptr), D3D_OK);
    ib->Release();
    vb->Release();
}

}  // namespace

}  // namespace draw_test
