// The Direct3D object: format answers, device creation on a window, present.
#include "device_fixture.h"
#include "platform/win32/win32.h"

namespace {

// Each row pairs an adapter format, a usage, a resource type and a format with whether the device
// accepts the combination. A rejected combination must return D3DERR_NOTAVAILABLE in particular,
// not just any failure.
TEST(Direct3D, CheckDeviceFormatAnswersWhatTheDeviceCanDo) {
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    struct Case {
        D3DFORMAT adapter;
        DWORD usage;
        D3DRESOURCETYPE type;
        D3DFORMAT format;
        bool ok;
    } cases[] = {
        {D3DFMT_A8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8, true},
        {D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16, true},
        {D3DFMT_A8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D32, false},
        {D3DFMT_A8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_A8R8G8B8, false},
        {D3DFMT_R5G6B5, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8, false},
        {D3DFMT_A8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, true},
        {D3DFMT_A8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_R32F, true},
        {D3DFMT_A8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A16B16G16R16F, true},
        {D3DFMT_A8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_D24S8, false},
        {D3DFMT_A8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_R5G6B5, false},
        {D3DFMT_A8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_R5G6B5, true},
    };
    // The failure message streams the row's adapter format, usage and format, so a failing row can
    // be told apart from the others.
    for (const Case& c : cases)
        EXPECT_EQ(d3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, c.adapter, c.usage, c.type, c.format),
                  c.ok ? D3D_OK : D3DERR_NOTAVAILABLE)
            << c.adapter << " " << c.usage << " " << c.format;

    // The engine's probe: display formats outside, depth formats inside,
    // the first pair that works; then the first render-target format.
    const D3DFORMAT displays[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5};
    // Order matters, because the probe takes the first depth format that passes. D32 comes first
    // but is refused for A8R8G8B8 (row three of the table), so the probe moves on to D24S8.
    const D3DFORMAT depths[] = {D3DFMT_D32, D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D24X4S4, D3DFMT_D16, D3DFMT_D15S1};
    D3DFORMAT display = D3DFMT_UNKNOWN, depth = D3DFMT_UNKNOWN, target = D3DFMT_UNKNOWN;
    // The inner break only leaves the depth loop. The check after it is what stops the display
    // loop once a pair has been found.
    for (D3DFORMAT d : displays) {
        for (D3DFORMAT z : depths)
            if (d3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, d, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                       z) == D3D_OK) {
                // The comma operator sets both formats in one statement, so the break that follows
                // still belongs to the if.
                display = d, depth = z;
                break;
            }
        // Without this, later display formats would keep being tried and could overwrite the pair
        // that was already found.
        if (display != D3DFMT_UNKNOWN) break;
    }
    // The adapter format here is the display chosen above, and the candidate target formats are
    // taken from the same display list. A8R8G8B8 is first and is accepted as a render-target
    // texture, so the search stops there.
    for (D3DFORMAT f : displays)
        if (d3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, display, D3DUSAGE_RENDERTARGET,
                                   D3DRTYPE_TEXTURE, f) == D3D_OK) {
            target = f;
            break;
        }
    // Trace: A8R8G8B8 with D32 fails, then with D24S8 passes, so the display is A8R8G8B8 and the
    // depth is D24S8.
    EXPECT_EQ(display, D3DFMT_A8R8G8B8);
    EXPECT_EQ(depth, D3DFMT_D24S8);
    EXPECT_EQ(target, D3DFMT_A8R8G8B8);
    // Direct3DCreate9 must return null, not an object, when given the version value 31.
    EXPECT_EQ(Direct3DCreate9(31), nullptr);
    d3d->Release();
}

// Every message goes to the default handler; the test only needs a registered class to create a
// window from.
LRESULT CALLBACK TestWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The game's way: a window of the window layer, a back buffer sized from its
// client area, frames presented with a hook that sees each finished frame.
TEST(Direct3D, DeviceOnAWindowPresentsFramesToTheHook) {
    // Only the size, procedure and class name are set; every other class field stays zero.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = TestWindowProc;
    wc.lpszClassName = L"d3d9 test window";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    // A WS_POPUP window has no frame, so its client area is the full 40 by 30. The device takes
    // those numbers because the back-buffer size is left at zero.
    HWND hwnd =
        CreateWindowExW(0, wc.lpszClassName, L"d3d9", WS_POPUP, 0, 0, 40, 30, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    // Zeroed parameters leave the back-buffer width, height and format unset. CreateDevice is
    // expected to fill them in, and the checks after the call read them back from pp.
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    // The immediate interval presents without waiting for the vertical retrace.
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                &device),
              D3D_OK);
    EXPECT_EQ(pp.BackBufferWidth, 40u);
    EXPECT_EQ(pp.BackBufferHeight, 30u);
    // The windowed back buffer has no alpha channel, which is why both captured pixels read alpha
    // 0xFF.
    EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8);

    // Holds the top-left pixel of each presented frame, in R, G, B, A order.
    std::vector<Rgba> seen;
    // The hook runs once per Present. Because the ASSERTs are inside a lambda, a failure there
    // ends only the lambda, but gtest still records it.
    orv::d3d9::SetPresentHook(device, [&] {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        ASSERT_TRUE(orv::d3d9::ReadBackBuffer(device, rgba, w, h));
        ASSERT_EQ(w, 40);
        ASSERT_EQ(h, 30);
        seen.push_back({rgba[0], rgba[1], rgba[2], rgba[3]});
    });
    // The first colour has alpha 0x00; the X8R8G8B8 back buffer drops it.
    const D3DCOLOR frames[] = {0x00336699, 0xFFCC0000};
    for (D3DCOLOR color : frames) {
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, 1.f, 0), D3D_OK);
        ASSERT_EQ(device->EndScene(), D3D_OK);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }
    // Two presents must give exactly two calls, so the hook runs once per frame and no more.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (Rgba{0x33, 0x66, 0x99, 0xFF}));  // no alpha in X8R8G8B8
    EXPECT_EQ(seen[1], (Rgba{0xCC, 0x00, 0x00, 0xFF}));
    // The scene was already ended before the last Present, so another EndScene without a
    // BeginScene is refused.
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
    // The hook captures seen and device by reference, so it is cleared before those locals go
    // away.
    orv::d3d9::SetPresentHook(device, nullptr);
    EXPECT_EQ(device->Release(), 0u);
    d3d->Release();
    DestroyWindow(hwnd);
}

}  // namespace

// Trace for 16:9 in 1024x768: the width limits, so the height is 1024*9/16 = 576 and the top is
// (768-576)/2 = 96. For 2560x1080 the height limits, so the width is 1080*16/9 = 1920 and the left
// is 320. For 1280x720 shown in 640x480, the height is 360 and the top is 60.
TEST(CentredFit, LargestRectangleOfTheShapeCentredInTheArea) {
    struct Case {
        int width, height, areaWidth, areaHeight;
        RECT expected;
    };
    const Case cases[] = {
        {16, 9, 1024, 768, {0, 96, 1024, 672}},     // letterbox
        {16, 9, 2560, 1080, {320, 0, 2240, 1080}},  // pillarbox
        {16, 9, 1366, 768, {0, 0, 1365, 768}},      // 1365.33 rounds down, the odd pixel on the right
        {16, 9, 1280, 720, {0, 0, 1280, 720}},
        {1024, 576, 1024, 768, {0, 96, 1024, 672}},  // a back buffer into its window
        {1280, 720, 640, 480, {0, 60, 640, 420}},    // shown smaller
        {16, 9, 0, 720, {0, 0, 0, 0}},               // a window with no size shows nothing
        {0, 9, 1280, 720, {0, 0, 0, 0}},
    };
    // Each failure message carries the area size, which is enough to identify the case.
    for (const Case& c : cases) {
        const RECT r = orv::d3d9::CentredFit(c.width, c.height, c.areaWidth, c.areaHeight);
        EXPECT_EQ(r.left, c.expected.left) << c.areaWidth << "x" << c.areaHeight;
        EXPECT_EQ(r.top, c.expected.top) << c.areaWidth << "x" << c.areaHeight;
        EXPECT_EQ(r.right, c.expected.right) << c.areaWidth << "x" << c.areaHeight;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.areaWidth << "x" << c.areaHeight;
    }
}
