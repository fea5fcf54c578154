// TableDecoder: a syndrome decoder as a table, syndrome -> (toggle mask, report), the one form of
// every syndrome decoder: the reference decoders (bounded-distance, algebraic BCH, the bench's),
// the decoder under test read from its ROM, and what is compiled from them (batch decoders, the
// analysis's per-syndrome view).
//
//   const TableDecoder decoder = BuildBoundedDistanceDecoder(code);
//   const Decoded out = decoder.Decode(received);   // out.word = received ^ toggle(s)
//
// A report is the number of positions the decoder toggled (0 for a zero syndrome), or kFlagged
// for a syndrome it sees and does not correct. The table has 2^r entries of 4 bytes each: a
// report and the index of the entry's toggle mask in a list of the distinct masks, which a
// decoder of few error patterns keeps short (a mask is 16 bytes).
//
// The bounded-distance decoder of a code: for every syndrome the unique pattern of least weight
// w <= t with that syndrome (its coset leader), reported as w; a syndrome with no such pattern,
// or with two of the same least weight, is flagged. The patterns are enumerated by weight, each
// syndrome keeping the first weight that reaches it; t defaults to floor((d - 1) / 2), where
// every pattern of weight <= t is alone in its coset.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "linearcode/linear_code.h"
#include "linearcode/parity_check_matrix.h"
#include "linearcode/word.h"

namespace linearcode {

inline constexpr std::uint8_t kFlagged = 0xFF;

struct Decoded {
    Word word;
    std::uint8_t report = 0;  // positions toggled, or kFlagged

    bool flagged() const { return report == kFlagged; }
    bool operator==(const Decoded&) const = default;
};

struct TableEntry {
    Word toggle;
    std::uint8_t report = 0;

    bool operator==(const TableEntry&) const = default;
};

// The decoding of a block of a code of n <= 128 held in the 16 bytes of a Word128.
struct NarrowDecoded {
    Word128 word;
    std::uint8_t report = 0;  // positions toggled, or kFlagged

    bool flagged() const { return report == kFlagged; }
};

// An entry of a code of n <= 128, its mask in the 16 bytes of a Word128.
struct NarrowTableEntry {
    Word128 toggle;
    std::uint8_t report = 0;
};

class TableDecoder {
public:
    // The decoder whose entry for syndrome s is entryOf(s), for s = 0..2^r-1.
    static TableDecoder FromFunction(const ParityCheckMatrix& matrix,
                                     const std::function<TableEntry(std::uint32_t)>& entryOf);
    // The same for a matrix of n <= 128, whose 2^r entries then pass as 16-byte masks.
    static TableDecoder FromNarrowFunction(
        const ParityCheckMatrix& matrix,
        const std::function<NarrowTableEntry(std::uint32_t)>& entryOf);

    const ParityCheckMatrix& matrix() const { return matrix_; }
    int length() const { return matrix_.length(); }
    int checkCount() const { return matrix_.checks(); }
    std::uint32_t syndromeCount() const { return matrix_.syndromeCount(); }

    std::uint32_t syndromeOf(const Word& word) const { return syndromes_.Of(word); }
    const Word& toggle(std::uint32_t s) const { return toggles_[entries_[s] & kToggleIndex]; }
    std::uint8_t report(std::uint32_t s) const {
        return static_cast<std::uint8_t>(entries_[s] >> kReportShift);
    }
    TableEntry entry(std::uint32_t s) const { return {toggle(s), report(s)}; }

    Decoded Decode(const Word& received) const {
        const std::uint32_t entry = entries_[syndromes_.Of(received)];
        return {received ^ toggles_[entry & kToggleIndex],
                static_cast<std::uint8_t>(entry >> kReportShift)};
    }
    // The same for a code of n <= 128 on 16-byte blocks, its masks read as 16 bytes: the path of
    // a caller that decodes one block at a time.
    NarrowDecoded Decode(const Word128& received) const {
        // At most the 16 bytes of the block: a bound the compiler can unroll to.
        const auto* bytes = reinterpret_cast<const unsigned char*>(&received);
        const std::size_t count = std::min<std::size_t>(syndromes_.bytes(), sizeof received);
        std::uint32_t syndrome = 0;
        for (std::size_t b = 0; b < count; ++b) syndrome ^= syndromes_.ofByte(b)[bytes[b]];
        const std::uint32_t entry = entries_[syndrome];
        return {received ^ narrowToggles_[entry & kToggleIndex],
                static_cast<std::uint8_t>(entry >> kReportShift)};
    }

    // The distinct toggle masks and each syndrome's index among them, for a caller that compiles
    // the table into another form.
    std::size_t distinctToggles() const { return toggles_.size(); }
    const std::vector<Word>& distinctToggleMasks() const { return toggles_; }
    std::uint32_t toggleIndex(std::uint32_t s) const { return entries_[s] & kToggleIndex; }

    // Same matrix and the same entry for every syndrome, however the masks are stored.
    friend bool operator==(const TableDecoder& a, const TableDecoder& b);

private:
    static constexpr int kReportShift = 24;
    static constexpr std::uint32_t kToggleIndex = (std::uint32_t{1} << kReportShift) - 1;

    // entries[s] = report << 24 | index into toggles; at most 2^24 masks, one per syndrome.
    TableDecoder(const ParityCheckMatrix& matrix, std::vector<Word> toggles,
                 std::vector<std::uint32_t> entries);

    static std::uint32_t Pack(std::uint32_t toggleIndex, std::uint8_t report) {
        return std::uint32_t{report} << kReportShift | toggleIndex;
    }

    friend TableDecoder BuildBoundedDistanceDecoder(const ParityCheckMatrix& matrix, int errors);

    ParityCheckMatrix matrix_;
    SyndromeTables syndromes_;
    std::vector<Word> toggles_;
    std::vector<Word128> narrowToggles_;  // n <= 128: toggles_ in 16 bytes each
    std::vector<std::uint32_t> entries_;
};

// The first syndrome whose entries differ, if any; for tests that name the case that fails.
std::optional<std::uint32_t> FirstDifference(const TableDecoder& a, const TableDecoder& b);

// The bounded-distance decoder of the matrix for patterns of weight <= errors (0..n).
TableDecoder BuildBoundedDistanceDecoder(const ParityCheckMatrix& matrix, int errors);

// The same for the code with t = CorrectableErrors(code), or the t given.
TableDecoder BuildBoundedDistanceDecoder(const LinearCode& code,
                                         std::optional<int> errors = std::nullopt);

}  // namespace linearcode
