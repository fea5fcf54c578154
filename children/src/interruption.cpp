// The handler of the signals that interrupt a run, and the ending of a child's process group
// (see interruption.h). The handler touches only lock-free atomics and calls only kill, signal
// and raise, which are safe in a signal handler.
#include "children/interruption.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

namespace children {
namespace {

// More groups than this at once would be one for every thread of a very wide machine; each HDL
// tool run and each C function's process takes one.
constexpr int kGroupSlots = 256;

std::atomic<int> gHolds{0};
std::atomic<int> gSignal{0};
std::array<std::atomic<pid_t>, kGroupSlots> gGroups{};

extern "C" void OnInterruption(int signal) {
    const int saved = errno;
    if (gHolds.load() == 0) {
        // No child at work: the signal's default action, as if no handler were installed. The
        // signal stays blocked until the handler returns, and then ends the program.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        errno = saved;
        return;
    }
    int none = 0;
    gSignal.compare_exchange_strong(none, signal);
    for (const std::atomic<pid_t>& group : gGroups) {
        const pid_t id = group.load();
        if (id > 0) ::kill(-id, signal);
    }
    errno = saved;
}

std::string SignalText(int signal) {
    const char* name = ::strsignal(signal);
    return "signal " + std::to_string(signal) +
           (name != nullptr ? std::string(" (") + name + ")" : std::string());
}

}  // namespace

void HandleInterruptions() {
    struct sigaction action {};
    action.sa_handler = OnInterruption;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGHUP, SIGINT, SIGTERM}) sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
        struct sigaction old {};
        // A signal the program was started with ignored (nohup) stays ignored.
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
}

void ResetInChild() {
    for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == OnInterruption)
            ::signal(signal, SIG_DFL);
    }
}

int InterruptingSignal() { return gSignal.load(); }

Interruption::Interruption(int signal)
    : std::runtime_error("interrupted by " + SignalText(signal)), signal_(signal) {}

void ThrowIfInterrupted() {
    if (const int signal = InterruptingSignal(); signal != 0) throw Interruption(signal);
}

InterruptionHold::InterruptionHold() { ++gHolds; }
InterruptionHold::~InterruptionHold() { --gHolds; }

ChildGroup::ChildGroup(pid_t group) : slot_(-1) {
    for (int i = 0; i < kGroupSlots; ++i) {
        pid_t free = 0;
        if (gGroups[static_cast<std::size_t>(i)].compare_exchange_strong(free, group)) {
            slot_ = i;
            break;
        }
    }
    if (slot_ < 0) {
        ::kill(-group, SIGKILL);
        throw std::runtime_error("too many child processes at once");
    }
    // A signal that came before the group was registered was not forwarded to it.
    if (const int signal = InterruptingSignal(); signal != 0) ::kill(-group, signal);
}

ChildGroup::~ChildGroup() { gGroups[static_cast<std::size_t>(slot_)].store(0); }

bool HasExited(pid_t child) {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) < 0) {
        if (errno != EINTR) return true;  // no such child: reaped already
    }
    return info.si_pid == child;
}

int ReapGroup(pid_t leader) {
    ::kill(-leader, SIGKILL);
    int status = 0;
    while (::waitpid(leader, &status, 0) < 0) {
        if (errno != EINTR) break;
    }
    return status;
}

int EndGroup(pid_t leader, int signal, std::chrono::milliseconds grace) {
    ::kill(-leader, signal);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (!HasExited(leader) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return ReapGroup(leader);
}

}  // namespace children
