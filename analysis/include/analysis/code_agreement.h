// How the decoder under test and the reference decoder of any code agree on all 2^n received
// blocks, exactly, by the reference's report, without visiting the blocks.
//
//   const TableDecoder reference = linearcode::BuildBoundedDistanceDecoder(code);
//   const TableDecoder underTest = linearcode::DecoderOfRom(matrix, rom);
//   const CodeAgreement agreement = CountCodeAgreement(reference, underTest);
//   agreement.byCount[1].agree, agreement.flagged.wrongBitToggled, agreement.total() ...
//
// Both decoders decide from their syndrome alone: s1 = H_ref y (r1 bits), s2 = H_test y (r2 bits).
// A block agrees when both deliver the same block with the same report (outcomes.h), that is when
// the two table entries are equal. A disagreement is told apart by the reference's result taken
// as the block sent: "wrong bit toggled" when the decoder under test toggles a position the
// reference leaves, "left uncorrected" otherwise (it toggles only positions the reference toggles,
// or reports differently). Where the reference flags a block it toggles nothing, so any toggle of
// the decoder under test there is a wrong bit toggled.
//
// Coset argument. The map y -> (s1, s2) is linear; its image has dimension d, the rank of the two
// matrices stacked, and each pair in the image is reached by exactly 2^(n - d) blocks. The blocks
// of one reference syndrome s1 are y0 + ker H_ref, whose test syndromes are the coset
// s2(s1) + V, V = H_test ker H_ref; so d = rank H_ref + dim V. The count walks the 2^rank(H_ref)
// reachable s1 in Gray-code order, carrying a block y0 of each and its s2, and looks the
// reference's entry at s1 up in the histogram of the test entries over the class of s2 modulo V:
// the matching entry's count agrees; the entries whose toggle lies within the reference's are
// left uncorrected (found by running over the class's distinct entries, or over the subsets of
// the reference's toggle when fewer); the rest of the class's |V| syndromes toggled a wrong bit.
// Time O(2^r1 + 2^r2 log) and memory of a few words per test syndrome, at most 2^24 of them.
//
// The same argument holds on a range of the blocks, base ^ span(unit blocks at indices 0..f-1):
// ker H_ref and the unit blocks are taken within the free indices, and the walk starts at the
// base's syndromes. A brute force over a range of a long code is then compared number for number.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/code_range.h"
#include "analysis/count.h"
#include "analysis/memory_budget.h"
#include "linearcode/table_decoder.h"

namespace analysis {

struct AgreementCounts {
    Count agree;
    Count leftUncorrected;
    Count wrongBitToggled;

    Count disagree() const { return leftUncorrected + wrongBitToggled; }
    Count blocks() const { return agree + disagree(); }
    AgreementCounts& operator+=(const AgreementCounts& other);
    bool operator==(const AgreementCounts&) const = default;
};

struct CodeAgreement {
    int length = 0;                        // n
    int freeIndices = 0;                   // f: the range's 2^f blocks, f = n for all of them
    int referenceRank = 0;                 // rank H_ref: 2^rank reference syndromes are reached
    int testCosetDimension = 0;            // dim V: each meets 2^dim V test syndromes
    int stackedRank = 0;                   // d = referenceRank + testCosetDimension, in the range
    std::vector<AgreementCounts> byCount;  // [the reference's report 0..max, the errors it fixed]
    AgreementCounts flagged;               // the blocks the reference flags

    Count blocksPerPair() const { return Count(1) << (freeIndices - stackedRank); }  // 2^(f - d)
    AgreementCounts total() const;
    bool operator==(const CodeAgreement&) const = default;
};

// Bytes the count's tables take for a decoder under test of r2 checks.
std::uint64_t CodeAgreementBytes(int testChecks);

// The walk over the reference syndromes runs on `threads` workers (workers.h), the same counts for
// any number. Throws std::invalid_argument when the decoders' lengths differ, MemoryLimitError
// when the tables exceed memoryLimit bytes.
CodeAgreement CountCodeAgreement(const linearcode::TableDecoder& reference,
                                 const linearcode::TableDecoder& underTest,
                                 std::uint64_t memoryLimit = kDefaultMemoryLimit,
                                 unsigned threads = 1);

// The same over a range of the blocks; also throws std::invalid_argument when the base is not 0
// on the free indices or reaches beyond index n - 1.
CodeAgreement CountCodeAgreement(const linearcode::TableDecoder& reference,
                                 const linearcode::TableDecoder& underTest,
                                 const CodeBlockRange& range,
                                 std::uint64_t memoryLimit = kDefaultMemoryLimit,
                                 unsigned threads = 1);

}  // namespace analysis
