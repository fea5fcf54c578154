// The interruption of a program with children at work: held and forwarded to the children's
// groups while a hold is alive, the default action otherwise, and a group ended whole.
#include "children/interruption.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A child in a group of its own that leaves a grandchild in the group, both sleeping; with
// `ignoreTerm` both ignore SIGTERM. The grandchild's id comes back through a pipe.
struct Family {
    pid_t child = 0;
    pid_t grandchild = 0;
};

Family StartFamily(bool ignoreTerm) {
    int ids[2];
    EXPECT_EQ(::pipe(ids), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::setpgid(0, 0);
        children::ResetInChild();
        if (ignoreTerm) ::signal(SIGTERM, SIG_IGN);
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            for (;;) ::pause();
        }
        static_cast<void>(::write(ids[1], &grandchild, sizeof grandchild));
        for (;;) ::pause();
    }
    ::setpgid(child, child);
    ::close(ids[1]);
    Family family{child, 0};
    EXPECT_EQ(::read(ids[0], &family.grandchild, sizeof family.grandchild),
              static_cast<ssize_t>(sizeof family.grandchild));
    ::close(ids[0]);
    return family;
}

// Whether the process is gone or a zombie nobody will reap (its parent, our child, is gone).
bool Ended(pid_t pid) {
    for (int i = 0; i < 200; ++i) {
        if (::kill(pid, 0) != 0) return true;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
        if (FILE* stat = std::fopen(path, "r")) {
            char state = '?';
            const int read = std::fscanf(stat, "%*d %*s %c", &state);
            std::fclose(stat);
            if (read == 1 && state == 'Z') return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(Interruption, HeldSignalIsForwardedToTheGroupsAndRecorded) {
    children::HandleInterruptions();
    const children::InterruptionHold hold;
    const Family family = StartFamily(false);
    const children::ChildGroup group(family.child);
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);  // would end this process without the hold
    EXPECT_EQ(children::InterruptingSignal(), SIGTERM);
    EXPECT_THROW(children::ThrowIfInterrupted(), children::Interruption);
    const int status = children::EndGroup(family.child, SIGTERM, 2s);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(Ended(family.grandchild));
}

TEST(Interruption, WithoutAHoldTheSignalEndsTheProgram) {
    EXPECT_EXIT(
        {
            children::HandleInterruptions();
            { const children::InterruptionHold hold; }
            ::raise(SIGINT);
            std::this_thread::sleep_for(1s);
            std::exit(0);
        },
        testing::KilledBySignal(SIGINT), "");
}

TEST(Interruption, EndGroupKillsWhatIgnoresTheSignal) {
    const Family family = StartFamily(true);
    const auto start = std::chrono::steady_clock::now();
    const int status = children::EndGroup(family.child, SIGTERM, 200ms);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_TRUE(Ended(family.grandchild));
}

}  // namespace
