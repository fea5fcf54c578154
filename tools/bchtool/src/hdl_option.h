// --hdl FILE.v --top NAME [--ports MAP] [--proof-seconds S]: a Verilog module as the decoder under
// test (hdljudge/hdl_judge.h). Its table is read by simulation, one block per syndrome of the
// matrix, and the module proven equal to bchtool's module of that table; the verdict is then the
// table's, as for the ROM built from the matrix. A module the proof finds another function is
// reported with the block that shows it; a proof beyond its time limit decides nothing (exit
// status 4); a module faulty by design (a latch, a combinational loop, x or z on an output, a
// simulation that never settles) is exit status 5. A code of more than 12 checks is proven
// against its reference decoder instead. --list-ports lists the module's ports and judges nothing.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/syndrome_decoders.h"
#include "code_option.h"
#include "command.h"
#include "decoder_option.h"
#include "hdljudge/hdl_judge.h"
#include "linearcode/decoder_rom.h"
#include "linearcode/linear_code.h"
#include "linearcode/parity_check_matrix.h"
#include "linearcode/table_decoder.h"
#include "matrixdecoder/decoder_rom.h"
#include "matrixdecoder/parity_matrix.h"
#include "nlohmann/json.hpp"

namespace bchtool {

class HdlOption {
public:
    void Add(CLI::App& sub);
    bool given() const { return hdlOption_ != nullptr && hdlOption_->count() > 0; }
    // --list-ports: the command lists the module's ports (ListPorts) in place of judging it.
    bool listingPorts() const { return given() && listPorts_; }
    // The module's ports in its order, each with the role the port map gives it and the roles it
    // names that the module lacks; exit status 0. Throws as Judge does.
    int ListPorts(std::ostream& out) const;
    // Checks the options that go with --hdl; throws UsageError.
    void Check() const;
    const std::string& file() const { return module_.file; }
    // The module's file and the files it reads itself ($readmemh files, `include files), as
    // the tools find them: none of them may be an output. Throws MissingPartError when a tool
    // is missing.
    std::vector<std::string> Inputs() const;
    // The title of a picture: its subject and the module ("the (32,21) BCH code, module dec"),
    // short, as the title line has room for little more than the names.
    std::string Title(const std::string& subject) const {
        return subject + ", module " + module_.top;
    }

    // Judges the module against the matrix's syndrome with `tables` position fields of
    // `fieldBits` bits. Throws UsageError on a module that cannot be judged as given,
    // MissingPartError when a tool is missing.
    hdljudge::Judgement Judge(const linearcode::ParityCheckMatrix& matrix, int tables,
                              int fieldBits) const;
    // Proves the module equal to the code's reference decoder of `errors` errors, for a code too
    // long to read a table of. Refuses (UsageError) a field that does not read every position,
    // where a disagreement might be forced and a counterexample would decide nothing.
    // The module of the bench's code: the matrix's syndrome over the bench's two tables.
    hdljudge::Judgement JudgeBench(const matrixdecoder::ParityMatrix& matrix) const;
    // The module of any code, through the position fields of the ROM of `tables` tables that the
    // code's matrix makes; `command` names the caller in the refusal of a code whose table is
    // too long to read (UsageError).
    hdljudge::Judgement JudgeCodeTable(const CodeUnderTest& tested, int tables,
                                       const std::string& command) const;
    hdljudge::Judgement JudgeAgainstReference(const linearcode::LinearCode& code, int errors,
                                              int fieldBits) const;

    // "Decoder under test: Verilog module NAME in FILE, judged by table extraction and proof: ..."
    // and, when the judgement decides nothing or finds another function, why, with the block.
    void WriteText(std::ostream& out, const hdljudge::Judgement& judged,
                   const std::string& matrixFile, int length) const;
    nlohmann::ordered_json Json(const hdljudge::Judgement& judged, int length) const;

    // The judgement alone, as text or JSON, for a command that stops at it.
    void WriteJudgement(std::ostream& out, const hdljudge::Judgement& judged, bool json,
                        const std::string& matrixFile, int length) const;

    // The module's table in place of the pair's ROM decoder. Throws UsageError for a table whose
    // counts the bench's reports cannot hold (3 or more).
    static void UseTable(const hdljudge::Judgement& judged, analysis::DecoderPair& pair);
    // The module's table as the core's decoder of the matrix: through the ROM's position field,
    // or as it stands when no ROM holds it.
    static linearcode::TableDecoder TableDecoderOf(const hdljudge::Judgement& judged,
                                                   const linearcode::ParityCheckMatrix& matrix);

    // The exit status of a judgement that gives no verdict from the table, or none when the
    // verdict is the table's.
    static std::optional<int> StatusWithoutVerdict(const hdljudge::Judgement& judged);
    // For a command that stops at such a judgement: writes it (WriteJudgement) and returns its
    // status; none, and nothing written, when the verdict is the table's.
    std::optional<int> StopWithoutVerdict(std::ostream& out, const hdljudge::Judgement& judged,
                                          bool json, const std::string& matrixFile,
                                          int length) const;

    // On a terminal (context.options.progressOnTerminal), the proofs that follow draw their
    // elapsed time against --proof-seconds on context.err.
    void ShowProofProgress(const CommandContext& context) const {
        if (context.options.progressOnTerminal) progressTo_ = &context.err;
    }

private:
    // Runs `judge` on the module with its port map and the proof's time limit, the judge's
    // errors turned into bchtool's (bad input, a missing tool).
    hdljudge::Judgement WithModule(
        const std::function<hdljudge::Judgement(const hdljudge::ModuleUnderTest&,
                                                const hdljudge::Limits&)>& judge) const;

    CLI::Option* hdlOption_ = nullptr;
    hdljudge::ModuleUnderTest module_;
    std::string ports_;
    double proofSeconds_ = 180;
    bool listPorts_ = false;
    mutable std::ostream* progressTo_ = nullptr;
};

// The decoder under test's options of a verdict command read and checked: a ROM image's names,
// the options that go with --hdl, and not both of them. Throws UsageError.
void PrepareDecoderUnderTest(DecoderOption& decoder, const HdlOption& hdl,
                             const RunOptions& options);

}  // namespace bchtool
