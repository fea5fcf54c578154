// The batch table decoder's AVX-512 path (F, BW, VBMI, GFNI), 64 blocks a step:
//   1. per eight blocks (two registers of four 16-byte words), VPERMI2B gathers byte b of the
//      eight blocks into qword b, bytes 0..7 in one register and bytes 8..15 (words longer than
//      64 bits) in a second; byte k of each qword belongs to block k;
//   2. GF2P8AFFINEQB multiplies every byte by its qword's 8x8 bit matrix, the share of that byte
//      position in one syndrome byte, for each of the r / 8 syndrome bytes;
//   3. three levels of qword permutations and XORs fold the eight byte positions of the eight
//      groups into one register: qword g, byte k is the syndrome byte of block 8 g + k;
//   4. the syndrome bytes are widened to dwords and stored, and each block's entry and toggle
//      are read from memory as on the scalar path (2^r entries do not fit a register's
//      permutation beyond r = 7).
#include <array>

#include "batch_table_paths.h"
#include "linearcode/instruction_sets.h"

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

static_assert(sizeof(Word128) == 16,
              "a Word128 is two 64-bit lanes, byte b of the word at offset b");

// Byte 8 b + k of the result is byte `first + b` of block k, the eight blocks' 128 bytes in order.
constexpr std::array<std::uint8_t, 64> MakeGroupBytes(int first) {
    std::array<std::uint8_t, 64> index{};
    for (std::size_t b = 0; b < 8; ++b) {
        for (std::size_t k = 0; k < 8; ++k)
            index[8 * b + k] =
                static_cast<std::uint8_t>(16 * k + static_cast<std::size_t>(first) + b);
    }
    return index;
}

alignas(64) constexpr std::array<std::uint8_t, 64> kLowBytes = MakeGroupBytes(0);
alignas(64) constexpr std::array<std::uint8_t, 64> kHighBytes = MakeGroupBytes(8);

// [x0 ^ x1, x2 ^ x3, x4 ^ x5, x6 ^ x7, y0 ^ y1, ..., y6 ^ y7] for the qwords of x and y.
BCH_TARGET_AVX512_GFNI inline __m512i FoldPairs(__m512i x, __m512i y) {
    const __m512i even = _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14);
    const __m512i odd = _mm512_setr_epi64(1, 3, 5, 7, 9, 11, 13, 15);
    return _mm512_xor_si512(_mm512_permutex2var_epi64(x, even, y),
                            _mm512_permutex2var_epi64(x, odd, y));
}

// Qword g of the result is the XOR of the eight qwords of shares[g].
BCH_TARGET_AVX512_GFNI inline __m512i FoldGroups(const __m512i shares[8]) {
    const __m512i a = FoldPairs(FoldPairs(shares[0], shares[1]), FoldPairs(shares[2], shares[3]));
    const __m512i b = FoldPairs(FoldPairs(shares[4], shares[5]), FoldPairs(shares[6], shares[7]));
    return FoldPairs(a, b);
}

// The syndromes of 64 blocks, as dwords.
template <bool kWide, int kOut>
struct SyndromeSteps {
    __m512i lowBytes, highBytes;
    __m512i lowMatrices[kOut], highMatrices[kOut];

    BCH_TARGET_AVX512_GFNI explicit SyndromeSteps(const BatchTableDecoder& decoder)
        : lowBytes(_mm512_load_si512(kLowBytes.data())),
          highBytes(_mm512_load_si512(kHighBytes.data())) {
        for (int o = 0; o < kOut; ++o) {
            lowMatrices[o] = _mm512_loadu_si512(decoder.affineMatrices(o));
            highMatrices[o] = _mm512_loadu_si512(decoder.affineMatrices(o) + 8);
        }
    }

    BCH_TARGET_AVX512_GFNI void Of(const Word128* received, std::uint32_t* syndromes) const {
        __m512i folded[kOut];
        {
            __m512i shares[kOut][8];
            for (int g = 0; g < 8; ++g) {
                const Word128* blocks = received + 8 * g;
                const __m512i a = _mm512_loadu_si512(blocks);
                const __m512i b = _mm512_loadu_si512(blocks + 4);
                const __m512i low = _mm512_permutex2var_epi8(a, lowBytes, b);
                for (int o = 0; o < kOut; ++o)
                    shares[o][g] = _mm512_gf2p8affine_epi64_epi8(low, lowMatrices[o], 0);
                if constexpr (kWide) {
                    const __m512i high = _mm512_permutex2var_epi8(a, highBytes, b);
                    for (int o = 0; o < kOut; ++o) {
                        shares[o][g] = _mm512_xor_si512(
                            shares[o][g], _mm512_gf2p8affine_epi64_epi8(high, highMatrices[o], 0));
                    }
                }
            }
            for (int o = 0; o < kOut; ++o) folded[o] = FoldGroups(shares[o]);
        }
        // Syndrome bytes to dwords, sixteen blocks at a time.
        alignas(64) std::uint8_t bytes[kOut][64];
        for (int o = 0; o < kOut; ++o) _mm512_store_si512(bytes[o], folded[o]);
        for (int c = 0; c < 4; ++c) {
            __m512i syndrome = _mm512_setzero_si512();
            for (int o = 0; o < kOut; ++o) {
                const __m512i part = _mm512_cvtepu8_epi32(
                    _mm_load_si128(reinterpret_cast<const __m128i*>(bytes[o] + 16 * c)));
                syndrome = _mm512_or_si512(syndrome, _mm512_slli_epi32(part, 8 * o));
            }
            _mm512_store_si512(syndromes + 16 * c, syndrome);
        }
    }
};

// Toggles the 64 blocks by their syndromes' entries and stores their reports.
BCH_TARGET_AVX512_GFNI inline void ApplyEntries(const BatchTableDecoder& decoder,
                                                const std::uint32_t* syndromes,
                                                const Word128* received, Word128* corrected,
                                                std::uint8_t* reports) {
    const std::uint32_t* entries = decoder.entries();
    const Word128* toggles = decoder.toggles();
    for (std::size_t j = 0; j < 64; j += 4) {
        std::uint32_t entry[4];
        Word128 word[4];
        for (std::size_t k = 0; k < 4; ++k) {
            entry[k] = entries[syndromes[j + k]];
            word[k] = received[j + k];
        }
        for (std::size_t k = 0; k < 4; ++k) {
            corrected[j + k] = word[k] ^ toggles[entry[k] & BatchTableDecoder::kToggleIndex];
            reports[j + k] = static_cast<std::uint8_t>(entry[k] >> BatchTableDecoder::kReportShift);
        }
    }
}

// Byte 8 m of the result (qword m = 2 k + l: lane l of block k of the four) is byte
// 8 (4 half + k) + 2 l + one of eight 8-byte entries: the shift that makes one `one` of lane l.
constexpr std::array<std::uint8_t, 64> MakeShiftBytes(int half, int one) {
    std::array<std::uint8_t, 64> index{};
    for (std::size_t k = 0; k < 4; ++k) {
        for (std::size_t l = 0; l < 2; ++l) {
            index[8 * (2 * k + l)] =
                static_cast<std::uint8_t>(8 * (4 * static_cast<std::size_t>(half) + k) + 2 * l +
                                          static_cast<std::size_t>(one));
        }
    }
    return index;
}

alignas(64) constexpr std::array<std::array<std::uint8_t, 64>, 4> kShiftBytes = {
    MakeShiftBytes(0, 0), MakeShiftBytes(0, 1), MakeShiftBytes(1, 0), MakeShiftBytes(1, 1)};

// Toggles the 64 blocks by their syndromes' shift entries and stores their reports: eight blocks'
// entries in a register, two permutations spreading each block's shifts to its two lanes.
BCH_TARGET_AVX512_GFNI inline void ApplyPairEntries(const std::uint64_t* pairs,
                                                    const std::uint32_t* syndromes,
                                                    const Word128* received, Word128* corrected,
                                                    std::uint8_t* reports) {
    alignas(64) std::uint64_t entries[64];
    for (std::size_t j = 0; j < 64; ++j) entries[j] = pairs[syndromes[j]];
    __m512i shiftBytes[4];
    for (std::size_t q = 0; q < 4; ++q) shiftBytes[q] = _mm512_load_si512(kShiftBytes[q].data());
    const __mmask64 lowBytes = 0x0101010101010101u;
    const __m512i one = _mm512_set1_epi64(1);
    for (std::size_t h = 0; h < 8; ++h) {
        const __m512i entry = _mm512_load_si512(entries + 8 * h);
        for (std::size_t half = 0; half < 2; ++half) {
            const __m512i first = _mm512_sllv_epi64(
                one, _mm512_maskz_permutexvar_epi8(lowBytes, shiftBytes[2 * half], entry));
            const __m512i second = _mm512_sllv_epi64(
                one, _mm512_maskz_permutexvar_epi8(lowBytes, shiftBytes[2 * half + 1], entry));
            const Word128* in = received + 8 * h + 4 * half;
            // 0x96: the XOR of the three operands.
            _mm512_storeu_si512(
                corrected + 8 * h + 4 * half,
                _mm512_ternarylogic_epi64(_mm512_loadu_si512(in), first, second, 0x96));
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(reports + 8 * h),
                         _mm512_cvtepi64_epi8(_mm512_srli_epi64(entry, 32)));
    }
}

// The syndromes of each step are computed while the previous step's entries are applied, so that
// their loads never wait on the stores that just wrote them. Computing step s + 1 reads only
// blocks that the application of step s does not write.
template <bool kWide, int kOut>
BCH_TARGET_AVX512_GFNI std::size_t DecodeSteps(const BatchTableDecoder& decoder,
                                               const Word128* received, Word128* corrected,
                                               std::uint8_t* reports, std::size_t count) {
    if (count < 64) return 0;
    const SyndromeSteps<kWide, kOut> steps(decoder);
    alignas(64) std::uint32_t syndromes[2][64];
    const std::uint64_t* pairs =
        decoder.pairEntries().empty() ? nullptr : decoder.pairEntries().data();
    const auto apply = [&](const std::uint32_t* stepSyndromes, std::size_t first) {
        if (pairs != nullptr) {
            ApplyPairEntries(pairs, stepSyndromes, received + first, corrected + first,
                             reports + first);
        } else {
            ApplyEntries(decoder, stepSyndromes, received + first, corrected + first,
                         reports + first);
        }
    };
    steps.Of(received, syndromes[0]);
    std::size_t i = 0;
    int current = 0;
    for (; i + 128 <= count; i += 64, current ^= 1) {
        steps.Of(received + i + 64, syndromes[current ^ 1]);
        apply(syndromes[current], i);
    }
    apply(syndromes[current], i);
    return i + 64;
}

}  // namespace

bool HasTableAvx512Code() { return true; }

std::size_t DecodeTableAvx512(const BatchTableDecoder& decoder, const Word128* received,
                              Word128* corrected, std::uint8_t* reports, std::size_t count) {
    const bool wide = decoder.length() > 64;
    switch (decoder.syndromeBytes()) {
        case 1:
            return wide ? DecodeSteps<true, 1>(decoder, received, corrected, reports, count)
                        : DecodeSteps<false, 1>(decoder, received, corrected, reports, count);
        case 2:
            return wide ? DecodeSteps<true, 2>(decoder, received, corrected, reports, count)
                        : DecodeSteps<false, 2>(decoder, received, corrected, reports, count);
        default:
            return wide ? DecodeSteps<true, 3>(decoder, received, corrected, reports, count)
                        : DecodeSteps<false, 3>(decoder, received, corrected, reports, count);
    }
}

}  // namespace linearcode::detail

#pragma GCC diagnostic pop

#else

namespace linearcode::detail {

bool HasTableAvx512Code() { return false; }

std::size_t DecodeTableAvx512(const BatchTableDecoder&, const Word128*, Word128*, std::uint8_t*,
                              std::size_t) {
    return 0;
}

}  // namespace linearcode::detail

#endif
