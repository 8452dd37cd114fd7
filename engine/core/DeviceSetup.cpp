/*
 * Sets up the root scene's window and Direct3D 9 device. The window class is registered first.
 * CreateMainWindow then makes the window and stores its handle and border sizes in the scene's
 * WindowRecord. CreateDevice must come after it, because the device is made on record->window.
 * CreateDevice first stores a fresh Direct3D object in the scene, then calls ProbeFormats, which
 * reads that object back from the scene. Only after that does it build the present parameters and
 * hand them to the framework.
 */
#include "engine/core/DeviceSetup.h"

#include "engine/core/AreaPos.h"
#include "engine/core/Environment.h"
#include "engine/core/MessageTable.h"
#include "engine/core/SceneBase.h"
#include "platform/dxut/dxut.h"

namespace Quorvex {

namespace {

// Preference order: the first supported display and depth pair wins, and the display loop is the
// outer one.
constexpr D3DFORMAT kDisplayFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5,
                                         D3DFMT_R5G6B5};
constexpr D3DFORMAT kDepthFormats[] = {D3DFMT_D32,     D3DFMT_D24S8, D3DFMT_D24X8,
                                       D3DFMT_D24X4S4, D3DFMT_D16,   D3DFMT_D15S1};
constexpr int kIconResource = 101;

}  // namespace

ATOM RegisterMainWindowClass(HINSTANCE instance, WNDPROC windowProc, const wchar_t* className) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    // When the icon cannot be loaded, hIcon is null and the class takes the system's default icon.
    wc.hIcon = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON, 64, 64, LR_DEFAULTCOLOR));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = className;
    return RegisterClassExW(&wc);
}

bool CreateMainWindow(SceneBase* scene, HINSTANCE instance, int showCmd, const wchar_t* className,
                      const wchar_t* title, int width, int height, bool fullScreen) {
    WindowRecord* record = scene ? scene->m_pWindowRecord : nullptr;
    if (!record) return false;
    HWND window = nullptr;
    // The pop-up has no frame, so the border sizes in the record are not written.
    if (fullScreen) {
        window =
            CreateWindowExW(0, className, title, WS_POPUP, 0, 0, width, height, nullptr, nullptr, instance, nullptr);
        if (!window) return false;
    } else {
        // Centred for the requested client size. Example: 1280 x 720 on a 1920 x 1080 screen gives
        // (320, 180). The window is first made at the default size, then resized once its borders
        // are known.
        const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
        const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
        window = CreateWindowExW(0, className, title, WS_OVERLAPPEDWINDOW, x, y, CW_USEDEFAULT, CW_USEDEFAULT,
                                 nullptr, nullptr, instance, nullptr);
        if (!window) return false;
        RECT windowRect{}, clientRect{};
        GetWindowRect(window, &windowRect);
        GetClientRect(window, &clientRect);
        // Measured on the real window. With borders of 16 and 39, a 1280 x 720 client needs a 1296
        // x 759 window.
        record->borderWidth = (windowRect.right - windowRect.left) - (clientRect.right - clientRect.left);
        record->borderHeight = (windowRect.bottom - windowRect.top) - (clientRect.bottom - clientRect.top);
        SetWindowPos(window, nullptr, x, y, width + record->borderWidth, height + record->borderHeight,
                     SWP_NOZORDER | SWP_SHOWWINDOW);
    }
    // Stored only now: the window procedure takes the size reference from the
    // size messages that arrive while the record has no window yet.
    record->window = window;
    ShowWindow(window, showCmd);
    ValidateRect(window, nullptr);
    return true;
}

// Without a scene or Direct3D object it returns -1 and leaves the outputs untouched.
int ProbeFormats(SceneBase* scene, D3DFORMAT* depthFormat, D3DFORMAT* displayFormat, D3DFORMAT* renderTargetFormat) {
    IDirect3D9* direct3D = scene ? scene->m_pDirect3D : nullptr;
    if (!direct3D) return -1;
    bool found = false;
    for (D3DFORMAT display : kDisplayFormats) {
        for (D3DFORMAT depth : kDepthFormats) {
            // The depth format is checked against the candidate display format used as the adapter
            // format.
            if (SUCCEEDED(direct3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, display,
                                                      D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, depth))) {
                *displayFormat = display;
                *depthFormat = depth;
                found = true;
                break;
            }
        }
        if (found) break;
    }
    if (!found) return -1;
    // The display and depth outputs are already written, even when no render-target format is
    // found.
    for (D3DFORMAT format : kDisplayFormats) {
        if (SUCCEEDED(direct3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, *displayFormat,
                                                  D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, format))) {
            *renderTargetFormat = format;
            return 0;
        }
    }
    *renderTargetFormat = D3DFMT_UNKNOWN;
    return -1;
}

int CreateDevice(SceneBase* scene, int width, int height, bool fullScreen) {
    if (!scene || !scene->m_pWindowRecord) return -1;
    if (scene->m_pDirect3D) {
        scene->m_pDirect3D->Release();
        scene->m_pDirect3D = nullptr;
    }
    IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    // Throws instead of returning -1, so the caller gets the message text.
    if (!direct3D) throw MessageTable::GetText(MessageId::Direct3DCreateFailed);
    scene->m_pDirect3D = direct3D;  // created with one reference, now the scene's
    scene->m_owned.insert(direct3D);

    D3DFORMAT depth = D3DFMT_UNKNOWN, display = D3DFMT_UNKNOWN, renderTarget = D3DFMT_UNKNOWN;
    // The probed formats stay local. The framework's adapter format comes from the global
    // render-target default, not from this probe.
    if (ProbeFormats(scene, &depth, &display, &renderTarget) < 0) return -1;

    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = static_cast<UINT>(width);
    parameters.BackBufferHeight = static_cast<UINT>(height);
    parameters.BackBufferFormat = display;
    parameters.BackBufferCount = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.Windowed = fullScreen ? FALSE : TRUE;
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = depth;
    // Immediate presentation: frames are shown without waiting for vertical sync.
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;

    DXUTDeviceSettings settings{};
    settings.AdapterOrdinal = D3DADAPTER_DEFAULT;
    settings.DeviceType = D3DDEVTYPE_HAL;
    settings.AdapterFormat = DEFAULTD3DFMT_RENDERTARGET;
    settings.BehaviorFlags = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    settings.pp = parameters;

    // The environment gets the parameters before the device is made, even if creation then fails.
    // The scene keeps its copy only on success.
    if (g_pEnvironment) g_pEnvironment->SetPresentParameters(parameters);
    const HWND window = scene->m_pWindowRecord->window;
    // One window serves as focus, full-screen and windowed device window.
    if (FAILED(DXUTSetWindow(window, window, window))) return -1;
    if (FAILED(DXUTCreateDeviceFromSettings(&settings))) return -1;
    scene->m_presentParameters = parameters;
    return 0;
}

}  // namespace Quorvex
