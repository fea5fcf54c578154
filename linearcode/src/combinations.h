// The w-element subsets of {0..n-1} in colexicographic order: by their largest element, then by
// the next largest, and so on ({1,0}, {2,0}, {2,1}, {3,0}, ...). The order the decoder ROM's
// patterns are written in, so that the bench's "last match wins" carries over.
#pragma once

#include <vector>

namespace linearcode {

// Calls visit(elements) for every subset, elements ascending.
template <class Visit>
void ForEachCombination(int n, int w, Visit visit) {
    if (w > n) return;
    std::vector<int> c(static_cast<std::size_t>(w));
    for (int i = 0; i < w; ++i) c[static_cast<std::size_t>(i)] = i;
    for (;;) {
        visit(static_cast<const std::vector<int>&>(c));
        // Raise the lowest element that has room below the next one (or below n), and put the
        // elements under it back to 0, 1, ...
        int j = 0;
        while (j < w && c[static_cast<std::size_t>(j)] + 1 ==
                            (j + 1 < w ? c[static_cast<std::size_t>(j) + 1] : n))
            ++j;
        if (j == w) return;
        ++c[static_cast<std::size_t>(j)];
        for (int i = 0; i < j; ++i) c[static_cast<std::size_t>(i)] = i;
    }
}

}  // namespace linearcode
