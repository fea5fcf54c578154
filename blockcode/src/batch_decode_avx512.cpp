// The batch decoders' AVX-512 path (F, BW, VL, VBMI, GFNI), 128 blocks a step:
//   1. per sixteen blocks, one VPERMB groups the 64 bytes so that qword lane q holds byte q / 2
//      of blocks 8 (q % 2) .. 8 (q % 2) + 7; 128-bit lane c then holds byte c of the sixteen
//      blocks in order;
//   2. GF2P8AFFINEQB multiplies every byte by its lane's 8x8 bit matrix, once for syndrome bits
//      0..7 and once for bits 8..10: each byte's share of the syndrome;
//   3. lane shuffles and XORs fold the four byte positions of the four groups into 64 low and
//      64 high syndrome bytes, block 16k + w at byte 16k + w;
//   4. the outcome bytes come from 2048-byte tables split into sixteen pieces of 128 entries:
//      VPERMI2B reads a piece at the syndrome's low seven bits, for the blocks whose upper four
//      bits name that piece (a compare mask), so no block waits on a memory lookup;
//   5. VPSLLVD turns the two bit numbers into toggles (a count of 32 shifts the one out), and the
//      result code is put together from its two bits.
#include <array>

#include "batch_paths.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

// GCC 12 takes the deliberately undefined first operand of the intrinsics' unmasked forms for
// an uninitialized variable once they are inlined (GCC bug 105593).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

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

// The syndromes of 64 blocks as table addresses: the entry within a piece (bits 0..6) and the
// piece (bits 7..10), a byte each, block 16k + w at byte 16k + w.
struct Addresses {
    __m512i entry;
    __m512i piece;
};

BCH_AVX512_TARGET inline Addresses AddressesOf(const CodeWord* block, __m512i group,
                                               __m512i affineLow, __m512i affineHigh) {
    __m512i low[4], high[4];
    for (int k = 0; k < 4; ++k) {
        const __m512i grouped = _mm512_permutexvar_epi8(group, _mm512_loadu_si512(block + 16 * k));
        low[k] = _mm512_gf2p8affine_epi64_epi8(grouped, affineLow, 0);
        high[k] = _mm512_gf2p8affine_epi64_epi8(grouped, affineHigh, 0);
    }
    const __m512i lowBits = FoldLanes(low);    // syndrome bits 0..7
    const __m512i highBits = FoldLanes(high);  // syndrome bits 8..10
    const __m512i piece =
        _mm512_ternarylogic_epi32(_mm512_srli_epi16(lowBits, 7), _mm512_slli_epi16(highBits, 1),
                                  _mm512_set1_epi8(1), 0xE4 /* (a & c) | (b & ~c) */);
    return {_mm512_and_si512(lowBits, _mm512_set1_epi8(0x7F)),
            _mm512_and_si512(piece, _mm512_set1_epi8(0x0F))};
}

// Toggles the outcome's bits in the 64 blocks and stores their result codes.
BCH_AVX512_TARGET inline void ApplyOutcomes(CodeWord* block, std::uint8_t* results, __m512i first,
                                            __m512i second) {
    // Result bit 0 is bit 6 of the first byte, bit 1 bit 6 of the second.
    const __m512i result = _mm512_and_si512(
        _mm512_ternarylogic_epi32(_mm512_srli_epi16(first, 6), _mm512_srli_epi16(second, 5),
                                  _mm512_set1_epi8(1), 0xE4 /* (a & c) | (b & ~c) */),
        _mm512_set1_epi8(3));
    _mm512_storeu_si512(results, result);
    const __m512i bitField = _mm512_set1_epi32(63);
    const __m512i one = _mm512_set1_epi32(1);
    const __m128i firsts[4] = {_mm512_castsi512_si128(first), _mm512_extracti32x4_epi32(first, 1),
                               _mm512_extracti32x4_epi32(first, 2),
                               _mm512_extracti32x4_epi32(first, 3)};
    const __m128i seconds[4] = {
        _mm512_castsi512_si128(second), _mm512_extracti32x4_epi32(second, 1),
        _mm512_extracti32x4_epi32(second, 2), _mm512_extracti32x4_epi32(second, 3)};
    for (int k = 0; k < 4; ++k) {
        const __m512i toggleFirst =
            _mm512_sllv_epi32(one, _mm512_and_si512(_mm512_cvtepu8_epi32(firsts[k]), bitField));
        const __m512i toggleSecond =
            _mm512_sllv_epi32(one, _mm512_and_si512(_mm512_cvtepu8_epi32(seconds[k]), bitField));
        const __m512i received = _mm512_loadu_si512(block + 16 * k);
        _mm512_storeu_si512(block + 16 * k,
                            _mm512_ternarylogic_epi32(received, toggleFirst, toggleSecond, 0x96));
    }
}

}  // namespace

bool HasAvx512GfniCode() { return true; }

// 128 blocks a step, so that each piece of the tables, once loaded, serves two sets of 64.
BCH_AVX512_TARGET std::size_t DecodeAvx512Gfni(const SyndromeBatchDecoder& decoder, CodeWord* words,
                                               std::uint8_t* results, std::size_t count) {
    const __m512i group = _mm512_load_si512(kGroupBytes.data());
    const __m512i affineLow = _mm512_loadu_si512(decoder.affineLow().data());
    const __m512i affineHigh = _mm512_loadu_si512(decoder.affineHigh().data());
    const std::uint8_t* firstBytes = decoder.firstBytes();
    const std::uint8_t* secondBytes = decoder.secondBytes();

    const std::size_t steps = count / 128;
    for (std::size_t step = 0; step < steps; ++step) {
        CodeWord* block = words + 128 * step;
        const Addresses a = AddressesOf(block, group, affineLow, affineHigh);
        const Addresses b = AddressesOf(block + 64, group, affineLow, affineHigh);
        __m512i firstA = _mm512_setzero_si512(), secondA = _mm512_setzero_si512();
        __m512i firstB = _mm512_setzero_si512(), secondB = _mm512_setzero_si512();
        for (int t = 0; t < 16; ++t) {
            const __m512i number = _mm512_set1_epi8(static_cast<char>(t));
            const __mmask64 inA = _mm512_cmpeq_epi8_mask(a.piece, number);
            const __mmask64 inB = _mm512_cmpeq_epi8_mask(b.piece, number);
            const __m512i f0 = _mm512_loadu_si512(firstBytes + 128 * t);
            const __m512i f1 = _mm512_loadu_si512(firstBytes + 128 * t + 64);
            const __m512i s0 = _mm512_loadu_si512(secondBytes + 128 * t);
            const __m512i s1 = _mm512_loadu_si512(secondBytes + 128 * t + 64);
            firstA = _mm512_or_si512(firstA, _mm512_maskz_permutex2var_epi8(inA, f0, a.entry, f1));
            firstB = _mm512_or_si512(firstB, _mm512_maskz_permutex2var_epi8(inB, f0, b.entry, f1));
            secondA =
                _mm512_or_si512(secondA, _mm512_maskz_permutex2var_epi8(inA, s0, a.entry, s1));
            secondB =
                _mm512_or_si512(secondB, _mm512_maskz_permutex2var_epi8(inB, s0, b.entry, s1));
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
