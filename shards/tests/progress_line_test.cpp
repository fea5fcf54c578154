// The progress line of a long sweep: its estimate of the time left, and the redraw in place that
// must leave nothing of a longer line before it.
#include "shards/progress_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

namespace shards {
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

}  // namespace
}  // namespace shards
