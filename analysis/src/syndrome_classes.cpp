// The class map of syndromes modulo a subspace; the reasoning is in syndrome_classes.h.
#include "syndrome_classes.h"

#include <array>
#include <bit>

#include "linearcode/gf2.h"

namespace analysis::detail {

SyndromeClasses ClassesModulo(int checks, std::span<const std::uint32_t> spanning) {
    linearcode::NarrowSpan span;
    for (const std::uint32_t v : spanning) span.Add(v);
    SyndromeClasses classes;
    classes.dimension = span.dimension();
    // Full reduction: a reduced value has no pivot bit set, so its other bits are its class.
    std::array<std::uint32_t, 32> placeOf{};  // the dense place of each non-pivot bit
    int places = 0;
    for (int b = 0; b < checks; ++b) {
        if (!span.leads(b)) placeOf[b] = std::uint32_t{1} << places++;
    }
    std::array<std::uint32_t, 32> unitClass{};
    for (int u = 0; u < checks; ++u) {
        const std::uint32_t v = span.Reduce(std::uint32_t{1} << u);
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
