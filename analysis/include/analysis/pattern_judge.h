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
#pragma once

#include <array>
#include <cstdint>
#include <functional>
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
    const linearcode::TableDecoder& reference_;
    const linearcode::TableDecoder& underTest_;
    linearcode::Word unreadable_;
    std::vector<std::uint32_t> offsets_;
    Count blocksPerClass_;
};

// Calls visit(pattern) for every pattern of `weight` errors among n positions: position n first,
// then its pairs with n - 1, n - 2, ..., as the reports list them.
void ForEachPattern(int n, int weight, const std::function<void(const linearcode::Word&)>& visit);

// The forced patterns of weight 1 .. errors and their blocks (2^k each).
ForcedCount CountForced(const linearcode::LinearCode& code, const PatternJudge& judge, int errors);

}  // namespace analysis
