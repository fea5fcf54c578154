// The syndromes of a decoder modulo a subspace V of them, the classes both analyses of any code
// count in: a block's syndrome is known up to V when only the error pattern is, V being what the
// code blocks (or the blocks of one reference syndrome) add to it.
//
// Each class is named by the reduced form of its members (the syndrome with the pivot bits of
// V's echelon basis cleared), packed into the non-pivot bits' places: a linear map onto
// 0..2^(r - dim V) - 1, so the class of a sum is the XOR of the classes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace analysis::detail {

struct SyndromeClasses {
    int dimension = 0;                   // of V
    std::uint32_t classCount = 0;        // 2^(r - dimension)
    std::vector<std::uint32_t> classOf;  // [syndrome], 2^r entries
};

// Bytes the classes of r-bit syndromes take.
inline std::uint64_t SyndromeClassesBytes(int checks) {
    return (std::uint64_t{1} << checks) * sizeof(std::uint32_t);
}

// The classes of r-bit syndromes modulo the span of `spanning`.
SyndromeClasses ClassesModulo(int checks, std::span<const std::uint32_t> spanning);

}  // namespace analysis::detail
