// The decoder under test as a value: its origin, the image's files read into its tables.
#include "judged/decoder_option.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "files/io_error.h"
#include "hardware/rom_formats.h"
#include "matrixdecoder/decoder_rom.h"

namespace judged {
namespace {

// The image's bytes, up to hardware::MaxRomImageBytes(shape): a regular file above it is refused
// before it is read, a FIFO once it passes it.
hardware::RomImageFile ReadImageFile(const std::string& fileName, const hardware::RomShape& shape) {
    // The checks run from cheapest to dearest: the name, then the size of the opened file, then
    // the bytes as they arrive. Every refusal is thrown, so a returned file holds its whole
    // contents.
    files::RequireFileName(fileName, "ROM image");
    if (fileName == "-") {
        throw UsageError("a ROM image is read from a file (--rom -: standard input holds none)");
    }
    const std::uint64_t most = hardware::MaxRomImageBytes(shape);
    // The tail of both refusals below, worded to follow "more than the" or "passes the". With 2
    // tables and 8 checks it ends "bytes a ROM image of 2 tables of 2^8 entries may have".
    const std::string limit = std::to_string(most) + " bytes a ROM image of " +
                              std::to_string(shape.tables) +
                              (shape.tables == 1 ? " table of 2^" : " tables of 2^") +
                              std::to_string(shape.checks) + " entries may have";
    // Opening a FIFO for reading waits here until something opens it for writing. O_NOCTTY keeps a
    // terminal named as the image from becoming the process's controlling terminal.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        throw files::IoError(fileName, std::string("cannot open the ROM image for reading: ") +
                                           std::strerror(errno));
    }
    // Closes the descriptor on every way out, the throws below included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } const closer{fd};
    struct stat status {};
    // The size is asked of the open descriptor, so it belongs to the file that is then read even
    // if the name is replaced meanwhile. When fstat fails or the file is not regular, the check
    // inside the loop is the one that bounds it.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<std::uint64_t>(status.st_size) > most) {
        throw files::IoError(
            fileName, "is " + std::to_string(status.st_size) + " bytes, more than the " + limit);
    }
    hardware::RomImageFile file{fileName, {}};
    std::vector<char> buffer(std::size_t{1} << 16);
    for (;;) {
        const ssize_t got = ::read(closer.fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            throw files::IoError(fileName,
                                 std::string("cannot read the ROM image: ") + std::strerror(errno));
        }
        // End of file. An empty file comes back with empty contents and is not refused here.
        if (got == 0) return file;
        file.contents.append(buffer.data(), static_cast<std::size_t>(got));
        // Tested after the append, so contents can pass the bound by at most one buffer, 65536
        // bytes, before the refusal. A file of exactly `most` bytes is accepted.
        if (file.contents.size() > most) {
            throw files::IoError(fileName, "passes the " + limit + "; the rest is not read");
        }
    }
}

// A format given by name wins, and the file name is consulted only without one. Of a split pair
// only the first file's name is looked at, so both files are read in one format.
hardware::RomFormat FormatOf(const std::string& format, const std::string& romFile) {
    if (!format.empty()) {
        try {
            return hardware::RomFormatNamed(format);
        } catch (const hardware::RomFormatError& e) {
            throw UsageError(std::string("--rom-format: ") + e.what());
        }
    }
    const std::optional<hardware::RomFormat> known = hardware::RomFormatOfFileName(romFile);
    if (!known) {
        throw UsageError("the format of the ROM image " + romFile +
                         " does not show in its name; give --rom-format, one of " +
                         hardware::RomFormatNames());
    }
    return *known;
}

// The order matters: the first file comes first, and an empty b means the image is a single file.
std::vector<hardware::RomImageFile> ReadImageFiles(const std::string& a, const std::string& b,
                                                   const hardware::RomShape& shape) {
    std::vector<hardware::RomImageFile> files{ReadImageFile(a, shape)};
    if (!b.empty()) files.push_back(ReadImageFile(b, shape));
    return files;
}

// Turns a content error into a UsageError, while a failure to read the bytes has already left
// ReadImageFile as an IoError.
linearcode::DecoderRom ReadImage(const std::vector<hardware::RomImageFile>& files,
                                 hardware::RomFormat format, hardware::RomLayout layout,
                                 const hardware::RomShape& shape) {
    try {
        return hardware::ReadRomImage(files, format, layout, shape);
    } catch (const hardware::RomFormatError& e) {
        throw UsageError(e.what());
    }
}

}  // namespace

std::string_view NameOf(DecoderOrigin origin) {
    switch (origin) {
        case DecoderOrigin::kMatrix:
            return "matrix";
        case DecoderOrigin::kRomImage:
            return "rom-image";
    }
    // Reached only by a value outside the enumerators; without a default case a compiler can warn
    // when a new origin is not handled above.
    return "?";
}

std::vector<std::string> DecoderOption::Inputs() const {
    std::vector<std::string> inputs;
    if (!romFile_.empty()) inputs.push_back(romFile_);
    if (!romFileB_.empty()) inputs.push_back(romFileB_);
    return inputs;
}

// Checks names and options without opening an image. The results of FormatOf and RomLayoutNamed
// are dropped, since only their throwing matters here.
void DecoderOption::Prepare() const {
    if (!given()) return;
    files::RequireFileName(romFile_, "ROM image");
    // Elsewhere an empty romFileB_ means there is no second file, so this flag, not the string,
    // decides whether its name is checked.
    if (romBNamed_) files::RequireFileName(romFileB_, "ROM image's DecROM_B file");
    FormatOf(format_, romFile_);
    try {
        hardware::RomLayoutNamed(layout_);
    } catch (const hardware::RomFormatError& e) {
        throw UsageError(std::string("--layout: ") + e.what());
    }
}

// Gives the format actually used, also when it was told from the file name, and so throws
// UsageError when neither source tells it.
std::string DecoderOption::formatName() const {
    return std::string(hardware::NameOf(FormatOf(format_, romFile_)));
}

std::string DecoderOption::Description(const std::string& matrixFile) const {
    if (!given()) return "ROM built from " + matrixFile;
    return "ROM image " + romFile_ + (romFileB_.empty() ? "" : " and " + romFileB_) + " (" +
           formatName() + ", " + layout_ + (romFileB_.empty() ? "" : ", split pair") + ")";
}

// With an image, the ROM built from the matrix serves only for comparison in the layout hint; the
// decoder under test takes its entries from the image. The matrix itself is still the one under
// test.
analysis::DecoderPair DecoderOption::BenchPair(const matrixdecoder::ParityMatrix& matrix) const {
    if (!given()) return analysis::MakeDecoderPair(matrix);
    matrixdecoder::DecoderRom built;
    matrixdecoder::BuildDecoderRom(matrix, built);
    const linearcode::DecoderRom rom =
        ReadImageWithHint(hardware::BenchRomShape(), matrixdecoder::CoreRomOf(built));
    analysis::DecoderPair pair;
    pair.matrix = matrix;
    pair.rom = matrixdecoder::BenchRomOf(rom);
    pair.reference = analysis::MakeReferenceDecoder();
    // Reads pair.rom, so the image must be stored there first.
    pair.underTest = analysis::MakeDecoderUnderTest(matrix, pair.rom);
    return pair;
}

linearcode::DecoderRom DecoderOption::CodeRom(const CodeUnderTest& tested, int tables) const {
    if (!given()) return BuildRomUnderTest(tested, tables);
    const hardware::RomShape shape{tables, tested.code.checkCount(), tested.code.length(),
                                   tested.code.romFieldBits()};
    // BuildRomUnderTest is evaluated before the image is read, so its refusal of position fields
    // wider than 8 bits covers images too.
    return ReadImageWithHint(shape, BuildRomUnderTest(tested, tables));
}

// Reads the files once and uses the same bytes for the tables and for the hint, as a FIFO could
// not be read twice. Each call replaces layoutHint_, which therefore speaks of the latest image
// read.
linearcode::DecoderRom DecoderOption::ReadImageWithHint(const hardware::RomShape& shape,
                                                        const linearcode::DecoderRom& built) const {
    const std::vector<hardware::RomImageFile> files = ReadImageFiles(romFile_, romFileB_, shape);
    const hardware::RomFormat format = FormatOf(format_, romFile_);
    // An unknown layout name would leave here as a RomFormatError; Prepare reports it as a
    // UsageError, so it belongs before this call.
    const hardware::RomLayout layout = hardware::RomLayoutNamed(layout_);
    linearcode::DecoderRom rom = ReadImage(files, format, layout, shape);
    layoutHint_ = hardware::BetterLayoutOf(files, format, layout, shape, rom, built);
    return rom;
}

linearcode::TableDecoder DecoderOption::CodeDecoder(const CodeUnderTest& tested, int tables) const {
    // The matrix under test goes with the ROM's entries, whether those were built from it or read
    // from an image.
    return linearcode::DecoderOfRom(tested.matrix, CodeRom(tested, tables));
}

bool DecoderOption::restsOnSyndromeClasses() const {
    return origin() == DecoderOrigin::kMatrix || origin() == DecoderOrigin::kRomImage;
}

std::string DecoderOption::Basis() const {
    if (origin() == DecoderOrigin::kRomImage) {
        return "the decoder is a function of its syndrome, so the verdict rests on syndrome "
               "classes: each block is judged by the image's entries at its syndrome";
    }
    return "the decoder is a function of its syndrome, so the verdict rests on syndrome classes";
}

}  // namespace judged
