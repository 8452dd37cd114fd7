// The whole run (start-up, pump, shutdown) with a probe scene as the root and
// window events pushed the way a desktop sends them.
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "ProbeScene.h"
#include "engine/core/DeviceSetup.h"
#include "engine/core/MessageLogManager.h"
#include "engine/core/WinMain.h"
#include "platform/d3d9/device.h"

// This file's own names, apart from those of the other files compiled with it.
namespace main_loop_test {

using scene_test::ProbeScene;

namespace {

// A zero-filled instance object whose address serves as the instance handle given to RunWinMain.
HINSTANCE__ g_instance{};
// RunWinMain takes a plain function pointer, which cannot capture, so Run parks the test's set-up
// here for MakeProbeRoot to apply. TearDown clears it so that no lambda outlives the locals it
// captured.
std::function<void(ProbeScene&)> g_setUpRoot;

Quorvex::SceneBase* MakeProbeRoot() {
    // The root is created inside RunWinMain through MakeProbeRoot, so the test reaches the scene
    // only through g_setUpRoot.
    ProbeScene* root = new ProbeScene("probe");
    // The pump is what is tested here, not the object pipeline.
    root->SetCreation(Quorvex::SceneBase::CreateNone, Quorvex::SceneBase::CreateNone);
    if (g_setUpRoot) g_setUpRoot(*root);
    return root;
}

std::string ReadLog() {
    // The log is read from the current directory, so the failed start-up test must call this
    // before switching back to its home directory. A missing file yields an empty string.
    std::ifstream file("MsgLog.txt", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Each needle appears after the one before it.
::testing::AssertionResult InOrder(const std::string& log, const std::vector<std::string>& needles) {
    // at moves past the end of each match, so matches never overlap. A needle listed twice, such
    // as the destroy line, must appear twice.
    size_t at = 0;
    for (const std::string& needle : needles) {
        const size_t found = log.find(needle, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "\"" << needle << "\" missing (in order) from:\n" << log;
        at = found + needle.size();
    }
    return ::testing::AssertionSuccess();
}

class MainLoop : public testing::Test {
protected:
    void SetUp() override {
        // A run ends by destroying its window, which leaves a quit request in
        // the queue of this process; a real process runs only once.
        MSG msg;
        // Empties the queue so the quit request left by a previous run does not end the next one
        // at once. Looping tests call SetUp again at the start of each case for this reason.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    void TearDown() override { g_setUpRoot = nullptr; }

    static int Run(std::function<void(ProbeScene&)> setUp,
                   const wchar_t* commandLine = L"-windowed -width:640 -height:360") {
        g_setUpRoot = std::move(setUp);
        // RunWinMain takes a writable wide string, so the command line is copied before it is
        // passed.
        std::wstring line = commandLine;
        return Quorvex::RunWinMain(&MakeProbeRoot, &g_instance, nullptr, line.data(), SW_SHOWNORMAL);
    }

    static HWND WindowOf(ProbeScene& scene) { return scene.GetWindowRecord()->window; }
};

// Escape pushed during frame 3 is taken before any fourth update, and the ordered shutdown leaves
// both the root scene and the environment cleared.
TEST_F(MainLoop, EscapeEndsTheRunThroughTheOrderedShutdownWithZero) {
    int frames = 0;
    RECT client{};
    const int exitCode = Run([&](ProbeScene& root) {
        root.onInitialize = [&](ProbeScene& scene) {
            GetClientRect(WindowOf(scene), &client);
            return 0;
        };
        root.onUpdate = [&](ProbeScene& scene) {
            // The key goes through TestPushKey into the window's queue, the way a desktop would
            // deliver it.
            if (++frames == 3) orv::win32::TestPushKey(WindowOf(scene), VK_ESCAPE, true);
        };
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(frames, 3) << "the key is the next thing the pump takes";
    EXPECT_EQ(client.right, 640) << "the size switches override the parameter file";
    EXPECT_EQ(client.bottom, 360);
    EXPECT_EQ(Quorvex::GetRootScene(), nullptr);
    EXPECT_EQ(Quorvex::g_pEnvironment, nullptr);
    EXPECT_TRUE(
        InOrder(ReadLog(), {"Main : Common初期化完了", "SceneBase::Initialize : SceneBase初期化開始",
                            "SceneBase::Initialize : DXUT初期化完了", "DeviceSelect : DEFAULTD3DFMT_BACKBUFFER",
                            "SceneBase::Initialize : SceneBase初期化完了", "SceneBase::Destroy() [probe:"}));
}

TEST_F(MainLoop, AChildThatTakesAMessageHidesItFromTheWindowProcedure) {
    int frames = 0;
    int swallowed = 0;
    // The guard child swallows the first Escape, so the run goes on to frame 10. There
    // PostQuitMessage(7) ends it, and RunWinMain returns that 7.
    const int exitCode = Run([&](ProbeScene& root) {
        root.onInitialize = [&](ProbeScene& scene) {
            ProbeScene* guard = new ProbeScene("guard");
            guard->onMessage = [&](UINT message, WPARAM wParam, LPARAM) {
                // Any message other than an Escape key-down answers false, so it is passed on as
                // usual.
                if (message != WM_KEYDOWN || wParam != VK_ESCAPE) return false;
                ++swallowed;
                return true;
            };
            scene.AddScene(guard);
            return 0;
        };
        root.onUpdate = [&](ProbeScene& scene) {
            ++frames;
            if (frames == 2) orv::win32::TestPushKey(WindowOf(scene), VK_ESCAPE, true);
            if (frames == 10) PostQuitMessage(7);
        };
    });
    EXPECT_EQ(swallowed, 1);
    EXPECT_EQ(frames, 10);
    EXPECT_EQ(exitCode, 7) << "the exit code is the wParam of WM_QUIT";
}

TEST_F(MainLoop, ResizingKeepsTheClientAspectRatioExceptWhenMaximised) {
    struct Case {
        const char* what;
        bool maximise;
        int width, height;                  // the size the user drags to
        int expectedWidth, expectedHeight;  // client size afterwards (ratio 360 / 640)
    };
    // The client height stays at 360/640 of the width, truncated. 800 wide gives 800 × 0.5625 =
    // 450. A height of 500 gives 500 / 0.5625 ≈ 888.9, so 888. For 900 by 400 the width decides:
    // 506.25 becomes 506. A maximised window keeps the size it is given.
    const Case cases[] = {
        {"right edge", false, 800, 360, 800, 450},
        {"bottom edge", false, 640, 500, 888, 500},
        {"both edges: the width wins", false, 900, 400, 900, 506},
        {"maximised", true, 1000, 700, 1000, 700},
    };
    for (const Case& c : cases) {
        SetUp();
        int frames = 0;
        RECT client{};
        Run([&](ProbeScene& root) {
            root.onUpdate = [&](ProbeScene& scene) {
                const HWND window = WindowOf(scene);
                ++frames;
                // The push happens at frame 2 and the check waits until frame 5, so the pump has
                // handled the sizing messages first.
                if (frames == 2) {
                    if (c.maximise) orv::win32::TestPushMaximize(window);
                    orv::win32::TestPushResize(window, c.width, c.height);
                }
                if (frames == 5) {
                    GetClientRect(window, &client);
                    PostQuitMessage(0);
                }
            };
        });
        EXPECT_EQ(client.right, c.expectedWidth) << c.what;
        EXPECT_EQ(client.bottom, c.expectedHeight) << c.what;
    }
}

TEST_F(MainLoop, ThePictureIsAlways16To9CentredInTheWindowWithBlackAround) {
    struct Case {
        int width, height;  // the window asked for
        RECT picture;       // where the picture shows in it
    };
    // The picture fills the largest 16:9 area and is centred. For 1024×768 the width 1024 gives a
    // height of 576, and (768 − 576) / 2 = 96 gives the top and bottom bars. For 2560×1080 the
    // height gives a width of 1920, and (2560 − 1920) / 2 = 320 gives the side bars.
    const Case cases[] = {
        {1280, 720, {0, 0, 1280, 720}}, {1920, 1080, {0, 0, 1920, 1080}},   {1024, 768, {0, 96, 1024, 672}},
        {640, 360, {0, 0, 640, 360}},   {2560, 1080, {320, 0, 2240, 1080}},
    };
    constexpr D3DCOLOR kPictureColour = 0xFF20C040;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        SetUp();
        std::vector<uint8_t> shown;
        int shownWidth = 0, shownHeight = 0;
        RECT client{};
        D3DPRESENT_PARAMETERS backBuffer{};
        int environmentWidth = 0, environmentHeight = 0;
        const std::wstring commandLine =
            L"-windowed -width:" + std::to_wstring(c.width) + L" -height:" + std::to_wstring(c.height);
        Run(
            [&](ProbeScene& root) {
                root.onInitialize = [&](ProbeScene& scene) {
                    IDirect3DDevice9* device = scene.GetDevice();
                    // The hook captures the window contents at the first present and ends the run,
                    // so the pixel check sees exactly one rendered frame.
                    orv::d3d9::SetPresentHook(device, [&, device] {
                        orv::d3d9::ReadWindow(device, shown, shownWidth, shownHeight);
                        PostQuitMessage(0);
                    });
                    GetClientRect(WindowOf(scene), &client);
                    backBuffer = scene.GetPresentParameters();
                    environmentWidth = Quorvex::g_pEnvironment->GetClientWidth();
                    environmentHeight = Quorvex::g_pEnvironment->GetClientHeight();
                    return 0;
                };
                // kPictureColour is constexpr, so this lambda can use it without capturing
                // anything.
                root.onRender = [](ProbeScene& scene) {
                    scene.GetDevice()->Clear(0, nullptr, D3DCLEAR_TARGET, kPictureColour, 1.0f, 0);
                };
            },
            commandLine.c_str());
        const int pictureWidth = c.picture.right - c.picture.left, pictureHeight = c.picture.bottom - c.picture.top;
        EXPECT_EQ(client.right, c.width);
        EXPECT_EQ(client.bottom, c.height);
        // The back buffer takes the picture's size, not the window's, while the window client
        // keeps the size that was asked for.
        EXPECT_EQ(backBuffer.BackBufferWidth, static_cast<UINT>(pictureWidth));
        EXPECT_EQ(backBuffer.BackBufferHeight, static_cast<UINT>(pictureHeight));
        EXPECT_EQ(environmentWidth, pictureWidth) << "the 2D layout and the projection see the picture";
        EXPECT_EQ(environmentHeight, pictureHeight);
        ASSERT_EQ(shownWidth, c.width);
        ASSERT_EQ(shownHeight, c.height);
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // Pixels are 4 bytes each, stored row by row. The first three bytes are compared
                // with the red, green and blue of 0xFF20C040.
                const uint8_t* p = &shown[(size_t(y) * c.width + x) * 4];
                const bool inside =
                    x >= c.picture.left && x < c.picture.right && y >= c.picture.top && y < c.picture.bottom;
                const bool isPicture = p[0] == 0x20 && p[1] == 0xC0 && p[2] == 0x40;
                const bool isBlack = p[0] == 0 && p[1] == 0 && p[2] == 0;
                // Counts every pixel inside the rectangle that is not the picture colour and every
                // pixel outside it that is not black.
                if (inside ? !isPicture : !isBlack) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << "pixels off the picture rectangle or its black border";
    }
}

TEST_F(MainLoop, AMinimisedWindowRunsNoFramesUntilRestored) {
    int frames = 0;
    int framesWhileMinimised = 0;
    int framesAfterRestore = 0;
    bool minimised = false;
    bool restored = false;
    std::thread restorer;
    const int exitCode = Run([&](ProbeScene& root) {
        // The handler answers false, so the base MsgProc still sees each WM_SIZE. It only tracks
        // whether a minimise is later followed by a restore.
        root.onMessage = [&](UINT message, WPARAM wParam, LPARAM) {
            if (message == WM_SIZE && wParam == SIZE_MINIMIZED) minimised = true;
            if (message == WM_SIZE && wParam == SIZE_RESTORED && minimised) {
                minimised = false;
                restored = true;
            }
            return false;
        };
        root.onUpdate = [&](ProbeScene& scene) {
            ++frames;
            if (minimised) ++framesWhileMinimised;
            // Short-circuiting means framesAfterRestore only counts frames after the restore, and
            // the third such frame ends the run.
            if (restored && ++framesAfterRestore == 3) PostQuitMessage(0);
            if (frames == 3) {
                const HWND window = WindowOf(scene);
                orv::win32::TestPushMinimize(window);
                // Restored from outside while the pump idles.
                restorer = std::thread([window] {
                    Sleep(100);
                    orv::win32::TestPushRestore(window);
                });
            }
        };
    });
    // The thread was started inside the run, so it is joined after Run returns and before its
    // results are checked.
    restorer.join();
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(restored);
    EXPECT_EQ(framesWhileMinimised, 0);
    EXPECT_EQ(framesAfterRestore, 3) << "frames resume after the restore";
}

TEST_F(MainLoop, AFailedStartUpIsLoggedAndEndsWithOneAfterAnOrderedShutdown) {
    struct Case {
        const char* what;
        bool withParameterFile;
        std::vector<std::string> log;  // in order
        const char* thrown = nullptr;  // thrown by the scene's own set-up; null: it answers -1
    };
    const Case cases[] = {
        {"no parameter file",
         false,
         {"Main : Common初期化完了", "SceneBase::Initialize : SceneBase初期化開始",
          "ParamManager::Initialize() : パラメータファイルがない", "Error : パラメータの読込に失敗",
          "SceneBase::Destroy() [probe:", "Main : ゲーム管理クラスの初期化に失敗", "SceneBase::Destroy() [probe:"}},
        {"the scene's own set-up fails",
         true,
         {"SceneBase::Initialize : SceneBase初期化開始", "SceneBase::Initialize : SceneBase初期化完了",
          "Main : ゲーム管理クラスの初期化に失敗", "SceneBase::Destroy() [probe:"}},
        // A narrow text is a failure told as well as a wide one, not an unknown exception.
        {"the scene's own set-up throws a narrow text",
         true,
         {"SceneBase::Initialize : SceneBase初期化開始", "Main : タイトルシーンの作成に失敗",
          "SceneBase::Destroy() [probe:"},
         "タイトルシーンの作成に失敗"},
    };
    const std::filesystem::path home = std::filesystem::current_path();
    for (const Case& c : cases) {
        SetUp();
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("orv_scene_failed_start" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        if (c.withParameterFile) {
            // A parameter file this small is enough for the run to get past parameter loading to
            // the scene's own set-up.
            std::ofstream(dir / "Param.txt") << "FramePerSecond_Max 60\n";
            // The managers that start before the scene's own set-up load their effect files.
            std::filesystem::create_directories(dir / "data");
            std::filesystem::copy(home / "data" / "fx", dir / "data" / "fx",
                                  std::filesystem::copy_options::recursive);
        }
        // The run reads Param.txt and writes MsgLog.txt relative to the current directory, so
        // every case runs inside its own directory.
        std::filesystem::current_path(dir);
        int frames = 0;
        const int exitCode = Run([&](ProbeScene& root) {
            root.onInitialize = [&](ProbeScene&) {
                // Throws a const char*, a narrow text, rather than a wide string.
                if (c.thrown) throw c.thrown;
                return -1;
            };
            root.onUpdate = [&](ProbeScene&) { ++frames; };
        });
        const std::string log = ReadLog();
        std::filesystem::current_path(home);
        EXPECT_EQ(exitCode, 1) << c.what;
        EXPECT_EQ(frames, 0) << c.what;
        EXPECT_TRUE(InOrder(log, c.log)) << c.what;
        // Whatever the failure, the log must not contain the unknown-exception line.
        EXPECT_EQ(log.find("謎の例外が発生"), std::string::npos) << c.what;
        EXPECT_EQ(Quorvex::g_pEnvironment, nullptr) << c.what;
        std::filesystem::remove_all(dir);
    }
}

// A stop is the last line on the terminal, whatever was told before: one
// whose cause has a line of its own ends there, any other with the log's
// line, after a warning too. In a fresh process each: a stop is told once.
TEST_F(MainLoop, AStopIsTheLastLineOnTheTerminal) {
    // The threadsafe style starts a new run of the test binary for each death check rather than
    // forking this one, which has already run windows and threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* what;
        bool warned, toldItself;
        std::string ending;  // the end of standard error
    };
    const std::string warning = "orvalis: warned.png: a warning; the game goes on\n";
    // Both patterns are regular expressions, and $ pins the line to the very end of standard
    // error. The warning has no anchor, so in the warned cases it must come directly before the
    // final line.
    const std::string logLine = "orvalis: [^\n]*MsgLog.txt: the game stopped; the last lines of this log say why\n$";
    const std::string ownLine = "orvalis: stopped.cfx: the stop's own line\n$";
    const Case cases[] = {
        {"a silent stop", false, false, logLine},
        {"a silent stop after a warning", true, false, warning + logLine},
        {"a stop told on its own line", false, true, ownLine},
        {"a stop told on its own line after a warning", true, true, warning + ownLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                const int code = Run([&](ProbeScene& root) {
                    root.onInitialize = [&](ProbeScene&) {
                        if (c.warned) Quorvex::ReportFailure("warned.png", "a warning; the game goes on");
                        if (c.toldItself) Quorvex::ReportStop("stopped.cfx", "the stop's own line");
                        return -1;
                    };
                });
                std::exit(code);
            },
            ::testing::ExitedWithCode(1), c.ending);
    }
}

TEST(WindowProcedure, ActivationFollowsTheWholeWParam) {
    scene_test::EnvironmentScope environment;
    struct Case {
        WPARAM wParam;
        bool before, after;
    };
    // The low word is the activation state, and a nonzero high word marks a minimised window. A
    // minimised activation leaves the flag as it was: false stays false and true stays true.
    const Case cases[] = {
        {WA_INACTIVE, true, false},
        {WA_ACTIVE, false, true},
        {WA_CLICKACTIVE, false, true},
        {MAKELONG(WA_ACTIVE, 1), false, false},  // minimised: the flag stays
        {MAKELONG(WA_INACTIVE, 1), true, true},
    };
    for (const Case& c : cases) {
        Quorvex::g_pEnvironment->SetWindowActive(c.before);
        // Called with a null window and no running scene, only the environment flag changes, and
        // the procedure still answers 0.
        EXPECT_EQ(Quorvex::WndProc(nullptr, WM_ACTIVATE, c.wParam, 0), 0);
        EXPECT_EQ(Quorvex::g_pEnvironment->IsWindowActive(), c.after) << "wParam " << c.wParam;
    }
}

}  // namespace

}  // namespace main_loop_test
