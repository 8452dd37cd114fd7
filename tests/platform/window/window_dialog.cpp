// A wait for the user (a desktop message box) that a termination request
// still ends. The box is stood in for as SDL shows it: a child process that
// waits to be clicked and ignores SIGTERM (the handler it inherits only notes
// it), its parent waiting for it through every interruption.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/win32/window.h"

namespace {

volatile sig_atomic_t g_handed = 0;

void Hand(int signal) { g_handed = signal; }

// 0 when the child ended by itself (the user's click), -1 when it was ended.
// `requestBeforeChild`: the request comes before the child is there.
int ChildBox(bool request, bool requestBeforeChild) {
    if (request && requestBeforeChild) kill(getpid(), SIGTERM);
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGTERM, SIG_IGN);
        sleep(30);
        _exit(0);
    }
    if (request && !requestBeforeChild) kill(getpid(), SIGTERM);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
}

}  // namespace

TEST(EndableCall, ATerminationRequestEndsTheWaitAndReachesTheHandlerBefore) {
    struct sigaction handing {
    }, old{};
    handing.sa_handler = Hand;
    sigemptyset(&handing.sa_mask);
    ASSERT_EQ(sigaction(SIGTERM, &handing, &old), 0);
    const struct {
        const char* what;
        bool beforeChild;
    } cases[] = {{"request while the child waits", false}, {"request before the child is there", true}};
    for (const auto& c : cases) {
        g_handed = 0;
        int ended = -1;
        EXPECT_EQ(orv::win32::CallEndable([&] { return ChildBox(true, c.beforeChild); }, &ended), -1)
            << c.what << ": the box's process was ended";
        EXPECT_EQ(ended, SIGTERM) << c.what;
        EXPECT_EQ(g_handed, SIGTERM) << c.what << ": handed on after the call";
        struct sigaction now {};
        sigaction(SIGTERM, nullptr, &now);
        EXPECT_EQ(now.sa_handler, &Hand) << c.what << ": the handler before is back";
    }
    sigaction(SIGTERM, &old, nullptr);
}

TEST(EndableCall, ALimitEndsTheWaitWithoutARequest) {
    int ended = -1;
    EXPECT_EQ(orv::win32::CallEndable([] { return ChildBox(false, false); }, &ended, std::chrono::milliseconds(200)),
              -1)
        << "the box's process was ended";
    EXPECT_EQ(ended, 0) << "no request to hand on";
}

TEST(EndableCall, WithoutARequestTheCallsResultStands) {
    int ended = -1;
    EXPECT_EQ(orv::win32::CallEndable([] { return 7; }, &ended), 7);
    EXPECT_EQ(ended, 0);
}
