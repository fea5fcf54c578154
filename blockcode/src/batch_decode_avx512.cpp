// The batch decoders' AVX-512 path (F, BW, VL, VBMI, GFNI), 128 blocks a step:
//   1. per sixteen blocks, one VPERMB groups the 64 bytes so that qword lane q holds byte q / 2
//      of blocks 8 (q % 2) .. 8 (q % 2) + 7; 128-bit lane c then holds byte c of the sixteen
//      blocks in order;
//   2. GF2P8AFFINEQB multiplies every byte by its lane's 8x8 bit matrix: each byte's share of
//      syndrome bits 0..6 (the entry within a 128-byte piece of a table) and of bits 7..10 (the
//      piece), the pieces of the step's two sets of 64 blocks in the two halves of one byte;
//   3. lane shuffles and XORs fold the four byte positions of the four groups into 64 entries
//      for each set and one register of pieces, block 16k + w at byte 16k + w;
//   4. the outcome bytes come from 2048-byte tables split into sixteen pieces of 128 entries.
//      VPERMI2B reads a piece at every block's entry, merging only into the blocks whose piece
//      it is (a compare mask) and leaving the others' entries in place for the pieces to come:
//      no block waits on a memory lookup, and no OR or blend gathers the pieces' results (a
//      tree of fifteen blends over unmasked reads measured a fifth slower; splitting the chain
//      in two to shorten its latency gained nothing);
//   5. one permutation per sixteen blocks spreads the two bit numbers to dwords, VPSLLVD turns
//      them into toggles (a count of 32 shifts the one out), and the result code is put together
//      from its two bits.
// Measured here (Zen 4 class): a gather of sixteen dwords takes about thirty times as long as a
// permutation, hence the in-register tables.
#include <array>

#include "batch_paths.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

// GCC 12 takes the deliberately undefined first operand of the intrinsics' unmasked forms for
// an uninitialized variable once they are inlined (GCC bug 105593).
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace blockcode::detail {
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

#define BCH_AVX512_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,gfni")))

// Lane k of the result is the XOR of the four lanes of shares[k].
BCH_AVX512_TARGET inline __m512i FoldLanes(const __m512i shares[4]) {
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

// Toggles the outcome's bits in the 64 blocks and stores their result codes.
BCH_AVX512_TARGET inline void ApplyOutcomes(CodeWord* block, std::uint8_t* results, __m512i first,
                                            __m512i second) {
    // Result bit 0 is bit 6 of the first byte, bit 1 bit 6 of the second.
    const __m512i result = _mm512_and_si512(
        _mm512_ternarylogic_epi32(_mm512_srli_epi16(first, 6), _mm512_srli_epi16(second, 5),
                                  _mm512_set1_epi8(1), 0xE4 /* (a & c) | (b & ~c) */),
        _mm512_set1_epi8(3));
    _mm512_storeu_si512(results, result);
    // The bit numbers, 32 for none: VPSLLVD shifts the one out at a count of 32.
    const __m512i firstBits = _mm512_and_si512(first, _mm512_set1_epi8(63));
    const __m512i secondBits = _mm512_and_si512(second, _mm512_set1_epi8(63));
    const __m512i one = _mm512_set1_epi32(1);
    constexpr __mmask64 kLowBytes = 0x1111111111111111;
    for (int k = 0; k < 4; ++k) {
        const __m512i spread = _mm512_load_si512(kSpreadBytes.data() + 64 * k);
        const __m512i toggleFirst =
            _mm512_sllv_epi32(one, _mm512_maskz_permutexvar_epi8(kLowBytes, spread, firstBits));
        const __m512i toggleSecond =
            _mm512_sllv_epi32(one, _mm512_maskz_permutexvar_epi8(kLowBytes, spread, secondBits));
        const __m512i received = _mm512_loadu_si512(block + 16 * k);
        _mm512_storeu_si512(block + 16 * k,
                            _mm512_ternarylogic_epi32(received, toggleFirst, toggleSecond, 0x96));
    }
}

}  // namespace

bool HasAvx512GfniCode() { return true; }

// 128 blocks a step: the two sets of 64 share the fold of their pieces (four bits each, in one
// register) and each piece of the tables once loaded.
BCH_AVX512_TARGET std::size_t DecodeAvx512Gfni(const SyndromeBatchDecoder& decoder, CodeWord* words,
                                               std::uint8_t* results, std::size_t count) {
    const __m512i group = _mm512_load_si512(kGroupBytes.data());
    const __m512i affineEntry = _mm512_loadu_si512(decoder.affineEntry().data());
    const __m512i affinePieceA = _mm512_loadu_si512(decoder.affinePieceFirst().data());
    const __m512i affinePieceB = _mm512_loadu_si512(decoder.affinePieceSecond().data());
    const std::uint8_t* firstBytes = decoder.firstBytes();
    const std::uint8_t* secondBytes = decoder.secondBytes();

    const std::size_t steps = count / 128;
    for (std::size_t step = 0; step < steps; ++step) {
        CodeWord* block = words + 128 * step;
        __m512i entryA[4], entryB[4], pieces[4];
        for (int k = 0; k < 4; ++k) {
            const __m512i a = _mm512_permutexvar_epi8(group, _mm512_loadu_si512(block + 16 * k));
            const __m512i b =
                _mm512_permutexvar_epi8(group, _mm512_loadu_si512(block + 64 + 16 * k));
            entryA[k] = _mm512_gf2p8affine_epi64_epi8(a, affineEntry, 0);
            entryB[k] = _mm512_gf2p8affine_epi64_epi8(b, affineEntry, 0);
            pieces[k] = _mm512_xor_si512(_mm512_gf2p8affine_epi64_epi8(a, affinePieceA, 0),
                                         _mm512_gf2p8affine_epi64_epi8(b, affinePieceB, 0));
        }
        const __m512i a = FoldLanes(entryA);
        const __m512i b = FoldLanes(entryB);
        const __m512i piece = FoldLanes(pieces);
        const __m512i pieceA = _mm512_and_si512(piece, _mm512_set1_epi8(15));
        const __m512i pieceB = _mm512_and_si512(_mm512_srli_epi16(piece, 4), _mm512_set1_epi8(15));
        // Each block's byte holds its entry until the read of its piece replaces it with the
        // outcome byte; no later piece's mask selects it again.
        __m512i firstA = a, secondA = a, firstB = b, secondB = b;
        for (int t = 0; t < 16; ++t) {
            const __m512i number = _mm512_set1_epi8(static_cast<char>(t));
            const __mmask64 inA = _mm512_cmpeq_epi8_mask(pieceA, number);
            const __mmask64 inB = _mm512_cmpeq_epi8_mask(pieceB, number);
            const __m512i f0 = _mm512_loadu_si512(firstBytes + 128 * t);
            const __m512i f1 = _mm512_loadu_si512(firstBytes + 128 * t + 64);
            const __m512i s0 = _mm512_loadu_si512(secondBytes + 128 * t);
            const __m512i s1 = _mm512_loadu_si512(secondBytes + 128 * t + 64);
            firstA = _mm512_mask2_permutex2var_epi8(f0, firstA, inA, f1);
            firstB = _mm512_mask2_permutex2var_epi8(f0, firstB, inB, f1);
            secondA = _mm512_mask2_permutex2var_epi8(s0, secondA, inA, s1);
            secondB = _mm512_mask2_permutex2var_epi8(s0, secondB, inB, s1);
        }
        ApplyOutcomes(block, results + 128 * step, firstA, secondA);
        ApplyOutcomes(block + 64, results + 128 * step + 64, firstB, secondB);
    }
    return 128 * steps;
}

}  // namespace blockcode::detail

#pragma GCC diagnostic pop

#else

namespace blockcode::detail {

bool HasAvx512GfniCode() { return false; }

std::size_t DecodeAvx512Gfni(const SyndromeBatchDecoder&, CodeWord*, std::uint8_t*, std::size_t) {
    return 0;
}

}  // namespace blockcode::detail

#endif
