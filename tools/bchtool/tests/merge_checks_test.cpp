// merge gives the verdict and exit status of the whole run, and refuses a partial result whose
// counts, examples or writer do not hold together: the shards of a slice of 2^20 blocks, edited
// one key at a time.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "bchtool/cli.h"
#include "bchtool_run.h"
#include "temp_dir.h"

namespace bchtool {
namespace {

using nlohmann::ordered_json;

// The path is made by joining adjacent string literals, so BCH_SOURCE_DIR has to be defined as a
// quoted literal.
const std::string kMatrix = BCH_SOURCE_DIR "/app/data/matrix.txt";
// Each digit fixes one bit of a 32-bit block: 12 fixed bits leave 20 free, so 2^20 = 1048576
// blocks, or 16 units of 65536. Two shards then get 8 units each, the 524288 blocks that the
// refusal messages below quote. Another slice length changes those numbers.
const std::string kSlice = "000000000000";  // 2^20 blocks, 16 units

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Takes the text from the last "Verdict: " to the end of the report, so whatever is printed after
// the verdict is compared too. A report without one gives an empty string.
std::string VerdictLine(const std::string& report) {
    const std::size_t at = report.rfind("Verdict: ");
    return at == std::string::npos ? std::string() : report.substr(at);
}

// Makes the inputs the tests share: a ROM with one altered entry, and pairs of partial results
// written by real runs of the tool. The tests merge those pairs as they are, or load one as JSON,
// edit it and write it back.
class MergeChecksTest : public TempDirTest {
protected:
    // The bench's ROM as a binary image with DecROM_A's entry of one single error naming the
    // next position: every block of that syndrome then disagrees where nothing forces it.
    std::string WrongRom() {
        // EXPECT and not ASSERT, here and in Shards: gtest's ASSERT macros return without a value,
        // which a function returning a string cannot do.
        EXPECT_EQ(RunBchtoolWith({"rom", kMatrix, Path("good.bin"), "--format", "bin"}).status,
                  kExitSuccess);
        std::string image = Read(Path("good.bin"));
        // The first byte of value 5 is the one altered. The bound of 2048 = 2^11 keeps the change
        // within the first table's entries, and a byte that is not found gives npos, which fails
        // the same check.
        const std::size_t entry = image.find('\x05');
        EXPECT_LT(entry, 2048u);
        image[entry] = '\x06';
        return Write("wrong.bin", image);
    }

    // Shards 1/2 and 2/2 of a run over the slice, their files.
    std::vector<std::string> Shards(const std::vector<std::string>& run, const std::string& name) {
        // `run` is a command line without slice or shard; each pass appends these to its own copy.
        // The files are named by `name` and the shard's first digit, "c1.json" and "c2.json" for
        // "c", so sets that must exist together need different names.
        std::vector<std::string> files;
        for (const std::string shard : {"1/2", "2/2"}) {
            std::vector<std::string> arguments = run;
            files.push_back(Path(name + shard.substr(0, 1) + ".json"));
            arguments.insert(arguments.end(), {"--threads", "2", "--slice", kSlice, "--shard",
                                               shard, "--partial", files.back()});
            const Invocation part = RunBchtoolWith(arguments);
            // A shard exits with success even when its decoder disagrees with the reference: the
            // failing verdict appears only in the merge.
            EXPECT_EQ(part.status, kExitSuccess) << part.err;
        }
        return files;
    }

    // Key order is kept by ordered_json, so an edited result is dumped with its keys where they
    // stood.
    ordered_json Load(const std::string& file) const { return ordered_json::parse(Read(file)); }
};

// The brute force of a wrong ROM, of the bench's ROM with --strict and of a wrong C function,
// sharded: the merge gives the status and verdict the run over the same blocks gives, 1.
TEST_F(MergeChecksTest, AMergedSweepOfAWrongDecoderFailsAsOneRunDoes) {
    const std::string wrong = WrongRom();
    const std::vector<std::vector<std::string>> runs = {
        {"compare", kMatrix, "--rom", wrong, "--brute-force"},
        {"compare", kMatrix, "--brute-force", "--strict"},
        {"compare", kMatrix, "--c-library", BCH_FIXTURE_WRONG_DECODER, "--symbol",
         "bch_fixture_decode"},
    };
    for (const std::vector<std::string>& run : runs) {
        SCOPED_TRACE(run[2]);
        std::vector<std::string> whole = run;
        // The same blocks in one run, with no --shard or --partial, give the status and verdict
        // the merge has to match.
        whole.insert(whole.end(), {"--threads", "2", "--slice", kSlice});
        const Invocation one = RunBchtoolWith(whole);
        std::vector<std::string> merge = {"merge"};
        for (const std::string& file : Shards(run, "s")) merge.push_back(file);
        const Invocation merged = RunBchtoolWith(merge);
        EXPECT_EQ(one.status, kExitVerdictFails) << one.out;
        EXPECT_EQ(merged.status, kExitVerdictFails) << merged.err;
        EXPECT_EQ(VerdictLine(merged.out), VerdictLine(one.out));
        // The reason given depends on the decoder, so one of three wordings is enough. The 512
        // blocks are the sum over both shards; the first holds 256 of them, as the refusal cases
        // below show.
        EXPECT_TRUE(Has(merged.out, "where nothing forces it") ||
                    Has(merged.out, "only where the position field forces it") ||
                    Has(merged.out, "disagrees with the reference decoder on 512 blocks"))
            << merged.out;
    }
}

// A whole sweep's partial result, of all 2^32 blocks, holds the counts compare gives by the exact
// count: its merge has compare's own verdict line and status, with and without --strict. (The
// brute force of every block takes too long for a test; a slice's partial result, widened to the
// whole sweep with compare's exact counts, stands for it.)
TEST_F(MergeChecksTest, AWholeSweepHasTheVerdictAndStatusOfCompare) {
    const std::string wrong = WrongRom();
    const std::vector<std::vector<std::string>> decoders = {
        {"--rom", wrong}, {"--rom", wrong, "--strict"}, {}, {"--strict"}};
    for (const std::vector<std::string>& decoder : decoders) {
        SCOPED_TRACE(decoder.empty() ? "own ROM" : decoder.back());
        std::vector<std::string> compare = {"compare", kMatrix};
        compare.insert(compare.end(), decoder.begin(), decoder.end());
        const Invocation exact = RunBchtoolWith(compare);
        compare.push_back("--json");
        const ordered_json counts = ordered_json::parse(RunBchtoolWith(compare).out);

        // Drops --json again, so that the sweep is run with the same matrix, decoder and
        // strictness as the exact count.
        compare.pop_back();
        // Sixteen fixed digits leave 2^16 blocks, a single unit: the shortest way to a partial
        // result with real keys and inputs.
        compare.insert(compare.end(), {"--brute-force", "--slice", "0000000000000000", "--partial",
                                       Path("slice.json")});
        ASSERT_EQ(RunBchtoolWith(compare).err, "");
        ordered_json whole = Load(Path("slice.json"));
        // Slice and units have to change together: units 0 to 65536 of 65536 blocks each make 2^32
        // blocks, so this one file is a complete sweep and merges alone.
        whole["inputs"]["slice"] = "all";
        whole["units"] = {{"total", 65536}, {"first", 0}, {"end", 65536}, {"blocksEach", 65536}};
        // In the order of compare's byReferenceResult array, which is read by index below.
        const char* const rows[] = {"noError", "oneCorrected", "twoCorrected", "uncorrectable"};
        for (int r = 0; r < 4; ++r) {
            // Both the swept counts and the "exact." ones are replaced, 16 keys in all, such as
            // "exact.noError.agree". Leaving either set at the slice's values would not fit the
            // 2^32 blocks now claimed.
            for (const std::string prefix : {"", "exact."}) {
                for (const std::string side : {"agree", "disagree"}) {
                    whole["counts"][prefix + rows[r] + "." + side] =
                        counts["byReferenceResult"][r][side];
                }
            }
        }
        whole["counts"]["forced.disagree"] = counts["verdict"]["forcedBlocks"];
        const Invocation merged = RunBchtoolWith({"merge", Write("whole.json", whole.dump())});
        // Makes sure there is a verdict to compare, as two reports without one would give equal
        // empty strings. The status is taken from the exact run because --strict can change it for
        // the same counts.
        ASSERT_TRUE(Has(exact.out, "Verdict: the decoders disagree")) << exact.out;
        EXPECT_EQ(merged.status, exact.status) << merged.err;
        EXPECT_EQ(VerdictLine(merged.out), VerdictLine(exact.out)) << merged.err;
    }
}

// One key of one good shard changed at a time; each set is refused with its reason, exit 2.
TEST_F(MergeChecksTest, RefusesAShardWhoseCountsExamplesOrWriterDoNotHold) {
    const std::vector<std::string> c =
        Shards({"compare", kMatrix, "--c-library", BCH_FIXTURE_WRONG_DECODER, "--symbol",
                "bch_fixture_decode"},
               "c");
    const std::vector<std::string> brute = Shards({"compare", kMatrix, "--brute-force"}, "b");
    const ordered_json good = Load(c[0]);
    // Ten is the most a result shows, and this shard has 256 disagreements. The cases below rely
    // on it when they edit examples 0 and 1 and erase number 9.
    ASSERT_EQ(good["examples"]["blocks"].size(), 10u);
    const ordered_json firstExample = good["examples"]["blocks"][0];
    const ordered_json secondExample = good["examples"]["blocks"][1];

    // `change` edits the first shard of the set chosen by `bruteForce`, and `says` is a part of
    // the message that must follow.
    struct Case {
        const char* name;
        bool bruteForce;
        std::function<void(ordered_json&)> change;
        std::string says;
    };
    // Each edit leaves the rest consistent, so that the intended check is the one that answers.
    // The literals belong to the first C-library shard: 256 blocks without error, 8192 with one
    // corrected, 126976 with two and 388864 uncorrectable, 524288 together. Order 600000 lies
    // beyond them, in the second shard.
    const Case cases[] = {
        {"a count beyond the blocks", false,
         [](ordered_json& j) { j["counts"]["noError.agree"] = 4294967297u; },
         "its count noError.agree 4294967297 exceeds its 524288 blocks"},
        {"counts that no longer add up", false,
         [](ordered_json& j) { j["counts"]["uncorrectable.agree"] = 388865; },
         "its counts add up to 524289 blocks, not the 524288 of its units"},
        {"a block moved between rows", false,
         [](ordered_json& j) {
             // One block moves from 388864 to 256, so the sum stays 524288 and only the size of
             // the rows gives it away.
             j["counts"]["noError.agree"] = 257;
             j["counts"]["uncorrectable.agree"] = 388863;
         },
         "it counts 257 blocks of reference result 0 no error, where the code has 256 among "
         "its blocks"},
        {"another code", false, [](ordered_json& j) { j["inputs"]["code"] = "golay-24-12"; },
         "its code \"golay-24-12\" is not bch-32-21"},
        {"a count missing", false, [](ordered_json& j) { j["counts"].erase("noError.agree"); },
         "its counts are not those of a \"compare --c-library\" sweep"},
        {"disagreements hidden", false,
         [](ordered_json& j) {
             // The row keeps its 8192 blocks and the sum holds; what contradicts the edit is the
             // ten examples still listed.
             j["counts"]["oneCorrected.agree"] = 8192;
             j["counts"]["oneCorrected.disagree"] = 0;
         },
         "it shows 10 example blocks, where its 0 disagreeing blocks call for 0 (at most 10)"},
        {"an example dropped", false, [](ordered_json& j) { j["examples"]["blocks"].erase(9); },
         "it shows 9 example blocks, where its 256 disagreeing blocks call for 10"},
        {"block 0 shown disagreeing", false,
         [](ordered_json& j) {
             // Order and block text are changed together so that they still name the same block;
             // the result recorded for the old block is then what does not fit.
             ordered_json& e = j["examples"]["blocks"][0];
             e["order"] = 0;
             e["block"] = std::string(32, '0');
         },
         "its example block 00000000000000000000000000000000 is shown with the reference's "
         "result 1 and block"},
        {"an example that agrees", false,
         [](ordered_json& j) {
             ordered_json& e = j["examples"]["blocks"][0];
             e["underTestBlock"] = e["referenceBlock"];
         },
         "is no disagreement: the decoder under test is shown decoding it as the reference does"},
        {"an example of another shard", false,
         [](ordered_json& j) { j["examples"]["blocks"][0]["order"] = 600000; },
         "its example block 600000 is not one of its blocks"},
        {"an example shown twice", false,
         [&](ordered_json& j) { j["examples"]["blocks"][1] = firstExample; }, "is shown twice"},
        {"an example's block text", false,
         [&](ordered_json& j) { j["examples"]["blocks"][0]["block"] = secondExample["block"]; },
         "its example block " + std::to_string(firstExample["order"].get<std::uint64_t>()) +
             " is shown as"},
        {"another version", false, [](ordered_json& j) { j["version"] = "0.9"; },
         "are not shards of one sweep: one was written by bchtool 0.9, the other by bchtool"},
        {"another tool", false, [](ordered_json& j) { j["tool"] = "otherbench"; },
         "are not shards of one sweep: one was written by otherbench"},
        {"another schema", false, [](ordered_json& j) { j["schema"] = 1; },
         "are not shards of one sweep: one has schema 1, the other schema 2"},
        {"another format", false, [](ordered_json& j) { j["partialResult"] = 1; },
         "its format is 1, and this merge reads format 2 only"},
        {"forced beyond the disagreements", true,
         [](ordered_json& j) { j["counts"]["forced.disagree"] = 999999; },
         "its count forced.disagree 999999 exceeds"},
        {"more forced than corrected disagreements", true,
         [](ordered_json& j) {
             // One more than the corrected disagreements is the smallest count that breaks the
             // rule that forced ones are among them.
             j["counts"]["forced.disagree"] = j["counts"]["oneCorrected.disagree"].get<int>() +
                                              j["counts"]["twoCorrected.disagree"].get<int>() + 1;
         },
         "forced disagreements exceed its"},
        {"an exact row moved", true,
         [](ordered_json& j) {
             // Moves one block between two exact rows, leaving their sum and the swept counts as
             // they were.
             j["counts"]["exact.noError.agree"] = j["counts"]["exact.noError.agree"].get<int>() + 1;
             j["counts"]["exact.uncorrectable.agree"] =
                 j["counts"]["exact.uncorrectable.agree"].get<int>() - 1;
         },
         "in its exact count, where the code has"},
        {"a strictness of neither kind", true,
         [](ordered_json& j) { j["inputs"]["strict"] = "maybe"; },
         "its strict \"maybe\" is not yes or no"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::vector<std::string>& set = test.bruteForce ? brute : c;
        // Read from disk again for each case, so no edit carries over to the next; the second
        // shard is passed unchanged.
        ordered_json changed = Load(set[0]);
        test.change(changed);
        const Invocation run =
            RunBchtoolWith({"merge", Write("changed.json", changed.dump()), set[1]});
        EXPECT_EQ(run.status, kExitBadInput) << run.out;
        EXPECT_TRUE(Has(run.err, test.says)) << run.err;
    }
    // The untouched sets merge to a verdict, so the refusals above come from the edits alone. The
    // bench's ROM succeeds here, where the same sweep with --strict fails.
    EXPECT_EQ(RunBchtoolWith({"merge", c[0], c[1]}).status, kExitVerdictFails);
    EXPECT_EQ(RunBchtoolWith({"merge", brute[0], brute[1]}).status, kExitSuccess);
}

}  // namespace
}  // namespace bchtool
