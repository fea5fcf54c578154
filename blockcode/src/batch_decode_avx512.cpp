// The batch decoders' AVX-512 path (F, BW, VL, VBMI, GFNI), sixteen blocks a step:
//   1. one VPERMB groups the 64 bytes so that qword lane q holds byte q / 2 of blocks
//      8 (q % 2) .. 8 (q % 2) + 7; 128-bit lane c then holds byte c of the sixteen blocks in order;
//   2. GF2P8AFFINEQB multiplies every byte by its lane's 8x8 bit matrix, once for syndrome bits
//      0..7 and once for bits 8..10: each byte's share of the syndrome;
//   3. two VPERMI2B pair the low and high shares of each block (lanes 0 and 1 in one register,
//      2 and 3 in the other) and XORs fold the four byte positions into sixteen 11-bit syndromes;
//   4. a gather fetches the packed outcomes; VPSLLVD turns the two bit numbers into toggles
//      (a count of 32 shifts the one out), and the result codes are narrowed to bytes.
#include <array>

#include "batch_paths.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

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

// Pairs byte w of lane `lane` of the low shares (a) with the same byte of the high shares (b,
// index bit 6) as the 16-bit word w, for lanes `lane` and `lane + 1`.
constexpr std::array<std::uint8_t, 64> MakePairShares(int lane) {
    std::array<std::uint8_t, 64> index{};
    for (int half = 0; half < 2; ++half) {
        for (int w = 0; w < 16; ++w) {
            const int source = 16 * (lane + half) + w;
            index[32 * half + 2 * w] = static_cast<std::uint8_t>(source);
            index[32 * half + 2 * w + 1] = static_cast<std::uint8_t>(64 + source);
        }
    }
    return index;
}

alignas(64) constexpr std::array<std::uint8_t, 64> kGroupBytes = MakeGroupBytes();
alignas(64) constexpr std::array<std::uint8_t, 64> kPairLanes01 = MakePairShares(0);
alignas(64) constexpr std::array<std::uint8_t, 64> kPairLanes23 = MakePairShares(2);

}  // namespace

bool HasAvx512GfniCode() { return true; }

__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,gfni"))) std::size_t DecodeAvx512Gfni(
    const SyndromeBatchDecoder& decoder, CodeWord* words, std::uint8_t* results,
    std::size_t count) {
    const __m512i group = _mm512_load_si512(kGroupBytes.data());
    const __m512i pair01 = _mm512_load_si512(kPairLanes01.data());
    const __m512i pair23 = _mm512_load_si512(kPairLanes23.data());
    const __m512i affineLow = _mm512_loadu_si512(decoder.affineLow().data());
    const __m512i affineHigh = _mm512_loadu_si512(decoder.affineHigh().data());
    const __m512i bitField = _mm512_set1_epi32(63);
    const __m512i one = _mm512_set1_epi32(1);
    const auto* outcomes = reinterpret_cast<const int*>(decoder.outcomes());

    const std::size_t steps = count / 16;
    for (std::size_t step = 0; step < steps; ++step) {
        CodeWord* block = words + 16 * step;
        const __m512i received = _mm512_loadu_si512(block);
        const __m512i grouped = _mm512_permutexvar_epi8(group, received);
        const __m512i low = _mm512_gf2p8affine_epi64_epi8(grouped, affineLow, 0);
        const __m512i high = _mm512_gf2p8affine_epi64_epi8(grouped, affineHigh, 0);
        const __m512i shares = _mm512_xor_si512(_mm512_permutex2var_epi8(low, pair01, high),
                                                _mm512_permutex2var_epi8(low, pair23, high));
        const __m256i syndromes16 =
            _mm256_xor_si256(_mm512_castsi512_si256(shares), _mm512_extracti64x4_epi64(shares, 1));
        const __m512i syndromes = _mm512_cvtepu16_epi32(syndromes16);

        const __m512i outcome = _mm512_i32gather_epi32(syndromes, outcomes, 4);
        const __m512i first = _mm512_sllv_epi32(one, _mm512_and_si512(outcome, bitField));
        const __m512i second =
            _mm512_sllv_epi32(one, _mm512_and_si512(_mm512_srli_epi32(outcome, 6), bitField));
        _mm512_storeu_si512(block, _mm512_ternarylogic_epi32(received, first, second, 0x96));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(results + 16 * step),
                         _mm512_cvtepi32_epi8(_mm512_srli_epi32(outcome, 12)));
    }
    return 16 * steps;
}

}  // namespace blockcode::detail

#else

namespace blockcode::detail {

bool HasAvx512GfniCode() { return false; }

std::size_t DecodeAvx512Gfni(const SyndromeBatchDecoder&, CodeWord*, std::uint8_t*, std::size_t) {
    return 0;
}

}  // namespace blockcode::detail

#endif
