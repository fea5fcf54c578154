// Monte-Carlo over a noisy channel: random data blocks, encoded, sent through the channel,
// decoded by both batch decoders, frame and bit errors counted with confidence intervals; for the
// bench's (32,21) code (Simulate(pair, ...)) and for any code through its two table decoders
// (Simulate(code, reference, underTest, ...)), one driver of chunks, threads, stopping rule and
// tallies under both, each code's frames drawn by a chain of its own.
//
// Counting. A frame error is a block not corrected (flagged or miscorrected), a miscorrected
// block a wrong one delivered without a flag, bit errors the wrong data bits delivered (a flagged
// block as received), as the surveys count them. Uncoded transmission sends the data bits alone:
// over a binary symmetric channel they see the same noise as the code blocks; at Eb/N0 they carry
// all of each bit's energy (R = 1), so with `uncodedAtEbN0` they cross a channel of their own, of
// crossover Q(sqrt(2 Eb/N0)), as channel.h compares them. That noise is drawn from a stream of its
// own, so the coded frames' noise is the same with or without it.
//
// The bench's chain. A frame is 21 random data bits (three frames per 64-bit draw, the draws from
// eight generators side by side) encoded by table (the XOR of the code blocks of its low 11 and
// high 10 data bits); the received block is decoded by both decoders as BatchTableDecoders on
// 32-bit blocks (the bench's shape takes the narrow kernels). Only the frames a vector compare
// marks (a wrong word or a flag) are counted one by one.
//
// Its noise. Over a binary symmetric channel of crossover p the gaps between errors in the stream
// of bits are geometric, one draw per error, so error-free frames cost nothing: for 1/4096 <= p <
// 1/32 each gap comes from an alias table of the gaps 0..1022 and "1023 or more" (Walker's
// method, integer work alone; a gap past the table's end is 1023 plus a gap drawn anew), below
// 1/4096 as floor(log U / log(1 - p)); from 1/32 on each bit compares a 32-bit uniform with
// round(p 2^32). BPSK over Gaussian noise with hard decisions is that channel with
// p = Q(sqrt(2 R Eb/N0)); with `gaussianSamples` every bit instead draws its Gaussian noise in
// double precision (a ziggurat over batches of eight generators side by side, the tail drawn
// exactly) and is decided by sign, a check of that formula (uncoded transmission's 21 data bits
// likewise, at R = 1). Most bits are decided from the layer and the top 8 uniform bits of their
// draw alone, where every draw they stand for decides alike; the rest complete their draw
// (normal_draws.h in the sources). The channel's tables are built once
// per run (PreparedNoise). Its generators are xoshiro256++ seeded by splitmix64 from (seed, i),
// one per stream (the data, each channel's noise); every vector path draws the same numbers.
//
// Any code's chain. A frame is k random data bits, encoded by the code (LinearCode::Encode), its
// errors placed by geometric gaps (floor(log U / log(1 - p)), one draw per error, so an
// error-free frame costs one draw), decoded by each TableDecoder as a BatchTableDecoder and
// counted frame by frame. Its draws are splitmix64's own, seeded from (seed, i, stream), the
// data and the coded noise from one stream, uncoded transmission's own noise from another. The
// channel is binary symmetric: `gaussianSamples` is refused.
//
// Reproducibility. The frames are cut into chunks of kChunkFrames, chunk i drawing from streams
// of (seed, i) alone; threads take chunks in turn and the totals are summed in chunk order (a
// sweep's points each draw from a seed of their own, SeedOfPoint). The run stops after the first
// chunk at which each decoder has made frameErrorTarget frame errors, or at frameBudget frames
// (the last chunk cut short), so the result depends on the seed and the settings only, never on
// the threads.
//
// Intervals. Frame and miscorrected-block rates get the Wilson score interval. Bit errors come in
// clusters within a frame, so the bit error rate's Wilson interval is taken over the effective
// number of bits, the bits divided by the design effect (the observed variance of a frame's bit
// errors over the variance independent bits would have, between 1 and k; k when no bit
// error was seen).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "analysis/syndrome_decoders.h"
#include "linearcode/batch_table_decoder.h"
#include "linearcode/linear_code.h"
#include "linearcode/table_decoder.h"

namespace analysis {

inline constexpr std::uint64_t kChunkFrames = 1 << 16;

struct ChannelNoise {
    double crossover = 0;          // p of the binary symmetric channel, 0 <= p <= 0.5
    bool gaussianSamples = false;  // draw Gaussian noise per bit at ebN0Db instead
    double ebN0Db = 0;             // Eb/N0 in dB, used by gaussianSamples and uncodedAtEbN0
    bool uncodedAtEbN0 = false;    // uncoded transmission at ebN0Db with R = 1 (see above)
};

struct FrameTally {
    std::uint64_t frameErrors = 0;
    std::uint64_t miscorrected = 0;
    std::uint64_t bitErrors = 0;
    std::uint64_t bitErrorSquares = 0;  // sum over frames of (wrong data bits)^2

    bool operator==(const FrameTally&) const = default;
};

struct SimulationTally {
    std::uint64_t frames = 0;
    FrameTally reference;
    FrameTally underTest;
    FrameTally uncoded;

    bool operator==(const SimulationTally&) const = default;
};

class GapTable;

// A channel with its tables (the geometric gaps' alias tables), built once for a run and shared
// by its chunks.
class PreparedNoise {
public:
    explicit PreparedNoise(const ChannelNoise& noise);
    const ChannelNoise& noise() const { return noise_; }

private:
    friend class ChannelChain;
    ChannelNoise noise_;
    std::shared_ptr<const GapTable> codedGaps_;
    std::shared_ptr<const GapTable> uncodedGaps_;
};

// The encoder and both batch decoders, prepared once per matrix.
class ChannelChain {
public:
    explicit ChannelChain(const DecoderPair& pair);

    // Frames [0, frames) of chunk `chunk` of the stream `seed`; frames <= kChunkFrames.
    SimulationTally SimulateChunk(const PreparedNoise& noise, std::uint64_t seed,
                                  std::uint64_t chunk, std::uint64_t frames) const;
    // The same, the channel's tables built for this chunk alone.
    SimulationTally SimulateChunk(const ChannelNoise& noise, std::uint64_t seed,
                                  std::uint64_t chunk, std::uint64_t frames) const;

private:
    // The code blocks of the low 11 and the high 10 data bits, by their value: a frame's code
    // block is the XOR of two entries.
    static constexpr int kLowBits = 11;
    static constexpr unsigned kLowValues = 1u << kLowBits;
    std::array<CodeWord, kLowValues> codeOfLow_{};
    std::array<CodeWord, 1u << (blockcode::kDataBits - kLowBits)> codeOfHigh_{};
    // Both decoders as the one batch decoder, the report 3 for a flagged block.
    linearcode::BatchTableDecoder reference_;
    linearcode::BatchTableDecoder underTest_;
};

struct SimulationSettings {
    ChannelNoise noise;
    std::uint64_t seed = 1;
    std::uint64_t frameErrorTarget = 100;  // 0: run the whole budget
    std::uint64_t frameBudget = 100'000'000;
    unsigned threads = 0;  // 0: AvailableProcessors()
};

struct SimulationProgress {
    std::uint64_t frames = 0;  // frames summed so far, in chunk order
    std::uint64_t frameBudget = 0;
    std::uint64_t referenceFrameErrors = 0;
    std::uint64_t underTestFrameErrors = 0;
};

// Called on the calling thread about five times a second, and once at the end.
using SimulationProgressSink = std::function<void(const SimulationProgress&)>;

struct SimulationResult {
    SimulationTally tally;
    bool reachedErrorTarget = false;  // false: stopped by the frame budget
    unsigned threads = 0;
};

SimulationResult Simulate(const DecoderPair& pair, const SimulationSettings& settings,
                          const SimulationProgressSink& progress = {});

// Any code through its two table decoders over a binary symmetric channel of
// settings.noise.crossover (uncoded transmission at CrossoverOfEbN0(ebN0Db, 1) with
// uncodedAtEbN0). Throws std::invalid_argument for gaussianSamples or a decoder of another
// length.
SimulationResult Simulate(const linearcode::LinearCode& code,
                          const linearcode::TableDecoder& reference,
                          const linearcode::TableDecoder& underTest,
                          const SimulationSettings& settings,
                          const SimulationProgressSink& progress = {});

// The seed point `point` of a sweep over a channel axis draws from, given the sweep's seed: the
// seed itself for point 0, so that a sweep's first point draws what a run of that one point
// does, and a stream of its own for every other point, so that no point's result depends on
// the points before it.
std::uint64_t SeedOfPoint(std::uint64_t seed, std::uint64_t point);

struct RateInterval {
    double rate = 0;
    double low = 0;
    double high = 0;
};

struct EstimatedRates {
    RateInterval frame;
    RateInterval bit;
    RateInterval miscorrected;
};

// z of a two-sided interval of the given confidence (0 < confidence < 1): 1.96 for 0.95.
double NormalQuantileOfConfidence(double confidence);

// The Wilson score interval for `events` in `trials` (trials > 0) at z.
RateInterval WilsonInterval(double events, double trials, double z);

EstimatedRates EstimateRates(const FrameTally& tally, std::uint64_t frames, double confidence);
// The same for frames of `dataBits` data bits (the bench's frames have 21).
EstimatedRates EstimateRates(const FrameTally& tally, std::uint64_t frames, double confidence,
                             int dataBits);

}  // namespace analysis
