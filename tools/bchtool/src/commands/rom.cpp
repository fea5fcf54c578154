// `bchtool rom MATRIX OUT --format F [--layout L] [--split]`: the decoder ROM, built as the window
// builds it, in the file a programmer, an FPGA flow or firmware reads.
#include "command.h"
#include "files/output_file.h"
#include "hardware/rom_formats.h"
#include "matrixdecoder/decoder_rom.h"

namespace bchtool {
namespace {

class RomCommand : public Command {
public:
    explicit RomCommand(CLI::App& app)
        : Command(app.add_subcommand(
              "rom",
              "Builds the decoder ROM from MATRIX and writes it to OUT in a hardware tool's "
              "format; with --split, one file per table, named OUT with _a and _b before its "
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
                                    "the high byte (default 2x2kx8)");
        subcommand().add_flag("--split", split_,
                              "Write DecROM_A and DecROM_B to files of their own (2x2kx8 only)");
    }

    int Run(const CommandContext& context) override {
        hardware::RomFormatOptions format;
        try {
            format = {hardware::RomFormatNamed(format_), hardware::RomLayoutNamed(layout_), split_};
            // Refuses a combination the format cannot express before the matrix is read.
            hardware::RomFiles(matrixdecoder::DecoderRom{}, format);
        } catch (const hardware::RomFormatError& e) {
            throw UsageError(e.what());
        }

        matrixdecoder::DecoderRom rom;
        matrixdecoder::BuildDecoderRom(LoadMatrix(context, matrixFile_), rom);
        const std::vector<hardware::RomFile> files = hardware::RomFiles(rom, format);
        std::vector<files::OutputContents> outputs;
        outputs.reserve(files.size());
        for (const hardware::RomFile& file : files) {
            outputs.push_back({FileName(file.suffix), file.contents, "ROM file"});
        }
        // A split pair is one result: both files are written, or neither changes.
        WriteFiles(context, outputs);
        for (const files::OutputContents& output : outputs) {
            context.out << output.fileName << "\n";
        }
        return kExitSuccess;
    }

    std::vector<std::string> Inputs() const override { return {matrixFile_}; }
    std::vector<files::PlannedOutput> Outputs() const override {
        if (!split_) return {{outFile_, "ROM file"}};
        if (files::InheritedDescriptorOf(outFile_) >= 0) {
            throw UsageError("--split writes two files; " + outFile_ +
                             " is a standard stream, which can take only one");
        }
        return {{FileName("_a"), "ROM file"}, {FileName("_b"), "ROM file"}};
    }
    bool PrintsReport() const override { return false; }

private:
    // A split table's file: OUT with the suffix before its extension; a standard stream as it is.
    std::string FileName(const std::string& suffix) const {
        return suffix.empty() ? outFile_ : hardware::RomFileName(outFile_, suffix);
    }

    std::string matrixFile_, outFile_, format_;
    std::string layout_{hardware::NameOf(hardware::RomLayout::kTwoTables)};
    bool split_ = false;
};

}  // namespace

std::unique_ptr<Command> AddRomCommand(CLI::App& app) { return std::make_unique<RomCommand>(app); }

}  // namespace bchtool
