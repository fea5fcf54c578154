// The meaning of a sweep's slice, shard and partial result, and the check of a partial result.
#include "judged/sweep_option.h"

#include <algorithm>
#include <bit>
#include <map>
#include <stdexcept>

#include "analysis/error_patterns.h"
#include "bchbench_decoder.h"
#include "blockcode/bit_strings.h"
#include "cdecoder/c_decoder_sweep.h"
#include "files/io_error.h"
#include "linearcode/code_error.h"
#include "linearcode/word.h"
#include "shards/sha256.h"
#include "shards/sweep_names.h"

namespace judged {
namespace {

using analysis::AgreementTable;
using analysis::kReportCount;
using analysis::Report;

// The bound keeps at least one unit in a slice. units() shifts by kMaxSliceBits less the fixed
// bits, so 16 digits leave 2^0 = 1 unit, and a 17th would make the shift count negative.
constexpr int kMaxSliceBits = 16;  // a slice is whole high halves, the units of a sweep

// The order is the index order of AgreementTable::byReference, since the loops below pair entry r
// with row r. The keys are also the names under which counts are written and read back, so
// changing one here makes CheckAgreementSweep refuse results written before.
constexpr std::array<std::string_view, kReportCount> kRowKeys = {"noError", "oneCorrected",
                                                                 "twoCorrected", "uncorrectable"};

// The digest of what the matrix is, its 32 columns, not of how its file spells them.
std::string MatrixDigest(const matrixdecoder::ParityMatrix& matrix) {
    // The commas belong to what is hashed: without them columns 1,23 and 12,3 would give the same
    // text and so the same digest.
    std::string columns;
    for (int a = 1; a <= analysis::kPositions; ++a)
        columns += std::to_string(matrix.column(a)) + (a < analysis::kPositions ? "," : "");
    return "sha256:" + shards::Sha256Hex(columns);
}

// A code's columns by index, "c0,c1,...", as a code sweep's inputs hold them.
std::string ColumnsText(const linearcode::ParityCheckMatrix& matrix) {
    // SweptCodeOf parses this text back into a matrix and refuses an empty number, so no comma may
    // follow the last column.
    std::string text;
    for (int i = 0; i < matrix.length(); ++i)
        text += std::to_string(matrix.column(i)) + (i + 1 < matrix.length() ? "," : "");
    return text;
}

// A code sweep's row k: k positions corrected, or beyond t the flagged blocks.
std::string CodeRowKey(int k, int mostCorrected) {
    // With mostCorrected 2, rows 0, 1 and 2 are "corrected.0" to "corrected.2" and row 3 is
    // "flagged". CodeRowsOf and CheckCodeSweep run k to mostCorrected + 1 so as to take in that
    // last row.
    return k > mostCorrected ? std::string("flagged") : "corrected." + std::to_string(k);
}

}  // namespace

// The first pair with the key wins. An absent key gives the same empty text as an empty value, so
// the checks below test for the values they accept and thereby refuse a missing input too.
std::string ValueOf(const std::vector<std::pair<std::string, std::string>>& pairs,
                    std::string_view key) {
    for (const auto& [name, value] : pairs) {
        if (name == key) return value;
    }
    return {};
}

void SweepOption::SetSlice(const std::string& bits) {
    // The text is checked before a member changes, so a refused slice leaves the option as it was.
    if (bits.empty() || bits.size() > kMaxSliceBits ||
        bits.find_first_not_of("01") != std::string::npos) {
        throw std::invalid_argument("\"" + bits + "\" is not 1 to 16 binary digits");
    }
    sliceBits_ = bits;
    sliced_ = true;
    // Character j is position k - j, the block's bit 32 - k + j: bit j of the prefix of the top
    // k bits.
    range_.fixedBits = static_cast<int>(bits.size());
    // The loop only sets bits, so a prefix left from an earlier call has to be cleared first.
    range_.prefix = 0;
    // The first character lands in the lowest bit of the prefix, the reverse of reading the text
    // as a binary number: "011" sets bits 1 and 2, giving prefix 6 with 3 fixed bits.
    for (std::size_t j = 0; j < bits.size(); ++j) {
        if (bits[j] == '1') range_.prefix |= analysis::CodeWord{1} << j;
    }
}

void SweepOption::SetShard(const std::string& text) {
    // Parsing comes first, so if it throws, sharded_ is not set and anyGiven() does not report a
    // shard.
    shardValue_ = shards::ParseShard(text);
    sharded_ = true;
}

// Where several options were given, only one is named, in the order slice, shard, partial.
std::optional<std::string> SweepOption::anyGiven() const {
    if (sliced_) return "--slice";
    if (sharded_) return "--shard";
    if (partialNamed_) return "--partial";
    return std::nullopt;
}

// Each fixed bit halves the high halves that are left: no fixed bits give 65536 units, 3 give 8192
// and 16 give 1.
std::uint64_t SweepOption::units() const {
    return std::uint64_t{1} << (kMaxSliceBits - range_.fixedBits);
}

shards::UnitRange SweepOption::shardUnits() const {
    try {
        // A shard count that the units cannot fill depends on the slice as well, so it shows up
        // here and not when --shard is parsed. The exception is turned into a UsageError that
        // names the option and both numbers.
        return shards::UnitsOfShard(shardValue_, units());
    } catch (const std::invalid_argument&) {
        throw UsageError("--shard " + shardValue_.text() + ": the blocks run fall into " +
                         std::to_string(units()) + " units of 65536 blocks, fewer than " +
                         std::to_string(shardValue_.count) + " shards");
    }
}

// The wording is a stored format: slice "011" becomes "positions 3..1 read 011", and SliceRangeOf
// takes exactly this form apart again. The two have to change together.
std::string SweepOption::sliceText() const {
    if (!sliced()) return "all";
    return "positions " + std::to_string(sliceBits_.size()) + "..1 read " + sliceBits_;
}

shards::PartialResult SweepOption::Begin(
    std::string_view sweep, const matrixdecoder::ParityMatrix& matrix,
    const std::string& matrixName, std::vector<std::pair<std::string, std::string>> decoderInputs,
    std::vector<std::pair<std::string, std::string>> decoderNames) const {
    // Only what is known before the sweep runs is filled in: identity, names and units. The counts
    // come later from AddAgreementCounts and its siblings, and AddForcedCounts appends further
    // inputs as well.
    shards::PartialResult result;
    result.sweep = sweep;
    // The matrix goes into the inputs as a digest and its file name into the names, so the same
    // matrix read from another file still has the same inputs.
    result.inputs = {
        {"matrix", MatrixDigest(matrix)}, {"code", "bch-32-21"}, {"slice", sliceText()}};
    result.inputs.insert(result.inputs.end(), decoderInputs.begin(), decoderInputs.end());
    result.names = {{"matrix", matrixName}};
    result.names.insert(result.names.end(), decoderNames.begin(), decoderNames.end());
    result.shard = shardValue_;
    result.totalUnits = units();
    result.units = shardUnits();
    // A unit is one high half with the 2^16 low halves under it. CheckAgreementSweep refuses
    // another size for these sweeps.
    result.blocksPerUnit = std::uint64_t{1} << 16;
    return result;
}

shards::PartialResult SweepOption::BeginCode(
    std::string_view sweep, const linearcode::LinearCode& code,
    const linearcode::ParityCheckMatrix& matrix, const std::string& matrixName,
    std::vector<std::pair<std::string, std::string>> decoderInputs,
    std::vector<std::pair<std::string, std::string>> decoderNames) const {
    // Refusing a slice here is what lets the inputs below state "all" outright, the one value
    // CheckCodeSweep accepts.
    if (sliced()) {
        throw UsageError(
            "--slice cuts the bench's 2^32 blocks; a sweep of every block of --code's code is cut "
            "by --shard");
    }
    const int n = code.length();
    const std::uint64_t units = cdecoder::CodeUnitsOf(n);
    shards::PartialResult result;
    result.sweep = sweep;
    // Two matrices are recorded. The digest is of the matrix passed in, while "checks" and
    // "columns" spell out the code's own, in full, because SweptCodeOf rebuilds the code and its
    // reference decoder from them.
    result.inputs = {{"matrix", "sha256:" + shards::Sha256Hex(ColumnsText(matrix))},
                     {"code", code.name()},
                     {"checks", std::to_string(code.checkCount())},
                     {"columns", ColumnsText(code.matrix())},
                     {"slice", "all"}};
    result.inputs.insert(result.inputs.end(), decoderInputs.begin(), decoderInputs.end());
    result.names = {{"matrix", matrixName}};
    result.names.insert(result.names.end(), decoderNames.begin(), decoderNames.end());
    result.shard = shardValue_;
    result.totalUnits = units;
    // The same translation as in shardUnits(), which cannot be used here because the number and
    // size of the units follow from the code's length and not from the slice.
    try {
        result.units = shards::UnitsOfShard(shardValue_, units);
    } catch (const std::invalid_argument&) {
        throw UsageError("--shard " + shardValue_.text() + ": the code's 2^" + std::to_string(n) +
                         " blocks fall into " + std::to_string(units) + " units of " +
                         std::to_string(cdecoder::BlocksPerCodeUnit(n)) + " blocks, fewer than " +
                         std::to_string(shardValue_.count) + " shards");
    }
    result.blocksPerUnit = cdecoder::BlocksPerCodeUnit(n);
    return result;
}

// With prefix "exact." the first name is "exact.noError.agree". Counts are appended, not replaced,
// so a second call with the same prefix would repeat names, and the comparison of names in
// CheckAgreementSweep would fail.
void AddAgreementCounts(shards::PartialResult& result, const AgreementTable& table,
                        const std::string& prefix) {
    for (int r = 0; r < kReportCount; ++r) {
        const std::string row = prefix + std::string(kRowKeys[r]);
        result.counts.emplace_back(row + ".agree", table.byReference[r].agree);
        result.counts.emplace_back(row + ".disagree", table.byReference[r].disagree);
    }
}

// The inverse of AddAgreementCounts for the same prefix. CheckAgreementSweep calls it only after
// the count names have been matched, so the names looked up here are known to be present.
AgreementTable AgreementCountsOf(const shards::PartialResult& result, const std::string& prefix) {
    AgreementTable table;
    for (int r = 0; r < kReportCount; ++r) {
        const std::string row = prefix + std::string(kRowKeys[r]);
        table.byReference[r] = {result.count(row + ".agree"), result.count(row + ".disagree")};
    }
    return table;
}

// byReport holds row k for k corrected positions and the flagged blocks in its last row. It
// therefore needs mostCorrected + 2 rows: with mostCorrected 2, rows 0 to 2 and flagged in row 3.
// A shorter vector would have a corrected row counted as flagged or be read past its end.
void AddCodeSweepCounts(shards::PartialResult& result, const std::vector<analysis::Tally>& byReport,
                        int mostCorrected) {
    for (int k = 0; k <= mostCorrected; ++k) {
        const analysis::Tally& row = byReport[static_cast<std::size_t>(k)];
        result.counts.emplace_back("corrected." + std::to_string(k) + ".agree", row.agree);
        result.counts.emplace_back("corrected." + std::to_string(k) + ".disagree", row.disagree);
    }
    result.counts.emplace_back("flagged.agree", byReport.back().agree);
    result.counts.emplace_back("flagged.disagree", byReport.back().disagree);
}

// Looks at the report of each syndrome and keeps the largest. Flagged entries are left out because
// kFlagged is a marker and not a number of positions. A decoder that flags every syndrome gives 0.
int MostCorrected(const linearcode::TableDecoder& decoder) {
    int most = 0;
    for (std::uint32_t s = 0; s < decoder.syndromeCount(); ++s) {
        if (decoder.report(s) != linearcode::kFlagged)
            most = std::max<int>(most, decoder.report(s));
    }
    return most;
}

// The range [hiBegin, hiEnd) is of high halves themselves, not of unit numbers within a slice, and
// hiEnd may be at most 65536, since the halves index a table of that size.
void AddForcedCounts(shards::PartialResult& result, const analysis::DecoderPair& pair,
                     unsigned hiBegin, unsigned hiEnd, bool strict) {
    const analysis::PatternSurvey survey = analysis::SurveyErrorPatterns(pair);
    std::vector<analysis::CodeWord> forced;
    for (int weight = 1; weight <= 2; ++weight) {
        for (const analysis::PatternVerdict& verdict : survey.byWeight[weight]) {
            if (!verdict.agrees() && analysis::ForcedByPositionField(verdict))
                forced.push_back(verdict.pattern);
        }
    }
    // A forced pattern e disagrees on every block c ^ e, c a code block (the decoder under test
    // acting alike on all of them): the blocks of e in the halves are the code blocks whose high
    // half, XOR e's, falls among them.
    std::vector<std::uint32_t> codeBlocksByHalf(std::size_t{1} << 16);
    // The code blocks are walked in Gray code order, so each step XORs in a single basis vector.
    // With three vectors the steps use 0, 1, 0, 2, 0, 1, 0, which meets the 8 blocks once each.
    // The loop has to stop before the next step, where the count of trailing zeros would equal
    // basis.size() and index past the end.
    const auto basis = analysis::CodeBlockBasis();
    analysis::CodeWord code = 0;
    for (std::uint32_t i = 0;; ++i) {
        ++codeBlocksByHalf[code >> 16];
        if (i + 1 == std::uint32_t{1} << basis.size()) break;
        code ^= basis[static_cast<std::size_t>(std::countr_zero(i + 1))];
    }
    // For a pattern whose high half is 1, the blocks under hi = 5 come from the code blocks under
    // half 4. The sums of two patterns do not overlap if their syndromes differ, because a block
    // shared by both would make their XOR a code block.
    std::uint64_t blocks = 0;
    for (const analysis::CodeWord pattern : forced) {
        for (unsigned hi = hiBegin; hi < hiEnd; ++hi)
            blocks += codeBlocksByHalf[hi ^ (pattern >> 16)];
    }
    // These inputs are read back by CheckAgreementSweep, which uses the number of patterns to work
    // out the forced count of a whole sweep.
    result.inputs.emplace_back("forcedPatterns", std::to_string(forced.size()));
    result.inputs.emplace_back("strict", strict ? "yes" : "no");
    result.counts.emplace_back("forced.disagree", blocks);
}

// ---- a code's sweep (kCDecoderCodeSweep) ----

SweptCode SweptCodeOf(const shards::PartialResult& result,
                      const std::function<void(const std::string&)>& fail) {
    const std::string checksText = ValueOf(result.inputs, "checks");
    const std::string columnsText = ValueOf(result.inputs, "columns");
    // The limit of 9 digits is tested before std::stoull runs, so a long digit string ends in fail
    // and not in an out_of_range exception. The message quotes both texts because either may hold
    // the bad number.
    const auto number = [&](const std::string& digits, std::uint64_t most) {
        if (digits.empty() || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string::npos ||
            std::stoull(digits) > most) {
            fail("its code's matrix (checks \"" + checksText + "\", columns \"" + columnsText +
                 "\") is no parity-check matrix of at most 24 checks and 40 positions");
        }
        return std::stoull(digits);
    };
    const auto checks = static_cast<int>(number(checksText, linearcode::kMaxChecks));
    std::vector<std::uint32_t> columns;
    // The condition is <=, so that empty text or a trailing comma gives one more, empty number,
    // which is refused. For "5,9" the starts are 0 and 2, and the next, 4, ends the loop; for "5,"
    // the start 2 equals the size and yields the empty piece.
    for (std::size_t at = 0; at <= columnsText.size();) {
        const std::size_t comma = std::min(columnsText.find(',', at), columnsText.size());
        columns.push_back(static_cast<std::uint32_t>(
            number(columnsText.substr(at, comma - at), std::uint64_t{1} << 24)));
        at = comma + 1;
    }
    // The length is checked before a code and its decoder table are built from the columns.
    if (columns.size() > static_cast<std::size_t>(cdecoder::kMaxEveryBlockLength))
        fail("its code has " + std::to_string(columns.size()) + " positions, more than 40");
    try {
        linearcode::LinearCode code(linearcode::ParityCheckMatrix(checks, std::move(columns)));
        linearcode::TableDecoder reference = linearcode::BuildBoundedDistanceDecoder(code);
        // The value is taken before the return moves the decoder away.
        const int most = MostCorrected(reference);
        return {std::move(code), std::move(reference), most};
    } catch (const linearcode::CodeError& e) {
        // A refusal by the matrix, the code or the decoder's construction becomes an ordinary
        // failure of the partial result, so the caller sees one kind of error for a bad file.
        fail("its code's matrix is refused: " + std::string(e.what()));
    }
    // Reached only if fail returns, which the one built in CheckAgreementSweep does not.
    throw std::logic_error("unreachable");
}

// Rows 0..t corrected and t + 1 flagged, as the sweep counts them.
std::vector<analysis::Tally> CodeRowsOf(const shards::PartialResult& result, int mostCorrected) {
    // Gives mostCorrected + 2 rows in the layout AddCodeSweepCounts reads, with flagged last, so
    // that they line up index by index with ReferenceRowsOfCode.
    std::vector<analysis::Tally> rows;
    for (int k = 0; k <= mostCorrected + 1; ++k) {
        const std::string key = CodeRowKey(k, mostCorrected);
        rows.push_back({result.count(key + ".agree"), result.count(key + ".disagree")});
    }
    return rows;
}

namespace {

// The blocks of a sweep's slice ("all" or "positions k..1 read BITS"), as SweepOption::sliceText
// and the Verilator sweep write it; nullopt for any other text.
std::optional<analysis::BlockRange> SliceRangeOf(const std::string& slice) {
    if (slice == "all") return analysis::BlockRange{};
    const std::string lead = "positions ";
    // In "positions 3..1 read 011" the lead takes 10 characters, dots is 11, the text between is
    // "3" and the bits start 9 characters after dots. The lead holds no dot, so dots cannot fall
    // inside it and the length computed below cannot wrap.
    const std::size_t dots = slice.find("..1 read ");
    if (!slice.starts_with(lead) || dots == std::string::npos) return std::nullopt;
    const std::string bits = slice.substr(dots + 9);
    // The stated position must be the exact decimal text of the number of bits, so "positions
    // 03..1 read 011" and "positions 4..1 read 011" are both refused.
    if (bits.empty() || bits.size() > kMaxSliceBits ||
        bits.find_first_not_of("01") != std::string::npos ||
        slice.substr(lead.size(), dots - lead.size()) != std::to_string(bits.size())) {
        return std::nullopt;
    }
    // The bits go in with the same order as in SetSlice, first character lowest; otherwise a file
    // would be checked against other blocks than were swept.
    analysis::BlockRange range{static_cast<int>(bits.size()), 0};
    for (std::size_t j = 0; j < bits.size(); ++j) {
        if (bits[j] == '1') range.prefix |= analysis::CodeWord{1} << j;
    }
    return range;
}

// The first high half of a slice's blocks: its units are the halves from there.
unsigned FirstHalfOf(const analysis::BlockRange& range) {
    // The prefix is moved to the top of the 16-bit half. For slice "011", prefix 6 with 3 fixed
    // bits gives 6 << 13 = 49152, so units 0 to 8191 are the halves 49152 to 57343.
    return range.fixedBits == 0 ? 0u : range.prefix << (kMaxSliceBits - range.fixedBits);
}

// The blocks of each reference result among the high halves [hiBegin, hiEnd): the code's alone,
// counted exactly as the agreement of the reference decoder with itself.
AgreementTable ReferenceRowsOf(unsigned hiBegin, unsigned hiEnd) {
    // The pair is built on the first call and kept for later ones. Both sides are the same
    // decoder, so what remains of the table is how many blocks fall in each reference row.
    static const analysis::DecoderPair pair = [] {
        analysis::DecoderPair reference;
        reference.reference = analysis::MakeReferenceDecoder();
        reference.underTest = reference.reference;
        return reference;
    }();
    return analysis::CountAgreementExactlyOnHalves(pair, hiBegin, hiEnd);
}

// These are the full sets of names: CheckAgreementSweep sorts them and requires equality. A count
// added to a sweep has to be added here too, or the sweep's own results are refused.
std::vector<std::string> CountNamesOf(std::string_view sweep) {
    std::vector<std::string> names;
    const auto addRows = [&](const std::string& prefix) {
        for (const std::string_view row : kRowKeys) {
            names.push_back(prefix + std::string(row) + ".agree");
            names.push_back(prefix + std::string(row) + ".disagree");
        }
    };
    addRows("");
    if (sweep == kBruteForceSweep) {
        addRows("exact.");
        names.emplace_back("forced.disagree");
    }
    if (sweep == kCDecoderSweep) names.emplace_back(kCallOutputBytes);
    return names;
}

std::string RowText(int r) {
    return std::to_string(r) + " " + std::string(analysis::ReportName(static_cast<Report>(r)));
}

// Whether a decoder under test's result matches the reference's, as the sweep reads it: a C
// function's -1 is the reference's 3; the Verilator sweep writes the result already read.
bool ResultsMatch(std::string_view sweep, std::int64_t underTest, std::int64_t reference) {
    // For a C function -1 matches reference 3, while a returned 3 matches nothing, since the
    // reference's 3 has been turned into -1 before the comparison.
    if (sweep == kCDecoderSweep) return underTest == (reference == 3 ? -1 : reference);
    return underTest == reference;
}

std::string BlockText(analysis::CodeWord block) {
    return linearcode::TextOfWord(linearcode::Word::FromUint32(block), analysis::kPositions);
}

// The check of one example block (see CheckAgreementSweep).
void CheckExample(const shards::PartialResult& result, const shards::Example& example,
                  const std::function<void(const std::string&)>& fail) {
    const std::string block = std::to_string(example.order);
    const auto& d = example.details;
    // Presence and type are tested before the value is taken, so a malformed example is reported
    // through fail with its block number and not as an exception of the JSON library.
    const auto text = [&](const char* key) {
        if (!d.contains(key) || !d.at(key).is_string())
            fail("its example block " + block + " has no \"" + key + "\"");
        return d.at(key).get<std::string>();
    };
    const auto number = [&](const char* key) {
        if (!d.contains(key) || !d.at(key).is_number_integer())
            fail("its example block " + block + " has no \"" + key + "\"");
        return d.at(key).get<std::int64_t>();
    };
    // The caller tests the block number against the range of the result's units before it calls
    // this, so the narrowing is applied to a number already checked.
    const auto received = static_cast<analysis::CodeWord>(example.order);
    if (text("block") != BlockText(received))
        fail("its example block " + block + " is shown as " + text("block"));
    static const analysis::SyndromeDecoder reference = analysis::MakeReferenceDecoder();
    // The block is decoded afresh, so the recorded reference result and block are both held
    // against a computed decoding and not merely against each other.
    const analysis::Decoded decoded = analysis::Decode(reference, received);
    const auto referenceResult = static_cast<std::int64_t>(decoded.report);
    if (number("referenceResult") != referenceResult ||
        text("referenceBlock") != BlockText(decoded.block)) {
        fail("its example block " + text("block") + " is shown with the reference's result " +
             std::to_string(number("referenceResult")) + " and block " + text("referenceBlock") +
             ", where the reference decoder gives result " + std::to_string(referenceResult) +
             " and block " + BlockText(decoded.block));
    }
    // An example is refused only when block and result both match the reference. The same block
    // with another result is still a disagreement, as is another block with the same result.
    if (text("underTestBlock") == BlockText(decoded.block) &&
        ResultsMatch(result.sweep, number("underTestResult"), referenceResult)) {
        fail("its example block " + text("block") +
             " is no disagreement: the decoder under test is shown decoding it as the reference "
             "does");
    }
}

// The blocks of each reference row among block numbers [low, high), whole units of the code's
// sweep. A unit of 2^16 blocks fixes the bits from 16 up: its syndromes are the coset h + V of the
// span V of the columns of positions 1..16, each met 2^(16 - dim V) times, so a unit's rows are
// those of its coset, counted once for each coset met.
std::vector<std::uint64_t> ReferenceRowsOfCode(const SweptCode& swept, std::uint64_t low,
                                               std::uint64_t high) {
    const linearcode::TableDecoder& reference = swept.reference;
    // The flagged row comes straight after rows 0 to mostCorrected, as in CodeRowsOf;
    // CheckCodeSweep compares the two by index.
    const auto flagged = static_cast<std::size_t>(swept.mostCorrected) + 1;
    std::vector<std::uint64_t> rows(flagged + 1);
    const auto rowOf = [&](std::uint32_t s) {
        const std::uint8_t report = reference.report(s);
        return report == linearcode::kFlagged ? flagged : static_cast<std::size_t>(report);
    };
    const int n = reference.length();
    // Up to 16 positions there are at most 65536 blocks, so they are decoded one by one. The coset
    // method below needs the columns of positions 1 to 16 to exist.
    if (n <= 16) {
        for (std::uint64_t b = low; b < high; ++b)
            ++rows[rowOf(reference.syndromeOf(cdecoder::BlockOfNumber(b, n)))];
        return rows;
    }
    // An echelon basis of V, each vector with its own leading bit.
    std::vector<std::uint32_t> basis;
    // min(v, v ^ b) clears b's leading bit from v when it is set. Columns 6 and 5 show it: 5
    // becomes min(5, 3) = 3, then the older 6 becomes min(6, 5) = 5, leaving the basis 5, 3. A
    // column 3 after that reduces to 0, is already in the span and is skipped.
    for (int position = 1; position <= 16; ++position) {
        std::uint32_t v = reference.matrix().columnOfPosition(position);
        for (const std::uint32_t b : basis) v = std::min(v, v ^ b);
        if (v == 0) continue;
        // The new vector's leading bit is cleared from the older ones too, so a leading bit occurs
        // in one basis vector only and reduce gives one result for a whole coset.
        for (std::uint32_t& b : basis) b = std::min(b, b ^ v);
        basis.push_back(v);
        std::ranges::sort(basis, std::greater{});
    }
    // Returns the smallest member of s + V, which serves as the coset's key. With basis 5, 3 the
    // value 7 goes to 2 and then to 1, and 4 and 2 end at 1 as well.
    const auto reduce = [&](std::uint32_t s) {
        for (const std::uint32_t b : basis) s = std::min(s, s ^ b);
        return s;
    };
    // The 2^16 settings of the low positions spread evenly over the 2^dim members of a coset. With
    // 11 basis vectors, each syndrome is met 2^5 = 32 times in a unit.
    const std::uint64_t repeats = std::uint64_t{1} << (16 - basis.size());
    std::map<std::uint32_t, std::vector<std::uint64_t>> byCoset;
    for (std::uint64_t unit = low >> 16; unit < high >> 16; ++unit) {
        const std::uint32_t coset =
            reduce(reference.syndromeOf(cdecoder::BlockOfNumber(unit << 16, n)));
        // try_emplace leaves an entry that is already there untouched, so the costly walk over a
        // coset runs once and later units with the same key only add its stored rows.
        auto [at, added] = byCoset.try_emplace(coset);
        if (added) {
            at->second.assign(rows.size(), 0);
            // The bits of i choose which basis vectors are XORed in, so i from 0 to 2^dim - 1
            // meets each member of the coset once.
            for (std::uint32_t i = 0; i < std::uint32_t{1} << basis.size(); ++i) {
                std::uint32_t s = coset;
                for (std::size_t j = 0; j < basis.size(); ++j) {
                    if (i >> j & 1u) s ^= basis[j];
                }
                at->second[rowOf(s)] += repeats;
            }
        }
        for (std::size_t r = 0; r < rows.size(); ++r) rows[r] += at->second[r];
    }
    return rows;
}

void CheckCodeSweep(const shards::PartialResult& result,
                    const std::function<void(const std::string&)>& fail) {
    // The code is rebuilt first because its length and its most corrected positions decide which
    // count names, units and rows are expected below.
    const SweptCode swept = SweptCodeOf(result, fail);
    const int n = swept.code.length();
    const int t = swept.mostCorrected;
    std::vector<std::string> names, expected;
    for (int k = 0; k <= t + 1; ++k) {
        expected.push_back(CodeRowKey(k, t) + ".agree");
        expected.push_back(CodeRowKey(k, t) + ".disagree");
    }
    expected.emplace_back(kCallOutputBytes);
    for (const auto& [name, value] : result.counts) names.push_back(name);
    // Sorting makes the order of the counts irrelevant, while a missing, extra or repeated name
    // still makes the lists differ. This has to pass before CodeRowsOf looks the counts up by
    // name.
    std::ranges::sort(names);
    std::ranges::sort(expected);
    if (names != expected)
        fail("its counts are not those of a \"" + result.sweep + "\" sweep of its code");
    if (ValueOf(result.inputs, "slice") != "all") fail("a sweep of a code's blocks has no slice");
    // The unit size is checked before it is multiplied into block numbers below, and
    // ReferenceRowsOfCode relies on low and high lying on unit borders.
    if (result.blocksPerUnit != cdecoder::BlocksPerCodeUnit(n) ||
        result.totalUnits != cdecoder::CodeUnitsOf(n)) {
        fail("its units are not those of the " + std::to_string(n) + "-position code's blocks");
    }
    const std::uint64_t blocks = result.blocks();
    const std::uint64_t low = result.units.first * result.blocksPerUnit;
    const std::uint64_t high = result.units.end * result.blocksPerUnit;
    const std::vector<analysis::Tally> rows = CodeRowsOf(result, t);
    // How many blocks fall in a row depends on the code and the units alone, whatever the decoder
    // under test did, so the counts can be checked without running that decoder.
    const std::vector<std::uint64_t> given = ReferenceRowsOfCode(swept, low, high);
    std::uint64_t counted = 0, disagreeing = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        counted += rows[r].blocks();
        disagreeing += rows[r].disagree;
        if (rows[r].blocks() == given[r]) continue;
        fail("it counts " + std::to_string(rows[r].blocks()) + " blocks of reference result " +
             CodeRowKey(static_cast<int>(r), t) + ", where the code has " +
             std::to_string(given[r]) + " among its blocks");
    }
    if (counted != blocks) {
        fail("its counts add up to " + std::to_string(counted) + " blocks, not the " +
             std::to_string(blocks) + " of its units");
    }
    // The examples must be as many as the limit allows: with a limit of 10, 3 disagreeing blocks
    // call for 3 examples and 5000 call for 10.
    const std::uint64_t shown = std::min<std::uint64_t>(result.exampleLimit, disagreeing);
    if (result.examples.size() != shown) {
        fail("it shows " + std::to_string(result.examples.size()) + " example blocks, where its " +
             std::to_string(disagreeing) + " disagreeing blocks call for " + std::to_string(shown) +
             " (at most " + std::to_string(result.exampleLimit) + ")");
    }
    const auto text = [n](const linearcode::Word& word) { return linearcode::TextOfWord(word, n); };
    for (std::size_t i = 0; i < result.examples.size(); ++i) {
        const shards::Example& example = result.examples[i];
        const std::string number = std::to_string(example.order);
        if (example.order < low || example.order >= high)
            fail("its example block " + number + " is not one of its blocks");
        // Only neighbours are compared, which finds a repeat when the examples lie in order of
        // block number.
        if (i > 0 && example.order == result.examples[i - 1].order)
            fail("its example block " + number + " is shown twice");
        const auto& d = example.details;
        // The five fields are checked here in one go, so the d.at(...).get calls further down need
        // no tests of their own.
        for (const char* key : {"block", "referenceBlock", "underTestBlock"}) {
            if (!d.contains(key) || !d.at(key).is_string())
                fail("its example block " + number + " has no \"" + key + "\"");
        }
        for (const char* key : {"referenceResult", "underTestResult"}) {
            if (!d.contains(key) || !d.at(key).is_number_integer())
                fail("its example block " + number + " has no \"" + key + "\"");
        }
        const linearcode::Word received = cdecoder::BlockOfNumber(example.order, n);
        if (d.at("block").get<std::string>() != text(received))
            fail("its example block " + number + " is shown as " + d.at("block").dump());
        const linearcode::Decoded decoded = swept.reference.Decode(received);
        // Both results are recorded in the C function's form, with BCHBENCH_UNCORRECTABLE for a
        // flagged block, so they compare directly and ResultsMatch is not needed.
        const std::int64_t referenceResult =
            decoded.flagged() ? BCHBENCH_UNCORRECTABLE : std::int64_t{decoded.report};
        if (d.at("referenceResult").get<std::int64_t>() != referenceResult ||
            d.at("referenceBlock").get<std::string>() != text(decoded.word)) {
            fail("its example block " + text(received) +
                 " is shown with another reference decoding than the code's reference decoder's, "
                 "result " +
                 std::to_string(referenceResult) + " and block " + text(decoded.word));
        }
        if (d.at("underTestBlock").get<std::string>() == text(decoded.word) &&
            d.at("underTestResult").get<std::int64_t>() == referenceResult) {
            fail(
                "its example block " + text(received) +
                " is no disagreement: the decoder under test is shown decoding it as the reference "
                "does");
        }
    }
}

}  // namespace

// CheckAgreementSweep does not ask this itself. It would hold a sweep of an unknown name to the
// plain row counts, so telling the sweeps apart is left to the caller.
bool IsAgreementSweep(std::string_view sweep) {
    return sweep == kBruteForceSweep || sweep == kCDecoderSweep || sweep == kCDecoderCodeSweep ||
           sweep == shards::kVerilatorJudgeSweep;
}

void CheckAgreementSweep(const shards::PartialResult& result, const std::string& fileName) {
    // This fail always throws, and the checks depend on it: after a failed test the code goes on
    // as if it had passed, for instance by dereferencing range or calling std::stoi. A fail that
    // returned would break them.
    const std::function<void(const std::string&)> fail = [&](const std::string& reason) {
        throw files::IoError(fileName, "is not a consistent partial result: " + reason);
    };
    // A code's sweep has its own count names, units and reference decoder, so it branches off
    // before the tests that assume bch-32-21.
    if (result.sweep == kCDecoderCodeSweep) {
        CheckCodeSweep(result, fail);
        return;
    }
    std::vector<std::string> names, expected = CountNamesOf(result.sweep);
    for (const auto& [name, value] : result.counts) names.push_back(name);
    std::ranges::sort(names);
    std::ranges::sort(expected);
    if (names != expected) fail("its counts are not those of a \"" + result.sweep + "\" sweep");

    // The blocks, and the reference decoder the examples are checked with, are the bench's code's.
    if (const std::string code = ValueOf(result.inputs, "code"); code != "bch-32-21")
        fail("its code \"" + code + "\" is not bch-32-21, the code every sweep runs");
    const std::string slice = ValueOf(result.inputs, "slice");
    const std::optional<analysis::BlockRange> range = SliceRangeOf(slice);
    if (!range) fail("its slice \"" + slice + "\" is none that a sweep cuts");
    // The slice fixes how many units there are in total: "positions 3..1 read 011" requires 8192.
    // The arithmetic on unit numbers below builds on this.
    if (result.blocksPerUnit != std::uint64_t{1} << 16 ||
        result.totalUnits != std::uint64_t{1} << (kMaxSliceBits - range->fixedBits)) {
        fail("its units are not the high halves of the blocks of its slice");
    }
    const std::uint64_t blocks = result.blocks();
    // Holding each count to the number of blocks first also keeps the sums formed later far from
    // 64-bit overflow, where a wrapped total might match by chance.
    for (const auto& [name, value] : result.counts) {
        // Bytes the function printed are no count of blocks.
        if (name != kCallOutputBytes && value > blocks) {
            fail("its count " + name + " " + std::to_string(value) + " exceeds its " +
                 std::to_string(blocks) + " blocks");
        }
    }

    // Unit numbers count from the slice's start, so its first half is added to get real high
    // halves. For slice "011", units 0 to 4096 (end excluded) are the halves 49152 to 53248.
    const unsigned first = FirstHalfOf(*range);
    const AgreementTable fixed = ReferenceRowsOf(first + static_cast<unsigned>(result.units.first),
                                                 first + static_cast<unsigned>(result.units.end));
    const bool bruteForce = result.sweep == kBruteForceSweep;
    // A brute force result holds two tables over the same blocks, the plain and the "exact." one,
    // and both must meet the same reference rows. Other sweeps leave the loop after the empty
    // prefix.
    for (const std::string prefix : {"", "exact."}) {
        if (!prefix.empty() && !bruteForce) break;
        const AgreementTable table = AgreementCountsOf(result, prefix);
        if (table.total().blocks() != blocks) {
            fail("its " + std::string(prefix.empty() ? "" : "exact ") + "counts add up to " +
                 std::to_string(table.total().blocks()) + " blocks, not the " +
                 std::to_string(blocks) + " of its units");
        }
        for (int r = 0; r < kReportCount; ++r) {
            const std::uint64_t counted = table.byReference[r].blocks();
            const std::uint64_t given = fixed.byReference[r].blocks();
            if (counted == given) continue;
            fail("it counts " + std::to_string(counted) + " blocks of reference result " +
                 RowText(r) + (prefix.empty() ? "" : " in its exact count") +
                 ", where the code has " + std::to_string(given) + " among its blocks");
        }
    }

    // From here on the plain counts are used: they bound the forced disagreements and decide how
    // many examples are due.
    const AgreementTable table = AgreementCountsOf(result);
    if (bruteForce) {
        const std::string patterns = ValueOf(result.inputs, "forcedPatterns");
        const std::string strict = ValueOf(result.inputs, "strict");
        // At most two digits pass on to std::stoi, so it can neither throw nor overflow. The
        // largest value, 32, is the single error at position 32 and the 31 double errors that
        // include it.
        if (patterns.empty() || patterns.size() > 2 ||
            patterns.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(patterns) > analysis::kPositions) {
            fail("its forcedPatterns \"" + patterns +
                 "\" is not a count of the 32 error patterns of weight 1 or 2 that hold position "
                 "32");
        }
        if (strict != "yes" && strict != "no")
            fail("its strict \"" + strict + "\" is not yes or no");
        // A forced pattern is a single or double error the reference corrects.
        const std::uint64_t correctedDisagreeing =
            table.byReference[1].disagree + table.byReference[2].disagree;
        if (result.count("forced.disagree") > correctedDisagreeing) {
            fail("its " + std::to_string(result.count("forced.disagree")) +
                 " forced disagreements exceed its " + std::to_string(correctedDisagreeing) +
                 " disagreements where the reference corrects one or two errors");
        }
        // Over the whole 2^32 blocks a pattern meets each of the 2^21 code blocks once, so 3
        // patterns must give 6291456. For a shard or a slice the number depends on which halves
        // were swept, and only the upper bound above applies. The cast comes before the shift so
        // that the product is formed in 64 bits.
        if (result.complete() && slice == "all" &&
            result.count("forced.disagree") != static_cast<std::uint64_t>(std::stoi(patterns))
                                                   << blockcode::kDataBits) {
            fail("its " + std::to_string(result.count("forced.disagree")) +
                 " forced disagreements are not the 2097152 blocks of each of its " + patterns +
                 " forced patterns");
        }
    }

    const std::uint64_t disagreeing = table.total().disagree;
    const std::uint64_t shown = std::min<std::uint64_t>(result.exampleLimit, disagreeing);
    if (result.examples.size() != shown) {
        fail("it shows " + std::to_string(result.examples.size()) + " example blocks, where its " +
             std::to_string(disagreeing) + " disagreeing blocks call for " + std::to_string(shown) +
             " (at most " + std::to_string(result.exampleLimit) + ")");
    }
    // The sum is widened to 64 bits before the shift, because the end of a full sweep is 65536 <<
    // 16 = 2^32, which 32 bits cannot hold.
    const std::uint64_t low = std::uint64_t{first + result.units.first} << 16;
    const std::uint64_t high = std::uint64_t{first + result.units.end} << 16;
    for (std::size_t i = 0; i < result.examples.size(); ++i) {
        const shards::Example& example = result.examples[i];
        // The range test comes before CheckExample, which narrows the block number to a code word;
        // a number beyond 32 bits would otherwise be checked as a different block.
        if (example.order < low || example.order >= high)
            fail("its example block " + std::to_string(example.order) +
                 " is not one of its blocks");
        if (i > 0 && example.order == result.examples[i - 1].order)
            fail("its example block " + std::to_string(example.order) + " is shown twice");
        CheckExample(result, example, fail);
    }
}

}  // namespace judged
