// The channel simulation: generator, noise, the chain per chunk and the threads that share the
// chunks. The reasoning is in simulation.h.
#include "analysis/simulation.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "analysis/channel.h"
#include "analysis/weight_survey.h"
#include "analysis/workers.h"
#include "blockcode/batch_decode.h"
#include "linearcode/instruction_sets.h"

namespace analysis {
namespace {

constexpr std::size_t kBatchFrames = 1024;  // the arrays of one pass through the chain
constexpr double kThresholdNoiseFrom = 1.0 / 32;
constexpr unsigned kUncorrectable = static_cast<unsigned>(Report::kUncorrectable);
// Added to the chunk number for the stream of uncoded transmission's own noise: no chunk number
// comes near it, so it is no other chunk's stream.
constexpr std::uint64_t kUncodedStream = std::uint64_t{1} << 63;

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

// The channel's errors over the stream of a chunk's bits, frame after frame; `rate` is the code
// rate R of the Gaussian samples' Eb/N0.
class Noise {
public:
    Noise(const ChannelNoise& noise, double rate, Xoshiro256& random)
        : noise_(noise), random_(random) {
        const double p = noise.crossover;
        if (noise.gaussianSamples) {
            sigma_ = 1 / std::sqrt(2 * rate * std::pow(10.0, noise.ebN0Db / 10));
        } else if (p >= kThresholdNoiseFrom) {
            threshold_ = static_cast<std::uint64_t>(std::llround(std::ldexp(p, 32)));
        } else if (p > 0) {
            logQ_ = std::log1p(-p);
            perLogQ_ = 1 / logQ_;
            gap_ = DrawGap();
        }
    }

    // Toggles the errors of the next frames into received (the sent blocks). Returns the number
    // of frames hit, their indices in `hit`, when the gaps are drawn; kEveryFrame otherwise.
    static constexpr std::size_t kEveryFrame = ~std::size_t{0};
    std::size_t Apply(std::span<CodeWord> received, std::uint32_t* hit) {
        if (noise_.gaussianSamples) {
            for (CodeWord& word : received) word ^= GaussianErrors(word);
            return kEveryFrame;
        }
        if (threshold_ != 0) {
            for (CodeWord& word : received) word ^= ThresholdErrors();
            return kEveryFrame;
        }
        std::size_t hits = 0;
        if (logQ_ != 0) {
            const std::uint64_t bits = std::uint64_t{32} * received.size();
            std::uint64_t at = gap_;
            while (at < bits) {
                const auto frame = static_cast<std::uint32_t>(at >> 5);
                received[frame] ^= CodeWord{1} << (at & 31);
                if (hits == 0 || hit[hits - 1] != frame) hit[hits++] = frame;
                at += 1 + DrawGap();
            }
            gap_ = at - bits;
        }
        return hits;
    }

private:
    // Error-free bits before the next error: floor(log U / log(1 - p)), the quotient being
    // nonnegative so that the conversion's truncation is the floor.
    std::uint64_t DrawGap() {
        const double gap = std::log(random_.Open01()) * perLogQ_;
        return gap < 0x1p62 ? static_cast<std::uint64_t>(gap) : std::uint64_t{1} << 62;
    }

    // Bit i is in error when a 32-bit uniform u_i < T = round(p 2^32), decided a byte at a
    // time: the top byte of u_i against T's top byte, and only where they are equal (one bit in
    // 256) the low 24 bits against T's. 32 bytes of one frame compare at once where SSE2 is
    // present.
    CodeWord ThresholdErrors() {
        std::array<std::uint64_t, 4> r{};
        for (std::uint64_t& word : r) word = random_();
        const auto top = static_cast<std::uint8_t>(threshold_ >> 24);
        CodeWord less = 0, equal = 0;
#if defined(__SSE2__)
        const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
        const __m128i t = _mm_xor_si128(_mm_set1_epi8(static_cast<char>(top)), bias);
        for (int half = 0; half < 2; ++half) {
            // From registers: a load of two just-stored words would miss store forwarding.
            const __m128i bytes =
                _mm_xor_si128(_mm_set_epi64x(static_cast<long long>(r[2 * half + 1]),
                                             static_cast<long long>(r[2 * half])),
                              bias);
            less |= static_cast<CodeWord>(_mm_movemask_epi8(_mm_cmplt_epi8(bytes, t))) << 16 * half;
            equal |= static_cast<CodeWord>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, t)))
                     << 16 * half;
        }
#else
        for (int bit = 0; bit < kPositions; ++bit) {
            const auto byte = static_cast<std::uint8_t>(r[bit / 8] >> 8 * (bit % 8));
            less |= static_cast<CodeWord>(byte < top) << bit;
            equal |= static_cast<CodeWord>(byte == top) << bit;
        }
#endif
        while (equal != 0) {
            const int bit = std::countr_zero(equal);
            equal &= equal - 1;
            less |= static_cast<CodeWord>((random_() >> 40) < (threshold_ & 0xFFFFFF)) << bit;
        }
        return less;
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
    double perLogQ_ = 0;
    std::uint64_t gap_ = 0;
    std::uint64_t threshold_ = 0;
    double sigma_ = 0;
    double spare_ = 0;
    bool haveSpare_ = false;
};

// One batch's counts in 32 bits (at most 1024 frames of 21^2), added to the totals after.
struct BatchCounts {
    std::uint32_t frameErrors = 0, miscorrected = 0, bitErrors = 0, squares = 0;
};

// Most frames come out right. A group of frames is first tested as a whole, by OR over the
// words' differences and over the reports (3 = flagged: both low bits set), loops that vectorize;
// only groups with something to count are counted frame by frame.
constexpr std::size_t kGroupFrames = 32;

[[gnu::always_inline]] inline CodeWord DifferencesInBody(const CodeWord* __restrict a,
                                                         const CodeWord* __restrict b,
                                                         std::size_t n, CodeWord mask) {
    CodeWord any = 0;
    for (std::size_t i = 0; i < n; ++i) any |= (a[i] ^ b[i]) & mask;
    return any;
}

[[gnu::always_inline]] inline unsigned FlagsInBody(const std::uint8_t* __restrict reports,
                                                   std::size_t n) {
    unsigned any = 0;
    for (std::size_t i = 0; i < n; ++i) any |= reports[i] & reports[i] >> 1;
    return any & 1u;
}

// Both loops compiled for AVX-512 and AVX2 beside the baseline, the fastest that runs chosen
// once.
struct GroupTests {
    CodeWord (*differencesIn)(const CodeWord*, const CodeWord*, std::size_t, CodeWord);
    unsigned (*flagsIn)(const std::uint8_t*, std::size_t);
};

#if defined(BCH_X86_PATHS)
BCH_TARGET_AVX512 CodeWord DifferencesInAvx512(const CodeWord* a, const CodeWord* b, std::size_t n,
                                               CodeWord mask) {
    return DifferencesInBody(a, b, n, mask);
}
BCH_TARGET_AVX512 unsigned FlagsInAvx512(const std::uint8_t* reports, std::size_t n) {
    return FlagsInBody(reports, n);
}
BCH_TARGET_AVX2 CodeWord DifferencesInAvx2(const CodeWord* a, const CodeWord* b, std::size_t n,
                                           CodeWord mask) {
    return DifferencesInBody(a, b, n, mask);
}
BCH_TARGET_AVX2 unsigned FlagsInAvx2(const std::uint8_t* reports, std::size_t n) {
    return FlagsInBody(reports, n);
}
#endif

CodeWord DifferencesInBaseline(const CodeWord* a, const CodeWord* b, std::size_t n, CodeWord mask) {
    return DifferencesInBody(a, b, n, mask);
}
unsigned FlagsInBaseline(const std::uint8_t* reports, std::size_t n) {
    return FlagsInBody(reports, n);
}

const GroupTests& FastestGroupTests() {
    using linearcode::InstructionSet;
    static const GroupTests tests = linearcode::FirstRunnable<GroupTests>({
#if defined(BCH_X86_PATHS)
        {InstructionSet::kAvx512, {&DifferencesInAvx512, &FlagsInAvx512}},
            {InstructionSet::kAvx2, {&DifferencesInAvx2, &FlagsInAvx2}},
#endif
        {
            InstructionSet::kBaseline, { &DifferencesInBaseline, &FlagsInBaseline }
        }
    });
    return tests;
}

// The ones of a word by shifts and masks: the portable build cannot assume a popcount
// instruction, and a library call per frame would cost more than the rest of the count.
inline std::uint32_t CountOnes(CodeWord x) {
    x = x - (x >> 1 & 0x55555555u);
    x = (x & 0x33333333u) + (x >> 2 & 0x33333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0Fu;
    return (x * 0x01010101u) >> 24;
}

// Without branches: at high crossovers every other frame is in error, unpredictably.
void CountFrames(BatchCounts& counts, const CodeWord* sent, const CodeWord* delivered,
                 const std::uint8_t* reports, std::size_t n) {
    const CodeWord mask = reports != nullptr ? ~CodeWord{0} : kDataMask;
    std::uint32_t frameErrors = 0, miscorrected = 0, bitErrors = 0, squares = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const CodeWord errors = delivered[i] ^ sent[i];
        const std::uint32_t flagged = reports != nullptr && reports[i] == kUncorrectable;
        const std::uint32_t wrong = (errors & mask) != 0;
        const std::uint32_t wrongData = CountOnes(errors & kDataMask);
        frameErrors += wrong | flagged;
        miscorrected += wrong & (flagged ^ 1u);
        bitErrors += wrongData;
        squares += wrongData * wrongData;
    }
    counts.frameErrors += frameErrors;
    counts.miscorrected += miscorrected;
    counts.bitErrors += bitErrors;
    counts.squares += squares;
}

// Decoded frames (reports given) or uncoded ones (reports null: only the data bits are sent).
BatchCounts CountBatch(const CodeWord* sent, const CodeWord* delivered, const std::uint8_t* reports,
                       std::size_t n) {
    BatchCounts counts;
    const GroupTests& tests = FastestGroupTests();
    const CodeWord mask = reports != nullptr ? ~CodeWord{0} : kDataMask;
    for (std::size_t first = 0; first < n; first += kGroupFrames) {
        const std::size_t size = std::min(kGroupFrames, n - first);
        if (tests.differencesIn(sent + first, delivered + first, size, mask) == 0 &&
            (reports == nullptr || tests.flagsIn(reports + first, size) == 0))
            continue;
        CountFrames(counts, sent + first, delivered + first,
                    reports != nullptr ? reports + first : nullptr, size);
    }
    return counts;
}

void Add(FrameTally& tally, const BatchCounts& counts) {
    tally.frameErrors += counts.frameErrors;
    tally.miscorrected += counts.miscorrected;
    tally.bitErrors += counts.bitErrors;
    tally.bitErrorSquares += counts.squares;
}

void Add(FrameTally& sum, const FrameTally& part) {
    sum.frameErrors += part.frameErrors;
    sum.miscorrected += part.miscorrected;
    sum.bitErrors += part.bitErrors;
    sum.bitErrorSquares += part.bitErrorSquares;
}

void Add(SimulationTally& sum, const SimulationTally& part) {
    sum.frames += part.frames;
    Add(sum.reference, part.reference);
    Add(sum.underTest, part.underTest);
    Add(sum.uncoded, part.uncoded);
}

// Uncoded frames from the noise of `received`, the frames hit or Noise::kEveryFrame: only the
// frames the noise hit can be wrong.
void AddUncoded(FrameTally& tally, const CodeWord* sent, const CodeWord* received,
                const std::uint32_t* hit, std::size_t hits, std::size_t n) {
    if (hits == Noise::kEveryFrame) {
        Add(tally, CountBatch(sent, received, nullptr, n));
        return;
    }
    BatchCounts counts;
    for (std::size_t h = 0; h < hits; ++h)
        CountFrames(counts, sent + hit[h], received + hit[h], nullptr, 1);
    Add(tally, counts);
}

// The channel uncoded transmission's data bits cross at Eb/N0 with R = 1.
ChannelNoise UncodedNoiseAtEbN0(const ChannelNoise& noise) {
    return {CrossoverOfEbN0(noise.ebN0Db, 1), noise.gaussianSamples, noise.ebN0Db, true};
}

}  // namespace

ChannelChain::ChannelChain(const DecoderPair& pair) : underTest_(pair.matrix, pair.rom) {
    const auto basis = CodeBlockBasis();
    for (unsigned v = 1; v < kLowValues; ++v)
        codeOfLow_[v] = codeOfLow_[v & (v - 1)] ^ basis[std::countr_zero(v)];
    for (unsigned v = 1; v < codeOfHigh_.size(); ++v)
        codeOfHigh_[v] = codeOfHigh_[v & (v - 1)] ^ basis[kLowBits + std::countr_zero(v)];
}

SimulationTally ChannelChain::SimulateChunk(const ChannelNoise& noise, std::uint64_t seed,
                                            std::uint64_t chunk, std::uint64_t frames) const {
    Xoshiro256 random(seed, chunk);
    Noise channel(noise, kCodeRate, random);
    const ChannelNoise uncodedNoise = UncodedNoiseAtEbN0(noise);
    Xoshiro256 uncodedRandom(seed, chunk + kUncodedStream);
    std::optional<Noise> uncodedChannel;
    if (noise.uncodedAtEbN0) uncodedChannel.emplace(uncodedNoise, 1.0, uncodedRandom);
    std::array<CodeWord, kBatchFrames + 2> sent{};
    std::array<CodeWord, kBatchFrames> received{}, reference{}, underTest{}, uncoded{};
    std::array<std::uint8_t, kBatchFrames> referenceReports{}, underTestReports{};
    std::array<std::uint32_t, kBatchFrames> hit{}, uncodedHit{};
    SimulationTally tally;
    const auto encode = [this](std::uint64_t r) {
        const auto data = static_cast<CodeWord>(r) & kDataMask;
        return codeOfLow_[data & (kLowValues - 1)] ^ codeOfHigh_[data >> kLowBits];
    };
    for (std::uint64_t done = 0; done < frames;) {
        const std::size_t n = std::min<std::uint64_t>(kBatchFrames, frames - done);
        // Three frames of data from each 64-bit draw.
        for (std::size_t i = 0; i < n; i += 3) {
            const std::uint64_t r = random();
            sent[i] = encode(r);
            sent[i + 1] = encode(r >> blockcode::kDataBits);
            sent[i + 2] = encode(r >> 2 * blockcode::kDataBits);
        }
        std::copy_n(sent.begin(), n, received.begin());
        const std::size_t hits = channel.Apply(std::span(received).first(n), hit.data());
        const std::span<const CodeWord> batch(received.data(), n);
        blockcode::ReferenceDecodeBatch(batch, std::span(reference).first(n),
                                        std::span(referenceReports).first(n));
        underTest_.Decode(batch, std::span(underTest).first(n),
                          std::span(underTestReports).first(n));

        Add(tally.reference, CountBatch(sent.data(), reference.data(), referenceReports.data(), n));
        Add(tally.underTest, CountBatch(sent.data(), underTest.data(), underTestReports.data(), n));
        if (uncodedChannel) {
            std::copy_n(sent.begin(), n, uncoded.begin());
            const std::size_t uncodedHits =
                uncodedChannel->Apply(std::span(uncoded).first(n), uncodedHit.data());
            AddUncoded(tally.uncoded, sent.data(), uncoded.data(), uncodedHit.data(), uncodedHits,
                       n);
        } else {
            AddUncoded(tally.uncoded, sent.data(), received.data(), hit.data(), hits, n);
        }
        tally.frames += n;
        done += n;
    }
    return tally;
}

SimulationResult Simulate(const DecoderPair& pair, const SimulationSettings& settings,
                          const SimulationProgressSink& progress) {
    const ChannelChain chain(pair);
    const std::uint64_t budget = settings.frameBudget;
    // Rounded up without adding to the budget first, which would wrap for the largest budgets.
    const std::uint64_t chunks = budget / kChunkFrames + (budget % kChunkFrames != 0 ? 1 : 0);
    const unsigned threads = settings.threads != 0 ? settings.threads : AvailableProcessors();

    std::mutex mutex;
    std::map<std::uint64_t, SimulationTally> pending;  // finished, waiting for earlier chunks
    std::uint64_t merged = 0;                          // chunks summed, in order
    std::uint64_t stopAt = chunks;                     // the first chunk not needed
    SimulationResult result;
    result.threads = threads;
    std::atomic<std::uint64_t> next{0};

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
    };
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
    RunWorkers(threads, work, report);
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
    return EstimateRates(tally, frames, confidence, blockcode::kDataBits);
}

EstimatedRates EstimateRates(const FrameTally& tally, std::uint64_t frames, double confidence,
                             int dataBits) {
    const double z = NormalQuantileOfConfidence(confidence);
    const auto n = static_cast<double>(frames);
    EstimatedRates rates;
    rates.frame = WilsonInterval(static_cast<double>(tally.frameErrors), n, z);
    rates.miscorrected = WilsonInterval(static_cast<double>(tally.miscorrected), n, z);

    const auto m = static_cast<double>(dataBits);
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
