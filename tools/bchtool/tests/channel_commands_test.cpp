// `survey`, `curve` and `simulate` end to end: their reports, the plot handed to the drawing code,
// uncoded transmission at R = 1 in both `curve` and `simulate`, and the refusals of bad input with
// exit status 2.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "analysis/channel.h"
#include "bchtool/cli.h"
#include "bchtool/drawing.h"
#include "bchtool_run.h"
#include "temp_dir.h"
#include "test_matrices.h"

namespace bchtool {
namespace {

using nlohmann::json;

// The drawing code's stand-in: keeps the plot it was given and returns fixed bytes.
CurvePlot lastPlot;
std::string RecordPlot(const CurvePlot& plot) {
    lastPlot = plot;
    return "PNG bytes";
}
constexpr DrawingFunctions kRecordingDrawing{nullptr, &RecordPlot};

Invocation Bchtool(std::vector<std::string> arguments) {
    RunOptions options;
    options.drawing = &kRecordingDrawing;
    return RunBchtoolWith(std::move(arguments), options);
}

class ChannelCommands : public TempDirTest {
protected:
    std::string Reference() { return Write("ref.txt", testmatrices::ReferenceMatrixFile()); }
};

TEST_F(ChannelCommands, SurveyCountsEveryPatternOnceForEachClassOfCodeBlocks) {
    for (const auto& [matrix, casesPerPattern] : {std::pair{testmatrices::ReferenceMatrix(), 1},
                                                  std::pair{testmatrices::SwappedMatrix(), 2}}) {
        const Invocation run =
            Bchtool({"survey", Write("m.txt", testmatrices::MatrixFile(matrix, "\n")), "--json"});
        ASSERT_EQ(run.status, 0) << run.err;
        const json survey = json::parse(run.out);
        EXPECT_EQ(survey["casesPerPattern"], casesPerPattern);
        ASSERT_EQ(survey["byWeight"].size(), 33u);
        ASSERT_EQ(survey["byBurst"].size(), 32u);
        std::uint64_t patterns = 0;
        for (const char* list : {"byWeight", "byBurst"}) {
            for (const json& row : survey[list]) {
                if (std::string(list) == "byWeight")
                    patterns += row["patterns"].get<std::uint64_t>();
                for (const char* decoder : {"reference", "underTest"}) {
                    const json& c = row[decoder];
                    EXPECT_EQ(c["corrected"].get<std::uint64_t>() +
                                  c["flagged"].get<std::uint64_t>() +
                                  c["miscorrected"].get<std::uint64_t>(),
                              row["patterns"].get<std::uint64_t>() * casesPerPattern)
                        << list << " " << row.dump();
                }
            }
        }
        EXPECT_EQ(patterns, std::uint64_t{1} << 32);
        EXPECT_EQ(survey["byWeight"][3]["reference"]["flagged"], 4960 * casesPerPattern);
    }
    const Invocation text = Bchtool(
        {"survey", Write("s.txt", testmatrices::MatrixFile(testmatrices::SwappedMatrix(), "\n"))});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Counts: error patterns times 2: the matrix gives the code blocks 2 "
                            "different syndromes"),
              std::string::npos)
        << text.out;
}

// The CSV holds the same exact counts as the JSON, row for row, the table named in each row; on
// the reference matrix only the patterns with position 32 fare differently under test.
TEST_F(ChannelCommands, SurveyCsvHasARowPerWeightAndPerBurstLength) {
    const auto rowOf = [](const char* table, const json& row, const char* key) {
        std::string text =
            std::string(table) + "," + row[key].dump() + "," + row["patterns"].dump();
        for (const char* decoder : {"reference", "underTest"}) {
            for (const char* outcome : {"corrected", "flagged", "miscorrected"})
                text += "," + row[decoder][outcome].dump();
        }
        return text;
    };
    for (const matrixdecoder::ParityMatrix& matrix :
         {testmatrices::ReferenceMatrix(), testmatrices::SwappedMatrix()}) {
        const std::string file = Write("m.txt", testmatrices::MatrixFile(matrix, "\n"));
        const Invocation csv = Bchtool({"survey", file, "--csv"});
        ASSERT_EQ(csv.status, 0) << csv.err;
        const json survey = json::parse(Bchtool({"survey", file, "--json"}).out);
        std::istringstream lines(csv.out);
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(line,
                  "table,value,patterns,reference_corrected,reference_flagged,"
                  "reference_miscorrected,under_test_corrected,under_test_flagged,"
                  "under_test_miscorrected");
        std::vector<std::string> rows;
        while (std::getline(lines, line)) rows.push_back(line);
        ASSERT_EQ(rows.size(), 33u + 32u);
        for (std::size_t w = 0; w < 33; ++w)
            EXPECT_EQ(rows[w], rowOf("weight", survey["byWeight"][w], "weight")) << w;
        for (std::size_t b = 0; b < 32; ++b)
            EXPECT_EQ(rows[33 + b], rowOf("burst", survey["byBurst"][b], "length")) << b + 1;
        if (matrix == testmatrices::ReferenceMatrix()) {
            EXPECT_EQ(rows[1], "weight,1,32,32,0,0,31,1,0");
            EXPECT_EQ(rows[2], "weight,2,496,496,0,0,465,0,31");
            EXPECT_EQ(rows[3], "weight,3,4960,0,4960,0,0,4960,0");
            EXPECT_EQ(rows[33], "burst,1,32,32,0,0,31,1,0");
        }
    }
}

TEST_F(ChannelCommands, CurveGivesTheExactRatesAsCsvAndJson) {
    const Invocation csv = Bchtool({"curve", Reference(), "--p", "0.01", "0.05", "0.01", "--csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    std::istringstream lines(csv.out);
    std::string header, line;
    std::getline(lines, header);
    EXPECT_EQ(header,
              "p,reference_fer,reference_ber,reference_miscorrected,under_test_fer,under_test_ber,"
              "under_test_miscorrected,uncoded_fer,uncoded_ber,uncoded_miscorrected");
    int rows = 0;
    while (std::getline(lines, line)) {
        ++rows;
        std::vector<double> values;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');)
            values.push_back(std::stod(field));
        ASSERT_EQ(values.size(), 10u) << line;
        EXPECT_NEAR(values[0], 0.01 * rows, 1e-15) << line;
        EXPECT_EQ(values[8], values[0]) << "uncoded bit error rate = p: " << line;
    }
    EXPECT_EQ(rows, 5);

    // Against Eb/N0: the decoders at the coded crossover, uncoded transmission at R = 1.
    const Invocation run = Bchtool({"curve", Reference(), "--ebn0", "4", "10", "3", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const json curve = json::parse(run.out);
    ASSERT_EQ(curve["points"].size(), 3u);
    const json& at7 = curve["points"][1];
    EXPECT_EQ(at7["ebN0Db"], 7.0);
    EXPECT_DOUBLE_EQ(at7["crossover"].get<double>(), analysis::CrossoverOfEbN0(7));
    EXPECT_DOUBLE_EQ(at7["uncoded"]["bit"].get<double>(), analysis::CrossoverOfEbN0(7, 1));
    EXPECT_LT(at7["reference"]["frame"].get<double>(), at7["underTest"]["frame"].get<double>());
}

TEST_F(ChannelCommands, CurvePlotHasLogAxesAndALabelledCurvePerDecoderAndRate) {
    const std::string plotFile = Path("curve.png");
    const Invocation run = Bchtool(
        {"curve", Reference(), "--p", "1e-6", "0.5", "--per-decade", "4", "--plot", plotFile});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Read(plotFile), "PNG bytes");
    EXPECT_TRUE(lastPlot.logX);
    ASSERT_EQ(lastPlot.series.size(), 6u);
    EXPECT_EQ(lastPlot.series[0].label, "reference decoder, frames");
    EXPECT_EQ(lastPlot.series[3].label, "decoder under test, bits");
    EXPECT_TRUE(lastPlot.series[3].dashed);
    // Four points a decade over 5.7 decades, and the range's end.
    EXPECT_EQ(lastPlot.series[0].points.size(), 24u);
    EXPECT_EQ(lastPlot.series[0].points.back().first, 0.5);
}

TEST_F(ChannelCommands, SimulateIsReproducibleAndPrintsTheExactRateBeside) {
    const std::string matrix = Reference();
    const std::vector<std::string> line = {"simulate", matrix,   "--p",      "0.05",
                                           "--frames", "200000", "--errors", "0",
                                           "--seed",   "3",      "--json"};
    std::vector<std::string> one = line, three = line;
    one.insert(one.end(), {"--threads", "1"});
    three.insert(three.end(), {"--threads", "3"});
    const Invocation a = Bchtool(one), b = Bchtool(three);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    json first = json::parse(a.out), second = json::parse(b.out);
    EXPECT_EQ(first["frames"], 200000);
    EXPECT_EQ(first["reachedErrorTarget"], false);
    first.erase("threads");
    second.erase("threads");
    EXPECT_EQ(first, second);

    const json curve = json::parse(
        Bchtool({"curve", matrix, "--p", "0.05", "0.06", "0.01", "--json"}).out)["points"][0];
    for (const char* decoder : {"reference", "underTest", "uncoded"}) {
        for (const char* rate : {"frame", "bit", "miscorrected"}) {
            EXPECT_EQ(first[decoder][rate]["exact"], curve[decoder][rate]) << decoder << rate;
        }
    }
}

// At Eb/N0 uncoded transmission has all of each bit's energy (R = 1) in `simulate` as in `curve`:
// the same exact rates, and the simulated ones around them.
TEST_F(ChannelCommands, SimulateSendsUncodedBitsAtRateOneAsCurveDoes) {
    const std::string matrix = Reference();
    // Intervals far out in the tails (about 4 sigma): a correct simulation does not fail by chance.
    const json simulated =
        json::parse(Bchtool({"simulate", matrix, "--ebn0", "4", "--frames", "100000", "--errors",
                             "0", "--confidence", "0.9999", "--json"})
                        .out);
    const json curve =
        json::parse(Bchtool({"curve", matrix, "--ebn0", "4", "5", "1", "--json"}).out)["points"][0];
    EXPECT_DOUBLE_EQ(simulated["crossover"].get<double>(), analysis::CrossoverOfEbN0(4));
    EXPECT_DOUBLE_EQ(simulated["uncodedCrossover"].get<double>(), analysis::CrossoverOfEbN0(4, 1));
    for (const char* decoder : {"reference", "underTest", "uncoded"}) {
        for (const char* rate : {"frame", "bit", "miscorrected"}) {
            const json& r = simulated[decoder][rate];
            EXPECT_EQ(r["exact"], curve[decoder][rate]) << decoder << rate;
            EXPECT_LE(r["low"].get<double>(), r["exact"].get<double>()) << decoder << rate;
            EXPECT_GE(r["high"].get<double>(), r["exact"].get<double>()) << decoder << rate;
        }
    }
}

TEST_F(ChannelCommands, RefusesBadInputWithExit2) {
    const std::string m = Reference();
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"curve", m, "--p", "-0.1", "0.2", "0.1"}, "-0.1 is outside [0, 0.5]"},
        {{"curve", m, "--p", "0.1", "0.7", "0.1"}, "0.7 is outside [0, 0.5]"},
        {{"curve", m, "--p", "0.3", "0.1", "0.1"}, "from 0.3 to 0.1 is inverted"},
        {{"curve", m, "--ebn0", "3", "3", "1"}, "from 3 to 3 dB is empty"},
        {{"curve", m, "--ebn0", "0", "10", "0"}, "the step 0 must be greater than 0"},
        {{"curve", m, "--p", "0.001", "0.1", "--per-decade", "0"}, "at least 1"},
        {{"curve", m, "--p", "0", "0.1", "--per-decade", "3"}, "FROM above 0"},
        {{"curve", m, "--plot", Path("no/such/dir/c.png")}, "c.png"},
        {{"curve", m, "--plot", dir_.string()}, "Is a directory"},
        {{"simulate", m, "--p", "0.6"}, "0.6 is outside [0, 0.5]"},
        {{"simulate", m, "--p", "0.1", "--frames", "0"}, "--frames must be at least 1"},
        {{"simulate", m}, "give the channel"},
        {{"simulate", m, "--p", "0.1", "--gaussian"}, "--gaussian goes with --ebn0"},
        {{"simulate", m, "--p", "0.1", "--confidence", "1"}, "between 0 and 1"},
        {{"survey", Path("missing.txt")}, "missing.txt"},
        {{"survey", m, "--csv", "--json"}, "give --csv or --json, not both"},
    };
    for (const auto& c : cases) {
        const Invocation run = Bchtool(c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments[2] << " " << run.out;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << c.message;
    }
}

}  // namespace
}  // namespace bchtool
