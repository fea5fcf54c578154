// compare --c-library --code --every-block on the bounded-distance fixtures of small codes
// (cdecoder/fixtures/code_decoder.c): every block run, a block where the function leaves its
// syndrome found exactly, the shards merged equal to the whole, and what merge and compare refuse.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bchtool/cli.h"
#include "bchtool_run.h"
#include "linearcode/code_presets.h"
#include "temp_dir.h"

namespace bchtool {
namespace {

using nlohmann::ordered_json;

// Matches by plain substring, case-sensitive, so the expected messages below can stop before
// details that vary; an empty part matches any text.
bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Each test gets its matrix file and command line from here, so the sweeps differ only in the
// code, the fixture library and the options added at the end.
class EveryBlockTest : public TempDirTest {
protected:
    // The preset's reference parity-check matrix as a matrix file, position 1 first.
    std::string MatrixOf(const std::string& code) {
        // The matrix comes from the same preset that --code names, so the file and the option
        // describe one code.
        const linearcode::LinearCode preset = linearcode::MakePreset(code);
        std::string text;
        // Rows are numbered from 1, so the loop runs up to and including checkCount(); hamming-7-4
        // gives three lines.
        for (int row = 1; row <= preset.checkCount(); ++row)
            text += linearcode::RowText(preset.matrix(), row) + "\n";
        return Write(code + ".txt", text);
    }

    // Also writes the matrix file into the test's temporary directory, as CODE.txt, so it must run
    // inside a test. Calling it again for the same code rewrites the same contents.
    std::vector<std::string> Sweep(const std::string& code, const std::string& library,
                                   std::vector<std::string> more = {}) {
        std::vector<std::string> arguments = {
            "compare",       MatrixOf(code), "--code",   code,
            "--c-library",   library,        "--symbol", "code_fixture_decode",
            "--every-block", "--threads",    "2"};
        // Extra options go last, after the complete command, so a caller can add --json, a shard
        // or a conflicting option without rebuilding the list.
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }
};

// The sweep must count 2^n blocks for a code of n positions, and a single wrong block among them
// must turn the verdict.
TEST_F(EveryBlockTest, RunsEveryBlockAndFindsTheOneBlockAFunctionGetsWrong) {
    struct Case {
        std::string code;
        std::string library;
        std::uint64_t blocks;
        std::uint64_t disagree;
        std::string block;  // the disagreeing block, position n first
    };
    // bch-15-7 and golay-24-12 run with a right and a wrong library, so the one disagreement can
    // come only from the function. Their wrong blocks have weight 5 and 4: the Golay block has
    // ones at positions 21, 8, 2 and 1, one more than the three errors that code corrects.
    const Case cases[] = {
        {"hamming-7-4", BCH_FIXTURE_HAMMING_7_4_DECODER, 128, 0, ""},
        {"bch-15-7", BCH_FIXTURE_BCH_15_7_DECODER, 32768, 0, ""},
        {"bch-15-7", BCH_FIXTURE_BCH_15_7_WRONG_DECODER, 32768, 1, "100110000000101"},
        {"golay-24-12", BCH_FIXTURE_GOLAY_24_12_DECODER, 16777216, 0, ""},
        {"golay-24-12", BCH_FIXTURE_GOLAY_24_12_WRONG_DECODER, 16777216, 1,
         "000100000000000010000011"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code + " " + c.library);
        const Invocation run = RunBchtoolWith(Sweep(c.code, c.library, {"--json"}));
        // A disagreement still yields a full report, so the JSON is parsed after either status.
        ASSERT_EQ(run.status, c.disagree == 0 ? kExitSuccess : kExitVerdictFails) << run.err;
        const ordered_json report = ordered_json::parse(run.out);
        EXPECT_EQ(report["blocks"]["run"], c.blocks);
        EXPECT_EQ(report["total"]["blocks"], c.blocks);
        EXPECT_EQ(report["total"]["disagree"], c.disagree);
        // The rows are the reference's: every block of weight <= t corrected, the rest flagged.
        EXPECT_EQ(report["byReferenceResult"][0]["blocks"],
                  c.blocks >> linearcode::MakePreset(c.code).checkCount());
        // With no disagreement there is no example block to look at, and the case's block is
        // empty.
        if (c.disagree == 0) continue;
        // Must stop the test on a wrong size, since the next line reads element 0.
        ASSERT_EQ(report["disagreeing"]["first"].size(), 1u);
        const ordered_json& d = report["disagreeing"]["first"][0];
        EXPECT_EQ(d["block"], c.block);
        // The reference flags the block as uncorrectable (-1), while the function returns 0, no
        // error, and hands the block back unchanged.
        EXPECT_EQ(d["referenceResult"], -1);
        EXPECT_EQ(d["underTestBlock"], c.block);
        EXPECT_EQ(d["underTestResult"], 0);
    }
}

// A crash is the function's fault, whatever the limits: exit status 5 and its block, no report.
TEST_F(EveryBlockTest, ACrashNamesItsBlock) {
    const Invocation run = RunBchtoolWith(Sweep("bch-15-7", BCH_FIXTURE_BCH_15_7_CRASHING_DECODER));
    EXPECT_EQ(run.status, kExitDesignFault);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(Has(run.err, "crashed on block 100110000000101 (signal 11")) << run.err;
}

// Three shards merged, in any order: the report of the one run, verdict and exit status too.
TEST_F(EveryBlockTest, MergedShardsGiveTheReportOfOneRun) {
    // Without --json, so the comparison below is of the text reports.
    const std::vector<std::string> run =
        Sweep("golay-24-12", BCH_FIXTURE_GOLAY_24_12_WRONG_DECODER);
    std::vector<std::string> merge = {"merge"};
    // Out of order on purpose: merge receives the files as 3, 1, 2. The first character of the
    // shard names its file, so "3/3" writes shard3.json.
    for (const std::string shard : {"3/3", "1/3", "2/3"}) {
        std::vector<std::string> arguments = run;
        const std::string file = Path("shard" + shard.substr(0, 1) + ".json");
        arguments.insert(arguments.end(), {"--shard", shard, "--partial", file});
        const Invocation part = RunBchtoolWith(arguments);
        // The shard holding the wrong block succeeds as well; a failing verdict is left to merge.
        ASSERT_EQ(part.status, kExitSuccess) << part.err;
        EXPECT_TRUE(Has(part.out, "Verdict: none from one shard")) << part.out;
        merge.push_back(file);
    }
    const Invocation one = RunBchtoolWith(run);
    const Invocation merged = RunBchtoolWith(merge);
    EXPECT_EQ(one.status, kExitVerdictFails);
    EXPECT_EQ(merged.status, one.status) << merged.err;
    // Compared character for character after the heading line, so nothing that varies from run to
    // run may enter the report.
    EXPECT_EQ(merged.out,
              "Merged: 3 shards of compare --c-library --every-block, every block of "
              "the sweep run once\n" +
                  one.out);

    // A shard whose rows are not those of its blocks, or whose example is no disagreement.
    ordered_json shard = ordered_json::parse(Read(Path("shard1.json")));
    // One block moves from corrected.0 to flagged, so the total stays right and only the count per
    // reference result, which the code fixes, gives it away.
    ordered_json moved = shard;
    moved["counts"]["corrected.0.agree"] = moved["counts"]["corrected.0.agree"].get<int>() + 1;
    moved["counts"]["flagged.agree"] = moved["counts"]["flagged.agree"].get<int>() - 1;
    ordered_json otherCode = shard;
    // Three columns against 12 check rows leave no room for data, so the matrix is refused before
    // any counts matter.
    otherCode["inputs"]["columns"] = "1,2,3";
    const std::pair<ordered_json, std::string> tampered[] = {
        {moved, "blocks of reference result corrected.0, where the code has"},
        {otherCode, "its code's matrix is refused: 12 check rows leave no data bit"},
    };
    for (const auto& [json, why] : tampered) {
        const std::string file = Write("tampered.json", json.dump());
        // The altered file takes the place of shard 1 beside two untouched shards, so the refusal
        // can only be due to it.
        const Invocation refused =
            RunBchtoolWith({"merge", file, Path("shard2.json"), Path("shard3.json")});
        EXPECT_EQ(refused.status, kExitBadInput);
        EXPECT_TRUE(Has(refused.err, why)) << refused.err;
    }
}

// On a terminal the sweep draws its progress line (shards::ProgressLine) on standard error and
// ends it; the report is the same as without one.
TEST_F(EveryBlockTest, DrawsItsProgressLineOnATerminalOnly) {
    const std::vector<std::string> arguments = Sweep("bch-15-7", BCH_FIXTURE_BCH_15_7_DECODER);
    RunOptions terminal;
    // Stands in for a real terminal, as the run's output is captured here.
    terminal.progressOnTerminal = true;
    const Invocation drawn = RunBchtoolWith(arguments, terminal);
    const Invocation plain = RunBchtoolWith(arguments);
    EXPECT_EQ(drawn.status, kExitSuccess);
    EXPECT_EQ(drawn.out, plain.out);
    EXPECT_EQ(plain.err, "");
    // The carriage return lets each drawing overwrite the one before; the last must reach 100% of
    // the 2^15 blocks.
    EXPECT_TRUE(Has(drawn.err, "\rC function: 100% of 32768 blocks, ")) << drawn.err;
    EXPECT_EQ(drawn.err.back(), '\n');
}

TEST_F(EveryBlockTest, RefusesWhatItCannotRun) {
    // The shard case follows from the unit size: 2^7 = 128 blocks make one unit of 128, which
    // cannot be split in two. The last two cases are written out because Sweep always passes
    // --code and --c-library, the very options they leave out.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {Sweep("hsiao-72-64", BCH_FIXTURE_HAMMING_7_4_DECODER),
         "--every-block runs the code's 2^72 blocks: a code of 72 positions has too many to run "
         "one by one (at most 40 positions"},
        {Sweep("hamming-7-4", BCH_FIXTURE_HAMMING_7_4_DECODER, {"--samples", "10"}),
         "--samples sets the sample; with --every-block every block is run"},
        {Sweep("hamming-7-4", BCH_FIXTURE_HAMMING_7_4_DECODER, {"--slice", "0"}),
         "--slice cuts the bench's 2^32 blocks; a sweep of every block of --code's code is cut by "
         "--shard"},
        {Sweep("hamming-7-4", BCH_FIXTURE_HAMMING_7_4_DECODER,
               {"--shard", "1/2", "--partial", "p.json"}),
         "--shard 1/2: the code's 2^7 blocks fall into 1 units of 128 blocks, fewer than 2 "
         "shards"},
        {{"compare", BCH_SOURCE_DIR "/app/data/matrix.txt", "--c-library",
          BCH_FIXTURE_HAMMING_7_4_DECODER, "--symbol", "code_fixture_decode", "--every-block"},
         "--every-block requires --code"},
        {{"compare", BCH_SOURCE_DIR "/app/data/matrix.txt", "--every-block"},
         "--every-block requires --c-library"},
    };
    for (const auto& [arguments, why] : cases) {
        const Invocation run = RunBchtoolWith(arguments);
        EXPECT_EQ(run.status, kExitBadInput) << why;
        EXPECT_TRUE(Has(run.err, why)) << run.err;
    }
}

}  // namespace
}  // namespace bchtool
