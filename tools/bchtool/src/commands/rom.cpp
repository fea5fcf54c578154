// `bchtool rom MATRIX OUT --format F [--layout L] [--split]`: the decoder ROM, built as the window
// builds it, in the file a programmer, an FPGA flow or firmware reads.
#include "command.h"
#include "hardware/rom_formats.h"
#include "matrixdecoder/decoder_rom.h"
#include "matrixdecoder/output_file.h"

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
        matrixdecoder::BuildDecoderRom(LoadMatrix(matrixFile_), rom);
        matrixdecoder::OutputOptions output;
        output.purpose = "ROM file";
        output.mustNotReplace.push_back({matrixFile_, "matrix file it is built from"});
        for (const hardware::RomFile& file : hardware::RomFiles(rom, format)) {
            const std::string name = hardware::RomFileName(outFile_, file.suffix);
            matrixdecoder::ReplaceFile(name, file.contents, output);
            context.out << name << "\n";
        }
        return kExitSuccess;
    }

private:
    std::string matrixFile_, outFile_, format_;
    std::string layout_{hardware::NameOf(hardware::RomLayout::kTwoTables)};
    bool split_ = false;
};

}  // namespace

std::unique_ptr<Command> AddRomCommand(CLI::App& app) { return std::make_unique<RomCommand>(app); }

}  // namespace bchtool
