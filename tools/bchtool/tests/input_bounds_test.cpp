// What bchtool reads has a size it can take: a matrix file, a code's matrix file or a ROM image
// larger than its bound is refused before it is read (a sparse file of 10 GiB), a stream once it
// passes the bound (a pipe that never ends); and under --code the matrix under test is the code's
// size exactly, where the bench's own file passes over what comes after its matrix.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bchtool_run.h"
#include "temp_dir.h"
#include "test_matrices.h"

namespace bchtool {
namespace {

const std::string kHamming = std::string(BCH_SOURCE_DIR) + "/examples/hamming-7-4.txt";

std::string Joined(const std::vector<std::string>& line) {
    std::string text;
    for (const std::string& word : line) text += " " + word;
    return text;
}

class InputBounds : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        matrix_ = Write("m.txt", testmatrices::ReferenceMatrixFile());
    }

    // A file of `bytes` bytes that takes no room: a hole the size of the file.
    std::string Sparse(const std::string& name, off_t bytes) const {
        const int fd = ::open(Path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::ftruncate(fd, bytes), 0);
        ::close(fd);
        return Path(name);
    }

    std::string matrix_;
};

TEST_F(InputBounds, AFileLargerThanItsBoundIsRefusedBeforeItIsRead) {
    const std::string huge = Sparse("huge.txt", off_t{10} << 30);
    const std::string tooLarge =
        "is 10737418240 bytes, larger than the 16 MiB a matrix file may have";
    struct Case {
        std::vector<std::string> line;
        bool onStandardInput;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"check", huge}, false, tooLarge},
        {{"check", "-"}, true, tooLarge},  // a file redirected into standard input
        {{"check", huge, "--code", "hamming-7-4"}, false, tooLarge},
        {{"check", kHamming, "--code", huge}, false, tooLarge},
        {{"check", kHamming, "--code", "-"}, true, tooLarge},
        {{"compare", matrix_, "--rom", huge, "--rom-format", "ihex"},
         false,
         "is 10737418240 bytes, more than the 17825792 bytes a ROM image of 2 tables of 2^11 "
         "entries may have"},
        {{"survey", kHamming, "--code", "hamming-7-4", "--rom", huge, "--rom-format", "bin"},
         false,
         "more than the 16779264 bytes a ROM image of 1 table of 2^3 entries may have"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.line));
        RunOptions options;
        const int fd = c.onStandardInput ? ::open(huge.c_str(), O_RDONLY | O_CLOEXEC) : -1;
        if (c.onStandardInput) options.standardInput = fd;
        const auto start = std::chrono::steady_clock::now();
        const Invocation run = RunBchtoolWith(c.line, options);
        if (fd >= 0) ::close(fd);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "read";
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

// A pipe fed without end, as by `yes LINE |`, until the reader closes it.
class EndlessPipe {
public:
    explicit EndlessPipe(std::string line, std::string head = "") {
        EXPECT_EQ(::pipe2(fds_, O_CLOEXEC), 0);
        std::string body;
        while (body.size() < (std::size_t{1} << 16)) body += line;
        writer_ = std::thread([this, head = std::move(head), body = std::move(body)] {
            if (::write(fds_[1], head.data(), head.size()) == static_cast<ssize_t>(head.size())) {
                while (::write(fds_[1], body.data(), body.size()) > 0) {
                }
            }
            ::close(fds_[1]);
        });
    }
    ~EndlessPipe() {
        Close();
        writer_.join();
    }
    int readEnd() const { return fds_[0]; }
    // Ends the writer: its next write fails with EPIPE.
    void Close() {
        if (fds_[0] >= 0) ::close(fds_[0]);
        fds_[0] = -1;
    }

private:
    int fds_[2] = {-1, -1};
    std::thread writer_;
};

TEST_F(InputBounds, AStreamThatNeverEndsIsRefusedOnceItPassesTheBound) {
    std::signal(SIGPIPE, SIG_IGN);  // the writer sees EPIPE once bchtool is done with the pipe
    const std::string benchRows = testmatrices::ReferenceMatrixFile("\n");
    struct Case {
        std::vector<std::string> line;
        std::string head, repeated;
    };
    const std::vector<Case> cases = {
        {{"check", "-"}, "", "\n"},           // yes '' |
        {{"check", "-"}, "", "; comment\n"},  // yes '; comment' |
        {{"check", "-"}, benchRows, "0\n"},   // a whole matrix, then lines without end
        {{"survey", "-", "--code", "hamming-7-4"}, "", "\r\n"},
        {{"check", kHamming, "--code", "-"}, "", "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.line) + " fed with " + testing::PrintToString(c.repeated));
        EndlessPipe pipe(c.repeated, c.head);
        RunOptions options;
        options.standardInput = pipe.readEnd();
        const Invocation run = RunBchtoolWith(c.line, options);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("File \"-\": passes 16 MiB, more than a matrix file may have"),
                  std::string::npos)
            << run.err;
        pipe.Close();
    }
}

TEST_F(InputBounds, AStreamWithinTheBoundIsReadToItsEnd) {
    // The rows come first and 15 MiB of comments after them: taken, as a file of that size is.
    std::string text = testmatrices::ReferenceMatrixFile("\n");
    const std::string comment = "; " + std::string(1000, 'c') + "\n";
    while (text.size() < (std::size_t{15} << 20)) text += comment;
    const std::string file = Write("commented.txt", text);
    const Invocation named = RunBchtoolWith({"check", file});
    EXPECT_EQ(named.status, 0) << named.err;

    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    std::thread writer([&] {
        for (std::size_t at = 0; at < text.size();) {
            const ssize_t wrote = ::write(fds[1], text.data() + at, text.size() - at);
            if (wrote <= 0) break;
            at += static_cast<std::size_t>(wrote);
        }
        ::close(fds[1]);
    });
    RunOptions options;
    options.standardInput = fds[0];
    const Invocation piped = RunBchtoolWith({"check", "-"}, options);
    writer.join();
    ::close(fds[0]);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out.substr(piped.out.find('\n')), named.out.substr(named.out.find('\n')));
}

// Under --code every command refuses a matrix wider or longer than the code, saying what is too
// long, as it refuses a short one; without --code the bench's file keeps its rules.
TEST_F(InputBounds, UnderCodeAMatrixLargerThanTheCodeIsRefusedByEveryCommand) {
    const std::string hammingRows = "0010111\n0101110\n1001011\n";
    const std::string wide = Write("wide.txt", "; a digit too many\n0010111\n01011100\n1001011\n");
    const std::string longer = Write("long.txt", hammingRows + "\n1111111\n");
    const std::string words = Write("words.txt", "0\n");
    const std::string wideMessage =
        "File \"" + wide +
        "\": line 3 has 8 binary digits, more than the 7 positions of the (7,4) code hamming-7-4";
    const std::string longMessage = "File \"" + longer +
                                    "\": holds 4 data lines, more than the 3 check rows of the "
                                    "(7,4) code hamming-7-4: line 5 is the first beyond them";
    const std::vector<std::vector<std::string>> commands = {
        {"check", "M"},
        {"compare", "M"},
        {"survey", "M"},
        {"curve", "M", "--p", "0.01", "0.02", "0.01"},
        {"simulate", "M", "--p", "0.01", "--frames", "100"},
        {"rom", "M", Path("out.hex"), "--format", "ihex"},
        {"hdl", "M", Path("out.v")},
        {"decode", "M", words},
    };
    for (const auto& command : commands) {
        for (const auto& [matrix, message] :
             {std::pair{wide, wideMessage}, {longer, longMessage}}) {
            std::vector<std::string> line = command;
            line[1] = matrix;
            line.insert(line.end(), {"--code", "hamming-7-4"});
            SCOPED_TRACE(Joined(line));
            const Invocation run = RunBchtoolWith(line);
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, "bchtool: " + message + "\n");
        }
    }
    EXPECT_FALSE(std::filesystem::exists(Path("out.hex")));
    EXPECT_FALSE(std::filesystem::exists(Path("out.v")));

    // The bench's file: the digits after the 32nd and the lines after the 11th data line are
    // passed over without --code, refused with --code bch-32-21 (and by listing, which takes it).
    std::string benchText;
    std::istringstream rows(testmatrices::ReferenceMatrixFile("\n"));
    for (std::string row; std::getline(rows, row);)
        benchText += row + (row[0] == ';' ? "\n" : "01\n");
    const std::string bench = Write("bench.txt", benchText + "1111\n");
    const Invocation plain = RunBchtoolWith({"check", matrix_});
    const Invocation passedOver = RunBchtoolWith({"check", bench});
    EXPECT_EQ(passedOver.status, 0) << passedOver.err;
    EXPECT_EQ(passedOver.out.substr(passedOver.out.find('\n')),
              plain.out.substr(plain.out.find('\n')));
    const std::string benchMessage =
        "bchtool: File \"" + bench +
        "\": line 2 has 34 binary digits, more than the 32 positions of the (32,21) BCH code\n";
    for (const std::vector<std::string>& line :
         {std::vector<std::string>{"check", bench, "--code", "bch-32-21"},
          {"listing", bench, Path("rom.asm"), "--code", "bch-32-21"}}) {
        SCOPED_TRACE(Joined(line));
        const Invocation run = RunBchtoolWith(line);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, benchMessage);
    }
}

}  // namespace
}  // namespace bchtool
