// The bench's agreement table, exactly through the core and by brute force; the reasoning is in
// agreement.h.
#include "analysis/agreement.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "analysis/bench_table_decoders.h"
#include "analysis/workers.h"
#include "blockcode/batch_decode.h"
#include "linearcode/instruction_sets.h"
#include "matrixdecoder/batch_decode.h"
#include "verdict_tally.h"

namespace analysis {
namespace {

// A block is split as hi << 16 | lo. Workers share out values of hi, and each hi stands for the
// 65536 blocks of its lo values.
constexpr int kHalfBits = 16;
constexpr unsigned kHalfCount = 1u << kHalfBits;
constexpr unsigned kHalvesPerChunk = 16;  // a million blocks per unit of work
// Blocks per batch call: the received blocks and both decoders' blocks and reports (14 KiB) stay
// in the first-level cache beside the decoders' tables. At 4096 they did not, and the brute
// force took a tenth longer; 1024 measured a little faster than 2048.
constexpr unsigned kStepBlocks = 1024;

using detail::ClassCounts;

// The second index of the counts is the outcome of comparing the decoders on a block: 1 where they
// agree, 0 where they do not.
AgreementTable TableOf(const ClassCounts& counts) {
    AgreementTable table;
    for (int r = 0; r < kReportCount; ++r) {
        table.byReference[r].agree = counts[r][1];
        table.byReference[r].disagree = counts[r][0];
    }
    return table;
}

// One batch of consecutive blocks, and the same as each decoder leaves it.
struct StepBuffers {
    // Every buffer has exactly kStepBlocks entries because the decoders are handed whole vectors;
    // a shorter last batch would need its own sizes. Each worker owns one set, so nothing here is
    // shared.
    std::vector<CodeWord> received = std::vector<CodeWord>(kStepBlocks);
    std::vector<CodeWord> reference = std::vector<CodeWord>(kStepBlocks);
    std::vector<CodeWord> underTest = std::vector<CodeWord>(kStepBlocks);
    std::vector<std::uint8_t> referenceReports = std::vector<std::uint8_t>(kStepBlocks);
    std::vector<std::uint8_t> underTestReports = std::vector<std::uint8_t>(kStepBlocks);
};

// Fills the step's received blocks first .. first + kStepBlocks - 1: a loop compiled for AVX-512
// and AVX2 beside the baseline, the fastest that runs chosen once.
[[gnu::always_inline]] inline void FillStepBody(CodeWord* received, CodeWord first) {
    for (unsigned i = 0; i < kStepBlocks; ++i) received[i] = first + i;
}

#if defined(BCH_X86_PATHS)
// The body is inlined into each wrapper, so the same loop is compiled for that wrapper's
// instruction set.
BCH_TARGET_AVX512 void FillStepAvx512(CodeWord* received, CodeWord first) {
    FillStepBody(received, first);
}
BCH_TARGET_AVX2 void FillStepAvx2(CodeWord* received, CodeWord first) {
    FillStepBody(received, first);
}
#endif
void FillStepBaseline(CodeWord* received, CodeWord first) { FillStepBody(received, first); }

// The choice sits in a local static, which the language initialises once even when several workers
// arrive here together. The baseline entry has no condition around it, so the list is not empty on
// platforms without the x86 paths.
void FillStep(StepBuffers& buffers, CodeWord first) {
    using linearcode::InstructionSet;
    using Fill = void (*)(CodeWord*, CodeWord);
    // clang-format off
    static const Fill fill = linearcode::FirstRunnable<Fill>({
#if defined(BCH_X86_PATHS)
        {InstructionSet::kAvx512, &FillStepAvx512},
        {InstructionSet::kAvx2, &FillStepAvx2},
#endif
        {InstructionSet::kBaseline, &FillStepBaseline},
    });
    // clang-format on
    fill(buffers.received.data(), first);
}

// Decodes blocks (hi << 16 | lo) for every lo with both batch decoders, into counts.
void DecodeHighHalf(const linearcode::BatchTableDecoder& reference,
                    const linearcode::BatchTableDecoder& underTest, unsigned hi,
                    StepBuffers& buffers, ClassCounts& counts) {
    // kStepBlocks must divide 65536: 64 full steps cover the half, with no remainder to handle.
    for (unsigned lo = 0; lo < kHalfCount; lo += kStepBlocks) {
        // For hi = 0x1234 and lo = 0x0400 the step starts at 0x12340400 and ends at 0x123407FF. lo
        // is a multiple of 1024, so adding the step's offsets never carries into hi.
        FillStep(buffers, CodeWord{hi} << kHalfBits | lo);
        reference.Decode(buffers.received, buffers.reference, buffers.referenceReports);
        underTest.Decode(buffers.received, buffers.underTest, buffers.underTestReports);
        // The tally adds to counts, which the caller zeroes once and keeps across all the halves
        // it decodes.
        detail::TallyBatch(
            {buffers.reference.data(), buffers.underTest.data(), buffers.referenceReports.data(),
             buffers.underTestReports.data(), kStepBlocks},
            counts);
    }
}

}  // namespace

Tally AgreementTable::total() const {
    Tally sum;
    for (const Tally& t : byReference) {
        sum.agree += t.agree;
        sum.disagree += t.disagree;
    }
    return sum;
}

// Turns fixed top bits into free low indices and a base that is zero there, as CountCodeAgreement
// demands. With fixedBits = 4 and prefix = 0xA, 28 indices are free and the base is 0xA0000000.
// With nothing fixed the prefix is ignored, since shifting a 32-bit value by 32 is undefined.
CodeBlockRange CodeRangeOf(const BlockRange& range) {
    const int freeBits = kPositions - range.fixedBits;
    return {freeBits,
            linearcode::Word::FromUint32(freeBits == kPositions ? 0 : range.prefix << freeBits)};
}

// The core keeps flagged blocks apart from its counts by number of corrections, so that row is
// picked out first. byCount ends at the highest count that occurred, and the rows past its end
// become zero.
AgreementTable AgreementTableOf(const CodeAgreement& agreement) {
    AgreementTable table;
    for (int r = 0; r < kReportCount; ++r) {
        const AgreementCounts counts = r == static_cast<int>(Report::kUncorrectable)
                                           ? agreement.flagged
                                       : static_cast<std::size_t>(r) < agreement.byCount.size()
                                           ? agreement.byCount[static_cast<std::size_t>(r)]
                                           : AgreementCounts{};
        // At most 2^32 blocks: the low limb holds them.
        table.byReference[r] = {counts.agree.limb(0), counts.disagree().limb(0)};
    }
    return table;
}

// Works on pairs of syndromes instead of blocks, so the cost follows the size of the decoders'
// tables. Each pair is weighted by 2^(free bits - stacked rank) blocks: with 32 free bits and a
// rank of 11, one pair stands for 2^21 blocks.
ExactAgreement CountAgreementExactly(const DecoderPair& pair, const BlockRange& range,
                                     unsigned threads) {
    const CodeAgreement agreement =
        CountCodeAgreement(TableDecoderOf(pair.reference), TableDecoderOf(pair.underTest),
                           CodeRangeOf(range), kDefaultMemoryLimit, threads);
    ExactAgreement result;
    result.table = AgreementTableOf(agreement);
    result.classDimension = agreement.stackedRank;
    result.blocksPerClass = agreement.blocksPerPair().limb(0);
    return result;
}

AgreementTable CountAgreementByBruteForce(const linearcode::BatchTableDecoder& reference,
                                          const linearcode::BatchTableDecoder& underTest,
                                          const BlockRange& range, unsigned threads,
                                          const BruteForceProgress& progress) {
    // The unit of work is a whole high half, so a range that also fixed bits of lo could not be
    // expressed.
    if (range.fixedBits < 0 || range.fixedBits > kHalfBits) {
        throw std::invalid_argument("the brute force fixes at most 16 bits of the block");
    }
    // With fixedBits = 4 and prefix = 0xA, 12 high bits stay free and the halves run from 0xA000
    // up to, not including, 0xB000.
    const int freeHighBits = kHalfBits - range.fixedBits;
    const unsigned hiBegin = freeHighBits == kHalfBits ? 0 : range.prefix << freeHighBits;
    return CountAgreementByBruteForceOnHalves(reference, underTest, hiBegin,
                                              hiBegin + (1u << freeHighBits), threads, progress);
}

// The decoder under test is built from the pair's matrix and rom, and the reference is blockcode's
// own; the pair's syndrome decoders, which the exact count uses, are not read here. The local
// decoder must outlive the workers, and does, because the call returns only after they are joined.
AgreementTable CountAgreementByBruteForce(const DecoderPair& pair, const BlockRange& range,
                                          unsigned threads, const BruteForceProgress& progress) {
    const matrixdecoder::BatchDecoderUnderTest underTest(pair.matrix, pair.rom);
    return CountAgreementByBruteForce(blockcode::ReferenceBatchDecoder(), underTest.batch(), range,
                                      threads, progress);
}

AgreementTable CountAgreementByBruteForceOnHalves(const DecoderPair& pair, unsigned hiBegin,
                                                  unsigned hiEnd, unsigned threads,
                                                  const BruteForceProgress& progress) {
    const matrixdecoder::BatchDecoderUnderTest underTest(pair.matrix, pair.rom);
    return CountAgreementByBruteForceOnHalves(blockcode::ReferenceBatchDecoder(), underTest.batch(),
                                              hiBegin, hiEnd, threads, progress);
}

AgreementTable CountAgreementByBruteForceOnHalves(const linearcode::BatchTableDecoder& reference,
                                                  const linearcode::BatchTableDecoder& underTest,
                                                  unsigned hiBegin, unsigned hiEnd,
                                                  unsigned threads,
                                                  const BruteForceProgress& progress) {
    // DecodeHighHalf composes blocks from two 16-bit halves, which is only right for 32 positions.
    if (reference.length() != kPositions || underTest.length() != kPositions)
        throw std::invalid_argument("the brute force decodes blocks of 32 positions");
    // Equal bounds are accepted and give a table of zeros.
    if (hiBegin > hiEnd || hiEnd > kHalfCount)
        throw std::invalid_argument("the brute force's halves lie outside the blocks");
    // Widened before multiplying: all 65536 halves make 2^32 blocks, which 32 bits cannot hold.
    const std::uint64_t blocks = std::uint64_t{hiEnd - hiBegin} * kHalfCount;

    // fetch_add gives each chunk to one worker. The counter runs past hiEnd as the workers find no
    // more work, so it does not tell how much is done; blocksDone does.
    std::atomic<unsigned> nextHi{hiBegin};
    std::atomic<std::uint64_t> blocksDone{0};
    std::mutex mutex;
    ClassCounts total{};

    // Each worker counts into its own table and takes the lock once, at its end, so decoding never
    // waits on another worker. The sums are integers, so the split among threads does not change
    // the result.
    auto work = [&] {
        ClassCounts counts{};
        StepBuffers buffers;
        for (;;) {
            const unsigned first = nextHi.fetch_add(kHalvesPerChunk);
            if (first >= hiEnd) break;
            // The last chunk may be short: 20 halves are shared out as 16 and 4.
            const unsigned last = std::min(hiEnd, first + kHalvesPerChunk);
            for (unsigned hi = first; hi < last; ++hi)
                DecodeHighHalf(reference, underTest, hi, buffers, counts);
            blocksDone += std::uint64_t{last - first} * kHalfCount;
        }
        const std::lock_guard lock(mutex);
        for (int r = 0; r < kReportCount; ++r) {
            for (int a = 0; a < 2; ++a) total[r][a] += counts[r][a];
        }
    };
    // Progress is reported on the calling thread, and moves by whole chunks. RunWorkers has joined
    // every worker when it returns, so total is then read without the lock.
    RunWorkers(threads, work, [&] {
        if (progress) progress(blocksDone.load(), blocks);
    });
    return TableOf(total);
}

// Gives the exact counterpart of the brute force on any run of halves, aligned or not, by adding
// up ranges that each fix a prefix.
AgreementTable CountAgreementExactlyOnHalves(const DecoderPair& pair, unsigned hiBegin,
                                             unsigned hiEnd, unsigned threads) {
    if (hiBegin > hiEnd || hiEnd > kHalfCount)
        throw std::invalid_argument("the exact count's halves lie outside the blocks");
    // Both tables are built once, ahead of the loop, because every part uses them.
    const linearcode::TableDecoder reference = TableDecoderOf(pair.reference);
    const linearcode::TableDecoder underTest = TableDecoderOf(pair.underTest);
    AgreementTable sum;
    // Halves 3..7 split into [3, 4) and [4, 8). Halves 0..4 split into [0, 4) and [4, 5), as k is
    // lowered until the run fits. Zero is aligned to any power of two, hence its own case, capped
    // at all 16 bits.
    for (unsigned hi = hiBegin; hi < hiEnd;) {
        // The longest aligned run of 2^k halves from hi: the range fixing the top 16 - k bits.
        int k = hi == 0 ? kHalfBits : std::countr_zero(hi);
        while ((1u << k) > hiEnd - hi) --k;
        // For hi = 4 and k = 2 the range fixes 14 bits to the prefix 1, which leaves 18 free bits
        // and the base 4 << 16.
        const AgreementTable part = AgreementTableOf(
            CountCodeAgreement(reference, underTest, CodeRangeOf({kHalfBits - k, hi >> k}),
                               kDefaultMemoryLimit, threads));
        for (int r = 0; r < kReportCount; ++r) {
            sum.byReference[r].agree += part.byReference[r].agree;
            sum.byReference[r].disagree += part.byReference[r].disagree;
        }
        // The run never exceeds hiEnd - hi, so hi lands exactly on hiEnd and no half is counted
        // twice.
        hi += 1u << k;
    }
    return sum;
}

}  // namespace analysis
