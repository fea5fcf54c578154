/*
 * Estimates by random trial how often two table decoders fail, next to sending the data uncoded.
 * SimulateCode cuts the frame budget into chunks and runs them in rounds of one chunk per thread,
 * then merges the tallies in chunk order until the error target or the budget is reached.
 * SimulateChunk draws its frames from streams that depend on the seed and the chunk number, and
 * gives both decoders the same received words, so their counts differ by decoding alone. Workers
 * share read-only inputs, an atomic index and a vector in which each chunk has its own slot.
 */
#include "code_simulation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <span>
#include <vector>

#include "analysis/workers.h"
#include "linearcode/batch_table_decoder.h"
#include "linearcode/splitmix.h"

namespace bchtool {
namespace {

// SplitMix64 is the seed of chunk i of stream `seed`, and the generator of each chunk's draws.
using linearcode::SplitMix64;

class Stream {
public:
    // Both multipliers are odd, so different chunks, or different values of `which`, give
    // different products modulo 2^64. The seed is copied to `mix` because SplitMix64 advances its
    // argument.
    Stream(std::uint64_t seed, std::uint64_t chunk, std::uint64_t which) {
        std::uint64_t mix = seed;
        state_ = SplitMix64(mix) ^ (chunk * 0xD1B54A32D192ED03u) ^ (which * 0x8CB92BA72F3D8DD7u);
        SplitMix64(state_);
    }
    std::uint64_t Next() { return SplitMix64(state_); }
    // A uniform in (0, 1].
    double Uniform() { return (static_cast<double>(Next() >> 11) + 1) * 0x1.0p-53; }

private:
    std::uint64_t state_;
};

// The errors of one frame of `length` bits over a channel of crossover p.
linearcode::Word Noise(Stream& stream, int length, double p) {
    linearcode::Word noise;
    // Returns before any draw, so a noiseless channel uses none of the stream; it also keeps a
    // zero logarithm out of the division below.
    if (p <= 0) return noise;
    const double logKeep = std::log1p(-p);
    for (double position = -1;;) {
        // Skips the clean bits before the next error. With p = 0.1, U = 0.5 gives floor(6.58) = 6,
        // so the first error falls on bit 6; U = 0.95 then gives 0 and puts the next on bit 7.
        position += 1 + std::floor(std::log(stream.Uniform()) / logKeep);
        // The position stays a double because a small p can give gaps beyond the range of int; it
        // is cast only once known to be inside the block. The negated test also ends the loop on
        // NaN.
        if (!(position < length)) return noise;
        noise.set(static_cast<int>(position));
    }
}

// Correctness compares the whole block, bit errors only the positions in `data`: a block wrong in
// its check bits alone is a frame error with no bit errors. A flagged frame with 2 wrong data bits
// adds 1 to frameErrors, 0 to miscorrected, 2 to bitErrors and 4 to bitErrorSquares.
void Count(analysis::FrameTally& tally, const linearcode::Word& sent,
           const linearcode::Word& delivered, bool flagged, const linearcode::Word& data) {
    const auto wrong = static_cast<std::uint64_t>(((delivered ^ sent) & data).popcount());
    const bool corrected = !flagged && delivered == sent;
    tally.frameErrors += corrected ? 0 : 1;
    tally.miscorrected += !flagged && !corrected ? 1 : 0;
    tally.bitErrors += wrong;
    tally.bitErrorSquares += wrong * wrong;
}

// Frame counts are not summed here, so the caller adds them itself.
void Add(analysis::FrameTally& sum, const analysis::FrameTally& part) {
    sum.frameErrors += part.frameErrors;
    sum.miscorrected += part.miscorrected;
    sum.bitErrors += part.bitErrors;
    sum.bitErrorSquares += part.bitErrorSquares;
}

// Frames are drawn, decoded by both batch decoders and counted a batch at a time; the draws come
// in the order of one frame after another, so the batches change no result.
constexpr std::uint64_t kBatchFrames = 1024;

analysis::SimulationTally SimulateChunk(const linearcode::LinearCode& code,
                                        const linearcode::BatchTableDecoder& reference,
                                        const linearcode::BatchTableDecoder& underTest,
                                        const CodeSimulationSettings& settings, std::uint64_t chunk,
                                        std::uint64_t frames) {
    Stream draws(settings.seed, chunk, 0);
    // A separate stream, so switching uncodedAtEbN0 on leaves the coded frames of the same seed
    // unchanged.
    Stream uncodedDraws(settings.seed, chunk, 1);
    const int n = code.length(), k = code.dimension();
    const linearcode::Word dataBits = linearcode::Word::FirstBits(k);
    analysis::SimulationTally tally;
    tally.frames = frames;
    std::vector<linearcode::Word> sent(kBatchFrames), received(kBatchFrames),
        delivered(kBatchFrames);
    std::vector<std::uint8_t> reports(kBatchFrames);
    for (std::uint64_t first = 0; first < frames; first += kBatchFrames) {
        // The last batch may be short: 2500 frames run as 1024, 1024 and 452. The buffers keep
        // their full size, hence the spans cut to `batch` below.
        const auto batch = static_cast<std::size_t>(std::min(kBatchFrames, frames - first));
        for (std::size_t f = 0; f < batch; ++f) {
            // Two draws give the data of k <= 128; a longer data word takes a draw per lane.
            linearcode::Word data(draws.Next(), draws.Next());
            for (int lane = 2; lane * linearcode::Word::kLaneBits < k; ++lane)
                data.setLane(lane, draws.Next());
            data &= dataBits;
            sent[f] = code.Encode(data);
            // Noise takes a varying number of draws from the stream that also supplies the data,
            // so changing the order of draws changes every later frame of the chunk.
            received[f] = sent[f] ^ Noise(draws, n, settings.noise.crossover);
            // The data bits alone: the noise of the data positions, or a channel of their own.
            linearcode::Word uncoded;
            if (settings.noise.uncodedAtEbN0) {
                uncoded = Noise(uncodedDraws, k, settings.noise.uncodedCrossover);
            } else {
                const linearcode::Word noise = received[f] ^ sent[f];
                // Maps block positions back to data bits: if dataIndices()[0] were 5, an error on
                // block bit 5 would become an error on uncoded bit 0.
                for (int j = 0; j < k; ++j) {
                    if (noise.test(code.dataIndices()[static_cast<std::size_t>(j)])) uncoded.set(j);
                }
            }
            // Nothing flags an uncoded frame, so each wrong one counts as both a frame error and a
            // miscorrected one.
            Count(tally.uncoded, data, data ^ uncoded, false, dataBits);
        }
        // The second decoder overwrites `delivered` and `reports`, so each decoder's frames must
        // be counted before the next one runs.
        for (const auto& [decoder, counts] :
             {std::pair{&reference, &tally.reference}, std::pair{&underTest, &tally.underTest}}) {
            decoder->Decode(std::span(received).first(batch), std::span(delivered).first(batch),
                            std::span(reports).first(batch));
            for (std::size_t f = 0; f < batch; ++f) {
                const bool flagged = reports[f] == linearcode::kFlagged;
                Count(*counts, sent[f], flagged ? received[f] : delivered[f], flagged,
                      code.dataMask());
            }
        }
    }
    return tally;
}

}  // namespace

analysis::SimulationResult SimulateCode(const linearcode::LinearCode& code,
                                        const linearcode::TableDecoder& reference,
                                        const linearcode::TableDecoder& underTest,
                                        const CodeSimulationSettings& settings,
                                        const analysis::SimulationProgressSink& progress) {
    analysis::SimulationResult result;
    result.threads = settings.threads != 0 ? settings.threads : analysis::AvailableProcessors();
    // Rounds up, so a budget of two and a half chunks gives three, the last one half full. A zero
    // budget gives no chunks and an empty tally.
    const std::uint64_t chunks =
        (settings.frameBudget + analysis::kChunkFrames - 1) / analysis::kChunkFrames;
    // A target of 0 has to be excluded explicitly, since any count would satisfy >= 0 and stop the
    // run after its first chunk.
    const auto reached = [&](const analysis::SimulationTally& t) {
        return settings.frameErrorTarget != 0 &&
               t.reference.frameErrors >= settings.frameErrorTarget &&
               t.underTest.frameErrors >= settings.frameErrorTarget;
    };
    const linearcode::BatchTableDecoder referenceBatch(reference), underTestBatch(underTest);
    analysis::SimulationTally& total = result.tally;
    for (std::uint64_t first = 0; first < chunks; first += result.threads) {
        const std::uint64_t round = std::min<std::uint64_t>(result.threads, chunks - first);
        // Each chunk of the round on a thread of its own; the round is added up in chunk order,
        // so the result does not depend on which thread ran which chunk.
        std::vector<analysis::SimulationTally> parts(round);
        std::atomic<std::uint64_t> next{0};
        analysis::RunWorkers(
            static_cast<unsigned>(round),
            [&] {
                // The atomic increment hands out each index once, so no two threads write the same
                // parts[i] and no lock is needed.
                for (std::uint64_t i = next++; i < round; i = next++) {
                    const std::uint64_t chunk = first + i;
                    const std::uint64_t frames = std::min<std::uint64_t>(
                        analysis::kChunkFrames,
                        settings.frameBudget - chunk * analysis::kChunkFrames);
                    parts[i] = SimulateChunk(code, referenceBatch, underTestBatch, settings, chunk,
                                             frames);
                }
            },
            [] {});
        for (const analysis::SimulationTally& part : parts) {
            total.frames += part.frames;
            Add(total.reference, part.reference);
            Add(total.underTest, part.underTest);
            Add(total.uncoded, part.uncoded);
            // Checked after each chunk, not each round, and the rest of the round is dropped. If 8
            // threads ran chunks 0 to 7 and the target is met at chunk 2, chunks 3 to 7 are left
            // out, as they would be with one thread.
            if (reached(total)) {
                result.reachedErrorTarget = true;
                break;
            }
        }
        // Called on the calling thread once per round, including the round that ends the run.
        if (progress) {
            progress({total.frames, settings.frameBudget, total.reference.frameErrors,
                      total.underTest.frameErrors});
        }
        if (result.reachedErrorTarget) break;
    }
    return result;
}

}  // namespace bchtool
