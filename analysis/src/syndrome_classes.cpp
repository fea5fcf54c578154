// The class map of syndromes modulo a subspace; the reasoning is in syndrome_classes.h.
#include "syndrome_classes.h"

#include <array>
#include <bit>

namespace analysis::detail {

SyndromeClasses ClassesModulo(int checks, std::span<const std::uint32_t> spanning) {
    std::array<std::uint32_t, 32> pivot{};  // pivot[b]: the basis vector whose top bit is b
    SyndromeClasses classes;
    for (std::uint32_t v : spanning) {
        for (int b = checks - 1; b >= 0 && v != 0; --b) {
            if (!(v >> b & 1u)) continue;
            if (pivot[b] == 0) {
                pivot[b] = v;
                ++classes.dimension;
                break;
            }
            v ^= pivot[b];
        }
    }
    // Full reduction: a reduced value has no pivot bit set, so its other bits are its class.
    std::array<std::uint32_t, 32> placeOf{};  // the dense place of each non-pivot bit
    int places = 0;
    for (int b = 0; b < checks; ++b) {
        if (pivot[b] == 0) placeOf[b] = std::uint32_t{1} << places++;
    }
    std::array<std::uint32_t, 32> unitClass{};
    for (int u = 0; u < checks; ++u) {
        std::uint32_t v = std::uint32_t{1} << u;
        for (int b = checks - 1; b >= 0; --b) {
            if ((v >> b & 1u) && pivot[b] != 0) v ^= pivot[b];
        }
        std::uint32_t dense = 0;
        for (int b = 0; b < checks; ++b) {
            if (v >> b & 1u) dense |= placeOf[b];
        }
        unitClass[u] = dense;
    }
    classes.classCount = std::uint32_t{1} << places;
    const std::uint32_t count = std::uint32_t{1} << checks;
    classes.classOf.assign(count, 0);
    for (std::uint32_t s = 1; s < count; ++s) {
        const int low = std::countr_zero(s);
        classes.classOf[s] = classes.classOf[s & (s - 1)] ^ unitClass[low];
    }
    return classes;
}

}  // namespace analysis::detail
