// The judged decoder's values without a command line: a code named or read from its matrix file,
// the matrix under test in its shape, and the decoder under test from the matrix or an image.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "files/io_error.h"
#include "hardware/rom_formats.h"
#include "judged/c_decoder_option.h"
#include "judged/code_option.h"
#include "judged/decoder_option.h"
#include "judged/hdl_option.h"
#include "judged/sweep_option.h"
#include "linearcode/code_presets.h"
#include "temp_dir.h"
#include "test_matrices.h"

namespace judged {
namespace {

// The code's matrix as a matrix file, each row a line of n digits, position 1 first.
std::string MatrixFileOf(const linearcode::ParityCheckMatrix& matrix) {
    // The heading line is not a row. The matrices read back in the tests below equal the ones
    // written, so the reader has to pass over it.
    std::string text = "; a code's matrix\n";
    for (int row = 1; row <= matrix.checks(); ++row)
        text += linearcode::RowText(matrix, row) + "\n";
    return text;
}

TEST(CodeOptionTest, ANamedCodeIsTheCoresAndNoneIsTheBenchs) {
    struct Case {
        std::optional<std::string> spec;
        std::string name;
        int length, dimension, tables;
    };
    // The last number is t, one decoder table per correctable error, from the code's distance d as
    // (d - 1) / 2 rounded down: 3 gives 1, 6 gives 2, 8 gives 3.
    const Case cases[] = {
        {std::nullopt, "bch-32-21", 32, 21, 2},
        {"hamming-7-4", "hamming-7-4", 7, 4, 1},
        {"golay-24-12", "golay-24-12", 24, 12, 3},
        {"poly:0x769,31,+parity", linearcode::MakeCode("poly:0x769,31,+parity").name(), 32, 21, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec.value_or("(none)"));
        CodeOption option(c.spec);
        EXPECT_EQ(option.given(), c.spec.has_value());
        // A preset or polynomial needs no file, so it adds nothing to the inputs; a code read from
        // a matrix file lists that file.
        EXPECT_TRUE(option.Inputs().empty());
        // The code is settled by Read, so the checks on code() and romTables() come after it.
        // Nothing here writes m.txt, so a named code has to be read without its contents.
        option.Read(0, "m.txt");
        EXPECT_EQ(option.code().name(), c.name);
        EXPECT_EQ(option.code().length(), c.length);
        EXPECT_EQ(option.code().dimension(), c.dimension);
        EXPECT_EQ(option.romTables(), c.tables);
    }
}

TEST(CodeOptionTest, RefusesANameOfNothingAndStandardInputTwice) {
    // A try block in place of EXPECT_THROW, because the message matters too: it must list the
    // presets the user could have named.
    try {
        CodeOption("no-such-code").Read(0, "m.txt");
        FAIL() << "no-such-code was read";
    } catch (const UsageError& e) {
        EXPECT_NE(std::string(e.what()).find(PresetList()), std::string::npos) << e.what();
    }
    // Standard input can be consumed once, so it cannot supply both the code and the matrix under
    // test.
    EXPECT_THROW(CodeOption("-").Read(0, "-"), UsageError);
}

class JudgedFilesTest : public TempDirTest {};

TEST_F(JudgedFilesTest, ACodesFileGivesTheShapeOfTheMatrixUnderTest) {
    const linearcode::LinearCode hamming = linearcode::MakePreset("hamming-7-4");
    const std::string codeFile = Write("code.txt", MatrixFileOf(hamming.matrix()));
    CodeOption option(codeFile);
    EXPECT_EQ(option.Inputs(), std::vector<std::string>{codeFile});
    option.Read(0, codeFile);
    // Three rows of seven digits: the file's own shape sets the checks and the length.
    EXPECT_EQ(option.code().checkCount(), 3);
    EXPECT_EQ(option.code().length(), 7);
    EXPECT_EQ(option.LoadMatrix(0, codeFile).matrix, hamming.matrix());

    // One row more than the code has: refused, where the bench's reader would pass over it.
    const std::string longer = Write("longer.txt", MatrixFileOf(hamming.matrix()) + "1111111\n");
    // The fourth row has the right width of 7, so the row count alone is what gets refused.
    EXPECT_THROW(option.LoadMatrix(0, longer), files::IoError);
}

TEST_F(JudgedFilesTest, OnlyANamedCodeRefusesAMatrixLargerThanItsShape) {
    const linearcode::LinearCode bench = linearcode::MakePreset("bch-32-21");
    // The code has 32 - 21 = 11 rows; a twelfth of 32 ones follows them, leaving the first eleven
    // intact for the comparison below.
    const std::string larger =
        Write("larger.txt", MatrixFileOf(bench.matrix()) + std::string(32, '1') + "\n");
    // Same code as the named one further down, but with no spec given: the extra row is passed
    // over and the eleven rows before it are the matrix.
    CodeOption benchs;
    benchs.Read(0, larger);
    EXPECT_EQ(benchs.LoadMatrix(0, larger).matrix, bench.matrix());
    CodeOption named("bch-32-21");
    named.Read(0, larger);
    EXPECT_THROW(named.LoadMatrix(0, larger), files::IoError);
}

TEST_F(JudgedFilesTest, TheDecoderUnderTestIsTheMatrixsRomOrTheImageRead) {
    CodeOption code;
    const std::string matrixFile =
        Write("m.txt", MatrixFileOf(linearcode::MakePreset("bch-32-21").matrix()));
    code.Read(0, matrixFile);
    const CodeUnderTest tested = code.LoadMatrix(0, matrixFile);
    const linearcode::DecoderRom built = BuildRomUnderTest(tested, code.romTables());

    const DecoderOption fromMatrix;
    EXPECT_EQ(fromMatrix.origin(), DecoderOrigin::kMatrix);
    EXPECT_EQ(fromMatrix.CodeRom(tested, code.romTables()), built);
    EXPECT_EQ(fromMatrix.Description("m.txt"), "ROM built from m.txt");

    // The built ROM as an image, with one entry changed: the image is what is judged.
    linearcode::DecoderRom changed = built;
    // Flipping the low bit changes the entry whatever it held, so a ROM rebuilt from the matrix
    // could not equal this one.
    changed.tables[0][1] ^= 1;
    const auto files = hardware::RomFiles(changed, {hardware::RomFormat::kMem, {}, false},
                                          hardware::CodeTitle(tested.code));
    const std::string image = Write("rom.mem", files.front().contents);
    DecoderOption fromImage;
    fromImage.NameRom(image);
    // Prepare follows NameRom and comes before the image's ROM is asked for. No format is named
    // here, so the option has to tell it from the image itself.
    fromImage.Prepare();
    EXPECT_EQ(fromImage.origin(), DecoderOrigin::kRomImage);
    EXPECT_EQ(fromImage.Inputs(), std::vector<std::string>{image});
    EXPECT_EQ(fromImage.CodeRom(tested, code.romTables()), changed);
    // 2x2kx8 is two tables of 2^11 = 2048 entries, one per 11-bit syndrome, 8 bits each.
    EXPECT_EQ(fromImage.Description("m.txt"), "ROM image " + image + " (mem, 2x2kx8)");
}

TEST(DecoderOptionTest, RefusesAnImageItCannotTell) {
    DecoderOption unnamed;  // an empty name is still an image, never the matrix's ROM
    unnamed.NameRom("");
    EXPECT_TRUE(unnamed.given());
    EXPECT_THROW(unnamed.Prepare(), files::IoError);

    DecoderOption noFormat;
    noFormat.NameRom("rom.dump");
    EXPECT_THROW(noFormat.Prepare(), UsageError);
    // Naming the format is enough for Prepare to pass, though no rom.dump is written here: it is
    // the missing format that was refused, not the missing file.
    noFormat.NameFormat("bin");
    noFormat.Prepare();
    noFormat.NameLayout("3x3");
    EXPECT_THROW(noFormat.Prepare(), UsageError);
}

TEST(BroughtDecoderTest, AModuleOrAFunctionIsNamedAsItIsMeant) {
    HdlOption none;
    none.Check();  // nothing named, nothing to check
    EXPECT_TRUE(none.Inputs().empty());
    HdlOption noTop;
    noTop.NameModule("dec.v", "");
    EXPECT_THROW(noTop.Check(), UsageError);
    HdlOption badPorts;
    badPorts.NameModule("dec.v", "dec", "received");
    EXPECT_THROW(badPorts.Check(), UsageError);

    // dlopen would search its path for a bare name: the file in the working directory is meant.
    CDecoderOption bare;
    bare.NameFunction("libdec.so", "decode");
    // Only the path to load gets the ./ prefix; the origin shown to the user keeps the name as
    // typed. A name that already holds a slash stays unchanged.
    EXPECT_EQ(bare.Path(), "./libdec.so");
    EXPECT_EQ(bare.Origin(), "the C function decode in libdec.so");
    CDecoderOption placed;
    placed.NameFunction("/opt/lib/libdec.so", "decode");
    EXPECT_EQ(placed.Path(), "/opt/lib/libdec.so");
    // Both sides of the limit: 40 is the largest length accepted.
    CDecoderOption::RefuseEveryBlockOf(40);
    EXPECT_THROW(CDecoderOption::RefuseEveryBlockOf(41), UsageError);
}

TEST(SweepOptionTest, ASliceCutsTheUnitsTheShardsShare) {
    struct Case {
        std::string slice;  // "" for none
        std::string shard;
        std::uint64_t units;
        shards::UnitRange shardUnits;
        std::string sliceText;
    };
    // Without a slice there are 2^16 = 65536 units, and each slice digit halves them: two digits
    // leave 16384, sixteen leave 1. Ranges exclude their end, so shard 2/4 of 65536 is 16384 up to
    // 32768.
    const Case cases[] = {
        {"", "1/1", 65536, {0, 65536}, "all"},
        {"", "2/4", 65536, {16384, 32768}, "all"},
        {"10", "1/2", 16384, {0, 8192}, "positions 2..1 read 10"},
        {std::string(16, '1'), "1/1", 1, {0, 1}, "positions 16..1 read " + std::string(16, '1')}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slice + " " + c.shard);
        SweepOption sweep;
        // An empty string stands for no slice in this table and must not reach SetSlice, which
        // throws on it.
        if (!c.slice.empty()) sweep.SetSlice(c.slice);
        sweep.SetShard(c.shard);
        EXPECT_EQ(sweep.sliced(), !c.slice.empty());
        EXPECT_EQ(sweep.units(), c.units);
        EXPECT_EQ(sweep.shardUnits(), c.shardUnits);
        EXPECT_EQ(sweep.sliceText(), c.sliceText);
        // With both options set, the slice is the one named.
        EXPECT_EQ(sweep.anyGiven(), c.slice.empty() ? "--shard" : "--slice");
    }
    SweepOption sweep;
    EXPECT_EQ(sweep.anyGiven(), std::nullopt);
    // No digits, a digit that is not binary, and 17 digits where 16 is the most.
    for (const char* bad : {"", "012", "11111111111111111"})
        EXPECT_THROW(sweep.SetSlice(bad), std::invalid_argument) << bad;
    EXPECT_THROW(sweep.SetShard("5/4"), std::invalid_argument);
    sweep.SetSlice(std::string(16, '0'));  // one unit, which two shards cannot share
    sweep.SetShard("1/2");
    // Each setter accepts its own value; the conflict shows when the two are combined, so the
    // throw is expected here.
    EXPECT_THROW(sweep.shardUnits(), UsageError);
}

TEST(SweepOptionTest, APartialResultBegunAndCountedPassesItsCheckAndAWrongCountDoesNot) {
    SweepOption sweep;
    sweep.SetSlice("0101");
    sweep.SetShard("3/4");
    const analysis::DecoderPair pair = analysis::MakeDecoderPair(testmatrices::ReferenceMatrix());
    shards::PartialResult result =
        sweep.Begin(kBruteForceSweep, pair.matrix, "m.txt", {}, {{"decoderUnderTest", "ROM"}});
    EXPECT_EQ(ValueOf(result.inputs, "slice"), "positions 4..1 read 0101");
    EXPECT_EQ(ValueOf(result.names, "matrix"), "m.txt");
    // The slice's 4096 units start at high half 0b1010 << 12; shard 3/4 is its third quarter.
    const unsigned first = 0b1010u << 12;
    // Position 1 is the top bit of the high half, so 0101 read from position 4 down to 1 becomes
    // 1010. With first = 40960 and units 2048 up to 3072, the halves run from 43008 up to 44032.
    const auto hiBegin = first + static_cast<unsigned>(result.units.first);
    const auto hiEnd = first + static_cast<unsigned>(result.units.end);
    const analysis::AgreementTable table =
        analysis::CountAgreementExactlyOnHalves(pair, hiBegin, hiEnd);
    AddAgreementCounts(result, table);
    // The same table goes in twice; the prefix keeps this set of counts apart from the first, and
    // AgreementCountsOf reads it back by that prefix.
    AddAgreementCounts(result, table, "exact.");
    AddForcedCounts(result, pair, hiBegin, hiEnd, false);
    EXPECT_EQ(AgreementCountsOf(result, "exact."), table);
    CheckAgreementSweep(result, "shard.json");

    shards::PartialResult wrong = result;
    for (auto& [name, count] : wrong.counts) {
        // Whole names are compared, so the counts under the exact. prefix stay as they were and a
        // single count is off by one.
        if (name == "noError.agree") ++count;
    }
    EXPECT_THROW(CheckAgreementSweep(wrong, "shard.json"), files::IoError);
}

}  // namespace
}  // namespace judged
