// The bench's two decoders of the (32,21) code as table decoders of the code core, so that the
// analyses of any code run on them and can be held against the bench's own.
//
//   const DecoderPair pair = MakeDecoderPair(matrix);
//   const linearcode::TableDecoder reference = TableDecoderOf(pair.reference);
//
// The table's matrix has, as column i, the decoder's syndrome of the block with bit i alone (the
// bench's CodeWord bit i is the core's index i), so both give every block the same syndrome; each
// entry is the decoder's correction, and its report mapped onto the core's: no error, one and two
// corrected as the counts 0, 1, 2, and "uncorrectable" as kFlagged.
#pragma once

#include "analysis/syndrome_decoders.h"
#include "linearcode/linear_code.h"
#include "linearcode/table_decoder.h"

namespace analysis {

linearcode::TableDecoder TableDecoderOf(const SyndromeDecoder& decoder);

// The bench's (32,21) code as a code of the core: the reference decoder's matrix (as in
// TableDecoderOf), its 21 data bits at indices 0..20.
linearcode::LinearCode BenchCodeOf(const SyndromeDecoder& reference);

}  // namespace analysis
