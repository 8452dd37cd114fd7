// The back buffer's picture: a target copied whole into it is presented and
// read from where it lies, and every use that needs the back buffer's own
// pixels finds that picture in them.
#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>

#include <functional>

#include "device_fixture.h"
#include "platform/d3d9/gl_internal.h"
#include "platform/win32/win32.h"

// This file's own names, apart from those of the other files compiled with it.
namespace present_test {

namespace {

// Opaque A8R8G8B8 values: Open paints the source kBlue with a kRed block, and the cases mark what
// they change afterwards with the other three.
constexpr D3DCOLOR kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00, kYellow = 0xFFFFFF00,
                   kWhite = 0xFFFFFFFF;

// Each case starts on a new device, as the game does: nothing has been drawn
// into the back buffer when the first frame is copied into it.
class BackBufferTest : public DeviceTest {
protected:
    // Kept empty so that no device exists before a case runs: each case calls Open with its own
    // swap effect and window, and the base fixture's SetUp is not called.
    void SetUp() override {}

    // Makes the device, takes a reference to its back buffer and paints the source target with the
    // picture Picture describes, drawing nothing into the back buffer itself. It ends with the
    // back buffer bound again, so a case's later clears and draws land there.
    void Open(D3DSWAPEFFECT swapEffect, HWND window = nullptr) {
        ASSERT_EQ(CreateTestDevice(kWidth, kHeight, &d3d_, &device_, swapEffect, window), D3D_OK);
        ASSERT_EQ(device_->GetRenderTarget(0, &backBuffer_), D3D_OK);
        source_ = MakeTarget(kWidth, kHeight, &sourceSurface_);
        // The same 20 x 10 block that Picture reports as red.
        const D3DRECT block{0, 0, 20, 10};
        ASSERT_EQ(device_->SetRenderTarget(0, sourceSurface_), D3D_OK);
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.f, 0), D3D_OK);
        ASSERT_EQ(device_->Clear(1, &block, D3DCLEAR_TARGET, kRed, 1.f, 0), D3D_OK);
        ASSERT_EQ(device_->SetRenderTarget(0, backBuffer_), D3D_OK);
    }

    // Runs once per case from the test bodies and once more from the framework when the test ends,
    // so each pointer is left null after its release. The fixture's surfaces and textures go
    // before DeviceTest::TearDown runs.
    void TearDown() override {
        for (IUnknown* held : held_) held->Release();
        held_.clear();
        if (backBuffer_) backBuffer_->Release();
        backBuffer_ = nullptr;
        DeviceTest::TearDown();
        // Cleared so that the next Open writes fresh pointers and a second TearDown finds nothing
        // of the last device.
        device_ = nullptr;
        d3d_ = nullptr;
    }

    // Creates a one-level render-target texture in the default pool and hands back its level-0
    // surface; both references go into held_, surface first, so TearDown releases them. On a
    // failed creation it returns null with a failure recorded and leaves *surface as it was.
    IDirect3DTexture9* MakeTarget(UINT width, UINT height, IDirect3DSurface9** surface) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device_->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                         &texture, nullptr),
                  D3D_OK);
        if (!texture) return nullptr;
        EXPECT_EQ(texture->GetSurfaceLevel(0, surface), D3D_OK);
        held_.push_back(*surface);
        held_.push_back(texture);
        return texture;
    }

    // Clears all of target, or only rect when one is given (a count of 1 with it, 0 without), then
    // binds the back buffer again so the caller goes on drawing into it.
    void ClearTarget(IDirect3DSurface9* target, D3DCOLOR color, const D3DRECT* rect = nullptr) {
        ASSERT_EQ(device_->SetRenderTarget(0, target), D3D_OK);
        ASSERT_EQ(device_->Clear(rect ? 1 : 0, rect, D3DCLEAR_TARGET, color, 1.f, 0), D3D_OK);
        ASSERT_EQ(device_->SetRenderTarget(0, backBuffer_), D3D_OK);
    }

    // What Present puts into the window of width x height, read from the
    // window's own buffer before the swap, top row first (alpha left out).
    std::vector<Rgba> WindowPixels(int width = kWidth, int height = kHeight) {
        orv::d3d9::PrepareFirstPresent(device_);
        orv::d3d9::MakeCurrent(device_);
        // The read binding is saved and put back so the device's own framebuffer binding is
        // unchanged for whatever draws next.
        GLint bound = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        std::vector<Rgba> rows(size_t(width) * height);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(bound));
        std::vector<Rgba> picture(rows.size());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // GL rows come bottom first: picture row y is GL row height - 1 - y, so with a
                // height of 4, picture row 0 is GL row 3.
                const Rgba& shown = rows[size_t(height - 1 - y) * width + x];
                picture[size_t(y) * width + x] = {shown.r, shown.g, shown.b, 255};
            }
        return picture;
    }

    // The source's picture: blue with a red block at the top left.
    static Rgba Picture(int x, int y) { return FromArgb(x < 20 && y < 10 ? kRed : kBlue); }

    // One reference from GetRenderTarget, released by TearDown; source_ and sourceSurface_ are
    // released through held_.
    IDirect3DSurface9* backBuffer_ = nullptr;
    IDirect3DTexture9* source_ = nullptr;
    IDirect3DSurface9* sourceSurface_ = nullptr;
    std::vector<IUnknown*> held_;
};

TEST_F(BackBufferTest, ShowsTheTargetLastCopiedIntoItWhateverComesAfter) {
    struct Case {
        const char* what;
        D3DSWAPEFFECT swapEffect;
        std::function<void()> after;  // after the source is copied into the back buffer
        D3DRECT marked;               // where the picture then shows `mark` instead
        D3DCOLOR mark;
    };
    // none marks no pixel, since x >= 0 && x < 0 never holds; whole marks every pixel of the back
    // buffer.
    const D3DRECT none{0, 0, 0, 0}, whole{0, 0, LONG(kWidth), LONG(kHeight)};
    const Case cases[] = {
        {"nothing", D3DSWAPEFFECT_DISCARD, [] {}, none, 0},
        {"a draw into the back buffer",
         D3DSWAPEFFECT_DISCARD,
         [this] {
             // Depth testing is off so the quad lands whatever the depth buffer holds.
             ASSERT_EQ(device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE), D3D_OK);
             DrawScreenQuad(40, 30, 48, 36, kGreen);
         },
         {40, 30, 48, 36},
         kGreen},
        {"a clear of part of the back buffer",
         D3DSWAPEFFECT_DISCARD,
         [this] {
             const D3DRECT part{4, 30, 12, 40};
             ASSERT_EQ(device_->Clear(1, &part, D3DCLEAR_TARGET, kYellow, 1.f, 0), D3D_OK);
         },
         {4, 30, 12, 40},
         kYellow},
        {"the source cleared before the present", D3DSWAPEFFECT_DISCARD,
         [this] { ClearTarget(sourceSurface_, kWhite); }, none, 0},
        {"the source written through a lock", D3DSWAPEFFECT_DISCARD,
         [this] {
             D3DLOCKED_RECT locked{};
             ASSERT_EQ(source_->LockRect(0, &locked, nullptr, 0), D3D_OK);
             // Pitch x kHeight bytes of 0xFF make every texel opaque white; the back buffer must
             // still show the picture copied before the lock.
             std::fill_n(static_cast<uint8_t*>(locked.pBits), size_t(locked.Pitch) * kHeight, 0xFF);
             ASSERT_EQ(source_->UnlockRect(0), D3D_OK);
         },
         none, 0},
        {"the source copied over", D3DSWAPEFFECT_DISCARD,
         [this] {
             IDirect3DSurface9* white = nullptr;
             // A second target, filled white, is copied over the whole source after the source has
             // gone into the back buffer.
             MakeTarget(kWidth, kHeight, &white);
             ClearTarget(white, kWhite);
             ASSERT_EQ(device_->StretchRect(white, nullptr, sourceSurface_, nullptr, D3DTEXF_NONE), D3D_OK);
         },
         none, 0},
        {"a copy out of the back buffer, back in after the source is cleared", D3DSWAPEFFECT_DISCARD,
         [this] {
             IDirect3DSurface9* kept = nullptr;
             MakeTarget(kWidth, kHeight, &kept);
             // The back buffer goes out to kept, the source is cleared white, and kept comes back:
             // the back buffer must end with the picture kept held, not the source's new white.
             ASSERT_EQ(device_->StretchRect(backBuffer_, nullptr, kept, nullptr, D3DTEXF_NONE), D3D_OK);
             ClearTarget(sourceSurface_, kWhite);
             ASSERT_EQ(device_->StretchRect(kept, nullptr, backBuffer_, nullptr, D3DTEXF_NONE), D3D_OK);
         },
         none, 0},
        {"a smaller target stretched over it", D3DSWAPEFFECT_DISCARD,
         [this] {
             IDirect3DSurface9* small = nullptr;
             // A quarter-size green target stretched with point filtering covers the whole back
             // buffer, so every pixel is expected green.
             MakeTarget(kWidth / 4, kHeight / 4, &small);
             ClearTarget(small, kGreen);
             ASSERT_EQ(device_->StretchRect(small, nullptr, backBuffer_, nullptr, D3DTEXF_POINT), D3D_OK);
         },
         whole, kGreen},
        {"a present, then the source cleared (kept by a copying swap)", D3DSWAPEFFECT_COPY,
         [this] {
             // With D3DSWAPEFFECT_COPY the back buffer keeps its contents over the present, so
             // clearing the source afterwards must not reach it.
             ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
             ClearTarget(sourceSurface_, kWhite);
         },
         none, 0},
        {"a present, then the next frame drawn and copied",
         D3DSWAPEFFECT_DISCARD,
         [this] {
             // A second frame: after the present the source gets a green part and is copied again,
             // so both back buffer and window show the picture with that part green.
             ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
             const D3DRECT part{50, 2, 60, 8};
             ClearTarget(sourceSurface_, kGreen, &part);
             ASSERT_EQ(device_->StretchRect(sourceSurface_, nullptr, backBuffer_, nullptr, D3DTEXF_NONE), D3D_OK);
         },
         {50, 2, 60, 8},
         kGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new device, source and back buffer; the TearDown at the end of the loop
        // body releases them before the next Open.
        Open(c.swapEffect);
        ASSERT_EQ(device_->StretchRect(sourceSurface_, nullptr, backBuffer_, nullptr, D3DTEXF_NONE), D3D_OK);
        c.after();
        // ReadBack fills what At returns from the back buffer, and WindowPixels then reads the
        // window; both must match the same expected picture.
        ReadBack();
        const std::vector<Rgba> window = WindowPixels();
        for (int y = 0; y < int(kHeight); ++y)
            for (int x = 0; x < int(kWidth); ++x) {
                // Half-open bounds: for marked {40, 30, 48, 36}, pixel (47, 35) is marked and (48,
                // 35) is not.
                const bool marked = x >= c.marked.x1 && x < c.marked.x2 && y >= c.marked.y1 && y < c.marked.y2;
                const Rgba want = marked ? FromArgb(c.mark) : Picture(x, y);
                ASSERT_EQ(At(x, y), want) << "back buffer at " << x << "," << y;
                ASSERT_EQ(window[size_t(y) * kWidth + x], want) << "window at " << x << "," << y;
            }
        TearDown();
    }
}

// The window of another shape gets the picture scaled to fit, black around.
TEST_F(BackBufferTest, AWindowOfAnotherShapeShowsTheCopiedPictureScaledBetweenBlackBorders) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // Messages go to the default handler; the window only has to exist to be presented into.
    wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    };
    wc.lpszClassName = L"back buffer test window";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    constexpr int kSide = 128;  // the picture, twice its size, lies in rows 16 to 111
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"d3d9", WS_POPUP, 0, 0, kSide, kSide, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // The back buffer keeps the fixture's size while the window is kSide square, so Present has to
    // scale the picture into it.
    Open(D3DSWAPEFFECT_DISCARD, window);
    ASSERT_EQ(device_->StretchRect(sourceSurface_, nullptr, backBuffer_, nullptr, D3DTEXF_NONE), D3D_OK);
    const std::vector<Rgba> shown = WindowPixels(kSide, kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const Rgba got = shown[size_t(y) * kSide + x];
            // Rows above 16 and from 112 down are the black borders.
            if (y < 16 || y >= 112) {
                ASSERT_EQ(got, (Rgba{0, 0, 0, 255})) << x << "," << y;
                continue;
            }
            // Where the filter mixes neighbours of two colours, either may show.
            const int sx = x / 2, sy = (y - 16) / 2;
            // plain holds only when all nine source pixels around (sx, sy) share one colour;
            // Picture answers for coordinates outside the picture too, so the edges need no
            // special case.
            bool plain = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) plain = plain && Picture(sx + dx, sy + dy) == Picture(sx, sy);
            if (plain) {
                ASSERT_EQ(got, Picture(sx, sy)) << x << "," << y;
            }
        }
    // The device is released before its window is destroyed.
    TearDown();
    DestroyWindow(window);
}

}  // namespace

}  // namespace present_test
