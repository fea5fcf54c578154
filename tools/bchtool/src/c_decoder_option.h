// compare's decoder under test as a C function (--c-library LIB.so --symbol NAME, with
// --call-seconds for the time limit of one call, --call-memory for the memory its process may
// take, --call-output for a file of what it prints on its standard output, and --c-order for the
// numbering of its blocks' bits): its options, and the sweep of every block of the run
// (cdecoder/c_decoder_sweep.h) put into compare's report, its partial result and its map; with
// --code, a sample of the code's blocks by error weight (--samples, --seed, --confidence).
//
// For survey, curve and simulate (AddTableJudge) the function is judged into a table instead:
// called on one block of each syndrome of the matrix, then run on every block of the bench's
// code (or, with --code, a sample of each weight, --samples) beside that table. A function that
// meets its table on each is a function of its syndrome there, and the command's verdict is the
// table's; one that does not is reported with the block that shows it, and no verdict.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/syndrome_decoders.h"
#include "cdecoder/c_decoder_sweep.h"
#include "code_option.h"
#include "command.h"
#include "files/output_file.h"
#include "judged/c_decoder_option.h"
#include "linearcode/table_decoder.h"
#include "matrixdecoder/parity_matrix.h"
#include "nlohmann/json.hpp"
#include "sweep_option.h"

namespace bchtool {

using judged::CTableJudgement;

// The function's standard output over a command's calls, which never reaches bchtool's: counted,
// and for --call-output kept in an unnamed temporary file until the calls are over.
class CallOutput {
public:
    explicit CallOutput(bool keep);
    cdecoder::OutputSink Sink();
    // Adds a run's bytes to the count.
    void Count(std::uint64_t bytes) { bytes_ += bytes; }
    std::uint64_t bytes() const { return bytes_; }
    // The bytes kept, as the file's contents; replaces `fileName` with them.
    void Write(const CommandContext& context, const std::string& fileName) const;

private:
    struct Close {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Close> kept_;
    std::uint64_t bytes_ = 0;
};

class CDecoderOption : public judged::CDecoderOption {
public:
    void Add(CLI::App& sub);

    // The option of a sample that was given, for refusals without --code.
    std::optional<std::string> sampleOptionGiven() const;
    // --call-output's file, when given.
    std::vector<files::PlannedOutput> Outputs() const;

    // Sweeps the blocks of `sweep` on `threads` threads and prints the report; returns the exit
    // status (the failure on standard error: kExitDesignFault when the function crashed or ended
    // its process, kExitNoVerdict when it passed its call time or memory limit).
    int Run(const CommandContext& context, const std::string& matrixFile, const SweepOption& sweep,
            unsigned threads, bool json, const std::optional<std::string>& mapFile) const;

    // Samples the blocks of --code's code by error weight and prints the report.
    int RunSample(const CommandContext& context, const std::string& matrixFile,
                  const CodeOption& code, unsigned threads, bool json) const;

    // --every-block: with --code, every block of the code in place of a sample.
    bool everyBlock() const { return everyBlock_ != nullptr && everyBlock_->count() > 0; }
    // Runs every block of --code's code (units of `sweep`'s shard), beside the code's reference
    // decoder, writes --partial's file and prints the report (RenderAgreementSweep); the failures
    // as Run gives them.
    int RunEveryBlock(const CommandContext& context, const std::string& matrixFile,
                      const CodeOption& code, const SweepOption& sweep, unsigned threads,
                      bool json) const;

    // --c-library, --symbol, --call-seconds and --samples, for a command whose verdict is taken
    // from the function's table.
    void AddTableJudge(CLI::App& sub);
    // The function's table on the bench's code, checked on every block on `threads` threads; or
    // none, the reason written on standard error and the exit status in stopStatus(), when the
    // function crashed, hung or returned a result the bench's reports do not hold.
    std::optional<CTableJudgement> JudgeBench(const CommandContext& context,
                                              const analysis::DecoderPair& pair,
                                              unsigned threads) const;
    // The same for --code's code, checked on a sample of each weight. Refuses (UsageError) a code
    // of more than kMaxTableChecks checks, whose table is too long to read.
    std::optional<CTableJudgement> JudgeCode(const CommandContext& context,
                                             const CodeUnderTest& tested, unsigned threads) const;
    // The exit status of the last judgement that gave none.
    int stopStatus() const { return stopStatus_; }

    // "Decoder under test: the C function NAME in LIB, judged by its table: ..." and, when the
    // function left its table, the block that shows it.
    void WriteText(std::ostream& out, const CTableJudgement& judged, const std::string& matrixFile,
                   int length) const;
    nlohmann::ordered_json Json(const CTableJudgement& judged, int length) const;
    // The title of a picture: its subject and the function.
    std::string Title(const std::string& subject) const { return subject + ", C " + symbol(); }

private:
    // --c-library (its help ending in `how` the function is judged), --symbol, --call-seconds,
    // --call-memory, --call-output.
    void AddLibrary(CLI::App& sub, const std::string& how);
    // The child's limits and the sink of its standard output.
    cdecoder::ChildOptions Child(CallOutput& output) const;
    // Writes --call-output's file, when given.
    void Finish(const CommandContext& context, const CallOutput& output) const;
    // "bchtool: the C function ... crashed on block ...; ..." and the exit status it gives.
    int WriteFailure(std::ostream& err, const cdecoder::SweepFailure& failure, int length) const;
    // The function's answers to the blocks of `ofEach` that are there, in order; none, the
    // reason written on standard error, when it crashed or hung.
    std::optional<std::vector<cdecoder::Response>> ReadTable(
        const CommandContext& context, const std::vector<std::optional<linearcode::Word>>& ofEach,
        int length, CallOutput& output) const;

    CLI::Option* library_ = nullptr;
    CLI::Option* outputOption_ = nullptr;
    std::string outputFile_;
    mutable int stopStatus_ = 0;
    std::vector<CLI::Option*> sampleOptions_;
    CLI::Option* everyBlock_ = nullptr;
    bool everyBlockGiven_ = false;
};

}  // namespace bchtool
