// The error-rate plot of `curve` and `simulate` as bchtool builds it before the drawing module
// draws it (bchtool/curve_plot.h): the exact frame and bit error rates of both decoders and of
// uncoded transmission as curves, and the simulated rates as points with their intervals, the
// three told apart by colour (the Okabe–Ito palette, which colour-blind readers tell apart) and by
// marker shape, frames from bits by solid and dashed lines.
#pragma once

#include <string>
#include <vector>

#include "analysis/channel.h"
#include "analysis/simulation.h"
#include "bchtool/curve_plot.h"
#include "command.h"

namespace bchtool {

struct RatePlotFrame {
    std::string codeTitle;  // "the (32,21) BCH code"
    bool onEbN0 = false;    // x is Eb/N0 in dB, else the crossover probability
    int dataBits = 21;
};

// The exact curves over the points xs (Eb/N0 in dB or p), rates[i] at xs[i]; a marker every
// markerEvery points.
CurvePlot PlotOfExactRates(const RatePlotFrame& frame, const std::vector<double>& xs,
                           const std::vector<analysis::ChannelRates>& rates, int markerEvery);

// The simulated frame and bit error rates of each decoder at xs[i], from tallies[i] with their
// intervals at the given confidence, added to the plot; the axis lowered to the decade of the
// lowest simulated rate where that is below plot.yMin.
void AddSimulatedRates(CurvePlot& plot, const RatePlotFrame& frame, const std::vector<double>& xs,
                       const std::vector<analysis::SimulationTally>& tallies, double confidence);

// PNG, or SVG for a file name ending in ".svg" (in any case).
PlotFormat PlotFormatOfFile(const std::string& fileName);

// Draws the plot in the format its file's name asks for and writes it through the one writer;
// a picture that cannot be drawn is an error of its file.
void WriteRatePlot(const CommandContext& context, const std::string& fileName, CurvePlot plot);

// The --ymin of the command line: 0 < y < 1.
void RequirePlotFloor(double y);

}  // namespace bchtool
