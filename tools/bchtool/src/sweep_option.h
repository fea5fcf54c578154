// The options of an exhaustive run of compare (the brute force, a C function) on the command
// line: --slice BITS, --shard I/N and --partial FILE, whose meaning judged/sweep_option.h holds,
// the partial result written, and the report RenderAgreementSweep makes of any such result, one
// shard's or a merged set's, with the verdict of the whole run, as compare and merge print it.
#pragma once

#include <CLI/CLI.hpp>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "command.h"
#include "files/output_file.h"
#include "judged/sweep_option.h"

namespace bchtool {

using judged::AddAgreementCounts;
using judged::AddCodeSweepCounts;
using judged::AddForcedCounts;
using judged::AgreementCountsOf;
using judged::CheckAgreementSweep;
using judged::CodeRowsOf;
using judged::IsAgreementSweep;
using judged::kBruteForceSweep;
using judged::kCallOutputBytes;
using judged::kCDecoderCodeSweep;
using judged::kCDecoderSweep;
using judged::MostCorrected;
using judged::SweptCode;
using judged::SweptCodeOf;
using judged::ValueOf;

// The report's line on what a C function wrote on its standard output, which no report shows.
std::string CallOutputLine(std::uint64_t bytes);

class SweepOption : public judged::SweepOption {
public:
    void Add(CLI::App& sub);

    // The PartialResult of this run (judged::SweepOption::Begin), written by this bchtool.
    shards::PartialResult Begin(
        std::string_view sweep, const matrixdecoder::ParityMatrix& matrix,
        const std::string& matrixName,
        std::vector<std::pair<std::string, std::string>> decoderInputs,
        std::vector<std::pair<std::string, std::string>> decoderNames) const;
    shards::PartialResult BeginCode(
        std::string_view sweep, const linearcode::LinearCode& code,
        const linearcode::ParityCheckMatrix& matrix, const std::string& matrixName,
        std::vector<std::pair<std::string, std::string>> decoderInputs,
        std::vector<std::pair<std::string, std::string>> decoderNames) const;

    std::vector<files::PlannedOutput> Outputs() const;
    // Writes the result as JSON to --partial's file, when one was given.
    void Write(const CommandContext& context, const shards::PartialResult& result) const;

private:
    // The result with bchtool's version and JSON schema.
    static shards::PartialResult Stamped(shards::PartialResult result);
};

// The report of an agreement sweep's result, text or JSON, and its exit status. A whole sweep
// (every shard of it run) has the verdict of the run: a C function or a module 0 when it agrees
// on every block and 1 when not; the brute force of a ROM 0 when it disagrees only where the
// position field forces it (with "strict", nowhere) and 1 when not, as compare judges, and 3 when
// the brute force and the exact count differ. A shard alone gives 0 (or 3), its verdict being the
// merge's.
int RenderAgreementSweep(std::ostream& out, const shards::PartialResult& result, bool json);

}  // namespace bchtool
