// The agreement table by class counting and by brute force; the reasoning is in agreement.h.
#include "analysis/agreement.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace analysis {
namespace {

constexpr int kKeyBits = 2 * kCheckRows;
constexpr unsigned kTestSyndromeMask = (1u << kCheckRows) - 1;
constexpr int kHalfBits = 16;
constexpr unsigned kHalfCount = 1u << kHalfBits;
constexpr unsigned kHalvesPerChunk = 16;  // a million blocks per unit of work

using ClassCounts = std::array<std::array<std::uint64_t, 2>, kReportCount>;  // [report][agree]

constexpr int kInnerBasis = 12;  // the exact count's inner list: 4096 keys, 16 KiB

// The first free bit of the range: the blocks are base ^ span(unit blocks 0 .. freeBits - 1).
int FreeBitsOf(const BlockRange& range) { return kPositions - range.fixedBits; }

CodeWord BaseOf(const BlockRange& range) {
    const int freeBits = FreeBitsOf(range);
    return freeBits == kPositions ? 0 : range.prefix << freeBits;
}

// Reduces keys to a basis with one leading bit each; returns the basis vectors.
std::vector<unsigned> BasisOf(const std::vector<unsigned>& keys) {
    std::array<unsigned, kKeyBits> pivot{};
    for (unsigned v : keys) {
        for (int bit = kKeyBits - 1; bit >= 0 && v != 0; --bit) {
            if (!(v >> bit & 1u)) continue;
            if (pivot[bit] == 0) {
                pivot[bit] = v;
                v = 0;
            } else {
                v ^= pivot[bit];
            }
        }
    }
    std::vector<unsigned> basis;
    for (const unsigned v : pivot) {
        if (v != 0) basis.push_back(v);
    }
    return basis;
}

// keyOfHalf[j]: the key of the 16-bit value j placed at bits shift .. shift + 15.
std::vector<unsigned> KeysOfHalves(const DecoderPair& pair, int shift) {
    std::vector<unsigned> keyOfHalf(kHalfCount);
    for (unsigned j = 1; j < kHalfCount; ++j) {
        const int low = std::countr_zero(j);
        keyOfHalf[j] = keyOfHalf[j & (j - 1)] ^ KeyOf(pair, CodeWord{1} << (shift + low));
    }
    return keyOfHalf;
}

AgreementTable TableOf(const ClassCounts& counts, std::uint64_t weight) {
    AgreementTable table;
    for (int r = 0; r < kReportCount; ++r) {
        table.byReference[r].agree = counts[r][1] * weight;
        table.byReference[r].disagree = counts[r][0] * weight;
    }
    return table;
}

// Decodes blocks (hi << 16 | lo) for every lo, with both decoders, into counts.
void DecodeHighHalf(const DecoderPair& pair, const std::vector<unsigned>& keyOfLow, unsigned hi,
                    unsigned keyOfHigh, ClassCounts& counts) {
    const SyndromeDecoder& ref = pair.reference;
    const SyndromeDecoder& underTest = pair.underTest;
    const CodeWord high = CodeWord{hi} << kHalfBits;
    for (unsigned lo = 0; lo < kHalfCount; ++lo) {
        const CodeWord block = high | lo;
        const unsigned key = keyOfHigh ^ keyOfLow[lo];
        const unsigned r = key >> kCheckRows;
        const unsigned t = key & kTestSyndromeMask;
        const CodeWord referenceOut = block ^ ref.correction[r];
        const CodeWord underTestOut = block ^ underTest.correction[t];
        const Report report = ref.report[r];
        const bool agree =
            (referenceOut == underTestOut) & (report == underTest.report[t]);  // no branch to mispredict
        ++counts[static_cast<int>(report)][agree ? 1 : 0];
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

unsigned KeyOf(const DecoderPair& pair, CodeWord block) {
    return SyndromeOf(pair.reference, block) << kCheckRows | SyndromeOf(pair.underTest, block);
}

ExactAgreement CountAgreementExactly(const DecoderPair& pair, const BlockRange& range) {
    std::vector<unsigned> freeKeys;
    for (int bit = 0; bit < FreeBitsOf(range); ++bit)
        freeKeys.push_back(KeyOf(pair, CodeWord{1} << bit));
    const std::vector<unsigned> basis = BasisOf(freeKeys);
    const int d = static_cast<int>(basis.size());

    // Every element of the span, each once: the span of the first `inner` basis vectors listed
    // in Gray-code order (step i flips vector ctz(i)), then for each combination of the others,
    // also in Gray-code order, the whole list shifted by it and by the base's key.
    const int inner = std::min(d, kInnerBasis);
    std::vector<unsigned> innerSpan(std::size_t{1} << inner);
    for (std::size_t i = 1; i < innerSpan.size(); ++i)
        innerSpan[i] = innerSpan[i - 1] ^ basis[std::countr_zero(i)];

    std::array<std::uint64_t, kSyndromeCount> classesOf{};  // by reference syndrome
    std::array<std::uint64_t, kSyndromeCount> agreeingOf{};
    std::array<Action, kSyndromeCount> referenceAction{}, underTestAction{};
    for (unsigned s = 0; s < kSyndromeCount; ++s) {
        referenceAction[s] = ActionAt(pair.reference, s);
        underTestAction[s] = ActionAt(pair.underTest, s);
    }
    unsigned outer = KeyOf(pair, BaseOf(range));
    const std::uint64_t outerSteps = std::uint64_t{1} << (d - inner);
    for (std::uint64_t i = 0;;) {
        for (const unsigned low : innerSpan) {
            const unsigned key = outer ^ low;
            const unsigned r = key >> kCheckRows;
            ++classesOf[r];
            agreeingOf[r] += referenceAction[r] == underTestAction[key & kTestSyndromeMask];
        }
        if (++i == outerSteps) break;
        outer ^= basis[inner + std::countr_zero(i)];
    }
    ClassCounts counts{};
    for (unsigned r = 0; r < kSyndromeCount; ++r) {
        auto& byAgreement = counts[static_cast<int>(pair.reference.report[r])];
        byAgreement[1] += agreeingOf[r];
        byAgreement[0] += classesOf[r] - agreeingOf[r];
    }

    ExactAgreement result;
    result.classDimension = d;
    result.blocksPerClass = range.size() >> d;
    result.table = TableOf(counts, result.blocksPerClass);
    return result;
}

AgreementTable CountAgreementByBruteForce(const DecoderPair& pair, const BlockRange& range,
                                          unsigned threads, const BruteForceProgress& progress) {
    if (range.fixedBits < 0 || range.fixedBits > kHalfBits) {
        throw std::invalid_argument("the brute force fixes at most 16 bits of the block");
    }
    const int freeHighBits = kHalfBits - range.fixedBits;
    const unsigned hiBegin = freeHighBits == kHalfBits ? 0 : range.prefix << freeHighBits;
    const unsigned hiEnd = hiBegin + (1u << freeHighBits);
    const std::vector<unsigned> keyOfLow = KeysOfHalves(pair, 0);
    const std::vector<unsigned> keyOfHigh = KeysOfHalves(pair, kHalfBits);

    std::atomic<unsigned> nextHi{hiBegin};
    std::atomic<std::uint64_t> blocksDone{0};
    std::mutex mutex;
    std::condition_variable finishedChanged;
    unsigned finished = 0;
    ClassCounts total{};

    auto work = [&] {
        ClassCounts counts{};
        for (;;) {
            const unsigned first = nextHi.fetch_add(kHalvesPerChunk);
            if (first >= hiEnd) break;
            const unsigned last = std::min(hiEnd, first + kHalvesPerChunk);
            for (unsigned hi = first; hi < last; ++hi)
                DecodeHighHalf(pair, keyOfLow, hi, keyOfHigh[hi], counts);
            blocksDone += std::uint64_t{last - first} * kHalfCount;
        }
        const std::lock_guard lock(mutex);
        for (int r = 0; r < kReportCount; ++r) {
            for (int a = 0; a < 2; ++a) total[r][a] += counts[r][a];
        }
        ++finished;
        finishedChanged.notify_all();
    };

    threads = std::max(1u, threads);
    std::vector<std::thread> workers;
    for (unsigned n = 0; n < threads; ++n) workers.emplace_back(work);
    for (;;) {
        {
            std::unique_lock lock(mutex);
            const auto allFinished = [&] { return finished == threads; };
            if (finishedChanged.wait_for(lock, std::chrono::milliseconds(200), allFinished)) break;
        }
        if (progress) progress(blocksDone.load(), range.size());
    }
    for (std::thread& worker : workers) worker.join();
    if (progress) progress(range.size(), range.size());
    return TableOf(total, 1);
}

}  // namespace analysis
