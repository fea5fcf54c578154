// The decoder under test of the verdict commands (compare, survey, curve, simulate), chosen in
// one place, and where it comes from: its origin, named in every report.
//
//   DecoderOption decoder_;
//   decoder_.Add(subcommand());                       // in the command's constructor
//   decoder_.Prepare(options);                        // in Prepare: refuses what cannot be read
//   const analysis::DecoderPair pair = decoder_.BenchPair(matrix);              // the bench
//   const linearcode::DecoderRom rom = decoder_.CodeRom(tested, code_.romTables());  // --code
//   decoder_.WriteText(context.out, matrixFile_,
//                      [&](std::ostream& out) { WriteText(out, report); });
//
// Origins:
//   - "matrix": the ROM built from MATRIX, exactly as the window builds it (the default);
//   - "rom-image": --rom FILE [--rom-b FILE] [--layout L] [--rom-format F], the tables read from
//     a ROM image in any of the formats `bchtool rom` writes (hardware/rom_images.h), the format
//     by FILE's extension unless --rom-format names it. The syndrome still comes from MATRIX, as
//     in the hardware, where the matrix's logic addresses the ROM.
// Both are functions of the syndrome alone, so every verdict on them rests on syndrome classes,
// and the reports of an image say so. Without an origin option every report is what it was,
// byte for byte: the origin line, the CSV comment and the JSON field come with --rom only.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/syndrome_decoders.h"
#include "code_option.h"
#include "command.h"
#include "hardware/rom_images.h"
#include "linearcode/decoder_rom.h"
#include "linearcode/table_decoder.h"

namespace bchtool {

// Where the decoder under test comes from. A further origin gets its name here, its options in
// Add, its decoders in BenchPair and CodeDecoder, and its words in Description and Basis.
enum class DecoderOrigin { kMatrix, kRomImage };

// "matrix", "rom-image": the origin in the JSON reports.
std::string_view NameOf(DecoderOrigin origin);

class DecoderOption {
public:
    void Add(CLI::App& command);

    // An image named by an empty --rom is still an image (refused when it is read), never the
    // matrix's own ROM judged in its place.
    DecoderOrigin origin() const {
        const bool image = romOption_ != nullptr ? romOption_->count() > 0 : !romFile_.empty();
        return image ? DecoderOrigin::kRomImage : DecoderOrigin::kMatrix;
    }
    // Whether the decoder under test comes from elsewhere than MATRIX's own ROM.
    bool given() const { return origin() != DecoderOrigin::kMatrix; }

    // The files the origin reads, for the command's Inputs().
    std::vector<std::string> Inputs() const;

    // Checks the names of the format and layout, and that the format can be told; UsageError.
    void Prepare(const RunOptions& options);

    // Whether the verdict rests on syndrome classes (the decoder a function of its syndrome, each
    // class judged once), and the report's sentence saying how the decoder was judged.
    bool restsOnSyndromeClasses() const;
    std::string Basis() const;
    // "ROM image rom.bin (bin, 2x2kx8)", "ROM image a.mem and b.mem (mem, 2x2kx8, split pair)",
    // "ROM built from MATRIX".
    std::string Description(const std::string& matrixFile) const;

    // The bench's two decoders: the reference, and MATRIX's syndrome over the origin's tables.
    analysis::DecoderPair BenchPair(const matrixdecoder::ParityMatrix& matrix) const;
    // Any code's ROM of `tables` tables from the origin, read through the code's position field.
    linearcode::DecoderRom CodeRom(const CodeUnderTest& tested, int tables) const;
    linearcode::TableDecoder CodeDecoder(const CodeUnderTest& tested, int tables) const;

    // A report in text: the origin's lines go after its first line ("Matrix: ...").
    void WriteText(std::ostream& out, const std::string& matrixFile,
                   const std::function<void(std::ostream&)>& write) const;
    // A CSV report: a "#" comment line naming the origin before it.
    void WriteCsv(std::ostream& out, const std::string& matrixFile,
                  const std::function<void(std::ostream&)>& write) const;
    // A JSON report: "decoderUnderTest" after its "matrix".
    nlohmann::ordered_json WithOrigin(nlohmann::ordered_json json,
                                      const std::string& matrixFile) const;
    // The title of a picture: what it is of (the map's MATRIX, the curves' code), and the image
    // the decoder under test was read from ("m.txt, ROM rom.hex").
    std::string Title(const std::string& subject) const;

private:
    // The image read in the layout given; the reading sets layoutHint_ when another layout would
    // make it far closer to `built`, the ROM its matrix builds, so that the report can say so.
    linearcode::DecoderRom ReadImageWithHint(const hardware::RomShape& shape,
                                             const linearcode::DecoderRom& built) const;

    std::string romFile_, romFileB_, layout_{"2x2kx8"}, format_;
    mutable std::optional<hardware::LayoutHint> layoutHint_;
    CLI::Option* romOption_ = nullptr;
    CLI::Option* romBOption_ = nullptr;
};

}  // namespace bchtool
