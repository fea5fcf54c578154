/*
 * Marks the frames of a batch that came out wrong or were flagged, and writes their numbers in
 * ascending order. The vector paths turn 64 frames at a time into one 64-bit word, bit i standing
 * for frame f + i, and then turn its set bits into frame numbers. Whatever is left after the last
 * full 64 goes through the scalar loop, which is also the whole of the baseline path. Both entry
 * points choose from one table of paths, one by asking the processor, the other by the set it is
 * given.
 */
#include "frame_marks.h"

#include <bit>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace analysis {
namespace {

// Kept as a plain unsigned so that report bytes compare with it directly; the vector paths narrow
// it to a byte.
constexpr unsigned kUncorrectable = static_cast<unsigned>(Report::kUncorrectable);

// Returns 0 or 1 rather than a bool because ListRest adds it to its count. With a mask of 0 no
// difference counts, and only flags can mark a frame.
std::uint64_t MarkOne(const CodeWord* sent, const CodeWord* delivered, const std::uint8_t* reports,
                      std::size_t f, CodeWord mask) {
    const bool wrong = ((sent[f] ^ delivered[f]) & mask) != 0;
    const bool flagged = reports != nullptr && reports[f] == kUncorrectable;
    return wrong || flagged ? 1 : 0;
}

// The frames [from, n) one at a time, listed after count; returns the new count.
std::size_t ListRest(const CodeWord* sent, const CodeWord* delivered, const std::uint8_t* reports,
                     std::size_t from, std::size_t n, CodeWord mask, std::uint32_t* list,
                     std::size_t count) {
    for (std::size_t f = from; f < n; ++f) {
        // Written before the mark is known: an unmarked frame leaves count alone, so the next
        // frame overwrites its number. As count never exceeds f, the write stays below n.
        list[count] = static_cast<std::uint32_t>(f);
        count += MarkOne(sent, delivered, reports, f, mask);
    }
    return count;
}

// The frames of a word of 64 marks from first, in order, after count.
std::size_t ListWord(std::uint64_t word, std::size_t first, std::uint32_t* list,
                     std::size_t count) {
    // Clears the lowest set bit each round, so the rounds equal the marks. With first = 64 and
    // word = 0b1010, it lists 65 and then 67.
    for (; word != 0; word &= word - 1)
        list[count++] =
            static_cast<std::uint32_t>(first) + static_cast<std::uint32_t>(std::countr_zero(word));
    return count;
}

#if defined(BCH_X86_PATHS)
// The marked frames' numbers compressed sixteen at a time, with no branch on the marks.
BCH_TARGET_AVX512 std::size_t MarkFramesAvx512(const CodeWord* sent, const CodeWord* delivered,
                                               const std::uint8_t* reports, std::size_t n,
                                               CodeWord mask, std::uint32_t* list) {
    const __m512i wordMask = _mm512_set1_epi32(static_cast<int>(mask));
    const __m512i flag = _mm512_set1_epi8(static_cast<char>(kUncorrectable));
    const __m512i lanes = _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    std::size_t count = 0;
    std::size_t f = 0;
    // With n = 150 the blocks start at 0 and 64, and the last 22 frames go to ListRest; below 64
    // frames that loop does everything.
    for (; f + 64 <= n; f += 64) {
        std::uint64_t word = 0;
        for (std::size_t q = 0; q < 4; ++q) {
            const __m512i a = _mm512_loadu_si512(sent + f + 16 * q);
            const __m512i b = _mm512_loadu_si512(delivered + f + 16 * q);
            // The test sets a lane's bit when a masked difference is nonzero. Widening comes
            // before the shift, as q = 3 moves the bits up to 48..63.
            word |= std::uint64_t{_mm512_test_epi32_mask(_mm512_xor_si512(a, b), wordMask)}
                    << 16 * q;
        }
        if (reports != nullptr)
            word |= _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(reports + f), flag);
        for (std::size_t q = 0; q < 4; ++q) {
            const auto some = static_cast<__mmask16>(word >> 16 * q);
            const __m512i numbers =
                _mm512_add_epi32(lanes, _mm512_set1_epi32(static_cast<int>(f + 16 * q)));
            // Stores all sixteen lanes, the marked numbers packed first and zeros after them;
            // count then advances by the marks alone, so the next store covers the zeros. Since
            // count is at most f + 16 * q, the store ends within n entries.
            _mm512_storeu_si512(list + count, _mm512_maskz_compress_epi32(some, numbers));
            count += static_cast<std::size_t>(std::popcount(static_cast<unsigned>(some)));
        }
    }
    return ListRest(sent, delivered, reports, f, n, mask, list, count);
}

BCH_TARGET_AVX2 std::size_t MarkFramesAvx2(const CodeWord* sent, const CodeWord* delivered,
                                           const std::uint8_t* reports, std::size_t n,
                                           CodeWord mask, std::uint32_t* list) {
    std::size_t count = 0;
    const __m256i wordMask = _mm256_set1_epi32(static_cast<int>(mask));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i flag = _mm256_set1_epi8(static_cast<char>(kUncorrectable));
    std::size_t f = 0;
    for (; f + 64 <= n; f += 64) {
        // Gathered as equality because AVX2 compares 32-bit lanes for equal, not for unequal; the
        // word of marks is its complement.
        std::uint64_t same = 0;  // frames with equal words under the mask
        for (std::size_t q = 0; q < 8; ++q) {
            const __m256i a =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sent + f + 8 * q));
            const __m256i b =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(delivered + f + 8 * q));
            const __m256i equal =
                _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_xor_si256(a, b), wordMask), zero);
            same |= std::uint64_t{static_cast<std::uint32_t>(
                        _mm256_movemask_ps(_mm256_castsi256_ps(equal)))}
                    << 8 * q;
        }
        // Eight groups of eight bits fill all 64, so the complement brings in no stray marks.
        std::uint64_t word = ~same;
        if (reports != nullptr) {
            for (std::size_t h = 0; h < 2; ++h) {
                const __m256i r =
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(reports + f + 32 * h));
                // The byte mask is a signed int, negative when frame 31 of its half is flagged.
                // Going through 32 unsigned bits keeps that sign from spreading into frames 32 to
                // 63.
                word |= std::uint64_t{static_cast<std::uint32_t>(
                            _mm256_movemask_epi8(_mm256_cmpeq_epi8(r, flag)))}
                        << 32 * h;
            }
        }
        count = ListWord(word, f, list, count);
    }
    return ListRest(sent, delivered, reports, f, n, mask, list, count);
}
#endif

std::size_t MarkFramesBaseline(const CodeWord* sent, const CodeWord* delivered,
                               const std::uint8_t* reports, std::size_t n, CodeWord mask,
                               std::uint32_t* list) {
    return ListRest(sent, delivered, reports, 0, n, mask, list, 0);
}

using Mark = std::size_t (*)(const CodeWord*, const CodeWord*, const std::uint8_t*, std::size_t,
                             CodeWord, std::uint32_t*);

// The paths, fastest first.
constexpr std::pair<linearcode::InstructionSet, Mark> kPaths[] = {
#if defined(BCH_X86_PATHS)
    {linearcode::InstructionSet::kAvx512, &MarkFramesAvx512},
    {linearcode::InstructionSet::kAvx2, &MarkFramesAvx2},
#endif
    {linearcode::InstructionSet::kBaseline, &MarkFramesBaseline},
};

}  // namespace

std::size_t MarkFrames(const CodeWord* sent, const CodeWord* delivered, const std::uint8_t* reports,
                       std::size_t n, CodeWord mask, std::uint32_t* list) {
    // Chosen once, on the first call, and kept for all later ones. The table's order matters: the
    // first set that the processor runs wins.
    static const Mark mark = [] {
        for (const auto& [set, path] : kPaths) {
            if (linearcode::ProcessorRuns(set)) return path;
        }
        return &MarkFramesBaseline;
    }();
    return mark(sent, delivered, reports, n, mask, list);
}

std::size_t MarkFramesOn(linearcode::InstructionSet set, const CodeWord* sent,
                         const CodeWord* delivered, const std::uint8_t* reports, std::size_t n,
                         CodeWord mask, std::uint32_t* list) {
    // The processor is not asked here, so the caller answers for the set being runnable. A set
    // with no entry, such as a vector one in a build without BCH_X86_PATHS, falls through to the
    // baseline.
    for (const auto& [pathSet, path] : kPaths) {
        if (pathSet == set) return path(sent, delivered, reports, n, mask, list);
    }
    return MarkFramesBaseline(sent, delivered, reports, n, mask, list);
}

}  // namespace analysis
