// The narrow AVX-512 kernel (F, BW, VL, VBMI, GFNI), in steps of 128 to 512 blocks:
//   1. per sixteen blocks, one VPERMB groups the 64 bytes so that qword lane q holds byte q / 2
//      of blocks 8 (q % 2) .. 8 (q % 2) + 7; 128-bit lane c then holds byte c of the sixteen
//      blocks in order;
//   2. GF2P8AFFINEQB multiplies every byte by its lane's 8x8 bit matrix: each byte's share of
//      syndrome bits 0..6 (the entry within a 128-byte piece of a table) and of bits 7..10 (the
//      piece), the pieces of the step's two sets of 64 blocks in the two halves of one byte;
//   3. lane shuffles and XORs fold the four byte positions of the four groups into 64 entries
//      for each set and one register of pieces, block 16k + w at byte 16k + w;
//   4. the first bit number and the report's code come from a table of 2^r bytes split into
//      pieces of 128 entries (sixteen for r = 11): VPERMI2B reads every piece at every block's
//      entry, and a tree of blends, chosen by the bits of each block's piece number (one VPTESTMB
//      a bit), keeps each block's own piece. No block waits on a memory lookup, and the reads
//      depend on nothing but the entries. On a core where the permutes and the compares into a
//      mask share two pipes and the blends run beside them (Zen 5: two VPERMI2B a cycle, each
//      of about five cycles' latency), this takes 16 + 4 of those instructions per 64 blocks
//      against the 16 + 16 of a chain of merge-masked reads, one compare per piece (which was
//      the faster on a Zen 4 class core, where the blends competed with the permutes); a tree
//      measured 14 % faster than one chain of sixteen there, two chains of eight 7 %;
//   5. the second bit number comes from the first (NarrowBatchTables::pairedSecond): two
//      affine multiplies and one VPERMB give each block its key, one VPERMI2B reads the second
//      bit at it. This replaces the reads of a second outcome table, which the tables keep for
//      the decoders it does not fit, and makes the kernel a fifth faster;
//   6. one permutation per sixteen blocks spreads the two bit numbers to dwords, VPSLLVD turns
//      them into toggles (a count of 32 shifts the one out).
// Measured on a Zen 4 class core: a gather of sixteen dwords takes about thirty times as long as
// a permutation, hence the in-register tables. docs/performance.md counts the kernel's
// instructions per step against the pipes of the core.
#include <array>
#include <bit>

#include "linearcode/instruction_sets.h"
#include "narrow_kernel_paths.h"

#if defined(BCH_X86_PATHS)
#include <immintrin.h>

// GCC 12 takes the deliberately undefined first operand of the intrinsics' unmasked forms for
// an uninitialized variable once they are inlined (GCC bug 105593).
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

namespace linearcode::detail {
namespace {

constexpr std::array<std::uint8_t, 64> MakeGroupBytes() {
    std::array<std::uint8_t, 64> index{};
    for (int q = 0; q < 8; ++q) {
        for (int j = 0; j < 8; ++j)
            index[8 * q + j] = static_cast<std::uint8_t>(4 * (8 * (q % 2) + j) + q / 2);
    }
    return index;
}

alignas(64) constexpr std::array<std::uint8_t, 64> kGroupBytes = MakeGroupBytes();

// Lane k of the result is the XOR of the four lanes of shares[k].
BCH_TARGET_AVX512_GFNI inline __m512i FoldLanes(const __m512i shares[4]) {
    const __m512i x01 = _mm512_xor_si512(_mm512_shuffle_i64x2(shares[0], shares[1], 0x44),
                                         _mm512_shuffle_i64x2(shares[0], shares[1], 0xEE));
    const __m512i x23 = _mm512_xor_si512(_mm512_shuffle_i64x2(shares[2], shares[3], 0x44),
                                         _mm512_shuffle_i64x2(shares[2], shares[3], 0xEE));
    return _mm512_xor_si512(_mm512_shuffle_i64x2(x01, x23, 0x88),
                            _mm512_shuffle_i64x2(x01, x23, 0xDD));
}

// Zero-extends bytes 16 k .. 16 k + 15 to dwords, one permutation for each k.
constexpr std::array<std::uint8_t, 64 * 4> MakeSpreadBytes() {
    std::array<std::uint8_t, 64 * 4> index{};
    for (int k = 0; k < 4; ++k) {
        for (int j = 0; j < 16; ++j) index[64 * k + 4 * j] = static_cast<std::uint8_t>(16 * k + j);
    }
    return index;
}

alignas(64) constexpr std::array<std::uint8_t, 64 * 4> kSpreadBytes = MakeSpreadBytes();

// The tables a step reads, loaded once per call.
struct StepTables {
    __m512i group, affineEntry, affinePieceA, affinePieceB;
    const std::uint8_t* firstBytes;
    const std::uint8_t* secondBytes;
    // For a decoder whose second bit follows from the first.
    __m512i keyOfEntry, keyOfPiece, keyOfFirst, secondOfKeyLow, secondOfKeyHigh;
    // The report of each code in every 128-bit lane, where a report is not its own code.
    bool reportIsCode;
    __m512i reportOfCode;
};

// Toggles the outcome's bits in the 64 blocks and stores their reports. `first` holds the first
// bit number in bits 0-5 and the report's code in bits 6-7, `second` the second bit number.
BCH_TARGET_AVX512_GFNI inline void ApplyOutcomes(const StepTables& tables,
                                                 const std::uint32_t* received,
                                                 std::uint32_t* corrected, std::uint8_t* reports,
                                                 __m512i first, __m512i second) {
    const __m512i code = _mm512_srli_epi16(_mm512_andnot_si512(_mm512_set1_epi8(63), first), 6);
    _mm512_storeu_si512(
        reports, tables.reportIsCode ? code : _mm512_shuffle_epi8(tables.reportOfCode, code));
    // The bit numbers, 32 for none: VPSLLVD shifts the one out at a count of 32.
    const __m512i firstBits = _mm512_and_si512(first, _mm512_set1_epi8(63));
    const __m512i one = _mm512_set1_epi32(1);
    constexpr __mmask64 kLowBytes = 0x1111111111111111;
    for (int k = 0; k < 4; ++k) {
        const __m512i spread = _mm512_load_si512(kSpreadBytes.data() + 64 * k);
        const __m512i toggleFirst =
            _mm512_sllv_epi32(one, _mm512_maskz_permutexvar_epi8(kLowBytes, spread, firstBits));
        const __m512i toggleSecond =
            _mm512_sllv_epi32(one, _mm512_maskz_permutexvar_epi8(kLowBytes, spread, second));
        const __m512i word = _mm512_loadu_si512(received + 16 * k);
        _mm512_storeu_si512(corrected + 16 * k,
                            _mm512_ternarylogic_epi32(word, toggleFirst, toggleSecond, 0x96));
    }
}

// The second bit numbers of 64 blocks from their first: the key of the syndrome left after the
// first bit (its entry's and piece's shares and the first bit's), read in the 128-entry table;
// none where no first bit is toggled.
BCH_TARGET_AVX512_GFNI inline __m512i SecondFromFirst(const StepTables& tables, __m512i first,
                                                      __m512i entry, __m512i piece) {
    const __m512i key = _mm512_ternarylogic_epi32(
        _mm512_gf2p8affine_epi64_epi8(entry, tables.keyOfEntry, 0),
        _mm512_gf2p8affine_epi64_epi8(piece, tables.keyOfPiece, 0),
        _mm512_permutexvar_epi8(first, tables.keyOfFirst), 0x96);  // VPERMB reads bits 0-5
    const __mmask64 none = _mm512_test_epi8_mask(first, _mm512_set1_epi8(32));  // bit number >= 32
    return _mm512_mask_mov_epi8(
        _mm512_permutex2var_epi8(tables.secondOfKeyLow, key, tables.secondOfKeyHigh), none,
        _mm512_set1_epi8(NarrowBatchTables::kNoBit));
}

// The entries and pieces of 128 blocks: sets A (the first 64) and B.
struct Syndromes128 {
    __m512i entryA, entryB, pieceA, pieceB;
};

BCH_TARGET_AVX512_GFNI inline Syndromes128 SyndromesOf(const StepTables& tables,
                                                       const std::uint32_t* block) {
    __m512i entryA[4], entryB[4], pieces[4];
    for (int k = 0; k < 4; ++k) {
        const __m512i a = _mm512_permutexvar_epi8(tables.group, _mm512_loadu_si512(block + 16 * k));
        const __m512i b =
            _mm512_permutexvar_epi8(tables.group, _mm512_loadu_si512(block + 64 + 16 * k));
        entryA[k] = _mm512_gf2p8affine_epi64_epi8(a, tables.affineEntry, 0);
        entryB[k] = _mm512_gf2p8affine_epi64_epi8(b, tables.affineEntry, 0);
        pieces[k] = _mm512_xor_si512(_mm512_gf2p8affine_epi64_epi8(a, tables.affinePieceA, 0),
                                     _mm512_gf2p8affine_epi64_epi8(b, tables.affinePieceB, 0));
    }
    const __m512i piece = FoldLanes(pieces);
    return {FoldLanes(entryA), FoldLanes(entryB), _mm512_and_si512(piece, _mm512_set1_epi8(15)),
            _mm512_and_si512(_mm512_srli_epi16(piece, 4), _mm512_set1_epi8(15))};
}

// The bytes of the blocks' entries in a table of kPieces * 128 bytes: every piece read at every
// entry (VPERMI2B, independent of each other), and a tree of blends chosen by the bits of each
// block's piece number (pieceBit[b], bit b), highest first, keeps each block's own piece.
template <int kPieces>
BCH_TARGET_AVX512_GFNI inline __m512i ReadPieces(const std::uint8_t* table, __m512i entry,
                                                 const __mmask64* pieceBit) {
    if constexpr (kPieces == 1) {
        return _mm512_permutex2var_epi8(_mm512_loadu_si512(table), entry,
                                        _mm512_loadu_si512(table + 64));
    } else {
        constexpr int kHalf = kPieces / 2;
        constexpr int kBit = std::countr_zero(static_cast<unsigned>(kHalf));
        const __m512i low = ReadPieces<kHalf>(table, entry, pieceBit);
        const __m512i high = ReadPieces<kHalf>(table + 128 * kHalf, entry, pieceBit);
        return _mm512_mask_blend_epi8(pieceBit[kBit], low, high);
    }
}

// Decodes the 128 * kGroups blocks at received, in sets of 64 blocks, each set read in the tables
// on its own. Every block is read before its set is written, so corrected may be received.
template <bool kPaired, int kGroups, int kPieces>
[[gnu::always_inline]] BCH_TARGET_AVX512_GFNI inline void DecodeStep(const StepTables& tables,
                                                                     const std::uint32_t* received,
                                                                     std::uint32_t* corrected,
                                                                     std::uint8_t* reports) {
    constexpr int kSets = 2 * kGroups;
    __m512i entry[kSets], piece[kSets], first[kSets], second[kSets];
    for (int g = 0; g < kGroups; ++g) {
        const Syndromes128 s = SyndromesOf(tables, received + 128 * g);
        entry[2 * g] = s.entryA;
        entry[2 * g + 1] = s.entryB;
        piece[2 * g] = s.pieceA;
        piece[2 * g + 1] = s.pieceB;
    }
    // Each set on its own: its blocks' reads are independent of every other set's, so the
    // processor overlaps the sets' trees.
    for (int k = 0; k < kSets; ++k) {
        __mmask64 pieceBit[4]{};
        for (int b = 0; (1 << b) < kPieces; ++b)
            pieceBit[b] =
                _mm512_test_epi8_mask(piece[k], _mm512_set1_epi8(static_cast<char>(1 << b)));
        first[k] = ReadPieces<kPieces>(tables.firstBytes, entry[k], pieceBit);
        if constexpr (!kPaired)
            second[k] = ReadPieces<kPieces>(tables.secondBytes, entry[k], pieceBit);
    }
    for (int k = 0; k < kSets; ++k) {
        if constexpr (kPaired) second[k] = SecondFromFirst(tables, first[k], entry[k], piece[k]);
        ApplyOutcomes(tables, received + 64 * k, corrected + 64 * k, reports + 64 * k, first[k],
                      second[k]);
    }
}

// kPieces is the number of 128-entry pieces of the outcome tables (1, 2, 4, 8 or 16).
template <bool kPaired, int kGroups, int kPieces>
BCH_TARGET_AVX512_GFNI std::size_t DecodeSteps(const StepTables& tables,
                                               const std::uint32_t* received,
                                               std::uint32_t* corrected, std::uint8_t* reports,
                                               std::size_t count) {
    constexpr std::size_t kStep = 128 * kGroups;
    const std::size_t steps = count / kStep;
    for (std::size_t step = 0; step < steps; ++step) {
        DecodeStep<kPaired, kGroups, kPieces>(tables, received + kStep * step,
                                              corrected + kStep * step, reports + kStep * step);
    }
    return kStep * steps;
}

}  // namespace

bool HasNarrowAvx512Code() { return true; }

BCH_TARGET_AVX512_GFNI std::size_t DecodeNarrowAvx512(const NarrowBatchTables& decoder,
                                                      const std::uint32_t* received,
                                                      std::uint32_t* corrected,
                                                      std::uint8_t* reports, std::size_t count) {
    StepTables tables{};
    tables.group = _mm512_load_si512(kGroupBytes.data());
    tables.affineEntry = _mm512_loadu_si512(decoder.affineEntry().data());
    tables.affinePieceA = _mm512_loadu_si512(decoder.affinePieceFirst().data());
    tables.affinePieceB = _mm512_loadu_si512(decoder.affinePieceSecond().data());
    tables.firstBytes = decoder.firstBytes();
    tables.secondBytes = decoder.secondBytes();
    tables.keyOfEntry = _mm512_loadu_si512(decoder.affineKeyOfEntry().data());
    tables.keyOfPiece = _mm512_loadu_si512(decoder.affineKeyOfPiece().data());
    tables.keyOfFirst = _mm512_loadu_si512(decoder.keyOfFirst());
    tables.secondOfKeyLow = _mm512_loadu_si512(decoder.secondOfKey());
    tables.secondOfKeyHigh = _mm512_loadu_si512(decoder.secondOfKey() + 64);
    tables.reportIsCode = decoder.reportIsCode();
    tables.reportOfCode = _mm512_broadcast_i32x4(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(decoder.reportOfCode().data())));

    // The number of pieces, a power of two, as a constant of the step.
    const auto steps = [&]<bool kPaired, int kGroups>(std::size_t first) -> std::size_t {
        const std::uint32_t* in = received + first;
        std::uint32_t* out = corrected + first;
        std::uint8_t* codes = reports + first;
        const std::size_t n = count - first;
        switch (decoder.pieces()) {
            case 1:
                return DecodeSteps<kPaired, kGroups, 1>(tables, in, out, codes, n);
            case 2:
                return DecodeSteps<kPaired, kGroups, 2>(tables, in, out, codes, n);
            case 4:
                return DecodeSteps<kPaired, kGroups, 4>(tables, in, out, codes, n);
            case 8:
                return DecodeSteps<kPaired, kGroups, 8>(tables, in, out, codes, n);
            default:
                return DecodeSteps<kPaired, kGroups, 16>(tables, in, out, codes, n);
        }
    };
    // Where the second bit needs no table of its own, four groups of 128 blocks a step (eight
    // sets of 64 whose trees the processor overlaps: 8 % faster than two groups on Zen 5, and two
    // a sixth faster than one), then the rest in steps of 256 and 128; with both tables, the
    // registers of more sets would spill, and one group is the faster.
    if (decoder.pairedSecond()) {
        std::size_t done = steps.template operator()<true, 4>(0);
        done += steps.template operator()<true, 2>(done);
        return done + steps.template operator()<true, 1>(done);
    }
    return steps.template operator()<false, 1>(0);
}

}  // namespace linearcode::detail

#pragma GCC diagnostic pop

#else

namespace linearcode::detail {

bool HasNarrowAvx512Code() { return false; }

std::size_t DecodeNarrowAvx512(const NarrowBatchTables&, const std::uint32_t*, std::uint32_t*,
                               std::uint8_t*, std::size_t) {
    return 0;
}

}  // namespace linearcode::detail

#endif
