// One decoder's survey counts by the Walsh–Hadamard transform; the reasoning is in
// code_survey_transform.h.
#include "code_survey_transform.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <system_error>

#include "analysis/workers.h"
#include "linearcode/gf2.h"

namespace analysis::detail {
namespace {

using linearcode::LinearCode;
using linearcode::TableDecoder;
using linearcode::Word;

// u not in V-perp: its transform term is 0. A byte holds the dual weights of up to 254
// positions; a longer code's take two bytes.
template <class Weight>
constexpr Weight kOutsideDual = std::numeric_limits<Weight>::max();
// A real weight of 254 stays one below the byte marker 255; with 255 positions a full-weight dual
// word would be taken for one outside V-perp.
constexpr int kLongestByteWeights = 254;

// work() on up to `threads` threads. The workers share out their tasks through an atomic counter,
// so a thread the system will not start (a process near its limit of address space or of
// threads) leaves its share to the others, and to the calling thread where none started.
// A failure of work() itself (an allocation) is thrown again as it is.
void RunShared(unsigned threads, const std::function<void()>& work) {
    std::mutex mutex;
    std::exception_ptr workFailure;
    // Exceptions of work() are caught inside the worker, so a system_error thrown by work() itself
    // cannot be mistaken below for a thread that failed to start. The mutex lets the first failure
    // win.
    const auto guarded = [&] {
        try {
            work();
        } catch (...) {
            const std::lock_guard lock(mutex);
            if (!workFailure) workFailure = std::current_exception();
        }
    };
    try {
        RunWorkers(threads, guarded, {});
    } catch (const std::system_error&) {
        // Another run is harmless even if some workers got through: the shared counter hands out
        // what is left, and a run that draws no task adds nothing to the totals.
        if (!workFailure) guarded();
    }
    if (workFailure) std::rethrow_exception(workFailure);
}

// With v = u & s this is the dot product u.s over F_2, the sign exponent of the transform.
bool OddParity(std::uint32_t v) { return (std::popcount(v) & 1) != 0; }

// Below 6 checks the division gives 0, so the floor of one word matters: 5 checks have 32
// syndromes and still need a word, while 7 checks have 128 and take two.
std::size_t BitmapWords(int checks) {
    return std::max<std::size_t>(1, (std::size_t{1} << checks) / 64);
}

// Signed integer times a count, modulo 2^1088.
Count Times(const Count& count, std::int64_t factor) {
    if (factor >= 0) return count * static_cast<std::uint64_t>(factor);
    // The magnitude is formed as -(factor + 1) + 1 because negating the lowest int64 would
    // overflow. For factor -3 this is 2 + 1 = 3, and the result is 0 - 3 * count, wrapped.
    return Count() - count * (static_cast<std::uint64_t>(-(factor + 1)) + 1);
}

// Rows by wt d(u) (0..n) and, for the data bits' sums, by the bit d_j(u).
struct SplitRows {
    std::vector<std::int64_t> bitClear, bitSet;

    explicit SplitRows(int n) : bitClear(n + 1, 0), bitSet(n + 1, 0) {}
    // Both operands must be built for the same n, since the loop takes its bound from this one
    // alone.
    void Add(const SplitRows& other) {
        for (std::size_t x = 0; x < bitClear.size(); ++x) {
            bitClear[x] += other.bitClear[x];
            bitSet[x] += other.bitSet[x];
        }
    }
};

// The decoder's dual words: for each u in F_2^r, wt d(u) and the data bits of d(u), or
// kOutsideDual for u outside V-perp. d(u) splits as the XOR of its low and high bits' words.
template <class Weight>
struct DualWeights {
    std::vector<Weight> weight;
    std::vector<Weight> dataWeight;
};

// Two tables of about 2^(r/2) words replace r XORs per u by one: for r = 5, tables of 4 and 8
// words yield all 32 dual words. vBasis must span V, as membership in V-perp is tested against its
// vectors alone.
template <class Weight>
DualWeights<Weight> DualWeightsOf(const TableDecoder& decoder, const Word& data,
                                  const std::vector<std::uint32_t>& vBasis, unsigned threads) {
    const int r = decoder.checkCount();
    const int n = decoder.length();
    std::vector<Word> rows(static_cast<std::size_t>(r));
    // Transposes the matrix: bit i of column j becomes bit j of row i, since d(u) is the XOR of
    // the rows picked by the set bits of u.
    for (int j = 0; j < n; ++j) {
        const std::uint32_t column = decoder.matrix().column(j);
        for (int i = 0; i < r; ++i) {
            if ((column >> i & 1u) != 0) rows[static_cast<std::size_t>(i)].set(j);
        }
    }
    const int lowBits = r / 2, highBits = r - lowBits;
    // Words and V-perp parity masks of each half's values.
    const auto half = [&](int bits, int shift, std::vector<Word>& words,
                          std::vector<std::uint32_t>& masks) {
        words.assign(std::size_t{1} << bits, Word());
        masks.assign(std::size_t{1} << bits, 0);
        for (std::uint32_t x = 1; x < (std::uint32_t{1} << bits); ++x) {
            const int low = std::countr_zero(x);
            // x & (x - 1) clears the lowest set bit and so names a smaller entry that is already
            // filled. For x = 6, words[6] is words[4] ^ rows[1 + shift].
            words[x] = words[x & (x - 1)] ^
                       rows[static_cast<std::size_t>(low) + static_cast<std::size_t>(shift)];
            std::uint32_t mask = 0;
            for (std::size_t b = 0; b < vBasis.size(); ++b) {
                // Bit b is the parity of this half's share of u against basis vector b. Parity is
                // linear, so the XOR of a low and a high mask gives the parities of the whole u.
                if (OddParity((x << shift) & vBasis[b])) mask |= std::uint32_t{1} << b;
            }
            masks[x] = mask;
        }
    };
    std::vector<Word> lowWords, highWords;
    std::vector<std::uint32_t> lowMasks, highMasks;
    half(lowBits, 0, lowWords, lowMasks);
    half(highBits, lowBits, highWords, highMasks);

    DualWeights<Weight> dual;
    const std::size_t size = std::size_t{1} << r;
    dual.weight.assign(size, 0);
    dual.dataWeight.assign(size, 0);
    std::atomic<std::uint32_t> nextHigh{0};
    RunShared(threads, [&] {
        // Each high value owns its own run of 2^lowBits entries, so the workers write to disjoint
        // places and need no lock.
        for (std::uint32_t h; (h = nextHigh++) < highWords.size();) {
            const std::size_t base = static_cast<std::size_t>(h) << lowBits;
            for (std::uint32_t l = 0; l < lowWords.size(); ++l) {
                // The masks differ exactly when u has odd parity with some basis vector of V. The
                // data weight then stays 0, and readers must test weight for the marker first.
                if ((highMasks[h] ^ lowMasks[l]) != 0) {
                    dual.weight[base + l] = kOutsideDual<Weight>;
                    continue;
                }
                const Word word = highWords[h] ^ lowWords[l];
                dual.weight[base + l] = static_cast<Weight>(word.popcount());
                dual.dataWeight[base + l] = static_cast<Weight>((word & data).popcount());
            }
        }
    });
    return dual;
}

// sum_x rows[x] K_w(x + offset; .) over the x where x + offset is in range.
Count Fold(const std::vector<std::int64_t>& rows, const std::vector<std::vector<Count>>& kraw,
           int w, int offset) {
    Count sum;
    const int length = static_cast<int>(kraw.size()) - 1;
    for (int x = 0; x < static_cast<int>(rows.size()); ++x) {
        const int at = x + offset;
        // The entries out of range are zero in the rows passed here: a dual word of weight n has
        // no clear position (x = n on the n - 1 table), and one of weight 0 has no set position
        // (offset -1).
        if (rows[static_cast<std::size_t>(x)] == 0 || at < 0 || at > length) continue;
        sum += Times(kraw[static_cast<std::size_t>(at)][static_cast<std::size_t>(w)],
                     rows[static_cast<std::size_t>(x)]);
    }
    return sum;
}

// The basis of the vectors of F_2^checks orthogonal to all of `spanning`.
std::vector<std::uint32_t> OrthogonalBasis(int checks, const std::vector<std::uint32_t>& spanning) {
    // Starts from the whole space and cuts it down by one vector at a time; after each step the
    // basis spans the vectors orthogonal to those taken so far. With 3 checks and spanning {011},
    // the pivot 001 goes out, 010 becomes 011 and 100 stays, leaving {011, 100}.
    std::vector<std::uint32_t> basis(static_cast<std::size_t>(checks));
    for (int b = 0; b < checks; ++b) basis[static_cast<std::size_t>(b)] = std::uint32_t{1} << b;
    for (const std::uint32_t v : spanning) {
        const auto odd = std::find_if(basis.begin(), basis.end(),
                                      [v](std::uint32_t u) { return OddParity(u & v); });
        // No odd basis vector means v already depends on the earlier ones and cuts nothing off.
        if (odd == basis.end()) continue;
        // Copied before the erase, which invalidates the iterator.
        const std::uint32_t pivot = *odd;
        basis.erase(odd);
        for (std::uint32_t& u : basis) {
            if (OddParity(u & v)) u ^= pivot;
        }
    }
    return basis;
}

// Doubles the list for each basis vector: {1, 2} gives 0, then 0 1, then 0 1 2 3. The basis must
// be independent or elements would repeat and be counted twice; an empty basis gives just 0.
std::vector<std::uint32_t> ElementsOf(const std::vector<std::uint32_t>& basis) {
    std::vector<std::uint32_t> elements{0};
    elements.reserve(std::size_t{1} << basis.size());
    for (const std::uint32_t b : basis) {
        // The size is fixed before the loop, because the loop itself appends to the list.
        const std::size_t count = elements.size();
        for (std::size_t i = 0; i < count; ++i) elements.push_back(elements[i] ^ b);
    }
    return elements;
}

// The constructor prepares what the three counts share: V, the dual weights, the flag bitmap and
// F^. Weight must be wide enough that n stays below its marker. The decoder is held by reference
// and has to outlive the object.
template <class Weight>
class TransformSurvey {
public:
    TransformSurvey(const LinearCode& code, const TableDecoder& decoder, unsigned threads)
        : decoder_(decoder),
          n_(code.length()),
          r_(decoder.checkCount()),
          size_(std::size_t{1} << r_),
          threads_(threads),
          data_(code.dataMask()) {
        for (const Word& block : code.generator()) {
            // Only syndromes that enlarge the span are kept, so vAdded_ stays a basis of V even
            // when the matrix maps several generator rows to dependent syndromes.
            if (vSpan_.Add(decoder.syndromeOf(block))) vAdded_.push_back(decoder.syndromeOf(block));
        }
        v_ = vSpan_.dimension();
        // Needs the finished vAdded_, so it has to follow the loop over the generator.
        dual_ = DualWeightsOf<Weight>(decoder, data_, vAdded_, threads_);
        flags_.assign(BitmapWords(r_), 0);
        flagSpectrum_.assign(size_, 0);
        for (std::uint32_t s = 0; s < decoder.syndromeCount(); ++s) {
            if (decoder.report(s) != linearcode::kFlagged) continue;
            flags_[s / 64] |= std::uint64_t{1} << (s % 64);
            flagSpectrum_[s] = 1;
        }
        WalshHadamard(flagSpectrum_.data(), r_);
    }

    // The order matters: the first count fills the Krawtchouk tables and the data rows that the
    // second folds with, and the burst corrections that the third copies out.
    DecoderCounts Run() {
        DecoderCounts counts;
        counts.cosetDimension = v_;
        counts.byWeight.assign(n_ + 1, {});
        CountFlaggedAndCorrected(counts);
        CountDataBits(counts);
        CountBursts(counts);
        return counts;
    }

private:
    bool InV(std::uint32_t syndrome) const { return vSpan_.Reduce(syndrome) == 0; }
    bool Flagged(std::uint32_t s) const { return (flags_[s / 64] >> (s % 64) & 1u) != 0; }

    // |V| 2^-r times a sum of 2^r times a count: the count.
    Count Cases(const Count& scaled) const { return (scaled << v_) >> r_; }

    void CountFlaggedAndCorrected(DecoderCounts& counts) {
        const int k = data_.popcount();
        flaggedRows_.assign(n_ + 1, 0);
        dataClear_.assign(n_ + 1, 0);
        dataSet_.assign(n_ + 1, 0);
        for (std::size_t u = 0; u < size_; ++u) {
            const Weight x = dual_.weight[u];
            // A u whose transform is 0 would add nothing to the rows; one outside V-perp must be
            // left out, as its marker is no valid row index.
            if (x == kOutsideDual<Weight> || flagSpectrum_[u] == 0) continue;
            const std::int64_t value = flagSpectrum_[u];
            const std::int64_t c = dual_.dataWeight[u];
            flaggedRows_[x] += value;
            // F^ is the same for each data bit, so one pass serves all k: a word with c of its
            // data bits set has k - c clear. With k = 4, c = 1 and value 3, the clear row gains 9
            // and the set row 3.
            dataClear_[x] += value * (k - c);
            dataSet_[x] += value * c;
        }
        kraw_ = KrawtchoukTable(n_);
        // For patterns through one fixed position, whose other errors lie on the remaining n - 1.
        krawShort_ = KrawtchoukTable(n_ - 1);
        for (int w = 0; w <= n_; ++w)
            counts.byWeight[w].flagged = Cases(Fold(flaggedRows_, kraw_, w, 0));

        // Each distinct toggle's syndrome, once; a toggle corrects the cases whose syndrome it
        // meets modulo V.
        const std::vector<Word>& masks = decoder_.distinctToggleMasks();
        std::vector<std::uint32_t> maskSyndrome(masks.size());
        for (std::size_t t = 0; t < masks.size(); ++t)
            maskSyndrome[t] = decoder_.syndromeOf(masks[t]);
        std::vector<std::uint64_t> correctedByMask(masks.size(), 0);
        for (std::uint32_t s = 0; s < decoder_.syndromeCount(); ++s) {
            if (Flagged(s)) continue;
            const std::uint32_t t = decoder_.toggleIndex(s);
            // The case corrected by toggle t at syndrome s has e = masks[t] and y = He ^ s. That y
            // is unique, so each s adds one case if y lies in V and none otherwise.
            if (InV(maskSyndrome[t] ^ s)) ++correctedByMask[t];
        }
        burstCorrected_.assign(n_ + 1, 0);
        for (std::size_t t = 0; t < masks.size(); ++t) {
            if (correctedByMask[t] == 0) continue;
            counts.byWeight[masks[t].popcount()].corrected += correctedByMask[t];
            // The zero toggle has no burst length; its corrected cases count under weight 0 only.
            if (masks[t].any()) burstCorrected_[BurstLengthOf(masks[t])] += correctedByMask[t];
        }
        for (int w = 0; w <= n_; ++w) {
            CodeOutcomeCounts& row = counts.byWeight[w];
            // C(n, w) patterns times |V| block syndromes are all the cases of this weight, so what
            // is neither flagged nor corrected is miscorrected.
            row.miscorrected = (Binomial(n_, w) << v_) - row.flagged - row.corrected;
        }
    }

    // One transform per data bit that a toggle holds (T_j), and per data bit that a flagged
    // syndrome's toggle holds (T_j F), each folded into the rows of its kind.
    void CountDataBits(DecoderCounts& counts) {
        struct Task {
            int index;
            bool flaggedOnly;
        };
        Word held, heldFlagged;
        for (std::uint32_t s = 0; s < decoder_.syndromeCount(); ++s) {
            const Word bits = decoder_.toggle(s) & data_;
            held |= bits;
            if (Flagged(s)) heldFlagged |= bits;
        }
        // Maps a data position to its bitmap, -1 where no toggle holds the bit. The flagged tasks
        // reuse the same slots, since heldFlagged is a subset of held.
        std::vector<int> slotOf(static_cast<std::size_t>(n_), -1);
        std::vector<int> heldIndices;
        linearcode::ForEachBit(held, [&](int j) {
            slotOf[static_cast<std::size_t>(j)] = static_cast<int>(heldIndices.size());
            heldIndices.push_back(j);
        });
        std::vector<Task> tasks;
        tasks.reserve(heldIndices.size() + static_cast<std::size_t>(heldFlagged.popcount()));
        for (const int j : heldIndices) tasks.push_back({j, false});
        linearcode::ForEachBit(heldFlagged, [&](int j) { tasks.push_back({j, true}); });

        // Bit s of bitmap slot: the toggle of s holds that data bit.
        const std::size_t words = BitmapWords(r_);
        // Bitmaps take one bit per syndrome and data bit; the 4-byte form needed by the transform
        // is made per worker, one task at a time.
        std::vector<std::uint64_t> bitmaps(heldIndices.size() * words, 0);
        for (std::uint32_t s = 0; s < decoder_.syndromeCount(); ++s) {
            linearcode::ForEachBit(decoder_.toggle(s) & data_, [&](int j) {
                bitmaps[static_cast<std::size_t>(slotOf[static_cast<std::size_t>(j)]) * words +
                        s / 64] |= std::uint64_t{1} << (s % 64);
            });
        }

        SplitRows toggled(n_), toggledFlagged(n_);
        std::mutex mutex;
        std::atomic<std::size_t> next{0};
        RunShared(std::min<unsigned>(threads_,
                                     static_cast<unsigned>(std::max<std::size_t>(1, tasks.size()))),
                  [&] {
                      std::vector<std::int32_t> spectrum;
                      SplitRows mine(n_), mineFlagged(n_);
                      for (std::size_t t; (t = next++) < tasks.size();) {
                          // Allocated on the first task drawn, so a worker that comes too late for
                          // one does not take 4 bytes per syndrome.
                          if (spectrum.empty()) spectrum.resize(size_);
                          const Task task = tasks[t];
                          const std::uint64_t* bits =
                              bitmaps.data() + static_cast<std::size_t>(
                                                   slotOf[static_cast<std::size_t>(task.index)]) *
                                                   words;
                          for (std::size_t s = 0; s < size_; ++s) {
                              std::uint64_t word = bits[s / 64];
                              // Masking with the flags turns T_j into T_j F without a second
                              // bitmap.
                              if (task.flaggedOnly) word &= flags_[s / 64];
                              spectrum[s] = static_cast<std::int32_t>(word >> (s % 64) & 1u);
                          }
                          WalshHadamard(spectrum.data(), r_);
                          const std::uint32_t column = decoder_.matrix().column(task.index);
                          SplitRows& rows = task.flaggedOnly ? mineFlagged : mine;
                          for (std::size_t u = 0; u < size_; ++u) {
                              const Weight x = dual_.weight[u];
                              if (x == kOutsideDual<Weight>) continue;
                              // The parity of u with column j is bit j of d(u), which saves
                              // keeping the dual words themselves.
                              if (OddParity(static_cast<std::uint32_t>(u) & column))
                                  rows.bitSet[x] += spectrum[u];
                              else
                                  rows.bitClear[x] += spectrum[u];
                          }
                      }
                      // Each worker sums into rows of its own and merges once at the end; integer
                      // addition makes the result independent of which worker took which task.
                      const std::lock_guard lock(mutex);
                      toggled.Add(mine);
                      toggledFlagged.Add(mineFlagged);
                  });

        const int k = data_.popcount();
        // #[T] and #[e_j T] summed over the data bits, in cases.
        const auto wrongBits = [&](const SplitRows& rows, int w) {
            std::vector<std::int64_t> all(rows.bitClear);
            for (std::size_t x = 0; x < all.size(); ++x) all[x] += rows.bitSet[x];
            const Count anyPattern = Cases(Fold(all, kraw_, w, 0));
            // No pattern of weight 0 passes through a position, and w - 1 would index before the
            // table.
            if (w == 0) return anyPattern;
            // Patterns through j carry the sign (-1)^(d_j(u)), hence the minus for the set rows.
            // Either fold may be negative and wrap, so the difference is taken before Cases: only
            // that difference is a non-negative multiple that the right shift can divide.
            const Count through = Cases(Fold(rows.bitClear, krawShort_, w - 1, 0) -
                                        Fold(rows.bitSet, krawShort_, w - 1, -1));
            // Where e_j and the toggle's bit are both set the bit comes out right, yet it was
            // counted once in each sum, so it is taken off twice.
            return anyPattern - through - through;
        };
        for (int w = 0; w <= n_; ++w) {
            CodeOutcomeCounts& row = counts.byWeight[w];
            row.dataBitErrors = wrongBits(toggled, w);
            row.flaggedDataBitErrors = wrongBits(toggledFlagged, w);
            if (w == 0) continue;
            // Adds the errors' own share: each of the k data bits is hit by C(n - 1, w - 1)
            // patterns, in |V| cases each.
            row.dataBitErrors += (Binomial(n_ - 1, w - 1) * static_cast<std::uint64_t>(k)) << v_;
            row.flaggedDataBitErrors += Cases(Fold(dataClear_, krawShort_, w - 1, 0) -
                                              Fold(dataSet_, krawShort_, w - 1, -1));
        }
    }

    // |F ∩ (a ^ W)|, W given by its elements or by those of W-perp.
    struct Coset {
        // The dimension of W itself, even when elements lists W-perp.
        int dimension = 0;
        bool byDual = false;
        std::vector<std::uint32_t> elements;
    };

    // By the dual, the signed sum over W-perp is 2^(r - dim W) times the count, so the shift is
    // exact and the sum is not negative. With r = 10 and dim W = 7 it adds 8 terms and divides by
    // 8.
    std::uint64_t FlaggedIn(std::uint32_t a, const Coset& w) const {
        if (!w.byDual) {
            std::uint64_t count = 0;
            for (const std::uint32_t y : w.elements) count += Flagged(a ^ y) ? 1u : 0u;
            return count;
        }
        std::int64_t sum = 0;
        for (const std::uint32_t u : w.elements)
            sum += OddParity(u & a) ? -flagSpectrum_[u] : flagSpectrum_[u];
        return static_cast<std::uint64_t>(sum) >> (r_ - w.dimension);
    }

    Coset CosetOf(const linearcode::NarrowSpan& span, std::vector<std::uint32_t>& added) const {
        Coset coset;
        coset.dimension = span.dimension();
        // Picks the smaller of W and W-perp, so the list holds at most 2^(r/2) elements. For r =
        // 8, dimension 4 is still enumerated directly and dimension 5 goes to the 8 elements of
        // W-perp.
        coset.byDual = coset.dimension > r_ - coset.dimension;
        coset.elements = coset.byDual ? ElementsOf(OrthogonalBasis(r_, added)) : ElementsOf(added);
        return coset;
    }

    void CountBursts(DecoderCounts& counts) const {
        std::vector<Count> flagged(n_ + 1);
        std::mutex mutex;
        std::atomic<int> nextFirst{0};
        RunShared(threads_, [&] {
            std::vector<Count> mine(n_ + 1);
            for (int first; (first = nextFirst++) < n_;) {
                // Every start position begins again from V alone, since interiors of different
                // starts share no order of growth.
                linearcode::NarrowSpan span = vSpan_;
                std::vector<std::uint32_t> added = vAdded_;
                Coset coset = CosetOf(span, added);
                const std::uint32_t head = decoder_.matrix().column(first);
                // A burst of length 1 is a single error with no interior, so its syndromes are the
                // coset of its column by V.
                mine[1] += FlaggedIn(head, coset);
                for (int last = first + 1; last < n_; ++last) {
                    // When the end moves on, the previous end becomes interior. For first = 2,
                    // last = 3 has no interior and last = 4 adds column 3.
                    if (last > first + 1) {
                        const std::uint32_t column = decoder_.matrix().column(last - 1);
                        // A dependent column leaves W as it was and only raises the multiplicity
                        // below, so the element list is rebuilt just when the dimension grows.
                        if (span.Add(column)) {
                            added.push_back(column);
                            coset = CosetOf(span, added);
                        }
                    }
                    const int length = last - first + 1;
                    const std::uint32_t a = head ^ decoder_.matrix().column(last);
                    // 2^(length - 2) interiors times |V| cases spread evenly over |W| syndromes.
                    // With length 5, v = 3 and dim W = 5 each syndrome occurs 2^(3 + 3 - 5) = 2
                    // times. The shift cannot go negative, as W has at most v + length - 2
                    // dimensions.
                    mine[length] += Count(FlaggedIn(a, coset))
                                    << (length - 2 + v_ - coset.dimension);
                }
            }
            const std::lock_guard lock(mutex);
            for (int length = 1; length <= n_; ++length) flagged[length] += mine[length];
        });
        counts.byBurst.assign(n_ + 1, {});
        counts.burstPatterns.assign(n_ + 1, {});
        for (int length = 1; length <= n_; ++length) {
            // A length has n - length + 1 places and 2^(length - 2) interiors: n = 8 and length 3
            // give 6 * 2 = 12 patterns. Length 1 is set apart because its two ends coincide and
            // the shift would be -1.
            CodeOutcomeCounts& row = counts.byBurst[length];
            counts.burstPatterns[length] =
                length == 1 ? Count(n_) : Count(n_ - length + 1) << (length - 2);
            row.flagged = flagged[length];
            row.corrected = burstCorrected_[length];
            row.miscorrected = (counts.burstPatterns[length] << v_) - row.flagged - row.corrected;
        }
    }

    const TableDecoder& decoder_;
    int n_;
    int r_;
    std::size_t size_;
    unsigned threads_;
    Word data_;
    linearcode::NarrowSpan vSpan_;
    std::vector<std::uint32_t> vAdded_;  // a basis of V
    int v_ = 0;
    DualWeights<Weight> dual_;
    std::vector<std::uint64_t> flags_;        // bit s: s is flagged
    std::vector<std::int32_t> flagSpectrum_;  // F^
    std::vector<std::int64_t> flaggedRows_;   // [wt d(u)]: sum of F^(u)
    std::vector<std::int64_t> dataClear_;     // [wt d(u)]: F^(u) times data bits clear in d(u)
    std::vector<std::int64_t> dataSet_;       // ... and set
    std::vector<std::vector<Count>> kraw_, krawShort_;  // K(.; n), K(.; n - 1)
    // Corrected cases by burst length, gathered in the first count while the toggles are at hand.
    std::vector<std::uint64_t> burstCorrected_;
};

}  // namespace

// For input of zeros and ones no value exceeds 2^bits in magnitude, so the int32 entries hold up
// to 30 bits. The array must have exactly 2^bits entries; applying the transform twice multiplies
// it by that number.
void WalshHadamard(std::int32_t* a, int bits) {
    const std::size_t size = std::size_t{1} << bits;
    // The low levels block by block, so that each block stays in cache through them.
    constexpr int kBlockBits = 12;
    const int blockBits = std::min(bits, kBlockBits);
    const std::size_t block = std::size_t{1} << blockBits;
    for (std::size_t base = 0; base < size; base += block) {
        for (std::size_t h = 1; h < block; h <<= 1) {
            for (std::size_t i = base; i < base + block; i += 2 * h) {
                for (std::size_t j = i; j < i + h; ++j) {
                    const std::int32_t x = a[j], y = a[j + h];
                    a[j] = x + y;
                    a[j + h] = x - y;
                }
            }
        }
    }
    // The high levels two at a time, halving the passes over memory.
    int level = blockBits;
    // For 17 bits the blocks cover levels 0 to 11, this loop takes 12 with 13 and 14 with 15, and
    // level 16 is left for the single pass below.
    for (; level + 1 < bits; level += 2) {
        const std::size_t h = std::size_t{1} << level;
        for (std::size_t i = 0; i < size; i += 4 * h) {
            for (std::size_t j = i; j < i + h; ++j) {
                // All four values are read before any is written. The b values are the lower
                // level's butterflies, and the stores combine them into the upper level's.
                const std::int32_t a0 = a[j], a1 = a[j + h], a2 = a[j + 2 * h], a3 = a[j + 3 * h];
                const std::int32_t b0 = a0 + a1, b1 = a0 - a1, b2 = a2 + a3, b3 = a2 - a3;
                a[j] = b0 + b2;
                a[j + h] = b1 + b3;
                a[j + 2 * h] = b0 - b2;
                a[j + 3 * h] = b1 - b3;
            }
        }
    }
    // One level remains when the count above blockBits is odd; its two halves make up the whole
    // array, so no outer loop is needed.
    if (level < bits) {
        const std::size_t h = std::size_t{1} << level;
        for (std::size_t j = 0; j < h; ++j) {
            const std::int32_t x = a[j], y = a[j + h];
            a[j] = x + y;
            a[j + h] = x - y;
        }
    }
}

std::vector<std::vector<Count>> KrawtchoukTable(int length) {
    // Row x holds the coefficients of (1 - z)^x (1 + z)^(length - x): row 0 the binomials, and
    // each next row the last divided by (1 + z), exactly, and multiplied by (1 - z), O(length)
    // a row.
    const std::size_t size = static_cast<std::size_t>(length) + 1;
    std::vector<std::vector<Count>> table(size);
    std::vector<Count> poly(size);
    for (int w = 0; w <= length; ++w) poly[static_cast<std::size_t>(w)] = Binomial(length, w);
    for (int x = 0; x <= length; ++x) {
        table[static_cast<std::size_t>(x)] = poly;
        // The last row is (1 - z)^length, which has no factor (1 + z) left to divide out.
        if (x == length) break;
        // q (1 + z) = poly: q[w] = poly[w] - q[w - 1]; then poly = q (1 - z).
        Count previous;
        // Works in place, as poly[w] is read before it is replaced and previous holds q[w - 1] for
        // both steps. For length 2, row 0 is 1 2 1, q is 1 1 0 and row 1 becomes 1 0 -1, that is 1
        // - z^2.
        for (std::size_t w = 0; w < size; ++w) {
            const Count q = poly[w] - previous;
            poly[w] = q - previous;
            previous = q;
        }
    }
    return table;
}

std::uint64_t TransformWorkerBytes(const TableDecoder& decoder) {
    return (std::uint64_t{1} << decoder.checkCount()) * sizeof(std::int32_t);
}

// The bitmaps are counted for every data bit plus the flags, an upper bound where some bit is held
// by no toggle. With 20 checks and up to 254 positions the first term is 6 MiB, each bitmap 128
// KiB and the worker's transform 4 MiB.
std::uint64_t TransformBytes(const LinearCode& code, const TableDecoder& decoder) {
    const std::uint64_t size = std::uint64_t{1} << decoder.checkCount();
    const std::uint64_t bitmapBytes = BitmapWords(decoder.checkCount()) * sizeof(std::uint64_t);
    // The dual weights (2 bytes, 4 beyond 254 positions), F^ (4), the flags and a bitmap per data
    // bit, each distinct toggle's syndrome and corrections, and one worker's transform.
    const std::uint64_t weightBytes = code.length() <= kLongestByteWeights ? 2 : 4;
    return size * (weightBytes + sizeof(std::int32_t)) +
           static_cast<std::uint64_t>(code.dimension() + 1) * bitmapBytes +
           decoder.distinctToggles() * (sizeof(std::uint32_t) + sizeof(std::uint64_t)) +
           TransformWorkerBytes(decoder);
}

DecoderCounts CountByTransform(const LinearCode& code, const TableDecoder& decoder,
                               unsigned threads, std::uint64_t memoryLimit) {
    const std::uint64_t fixed = TransformBytes(code, decoder);
    const std::uint64_t worker = TransformWorkerBytes(decoder);
    // The comparison keeps the unsigned subtraction from wrapping when the limit is below the
    // fixed part.
    const std::uint64_t room = memoryLimit > fixed ? (memoryLimit - fixed) / worker : 0;
    // The first worker is already in the fixed part, hence room + 1. If the limit leaves space for
    // 2 more transforms, at most 3 threads run; with no space, or with threads given as 0, one
    // does.
    threads = static_cast<unsigned>(std::clamp<std::uint64_t>(room + 1, 1, std::max(1u, threads)));
    if (code.length() <= kLongestByteWeights)
        return TransformSurvey<std::uint8_t>(code, decoder, threads).Run();
    return TransformSurvey<std::uint16_t>(code, decoder, threads).Run();
}

}  // namespace analysis::detail
