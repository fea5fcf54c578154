// The options of an exhaustive run on the command line, and the report of an agreement sweep.
#include "sweep_option.h"

#include <functional>
#include <iomanip>
#include <optional>
#include <stdexcept>

#include "bchtool/report.h"
#include "bchtool/version.h"
#include "shards/sweep_names.h"

namespace bchtool {
namespace {

using analysis::AgreementTable;
using analysis::kReportCount;
using analysis::Report;

// Writes one table row: the label padded to 18 columns, then three right-aligned numbers of 12
// columns. Both reports print their header line with these same widths, so a width changed here
// must change there too. std::left and std::right stay set on the stream, so the row switches back
// to right before its numbers; setw pads but does not cut, so a longer label shifts its row.
void WriteRow(std::ostream& out, const std::string& label, const analysis::Tally& tally) {
    out << std::left << std::setw(18) << label << std::right << std::setw(12) << tally.blocks()
        << std::setw(12) << tally.agree << std::setw(12) << tally.disagree << "\n";
}

// The ordered type keeps the keys in the order written here. Callers merge this object into a row
// that already holds "result" and "name", so the three counts come after those two.
nlohmann::ordered_json TallyJson(const analysis::Tally& tally) {
    return {{"blocks", tally.blocks()}, {"agree", tally.agree}, {"disagree", tally.disagree}};
}

// The option's value handed to the library's setter, whose refusal CLI11 reports naming the
// option.
template <class Set>
std::function<void(const std::string&)> RefusedAs(const char* option, Set set) {
    // The lambda copies the option's pointer, not its text, so the name must outlive the parse;
    // the string literals passed below do.
    return [option, set](const std::string& text) {
        try {
            set(text);
        } catch (const std::invalid_argument& e) {
            // Only std::invalid_argument counts as a refusal of the value. Other exceptions from
            // the setter pass through unchanged.
            throw CLI::ValidationError(option, e.what());
        }
    };
}

}  // namespace

// The callbacks registered here capture this and run when CLI11 parses, after Add has returned.
// The object must therefore still exist at the same address at that time.
void SweepOption::Add(CLI::App& sub) {
    // Each value's meaning is the library's; a refusal is CLI11's, naming the option.
    sub.add_option_function<std::string>(
           "--slice", RefusedAs("--slice", [this](const std::string& bits) { SetSlice(bits); }),
           "Run only the 2^(32-k) blocks whose last k characters (positions k..1) read BITS, k = "
           "1..16")
        ->type_name("BITS");
    // Both options are kept as pointers so that the dependency between them can be declared once
    // the two exist.
    CLI::Option* shard =
        sub.add_option_function<std::string>(
               "--shard", RefusedAs("--shard", [this](const std::string& text) { SetShard(text); }),
               "Run only shard I of N of the blocks (1 <= I <= N), a partial result for bchtool "
               "merge; needs --partial")
            ->type_name("I/N");
    CLI::Option* partial =
        sub.add_option_function<std::string>(
               "--partial", [this](const std::string& file) { NamePartial(file); },
               "Write what the run counted as a partial result (JSON) to this file, for bchtool "
               "merge")
            ->type_name("FILE");
    // A shard is only a part of the answer and is of use once merged, so CLI11 rejects --shard
    // without --partial. The reverse is allowed: --partial alone writes the result of the whole
    // run.
    shard->needs(partial);
}

// Announces the file that Write will produce, with the same path and the same label. The two must
// stay in step, and both do nothing when no partial file was named.
std::vector<files::PlannedOutput> SweepOption::Outputs() const {
    if (!writesPartial()) return {};
    return {{partialFile(), "partial result"}};
}

// The JSON is rendered completely in memory before WriteFiles is called, so an exception while
// building it comes before this method asks for any output.
void SweepOption::Write(const CommandContext& context, const shards::PartialResult& result) const {
    if (!writesPartial()) return;
    std::ostringstream text;
    WriteJson(text, shards::ToJson(result));
    const std::string contents = text.str();
    WriteFiles(context, {{partialFile(), contents, "partial result"}});
}

// The base class builds the result and this wrapper adds the tool's version and schema through
// Stamped. The lists are taken by value and moved on, so a caller that moves them in pays for no
// copy.
shards::PartialResult SweepOption::Begin(
    std::string_view sweep, const matrixdecoder::ParityMatrix& matrix,
    const std::string& matrixName, std::vector<std::pair<std::string, std::string>> decoderInputs,
    std::vector<std::pair<std::string, std::string>> decoderNames) const {
    return Stamped(judged::SweepOption::Begin(sweep, matrix, matrixName, std::move(decoderInputs),
                                              std::move(decoderNames)));
}

// The same wrapper as Begin for a sweep over a given linear code. A further way to start a result
// should pass through Stamped as well, or its version and schema would not be set here.
shards::PartialResult SweepOption::BeginCode(
    std::string_view sweep, const linearcode::LinearCode& code,
    const linearcode::ParityCheckMatrix& matrix, const std::string& matrixName,
    std::vector<std::pair<std::string, std::string>> decoderInputs,
    std::vector<std::pair<std::string, std::string>> decoderNames) const {
    return Stamped(judged::SweepOption::BeginCode(
        sweep, code, matrix, matrixName, std::move(decoderInputs), std::move(decoderNames)));
}

// Takes the result by value, overwrites these two fields and hands it back; what the base class
// filled in otherwise stays as it was.
shards::PartialResult SweepOption::Stamped(shards::PartialResult result) {
    result.version = kVersion;
    result.schema = kJsonSchema;
    return result;
}

namespace {

// What agreeing means for the decoder under test of a sweep: a C function's count or -1, or a
// verilated module's count or flag, read as the Verilator sweep reads them
// (bench/verilator_judge/judge_harness.cpp).
std::string AgreementSentence(const shards::PartialResult& result) {
    // Any sweep other than the Verilator one gets the C function's wording. The brute force sweep
    // has no such sentence, as its report skips this call.
    if (result.sweep != shards::kVerilatorJudgeSweep) {
        return "the same corrected block and the same result; the function's count 0, 1 or 2 "
               "matches the reference's result 0, 1 or 2, its -1 (uncorrectable) the "
               "reference's 3";
    }
    // The test needs the comma, so it finds a flag entry that follows another entry in the ports
    // text. A module with a flag is judged by that flag first and by its toggled positions
    // otherwise.
    if (ValueOf(result.inputs, "ports").find(",flag=") != std::string::npos) {
        return "the same corrected block and the same result; the module's raised flag matches "
               "the reference's result 3 (uncorrectable), otherwise the number of positions it "
               "toggled the reference's result 0, 1 or 2";
    }
    // Without a flag, a count of 0 is ambiguous: it can mean a clean block or one given up on. The
    // block's syndrome decides which reference result it has to match.
    return "the same corrected block and the same result; the module's count 1 or 2 matches the "
           "reference's result 1 or 2, its count 0 the reference's 0 on a block whose syndrome "
           "is 0 and its 3 (uncorrectable) on any other";
}

}  // namespace

namespace {

// Reports a sweep over a code, where the rows depend on how many errors the reference corrects.
// RenderAgreementSweep hands over to it, and it returns the exit status in the same way.
int RenderCodeSweep(std::ostream& out, const shards::PartialResult& result, bool json) {
    // A result that cannot be turned back into its code is treated as an error in the program, so
    // the reason is thrown as std::logic_error.
    const std::function<void(const std::string&)> fail = [](const std::string& reason) {
        throw std::logic_error("a code sweep's result: " + reason);
    };
    const SweptCode swept = SweptCodeOf(result, fail);
    const int n = swept.code.length();
    const int t = swept.mostCorrected;
    const std::vector<analysis::Tally> rows = CodeRowsOf(result, t);
    // The total is summed from the rows and not read separately, so the "all" line equals the sum
    // of the lines above it.
    analysis::Tally total;
    for (const analysis::Tally& row : rows) {
        total.agree += row.agree;
        total.disagree += row.disagree;
    }
    const bool complete = result.complete();
    // The size of the whole sweep even when only a shard ran; result.blocks() is the number
    // actually run.
    const std::uint64_t sweepBlocks = result.totalUnits * result.blocksPerUnit;
    const std::string origin = ValueOf(result.names, "decoderUnderTest");
    const std::string codeName = ValueOf(result.inputs, "code");
    // Disagreements found in one shard do not fail the run. The exit status can only report a
    // failed verdict once all shards are in.
    const int status = complete && total.disagree > 0 ? kExitVerdictFails : kExitSuccess;
    const std::string blocks =
        complete ? "all " + std::to_string(sweepBlocks) + " blocks of the code"
                 : "shard " + result.shard.text() + ", " + std::to_string(result.blocks()) +
                       " of the code's " + std::to_string(sweepBlocks) + " blocks";
    const std::string verdict =
        !complete ? "none from one shard: bchtool merge adds every shard's result"
        : total.disagree == 0
            ? "the decoder under test agrees with the reference decoder on every block"
            : "the decoder under test disagrees with the reference decoder on " +
                  std::to_string(total.disagree) + " blocks";
    // Rows 0 to t are named by the number of corrected positions and a row beyond t is the flagged
    // one. With t = 2, row 2 is "2 corrected" and row 3 is "flagged".
    const auto rowName = [t](std::size_t r) {
        return static_cast<int>(r) > t ? std::string("flagged") : std::to_string(r) + " corrected";
    };

    if (json) {
        nlohmann::ordered_json rowsJson = nlohmann::ordered_json::array();
        for (std::size_t r = 0; r < rows.size(); ++r) {
            // The flagged row is written as -1, the number the C function uses for uncorrectable,
            // and not as its index. With t = 2, row 3 therefore has "result" -1.
            nlohmann::ordered_json row{
                {"result", static_cast<int>(r) > t ? -1 : static_cast<int>(r)},
                {"name", rowName(r)}};
            row.update(TallyJson(rows[r]));
            rowsJson.push_back(std::move(row));
        }
        // Created as an array on purpose: a default-constructed value would be written as null
        // when there are no examples, and this one is written as [].
        nlohmann::ordered_json first = nlohmann::ordered_json::array();
        for (const shards::Example& example : result.examples) first.push_back(example.details);
        // "passes" is false for a lone shard even if it found no disagreement, because the verdict
        // is still open. A reader must look at "complete" to tell that from a real failure.
        WriteJson(out, {{"sweep", result.sweep},
                        {"decoderUnderTest", origin},
                        {"code",
                         {{"name", codeName}, {"length", n}, {"checks", swept.code.checkCount()}}},
                        {"matrix", ValueOf(result.names, "matrix")},
                        {"inputs", shards::ToJson(result)["inputs"]},
                        {"blocks",
                         {{"method", "every block run"},
                          {"run", result.blocks()},
                          {"sweep", sweepBlocks},
                          {"shard", {{"index", result.shard.index}, {"count", result.shard.count}}},
                          {"complete", complete}}},
                        {"byReferenceResult", std::move(rowsJson)},
                        {"total", TallyJson(total)},
                        {"disagreeing", {{"blocks", total.disagree}, {"first", std::move(first)}}},
                        {"callOutput", {{"bytes", result.count(kCallOutputBytes)}}},
                        {"verdict",
                         {{"complete", complete},
                          {"passes", complete && total.disagree == 0},
                          {"text", verdict}}}});
        return status;
    }
    out << "Decoder under test: " << origin << "\n";
    out << "Code: " << codeName << "\n";
    out << "Matrix: " << ValueOf(result.names, "matrix") << "\n";
    out << "Received blocks: " << blocks << ", every one decoded by both decoders"
        << (complete ? ": exact, whatever the decoder under test does" : "") << "\n";
    out << "Agreement: the same corrected block and the same result; the function's count of "
           "positions corrected matches the reference's, its -1 (uncorrectable) the reference's "
           "flag\n";
    out << CallOutputLine(result.count(kCallOutputBytes)) << "\n\n";
    out << std::left << std::setw(18) << "reference result" << std::right << std::setw(12)
        << "blocks" << std::setw(12) << "agree" << std::setw(12) << "disagree"
        << "\n";
    for (std::size_t r = 0; r < rows.size(); ++r) WriteRow(out, rowName(r), rows[r]);
    WriteRow(out, "all", total);
    out << "\n";
    out << "Disagreeing blocks: " << total.disagree;
    // The note appears only when the list is shorter than the count. With 500 disagreeing blocks
    // and 10 examples the line ends in ", the first 10"; with 10 and 10 it has no note.
    if (!result.examples.empty() && result.examples.size() < total.disagree)
        out << ", the first " << result.examples.size();
    out << "\n";
    for (const shards::Example& example : result.examples) {
        // value() supplies an empty string or 0 for an absent key, so an example lacking a field
        // still prints.
        const auto& d = example.details;
        out << "  " << d.value("block", "") << ": reference " << d.value("referenceBlock", "")
            << " result " << d.value("referenceResult", 0) << ", under test "
            << d.value("underTestBlock", "") << " result " << d.value("underTestResult", 0) << "\n";
    }
    out << "Verdict: " << verdict << "\n";
    return status;
}

}  // namespace

namespace {

// compare's verdict on a ROM from the disagreeing blocks and those the position field forces
// (bchtool::WriteText of a ComparisonReport says the same of all 2^32 blocks).
std::string RomVerdict(std::uint64_t disagreeing, std::uint64_t forced, std::uint64_t patterns) {
    const std::string forcedText =
        "the " + std::to_string(forced) + " blocks of " + std::to_string(patterns) +
        (patterns == 1 ? " forced error pattern" : " forced error patterns");
    // Tested before the comparison with forced, so that 0 disagreeing and 0 forced reads as
    // agreement and not as a forced disagreement.
    if (disagreeing == 0) return "the decoders agree on every block";
    if (disagreeing == forced)
        return "the decoders disagree only where the position field forces it, on " + forcedText;
    const std::uint64_t unforced = disagreeing - forced;
    return "the decoders disagree on " + std::to_string(unforced) +
           (unforced == 1 ? " block" : " blocks") + " where nothing forces it" +
           (forced > 0 ? ", besides " + forcedText : std::string());
}

}  // namespace

// Returns the line without its newline; the callers add it, followed by a blank line where they
// want one.
std::string CallOutputLine(std::uint64_t bytes) {
    return "Standard output of the C function: " + std::to_string(bytes) +
           " bytes, kept out of the report";
}

// Turns a finished or partial sweep into text or JSON and returns the exit status. Counts, status
// and verdict are worked out before the two formats part, so both give the same answer.
int RenderAgreementSweep(std::ostream& out, const shards::PartialResult& result, bool json) {
    // Must come first: a code sweep has rows that depend on the code, not the fixed set of results
    // in an AgreementTable.
    if (result.sweep == kCDecoderCodeSweep) return RenderCodeSweep(out, result, json);
    const bool bruteForce = result.sweep == kBruteForceSweep;
    const AgreementTable table = AgreementCountsOf(result);
    // The brute force result carries a second set of counters under the "exact." prefix. It is
    // read for the other sweeps too, but the next line then ignores it.
    const AgreementTable exact = AgreementCountsOf(result, "exact.");
    const bool exactEqual = !bruteForce || exact == table;
    const std::string slice = ValueOf(result.inputs, "slice");
    const std::uint64_t sweepBlocks = result.totalUnits * result.blocksPerUnit;
    const bool complete = result.complete();
    const std::uint64_t disagreeing = table.total().disagree;
    const std::string origin = ValueOf(result.names, "decoderUnderTest");
    // Zero for the other sweeps, which makes the pass test below demand no disagreement at all.
    const std::uint64_t forced = bruteForce ? result.count("forced.disagree") : 0;
    const std::string patternsText = ValueOf(result.inputs, "forcedPatterns");
    // An empty text has to be caught here because std::stoull throws on it.
    const std::uint64_t patterns = patternsText.empty() ? 0 : std::stoull(patternsText);
    const bool strict = ValueOf(result.inputs, "strict") == "yes";
    // With 4 forced and 4 disagreeing blocks the run passes; under strict the same counts fail, as
    // the allowance becomes 0.
    const bool passes = disagreeing == (strict ? 0 : forced);
    // The order matters. Two differing counts are an internal fault even on a single shard, so
    // that test precedes completeness; a shard then succeeds whatever it counted, and only a
    // complete run can fail its verdict.
    const int status = !exactEqual ? kExitInternalFault
                       : !complete ? kExitSuccess
                       : passes    ? kExitSuccess
                                   : kExitVerdictFails;

    std::string blocks;
    if (complete && slice == "all") {
        blocks = "all " + std::to_string(sweepBlocks);
    } else if (complete) {
        // The slice text is placed straight after "whose", so apart from the special value "all"
        // it has to read as the rest of that phrase.
        blocks = "the " + std::to_string(sweepBlocks) + " blocks whose " + slice;
    } else {
        blocks = "shard " + result.shard.text() + ", " + std::to_string(result.blocks()) +
                 " of the " + std::to_string(sweepBlocks) +
                 (slice == "all" ? std::string(" blocks") : " blocks whose " + slice);
    }
    // Follows the same order of cases as status, so the sentence and the exit code agree.
    const std::string verdict =
        bruteForce && !exactEqual
            ? "the brute force and the exact count differ; this is a fault in bchtool"
        : !complete  ? "none from one shard: bchtool merge adds every shard's result"
        : bruteForce ? RomVerdict(disagreeing, forced, patterns)
        : disagreeing == 0
            ? "the decoder under test agrees with the reference decoder on every block run"
            : "the decoder under test disagrees with the reference decoder on " +
                  std::to_string(disagreeing) + " blocks";

    if (json) {
        nlohmann::ordered_json rows = nlohmann::ordered_json::array();
        for (int r = 0; r < kReportCount; ++r) {
            nlohmann::ordered_json row{{"result", r},
                                       {"name", analysis::ReportName(static_cast<Report>(r))}};
            row.update(TallyJson(table.byReference[r]));
            rows.push_back(std::move(row));
        }
        nlohmann::ordered_json first = nlohmann::ordered_json::array();
        for (const shards::Example& example : result.examples) first.push_back(example.details);
        // This object hides the bool parameter of the same name until the end of the block.
        nlohmann::ordered_json json{
            {"sweep", result.sweep},
            {"decoderUnderTest", origin},
            {"matrix", ValueOf(result.names, "matrix")},
            {"inputs", shards::ToJson(result)["inputs"]},
            {"blocks",
             {{"method", "every block run"},
              {"run", result.blocks()},
              {"sweep", sweepBlocks},
              {"slice", slice},
              {"shard", {{"index", result.shard.index}, {"count", result.shard.count}}},
              {"complete", complete}}},
            {"byReferenceResult", std::move(rows)},
            {"total", TallyJson(table.total())}};
        // Brute force reports the exact count and the forced blocks in place of the list of
        // examples, as the text report does.
        if (bruteForce) {
            json["exactCount"] = {{"total", TallyJson(exact.total())}, {"equal", exactEqual}};
            json["forced"] = {{"blocks", forced}, {"patterns", patterns}, {"strict", strict}};
        } else {
            json["disagreeing"] = {{"blocks", disagreeing}, {"first", std::move(first)}};
        }
        // The key is left out for other sweeps, so its absence means that no such output was
        // counted, not that there were 0 bytes.
        if (result.sweep == kCDecoderSweep)
            json["callOutput"] = {{"bytes", result.count(kCallOutputBytes)}};
        json["verdict"] = {{"complete", complete},
                           {"passes", complete && exactEqual && passes},
                           {"text", verdict}};
        WriteJson(out, json);
        return status;
    }

    out << "Decoder under test: " << origin << "\n";
    out << "Matrix: " << ValueOf(result.names, "matrix") << "\n";
    out << "Received blocks: " << blocks << ", every one decoded by both decoders"
        << (complete ? ": exact, whatever the decoder under test does" : "") << "\n";
    if (!bruteForce) out << "Agreement: " << AgreementSentence(result) << "\n";
    if (result.sweep == kCDecoderSweep)
        out << CallOutputLine(result.count(kCallOutputBytes)) << "\n";
    out << "\n";
    out << std::left << std::setw(18) << "reference result" << std::right << std::setw(12)
        << "blocks" << std::setw(12) << "agree" << std::setw(12) << "disagree"
        << "\n";
    for (int r = 0; r < kReportCount; ++r) {
        WriteRow(
            out,
            std::to_string(r) + " " + std::string(analysis::ReportName(static_cast<Report>(r))),
            table.byReference[r]);
    }
    // Takes its figures from the table's own total, the same source as the number of disagreeing
    // blocks used for the verdict.
    WriteRow(out, "all", table.total());
    out << "\n";
    if (!bruteForce) {
        out << "Disagreeing blocks: " << disagreeing;
        if (!result.examples.empty() && result.examples.size() < disagreeing)
            out << ", the first " << result.examples.size();
        out << "\n";
        for (const shards::Example& example : result.examples) {
            const auto& d = example.details;
            out << "  " << d.value("block", "") << ": reference " << d.value("referenceBlock", "")
                << " result " << d.value("referenceResult", 0) << ", under test "
                << d.value("underTestBlock", "") << " result " << d.value("underTestResult", 0)
                << "\n";
        }
    } else {
        // Printed even when the two counts are equal, so a reader can compare these totals with
        // the "all" row above.
        out << "Exact count of the same blocks: " << exact.total().agree << " agree, "
            << exact.total().disagree << " disagree\n";
        out << "Forced by the position field: " << forced << " of the disagreeing blocks ("
            << patterns << (patterns == 1 ? " pattern" : " patterns") << ")"
            << (strict ? "; --strict fails them too" : "") << "\n";
    }
    out << "Verdict: " << verdict << "\n";
    return status;
}

}  // namespace bchtool
