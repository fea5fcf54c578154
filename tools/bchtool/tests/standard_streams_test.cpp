// The real bchtool with its standard streams wired as a shell wires them: outputs named "-" and
// /dev/stdout written through the inherited descriptor (a pipe, a file opened for appending), a
// matrix read from standard input, and a report that cannot be written (a full device, a closed
// descriptor) reported with exit status 2. Every node is made in a scratch directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "temp_dir.h"
#include "test_matrices.h"

namespace {

struct Outcome {
    int status = -1;
    std::string out;  // when standard output was a pipe the test read
    std::string err;
};

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    return text;
}

constexpr int kPipe = -2;    // give the child a pipe the test reads
constexpr int kClosed = -1;  // start the child without the descriptor

// Runs bchtool with the given standard input and output descriptors (or kPipe, kClosed).
Outcome RunBchtool(std::vector<std::string> arguments, int input, int output) {
    arguments.insert(arguments.begin(), BCHTOOL_EXECUTABLE);
    int outPipe[2] = {-1, -1}, errPipe[2];
    if (output == kPipe && ::pipe(outPipe) != 0) return {};
    if (::pipe(errPipe) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        if (output == kPipe) output = outPipe[1];
        ::dup2(errPipe[1], 2);
        if (input >= 0) ::dup2(input, 0);
        if (output >= 0) ::dup2(output, 1);
        if (output == kClosed) ::close(1);
        std::vector<char*> argv;
        for (std::string& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(errPipe[1]);
    if (outPipe[1] >= 0) ::close(outPipe[1]);
    Outcome run;
    std::thread outReader([&] {
        if (outPipe[0] >= 0) run.out = ReadAll(outPipe[0]);
    });
    run.err = ReadAll(errPipe[0]);
    outReader.join();
    int status = 0;
    ::waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    for (const int fd : {outPipe[0], errPipe[0]}) {
        if (fd >= 0) ::close(fd);
    }
    return run;
}

class StandardStreams : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        matrix_ = Write("m.txt", testmatrices::ReferenceMatrixFile());
        ihex_ = RunBchtool({"rom", matrix_, Path("rom.hex"), "--format", "ihex"}, kClosed, kPipe)
                            .status == 0
                    ? Read(Path("rom.hex"))
                    : "";
        ASSERT_FALSE(ihex_.empty());
    }
    int Open(const std::string& name, int flags) {
        const int fd = ::open(Path(name).c_str(), flags | O_CLOEXEC, 0644);
        EXPECT_GE(fd, 0) << name;
        descriptors_.push_back(fd);
        return fd;
    }
    void TearDown() override {
        for (const int fd : descriptors_) ::close(fd);
        TempDirTest::TearDown();
    }
    std::string matrix_, ihex_;
    std::vector<int> descriptors_;
};

TEST_F(StandardStreams, AFileOutputOnStandardOutputGoesThroughTheDescriptorItself) {
    for (const char* name : {"-", "/dev/stdout"}) {
        const Outcome piped =
            RunBchtool({"rom", matrix_, name, "--format", "ihex"}, kClosed, kPipe);
        EXPECT_EQ(piped.status, 0) << piped.err;
        EXPECT_EQ(piped.out, ihex_) << name;
        EXPECT_EQ(piped.err, std::string(name) + "\n") << "the report goes to standard error";
    }

    // `>> log`: appended where the shell left the descriptor; nothing the log held is lost.
    Write("log", "kept\n");
    const Outcome appended = RunBchtool({"rom", matrix_, "/dev/stdout", "--format", "ihex"},
                                        kClosed, Open("log", O_WRONLY | O_APPEND));
    EXPECT_EQ(appended.status, 0) << appended.err;
    EXPECT_EQ(Read(Path("log")), "kept\n" + ihex_);
}

TEST_F(StandardStreams, AMatrixNamedDashIsReadFromStandardInput) {
    const Outcome fromFile = RunBchtool({"check", matrix_, "--json"}, kClosed, kPipe);
    const Outcome fromInput = RunBchtool({"check", "-", "--json"}, Open("m.txt", O_RDONLY), kPipe);
    EXPECT_EQ(fromInput.status, fromFile.status) << fromInput.err;
    EXPECT_NE(fromInput.out.find("\"matrix\": \"-\""), std::string::npos) << fromInput.out;

    // Standard input redirected from the file the command would write: refused, file kept.
    const Outcome overInput =
        RunBchtool({"rom", "-", matrix_, "--format", "bin"}, Open("m.txt", O_RDONLY), kPipe);
    EXPECT_EQ(overInput.status, 2);
    EXPECT_NE(overInput.err.find("would overwrite the matrix file"), std::string::npos)
        << overInput.err;
    EXPECT_EQ(Read(matrix_), testmatrices::ReferenceMatrixFile());
}

TEST_F(StandardStreams, AReportThatCannotBeWrittenFailsWithTheReason) {
    const Outcome closed = RunBchtool({"survey", matrix_, "--json"}, kClosed, kClosed);
    EXPECT_EQ(closed.status, 2);
    EXPECT_EQ(closed.err, "bchtool: cannot write to standard output: Bad file descriptor\n");

    // A scratch node of the full device (1, 7): every write fails with ENOSPC, as on a full disk.
    if (::mknod(Path("full").c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0) {
        GTEST_SKIP() << "no device node can be made here";
    }
    const Outcome full = RunBchtool({"curve", matrix_, "--csv"}, kClosed, Open("full", O_WRONLY));
    EXPECT_EQ(full.status, 2);
    EXPECT_EQ(full.err, "bchtool: cannot write to standard output: No space left on device\n");
}

}  // namespace
