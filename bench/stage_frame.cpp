// Stage 1 as the player sees it, driven headless: the real program starts
// offscreen, asks for stage 1 at the title (as its menu would), lets the stage
// run a number of frames to settle and then times a fixed number of frames.
// Frame limiting is off, so every frame advances the game by the same step and
// two runs draw the same frames.
//
// Two configurations, each in its own process (Mesa reads its thread count at
// start):
//   1280 x 720   LP_NUM_THREADS=8, every core
//   640 x 360    LP_NUM_THREADS=2, cores 0 and 1
// For each, a timing pass prints the median and 90th-percentile frame and the
// processor time of the update, of the command writing, of the replay, of the
// rest of the render (clears, post passes, the copy to the back buffer) and of
// Present; then a profiling pass waits for the device before and after each
// render group, and after each post pass of "End", and prints each group's
// time with the passes of "End" beneath it (that wait serialises the
// rasterizer, so the whole-frame figures come from the timing pass only).
// The profiling pass also counts each group's and pass's pixels per frame:
// those written (samples that passed the depth and alpha tests, an occlusion
// query) and those shaded (pixel shader runs, where the driver counts them),
// each with its overdraw, the count over the pixels of the screen; post
// passes into smaller targets count their own smaller pixels. It counts the
// triangles each group and pass draws as well (before clipping), and its draw
// calls.
// Beside the times both passes print the processor time of all the process's
// threads (the frame's, each group's and pass's), which other work on a busy
// machine changes far less than it changes the times. Each timing pass also
// prints the peak resident memory when stage 1 was asked for and at the end of
// the run.
//
//   orv_bench_stage_frame [--frames N] [--warmup N] [--size 720|360]
//                         [--stage 1-6] [--shot PREFIX]
//   orv_bench_stage_frame --compare PREFIX PREFIX
// --shot writes three timed frames of each size (the first, the middle one
// and the last) as PREFIX-WxH-N.ppm; --compare prints how far the pictures
// of two such sets lie apart, to compare builds: the mean difference per
// channel and the share of pixels where a channel differs by more than 24 of
// 255, against the tolerance (mean 1.5, share 2 %). A run repeats exactly
// (ties between objects go by creation, not by address), so two runs of one
// build draw the same three frames and any difference is the change's. --stage
// plays another stage than 1 (3 is the forest, 6 the city). The 2-core
// configuration keeps the two cores it was started on (taskset) or takes
// cores 0 and 1. The game folder is ../game next to the benchmark's folder, or
// ORV_GAME_DIR.
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Environment.h"
#include "engine/core/WinMain.h"
#include "engine/core/render/RenderGroup.h"
#include "engine/core/render/RenderProfile.h"
#include "game/app/GameManager.h"
#include "game/app/SceneFirst.h"
#include "game/play/SceneStage.h"
#include "platform/d3d9/d3d9.h"
#include "platform/host/large_pages.h"
#include "platform/win32/window.h"

using Clock = std::chrono::steady_clock;

namespace {

struct Options {
    int frames = 600;
    int warmup = 300;
    int width = 0;  // a child's size; 0 in the parent
    int height = 0;
    bool profile = false;
    int stage = 1;
    std::string onlySize;
    std::string shot;
};
Options g_options;
int g_renderThreads = 1;  // LP_NUM_THREADS of a child

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Processor time of every thread of this process so far.
double ProcessCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t i =
        std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5));
    return values[i];
}

long PeakResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Sums the pipeline's write and replay time; in the profiling pass also waits
// for the device around each group and sums each group's time.
class Profile : public Quorvex::RenderProfile {
public:
    void BeforeGroup(Quorvex::RenderGroup& group) override {
        if (!timeGroups) return;
        device = group.GetDevice();
        orv::d3d9::Finish(device);
        start = passStart = Clock::now();
        cpuStart = passCpuStart = ProcessCpuSeconds();
        groupPixels = {};
        countOpen = counting;
        if (countOpen) orv::d3d9::BeginPixelCount(device);
    }
    void AfterPass(const char* name) override {
        if (!timeGroups || !counting || !device) return;
        orv::d3d9::Finish(device);
        const Clock::time_point now = Clock::now();
        const double cpu = ProcessCpuSeconds();
        auto it = std::find_if(passes.begin(), passes.end(), [&](const auto& p) { return p.first == name; });
        if (it == passes.end()) it = passes.insert(passes.end(), {name, Group{}});
        it->second.seconds += Seconds(passStart, now);
        it->second.cpuSeconds += cpu - passCpuStart;
        if (countOpen) {
            const orv::d3d9::PixelCount pixels = orv::d3d9::EndPixelCount(device);
            it->second.Add(pixels);
            groupPixels.Add(pixels);
            orv::d3d9::BeginPixelCount(device);
        }
        passStart = now;
        passCpuStart = cpu;
    }
    void AfterGroup(Quorvex::RenderGroup& group) override {
        if (!timeGroups || !counting) return;
        orv::d3d9::Finish(group.GetDevice());
        const std::string name = group.GetName().empty() ? "(standard)" : group.GetName();
        auto& entry = groups[name];
        if (entry.order < 0) entry.order = group.GetOrderKey();
        entry.seconds += Seconds(start, Clock::now());
        entry.cpuSeconds += ProcessCpuSeconds() - cpuStart;
        if (countOpen) groupPixels.Add(orv::d3d9::EndPixelCount(group.GetDevice()));
        countOpen = false;
        entry.written += groupPixels.written;
        entry.shaded += groupPixels.shaded;
        entry.triangles += groupPixels.triangles;
        entry.draws += groupPixels.draws;
    }

    struct Pixels {
        double written = 0.0;
        double shaded = 0.0;  // negative where the driver does not count them
        double triangles = 0.0;
        double draws = 0.0;
        void Add(const orv::d3d9::PixelCount& count) {
            written += double(count.written);
            shaded += double(count.shaded);
            triangles += double(count.triangles);
            draws += double(count.draws);
        }
    };
    struct Group : Pixels {
        int order = -1;
        double seconds = 0.0;
        double cpuSeconds = 0.0;  // every thread's processor time in it
    };
    bool timeGroups = false;
    bool counting = false;
    bool countOpen = false;  // a pixel count runs on the device
    Clock::time_point start, passStart;
    double cpuStart = 0, passCpuStart = 0;
    IDirect3DDevice9* device = nullptr;
    Pixels groupPixels;
    std::map<std::string, Group> groups;
    std::vector<std::pair<std::string, Group>> passes;  // post passes in draw order
};
Profile g_profile;

struct Sample {
    double frame, update, write, replay, render, present;
};

// What the run measured; outlives the scene tree.
struct Results {
    std::vector<Sample> samples;
    double cpuSeconds = 0;  // every thread's processor time over the timed frames
    long titlePeakKb = -1;
    long endPeakKb = -1;
    bool finished = false;
};
Results g_results;

class DrivingRoot : public SceneFirst {
public:
    int Frame() override {
        const Clock::time_point start = Clock::now();
        m_updateSeconds = m_renderSeconds = 0.0;
        const double write = g_profile.writeSeconds;
        const double replay = g_profile.replaySeconds;
        const int result = SceneFirst::Frame();
        if (m_timing) {
            const double frame = Seconds(start, Clock::now());
            const double w = g_profile.writeSeconds - write;
            const double r = g_profile.replaySeconds - replay;
            g_results.samples.push_back(
                {frame, m_updateSeconds, w, r, m_renderSeconds - w - r, frame - m_updateSeconds - m_renderSeconds});
        }
        return result;
    }

    DWORD Update(float timeStep) override {
        const Clock::time_point start = Clock::now();
        const DWORD result = SceneFirst::Update(timeStep);
        m_updateSeconds = Seconds(start, Clock::now());
        return result;
    }

    void Render() override {
        const Clock::time_point start = Clock::now();
        SceneFirst::Render();
        if (g_profile.timeGroups) orv::d3d9::Finish(GetDevice());
        m_renderSeconds = Seconds(start, Clock::now());
        if (m_shotNext) TakeShot();
    }

    void OnUpdate(float timeStep) override {
        SceneFirst::OnUpdate(timeStep);
        if (Quorvex::g_pEnvironment) Quorvex::g_pEnvironment->SetFrameLimit(false);
        ++m_wait;
        if (++m_frames > g_options.warmup + g_options.frames + 5000) Finish(false);
        switch (m_phase) {
        case 0:  // the title is up: start stage 1 as its menu would
            if (GameManager::FindScene(this, "title") && m_wait > 5) {
                g_results.titlePeakKb = PeakResidentKb();
                RequestStage(*GetGameManager(), g_options.stage);
                Next(1);
            }
            break;
        case 1:  // the stage settles
            if (!dynamic_cast<SceneStage*>(GameManager::FindScene(this, "action"))) {
                m_wait = 0;
                break;
            }
            if (m_wait >= g_options.warmup) {
                g_results.cpuSeconds = -ProcessCpuSeconds();
                m_timing = true;
                g_profile.counting = true;
                Next(2);
            }
            break;
        case 2:  // timed frames, three of which may be saved
            if (!g_options.shot.empty() &&
                (m_wait == 1 || m_wait == g_options.frames / 2 || m_wait == g_options.frames))
                m_shotNext = true;
            if (m_wait >= g_options.frames) {
                g_results.cpuSeconds += ProcessCpuSeconds();
                m_timing = false;
                g_profile.counting = false;
                g_results.endPeakKb = PeakResidentKb();
                Finish(true);
            }
            break;
        }
    }

private:
    static void RequestStage(GameManager& manager, int stage) {
        void (GameManager::*const requests[])() = {&GameManager::RequestStage1, &GameManager::RequestStage2,
                                                   &GameManager::RequestStage3, &GameManager::RequestStage4,
                                                   &GameManager::RequestStage5, &GameManager::RequestStage6};
        (manager.*requests[stage - 1])();
    }
    void Next(int phase) {
        m_phase = phase;
        m_wait = 0;
    }
    void Finish(bool finished) {
        g_results.finished = finished;
        m_phase = 3;
        PostQuitMessage(0);
    }
    void TakeShot() {
        m_shotNext = false;
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        if (!orv::d3d9::ReadBackBuffer(GetDevice(), rgba, w, h)) return;
        const std::string path = g_options.shot + "-" + std::to_string(w) + "x" + std::to_string(h) + "-" +
                                 std::to_string(++m_shots) + ".ppm";
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << w << " " << h << "\n255\n";
        for (size_t i = 0; i < rgba.size(); i += 4) out.write(reinterpret_cast<const char*>(&rgba[i]), 3);
    }

    int m_phase = 0;
    int m_wait = 0;
    int m_frames = 0;
    bool m_timing = false;
    bool m_shotNext = false;
    int m_shots = 0;
    double m_updateSeconds = 0.0;
    double m_renderSeconds = 0.0;
};

Quorvex::SceneBase* MakeRoot() { return new DrivingRoot(); }

// Stage 1 in this process at the child's size; prints its figures.
int RunChild() {
    if (const char* threads = std::getenv("LP_NUM_THREADS")) g_renderThreads = std::max(1, std::atoi(threads));
    g_profile.timeGroups = g_options.profile;
    Quorvex::SetRenderProfile(&g_profile);
    static HINSTANCE__ instance{};
    std::wstring commandLine =
        L"-windowed -width:" + std::to_wstring(g_options.width) + L" -height:" + std::to_wstring(g_options.height);
    // The game's own log lines would bury the figures.
    std::fflush(stdout);
    std::fflush(stderr);
    const int console = dup(STDOUT_FILENO);
    const int errors = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
    }
    const int exitCode = Quorvex::RunWinMain(&MakeRoot, &instance, nullptr, commandLine.data(), SW_SHOWNORMAL);
    std::fflush(stdout);
    std::fflush(stderr);
    if (console >= 0) dup2(console, STDOUT_FILENO);
    if (errors >= 0) dup2(errors, STDERR_FILENO);
    Quorvex::SetRenderProfile(nullptr);
    const Results* root = &g_results;
    if (exitCode != 0 || !root->finished || root->samples.empty()) {
        std::printf("  stage %d did not run to the end of the timed frames (exit code %d)\n", g_options.stage,
                    exitCode);
        return 1;
    }
    const int n = static_cast<int>(root->samples.size());
    const double ms = 1000.0;
    if (!g_options.profile) {
        auto column = [&](double Sample::*field) {
            std::vector<double> values;
            for (const Sample& s : root->samples) values.push_back(s.*field * ms);
            return values;
        };
        const std::vector<double> frames = column(&Sample::frame);
        std::printf("  frame          median %7.2f ms   90th percentile %7.2f ms   (%d frames)\n",
                    Percentile(frames, 0.5), Percentile(frames, 0.9), n);
        const struct {
            const char* name;
            double Sample::*field;
        } parts[] = {
            {"update", &Sample::update},         {"command writing", &Sample::write}, {"replay", &Sample::replay},
            {"rest of render", &Sample::render}, {"present", &Sample::present},
        };
        for (const auto& part : parts) {
            const std::vector<double> values = column(part.field);
            std::printf("  %-15s median %7.2f ms   90th percentile %7.2f ms\n", part.name, Percentile(values, 0.5),
                        Percentile(values, 0.9));
        }
        // What the frames cost the machine, whatever else runs on it: on an
        // idle machine the frame takes at least this over the render threads.
        std::printf("  processor time %7.2f ms per frame over all threads (/ %d render threads: %.2f ms)\n",
                    root->cpuSeconds * ms / n, g_renderThreads, root->cpuSeconds * ms / n / g_renderThreads);
        std::printf("  peak resident  %ld MB when stage %d was asked for, %ld MB after the run (+%ld MB)\n",
                    root->titlePeakKb / 1024, g_options.stage, root->endPeakKb / 1024,
                    (root->endPeakKb - root->titlePeakKb) / 1024);
    } else {
        std::vector<std::pair<std::string, Profile::Group>> groups(g_profile.groups.begin(), g_profile.groups.end());
        std::stable_sort(groups.begin(), groups.end(),
                         [](const auto& a, const auto& b) { return a.second.order < b.second.order; });
        double total = 0.0;
        for (const Sample& s : root->samples) total += s.frame;
        const double screen = double(g_options.width) * g_options.height;
        // Thousands of pixels per frame and the overdraw, written then
        // shaded; then the triangles and draw calls per frame.
        auto pixels = [&](const Profile::Pixels& p) {
            char text[128];
            if (p.shaded >= 0)
                std::snprintf(text, sizeof text, "%7.0f k %5.2f x   %7.0f k %5.2f x", p.written / n / 1000,
                              p.written / n / screen, p.shaded / n / 1000, p.shaded / n / screen);
            else
                std::snprintf(text, sizeof text, "%7.0f k %5.2f x", p.written / n / 1000, p.written / n / screen);
            const size_t length = std::strlen(text);
            std::snprintf(text + length, sizeof text - length, "   %7.0f triangles %5.0f draws", p.triangles / n,
                          p.draws / n);
            return std::string(text);
        };
        std::printf(
            "  profiling pass (device waits around each group), mean per frame, frame %.2f ms"
            " (processor time of all threads in brackets); pixels written and shaded with their overdraw"
            " (over %.0f k on screen), and triangles and draw calls:\n",
            total * ms / n, screen / 1000);
        double groupSum = 0.0;
        Profile::Pixels all;
        for (const auto& [name, group] : groups) {
            std::printf("    %-14s key %5d  %7.2f ms  (%7.2f ms)  %s\n", name.c_str(), group.order,
                        group.seconds * ms / n, group.cpuSeconds * ms / n, pixels(group).c_str());
            if (name == "End")
                for (const auto& [pass, timing] : g_profile.passes)
                    std::printf("      %-20s %7.2f ms  (%7.2f ms)  %s\n", pass.c_str(), timing.seconds * ms / n,
                                timing.cpuSeconds * ms / n, pixels(timing).c_str());
            groupSum += group.seconds;
            all.written += group.written;
            all.shaded += group.shaded;
            all.triangles += group.triangles;
            all.draws += group.draws;
        }
        std::printf("    %-24s %7.2f ms  %13s  %s\n", "all groups", groupSum * ms / n, "", pixels(all).c_str());
        double update = 0.0, render = 0.0;
        for (const Sample& s : root->samples) {
            update += s.update;
            render += s.write + s.replay + s.render;
        }
        std::printf("    %-24s %7.2f ms\n", "update", update * ms / n);
        std::printf("    %-24s %7.2f ms\n", "render outside groups", (render - groupSum) * ms / n);
        std::printf("    %-24s %7.2f ms\n", "present", (total - update - render) * ms / n);
    }
    return 0;
}

struct Config {
    int width, height, threads;
    bool twoCores;
    const char* name;
};

// Runs one pass of one configuration in a fresh process.
int Spawn(const char* self, const Config& config, bool profile) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (config.twoCores && (sched_getaffinity(0, sizeof(set), &set) != 0 || CPU_COUNT(&set) != 2)) {
            CPU_ZERO(&set);
            CPU_SET(0, &set);
            CPU_SET(1, &set);
            sched_setaffinity(0, sizeof(set), &set);
        }
        setenv("LP_NUM_THREADS", std::to_string(config.threads).c_str(), 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // The allocator settings the game's launcher gives it.
        orv::SetLargeHeapPagesForNextProgram();
        std::vector<std::string> args = {self,
                                         "--child",
                                         std::to_string(config.width),
                                         std::to_string(config.height),
                                         profile ? "1" : "0",
                                         "--frames",
                                         std::to_string(g_options.frames),
                                         "--warmup",
                                         std::to_string(g_options.warmup),
                                         "--stage",
                                         std::to_string(g_options.stage)};
        if (!g_options.shot.empty() && !profile) {
            args.push_back("--shot");
            args.push_back(g_options.shot);
        }
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(self, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// A P6 picture as written by TakeShot: false when unreadable.
bool ReadPpm(const std::string& path, int& w, int& h, std::vector<uint8_t>& rgb) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    if (!(in >> magic >> w >> h >> maxValue) || magic != "P6" || w <= 0 || h <= 0 || maxValue != 255) return false;
    in.get();
    rgb.resize(size_t(w) * h * 3);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size())));
}

// Prints how far each picture of set `b` lies from the same one of set `a`.
int ComparePictures(const std::string& a, const std::string& b) {
    constexpr double kMeanTolerance = 1.5, kShareTolerance = 2.0;
    constexpr int kFar = 24;
    int compared = 0, outside = 0;
    for (const char* size : {"1280x720", "640x360"}) {
        for (int n = 1; n <= 3; ++n) {
            const std::string suffix = std::string("-") + size + "-" + std::to_string(n) + ".ppm";
            int wa = 0, ha = 0, wb = 0, hb = 0;
            std::vector<uint8_t> pa, pb;
            if (!ReadPpm(a + suffix, wa, ha, pa) || !ReadPpm(b + suffix, wb, hb, pb)) continue;
            if (wa != wb || ha != hb) {
                std::printf("  %s frame %d: sizes differ\n", size, n);
                ++outside;
                continue;
            }
            double sum = 0;
            size_t far = 0;
            for (size_t i = 0; i < pa.size(); i += 3) {
                int worst = 0;
                for (size_t c = 0; c < 3; ++c) {
                    const int d = std::abs(int(pa[i + c]) - int(pb[i + c]));
                    sum += d;
                    worst = std::max(worst, d);
                }
                far += worst > kFar;
            }
            const double mean = sum / double(pa.size());
            const double share = 100.0 * double(far) / double(pa.size() / 3);
            const bool within = mean <= kMeanTolerance && share <= kShareTolerance;
            std::printf("  %s frame %d: mean difference %.2f of 255, %.2f %% of pixels more than %d apart%s\n", size,
                        n, mean, share, kFar, within ? "" : "  (OUTSIDE the tolerance)");
            ++compared;
            outside += !within;
        }
    }
    std::printf("%d pictures compared (tolerance: mean %.1f, share %.0f %%), %d outside\n", compared, kMeanTolerance,
                kShareTolerance, outside);
    return compared > 0 && outside == 0 ? 0 : 1;
}

std::filesystem::path GameDir() {
    if (const char* dir = std::getenv("ORV_GAME_DIR")) return dir;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "game";
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (a == "--frames")
            g_options.frames = std::max(1, std::atoi(next().c_str()));
        else if (a == "--warmup")
            g_options.warmup = std::max(1, std::atoi(next().c_str()));
        else if (a == "--size")
            g_options.onlySize = next();
        else if (a == "--stage")
            g_options.stage = std::clamp(std::atoi(next().c_str()), 1, 6);
        else if (a == "--shot")
            g_options.shot = std::filesystem::absolute(next()).string();
        else if (a == "--compare" && i + 2 < argc) {
            const std::string first = argv[++i];
            return ComparePictures(first, argv[++i]);
        } else if (a == "--child" && i + 3 < argc) {
            g_options.width = std::atoi(argv[++i]);
            g_options.height = std::atoi(argv[++i]);
            g_options.profile = std::atoi(argv[++i]) != 0;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--frames N] [--warmup N] [--size 720|360] [--stage 1-6] [--shot PREFIX]\n"
                         "       %s --compare PREFIX PREFIX\n",
                         argv[0], argv[0]);
            return 2;
        }
    }
    std::error_code error;
    std::filesystem::current_path(GameDir(), error);
    if (error) {
        std::fprintf(stderr, "the game folder %s cannot be entered: %s\n", GameDir().c_str(),
                     error.message().c_str());
        return 1;
    }
    if (g_options.width > 0) return RunChild();

    const Config configs[] = {
        {1280, 720, 8, false, "1280 x 720, 8 render threads"},
        {640, 360, 2, true, "640 x 360, 2 cores (LP_NUM_THREADS=2)"},
    };
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    int failures = 0;
    for (const Config& config : configs) {
        if (!g_options.onlySize.empty() && g_options.onlySize != std::to_string(config.height)) continue;
        std::printf("stage %d at %s: %d frames timed after %d frames of play\n", g_options.stage, config.name,
                    g_options.frames, g_options.warmup);
        failures += Spawn(self.c_str(), config, false) != 0;
        failures += Spawn(self.c_str(), config, true) != 0;
    }
    return failures ? 1 : 0;
}
