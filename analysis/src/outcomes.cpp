// The definitions the reports print, built from the one table of words (outcomes.h).
#include "analysis/outcomes.h"

#include <span>

namespace analysis {
namespace {

std::string Definitions(std::span<const Term> terms) {
    std::string text;
    for (const Term& term : terms) {
        if (!text.empty()) text += "; ";
        text += std::string(term.name) + " = " + std::string(term.meaning);
    }
    return text;
}

}  // namespace

std::string BlockOutcomesDefinition() { return Definitions(kBlockOutcomeTerms); }

std::string DisagreementsDefinition() {
    return Definitions(std::span(kAgreementTerms).subspan(1)) +
           "; forced = " + std::string(kForcedMeaning);
}

}  // namespace analysis
