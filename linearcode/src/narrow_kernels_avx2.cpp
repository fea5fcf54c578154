// The narrow AVX2 kernel: per lane the scalar kernel's work, as gathers, eight blocks a step.
// The syndrome is the XOR of three gathers from the 16-bit piece tables (four bytes read at the
// entry's byte offset, the upper two masked off), and a fourth gather fetches the packed outcome.
// It measured slower than the scalar kernel (docs/performance.md) and runs only when forced.
#include "linearcode/instruction_sets.h"
#include "narrow_kernel_paths.h"

#if defined(BCH_X86_PATHS)
#include <immintrin.h>

namespace linearcode::detail {

bool HasNarrowAvx2Code() { return true; }

BCH_TARGET_AVX2 std::size_t DecodeNarrowAvx2(const NarrowBatchTables& tables,
                                             const std::uint32_t* received,
                                             std::uint32_t* corrected, std::uint8_t* reports,
                                             std::size_t count) {
    constexpr int kPieceBytes = 2 * NarrowBatchTables::kPieceValues;
    // Four-byte reads at two-byte offsets: the base is only handed to the gather.
    const auto* pieces = reinterpret_cast<const int*>(tables.pieceSyndromes());
    const auto* outcomes = reinterpret_cast<const int*>(tables.outcomes());
    const __m256i syndromeMask = _mm256_set1_epi32(kNarrowSyndromes - 1);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i bitNumber = _mm256_set1_epi32(31);
    // Byte 0 of each dword into the low dword of its 128-bit lane, then both lanes' into 8 bytes.
    const __m256i firstBytes =
        _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8, 12,
                         -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i lowDwords = _mm256_setr_epi32(0, 4, 1, 1, 1, 1, 1, 1);

    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i word = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(received + i));
        const __m256i offset0 =
            _mm256_slli_epi32(_mm256_and_si256(word, _mm256_set1_epi32(0x7FF)), 1);
        const __m256i offset1 = _mm256_add_epi32(
            _mm256_and_si256(_mm256_srli_epi32(word, 10), _mm256_set1_epi32(0xFFE)),
            _mm256_set1_epi32(kPieceBytes));
        const __m256i offset2 = _mm256_add_epi32(
            _mm256_and_si256(_mm256_srli_epi32(word, 21), _mm256_set1_epi32(0x7FE)),
            _mm256_set1_epi32(2 * kPieceBytes));
        const __m256i syndrome = _mm256_and_si256(
            _mm256_xor_si256(_mm256_xor_si256(_mm256_i32gather_epi32(pieces, offset0, 1),
                                              _mm256_i32gather_epi32(pieces, offset1, 1)),
                             _mm256_i32gather_epi32(pieces, offset2, 1)),
            syndromeMask);
        const __m256i outcome = _mm256_i32gather_epi32(outcomes, syndrome, 4);

        // Bit 5 of a bit number field is set only for kNoBit.
        const __m256i first =
            _mm256_sllv_epi32(_mm256_andnot_si256(_mm256_srli_epi32(outcome, 5), one),
                              _mm256_and_si256(outcome, bitNumber));
        const __m256i second =
            _mm256_sllv_epi32(_mm256_andnot_si256(_mm256_srli_epi32(outcome, 11), one),
                              _mm256_and_si256(_mm256_srli_epi32(outcome, 6), bitNumber));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(corrected + i),
                            _mm256_xor_si256(word, _mm256_xor_si256(first, second)));
        const __m256i codes = _mm256_permutevar8x32_epi32(
            _mm256_shuffle_epi8(_mm256_srli_epi32(outcome, 16), firstBytes), lowDwords);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(reports + i), _mm256_castsi256_si128(codes));
    }
    return i;
}

}  // namespace linearcode::detail

#else

namespace linearcode::detail {

bool HasNarrowAvx2Code() { return false; }

std::size_t DecodeNarrowAvx2(const NarrowBatchTables&, const std::uint32_t*, std::uint32_t*,
                             std::uint8_t*, std::size_t) {
    return 0;
}

}  // namespace linearcode::detail

#endif
