// The decoder a user brings to survey, curve and simulate, a Verilog module (--hdl) or a C
// function (--c-library), judged into the table that these commands take their verdicts from:
// the module's by simulation and proof (hdl_option.h), the function's by calling it on one block
// of each syndrome and checking it on every block (c_decoder_option.h). Without either, the
// command's DecoderOption gives the decoder under test: the ROM built from MATRIX, or an image.
//
//   BroughtDecoder brought_;
//   brought_.Add(subcommand());
//   brought_.Prepare(decoder_, code_.given(), options);
//   analysis::DecoderPair pair = analysis::MakeDecoderPair(LoadMatrix(context, matrixFile_));
//   if (const auto status = brought_.JudgeBench(context, pair, threads, json_, matrixFile_))
//       return *status;                                 // stopped, its report written
//   ... the verdict of pair ...
//   brought_.WriteText(context.out, matrixFile_, 32);   // the line on how it was judged
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/syndrome_decoders.h"
#include "c_decoder_option.h"
#include "code_option.h"
#include "command.h"
#include "decoder_option.h"
#include "hdl_option.h"
#include "linearcode/table_decoder.h"
#include "nlohmann/json.hpp"

namespace bchtool {

class BroughtDecoder {
public:
    void Add(CLI::App& sub);
    // Checks the options of both and that one decoder under test is named; throws UsageError.
    void Prepare(DecoderOption& decoder, bool codeGiven, const RunOptions& options) const;

    bool given() const { return hdl_.given() || c_.given(); }
    std::vector<std::string> Inputs() const;
    // The files the judgement writes (--call-output's).
    std::vector<files::PlannedOutput> Outputs() const;
    // Judges the decoder and puts its table into the pair, made from MATRIX. Returns none, or the
    // exit status of a command that stops there, its report written (or, for a function that
    // crashed, hung or passed its memory limit, the reason on standard error).
    std::optional<int> JudgeBench(const CommandContext& context, analysis::DecoderPair& pair,
                                  unsigned threads, bool json, const std::string& matrixFile);
    // The same for --code's code; `command` names the caller in a refusal.
    std::optional<int> JudgeCode(const CommandContext& context, const CodeUnderTest& tested,
                                 int romTables, const std::string& command, unsigned threads,
                                 bool json, const std::string& matrixFile);
    // After JudgeCode: the table, as the code's decoder of the matrix.
    linearcode::TableDecoder CodeDecoder(const CodeUnderTest& tested) const;

    // After a judgement: how the decoder was judged, in the report's text or its JSON key.
    void WriteText(std::ostream& out, const std::string& matrixFile, int length) const;
    nlohmann::ordered_json Json(int length) const;
    // The title of a picture: its subject and the decoder.
    std::string Title(const std::string& subject) const;

private:
    // The judgement of a function that left its table, as the whole report; kExitVerdictFails.
    int WriteWithoutVerdict(std::ostream& out, bool json, const std::string& matrixFile,
                            int length) const;

    HdlOption hdl_;
    CDecoderOption c_;
    std::optional<hdljudge::Judgement> hdlJudged_;
    std::optional<CTableJudgement> cJudged_;
};

}  // namespace bchtool
