// --code on the commands that analyse: the bench's code named by --code gives the numbers of the
// bench's own path (the text adds the line that names the code, the JSON its "code" key); other
// codes end to end with properties known of them; bad use refused with exit status 2.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "bchtool_run.h"

namespace bchtool {
namespace {

using nlohmann::ordered_json;

// The matrix files the bench ships, and the two of other codes.
const char* const kShippedMatrices[] = {"app/data/matrix.txt", "examples/duplicate-column.txt",
                                        "examples/random.txt", "examples/zero-column.txt"};

std::string SourcePath(const std::string& name) { return std::string(BCH_SOURCE_DIR) + "/" + name; }
const std::string kHamming = SourcePath("examples/hamming-7-4.txt");
const std::string kHsiao = SourcePath("examples/hsiao-72-64.txt");

std::vector<std::string> With(std::vector<std::string> line,
                              const std::vector<std::string>& extra) {
    line.insert(line.end(), extra.begin(), extra.end());
    return line;
}

Invocation Succeeded(const std::vector<std::string>& line) {
    const Invocation run = RunBchtoolWith(line);
    EXPECT_EQ(run.status, 0) << run.err;
    return run;
}

// The text without its lines that start with `prefix`.
std::string WithoutLines(const std::string& text, const std::string& prefix) {
    std::istringstream in(text);
    std::string kept, line;
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) != 0) kept += line + "\n";
    }
    return kept;
}

// The JSON with its "code" key removed, after checking that it names the bench's code.
ordered_json WithoutBenchCode(const std::string& text) {
    ordered_json json = ordered_json::parse(text);
    EXPECT_EQ(json.value("code", ordered_json()).value("name", ""), "bch-32-21");
    json.erase("code");
    return json;
}

TEST(CodeCommands, SurveyOfTheBenchsCodeIsTheBenchsSurvey) {
    for (const char* shipped : kShippedMatrices) {
        SCOPED_TRACE(shipped);
        const std::vector<std::string> line = {"survey", SourcePath(shipped)};
        const std::vector<std::string> code = {"--code", "bch-32-21"};
        EXPECT_EQ(WithoutLines(Succeeded(With(line, code)).out, "Code: "), Succeeded(line).out);
        EXPECT_EQ(Succeeded(With(line, With(code, {"--csv"}))).out,
                  Succeeded(With(line, {"--csv"})).out);
        EXPECT_EQ(WithoutBenchCode(Succeeded(With(line, With(code, {"--json"}))).out),
                  ordered_json::parse(Succeeded(With(line, {"--json"})).out));
    }
}

TEST(CodeCommands, CurveOfTheBenchsCodeIsTheBenchsCurve) {
    const std::vector<std::string> code = {"--code", "bch-32-21"};
    for (const char* shipped : {"app/data/matrix.txt", "examples/random.txt"}) {
        for (const std::vector<std::string>& axis :
             {std::vector<std::string>{}, {"--p", "1e-4", "0.1", "--per-decade", "3"}}) {
            SCOPED_TRACE(std::string(shipped) + (axis.empty() ? "" : " --p"));
            const std::vector<std::string> line = With({"curve", SourcePath(shipped)}, axis);
            EXPECT_EQ(WithoutLines(Succeeded(With(line, code)).out, "Code: "), Succeeded(line).out);
            EXPECT_EQ(Succeeded(With(line, With(code, {"--csv"}))).out,
                      Succeeded(With(line, {"--csv"})).out);
            EXPECT_EQ(WithoutBenchCode(Succeeded(With(line, With(code, {"--json"}))).out),
                      ordered_json::parse(Succeeded(With(line, {"--json"})).out));
        }
    }
}

TEST(CodeCommands, CurveOfOtherCodesHasTheirRates) {
    // Hamming (7,4), perfect: a frame is lost exactly when two or more of its 7 bits cross, and
    // every lost frame is miscorrected.
    const ordered_json hamming =
        ordered_json::parse(Succeeded({"curve", kHamming, "--code", "hamming-7-4", "--p", "0.001",
                                       "0.1", "--per-decade", "2", "--json"})
                                .out);
    EXPECT_DOUBLE_EQ(hamming.at("codeRate").get<double>(), 4.0 / 7.0);
    ASSERT_EQ(hamming.at("points").size(), 5u);
    for (const ordered_json& point : hamming.at("points")) {
        const double p = point.at("crossover").get<double>();
        SCOPED_TRACE(p);
        double lost = 0;
        const int binomial7[] = {1, 7, 21, 35, 35, 21, 7, 1};
        for (int w = 2; w <= 7; ++w) lost += binomial7[w] * std::pow(p, w) * std::pow(1 - p, 7 - w);
        for (const char* decoder : {"reference", "underTest"}) {
            EXPECT_NEAR(point.at(decoder).at("frame").get<double>(), lost, lost * 1e-12);
            EXPECT_EQ(point.at(decoder).at("miscorrected"), point.at(decoder).at("frame"));
        }
        EXPECT_NEAR(point.at("uncoded").at("frame").get<double>(), 1 - std::pow(1 - p, 4), 1e-15);
    }
    // Hsiao (72,64) on Eb/N0: both decoders the same, the table's bit rate over 64 data bits.
    const Invocation text =
        Succeeded({"curve", kHsiao, "--code", "hsiao-72-64", "--ebn0", "0", "10", "5"});
    EXPECT_NE(text.out.find("R = 64/72;"), std::string::npos);
    EXPECT_NE(text.out.find("bit = wrong data bits delivered / 64\n"), std::string::npos);
    const ordered_json hsiao = ordered_json::parse(
        Succeeded({"curve", kHsiao, "--code", "hsiao-72-64", "--ebn0", "0", "10", "5", "--json"})
            .out);
    ASSERT_EQ(hsiao.at("points").size(), 3u);
    for (const ordered_json& point : hsiao.at("points"))
        EXPECT_EQ(point.at("reference"), point.at("underTest"));
}

// The survey's JSON rows of one table, each "patterns" and the decoder's three outcomes as the
// digits the output holds.
struct SurveyRow {
    std::string patterns, corrected, flagged, miscorrected;
};
std::vector<SurveyRow> RowsOf(const ordered_json& survey, const char* table, const char* decoder) {
    std::vector<SurveyRow> rows;
    const auto digits = [](const ordered_json& v) { return v.dump(); };
    for (const ordered_json& row : survey.at(table)) {
        const ordered_json& counts = row.at(decoder);
        rows.push_back({digits(row.at("patterns")), digits(counts.at("corrected")),
                        digits(counts.at("flagged")), digits(counts.at("miscorrected"))});
    }
    return rows;
}

TEST(CodeCommands, SurveyOfOtherCodesShowsWhatIsKnownOfThem) {
    // The (7,4) Hamming code is perfect: every single corrected, every other pattern moved into
    // the sphere of a wrong code block, none flagged.
    const ordered_json hamming =
        ordered_json::parse(Succeeded({"survey", kHamming, "--code", "hamming-7-4", "--json"}).out);
    EXPECT_EQ(hamming.at("code").at("length"), 7);
    EXPECT_EQ(hamming.at("patterns"), 128);
    const int binomial7[] = {1, 7, 21, 35, 35, 21, 7, 1};
    for (const char* decoder : {"reference", "underTest"}) {
        const std::vector<SurveyRow> rows = RowsOf(hamming, "byWeight", decoder);
        ASSERT_EQ(rows.size(), 8u);
        for (int w = 0; w <= 7; ++w) {
            SCOPED_TRACE(std::string(decoder) + ", weight " + std::to_string(w));
            const std::string all = std::to_string(binomial7[w]);
            EXPECT_EQ(rows[w].patterns, all);
            EXPECT_EQ(rows[w].corrected, w <= 1 ? all : "0");
            EXPECT_EQ(rows[w].flagged, "0");
            EXPECT_EQ(rows[w].miscorrected, w <= 1 ? "0" : all);
        }
    }
    // The (72,64) Hsiao code corrects every single error and flags every double; its 2^72
    // patterns and their counts are written as whole JSON numbers, past 64 bits.
    const Invocation hsiaoRun = Succeeded({"survey", kHsiao, "--code", "hsiao-72-64", "--json"});
    EXPECT_NE(hsiaoRun.out.find("\"patterns\": 4722366482869645213696,"), std::string::npos);
    const ordered_json hsiao = ordered_json::parse(hsiaoRun.out);
    for (const char* decoder : {"reference", "underTest"}) {
        SCOPED_TRACE(decoder);
        const std::vector<SurveyRow> rows = RowsOf(hsiao, "byWeight", decoder);
        ASSERT_EQ(rows.size(), 73u);
        EXPECT_EQ(rows[1].corrected, "72");
        EXPECT_EQ(rows[2].flagged, "2556");
        EXPECT_EQ(rows[2].corrected, "0");
        EXPECT_EQ(rows[2].miscorrected, "0");
        EXPECT_EQ(RowsOf(hsiao, "byBurst", decoder).size(), 72u);
    }
    // The table widens its columns to the longest count, C(72, 36) having 21 digits.
    const Invocation text = Succeeded({"survey", kHsiao, "--code", "hsiao-72-64"});
    EXPECT_NE(text.out.find("Code: the (72,64) code hsiao-72-64\n"), std::string::npos);
    EXPECT_NE(text.out.find("\n36       442512540276836779204 | "), std::string::npos);
}

TEST(CodeCommands, BadUseOfCodeIsRefused) {
    struct Case {
        std::vector<std::string> line;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"survey", kHsiao, "--code", "hsiao-72-64", "--memory", "1000"},
         "the survey needs 607232 bytes (593.0 KiB) of tables, above the limit of 1000 bytes"},
        {{"survey", kHsiao, "--code", "hsiao-72-64", "--memory", "0"}, "--memory"},
        {{"survey", kHamming, "--code", "hamming-7-4", "--csv", "--json"}, "not both"},
        {{"survey", kHamming, "--code", "hsiao-72-64"}, "where 72 are needed"},
        {{"survey", kHamming, "--code", "no-such-code"}, "no preset and no file"},
        {{"curve", kHsiao, "--code", "hsiao-72-64", "--memory", "1000"},
         "the survey needs 607232 bytes"},
        {{"curve", kHamming, "--code", "hamming-7-4", "--p", "0.6", "0.7", "0.1"}, "outside"},
    };
    for (const Case& c : cases) {
        std::string what;
        for (const std::string& word : c.line) what += " " + word;
        SCOPED_TRACE(what);
        const Invocation run = RunBchtoolWith(c.line);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace bchtool
