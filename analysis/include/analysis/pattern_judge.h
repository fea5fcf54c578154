// Every error pattern of any code judged on both decoders, and the forced account: the patterns on
// which no ROM read through its position field can agree with the reference.
//
// A received block with error pattern e is c ^ e for a code block c. The reference's matrix checks
// the code, so its entry is that of e on every code block; the decoder under test meets the
// syndromes H_test e ^ x for x in H_test ker H_code, one class of code blocks each, all classes of
// one size. A disagreement is judged against the pattern itself: a toggle outside the pattern is
// a wrong bit toggled, otherwise errors are left uncorrected.
//
// Forced: the reference corrects the pattern, which holds a position the field reads as 0, and
// the decoder under test corrects every other position of it, toggles nothing else and reports
// that count (flags it when nothing is left), alike on every code block. Such a pattern's blocks
// are distinct from every other corrected pattern's, the reference's patterns lying in disjoint
// spheres, so the forced blocks add up.
//
// A pattern's classes are the coset s ^ (H_test ker H_code) of its syndrome s under test, and many
// patterns share one (a matrix far from the code's puts every syndrome into a few). Beyond a few
// classes (on codes of up to 16 checks), the judge therefore sorts each coset's entries once and
// hashes them by toggle, and a pattern's verdict is a few look-ups in its coset's: the classes that
// agree are those of the reference's entry, and those that leave errors uncorrected those toggling
// a subset of the pattern, the agreeing ones aside.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "analysis/count.h"
#include "analysis/outcomes.h"
#include "linearcode/linear_code.h"
#include "linearcode/table_decoder.h"
#include "linearcode/word.h"

namespace analysis {

struct ForcedCount {
    Count blocks;
    std::uint64_t patterns = 0;

    bool operator==(const ForcedCount&) const = default;
};

class PatternJudge {
public:
    // The decoders are kept by reference: they outlive the judge.
    PatternJudge(const linearcode::LinearCode& code, const linearcode::TableDecoder& reference,
                 const linearcode::TableDecoder& underTest, int fieldBits);

    bool anyUnreadable() const { return unreadable_.any(); }
    std::size_t classes() const { return offsets_.size(); }
    const Count& blocksPerClass() const { return blocksPerClass_; }

    bool Forced(const linearcode::Word& pattern) const;

    struct Verdict {
        std::array<std::uint64_t, kAgreementCount> classes{};  // by agreement
        bool same = true;                  // one entry of the decoder under test on every class
        linearcode::TableEntry underTest;  // the first class's
        Agreement worst = Agreement::kAgree;
    };
    Verdict Judge(const linearcode::Word& pattern) const;

private:
    // The entries of a coset's classes, sorted by toggle and then report, each with how many of
    // the classes hold it.
    struct Run {
        linearcode::TableEntry entry;
        std::uint32_t classes = 0;
    };

    // The runs of one toggle in one coset, found by hashing the two.
    struct ToggleSlot {
        static constexpr std::uint32_t kEmpty = ~std::uint32_t{0};
        linearcode::Word toggle;
        std::uint32_t coset = kEmpty;
        std::uint32_t firstRun = 0;
        std::uint32_t runs = 0;
        std::uint32_t classes = 0;  // of all its runs
    };

    bool grouped() const { return !cosetOf_.empty(); }
    std::span<const Run> RunsOf(std::uint32_t syndrome) const;
    const ToggleSlot* FindToggle(std::uint32_t coset, const linearcode::Word& toggle) const;
    Verdict JudgeGrouped(const linearcode::Word& pattern, const linearcode::TableEntry& ref,
                         std::uint32_t s) const;
    void GroupCosets();

    const linearcode::TableDecoder& reference_;
    const linearcode::TableDecoder& underTest_;
    int length_ = 0;
    linearcode::Word unreadable_;
    std::vector<std::uint32_t> offsets_;
    Count blocksPerClass_;
    // With many classes: each syndrome's coset, and coset c's runs at
    // runs_[cosetBegin_[c] .. cosetBegin_[c + 1]).
    std::vector<std::uint32_t> cosetOf_;
    std::vector<std::uint32_t> cosetBegin_;
    std::vector<Run> runs_;
    std::vector<ToggleSlot> toggleSlots_;  // a power of two of them, at least half empty
    // By coset, the classes that toggle nothing, and (where they fit) those that toggle one
    // index, [coset * n + index].
    std::vector<std::uint32_t> togglingNone_;
    std::vector<std::uint32_t> togglingOne_;
};

// Calls visit(pattern) for every pattern of `weight` errors among n positions: position n first,
// then its pairs with n - 1, n - 2, ..., as the reports list them.
void ForEachPattern(int n, int weight, const std::function<void(const linearcode::Word&)>& visit);

// The forced patterns of weight 1 .. errors and their blocks (2^k each).
ForcedCount CountForced(const linearcode::LinearCode& code, const PatternJudge& judge, int errors);

}  // namespace analysis
