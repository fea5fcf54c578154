// The points of a channel axis, as `curve` and `simulate` take them: Eb/N0 in dB from FROM to TO
// in steps of STEP, or the crossover probability p from FROM to TO in linear steps or N points a
// decade, logarithmically spaced. Each function refuses a bad range with UsageError, naming the
// value as typed.
#pragma once

#include <string>
#include <vector>

namespace bchtool {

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

}  // namespace bchtool

namespace bchtool {

// The values of an axis option that takes one to three numbers (`--ebn0 7`, `--ebn0 4 8 1`),
// read from the option's texts as typed. The command line cannot tell `--ebn0 7 MATRIX` from a
// second value until it is read: a last value that is no number is the command's positional
// argument, handed back in `positional` when that is still empty. Refuses any other value that
// is no finite number, naming the option and the text.
std::vector<double> ReadAxisValues(const char* option, std::vector<std::string> texts,
                                   std::string& positional);

}  // namespace bchtool
