// `bchtool hdl MATRIX OUT.v [--readmemh PREFIX] [--code CODE]`: the decoder under test, built
// from MATRIX, as one synthesisable Verilog-2001 module.
#include <optional>

#include "code_option.h"
#include "command.h"
#include "files/output_file.h"
#include "hardware/rom_formats.h"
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
              "syndrome out, received[p] being position p as on the window's ruler (received[n:1] "
              "and corrected[n:1] for a code of n positions)")) {
        subcommand().add_option("MATRIX", matrixFile_, "Matrix file")->required();
        subcommand()
            .add_option("OUT", outFile_, "Verilog file to write (replaced if it exists)")
            ->required();
        subcommand()
            .add_option("--readmemh", readmemhPrefix_,
                        "Read the tables with $readmemh from PREFIX_a.mem and PREFIX_b.mem "
                        "(PREFIX_c.mem, ... for a code that corrects more errors) instead of case "
                        "statements, which a code of more than 12 checks cannot have (write them "
                        "with: bchtool rom MATRIX PREFIX.mem --format mem --split)")
            ->check(hardware::ReadmemhPrefixProblem);
        code_.Add(subcommand());
    }

    void Prepare(const RunOptions& options) override { code_.Read(options, matrixFile_); }

    int Run(const CommandContext& context) override {
        hardware::VerilogDecoderOptions module;
        module.matrixFileName = matrixFile_;
        module.readmemhPrefix = readmemhPrefix_;
        // Refuses a module that cannot be written before the matrix is read.
        const std::string problem =
            hardware::VerilogShapeProblem(code_.romTables(), code_.code().checkCount(), module);
        if (!problem.empty()) throw UsageError(problem);

        const CodeUnderTest tested = code_.LoadMatrix(context, matrixFile_);
        const std::string text = hardware::VerilogDecoderText(
            tested.matrix, BuildRomUnderTest(tested, code_.romTables()),
            hardware::CodeTitle(tested.code), module);
        WriteFiles(context, {{outFile_, text, "Verilog file"}});
        return kExitSuccess;
    }

    std::vector<std::string> Inputs() const override {
        std::vector<std::string> inputs = code_.Inputs();
        inputs.insert(inputs.begin(), matrixFile_);
        return inputs;
    }
    std::vector<files::PlannedOutput> Outputs() const override {
        return {{outFile_, "Verilog file"}};
    }
    bool PrintsReport() const override { return false; }

private:
    std::string matrixFile_, outFile_;
    std::optional<std::string> readmemhPrefix_;
    CodeOption code_;
};

}  // namespace

std::unique_ptr<Command> AddHdlCommand(CLI::App& app) { return std::make_unique<HdlCommand>(app); }

}  // namespace bchtool
