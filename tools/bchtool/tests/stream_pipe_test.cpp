// The real bchtool decode between two pipes, as a receiver's program drives it: each block
// written is answered with its line while the input stays open.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "temp_dir.h"
#include "test_matrices.h"

namespace {

// What the descriptor gives until `text` has been read, or for at most ten seconds.
std::string ReadUntil(int fd, const std::string& text) {
    std::string got;
    while (got.find(text) == std::string::npos) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 10000) <= 0) break;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

class StreamPipe : public TempDirTest {};

TEST_F(StreamPipe, DecodeAnswersEachBlockBeforeTheInputEnds) {
    const std::string matrix = Write("m.txt", testmatrices::ReferenceMatrixFile());
    int in[2], out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        for (const int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
        ::execl(BCHTOOL_EXECUTABLE, BCHTOOL_EXECUTABLE, "decode", matrix.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    for (const std::string block : {"7A89C197", "7A89C196"}) {
        const std::string line = block + "\n";
        ASSERT_EQ(::write(in[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
        const std::string answer = ReadUntil(out[0], block + " 7A89C197 ");
        EXPECT_NE(answer.find(block + " 7A89C197 "), std::string::npos) << answer;
    }
    ::close(in[1]);
    ReadUntil(out[0], "\x04");  // to the end
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
