// The reports of `bchtool check` and `bchtool compare`: plain words for people, JSON for scripts;
// and the one JSON writer of every command.
//
// Each command's findings are first gathered into a report model (MakeCheckReport,
// MakeComparisonReport), a plain struct of the facts its sentences state, already in the report's
// terms: positions numbered as the window numbers them, 32 at the left, listed highest first. The
// model is then rendered either way: WriteText for people, ToJson (then WriteJson) for scripts,
// so the two forms cannot drift apart. The words for what a decoder did are those of
// analysis/outcomes.h.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/agreement.h"
#include "analysis/count.h"
#include "analysis/error_patterns.h"
#include "analysis/matrix_check.h"
#include "verdicts/json.h"

namespace bchtool {

// Positions in words: JoinPositions gives "5", "7 and 3", "9, 4 and 2"; PositionsText puts
// "position " or "positions " before them.
std::string JoinPositions(const std::vector<int>& positions);
std::string PositionsText(const std::vector<int>& positions);

// ---- check ----

struct CheckReport {
    struct RepeatedColumn {
        unsigned column = 0;
        std::vector<int> positions;  // highest first; the ROM stores the first
    };
    struct Clash {
        unsigned syndrome = 0;
        std::vector<std::vector<int>> patterns;  // each pattern's positions, highest first
        std::vector<int> romStores;              // the positions the ROM stores (0 to 2)
    };
    struct Position32Entry {
        unsigned syndrome = 0;
        int decRomA = 0;
        int decRomB = 0;
    };

    std::string matrixName;
    bool checksTheCode = false;
    int rank = 0;
    std::vector<int> dataBitsNotInKernel;
    std::vector<int> zeroColumns;
    std::vector<RepeatedColumn> repeatedColumns;
    std::vector<Clash> clashes;
    int pairsWithBadColumns = 0;
    int otherPairs = 0;  // the double errors not involving a zero or repeated column
    std::vector<Position32Entry> position32Entries;
    int position32InA = 0;      // entries of DecROM_A holding 32
    int position32InB = 0;      // entries of DecROM_B holding 32
    int position32Singles = 0;  // of those entries, the ones storing a single error
    int position32Doubles = 0;  // and the ones storing a double error
};

CheckReport MakeCheckReport(const std::string& matrixName, const analysis::MatrixCheck& check);
void WriteText(std::ostream& out, const CheckReport& report);

// The double-error lines of a check, for the bench's code and any other (a syndrome of `checks`
// bits in hexadecimal): the pairs that share syndromes through a zero or repeated column, the
// others when none clash, then each shared syndrome with its patterns and what the ROM stores.
void WriteDoubleErrorFindings(std::ostream& out, int pairsWithBadColumns, int otherPairs,
                              const std::vector<CheckReport::Clash>& clashes, int checks);
nlohmann::ordered_json ToJson(const CheckReport& report);

// ---- compare ----

// What `compare` found, before it is put into words.
struct Comparison {
    std::string matrixName;
    analysis::ExactAgreement exact;
    std::optional<analysis::AgreementTable> bruteForce;  // when every block was also decoded
    unsigned threads = 0;                                // of the brute force
    analysis::PatternSurvey survey;

    // The table shown: the brute force's when there is one.
    const analysis::AgreementTable& table() const { return bruteForce ? *bruteForce : exact.table; }
    bool bruteForceMatchesExact() const { return !bruteForce || *bruteForce == exact.table; }
};

struct ComparisonReport {
    struct ResultRow {
        int result = 0;    // the reference decoder's report, 0..3
        std::string name;  // "no error", ...
        analysis::Tally tally;
    };
    // An error pattern on which the decoders disagree.
    struct PatternLine {
        std::vector<int> positions;
        analysis::Agreement agreement = analysis::Agreement::kAgree;  // the worst over code blocks
        bool forced = false;  // by the ROM's position field (analysis/error_patterns.h)
        std::array<std::uint64_t, analysis::kAgreementCount> codeBlocks{};  // by agreement
        bool sameOnEveryCodeBlock = true;
        analysis::Report underTestReport = analysis::Report::kNoError;  // when the same everywhere
        std::vector<int> underTestToggles;  // the positions it toggles, likewise
    };
    struct ListedWeight {
        std::string_view name;  // "Single", "Double"
        std::size_t patterns = 0;
        std::size_t forced = 0;  // of the disagreeing
        std::vector<PatternLine> disagreeing;
    };
    struct TripleSummary {
        std::size_t patterns = 0;
        std::size_t disagreeing = 0;
        std::size_t wrongBitToggled = 0;
        std::size_t leftUncorrected = 0;
    };

    std::string matrixName;
    bool bruteForce = false;
    unsigned threads = 0;  // of the brute force
    bool bruteForceMatchesExact = true;
    int classDimension = 0;
    std::uint64_t blocksPerClass = 0;
    std::string_view agreementRule;
    std::array<ResultRow, analysis::kReportCount> byReferenceResult;
    analysis::Tally total;
    int codeSyndromeDimension = 0;
    std::uint64_t codeBlocks = 0;  // code blocks an error pattern can hit
    std::array<ListedWeight, 2> singleAndDouble;
    TripleSummary triple;
    // The verdict: the blocks on which the decoders disagree, and of them those of the forced
    // patterns (each code block hit by a forced pattern once: patterns of weight 1 or 2 on
    // different code blocks never give the same block, the code's distance being 6).
    std::uint64_t disagreeingBlocks = 0;
    std::uint64_t forcedBlocks = 0;
    std::size_t forcedPatterns = 0;

    // compare's verdict: every disagreement forced, or with `strict` no disagreement at all.
    bool passes(bool strict) const { return disagreeingBlocks == (strict ? 0 : forcedBlocks); }
};

ComparisonReport MakeComparisonReport(const Comparison& comparison);
void WriteText(std::ostream& out, const ComparisonReport& report);
nlohmann::ordered_json ToJson(const ComparisonReport& report);

using verdicts::ExactNumber;
using verdicts::kJsonSchema;

// A command's JSON output: the object `json` after the keys every output starts with, "tool"
// ("bchtool"), "version" (bchtool's) and "schema" (kJsonSchema) (verdicts::Document), indented by
// two, and a line end; an ExactNumber written as all of its decimal digits (verdicts/json.h).
// Bytes that are not UTF-8 (a file name is any bytes) become U+FFFD, so the output is always
// valid JSON.
void WriteJson(std::ostream& out, const nlohmann::ordered_json& json);

}  // namespace bchtool
