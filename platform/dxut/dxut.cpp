// Device creation for the engine, and the switches that end a run after a
// number of frames and keep its last picture.
#include "platform/dxut/dxut.h"

#include <stb_image_write.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/host/regular_file.h"
#include "platform/host/game_folders.h"
#include "platform/win32/win32.h"

namespace {

// This one global record holds the windows from DXUTSetWindow and the Direct3D object and device,
// each held by one reference. It also holds the present count that -quitafterframe is compared
// with, and the screenshot state.
struct Framework {
    HWND focus = nullptr;
    HWND fullScreenWindow = nullptr;
    HWND windowedWindow = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    int framesPresented = 0;
    // The last presented frame, RGB, kept while -screenshot waits to be written.
    std::vector<uint8_t> shot;
    int shotWidth = 0;
    int shotHeight = 0;
    // shotPending marks a captured frame not yet written. shotWritten marks a write attempted
    // since the device was created, which ReleaseDevice uses to decide whether to report a missing
    // screenshot.
    bool shotPending = false;
    bool shotWritten = false;
};

Framework g_framework;

// Reads the window back as RGBA and checks that it holds width × height × 4 bytes. It then keeps
// the first three bytes of each pixel, so a 2×1 frame of 8 bytes becomes 6.
bool CaptureFrame(IDirect3DDevice9* device) {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    if (!orv::d3d9::ReadWindow(device, rgba, width, height) || width <= 0 || height <= 0 ||
        rgba.size() < size_t(width) * size_t(height) * 4) {
        WriteStandardErrorLine("DXUT: the presented frame could not be read back for the screenshot");
        return false;
    }
    // What the screen shows has no transparency: keep the colour only.
    auto& shot = g_framework.shot;
    shot.resize(size_t(width) * size_t(height) * 3);
    for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i) {
        shot[i * 3 + 0] = rgba[i * 4 + 0];
        shot[i * 3 + 1] = rgba[i * 4 + 1];
        shot[i * 3 + 2] = rgba[i * 4 + 2];
    }
    g_framework.shotWidth = width;
    g_framework.shotHeight = height;
    g_framework.shotPending = true;
    return true;
}

// Writes the PNG to the file: 0, or the errno of the failure. The file is
// opened as every file the game writes is: a pipe, device or folder in its
// place is refused at once rather than waited on.
int WritePng(const std::wstring& file) {
    // errno is cleared so that a failed open that sets no error reports EIO rather than an older
    // value.
    errno = 0;
    FILE* out = _wfopen(file.c_str(), L"wb");
    if (!out) return errno ? errno : EIO;
    // Sink carries the file and the first write error into the lambda that the encoder calls for
    // each chunk. Once an error is recorded, later chunks are skipped.
    struct Sink {
        FILE* file;
        int error;
    } sink{out, 0};
    const int encoded = stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* to = static_cast<Sink*>(context);
            if (!to->error && std::fwrite(data, 1, size_t(size), to->file) != size_t(size))
                to->error = errno ? errno : EIO;
        },
        &sink, g_framework.shotWidth, g_framework.shotHeight, 3, g_framework.shot.data(), g_framework.shotWidth * 3);
    if (!sink.error && std::fflush(out) != 0) sink.error = errno ? errno : EIO;
    if (std::fclose(out) != 0 && !sink.error) sink.error = errno ? errno : EIO;
    // A zero from the encoder is reported only when no file error was recorded first.
    if (!sink.error && !encoded) sink.error = ENOMEM;  // the encoder's own buffers
    return sink.error;
}

void WriteScreenshot() {
    const std::wstring& file = DXUTGetCommandLineSwitches().screenshot;
    if (file.empty() || !g_framework.shotPending) return;
    // The pending and written flags are set before the attempt, so a failed write is neither
    // retried nor later reported as never taken.
    g_framework.shotPending = false;
    g_framework.shotWritten = true;
    // A run that keeps no files of the player's still keeps the screenshot.
    std::string why;
    const std::string where = orv::KeptPlayerPath(WideToUtf8(file), why);
    // An empty path means the location was refused, with the reason in why.
    if (where.empty()) {
        g_framework.shot.clear();
        WriteStandardErrorLine("DXUT: the screenshot could not be written to " + PrintableText(WideToUtf8(file)) +
                               ": " + why);
        return;
    }
    const std::string path = PrintableText(where);
    const int error = WritePng(Utf8ToWide(where));
    // The frame buffer is freed whether or not the write succeeded.
    g_framework.shot.clear();
    if (error) {
        WriteStandardErrorLine("DXUT: the screenshot could not be written to " + path + ": " + FileErrorText(error));
        return;
    }
    std::printf("screenshot saved to %s\n", path.c_str());
    std::fflush(stdout);
}

// Runs on each present through the hook. Without -quitafterframe every frame is captured over the
// last, and the final one is written at shutdown. With -quitafterframe:3, frames 1 and 2 are
// skipped, and frame 3 is captured and written before the quit is posted.
void OnPresent() {
    const DXUTCommandLineSwitches& switches = DXUTGetCommandLineSwitches();
    const int frame = ++g_framework.framesPresented;
    const bool last = switches.quitAfterFrame > 0 && frame == switches.quitAfterFrame;
    if (!switches.screenshot.empty() && (switches.quitAfterFrame == 0 || last)) {
        // A frame that cannot be read back is not written, and no quit is withheld for it.
        if (CaptureFrame(g_framework.device) && last) WriteScreenshot();
    }
    if (last) PostQuitMessage(0);
}

// failed suppresses only the report of a screenshot that was never taken. A pending one is still
// written.
void ReleaseDevice(bool failed) {
    if (!g_framework.device) return;
    const std::wstring& file = DXUTGetCommandLineSwitches().screenshot;
    if (g_framework.shotPending)
        WriteScreenshot();
    else if (!file.empty() && !g_framework.shotWritten && !failed)
        WriteStandardErrorLine("DXUT: no screenshot was written to " + PrintableText(WideToUtf8(file)) +
                               ": the frame to save was never presented");
    orv::d3d9::SetPresentHook(g_framework.device, {});
    g_framework.device->Release();
    g_framework.device = nullptr;
    // The count is reset so that a later device counts again from frame 1.
    g_framework.framesPresented = 0;
}

}  // namespace

HRESULT WINAPI DXUTSetWindow(HWND hWndFocus, HWND hWndDeviceFullScreen, HWND hWndDeviceWindowed, bool) {
    if (!hWndFocus || !IsWindow(hWndFocus)) return E_INVALIDARG;
    g_framework.focus = hWndFocus;
    // A null device window stands for the focus window.
    g_framework.fullScreenWindow = hWndDeviceFullScreen ? hWndDeviceFullScreen : hWndFocus;
    g_framework.windowedWindow = hWndDeviceWindowed ? hWndDeviceWindowed : hWndFocus;
    return S_OK;
}

HRESULT WINAPI DXUTCreateDeviceFromSettings(DXUTDeviceSettings* settings, bool, bool) {
    if (!settings) return E_INVALIDARG;
    // Any earlier device is released first, which also writes its pending screenshot.
    ReleaseDevice(false);
    // The Direct3D object is made once and kept across devices until DXUTShutdown.
    if (!g_framework.d3d) g_framework.d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!g_framework.d3d) {
        WriteStopLine("DXUT: Direct3D could not be created");
        return E_FAIL;
    }
    D3DPRESENT_PARAMETERS pp = settings->pp;
    // A window named in pp wins. Otherwise pp.Windowed picks between the two windows given to
    // DXUTSetWindow.
    if (!pp.hDeviceWindow) pp.hDeviceWindow = pp.Windowed ? g_framework.windowedWindow : g_framework.fullScreenWindow;
    HWND focus = g_framework.focus ? g_framework.focus : pp.hDeviceWindow;
    IDirect3DDevice9* device = nullptr;
    const HRESULT hr = g_framework.d3d->CreateDevice(settings->AdapterOrdinal, settings->DeviceType, focus,
                                                     settings->BehaviorFlags, &pp, &device);
    if (FAILED(hr) || !device) {
        // 64 bytes hold the fixed text plus eight hex digits.
        char line[64];
        std::snprintf(line, sizeof line, "DXUT: the device could not be created (hr=0x%08X)",
                      static_cast<unsigned>(hr));
        WriteStopLine(line);
        // A call that reports success but gives no device is returned as E_FAIL.
        return FAILED(hr) ? hr : E_FAIL;
    }
    g_framework.device = device;
    g_framework.framesPresented = 0;
    g_framework.shotWritten = false;
    const DXUTCommandLineSwitches& switches = DXUTGetCommandLineSwitches();
    // The hook is installed only when a switch needs frames counted or captured.
    if (switches.quitAfterFrame > 0 || !switches.screenshot.empty()) orv::d3d9::SetPresentHook(device, OnPresent);
    return S_OK;
}

IDirect3DDevice9* WINAPI DXUTGetD3D9Device() { return g_framework.device; }

void WINAPI DXUTShutdown(int exitCode) {
    // A non-zero exit code counts as a failed run.
    ReleaseDevice(exitCode != 0);
    if (g_framework.d3d) {
        g_framework.d3d->Release();
        g_framework.d3d = nullptr;
    }
    g_framework.focus = g_framework.fullScreenWindow = g_framework.windowedWindow = nullptr;
}
