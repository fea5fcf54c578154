#include "verdicts/channel_axis.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "judged/errors.h"
#include "verdicts/json.h"

namespace verdicts {

using judged::UsageError;

namespace {

void RequireRange(double from, double to, const char* unit) {
    if (!(from < to)) {
        throw UsageError(std::string("the range from ") + ExactText(from) + " to " + ExactText(to) +
                         unit + " is " + (from == to ? "empty" : "inverted") +
                         ": give a FROM below TO");
    }
}

// The decimal places of the shortest text that reads back as `value` (0.1 has 1, 2.5e-3 has 4,
// 20 has 0).
int DecimalPlaces(double value) {
    char text[32];
    const char* end = std::to_chars(text, text + sizeof text, value).ptr;
    const std::string_view shortest(text, static_cast<std::size_t>(end - text));
    const std::size_t e = shortest.find('e');
    const std::string_view digits = shortest.substr(0, e);
    const std::size_t point = digits.find('.');
    int places = point == std::string_view::npos ? 0 : static_cast<int>(digits.size() - point - 1);
    if (e != std::string_view::npos) places -= std::stoi(std::string(shortest.substr(e + 1)));
    return std::max(places, 0);
}

}  // namespace

void RequireCrossover(double p, const char* what) {
    if (!(p >= 0 && p <= 0.5)) {
        throw UsageError(std::string("the crossover probability ") + what + " " + ExactText(p) +
                         " is outside [0, 0.5]");
    }
}

std::vector<double> LinearPoints(double from, double to, double step, const char* unit) {
    RequireRange(from, to, unit);
    if (!(step > 0)) throw UsageError("the step " + ExactText(step) + " must be greater than 0");
    if ((to - from) / step >= kMostAxisPoints)
        throw UsageError("the step " + ExactText(step) + " gives more than 100000 points");
    // Each point is from + i step rounded to the decimal places of FROM and STEP as typed, so
    // that 0 1 0.1 gives 0.3 and not 0.30000000000000004; beyond 15 places a double holds no
    // such rounding, and the sum is kept.
    const int places = std::max(DecimalPlaces(from), DecimalPlaces(step));
    const double scale = std::pow(10.0, places);
    std::vector<double> points;
    for (std::size_t i = 0;; ++i) {
        double x = from + static_cast<double>(i) * step;
        if (x > to + step * 1e-9) break;
        if (places <= 15) x = std::round(x * scale) / scale;
        points.push_back(std::min(x, to));
    }
    return points;
}

std::vector<double> PointsPerDecade(double from, double to, int perDecade) {
    RequireRange(from, to, "");
    if (from == 0) throw UsageError("--per-decade needs a FROM above 0 (a logarithmic axis)");
    const double decades = std::log10(to / from);
    if (decades * perDecade >= kMostAxisPoints)
        throw UsageError("--per-decade gives more than 100000 points");
    std::vector<double> points;
    for (int i = 0;; ++i) {
        const double p = from * std::pow(10.0, static_cast<double>(i) / perDecade);
        if (p > to * (1 + 1e-12)) break;
        points.push_back(std::min(p, to));
    }
    if (points.back() < to) points.push_back(to);  // the range ends where asked
    return points;
}

}  // namespace verdicts
