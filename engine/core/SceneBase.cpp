/*
 * Runs a tree of scenes that share one window, device and set of engine services. Initialize holds
 * the services a parent passes in and creates whichever are missing, recording each one it creates
 * in m_owned. That set later decides which scene clears the back buffer, updates and renders the
 * managers, shuts the device down and destroys the window. Frame drives Update, input sampling,
 * Render and Present. Children are held by reference in m_children and are snapshotted with their
 * own references into m_childList for each frame. Removals asked for during a frame wait in
 * m_pendingRemovals until the next Update.
 */
#include "engine/core/SceneBase.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/core/AreaPos.h"
#include "engine/core/DeviceSetup.h"
#include "engine/core/Environment.h"
#include "engine/core/FpsManager.h"
#include "engine/core/MessageLogManager.h"
#include "engine/core/MessageTable.h"
#include "engine/core/ParamManager.h"
#include "platform/dxut/dxut.h"

namespace Quorvex {

namespace {

// Null until SetAreaManagerService runs. Every area manager is counted, created and updated
// through it.
const AreaManagerService* g_areaManagerService = nullptr;

constexpr const wchar_t* kInitializeSource = L"SceneBase::Initialize";

// Area managers are counted through the world layer's service; without one no
// area manager can exist.
void HoldAreaManager(IAreaManager*& slot, IAreaManager* value) {
    // The new manager is referenced before the old one is released, so passing the held manager
    // again never drops it to zero. Without a service the slot only changes hands and no count
    // moves.
    if (value && g_areaManagerService) g_areaManagerService->addRef(value);
    IAreaManager* old = slot;
    slot = value;
    if (old && g_areaManagerService) g_areaManagerService->release(old);
}
void DropAreaManager(IAreaManager*& slot) { HoldAreaManager(slot, nullptr); }

// The class name of a scene as the log shows it ("SceneFirst").
std::wstring RuntimeClassName(const SceneBase& scene) {
    const char* mangled = typeid(scene).name();
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, so the unique_ptr frees it with std::free. A
    // nonzero status leaves it null, and the mangled name is shown instead.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    return Utf8ToWide(status == 0 && demangled ? demangled.get() : mangled);
}

}  // namespace

// Must run before a scene creates its area manager. Otherwise CreateAreaManager succeeds and
// creates none.
void SetAreaManagerService(const AreaManagerService* service) { g_areaManagerService = service; }

void SceneBase::TimeFigure::Fold() {
    // Halves toward the newest sample, so an average of 10 ms and a last frame of 20 ms give 15
    // ms. Maximum keeps the largest frame ever seen. It runs at the start of Update or Render,
    // folding in the previous frame's time.
    average = (average + static_cast<float>(last)) / 2.0f;
    maximum = std::max(maximum, last);
    last = 0;
}

SceneBase::SceneBase() = default;

// Destroy may already have run after a failed Initialize. The second call finds every slot empty,
// so the only thing it repeats is its debug print.
SceneBase::~SceneBase() { Destroy(); }

// Null is never owned, so checks on empty slots fail quietly.
bool SceneBase::IsOwned(const void* pointer) const { return pointer && m_owned.count(pointer) != 0; }

// ---------------------------------------------------------------------------
// Initialisation

int SceneBase::Initialize(SceneBase* parent, WindowRecord* windowRecord, IDirect3D9* direct3D,
                          IDirect3DDevice9* device, const D3DPRESENT_PARAMETERS* presentParameters,
                          InputManager* inputManager, ParamManager* paramManager, FontManager* fontManager,
                          FpsManager* fpsManager, ObjectManager* objectManager, IAreaManager* areaManager,
                          ShaderManager* shaderManager, ResourceManager* resourceManager, SoundManager* soundManager,
                          void* param) {
    DebugPrint(L"SceneBase::Initialize() [%s:%d]\r\n", m_name, this);
    // Milliseconds, kept in m_initializeTime for PrintSystemInfo.
    const DWORD start = timeGetTime();

    m_pParent = parent;
    m_pWindowRecord = windowRecord;
    HoldReference(m_pDirect3D, direct3D);
    HoldReference(m_pDevice, device);
    // Without parameters the previous copy is kept, and StartScene passes it on to children.
    if (presentParameters) m_presentParameters = *presentParameters;
    HoldAssetServices(inputManager, fontManager, shaderManager, resourceManager, soundManager);
    HoldReference(m_pParamManager, paramManager);
    HoldReference(m_pFpsManager, fpsManager);
    HoldReference(m_pObjectManager, objectManager);
    HoldAreaManager(m_pAreaManager, areaManager);

    MessageTable::Log(MessageId::SceneBaseInitializeStarted, kInitializeSource);

    // The framework's switches, read (and their faults told) once, by the
    // scene that sets up the window or the device.
    if (!m_pWindowRecord || !m_pDevice) {
        // Only a scene that sets up the window or device parses the switches. The environment may
        // still be missing here, so an empty command line is used then.
        const WinMainParam* startParam = g_pEnvironment ? g_pEnvironment->GetWinMainParam() : nullptr;
        DXUTParseCommandLine(startParam && startParam->commandLine ? startParam->commandLine : L"");
    }
    // Each Create step returns true when the service came from the parent. The chain stops at the
    // first failure, and its order carries dependencies: the window and device read the param
    // manager, the object manager takes the device, and the area manager is built on the object
    // manager.
    const bool created = CreateParamManager() && CreateWindowAndRecord() && CreateDirect3DDevice() &&
                         CreateInputManager() && CreateFpsManager() && CreateSoundManager() &&
                         CreateShaderManager() && CreateResourceManager() && CreateObjectManager() &&
                         CreateAreaManager() && CreateFontManager();
    if (!created) {
        m_failed = true;
        // Teardown runs here. A negative result from OnInitialize only marks the scene as failed.
        Destroy();
        return -1;
    }

    const int result = OnInitialize(param);
    if (result < 0) m_failed = true;
    m_initializeTime = timeGetTime() - start;
    MessageTable::Log(MessageId::SceneBaseInitialized, kInitializeSource);
    return result;
}

namespace {
// The window and picture sizes a device is asked for: the defaults of
// Param.txt, and the range taken from it.
constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 720;
constexpr int kMinSide = 16;
constexpr int kMaxSide = 8192;
}  // namespace

SceneBase::DisplaySettings SceneBase::ReadDisplaySettings() const {
    DisplaySettings settings;
    // Defaults of 1280 x 720 for both the client area and the window, used when there is no param
    // manager.
    settings.clientWidth = settings.windowWidth = kDefaultWidth;
    settings.clientHeight = settings.windowHeight = kDefaultHeight;
    if (m_pParamManager) {
        // A size no device can have (0, negative, huge, not a number) is
        // warned and replaced, so that the game still starts.
        auto size = [&](const wchar_t* key, int fallback) {
            // ReadDisplaySettings runs for both the window and the device. GetIntInRange warns
            // once per key, so a bad size is reported only once.
            return m_pParamManager->GetIntInRange(key, kMinSide, kMaxSide, fallback);
        };
        settings.clientWidth = size(GameSetting::Client_Width, kDefaultWidth);
        settings.clientHeight = size(GameSetting::Client_Height, kDefaultHeight);
        settings.windowWidth = size(GameSetting::Window_Width, kDefaultWidth);
        settings.windowHeight = size(GameSetting::Window_Height, kDefaultHeight);
        settings.fullScreen = m_pParamManager->GetInt(GameSetting::bFullScreen) != 0;
    }
    // The framework's switches on the command line override the file.
    const DXUTCommandLineSwitches& switches = DXUTGetCommandLineSwitches();
    if (switches.fullscreen) settings.fullScreen = true;
    // Applied after the full-screen switch, so giving both switches ends windowed.
    if (switches.windowed) settings.fullScreen = false;
    auto fits = [](const char* name, int side) {
        const bool inRange = side >= kMinSide && side <= kMaxSide;
        // A switch that was not given reads 0. It is rejected by the range check, as it lies below
        // 16, without a warning.
        if (side != 0 && !inRange)
            ReportFailure(
                "", FormatA("ignoring the switch -%s:%d: sizes are from %d to %d", name, side, kMinSide, kMaxSide));
        return inRange;
    };
    // One switch sets both the client and window sizes. For example, -width:1600 gives 1600 for
    // both.
    if (fits("width", switches.width)) settings.clientWidth = settings.windowWidth = switches.width;
    if (fits("height", switches.height)) settings.clientHeight = settings.windowHeight = switches.height;
    // The picture is always 16:9: the largest such rectangle of the client
    // size asked for. Present shows it centred in the window, black around.
    const RECT picture = orv::d3d9::CentredFit(16, 9, settings.clientWidth, settings.clientHeight);
    // An empty fit leaves the asked size as it is. Per the rule above, a client of 1280 x 1024
    // becomes 1280 x 720.
    if (picture.right > picture.left) {
        settings.clientWidth = picture.right - picture.left;
        settings.clientHeight = picture.bottom - picture.top;
    }
    return settings;
}

bool SceneBase::CreateParamManager() {
    if (m_pParamManager) return true;
    // The new manager starts at count 0, and HoldReference brings it to 1. Recording it as owned
    // lets Destroy know this scene made it.
    HoldReference(m_pParamManager, new ParamManager());
    m_owned.insert(m_pParamManager);
    if (m_pParamManager->Initialize() < 0) {
        // The manager stays held and is dropped by the Destroy that Initialize runs next.
        MessageTable::Log(MessageId::ParamReadFailed, L"Error");
        return false;
    }
    return true;
}

bool SceneBase::CreateWindowAndRecord() {
    if (m_pWindowRecord) return true;
    // A plain heap object, not counted. Destroy deletes it only when this scene owns it.
    m_pWindowRecord = new WindowRecord();
    m_owned.insert(m_pWindowRecord);
    const DisplaySettings settings = ReadDisplaySettings();
    // The environment gets the 16:9-fitted client size before the window exists.
    g_pEnvironment->SetClientWidth(settings.clientWidth);
    g_pEnvironment->SetClientHeight(settings.clientHeight);
    const WinMainParam* start = g_pEnvironment->GetWinMainParam();
    const HINSTANCE instance = start ? start->instance : nullptr;
    const WNDPROC windowProc = start ? start->wndProc : nullptr;
    const int showCmd = start ? start->showCmd : SW_SHOWNORMAL;
    const wchar_t* className = m_pWindowRecord->className.c_str();
    if (!RegisterMainWindowClass(instance, windowProc, className)) return false;
    if (!CreateMainWindow(this, instance, showCmd, className, m_pWindowRecord->title.c_str(), settings.windowWidth,
                          settings.windowHeight, settings.fullScreen))
        return false;
    g_pEnvironment->SetWindow(m_pWindowRecord->window);
    // ShowCursor moves a display counter. In full screen with the cursor turned off in the file,
    // the counter drops twice, and one TRUE is then not enough to show it.
    if (settings.fullScreen) ShowCursor(FALSE);
    // m_pParamManager is used without a check because CreateParamManager ran first or the parent
    // supplied a manager.
    ShowCursor(m_pParamManager->GetBool(GameSetting::bShowMouseCursor) ? TRUE : FALSE);
    return true;
}

bool SceneBase::CreateDirect3DDevice() {
    if (m_pDevice) return true;
    // A Direct3D object from a parent is dropped when this scene builds its own device through
    // DXUT.
    DropReference(m_pDirect3D);
    const DisplaySettings settings = ReadDisplaySettings();
    if (CreateDevice(this, settings.clientWidth, settings.clientHeight, settings.fullScreen) < 0) return false;
    // DXUT keeps the device; this reference is the scene's own, released in Destroy.
    HoldReference(m_pDevice, DXUTGetD3D9Device());
    if (!m_pDevice) return false;
    m_owned.insert(m_pDevice);
    MessageTable::Log(MessageId::DxutInitialized, kInitializeSource);
    g_pEnvironment->SetDevice(m_pDevice);

    D3DFORMAT depth = D3DFMT_UNKNOWN, display = D3DFMT_UNKNOWN, renderTarget = D3DFMT_UNKNOWN;
    if (ProbeFormats(this, &depth, &display, &renderTarget) < 0) return false;
    DEFAULTD3DFMT_BACKBUFFER = display;
    DEFAULTD3DFMT_DEPTHSTENCIL = depth;
    DEFAULTD3DFMT_RENDERTARGET = renderTarget;
    // The texture and normal-map formats follow the render-target format picked by the probe.
    DEFAULTD3DFMT_TEXTURE = renderTarget;
    DEFAULTD3DFMT_NORMALTEXTURE = renderTarget;
    std::wstring text = FormatW(L"DEFAULTD3DFMT_BACKBUFFER = %d\r\n", static_cast<int>(DEFAULTD3DFMT_BACKBUFFER));
    text += FormatW(L"\tDEFAULTD3DFMT_DEPTHSTENCIL = %d\r\n", static_cast<int>(DEFAULTD3DFMT_DEPTHSTENCIL));
    text += FormatW(L"\tDEFAULTD3DFMT_RENDERTARGET = %d\r\n", static_cast<int>(DEFAULTD3DFMT_RENDERTARGET));
    text += FormatW(L"\tDEFAULTD3DFMT_TEXTURE = %d\r\n", static_cast<int>(DEFAULTD3DFMT_TEXTURE));
    text += FormatW(L"\tDEFAULTD3DFMT_NORMALTEXTURE = %d", static_cast<int>(DEFAULTD3DFMT_NORMALTEXTURE));
    MessageLogManager::Instance().Log(LogLevel::Info, L"DeviceSelect", text.c_str());
    return true;
}

bool SceneBase::CreateFpsManager() {
    // Without a frame limit no FpsManager exists, and GetFrameTime answers the nominal step.
    if (m_pFpsManager || !g_pEnvironment->IsFrameLimit()) return true;
    HoldReference(m_pFpsManager, new FpsManager());
    m_owned.insert(m_pFpsManager);
    const HWND window = m_pWindowRecord ? m_pWindowRecord->window : nullptr;
    const wchar_t* title = m_pWindowRecord ? m_pWindowRecord->title.c_str() : L"";
    if (m_pFpsManager->Initialize(title, window) < 0) return false;
    // Rates that cannot run (none, a frame a minute, faster than the clock)
    // are warned and replaced, as the window sizes are.
    auto rate = [&](const wchar_t* key, float fallback) {
        return m_pParamManager->GetFloatInRange(key, Environment::kMinFrameRate, Environment::kMaxFrameRate,
                                                fallback);
    };
    // Clamped into the environment's rate range, with the environment's defaults standing in for
    // missing or bad values.
    const float fpsMax = rate(GameSetting::FramePerSecond_Max, Environment::kDefaultFpsMax);
    m_pFpsManager->SetFrameRate(fpsMax);
    g_pEnvironment->SetFpsMax(fpsMax);
    g_pEnvironment->SetFpsMin(rate(GameSetting::FramePerSecond_Min, Environment::kDefaultFpsMin));
    // Runs after both rates are stored, since it reads them.
    g_pEnvironment->UpdatePhysicsStepRate();
    return true;
}

bool SceneBase::CreateObjectManager() {
    // CreateNone drops even a manager passed in by the parent.
    if (m_objectManagerCreation == CreateNone) {
        DropReference(m_pObjectManager);
        return true;
    }
    // A new manager is made when none was passed and the environment asks for one, or when
    // CreateOwn replaces the parent's.
    if (!((!m_pObjectManager && g_pEnvironment->IsCreateObjectManager()) || m_objectManagerCreation == CreateOwn))
        return true;
    DropReference(m_pObjectManager);
    // JobThreadCnt counts only for a scene that leaves the job count at its default.
    const int jobThreadCnt =
        m_objectManagerParam.jobCount < 0 && m_pParamManager ? m_pParamManager->GetInt(GameSetting::JobThreadCnt) : 0;
    m_objectManagerParam = ObjectManager::DefaultParam(m_objectManagerParam, jobThreadCnt);
    m_objectManagerParam.device = m_pDevice;
    LendAssetServices(m_objectManagerParam);
    HoldReference(m_pObjectManager, new ObjectManager());
    m_owned.insert(m_pObjectManager);
    return m_pObjectManager->Initialize(m_objectManagerParam) >= 0;
}

bool SceneBase::CreateAreaManager() {
    if (m_areaManagerCreation == CreateNone) {
        DropAreaManager(m_pAreaManager);
        return true;
    }
    if (!((!m_pAreaManager && g_pEnvironment->IsCreateAreaManager()) || m_areaManagerCreation == CreateOwn))
        return true;
    DropAreaManager(m_pAreaManager);
    if (!g_areaManagerService) return true;  // no world layer: no area manager
    // The returned pointer is stored without a further addRef. Only a null result fails
    // Initialize.
    m_pAreaManager = g_areaManagerService->create(m_pObjectManager);
    if (!m_pAreaManager) return false;
    m_owned.insert(m_pAreaManager);
    return true;
}

// ---------------------------------------------------------------------------
// Teardown

void SceneBase::Destroy() {
    DebugPrint(L"SceneBase::Destroy() [%s:%d]\r\n", m_name, this);
    // Children go first, while the services they may use are still held. The per-frame snapshot
    // then gives back its references.
    SubAllScenes();
    ClearChildList();
    m_pendingRemovals.clear();
    m_pParent = nullptr;

    Environment* environment = g_pEnvironment;
    // The environment must not keep pointing at a manager about to be released.
    if (environment && m_pObjectManager && environment->GetObjectManager() == m_pObjectManager)
        environment->SetObjectManager(nullptr);

    DropAreaManager(m_pAreaManager);
    DropReference(m_pObjectManager);
    DropAssetServices();
    DropReference(m_pFpsManager);
    DropReference(m_pParamManager);

    // The device goes with the window it draws into: nothing may hold it
    // past this point, the environment included.
    const bool ownsDevice = IsOwned(m_pDevice) || IsOwned(m_pDirect3D);
    if (ownsDevice && environment && m_pDevice && environment->GetDevice() == m_pDevice)
        environment->SetDevice(nullptr);
    DropReference(m_pDevice);
    DropReference(m_pDirect3D);
    // A failed set-up has said why: no screenshot report adds a wrong cause.
    if (ownsDevice) DXUTShutdown(m_failed ? 1 : 0);

    if (IsOwned(m_pWindowRecord)) {
        const HWND window = m_pWindowRecord->window;
        if (environment && window && environment->GetWindow() == window) environment->SetWindow(nullptr);
        if (window) DestroyWindow(window);
        delete m_pWindowRecord;
    }
    m_pWindowRecord = nullptr;
    // Cleared last, because every IsOwned check above reads it.
    m_owned.clear();
}

void SceneBase::ClearChildList() {
    std::vector<SceneBase*> list;
    // Swapped out first, so a Release that destroys a child and re-enters this scene sees an empty
    // list.
    list.swap(m_childList);
    for (SceneBase* child : list) child->Release();
}

// ---------------------------------------------------------------------------
// Frame

int SceneBase::Frame() {
    Environment* environment = g_pEnvironment;
    const float timeStep = GetFrameTime();
    environment->SetFrameTime(timeStep);
    environment->SetElapsedTime(environment->GetElapsedTime() + timeStep);
    environment->SetMeasuredFrameTime(m_measuredFrameTime);

    Update(timeStep);
    // Input is sampled after the tree's update, so a frame's logic reads what
    // was sampled at the end of the previous frame.
    UpdateDevices();

    // A skipped frame neither renders nor presents and keeps the elapsed time. After two skips at
    // 1/60 s, the next render sees about 0.05 s.
    if (m_skipFrame > 0) {
        --m_skipFrame;
        return 1;
    }
    // When BeginScene fails the frame still presents and resets the elapsed time.
    if (m_pDevice && SUCCEEDED(m_pDevice->BeginScene())) {
        Render();
        m_pDevice->EndScene();
    }
    environment->SetElapsedTime(0.0f);
    if (m_pDevice) m_pDevice->Present(nullptr, nullptr, nullptr, nullptr);
    return 0;
}

float SceneBase::GetFrameTime() {
    const Environment* environment = g_pEnvironment;
    // 1/FpsMax seconds, so a maximum of 60 gives about 0.0167 s. A minimum of 10 caps a step at
    // 0.1 s.
    const float nominal = 1000.0f / environment->GetFpsMax() / 1000.0f;
    const float cap = 1000.0f / environment->GetFpsMin() / 1000.0f;
    if (!environment->IsFrameLimit() || !m_pFpsManager) return nominal;
    m_measuredFrameTime = static_cast<float>(m_pFpsManager->Wait()) / 1000.0f;
    // A stall of 250 ms counts as the 0.1 s cap, so one step never jumps by the whole stall.
    return m_measuredFrameTime <= cap ? m_measuredFrameTime : cap;
}

void SceneBase::SortChildrenForUpdate() {
    // Equal keys keep the children's creation order.
    std::stable_sort(m_childList.begin(), m_childList.end(), [](const SceneBase* a, const SceneBase* b) {
        return a->GetUpdateOrder() < b->GetUpdateOrder();
    });
}

void SceneBase::SortChildrenForRender() {
    std::stable_sort(m_childList.begin(), m_childList.end(), [](const SceneBase* a, const SceneBase* b) {
        // Descending, so the child with the highest render order is drawn first.
        return a->GetRenderOrder() > b->GetRenderOrder();
    });
}

DWORD SceneBase::Update(float timeStep) {
    const DWORD start = timeGetTime();
    Environment* environment = g_pEnvironment;
    environment->SetObjectManager(m_pObjectManager);
    const float scaled = timeStep * m_timeScale;
    const float frameTime = environment->GetFrameTime();
    // The environment's frame time is scaled while children run and restored at the end. A parent
    // at 0.5 with a child at 2 gives grandchildren the unscaled step.
    environment->SetFrameTime(frameTime * m_timeScale);
    // Folds the previous frame's time; the current time is stored in last at the end.
    m_updateTime.Fold();
    m_scaledFrameTime = scaled;

    ObjectSet<SceneBase> pending;
    // Swapped out, so removals requested during this frame wait for the next one.
    pending.swap(m_pendingRemovals);
    for (SceneBase* scene : pending) SubScene(scene);

    ClearChildList();
    m_childList.reserve(m_children.size());
    for (SceneBase* child : m_children) {
        child->AddRef();
        m_childList.push_back(child);
    }
    SortChildrenForUpdate();

    OnUpdate(scaled);
    // The list holds a reference on each child, so a child removed meanwhile
    // still finishes this frame.
    for (size_t i = 0; i < m_childList.size(); ++i) m_childList[i]->Update(scaled);

    environment->SetObjectManager(m_pObjectManager);
    // Only the owner updates a shared manager, so it advances once per frame.
    if (m_bUpdateObjectManager && IsOwned(m_pObjectManager)) m_pObjectManager->Update(scaled);
    if (m_bUpdateAreaManager && IsOwned(m_pAreaManager) && g_areaManagerService)
        g_areaManagerService->update(m_pAreaManager, scaled);

    environment->SetFrameTime(frameTime);
    m_updateTime.last = timeGetTime() - start;
    return m_updateTime.last;
}

void SceneBase::Render() {
    const DWORD start = timeGetTime();
    Environment* environment = g_pEnvironment;
    environment->SetObjectManager(m_pObjectManager);
    const float elapsed = environment->GetElapsedTime();
    environment->SetElapsedTime(elapsed * m_timeScale);
    m_renderTime.Fold();

    // A child sharing its parent's device does not wipe the picture the parent has drawn.
    if (m_bClearBackBuffer && IsOwned(m_pDevice))
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    if (m_bRenderObjectManager && IsOwned(m_pObjectManager)) m_pObjectManager->Render();

    SortChildrenForRender();
    OnRender();
    // Uses the list built in Update and re-sorted for drawing. Its references keep each child
    // alive through the frame.
    for (size_t i = 0; i < m_childList.size(); ++i) m_childList[i]->Render();

    environment->SetObjectManager(m_pObjectManager);
    environment->SetElapsedTime(elapsed);
    m_renderTime.last = timeGetTime() - start;

    // Only the root draws the overlay. Each child adds its lines through AppendSystemInfo.
    if (!m_pParent && environment->IsShowSystemInfo()) {
        AppendSystemInfo(m_scaledFrameTime);
        DrawOverlayText(environment->GetInfoText());
        environment->ClearInfoText();
    }
}

void SceneBase::AppendSystemInfo(float timeStep) {
    Environment* environment = g_pEnvironment;
    m_overlayAccumulator += timeStep;
    // The figures shown refresh once the summed steps pass 0.5, roughly every 30 frames at 1/60 s,
    // so the text stays readable.
    if (m_overlayAccumulator > 0.5f) {
        m_overlayAccumulator = 0.0f;
        m_overlayTimeStep = (timeStep + m_overlayTimeStep) / 2.0f;
        m_overlayUpdateAverage = m_updateTime.average;
        m_overlayRenderAverage = m_renderTime.average;
    }
    environment->AppendInfoText(FormatW(L"#### SceneBase[%s] %.3f #### ", m_name, m_overlayTimeStep).c_str());
    environment->AppendInfoText(FormatW(L"ElapsedTimeForUpdate %.2f ( %.2f / %d )\u3000", m_overlayUpdateAverage,
                                        m_updateTime.average, m_updateTime.maximum)
                                    .c_str());
    environment->AppendInfoText(FormatW(L"ElapsedTimeForRender %.2f ( %.2f / %d )\r\n", m_overlayRenderAverage,
                                        m_renderTime.average, m_renderTime.maximum)
                                    .c_str());
    if (m_bRenderObjectManager && IsOwned(m_pObjectManager)) m_pObjectManager->PrintSystemInfo();
    // Each child uses its own scaled step from its last Update.
    for (SceneBase* child : m_children) child->AppendSystemInfo(child->m_scaledFrameTime);
}

void SceneBase::PrintSystemInfo() {
    // Logged when the scene leaves its parent, because SubScene calls this.
    const std::wstring source = RuntimeClassName(*this);
    MessageLogManager& log = MessageLogManager::Instance();
    log.Log(LogLevel::Info, source.c_str(), L"SceneSystemInformation");
    log.Log(LogLevel::Info, source.c_str(), FormatW(L"ElapsedTimeForInitailize %d", m_initializeTime).c_str());
    log.Log(LogLevel::Info, source.c_str(),
            FormatW(L"ElapsedTimeForUpdate Ave %f / Max %d", m_updateTime.average, m_updateTime.maximum).c_str());
    log.Log(LogLevel::Info, source.c_str(),
            FormatW(L"ElapsedTimeForRender Ave %f / Max %d", m_renderTime.average, m_renderTime.maximum).c_str());
}

bool SceneBase::MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A child may leave the tree while it handles the message.
    std::vector<SceneBase*> children(m_children.begin(), m_children.end());
    for (SceneBase* child : children) child->AddRef();
    bool handled = false;
    for (SceneBase* child : children) {
        // The first child that handles the message stops the rest from seeing it.
        if (child->MsgProc(window, message, wParam, lParam)) {
            handled = true;
            break;
        }
    }
    for (SceneBase* child : children) child->Release();
    return handled;
}

void SceneBase::SetEnable(bool enable) {
    m_bUpdateObjectManager = enable;
    m_bUpdateAreaManager = enable;
    m_bClearBackBuffer = enable;
    m_bRenderObjectManager = enable;
}

// ---------------------------------------------------------------------------
// Scene operations

int SceneBase::StartScene(SceneBase* scene, SceneBase* parent, void* param) {
    if (!scene) return -1;
    if (!parent) parent = this;
    // A new scene at count 0 goes to 1. On success AddScene brings it to 2 and the Release leaves
    // 1, held by the parent. On failure the Release finds 1 and destroys the scene.
    scene->AddRef();
    const int result =
        scene->Initialize(parent, m_pWindowRecord, m_pDirect3D, m_pDevice, &m_presentParameters, m_pInputManager,
                          m_pParamManager, m_pFontManager, m_pFpsManager, m_pObjectManager, m_pAreaManager,
                          m_pShaderManager, m_pResourceManager, m_pSoundManager, param);
    if (result >= 0) parent->AddScene(scene);
    scene->Release();
    return result;
}

// At the root, m_pParent is null, so StartScene adopts this scene as the parent.
int SceneBase::StartSiblingScene(SceneBase* scene, void* param) { return StartScene(scene, m_pParent, param); }

void SceneBase::TransferChildScene(SceneBase* target) {
    if (!target || target == this) return;
    DebugPrint(L"SceneBase::TransferChildScene() ([%s:%d] to [%s:%d])\r\n", m_name, this, target->m_name, target);
    ObjectSet<SceneBase> children;
    children.swap(m_children);
    for (SceneBase* child : children) {
        // AddScene adds the target's reference and Release drops this scene's, so a moved child's
        // count is unchanged.
        target->AddScene(child);
        child->m_pParent = target;
        child->Release();
    }
}

void SceneBase::AddScene(SceneBase* scene) {
    // Duplicates are ignored, so a scene is counted once per parent.
    if (!scene || !m_children.insert(scene).second) return;
    scene->AddRef();
    DebugPrint(L"SceneBase::AddScene() ([%s:%d] into [%s:%d])\r\n", scene->m_name, scene, m_name, this);
}

void SceneBase::SubScene(SceneBase* scene) {
    auto it = m_children.find(scene);
    if (it == m_children.end()) return;
    DebugPrint(L"SceneBase::SubScene() ([%s:%d] from [%s:%d])\r\n", scene->m_name, scene, m_name, this);
    m_children.erase(it);
    m_pendingRemovals.erase(scene);
    // Logged before the Release that may destroy it.
    scene->PrintSystemInfo();
    scene->Release();
}

void SceneBase::SubAllScenes() {
    while (!m_children.empty()) SubScene(*m_children.begin());
}

void SceneBase::RequestSubScene(SceneBase* scene) {
    // Taken at the start of the next Update. CancelSubScene can withdraw it before then.
    if (scene) m_pendingRemovals.insert(scene);
}

void SceneBase::CancelSubScene(SceneBase* scene) { m_pendingRemovals.erase(scene); }

void SceneBase::CopyOwnedTo(SceneBase* target) {
    // The target takes over these pointers only where its own slots hold them, because IsOwned
    // compares against the target's slots.
    if (target && target != this) target->m_owned.insert(m_owned.begin(), m_owned.end());
}

void SceneBase::TransferOriginalPointer(SceneBase* target) {
    if (!target || target == this) return;
    DebugPrint(L"SceneBase::TransferOriginalPointer() ([%s:%d] to [%s:%d])\r\n", m_name, this, target->m_name,
               target);
    CopyOwnedTo(target);
    // Afterwards this scene's Destroy only drops references and leaves the device and window to
    // the target.
    m_owned.clear();
}

}  // namespace Quorvex
