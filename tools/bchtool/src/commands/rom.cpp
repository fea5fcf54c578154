// `bchtool rom MATRIX OUT --format F [--layout L] [--split] [--code CODE]`: the decoder ROM,
// built as the window builds it, in the file a programmer, an FPGA flow or firmware reads.
#include "code_option.h"
#include "command.h"
#include "files/output_file.h"
#include "hardware/rom_formats.h"

namespace bchtool {
namespace {

// Builds a decoder ROM from a matrix file and writes it in a chosen hardware format, as one file
// or one per table. Run turns the option texts into a format, checks that the code's shape fits
// it, builds the ROM, renders the files and writes them together before printing their names.
// Outputs predicts those names without building the ROM, so it and Run both go through FileName.
// The table count comes from code_, which Prepare reads.
class RomCommand : public Command {
public:
    explicit RomCommand(CLI::App& app)
        : Command(app.add_subcommand(
              "rom",
              "Builds the decoder ROM from MATRIX and writes it to OUT in a hardware tool's "
              "format; with --split, one file per table, named OUT with _a, _b, ... before its "
              "extension")) {
        subcommand().add_option("MATRIX", matrixFile_, "Matrix file")->required();
        subcommand()
            .add_option("OUT", outFile_, "File to write (replaced if it exists)")
            ->required();
        subcommand()
            .add_option("--format", format_, "One of " + hardware::RomFormatNames())
            ->required();
        subcommand().add_option("--layout", layout_,
                                "One of " + hardware::RomLayoutNames() +
                                    ": two 2048 x 8 tables, one 4096 x 8 table with address bit "
                                    "11 selecting DecROM_B, or 2048 x 16 words with DecROM_A in "
                                    "the high byte (default 2x2kx8: the tables, of any code)");
        subcommand().add_flag("--split", split_,
                              "Write each table (DecROM_A, DecROM_B, ...) to a file of its own "
                              "(2x2kx8 only)");
        code_.Add(subcommand());
    }

    int Run(const CommandContext& context) override {
        hardware::RomFormatOptions format;
        try {
            // Both names are looked up in one try block, so an unknown format and an unknown
            // layout end in the same kind of usage error.
            format = {hardware::RomFormatNamed(format_), hardware::RomLayoutNamed(layout_), split_};
        } catch (const hardware::RomFormatError& e) {
            throw UsageError(e.what());
        }
        // One title serves the shape check and the contents of the files.
        const std::string title = hardware::CodeTitle(code_.code());
        try {
            // Refuses what the format cannot express before the matrix is read.
            hardware::CheckRomShape(format, code_.romTables(), code_.code().checkCount(), title);
        } catch (const hardware::RomFormatError& e) {
            throw UsageError(e.what());
        }
        const linearcode::DecoderRom rom =
            BuildRomUnderTest(code_.LoadMatrix(context, matrixFile_), code_.romTables());
        // This variable does not hide the namespace files in the lines below: a name before :: is
        // looked up among namespaces and types, not variables.
        const std::vector<hardware::RomFile> files = hardware::RomFiles(rom, format, title);
        std::vector<files::OutputContents> outputs;
        outputs.reserve(files.size());
        for (const hardware::RomFile& file : files) {
            // A file's suffix decides its name; an empty one leaves OUT as given.
            outputs.push_back({FileName(file.suffix), file.contents, "ROM file"});
        }
        // Split tables are one result: every file is written, or none changes.
        WriteFiles(context, outputs);
        // Names are printed after WriteFiles returns, so an exception from it lists none.
        for (const files::OutputContents& output : outputs) {
            context.out << output.fileName << "\n";
        }
        return kExitSuccess;
    }

    void Prepare(const RunOptions& options) override { code_.Read(options, matrixFile_); }

    std::vector<std::string> Inputs() const override {
        std::vector<std::string> inputs = code_.Inputs();
        inputs.insert(inputs.begin(), matrixFile_);
        return inputs;
    }
    std::vector<files::PlannedOutput> Outputs() const override {
        // Without --split the tables share one file, whatever their number.
        if (!split_) return {{outFile_, "ROM file"}};
        const int tables = code_.romTables();
        // Several files cannot share one stream, but a code with a single table passes even with
        // --split. The message spells out two tables as a word and gives three as 3.
        if (tables > 1 && files::InheritedDescriptorOf(outFile_) >= 0) {
            throw UsageError("--split writes " + (tables == 2 ? "two" : std::to_string(tables)) +
                             " files; " + outFile_ +
                             " is a standard stream, which can take only one");
        }
        std::vector<files::PlannedOutput> outputs;
        outputs.reserve(static_cast<std::size_t>(tables));
        for (int j = 0; j < tables; ++j) {
            // The suffixes have to agree with those RomFiles gives in Run. For OUT rom.hex and the
            // suffix _a the planned file is rom_a.hex.
            outputs.push_back({FileName(hardware::RomTableSuffix(j)), "ROM file"});
        }
        return outputs;
    }
    bool PrintsReport() const override { return false; }

private:
    // A split table's file: OUT with the suffix before its extension; a standard stream as it is.
    std::string FileName(const std::string& suffix) const {
        return suffix.empty() ? outFile_ : hardware::RomFileName(outFile_, suffix);
    }

    std::string matrixFile_, outFile_, format_;
    // The default is stored as text taken from NameOf, so it goes through the same RomLayoutNamed
    // lookup as a value typed by the user.
    std::string layout_{hardware::NameOf(hardware::RomLayout::kTwoTables)};
    bool split_ = false;
    CodeOption code_;
};

}  // namespace

std::unique_ptr<Command> AddRomCommand(CLI::App& app) { return std::make_unique<RomCommand>(app); }

}  // namespace bchtool
