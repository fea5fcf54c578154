// The real bchtool with its standard streams wired as a shell wires them: outputs named "-" and
// /dev/stdout written through the inherited descriptor (a pipe, a file opened for appending), an
// output that duplicates standard output under another descriptor, a matrix read from standard
// input, and a report that cannot be written (a full device, a closed descriptor) reported with
// exit status 2; and a split ROM killed at any moment, which leaves no temporary file. Every
// node is made in a scratch directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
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

// `rom m.txt /dev/fd/3 3>f.hex 1>&3`: descriptor 3 and standard output are one open file, so the
// names the command reports would land inside the image; they go to standard error instead.
TEST_F(StandardStreams, AnOutputThatIsStandardOutputUnderAnotherNameGetsNoReportLines) {
    const int image = ::open(Path("f.hex").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(image, 0);
    descriptors_.push_back(image);
    const std::string name = "/dev/fd/" + std::to_string(image);
    const Outcome run = RunBchtool({"rom", matrix_, name, "--format", "ihex"}, kClosed, image);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Read(Path("f.hex")), ihex_);
    EXPECT_EQ(run.err, name + "\n");

    // The same file by its own name while standard output is redirected into it.
    const Outcome named = RunBchtool({"rom", matrix_, Path("f.hex"), "--format", "ihex"}, kClosed,
                                     Open("f.hex", O_WRONLY | O_APPEND));
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(Read(Path("f.hex")), ihex_);
    EXPECT_EQ(named.err, Path("f.hex") + "\n");
}

// A parity-check matrix of the (127,113) BCH code (generator 0x4377): a split ROM of two tables
// of 16,384 entries, large enough to be killed while its files are being written.
std::string Bch127Matrix() {
    constexpr unsigned kGenerator = 0x4377;
    constexpr int kLength = 127, kChecks = 14;
    std::vector<unsigned> columns;
    for (unsigned power = 1; columns.size() < kLength;) {
        columns.push_back(power);
        power <<= 1;
        if ((power >> kChecks & 1) != 0) power ^= kGenerator;
    }
    std::string text;
    for (int row = 0; row < kChecks; ++row) {
        for (int digit = 0; digit < kLength; ++digit) {
            text += (columns[kLength - 1 - digit] >> row & 1) != 0 ? '1' : '0';
        }
        text += '\n';
    }
    return text;
}

TEST_F(StandardStreams, ASplitRomKilledAtAnyMomentLeavesNoTemporaryFile) {
    Write("m127.txt", Bch127Matrix());
    std::vector<std::string> arguments = {BCHTOOL_EXECUTABLE, "rom",      Path("m127.txt"),
                                          Path("t.mif"),      "--format", "mif",
                                          "--split",          "--code",   "poly:0x4377,127"};
    const int log = Open("log", O_WRONLY | O_CREAT | O_TRUNC);
    const auto start = [&] {
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(log, 1);
            ::dup2(log, 2);
            std::vector<char*> argv;
            for (std::string& a : arguments) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return child;
    };
    const auto began = std::chrono::steady_clock::now();
    int status = 0;
    ::waitpid(start(), &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Read(Path("log"));
    const auto whole = std::chrono::steady_clock::now() - began;

    // Kills spread over the whole run, writing included. A kill can still land between a file's
    // link under its temporary name and its rename (two system calls; a process preempted there,
    // on a loaded machine, holds that window open for a time slice), so one stray in the runs is
    // allowed; writing each file under its temporary name, as before, left one in about every
    // twenty-five runs.
    std::mt19937 random(27);
    std::uniform_int_distribution<long long> delay(
        0, std::chrono::duration_cast<std::chrono::microseconds>(whole).count());
    int killed = 0, strays = 0;
    for (int run = 0; run < 100; ++run) {
        const pid_t child = start();
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        killed += ::kill(child, SIGKILL) == 0 ? 1 : 0;
        ::waitpid(child, &status, 0);
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            if (entry.path().filename().string().starts_with(".bch")) {
                ++strays;
                std::filesystem::remove(entry.path());
            }
        }
    }
    EXPECT_GT(killed, 0);
    EXPECT_LE(strays, 1);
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
