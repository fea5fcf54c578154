// The options of an exhaustive run, its partial result and the report of an agreement sweep.
#include "sweep_option.h"

#include <iomanip>
#include <stdexcept>

#include "bchtool/report.h"
#include "linearcode/word.h"
#include "shards/sha256.h"
#include "shards/sweep_names.h"

namespace bchtool {
namespace {

using analysis::AgreementTable;
using analysis::kReportCount;
using analysis::Report;

constexpr int kMaxSliceBits = 16;  // a slice is whole high halves, the units of a sweep

constexpr std::array<std::string_view, kReportCount> kRowKeys = {"noError", "oneCorrected",
                                                                 "twoCorrected", "uncorrectable"};

std::string ValueOf(const std::vector<std::pair<std::string, std::string>>& pairs,
                    std::string_view key) {
    for (const auto& [name, value] : pairs) {
        if (name == key) return value;
    }
    return {};
}

// The digest of what the matrix is, its 32 columns, not of how its file spells them.
std::string MatrixDigest(const matrixdecoder::ParityMatrix& matrix) {
    std::string columns;
    for (int a = 1; a <= analysis::kPositions; ++a)
        columns += std::to_string(matrix.column(a)) + (a < analysis::kPositions ? "," : "");
    return "sha256:" + shards::Sha256Hex(columns);
}

void WriteRow(std::ostream& out, const std::string& label, const analysis::Tally& tally) {
    out << std::left << std::setw(18) << label << std::right << std::setw(12) << tally.blocks()
        << std::setw(12) << tally.agree << std::setw(12) << tally.disagree << "\n";
}

nlohmann::ordered_json TallyJson(const analysis::Tally& tally) {
    return {{"blocks", tally.blocks()}, {"agree", tally.agree}, {"disagree", tally.disagree}};
}

}  // namespace

void SweepOption::Add(CLI::App& sub) {
    slice_ = sub.add_option_function<std::string>(
                    "--slice",
                    [this](const std::string& bits) {
                        if (bits.empty() || bits.size() > kMaxSliceBits ||
                            bits.find_first_not_of("01") != std::string::npos) {
                            throw CLI::ValidationError(
                                "--slice", "\"" + bits + "\" is not 1 to 16 binary digits");
                        }
                        sliceBits_ = bits;
                        // Character j is position k - j, the block's bit 32 - k + j: bit j of the
                        // prefix of the top k bits.
                        range_.fixedBits = static_cast<int>(bits.size());
                        range_.prefix = 0;
                        for (std::size_t j = 0; j < bits.size(); ++j) {
                            if (bits[j] == '1') range_.prefix |= analysis::CodeWord{1} << j;
                        }
                    },
                    "Run only the 2^(32-k) blocks whose last k characters (positions k..1) read "
                    "BITS, k = 1..16")
                 ->type_name("BITS");
    shard_ = sub.add_option_function<std::string>(
                    "--shard",
                    [this](const std::string& text) {
                        try {
                            shardValue_ = shards::ParseShard(text);
                        } catch (const std::invalid_argument& e) {
                            throw CLI::ValidationError("--shard", e.what());
                        }
                    },
                    "Run only shard I of N of the blocks (1 <= I <= N), a partial result for "
                    "bchtool merge; needs --partial")
                 ->type_name("I/N");
    partial_ = sub.add_option("--partial", partialFile_,
                              "Write what the run counted as a partial result (JSON) to this "
                              "file, for bchtool merge")
                   ->type_name("FILE");
    shard_->needs(partial_);
}

std::optional<std::string> SweepOption::anyGiven() const {
    for (const CLI::Option* option : {slice_, shard_, partial_}) {
        if (option->count() > 0) return option->get_name();
    }
    return std::nullopt;
}

std::uint64_t SweepOption::units() const {
    return std::uint64_t{1} << (kMaxSliceBits - range_.fixedBits);
}

shards::UnitRange SweepOption::shardUnits() const {
    try {
        return shards::UnitsOfShard(shardValue_, units());
    } catch (const std::invalid_argument&) {
        throw UsageError("--shard " + shardValue_.text() + ": the blocks run fall into " +
                         std::to_string(units()) + " units of 65536 blocks, fewer than " +
                         std::to_string(shardValue_.count) + " shards");
    }
}

std::string SweepOption::sliceText() const {
    if (!sliced()) return "all";
    return "positions " + std::to_string(sliceBits_.size()) + "..1 read " + sliceBits_;
}

shards::PartialResult SweepOption::Begin(
    std::string_view sweep, const matrixdecoder::ParityMatrix& matrix,
    const std::string& matrixName, std::vector<std::pair<std::string, std::string>> decoderInputs,
    std::vector<std::pair<std::string, std::string>> decoderNames) const {
    shards::PartialResult result;
    result.sweep = sweep;
    result.inputs = {
        {"matrix", MatrixDigest(matrix)}, {"code", "bch-32-21"}, {"slice", sliceText()}};
    result.inputs.insert(result.inputs.end(), decoderInputs.begin(), decoderInputs.end());
    result.names = {{"matrix", matrixName}};
    result.names.insert(result.names.end(), decoderNames.begin(), decoderNames.end());
    result.shard = shardValue_;
    result.totalUnits = units();
    result.units = shardUnits();
    result.blocksPerUnit = std::uint64_t{1} << 16;
    return result;
}

std::vector<files::PlannedOutput> SweepOption::Outputs() const {
    if (!writesPartial()) return {};
    return {{partialFile_, "partial result"}};
}

void SweepOption::Write(const CommandContext& context, const shards::PartialResult& result) const {
    if (!writesPartial()) return;
    std::ostringstream text;
    WriteJson(text, shards::ToJson(result));
    const std::string contents = text.str();
    WriteFiles(context, {{partialFile_, contents, "partial result"}});
}

void AddAgreementCounts(shards::PartialResult& result, const AgreementTable& table,
                        const std::string& prefix) {
    for (int r = 0; r < kReportCount; ++r) {
        const std::string row = prefix + std::string(kRowKeys[r]);
        result.counts.emplace_back(row + ".agree", table.byReference[r].agree);
        result.counts.emplace_back(row + ".disagree", table.byReference[r].disagree);
    }
}

AgreementTable AgreementCountsOf(const shards::PartialResult& result, const std::string& prefix) {
    AgreementTable table;
    for (int r = 0; r < kReportCount; ++r) {
        const std::string row = prefix + std::string(kRowKeys[r]);
        table.byReference[r] = {result.count(row + ".agree"), result.count(row + ".disagree")};
    }
    return table;
}

namespace {

// What agreeing means for the decoder under test of a sweep: a C function's count or -1, or a
// verilated module's count or flag, read as the Verilator sweep reads them
// (bench/verilator_judge/judge_harness.cpp).
std::string AgreementSentence(const shards::PartialResult& result) {
    if (result.sweep != shards::kVerilatorJudgeSweep) {
        return "the same corrected block and the same result; the function's count 0, 1 or 2 "
               "matches the reference's result 0, 1 or 2, its -1 (uncorrectable) the "
               "reference's 3";
    }
    if (ValueOf(result.inputs, "ports").find(",flag=") != std::string::npos) {
        return "the same corrected block and the same result; the module's raised flag matches "
               "the reference's result 3 (uncorrectable), otherwise the number of positions it "
               "toggled the reference's result 0, 1 or 2";
    }
    return "the same corrected block and the same result; the module's count 1 or 2 matches the "
           "reference's result 1 or 2, its count 0 the reference's 0 on a block whose syndrome "
           "is 0 and its 3 (uncorrectable) on any other";
}

}  // namespace

std::string CallOutputLine(std::uint64_t bytes) {
    return "Standard output of the C function: " + std::to_string(bytes) +
           " bytes, kept out of the report";
}

int RenderAgreementSweep(std::ostream& out, const shards::PartialResult& result, bool json) {
    const bool bruteForce = result.sweep == kBruteForceSweep;
    const AgreementTable table = AgreementCountsOf(result);
    const AgreementTable exact = AgreementCountsOf(result, "exact.");
    const bool exactEqual = !bruteForce || exact == table;
    const std::string slice = ValueOf(result.inputs, "slice");
    const std::uint64_t sweepBlocks = result.totalUnits * result.blocksPerUnit;
    const bool complete = result.complete();
    const std::uint64_t disagreeing = table.total().disagree;
    const std::string origin = ValueOf(result.names, "decoderUnderTest");
    const int status = !exactEqual               ? kExitInternalFault
                       : !complete || bruteForce ? kExitSuccess
                       : disagreeing == 0        ? kExitSuccess
                                                 : kExitVerdictFails;

    std::string blocks;
    if (complete && slice == "all") {
        blocks = "all " + std::to_string(sweepBlocks);
    } else if (complete) {
        blocks = "the " + std::to_string(sweepBlocks) + " blocks whose " + slice;
    } else {
        blocks = "shard " + result.shard.text() + ", " + std::to_string(result.blocks()) +
                 " of the " + std::to_string(sweepBlocks) +
                 (slice == "all" ? std::string(" blocks") : " blocks whose " + slice);
    }
    const std::string verdict =
        !complete ? "none from one shard: bchtool merge adds every shard's result"
        : bruteForce
            ? std::string(exactEqual ? "the brute force equals the exact count on these blocks"
                                     : "the brute force and the exact count differ; this is a "
                                       "fault in bchtool")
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
        if (bruteForce) {
            json["exactCount"] = {{"total", TallyJson(exact.total())}, {"equal", exactEqual}};
        } else {
            json["disagreeing"] = {{"blocks", disagreeing}, {"first", std::move(first)}};
        }
        if (result.sweep == kCDecoderSweep)
            json["callOutput"] = {{"bytes", result.count(kCallOutputBytes)}};
        json["verdict"] = {{"complete", complete}, {"text", verdict}};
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
        out << "Exact count of the same blocks: " << exact.total().agree << " agree, "
            << exact.total().disagree << " disagree\n";
    }
    out << "Verdict: " << verdict << "\n";
    return status;
}

}  // namespace bchtool
