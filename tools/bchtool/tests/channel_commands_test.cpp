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
// The drawing table holds plain function pointers, which can carry no state of their own, so the
// plot goes into a global. It stays there until the next plot overwrites it, so a test should read
// it only after its own run has succeeded.
std::string RecordPlot(const CurvePlot& plot) {
    lastPlot = plot;
    return "PNG bytes";
}
// Only the plot entry is filled in and the other is null, so a test that needs the other drawing
// function has to supply it here first. The object has static storage, so the pointer put into the
// options stays valid for any run.
constexpr DrawingFunctions kRecordingDrawing{nullptr, &RecordPlot};

// Runs the command line in this process with the recording drawing functions in place. Every test
// here goes through it, so no plot reaches the real drawing code.
Invocation Bchtool(std::vector<std::string> arguments) {
    RunOptions options;
    options.drawing = &kRecordingDrawing;
    return RunBchtoolWith(std::move(arguments), options);
}

// Files are written and paths are built through the base class, and gtest makes a new fixture
// object for each test.
class ChannelCommands : public TempDirTest {
protected:
    // Writes the matrix file and gives back its path, ready to stand as the MATRIX argument.
    // Calling it again in one test writes the same content under the same name.
    std::string Reference() { return Write("ref.txt", testmatrices::ReferenceMatrixFile()); }
};

TEST_F(ChannelCommands, SurveyCountsEveryPatternOnceForEachClassOfCodeBlocks) {
    // The second number is how many classes of code blocks the matrix tells apart by syndrome. The
    // reference matrix has one, so its counts are plain pattern counts; the swapped matrix has
    // two, so each pattern is counted once for each class and the outcomes add up to twice the
    // patterns.
    for (const auto& [matrix, casesPerPattern] : {std::pair{testmatrices::ReferenceMatrix(), 1},
                                                  std::pair{testmatrices::SwappedMatrix(), 2}}) {
        const Invocation run =
            Bchtool({"survey", Write("m.txt", testmatrices::MatrixFile(matrix, "\n")), "--json"});
        ASSERT_EQ(run.status, 0) << run.err;
        const json survey = json::parse(run.out);
        EXPECT_EQ(survey["casesPerPattern"], casesPerPattern);
        // Weights run from 0 to 32 and burst lengths from 1 to 32, hence 33 rows and 32. These are
        // assertions because the JSON is const and indexing a const array past its end is
        // undefined, so a short table must stop the test here.
        ASSERT_EQ(survey["byWeight"].size(), 33u);
        ASSERT_EQ(survey["byBurst"].size(), 32u);
        std::uint64_t patterns = 0;
        for (const char* list : {"byWeight", "byBurst"}) {
            for (const json& row : survey[list]) {
                // Only the weight table is summed. Each 32-bit pattern has exactly one weight, so
                // its rows split the whole set, while the burst table sorts the same patterns
                // another way and would count them again.
                if (std::string(list) == "byWeight")
                    patterns += row["patterns"].get<std::uint64_t>();
                for (const char* decoder : {"reference", "underTest"}) {
                    const json& c = row[decoder];
                    // The three outcomes exclude each other and leave nothing out, so they must
                    // add up to the row's patterns times the classes. For weight 3 on the swapped
                    // matrix that is 4960 * 2 = 9920.
                    EXPECT_EQ(c["corrected"].get<std::uint64_t>() +
                                  c["flagged"].get<std::uint64_t>() +
                                  c["miscorrected"].get<std::uint64_t>(),
                              row["patterns"].get<std::uint64_t>() * casesPerPattern)
                        << list << " " << row.dump();
                }
            }
        }
        // The binomials C(32, w) for w from 0 to 32 add up to 2^32, one more than a 32-bit counter
        // can hold, hence the 64-bit sum.
        EXPECT_EQ(patterns, std::uint64_t{1} << 32);
        // There are C(32, 3) = 4960 patterns of three errors, and the reference decoder flags all
        // of them, for each class of code blocks.
        EXPECT_EQ(survey["byWeight"][3]["reference"]["flagged"], 4960 * casesPerPattern);
    }
    // The text report has to say that its counts are doubled, or a reader would take them for
    // numbers of patterns.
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
    // Builds the CSV line expected for a JSON row. The counts are integers, so dump() gives bare
    // digits that can be compared as text without any rounding. The key is a parameter because the
    // value column is called "weight" in one table and "length" in the other.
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
        // The status of this run is not checked separately: if it printed no report, parse() would
        // throw and the test would fail.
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
        // The burst rows follow the 33 weight rows directly, with no second header. Index b stands
        // for length b + 1, so length 1 is in rows[33] and length 32 in rows[64].
        for (std::size_t b = 0; b < 32; ++b)
            EXPECT_EQ(rows[33 + b], rowOf("burst", survey["byBurst"][b], "length")) << b + 1;
        // The comparison above would pass if both formats were wrong in the same way, so some rows
        // are also pinned to known numbers. They hold for one class of code blocks only; the
        // swapped matrix would double the outcomes.
        if (matrix == testmatrices::ReferenceMatrix()) {
            // Of the 32 single errors the decoder under test corrects 31 and flags the one at
            // position 32, where the reference corrects them all.
            EXPECT_EQ(rows[1], "weight,1,32,32,0,0,31,1,0");
            // Of the C(32, 2) = 496 double errors, C(31, 2) = 465 avoid position 32 and are
            // flagged. The 31 that pair it with another position are miscorrected.
            EXPECT_EQ(rows[2], "weight,2,496,496,0,0,465,0,31");
            EXPECT_EQ(rows[3], "weight,3,4960,0,4960,0,0,4960,0");
            EXPECT_EQ(rows[33], "burst,1,32,32,0,0,31,1,0");
        }
    }
}

// The survey runs on --threads of its own, a C function or not; the report is the same on any
// number, the bench's (whose reference is counted by the transform on the threads) and a code's.
TEST_F(ChannelCommands, SurveyIsTheSameOnAnyNumberOfThreads) {
    const std::string m = Reference();
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"survey", m, "--json"},
          std::vector<std::string>{"survey", m, "--code", "poly:0x769,31,+parity"}}) {
        // The run without --threads sets the report that the runs on one and three threads must
        // match byte for byte.
        const Invocation all = Bchtool(arguments);
        ASSERT_EQ(all.status, 0) << all.err;
        for (const char* threads : {"1", "3"}) {
            std::vector<std::string> withThreads = arguments;
            withThreads.insert(withThreads.end(), {"--threads", threads});
            const Invocation run = Bchtool(withThreads);
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.out, all.out) << arguments.back() << ", " << threads << " threads";
        }
    }
}

TEST_F(ChannelCommands, CurveGivesTheExactRatesAsCsvAndJson) {
    // The three values after --p are FROM, TO and STEP, with both ends included: 0.01 to 0.05 by
    // 0.01 gives five rows.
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
        // The product 0.01 * rows can differ in its last bit from the double nearest the printed
        // decimal, so this check needs a tolerance. The next one compares two columns of the same
        // row and needs none.
        EXPECT_NEAR(values[0], 0.01 * rows, 1e-15) << line;
        // Column 8 is uncoded_ber: p comes first, then three columns each for the reference and
        // the decoder under test, then uncoded_fer at 7. A change in the column order must be
        // followed here.
        EXPECT_EQ(values[8], values[0]) << "uncoded bit error rate = p: " << line;
    }
    EXPECT_EQ(rows, 5);

    // Against Eb/N0: the decoders at the coded crossover, uncoded transmission at R = 1.
    const Invocation run = Bchtool({"curve", Reference(), "--ebn0", "4", "10", "3", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const json curve = json::parse(run.out);
    ASSERT_EQ(curve["points"].size(), 3u);
    // From 4 to 10 dB by 3 the points are 4, 7 and 10, so index 1 is 7 dB.
    const json& at7 = curve["points"][1];
    EXPECT_EQ(at7["ebN0Db"], 7.0);
    EXPECT_DOUBLE_EQ(at7["crossover"].get<double>(), analysis::CrossoverOfEbN0(7));
    EXPECT_DOUBLE_EQ(at7["uncoded"]["bit"].get<double>(), analysis::CrossoverOfEbN0(7, 1));
    EXPECT_LT(at7["reference"]["frame"].get<double>(), at7["underTest"]["frame"].get<double>());
}

// A grid point is start + i step rounded to the places typed, printed as its shortest text:
// 0.3, never 0.30000000000000004, in curve and simulate alike.
TEST_F(ChannelCommands, GridPointsAreTheDecimalsTypedInTheirShortestText) {
    // The first column is compared as text, since a parsed double would hide a badly printed one.
    // The cases cover a start with more decimal places than the step (0.05 by 0.1), a step with
    // more places than the start (0.001 by 0.00025, whose second point is 0.00125) and exponent
    // form.
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> firstColumn;
    } cases[] = {
        {{"curve", "--ebn0", "0", "1", "0.1"},
         {"0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1"}},
        {{"curve", "--ebn0", "0.05", "0.35", "0.1"}, {"0.05", "0.15", "0.25", "0.35"}},
        {{"curve", "--p", "0.001", "0.002", "0.00025"},
         {"0.001", "0.00125", "0.0015", "0.00175", "0.002"}},
        {{"curve", "--p", "1e-5", "4e-5", "1e-5"}, {"1e-05", "2e-05", "3e-05", "4e-05"}},
        {{"simulate", "--ebn0", "0", "0.3", "0.1", "--frames", "10"}, {"0", "0.1", "0.2", "0.3"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        // The matrix path goes in right after the command name, so the cases above can leave it
        // out.
        arguments.insert(arguments.begin() + 1, Reference());
        arguments.push_back("--csv");
        const Invocation run = Bchtool(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        std::istringstream lines(run.out);
        std::vector<std::string> column;
        std::string line;
        std::getline(lines, line);  // the header
        while (std::getline(lines, line)) column.push_back(line.substr(0, line.find(',')));
        EXPECT_EQ(column, c.firstColumn) << c.arguments[2];
    }
}

TEST_F(ChannelCommands, CurvePlotHasLogAxesAndALabelledCurvePerDecoderAndRate) {
    const std::string plotFile = Path("curve.png");
    // With --per-decade the range takes two values and no step.
    const Invocation run = Bchtool(
        {"curve", Reference(), "--p", "1e-6", "0.5", "--per-decade", "4", "--plot", plotFile});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Read(plotFile), "PNG bytes");
    EXPECT_TRUE(lastPlot.logX);
    // Labels 0 and 3 fix the order: each decoder has its frames curve and then its bits curve, so
    // the bits of the second decoder are at 2 * 1 + 1 = 3.
    ASSERT_EQ(lastPlot.series.size(), 6u);
    EXPECT_EQ(lastPlot.series[0].label, "reference decoder, frames");
    EXPECT_EQ(lastPlot.series[3].label, "decoder under test, bits");
    EXPECT_TRUE(lastPlot.series[3].dashed);
    // Four points a decade over 5.7 decades, and the range's end.
    EXPECT_EQ(lastPlot.series[0].points.size(), 24u);
    // The point count alone would not show where the curve stops. log10(0.5 / 1e-6) is about 5.7,
    // so four a decade gives indices 0 to 22, or 23 points, the last of them below 0.5; the
    // range's end is then the 24th.
    EXPECT_EQ(lastPlot.series[0].points.back().first, 0.5);
}

TEST_F(ChannelCommands, SimulateIsReproducibleAndPrintsTheExactRateBeside) {
    const std::string matrix = Reference();
    // An error target of 0 means no target, so the run uses its whole budget. That is why the
    // frames below are exactly 200000 and the target counts as not reached.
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
    // The thread count is the one field meant to differ between the reports. With it removed, all
    // the rest must be equal, simulated counts included.
    first.erase("threads");
    second.erase("threads");
    EXPECT_EQ(first, second);

    // The curve refuses an empty range, so it is asked for 0.05 to 0.06 and only its first point
    // is used.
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
            // The bounds count as inside, so a rate of exactly 0 whose interval begins at 0
            // passes.
            EXPECT_LE(r["low"].get<double>(), r["exact"].get<double>()) << decoder << rate;
            EXPECT_GE(r["high"].get<double>(), r["exact"].get<double>()) << decoder << rate;
        }
    }
}

TEST_F(ChannelCommands, RefusesBadInputWithExit2) {
    const std::string m = Reference();
    // Each message is a fragment to be found in the error text, chosen to name the offending value
    // or option, so that a refusal for some other reason does not pass. The system's own wording
    // is expected for a plot path that is a directory.
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"curve", m, "--p", "-0.1", "0.2", "0.1"}, "-0.1 is outside [0, 0.5]"},
        {{"curve", m, "--p", "0.1", "0.7", "0.1"}, "0.7 is outside [0, 0.5]"},
        {{"curve", m, "--p", "0.3", "0.1", "0.1"}, "from 0.3 to 0.1 is inverted"},
        {{"curve", m, "--ebn0", "3", "3", "1"}, "from 3 to 3 dB is empty"},
        {{"curve", m, "--ebn0", "0", "10", "0"}, "the step 0 must be greater than 0"},
        {{"curve", m, "--p", "0.001", "0.1", "--per-decade", "0"},
         "--per-decade: 0 is less than 1"},
        {{"curve", m, "--p", "0", "0.1", "--per-decade", "3"}, "FROM above 0"},
        {{"curve", m, "--plot", Path("no/such/dir/c.png")}, "c.png"},
        {{"curve", m, "--plot", dir_.string()}, "Is a directory"},
        {{"simulate", m, "--p", "0.6"}, "0.6 is outside [0, 0.5]"},
        {{"simulate", m, "--p", "0.1", "--frames", "0"}, "--frames: 0 is less than 1"},
        {{"simulate", m}, "give the channel"},
        {{"simulate", m, "--p", "0.1", "--gaussian"}, "--gaussian goes with --ebn0"},
        {{"simulate", m, "--p", "0.1", "--confidence", "1"}, "between 0 and 1"},
        {{"survey", Path("missing.txt")}, "missing.txt"},
        // A range message names the value as given, not rounded to the bound it passes.
        {{"curve", m, "--p", "0", "0.5000001", "0.1"}, "TO 0.5000001 is outside [0, 0.5]"},
        {{"simulate", m, "--p", "0.5000001"}, "0.5000001 is outside [0, 0.5]"},
        {{"simulate", m, "--p", "0.1", "--confidence", "1.0000000001"}, "1.0000000001 must lie"},
        {{"survey", m, "--csv", "--json"}, "give --csv or --json, not both"},
    };
    for (const auto& c : cases) {
        const Invocation run = Bchtool(c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments[2] << " " << run.out;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // A refusal leaves standard output empty, so a script that reads the report never gets
        // part of one.
        EXPECT_EQ(run.out, "") << c.message;
    }
}

// Counts are decimal or an exact power-of-ten form and never wrap; real numbers are finite.
TEST_F(ChannelCommands, RefusesANumberThatIsNoneOrOutOfRangeNamingItAsTyped) {
    const std::string m = Reference();
    // Text of the wrong form is quoted in the message, while a readable number with a bad value is
    // not: '1.0' is no count, but 1.5 is not whole. 18446744073709551616 is 2^64, one above the
    // largest count, and would wrap to 0. Some values are ones strtod would take in whole or part:
    // 0x1p-1 as 0.5, and 0.9.5 as 0.9 with text left over.
    const struct {
        const char* option;
        const char* value;
        const char* message;
    } cases[] = {
        {"--frames", "-1", "--frames: -1 is negative"},
        {"--seed", "-1", "--seed: -1 is negative"},
        {"--errors", "-1", "--errors: -1 is negative"},
        {"--frames", "18446744073709551616",
         "--frames: 18446744073709551616 is more than 18446744073709551615, the most it takes"},
        {"--seed", "1e20", "--seed: 1e20 is more than 18446744073709551615"},
        {"--frames", "0x10", "--frames: '0x10' is not a count"},
        {"--frames", "+5", "--frames: '+5' is not a count"},
        {"--frames", "1,000", "--frames: '1,000' is not a count"},
        {"--frames", "", "--frames: '' is not a count"},
        {"--frames", "1.0", "--frames: '1.0' is not a count"},
        {"--frames", "1.5", "--frames: 1.5 is not a whole number"},
        {"--frames", "2.5e0", "--frames: 2.5e0 is not a whole number"},
        {"--errors", "1e-3", "--errors: 1e-3 is not a whole number"},
        {"--threads", "1025", "--threads: 1025 is more than 1024"},
        {"--threads", "0", "--threads: 0 is less than 1"},
        {"--confidence", "nan", "--confidence: nan is not a finite number"},
        {"--confidence", "0x1p-1", "--confidence: '0x1p-1' is not a number"},
        {"--confidence", "0.9.5", "--confidence: '0.9.5' is not a number"},
        {"--confidence", "1e999", "--confidence: 1e999 is too large"},
    };
    for (const auto& c : cases) {
        // The rest of the command line is valid, so the option under test is the only cause for
        // refusal.
        const Invocation run = Bchtool({"simulate", m, "--p", "0.1", c.option, c.value});
        EXPECT_EQ(run.status, 2) << c.option << " " << c.value;
        // The program's name is part of the search, so the message must begin with the option at
        // fault.
        EXPECT_NE(run.err.find("bchtool: " + std::string(c.message)), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    for (const char* channel : {"--p", "--ebn0"}) {
        const Invocation run = Bchtool({"simulate", m, channel, "inf"});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(std::string(channel) + ": inf is not a finite number"),
                  std::string::npos)
            << run.err;
    }
}

TEST_F(ChannelCommands, ReadsCountsInDecimalOrPowerOfTenFormToTheLargest) {
    const std::string m = Reference();
    // 1.5e5 is accepted because it comes to the whole number 150000. The seed is 2^64 - 1 behind
    // three zeros, so a limit on the number of digits would refuse it wrongly.
    const Invocation forms =
        Bchtool({"simulate", m, "--p", "0.3", "--frames", "1.5e5", "--errors", "010", "--seed",
                 "00018446744073709551615", "--threads", "2", "--json"});
    ASSERT_EQ(forms.status, 0) << forms.err;
    const json run = json::parse(forms.out);
    EXPECT_EQ(run["frameBudget"], 150000u);
    EXPECT_EQ(run["frameErrorTarget"], 10u);  // ten, not octal eight
    EXPECT_EQ(run["seed"], UINT64_MAX);
    EXPECT_EQ(run["threads"], 2u);
    EXPECT_EQ(run["crossover"].get<double>(), 0.3);  // the double nearest 0.3, not one beside it

    // The largest budget runs until the error target, not zero frames.
    const Invocation largest = Bchtool({"simulate", m, "--p", "0.1", "--frames",
                                        "18446744073709551615", "--errors", "5", "--json"});
    ASSERT_EQ(largest.status, 0) << largest.err;
    const json result = json::parse(largest.out);
    EXPECT_EQ(result["frameBudget"], UINT64_MAX);
    EXPECT_GT(result["frames"].get<std::uint64_t>(), 0u);
    EXPECT_EQ(result["reachedErrorTarget"], true);
}

}  // namespace
}  // namespace bchtool
