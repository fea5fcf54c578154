// compare --c-library on the fixture decoders over a slice, the options of an exhaustive run, and
// merge of the shards' partial results; survey, curve and simulate on the table of a function;
// functions that print, allocate past their limit or leave a process behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "bchtool/cli.h"
#include "bchtool_run.h"
#include "temp_dir.h"

namespace bchtool {
namespace {

const std::string kMatrix = BCH_SOURCE_DIR "/app/data/matrix.txt";
// A slice of k bits leaves 2^(32 - k) blocks; twelve bits keep an exhaustive run small and still
// leave enough units for three shards.
const std::string kSlice = "000000000000";  // 2^20 blocks, 16 units

// The arguments of compare with a function of `library` under test. `more` goes at the end, so
// added options never shift the fixed ones: --c-library stays at index 2, where the merge test
// looks for the name of its sweep.
std::vector<std::string> CompareC(const std::string& library, std::vector<std::string> more = {}) {
    std::vector<std::string> arguments = {"compare",   kMatrix,    "--c-library",
                                          library,     "--symbol", "bch_fixture_decode",
                                          "--threads", "2"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// An empty `part` is found in every text, so a case with an empty `out` or `err` checks nothing of
// that stream.
bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(CompareCLibrary, GivesTheVerdictOrNamesTheBlockOfACrashOrHang) {
    struct Case {
        std::string library;
        int status;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {BCH_FIXTURE_DECODER, kExitSuccess,
         "Verdict: the decoder under test agrees with the reference decoder on every block run",
         ""},
        // Position 5 (bit 27) corrected as position 6 (bit 26): the first block of the slice with
        // that single error, the code block 10001100011 followed by zeros.
        {BCH_FIXTURE_WRONG_DECODER, kExitVerdictFails,
         "Disagreeing blocks: 512, the first 10\n"
         "  10001100011000000000000000000000: reference 10001100011000000000000000010000 "
         "result 1, under test 10001100011000000000000000100000 result 1\n",
         ""},
        // A crash is a fault of the function (5); a hang passes a limit the user set (4).
        {BCH_FIXTURE_CRASHING_DECODER, kExitDesignFault, "",
         "crashed on block 10001111011101111101000000000000 (signal 11"},
        {BCH_FIXTURE_HANGING_DECODER, kExitNoVerdict, "",
         "hung on block 10100010110001001000000000000000 (the call did not return within the "
         "time limit); no verdict within the call time, which --call-seconds raises"},
    };
    for (const Case& c : cases) {
        const Invocation run =
            RunBchtoolWith(CompareC(c.library, {"--slice", kSlice, "--call-seconds", "1"}));
        EXPECT_EQ(run.status, c.status) << c.library << run.err;
        EXPECT_TRUE(Has(run.out, c.out)) << run.out;
        EXPECT_TRUE(Has(run.err, c.err)) << run.err;
        if (c.status <= kExitVerdictFails) {
            EXPECT_TRUE(Has(
                run.out, "Decoder under test: the C function bch_fixture_decode in " + c.library))
                << run.out;
            EXPECT_TRUE(Has(run.out, "the 1048576 blocks whose positions 12..1 read " + kSlice))
                << run.out;
        }
    }
}

TEST(CompareCLibrary, RefusesWhatItCannotRun) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"compare", kMatrix, "--symbol", "f"}, "--symbol requires --c-library"},
        {{"compare", kMatrix, "--c-library", BCH_FIXTURE_DECODER}, "--c-library requires --symbol"},
        {CompareC(BCH_FIXTURE_DECODER, {"--brute-force"}), "--brute-force decodes with the ROM"},
        {CompareC(BCH_FIXTURE_DECODER, {"--strict"}), "--strict counts forced disagreements"},
        {CompareC(BCH_FIXTURE_DECODER, {"--samples", "10"}), "--samples requires --code"},
        {CompareC(BCH_FIXTURE_DECODER, {"--code", "bch-32-21", "--slice", "0"}),
         "--slice cuts the bench's 2^32 blocks; with --code the C function is run on a sample"},
        {CompareC(BCH_FIXTURE_DECODER, {"--code", "bch-32-21", "--confidence", "1"}),
         "the confidence 1 is not between 0 and 1"},
        {{"compare", kMatrix, "--slice", "0"}, "--slice requires --brute-force or --c-library"},
        {{"compare", kMatrix, "--partial", "p.json"},
         "--partial requires --brute-force or --c-library"},
        {CompareC(BCH_FIXTURE_DECODER, {"--shard", "1/2"}), "--shard requires --partial"},
        {CompareC(BCH_FIXTURE_DECODER, {"--shard", "3/2", "--partial", "p.json"}),
         "is not one of 1/N .. N/N"},
        {CompareC(BCH_FIXTURE_DECODER,
                  {"--slice", "0000000000000000", "--shard", "1/2", "--partial", "p.json"}),
         "fall into 1 units of 65536 blocks, fewer than 2 shards"},
        {CompareC(BCH_FIXTURE_DECODER, {"--slice", "01201"}), "is not 1 to 16 binary digits"},
        {CompareC(BCH_FIXTURE_DECODER, {"--slice", kSlice, "--map", "m.png"}),
         "--map draws every single and double error over all blocks"},
        {{"compare", kMatrix, "--c-library", BCH_FIXTURE_DECODER, "--symbol", "absent", "--slice",
          kSlice},
         "it has no function absent"},
        {CompareC("/nonexistent/lib.so", {"--slice", kSlice}), "/nonexistent/lib.so"},
        {CompareC(BCH_FIXTURE_DECODER, {"--c-order", "msb-first"}),
         "the C function's bit order is position or index, not 'msb-first'"},
        {{"compare", kMatrix, "--c-order", "index"}, "--c-order requires --c-library"},
    };
    for (const auto& [arguments, says] : cases) {
        const Invocation run = RunBchtoolWith(arguments);
        EXPECT_EQ(run.status, kExitBadInput) << says << run.out;
        EXPECT_TRUE(Has(run.err, says)) << run.err;
    }
}

// With --code the function meets a sample of each weight: the wrong entry is found among the
// single errors, the correct decoder passes with the sample's bound stated.
TEST(CompareCLibrary, WithACodeSamplesEveryWeightAndStatesItsConfidence) {
    // The weights 0..32 are 33 in number, so 33 * 3000 = 99000 blocks are run. Neither seed nor
    // confidence is given, so the seed 1 and the 0.95 expected below are the defaults.
    const Invocation good =
        RunBchtoolWith(CompareC(BCH_FIXTURE_DECODER, {"--code", "bch-32-21", "--samples", "3000"}));
    EXPECT_EQ(good.status, kExitSuccess) << good.err;
    EXPECT_TRUE(Has(good.out, "3000 blocks of each error weight 0..32 (99000 in all, seed 1)"))
        << good.out;
    // The line break and the 0 after the last column's title pin the first row of the table to
    // weight 0.
    EXPECT_TRUE(Has(good.out, "disagreeing at most (confidence 0.95)\n0 ")) << good.out;
    EXPECT_TRUE(Has(good.out,
                    "Verdict: no disagreement in 99000 sampled blocks; with confidence "
                    "0.95, at most the fraction shown"))
        << good.out;
    const Invocation wrong = RunBchtoolWith(CompareC(
        BCH_FIXTURE_WRONG_DECODER, {"--code", "bch-32-21", "--samples", "3000", "--json"}));
    EXPECT_EQ(wrong.status, kExitVerdictFails) << wrong.err;
    const nlohmann::json json = nlohmann::json::parse(wrong.out);
    EXPECT_EQ(json["method"], "sample");
    // One single error in 32 falls on position 5, about 94 of 3000 if they are drawn evenly, so
    // weight 1 has to show the wrong entry. Weights 0 and 2 must show nothing: the code corrects
    // single and double errors alike, so neither shares a syndrome with that single error. A
    // heavier error may share it, so those weights are not checked.
    EXPECT_EQ(json["byWeight"][0]["disagree"], 0);
    EXPECT_GT(json["byWeight"][1]["disagree"], 0);
    EXPECT_EQ(json["byWeight"][2]["disagree"], 0);
    EXPECT_EQ(json["disagreeing"]["first"][0]["weight"], 1);
}

// survey, curve or simulate on the fixture decoder `library`, judged by its table.
std::vector<std::string> JudgedC(const std::string& command, const std::string& library,
                                 std::vector<std::string> more = {}) {
    // The command and the matrix come first, as in CompareC, and `more` again goes behind the
    // fixed arguments.
    std::vector<std::string> arguments = {command,     kMatrix,    "--c-library",
                                          library,     "--symbol", "bch_fixture_decode",
                                          "--threads", "2"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// With --code the table read from the function gives the verdict, checked on a sample: the
// correct fixture's survey and curve are the reference decoder's (where the reference matrix's
// own ROM is not), the wrong one's survey moves exactly the single error at position 5 from
// corrected to miscorrected.
TEST(TableOfACFunction, GivesTheVerdictOfTheTableTheFunctionAnswersWith) {
    // `rows` is the name of the JSON array that holds the command's rows. The first element spells
    // out the pair type, which the braces of the second then take.
    for (const auto& [command, rows] :
         {std::pair<std::string, std::string>{"survey", "byWeight"}, {"curve", "points"}}) {
        const Invocation good = RunBchtoolWith(JudgedC(
            command, BCH_FIXTURE_DECODER, {"--code", "bch-32-21", "--json", "--samples", "300"}));
        // Asserted and not just expected, because the parse below throws on output that is not
        // JSON.
        ASSERT_EQ(good.status, kExitSuccess) << command << good.err;
        const nlohmann::json judged = nlohmann::json::parse(good.out);
        const nlohmann::json& origin = judged["decoderUnderTest"];
        EXPECT_EQ(origin["origin"], "c-function");
        EXPECT_EQ(origin["judgedBy"], "its table, checked on a sample");
        // One block is called for each of the 2^(32 - 21) = 2048 syndromes; the check then runs
        // 300 blocks of each of 33 weights, 9900 in all.
        EXPECT_EQ(origin["tableBlocks"], 2048);
        EXPECT_EQ(origin["checkedBlocks"], 300 * 33);
        EXPECT_EQ(origin["equalToItsTable"], true);
        // An empty array would let the loop pass without comparing anything.
        ASSERT_GT(judged[rows].size(), 1u);
        for (const nlohmann::json& row : judged[rows])
            EXPECT_EQ(row["underTest"], row["reference"]) << command << row;
    }
    const Invocation wrong = RunBchtoolWith(
        JudgedC("survey", BCH_FIXTURE_WRONG_DECODER, {"--code", "bch-32-21", "--samples", "300"}));
    // survey succeeds although this decoder differs from the reference: it reports figures, where
    // compare ends on the same fixture with kExitVerdictFails.
    ASSERT_EQ(wrong.status, kExitSuccess) << wrong.err;
    // The sample finds nothing against the table, because the wrong fixture is still a function of
    // its syndrome: it answers each block of the wrong entry in the same wrong way.
    EXPECT_TRUE(Has(wrong.out,
                    "Decoder under test: the C function bch_fixture_decode in " +
                        std::string(BCH_FIXTURE_WRONG_DECODER) +
                        ", judged by its table:\n"
                        "  its table read by calling it on one block of each of the 2048 "
                        "syndromes of " +
                        kMatrix +
                        ";\n"
                        "  then run on 300 random blocks of each error weight 0..32 (seed 1), on "
                        "each of which it gives what its table gives:\n"
                        "  the figures below are the table's, exact for a function of its syndrome "
                        "alone, which a sample cannot prove\n"))
        << wrong.out;
    // Weight 1 has 32 patterns, one for each position. The reference corrects all 32; the function
    // corrects 31 and has the one at position 5 in its last column, so both sides add up to 32.
    EXPECT_TRUE(Has(wrong.out,
                    "1                 32 |            32             0             0 |"
                    "            31             0             1\n"))
        << wrong.out;

    // For simulate only the success and the origin are checked, so no simulated count is pinned
    // here.
    const Invocation simulated = RunBchtoolWith(JudgedC(
        "simulate", BCH_FIXTURE_WRONG_DECODER,
        {"--code", "bch-32-21", "--samples", "300", "--p", "0.01", "--frames", "20000", "--json"}));
    ASSERT_EQ(simulated.status, kExitSuccess) << simulated.err;
    const nlohmann::json run = nlohmann::json::parse(simulated.out);
    EXPECT_EQ(run["decoderUnderTest"]["origin"], "c-function");
}

// On the bench's code every block is run beside the table: a function that answers one block
// apart from its syndrome is stopped there, a disagreement with its table (status 1); one that
// crashes is a faulty design (status 5).
TEST(TableOfACFunction, OnTheBenchsCodeStopsAtABlockAnsweredApartFromItsSyndromeOrACrash) {
    const Invocation odd = RunBchtoolWith(JudgedC("survey", BCH_FIXTURE_ODD_DECODER));
    EXPECT_EQ(odd.status, kExitVerdictFails) << odd.err;
    EXPECT_TRUE(Has(odd.out,
                    ": it is no function of its syndrome alone. On the block\n"
                    "    received      11000011101001011100000000000000\n"
                    "  it gives\n"
                    "    the function  11000011101001011100000000000000, result 0\n"))
        << odd.out;
    EXPECT_TRUE(Has(odd.out, "Verdict: none from its table; compare --c-library judges it"));
    const Invocation json = RunBchtoolWith(JudgedC("curve", BCH_FIXTURE_ODD_DECODER, {"--json"}));
    EXPECT_EQ(json.status, kExitVerdictFails);
    EXPECT_EQ(nlohmann::json::parse(json.out)["decoderUnderTest"]["counterexample"]["received"],
              "11000011101001011100000000000000");

    const Invocation crashed = RunBchtoolWith(
        JudgedC("simulate", BCH_FIXTURE_CRASHING_DECODER, {"--p", "0.01", "--frames", "1000"}));
    EXPECT_EQ(crashed.status, kExitDesignFault);
    EXPECT_EQ(crashed.out, "");
    EXPECT_TRUE(Has(crashed.err, "crashed on block 10001111011101111101000000000000 (signal 11"))
        << crashed.err;

    // A count the bench's reports cannot hold (they hold 0, 1 or 2) is as faulty.
    const Invocation counted = RunBchtoolWith(JudgedC("survey", BCH_FIXTURE_BAD_COUNT_DECODER));
    EXPECT_EQ(counted.status, kExitDesignFault) << counted.err;
    EXPECT_TRUE(Has(counted.err, " returns 7 on block ")) << counted.err;
    EXPECT_TRUE(Has(counted.err, "the function is faulty, whatever the limits")) << counted.err;
}

TEST(TableOfACFunction, RefusesWhatItCannotJudge) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {JudgedC("survey", BCH_FIXTURE_DECODER, {"--samples", "10"}),
         "--samples requires --code: for the bench's code the C function's table is checked on "
         "every block"},
        {JudgedC("curve", BCH_FIXTURE_DECODER, {"--rom", "rom.bin"}),
         "--rom, --c-library and --hdl each name the decoder under test; give one"},
        {JudgedC("simulate", BCH_FIXTURE_DECODER, {"--hdl", "d.v", "--top", "d", "--p", "0.1"}),
         "--rom, --c-library and --hdl each name the decoder under test; give one"},
    };
    for (const auto& [arguments, says] : cases) {
        const Invocation run = RunBchtoolWith(arguments);
        EXPECT_EQ(run.status, kExitBadInput) << says << run.out;
        EXPECT_TRUE(Has(run.err, says)) << run.err;
    }
}

// A library built against version 1 of the header, with no marker, is refused in every command
// with a message naming --c-order index, which judges it in version 1's numbering; a function with
// the marker is refused under --c-order index. The option, named in the report, is part of the
// decoder of a partial result.
TEST(CompareCLibrary, AFunctionWithoutTheMarkerIsJudgedOnlyWithCOrderIndex) {
    const std::string says =
        "it has no marker bchbench_decoder_version_bch_fixture_decode: bch_fixture_decode was not "
        "defined with BCHBENCH_DECODER of bchbench_decoder.h version 2, which numbers position p "
        "as bit p - 1; a function of version 1, which numbered position n - i as bit i, is judged "
        "with --c-order index";
    for (const std::vector<std::string>& arguments :
         {CompareC(BCH_FIXTURE_INDEX_DECODER, {"--slice", kSlice}),
          CompareC(BCH_FIXTURE_INDEX_DECODER, {"--code", "bch-32-21", "--samples", "10"}),
          JudgedC("survey", BCH_FIXTURE_INDEX_DECODER)}) {
        const Invocation run = RunBchtoolWith(arguments);
        EXPECT_EQ(run.status, kExitBadInput) << arguments[0] << run.out;
        EXPECT_TRUE(Has(run.err, says)) << run.err;
    }
    const Invocation marked =
        RunBchtoolWith(CompareC(BCH_FIXTURE_DECODER, {"--slice", kSlice, "--c-order", "index"}));
    EXPECT_EQ(marked.status, kExitBadInput);
    EXPECT_TRUE(Has(marked.err, "--c-order index is for a function of version 1")) << marked.err;

    const Invocation judged = RunBchtoolWith(
        CompareC(BCH_FIXTURE_INDEX_DECODER, {"--slice", kSlice, "--c-order", "index", "--json"}));
    EXPECT_EQ(judged.status, kExitSuccess) << judged.err;
    const nlohmann::json json = nlohmann::json::parse(judged.out);
    EXPECT_EQ(json["disagreeing"]["blocks"], 0);
    EXPECT_EQ(json["decoderUnderTest"], "the C function bch_fixture_decode in " +
                                            std::string(BCH_FIXTURE_INDEX_DECODER) +
                                            " (--c-order index)");
    EXPECT_TRUE(Has(json["inputs"]["decoder"], " bch_fixture_decode --c-order index")) << json;
    const Invocation sampled =
        RunBchtoolWith(CompareC(BCH_FIXTURE_INDEX_DECODER,
                                {"--code", "bch-32-21", "--samples", "300", "--c-order", "index"}));
    EXPECT_EQ(sampled.status, kExitSuccess) << sampled.err << sampled.out;
}

// The partial results live in files of the temporary directory, since merge is a run of its own
// that reads them back.
class ShardsTest : public TempDirTest {};

// Three shards of the slice and the slice in one run, each merged: the same report, and the
// merged counts those of the one run.
TEST_F(ShardsTest, MergedShardsGiveTheReportOfOneRunForACFunctionAndTheBruteForce) {
    // The slice's 16 units do not divide by 3, so the shards differ in size. The wrong decoder
    // makes a sweep with disagreements to add up, the brute force one that also carries an exact
    // count.
    const std::vector<std::vector<std::string>> runs = {
        CompareC(BCH_FIXTURE_WRONG_DECODER, {"--slice", kSlice}),
        {"compare", kMatrix, "--brute-force", "--threads", "2", "--slice", kSlice}};
    for (const std::vector<std::string>& run : runs) {
        std::vector<std::string> merge = {"merge", "--json"};
        // The shards are run and handed to merge out of order, so the merged result may not depend
        // on the order of its files.
        for (const std::string shard : {"2/3", "1/3", "3/3"}) {
            std::vector<std::string> arguments = run;
            const std::string file = Path("shard" + shard.substr(0, 1) + ".json");
            arguments.insert(arguments.end(), {"--shard", shard, "--partial", file});
            const Invocation part = RunBchtoolWith(arguments);
            // A shard ends with success even for the wrong decoder; only the whole sweep may fail
            // it.
            ASSERT_EQ(part.status, kExitSuccess) << part.err;
            EXPECT_TRUE(Has(part.out, "Verdict: none from one shard")) << part.out;
            merge.push_back(file);
        }
        // Without --shard the partial result covers the whole slice, so merge accepts this one
        // file as a complete set.
        std::vector<std::string> whole = run;
        whole.insert(whole.end(), {"--partial", Path("whole.json")});
        const Invocation one = RunBchtoolWith(whole);
        const Invocation merged = RunBchtoolWith(merge);
        const Invocation mergedOne = RunBchtoolWith({"merge", "--json", Path("whole.json")});
        // For the wrong decoder this shows that merging brings back the failing status that the
        // single shards did not give.
        EXPECT_EQ(merged.status, one.status) << merged.err;
        EXPECT_EQ(mergedOne.status, one.status);
        // Equal text means that the JSON may not tell how many files it was merged from, nor their
        // names.
        EXPECT_EQ(merged.out, mergedOne.out);
        // A third order of the files, this time for the text report.
        const Invocation mergedText = RunBchtoolWith(
            {"merge", Path("shard3.json"), Path("shard1.json"), Path("shard2.json")});
        // Below its first line the merged text must equal that of the direct run, so the report
        // can hold nothing that changes from run to run, such as a running time. run[2] is the
        // option that names the sweep in both argument lists.
        EXPECT_EQ(mergedText.out,
                  "Merged: 3 shards of " +
                      std::string(run[2] == "--brute-force" ? "compare --brute-force"
                                                            : "compare --c-library") +
                      ", every block of the sweep run once\n" + one.out);
    }
}

TEST_F(ShardsTest, MergeRefusesAMissingRepeatedOrForeignShard) {
    // Runs one shard, leaves its partial result under `name` and returns the path for merge.
    const auto shard = [&](const std::string& library, const std::string& which,
                           const std::string& name) {
        // Thirteen bits leave 2^(16 - 13) = 8 units, half of kSlice's, which is enough for two
        // shards.
        const Invocation run = RunBchtoolWith(CompareC(
            library, {"--slice", "0000000000000", "--shard", which, "--partial", Path(name)}));
        // An ASSERT would not compile here: it returns without a value, and this lambda returns a
        // string.
        EXPECT_EQ(run.status, kExitSuccess) << run.err;
        return Path(name);
    };
    const std::string a = shard(BCH_FIXTURE_DECODER, "1/2", "a.json");
    const std::string b = shard(BCH_FIXTURE_DECODER, "2/2", "b.json");
    // The same part of the same slice as `b`, so together with `a` the units are complete and the
    // decoder alone tells the two sweeps apart.
    const std::string other = shard(BCH_FIXTURE_WRONG_DECODER, "2/2", "other.json");
    // In the second case both shards are present and one is given twice; adding it would count its
    // blocks twice, so merge must refuse and not just look for gaps. The matrix file in the last
    // case can be read but is plain text, which separates a wrong format from the absent file
    // before it.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"merge", a}, "1 of 2 shards missing: 2/2"},
        {{"merge", a, b, b}, "are both shard 2/2"},
        {{"merge", a, other}, "are not shards of one sweep: their decoder differs"},
        {{"merge", a, Path("absent.json")}, "absent.json"},
        {{"merge", a, kMatrix}, "is not a partial result: it is not JSON"},
    };
    for (const auto& [arguments, says] : cases) {
        const Invocation run = RunBchtoolWith(arguments);
        EXPECT_EQ(run.status, kExitBadInput) << says;
        EXPECT_TRUE(Has(run.err, says)) << run.err;
    }
}

}  // namespace
}  // namespace bchtool

namespace bchtool {
namespace {

class UnrulyCLibrary : public TempDirTest {};

// The printing fixture writes "unruly decoder loaded\n" once and "decoding XXXXXXXX\n" on every
// call: none of it in the report, every byte counted, and kept in --call-output's file.
TEST_F(UnrulyCLibrary, ItsStandardOutputIsCountedAndKeptOutOfTheReport) {
    const std::uint64_t bytes = 22 + (std::uint64_t{1} << 20) * 18;  // the 2^20 blocks of the slice
    const Invocation json =
        RunBchtoolWith(CompareC(BCH_FIXTURE_PRINTING_DECODER, {"--slice", kSlice, "--json"}));
    ASSERT_EQ(json.status, kExitSuccess) << json.err;
    const nlohmann::json report = nlohmann::json::parse(json.out);
    EXPECT_EQ(report["callOutput"]["bytes"], bytes);

    const std::string kept = Path("printed.txt");
    const Invocation text = RunBchtoolWith(
        CompareC(BCH_FIXTURE_PRINTING_DECODER, {"--slice", kSlice, "--call-output", kept}));
    EXPECT_EQ(text.status, kExitSuccess) << text.err;
    EXPECT_TRUE(Has(text.out, "Standard output of the C function: " + std::to_string(bytes) +
                                  " bytes, kept out of the report\n"))
        << text.out;
    const std::string printed = Read(kept);
    EXPECT_EQ(printed.size(), bytes);
    EXPECT_EQ(printed.substr(0, 22), "unruly decoder loaded\n");

    // The same for a function judged by its table, whose two runs both count.
    const Invocation survey =
        RunBchtoolWith(JudgedC("survey", BCH_FIXTURE_PRINTING_DECODER,
                               {"--code", "bch-32-21", "--samples", "10", "--json"}));
    ASSERT_EQ(survey.status, kExitSuccess) << survey.err;
    const std::uint64_t calls = 2048 + 10 * 33;
    EXPECT_EQ(nlohmann::json::parse(survey.out)["decoderUnderTest"]["callOutput"]["bytes"],
              2 * 22 + calls * 18);

    // The file is an output like every other: it may not replace an input.
    const Invocation refused = RunBchtoolWith(
        CompareC(BCH_FIXTURE_PRINTING_DECODER, {"--slice", kSlice, "--call-output", kMatrix}));
    EXPECT_EQ(refused.status, kExitBadInput);
    EXPECT_TRUE(Has(refused.err, "matrix file")) << refused.err;
}

TEST_F(UnrulyCLibrary, OnePastItsMemoryLimitGivesNoVerdictWithTheReason) {
    // The fixture takes 1 GiB on its first call; 64 MiB are allowed.
    const Invocation run = RunBchtoolWith(
        CompareC(BCH_FIXTURE_ALLOCATING_DECODER, {"--slice", kSlice, "--call-memory", "67108864"}));
    EXPECT_EQ(run.status, kExitNoVerdict) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(Has(run.err, "passed its memory limit")) << run.err;
    EXPECT_TRUE(Has(run.err, "grew by more than 67108864 bytes")) << run.err;
    EXPECT_TRUE(Has(run.err, "--call-memory raises")) << run.err;
}

// A process the library forks when it is loaded is in the child's group, ended with it.
TEST_F(UnrulyCLibrary, AProcessItStartsDoesNotOutliveTheSweep) {
    const std::string pidFile = Path("pid");
    ASSERT_EQ(::setenv("BCH_FIXTURE_PID_FILE", pidFile.c_str(), 1), 0);
    const Invocation run =
        RunBchtoolWith(CompareC(BCH_FIXTURE_FORKING_DECODER, {"--slice", kSlice}));
    ::unsetenv("BCH_FIXTURE_PID_FILE");
    EXPECT_EQ(run.status, kExitSuccess) << run.err;
    const pid_t pid = static_cast<pid_t>(std::stol(Read(pidFile)));
    // Killed, and left unreaped or reaped by whoever adopted it.
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i) {
        const std::string stat = Read("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t state = stat.rfind(')');
        ended = stat.empty() || (state != std::string::npos && stat.substr(state + 2, 1) == "Z");
        if (!ended) ::usleep(10000);
    }
    EXPECT_TRUE(ended) << "process " << pid << " still runs";
    if (!ended) ::kill(pid, SIGKILL);
}

}  // namespace
}  // namespace bchtool
