// `bchtool compare MATRIX`: the exact agreement over all 2^32 received blocks, optionally checked
// by brute force and drawn as the agreement map.
#include <chrono>
#include <cstdio>

#include "analysis/agreement.h"
#include "analysis/error_patterns.h"
#include "analysis/workers.h"
#include "bchtool/drawing.h"
#include "bchtool/report.h"
#include "command.h"
#include "numbers.h"

namespace bchtool {
namespace {

// "\rbrute force:  37% of 4294967296 blocks, 3.1 s" redrawn in place.
analysis::BruteForceProgress TerminalProgress(std::ostream& err) {
    const auto start = std::chrono::steady_clock::now();
    return [&err, start](std::uint64_t done, std::uint64_t total) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char line[96];
        std::snprintf(line, sizeof line, "\rbrute force: %3d%% of %llu blocks, %.1f s",
                      static_cast<int>(100 * done / total), static_cast<unsigned long long>(total),
                      seconds);
        err << line << (done == total ? "\n" : "") << std::flush;
    };
}

class CompareCommand : public Command {
public:
    explicit CompareCommand(CLI::App& app)
        : Command(app.add_subcommand(
              "compare",
              "Exact agreement of the decoder under test (ROM built from MATRIX) with the "
              "reference decoder over all 2^32 received blocks, and the verdict: whether they "
              "disagree only where the ROM's 5-bit position field forces it")) {
        CLI::App& sub = subcommand();
        sub.add_option("MATRIX", matrixFile_, "Matrix file")->required();
        sub.add_flag("--json", json_, "Print the comparison as JSON");
        sub.add_flag("--strict", strict_,
                     "Fail (exit status 1) on forced disagreements too, i.e. on any block");
        mapOption_ =
            sub.add_option(
                   "--map", mapFile_,
                   "Also draw the 32x32 agreement map of single and double errors to this PNG file")
                ->type_name("FILE");
        sub.add_flag("--brute-force", bruteForce_,
                     "Also decode every one of the 2^32 blocks with both decoders and print that "
                     "table (a few seconds on 2 threads)");
        sub.add_option("--threads", threads_,
                       "Threads of the brute force, 1 to 1024 (default: all available)")
            ->transform(Count(1, 1024))
            ->needs("--brute-force");
    }

    int Run(const CommandContext& context) override {
        Comparison comparison;
        comparison.matrixName = matrixFile_;
        const analysis::DecoderPair pair =
            analysis::MakeDecoderPair(LoadMatrix(context, matrixFile_));
        comparison.exact = analysis::CountAgreementExactly(pair);
        comparison.survey = analysis::SurveyErrorPatterns(pair);
        if (bruteForce_) {
            comparison.threads = threads_;
            comparison.bruteForce = analysis::CountAgreementByBruteForce(
                pair, {}, threads_,
                context.options.progressOnTerminal ? TerminalProgress(context.err)
                                                   : analysis::BruteForceProgress{});
        }

        const ComparisonReport report = MakeComparisonReport(comparison);
        if (json_) {
            WriteJson(context.out, ToJson(report));
        } else {
            WriteText(context.out, report);
        }
        // The report stands on its own; a map that cannot be written is reported after it.
        if (mapOption_->count() > 0) {
            const DrawingFunctions& drawing =
                context.options.drawing != nullptr ? *context.options.drawing : LoadDrawing();
            WriteAgreementMap(drawing, mapFile_, analysis::AgreementGridOf(comparison.survey),
                              matrixFile_, context.output);
        }
        if (!comparison.bruteForceMatchesExact()) {
            context.err << "bchtool: the brute force and the exact count differ; this is a "
                           "fault in bchtool\n";
            return kExitInternalFault;
        }
        return report.passes(strict_) ? kExitSuccess : kExitVerdictFails;
    }

    std::vector<std::string> Inputs() const override { return {matrixFile_}; }
    std::vector<files::PlannedOutput> Outputs() const override {
        if (mapOption_->count() == 0) return {};
        return {{mapFile_, "agreement map"}};
    }

private:
    std::string matrixFile_;
    bool json_ = false;
    bool strict_ = false;
    std::string mapFile_;
    CLI::Option* mapOption_ = nullptr;
    bool bruteForce_ = false;
    unsigned threads_ = analysis::AvailableProcessors();
};

}  // namespace

std::unique_ptr<Command> AddCompareCommand(CLI::App& app) {
    return std::make_unique<CompareCommand>(app);
}

}  // namespace bchtool
