// Monte-Carlo of any code's two table decoders over a binary symmetric channel, for
// `simulate --code`: simulation.h's frames, chunks, stopping rule and tallies, carried to a code
// of length n and k data bits.
//
// A frame is k random data bits, encoded by the code (LinearCode::Encode), sent through the
// channel and decoded by each TableDecoder (as a BatchTableDecoder), and counted as
// simulation.h counts it: a frame error is a block not corrected (flagged or miscorrected), a
// miscorrected block a wrong one delivered without a flag, bit errors the wrong data bits
// delivered (a flagged block as received). Uncoded transmission sends the k data bits alone: over
// the channel of the code blocks they see the noise of the data positions; with `uncodedAtEbN0`
// they cross a channel of their own, of noise.uncodedCrossover, drawn from a stream of its own.
//
// Noise. Each frame's errors are placed by geometric gaps between them (floor(log U / log(1 - p))
// for a uniform U in (0, 1]), one draw per error, so error-free frames cost one draw.
//
// Reproducibility. Frames are cut into chunks of analysis::kChunkFrames, chunk i drawing from a
// generator seeded from (seed, i) alone; threads take the chunks of a round in turn and the chunks
// are summed in order, the run stopping after the first chunk at which each decoder has made
// frameErrorTarget frame errors, or at frameBudget frames. The result depends on the seed and the
// settings only, never on the threads.
#pragma once

#include <cstdint>

#include "analysis/simulation.h"
#include "linearcode/linear_code.h"
#include "linearcode/table_decoder.h"

namespace bchtool {

struct CodeNoise {
    double crossover = 0;         // of the code blocks' channel, 0 <= p <= 0.5
    bool uncodedAtEbN0 = false;   // uncoded transmission on a channel of its own
    double uncodedCrossover = 0;  // that channel's, when uncodedAtEbN0
};

struct CodeSimulationSettings {
    CodeNoise noise;
    std::uint64_t seed = 1;
    std::uint64_t frameErrorTarget = 100;  // 0: run the whole budget
    std::uint64_t frameBudget = 100'000'000;
    unsigned threads = 0;  // 0: all available
};

analysis::SimulationResult SimulateCode(const linearcode::LinearCode& code,
                                        const linearcode::TableDecoder& reference,
                                        const linearcode::TableDecoder& underTest,
                                        const CodeSimulationSettings& settings,
                                        const analysis::SimulationProgressSink& progress = {});

}  // namespace bchtool
