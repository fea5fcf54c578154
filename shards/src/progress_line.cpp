/*
 * Builds the text of a progress line that overwrites itself on a terminal. Redraw starts with a
 * carriage return, adds an estimate from TimeLeftText once the rate means something, and pads with
 * blanks over a longer previous line. Its length is remembered between calls, so one object should
 * serve one line.
 */
#include "shards/progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace shards {
namespace {

// Below this the rate of the blocks done is mostly the start of the threads.
constexpr double kSecondsBeforeEstimate = 1.0;

}  // namespace

std::string TimeLeftText(double seconds) {
    // Rounding up comes before the unit is chosen, so 59.5 becomes 60 and reads "1 min 0 s", not
    // "60 s".
    const auto whole = static_cast<unsigned long long>(std::max(1.0, std::ceil(seconds)));
    char text[48];
    if (whole < 60) {
        std::snprintf(text, sizeof text, "%llu s", whole);
    } else if (whole < 3600) {
        std::snprintf(text, sizeof text, "%llu min %llu s", whole / 60, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%llu h %02llu min", whole / 3600, whole % 3600 / 60);
    }
    return text;
}

std::string ProgressLine::Redraw(std::uint64_t done, std::uint64_t total, double seconds) {
    // In double, 100 * done cannot overflow; short of the end the line never says 100%.
    const int percent = done >= total
                            ? 100
                            : std::min(99, static_cast<int>(100.0 * static_cast<double>(done) /
                                                            static_cast<double>(total)));
    char head[128];
    std::snprintf(head, sizeof head, "%s: %3d%% of %llu blocks, %.1f s", label_.c_str(), percent,
                  static_cast<unsigned long long>(total), seconds);
    std::string line = head;
    if (done > 0 && done < total && seconds >= kSecondsBeforeEstimate) {
        const double left = seconds * static_cast<double>(total - done) / static_cast<double>(done);
        line += ", about " + TimeLeftText(left) + " left";
    }
    // Measured before padding, so the next call covers visible text and not old blanks.
    const std::size_t length = line.size();
    if (length < drawn_) line.append(drawn_ - length, ' ');
    drawn_ = length;
    return "\r" + line + (done >= total ? "\n" : "");
}

}  // namespace shards
