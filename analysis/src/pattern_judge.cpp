// Error patterns judged on both decoders of any code, and the forced account; the reasoning is in
// pattern_judge.h.
#include "analysis/pattern_judge.h"

#include <algorithm>

#include "linearcode/gf2.h"

namespace analysis {

// A decoder under test may give the code's own blocks nonzero syndromes, so one error pattern can
// meet different table entries depending on the block sent. The constructor reduces all blocks to
// the distinct syndrome offsets they cause; Forced and Judge then try a pattern against each
// offset instead of each block. CountForced runs Forced over the patterns ForEachPattern
// enumerates and scales the hits back to blocks.
PatternJudge::PatternJudge(const linearcode::LinearCode& code,
                           const linearcode::TableDecoder& reference,
                           const linearcode::TableDecoder& underTest, int fieldBits)
    : reference_(reference), underTest_(underTest) {
    const int n = code.length();
    for (int position = 1; position <= n; ++position) {
        // Multiples of 2^fieldBits have all low fieldBits bits zero: with fieldBits = 4 and n =
        // 31, position 16 alone is marked.
        if ((position & ((1 << fieldBits) - 1)) == 0)
            unreadable_.set(linearcode::IndexOfPosition(n, position));
    }
    linearcode::NarrowSpan span;
    for (const linearcode::Word& block : code.generator()) span.Add(underTest.syndromeOf(block));
    offsets_ = span.Elements();
    // Each offset is shared by equally many blocks, 2^(k - d) for a span of dimension d: k = 21
    // and d = 2 give 4 offsets of 2^19 blocks each.
    blocksPerClass_ = Count(1) << (code.dimension() - span.dimension());
}

bool PatternJudge::Forced(const linearcode::Word& pattern) const {
    if ((pattern & unreadable_).none()) return false;
    const linearcode::TableEntry corrected{pattern, static_cast<std::uint8_t>(pattern.popcount())};
    if (reference_.entry(reference_.syndromeOf(pattern)) != corrected) return false;
    const linearcode::Word left = pattern & ~unreadable_;
    // With no readable error left, the entry must be the flagged one, not a correction of weight
    // 0.
    const linearcode::TableEntry expected{
        left, left.none() ? linearcode::kFlagged : static_cast<std::uint8_t>(left.popcount())};
    const std::uint32_t s = underTest_.syndromeOf(pattern);
    return std::ranges::all_of(
        offsets_, [&](std::uint32_t x) { return underTest_.entry(s ^ x) == expected; });
}

PatternJudge::Verdict PatternJudge::Judge(const linearcode::Word& pattern) const {
    const linearcode::TableEntry ref = reference_.entry(reference_.syndromeOf(pattern));
    const std::uint32_t s = underTest_.syndromeOf(pattern);
    Verdict verdict;
    verdict.underTest = underTest_.entry(s);
    for (const std::uint32_t x : offsets_) {
        const linearcode::TableEntry test = underTest_.entry(s ^ x);
        verdict.same &= test == verdict.underTest;
        // Agreement is tested first, so two identical wrong corrections still agree. For errors at
        // 3 and 7, toggling 3 alone leaves an error uncorrected, while toggling 3 and 9 is a wrong
        // bit.
        const Agreement agreement = test == ref                      ? Agreement::kAgree
                                    : (test.toggle & ~pattern).any() ? Agreement::kWrongBitToggled
                                                                     : Agreement::kLeftUncorrected;
        ++verdict.classes[static_cast<std::size_t>(agreement)];
        // Relies on Agreement's enumerators being declared from best to worst.
        verdict.worst = std::max(verdict.worst, agreement);
    }
    return verdict;
}

void ForEachPattern(int n, int weight, const std::function<void(const linearcode::Word&)>& visit) {
    // Indices in increasing order: position n first, then its pairs with n - 1, n - 2, ...
    const std::function<void(linearcode::Word, int, int)> ordered = [&](linearcode::Word pattern,
                                                                        int left, int from) {
        if (left == 0) {
            visit(pattern);
            return;
        }
        // The bound leaves room for the left - 1 indices still to come. Weight 0 visits the empty
        // pattern once; a weight above n visits nothing.
        for (int i = from; i <= n - left; ++i) {
            linearcode::Word wider = pattern;
            wider.set(i);
            ordered(wider, left - 1, i + 1);
        }
    };
    ordered(linearcode::Word(), weight, 0);
}

ForcedCount CountForced(const linearcode::LinearCode& code, const PatternJudge& judge, int errors) {
    ForcedCount forced;
    if (!judge.anyUnreadable()) return forced;
    const Count blocksPerPattern = Count(1) << code.dimension();
    for (int weight = 1; weight <= errors; ++weight) {
        ForEachPattern(code.length(), weight, [&](const linearcode::Word& pattern) {
            if (judge.Forced(pattern)) {
                ++forced.patterns;
                // Forced has held for every offset, so all 2^k blocks count.
                forced.blocks += blocksPerPattern;
            }
        });
    }
    return forced;
}

}  // namespace analysis
