// The survey of any code by weight and by burst: the weight-enumerating walk over syndrome
// classes. The reasoning is in code_survey.h.
#include "analysis/code_survey.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <stdexcept>
#include <string>

#include "analysis/workers.h"
#include "code_survey_cells.h"
#include "code_survey_transform.h"
#include "linearcode/gf2.h"
#include "syndrome_classes.h"

namespace analysis {
namespace {

using detail::CellWidth;

using linearcode::LinearCode;
using linearcode::TableDecoder;
using linearcode::Word;

// The class tables' cells are as narrow as the code allows: a pattern count of one weight is
// C(n, w), the data bits those patterns hold at most n times that, a burst count below 2^n.
//   n <= 60:  machine words (n C(n, n/2) < 2^63);
//   n <= 124: two words (124 C(124, 62) < 2^128);
//   n <= 128: 192-bit counts (128 C(128, 64) < 2^133, with 2^24 cases and more to spare);
//   beyond:   the full Count, 1088 bits.
// The walk's cost is in these additions, so each step down in width saves a third or more.
constexpr int kLongestOneWordTables = 60;
constexpr int kLongestTwoWordTables = 124;
constexpr int kLongestNarrowCountTables = 128;

// An unsigned 128-bit cell, modulo 2^128.
struct TwoWords {
    std::uint64_t low = 0;
    std::uint64_t high = 0;

    TwoWords() = default;
    TwoWords(std::uint64_t value) : low(value) {}  // implicit, as the other cells take literals
    TwoWords(std::uint64_t lowWord, std::uint64_t highWord) : low(lowWord), high(highWord) {}

    TwoWords& operator+=(const TwoWords& other) {
        low += other.low;
        // The low sum wrapped exactly when it is smaller than what was added: 2^64 - 1 plus 1
        // leaves 0, which is below 1, so 1 is carried.
        high += other.high + (low < other.low ? 1u : 0u);
        return *this;
    }
    // The left side is a copy, so the right side stays unchanged while the sum forms, even when a
    // cell is added to itself, as the burst walk does where c == d.
    friend TwoWords operator+(TwoWords a, const TwoWords& b) { return a += b; }
    friend TwoWords operator-(const TwoWords& a, const TwoWords& b) {
        // The borrow is taken from the operands' low words. 0 - 1 gives two words of all ones,
        // which is -1 modulo 2^128.
        return {a.low - b.low, a.high - b.high - (a.low < b.low ? 1u : 0u)};
    }
    friend bool operator==(const TwoWords&, const TwoWords&) = default;
};

Count ToCount(const Count& count) { return count; }
Count ToCount(const NarrowCount& count) { return Count(count); }
Count ToCount(std::uint64_t count) { return count; }
Count ToCount(const TwoWords& cell) { return Count(cell.low) + (Count(cell.high) << 64); }

CellWidth WidthFor(int length) {
    if (length <= kLongestOneWordTables) return CellWidth::kOneWord;
    if (length <= kLongestTwoWordTables) return CellWidth::kTwoWords;
    if (length <= kLongestNarrowCountTables) return CellWidth::kNarrowCount;
    return CellWidth::kCount;
}

std::uint64_t CellBytes(CellWidth width) {
    switch (width) {
        case CellWidth::kOneWord:
            return sizeof(std::uint64_t);
        case CellWidth::kTwoWords:
            return sizeof(TwoWords);
        case CellWidth::kNarrowCount:
            return sizeof(NarrowCount);
        case CellWidth::kCount:
            break;
    }
    return sizeof(Count);
}

// [row][class], row-major: row w holds classCount cells.
template <class Cell>
class ClassTable {
public:
    // The cells start at zero, which the walks rely on because they only add to them. The cast
    // makes the product a size_t before it can overflow an int.
    ClassTable(int rows, std::uint32_t classCount)
        : classCount_(classCount), cells_(static_cast<std::size_t>(rows) * classCount) {}

    Cell* row(int w) { return cells_.data() + static_cast<std::size_t>(w) * classCount_; }
    const Cell* row(int w) const {
        return cells_.data() + static_cast<std::size_t>(w) * classCount_;
    }
    const Cell& at(int w, std::uint32_t c) const { return row(w)[c]; }

private:
    std::uint32_t classCount_;
    std::vector<Cell> cells_;
};

// The generator's syndromes under this decoder span V. If the decoder's checks hold for the whole
// code, they are all 0 and each class is a single syndrome; otherwise the codeword sent shifts the
// syndrome within its class.
detail::SyndromeClasses ClassesOf(const LinearCode& code, const TableDecoder& decoder) {
    std::vector<std::uint32_t> codeSyndromes;
    for (const Word& block : code.generator()) codeSyndromes.push_back(decoder.syndromeOf(block));
    return detail::ClassesModulo(decoder.checkCount(), codeSyndromes);
}

// The weight walk's two tables set the peak, as they are released before the burst walk allocates
// its single one. For 72 positions and 256 classes they take 2 * 73 * 256 * 16 = 598016 bytes.
std::uint64_t DecoderBytes(int length, int checks, std::uint32_t classCount) {
    const std::uint64_t syndromes = std::uint64_t{1} << checks;
    const std::uint64_t cellBytes = CellBytes(WidthFor(length));
    const std::uint64_t tables =
        2 * static_cast<std::uint64_t>(length + 1) * classCount * cellBytes;
    // Per syndrome its class and its place in class order; per class an offset, the flagged
    // syndromes, and the burst walk's interior.
    return syndromes * 2 * sizeof(std::uint32_t) +
           classCount * (sizeof(std::uint32_t) + sizeof(std::uint64_t) + cellBytes) + tables;
}

// The patterns of weight w in the range: the base's ones and w - |base| of the free positions.
Count PatternsOfWeight(const CodeBlockRange& range, int w) {
    // Below the base's weight the lower index is negative, and above |base| + f it exceeds f.
    // Binomial has to give 0 in both cases, since the miscorrected cases are what remains of this
    // count.
    return Binomial(range.freeIndices, w - range.base.popcount());
}

using detail::BurstLengthOf;
using detail::DecoderCounts;

// The walk's work grows as n^2 2^(r - dim V), the transform's as k r 2^r: the walk keeps the
// decoders of few classes, where it takes milliseconds, and the transform takes the rest.
constexpr int kMostWalkedClassBits = 10;

// dim V, without the class map's 2^r words.
int CosetDimensionOf(const LinearCode& code, const TableDecoder& decoder) {
    linearcode::NarrowSpan span;
    for (const Word& block : code.generator()) span.Add(decoder.syndromeOf(block));
    return span.dimension();
}

bool WalkTakes(const LinearCode& code, const TableDecoder& decoder) {
    return decoder.checkCount() - CosetDimensionOf(code, decoder) <= kMostWalkedClassBits;
}

// One decoder's counts, the class tables' cells of type Cell (std::uint64_t or Count).
template <class Cell>
class DecoderSurvey {
public:
    DecoderSurvey(const LinearCode& code, const TableDecoder& decoder, const CodeBlockRange& range)
        : code_(code),
          decoder_(decoder),
          n_(code.length()),
          range_(range),
          free_(Word::FirstBits(range.freeIndices)),
          classes_(ClassesOf(code, decoder)),
          columnClass_(n_),
          flaggedOfClass_(classes_.classCount, 0) {
        // The walks step from class to class by XOR with these values, so they need a numbering in
        // which the class of a sum of syndromes is the XOR of their classes, with V itself as
        // class 0.
        for (int i = 0; i < n_; ++i) columnClass_[i] = classes_.classOf[decoder.matrix().column(i)];
        for (std::uint32_t s = 0; s < decoder.syndromeCount(); ++s)
            flaggedOfClass_[classes_.classOf[s]] += decoder.report(s) == linearcode::kFlagged;
    }

    DecoderCounts Run(bool withBursts) {
        DecoderCounts counts;
        counts.cosetDimension = classes_.dimension;
        counts.byWeight = CountWeights();
        // The burst walk runs over all n positions and ignores the range, so it is asked for only
        // when every position is free.
        if (withBursts) CountBursts(counts);
        return counts;
    }

private:
    std::uint32_t ClassOfWord(const Word& word) const {
        return classes_.classOf[decoder_.syndromeOf(word)];
    }

    // sum over classes c of flaggedOfClass[c] * table[w][c].
    Count FlaggedSum(const Cell* row) const {
        Count sum;
        for (std::uint32_t c = 0; c < classes_.classCount; ++c) {
            // Over the codewords, a pattern of class c meets each of the 2^v syndromes of that
            // class equally often. Its flagged cases are therefore the flagged syndromes of the
            // class, whatever the pattern itself is.
            if (flaggedOfClass_[c] != 0) sum += ToCount(row[c]) * flaggedOfClass_[c];
        }
        return sum;
    }

    static Count RowSum(const Cell* row, std::uint32_t classCount) {
        Count sum;
        for (std::uint32_t c = 0; c < classCount; ++c) sum += ToCount(row[c]);
        return sum;
    }

    // The walk first counts patterns and their data bits by weight and class. The outcomes follow
    // from these tables: flagged from the class totals, corrected from the toggles, miscorrected
    // as the remainder, and last the effect of the toggles on the data bits.
    std::vector<CodeOutcomeCounts> CountWeights() const {
        const std::uint32_t q = classes_.classCount;
        const int v = classes_.dimension;
        ClassTable<Cell> patterns(n_ + 1, q), dataBits(n_ + 1, q);
        // The range's base, then its free positions one at a time.
        const int baseWeight = range_.base.popcount();
        const std::uint32_t baseClass = ClassOfWord(range_.base);
        // The base is the one pattern present before any free position is added. With an empty
        // base this is weight 0, class 0 and no data bits.
        patterns.row(baseWeight)[baseClass] = 1;
        dataBits.row(baseWeight)[baseClass] =
            static_cast<std::uint64_t>((range_.base & code_.dataMask()).popcount());
        for (int i = 0; i < range_.freeIndices; ++i) {
            const std::uint32_t column = columnClass_[i];
            const bool data = code_.isData(i);
            // Weights go downwards so that row w - 1 still describes the patterns without position
            // i; going upwards would add the position more than once. After i + 1 free positions
            // the weight is at most baseWeight + i + 1.
            for (int w = baseWeight + i + 1; w > baseWeight; --w) {
                Cell* nw = patterns.row(w);
                Cell* dw = dataBits.row(w);
                const Cell* nPrevious = patterns.row(w - 1);
                const Cell* dPrevious = dataBits.row(w - 1);
                for (std::uint32_t c = 0; c < q; ++c) {
                    const std::uint32_t from = c ^ column;
                    dw[c] += dPrevious[from];
                    // Every pattern that gains data position i gains one data bit on top of those
                    // it had. With a data position of class 1 and then a check position of class
                    // 2, the pattern holding both lies in row 2, class 3, with one data bit.
                    if (data) dw[c] += nPrevious[from];
                    nw[c] += nPrevious[from];
                }
            }
        }

        std::vector<CodeOutcomeCounts> counts(n_ + 1);
        for (int w = 0; w <= n_; ++w) {
            CodeOutcomeCounts& row = counts[w];
            row.flagged = FlaggedSum(patterns.row(w));
            // This start takes the block as received, so that each data bit of the pattern is
            // wrong in all 2^v cases. The toggles are accounted for at the end, and since this
            // line assigns, that step has to follow it.
            row.dataBitErrors = RowSum(dataBits.row(w), q) << v;
            row.flaggedDataBitErrors = FlaggedSum(dataBits.row(w));
        }
        const std::uint32_t syndromes = decoder_.syndromeCount();
        for (std::uint32_t s = 0; s < syndromes; ++s) {
            if (decoder_.report(s) == linearcode::kFlagged) continue;
            const Word& toggle = decoder_.toggle(s);
            // An unflagged syndrome corrects at most one pattern, the one equal to its toggle.
            // That pattern counts if it agrees with the base outside the free positions and if its
            // class contains the syndrome; the zero toggle of syndrome 0 thus counts the
            // error-free block under an empty base.
            if ((toggle & ~free_) == range_.base && ClassOfWord(toggle) == classes_.classOf[s])
                counts[toggle.popcount()].corrected += 1;
        }
        for (int w = 0; w <= n_; ++w) {
            CodeOutcomeCounts& row = counts[w];
            // Each pattern has 2^v cases, and flagged and corrected ones are disjoint, so the
            // remainder cannot go below 0. In the (7, 4) Hamming code with its usual decoder, all
            // 21 patterns of weight 2 end up here.
            row.miscorrected = (PatternsOfWeight(range_, w) << v) - row.flagged - row.corrected;
        }
        AddToggledDataBits(patterns, counts);
        return counts;
    }

    // Where a syndrome's toggle holds data bit j, the patterns without j deliver it wrong and
    // those with j right: a change of N[w][c] - 2 P_j[w][c] = 2 M[w][c] - N[w][c]. The syndromes
    // are taken class by class, so that each (class, data bit) runs its chain once, weighted by
    // how many syndromes of the class (and how many flagged ones) toggle that bit.
    void AddToggledDataBits(const ClassTable<Cell>& patterns,
                            std::vector<CodeOutcomeCounts>& counts) const {
        const std::uint32_t q = classes_.classCount;
        const std::uint32_t syndromes = decoder_.syndromeCount();
        std::vector<std::uint32_t> begin(q + 1, 0);
        // Counting one place further on makes the running sum turn sizes into offsets: classes of
        // 2 and 1 syndromes give 0, 2, 3.
        for (std::uint32_t s = 0; s < syndromes; ++s) ++begin[classes_.classOf[s] + 1];
        for (std::uint32_t c = 0; c < q; ++c) begin[c + 1] += begin[c];
        std::vector<std::uint32_t> inClassOrder(syndromes);
        {
            std::vector<std::uint32_t> next(begin.begin(), begin.end() - 1);
            for (std::uint32_t s = 0; s < syndromes; ++s)
                inClassOrder[next[classes_.classOf[s]]++] = s;
        }
        const Word data = code_.dataMask();
        // Both arrays are all zero when a class begins. Only the bits in touched are raised, and
        // those are cleared once used, so the cost follows the toggles and not n for each class.
        std::vector<std::uint64_t> toggling(n_, 0), flaggedToggling(n_, 0);  // [j]: syndromes
        std::vector<Cell> withoutHere(n_ + 1), withoutThere(n_ + 1);
        for (std::uint32_t c = 0; c < q; ++c) {
            Word touched;
            for (std::uint32_t i = begin[c]; i < begin[c + 1]; ++i) {
                const std::uint32_t s = inClassOrder[i];
                // Toggled check positions do not change the delivered data, so only data bits are
                // kept.
                const Word bits = decoder_.toggle(s) & data;
                const bool isFlagged = decoder_.report(s) == linearcode::kFlagged;
                linearcode::ForEachBit(bits, [&](int j) {
                    ++toggling[j];
                    flaggedToggling[j] += isFlagged;
                });
                touched |= bits;
            }
            linearcode::ForEachBit(touched, [&](int j) {
                if (j >= range_.freeIndices) {
                    // A fixed position: every pattern holds the base's bit there.
                    for (int w = 0; w <= n_; ++w) {
                        const Count here = ToCount(patterns.at(w, c));
                        // If the base holds j, the toggle repairs that bit in all these patterns
                        // and the change is -N, kept modulo 2^192; otherwise it spoils the bit and
                        // adds N.
                        const Count change = range_.base.test(j) ? Count() - here : here;
                        counts[w].dataBitErrors += change * toggling[j];
                        counts[w].flaggedDataBitErrors += change * flaggedToggling[j];
                    }
                    toggling[j] = 0;
                    flaggedToggling[j] = 0;
                    return;
                }
                const std::uint32_t there = c ^ columnClass_[j];
                // M[w][c] = N[w][c] - M[w-1][c ^ column_j], alternating between the two classes.
                for (int w = 0; w <= n_; ++w) {
                    // Taking j out of a pattern that holds it leaves one of weight w - 1 in the
                    // other class, so subtracting those leaves the patterns without j. Three free
                    // positions all of class 0 give N = 1, 3, 3, 1 and M = 1, 2, 1, 0. Both chains
                    // advance together, as each needs the other's previous weight; if j has class
                    // 0 they are the same chain.
                    withoutHere[w] = patterns.at(w, c) - (w == 0 ? Cell{} : withoutThere[w - 1]);
                    withoutThere[w] =
                        patterns.at(w, there) - (w == 0 ? Cell{} : withoutHere[w - 1]);
                }
                for (int w = 0; w <= n_; ++w) {
                    // Negative where more patterns hold j than not: exact modulo the cell.
                    const Count without = ToCount(withoutHere[w]);
                    // The difference is taken in Count and not in Cell: a negative value wrapped
                    // at 64 or 128 bits would widen to a large positive one. In the example of N =
                    // 1, 3, 3, 1 the changes are 1, 1, -1, -1.
                    const Count change = without + without - ToCount(patterns.at(w, c));
                    counts[w].dataBitErrors += change * toggling[j];
                    counts[w].flaggedDataBitErrors += change * flaggedToggling[j];
                }
                toggling[j] = 0;
                flaggedToggling[j] = 0;
            });
        }
    }

    // A burst has ones at its first and last position and anything in between. For each first
    // position the walk extends the last one step by step, carrying the classes of all possible
    // interiors, so it never lists the bursts themselves.
    void CountBursts(DecoderCounts& counts) const {
        const std::uint32_t q = classes_.classCount;
        const int v = classes_.dimension;
        ClassTable<Cell> bursts(n_ + 1, q);
        std::vector<Cell> interior(q);
        for (int first = 0; first < n_; ++first) {
            const std::uint32_t firstClass = columnClass_[first];
            bursts.row(1)[firstClass] += 1;
            std::fill(interior.begin(), interior.end(), Cell{});
            // Before any position lies between the ends, the only interior is the empty one, of
            // class 0.
            interior[0] = 1;
            for (int last = first + 1; last < n_; ++last) {
                const std::uint32_t column = columnClass_[last];
                const std::uint32_t ends = firstClass ^ column;
                Cell* row = bursts.row(last - first + 1);
                // The interior spans few classes while it is short: skip the empty ones.
                for (std::uint32_t c = 0; c < q; ++c) {
                    // This has to come before position last joins the interior, since here it is
                    // an end and is always set. For last = first + 1 only the empty interior
                    // contributes, which gives the single burst of length 2.
                    if (interior[c] != Cell{}) row[c ^ ends] += interior[c];
                }
                // The last position joins the interior of the longer bursts.
                for (std::uint32_t c = 0; c < q; ++c) {
                    const std::uint32_t d = c ^ column;
                    // Classes c and d exchange their patterns when the position may be set or not,
                    // so both take the same sum. Handling the pair once, from its smaller member,
                    // keeps the second from adding to an already updated cell.
                    if (c > d) continue;
                    const Cell sum = interior[c] + interior[d];  // twice interior[c] when c == d
                    interior[c] = sum;
                    interior[d] = sum;
                }
            }
        }
        counts.byBurst.assign(n_ + 1, {});
        counts.burstPatterns.assign(n_ + 1, {});
        for (int length = 1; length <= n_; ++length)
            counts.byBurst[length].flagged = FlaggedSum(bursts.row(length));
        for (std::uint32_t s = 0; s < decoder_.syndromeCount(); ++s) {
            if (decoder_.report(s) == linearcode::kFlagged) continue;
            const Word& toggle = decoder_.toggle(s);
            // The zero toggle belongs to the error-free pattern, which has no burst length, so it
            // is left out here although the count by weight includes it.
            if (toggle.any() && ClassOfWord(toggle) == classes_.classOf[s])
                counts.byBurst[BurstLengthOf(toggle)].corrected += 1;
        }
        for (int length = 1; length <= n_; ++length) {
            CodeOutcomeCounts& row = counts.byBurst[length];
            // Summing over the classes removes the decoder from the result. With 32 positions and
            // length 3 there are 30 places and 2 interiors, hence 60 bursts.
            counts.burstPatterns[length] = RowSum(bursts.row(length), q);
            row.miscorrected = (counts.burstPatterns[length] << v) - row.flagged - row.corrected;
        }
    }

    // Code and decoder are held by reference and must outlive this object. The members below are
    // initialised in the order declared, and columnClass_ and flaggedOfClass_ take their sizes
    // from n_ and classes_, so those have to stay ahead of them.
    const LinearCode& code_;
    const TableDecoder& decoder_;
    int n_;
    CodeBlockRange range_;
    Word free_;
    detail::SyndromeClasses classes_;
    std::vector<std::uint32_t> columnClass_;     // [index]
    std::vector<std::uint64_t> flaggedOfClass_;  // [class]: its flagged syndromes
};

DecoderCounts WalkedCounts(const LinearCode& code, const TableDecoder& decoder,
                           const CodeBlockRange& range, CellWidth width) {
    const bool whole = range.freeIndices == code.length();
    if (width == CellWidth::kOneWord)
        return DecoderSurvey<std::uint64_t>(code, decoder, range).Run(whole);
    if (width == CellWidth::kTwoWords)
        return DecoderSurvey<TwoWords>(code, decoder, range).Run(whole);
    if (width == CellWidth::kNarrowCount)
        return DecoderSurvey<NarrowCount>(code, decoder, range).Run(whole);
    return DecoderSurvey<Count>(code, decoder, range).Run(whole);
}

void Scale(CodeOutcomeCounts& counts, int bits) {
    // All five counts are in cases and must grow together, or the outcomes would no longer add up
    // to the patterns times the cases per pattern.
    for (Count* count : {&counts.corrected, &counts.flagged, &counts.miscorrected,
                         &counts.dataBitErrors, &counts.flaggedDataBitErrors})
        *count <<= bits;
}

void CheckLength(const LinearCode& code, const TableDecoder& decoder, const char* which) {
    if (decoder.length() != code.length()) {
        throw std::invalid_argument(
            std::string(which) + " has " + std::to_string(decoder.length()) +
            " positions where the code has " + std::to_string(code.length()));
    }
}

// Both decoders' counts in the cases of the one with the larger V.
CodeSurvey Assemble(const LinearCode& code, const CodeBlockRange& range,
                    const DecoderCounts& referenceCounts, const DecoderCounts& underTestCounts) {
    const bool whole = range.freeIndices == code.length();
    CodeSurvey survey;
    const int n = code.length();
    survey.length = n;
    survey.dimension = code.dimension();
    survey.referenceCosetDimension = referenceCounts.cosetDimension;
    survey.testCosetDimension = underTestCounts.cosetDimension;
    survey.caseDimension = std::max(survey.referenceCosetDimension, survey.testCosetDimension);
    const int referenceShift = survey.caseDimension - survey.referenceCosetDimension;
    const int underTestShift = survey.caseDimension - survey.testCosetDimension;
    survey.byWeight.resize(n + 1);
    for (int w = 0; w <= n; ++w) {
        CodeSurveyRow& row = survey.byWeight[w];
        row.patterns = PatternsOfWeight(range, w);
        row.reference = referenceCounts.byWeight[w];
        row.underTest = underTestCounts.byWeight[w];
        Scale(row.reference, referenceShift);
        Scale(row.underTest, underTestShift);
    }
    if (!whole) return survey;
    survey.byBurst.resize(n + 1);
    for (int length = 1; length <= n; ++length) {
        CodeSurveyRow& row = survey.byBurst[length];
        row.patterns = underTestCounts.burstPatterns[length];
        row.reference = referenceCounts.byBurst[length];
        row.underTest = underTestCounts.byBurst[length];
        Scale(row.reference, referenceShift);
        Scale(row.underTest, underTestShift);
    }
    return survey;
}

}  // namespace

Count CodeOutcomeCounts::of(BlockOutcome outcome) const {
    switch (outcome) {
        case BlockOutcome::kCorrected:
            return corrected;
        case BlockOutcome::kFlagged:
            return flagged;
        case BlockOutcome::kMiscorrected:
            return miscorrected;
    }
    // Reached only for a value outside the enumeration, which yields a zero count.
    return {};
}

namespace {

std::uint64_t WalkBytes(const LinearCode& code, const TableDecoder& reference,
                        const TableDecoder& underTest) {
    std::uint64_t bytes = 0;
    for (const TableDecoder* decoder : {&reference, &underTest}) {
        const int checks = decoder->checkCount();
        const auto classCount = std::uint32_t{1} << (checks - CosetDimensionOf(code, *decoder));
        bytes = std::max(bytes, DecoderBytes(code.length(), checks, classCount));
    }
    return bytes;
}

// A transform of few syndromes is done before more threads have started: one worker for every
// 2^12 syndromes at most (the bench's 2^11 take about 2 ms on one thread, 2^16 less than half as
// long on four as on one).
constexpr int kSyndromeBitsPerWorker = 12;

unsigned TransformWorkers(const TableDecoder& decoder, unsigned threads) {
    const int bits = std::max(0, decoder.checkCount() - kSyndromeBitsPerWorker);
    return bits >= 32 ? threads : std::min(threads, std::max(1u, 1u << bits));
}

}  // namespace

std::uint64_t CodeSurveyBytes(const LinearCode& code, const TableDecoder& reference,
                              const TableDecoder& underTest) {
    std::uint64_t bytes = 0;
    for (const TableDecoder* decoder : {&reference, &underTest}) {
        const int checks = decoder->checkCount();
        const auto classCount = std::uint32_t{1} << (checks - CosetDimensionOf(code, *decoder));
        bytes = std::max(bytes, WalkTakes(code, *decoder)
                                    ? DecoderBytes(code.length(), checks, classCount)
                                    : detail::TransformBytes(code, *decoder));
    }
    return bytes;
}

CodeSurvey SurveyCode(const LinearCode& code, const TableDecoder& reference,
                      const TableDecoder& underTest, std::uint64_t memoryLimit, unsigned threads) {
    CheckLength(code, reference, "the reference decoder");
    CheckLength(code, underTest, "the decoder under test");
    CheckMemoryBudget("the survey", CodeSurveyBytes(code, reference, underTest), memoryLimit);
    const CodeBlockRange whole{code.length(), {}};
    if (threads == 0) threads = AvailableProcessors();
    const std::array<const TableDecoder*, 2> decoders = {&reference, &underTest};
    std::array<DecoderCounts, 2> counts;
    // Two walks, each on one thread, run side by side where two threads and both walks' tables
    // fit; a transform takes the threads itself.
    const bool sideBySide = threads > 1 && WalkTakes(code, reference) &&
                            WalkTakes(code, underTest) &&
                            2 * WalkBytes(code, reference, underTest) <= memoryLimit;
    if (sideBySide) {
        std::atomic<std::size_t> next{0};
        RunWorkers(2,
                   [&] {
                       for (std::size_t i; (i = next++) < decoders.size();)
                           counts[i] =
                               WalkedCounts(code, *decoders[i], whole, WidthFor(code.length()));
                   },
                   {});
    } else {
        for (std::size_t i = 0; i < decoders.size(); ++i) {
            counts[i] =
                WalkTakes(code, *decoders[i])
                    ? WalkedCounts(code, *decoders[i], whole, WidthFor(code.length()))
                    : detail::CountByTransform(
                          code, *decoders[i], TransformWorkers(*decoders[i], threads), memoryLimit);
        }
    }
    return Assemble(code, whole, counts[0], counts[1]);
}

CodeSurvey SurveyCodeWeightsOnRange(const LinearCode& code, const TableDecoder& reference,
                                    const TableDecoder& underTest, const CodeBlockRange& range,
                                    std::uint64_t memoryLimit) {
    CheckLength(code, reference, "the reference decoder");
    CheckLength(code, underTest, "the decoder under test");
    const int n = code.length();
    if (range.freeIndices < 0 || range.freeIndices > n ||
        (range.base & Word::FirstBits(range.freeIndices)).any() ||
        (range.base & ~Word::FirstBits(n)).any()) {
        throw std::invalid_argument(
            "a range of patterns frees indices 0..f-1 of a base that is 0 there");
    }
    CheckMemoryBudget("the survey", WalkBytes(code, reference, underTest), memoryLimit);
    return detail::SurveyCodeInCells(code, reference, underTest, range, WidthFor(n));
}

CodeSurvey detail::SurveyCodeInCells(const LinearCode& code, const TableDecoder& reference,
                                     const TableDecoder& underTest, const CodeBlockRange& range,
                                     CellWidth width) {
    return Assemble(code, range, WalkedCounts(code, reference, range, width),
                    WalkedCounts(code, underTest, range, width));
}

CodeSurvey detail::SurveyCodeByTransform(const LinearCode& code, const TableDecoder& reference,
                                         const TableDecoder& underTest, unsigned threads) {
    const CodeBlockRange whole{code.length(), {}};
    const std::uint64_t unbounded = ~std::uint64_t{0};
    return Assemble(code, whole, detail::CountByTransform(code, reference, threads, unbounded),
                    detail::CountByTransform(code, underTest, threads, unbounded));
}

}  // namespace analysis
