#include "rate_plot.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

#include "bchtool/drawing.h"
#include "files/io_error.h"
#include "numbers.h"

namespace bchtool {
namespace {

// Okabe and Ito's colours: blue, vermillion, black.
constexpr unsigned kReferenceColour = 0x0072B2;
constexpr unsigned kUnderTestColour = 0xD55E00;
constexpr unsigned kUncodedColour = 0x000000;

struct DecoderStyle {
    const char* label;  // empty: uncoded transmission, labelled by its bits
    unsigned rgb;
    Marker marker;
    analysis::ErrorRates analysis::ChannelRates::*exact;
    analysis::FrameTally analysis::SimulationTally::*tally;
};
constexpr DecoderStyle kDecoders[] = {
    {"reference decoder", kReferenceColour, Marker::kCircle, &analysis::ChannelRates::reference,
     &analysis::SimulationTally::reference},
    {"decoder under test", kUnderTestColour, Marker::kSquare, &analysis::ChannelRates::underTest,
     &analysis::SimulationTally::underTest},
    {"", kUncodedColour, Marker::kTriangle, &analysis::ChannelRates::uncoded,
     &analysis::SimulationTally::uncoded}};

std::string LabelOf(const DecoderStyle& d, const RatePlotFrame& frame) {
    if (*d.label != '\0') return d.label;
    return "uncoded (" + std::to_string(frame.dataBits) + " bits" +
           (frame.onEbN0 ? ", R = 1)" : ")");
}

}  // namespace

CurvePlot PlotOfExactRates(const RatePlotFrame& frame, const std::vector<double>& xs,
                           const std::vector<analysis::ChannelRates>& rates, int markerEvery) {
    CurvePlot plot;
    plot.title =
        (frame.onEbN0 ? "BPSK, hard decisions: " : "Binary symmetric channel: ") + frame.codeTitle;
    plot.xLabel = frame.onEbN0 ? "Eb/N0 (dB)" : "crossover probability p";
    plot.logX = !frame.onEbN0;
    plot.yLabel = "error rate (solid: frames, dashed: data bits)";
    for (const DecoderStyle& d : kDecoders) {
        const std::string label = LabelOf(d, frame);
        CurveSeries frames{label + ", frames", d.rgb, false, d.marker, false, true,
                           markerEvery,        0,     {},    {}};
        CurveSeries bits = frames;
        bits.label = label + ", bits";
        bits.dashed = true;
        for (std::size_t i = 0; i < xs.size(); ++i) {
            frames.points.emplace_back(xs[i], (rates[i].*d.exact).frame);
            bits.points.emplace_back(xs[i], (rates[i].*d.exact).bit);
        }
        plot.series.push_back(std::move(frames));
        plot.series.push_back(std::move(bits));
    }
    return plot;
}

void AddSimulatedRates(CurvePlot& plot, const RatePlotFrame& frame, const std::vector<double>& xs,
                       const std::vector<analysis::SimulationTally>& tallies, double confidence) {
    double lowest = 1;
    for (const DecoderStyle& d : kDecoders) {
        const std::string label = LabelOf(d, frame);
        CurveSeries frames{
            label + ", frames simulated", d.rgb, false, d.marker, true, false, 1, 0, {}, {}};
        CurveSeries bits = frames;
        bits.label = label + ", bits simulated";
        bits.dashed = true;
        for (std::size_t i = 0; i < xs.size(); ++i) {
            const analysis::EstimatedRates r = analysis::EstimateRates(
                tallies[i].*d.tally, tallies[i].frames, confidence, frame.dataBits);
            for (const auto& [series, rate] :
                 {std::pair{&frames, r.frame}, std::pair{&bits, r.bit}}) {
                series->points.emplace_back(xs[i], rate.rate);
                series->bars.emplace_back(rate.low, rate.high);
                if (rate.rate > 0) lowest = std::min(lowest, rate.rate);
            }
        }
        plot.series.push_back(std::move(frames));
        plot.series.push_back(std::move(bits));
    }
    plot.yMin = std::min(plot.yMin, std::pow(10.0, std::floor(std::log10(lowest))));
}

PlotFormat PlotFormatOfFile(const std::string& fileName) {
    std::string end = fileName.size() >= 4 ? fileName.substr(fileName.size() - 4) : "";
    std::transform(end.begin(), end.end(), end.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return end == ".svg" ? PlotFormat::kSvg : PlotFormat::kPng;
}

void WriteRatePlot(const CommandContext& context, const std::string& fileName, CurvePlot plot) {
    const DrawingFunctions& drawing =
        context.options.drawing != nullptr ? *context.options.drawing : LoadDrawing();
    plot.format = PlotFormatOfFile(fileName);
    std::string bytes;
    try {
        bytes = drawing.curvePlot(plot);
    } catch (const std::runtime_error& e) {
        throw files::IoError(fileName, e.what());
    }
    WriteFiles(context, {{fileName, bytes, "error-rate plot"}});
}

void RequirePlotFloor(double y) {
    if (!(y > 0 && y < 1))
        throw UsageError("--ymin " + ExactText(y) + " must lie between 0 and 1, e.g. 1e-12");
}

}  // namespace bchtool
