// The parity of a word.
#include "blockcode/reference_decoder.h"

#include <bit>

namespace blockcode {

int Parity32(CodeWord x) { return std::popcount(x) & 1; }

}  // namespace blockcode
