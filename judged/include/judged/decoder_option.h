// The decoder under test of the verdicts (compare, survey, curve, simulate) as a value, and where
// it comes from: its origin, named in every report.
//
//   judged::DecoderOption decoder;                   // the ROM built from MATRIX
//   decoder.NameRom("rom.hex");                      // or a ROM image
//   decoder.Prepare();                               // refuses what cannot be read
//   const analysis::DecoderPair pair = decoder.BenchPair(matrix);                 // the bench
//   const linearcode::DecoderRom rom = decoder.CodeRom(tested, code.romTables()); // any code
//
// Origins:
//   - "matrix": the ROM built from MATRIX, exactly as the window builds it (the default);
//   - "rom-image": a ROM image FILE [and its DecROM_B file] in a layout (2x2kx8 unless named)
//     and a format, the tables read in any of the formats `bchtool rom` writes
//     (hardware/rom_images.h), the format by FILE's extension unless one is named. The syndrome
//     still comes from MATRIX, as in the hardware, where the matrix's logic addresses the ROM.
// Both are functions of the syndrome alone, so every verdict on them rests on syndrome classes,
// and the reports of an image say so.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/syndrome_decoders.h"
#include "hardware/rom_images.h"
#include "judged/code_option.h"
#include "linearcode/decoder_rom.h"
#include "linearcode/table_decoder.h"
#include "matrixdecoder/parity_matrix.h"

namespace judged {

// Where the decoder under test comes from. A further origin gets its name here, its decoders in
// BenchPair and CodeDecoder, and its words in Description and Basis.
enum class DecoderOrigin { kMatrix, kRomImage };

// "matrix", "rom-image": the origin in the JSON reports.
std::string_view NameOf(DecoderOrigin origin);

class DecoderOption {
public:
    // The image in `file` in place of the ROM built from MATRIX. An image named by an empty name
    // is still an image (refused when it is read), never the matrix's own ROM judged in its place.
    void NameRom(std::string file) {
        romFile_ = std::move(file);
        romNamed_ = true;
    }
    // The file of DecROM_B of a split pair (the image holds DecROM_A).
    void NameRomB(std::string file) {
        romFileB_ = std::move(file);
        romBNamed_ = true;
    }
    // The image's layout ("2x2kx8" unless named) and format (by the file's extension unless
    // named); checked by Prepare.
    void NameLayout(std::string layout) { layout_ = std::move(layout); }
    void NameFormat(std::string format) { format_ = std::move(format); }

    DecoderOrigin origin() const {
        return romNamed_ ? DecoderOrigin::kRomImage : DecoderOrigin::kMatrix;
    }
    // Whether the decoder under test comes from elsewhere than MATRIX's own ROM.
    bool given() const { return origin() != DecoderOrigin::kMatrix; }

    // The files the origin reads.
    std::vector<std::string> Inputs() const;

    // Checks the names of the format and layout, and that the format can be told; UsageError.
    void Prepare() const;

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

    // The image's files, its format's name and its layout, as the reports name them.
    const std::string& romFile() const { return romFile_; }
    const std::string& romFileB() const { return romFileB_; }
    std::string formatName() const;
    const std::string& layout() const { return layout_; }
    // After an image was read: a layout that makes it far closer to the ROM its matrix builds
    // than the layout given, for the report to name.
    const std::optional<hardware::LayoutHint>& layoutHint() const { return layoutHint_; }

protected:
    // What the command line binds.
    std::string romFile_, romFileB_, layout_{"2x2kx8"}, format_;
    bool romNamed_ = false, romBNamed_ = false;

private:
    // The image read in the layout given; the reading sets layoutHint_ when another layout would
    // make it far closer to `built`, the ROM its matrix builds, so that the report can say so.
    linearcode::DecoderRom ReadImageWithHint(const hardware::RomShape& shape,
                                             const linearcode::DecoderRom& built) const;

    mutable std::optional<hardware::LayoutHint> layoutHint_;
};

}  // namespace judged
