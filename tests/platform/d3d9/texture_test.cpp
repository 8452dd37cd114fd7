// Textures and render targets: what is locked, sampled and rendered keeps
// Direct3D's layout (top row first, B, G, R, A bytes), and surfaces live as
// long as anything holds them.
#include <cstring>

#include "device_fixture.h"
#include "platform/d3d9/memory_use.h"

namespace {

// Writes `texels` (A8R8G8B8 values, rows top first) into a level.
void Fill(IDirect3DTexture9* texture, UINT level, const std::vector<D3DCOLOR>& texels, UINT width) {
    // Texel i goes to row i / width and column i % width, stepping rows by the locked Pitch rather
    // than width * 4 so padded rows land right; each value's four bytes are copied as they lie in
    // memory. With width 2, texel 3 goes to row 1, column 1.
    D3DLOCKED_RECT locked{};
    // A failing ASSERT here returns from Fill only; the calling test goes on.
    ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
    for (size_t i = 0; i < texels.size(); ++i) {
        auto* row = static_cast<uint8_t*>(locked.pBits) + (i / width) * locked.Pitch;
        std::memcpy(row + (i % width) * 4, &texels[i], 4);
    }
    ASSERT_EQ(texture->UnlockRect(level), D3D_OK);
}

TEST_F(DeviceTest, TexelsKeepTheirByteOrderAndPlace) {
    IDirect3DTexture9* texture = nullptr;
    // A full mip chain of which only level 0 is filled: with the default
    // samplers (no mip filter) level 0 is what is drawn.
    ASSERT_EQ(device_->CreateTexture(2, 2, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    // A level count of 0 asks for the whole chain: 2 x 2 and 1 x 1, two levels.
    EXPECT_EQ(texture->GetLevelCount(), 2u);
    const std::vector<D3DCOLOR> texels = {0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC};
    Fill(texture, 0, texels, 2);
    // The bytes in memory are B, G, R, A.
    D3DLOCKED_RECT locked{};
    // 0xFF112233 lies as 0x33 (blue), 0x22, 0x11 (red), 0xFF (alpha), so bytes 0 and 2 show the
    // order is not R, G, B, A.
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* bytes = static_cast<const uint8_t*>(locked.pBits);
    EXPECT_EQ(bytes[0], 0x33);
    EXPECT_EQ(bytes[2], 0x11);
    EXPECT_EQ(bytes[3], 0xFF);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);

    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0), D3D_OK);
    ASSERT_EQ(device_->SetTexture(0, texture), D3D_OK);
    DrawScreenQuad(-0.5f, -0.5f, 1.5f, 1.5f, 0xFFFFFFFF);  // one pixel per texel
    ASSERT_EQ(device_->SetTexture(0, nullptr), D3D_OK);
    ReadBack();
    // Texel i is expected at pixel (i % 2, i / 2): a turned-over row order would put 0xFF778899 at
    // (0, 0).
    for (int i = 0; i < 4; ++i) EXPECT_EQ(At(i % 2, i / 2), FromArgb(texels[i])) << i;
    texture->Release();
}

// The two byte formats are stored as their bytes come: what is sampled is
// still the texel's colour, with the alpha of A8R8G8B8 and an X8R8G8B8's
// unused byte read as opaque, blended here over black.
TEST_F(DeviceTest, SampledAlphaFollowsTheFormat) {
    // drawn is the expected result over the black clear with source-alpha blending. For 0x80FF4000
    // alpha 0x80 is about one half, so red 0xFF gives about 0x80 and green 0x40 about 0x20; the
    // X8R8G8B8 texel's zero top byte reads as opaque, so its colour shows whole.
    struct Case {
        D3DFORMAT format;
        D3DCOLOR texel;
        Rgba drawn;
    } const cases[] = {
        {D3DFMT_A8R8G8B8, 0x80FF4000, {0x80, 0x20, 0x00, 0xFF}},
        {D3DFMT_X8R8G8B8, 0x00FF4000, {0xFF, 0x40, 0x00, 0xFF}},
    };
    for (const Case& c : cases) {
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device_->CreateTexture(2, 2, 0, 0, c.format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        Fill(texture, 0, std::vector<D3DCOLOR>(4, c.texel), 2);
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0), D3D_OK);
        // Blending by the texel's alpha is what makes the sampled alpha visible in the colour.
        ASSERT_EQ(device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), D3D_OK);
        ASSERT_EQ(device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), D3D_OK);
        ASSERT_EQ(device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), D3D_OK);
        ASSERT_EQ(device_->SetTexture(0, texture), D3D_OK);
        DrawScreenQuad(-0.5f, -0.5f, 1.5f, 1.5f, 0xFFFFFFFF);
        ASSERT_EQ(device_->SetTexture(0, nullptr), D3D_OK);
        // Blending is turned off again so the next case and later tests draw unblended.
        ASSERT_EQ(device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE), D3D_OK);
        ReadBack();
        // The target's alpha after blending is not what the case checks, so it is replaced with
        // 0xFF before the comparison.
        const Rgba seen = At(1, 1);
        EXPECT_TRUE(Near(Rgba{seen.r, seen.g, seen.b, 0xFF}, c.drawn))
            << c.format << ": " << int(seen.r) << " " << int(seen.g) << " " << int(seen.b);
        texture->Release();
    }
}

TEST_F(DeviceTest, PartialLocksKeepTheRestOfTheLevel) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    // All 16 texels blue before the partial lock.
    Fill(texture, 0, std::vector<D3DCOLOR>(16, 0xFF0000FF), 4);
    const RECT rect{1, 2, 3, 3};
    D3DLOCKED_RECT locked{};
    // Rect {1, 2, 3, 3} covers row 2, columns 1 and 2: two texels. pBits points at the rect's
    // first texel, so the two red values written from there land at (1, 2) and (2, 2).
    ASSERT_EQ(texture->LockRect(0, &locked, &rect, 0), D3D_OK);
    const D3DCOLOR red[2] = {0xFFFF0000, 0xFFFF0000};
    std::memcpy(locked.pBits, red, sizeof red);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            D3DCOLOR c;
            // Rows stepped by Pitch, as locked rows may be wider than 4 texels of 4 bytes.
            std::memcpy(&c, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
            EXPECT_EQ(c, (y == 2 && x >= 1 && x < 3) ? 0xFFFF0000u : 0xFF0000FFu) << x << "," << y;
        }
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    const RECT outside{3, 3, 5, 4};
    // The right edge 5 lies beyond the 4-texel width, so the lock is refused.
    EXPECT_EQ(texture->LockRect(0, &locked, &outside, 0), D3DERR_INVALIDCALL);
    texture->Release();
}

// A picture drawn into a texture target and copied to the back buffer comes
// out where it was drawn: not mirrored, not moved by a pixel.
TEST_F(DeviceTest, RenderTargetCopiesToTheBackBufferUnchanged) {
    // A 32 x 32 target with a depth surface of the same size; the viewport follows whichever
    // target is bound, as the two viewport checks show.
    constexpr UINT kSize = 32;
    IDirect3DTexture9* target = nullptr;
    IDirect3DSurface9* targetSurface = nullptr;
    IDirect3DSurface9* depth = nullptr;
    IDirect3DSurface9* backBuffer = nullptr;
    IDirect3DSurface9* autoDepth = nullptr;
    ASSERT_EQ(device_->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                     &target, nullptr),
              D3D_OK);
    ASSERT_EQ(target->GetSurfaceLevel(0, &targetSurface), D3D_OK);
    ASSERT_EQ(
        device_->CreateDepthStencilSurface(kSize, kSize, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, TRUE, &depth, nullptr),
        D3D_OK);
    ASSERT_EQ(device_->GetRenderTarget(0, &backBuffer), D3D_OK);
    ASSERT_EQ(device_->GetDepthStencilSurface(&autoDepth), D3D_OK);

    ASSERT_EQ(device_->SetRenderTarget(0, targetSurface), D3D_OK);
    ASSERT_EQ(device_->SetDepthStencilSurface(depth), D3D_OK);
    D3DVIEWPORT9 vp{};
    ASSERT_EQ(device_->GetViewport(&vp), D3D_OK);
    EXPECT_EQ(vp.Width, kSize);
    EXPECT_EQ(vp.Height, kSize);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.f, 0), D3D_OK);
    // The target being 32 pixels tall, the green pixel sits in its last row: a vertical flip would
    // move it to row 0.
    DrawScreenQuad(0, 0, 3, 2, 0xFFFF0000);      // top-left block
    DrawScreenQuad(30, 31, 31, 32, 0xFF00FF00);  // one pixel near the bottom-right
    // Row 0 of a locked target is its top row.
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(target->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    D3DCOLOR topLeft;
    std::memcpy(&topLeft, locked.pBits, 4);
    EXPECT_EQ(topLeft, 0xFFFF0000u);
    ASSERT_EQ(target->UnlockRect(0), D3D_OK);

    ASSERT_EQ(device_->SetRenderTarget(0, backBuffer), D3D_OK);
    ASSERT_EQ(device_->SetDepthStencilSurface(autoDepth), D3D_OK);
    ASSERT_EQ(device_->GetViewport(&vp), D3D_OK);
    EXPECT_EQ(vp.Width, kWidth);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.f, 0), D3D_OK);
    // Linear filtering still yields exact texels because the quad's half-pixel offset puts each
    // pixel's sample on a texel centre; an image moved by a pixel or mirrored would show blended
    // or misplaced colours.
    ASSERT_EQ(device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR), D3D_OK);
    ASSERT_EQ(device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR), D3D_OK);
    ASSERT_EQ(device_->SetTexture(0, target), D3D_OK);
    // The quad spans back-buffer pixels 0 to 31 each way, one per texel of the target.
    DrawScreenQuad(-0.5f, -0.5f, kSize - 0.5f, kSize - 0.5f, 0xFFFFFFFF);
    ASSERT_EQ(device_->SetTexture(0, nullptr), D3D_OK);
    ReadBack();
    for (int y = 0; y < int(kSize); ++y)
        for (int x = 0; x < int(kSize); ++x) {
            const bool red = x < 3 && y < 2, green = x == 30 && y == 31;
            const Rgba want = red ? Rgba{255, 0, 0, 255} : green ? Rgba{0, 255, 0, 255} : Rgba{0, 0, 0, 255};
            ASSERT_EQ(At(x, y), want) << x << "," << y;
        }
    // Pixel 32 of row 0 is past the quad and keeps the blue clear.
    EXPECT_EQ(At(kSize, 0), (Rgba{0, 0, 255, 255}));

    // Released in reverse of how they were taken; autoDepth and backBuffer are references from the
    // Get calls.
    autoDepth->Release();
    backBuffer->Release();
    depth->Release();
    targetSurface->Release();
    target->Release();
}

// A copy keeps every texel in its place (no row turned over), stretches by
// the filter, and leaves the device's target and colour write mask alone.
TEST_F(DeviceTest, StretchRectCopiesAWholeTargetAsItStands) {
    struct Case {
        UINT width, height;  // the source's size; the back buffer is kWidth x kHeight
        D3DTEXTUREFILTERTYPE filter;
    };
    // A same-size copy with no filter, then a half-size source stretched twice over with point
    // filtering.
    for (const Case c : {Case{kWidth, kHeight, D3DTEXF_NONE}, Case{kWidth / 2, kHeight / 2, D3DTEXF_POINT}}) {
        SCOPED_TRACE(c.width);
        IDirect3DTexture9* source = nullptr;
        IDirect3DSurface9* sourceSurface = nullptr;
        IDirect3DSurface9* backBuffer = nullptr;
        ASSERT_EQ(device_->CreateTexture(c.width, c.height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                         D3DPOOL_DEFAULT, &source, nullptr),
                  D3D_OK);
        ASSERT_EQ(source->GetSurfaceLevel(0, &sourceSurface), D3D_OK);
        std::vector<D3DCOLOR> texels(size_t(c.width) * c.height);
        for (UINT y = 0; y < c.height; ++y)
            for (UINT x = 0; x < c.width; ++x)
                texels[y * c.width + x] = 0xFF000000u | (x * 3) << 16 | (y * 5) << 8 | 7;
        Fill(source, 0, texels, c.width);
        ASSERT_EQ(device_->GetRenderTarget(0, &backBuffer), D3D_OK);
        // Only red may be drawn while the copy runs: the copy must still write all channels, and
        // the mask must still hold after it.
        ASSERT_EQ(device_->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED), D3D_OK);

        ASSERT_EQ(device_->StretchRect(sourceSurface, nullptr, backBuffer, nullptr, c.filter), D3D_OK);
        ReadBack();
        // 1 for the same-size case, 2 for the half-size one; pixel (x, y) then comes from texel (x
        // / scale, y / scale), so at scale 2 pixel (5, 3) comes from texel (2, 1).
        const UINT scale = kWidth / c.width;
        for (int y = 0; y < int(kHeight); ++y)
            for (int x = 0; x < int(kWidth); ++x)
                ASSERT_EQ(At(x, y), FromArgb(texels[(y / scale) * c.width + x / scale])) << x << "," << y;
        // The device still draws where it drew, as it drew.
        IDirect3DSurface9* current = nullptr;
        ASSERT_EQ(device_->GetRenderTarget(0, &current), D3D_OK);
        EXPECT_EQ(current, backBuffer);
        current->Release();
        // White drawn with only red enabled: red becomes 255, while green and blue keep copied
        // texel (0, 0)'s 0 and 7.
        DrawScreenQuad(0, 0, 1, 1, 0xFFFFFFFF);
        ReadBack();
        EXPECT_EQ(At(0, 0), (Rgba{255, 0, 7, 255})) << "the colour write mask holds after the copy";
        // 0xF enables all four channels again for the next case and later tests.
        ASSERT_EQ(device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF), D3D_OK);
        backBuffer->Release();
        sourceSurface->Release();
        source->Release();
    }
}

// Each case differs from targetSurface copied whole into backBuffer only in what its name says,
// and each must be refused with D3DERR_INVALIDCALL.
TEST_F(DeviceTest, StretchRectRefusesWhatIsNoWholeColourTargetOfTheSameFormat) {
    IDirect3DTexture9 *target = nullptr, *other = nullptr, *plain = nullptr;
    IDirect3DSurface9 *targetSurface = nullptr, *otherSurface = nullptr, *plainSurface = nullptr;
    IDirect3DSurface9 *backBuffer = nullptr, *depth = nullptr;
    ASSERT_EQ(
        device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
        D3D_OK);
    ASSERT_EQ(device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A16B16G16R16F, D3DPOOL_DEFAULT, &other,
                                     nullptr),
              D3D_OK);
    ASSERT_EQ(device_->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &plain, nullptr), D3D_OK);
    ASSERT_EQ(target->GetSurfaceLevel(0, &targetSurface), D3D_OK);
    ASSERT_EQ(other->GetSurfaceLevel(0, &otherSurface), D3D_OK);
    ASSERT_EQ(plain->GetSurfaceLevel(0, &plainSurface), D3D_OK);
    ASSERT_EQ(device_->GetRenderTarget(0, &backBuffer), D3D_OK);
    ASSERT_EQ(device_->GetDepthStencilSurface(&depth), D3D_OK);
    // A 4 x 4 part of an 8 x 8 surface; only whole-surface copies are accepted.
    const RECT part{0, 0, 4, 4};
    const struct {
        const char* what;
        IDirect3DSurface9 *from, *to;
        const RECT *fromRect, *toRect;
    } cases[] = {
        {"no source", nullptr, backBuffer, nullptr, nullptr},
        {"no destination", targetSurface, nullptr, nullptr, nullptr},
        {"onto itself", targetSurface, targetSurface, nullptr, nullptr},
        {"a source rectangle", targetSurface, backBuffer, &part, nullptr},
        {"a destination rectangle", targetSurface, backBuffer, nullptr, &part},
        {"another format", otherSurface, backBuffer, nullptr, nullptr},
        {"a texture that is no target", plainSurface, backBuffer, nullptr, nullptr},
        {"a depth surface", depth, backBuffer, nullptr, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(device_->StretchRect(c.from, c.fromRect, c.to, c.toRect, D3DTEXF_NONE), D3DERR_INVALIDCALL)
            << c.what;
    // Released in reverse of how they were taken, surfaces before their textures.
    for (IUnknown* held : std::initializer_list<IUnknown*>{depth, backBuffer, plainSurface, otherSurface,
                                                           targetSurface, plain, other, target})
        held->Release();
}

TEST_F(DeviceTest, FloatTargetsClearAndReadBack) {
    // bytes is the size of one texel, so a row of 4 texels locks with a Pitch of 4 * bytes: 16 for
    // R32F, 32 for A16B16G16R16F.
    struct Case {
        D3DFORMAT format;
        UINT bytes;
    } cases[] = {{D3DFMT_R32F, 4}, {D3DFMT_A16B16G16R16F, 8}};
    for (const Case& c : cases) {
        IDirect3DTexture9* target = nullptr;
        IDirect3DSurface9* surface = nullptr;
        ASSERT_EQ(device_->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, c.format, D3DPOOL_DEFAULT, &target, nullptr),
                  D3D_OK);
        ASSERT_EQ(target->GetSurfaceLevel(0, &surface), D3D_OK);
        IDirect3DSurface9* old = nullptr;
        ASSERT_EQ(device_->GetRenderTarget(0, &old), D3D_OK);
        ASSERT_EQ(device_->SetRenderTarget(0, surface), D3D_OK);
        // 0xFFFF0000 clears red to 1.0; R32F keeps only that channel.
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.f, 0), D3D_OK);
        // The old target is bound again before the lock, and its reference from GetRenderTarget is
        // released at the end.
        ASSERT_EQ(device_->SetRenderTarget(0, old), D3D_OK);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(target->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        EXPECT_EQ(locked.Pitch, INT(4 * c.bytes));
        if (c.format == D3DFMT_R32F) {
            float red;
            std::memcpy(&red, locked.pBits, 4);
            EXPECT_FLOAT_EQ(red, 1.f);
        } else {
            uint16_t half[4];
            std::memcpy(half, locked.pBits, 8);
            EXPECT_EQ(half[0], 0x3C00);  // red 1.0 first in memory
            EXPECT_EQ(half[1], 0x0000);
        }
        ASSERT_EQ(target->UnlockRect(0), D3D_OK);
        old->Release();
        surface->Release();
        target->Release();
    }
}

TEST_F(DeviceTest, SurfacesAndBindingsKeepTheirTexturesAlive) {
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(
        device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr),
        D3D_OK);
    ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
    IDirect3DSurface9* again = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &again), D3D_OK);
    // Both calls hand back the same surface object for level 0.
    EXPECT_EQ(again, surface);
    again->Release();
    // The surface holds the texture: releasing the texture first is safe.
    EXPECT_EQ(texture->Release(), 1u);
    // GetDesc still answers after the caller's last reference to the texture is gone.
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(surface->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 8u);
    EXPECT_EQ(desc.Usage, D3DUSAGE_RENDERTARGET);

    // Bound as the target, it outlives the caller's last reference.
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    ASSERT_EQ(device_->SetRenderTarget(0, surface), D3D_OK);
    // The caller's count reaches 0, yet the binding keeps the surface alive, and the clear that
    // follows goes into it.
    EXPECT_EQ(surface->Release(), 0u);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.f, 0), D3D_OK);
    IDirect3DSurface9* current = nullptr;
    ASSERT_EQ(device_->GetRenderTarget(0, &current), D3D_OK);  // taken up again
    ASSERT_EQ(current->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 8u);
    current->Release();
    // The back buffer is bound again before its reference is released, so the device ends with the
    // target it began with.
    ASSERT_EQ(device_->SetRenderTarget(0, backBuffer), D3D_OK);
    backBuffer->Release();

    // A texture bound to a stage likewise, and a device with a resource
    // outstanding stays alive for it.
    ASSERT_EQ(device_->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    ASSERT_EQ(device_->SetTexture(1, texture), D3D_OK);
    texture->Release();
    IDirect3DBaseTexture9* bound = nullptr;
    ASSERT_EQ(device_->GetTexture(1, &bound), D3D_OK);
    EXPECT_EQ(bound->GetLevelCount(), 1u);
    device_->AddRef();
    EXPECT_EQ(device_->Release(), 2u);  // the caller and the texture
    bound->Release();
    // Unbinding stage 1 drops the last reference the test left with the device.
    ASSERT_EQ(device_->SetTexture(1, nullptr), D3D_OK);
}

TEST_F(DeviceTest, InvalidResourcesAndTargetsAreRefused) {
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* surface = nullptr;
    // A zero width is refused, and texture stays null.
    EXPECT_EQ(device_->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(device_->CreateTexture(4, 4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3DERR_INVALIDCALL);  // more levels than 4 x 4 has
    // A render target in the managed pool is refused.
    EXPECT_EQ(
        device_->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
        D3DERR_INVALIDCALL);
    // A depth format cannot be a plain texture.
    EXPECT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_D24S8, D3DPOOL_DEFAULT, &texture, nullptr),
              D3DERR_INVALIDCALL);
    // A colour format cannot be a depth surface.
    EXPECT_EQ(
        device_->CreateDepthStencilSurface(4, 4, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &surface, nullptr),
        D3DERR_INVALIDCALL);
    // A zero-length index buffer is refused.
    EXPECT_EQ(device_->CreateIndexBuffer(0, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, nullptr, nullptr),
              D3DERR_INVALIDCALL);

    // A texture without the render-target usage, and a depth surface, are no colour targets.
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
    // This surface of a managed texture is accepted neither as colour target nor as depth surface.
    EXPECT_EQ(device_->SetRenderTarget(0, surface), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetDepthStencilSurface(surface), D3DERR_INVALIDCALL);
    surface->Release();
    texture->Release();
    ASSERT_EQ(device_->GetDepthStencilSurface(&surface), D3D_OK);
    // The depth surface is no colour target, and slot 0 cannot be left empty.
    EXPECT_EQ(device_->SetRenderTarget(0, surface), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
    surface->Release();

    // Without a depth surface there is no depth to clear.
    ASSERT_EQ(device_->SetDepthStencilSurface(nullptr), D3D_OK);
    EXPECT_EQ(device_->GetDepthStencilSurface(&surface), D3DERR_NOTFOUND);
    EXPECT_EQ(surface, nullptr);
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.f, 0), D3DERR_INVALIDCALL);
    // x 60 plus width 8 reaches 68, past the target's width.
    D3DVIEWPORT9 vp{60, 0, 8, 8, 0.f, 1.f};
    EXPECT_EQ(device_->SetViewport(&vp), D3DERR_INVALIDCALL);  // beyond the target
}

// What the device holds is counted by kind while the resources live: a
// texture's whole chain, a target texture and a depth surface as targets;
// system-memory textures hold nothing of the device's.
TEST_F(DeviceTest, HeldMemoryIsCountedWhileResourcesLive) {
    using orv::d3d9::DeviceMemoryInUse;
    // Measured as differences, so whatever the fixture and earlier tests still hold does not
    // matter.
    const auto before = DeviceMemoryInUse();
    IDirect3DTexture9 *chain = nullptr, *target = nullptr, *system = nullptr;
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(device_->CreateTexture(8, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &chain, nullptr), D3D_OK);
    ASSERT_EQ(
        device_->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, D3DPOOL_DEFAULT, &target, nullptr),
        D3D_OK);
    ASSERT_EQ(device_->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &system, nullptr), D3D_OK);
    ASSERT_EQ(device_->CreateDepthStencilSurface(32, 8, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, TRUE, &depth, nullptr),
              D3D_OK);
    const auto held = DeviceMemoryInUse();
    // Four levels, 8 x 4, 4 x 2, 2 x 1 and 1 x 1, at 4 bytes a texel: 43 texels, 172 bytes.
    EXPECT_EQ(held.textures - before.textures, (8 * 4 + 4 * 2 + 2 * 1 + 1 * 1) * 4u);
    // R32F 16 x 16 at 4 bytes and D24S8 32 x 8 at 4 bytes: 1024 + 1024 = 2048; the system-memory
    // texture adds to neither.
    EXPECT_EQ(held.targets - before.targets, 16 * 16 * 4u + 32 * 8 * 4u);
    // The peak cannot be below what is held now.
    EXPECT_GE(orv::d3d9::DeviceMemoryPeak().targets, held.targets);
    chain->Release();
    target->Release();
    system->Release();
    depth->Release();
    // Every count returns to its value before the test once all four are released.
    const auto after = DeviceMemoryInUse();
    EXPECT_EQ(after.textures, before.textures);
    EXPECT_EQ(after.targets, before.targets);
}

}  // namespace
