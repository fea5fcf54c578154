// The words every report uses for what a decoder did with a block, defined once: the survey's
// tables, the channel rates, compare's report, the agreement map's legend and every JSON key and
// CSV column take their names and meanings from here.
//
// The outcome of a decoded block, sent as code block c and received as c ^ e:
//   corrected    = delivered as sent (as c);
//   flagged      = reported uncorrectable, the block left as received (the reference's result 3,
//                  the decoder under test's count 0 on a nonzero syndrome);
//   miscorrected = a wrong block delivered without a flag.
// A frame error is a block not corrected (flagged or miscorrected).
//
// How the decoder under test differs from the reference decoder on a block (compare and its
// map), in words of their own, so that none reads as an outcome:
//   agree             = the same corrected block and a matching report;
//   left uncorrected  = it leaves errors in the block and toggles no correct bit;
//   wrong bit toggled = it toggles a bit that was correct.
// A left-uncorrected error pattern is forced when no ROM of the decoder's layout could do better
// (see ForcedByPositionField in error_patterns.h).
//
// Each word has a name for sentences and tables, a key for JSON (camelCase) and a meaning.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace analysis {

struct Term {
    std::string_view name;     // "left uncorrected"
    std::string_view key;      // "leftUncorrected"
    std::string_view meaning;  // "errors left, no correct bit toggled"
};

enum class BlockOutcome : std::uint8_t { kCorrected = 0, kFlagged = 1, kMiscorrected = 2 };
inline constexpr int kBlockOutcomeCount = 3;
inline constexpr std::array<BlockOutcome, kBlockOutcomeCount> kBlockOutcomes = {
    BlockOutcome::kCorrected, BlockOutcome::kFlagged, BlockOutcome::kMiscorrected};

inline constexpr std::array<Term, kBlockOutcomeCount> kBlockOutcomeTerms = {{
    {"corrected", "corrected", "delivered as sent"},
    {"flagged", "flagged",
     "reported uncorrectable (the reference's result 3, the decoder under test's count 0 on a "
     "nonzero syndrome), the block left as received"},
    {"miscorrected", "miscorrected", "a wrong block delivered without a flag"},
}};

constexpr const Term& TermOf(BlockOutcome outcome) {
    return kBlockOutcomeTerms[static_cast<int>(outcome)];
}

// Ordered by how far the decoder under test is from the reference: a pattern's worst agreement
// over the code blocks is the greatest.
enum class Agreement : std::uint8_t { kAgree = 0, kLeftUncorrected = 1, kWrongBitToggled = 2 };
inline constexpr int kAgreementCount = 3;

inline constexpr std::array<Term, kAgreementCount> kAgreementTerms = {{
    {"agree", "agree", "the same corrected block and a matching report"},
    {"left uncorrected", "leftUncorrected", "errors left, no correct bit toggled"},
    {"wrong bit toggled", "wrongBitToggled", "a correct bit toggled"},
}};

constexpr const Term& TermOf(Agreement agreement) {
    return kAgreementTerms[static_cast<int>(agreement)];
}

// What "forced" means, for reports to print beside the words above.
inline constexpr std::string_view kForcedMeaning =
    "the pattern holds position 32, the reference corrects it, and the decoder under test "
    "corrects every other position of it, toggles nothing else and reports that count, alike on "
    "every code block: only position 32 is left, which the ROM's 5-bit position field reads as 0 "
    "(0x20), so no ROM of this layout can do better";

// "corrected = delivered as sent; flagged = ...; miscorrected = ...".
std::string BlockOutcomesDefinition();

// "left uncorrected = errors left, no correct bit toggled; wrong bit toggled = ...".
std::string DisagreementsDefinition();

}  // namespace analysis
