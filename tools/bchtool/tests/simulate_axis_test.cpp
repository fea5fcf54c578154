// `simulate` over an axis of points and the error-rate plot of `curve` and `simulate` as bchtool
// hands it to the drawing code: the simulated points on the exact curves within their intervals,
// each point's draws its own, the file's format from its name, and the refusals of bad axes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "bchtool/cli.h"
#include "bchtool/drawing.h"
#include "bchtool_run.h"
#include "temp_dir.h"
#include "test_matrices.h"

namespace bchtool {
namespace {

using nlohmann::json;

CurvePlot lastPlot;
std::string RecordPlot(const CurvePlot& plot) {
    lastPlot = plot;
    return "plot bytes";
}
constexpr DrawingFunctions kRecordingDrawing{nullptr, &RecordPlot};

Invocation Bchtool(std::vector<std::string> arguments) {
    RunOptions options;
    options.drawing = &kRecordingDrawing;
    return RunBchtoolWith(std::move(arguments), options);
}

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream stream(line);
    for (std::string cell; std::getline(stream, cell, ',');) cells.push_back(cell);
    return cells;
}

// The CSV as rows of named cells.
std::vector<std::map<std::string, std::string>> ReadCsv(const std::string& text) {
    std::stringstream stream(text);
    std::string line;
    std::getline(stream, line);
    const std::vector<std::string> header = Split(line);
    std::vector<std::map<std::string, std::string>> rows;
    while (std::getline(stream, line)) {
        const std::vector<std::string> cells = Split(line);
        EXPECT_EQ(cells.size(), header.size()) << line;
        std::map<std::string, std::string> row;
        for (std::size_t i = 0; i < std::min(cells.size(), header.size()); ++i)
            row[header[i]] = cells[i];
        rows.push_back(std::move(row));
    }
    return rows;
}

const CurveSeries& SeriesNamed(const CurvePlot& plot, const std::string& label) {
    for (const CurveSeries& series : plot.series) {
        if (series.label == label) return series;
    }
    ADD_FAILURE() << "no series " << label;
    return plot.series.front();
}

class SimulateAxis : public TempDirTest {
protected:
    std::string Reference() { return Write("ref.txt", testmatrices::ReferenceMatrixFile()); }
};

// The plot's simulated points are the CSV's, each inside its interval, and the exact curves go
// through the CSV's exact rates at the simulated points; those exact rates lie in the intervals
// (99.99 %: a correct simulation does not fail by chance).
TEST_F(SimulateAxis, SimulatedPointsLieOnTheExactCurvesWithinTheirIntervals) {
    const std::string plotFile = Path("rates.png");
    const Invocation run =
        Bchtool({"simulate", Reference(), "--ebn0", "3", "7", "2", "--errors", "300", "--frames",
                 "400000", "--confidence", "0.9999", "--csv", "--plot", plotFile});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Read(plotFile), "plot bytes");
    const auto rows = ReadCsv(run.out);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(lastPlot.title, "BPSK, hard decisions: the (32,21) BCH code");
    EXPECT_EQ(lastPlot.yMin, 1e-10);
    const struct {
        const char* column;
        const char* label;
    } rates[] = {{"reference_fer", "reference decoder, frames"},
                 {"reference_ber", "reference decoder, bits"},
                 {"under_test_fer", "decoder under test, frames"},
                 {"under_test_ber", "decoder under test, bits"},
                 {"uncoded_fer", "uncoded (21 bits, R = 1), frames"},
                 {"uncoded_ber", "uncoded (21 bits, R = 1), bits"}};
    for (const auto& rate : rates) {
        SCOPED_TRACE(rate.column);
        const CurveSeries& exact = SeriesNamed(lastPlot, rate.label);
        const CurveSeries& simulated =
            SeriesNamed(lastPlot, std::string(rate.label) + " simulated");
        EXPECT_FALSE(simulated.joined);
        ASSERT_EQ(simulated.points.size(), 3u);
        ASSERT_EQ(simulated.bars.size(), 3u);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::string c = rate.column;
            const double x = std::stod(rows[i].at("ebn0_db"));
            const double low = std::stod(rows[i].at(c + "_low"));
            const double high = std::stod(rows[i].at(c + "_high"));
            const double exactRate = std::stod(rows[i].at(c + "_exact"));
            EXPECT_EQ(x, 3.0 + 2.0 * static_cast<double>(i));
            EXPECT_EQ(simulated.points[i], std::pair(x, std::stod(rows[i].at(c))));
            EXPECT_EQ(simulated.bars[i], std::pair(low, high));
            EXPECT_LE(low, exactRate);
            EXPECT_GE(high, exactRate);
            // The exact curve passes through the same exact rate at the simulated point.
            bool found = false;
            for (const auto& [cx, cy] : exact.points) {
                if (std::abs(cx - x) > 1e-12) continue;
                found = true;
                EXPECT_DOUBLE_EQ(cy, exactRate);
            }
            EXPECT_TRUE(found) << x;
        }
    }
}

// Point i draws from (seed, i) alone: the first point is the single value's run, a point does
// not change when the axis grows past it, and the thread count changes nothing; for --code too.
TEST_F(SimulateAxis, EachPointDrawsItsOwnStreamWhateverTheOtherPointsAndThreads) {
    const std::string m = Reference();
    for (const std::vector<std::string>& code :
         {std::vector<std::string>{}, std::vector<std::string>{"--code", "bch-32-21"}}) {
        SCOPED_TRACE(code.empty() ? "bench" : "--code");
        const auto simulate = [&](std::vector<std::string> line) {
            line.insert(line.begin(), {"simulate", m, "--frames", "70000", "--errors", "0",
                                       "--json", "--seed", "5"});
            line.insert(line.end(), code.begin(), code.end());
            const Invocation run = Bchtool(line);
            EXPECT_EQ(run.status, 0) << run.err;
            json result = json::parse(run.out);
            result.erase("threads");
            return result;
        };
        const json three = simulate({"--p", "0.01", "0.03", "0.01", "--threads", "1"});
        ASSERT_EQ(three["points"].size(), 3u);
        EXPECT_EQ(simulate({"--p", "0.01", "0.03", "0.01", "--threads", "4"}), three);
        EXPECT_EQ(simulate({"--p", "0.01", "0.02", "0.01"})["points"][1], three["points"][1]);
        EXPECT_NE(three["points"][0]["reference"], three["points"][1]["reference"]);
        const json one = simulate({"--p", "0.01"});
        for (const char* key : {"frames", "reference", "underTest", "uncoded"})
            EXPECT_EQ(one[key], three["points"][0][key]) << key;
    }
}

// `simulate --ebn0 7 MATRIX --frames N`: the axis's values end where a value is no number.
TEST_F(SimulateAxis, AnAxisOptionBeforeTheMatrixLeavesItTheMatrix) {
    const std::string m = Reference();
    const Invocation before = Bchtool({"simulate", "--ebn0", "7", m, "--frames", "1000", "--json"});
    const Invocation after = Bchtool({"simulate", m, "--ebn0", "7", "--frames", "1000", "--json"});
    ASSERT_EQ(before.status, 0) << before.err;
    EXPECT_EQ(json::parse(before.out)["frames"], 1000);
    EXPECT_EQ(json::parse(before.out).erase("threads"), json::parse(after.out).erase("threads"));
}

TEST_F(SimulateAxis, ThePlotFileNamesItsFormatAndYminSetsTheAxis) {
    const std::string m = Reference();
    const struct {
        const char* file;
        PlotFormat format;
    } cases[] = {{"a.svg", PlotFormat::kSvg},
                 {"a.SVG", PlotFormat::kSvg},
                 {"a.png", PlotFormat::kPng},
                 {"a.svg.png", PlotFormat::kPng},
                 {"svg", PlotFormat::kPng}};
    for (const auto& c : cases) {
        const Invocation run = Bchtool(
            {"curve", m, "--ebn0", "0", "4", "1", "--plot", Path(c.file), "--ymin", "3e-14"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(lastPlot.format, c.format) << c.file;
        EXPECT_EQ(lastPlot.yMin, 3e-14);
    }
}

TEST_F(SimulateAxis, RefusesBadAxesAndPlotOptionsWithExit2) {
    const std::string m = Reference();
    const struct {
        std::vector<std::string> line;
        const char* message;
    } cases[] = {
        {{"simulate", m, "--ebn0", "4", "8"}, "--ebn0 takes DB or FROM TO STEP"},
        {{"simulate", m, "--ebn0", "8", "4", "1"}, "the range from 8 to 4 dB is inverted"},
        {{"simulate", m, "--ebn0", "4", "8", "0"}, "the step 0 must be greater than 0"},
        {{"simulate", m, "--ebn0", "4", "--per-decade", "2"}, "--per-decade goes with --p"},
        {{"simulate", m, "--p", "0.01", "--per-decade", "2"}, "--per-decade goes with --p FROM TO"},
        {{"simulate", m, "--p", "0.01", "0.1"}, "--p FROM TO needs a STEP or --per-decade N"},
        {{"simulate", m, "--p", "0", "0.1", "--per-decade", "2"}, "needs a FROM above 0"},
        {{"simulate", m, "--p", "0.01", "0.6", "0.1"}, "TO 0.6 is outside [0, 0.5]"},
        {{"simulate", m, "--p", "0.01", "x"}, "--p: 'x' is not a number"},
        {{"simulate", "--p", "0.01"}, "MATRIX is required"},
        {{"simulate", m, "--p", "0.01", "--csv", "--json"}, "give --csv or --json, not both"},
        {{"simulate", m, "--p", "0.01", "--ymin", "1e-5"}, "--ymin goes with --plot"},
        {{"simulate", m, "--p", "0.01", "--plot", Path("a.png"), "--ymin", "1"},
         "--ymin 1 must lie between 0 and 1"},
        {{"curve", m, "--plot", Path("a.png"), "--ymin", "0"}, "--ymin 0 must lie between 0 and 1"},
    };
    for (const auto& c : cases) {
        const Invocation run = Bchtool(c.line);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
}  // namespace bchtool
