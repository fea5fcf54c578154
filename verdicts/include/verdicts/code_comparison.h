// The comparison of any code's decoders (`compare --code`): the exact agreement of MATRIX's
// decoder under test with the code's reference by cosets (analysis/code_agreement.h), by the
// reference's report; the error patterns the code corrects, listed as the bench lists them; the
// disagreements the ROM's position field forces; and the report of it all as JSON.
//
//   const auto comparison = verdicts::CompareCode(judged);    // or CodeComparison(...)
//   print(verdicts::ToJson(*comparison, matrixFile));         // comparison->passes(strict)
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "analysis/code_agreement.h"
#include "analysis/pattern_judge.h"
#include "judged/code_option.h"
#include "linearcode/table_decoder.h"
#include "verdicts/survey.h"

namespace verdicts {

class CodeComparison {
public:
    // `underTest` against the reference of `code` (read), its table read through a position field
    // of `fieldBits` bits; the tables of the count take at most `memoryLimit` bytes (above it a
    // judged::UsageError), on `threads` threads.
    CodeComparison(const judged::CodeOption& code, linearcode::TableDecoder underTest,
                   int fieldBits, std::uint64_t memoryLimit, unsigned threads);
    // The judge reads the decoders held here.
    CodeComparison(const CodeComparison&) = delete;
    CodeComparison& operator=(const CodeComparison&) = delete;

    const judged::CodeOption& code() const { return code_; }
    const analysis::CodeAgreement& agreement() const { return agreement_; }
    const analysis::PatternJudge& judge() const { return judge_; }
    const analysis::ForcedCount& forced() const { return forced_; }
    int fieldBits() const { return fieldBits_; }
    // Whether the field reads every position: then no disagreement is forced.
    bool fieldReadsEveryPosition() const;
    // compare's verdict: every disagreement forced, or with `strict` no disagreement at all.
    bool passes(bool strict) const;

    // The rows of the table: the reference's reports 0..t ("0 no error", "1 one corrected", ...),
    // then the blocks it flags ("3 uncorrectable").
    std::vector<std::pair<std::string, analysis::AgreementCounts>> Rows() const;

    struct ListedLine {
        linearcode::Word pattern;
        analysis::PatternJudge::Verdict verdict;
        bool forced = false;
    };
    struct ListedWeight {
        int weight = 0;
        bool listed = false;  // a line per disagreeing pattern; else only their count
        std::uint64_t forced = 0;
        std::array<std::uint64_t, analysis::kAgreementCount> worst{};  // patterns by agreement
        std::vector<ListedLine> lines;

        std::uint64_t disagreeing() const { return worst[1] + worst[2]; }
    };
    // The single and double errors (those the code corrects) on which the decoders disagree,
    // then the count of the patterns of the next weight, as the bench lists them; none when the
    // code corrects nothing, or when the patterns and their classes of code blocks are too many
    // to visit (`work` tells how many).
    std::vector<ListedWeight> ListPatterns(analysis::Count& work) const;

    // The pattern's positions, highest first (position n at the left).
    std::vector<int> PositionsOf(const linearcode::Word& pattern) const;

private:
    const judged::CodeOption& code_;
    linearcode::TableDecoder reference_;
    linearcode::TableDecoder underTest_;
    int fieldBits_;
    analysis::CodeAgreement agreement_;
    analysis::PatternJudge judge_;
    analysis::ForcedCount forced_;
};

// The comparison of MATRIX's decoder under test (the ROM built from it or an image) in the code
// of judged.code. Throws files::IoError for a file, judged::UsageError above the memory limit.
std::unique_ptr<const CodeComparison> CompareCode(const Judged& judged);

// The comparison's report: the code, MATRIX, the table, the listed patterns and the verdict.
nlohmann::ordered_json ToJson(const CodeComparison& comparison, const std::string& matrixFile);

}  // namespace verdicts
