// The verdict commands on a ROM image (--rom): every image `bchtool rom` writes gives the verdict
// of the matrix it was written from, one entry changed moves the verdict by exactly the blocks
// that entry's syndrome addresses, every report names the image, and a broken image is refused
// with its line and exit status 2.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "analysis/agreement.h"
#include "bchtool_run.h"
#include "hardware/rom_formats.h"
#include "hardware/rom_images.h"
#include "linearcode/code_presets.h"
#include "linearcode/decoder_rom.h"
#include "linearcode/table_decoder.h"
#include "temp_dir.h"
#include "test_matrices.h"

namespace bchtool {
namespace {

using nlohmann::ordered_json;

class RomImageCommands : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        matrix_ = Write("matrix.txt", testmatrices::ReferenceMatrixFile());
        swapped_ = Write("swapped.txt", testmatrices::MatrixFile(testmatrices::SwappedMatrix()));
    }

    Invocation Run(const std::vector<std::string>& line) { return RunBchtoolWith(line); }

    // The JSON of a run that succeeded or failed its verdict, without the image's origin.
    ordered_json Json(const std::vector<std::string>& line) {
        const Invocation run = Run(line);
        EXPECT_TRUE(run.status == 0 || run.status == 1) << run.err;
        ordered_json json = ordered_json::parse(run.out);
        json.erase("decoderUnderTest");
        return json;
    }

    std::string matrix_, swapped_;
};

std::string HammingFile() { return std::string(BCH_SOURCE_DIR) + "/examples/hamming-7-4.txt"; }

// The text without the lines the image's origin adds.
std::string WithoutOrigin(const std::string& text) {
    std::istringstream in(text);
    std::string kept, line;
    while (std::getline(in, line)) {
        if (line.rfind("Decoder under test: ", 0) == 0 || line.rfind("Judged: ", 0) == 0 ||
            line.rfind("# decoder under test: ", 0) == 0)
            continue;
        kept += line + "\n";
    }
    return kept;
}

TEST_F(RomImageCommands, EveryImageGivesTheVerdictOfItsMatrix) {
    const struct {
        const char* format;
        const char* layout;
        bool split;
    } cases[] = {
        {"bin", "2x2kx8", false}, {"bin", "2x2kx8", true},   {"ihex", "4kx8", false},
        {"ihex", "2kx16", false}, {"mem", "2x2kx8", true},   {"mem", "2kx16", false},
        {"coe", "4kx8", false},   {"coe", "2x2kx8", true},   {"mif", "2x2kx8", false},
        {"mif", "2kx16", false},  {"vhdl", "2x2kx8", false}, {"vhdl", "4kx8", false},
        {"c", "2x2kx8", false},   {"c", "2kx16", false},     {"asm", "2x2kx8", false},
    };
    // The reference matrix (disagreements forced by the position field only) and one with two
    // columns swapped (disagreements nothing forces).
    for (const std::string& matrix : {matrix_, swapped_}) {
        const ordered_json expected = Json({"compare", matrix, "--json"});
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.format) + " " + c.layout + (c.split ? " split" : ""));
            std::vector<std::string> write = {"rom",    matrix,     Path("image.rom"), "--format",
                                              c.format, "--layout", c.layout};
            if (c.split) write.push_back("--split");
            ASSERT_EQ(Run(write).status, 0);
            std::vector<std::string> judge = {"compare", matrix,     "--json", "--rom-format",
                                              c.format,  "--layout", c.layout, "--rom"};
            if (c.split) {
                judge.insert(judge.end(), {Path("image_a.rom"), "--rom-b", Path("image_b.rom")});
            } else {
                judge.push_back(Path("image.rom"));
            }
            EXPECT_EQ(Json(judge), expected);
        }
    }
}

// Every report of every verdict command: the matrix's own figures, with the image named.
TEST_F(RomImageCommands, EveryReportNamesTheImageAndKeepsTheMatrixsFigures) {
    ASSERT_EQ(Run({"rom", matrix_, Path("rom.hex"), "--format", "ihex"}).status, 0);
    enum Form { kText, kCsv, kJson };
    const struct {
        std::vector<std::string> line;
        Form form;
    } cases[] = {
        {{"compare", matrix_}, kText},
        {{"compare", matrix_, "--json"}, kJson},
        {{"survey", matrix_}, kText},
        {{"survey", matrix_, "--csv"}, kCsv},
        {{"curve", matrix_, "--ebn0", "4", "6", "1"}, kText},
        {{"curve", matrix_, "--p", "0.01", "0.02", "0.01", "--csv"}, kCsv},
        {{"curve", matrix_, "--json"}, kJson},
        {{"simulate", matrix_, "--p", "0.02", "--frames", "4000", "--threads", "2"}, kText},
        {{"simulate", matrix_, "--p", "0.02", "--frames", "4000", "--threads", "2", "--json"},
         kJson},
    };
    for (const auto& c : cases) {
        std::vector<std::string> line = c.line;
        SCOPED_TRACE(line[0] + " " + line.back());
        const Invocation own = Run(line);
        line.insert(line.end(), {"--rom", Path("rom.hex")});
        const Invocation image = Run(line);
        ASSERT_EQ(image.status, own.status) << image.err;
        if (c.form == kJson) {
            ordered_json parsed = ordered_json::parse(image.out);
            EXPECT_EQ(parsed["decoderUnderTest"]["origin"], "rom-image");
            EXPECT_EQ(parsed["decoderUnderTest"]["verdictBasis"], "syndrome classes");
            parsed.erase("decoderUnderTest");
            EXPECT_EQ(parsed, ordered_json::parse(own.out));
            continue;
        }
        const std::string named =
            std::string(c.form == kCsv ? "# decoder under test: " : "\nDecoder under test: ") +
            "ROM image " + Path("rom.hex") + " (ihex, 2x2kx8)";
        EXPECT_NE(image.out.find(named), std::string::npos) << image.out;
        EXPECT_NE(image.out.find("the verdict rests on syndrome classes"), std::string::npos);
        EXPECT_EQ(WithoutOrigin(image.out), own.out);
    }
}

// The matrix's ROM written as 2kx16 and read as the default 2x2kx8 disagrees massively: the
// report names the layout to try, in text and JSON, and keeps its verdict and status; read as
// 2kx16 it agrees, with no such line.
TEST_F(RomImageCommands, AnImageReadInTheWrongLayoutNamesTheOneToTry) {
    ASSERT_EQ(Run({"rom", matrix_, Path("rom.bin"), "--format", "bin", "--layout", "2kx16"}).status,
              0);
    const std::string hint =
        "read as 2x2kx8 the image decodes 1157 of 2048 syndromes unlike the "
        "ROM built from " +
        matrix_ + ", read as 2kx16 none: was it written with --layout 2kx16?";
    for (const char* command : {"compare", "survey"}) {
        SCOPED_TRACE(command);
        const Invocation wrong = Run({command, matrix_, "--rom", Path("rom.bin")});
        EXPECT_EQ(wrong.status, std::string(command) == "compare" ? 1 : 0) << wrong.err;
        EXPECT_NE(wrong.out.find("\nJudged: "), std::string::npos);
        EXPECT_NE(wrong.out.find("\nLayout: " + hint + "\n"), std::string::npos) << wrong.out;
        const Invocation json = Run({command, matrix_, "--rom", Path("rom.bin"), "--json"});
        EXPECT_EQ(json.status, wrong.status);
        EXPECT_EQ(ordered_json::parse(json.out)["decoderUnderTest"]["layoutHint"], hint);

        const Invocation right =
            Run({command, matrix_, "--rom", Path("rom.bin"), "--layout", "2kx16", "--json"});
        EXPECT_EQ(right.status, 0) << right.err;
        EXPECT_FALSE(ordered_json::parse(right.out)["decoderUnderTest"].contains("layoutHint"));
        EXPECT_EQ(Run({command, matrix_, "--rom", Path("rom.bin"), "--layout", "2kx16"})
                      .out.find("\nLayout: "),
                  std::string::npos);
    }
}

// The image's tables, not MATRIX's own ROM, are what every command judges: the ROM of the matrix
// with two columns swapped, addressed by the reference matrix's syndrome, changes every figure.
TEST_F(RomImageCommands, EveryCommandJudgesTheImagesTables) {
    ASSERT_EQ(Run({"rom", swapped_, Path("swapped.bin"), "--format", "bin"}).status, 0);
    const std::vector<std::vector<std::string>> lines = {
        {"compare", matrix_, "--json"},
        {"survey", matrix_, "--json"},
        {"curve", matrix_, "--json", "--ebn0", "5", "6", "1"},
        {"simulate", matrix_, "--json", "--p", "0.02", "--frames", "4000", "--threads", "2"},
    };
    for (std::vector<std::string> line : lines) {
        SCOPED_TRACE(line[0]);
        const ordered_json own = Json(line);
        line.insert(line.end(), {"--rom", Path("swapped.bin")});
        EXPECT_NE(Json(line), own);
    }
}

// One entry changed: DecROM_A at the syndrome of a single error in position 5 names position 6.
// Every block of that syndrome, and no other, then decodes wrongly: 2^21 blocks of 2^32 by the
// exact count, and by the brute force on a slice, exactly the slice's blocks of that syndrome.
TEST_F(RomImageCommands, OneEntryChangedMovesTheVerdictByTheBlocksItAddresses) {
    const matrixdecoder::ParityMatrix matrix = testmatrices::ReferenceMatrix();
    const unsigned s = matrix.syndromeOf(blockcode::CodeWord{1} << (32 - 5));
    matrixdecoder::DecoderRom rom;
    matrixdecoder::BuildDecoderRom(matrix, rom);
    ASSERT_EQ(rom.decRomA[s], 5);
    matrixdecoder::DecoderRom changed = rom;
    changed.decRomA[s] = 6;
    const auto files = hardware::RomFiles(changed, {hardware::RomFormat::kMif});
    const std::string image = Write("changed.mif", files[0].contents);

    const ordered_json before = Json({"compare", matrix_, "--json"});
    const Invocation run = Run({"compare", matrix_, "--rom", image, "--json"});
    EXPECT_EQ(run.status, 1);  // the verdict fails
    const ordered_json after = ordered_json::parse(run.out);
    const auto disagreeing = [](const ordered_json& json) {
        return json["verdict"]["disagreeingBlocks"].get<std::uint64_t>();
    };
    EXPECT_EQ(disagreeing(after) - disagreeing(before), std::uint64_t{1} << 21);

    // The brute force over the slice of blocks with the top 16 bits 0xA5C3, on the decoders the
    // image gives, against the matrix's own.
    const linearcode::DecoderRom read =
        hardware::ReadRomImage({{image, files[0].contents}}, hardware::RomFormat::kMif,
                               hardware::RomLayout::kTwoTables, hardware::BenchRomShape());
    analysis::DecoderPair own = analysis::MakeDecoderPair(matrix);
    analysis::DecoderPair fromImage = own;
    std::copy(read.tables[0].begin(), read.tables[0].end(), fromImage.rom.decRomA.begin());
    std::copy(read.tables[1].begin(), read.tables[1].end(), fromImage.rom.decRomB.begin());
    fromImage.underTest = analysis::MakeDecoderUnderTest(matrix, fromImage.rom);
    const analysis::BlockRange slice{16, 0xA5C3u};
    std::uint64_t addressed = 0;
    for (std::uint32_t low = 0; low < (1u << 16); ++low) {
        addressed += matrix.syndromeOf(slice.prefix << 16 | low) == s ? 1 : 0;
    }
    ASSERT_GT(addressed, 0u);
    const analysis::Tally ownTally = analysis::CountAgreementByBruteForce(own, slice, 2).total();
    const analysis::Tally imageTally =
        analysis::CountAgreementByBruteForce(fromImage, slice, 2).total();
    EXPECT_EQ(imageTally.disagree - ownTally.disagree, addressed);
    EXPECT_EQ(analysis::CountAgreementExactly(fromImage, slice).table.total(), imageTally);
}

// Any code's image: hamming-7-4's one table of 8 entries, judged with --code, and one entry
// changed, checked against decoding every one of the 2^7 blocks.
TEST_F(RomImageCommands, AnyCodesImageGivesItsVerdictAndAChangedEntryItsBlocks) {
    const std::string hamming = HammingFile();
    const linearcode::LinearCode code = linearcode::MakePreset("hamming-7-4");
    ASSERT_EQ(
        Run({"rom", hamming, Path("h.mem"), "--format", "mem", "--code", "hamming-7-4"}).status, 0);
    // The shipped matrix builds the preset's ROM, so the preset's matrix decodes as it does.
    linearcode::DecoderRom rom = linearcode::BuildDecoderRom(code);
    ASSERT_EQ(Read(Path("h.mem")),
              hardware::RomFiles(rom, {hardware::RomFormat::kMem}, hardware::CodeTitle(code))[0]
                  .contents);
    const std::vector<std::vector<std::string>> commands = {
        {"compare"}, {"survey"}, {"curve"}, {"simulate", "--p", "0.05", "--frames", "2000"}};
    const auto line = [&](const std::vector<std::string>& command, const std::string& rom) {
        std::vector<std::string> words = command;
        words.insert(words.begin() + 1, hamming);
        words.insert(words.end(), {"--code", "hamming-7-4", "--json"});
        if (!rom.empty()) words.insert(words.end(), {"--rom", rom});
        return words;
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0]);
        EXPECT_EQ(Json(line(command, Path("h.mem"))), Json(line(command, "")));
    }

    const std::uint32_t s = 5;
    ASSERT_NE(rom.tables[0][s], 0);
    rom.tables[0][s] = static_cast<std::uint8_t>(rom.tables[0][s] % 7 + 1);  // another position
    const std::string image =
        Write("changed.coe",
              hardware::RomFiles(rom, {hardware::RomFormat::kCoe}, hardware::CodeTitle(code))[0]
                  .contents);
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0]);
        EXPECT_NE(Json(line(command, image)), Json(line(command, "")));
    }
    const ordered_json verdict = Json(line({"compare"}, image))["verdict"];

    // Every block decoded by the reference and by the changed image's decoder.
    const linearcode::TableDecoder reference = linearcode::BuildBoundedDistanceDecoder(code);
    const linearcode::TableDecoder underTest = linearcode::DecoderOfRom(code.matrix(), rom);
    std::uint64_t disagree = 0, addressed = 0;
    for (std::uint32_t block = 0; block < (1u << 7); ++block) {
        const linearcode::Word word = linearcode::Word::FromUint32(block);
        disagree += reference.entry(reference.syndromeOf(word)) !=
                            underTest.entry(underTest.syndromeOf(word))
                        ? 1
                        : 0;
        addressed += underTest.syndromeOf(word) == s ? 1 : 0;
    }
    EXPECT_EQ(addressed, 16u);
    EXPECT_EQ(disagree, 16u);  // the decoders agreed on every block before
    EXPECT_EQ(verdict["disagreeingBlocks"].get<std::uint64_t>(), disagree);
}

TEST_F(RomImageCommands, RefusesBrokenImagesAndBadUseWithExit2) {
    ASSERT_EQ(Run({"rom", matrix_, Path("rom.mem"), "--format", "mem"}).status, 0);
    std::string mem = Read(Path("rom.mem"));
    mem.replace(mem.find('\n', 30 * 3) + 1, 2, "1G");  // line 32: not a number
    const std::string broken = Write("broken.mem", mem);
    const std::string text = Write("rom.txt", "00\n");
    const struct {
        std::vector<std::string> line;
        std::string message;
    } cases[] = {
        {{"compare", matrix_, "--rom", broken},
         "File \"" + broken + "\": line 32: \"1G\" is not a hexadecimal number"},
        {{"survey", matrix_, "--rom", Path("rom.mem"), "--layout", "2kx16"},
         "File \"" + Path("rom.mem") +
             "\": line 2049: address 0x0800 lies beyond DecROM (2048 x 16)"},
        {{"compare", matrix_, "--rom", text}, "does not show in its name; give --rom-format"},
        {{"compare", matrix_, "--rom", text, "--rom-format", "hex"},
         "--rom-format: unknown format \"hex\""},
        {{"compare", matrix_, "--rom", Path("rom.mem"), "--layout", "8k"},
         "--layout: unknown layout \"8k\""},
        {{"compare", matrix_, "--layout", "4kx8"}, "--layout requires --rom"},
        {{"curve", matrix_, "--rom", Path("rom.mem"), "--rom-format", "asm"},
         "the listing starts with the label DecROM_A:"},
        {{"compare", matrix_, "--rom", Path("missing.bin")}, "missing.bin"},
        // An empty name is no image, not the matrix's own ROM judged in its place.
        {{"compare", matrix_, "--rom", ""}, "No file name is set for the ROM image"},
        {{"simulate", matrix_, "--ebn0", "7", "--rom", Path("rom.mem"), "--rom-b", ""},
         "No file name is set for the ROM image's DecROM_B file"},
        {{"compare", HammingFile(), "--rom", Path("rom.mem"), "--code", "hamming-7-4"},
         "line 9: address 0x0008 lies beyond DecROM (8 x 8)"},
    };
    for (const auto& c : cases) {
        const Invocation run = Run(c.line);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace bchtool
