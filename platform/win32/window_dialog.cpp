// Message boxes: a line on standard error always, and a box on a desktop, so
// that a report is never lost and never blocks for long.
#include "platform/win32/window_internal.h"

#include "platform/win32/message_box.h"
#include "platform/win32/services.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

namespace {

// The write end of the pipe the termination note goes through, and the
// request's number; set while a CallEndable runs.
volatile sig_atomic_t g_noteFd = -1;
volatile sig_atomic_t g_noted = 0;

void NoteTermination(int signal) {
    g_noted = signal;
    const char byte = 1;
    if (g_noteFd >= 0) [[maybe_unused]]
        const ssize_t written = write(g_noteFd, &byte, 1);
}

std::set<pid_t> ChildrenOf(pid_t thread) {
    std::set<pid_t> children;
    std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/children");
    for (pid_t pid; in >> pid;) children.insert(pid);
    return children;
}

// A pipe whose ends close with it.
struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() {
        if (pipe2(fd, O_CLOEXEC | O_NONBLOCK) != 0) fd[0] = fd[1] = -1;
    }
    ~Pipe() {
        for (int f : fd)
            if (f >= 0) close(f);
    }
    bool Open() const { return fd[0] >= 0; }
};

bool HasDesktop() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return !orv::win32::detail::HeadlessVideo();
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) return false;
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

}  // namespace

namespace orv::win32 {

int CallEndable(const std::function<int()>& show, int* signal, std::chrono::milliseconds limit) {
    static std::mutex oneAtATime;
    std::lock_guard<std::mutex> lock(oneAtATime);
    if (signal) *signal = 0;
    Pipe note, done;
    if (!note.Open() || !done.Open()) return show();

    const pid_t caller = static_cast<pid_t>(syscall(SYS_gettid));
    const std::set<pid_t> before = ChildrenOf(caller);
    g_noted = 0;
    g_noteFd = note.fd[1];
    struct sigaction noting {};
    noting.sa_handler = NoteTermination;
    sigemptyset(&noting.sa_mask);
    struct sigaction oldTerm {
    }, oldInt{};
    sigaction(SIGTERM, &noting, &oldTerm);
    sigaction(SIGINT, &noting, &oldInt);

    // Ends the call's new children once a request came or the limit passed;
    // again every 50 ms, since that may come before the child is there.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + limit;
    std::thread watch([&] {
        pollfd fds[2] = {{note.fd[0], POLLIN, 0}, {done.fd[0], POLLIN, 0}};
        bool ending = false;
        for (;;) {
            int wait = ending ? 50 : -1;
            if (!ending && limit > limit.zero()) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
                wait = static_cast<int>(std::clamp<long long>(left, 0, 60000));
            }
            if (poll(fds, 2, wait) < 0 && errno != EINTR) break;
            if (fds[1].revents) break;
            if (fds[0].revents & POLLIN) {
                char bytes[16];
                while (read(note.fd[0], bytes, sizeof bytes) > 0) {
                }
                ending = true;
            }
            if (limit > limit.zero() && Clock::now() >= deadline) ending = true;
            if (ending)
                for (pid_t child : ChildrenOf(caller))
                    if (!before.count(child)) kill(child, SIGKILL);
        }
    });
    const int result = show();
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(done.fd[1], &byte, 1);
    watch.join();

    sigaction(SIGTERM, &oldTerm, nullptr);
    sigaction(SIGINT, &oldInt, nullptr);
    g_noteFd = -1;
    const int noted = g_noted;
    g_noted = 0;
    if (signal) *signal = noted;
    if (noted) raise(noted);
    return result;
}

}  // namespace orv::win32

namespace orv::win32 {

bool ShowDesktopMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type) {
    if (!HasDesktop()) return false;
    if (ShowDrawnMessageBox(owner, text, caption)) return true;
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    if ((type & 0xF0u) == MB_ICONERROR)
        flags = SDL_MESSAGEBOX_ERROR;
    else if ((type & 0xF0u) == MB_ICONWARNING)
        flags = SDL_MESSAGEBOX_WARNING;
    // SDL's box waits for a click in a child process, with no time limit of
    // its own: it is ended as the drawn box ends.
    return CallEndable(
               [&] {
                   return SDL_ShowSimpleMessageBox(flags, WideToShownUtf8(caption).c_str(),
                                                   WideToShownUtf8(text).c_str(), SdlWindowOf(owner));
               },
               nullptr, std::chrono::seconds(kMessageBoxSeconds)) == 0;
}

}  // namespace orv::win32

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    const std::wstring body = text ? text : L"";
    const std::wstring title = caption ? caption : L"Error";
    // The terminal has it once, led as every failure line, box or not.
    WriteStandardErrorLine(PrintableText("orvalis: " + orv::win32::MessageBoxLine(title, body)));
    orv::win32::ShowDesktopMessageBox(owner, body, title, type);
    return IDOK;
}
