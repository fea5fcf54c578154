// The real bchtool under a limit of its address space (ulimit -v): a computation whose tables the
// system cannot give is a message and exit status 2, not an abort.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "temp_dir.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // their shadow memory does not fit under the limit
#else
constexpr bool kSanitized = false;
#endif

// The parity-check matrix of a (128,104) code: the 24 unit columns, then pseudo-random ones.
std::string WideCodeMatrix() {
    constexpr int kChecks = 24, kLength = 128;
    std::uint32_t columns[kLength];
    std::uint64_t state = 0x2545F4914F6CDD1Du;
    for (int i = 0; i < kLength; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        columns[i] = i < kChecks ? std::uint32_t{1} << i
                                 : static_cast<std::uint32_t>(state) & ((1u << kChecks) - 1);
    }
    std::string text;
    for (int row = 0; row < kChecks; ++row) {
        for (const std::uint32_t column : columns)
            text += (column >> (kChecks - 1 - row) & 1u) != 0 ? '1' : '0';
        text += '\n';
    }
    return text;
}

class OutOfMemory : public TempDirTest {};

TEST_F(OutOfMemory, ASurveyAboveWhatTheSystemGivesIsAMessageAndStatus2) {
    if (kSanitized) GTEST_SKIP() << "a sanitizer's runtime needs more address space than the limit";
    const std::string matrix = Write("m.txt", WideCodeMatrix());
    int errPipe[2];
    ASSERT_EQ(::pipe(errPipe), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // 256 MiB of address space; the survey's tables at r = 24 take about 385 MB, allowed by
        // --memory.
        const rlimit limit{std::uint64_t{256} << 20, std::uint64_t{256} << 20};
        ::setrlimit(RLIMIT_AS, &limit);
        ::dup2(errPipe[1], 2);
        ::close(errPipe[0]);
        ::execl(BCHTOOL_EXECUTABLE, BCHTOOL_EXECUTABLE, "survey", matrix.c_str(), "--code",
                matrix.c_str(), "--memory", "100000000000", nullptr);
        ::_exit(127);
    }
    ::close(errPipe[1]);
    std::string err;
    char buffer[4096];
    for (ssize_t got; (got = ::read(errPipe[0], buffer, sizeof buffer)) > 0;)
        err.append(buffer, got);
    ::close(errPipe[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << ": " << err;
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(err,
              "bchtool: out of memory: the system refused memory the command needs (the machine "
              "has less, or the process may take less: ulimit -v)\n");
}

}  // namespace
