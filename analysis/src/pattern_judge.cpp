// Error patterns judged on both decoders of any code, and the forced account; the reasoning is in
// pattern_judge.h.
#include "analysis/pattern_judge.h"

#include <algorithm>
#include <bit>
#include <tuple>

#include "linearcode/gf2.h"

namespace analysis {
namespace {

// Up to this many classes a pattern's are read one by one; beyond, from its coset's runs, built
// for codes of up to kGroupedSyndromes syndromes (some 100 bytes each at most: 6.5 MB). A wider
// code's patterns are read one by one, as grouping would take memory in proportion to 2^r.
constexpr std::size_t kClassesReadOneByOne = 16;
constexpr std::uint32_t kGroupedSyndromes = std::uint32_t{1} << 16;
// A pattern of up to this many errors counts the classes toggling within it by searching each of
// its subsets; a wider one by reading its coset's runs.
constexpr std::size_t kSubsetsSearchedUpTo = 4;

// Word's == compares through memcmp; on the judge's hot paths its two lanes are compared inline.
bool SameWord(const linearcode::Word& a, const linearcode::Word& b) {
    return ((a.lane(0) ^ b.lane(0)) | (a.lane(1) ^ b.lane(1))) == 0;
}

bool SameEntry(const linearcode::TableEntry& a, const linearcode::TableEntry& b) {
    return a.report == b.report && SameWord(a.toggle, b.toggle);
}

std::size_t SlotOf(std::uint32_t coset, const linearcode::Word& toggle, std::size_t mask) {
    std::uint64_t h = toggle.lane(0) * 0x9E3779B97F4A7C15u ^ toggle.lane(1) * 0xC2B2AE3D27D4EB4Fu ^
                      coset * 0x165667B19E3779F9u;
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93u;
    h ^= h >> 29;
    return static_cast<std::size_t>(h) & mask;
}

auto EntryKey(const linearcode::TableEntry& entry) {
    return std::tuple(entry.toggle.lane(1), entry.toggle.lane(0), entry.report);
}

}  // namespace

PatternJudge::PatternJudge(const linearcode::LinearCode& code,
                           const linearcode::TableDecoder& reference,
                           const linearcode::TableDecoder& underTest, int fieldBits)
    : reference_(reference), underTest_(underTest), length_(code.length()) {
    const int n = code.length();
    for (int position = 1; position <= n; ++position) {
        if ((position & ((1 << fieldBits) - 1)) == 0)
            unreadable_.set(linearcode::IndexOfPosition(n, position));
    }
    linearcode::NarrowSpan span;
    for (const linearcode::Word& block : code.generator()) span.Add(underTest.syndromeOf(block));
    offsets_ = span.Elements();
    blocksPerClass_ = Count(1) << (code.dimension() - span.dimension());
    if (offsets_.size() > kClassesReadOneByOne && underTest.syndromeCount() <= kGroupedSyndromes)
        GroupCosets();
}

void PatternJudge::GroupCosets() {
    const std::uint32_t syndromes = underTest_.syndromeCount();
    constexpr std::uint32_t kNoCoset = ~std::uint32_t{0};
    cosetOf_.assign(syndromes, kNoCoset);
    std::vector<linearcode::TableEntry> entries(offsets_.size());
    for (std::uint32_t s = 0; s < syndromes; ++s) {
        // Each coset once, from its lowest syndrome.
        if (cosetOf_[s] != kNoCoset) continue;
        const auto coset = static_cast<std::uint32_t>(cosetBegin_.size());
        cosetBegin_.push_back(static_cast<std::uint32_t>(runs_.size()));
        for (std::size_t i = 0; i < offsets_.size(); ++i) {
            cosetOf_[s ^ offsets_[i]] = coset;
            entries[i] = underTest_.entry(s ^ offsets_[i]);
        }
        std::ranges::sort(entries, {}, [](const linearcode::TableEntry& e) { return EntryKey(e); });
        for (const linearcode::TableEntry& entry : entries) {
            if (runs_.size() > cosetBegin_.back() && runs_.back().entry == entry) {
                ++runs_.back().classes;
            } else {
                runs_.push_back({entry, 1});
            }
        }
    }
    cosetBegin_.push_back(static_cast<std::uint32_t>(runs_.size()));

    const std::size_t cosets = cosetBegin_.size() - 1;
    togglingNone_.assign(cosets, 0);
    // A count per coset and position where it takes no more room than the cosets' index does.
    if (cosets * static_cast<std::size_t>(length_) <= syndromes)
        togglingOne_.assign(cosets * static_cast<std::size_t>(length_), 0);
    toggleSlots_.assign(std::bit_ceil(2 * runs_.size() + 1), ToggleSlot{});
    const std::size_t mask = toggleSlots_.size() - 1;
    for (std::uint32_t coset = 0; coset + 1 < cosetBegin_.size(); ++coset) {
        for (std::uint32_t run = cosetBegin_[coset]; run < cosetBegin_[coset + 1];) {
            ToggleSlot added{runs_[run].entry.toggle, coset, run};
            for (; run < cosetBegin_[coset + 1] && runs_[run].entry.toggle == added.toggle; ++run) {
                ++added.runs;
                added.classes += runs_[run].classes;
            }
            if (added.toggle.none()) togglingNone_[coset] = added.classes;
            if (!togglingOne_.empty() && added.toggle.popcount() == 1) {
                togglingOne_[coset * static_cast<std::size_t>(length_) +
                             static_cast<std::size_t>(added.toggle.lowestBit())] = added.classes;
            }
            std::size_t at = SlotOf(coset, added.toggle, mask);
            while (toggleSlots_[at].coset != ToggleSlot::kEmpty) at = (at + 1) & mask;
            toggleSlots_[at] = added;
        }
    }
}

const PatternJudge::ToggleSlot* PatternJudge::FindToggle(std::uint32_t coset,
                                                         const linearcode::Word& toggle) const {
    const std::size_t mask = toggleSlots_.size() - 1;
    for (std::size_t at = SlotOf(coset, toggle, mask);; at = (at + 1) & mask) {
        const ToggleSlot& slot = toggleSlots_[at];
        if (slot.coset == ToggleSlot::kEmpty) return nullptr;
        if (slot.coset == coset && SameWord(slot.toggle, toggle)) return &slot;
    }
}

std::span<const PatternJudge::Run> PatternJudge::RunsOf(std::uint32_t syndrome) const {
    const std::uint32_t coset = cosetOf_[syndrome];
    return std::span(runs_).subspan(cosetBegin_[coset],
                                    cosetBegin_[coset + 1] - cosetBegin_[coset]);
}

bool PatternJudge::Forced(const linearcode::Word& pattern) const {
    if ((pattern & unreadable_).none()) return false;
    const linearcode::TableEntry corrected{pattern, static_cast<std::uint8_t>(pattern.popcount())};
    if (!SameEntry(reference_.entry(reference_.syndromeOf(pattern)), corrected)) return false;
    const linearcode::Word left = pattern & ~unreadable_;
    const linearcode::TableEntry expected{
        left, left.none() ? linearcode::kFlagged : static_cast<std::uint8_t>(left.popcount())};
    const std::uint32_t s = underTest_.syndromeOf(pattern);
    if (grouped()) {
        const std::span<const Run> runs = RunsOf(s);
        return runs.size() == 1 && SameEntry(runs.front().entry, expected);
    }
    return std::ranges::all_of(
        offsets_, [&](std::uint32_t x) { return SameEntry(underTest_.entry(s ^ x), expected); });
}

PatternJudge::Verdict PatternJudge::JudgeGrouped(const linearcode::Word& pattern,
                                                 const linearcode::TableEntry& ref,
                                                 std::uint32_t s) const {
    const std::uint32_t coset = cosetOf_[s];
    Verdict verdict;
    verdict.underTest = underTest_.entry(s);
    verdict.same = cosetBegin_[coset + 1] - cosetBegin_[coset] == 1;
    // The classes of the reference's entry, from the slot of its toggle.
    std::uint64_t agree = 0;
    const auto agreeing = [&](const ToggleSlot& slot) {
        for (std::uint32_t run = slot.firstRun; run < slot.firstRun + slot.runs; ++run) {
            if (runs_[run].entry.report == ref.report) agree = runs_[run].classes;
        }
    };
    const bool refWithin = (ref.toggle & ~pattern).none();
    bool agreeFound = false;
    // The classes whose toggle lies within the pattern, the agreeing ones among them: those
    // toggling nothing or one position counted per coset, the wider subsets looked up.
    std::uint64_t within = 0;
    const auto errors = static_cast<std::size_t>(pattern.popcount());
    if (errors <= kSubsetsSearchedUpTo) {
        within += togglingNone_[coset];
        std::array<linearcode::Word, std::size_t{1} << kSubsetsSearchedUpTo> subsets;
        std::size_t count = 1;
        for (linearcode::Word left = pattern; left.any();) {
            const int index = left.lowestBit();
            const linearcode::Word bit = linearcode::Word::Bit(index);
            left ^= bit;
            if (!togglingOne_.empty()) {
                within += togglingOne_[coset * static_cast<std::size_t>(length_) +
                                       static_cast<std::size_t>(index)];
            }
            for (std::size_t j = 0; j < count; ++j) subsets[count + j] = subsets[j] | bit;
            count *= 2;
        }
        for (std::size_t j = 1; j < count; ++j) {
            // j is a power of two for the single positions.
            if (!togglingOne_.empty() && (j & (j - 1)) == 0) continue;
            const ToggleSlot* slot = FindToggle(coset, subsets[j]);
            if (slot == nullptr) continue;
            within += slot->classes;
            if (refWithin && SameWord(subsets[j], ref.toggle)) {
                agreeing(*slot);
                agreeFound = true;
            }
        }
    } else {
        for (const Run& run : RunsOf(s)) {
            if ((run.entry.toggle & ~pattern).none()) within += run.classes;
        }
    }
    if (!agreeFound) {
        if (const ToggleSlot* slot = FindToggle(coset, ref.toggle)) agreeing(*slot);
    }
    const std::uint64_t left = within - (refWithin ? agree : 0);
    const std::uint64_t all = offsets_.size();
    verdict.classes = {agree, left, all - agree - left};
    verdict.worst = verdict.classes[2] != 0   ? Agreement::kWrongBitToggled
                    : verdict.classes[1] != 0 ? Agreement::kLeftUncorrected
                                              : Agreement::kAgree;
    return verdict;
}

PatternJudge::Verdict PatternJudge::Judge(const linearcode::Word& pattern) const {
    const linearcode::TableEntry ref = reference_.entry(reference_.syndromeOf(pattern));
    const std::uint32_t s = underTest_.syndromeOf(pattern);
    if (grouped()) return JudgeGrouped(pattern, ref, s);
    Verdict verdict;
    verdict.underTest = underTest_.entry(s);
    for (const std::uint32_t x : offsets_) {
        const linearcode::TableEntry test = underTest_.entry(s ^ x);
        verdict.same &= SameEntry(test, verdict.underTest);
        const Agreement agreement = SameEntry(test, ref)             ? Agreement::kAgree
                                    : (test.toggle & ~pattern).any() ? Agreement::kWrongBitToggled
                                                                     : Agreement::kLeftUncorrected;
        ++verdict.classes[static_cast<std::size_t>(agreement)];
        verdict.worst = std::max(verdict.worst, agreement);
    }
    return verdict;
}

void ForEachPattern(int n, int weight, const std::function<void(const linearcode::Word&)>& visit) {
    if (weight < 0 || weight > n) return;
    // The indices of the errors, increasing, stepped in lexicographic order: position n (index 0)
    // first, then its pairs with n - 1, n - 2, ...
    std::vector<int> at(static_cast<std::size_t>(weight));
    for (int i = 0; i < weight; ++i) at[static_cast<std::size_t>(i)] = i;
    for (;;) {
        linearcode::Word pattern;
        for (const int index : at) pattern.set(index);
        visit(pattern);
        int i = weight - 1;
        while (i >= 0 && at[static_cast<std::size_t>(i)] == n - weight + i) --i;
        if (i < 0) return;
        ++at[static_cast<std::size_t>(i)];
        for (int j = i + 1; j < weight; ++j)
            at[static_cast<std::size_t>(j)] = at[static_cast<std::size_t>(j - 1)] + 1;
    }
}

ForcedCount CountForced(const linearcode::LinearCode& code, const PatternJudge& judge, int errors) {
    ForcedCount forced;
    if (!judge.anyUnreadable()) return forced;
    const Count blocksPerPattern = Count(1) << code.dimension();
    for (int weight = 1; weight <= errors; ++weight) {
        ForEachPattern(code.length(), weight, [&](const linearcode::Word& pattern) {
            if (judge.Forced(pattern)) {
                ++forced.patterns;
                forced.blocks += blocksPerPattern;
            }
        });
    }
    return forced;
}

}  // namespace analysis
