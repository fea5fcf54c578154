// The points of a channel axis, as `curve` and `simulate` take them: Eb/N0 in dB from FROM to TO
// in steps of STEP, or the crossover probability p from FROM to TO in linear steps or N points a
// decade, logarithmically spaced. Each function refuses a bad range with judged::UsageError,
// naming the value as typed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace verdicts {

// At most this many points on one axis.
inline constexpr std::size_t kMostAxisPoints = 100000;

// Refuses a crossover probability outside [0, 0.5]; `what` names it in the message ("FROM").
void RequireCrossover(double p, const char* what);

// from, from + step, ... up to to (within rounding, to itself being the last), each point
// from + i step rounded to the decimal places of from and step (as their shortest texts have
// them); `unit` follows the values in messages (" dB").
std::vector<double> LinearPoints(double from, double to, double step, const char* unit);

// from, from 10^(1/perDecade), ... up to to, to itself being the last; from > 0.
std::vector<double> PointsPerDecade(double from, double to, int perDecade);

}  // namespace verdicts
