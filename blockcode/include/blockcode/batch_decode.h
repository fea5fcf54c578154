// Decoders over many packed blocks at once, for sweeps over millions of blocks (the brute force,
// the channel simulation).
//
// Both decoders of the bench decide from an 11-bit syndrome alone, and the syndrome is a linear
// function of the 32-bit block: the XOR of the syndromes of its 1 bits. A SyndromeBatchDecoder
// holds one such decoder in tables:
//   - the syndrome of each single bit (the matrix's columns), summed over every value of each of
//     the block's four bytes (four tables of 256 for the scalar path), over its 11-, 11- and
//     10-bit pieces (for the AVX2 path's gathers), and spread into the 8x8 bit matrices the
//     AVX-512 path multiplies bytes with (GF2P8AFFINEQB);
//   - for each of the 2048 syndromes a packed outcome: the bit numbers of up to two bits to
//     toggle and the result code (see PackBatchOutcome), also as the toggle mask with the result
//     beside it (scalar path) and as bytes (AVX-512 path).
// Decode corrects every block, in place or into a second span, and writes its result code beside
// it.
//
// Paths, chosen at run time (FastestBatchPath) and all giving the same results:
//   - scalar: four byte lookups for the syndrome and one for the toggles and the result code,
//     four blocks at a time so that their lookups overlap, on any processor;
//   - AVX2: the piece lookups and the packed outcome as gathers, eight blocks a step;
//   - AVX-512 with GFNI and VBMI: 256 blocks a step (128 with two 2048-byte tables), with no
//     table lookup in memory per block:
//     one byte permutation groups the blocks' bytes by position, affine multiplies give each
//     byte's share of the syndrome, and the outcomes come from 2048-byte tables read with
//     in-register byte permutations (VPERMI2B), 128 entries at a time. Where the decoder allows
//     it (pairedSecond()), the second bit comes from the first with two small lookups
//     instead of a second 2048-byte table.
//
// ReferenceDecodeBatch is the reference decoder in this form: every block gets exactly what
// ReferenceDecode gives it.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "blockcode/bit_strings.h"
#include "blockcode/reference_decoder.h"
#include "linearcode/table_decoder.h"

namespace blockcode {

enum class BatchPath : std::uint8_t {
    kScalar = 0,
    kAvx2 = 1,        // AVX2 (x86-64-v3)
    kAvx512Gfni = 2,  // AVX-512 F/BW/VL with VBMI and GFNI
};

std::string_view BatchPathName(BatchPath path);  // "scalar", "AVX2", "AVX-512 GFNI/VBMI"

// Whether this processor and this build can run the path. The scalar path always runs.
bool BatchPathRuns(BatchPath path);

// Every path that runs here, scalar first.
std::vector<BatchPath> RunnableBatchPaths();

// The fastest path that runs here, determined on the first call: AVX-512 where it runs, else the
// scalar path. The AVX2 path measured slower than the scalar one and runs only when asked for.
BatchPath FastestBatchPath();

// A bit number that names no bit: toggling it changes nothing.
inline constexpr unsigned kNoBit = 32;

// An outcome: the CodeWord bit numbers (0..31, or kNoBit) of the two bits to toggle in bits 0-5
// and 6-11, the result code (0..3) in bits 12-13. Toggling the same bit twice leaves it as it was.
constexpr std::uint32_t PackBatchOutcome(unsigned result, unsigned firstBit = kNoBit,
                                         unsigned secondBit = kNoBit) {
    return firstBit | secondBit << 6 | result << 12;
}

inline constexpr int kBatchSyndromes = 1 << kCheckRows;

using BatchOutcomes = std::array<std::uint32_t, kBatchSyndromes>;
using BitSyndromes = std::array<std::uint16_t, kPositions>;  // [CodeWord bit number]

class SyndromeBatchDecoder {
public:
    // syndromeOfBit[k] is the syndrome of the block whose only 1 is bit k; outcomes[s] what the
    // decoder does with a block of syndrome s.
    constexpr SyndromeBatchDecoder(const BitSyndromes& syndromeOfBit, const BatchOutcomes& outcomes)
        : outcomes_(outcomes) {
        for (int s = 0; s < kBatchSyndromes; ++s) {
            const std::uint32_t o = outcomes[s];
            const auto toggles = static_cast<CodeWord>(std::uint64_t{1} << (o & 63u) ^
                                                       std::uint64_t{1} << (o >> 6 & 63u));
            togglesAndResults_[s] = toggles | std::uint64_t{o >> 12} << 32;
            firstBytes_[s] = static_cast<std::uint8_t>((o & 63u) | (o >> 12 & 3u) << 6);
            secondBytes_[s] = static_cast<std::uint8_t>(o >> 6 & 63u);
        }
        FindPairedSecond(syndromeOfBit, outcomes);
        // Each table entry adds one bit's syndrome to the entry with that bit cleared.
        for (int piece = 0; piece < 3; ++piece) {
            for (unsigned v = 1; v < kPieceValues; ++v) {
                const int bit = kPieceBits * piece + std::countr_zero(v);
                const std::uint16_t step = bit < kPositions ? syndromeOfBit[bit] : 0;
                pieceSyndromes_[kPieceValues * piece + v] =
                    pieceSyndromes_[kPieceValues * piece + (v & (v - 1))] ^ step;
            }
        }
        for (int byte = 0; byte < 4; ++byte) {
            for (unsigned v = 1; v < 256; ++v) {
                byteSyndromes_[256 * byte + v] = byteSyndromes_[256 * byte + (v & (v - 1))] ^
                                                 syndromeOfBit[8 * byte + std::countr_zero(v)];
            }
        }
        // Qword lane q of the AVX-512 path holds byte q / 2 of eight blocks. The entry matrix
        // gives syndrome bits 0..6 in bits 0..6, the piece matrices syndrome bits 7..10 in bits
        // 0..3 (first 64 blocks of a step) or 4..7 (second 64), so that the two sets' pieces
        // share one register.
        for (int q = 0; q < 8; ++q) {
            const int byte = q / 2;
            for (int i = 0; i < 7; ++i) affineEntry_[q] |= AffineRow(syndromeOfBit, byte, i, i);
            for (int i = 0; i < 4; ++i) {
                affinePieceFirst_[q] |= AffineRow(syndromeOfBit, byte, i, 7 + i);
                affinePieceSecond_[q] |= AffineRow(syndromeOfBit, byte, 4 + i, 7 + i);
            }
        }
    }

    // words[i] is corrected in place and results[i] receives its result code; the two spans
    // must be of the same size. The path must run here (BatchPathRuns).
    void Decode(std::span<CodeWord> words, std::span<std::uint8_t> results,
                BatchPath path = FastestBatchPath()) const;
    // received[i] is corrected into corrected[i]: the same, with the received blocks kept, for
    // callers that decode one batch with several decoders. The three spans must be of the same
    // size, and corrected must not overlap received.
    void Decode(std::span<const CodeWord> received, std::span<CodeWord> corrected,
                std::span<std::uint8_t> results, BatchPath path = FastestBatchPath()) const;

    // The syndrome of one block, as the scalar path computes it. The indices are of pointer width
    // so that each table's offset becomes part of the load's address.
    constexpr unsigned syndromeOf(CodeWord word) const {
        const std::size_t w = word;
        return byteSyndromes_[w & 255u] ^ byteSyndromes_[256 + (w >> 8 & 255u)] ^
               byteSyndromes_[512 + (w >> 16 & 255u)] ^ byteSyndromes_[768 + (w >> 24)];
    }

    static constexpr int kPieceBits = 11;
    static constexpr unsigned kPieceValues = 1u << kPieceBits;

    // The tables, for the other paths. byteSyndromes()[256 * k + v] is the syndrome of byte k
    // of a block being v and the others 0.
    const std::uint32_t* byteSyndromes() const { return byteSyndromes_.data(); }
    const std::uint16_t* pieceSyndromes() const { return pieceSyndromes_.data(); }
    const std::uint32_t* outcomes() const { return outcomes_.data(); }
    // The bits to toggle in the low 32 bits, the result code above them.
    const std::uint64_t* togglesAndResults() const { return togglesAndResults_.data(); }
    // Per syndrome, the first bit number in bits 0-5 and the result code in bits 6-7; the second
    // bit number.
    const std::uint8_t* firstBytes() const { return firstBytes_.data(); }
    const std::uint8_t* secondBytes() const { return secondBytes_.data(); }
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
    // Most decoders toggle a second bit only where they toggle a first, and then the second
    // bit is decided by the syndrome left after the first: s ^ syndromeOfBit[first] (for a
    // decoder of up to two errors, the syndrome of the other error). So the second bit number
    // can be read from a 128-entry table (secondOfKey_) at a 7-bit key of that syndrome, where
    // the key is a linear map of the syndrome that gives different keys to the syndromes left
    // that call for different second bits. The map is searched for among random 11x7 bit
    // matrices (a fixed sequence, so the choice is the same on every run); for the reference
    // decoder the syndromes left are 0 and the 32 columns, and one map in a few hundred fits.
    // A decoder with no such map, or one that toggles a second bit without a first, keeps the
    // second 2048-byte table.
    constexpr void FindPairedSecond(const BitSyndromes& syndromeOfBit,
                                    const BatchOutcomes& outcomes) {
        // The syndromes left after the first bit, each with the second bit it calls for.
        std::array<std::uint8_t, kBatchSyndromes> secondAfter{};  // 0: none seen, else bit + 1
        std::array<std::uint16_t, kBatchSyndromes> left{};
        int leftCount = 0;
        for (int s = 0; s < kBatchSyndromes; ++s) {
            const unsigned first = outcomes[s] & 63u, second = outcomes[s] >> 6 & 63u;
            if (first >= kNoBit) {
                if (second < kNoBit) return;
                continue;
            }
            const unsigned rest = static_cast<unsigned>(s) ^ syndromeOfBit[first];
            if (secondAfter[rest] == 0) {
                secondAfter[rest] = static_cast<std::uint8_t>(second + 1);
                left[leftCount++] = static_cast<std::uint16_t>(rest);
            } else if (secondAfter[rest] != second + 1) {
                return;  // the second bit does not follow from the syndrome left
            }
        }
        if (leftCount > kSecondKeys) return;

        std::uint64_t random = 0x9E3779B97F4A7C15u;  // xorshift64
        for (int attempt = 0; attempt < kPairingAttempts; ++attempt) {
            std::array<std::uint8_t, kCheckRows> keyOfBit{};  // the map's columns
            for (auto& column : keyOfBit) {
                random ^= random << 13;
                random ^= random >> 7;
                random ^= random << 17;
                column = static_cast<std::uint8_t>(random & (kSecondKeys - 1));
            }
            const auto keyOf = [&](unsigned syndrome) {
                unsigned key = 0;
                for (int bit = 0; bit < kCheckRows; ++bit) {
                    if (syndrome >> bit & 1u) key ^= keyOfBit[bit];
                }
                return key;
            };
            std::array<std::uint8_t, kSecondKeys> second{};  // 0: free, else bit + 1
            bool fits = true;
            for (int i = 0; i < leftCount && fits; ++i) {
                std::uint8_t& slot = second[keyOf(left[i])];
                if (slot == 0) slot = secondAfter[left[i]];
                fits = slot == secondAfter[left[i]];
            }
            if (!fits) continue;

            pairedSecond_ = true;
            for (int k = 0; k < kSecondKeys; ++k)
                secondOfKey_[k] =
                    static_cast<std::uint8_t>(second[k] == 0 ? kNoBit : second[k] - 1);
            for (int bit = 0; bit < kPositions; ++bit)
                keyOfFirst_[bit] = static_cast<std::uint8_t>(keyOf(syndromeOfBit[bit]));
            // Output bit i of the key from the entry's bits 0..6 (syndrome bits 0..6) and from
            // the piece's bits 0..3 (syndrome bits 7..10), the same matrix in every qword.
            for (int i = 0; i < 8; ++i) {
                std::uint64_t fromEntry = 0, fromPiece = 0;
                for (int j = 0; j < 7; ++j) fromEntry |= std::uint64_t{keyOfBit[j] >> i & 1u} << j;
                for (int j = 0; j < 4; ++j)
                    fromPiece |= std::uint64_t{keyOfBit[7 + j] >> i & 1u} << j;
                for (int q = 0; q < 8; ++q) {
                    affineKeyOfEntry_[q] |= fromEntry << 8 * (7 - i);
                    affineKeyOfPiece_[q] |= fromPiece << 8 * (7 - i);
                }
            }
            return;
        }
    }

    static constexpr int kSecondKeys = 128;
    static constexpr int kPairingAttempts = 4096;

    // Row `output` of the 8x8 bit matrix that multiplies block byte `byte`: bit j is bit
    // `syndromeBit` of the syndrome of the byte's bit j. Byte 7 - i of an affine matrix selects
    // the input bits whose XOR is output bit i.
    static constexpr std::uint64_t AffineRow(const BitSyndromes& syndromeOfBit, int byte,
                                             int output, int syndromeBit) {
        std::uint64_t row = 0;
        for (int j = 0; j < 8; ++j)
            row |= std::uint64_t{syndromeOfBit[8 * byte + j] >> syndromeBit & 1u} << j;
        return row << 8 * (7 - output);
    }

    // Three pieces of 2048 entries (the third uses 1024), and two entries of padding so that a
    // four-byte gather at the last entry stays inside the array.
    std::array<std::uint16_t, 3 * kPieceValues + 2> pieceSyndromes_{};
    std::array<std::uint32_t, 4 * 256> byteSyndromes_{};  // [256 * byte + value]
    BatchOutcomes outcomes_{};
    std::array<std::uint64_t, kBatchSyndromes> togglesAndResults_{};  // the scalar path's outcomes
    std::array<std::uint8_t, kBatchSyndromes> firstBytes_{};          // the AVX-512 path's outcomes
    std::array<std::uint8_t, kBatchSyndromes> secondBytes_{};
    std::array<std::uint64_t, 8> affineEntry_{};        // syndrome bits 0..6
    std::array<std::uint64_t, 8> affinePieceFirst_{};   // syndrome bits 7..10 in bits 0..3
    std::array<std::uint64_t, 8> affinePieceSecond_{};  // syndrome bits 7..10 in bits 4..7
    bool pairedSecond_ = false;
    std::array<std::uint8_t, 64> keyOfFirst_{};  // [first bit number]; 0 from kNoBit on
    std::array<std::uint8_t, kSecondKeys> secondOfKey_{};
    std::array<std::uint64_t, 8> affineKeyOfEntry_{};
    std::array<std::uint64_t, 8> affineKeyOfPiece_{};
};

// The batch form of a core table decoder of the bench's shape (32 positions, 11 checks) that
// toggles at most two bits and reports 0, 1, 2 or linearcode::kFlagged (result 3): the table's
// columns are the syndromes of the bits, each syndrome's toggle its bit numbers (lowest first),
// its report the result code. Both batch decoders of the bench are compiled this way, from the
// core's bounded-distance decoder of bch-32-21 and from the ROM's decoder (DecoderOfRom). Throws
// linearcode::CodeError for a table of another shape or with other toggles or reports.
SyndromeBatchDecoder CompileBatchDecoder(const linearcode::TableDecoder& decoder);

namespace detail {

constexpr BatchOutcomes MakeReferenceBatchOutcomes() {
    BatchOutcomes outcomes{};
    for (int s = 0; s < kBatchSyndromes; ++s) {
        const unsigned o = kOutcomes[s];
        const unsigned first = o >> 5 & 1u ? o & 31u : kNoBit;
        const unsigned second = o >> 11 & 1u ? o >> 6 & 31u : kNoBit;
        outcomes[s] = PackBatchOutcome(o >> 12, first, second);
    }
    return outcomes;
}

// The reference decoder's batch form, compiled once from the core's bounded-distance decoder of
// bch-32-21 (which is ReferenceDecode on every syndrome).
const SyndromeBatchDecoder& ReferenceBatchDecoder();

}  // namespace detail

// words[i] is corrected in place and results[i] receives ReferenceDecode's result code (0..3).
// The two spans must be of the same size.
void ReferenceDecodeBatch(std::span<CodeWord> words, std::span<std::uint8_t> results);

// The same on a chosen path, which must run here (BatchPathRuns).
void ReferenceDecodeBatch(std::span<CodeWord> words, std::span<std::uint8_t> results,
                          BatchPath path);

// received[i] is corrected into corrected[i], on the fastest path or a chosen one; see
// SyndromeBatchDecoder::Decode.
void ReferenceDecodeBatch(std::span<const CodeWord> received, std::span<CodeWord> corrected,
                          std::span<std::uint8_t> results, BatchPath path = FastestBatchPath());

}  // namespace blockcode
