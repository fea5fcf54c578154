// `bchtool survey MATRIX`: what both decoders do with every error pattern, by weight and by
// burst length, counted exactly (analysis/weight_survey.h); a table, CSV or JSON, each naming the
// outcomes as analysis/outcomes.h does.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "analysis/outcomes.h"
#include "analysis/weight_survey.h"
#include "bchtool/report.h"
#include "command.h"

namespace bchtool {
namespace {

using nlohmann::ordered_json;

// How the counts are taken, in words.
std::string CasesSentence(int k) {
    if (k == 0) {
        return "Counts: error patterns; the matrix gives every code block syndrome 0, so a "
               "pattern's outcome does not depend on the code block it hits";
    }
    return "Counts: error patterns times " + std::to_string(1u << k) +
           ": the matrix gives the code blocks " + std::to_string(1u << k) +
           " different syndromes, so each pattern is counted once on each of " +
           std::to_string(1u << k) + " classes of " + std::to_string(1u << (21 - k)) +
           " code blocks (the reference's counts in the same units)";
}

std::string OutcomeName(analysis::BlockOutcome outcome) {
    return std::string(analysis::TermOf(outcome).name);
}

void WriteRows(std::ostream& out, const analysis::WeightRows& rows, const char* firstColumn,
               int first) {
    using analysis::BlockOutcome;
    const std::string corrected = OutcomeName(BlockOutcome::kCorrected);
    const std::string flagged = OutcomeName(BlockOutcome::kFlagged);
    const std::string miscorrected = OutcomeName(BlockOutcome::kMiscorrected);
    char line[200];
    std::snprintf(line, sizeof line, "%-8s %11s | %13s %13s %13s | %13s %13s %13s\n", "", "",
                  "reference", "", "", "under test", "", "");
    out << line;
    std::snprintf(line, sizeof line, "%-8s %11s | %13s %13s %13s | %13s %13s %13s\n", firstColumn,
                  "patterns", corrected.c_str(), flagged.c_str(), miscorrected.c_str(),
                  corrected.c_str(), flagged.c_str(), miscorrected.c_str());
    out << line;
    for (int i = first; i < analysis::kWeightCount; ++i) {
        const analysis::SurveyRow& row = rows[i];
        const auto u = [](std::uint64_t v) { return static_cast<unsigned long long>(v); };
        std::snprintf(line, sizeof line,
                      "%-8d %11llu | %13llu %13llu %13llu | %13llu %13llu %13llu\n", i,
                      u(row.patterns), u(row.reference.corrected), u(row.reference.flagged),
                      u(row.reference.miscorrected), u(row.underTest.corrected),
                      u(row.underTest.flagged), u(row.underTest.miscorrected));
        out << line;
    }
}

// One row per weight, then one per burst length, the table named in the first column; every count
// an exact integer, in the same units as the table's.
void WriteCsv(std::ostream& out, const analysis::WeightSurvey& survey) {
    out << "table,value,patterns";
    for (const char* decoder : {"reference", "under_test"}) {
        for (const analysis::BlockOutcome outcome : analysis::kBlockOutcomes)
            out << ',' << decoder << '_' << analysis::TermOf(outcome).key;
    }
    out << "\n";
    const auto writeRows = [&out](const analysis::WeightRows& rows, const char* table, int first) {
        for (int i = first; i < analysis::kWeightCount; ++i) {
            out << table << ',' << i << ',' << rows[i].patterns;
            for (const analysis::OutcomeCounts* counts : {&rows[i].reference, &rows[i].underTest}) {
                for (const analysis::BlockOutcome outcome : analysis::kBlockOutcomes)
                    out << ',' << counts->of(outcome);
            }
            out << "\n";
        }
    };
    writeRows(survey.byWeight, "weight", 0);
    writeRows(survey.byBurst, "burst", 1);
}

ordered_json CountsJson(const analysis::OutcomeCounts& counts, bool withDataBits) {
    ordered_json json;
    for (const analysis::BlockOutcome outcome : analysis::kBlockOutcomes)
        json[std::string(analysis::TermOf(outcome).key)] = counts.of(outcome);
    if (withDataBits) {
        json["dataBitErrors"] = counts.dataBitErrors;
        json["flaggedDataBitErrors"] = counts.flaggedDataBitErrors;
    }
    return json;
}

ordered_json RowsJson(const analysis::WeightRows& rows, const char* key, int first,
                      bool withDataBits) {
    ordered_json json = ordered_json::array();
    for (int i = first; i < analysis::kWeightCount; ++i) {
        json.push_back({{key, i},
                        {"patterns", rows[i].patterns},
                        {"reference", CountsJson(rows[i].reference, withDataBits)},
                        {"underTest", CountsJson(rows[i].underTest, withDataBits)}});
    }
    return json;
}

class SurveyCommand : public Command {
public:
    explicit SurveyCommand(CLI::App& app)
        : Command(app.add_subcommand(
              "survey",
              "What the reference decoder and the decoder under test (ROM built from MATRIX) do "
              "with every one of the 2^32 error patterns: how many each corrects, flags and "
              "miscorrects, by weight 0-32 and by burst length 1-32, counted exactly")) {
        subcommand().add_option("MATRIX", matrixFile_, "Matrix file")->required();
        subcommand().add_flag("--json", json_, "Print the survey as JSON");
        subcommand().add_flag("--csv", csv_,
                              "Print CSV instead of a table: a row per weight and per burst "
                              "length, the table named in the first column");
    }

    int Run(const CommandContext& context) override {
        if (csv_ && json_) throw UsageError("give --csv or --json, not both");
        const analysis::DecoderPair pair =
            analysis::MakeDecoderPair(LoadMatrix(context, matrixFile_));
        const analysis::WeightSurvey survey = analysis::SurveyWeightsAndBursts(pair);
        if (json_) {
            WriteJson(context.out, Json(survey));
        } else if (csv_) {
            WriteCsv(context.out, survey);
        } else {
            WriteText(context.out, survey);
        }
        return kExitSuccess;
    }

    std::vector<std::string> Inputs() const override { return {matrixFile_}; }

private:
    void WriteText(std::ostream& out, const analysis::WeightSurvey& survey) const {
        out << "Matrix: " << matrixFile_ << "\n"
            << "Error patterns: all 4294967296, counted exactly by weight and by burst\n"
            << CasesSentence(survey.codeSyndromeDimension) << "\n"
            << "Outcomes: " << analysis::BlockOutcomesDefinition() << "\n\n"
            << "By weight (errors in the block):\n";
        WriteRows(out, survey.byWeight, "weight", 0);
        out << "\nBy burst length (the first and last error that many positions apart, counted "
               "inclusively; any errors between; within the block, no wrap-around):\n";
        WriteRows(out, survey.byBurst, "length", 1);
    }

    ordered_json Json(const analysis::WeightSurvey& survey) const {
        return {{"matrix", matrixFile_},
                {"patterns", std::uint64_t{1} << 32},
                {"codeSyndromeDimension", survey.codeSyndromeDimension},
                {"casesPerPattern", survey.casesPerPattern()},
                {"byWeight", RowsJson(survey.byWeight, "weight", 0, true)},
                {"byBurst", RowsJson(survey.byBurst, "length", 1, false)}};
    }

    std::string matrixFile_;
    bool json_ = false;
    bool csv_ = false;
};

}  // namespace

std::unique_ptr<Command> AddSurveyCommand(CLI::App& app) {
    return std::make_unique<SurveyCommand>(app);
}

}  // namespace bchtool
