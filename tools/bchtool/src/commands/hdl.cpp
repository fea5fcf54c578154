// `bchtool hdl MATRIX OUT.v [--readmemh PREFIX]`: the decoder under test, built from MATRIX, as
// one synthesisable Verilog-2001 module.
#include <optional>

#include "command.h"
#include "files/output_file.h"
#include "hardware/verilog_decoder.h"

namespace bchtool {
namespace {

class HdlCommand : public Command {
public:
    explicit HdlCommand(CLI::App& app)
        : Command(app.add_subcommand(
              "hdl",
              "Writes the decoder under test built from MATRIX as a Verilog module "
              "decoder_under_test to OUT: received[32:1] in, corrected[32:1], count, nonzero and "
              "syndrome out, received[p] being position p as on the window's ruler")) {
        subcommand().add_option("MATRIX", matrixFile_, "Matrix file")->required();
        subcommand()
            .add_option("OUT", outFile_, "Verilog file to write (replaced if it exists)")
            ->required();
        subcommand()
            .add_option("--readmemh", readmemhPrefix_,
                        "Read the tables with $readmemh from PREFIX_a.mem and PREFIX_b.mem "
                        "instead of case statements (write them with: bchtool rom MATRIX "
                        "PREFIX.mem --format mem --split)")
            ->check(hardware::ReadmemhPrefixProblem);
    }

    int Run(const CommandContext& context) override {
        const matrixdecoder::ParityMatrix matrix = LoadMatrix(context, matrixFile_);
        hardware::VerilogDecoderOptions module;
        module.matrixFileName = matrixFile_;
        module.readmemhPrefix = readmemhPrefix_;
        const std::string text = hardware::VerilogDecoderText(matrix, module);
        WriteFiles(context, {{outFile_, text, "Verilog file"}});
        return kExitSuccess;
    }

    std::vector<std::string> Inputs() const override { return {matrixFile_}; }
    std::vector<files::PlannedOutput> Outputs() const override {
        return {{outFile_, "Verilog file"}};
    }
    bool PrintsReport() const override { return false; }

private:
    std::string matrixFile_, outFile_;
    std::optional<std::string> readmemhPrefix_;
};

}  // namespace

std::unique_ptr<Command> AddHdlCommand(CLI::App& app) { return std::make_unique<HdlCommand>(app); }

}  // namespace bchtool
