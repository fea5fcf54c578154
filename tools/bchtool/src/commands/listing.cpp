// `bchtool listing MATRIX OUT [--code CODE]`: the window's ROM listing, from the same reader,
// build and writer; for another code, only where its ROM has the listing's two tables of 2048.
#include <algorithm>

#include "code_option.h"
#include "command.h"
#include "hardware/rom_formats.h"
#include "matrixdecoder/decoder_rom.h"
#include "matrixdecoder/rom_listing.h"

namespace bchtool {
namespace {

// The work splits over the base class's calls: Prepare settles the code options, and Run then
// loads the matrix and writes the file, with code_ carrying the chosen code between the two.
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
        code_.Add(subcommand());
    }

    void Prepare(const RunOptions& options) override { code_.Read(options, matrixFile_); }

    int Run(const CommandContext& context) override {
        const hardware::RomFormatOptions listing{hardware::RomFormat::kAsm,
                                                 hardware::RomLayout::kTwoTables, false};
        // The shape is checked before the matrix is loaded or the listing file opened, so a code
        // whose ROM cannot be listed is refused with nothing written. The format error is rethrown
        // as a usage error because the choice of code caused it.
        try {
            hardware::CheckRomShape(listing, code_.romTables(), code_.code().checkCount(),
                                    hardware::CodeTitle(code_.code()));
        } catch (const hardware::RomFormatError& e) {
            throw UsageError(e.what());
        }
        const linearcode::DecoderRom rom =
            BuildRomUnderTest(code_.LoadMatrix(context, matrixFile_), code_.romTables());
        matrixdecoder::WriteRomListing(listingFile_, matrixdecoder::BenchRomOf(rom),
                                       context.output);
        return kExitSuccess;
    }

    std::vector<std::string> Inputs() const override {
        std::vector<std::string> inputs = code_.Inputs();
        // The matrix goes in front of whatever files the code option names.
        inputs.insert(inputs.begin(), matrixFile_);
        return inputs;
    }
    std::vector<files::PlannedOutput> Outputs() const override {
        return {{listingFile_, "ROM listing file"}};
    }
    // Run puts nothing on context.out: the result is the listing file alone.
    bool PrintsReport() const override { return false; }

private:
    // CLI11 holds references to these strings and fills them while parsing, so the command must
    // stay at one address after construction.
    std::string matrixFile_, listingFile_;
    CodeOption code_;
};

}  // namespace

std::unique_ptr<Command> AddListingCommand(CLI::App& app) {
    return std::make_unique<ListingCommand>(app);
}

}  // namespace bchtool
