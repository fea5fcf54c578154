// `bchtool hdl MATRIX OUT.v [--readmemh PREFIX] [--module NAME] [--registered]
// [--testbench FILE] [--code CODE]`: the decoder under test, built from MATRIX, as one
// synthesisable Verilog-2001 module, and a self-checking testbench of it.
#include <filesystem>
#include <optional>

#include "code_option.h"
#include "command.h"
#include "files/output_file.h"
#include "hardware/rom_formats.h"
#include "hardware/verilog_decoder.h"
#include "hardware/verilog_testbench.h"

namespace bchtool {
namespace {

// Turns a matrix file into a Verilog decoder module and, on request, a testbench with its vectors
// file. Prepare settles which code is meant; Run fills the module options, has their shape
// checked, loads the matrix, renders the texts and hands them to one WriteFiles call. Inputs and
// Outputs name the files without building anything, so Outputs has to list the same files that Run
// writes. The vectors file has no option of its own: its name is derived from testbenchFile_
// wherever it is needed, so that optional must be set before VectorsFile is called.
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
        // CLI11 runs a check while it parses, so a bad prefix is refused before the command does
        // any work.
        subcommand()
            .add_option("--readmemh", readmemhPrefix_,
                        "Read the tables with $readmemh from PREFIX_a.mem and PREFIX_b.mem "
                        "(PREFIX_c.mem, ... for a code that corrects more errors) instead of case "
                        "statements, which a code of more than 12 checks cannot have (write them "
                        "with: bchtool rom MATRIX PREFIX.mem --format mem --split)")
            ->check(hardware::ReadmemhPrefixProblem);
        subcommand()
            .add_option("--module", moduleName_,
                        "The module's name (default decoder_under_test); a Verilog identifier "
                        "that is no keyword of Verilog or SystemVerilog")
            ->type_name("NAME")
            ->check(hardware::VerilogIdentifierProblem);
        subcommand().add_flag(
            "--registered", registered_,
            "One register stage on the outputs: clk, rst (synchronous, active high) and in_valid "
            "in, out_valid out with the decoding one clock later");
        subcommand()
            .add_option("--testbench", testbenchFile_,
                        "Also write a self-checking testbench of the module to FILE, and its "
                        "vectors beside it, FILE with the extension .mem; it prints PASS, or the "
                        "first mismatches and ends with $fatal")
            ->type_name("FILE")
            ->check(TestbenchFileProblem);
        code_.Add(subcommand());
    }

    // Hands the code option the matrix's name along with the run options; Run then asks it for the
    // code and the table count before any matrix is loaded.
    void Prepare(const RunOptions& options) override { code_.Read(options, matrixFile_); }

    int Run(const CommandContext& context) override {
        hardware::VerilogDecoderOptions module;
        module.matrixFileName = matrixFile_;
        module.readmemhPrefix = readmemhPrefix_;
        // Without --module the struct's own default name stays. The testbench below is given
        // module.moduleName, not moduleName_, so both texts use one name in either case.
        if (moduleName_) module.moduleName = *moduleName_;
        module.registered = registered_;
        // The file of no new option is the one it always was; every other fits Verilator's -Wall
        // under any file name.
        module.anyFileName = moduleName_ || registered_ || testbenchFile_;
        // Refuses a module that cannot be written before the matrix is read.
        const std::string problem =
            hardware::VerilogShapeProblem(code_.romTables(), code_.code().checkCount(), module);
        if (!problem.empty()) throw UsageError(problem);

        // The same loaded matrix and code feed the module and the testbench, so the two describe
        // one decoder.
        const CodeUnderTest tested = code_.LoadMatrix(context, matrixFile_);
        const std::string text = hardware::VerilogDecoderText(
            tested.matrix, BuildRomUnderTest(tested, code_.romTables()),
            hardware::CodeTitle(tested.code), module);
        // Leaving here keeps VectorsFile from dereferencing an empty testbenchFile_.
        if (!testbenchFile_) {
            WriteFiles(context, {{outFile_, text, "Verilog file"}});
            return kExitSuccess;
        }
        // The testbench gets bare file names, not paths: for an OUT of build/dec.v it is told
        // dec.v.
        const hardware::VerilogTestbench bench = hardware::WriteVerilogTestbench(
            tested.code, DecoderUnderTestOf(tested, code_.romTables()), code_.romTables(),
            ReferenceDecoderOf(tested.code),
            {module.moduleName, registered_, BaseName(VectorsFile()), BaseName(outFile_),
             BaseName(*testbenchFile_)});
        // All texts exist before this call, so an exception while the testbench is being made
        // leaves OUT untouched.
        WriteFiles(context, {{outFile_, text, "Verilog file"},
                             {*testbenchFile_, bench.text, "testbench"},
                             {VectorsFile(), bench.vectors, "testbench vectors"}});
        return kExitSuccess;
    }

    std::vector<std::string> Inputs() const override {
        std::vector<std::string> inputs = code_.Inputs();
        // The matrix goes to the front, ahead of the files that the code option names.
        inputs.insert(inputs.begin(), matrixFile_);
        return inputs;
    }
    std::vector<files::PlannedOutput> Outputs() const override {
        std::vector<files::PlannedOutput> outputs = {{outFile_, "Verilog file"}};
        // The same condition as in Run: one output without --testbench, three with it.
        if (testbenchFile_) {
            outputs.push_back({*testbenchFile_, "testbench"});
            outputs.push_back({VectorsFile(), "testbench vectors"});
        }
        return outputs;
    }
    bool PrintsReport() const override { return false; }

private:
    // The testbench reads its vectors by the file's own name, from the directory the simulator
    // runs in, so that name goes into a Verilog string as it stands.
    static std::string TestbenchFileProblem(const std::string& file) {
        // A descriptor of zero or more means that the name stands for an open stream. CLI11 takes
        // a returned empty string as acceptance and any other string as the error text.
        if (files::InheritedDescriptorOf(file) >= 0) {
            return "the testbench needs a file name: its vectors are written beside it";
        }
        const std::string name = BaseName(VectorsFileOf(file));
        for (const char c : name) {
            // Where char is signed, a UTF-8 byte such as 0xC3 would be negative, compare below
            // 0x20 and be refused as a control character; as unsigned it is 195 and passes.
            const auto byte = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\' || byte < 0x20 || byte == 0x7F) {
                return "the testbench's vectors file " + name +
                       " would be named in a Verilog string, which cannot carry a double "
                       "quote, a backslash or a control character";
            }
        }
        return "";
    }
    static std::string VectorsFileOf(const std::string& testbenchFile) {
        // The directory stays and the last extension is replaced: sim/dec_tb.v gives
        // sim/dec_tb.mem. A name without an extension gets .mem appended.
        return std::filesystem::path(testbenchFile).replace_extension(".mem").string();
    }
    static std::string BaseName(const std::string& file) {
        return std::filesystem::path(file).filename().string();
    }
    // Needs testbenchFile_ to hold a value; Run and Outputs test it first.
    std::string VectorsFile() const { return VectorsFileOf(*testbenchFile_); }

    std::string matrixFile_, outFile_;
    // Empty means that the option was not given and the tables stay in case statements.
    std::optional<std::string> readmemhPrefix_;
    std::optional<std::string> moduleName_;
    bool registered_ = false;
    std::optional<std::string> testbenchFile_;
    CodeOption code_;
};

}  // namespace

std::unique_ptr<Command> AddHdlCommand(CLI::App& app) { return std::make_unique<HdlCommand>(app); }

}  // namespace bchtool
