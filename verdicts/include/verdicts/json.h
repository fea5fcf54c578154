// The pieces every verdict's JSON report is made of: exact counts, the document's first keys,
// the code judged and the origin of the decoder under test.
//
// A report is an nlohmann::ordered_json tree, its keys in the order they are printed. An exact
// count beyond 64 bits has no JSON number in nlohmann, so ExactNumber holds its decimal digits
// in a binary value, a type no other value of a report takes: a writer prints those digits as a
// plain JSON number (bchtool's WriteJson), a reader makes them an integer of any width.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "analysis/count.h"
#include "judged/decoder_option.h"
#include "linearcode/linear_code.h"

namespace verdicts {

// The version of the layout of every report, raised whenever a key changes its name or meaning.
inline constexpr int kJsonSchema = 2;

// The project's version, which every report names.
const char* Version();

// The shortest text that reads back as the same double, for messages that name a value: 0.5000001
// stays 0.5000001 where six significant digits would make it 0.5.
std::string ExactText(double value);

// An exact count of any size (see above).
nlohmann::ordered_json ExactNumber(const analysis::Count& count);

// The report `json` after the keys every report starts with: "tool" ("bchtool"), "version"
// (Version()) and "schema" (kJsonSchema).
nlohmann::ordered_json Document(const nlohmann::ordered_json& json);

// The "code" of a report: its name, n, k, r and the errors its ROM corrects (`tables`).
nlohmann::ordered_json CodeJson(const linearcode::LinearCode& code, int tables);

// The report `json` with "decoderUnderTest" after its "matrix" (at the end without one) when the
// decoder under test is not MATRIX's own ROM: the image's files, format and layout, and what the
// verdict rests on. Without an origin given, `json` as it is.
nlohmann::ordered_json WithOrigin(nlohmann::ordered_json json, const judged::DecoderOption& decoder,
                                  const std::string& matrixFile);

}  // namespace verdicts
