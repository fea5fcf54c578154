// The channel chain of any code through its two table decoders; the reasoning is in
// simulation.h.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <span>
#include <stdexcept>
#include <vector>

#include "analysis/channel.h"
#include "analysis/simulation.h"
#include "linearcode/batch_table_decoder.h"
#include "linearcode/splitmix.h"
#include "simulation_chunks.h"

namespace analysis {
namespace {

using linearcode::SplitMix64;
using linearcode::Word;

// The draws of stream `which` of chunk `chunk`: SplitMix64 seeds them from (seed, chunk, which)
// and generates them.
class Stream {
public:
    Stream(std::uint64_t seed, std::uint64_t chunk, std::uint64_t which) {
        std::uint64_t mix = seed;
        state_ = SplitMix64(mix) ^ (chunk * 0xD1B54A32D192ED03u) ^ (which * 0x8CB92BA72F3D8DD7u);
        SplitMix64(state_);
    }
    std::uint64_t Next() { return SplitMix64(state_); }

private:
    std::uint64_t state_;
};

// The uniform in (0, 1] of a draw: its top 53 bits, plus one, over 2^53.
double UniformOf(std::uint64_t draw) { return (static_cast<double>(draw >> 11) + 1) * 0x1.0p-53; }

// The error-free bits before the next error, from a uniform, over a channel of log(1 - p) logKeep.
double GapOf(double uniform, double logKeep) { return std::floor(std::log(uniform) / logKeep); }

// A binary symmetric channel of crossover p for frames of `length` bits, its log(1 - p) taken
// once, and the draws that leave a frame whole known without a logarithm: the gap before the first
// error is at least the length for every draw of top bits below wholeBelow. GapOf falls as the
// uniform grows, so wholeBelow is found by halving the draws' range, and set back from the last
// draw found by 2^-29 of it and two steps: the logarithm's rounding, within an ulp, cannot move
// any draw below that point to a gap under the length (nor any draw's GapOf from what it is).
struct Channel {
    Channel(double p, int length) : crossover(p), logKeep(p > 0 ? std::log1p(-p) : 0) {
        if (p <= 0) return;
        const auto whole = [&](std::uint64_t top) {
            return GapOf(UniformOf(top << 11), logKeep) >= length;
        };
        if (!whole(0)) return;
        std::uint64_t low = 0,
                      high = std::uint64_t{1} << 53;  // whole(low), !whole(high) or the end
        while (high - low > 1) {
            const std::uint64_t mid = low + (high - low) / 2;
            (whole(mid) ? low : high) = mid;
        }
        const std::uint64_t margin = ((low + 1) >> 29) + 2;
        wholeBelow = low + 1 > margin ? low + 1 - margin : 0;
    }
    double crossover;
    double logKeep;
    std::uint64_t wholeBelow = 0;
};

// The errors of one frame of `length` bits over the channel, a draw per error and one more.
template <class W>
W Noise(Stream& stream, int length, const Channel& channel) {
    W noise;
    if (channel.crossover <= 0) return noise;
    std::uint64_t draw = stream.Next();
    if ((draw >> 11) < channel.wholeBelow) return noise;
    for (double position = -1;;) {
        position += 1 + GapOf(UniformOf(draw), channel.logKeep);
        if (!(position < length)) return noise;
        noise.set(static_cast<int>(position));
        draw = stream.Next();
    }
}

template <class W>
void Count(FrameTally& tally, const W& sent, const W& delivered, bool flagged, const W& data) {
    // Most frames arrive whole: their count of wrong bits is 0 without counting.
    const W wrongBits = (delivered ^ sent) & data;
    const auto wrong =
        wrongBits.any() ? static_cast<std::uint64_t>(wrongBits.popcount()) : std::uint64_t{0};
    const bool corrected = !flagged && delivered == sent;
    tally.frameErrors += corrected ? 0 : 1;
    tally.miscorrected += !flagged && !corrected ? 1 : 0;
    tally.bitErrors += wrong;
    tally.bitErrorSquares += wrong * wrong;
}

// Frames are drawn, decoded by both batch decoders and counted a batch at a time; the draws come
// in the order of one frame after another, so the batches change no result.
constexpr std::uint64_t kBatchFrames = 1024;

// The blocks of a code of n <= 128 are W = Word128, 16 bytes, those of a longer one Word.
template <class W>
class CodeChain {
public:
    CodeChain(const linearcode::LinearCode& code, const linearcode::TableDecoder& reference,
              const linearcode::TableDecoder& underTest, const ChannelNoise& noise)
        : code_(code),
          reference_(reference),
          underTest_(underTest),
          coded_(noise.crossover, code.length()),
          uncoded_(noise.uncodedAtEbN0 ? CrossoverOfEbN0(noise.ebN0Db, 1) : 0, code.dimension()),
          uncodedAtEbN0_(noise.uncodedAtEbN0),
          dataMask_(code.dataMask()) {
        for (int j = 0; j < code.dimension(); ++j)
            dataBitOf_[static_cast<std::size_t>(code.dataIndices()[static_cast<std::size_t>(j)])] =
                j;
        codeOfByte_.resize(static_cast<std::size_t>((code.dimension() + 7) / 8));
        for (std::size_t b = 0; b < codeOfByte_.size(); ++b) {
            for (unsigned v = 1; v < 256; ++v) {
                const int j = 8 * static_cast<int>(b) + std::countr_zero(v);
                codeOfByte_[b][v] = codeOfByte_[b][v & (v - 1)] ^
                                    (j < code.dimension() ? W(code.Encode(Word::Bit(j))) : W());
            }
        }
    }

    SimulationTally SimulateChunk(std::uint64_t seed, std::uint64_t chunk,
                                  std::uint64_t frames) const {
        Stream draws(seed, chunk, 0);
        Stream uncodedDraws(seed, chunk, 1);
        const int n = code_.length(), k = code_.dimension();
        const W dataBits = W::FirstBits(k);
        SimulationTally tally;
        tally.frames = frames;
        std::vector<W> sent(kBatchFrames), received(kBatchFrames), delivered(kBatchFrames);
        std::vector<std::uint8_t> reports(kBatchFrames);
        for (std::uint64_t first = 0; first < frames; first += kBatchFrames) {
            const auto batch = static_cast<std::size_t>(std::min(kBatchFrames, frames - first));
            for (std::size_t f = 0; f < batch; ++f) {
                // Two draws give the data of k <= 128; a longer data word takes a draw per lane.
                W data(draws.Next(), draws.Next());
                if constexpr (W::kLanes > 2) {
                    for (int lane = 2; lane * W::kLaneBits < k; ++lane)
                        data.setLane(lane, draws.Next());
                }
                data &= dataBits;
                sent[f] = Encode(data);
                received[f] = sent[f] ^ Noise<W>(draws, n, coded_);
                // The data bits alone: the noise of the data positions, or a channel of their own.
                W uncoded;
                if (uncodedAtEbN0_) {
                    uncoded = Noise<W>(uncodedDraws, k, uncoded_);
                } else {
                    linearcode::ForEachBit(received[f] ^ sent[f], [&](int i) {
                        const int j = dataBitOf_[static_cast<std::size_t>(i)];
                        if (j >= 0) uncoded.set(j);
                    });
                }
                Count(tally.uncoded, data, data ^ uncoded, false, dataBits);
            }
            for (const auto& [decoder, counts] : {std::pair{&reference_, &tally.reference},
                                                  std::pair{&underTest_, &tally.underTest}}) {
                decoder->Decode(std::span(received).first(batch), std::span(delivered).first(batch),
                                std::span(reports).first(batch));
                for (std::size_t f = 0; f < batch; ++f) {
                    const bool flagged = reports[f] == linearcode::kFlagged;
                    Count(*counts, sent[f], flagged ? received[f] : delivered[f], flagged,
                          dataMask_);
                }
            }
        }
        return tally;
    }

private:
    // LinearCode::Encode by table: the code block of the data is the XOR of those of its bytes.
    W Encode(const W& data) const {
        W block;
        for (std::size_t b = 0; b < codeOfByte_.size(); ++b)
            block ^= codeOfByte_[b][data.byte(static_cast<int>(b))];
        return block;
    }

    const linearcode::LinearCode& code_;
    linearcode::BatchTableDecoder reference_;
    linearcode::BatchTableDecoder underTest_;
    Channel coded_;
    Channel uncoded_;
    bool uncodedAtEbN0_;
    W dataMask_;
    // The data bit at each index of the block, -1 at the checks: the errors of a frame, few,
    // visited instead of its k data positions.
    std::array<int, linearcode::kMaxLength> dataBitOf_ = MinusOnes();
    std::vector<std::array<W, 256>> codeOfByte_;  // [data byte][its value]

    static std::array<int, linearcode::kMaxLength> MinusOnes() {
        std::array<int, linearcode::kMaxLength> ones{};
        ones.fill(-1);
        return ones;
    }
};

}  // namespace

SimulationResult Simulate(const linearcode::LinearCode& code,
                          const linearcode::TableDecoder& reference,
                          const linearcode::TableDecoder& underTest,
                          const SimulationSettings& settings,
                          const SimulationProgressSink& progress) {
    if (settings.noise.gaussianSamples)
        throw std::invalid_argument("any code's frames cross binary symmetric channels only");
    if (reference.length() != code.length() || underTest.length() != code.length())
        throw std::invalid_argument("a decoder's length is not the code's");
    const auto run = [&]<class W>(const CodeChain<W>& chain) {
        return RunChunks(
            settings,
            [&](std::uint64_t chunk, std::uint64_t frames) {
                return chain.SimulateChunk(settings.seed, chunk, frames);
            },
            progress);
    };
    if (code.length() <= linearcode::Word128::kBits)
        return run(CodeChain<linearcode::Word128>(code, reference, underTest, settings.noise));
    return run(CodeChain<Word>(code, reference, underTest, settings.noise));
}

}  // namespace analysis
