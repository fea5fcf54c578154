// The part of the channel simulation every code shares: chunks of frames shared out to the worker
// threads, their tallies summed in chunk order, the stopping rule and the progress (the reasoning
// is in simulation.h). A code's own chain draws, decodes and counts the frames of one chunk.
#pragma once

#include <cstdint>
#include <functional>

#include "analysis/simulation.h"

namespace analysis {

// Frames [0, frames) of chunk `chunk`, frames <= kChunkFrames, drawn from that chunk's streams
// alone; called on the worker threads at once.
using ChunkSimulator = std::function<SimulationTally(std::uint64_t chunk, std::uint64_t frames)>;

// Runs chunks 0, 1, ... of settings.frameBudget frames on settings.threads threads (0: every
// available processor) until, summed in order, each decoder has made settings.frameErrorTarget
// frame errors or the budget is spent.
SimulationResult RunChunks(const SimulationSettings& settings, const ChunkSimulator& simulate,
                           const SimulationProgressSink& progress);

void Add(FrameTally& sum, const FrameTally& part);

}  // namespace analysis
