// `bchtool listing MATRIX OUT`: the window's ROM listing, from the same reader, build and writer.
#include "command.h"
#include "matrixdecoder/decoder_rom.h"
#include "matrixdecoder/rom_listing.h"

namespace bchtool {
namespace {

class ListingCommand : public Command {
public:
    explicit ListingCommand(CLI::App& app)
        : Command(app.add_subcommand("listing",
                                     "Builds the decoder ROM from MATRIX and writes its assembler "
                                     "listing to OUT, as the window does")) {
        subcommand()
            .add_option("MATRIX", matrixFile_, "Matrix file: 11 data lines of 32 binary digits")
            ->required();
        subcommand()
            .add_option("OUT", listingFile_, "Listing file to write (replaced if it exists)")
            ->required();
    }

    int Run(const CommandContext& context) override {
        const matrixdecoder::ParityMatrix matrix = LoadMatrix(context, matrixFile_);
        matrixdecoder::DecoderRom rom;
        matrixdecoder::BuildDecoderRom(matrix, rom);
        matrixdecoder::WriteRomListing(listingFile_, rom, context.output);
        return kExitSuccess;
    }

    std::vector<std::string> Inputs() const override { return {matrixFile_}; }
    std::vector<files::PlannedOutput> Outputs() const override {
        return {{listingFile_, "ROM listing file"}};
    }
    bool PrintsReport() const override { return false; }

private:
    std::string matrixFile_, listingFile_;
};

}  // namespace

std::unique_ptr<Command> AddListingCommand(CLI::App& app) {
    return std::make_unique<ListingCommand>(app);
}

}  // namespace bchtool
