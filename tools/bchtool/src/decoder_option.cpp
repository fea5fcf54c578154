// --rom, --rom-b, --layout and --rom-format on the command line, and the origin in the reports.
#include "decoder_option.h"

#include <algorithm>
#include <sstream>

#include "hardware/rom_formats.h"
#include "hardware/rom_images.h"

namespace bchtool {

// The callbacks capture `this`, so the object must not move after Add. The other three options
// hold a pointer to `rom` through needs(), which makes CLI11 refuse them without --rom; hence
// --rom is added first.
void DecoderOption::Add(CLI::App& command) {
    // An empty --rom is still an image, refused when it is read.
    CLI::Option* rom =
        command
            .add_option_function<std::string>(
                "--rom", [this](const std::string& file) { NameRom(file); },
                "Judge the ROM image in FILE (as `bchtool rom` writes it: bin, ihex, mem, "
                "coe, mif, vhdl, c or asm) in place of the ROM built from MATRIX; the "
                "syndrome still comes from MATRIX")
            ->type_name("FILE");
    command
        .add_option_function<std::string>(
            "--rom-b", [this](const std::string& file) { NameRomB(file); },
            "With --rom: the file of DecROM_B of a split pair (--rom holds DecROM_A)")
        ->type_name("FILE")
        ->needs(rom);
    command
        .add_option("--layout", layout_,
                    "With --rom: the image's layout, one of " + hardware::RomLayoutNames() +
                        " (default 2x2kx8)")
        ->needs(rom);
    command
        .add_option("--rom-format", format_,
                    "With --rom: the image's format, one of " + hardware::RomFormatNames() +
                        " (default: by the file's extension)")
        ->needs(rom);
}

void DecoderOption::Prepare(const RunOptions& /*options*/) { judged::DecoderOption::Prepare(); }

void DecoderOption::WriteText(std::ostream& out, const std::string& matrixFile,
                              const std::function<void(std::ostream&)>& write) const {
    if (!given()) {
        write(out);
        return;
    }
    // The report is buffered whole because the origin's lines go inside it, not before it.
    std::ostringstream report;
    write(report);
    const std::string text = std::move(report).str();
    // For a report starting "Matrix: m.txt" the newline is at 13: characters 0 to 12 go out, then
    // the origin, then the text from 14. Without a newline, find gives npos and the minimum makes
    // the whole text the first line.
    const std::size_t firstLine = std::min(text.find('\n'), text.size());
    out << text.substr(0, firstLine) << "\n"
        << "Decoder under test: " << Description(matrixFile) << ", addressed by the syndrome of "
        << matrixFile << "\n"
        << "Judged: " << Basis() << "\n";
    if (layoutHint())
        out << "Layout: " << hardware::LayoutHintText(*layoutHint(), matrixFile) << "\n";
    // The test keeps substr in range: with no newline, firstLine + 1 is past the end and substr
    // would throw.
    if (firstLine + 1 < text.size()) out << text.substr(firstLine + 1);
}

void DecoderOption::WriteCsv(std::ostream& out, const std::string& matrixFile,
                             const std::function<void(std::ostream&)>& write) const {
    // The whole origin stays on one line, since a line break would leave its remainder without the
    // "#".
    if (given()) {
        out << "# decoder under test: " << Description(matrixFile)
            << ", addressed by the syndrome of " << matrixFile << "; " << Basis() << "\n";
    }
    write(out);
}

nlohmann::ordered_json DecoderOption::WithOrigin(nlohmann::ordered_json json,
                                                 const std::string& matrixFile) const {
    if (!given()) return json;
    // "files" is an array even for a single image, so readers handle one shape: one entry for
    // --rom, two for a split pair.
    nlohmann::ordered_json files = nlohmann::ordered_json::array({romFile_});
    if (!romFileB_.empty()) files.push_back(romFileB_);
    nlohmann::ordered_json described = {
        {"origin", std::string(NameOf(origin()))},
        {"description", Description(matrixFile)},
        {"files", files},
        {"format", formatName()},
        {"layout", layout_},
        {"syndromeFrom", matrixFile},
        {"verdictBasis", restsOnSyndromeClasses() ? "syndrome classes" : "every block"}};
    if (layoutHint()) described["layoutHint"] = hardware::LayoutHintText(*layoutHint(), matrixFile);
    // ordered_json appends new keys at the end, so the object is rebuilt to place one in the
    // middle: keys matrix, length become matrix, decoderUnderTest, length.
    nlohmann::ordered_json with = nlohmann::ordered_json::object();
    bool placed = false;
    for (auto& [key, value] : json.items()) {
        with[key] = value;
        if (key == "matrix") {
            with["decoderUnderTest"] = described;
            placed = true;
        }
    }
    // A report without a "matrix" key still gets its origin, as the last key.
    if (!placed) with["decoderUnderTest"] = described;
    return with;
}

std::string DecoderOption::Title(const std::string& subject) const {
    if (!given()) return subject;
    // Short: the picture's title line has room for little more than the names.
    return subject + ", ROM " + romFile_ + (romFileB_.empty() ? "" : " + " + romFileB_);
}

}  // namespace bchtool
