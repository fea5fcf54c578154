// The points of a channel axis (verdicts/channel_axis.h), and the values of an axis option as
// typed.
#pragma once

#include <string>
#include <vector>

#include "verdicts/channel_axis.h"

namespace bchtool {

using verdicts::kMostAxisPoints;
using verdicts::LinearPoints;
using verdicts::PointsPerDecade;
using verdicts::RequireCrossover;

// The values of an axis option that takes one to three numbers (`--ebn0 7`, `--ebn0 4 8 1`),
// read from the option's texts as typed. The command line cannot tell `--ebn0 7 MATRIX` from a
// second value until it is read: a last value that is no number is the command's positional
// argument, handed back in `positional` when that is still empty. Refuses any other value that
// is no finite number, naming the option and the text.
std::vector<double> ReadAxisValues(const char* option, std::vector<std::string> texts,
                                   std::string& positional);

}  // namespace bchtool
