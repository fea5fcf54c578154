// The bench's survey: the survey of any code on the bench's code, and the brute force it is
// checked against. The reasoning is in weight_survey.h.
#include "analysis/weight_survey.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <mutex>
#include <vector>

#include "analysis/bench_table_decoders.h"
#include "analysis/workers.h"
#include "linearcode/gf2.h"

namespace analysis {
namespace {

constexpr unsigned kUncorrectable = static_cast<unsigned>(Report::kUncorrectable);

// A decoder's tally over the patterns it decodes, in machine words: the brute force's cases
// are at most 2^32 * 2^11.
struct Tallies {
    std::uint64_t corrected = 0;
    std::uint64_t flagged = 0;
    std::uint64_t miscorrected = 0;
    std::uint64_t dataBitErrors = 0;
    std::uint64_t flaggedDataBitErrors = 0;
};

struct TallyRow {
    std::uint64_t patterns = 0;
    Tallies reference;
    Tallies underTest;
};

using TallyRows = std::array<TallyRow, kPositions + 1>;  // [weight]

CodeWord BaseOf(const BlockRange& range) {
    const int freeBits = kPositions - range.fixedBits;
    return freeBits == kPositions ? 0 : range.prefix << freeBits;
}

// The test syndromes of the code blocks, the space the brute force visits for each pattern.
std::vector<unsigned> CodeSyndromesOf(const SyndromeDecoder& decoder) {
    linearcode::NarrowSpan span;
    for (const CodeWord block : CodeBlockBasis()) span.Add(SyndromeOf(decoder, block));
    std::vector<unsigned> syndromes;
    for (const std::uint32_t s : span.Elements()) syndromes.push_back(s);
    return syndromes;
}

// Patterns [first, last) decoded by both decoders into per-weight rows.
struct BruteForceTables {
    std::vector<std::uint16_t> referenceLow, referenceHigh, underTestLow, underTestHigh;
};

std::vector<std::uint16_t> SyndromesOfHalves(const SyndromeDecoder& decoder, int shift) {
    std::vector<std::uint16_t> syndrome(1u << 16);
    for (unsigned j = 1; j < syndrome.size(); ++j) {
        const int low = std::countr_zero(j);
        syndrome[j] = static_cast<std::uint16_t>(syndrome[j & (j - 1)] ^
                                                 SyndromeOf(decoder, CodeWord{1} << (shift + low)));
    }
    return syndrome;
}

void Tally(Tallies& counts, CodeWord pattern, const SyndromeDecoder& decoder, unsigned s) {
    const bool flagged = static_cast<unsigned>(decoder.report[s]) == kUncorrectable;
    const CodeWord delivered = pattern ^ decoder.correction[s];  // the errors left
    const std::uint64_t dataErrors = std::popcount(delivered & kDataMask);
    counts.flagged += flagged;
    counts.corrected += !flagged & (delivered == 0);
    counts.miscorrected += !flagged & (delivered != 0);
    counts.dataBitErrors += dataErrors;
    counts.flaggedDataBitErrors += flagged ? dataErrors : 0;
}

void DecodePatterns(const DecoderPair& pair, const BruteForceTables& tables,
                    const std::vector<unsigned>& codeSyndromes, std::uint64_t first,
                    std::uint64_t last, TallyRows& rows) {
    for (std::uint64_t v = first; v < last; ++v) {
        const auto pattern = static_cast<CodeWord>(v);
        TallyRow& row = rows[std::popcount(pattern)];
        ++row.patterns;
        const unsigned lo = pattern & 0xFFFF, hi = pattern >> 16;
        Tally(row.reference, pattern, pair.reference,
              tables.referenceLow[lo] ^ tables.referenceHigh[hi]);
        const unsigned t = tables.underTestLow[lo] ^ tables.underTestHigh[hi];
        for (const unsigned x : codeSyndromes) Tally(row.underTest, pattern, pair.underTest, t ^ x);
    }
}

void Add(Tallies& sum, const Tallies& part) {
    sum.corrected += part.corrected;
    sum.flagged += part.flagged;
    sum.miscorrected += part.miscorrected;
    sum.dataBitErrors += part.dataBitErrors;
    sum.flaggedDataBitErrors += part.flaggedDataBitErrors;
}

// The row of the survey's type, the reference's counts scaled into the cases of the decoder
// under test (2^k a pattern; the reference's code blocks all have syndrome 0).
CodeOutcomeCounts CountsOf(const Tallies& tallies, int scale) {
    return {Count(tallies.corrected) << scale, Count(tallies.flagged) << scale,
            Count(tallies.miscorrected) << scale, Count(tallies.dataBitErrors) << scale,
            Count(tallies.flaggedDataBitErrors) << scale};
}

}  // namespace

int CodeSyndromeDimension(const DecoderPair& pair) {
    return static_cast<int>(std::countr_zero(CodeSyndromesOf(pair.underTest).size()));
}

CodeSurvey SurveyWeightsAndBursts(const DecoderPair& pair, unsigned threads) {
    const linearcode::LinearCode code = BenchCodeOf(pair.reference);
    return SurveyCode(code, TableDecoderOf(pair.reference), TableDecoderOf(pair.underTest),
                      kDefaultMemoryLimit, threads);
}

std::vector<CodeSurveyRow> CountWeightOutcomes(const DecoderPair& pair, const BlockRange& range) {
    const linearcode::LinearCode code = BenchCodeOf(pair.reference);
    const int freeBits = kPositions - range.fixedBits;
    return SurveyCodeWeightsOnRange(code, TableDecoderOf(pair.reference),
                                    TableDecoderOf(pair.underTest),
                                    {freeBits, linearcode::Word::FromUint32(BaseOf(range))})
        .byWeight;
}

std::vector<CodeSurveyRow> CountWeightOutcomesByBruteForce(const DecoderPair& pair,
                                                           const BlockRange& range,
                                                           unsigned threads,
                                                           const SurveyProgress& progress) {
    const std::vector<unsigned> codeSyndromes = CodeSyndromesOf(pair.underTest);
    // The reference's code blocks share one syndrome; it is weighted like the test's below.
    const int k = std::countr_zero(codeSyndromes.size()) -
                  std::countr_zero(CodeSyndromesOf(pair.reference).size());
    const BruteForceTables tables{
        SyndromesOfHalves(pair.reference, 0), SyndromesOfHalves(pair.reference, 16),
        SyndromesOfHalves(pair.underTest, 0), SyndromesOfHalves(pair.underTest, 16)};
    const std::uint64_t first = BaseOf(range);
    const std::uint64_t total = range.size();
    constexpr std::uint64_t kChunk = std::uint64_t{1} << 20;

    std::atomic<std::uint64_t> next{0}, done{0};
    std::mutex mutex;
    TallyRows sum{};

    auto work = [&] {
        TallyRows rows{};
        for (;;) {
            const std::uint64_t begin = next.fetch_add(kChunk);
            if (begin >= total) break;
            const std::uint64_t end = std::min(total, begin + kChunk);
            DecodePatterns(pair, tables, codeSyndromes, first + begin, first + end, rows);
            done += end - begin;
        }
        const std::lock_guard lock(mutex);
        for (std::size_t w = 0; w < rows.size(); ++w) {
            sum[w].patterns += rows[w].patterns;
            Add(sum[w].underTest, rows[w].underTest);
            Add(sum[w].reference, rows[w].reference);
        }
    };
    RunWorkers(threads, work, [&] {
        if (progress) progress(done.load(), total);
    });
    std::vector<CodeSurveyRow> survey(sum.size());
    for (std::size_t w = 0; w < sum.size(); ++w) {
        survey[w].patterns = sum[w].patterns;
        survey[w].reference = CountsOf(sum[w].reference, k);
        survey[w].underTest = CountsOf(sum[w].underTest, 0);
    }
    return survey;
}

}  // namespace analysis
