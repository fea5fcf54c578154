// The channel simulation: generator, noise, the chain per chunk and the threads that share the
// chunks. The reasoning is in simulation.h.
#include "analysis/simulation.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "analysis/channel.h"
#include "analysis/weight_survey.h"
#include "blockcode/batch_decode.h"

namespace analysis {
namespace {

constexpr std::size_t kBatchFrames = 1024;  // the arrays of one pass through the chain
constexpr double kThresholdNoiseFrom = 1.0 / 16;
constexpr unsigned kUncorrectable = static_cast<unsigned>(Report::kUncorrectable);

std::uint64_t SplitMix64(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

// xoshiro256++ (Blackman and Vigna), its state filled by splitmix64 from (seed, chunk).
class Xoshiro256 {
public:
    Xoshiro256(std::uint64_t seed, std::uint64_t chunk) {
        std::uint64_t a = seed, b = chunk ^ 0x5851F42D4C957F2Du;
        std::uint64_t x = SplitMix64(a) ^ SplitMix64(b);
        for (std::uint64_t& word : s_) word = SplitMix64(x);
    }

    std::uint64_t operator()() {
        const std::uint64_t result = std::rotl(s_[0] + s_[3], 23) + s_[0];
        const std::uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = std::rotl(s_[3], 45);
        return result;
    }

    // Uniform in (0, 1], 53 bits.
    double Open01() { return static_cast<double>((operator()() >> 11) + 1) * 0x1p-53; }

private:
    std::array<std::uint64_t, 4> s_{};
};

// The channel's errors over the stream of a chunk's bits, frame after frame.
class Noise {
public:
    Noise(const ChannelNoise& noise, Xoshiro256& random) : noise_(noise), random_(random) {
        const double p = noise.crossover;
        if (noise.gaussianSamples) {
            sigma_ = 1 / std::sqrt(2 * kCodeRate * std::pow(10.0, noise.ebN0Db / 10));
        } else if (p >= kThresholdNoiseFrom) {
            threshold_ = static_cast<std::uint64_t>(std::llround(std::ldexp(p, 32)));
        } else if (p > 0) {
            logQ_ = std::log1p(-p);
            gap_ = DrawGap();
        }
    }

    // Toggles the errors of the next frames into received (the sent blocks).
    void Apply(std::span<CodeWord> received) {
        if (noise_.gaussianSamples) {
            for (CodeWord& word : received) word ^= GaussianErrors(word);
        } else if (threshold_ != 0) {
            for (CodeWord& word : received) word ^= ThresholdErrors();
        } else if (logQ_ != 0) {
            const std::uint64_t bits = std::uint64_t{32} * received.size();
            std::uint64_t at = gap_;
            while (at < bits) {
                received[at >> 5] ^= CodeWord{1} << (at & 31);
                at += 1 + DrawGap();
            }
            gap_ = at - bits;
        }
    }

private:
    // Error-free bits before the next error.
    std::uint64_t DrawGap() {
        const double gap = std::floor(std::log(random_.Open01()) / logQ_);
        return gap < 0x1p62 ? static_cast<std::uint64_t>(gap) : std::uint64_t{1} << 62;
    }

    CodeWord ThresholdErrors() {
        CodeWord errors = 0;
        for (int bit = 0; bit < kPositions; bit += 2) {
            const std::uint64_t r = random_();
            errors |= static_cast<CodeWord>((r & 0xFFFFFFFFu) < threshold_) << bit;
            errors |= static_cast<CodeWord>((r >> 32) < threshold_) << (bit + 1);
        }
        return errors;
    }

    double Normal() {
        if (haveSpare_) {
            haveSpare_ = false;
            return spare_;
        }
        for (;;) {
            const double u = 2 * random_.Open01() - 1;
            const double v = 2 * random_.Open01() - 1;
            const double s = u * u + v * v;
            if (s >= 1 || s == 0) continue;
            const double f = std::sqrt(-2 * std::log(s) / s);
            spare_ = v * f;
            haveSpare_ = true;
            return u * f;
        }
    }

    // Bit b sent as +1 for 0 and -1 for 1, received with noise, decided by sign.
    CodeWord GaussianErrors(CodeWord sent) {
        CodeWord errors = 0;
        for (int bit = 0; bit < kPositions; ++bit) {
            const bool one = sent >> bit & 1u;
            const double received = (one ? -1.0 : 1.0) + sigma_ * Normal();
            errors |= static_cast<CodeWord>((received < 0) != one) << bit;
        }
        return errors;
    }

    const ChannelNoise& noise_;
    Xoshiro256& random_;
    double logQ_ = 0;
    std::uint64_t gap_ = 0;
    std::uint64_t threshold_ = 0;
    double sigma_ = 0;
    double spare_ = 0;
    bool haveSpare_ = false;
};

void Count(FrameTally& tally, std::span<const CodeWord> sent, std::span<const CodeWord> delivered,
           std::span<const std::uint8_t> reports) {
    std::uint64_t frameErrors = 0, wrongBlocks = 0, bitErrors = 0, squares = 0;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const CodeWord errors = delivered[i] ^ sent[i];
        const unsigned flagged = reports[i] == kUncorrectable;
        const unsigned wrong = errors != 0;
        const unsigned wrongData = std::popcount(errors & kDataMask);
        frameErrors += wrong | flagged;
        wrongBlocks += wrong & ~flagged & 1u;
        bitErrors += wrongData;
        squares += wrongData * wrongData;
    }
    tally.frameErrors += frameErrors;
    tally.wrongBlocks += wrongBlocks;
    tally.bitErrors += bitErrors;
    tally.bitErrorSquares += squares;
}

void CountUncoded(FrameTally& tally, std::span<const CodeWord> sent,
                  std::span<const CodeWord> received) {
    std::uint64_t frameErrors = 0, bitErrors = 0, squares = 0;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const unsigned wrongData = std::popcount((received[i] ^ sent[i]) & kDataMask);
        frameErrors += wrongData != 0;
        bitErrors += wrongData;
        squares += wrongData * wrongData;
    }
    tally.frameErrors += frameErrors;
    tally.wrongBlocks += frameErrors;
    tally.bitErrors += bitErrors;
    tally.bitErrorSquares += squares;
}

void Add(FrameTally& sum, const FrameTally& part) {
    sum.frameErrors += part.frameErrors;
    sum.wrongBlocks += part.wrongBlocks;
    sum.bitErrors += part.bitErrors;
    sum.bitErrorSquares += part.bitErrorSquares;
}

void Add(SimulationTally& sum, const SimulationTally& part) {
    sum.frames += part.frames;
    Add(sum.reference, part.reference);
    Add(sum.underTest, part.underTest);
    Add(sum.uncoded, part.uncoded);
}

}  // namespace

ChannelChain::ChannelChain(const DecoderPair& pair) : underTest_(pair.matrix, pair.rom) {
    const auto basis = CodeBlockBasis();
    for (int byte = 0; byte < 3; ++byte) {
        for (unsigned v = 1; v < 256; ++v) {
            const int low = std::countr_zero(v);
            const int bit = 8 * byte + low;
            codeOfByte_[byte][v] =
                codeOfByte_[byte][v & (v - 1)] ^ (bit < blockcode::kDataBits ? basis[bit] : 0);
        }
    }
}

SimulationTally ChannelChain::SimulateChunk(const ChannelNoise& noise, std::uint64_t seed,
                                            std::uint64_t chunk, std::uint64_t frames) const {
    Xoshiro256 random(seed, chunk);
    Noise channel(noise, random);
    std::array<CodeWord, kBatchFrames> sent{}, received{}, reference{}, underTest{};
    std::array<std::uint8_t, kBatchFrames> referenceReports{}, underTestReports{};
    SimulationTally tally;
    for (std::uint64_t done = 0; done < frames;) {
        const std::size_t n = std::min<std::uint64_t>(kBatchFrames, frames - done);
        for (std::size_t i = 0; i < n; i += 3) {
            std::uint64_t r = random();
            for (std::size_t j = i; j < std::min(n, i + 3); ++j, r >>= blockcode::kDataBits) {
                const auto data = static_cast<CodeWord>(r) & kDataMask;
                sent[j] = codeOfByte_[0][data & 0xFF] ^ codeOfByte_[1][data >> 8 & 0xFF] ^
                          codeOfByte_[2][data >> 16];
            }
        }
        std::copy_n(sent.begin(), n, received.begin());
        channel.Apply(std::span(received).first(n));
        std::copy_n(received.begin(), n, reference.begin());
        std::copy_n(received.begin(), n, underTest.begin());
        blockcode::ReferenceDecodeBatch(std::span(reference).first(n),
                                        std::span(referenceReports).first(n));
        underTest_.Decode(std::span(underTest).first(n), std::span(underTestReports).first(n));

        const auto sentSpan = std::span<const CodeWord>(sent).first(n);
        Count(tally.reference, sentSpan, std::span(reference).first(n),
              std::span(referenceReports).first(n));
        Count(tally.underTest, sentSpan, std::span(underTest).first(n),
              std::span(underTestReports).first(n));
        CountUncoded(tally.uncoded, sentSpan, std::span(received).first(n));
        tally.frames += n;
        done += n;
    }
    return tally;
}

SimulationResult Simulate(const DecoderPair& pair, const SimulationSettings& settings,
                          const SimulationProgressSink& progress) {
    const ChannelChain chain(pair);
    const std::uint64_t budget = settings.frameBudget;
    const std::uint64_t chunks = (budget + kChunkFrames - 1) / kChunkFrames;
    const unsigned threads = settings.threads != 0
                                 ? settings.threads
                                 : std::max(1u, std::thread::hardware_concurrency());

    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::uint64_t, SimulationTally> pending;  // finished, waiting for earlier chunks
    std::uint64_t merged = 0;                          // chunks summed, in order
    std::uint64_t stopAt = chunks;                     // the first chunk not needed
    SimulationResult result;
    result.threads = threads;
    std::atomic<std::uint64_t> next{0};
    unsigned finished = 0;

    const auto targetReached = [&](const SimulationTally& t) {
        return settings.frameErrorTarget != 0 &&
               t.reference.frameErrors >= settings.frameErrorTarget &&
               t.underTest.frameErrors >= settings.frameErrorTarget;
    };

    auto work = [&] {
        for (;;) {
            const std::uint64_t chunk = next.fetch_add(1);
            {
                const std::lock_guard lock(mutex);
                if (chunk >= stopAt) break;
            }
            const std::uint64_t frames = std::min(kChunkFrames, budget - chunk * kChunkFrames);
            const SimulationTally tally =
                chain.SimulateChunk(settings.noise, settings.seed, chunk, frames);
            const std::lock_guard lock(mutex);
            if (chunk >= stopAt) break;
            pending.emplace(chunk, tally);
            while (merged < stopAt && pending.contains(merged)) {
                Add(result.tally, pending.at(merged));
                pending.erase(merged++);
                if (targetReached(result.tally)) {
                    result.reachedErrorTarget = true;
                    stopAt = merged;
                }
            }
        }
        const std::lock_guard lock(mutex);
        ++finished;
        changed.notify_all();
    };

    std::vector<std::thread> workers;
    for (unsigned i = 0; i < threads; ++i) workers.emplace_back(work);
    const auto report = [&] {
        if (!progress) return;
        SimulationProgress now;
        {
            const std::lock_guard lock(mutex);
            now = {result.tally.frames, budget, result.tally.reference.frameErrors,
                   result.tally.underTest.frameErrors};
        }
        progress(now);
    };
    for (;;) {
        {
            std::unique_lock lock(mutex);
            if (changed.wait_for(lock, std::chrono::milliseconds(200),
                                 [&] { return finished == threads; }))
                break;
        }
        report();
    }
    for (std::thread& worker : workers) worker.join();
    report();
    return result;
}

double NormalQuantileOfConfidence(double confidence) {
    const double tail = (1 - confidence) / 2;
    double low = 0, high = 40;
    for (int step = 0; step < 200 && high - low > 1e-15; ++step) {
        const double mid = (low + high) / 2;
        (NormalTail(mid) > tail ? low : high) = mid;
    }
    return (low + high) / 2;
}

RateInterval WilsonInterval(double events, double trials, double z) {
    const double rate = events / trials;
    const double z2 = z * z;
    const double centre = (events + z2 / 2) / (trials + z2);
    const double half = z * std::sqrt(events * (trials - events) / trials + z2 / 4) / (trials + z2);
    return {rate, std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

EstimatedRates EstimateRates(const FrameTally& tally, std::uint64_t frames, double confidence) {
    const double z = NormalQuantileOfConfidence(confidence);
    const auto n = static_cast<double>(frames);
    EstimatedRates rates;
    rates.frame = WilsonInterval(static_cast<double>(tally.frameErrors), n, z);
    rates.wrongBlock = WilsonInterval(static_cast<double>(tally.wrongBlocks), n, z);

    constexpr double m = blockcode::kDataBits;
    const auto errors = static_cast<double>(tally.bitErrors);
    const double p = errors / (m * n);
    double designEffect = m;
    if (tally.bitErrors != 0 && frames > 1) {
        const double variance =
            (static_cast<double>(tally.bitErrorSquares) - errors * errors / n) / (n - 1);
        const double independent = m * p * (1 - p);
        designEffect = independent > 0 ? std::clamp(variance / independent, 1.0, m) : 1.0;
    }
    rates.bit = WilsonInterval(errors / designEffect, m * n / designEffect, z);
    rates.bit.rate = p;
    return rates;
}

}  // namespace analysis
