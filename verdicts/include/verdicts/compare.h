// The comparison of the bench's two decoders (`compare` without --code): what it found, the
// report's model of it in the report's terms (positions numbered as the window numbers them, 32
// at the left, listed highest first), and the model as JSON. bchtool puts the same model into
// words; both forms state the same facts.
//
//   const verdicts::Comparison comparison = verdicts::CompareBench(judged);
//   const verdicts::ComparisonReport report = verdicts::MakeComparisonReport(comparison);
//   print(verdicts::ToJson(report));   // report.passes(strict): the verdict
//
// With --code the comparison is a CodeComparison (verdicts/code_comparison.h).
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/agreement.h"
#include "analysis/error_patterns.h"
#include "verdicts/survey.h"

namespace verdicts {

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
nlohmann::ordered_json ToJson(const ComparisonReport& report);

// The exact comparison of the bench's decoders `pair` (no brute force), on `threads` threads.
Comparison CompareBench(const analysis::DecoderPair& pair, const std::string& matrixName,
                        unsigned threads);
// That of MATRIX's: the reference against MATRIX's syndrome over the origin's tables. Throws
// files::IoError for a file.
Comparison CompareBench(const Judged& judged);

}  // namespace verdicts
