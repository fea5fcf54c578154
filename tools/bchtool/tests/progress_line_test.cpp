// The progress line of a long sweep: its estimate of the time left, and the redraw in place that
// must leave nothing of a longer line before it.
#include "bchtool/progress_line.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bchtool/cli.h"
#include "bchtool_run.h"

namespace bchtool {
namespace {

TEST(ProgressLineTest, EstimatesTheTimeLeftFromTheRateSoFar) {
    ProgressLine line("brute force");
    // No estimate in the first second, nor before a block is done.
    EXPECT_EQ(line.Redraw(0, 4294967296, 0.2), "\rbrute force:   0% of 4294967296 blocks, 0.2 s");
    EXPECT_EQ(line.Redraw(1073741824, 4294967296, 0.9),
              "\rbrute force:  25% of 4294967296 blocks, 0.9 s");
    // A quarter in 2 s: three quarters, 6 s, to go.
    EXPECT_EQ(line.Redraw(1073741824, 4294967296, 2.0),
              "\rbrute force:  25% of 4294967296 blocks, 2.0 s, about 6 s left");
    // The last line ends the line, with the time taken and blanks over the estimate drawn before.
    EXPECT_EQ(line.Redraw(4294967296, 4294967296, 8.04),
              "\rbrute force: 100% of 4294967296 blocks, 8.0 s" +
                  std::string(std::string(", about 6 s left").size(), ' ') + "\n");
}

TEST(ProgressLineTest, PercentNeverReaches100BeforeTheEnd) {
    ProgressLine line("C function");
    const std::uint64_t total = std::uint64_t{1} << 40;
    EXPECT_EQ(line.Redraw(total - 1, total, 0.5),
              "\rC function:  99% of 1099511627776 blocks, 0.5 s");
}

TEST(ProgressLineTest, TimeLeftIsRoundedUpInWholeUnits) {
    const std::pair<double, const char*> cases[] = {
        {0.01, "1 s"},       {5.2, "6 s"},           {59.5, "1 min 0 s"},
        {250, "4 min 10 s"}, {3599.2, "1 h 00 min"}, {7500, "2 h 05 min"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(TimeLeftText(seconds), text) << seconds;
}

// compare --brute-force on a terminal draws the line on standard error and ends it; a report
// on standard output is left as without a terminal.
TEST(ProgressLineTest, BruteForceDrawsItsLineOnATerminalOnly) {
    const std::vector<std::string> args = {"compare", std::string(BCH_SOURCE_DIR) +
                                                          "/app/data/matrix.txt",
                                           "--brute-force", "--slice", "000000000000"};
    RunOptions terminal;
    terminal.progressOnTerminal = true;
    const Invocation drawn = RunBchtoolWith(args, terminal);
    const Invocation plain = RunBchtoolWith(args);
    EXPECT_EQ(drawn.status, 0);
    EXPECT_EQ(drawn.out, plain.out);
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(drawn.err.rfind("\rbrute force:", 0), 0u) << drawn.err;
    EXPECT_NE(drawn.err.find("\rbrute force: 100% of 1048576 blocks, "), std::string::npos);
    EXPECT_EQ(drawn.err.back(), '\n');
}

}  // namespace
}  // namespace bchtool
