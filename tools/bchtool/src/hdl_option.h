// --hdl FILE.v --top NAME [--ports MAP] [--latency N] [--proof-seconds S] on the command line: a
// Verilog module as the decoder under test (judged/hdl_option.h), and its judgement in the
// reports. A module the proof finds another function is reported with the block that shows it; a
// proof beyond its time limit decides nothing (exit status 4); a module faulty by design (a
// latch, a combinational loop, x or z on an output, a simulation that never settles) is exit
// status 5. --list-ports lists the module's ports and judges nothing.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <ostream>
#include <string>

#include "analysis/syndrome_decoders.h"
#include "code_option.h"
#include "command.h"
#include "decoder_option.h"
#include "hdljudge/hdl_judge.h"
#include "judged/hdl_option.h"
#include "linearcode/decoder_rom.h"
#include "linearcode/parity_check_matrix.h"
#include "linearcode/table_decoder.h"
#include "matrixdecoder/decoder_rom.h"
#include "matrixdecoder/parity_matrix.h"
#include "nlohmann/json.hpp"

namespace bchtool {

class HdlOption : public judged::HdlOption {
public:
    void Add(CLI::App& sub);
    // --list-ports: the command lists the module's ports (ListPorts) in place of judging it.
    bool listingPorts() const { return given() && listPorts_; }
    // The module's ports in its order, each with the role the port map gives it and the roles it
    // names that the module lacks; exit status 0. Throws as Judge does.
    int ListPorts(std::ostream& out) const;
    // The title of a picture: its subject and the module ("the (32,21) BCH code, module dec"),
    // short, as the title line has room for little more than the names.
    std::string Title(const std::string& subject) const { return subject + ", module " + top(); }

    // The module of the bench's code: the matrix's syndrome over the bench's two tables.
    hdljudge::Judgement JudgeBench(const matrixdecoder::ParityMatrix& matrix) const;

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
        if (context.options.progressOnTerminal) ShowProofProgressOn(&context.err);
    }

private:
    bool listPorts_ = false;
};

// The decoder under test's options of a verdict command read and checked: a ROM image's names,
// the options that go with --hdl, and not both of them. Throws UsageError.
void PrepareDecoderUnderTest(DecoderOption& decoder, const HdlOption& hdl,
                             const RunOptions& options);

}  // namespace bchtool
