// --code on the commands that analyse: the bench's code named by --code gives the numbers of the
// bench's own path (the text adds the line that names the code, the JSON its "code" key); other
// codes end to end with properties known of them; bad use refused with exit status 2.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/count.h"
#include "bchtool_run.h"
#include "temp_dir.h"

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

// The JSON with every number beyond 64 bits, which nlohmann would round to a double, kept as the
// string of its digits.
class ExactNumbers : public nlohmann::detail::json_sax_dom_parser<ordered_json> {
public:
    using json_sax_dom_parser::json_sax_dom_parser;
    bool number_float(double /*rounded*/, const std::string& text) {
        std::string digits = text;
        return string(digits);
    }
};
ordered_json ParseExact(const std::string& text) {
    ordered_json json;
    ExactNumbers sax(json);
    EXPECT_TRUE(ordered_json::sax_parse(text, &sax)) << text;
    return json;
}
// A count's digits, as the output wrote them.
std::string Digits(const ordered_json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// The JSON with its "code" key removed, after checking that it names the bench's code.
ordered_json WithoutBenchCode(const std::string& text) {
    ordered_json json = ordered_json::parse(text);
    EXPECT_EQ(json.value("code", ordered_json()).value("name", ""), "bch-32-21");
    json.erase("code");
    return json;
}

// A pipe holding `text` as standard input.
class PipedInput {
public:
    explicit PipedInput(const std::string& text) {
        EXPECT_EQ(::pipe(fds_), 0);
        EXPECT_EQ(::write(fds_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(fds_[1]);
        options.standardInput = fds_[0];
    }
    ~PipedInput() { ::close(fds_[0]); }
    PipedInput(const PipedInput&) = delete;
    PipedInput& operator=(const PipedInput&) = delete;

    RunOptions options;

private:
    int fds_[2] = {-1, -1};
};

std::string FileText(const std::string& name) {
    std::ifstream in(name);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The file's matrix with the digits of column `column` (0 the leftmost, position 1) set to those of
// `from`, or to zeros when from < 0.
std::string CopyColumn(const std::string& file, std::size_t column, int from) {
    std::istringstream in(file);
    std::string text, line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] != ';')
            line[column] = from < 0 ? '0' : line[static_cast<std::size_t>(from)];
        text += line + "\n";
    }
    return text;
}

// The file's matrix with the digits of two columns swapped in every row.
std::string SwapColumns(const std::string& file, std::size_t a, std::size_t b) {
    std::istringstream in(file);
    std::string text, line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] != ';') std::swap(line[a], line[b]);
        text += line + "\n";
    }
    return text;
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

// The fields of compare's JSON that the bench's path and --code's share: the table's numbers, the
// pattern lists and the verdict.
ordered_json SharedComparison(const ordered_json& json) {
    ordered_json rows = ordered_json::array();
    for (const ordered_json& row : json.at("byReferenceResult")) {
        rows.push_back({row.at("result"), row.at("name"), row.at("blocks"), row.at("agree"),
                        row.at("disagree")});
    }
    ordered_json patterns = ordered_json::array();
    for (const char* key : {"singleErrors", "doubleErrors"}) {
        const ordered_json& listed = json.at(key);
        patterns.push_back({listed.at("patterns"), listed.at("disagreeing"), listed.at("forced")});
        for (const ordered_json& line : listed.at("disagree")) {
            patterns.push_back({line.at("positions"), line.at("disagreement"), line.at("forced"),
                                line.at("codeBlocks"), line.value("testToggles", ordered_json())});
        }
    }
    return {rows,
            json.at("classDimension"),
            json.at("blocksPerClass"),
            json.at("codeSyndromeDimension"),
            patterns,
            json.at("tripleErrors"),
            json.at("verdict")};
}

TEST(CodeCommands, CompareOfTheBenchsCodeGivesTheBenchsTableAndVerdict) {
    // The text names the code, words the agreement for any code and splits the table's
    // disagreements in two columns; the table's numbers, the pattern lines and the verdict are
    // the bench's.
    for (const char* shipped : kShippedMatrices) {
        for (const std::vector<std::string>& strict :
             {std::vector<std::string>{}, std::vector<std::string>{"--strict"}}) {
            SCOPED_TRACE(std::string(shipped) + (strict.empty() ? "" : " --strict"));
            const std::vector<std::string> line =
                With({"compare", SourcePath(shipped), "--json"}, strict);
            const Invocation bench = RunBchtoolWith(line);
            const Invocation code = RunBchtoolWith(With(line, {"--code", "bch-32-21"}));
            ASSERT_NE(bench.status, 2) << bench.err;
            EXPECT_EQ(code.status, bench.status) << code.err;
            EXPECT_EQ(SharedComparison(WithoutBenchCode(code.out)),
                      SharedComparison(ordered_json::parse(bench.out)));
        }
        // The pattern lines and the verdict, word for word.
        const auto patternsAndVerdict = [](const std::string& text) {
            const std::size_t from = text.find("\nSingle errors: ");
            return from == std::string::npos ? std::string() : text.substr(from);
        };
        const std::string bench = RunBchtoolWith({"compare", SourcePath(shipped)}).out;
        ASSERT_FALSE(patternsAndVerdict(bench).empty());
        EXPECT_EQ(patternsAndVerdict(
                      RunBchtoolWith({"compare", SourcePath(shipped), "--code", "bch-32-21"}).out),
                  patternsAndVerdict(bench));
    }
}

TEST(CodeCommands, CompareOfOtherCodesAgreesOnTheirOwnMatrix) {
    struct Case {
        std::string matrix, code, total;
    };
    for (const Case& c : {Case{kHamming, "hamming-7-4", "128"},
                          Case{kHsiao, "hsiao-72-64", "4722366482869645213696"}}) {
        SCOPED_TRACE(c.code);
        for (const char* strict : {"--json", "--strict"}) {
            const Invocation run =
                Succeeded({"compare", c.matrix, "--code", c.code, "--json", strict});
            const ordered_json json = ParseExact(run.out);
            EXPECT_EQ(Digits(json.at("total").at("blocks")), c.total);
            EXPECT_EQ(Digits(json.at("total").at("agree")), c.total);
            EXPECT_EQ(json.at("verdict").at("forcedPatterns"), 0);
        }
        const Invocation text = Succeeded({"compare", c.matrix, "--code", c.code});
        EXPECT_NE(text.out.find("Verdict: the decoders agree on every block\n"), std::string::npos);
    }
}

TEST(CodeCommands, CompareOfAnotherCodesWrongMatrixFails) {
    // Two columns of the Hsiao matrix swapped: the decoder under test corrects those two
    // positions into each other, and nothing forces it.
    const std::string swapped = SwapColumns(FileText(kHsiao), 3, 40);
    PipedInput input(swapped);
    const Invocation run =
        RunBchtoolWith({"compare", "-", "--code", "hsiao-72-64", "--json"}, input.options);
    EXPECT_EQ(run.status, 1) << run.err;
    const ordered_json json = ParseExact(run.out);
    // Every row's disagreements split into the two kinds, and the singles are among them.
    for (const ordered_json& row : json.at("byReferenceResult")) {
        EXPECT_EQ(analysis::Count::FromDecimal(Digits(row.at("disagree"))),
                  analysis::Count::FromDecimal(Digits(row.at("leftUncorrected"))) +
                      analysis::Count::FromDecimal(Digits(row.at("wrongBitToggled"))));
    }
    EXPECT_NE(Digits(json.at("byReferenceResult").at(1).at("disagree")), "0");
    PipedInput again(swapped);
    const Invocation text =
        RunBchtoolWith({"compare", "-", "--code", "hsiao-72-64"}, again.options);
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.out.find("\nSingle errors: 72 of 72 disagree\n  position 72: disagree on "),
              std::string::npos)
        << text.out;
    EXPECT_EQ(json.at("verdict").at("forcedBlocks"), 0);
    EXPECT_FALSE(json.at("verdict").at("everyDisagreementForced").get<bool>());
}

TEST(CodeCommands, CheckOfTheBenchsCodeFindsWhatTheBenchFinds) {
    for (const char* shipped : kShippedMatrices) {
        SCOPED_TRACE(shipped);
        const std::vector<std::string> line = {"check", SourcePath(shipped), "--json"};
        const Invocation bench = RunBchtoolWith(line);
        const Invocation code = RunBchtoolWith(With(line, {"--code", "bch-32-21"}));
        EXPECT_EQ(code.status, bench.status) << code.err;
        const ordered_json a = WithoutBenchCode(code.out);
        const ordered_json b = ordered_json::parse(bench.out);
        for (const char* key : {"checksTheCode", "rank", "dataBitsNotInKernel", "zeroColumns",
                                "repeatedColumns", "clashes", "pairsWithZeroOrRepeatedColumn"})
            EXPECT_EQ(a.at(key), b.at(key)) << key;
        // Position 32, which the bench's five bits read as 0, in as many DecROM_A entries.
        int inA = 0;
        for (const ordered_json& entry : b.at("position32Entries"))
            inA += entry.at("decRomA") == 32;
        EXPECT_EQ(a.at("unreadablePositions"),
                  ordered_json::parse(R"([{"position": 32, "entries": [)" + std::to_string(inA) +
                                      ", 0]}]"));
    }
}

// The exact count walks the bench's 2^11 reference syndromes and the check scans its 2^11 ROM
// entries in chunks of 1024 on the workers: one thread and three give the same report.
TEST(CodeCommands, CompareAndCheckReportTheSameOnAnyNumberOfThreads) {
    for (const char* shipped : kShippedMatrices) {
        for (const std::vector<std::string>& line : std::vector<std::vector<std::string>>{
                 {"compare", SourcePath(shipped)},
                 {"compare", SourcePath(shipped), "--code", "bch-32-21", "--json"},
                 {"check", SourcePath(shipped), "--json"},
                 {"check", SourcePath(shipped), "--code", "bch-32-21"}}) {
            SCOPED_TRACE(line[0] + " " + shipped + " " + std::to_string(line.size()));
            const Invocation one = RunBchtoolWith(With(line, {"--threads", "1"}));
            const Invocation three = RunBchtoolWith(With(line, {"--threads", "3"}));
            EXPECT_EQ(one.status, three.status);
            EXPECT_EQ(one.out, three.out);
            EXPECT_FALSE(one.out.empty());
        }
    }
}

TEST(CodeCommands, CheckOfOtherCodesTellsTheirMatrixFromOthers) {
    struct Case {
        std::string name, text;
        int status;
        std::vector<std::string> findings;
    };
    const std::string hsiao = FileText(kHsiao);
    const std::string hamming = FileText(kHamming);
    // The Hamming rows in another order: the same code.
    std::istringstream rows(hamming);
    std::vector<std::string> lines;
    for (std::string line; std::getline(rows, line);) lines.push_back(line);
    const std::string reordered = lines[3] + "\n" + lines[1] + "\n" + lines[2] + "\n";
    const std::vector<Case> cases = {
        {"hamming-7-4",
         hamming,
         0,
         {"Code: the matrix checks the (7,4) code hamming-7-4: every code block has syndrome 0 "
          "and the rank is 3\n",
          "Positions: the decoder's 3-bit position field reads every position 1 to 7\n"}},
        {"hamming-7-4", reordered, 0, {"Code: the matrix checks the (7,4) code hamming-7-4"}},
        {"hsiao-72-64", hsiao, 0, {"Columns: all 72 nonzero and distinct"}},
        // Position 3's column (the file's third digits) zero, then equal to position 1's.
        {"hsiao-72-64",
         CopyColumn(hsiao, 2, -1),
         1,
         {"Code: not a parity-check matrix of the (72,64) code hsiao-72-64: the code block",
          "Zero column at position 3: a single error there has syndrome 0 and is not seen\n"}},
        {"hsiao-72-64",
         CopyColumn(hsiao, 2, 0),
         1,
         {"Positions 3 and 1 share column 0x01: the ROM stores position 3 for that syndrome, so a "
          "single error at position 1 is miscorrected at position 3\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + "\n" + c.text);
        PipedInput input(c.text);
        const Invocation run = RunBchtoolWith({"check", "-", "--code", c.name}, input.options);
        EXPECT_EQ(run.status, c.status) << run.err;
        for (const std::string& finding : c.findings)
            EXPECT_NE(run.out.find(finding), std::string::npos) << run.out;
    }
}

// The information set: check positions are sought from position 1 upwards, each taken when its
// column is independent of those taken below it, and encode puts data bit 0 at the highest data
// position. Position 2's column repeats position 1's, so position 2 carries data.
class CodeCheckData : public TempDirTest {};

TEST_F(CodeCheckData, CheckNamesThePositionsThatCarryTheDataAsEncodeUsesThem) {
    const std::string code = Write("code.txt", "1100101\n0010111\n0001011\n");
    const struct {
        std::string code, file;
        std::string line;
        std::vector<int> json;
    } cases[] = {
        {code,
         code,
         "Data: the 4 data bits are at positions 7 to 5 and 2, data bit 0 (an msb-first data "
         "word's most significant bit) at 7; the 3 checks at 4, 3 and 1\n",
         {7, 6, 5, 2}},
        {"hamming-7-4",
         kHamming,
         "Data: the 4 data bits are at positions 7 to 4, data bit 0 (an msb-first data word's "
         "most significant bit) at 7; the 3 checks at 3 to 1\n",
         {7, 6, 5, 4}},
        {"hsiao-72-64", kHsiao, "Data: the 64 data bits are at positions 72 to 9, data bit 0 ", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const Invocation text = RunBchtoolWith({"check", c.file, "--code", c.code});
        EXPECT_NE(text.out.find(c.line), std::string::npos) << text.out;
        if (c.json.empty()) continue;
        const ordered_json json =
            ordered_json::parse(RunBchtoolWith({"check", c.file, "--code", c.code, "--json"}).out);
        EXPECT_EQ(json.at("dataPositions"), ordered_json(c.json));
    }
    // Data word 8 is data bit 0 alone, 1 data bit 3: the code blocks 4D (positions 7, 4, 3, 1)
    // and 03 (positions 2 and 1).
    const Invocation encoded =
        RunBchtoolWith({"encode", Write("data.txt", "8\n1\n"), "--code", code});
    EXPECT_EQ(encoded.out.substr(encoded.out.find('\n') + 1), "4D\n03\n");
}

// simulate's JSON without the threads it ran on.
ordered_json WithoutThreads(const std::string& text) {
    ordered_json json = ordered_json::parse(text);
    json.erase("threads");
    return json;
}

TEST(CodeCommands, SimulateOfAnyCodeIsReproducibleAndMeetsTheExactRates) {
    struct Case {
        std::string matrix, code;
        std::vector<std::string> channel;
    };
    const std::vector<Case> cases = {
        {kHamming, "hamming-7-4", {"--p", "0.02"}},
        {kHsiao, "hsiao-72-64", {"--ebn0", "5"}},
        {SourcePath("app/data/matrix.txt"), "bch-32-21", {"--p", "0.01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::vector<std::string> line = With(
            {"simulate", c.matrix, "--code", c.code, "--json", "--frames", "300000"}, c.channel);
        const Invocation one = Succeeded(With(line, {"--threads", "1"}));
        EXPECT_EQ(WithoutThreads(Succeeded(With(line, {"--threads", "5"})).out),
                  WithoutThreads(one.out));
        EXPECT_NE(WithoutThreads(Succeeded(With(line, {"--threads", "2", "--seed", "7"})).out),
                  WithoutThreads(one.out));
        const ordered_json json = ordered_json::parse(one.out);
        for (const char* decoder : {"reference", "underTest", "uncoded"}) {
            for (const char* rate : {"frame", "bit"}) {
                const ordered_json& r = json.at(decoder).at(rate);
                EXPECT_LE(r.at("low").get<double>(), r.at("exact").get<double>())
                    << decoder << " " << rate;
                EXPECT_GE(r.at("high").get<double>(), r.at("exact").get<double>())
                    << decoder << " " << rate;
            }
        }
    }
    // The exact rates beside the bench's code's simulation are the bench's own; the simulated
    // frames come from a stream of their own.
    const std::vector<std::string> bench = {
        "simulate", SourcePath("app/data/matrix.txt"), "--json", "--ebn0", "6", "--frames",
        "70000"};
    const ordered_json a = ordered_json::parse(Succeeded(bench).out);
    const ordered_json b = WithoutBenchCode(Succeeded(With(bench, {"--code", "bch-32-21"})).out);
    for (const char* decoder : {"reference", "underTest", "uncoded"}) {
        for (const char* rate : {"frame", "bit", "miscorrected"})
            EXPECT_EQ(a.at(decoder).at(rate).at("exact"), b.at(decoder).at(rate).at("exact"));
    }
    EXPECT_EQ(a.at("crossover"), b.at("crossover"));
}

// The survey's JSON rows of one table, each "patterns" and the decoder's three outcomes as the
// digits the output holds.
struct SurveyRow {
    std::string patterns, corrected, flagged, miscorrected;
};
std::vector<SurveyRow> RowsOf(const ordered_json& survey, const char* table, const char* decoder) {
    std::vector<SurveyRow> rows;
    const auto digits = [](const ordered_json& v) { return Digits(v); };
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
    const ordered_json hsiao = ParseExact(hsiaoRun.out);
    EXPECT_EQ(Digits(hsiao.at("patterns")), "4722366482869645213696");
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
        {{"survey", SourcePath("app/data/matrix.txt"), "--memory", "1000"},
         "--memory requires --code"},
        {{"survey", kHamming, "--code", "hamming-7-4", "--csv", "--json"}, "not both"},
        {{"survey", kHamming, "--code", "hsiao-72-64"}, "where 72 are needed"},
        {{"survey", kHamming, "--code", "no-such-code"}, "no preset and no file"},
        {{"compare", kHsiao, "--code", "hsiao-72-64", "--memory", "1"}, "above the limit of 1"},
        {{"compare", kHamming, "--code", "hamming-7-4", "--map", "map.png"}, "--map draws"},
        {{"compare", kHamming, "--code", "hamming-7-4", "--brute-force"}, "--brute-force"},
        {{"simulate", kHamming, "--code", "hamming-7-4", "--ebn0", "5", "--gaussian"},
         "--gaussian draws the bench's code only"},
        {{"simulate", kHsiao, "--code", "hsiao-72-64", "--p", "0.01", "--memory", "1000"},
         "the survey needs 607232 bytes"},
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
