// A child process on what behaves as a file system without working locks:
// every flock(2) fails with ENOLCK, as on an NFS mount without its lock
// service. A seccomp filter does it, so it holds across exec for a real
// program too. On request each rename that must not replace (renameat2 with
// RENAME_NOREPLACE, how files are set aside), or each lock, also stops until
// the test lets it go, so a test can change the folder at that very step. Beside it, the
// ids of processes that have ended or still run, as temporaries carry them.
#pragma once
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <stddef.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>  // RENAME_NOREPLACE
#include <cstring>
#include <functional>
#include <string>

namespace test_support {

class LocklessChild {
public:
    // What stops until the test lets it go.
    enum class Hold { kNothing, kRenames, kLocks };

    LocklessChild() = default;
    LocklessChild(const LocklessChild&) = delete;
    LocklessChild& operator=(const LocklessChild&) = delete;
    ~LocklessChild() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (listener_ >= 0) ::close(listener_);
    }

    // Forks a child that runs `body` (which ends in exec or _exit) under the
    // filter. False with why when the filter could not be put in place.
    bool Start(const std::function<void()>& body, Hold hold, std::string& why) {
        int channel[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) return Failed(why, "socketpair");
        pid_ = ::fork();
        if (pid_ < 0) return Failed(why, "fork");
        if (pid_ == 0) {
            ::close(channel[0]);
            const int listener = Filter(hold);
            SendResult(channel[1], listener);
            ::close(channel[1]);
            if (listener == -1) ::_exit(120);
            if (listener >= 0) ::close(listener);
            body();
            ::_exit(121);
        }
        ::close(channel[1]);
        const bool ready = ReceiveResult(channel[0]);
        ::close(channel[0]);
        if (!ready) return Failed(why, "the seccomp filter");
        return true;
    }

    pid_t Pid() const { return pid_; }

    // Waits up to `wait` for the next held lock.
    bool NextLock(std::chrono::milliseconds wait) {
        return Receive(wait) && ::ioctl(listener_, SECCOMP_IOCTL_NOTIF_ID_VALID, &notice_.id) == 0;
    }

    // Waits up to `wait` for the next held rename: true with its two names.
    bool NextRename(std::string& from, std::string& to, std::chrono::milliseconds wait) {
        if (!Receive(wait)) return false;
        from = ReadName(notice_.data.args[1]);
        to = ReadName(notice_.data.args[3]);
        return ::ioctl(listener_, SECCOMP_IOCTL_NOTIF_ID_VALID, &notice_.id) == 0;
    }

    // Lets the held call go on: a rename as asked, a lock refused.
    void Release() {
        seccomp_notif_resp answer{};
        answer.id = notice_.id;
        if (notice_.data.nr == __NR_flock)
            answer.error = -ENOLCK;
        else
            answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        ::ioctl(listener_, SECCOMP_IOCTL_NOTIF_SEND, &answer);
    }

    // Lets every later held call go on at once until the child ends, at most
    // `wait`: its wait status, or -1 when it had to be killed.
    int Finish(std::chrono::milliseconds wait) {
        const auto until = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return status;
            }
            if (listener_ >= 0 && Receive(std::chrono::milliseconds(20)))
                Release();
            else if (listener_ < 0)
                ::usleep(20000);
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = 0;
        return -1;
    }

private:
    static bool Failed(std::string& why, const char* what) {
        why = std::string(what) + ": " + std::strerror(errno);
        return false;
    }

    // In the child: installs the filter. The listener's descriptor when
    // calls are held, -2 when none is, -1 when it failed.
    static int Filter(Hold hold) {
#if defined(__x86_64__)
        constexpr __u32 kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
        constexpr __u32 kArch = AUDIT_ARCH_AARCH64;
#else
        return -1;
#endif
        constexpr __u32 kFlagsLow = offsetof(seccomp_data, args) + 4 * sizeof(__u64);
        sock_filter program[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_flock, 0, 1),
            BPF_STMT(BPF_RET | BPF_K,
                     hold == Hold::kLocks ? SECCOMP_RET_USER_NOTIF : SECCOMP_RET_ERRNO | (ENOLCK & SECCOMP_RET_DATA)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 3),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kFlagsLow),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, RENAME_NOREPLACE, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, hold == Hold::kRenames ? SECCOMP_RET_USER_NOTIF : SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        const sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
        const bool held = hold != Hold::kNothing;
        const long result =
            ::syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, held ? SECCOMP_FILTER_FLAG_NEW_LISTENER : 0, &filter);
        if (result < 0) return -1;
        return held ? static_cast<int>(result) : -2;
    }

    // The child's answer: one byte, with the listener's descriptor when there
    // is one.
    static void SendResult(int channel, int listener) {
        char byte = listener == -1 ? 'n' : 'y';
        iovec part{&byte, 1};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        if (listener >= 0) {
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            cmsghdr* header = CMSG_FIRSTHDR(&message);
            header->cmsg_level = SOL_SOCKET;
            header->cmsg_type = SCM_RIGHTS;
            header->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(header), &listener, sizeof(int));
        }
        while (::sendmsg(channel, &message, 0) < 0 && errno == EINTR) {
        }
    }

    bool ReceiveResult(int channel) {
        char byte = 0;
        iovec part{&byte, 1};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        ssize_t got;
        while ((got = ::recvmsg(channel, &message, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
        }
        if (got != 1 || byte != 'y') {
            errno = EPERM;
            return false;
        }
        if (cmsghdr* header = CMSG_FIRSTHDR(&message); header && header->cmsg_type == SCM_RIGHTS)
            std::memcpy(&listener_, CMSG_DATA(header), sizeof(int));
        return true;
    }

    bool Receive(std::chrono::milliseconds wait) {
        if (listener_ < 0) return false;
        pollfd ready{listener_, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(wait.count())) != 1 || !(ready.revents & POLLIN)) return false;
        notice_ = seccomp_notif{};
        return ::ioctl(listener_, SECCOMP_IOCTL_NOTIF_RECV, &notice_) == 0;
    }

    // A name in the stopped child's memory, read a page at most at a time
    // (the next page may not be mapped).
    std::string ReadName(__u64 address) const {
        const int memory = ::open(("/proc/" + std::to_string(pid_) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
        std::string name;
        if (memory < 0) return name;
        const long page = ::sysconf(_SC_PAGESIZE);
        char chunk[4096];
        while (name.size() < 4096) {
            const size_t room = std::min<size_t>(sizeof chunk, page - (address % page));
            const ssize_t got = ::pread(memory, chunk, room, static_cast<off_t>(address));
            if (got <= 0) break;
            const char* end = static_cast<const char*>(std::memchr(chunk, '\0', static_cast<size_t>(got)));
            name.append(chunk, end ? end - chunk : got);
            if (end) break;
            address += static_cast<__u64>(got);
        }
        ::close(memory);
        return name;
    }

    pid_t pid_ = 0;
    int listener_ = -1;
    seccomp_notif notice_{};
};

// The process id of a child that has ended, reaped: no process has it (until
// the system hands it out again, long after).
inline pid_t EndedProcessId() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    if (child > 0) ::waitpid(child, nullptr, 0);
    return child;
}

// A child that only waits, until it is killed with this object.
class WaitingProcess {
public:
    WaitingProcess() : pid_(::fork()) {
        if (pid_ == 0) {
            ::pause();
            ::_exit(0);
        }
    }
    WaitingProcess(const WaitingProcess&) = delete;
    WaitingProcess& operator=(const WaitingProcess&) = delete;
    ~WaitingProcess() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_;
};

}  // namespace test_support
