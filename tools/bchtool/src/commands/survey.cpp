// `bchtool survey MATRIX [--code CODE]`: what both decoders do with every error pattern, by
// weight and by burst length, counted exactly (analysis/weight_survey.h, and for --code
// analysis/code_survey.h); a table, CSV or JSON, each naming the outcomes as analysis/outcomes.h
// does. A code's survey has the bench's shape sized by n, its counts exact at any size.
#include <algorithm>
#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "analysis/code_survey.h"
#include "analysis/outcomes.h"
#include "analysis/weight_survey.h"
#include "bchtool/report.h"
#include "brought_decoder.h"
#include "code_option.h"
#include "command.h"
#include "decoder_option.h"
#include "hardware/rom_formats.h"
#include "hardware/verilog_decoder.h"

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
// an exact integer, in the same units as the table's. For the bench's survey and any code's.
template <class Survey>
void WriteSurveyCsv(std::ostream& out, const Survey& survey) {
    out << "table,value,patterns";
    for (const char* decoder : {"reference", "under_test"}) {
        for (const analysis::BlockOutcome outcome : analysis::kBlockOutcomes)
            out << ',' << decoder << '_' << analysis::TermOf(outcome).key;
    }
    out << "\n";
    const auto writeRows = [&out](const auto& rows, const char* table, std::size_t first) {
        for (std::size_t i = first; i < rows.size(); ++i) {
            out << table << ',' << i << ',' << rows[i].patterns;
            for (const auto* counts : {&rows[i].reference, &rows[i].underTest}) {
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

// ---- the survey of --code's code ----

// The sentence of CasesSentence for a code of k data bits, its cases 2^m per pattern.
std::string CodeCasesSentence(const analysis::CodeSurvey& survey) {
    const int m = survey.caseDimension;
    if (m == 0) return CasesSentence(0);
    const std::string classes = (analysis::Count(1) << m).ToDecimal();
    return "Counts: error patterns times " + classes + ": the matrix gives the code blocks " +
           classes + " different syndromes, so each pattern is counted once on each of " + classes +
           " classes of " + survey.codeBlocksPerCase().ToDecimal() +
           " code blocks (the reference's counts in the same units)";
}

// The table of WriteRows, each column as wide as the bench's or its widest count.
void WriteCodeRows(std::ostream& out, const std::vector<analysis::CodeSurveyRow>& rows,
                   const char* firstColumn, int first) {
    using analysis::BlockOutcome;
    int patternsWidth = 11, countWidth = 13;
    for (std::size_t i = static_cast<std::size_t>(first); i < rows.size(); ++i) {
        patternsWidth =
            std::max(patternsWidth, static_cast<int>(rows[i].patterns.ToDecimal().size()));
        for (const analysis::CodeOutcomeCounts* counts : {&rows[i].reference, &rows[i].underTest}) {
            for (const BlockOutcome outcome : analysis::kBlockOutcomes)
                countWidth =
                    std::max(countWidth, static_cast<int>(counts->of(outcome).ToDecimal().size()));
        }
    }
    const auto pad = [](const std::string& text, int width, bool left = false) {
        const std::string fill(
            static_cast<std::size_t>(std::max(0, width - static_cast<int>(text.size()))), ' ');
        return left ? text + fill : fill + text;
    };
    const auto line = [&](const std::string& head, const std::string& patterns,
                          const std::array<std::string, 6>& counts) {
        std::string text = pad(head, 8, true) + " " + pad(patterns, patternsWidth) + " |";
        for (std::size_t j = 0; j < counts.size(); ++j) {
            text += " " + pad(counts[j], countWidth);
            if (j == 2) text += " |";
        }
        out << text << "\n";
    };
    const std::string corrected = OutcomeName(BlockOutcome::kCorrected);
    const std::string flagged = OutcomeName(BlockOutcome::kFlagged);
    const std::string miscorrected = OutcomeName(BlockOutcome::kMiscorrected);
    line("", "", {"reference", "", "", "under test", "", ""});
    line(firstColumn, "patterns",
         {corrected, flagged, miscorrected, corrected, flagged, miscorrected});
    for (std::size_t i = static_cast<std::size_t>(first); i < rows.size(); ++i) {
        const analysis::CodeSurveyRow& row = rows[i];
        line(std::to_string(i), row.patterns.ToDecimal(),
             {row.reference.corrected.ToDecimal(), row.reference.flagged.ToDecimal(),
              row.reference.miscorrected.ToDecimal(), row.underTest.corrected.ToDecimal(),
              row.underTest.flagged.ToDecimal(), row.underTest.miscorrected.ToDecimal()});
    }
}

ordered_json CodeCountsJson(const analysis::CodeOutcomeCounts& counts, bool withDataBits) {
    ordered_json json;
    for (const analysis::BlockOutcome outcome : analysis::kBlockOutcomes)
        json[std::string(analysis::TermOf(outcome).key)] = ExactNumber(counts.of(outcome));
    if (withDataBits) {
        json["dataBitErrors"] = ExactNumber(counts.dataBitErrors);
        json["flaggedDataBitErrors"] = ExactNumber(counts.flaggedDataBitErrors);
    }
    return json;
}

ordered_json CodeRowsJson(const std::vector<analysis::CodeSurveyRow>& rows, const char* key,
                          int first, bool withDataBits) {
    ordered_json json = ordered_json::array();
    for (std::size_t i = static_cast<std::size_t>(first); i < rows.size(); ++i) {
        json.push_back({{key, i},
                        {"patterns", ExactNumber(rows[i].patterns)},
                        {"reference", CodeCountsJson(rows[i].reference, withDataBits)},
                        {"underTest", CodeCountsJson(rows[i].underTest, withDataBits)}});
    }
    return json;
}

class SurveyCommand : public Command {
public:
    explicit SurveyCommand(CLI::App& app)
        : Command(app.add_subcommand(
              "survey",
              "What the reference decoder and the decoder under test (ROM built from MATRIX) do "
              "with every one of the 2^32 error patterns (2^n with --code): how many each "
              "corrects, flags and miscorrects, by weight 0-32 and by burst length 1-32 (0-n "
              "and 1-n), counted exactly")) {
        subcommand().add_option("MATRIX", matrixFile_, "Matrix file")->required();
        subcommand().add_flag("--json", json_, "Print the survey as JSON");
        subcommand().add_flag("--csv", csv_,
                              "Print CSV instead of a table: a row per weight and per burst "
                              "length, the table named in the first column");
        code_.Add(subcommand());
        memory_.Add(subcommand());
        decoder_.Add(subcommand());
        brought_.Add(subcommand(), true);
    }

    void Prepare(const RunOptions& options) override {
        brought_.Prepare(decoder_, codeGiven(), options);
        if (codeGiven()) code_.Read(options, matrixFile_);
    }

    int Run(const CommandContext& context) override {
        if (csv_ && json_) throw UsageError("give --csv or --json, not both");
        if (codeGiven()) return RunCode(context);
        if (!brought_.given()) {
            const analysis::DecoderPair pair = decoder_.BenchPair(LoadMatrix(context, matrixFile_));
            const analysis::WeightSurvey survey = analysis::SurveyWeightsAndBursts(pair);
            if (json_) {
                WriteJson(context.out, decoder_.WithOrigin(Json(survey), matrixFile_));
            } else if (csv_) {
                decoder_.WriteCsv(context.out, matrixFile_,
                                  [&](std::ostream& out) { WriteSurveyCsv(out, survey); });
            } else {
                decoder_.WriteText(context.out, matrixFile_,
                                   [&](std::ostream& out) { WriteText(out, survey); });
            }
            return kExitSuccess;
        }
        analysis::DecoderPair pair = analysis::MakeDecoderPair(LoadMatrix(context, matrixFile_));
        if (const auto status =
                brought_.JudgeBench(context, pair, brought_.Threads(0), json_, matrixFile_))
            return *status;
        const analysis::WeightSurvey survey = analysis::SurveyWeightsAndBursts(pair);
        WriteJudged(context, analysis::kPositions, [&](std::ostream& out) {
            if (json_) {
                nlohmann::ordered_json json = Json(survey);
                json["decoderUnderTest"] = brought_.Json(analysis::kPositions);
                WriteJson(out, json);
            } else if (csv_) {
                WriteSurveyCsv(out, survey);
            } else {
                WriteText(out, survey);
            }
        });
        return kExitSuccess;
    }

    std::vector<std::string> Inputs() const override {
        std::vector<std::string> inputs = code_.Inputs();
        inputs.insert(inputs.begin(), matrixFile_);
        for (const std::string& file : decoder_.Inputs()) inputs.push_back(file);
        for (const std::string& file : brought_.Inputs()) inputs.push_back(file);
        return inputs;
    }
    std::vector<files::PlannedOutput> Outputs() const override { return brought_.Outputs(); }

private:
    bool codeGiven() const { return code_.given(); }

    // The report, after the line that says how the decoder was judged: before the table, or on
    // standard error beside a CSV, which has no place for it; in the JSON, as its key.
    template <typename Write>
    void WriteJudged(const CommandContext& context, int length, const Write& write) const {
        if (!json_) brought_.WriteText(csv_ ? context.err : context.out, matrixFile_, length);
        write(context.out);
    }

    int RunCode(const CommandContext& context) {
        const linearcode::LinearCode& code = code_.code();
        const CodeUnderTest tested = code_.LoadMatrix(context, matrixFile_);
        const linearcode::TableDecoder reference = ReferenceDecoderOf(code);
        if (const auto status = brought_.JudgeCode(context, tested, code_.romTables(), "survey",
                                                   brought_.Threads(0), json_, matrixFile_))
            return *status;
        const linearcode::TableDecoder underTest =
            brought_.given() ? brought_.CodeDecoder(tested)
                             : decoder_.CodeDecoder(tested, code_.romTables());
        RefuseSurveyBeyondCountedLength(code, "the survey");
        analysis::CodeSurvey survey;
        try {
            survey = analysis::SurveyCode(code, reference, underTest, memory_.limit());
        } catch (const analysis::MemoryLimitError& e) {
            RefuseAboveMemoryLimit(e);
        }
        if (!brought_.given()) {
            if (json_) {
                WriteJson(context.out, decoder_.WithOrigin(CodeJson(survey), matrixFile_));
            } else if (csv_) {
                decoder_.WriteCsv(context.out, matrixFile_,
                                  [&](std::ostream& out) { WriteSurveyCsv(out, survey); });
            } else {
                decoder_.WriteText(context.out, matrixFile_,
                                   [&](std::ostream& out) { WriteCodeText(out, survey); });
            }
            return kExitSuccess;
        }
        WriteJudged(context, code.length(), [&](std::ostream& out) {
            if (json_) {
                nlohmann::ordered_json json = CodeJson(survey);
                json["decoderUnderTest"] = brought_.Json(code.length());
                WriteJson(out, json);
            } else if (csv_) {
                WriteSurveyCsv(out, survey);
            } else {
                WriteCodeText(out, survey);
            }
        });
        return kExitSuccess;
    }

    void WriteCodeText(std::ostream& out, const analysis::CodeSurvey& survey) const {
        out << "Matrix: " << matrixFile_ << "\n"
            << "Code: " << hardware::CodeTitle(code_.code()) << "\n"
            << "Error patterns: all " << (analysis::Count(1) << survey.length).ToDecimal()
            << ", counted exactly by weight and by burst\n"
            << CodeCasesSentence(survey) << "\n"
            << "Outcomes: " << analysis::BlockOutcomesDefinition() << "\n\n"
            << "By weight (errors in the block):\n";
        WriteCodeRows(out, survey.byWeight, "weight", 0);
        out << "\nBy burst length (the first and last error that many positions apart, counted "
               "inclusively; any errors between; within the block, no wrap-around):\n";
        WriteCodeRows(out, survey.byBurst, "length", 1);
    }

    ordered_json CodeJson(const analysis::CodeSurvey& survey) const {
        return {{"code", CodeJsonOf(code_.code(), code_.romTables())},
                {"matrix", matrixFile_},
                {"patterns", ExactNumber(analysis::Count(1) << survey.length)},
                {"codeSyndromeDimension", survey.caseDimension},
                {"casesPerPattern", ExactNumber(survey.casesPerPattern())},
                {"byWeight", CodeRowsJson(survey.byWeight, "weight", 0, true)},
                {"byBurst", CodeRowsJson(survey.byBurst, "length", 1, false)}};
    }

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
    CodeOption code_;
    MemoryOption memory_;
    DecoderOption decoder_;
    BroughtDecoder brought_;
};

}  // namespace

std::unique_ptr<Command> AddSurveyCommand(CLI::App& app) {
    return std::make_unique<SurveyCommand>(app);
}

}  // namespace bchtool
