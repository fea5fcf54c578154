// The survey by weight and by burst: the weight-enumerating walk and the brute force it is
// checked against. The reasoning is in weight_survey.h.
#include "analysis/weight_survey.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <mutex>
#include <vector>

#include "analysis/workers.h"
#include "linearcode/gf2.h"

namespace analysis {
namespace {

using ClassTable = std::array<std::uint64_t, kSyndromeCount>;
using WeightTables = std::vector<ClassTable>;  // [weight][class]

constexpr unsigned kUncorrectable = static_cast<unsigned>(Report::kUncorrectable);

// The syndromes of one decoder modulo the test syndromes C of the code blocks. Each coset of C
// is named by its reduced member: the syndrome with the pivot bits of C's echelon basis cleared,
// which is linear in the syndrome, so the classes add as syndromes do.
struct ClassMap {
    std::array<std::uint16_t, kSyndromeCount> classOf{};
    std::array<std::uint16_t, kPositions> columnClass{};  // [CodeWord bit]
    std::vector<unsigned> codeSyndromes;                  // the elements of C
    int dimension = 0;
};

ClassMap MakeClassMap(const SyndromeDecoder& decoder) {
    linearcode::NarrowSpan span;
    for (const CodeWord block : CodeBlockBasis()) span.Add(SyndromeOf(decoder, block));
    ClassMap map;
    map.dimension = span.dimension();
    for (const std::uint32_t s : span.Elements()) map.codeSyndromes.push_back(s);
    for (unsigned s = 0; s < kSyndromeCount; ++s)
        map.classOf[s] = static_cast<std::uint16_t>(span.Reduce(s));
    for (int bit = 0; bit < kPositions; ++bit)
        map.columnClass[bit] = map.classOf[SyndromeOf(decoder, CodeWord{1} << bit)];
    return map;
}

CodeWord BaseOf(const BlockRange& range) {
    const int freeBits = kPositions - range.fixedBits;
    return freeBits == kPositions ? 0 : range.prefix << freeBits;
}

bool InRange(CodeWord pattern, const BlockRange& range) {
    const int freeBits = kPositions - range.fixedBits;
    return freeBits == kPositions || pattern >> freeBits == range.prefix;
}

// N[w][c] over the range: the base pattern, then the free positions added one at a time.
WeightTables WalkWeights(const ClassMap& map, const BlockRange& range) {
    WeightTables n(kWeightCount, ClassTable{});
    const CodeWord base = BaseOf(range);
    unsigned baseClass = 0;
    for (int bit = 0; bit < kPositions; ++bit) {
        if (base >> bit & 1u) baseClass ^= map.columnClass[bit];
    }
    n[std::popcount(base)][baseClass] = 1;
    for (int bit = 0; bit < kPositions - range.fixedBits; ++bit) {
        const unsigned column = map.columnClass[bit];
        for (int w = kWeightCount - 1; w >= 1; --w) {
            for (unsigned c = 0; c < kSyndromeCount; ++c) n[w][c] += n[w - 1][c ^ column];
        }
    }
    return n;
}

// A decoder's outcome counts for every weight from the class tables of the range.
std::array<OutcomeCounts, kWeightCount> CountOutcomes(const SyndromeDecoder& decoder,
                                                      const ClassMap& map, const WeightTables& n,
                                                      const BlockRange& range) {
    std::array<OutcomeCounts, kWeightCount> counts{};
    ClassTable syndromesOfClass{}, flaggedOfClass{};
    for (unsigned s = 0; s < kSyndromeCount; ++s) {
        const unsigned c = map.classOf[s];
        ++syndromesOfClass[c];
        const bool flagged = static_cast<unsigned>(decoder.report[s]) == kUncorrectable;
        flaggedOfClass[c] += flagged;
        if (flagged) {
            for (int w = 0; w < kWeightCount; ++w) counts[w].flagged += n[w][c];
            continue;
        }
        const CodeWord a = decoder.correction[s];
        if (InRange(a, range) && map.classOf[SyndromeOf(decoder, a)] == c)
            ++counts[std::popcount(a)].corrected;
    }
    for (int w = 0; w < kWeightCount; ++w) {
        std::uint64_t patterns = 0;
        for (const std::uint64_t count : n[w]) patterns += count;
        counts[w].miscorrected =
            (patterns << map.dimension) - counts[w].flagged - counts[w].corrected;
    }

    // Data errors: for each data position j the patterns with bit j set, P_j[w][c]; a pattern
    // delivers bit j wrong where its bit differs from the correction's. Sums wrap modulo 2^64
    // on the way, the totals being nonnegative.
    const CodeWord base = BaseOf(range);
    const int freeBits = kPositions - range.fixedBits;
    WeightTables without(kWeightCount, ClassTable{});
    WeightTables withBit(kWeightCount, ClassTable{});
    for (int j = 0; j < blockcode::kDataBits; ++j) {
        const unsigned column = map.columnClass[j];
        if (j < freeBits) {
            without[0] = n[0];
            withBit[0].fill(0);
            for (int w = 1; w < kWeightCount; ++w) {
                for (unsigned c = 0; c < kSyndromeCount; ++c) {
                    withBit[w][c] = without[w - 1][c ^ column];
                    without[w][c] = n[w][c] - withBit[w][c];
                }
            }
        } else {
            for (int w = 0; w < kWeightCount; ++w) {
                if (base >> j & 1u) {
                    withBit[w] = n[w];
                } else {
                    withBit[w].fill(0);
                }
            }
        }
        for (int w = 0; w < kWeightCount; ++w) {
            std::uint64_t all = 0, flagged = 0;
            for (unsigned c = 0; c < kSyndromeCount; ++c) {
                all += syndromesOfClass[c] * withBit[w][c];
                flagged += flaggedOfClass[c] * withBit[w][c];
            }
            counts[w].dataBitErrors += all;
            counts[w].flaggedDataBitErrors += flagged;
        }
        // Where the correction toggles j, the patterns without bit j deliver it wrong instead.
        for (unsigned s = 0; s < kSyndromeCount; ++s) {
            if (!(decoder.correction[s] >> j & 1u)) continue;
            const unsigned c = map.classOf[s];
            const bool flagged = static_cast<unsigned>(decoder.report[s]) == kUncorrectable;
            for (int w = 0; w < kWeightCount; ++w) {
                const std::uint64_t change = n[w][c] - 2 * withBit[w][c];
                counts[w].dataBitErrors += change;
                if (flagged) counts[w].flaggedDataBitErrors += change;
            }
        }
    }
    return counts;
}

// Burst class tables, summed over start positions: [length][class].
WeightTables WalkBursts(const ClassMap& map) {
    WeightTables bursts(kWeightCount, ClassTable{});
    ClassTable interior{};
    for (int first = 0; first < kPositions; ++first) {
        const unsigned firstClass = map.columnClass[first];
        ++bursts[1][firstClass];
        interior.fill(0);
        interior[0] = 1;
        for (int last = first + 1; last < kPositions; ++last) {
            const unsigned column = map.columnClass[last];
            const unsigned ends = firstClass ^ column;
            std::uint64_t* row = bursts[last - first + 1].data();
            for (unsigned c = 0; c < kSyndromeCount; ++c) row[c ^ ends] += interior[c];
            // The last position joins the interior of the longer bursts.
            if (column == 0) {
                for (std::uint64_t& count : interior) count *= 2;
                continue;
            }
            for (unsigned c = 0; c < kSyndromeCount; ++c) {
                const unsigned d = c ^ column;
                if (c > d) continue;
                const std::uint64_t sum = interior[c] + interior[d];
                interior[c] = sum;
                interior[d] = sum;
            }
        }
    }
    return bursts;
}

int BurstLengthOf(CodeWord pattern) {
    if (pattern == 0) return 0;
    return kPositions - std::countl_zero(pattern) - std::countr_zero(pattern);
}

std::array<OutcomeCounts, kWeightCount> CountBurstOutcomes(const SyndromeDecoder& decoder,
                                                           const ClassMap& map,
                                                           const WeightTables& bursts) {
    std::array<OutcomeCounts, kWeightCount> counts{};
    for (unsigned s = 0; s < kSyndromeCount; ++s) {
        const unsigned c = map.classOf[s];
        if (static_cast<unsigned>(decoder.report[s]) == kUncorrectable) {
            for (int length = 1; length < kWeightCount; ++length)
                counts[length].flagged += bursts[length][c];
            continue;
        }
        const CodeWord a = decoder.correction[s];
        if (a != 0 && map.classOf[SyndromeOf(decoder, a)] == c)
            ++counts[BurstLengthOf(a)].corrected;
    }
    for (int length = 1; length < kWeightCount; ++length) {
        std::uint64_t patterns = 0;
        for (const std::uint64_t count : bursts[length]) patterns += count;
        counts[length].miscorrected =
            (patterns << map.dimension) - counts[length].flagged - counts[length].corrected;
    }
    return counts;
}

std::uint64_t PatternsOf(const WeightTables& n, int row) {
    std::uint64_t patterns = 0;
    for (const std::uint64_t count : n[row]) patterns += count;
    return patterns;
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

void Tally(OutcomeCounts& counts, CodeWord pattern, const SyndromeDecoder& decoder, unsigned s) {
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
                    std::uint64_t last, WeightRows& rows) {
    for (std::uint64_t v = first; v < last; ++v) {
        const auto pattern = static_cast<CodeWord>(v);
        SurveyRow& row = rows[std::popcount(pattern)];
        ++row.patterns;
        const unsigned lo = pattern & 0xFFFF, hi = pattern >> 16;
        Tally(row.reference, pattern, pair.reference,
              tables.referenceLow[lo] ^ tables.referenceHigh[hi]);
        const unsigned t = tables.underTestLow[lo] ^ tables.underTestHigh[hi];
        for (const unsigned x : codeSyndromes) Tally(row.underTest, pattern, pair.underTest, t ^ x);
    }
}

void Add(OutcomeCounts& sum, const OutcomeCounts& part) {
    sum.corrected += part.corrected;
    sum.flagged += part.flagged;
    sum.miscorrected += part.miscorrected;
    sum.dataBitErrors += part.dataBitErrors;
    sum.flaggedDataBitErrors += part.flaggedDataBitErrors;
}

}  // namespace

int CodeSyndromeDimension(const DecoderPair& pair) {
    return MakeClassMap(pair.underTest).dimension;
}

WeightRows CountWeightOutcomes(const DecoderPair& pair, const BlockRange& range) {
    const ClassMap referenceMap = MakeClassMap(pair.reference);
    const ClassMap underTestMap = MakeClassMap(pair.underTest);
    const WeightTables referenceN = WalkWeights(referenceMap, range);
    const WeightTables underTestN = WalkWeights(underTestMap, range);
    const auto reference = CountOutcomes(pair.reference, referenceMap, referenceN, range);
    const auto underTest = CountOutcomes(pair.underTest, underTestMap, underTestN, range);
    // The reference is counted in the same cases as the decoder under test.
    const int k = underTestMap.dimension - referenceMap.dimension;
    WeightRows rows{};
    for (int w = 0; w < kWeightCount; ++w) {
        rows[w].patterns = PatternsOf(underTestN, w);
        rows[w].underTest = underTest[w];
        OutcomeCounts& r = rows[w].reference = reference[w];
        for (std::uint64_t* count :
             {&r.corrected, &r.flagged, &r.miscorrected, &r.dataBitErrors, &r.flaggedDataBitErrors})
            *count <<= k;
    }
    return rows;
}

WeightSurvey SurveyWeightsAndBursts(const DecoderPair& pair) {
    WeightSurvey survey;
    survey.byWeight = CountWeightOutcomes(pair);
    const ClassMap referenceMap = MakeClassMap(pair.reference);
    const ClassMap underTestMap = MakeClassMap(pair.underTest);
    survey.codeSyndromeDimension = underTestMap.dimension;
    const WeightTables underTestBursts = WalkBursts(underTestMap);
    const auto reference =
        CountBurstOutcomes(pair.reference, referenceMap, WalkBursts(referenceMap));
    const auto underTest = CountBurstOutcomes(pair.underTest, underTestMap, underTestBursts);
    const int k = underTestMap.dimension - referenceMap.dimension;
    for (int length = 1; length < kWeightCount; ++length) {
        SurveyRow& row = survey.byBurst[length];
        row.patterns = PatternsOf(underTestBursts, length);
        row.underTest = underTest[length];
        row.reference = reference[length];
        row.reference.corrected <<= k;
        row.reference.flagged <<= k;
        row.reference.miscorrected <<= k;
    }
    return survey;
}

WeightRows CountWeightOutcomesByBruteForce(const DecoderPair& pair, const BlockRange& range,
                                           unsigned threads, const SurveyProgress& progress) {
    const ClassMap referenceMap = MakeClassMap(pair.reference);
    const ClassMap underTestMap = MakeClassMap(pair.underTest);
    // The reference's own classes are one per syndrome; it is weighted like the test's below.
    const int k = underTestMap.dimension - referenceMap.dimension;
    const BruteForceTables tables{
        SyndromesOfHalves(pair.reference, 0), SyndromesOfHalves(pair.reference, 16),
        SyndromesOfHalves(pair.underTest, 0), SyndromesOfHalves(pair.underTest, 16)};
    const std::uint64_t first = BaseOf(range);
    const std::uint64_t total = range.size();
    constexpr std::uint64_t kChunk = std::uint64_t{1} << 20;

    std::atomic<std::uint64_t> next{0}, done{0};
    std::mutex mutex;
    WeightRows sum{};

    auto work = [&] {
        WeightRows rows{};
        for (;;) {
            const std::uint64_t begin = next.fetch_add(kChunk);
            if (begin >= total) break;
            const std::uint64_t end = std::min(total, begin + kChunk);
            DecodePatterns(pair, tables, underTestMap.codeSyndromes, first + begin, first + end,
                           rows);
            done += end - begin;
        }
        const std::lock_guard lock(mutex);
        for (int w = 0; w < kWeightCount; ++w) {
            sum[w].patterns += rows[w].patterns;
            Add(sum[w].underTest, rows[w].underTest);
            OutcomeCounts reference = rows[w].reference;
            for (std::uint64_t* count :
                 {&reference.corrected, &reference.flagged, &reference.miscorrected,
                  &reference.dataBitErrors, &reference.flaggedDataBitErrors})
                *count <<= k;
            Add(sum[w].reference, reference);
        }
    };
    RunWorkers(threads, work, [&] {
        if (progress) progress(done.load(), total);
    });
    return sum;
}

}  // namespace analysis
