// BatchTableDecoder: a TableDecoder compiled for arrays of blocks, for the sweeps and simulations
// of any code (n <= 1024, r <= 24; the kernels n <= 128). Every block gets exactly what
// TableDecoder::Decode gives it: the received word XOR the toggle mask of its syndrome, and the
// syndrome's report beside it.
//
//   const BatchTableDecoder batch(BuildBoundedDistanceDecoder(code));
//   batch.Decode(words, reports);                 // in place, on the chosen path
//   batch.Decode(received, corrected, reports);   // into a second array
//
// It is the one batch decoder of every code, and takes its kernels from the shape of the table:
//   - the narrow kernels (linearcode/narrow_batch_kernels.h) for the tables that fit them, n <= 32,
//     r <= 11, toggles of at most two positions (the bench's code, hsiao-22-16, ...), on blocks
//     held as 32-bit words, bit k position k: an AVX-512 kernel of in-register table reads, a
//     scalar one and an AVX2 one;
//   - the generic kernels for every table and for blocks held as Words. The syndrome is linear in
//     the word, the XOR of the syndromes of its bytes; the decision is a lookup of the syndrome's
//     entry (report and toggle index) and of its toggle mask:
//       - scalar: the byte tables of the decoder's matrix (SyndromeTables, 1 KiB per byte of the
//         word), or for r <= 8 and n <= 72 tables of 12-bit pieces (4 KiB each, six lookups for
//         72 positions in place of nine), four blocks at a time so that their lookups overlap;
//       - AVX-512 with VBMI and GFNI, 64 blocks a step: a byte permutation gathers each byte
//         position of eight blocks into one qword, GF2P8AFFINEQB multiplies it with that
//         position's 8x8 bit matrix (one per syndrome byte), and lane shuffles and XORs fold the
//         positions into the 64 blocks' syndromes. Where no toggle has more than two ones, each
//         syndrome's entry gives the shifts that make the two ones in each 64-bit lane, and
//         VPSLLVQ builds the 64 toggles in registers; otherwise the entries and toggles are read
//         as on the scalar kernel. The matrices (128 bytes per syndrome byte) and the shift
//         entries (8 bytes per syndrome) belong to this kernel alone.
// Every kernel takes the one chosen path (linearcode/batch_paths.h); a kernel without code for it
// takes the scalar one.
//
// The report of a flagged syndrome is kFlagged, or the value the caller names: the bench's result
// code 3, or t + 1 on the scale of a decoder's count.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "linearcode/batch_paths.h"
#include "linearcode/narrow_batch_kernels.h"
#include "linearcode/parity_check_matrix.h"
#include "linearcode/table_decoder.h"
#include "linearcode/word.h"

namespace linearcode {

class BatchTableDecoder {
public:
    explicit BatchTableDecoder(const TableDecoder& decoder, std::uint8_t flaggedReport = kFlagged);

    int length() const { return length_; }
    int checkCount() const { return checks_; }

    // Whether the table takes the narrow kernels (n <= 32, r <= 11, toggles of at most two
    // positions, at most four distinct reports) on 32-bit blocks.
    bool narrow() const { return narrow_ != nullptr; }
    // The narrow kernels' tables, for the benchmarks; null for a table that does not fit them.
    const NarrowBatchTables* narrowTables() const { return narrow_.get(); }

    // 16-byte blocks of a code of n <= 128, on the generic kernels. words.size() ==
    // reports.size().
    void Decode(std::span<Word128> words, std::span<std::uint8_t> reports) const;
    // received, corrected and reports of one size; corrected does not overlap received.
    void Decode(std::span<const Word128> received, std::span<Word128> corrected,
                std::span<std::uint8_t> reports) const;

    // Words of any code: for n <= 128 through the kernels above, a chunk copied to 16-byte
    // blocks at a time; for a longer code a loop over the lanes, TableDecoder::Decode block by
    // block. received may be corrected itself.
    void Decode(std::span<Word> words, std::span<std::uint8_t> reports) const;
    void Decode(std::span<const Word> received, std::span<Word> corrected,
                std::span<std::uint8_t> reports) const;

    // Blocks of a code of n <= 32 as 32-bit words, bit k position k, the bits from n on 0: on the
    // narrow kernels where the table fits them, else on the generic ones. The same sizes as
    // above.
    void Decode(std::span<std::uint32_t> words, std::span<std::uint8_t> reports) const;
    void Decode(std::span<const std::uint32_t> received, std::span<std::uint32_t> corrected,
                std::span<std::uint8_t> reports) const;

    // The compiled tables, for the paths.
    const SyndromeTables& syndromeTables() const { return syndromes_; }
    const std::uint32_t* entries() const { return entries_.data(); }
    const Word128* toggles() const { return toggles_.data(); }
    // For codes of r <= 8 and n <= 72, the scalar kernel's syndromes by pieces of kPieceBits
    // indices, in place of bytes: piece p's 2^kPieceBits syndromes from pieceSyndromes() +
    // (p << kPieceBits), 4 KiB a piece. pieceCount() is 0 for the other codes.
    static constexpr int kPieceBits = 12;
    static constexpr int kMostPieces = 6;
    static constexpr std::uint32_t kPieceMask = (std::uint32_t{1} << kPieceBits) - 1;
    int pieceCount() const { return pieces_; }
    const std::uint8_t* pieceSyndromes() const { return pieceSyndromes_.data(); }
    static constexpr int kReportShift = 24;
    static constexpr std::uint32_t kToggleIndex = (std::uint32_t{1} << kReportShift) - 1;

    // The AVX-512 path's matrices: affine(b, o) multiplies byte b of a word into byte o of its
    // syndrome's share (row 7 - i of the matrix is the mask of the byte's bits that reach bit
    // 8 o + i). Bytes 0..7 of every syndrome byte, then bytes 8..15.
    int syndromeBytes() const { return (checks_ + 7) / 8; }
    const std::uint64_t* affineMatrices(int syndromeByte) const {
        return affine_[static_cast<std::size_t>(syndromeByte)].data();
    }
    // Where no toggle has more than two ones (the bounded-distance decoders up to t = 2), the
    // AVX-512 path's entries: per syndrome, bytes 0 and 1 are the shifts of a 1 that make the
    // two ones in lane 0 of the word, bytes 2 and 3 in lane 1 (a shift of 64 or more makes none),
    // byte 4 the report. Empty for other decoders, which that path toggles as the scalar one.
    const std::vector<std::uint64_t>& pairEntries() const { return pairEntries_; }

private:
    void CompilePairEntries();
    void CompilePieceSyndromes(const ParityCheckMatrix& matrix);

    void DecodeWide(const std::uint32_t* received, std::uint32_t* corrected, std::uint8_t* reports,
                    std::size_t count) const;

    int length_ = 0;
    int checks_ = 0;
    std::shared_ptr<const NarrowBatchTables> narrow_;  // shared by copies
    SyndromeTables syndromes_;
    std::vector<std::uint32_t> entries_;  // [syndrome] report << 24 | index into toggles_
    std::vector<Word128> toggles_;        // n <= 128: the masks as the kernels read them
    std::vector<Word> wideToggles_;       // n > 128
    std::array<std::array<std::uint64_t, 16>, 3> affine_{};  // [syndrome byte][word byte]
    std::vector<std::uint64_t> pairEntries_;
    int pieces_ = 0;
    std::vector<std::uint8_t> pieceSyndromes_;  // [piece << kPieceBits | its value]
};

}  // namespace linearcode
