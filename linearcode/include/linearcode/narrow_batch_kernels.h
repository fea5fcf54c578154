// The narrow kernels of BatchTableDecoder: the tables and kernels for decoders of short codes,
// n <= 32 positions, r <= 11 checks, toggles of at most two positions and at most four distinct
// reports (the bench's (32,21) code, hsiao-22-16, bch-15-7, ...). A block is a 32-bit word, bit k
// position k of the table; BatchTableDecoder takes these kernels for every table that fits them.
// The header is public for the benchmarks that time the kernels called directly beside the
// decoder that chooses them.
//
// The decoder decides from an r-bit syndrome alone, and the syndrome is a linear function of the
// block: the XOR of the syndromes of its 1 bits. NarrowBatchTables holds:
//   - the syndrome of each single bit (the table's columns, 0 from bit n on), summed over every
//     value of each of the block's four bytes (four tables of 256 for the scalar kernel), over its
//     11-, 11- and 10-bit pieces (for the AVX2 kernel's gathers), and spread into the 8x8 bit
//     matrices the AVX-512 kernel multiplies bytes with (GF2P8AFFINEQB);
//   - for each syndrome a packed outcome: the bit numbers of up to two bits to toggle, a two-bit
//     code of the report and the report (see PackOutcome), also as the toggle mask with the report
//     beside it (scalar kernel) and as bytes (AVX-512 kernel).
//
// Kernels, all giving the same results:
//   - scalar: four byte lookups for the syndrome and one for the toggles and the report, four
//     blocks at a time so that their lookups overlap, on any processor;
//   - AVX2: the piece lookups and the packed outcome as gathers, eight blocks a step (measured
//     slower than the scalar kernel: it runs only when its path is forced);
//   - AVX-512 with GFNI and VBMI: 256 blocks a step (128 with two outcome tables), with no table
//     lookup in memory per block: one byte permutation groups the blocks' bytes by position,
//     affine multiplies give each byte's share of the syndrome, and the outcomes come from tables
//     of 2^r bytes read with in-register byte permutations (VPERMI2B), 128 entries at a time.
//     Where the decoder allows it (pairedSecond()), the second bit comes from the first with two
//     small lookups instead of a second table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "linearcode/batch_paths.h"
#include "linearcode/table_decoder.h"

namespace linearcode {

inline constexpr int kNarrowPositions = 32;
inline constexpr int kNarrowChecks = 11;
inline constexpr int kNarrowSyndromes = 1 << kNarrowChecks;

class NarrowBatchTables {
public:
    // Whether the kernels hold the table with `flaggedReport` written for its flagged syndromes.
    static bool Fits(const TableDecoder& decoder, std::uint8_t flaggedReport);

    // The decoder must fit (Fits); throws CodeError otherwise.
    NarrowBatchTables(const TableDecoder& decoder, std::uint8_t flaggedReport);

    int length() const { return length_; }
    int checkCount() const { return checks_; }
    // How many 128-entry pieces of the outcome tables the syndromes reach (1 for r <= 7).
    int pieces() const { return pieces_; }

    // The syndrome of one block, as the scalar kernel computes it. The indices are of pointer
    // width so that each table's offset becomes part of the load's address.
    unsigned syndromeOf(std::uint32_t word) const {
        const std::size_t w = word;
        return byteSyndromes_[w & 255u] ^ byteSyndromes_[256 + (w >> 8 & 255u)] ^
               byteSyndromes_[512 + (w >> 16 & 255u)] ^ byteSyndromes_[768 + (w >> 24)];
    }

    static constexpr int kPieceBits = 11;
    static constexpr unsigned kPieceValues = 1u << kPieceBits;
    // A bit number that names no bit: toggling it changes nothing.
    static constexpr unsigned kNoBit = 32;

    // An outcome: the bit numbers (0..31, or kNoBit) of the two bits to toggle in bits 0-5 and
    // 6-11, the report's two-bit code in bits 12-13 and the report in bits 16-23. Toggling the
    // same bit twice leaves it as it was.
    static constexpr std::uint32_t PackOutcome(unsigned code, unsigned report, unsigned firstBit,
                                               unsigned secondBit) {
        return firstBit | secondBit << 6 | code << 12 | report << 16;
    }

    // The tables, for the kernels. byteSyndromes()[256 * k + v] is the syndrome of byte k of a
    // block being v and the others 0.
    const std::uint32_t* byteSyndromes() const { return byteSyndromes_.data(); }
    const std::uint16_t* pieceSyndromes() const { return pieceSyndromes_.data(); }
    const std::uint32_t* outcomes() const { return outcomes_.data(); }
    // The bits to toggle in the low 32 bits, the report above them.
    const std::uint64_t* togglesAndReports() const { return togglesAndReports_.data(); }
    // Per syndrome, the first bit number in bits 0-5 and the report's code in bits 6-7; the
    // second bit number. reportOfCode()[c] is the report of code c.
    const std::uint8_t* firstBytes() const { return firstBytes_.data(); }
    const std::uint8_t* secondBytes() const { return secondBytes_.data(); }
    const std::array<std::uint8_t, 16>& reportOfCode() const { return reportOfCode_; }
    bool reportIsCode() const { return reportIsCode_; }
    // Whether the second bit follows from the first (see FindPairedSecond), and the tables that
    // give it: a block's key is the XOR of the key of its syndrome (two affine multiplies, of the
    // entry and the piece) and keyOfFirst()[first bit number]; secondOfKey()[key] is the second
    // bit number wherever a first bit is toggled.
    bool pairedSecond() const { return pairedSecond_; }
    const std::uint8_t* keyOfFirst() const { return keyOfFirst_.data(); }
    const std::uint8_t* secondOfKey() const { return secondOfKey_.data(); }
    const std::array<std::uint64_t, 8>& affineKeyOfEntry() const { return affineKeyOfEntry_; }
    const std::array<std::uint64_t, 8>& affineKeyOfPiece() const { return affineKeyOfPiece_; }
    const std::array<std::uint64_t, 8>& affineEntry() const { return affineEntry_; }
    const std::array<std::uint64_t, 8>& affinePieceFirst() const { return affinePieceFirst_; }
    const std::array<std::uint64_t, 8>& affinePieceSecond() const { return affinePieceSecond_; }

private:
    using BitSyndromes = std::array<std::uint16_t, kNarrowPositions>;  // [bit number]
    using Outcomes = std::array<std::uint32_t, kNarrowSyndromes>;

    void Compile(const BitSyndromes& syndromeOfBit, const Outcomes& outcomes);
    void FindPairedSecond(const BitSyndromes& syndromeOfBit, const Outcomes& outcomes);

    static constexpr int kSecondKeys = 128;
    static constexpr int kPairingAttempts = 4096;

    int length_ = 0;
    int checks_ = 0;
    int pieces_ = 1;
    // Three pieces of 2048 entries (the third uses 1024), and two entries of padding so that a
    // four-byte gather at the last entry stays inside the array.
    std::array<std::uint16_t, 3 * kPieceValues + 2> pieceSyndromes_{};
    std::array<std::uint32_t, 4 * 256> byteSyndromes_{};  // [256 * byte + value]
    Outcomes outcomes_{};
    std::array<std::uint64_t, kNarrowSyndromes> togglesAndReports_{};  // the scalar kernel's
    std::array<std::uint8_t, kNarrowSyndromes> firstBytes_{};          // the AVX-512 kernel's
    std::array<std::uint8_t, kNarrowSyndromes> secondBytes_{};
    std::array<std::uint8_t, 16> reportOfCode_{};
    bool reportIsCode_ = true;
    std::array<std::uint64_t, 8> affineEntry_{};        // syndrome bits 0..6
    std::array<std::uint64_t, 8> affinePieceFirst_{};   // syndrome bits 7..10 in bits 0..3
    std::array<std::uint64_t, 8> affinePieceSecond_{};  // syndrome bits 7..10 in bits 4..7
    bool pairedSecond_ = false;
    std::array<std::uint8_t, 64> keyOfFirst_{};  // [first bit number]; 0 from kNoBit on
    std::array<std::uint8_t, kSecondKeys> secondOfKey_{};
    std::array<std::uint64_t, 8> affineKeyOfEntry_{};
    std::array<std::uint64_t, 8> affineKeyOfPiece_{};
};

// Decodes received[i] into corrected[i] (which is received itself or apart from it) and writes
// its report into reports[i], on `path`, which must run here (BatchPathRuns). BatchTableDecoder
// calls this; the benchmarks call it directly to time the choice beside it.
void DecodeNarrow(const NarrowBatchTables& tables, const std::uint32_t* received,
                  std::uint32_t* corrected, std::uint8_t* reports, std::size_t count,
                  BatchPath path);

}  // namespace linearcode
