// The generalised ROM build against the bench's BuildDecoderRom on every kind of 11 x 32 matrix,
// against a literal per-syndrome search for three tables, and the decoder it yields read through
// its position field against the bench's RomDecode and the bounded-distance decoder.
#include "linearcode/decoder_rom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "linearcode/code_error.h"
#include "linearcode/code_presets.h"
#include "literal_algorithms.h"
#include "matrixdecoder/decoder_rom.h"
#include "test_matrices.h"

namespace linearcode {
namespace {

// The bench's matrix in the core's form: column a of the bench is position a, index 32 - a.
ParityCheckMatrix CoreMatrix(const matrixdecoder::ParityMatrix& matrix) {
    std::vector<std::uint32_t> columns(32);
    for (int i = 0; i < 32; ++i) columns[static_cast<std::size_t>(i)] = matrix.column(32 - i);
    return {11, columns};
}

void ExpectTheBenchsRom(const matrixdecoder::ParityMatrix& matrix, const std::string& what,
                        bool literally = false) {
    matrixdecoder::DecoderRom bench;
    if (literally) {
        literal::BuildDecoderRom(matrix, bench);
    } else {
        matrixdecoder::BuildDecoderRom(matrix, bench);
    }
    const DecoderRom rom = BuildDecoderRom(CoreMatrix(matrix), 2, kBenchFieldBits);
    ASSERT_EQ(rom.tables.size(), 2u) << what;
    EXPECT_TRUE(std::equal(bench.decRomA.begin(), bench.decRomA.end(), rom.tables[0].begin(),
                           rom.tables[0].end()))
        << what;
    EXPECT_TRUE(std::equal(bench.decRomB.begin(), bench.decRomB.end(), rom.tables[1].begin(),
                           rom.tables[1].end()))
        << what;
}

TEST(BuildDecoderRom, IsTheBenchsRomByteForByteOnEveryKindOfMatrix) {
    ExpectTheBenchsRom(testmatrices::ReferenceMatrix(), "reference", true);
    ExpectTheBenchsRom(matrixdecoder::ParityMatrix{}, "all zero", true);
    ExpectTheBenchsRom(testmatrices::SwappedMatrix(), "swapped");
    ExpectTheBenchsRom(testmatrices::DuplicateColumnMatrix(), "duplicate column");
    std::array<std::uint16_t, 32> same{};
    same.fill(0x123);
    ExpectTheBenchsRom(testmatrices::MatrixFromColumns(same), "every column equal", true);

    std::mt19937 random(2025);
    for (int n = 0; n < 300; ++n) {
        ExpectTheBenchsRom(testmatrices::RandomMatrix(random), "random #" + std::to_string(n));
    }
    // Repeated, zero and pair-sum columns, where the order of the writes decides.
    for (int n = 0; n < 300; ++n) {
        std::vector<std::uint16_t> pool(1 + random() % 12);
        for (auto& value : pool) value = static_cast<std::uint16_t>(random() % 2048);
        std::array<std::uint16_t, 32> columns{};
        for (auto& c : columns) c = pool[random() % pool.size()];
        columns[random() % 32] = 0;
        const std::size_t a = random() % 32;
        const std::size_t b = random() % 32;
        columns[random() % 32] = static_cast<std::uint16_t>(columns[a] ^ columns[b]);
        ExpectTheBenchsRom(testmatrices::MatrixFromColumns(columns),
                           "pooled #" + std::to_string(n));
    }
}

// Three tables by the bench's search carried one weight further: for every syndrome the singles,
// then (where none matched) the ordered pairs, then the ordered triples, every match overwriting
// the last.
DecoderRom LiteralRomOfThree(const ParityCheckMatrix& matrix) {
    const int n = matrix.length();
    const auto column = [&](int a) { return matrix.columnOfPosition(a); };
    DecoderRom rom{n, FieldBitsFor(n),
                   std::vector<std::vector<std::uint8_t>>(
                       3, std::vector<std::uint8_t>(matrix.syndromeCount()))};
    for (std::uint32_t s = 0; s < matrix.syndromeCount(); ++s) {
        const auto write = [&](int a, int b, int c) {
            rom.tables[0][s] = static_cast<std::uint8_t>(a);
            rom.tables[1][s] = static_cast<std::uint8_t>(b);
            rom.tables[2][s] = static_cast<std::uint8_t>(c);
        };
        bool single = false;
        for (int a = 1; a <= n; ++a) {
            if (column(a) == s) write(a, 0, 0), single = true;
        }
        bool pair = false;
        for (int a = 1; a <= n && !single; ++a) {
            for (int b = 1; b <= n; ++b) {
                if (b != a && (column(a) ^ column(b)) == s) write(a, b, 0), pair = true;
            }
        }
        for (int a = 1; a <= n && !single && !pair; ++a) {
            for (int b = 1; b <= n; ++b) {
                for (int c = 1; c <= n; ++c) {
                    if (b != a && c != a && c != b && (column(a) ^ column(b) ^ column(c)) == s)
                        write(a, b, c);
                }
            }
        }
    }
    return rom;
}

TEST(BuildDecoderRom, WritesThreeTablesAsTheSearchByWeightWithTheLastMatchWinning) {
    std::mt19937 random(3);
    for (int trial = 0; trial < 200; ++trial) {
        const int n = 4 + static_cast<int>(random() % 11);
        const int r = 3 + static_cast<int>(random() % 6);
        std::vector<std::uint32_t> pool(1 + random() % 8);
        for (auto& value : pool) value = random() % (1u << r);
        std::vector<std::uint32_t> columns(static_cast<std::size_t>(n));
        for (auto& c : columns)
            c = trial % 2 == 0 ? pool[random() % pool.size()] : random() % (1u << r);
        columns[random() % columns.size()] = 0;
        const ParityCheckMatrix matrix(r, columns);
        ASSERT_EQ(BuildDecoderRom(matrix, 3), LiteralRomOfThree(matrix)) << trial;
    }
}

TEST(DecoderOfRom, ReadThroughFiveBitsIsTheBenchsRomDecode) {
    std::mt19937 random(8);
    std::vector<matrixdecoder::ParityMatrix> matrices = {testmatrices::ReferenceMatrix(),
                                                         testmatrices::DuplicateColumnMatrix(),
                                                         matrixdecoder::ParityMatrix{}};
    for (int n = 0; n < 20; ++n) matrices.push_back(testmatrices::RandomMatrix(random));
    for (std::size_t m = 0; m < matrices.size(); ++m) {
        const auto& matrix = matrices[m];
        matrixdecoder::DecoderRom bench;
        matrixdecoder::BuildDecoderRom(matrix, bench);
        const ParityCheckMatrix core = CoreMatrix(matrix);
        const TableDecoder underTest =
            DecoderOfRom(core, BuildDecoderRom(core, 2, kBenchFieldBits));
        // A random word with every pattern of up to two errors.
        const std::uint32_t base = random();
        std::vector<std::uint32_t> words = {base};
        for (int i = 0; i < 32; ++i) {
            words.push_back(base ^ 1u << i);
            for (int j = i + 1; j < 32; ++j) words.push_back(base ^ 1u << i ^ 1u << j);
        }
        for (const std::uint32_t word : words) {
            blockcode::CodeBits bits = blockcode::UnpackBits(word);
            const auto result = matrixdecoder::RomDecode(matrix, bench, bits);
            const std::uint8_t report = matrixdecoder::ReportOf(result);
            const Decoded expected{Word::FromUint32(blockcode::PackBits(bits)),
                                   report == 3 ? kFlagged : report};
            ASSERT_EQ(underTest.Decode(Word::FromUint32(word)), expected) << m << " " << word;
        }
    }
}

TEST(DecoderOfRom, WithEveryPositionReadableIsTheBoundedDistanceDecoder) {
    for (const char* spec : {"poly:0x769,31,+parity", "golay-24-12", "bch-63-51", "hsiao-72-64"}) {
        const LinearCode code = MakeCode(spec);
        const DecoderRom rom = BuildDecoderRom(code);
        EXPECT_EQ(rom.fieldBits, FieldBitsFor(code.length())) << spec;
        EXPECT_EQ(DecoderOfRom(code.matrix(), rom), BuildBoundedDistanceDecoder(code)) << spec;
    }
}

TEST(DecoderOfRom, TheBenchsCodeKeepsItsRomAndPosition32Unreadable) {
    const LinearCode code = MakePreset("bch-32-21");
    const DecoderRom rom = BuildDecoderRom(code);
    EXPECT_EQ(rom.fieldBits, kBenchFieldBits);
    EXPECT_EQ(rom, BuildDecoderRom(MakeCode("poly:0x769,31,+parity").matrix(), 2, kBenchFieldBits));
    matrixdecoder::DecoderRom bench;
    matrixdecoder::BuildDecoderRom(testmatrices::ReferenceMatrix(), bench);
    EXPECT_EQ(rom.tables, (std::vector<std::vector<std::uint8_t>>{
                              {bench.decRomA.begin(), bench.decRomA.end()},
                              {bench.decRomB.begin(), bench.decRomB.end()}}));

    // Read through five bits, position 32 (index 0) is nothing: the 32 syndromes of patterns
    // that hold it lose that toggle, and a lone 32 is flagged.
    const TableDecoder bounded = BuildBoundedDistanceDecoder(code);
    const TableDecoder underTest = DecoderOfRom(code.matrix(), rom);
    int changed = 0;
    for (std::uint32_t s = 0; s < code.syndromeCount(); ++s) {
        TableEntry expected = bounded.entry(s);
        if (expected.toggle.test(0)) {
            ++changed;
            expected.toggle.reset(0);
            expected.report = expected.toggle.none() ? kFlagged : 1;
        }
        ASSERT_EQ(underTest.entry(s), expected) << s;
    }
    EXPECT_EQ(changed, 32);
}

TEST(DecoderOfRom, RefusesARomThatDoesNotFitItsMatrix) {
    const LinearCode code = MakePreset("hamming-7-4");
    const LinearCode other = MakePreset("hamming-8-4");
    EXPECT_THROW(DecoderOfRom(code.matrix(), BuildDecoderRom(other)), CodeError);
    DecoderRom rom = BuildDecoderRom(code);
    rom.tables[0][3] = 8;  // read through 3 bits as 0, through 4 as position 8 of 7
    EXPECT_NO_THROW(DecoderOfRom(code.matrix(), rom));
    rom.fieldBits = 4;
    EXPECT_THROW(DecoderOfRom(code.matrix(), rom), CodeError);
    EXPECT_THROW(BuildDecoderRom(code.matrix(), 8), CodeError);
    EXPECT_THROW(BuildDecoderRom(code.matrix(), 1, 9), CodeError);
    EXPECT_EQ(FieldBitsFor(7), 3);
    EXPECT_EQ(FieldBitsFor(32), 6);
    EXPECT_EQ(FieldBitsFor(128), 8);
}

}  // namespace
}  // namespace linearcode
