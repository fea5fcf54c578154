// RunWorkers hands an exception of a worker or of poll() to its caller once every worker has
// ended, in place of the std::terminate a thread's uncaught exception would be.
#include "analysis/workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>

namespace {

using analysis::RunWorkers;

TEST(RunWorkers, AWorkersExceptionReachesTheCallerAfterEveryWorkerEnded) {
    std::atomic<int> ended{0};
    std::atomic<int> calls{0};
    const auto work = [&] {
        const int call = calls++;
        if (call == 0) throw std::bad_alloc();
        ++ended;
    };
    EXPECT_THROW(RunWorkers(4, work, {}, std::chrono::milliseconds(1)), std::bad_alloc);
    EXPECT_EQ(ended.load(), 3) << "the other workers ran to their end and were joined";

    EXPECT_THROW(RunWorkers(1, [] { throw std::runtime_error("read failed"); }, {}),
                 std::runtime_error);
}

TEST(RunWorkers, AnExceptionOfPollWaitsForTheWorkersAndIsNotFollowedByAnotherPoll) {
    std::atomic<bool> release{false};
    std::atomic<int> polls{0};
    const auto work = [&] {
        while (!release) {
        }
    };
    const auto poll = [&] {
        ++polls;
        release = true;
        throw std::runtime_error("progress line not written");
    };
    EXPECT_THROW(RunWorkers(2, work, poll, std::chrono::milliseconds(1)), std::runtime_error);
    EXPECT_EQ(polls.load(), 1);
}

}  // namespace
