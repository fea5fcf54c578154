// The texts of `bchtool check` and `bchtool compare`: plain words for people, JSON for scripts.
// Positions are numbered as the window numbers them, 32 at the left, and listed highest first.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "analysis/agreement.h"
#include "analysis/error_patterns.h"
#include "analysis/matrix_check.h"

namespace bchtool {

using namespace analysis;  // TEMP

struct Comparison {
    std::string matrixName;
    ExactAgreement exact;
    std::optional<AgreementTable> bruteForce;  // when every block was also decoded
    unsigned threads = 0;                      // of the brute force
    PatternSurvey survey;

    // The table shown: the brute force's when there is one.
    const AgreementTable& table() const { return bruteForce ? *bruteForce : exact.table; }
    bool bruteForceMatchesExact() const { return !bruteForce || *bruteForce == exact.table; }
    bool allUpToTwoAgree() const;
};

void WriteCheckText(std::ostream& out, const std::string& matrixName, const MatrixCheck& check);
void WriteCheckJson(std::ostream& out, const std::string& matrixName, const MatrixCheck& check);

void WriteComparisonText(std::ostream& out, const Comparison& comparison);
void WriteComparisonJson(std::ostream& out, const Comparison& comparison);

}  // namespace bchtool
