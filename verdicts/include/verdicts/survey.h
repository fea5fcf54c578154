// The survey: what both decoders do with every error pattern, by weight and by burst length,
// counted exactly (analysis/code_survey.h; the bench's code through analysis/weight_survey.h).
//
//   const judged::CodeOption code(spec);         // std::nullopt: the bench's code
//   code.Read(standardInput, matrixFile);        // unless the code is the bench's
//   const analysis::CodeSurvey survey =
//       verdicts::Survey({code, decoder, matrixFile, standardInput, memory, threads});
//   print(verdicts::WithOrigin(verdicts::SurveyJson(survey, code, matrixFile), decoder, ...));
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "analysis/code_survey.h"
#include "judged/code_option.h"
#include "judged/decoder_option.h"

namespace verdicts {

// What a verdict judges: the code (read, when one is given), the decoder under test (prepared),
// MATRIX ("-" reads the descriptor standardInput), the most bytes --code's tables may take and
// the threads (0: every one available).
struct Judged {
    const judged::CodeOption& code;
    const judged::DecoderOption& decoder;
    const std::string& matrixFile;
    int standardInput = 0;
    std::uint64_t memoryLimit = 0;
    unsigned threads = 0;
};

// The survey of MATRIX's decoder under test against the code's reference. Throws
// files::IoError for a file, judged::UsageError above the memory limit.
analysis::CodeSurvey Survey(const Judged& judged);

// The survey's report: the code (when one is given), MATRIX, the patterns, the classes each is
// counted on, and a row per weight and per burst length.
nlohmann::ordered_json SurveyJson(const analysis::CodeSurvey& survey,
                                  const judged::CodeOption& code, const std::string& matrixFile);

}  // namespace verdicts
