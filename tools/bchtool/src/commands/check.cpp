// `bchtool check MATRIX`: what the matrix is, seen from the decoder it builds.
#include "analysis/matrix_check.h"
#include "bchtool/report.h"
#include "command.h"

namespace bchtool {
namespace {

class CheckCommand : public Command {
public:
    explicit CheckCommand(CLI::App& app)
        : Command(app.add_subcommand(
              "check",
              "Says what MATRIX is: whether it checks the (32,21) code, which single and double "
              "errors it cannot tell apart, and which ROM entries the 5-bit position field cannot "
              "carry")) {
        subcommand().add_option("MATRIX", matrixFile_, "Matrix file")->required();
        subcommand().add_flag("--json", json_, "Print the findings as JSON");
    }

    int Run(const CommandContext& context) override {
        const analysis::DecoderPair pair =
            analysis::MakeDecoderPair(LoadMatrix(context, matrixFile_));
        const CheckReport report = MakeCheckReport(matrixFile_, analysis::CheckMatrix(pair));
        if (json_) {
            WriteJson(context.out, ToJson(report));
        } else {
            WriteText(context.out, report);
        }
        return report.checksTheCode ? kExitSuccess : kExitVerdictFails;
    }

    std::vector<std::string> Inputs() const override { return {matrixFile_}; }

private:
    std::string matrixFile_;
    bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> AddCheckCommand(CLI::App& app) {
    return std::make_unique<CheckCommand>(app);
}

}  // namespace bchtool
