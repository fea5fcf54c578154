/*
 * Surveys how a reference decoder and a decoder under test treat error patterns, and renders the
 * tallies as JSON. Survey takes one of two paths, depending on whether a code was given, but both
 * yield the same CodeSurvey type. SurveyJson can therefore format either result, and the two
 * helpers above them build its tables.
 */
#include "verdicts/survey.h"

#include "analysis/outcomes.h"
#include "analysis/weight_survey.h"
#include "matrixdecoder/parity_matrix.h"
#include "verdicts/json.h"

namespace verdicts {

using nlohmann::ordered_json;

namespace {

ordered_json CountsJson(const analysis::CodeOutcomeCounts& counts, bool withDataBits) {
    ordered_json json;
    for (const analysis::BlockOutcome outcome : analysis::kBlockOutcomes)
        json[std::string(analysis::TermOf(outcome).key)] = ExactNumber(counts.of(outcome));
    if (withDataBits) {
        json["dataBitErrors"] = ExactNumber(counts.dataBitErrors);
        json["flaggedDataBitErrors"] = ExactNumber(counts.flaggedDataBitErrors);
    }
    return json;
}

ordered_json RowsJson(const std::vector<analysis::CodeSurveyRow>& rows, const char* key, int first,
                      bool withDataBits) {
    ordered_json json = ordered_json::array();
    // The row index is itself the weight or burst length written under key, so starting at 1 drops
    // row 0 without renumbering the rest. A negative first would wrap to a huge index and give an
    // empty array.
    for (std::size_t i = static_cast<std::size_t>(first); i < rows.size(); ++i) {
        json.push_back({{key, i},
                        {"patterns", ExactNumber(rows[i].patterns)},
                        {"reference", CountsJson(rows[i].reference, withDataBits)},
                        {"underTest", CountsJson(rows[i].underTest, withDataBits)}});
    }
    return json;
}

}  // namespace

analysis::CodeSurvey Survey(const Judged& judged) {
    if (!judged.code.given()) {
        matrixdecoder::ParityMatrix matrix;
        matrixdecoder::ReadParityMatrix(
            judged::ReadMatrixFile(judged.standardInput, judged.matrixFile, "matrix file"),
            judged.matrixFile, matrix);
        // The memory limit plays no part on this path; only SurveyCode receives it.
        return analysis::SurveyWeightsAndBursts(judged.decoder.BenchPair(matrix), judged.threads);
    }
    const linearcode::LinearCode& code = judged.code.code();
    const judged::CodeUnderTest tested =
        judged.code.LoadMatrix(judged.standardInput, judged.matrixFile);
    const linearcode::TableDecoder underTest =
        judged.decoder.CodeDecoder(tested, judged.code.romTables());
    try {
        return analysis::SurveyCode(code, judged::ReferenceDecoderOf(code), underTest,
                                    judged.memoryLimit, judged.threads);
    } catch (const analysis::MemoryLimitError& e) {
        // No return follows, so this call must not come back.
        judged::RefuseAboveMemoryLimit(e);
    }
}

ordered_json SurveyJson(const analysis::CodeSurvey& survey, const judged::CodeOption& code,
                        const std::string& matrixFile) {
    ordered_json json;
    if (code.given()) json["code"] = CodeJson(code.code(), code.romTables());
    json["matrix"] = matrixFile;
    // Shifting a Count rather than an int keeps long codes exact: length 7 gives 128, and length
    // 72 gives 4722366482869645213696.
    json["patterns"] = ExactNumber(analysis::Count(1) << survey.length);
    json["codeSyndromeDimension"] = survey.caseDimension;
    json["casesPerPattern"] = ExactNumber(survey.casesPerPattern());
    json["byWeight"] = RowsJson(survey.byWeight, "weight", 0, true);
    json["byBurst"] = RowsJson(survey.byBurst, "length", 1, false);
    return json;
}

}  // namespace verdicts
