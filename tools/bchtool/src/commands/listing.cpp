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

    int Run(const CommandContext&) override {
        const matrixdecoder::ParityMatrix matrix = LoadMatrix(matrixFile_);
        matrixdecoder::DecoderRom rom;
        matrixdecoder::BuildDecoderRom(matrix, rom);
        matrixdecoder::OutputOptions output;
        output.mustNotReplace.push_back({matrixFile_, "matrix file it is built from"});
        matrixdecoder::WriteRomListing(listingFile_, rom, output);
        return kExitSuccess;
    }

private:
    std::string matrixFile_, listingFile_;
};

}  // namespace

std::unique_ptr<Command> AddListingCommand(CLI::App& app) {
    return std::make_unique<ListingCommand>(app);
}

}  // namespace bchtool
