// The progress line an exhaustive sweep (the brute force, a C function's, a simulated module's)
// redraws in place on a terminal, standard error, with an estimate of the time left:
//
//   brute force:  37% of 4294967296 blocks, 3.1 s, about 6 s left
//
// The estimate is the time taken so far scaled by the blocks still to do, so it holds for a sweep
// whose blocks take alike; it shows once the sweep has run a second (before that the rate says
// little, and a sweep that ends sooner needs none). The last line, at the end of the sweep, gives
// the time taken and ends the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace shards {

class ProgressLine {
public:
    explicit ProgressLine(std::string label) : label_(std::move(label)) {}

    // The text that redraws the line after `seconds` with `done` of `total` blocks: a carriage
    // return, the line, blanks over the rest of a longer line drawn before it, and a newline once
    // done reaches total.
    std::string Redraw(std::uint64_t done, std::uint64_t total, double seconds);

private:
    std::string label_;
    std::size_t drawn_ = 0;  // the length of the line drawn last
};

// A time left in whole seconds, rounded up, as the line shows it: "6 s", "4 min 10 s",
// "2 h 05 min" (seconds are left out past an hour).
std::string TimeLeftText(double seconds);

}  // namespace shards
