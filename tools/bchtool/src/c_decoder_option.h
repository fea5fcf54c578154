// compare's decoder under test as a C function (--c-library LIB.so --symbol NAME, with
// --call-seconds for the time limit of one call and --c-order for the numbering of its blocks'
// bits): its options, and the sweep of every block of the run (cdecoder/c_decoder_sweep.h) put
// into compare's report, its partial result and its map; with --code, a sample of the code's
// blocks by error weight (--samples, --seed, --confidence).
//
// For survey, curve and simulate (AddTableJudge) the function is judged into a table instead:
// called on one block of each syndrome of the matrix, then run on every block of the bench's
// code (or, with --code, a sample of each weight, --samples) beside that table. A function that
// meets its table on each is a function of its syndrome there, and the command's verdict is the
// table's; one that does not is reported with the block that shows it, and no verdict.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

#include "analysis/syndrome_decoders.h"
#include "cdecoder/c_decoder_sweep.h"
#include "code_option.h"
#include "command.h"
#include "linearcode/table_decoder.h"
#include "matrixdecoder/parity_matrix.h"
#include "nlohmann/json.hpp"
#include "sweep_option.h"

namespace bchtool {

// A C function judged into its table.
struct CTableJudgement {
    std::size_t tableBlocks = 0;           // calls that read the table, one per syndrome
    std::uint64_t checkedBlocks = 0;       // calls of the check beside the table
    std::uint64_t samplesPerWeight = 0;    // a code's check: blocks of each weight; 0: every block
    bool equal = true;                     // the function met its table on every block checked
    analysis::SyndromeDecoder benchTable;  // the bench's code: the table read
    std::optional<linearcode::TableDecoder> codeTable;  // --code's
    // !equal: a block where the function left its table, what each gives there, and the block
    // its syndrome's entry was read with.
    linearcode::Word block, functionBlock, tableBlock, readWith;
    int functionResult = 0, tableResult = 0;  // as the function returns them: a count, or -1
};

class CDecoderOption {
public:
    void Add(CLI::App& sub);

    bool given() const { return library_->count() > 0; }
    // The option of a sample that was given, for refusals without --code.
    std::optional<std::string> sampleOptionGiven() const;
    std::vector<std::string> Inputs() const;

    // Sweeps the blocks of `sweep` on `threads` threads and prints the report; returns the exit
    // status (kExitNoVerdict, the failure on standard error, when the function crashed or hung).
    int Run(const CommandContext& context, const std::string& matrixFile, const SweepOption& sweep,
            unsigned threads, bool json, const std::optional<std::string>& mapFile) const;

    // Samples the blocks of --code's code by error weight and prints the report.
    int RunSample(const CommandContext& context, const std::string& matrixFile,
                  const CodeOption& code, unsigned threads, bool json) const;

    // --c-library, --symbol, --call-seconds and --samples, for a command whose verdict is taken
    // from the function's table.
    void AddTableJudge(CLI::App& sub);
    // The function's table on the bench's code, checked on every block on `threads` threads; or
    // none, the reason written on standard error, when the function crashed, hung or returned a
    // result the bench's reports do not hold.
    std::optional<CTableJudgement> JudgeBench(const CommandContext& context,
                                              const analysis::DecoderPair& pair,
                                              unsigned threads) const;
    // The same for --code's code, checked on a sample of each weight. Refuses (UsageError) a code
    // of more than kMaxTableChecks checks, whose table is too long to read.
    std::optional<CTableJudgement> JudgeCode(const CommandContext& context,
                                             const CodeUnderTest& tested, unsigned threads) const;
    static constexpr int kMaxTableChecks = 16;

    // "Decoder under test: the C function NAME in LIB, judged by its table: ..." and, when the
    // function left its table, the block that shows it.
    void WriteText(std::ostream& out, const CTableJudgement& judged, const std::string& matrixFile,
                   int length) const;
    nlohmann::ordered_json Json(const CTableJudgement& judged, int length) const;
    // The title of a picture: its subject and the function.
    std::string Title(const std::string& subject) const { return subject + ", C " + symbol_; }

private:
    // --c-library (its help ending in `how` the function is judged), --symbol, --call-seconds.
    void AddLibrary(CLI::App& sub, const std::string& how);
    std::string Path() const;
    // The library, the function and --c-order's order.
    cdecoder::CDecoderSource Source() const;
    std::string Origin() const;
    // "bchtool: the C function ... crashed on block ...; no verdict"
    void WriteNoVerdict(std::ostream& err, const cdecoder::SweepFailure& failure, int length) const;
    // The function's answers to the blocks of `ofEach` that are there, in order; none, the
    // reason written on standard error, when it crashed or hung.
    std::optional<std::vector<cdecoder::Response>> ReadTable(
        const CommandContext& context, const std::vector<std::optional<linearcode::Word>>& ofEach,
        int length) const;

    CLI::Option* library_ = nullptr;
    std::string libraryFile_;
    std::string symbol_;
    std::string orderName_ = "position";
    double callSeconds_ = 10;
    std::uint64_t samples_ = 100000;
    std::uint64_t seed_ = 1;
    double confidence_ = 0.95;
    std::vector<CLI::Option*> sampleOptions_;
};

}  // namespace bchtool
