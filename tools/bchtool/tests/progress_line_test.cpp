// compare --brute-force on a terminal draws its progress line (shards/progress_line.h) on
// standard error and ends it; the report on standard output is the same as without a terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bchtool/cli.h"
#include "bchtool_run.h"

namespace bchtool {
namespace {

TEST(ProgressLineTest, BruteForceDrawsItsLineOnATerminalOnly) {
    const std::vector<std::string> args = {"compare",
                                           std::string(BCH_SOURCE_DIR) + "/app/data/matrix.txt",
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
