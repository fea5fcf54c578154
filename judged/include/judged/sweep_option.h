// What an exhaustive run of a judged decoder covers and what it leaves behind: a slice BITS runs
// only the blocks whose last characters read BITS, a shard I/N only the I-th of N parts of them,
// and a partial file holds what was counted as a partial result (shards/partial_result.h) that
// `bchtool merge` adds to the other shards'.
//
// A sweep's units are the high halves of its blocks (2^16 blocks each), so a slice of k bits has
// 2^(16 - k) units and N shards at most that many. The partial result of an agreement sweep counts
// "<row>.agree" and "<row>.disagree" for each reference result row (noError, oneCorrected,
// twoCorrected, uncorrectable); the brute force adds the exact count of the same blocks as
// "exact.<row>.agree" and so on, and what compare's verdict needs: the count "forced.disagree" of
// the shard's blocks hit by an error pattern whose disagreement the ROM's position field forces,
// and the inputs "forcedPatterns" (how many such patterns the ROM has) and "strict" (whether
// --strict fails them too). A C function's result adds the bytes it wrote on its standard output
// as "callOutputBytes".
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/agreement.h"
#include "analysis/syndrome_decoders.h"
#include "judged/errors.h"
#include "linearcode/linear_code.h"
#include "linearcode/table_decoder.h"
#include "matrixdecoder/parity_matrix.h"
#include "shards/partial_result.h"
#include "shards/shard.h"

namespace judged {

inline constexpr std::string_view kCDecoderSweep = "compare --c-library";
inline constexpr std::string_view kBruteForceSweep = "compare --brute-force";
inline constexpr const char* kCallOutputBytes = "callOutputBytes";
// A C function run on every block of a code of the core (compare --c-library --code
// --every-block). Its blocks are numbered as cdecoder::SweepCodeCDecoder numbers them, in units of
// min(2^16, 2^n) blocks; its inputs name the code and hold its parity-check matrix ("checks" r,
// "columns" the n columns by index), from which the rows of its blocks are recomputed; its counts
// are "corrected.<k>.agree" and ".disagree" for k = 0..t, t the most errors the code's reference
// decoder corrects, "flagged.agree" and ".disagree", and "callOutputBytes".
inline constexpr std::string_view kCDecoderCodeSweep = "compare --c-library --every-block";

class SweepOption {
public:
    // --slice BITS: 1 to 16 binary digits, or std::invalid_argument saying why not.
    void SetSlice(const std::string& bits);
    // --shard I/N (shards::ParseShard), or std::invalid_argument saying why not.
    void SetShard(const std::string& text);
    // --partial FILE: the file the partial result goes to.
    void NamePartial(std::string file) {
        partialFile_ = std::move(file);
        partialNamed_ = true;
    }

    bool sliced() const { return sliced_; }
    bool sharded() const { return sharded_; }
    bool writesPartial() const { return partialNamed_; }
    // Whether any of the three was given, and its option's name for refusals.
    std::optional<std::string> anyGiven() const;
    const std::string& partialFile() const { return partialFile_; }

    // The blocks of the slice (all 2^32 without one), and the shard's units of them; throws
    // UsageError when the slice has fewer units than shards.
    const analysis::BlockRange& range() const { return range_; }
    const shards::Shard& shard() const { return shardValue_; }
    std::uint64_t units() const;
    shards::UnitRange shardUnits() const;
    // "all" or "positions 12..1 read 000000000000".
    std::string sliceText() const;

    // The PartialResult of this run: the sweep, its inputs and names (the matrix's digest and
    // name, the code and the slice first), and the units the shard covers; the writer's version
    // and schema, counts and examples left to the caller.
    shards::PartialResult Begin(
        std::string_view sweep, const matrixdecoder::ParityMatrix& matrix,
        const std::string& matrixName,
        std::vector<std::pair<std::string, std::string>> decoderInputs,
        std::vector<std::pair<std::string, std::string>> decoderNames) const;

    // The same for every block of a code of at most 40 positions (kCDecoderCodeSweep), its units
    // those of cdecoder::CodeUnitsOf; throws UsageError with a slice, which cuts the bench's
    // blocks, or when the code has fewer units than shards.
    shards::PartialResult BeginCode(
        std::string_view sweep, const linearcode::LinearCode& code,
        const linearcode::ParityCheckMatrix& matrix, const std::string& matrixName,
        std::vector<std::pair<std::string, std::string>> decoderInputs,
        std::vector<std::pair<std::string, std::string>> decoderNames) const;

private:
    analysis::BlockRange range_;
    shards::Shard shardValue_;
    std::string sliceBits_;
    std::string partialFile_;
    bool sliced_ = false, sharded_ = false, partialNamed_ = false;
};

// The value of `key` among a partial result's inputs or names, "" when it has none.
std::string ValueOf(const std::vector<std::pair<std::string, std::string>>& pairs,
                    std::string_view key);

// The counts of an agreement sweep under its row names, and back; `prefix` is "" or "exact.".
void AddAgreementCounts(shards::PartialResult& result, const analysis::AgreementTable& table,
                        const std::string& prefix = {});
analysis::AgreementTable AgreementCountsOf(const shards::PartialResult& result,
                                           const std::string& prefix = {});

// The counts of a code's sweep (kCDecoderCodeSweep): byReport[k] for k = 0..mostCorrected, and
// the flagged blocks' byReport.back().
void AddCodeSweepCounts(shards::PartialResult& result, const std::vector<analysis::Tally>& byReport,
                        int mostCorrected);
// The most positions the table decoder corrects in one block.
int MostCorrected(const linearcode::TableDecoder& decoder);

// The code a code sweep's inputs hold, and its reference decoder; `fail` is called with what
// does not hold and does not return.
struct SweptCode {
    linearcode::LinearCode code;
    linearcode::TableDecoder reference;
    int mostCorrected = 0;
};
SweptCode SweptCodeOf(const shards::PartialResult& result,
                      const std::function<void(const std::string&)>& fail);
// A code sweep's rows 0..t corrected and t + 1 flagged, as the sweep counts them.
std::vector<analysis::Tally> CodeRowsOf(const shards::PartialResult& result, int mostCorrected);

// The forced disagreements of the brute force's blocks in the high halves [hiBegin, hiEnd), and
// whether the verdict is strict (see above).
void AddForcedCounts(shards::PartialResult& result, const analysis::DecoderPair& pair,
                     unsigned hiBegin, unsigned hiEnd, bool strict);

// Whether a partial result of an agreement sweep (the brute force, a C function, the Verilator
// sweep) holds what its own blocks make possible: the counts the sweep keeps, adding up to its
// blocks; by the reference's result the blocks the code gives its blocks; the examples its count
// of disagreements calls for, each a block of its own whose reference decoding is the
// reference's and which the decoder under test decodes otherwise. Throws files::IoError naming
// the file and what does not hold. A result consistent in every count passes: a partial result
// is trusted as its writer wrote it.
void CheckAgreementSweep(const shards::PartialResult& result, const std::string& fileName);
bool IsAgreementSweep(std::string_view sweep);

}  // namespace judged
