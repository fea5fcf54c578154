// `bchtool survey MATRIX [--code CODE]`: what both decoders do with every error pattern, by
// weight and by burst length, counted exactly (analysis/code_survey.h, the bench's code through
// analysis/weight_survey.h); a table, CSV or JSON, each naming the outcomes as
// analysis/outcomes.h does. One report for every code: the bench's is the (32,21) code's, without
// the code's name.
#include "verdicts/survey.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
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
#include "numbers.h"

namespace bchtool {
namespace {

using nlohmann::ordered_json;

// How the counts are taken, in words: 2^m cases a pattern, each standing for the code blocks
// of one class.
std::string CasesSentence(const analysis::CodeSurvey& survey) {
    // With one case per pattern the factor would be 1, so the sentence leaves it out and the
    // counts read as plain numbers of patterns.
    if (survey.caseDimension == 0) {
        return "Counts: error patterns; the matrix gives every code block syndrome 0, so a "
               "pattern's outcome does not depend on the code block it hits";
    }
    // One number serves twice, as the count of different syndromes and as the count of classes,
    // because a class is the code blocks that share a syndrome. With 2^21 code blocks and
    // caseDimension 3, the sentence reports 8 classes of 262144 code blocks.
    const std::string classes = survey.casesPerPattern().ToDecimal();
    return "Counts: error patterns times " + classes + ": the matrix gives the code blocks " +
           classes + " different syndromes, so each pattern is counted once on each of " + classes +
           " classes of " + survey.codeBlocksPerCase().ToDecimal() +
           " code blocks (the reference's counts in the same units)";
}

std::string OutcomeName(analysis::BlockOutcome outcome) {
    return std::string(analysis::TermOf(outcome).name);
}

// One table of rows from `first`, each column as wide as the bench's (11 and 13) or its widest
// count.
void WriteRows(std::ostream& out, const std::vector<analysis::CodeSurveyRow>& rows,
               const char* firstColumn, int first) {
    using analysis::BlockOutcome;
    // These are minimum widths that the loop can only raise. All 2^32 patterns of the bench's code
    // take 10 digits and fit, while a code of length 64 has 1832624140942590534 patterns of weight
    // 32, which widens the first column to 19.
    int patternsWidth = 11, countWidth = 13;
    // Rows before `first` are not printed, so they must not widen a column either.
    for (std::size_t i = static_cast<std::size_t>(first); i < rows.size(); ++i) {
        patternsWidth =
            std::max(patternsWidth, static_cast<int>(rows[i].patterns.ToDecimal().size()));
        // Both decoders share one countWidth, which keeps the two halves of the table the same
        // shape.
        for (const analysis::CodeOutcomeCounts* counts : {&rows[i].reference, &rows[i].underTest}) {
            for (const BlockOutcome outcome : analysis::kBlockOutcomes)
                countWidth =
                    std::max(countWidth, static_cast<int>(counts->of(outcome).ToDecimal().size()));
        }
    }
    // The clamp at 0 matters when the text is wider than its column: a negative difference cast to
    // size_t would ask for an enormous string. Such a text is written whole, never cut.
    const auto pad = [](const std::string& text, int width, bool left = false) {
        const std::string fill(
            static_cast<std::size_t>(std::max(0, width - static_cast<int>(text.size()))), ' ');
        return left ? text + fill : fill + text;
    };
    // Header and data lines go through this one lambda, so their columns cannot drift apart. The
    // six strings are the reference's three, then the decoder under test's three; the bar after
    // index 2 parts them.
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
    // Each decoder's title stands over the first of its three columns, and the empty strings hold
    // the places of the other two.
    line("", "", {"reference", "", "", "under test", "", ""});
    // The order corrected, flagged, miscorrected is spelled out here and again in the data rows
    // below; a change to one needs the same change to the other.
    line(firstColumn, "patterns",
         {corrected, flagged, miscorrected, corrected, flagged, miscorrected});
    // The index of a row is its weight or burst length, so it is printed as the row's first
    // column.
    for (std::size_t i = static_cast<std::size_t>(first); i < rows.size(); ++i) {
        const analysis::CodeSurveyRow& row = rows[i];
        line(std::to_string(i), row.patterns.ToDecimal(),
             {row.reference.corrected.ToDecimal(), row.reference.flagged.ToDecimal(),
              row.reference.miscorrected.ToDecimal(), row.underTest.corrected.ToDecimal(),
              row.underTest.flagged.ToDecimal(), row.underTest.miscorrected.ToDecimal()});
    }
}

// One row per weight, then one per burst length, the table named in the first column; every count
// an exact integer, in the same units as the table's.
void WriteSurveyCsv(std::ostream& out, const analysis::CodeSurvey& survey) {
    // The header nests the decoders over kBlockOutcomes exactly as writeRows does below. Both must
    // keep that order, or counts would land under another outcome's name. The keys are used here,
    // not the names the table prints.
    out << "table,value,patterns";
    for (const char* decoder : {"reference", "under_test"}) {
        for (const analysis::BlockOutcome outcome : analysis::kBlockOutcomes)
            out << ',' << decoder << '_' << analysis::TermOf(outcome).key;
    }
    out << "\n";
    // The value column is the index in `rows`, so starting at `first` drops leading rows without
    // renumbering the rest.
    const auto writeRows = [&out](const std::vector<analysis::CodeSurveyRow>& rows,
                                  const char* table, std::size_t first) {
        for (std::size_t i = first; i < rows.size(); ++i) {
            out << table << ',' << i << ',' << rows[i].patterns;
            for (const auto* counts : {&rows[i].reference, &rows[i].underTest}) {
                for (const analysis::BlockOutcome outcome : analysis::kBlockOutcomes)
                    out << ',' << counts->of(outcome);
            }
            out << "\n";
        }
    };
    // Both tables share one header, and a reader tells them apart by the first column. For length
    // 32 that makes 33 weight rows, 0 to 32, followed by 32 burst rows, 1 to 32.
    writeRows(survey.byWeight, "weight", 0);
    writeRows(survey.byBurst, "burst", 1);
}

// Surveys one decoder under test by one of two paths. A decoder built from MATRIX or a ROM image
// goes straight to verdicts::Survey; one that was brought is judged first, in JudgeBrought. Both
// paths end in Report, which picks the output form. Prepare must come before Run, which uses the
// code read there.
class SurveyCommand : public Command {
public:
    // CLI11 keeps references to the members bound here and writes to them while parsing, so the
    // object must stay at its address once constructed.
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
        subcommand()
            .add_option("--threads", threads_,
                        "Threads of the survey and of a C function's calls, 1 to 1024 (default: "
                        "all available); the counts are the same on any number")
            ->transform(Count(1, 1024));
        code_.Add(subcommand());
        memory_.Add(subcommand());
        decoder_.Add(subcommand());
        brought_.Add(subcommand());
    }

    // codeGiven() is asked before code_.Read, so it has to hold as soon as the command line is
    // parsed. The code itself is read only when one was named; without it Run takes the bench's
    // path.
    void Prepare(const RunOptions& options) override {
        brought_.Prepare(decoder_, codeGiven(), options);
        if (codeGiven()) code_.Read(options, matrixFile_);
    }

    int Run(const CommandContext& context) override {
        // Report tests json_ before csv_, so without this check --csv would be silently ignored
        // when both are given.
        if (csv_ && json_) throw UsageError("give --csv or --json, not both");
        if (brought_.given()) {
            // A status means that the judging ended the command, and it becomes the exit status
            // unchanged. Without one, JudgeBrought has already printed the survey and Run falls
            // through to success.
            if (const auto status = JudgeBrought(context)) return *status;
        } else {
            Report(context,
                   verdicts::Survey({code_, decoder_, matrixFile_, context.options.standardInput,
                                     memory_.limit(), threads_}));
        }
        return kExitSuccess;
    }

    std::vector<std::string> Inputs() const override {
        std::vector<std::string> inputs = code_.Inputs();
        // MATRIX goes to the front, ahead of the code's own files, then come the ROM images and
        // the brought decoder's files.
        inputs.insert(inputs.begin(), matrixFile_);
        for (const std::string& file : decoder_.Inputs()) inputs.push_back(file);
        for (const std::string& file : brought_.Inputs()) inputs.push_back(file);
        return inputs;
    }
    std::vector<files::PlannedOutput> Outputs() const override { return brought_.Outputs(); }

private:
    bool codeGiven() const { return code_.given(); }

    // A decoder brought (a C function, a Verilog module) judged by its table, then surveyed; a
    // status when the judging ends the command.
    std::optional<int> JudgeBrought(const CommandContext& context) {
        // Filled by exactly one of the two branches below before Report reads it.
        analysis::CodeSurvey survey;
        if (codeGiven()) {
            const linearcode::LinearCode& code = code_.code();
            const CodeUnderTest tested = code_.LoadMatrix(context, matrixFile_);
            // Judging precedes the survey, so a decoder whose judging ends the command is never
            // counted.
            if (const auto status = brought_.JudgeCode(context, tested, code_.romTables(), "survey",
                                                       threads_, json_, matrixFile_))
                return status;
            try {
                survey =
                    analysis::SurveyCode(code, ReferenceDecoderOf(code),
                                         brought_.CodeDecoder(tested), memory_.limit(), threads_);
            } catch (const analysis::MemoryLimitError& e) {
                // The code after the catch takes `survey` as filled, so this call must not return.
                RefuseAboveMemoryLimit(e);
            }
        } else {
            // The pair starts from the matrix alone. JudgeBench has to see it before the survey
            // does, since the survey is handed nothing else that could carry the brought decoder.
            analysis::DecoderPair pair =
                analysis::MakeDecoderPair(LoadMatrix(context, matrixFile_));
            if (const auto status =
                    brought_.JudgeBench(context, pair, threads_, json_, matrixFile_))
                return status;
            // Unlike SurveyCode, this takes no memory limit, so there is no refusal to catch.
            survey = analysis::SurveyWeightsAndBursts(pair, threads_);
        }
        Report(context, survey);
        return std::nullopt;
    }

    // The report of a decoder built from the matrix or a ROM image says where it came from as
    // DecoderOption does; one that was judged says how, before the table, or on standard error
    // beside a CSV, which has no place for it; in the JSON, as its key.
    void Report(const CommandContext& context, const analysis::CodeSurvey& survey) const {
        if (!brought_.given()) {
            if (json_) {
                // WithOrigin returns the JSON unchanged when no ROM image was named, so this
                // branch needs no test for one.
                WriteJson(context.out, decoder_.WithOrigin(Json(survey), matrixFile_));
            } else if (csv_) {
                decoder_.WriteCsv(context.out, matrixFile_,
                                  [&](std::ostream& out) { WriteSurveyCsv(out, survey); });
            } else {
                decoder_.WriteText(context.out, matrixFile_,
                                   [&](std::ostream& out) { WriteText(out, survey); });
            }
            return;
        }
        if (json_) {
            ordered_json json = Json(survey);
            // Set after the survey's own keys, whereas WithOrigin puts the same key directly after
            // "matrix".
            json["decoderUnderTest"] = brought_.Json(survey.length);
            WriteJson(context.out, json);
            return;
        }
        // JSON has returned by now, leaving text or CSV. The account of the judging must not reach
        // standard output with a CSV, where a parser would take it for rows.
        brought_.WriteText(csv_ ? context.err : context.out, matrixFile_, survey.length);
        if (csv_) {
            WriteSurveyCsv(context.out, survey);
        } else {
            WriteText(context.out, survey);
        }
    }

    // The bench's code is named by its matrix alone; --code's by its title too.
    void WriteText(std::ostream& out, const analysis::CodeSurvey& survey) const {
        // This must remain the first line: DecoderOption::WriteText splits the report at its first
        // newline and inserts the ROM's origin there.
        out << "Matrix: " << matrixFile_ << "\n";
        if (codeGiven()) out << "Code: " << hardware::CodeTitle(code_.code()) << "\n";
        // The shift is done in analysis::Count because a built-in 64-bit integer could not hold
        // 2^64. Length 32 prints 4294967296.
        out << "Error patterns: all " << (analysis::Count(1) << survey.length).ToDecimal()
            << ", counted exactly by weight and by burst\n"
            << CasesSentence(survey) << "\n"
            << "Outcomes: " << analysis::BlockOutcomesDefinition() << "\n\n"
            << "By weight (errors in the block):\n";
        // Weight starts at 0, the pattern without errors; a burst has at least one error, so its
        // table below starts at 1.
        WriteRows(out, survey.byWeight, "weight", 0);
        // Errors at positions 5 and 9 make a burst of length 5, and a single error one of length
        // 1. Errors at the two ends of a 32-bit block make length 32, not 2.
        out << "\nBy burst length (the first and last error that many positions apart, counted "
               "inclusively; any errors between; within the block, no wrap-around):\n";
        WriteRows(out, survey.byBurst, "length", 1);
    }

    ordered_json Json(const analysis::CodeSurvey& survey) const {
        return verdicts::SurveyJson(survey, code_, matrixFile_);
    }

    std::string matrixFile_;
    bool json_ = false;
    bool csv_ = false;
    // 0 lies outside the range --threads accepts, so it can only mean that the option was not
    // given.
    unsigned threads_ = 0;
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
