// The exact agreement of two table decoders of any code; the coset argument is in
// code_agreement.h.
#include "analysis/code_agreement.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "analysis/workers.h"
#include "linearcode/gf2.h"
#include "syndrome_classes.h"

namespace analysis {
namespace {

using linearcode::kFlagged;
using linearcode::TableDecoder;
using linearcode::Word;

struct WordHash {
    std::size_t operator()(const Word& word) const {
        return std::hash<std::uint64_t>{}(word.lane(0) * 0x9E3779B97F4A7C15u ^ word.lane(1));
    }
};

// An entry as one number: the toggle's place in the list of distinct toggles, then the report,
// so that the entries of one toggle sort together.
using Action = std::uint32_t;
constexpr Action ActionOf(std::uint32_t toggleId, std::uint8_t report) {
    return toggleId << 8 | report;
}
constexpr std::uint32_t kNoToggle = 0xFFFFFFu;  // a toggle the decoder under test never makes

// Reference syndromes a worker takes at a time: a chunk outlasts the start of a thread.
constexpr std::uint64_t kStepsPerChunk = std::uint64_t{1} << 10;

struct Run {
    Action action;
    std::uint32_t count;
};

// The distinct entries of the decoder under test within each class of its syndromes modulo V,
// sorted, with how many syndromes of the class hold each.
struct ClassHistograms {
    std::unordered_map<Word, std::uint32_t, WordHash> toggleId;
    std::vector<Word> toggles;            // [id]
    std::vector<std::uint32_t> runBegin;  // [class], classCount + 1 offsets into runs
    std::vector<Run> runs;

    std::uint32_t IdOf(const Word& toggle) const {
        const auto found = toggleId.find(toggle);
        return found == toggleId.end() ? kNoToggle : found->second;
    }
};

ClassHistograms HistogramsOf(const TableDecoder& decoder, const detail::SyndromeClasses& classes) {
    ClassHistograms histograms;
    const std::uint32_t count = decoder.syndromeCount();
    std::vector<Action> actions(count);
    for (std::uint32_t s = 0; s < count; ++s) {
        const Word& toggle = decoder.toggle(s);
        const auto [it, inserted] = histograms.toggleId.try_emplace(
            toggle, static_cast<std::uint32_t>(histograms.toggles.size()));
        if (inserted) histograms.toggles.push_back(toggle);
        actions[s] = ActionOf(it->second, decoder.report(s));
    }
    // Counting sort by class, then each class's entries sorted and counted.
    std::vector<std::uint32_t> begin(classes.classCount + 1, 0);
    for (std::uint32_t s = 0; s < count; ++s) ++begin[classes.classOf[s] + 1];
    for (std::uint32_t c = 0; c < classes.classCount; ++c) begin[c + 1] += begin[c];
    std::vector<Action> sorted(count);
    {
        std::vector<std::uint32_t> next(begin.begin(), begin.end() - 1);
        for (std::uint32_t s = 0; s < count; ++s) sorted[next[classes.classOf[s]]++] = actions[s];
    }
    actions = {};
    histograms.runBegin.assign(classes.classCount + 1, 0);
    for (std::uint32_t c = 0; c < classes.classCount; ++c) {
        const auto first = sorted.begin() + begin[c], last = sorted.begin() + begin[c + 1];
        std::sort(first, last);
        for (auto it = first; it != last;) {
            const auto end = std::find_if(it, last, [a = *it](Action b) { return b != a; });
            histograms.runs.push_back({*it, static_cast<std::uint32_t>(end - it)});
            it = end;
        }
        histograms.runBegin[c + 1] = static_cast<std::uint32_t>(histograms.runs.size());
    }
    return histograms;
}

// The test syndromes of one class with an entry whose toggle lies within `toggle`, and those
// with exactly the entry (toggle, report).
struct Matches {
    std::uint64_t exact = 0;
    std::uint64_t within = 0;
};

Matches MatchesIn(const ClassHistograms& histograms, std::uint32_t c, const Word& toggle,
                  std::uint8_t report) {
    const Run* first = histograms.runs.data() + histograms.runBegin[c];
    const Run* last = histograms.runs.data() + histograms.runBegin[c + 1];
    const auto byAction = [](const Run& run, Action a) { return run.action < a; };
    // The runs of one toggle: [id << 8, (id + 1) << 8).
    const auto countOfToggle = [&](std::uint32_t id) {
        std::uint64_t sum = 0;
        for (const Run* run = std::lower_bound(first, last, ActionOf(id, 0), byAction);
             run != last && run->action >> 8 == id; ++run)
            sum += run->count;
        return sum;
    };
    Matches matches;
    const std::uint32_t id = histograms.IdOf(toggle);
    if (id != kNoToggle) {
        const Run* run = std::lower_bound(first, last, ActionOf(id, report), byAction);
        if (run != last && run->action == ActionOf(id, report)) matches.exact = run->count;
    }
    const int weight = toggle.popcount();
    if (weight < 20 && (std::uint64_t{1} << weight) < static_cast<std::uint64_t>(last - first)) {
        // Fewer subsets of the toggle than distinct entries: look each subset up.
        int bits[20];
        int b = 0;
        linearcode::ForEachBit(toggle, [&](int i) { bits[b++] = i; });
        for (std::uint32_t subset = 0; subset < (std::uint32_t{1} << weight); ++subset) {
            Word part;
            for (int j = 0; j < weight; ++j) {
                if (subset >> j & 1u) part.set(bits[j]);
            }
            const std::uint32_t partId = histograms.IdOf(part);
            if (partId != kNoToggle) matches.within += countOfToggle(partId);
        }
        return matches;
    }
    for (const Run* run = first; run != last; ++run) {
        if ((histograms.toggles[run->action >> 8] & ~toggle).none()) matches.within += run->count;
    }
    return matches;
}

}  // namespace

AgreementCounts& AgreementCounts::operator+=(const AgreementCounts& other) {
    agree += other.agree;
    leftUncorrected += other.leftUncorrected;
    wrongBitToggled += other.wrongBitToggled;
    return *this;
}

AgreementCounts CodeAgreement::total() const {
    AgreementCounts sum = flagged;
    for (const AgreementCounts& counts : byCount) sum += counts;
    return sum;
}

std::uint64_t CodeAgreementBytes(int testChecks) {
    // Per test syndrome: its class, its entry twice (in syndrome and in class order), a run, a
    // class offset; per distinct toggle a list entry and a hash node, at most one per syndrome.
    const std::uint64_t syndromes = std::uint64_t{1} << testChecks;
    return syndromes * (sizeof(std::uint32_t) + 2 * sizeof(Action) + sizeof(Run) +
                        sizeof(std::uint32_t) + sizeof(Word) + 48);
}

CodeAgreement CountCodeAgreement(const TableDecoder& reference, const TableDecoder& underTest,
                                 std::uint64_t memoryLimit, unsigned threads) {
    return CountCodeAgreement(reference, underTest, CodeBlockRange{reference.length(), {}},
                              memoryLimit, threads);
}

CodeAgreement CountCodeAgreement(const TableDecoder& reference, const TableDecoder& underTest,
                                 const CodeBlockRange& range, std::uint64_t memoryLimit,
                                 unsigned threads) {
    const int n = reference.length();
    if (underTest.length() != n) {
        throw std::invalid_argument("the decoder under test has " +
                                    std::to_string(underTest.length()) +
                                    " positions where the reference has " + std::to_string(n));
    }
    if (range.freeIndices < 0 || range.freeIndices > n ||
        (range.base & Word::FirstBits(range.freeIndices)).any() ||
        (range.base & ~Word::FirstBits(n)).any()) {
        throw std::invalid_argument(
            "a range of blocks frees indices 0..f-1 of a base that is 0 there");
    }
    CheckMemoryBudget("the exact agreement", CodeAgreementBytes(underTest.checkCount()),
                      memoryLimit);
    const int f = range.freeIndices;
    const Word free = Word::FirstBits(f);

    // V = H_test (ker H_ref within the free indices), and the classes of the test syndromes
    // modulo V.
    std::vector<Word> freeRows = reference.matrix().rows();
    for (Word& row : freeRows) row &= free;
    std::vector<std::uint32_t> kernelSyndromes;
    for (const Word& word : linearcode::KernelBasis(freeRows, std::max(f, 1))) {
        if ((word & free) == word && word.any())
            kernelSyndromes.push_back(underTest.syndromeOf(word));
    }
    const detail::SyndromeClasses classes =
        detail::ClassesModulo(underTest.checkCount(), kernelSyndromes);
    const ClassHistograms histograms = HistogramsOf(underTest, classes);

    // A basis of the reachable reference syndromes, each with a block that has it: unit blocks
    // combined as the elimination combines their columns.
    std::vector<std::uint32_t> basisReference, basisTest;
    {
        const int r1 = reference.checkCount();
        std::vector<std::uint32_t> pivotValue(r1, 0);
        std::vector<Word> pivotBlock(r1);
        for (int i = 0; i < f; ++i) {
            std::uint32_t v = reference.matrix().column(i);
            Word block = Word::Bit(i);
            for (int b = r1 - 1; b >= 0 && v != 0; --b) {
                if (!(v >> b & 1u)) continue;
                if (pivotValue[b] == 0) {
                    pivotValue[b] = v;
                    pivotBlock[b] = block;
                    basisReference.push_back(v);
                    basisTest.push_back(underTest.syndromeOf(block));
                    break;
                }
                v ^= pivotValue[b];
                block ^= pivotBlock[b];
            }
        }
    }

    CodeAgreement result;
    result.length = n;
    result.freeIndices = f;
    result.referenceRank = static_cast<int>(basisReference.size());
    result.testCosetDimension = classes.dimension;
    result.stackedRank = result.referenceRank + result.testCosetDimension;

    // Sums of syndrome pairs per reference report: at most 2^(r1 + r2) <= 2^48, so 64 bits hold
    // them before they are weighted by the blocks per pair.
    struct PairSums {
        std::uint64_t agree = 0, leftUncorrected = 0, wrongBitToggled = 0;
    };
    std::vector<PairSums> byReport(256);
    const std::uint64_t classSize = std::uint64_t{1} << classes.dimension;
    const std::uint32_t s1Base = reference.syndromeOf(range.base);
    const std::uint32_t s2Base = underTest.syndromeOf(range.base);
    const std::uint64_t reached = std::uint64_t{1} << result.referenceRank;
    // The walk's steps in chunks for the workers: step i is at the syndromes of the basis vectors
    // set in its Gray code i ^ (i >> 1), so a chunk starts anywhere. The sums are integers, the
    // same for any split.
    const std::uint64_t chunks = (reached + kStepsPerChunk - 1) / kStepsPerChunk;
    std::atomic<std::uint64_t> nextChunk{0};
    std::mutex mutex;
    const auto work = [&] {
        std::vector<PairSums> sumsOf(256);
        for (;;) {
            const std::uint64_t chunk = nextChunk.fetch_add(1);
            if (chunk >= chunks) break;
            const std::uint64_t first = chunk * kStepsPerChunk;
            const std::uint64_t end = std::min(reached, first + kStepsPerChunk);
            std::uint32_t s1 = s1Base, s2 = s2Base;
            for (std::uint64_t gray = first ^ (first >> 1); gray != 0; gray &= gray - 1) {
                const int b = std::countr_zero(gray);
                s1 ^= basisReference[b];
                s2 ^= basisTest[b];
            }
            for (std::uint64_t step = first;;) {
                const Word& toggle = reference.toggle(s1);
                const std::uint8_t report = reference.report(s1);
                const Matches matches = MatchesIn(histograms, classes.classOf[s2], toggle, report);
                PairSums& sums = sumsOf[report];
                sums.agree += matches.exact;
                sums.leftUncorrected += matches.within - matches.exact;
                sums.wrongBitToggled += classSize - matches.within;
                if (++step == end) break;
                const int b = std::countr_zero(step);
                s1 ^= basisReference[b];
                s2 ^= basisTest[b];
            }
        }
        const std::lock_guard lock(mutex);
        for (std::size_t report = 0; report < byReport.size(); ++report) {
            byReport[report].agree += sumsOf[report].agree;
            byReport[report].leftUncorrected += sumsOf[report].leftUncorrected;
            byReport[report].wrongBitToggled += sumsOf[report].wrongBitToggled;
        }
    };
    const auto workers =
        static_cast<unsigned>(std::min<std::uint64_t>(std::max(1u, threads), chunks));
    if (workers <= 1) {
        work();
    } else {
        RunWorkers(workers, work, {});
    }

    const int shift = f - result.stackedRank;
    const auto weighted = [shift](const PairSums& sums) {
        return AgreementCounts{Count(sums.agree) << shift, Count(sums.leftUncorrected) << shift,
                               Count(sums.wrongBitToggled) << shift};
    };
    int maxCount = 0;
    for (int report = 0; report < kFlagged; ++report) {
        const PairSums& sums = byReport[report];
        if (sums.agree + sums.leftUncorrected + sums.wrongBitToggled != 0) maxCount = report;
    }
    for (int report = 0; report <= maxCount; ++report)
        result.byCount.push_back(weighted(byReport[report]));
    result.flagged = weighted(byReport[kFlagged]);
    return result;
}

}  // namespace analysis
