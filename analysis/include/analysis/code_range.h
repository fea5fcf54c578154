// A range of the 2^n blocks or error patterns of a code of length n: the words base ^ z, z any
// word on the free indices 0..f-1, base 0 there. The exact counts restricted to a range are what
// a brute force over a long code's range is held against.
#pragma once

#include "linearcode/word.h"

namespace analysis {

struct CodeBlockRange {
    int freeIndices = 0;  // f
    linearcode::Word base;
};

}  // namespace analysis
