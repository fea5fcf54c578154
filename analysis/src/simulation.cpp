// The channel simulation: generator, noise, the chain per chunk and the threads that share the
// chunks. The reasoning is in simulation.h.
#include "analysis/simulation.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <map>
#include <memory>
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
#include "frame_marks.h"
#include "linearcode/instruction_sets.h"
#include "matrixdecoder/batch_decode.h"
#include "normal_draws.h"
#include "simulation_chunks.h"
#include "xoshiro.h"

namespace analysis {
namespace {

constexpr std::size_t kBatchFrames = 1024;  // the arrays of one pass through the chain
constexpr double kThresholdNoiseFrom = 1.0 / 32;
constexpr unsigned kUncorrectable = static_cast<unsigned>(Report::kUncorrectable);
// Added to the chunk number for the stream of uncoded transmission's own noise: no chunk number
// comes near it, so it is no other chunk's stream.
constexpr std::uint64_t kUncodedStream = std::uint64_t{1} << 63;
// The data's own stream, of eight generators side by side.
constexpr std::uint64_t kDataStream = 0xD1B54A32D192ED03u;

}  // namespace

namespace {

// The alias method over a batch of draws, a loop of table reads, compares and selects that
// vectorises: the top 10 bits pick the entry, the low 53 bits against its threshold (above the
// entry's 10 alias bits) keep the entry's own outcome or take its alias.
[[gnu::always_inline]] inline void OutcomesOfDrawsBody(const std::uint64_t* __restrict draws,
                                                       std::uint32_t* __restrict outcomes,
                                                       std::size_t n,
                                                       const std::uint64_t* __restrict entries) {
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint64_t u = draws[k];
        const std::uint64_t index = u >> 54;
        const std::uint64_t entry = entries[index];
        const bool own = (u & ((std::uint64_t{1} << 53) - 1)) < entry >> 10;
        outcomes[k] = static_cast<std::uint32_t>(own ? index : entry & 1023);
    }
}

// OutcomesOfDrawsBody compiled for AVX-512 and AVX2 beside the baseline, the fastest that runs
// chosen once.
#if defined(BCH_X86_PATHS)
BCH_TARGET_AVX512 void OutcomesOfDrawsAvx512(const std::uint64_t* __restrict draws,
                                             std::uint32_t* __restrict outcomes, std::size_t n,
                                             const std::uint64_t* __restrict entries) {
    OutcomesOfDrawsBody(draws, outcomes, n, entries);
}
BCH_TARGET_AVX2 void OutcomesOfDrawsAvx2(const std::uint64_t* __restrict draws,
                                         std::uint32_t* __restrict outcomes, std::size_t n,
                                         const std::uint64_t* __restrict entries) {
    OutcomesOfDrawsBody(draws, outcomes, n, entries);
}
#endif
void OutcomesOfDrawsBaseline(const std::uint64_t* __restrict draws,
                             std::uint32_t* __restrict outcomes, std::size_t n,
                             const std::uint64_t* __restrict entries) {
    OutcomesOfDrawsBody(draws, outcomes, n, entries);
}

void OutcomesOfDraws(const std::uint64_t* draws, std::uint32_t* outcomes, std::size_t n,
                     const std::uint64_t* entries) {
    using linearcode::InstructionSet;
    using Path = decltype(&OutcomesOfDrawsBaseline);
    // clang-format off
    static const Path path = linearcode::FirstRunnable<Path>({
#if defined(BCH_X86_PATHS)
        {InstructionSet::kAvx512, &OutcomesOfDrawsAvx512},
        {InstructionSet::kAvx2, &OutcomesOfDrawsAvx2},
#endif
        {InstructionSet::kBaseline, &OutcomesOfDrawsBaseline},
    });
    // clang-format on
    path(draws, outcomes, n, entries);
}

}  // namespace

// The gaps between errors over a binary symmetric channel of crossover p, drawn by Walker's alias
// method: one 64-bit draw picks one of 1024 outcomes by its top 10 bits and, by its low 53 bits
// against the outcome's threshold, either the outcome or its alias. Outcomes 0..1022 are gaps of
// that many error-free bits, of probability p (1 - p)^g; outcome 1023 stands for every gap of
// 1023 bits or more, of probability (1 - p)^1023, and since the geometric distribution forgets
// what it has run, a gap that long is 1023 plus a gap drawn anew. Each probability is exact to
// 2^-63, the table built once per run in long double, and the draws are integer work alone, the
// same on every processor: a batch of them at a time, from eight generators side by side. An entry
// packs the threshold (0 to 2^53) above the alias's 10 bits, so that the table takes 8 KiB of the
// first-level cache the decoders share.
class GapTable {
public:
    static constexpr int kIndexBits = 10;
    static constexpr std::uint32_t kOutcomes = 1u << kIndexBits;
    static constexpr std::uint32_t kLong = kOutcomes - 1;  // 1023 bits or more
    static constexpr int kCompareBits = 53;
    static constexpr std::uint64_t kCompareMask = (std::uint64_t{1} << kCompareBits) - 1;

    explicit GapTable(double p) {
        std::array<long double, kOutcomes> scaled{};
        const long double q = 1.0L - static_cast<long double>(p);
        long double power = 1;  // q^g
        for (std::uint32_t g = 0; g < kLong; ++g) {
            scaled[g] = static_cast<long double>(p) * power * kOutcomes;
            power *= q;
        }
        scaled[kLong] = power * kOutcomes;
        // Vose's construction: each outcome below its share 1 is topped up by one above it.
        std::vector<std::uint32_t> small, large;
        for (std::uint32_t i = kOutcomes; i-- > 0;) (scaled[i] < 1 ? small : large).push_back(i);
        for (std::uint32_t i = 0; i < kOutcomes; ++i) entries_[i] = Pack(kCompareMask + 1, i);
        while (!small.empty() && !large.empty()) {
            const std::uint32_t less = small.back(), more = large.back();
            small.pop_back();
            const auto threshold =
                static_cast<std::uint64_t>(std::llroundl(std::ldexp(scaled[less], kCompareBits)));
            entries_[less] = Pack(std::min(threshold, kCompareMask + 1), more);
            scaled[more] = (scaled[more] + scaled[less]) - 1;
            if (scaled[more] < 1) {
                large.pop_back();
                small.push_back(more);
            }
        }
    }

    // The outcomes of draws[0, n): 0..1022 a gap of that many bits, kLong one of 1023 or more.
    void Outcomes(const std::uint64_t* draws, std::uint32_t* outcomes, std::size_t n) const {
        OutcomesOfDraws(draws, outcomes, n, entries_.data());
    }

private:
    static std::uint64_t Pack(std::uint64_t threshold, std::uint32_t alias) {
        return threshold << kIndexBits | alias;
    }
    std::array<std::uint64_t, kOutcomes> entries_{};
};

namespace {

// Below this crossover most gaps run past the table's 1023 bits (more than three in four at
// it): they are drawn by the logarithm instead, one draw each.
constexpr double kGapTableFrom = 1.0 / 4096;

std::shared_ptr<const GapTable> GapTableOf(const ChannelNoise& noise) {
    const double p = noise.crossover;
    if (noise.gaussianSamples || p < kGapTableFrom || p >= kThresholdNoiseFrom) return nullptr;
    return std::make_shared<const GapTable>(p);
}

// The channel's errors over the stream of a chunk's bits, frame after frame; `rate` is the code
// rate R of the Gaussian samples' Eb/N0; `gaps` the run's table of the gaps, if the crossover
// has one.
class Noise {
public:
    // The Gaussian samples draw `bits` bits of each frame (those counted) from the normal stream
    // (seed, stream).
    Noise(const ChannelNoise& noise, double rate, const GapTable* gaps, Xoshiro256& random,
          int bits, std::uint64_t seed, std::uint64_t stream)
        : noise_(noise), random_(random), gaps_(gaps), bits_(bits) {
        const double p = noise.crossover;
        if (noise.gaussianSamples) {
            // Bit b sent as +1 for 0 and -1 for 1 and received with noise sigma n is decided
            // wrongly when n < -1 / sigma for a 0, n > 1 / sigma for a 1.
            decisions_.emplace(seed, stream,
                               std::sqrt(2 * rate * std::pow(10.0, noise.ebN0Db / 10)));
        } else if (p >= kThresholdNoiseFrom) {
            threshold_ = static_cast<std::uint64_t>(std::llround(std::ldexp(p, 32)));
        } else if (p > 0) {
            logQ_ = std::log1p(-p);
            perLogQ_ = 1 / logQ_;
            if (gaps_ != nullptr) {
                // From a position before the first bit, of no error, to the first.
                gapDraws_.emplace(seed, stream ^ 0xA0761D6478BD642Fu);
                RefillOutcomes();
                nextOutcome_ = 1;
                real_ = outcomes_[0] != GapTable::kLong ? 1 : 0;
                gap_ = outcomes_[0] + real_ - 1;
            } else {
                gap_ = LogGap(random_);
            }
        }
    }

    // Toggles the errors of the next frames into received (the sent blocks).
    void Apply(std::span<CodeWord> received) {
        if (noise_.gaussianSamples) {
            ApplyGaussian(received);
        } else if (threshold_ != 0) {
            for (CodeWord& word : received) word ^= ThresholdErrors();
        } else if (gaps_ != nullptr) {
            ApplyTableGaps(received);
        } else if (logQ_ != 0) {
            ApplyLogGaps(received);
        }
    }

private:
    // The table's outcomes straight into the words, without a branch on the outcome: a long
    // outcome moves the next position on by 1023 bits and toggles nothing (real_ false), any
    // other moves it past its gap and the error after it. The position, the flag and the
    // batch's index stay in registers for the loop.
    void ApplyTableGaps(std::span<CodeWord> received) {
        const std::uint64_t bits = std::uint64_t{32} * received.size();
        std::uint64_t at = gap_;
        CodeWord real = real_;
        std::size_t next = nextOutcome_;
        CodeWord* words = received.data();
        while (at < bits) {
            words[at >> 5] ^= real << (at & 31);
            if (next == kGapBatch) {
                RefillOutcomes();
                next = 0;
            }
            const std::uint32_t outcome = outcomes_[next++];
            real = outcome != GapTable::kLong ? 1 : 0;
            at += outcome + real;
        }
        gap_ = at - bits;
        real_ = real;
        nextOutcome_ = next;
    }

    // The generator in registers for the loop (through the reference it would be stored and
    // loaded again at every draw), and a frame's errors gathered in a register and toggled into
    // it once the next error falls in another frame.
    void ApplyLogGaps(std::span<CodeWord> received) {
        Xoshiro256 random = random_;
        const std::uint64_t bits = std::uint64_t{32} * received.size();
        std::uint64_t at = gap_;
        if (at < bits) {
            auto frame = static_cast<std::uint32_t>(at >> 5);
            CodeWord errors = 0;
            do {
                const auto next = static_cast<std::uint32_t>(at >> 5);
                if (next != frame) {
                    received[frame] ^= errors;
                    frame = next;
                    errors = 0;
                }
                errors |= CodeWord{1} << (at & 31);
                at += 1 + LogGap(random);
            } while (at < bits);
            received[frame] ^= errors;
        }
        gap_ = at - bits;
        random_ = random;
    }

    void RefillOutcomes() {
        gapDraws_->Fill(gapBits_.data(), kGapBatch);
        gaps_->Outcomes(gapBits_.data(), outcomes_.data(), kGapBatch);
    }

private:
    // Error-free bits before the next error by the logarithm, floor(log U / log(1 - p)) from
    // `random`, the quotient being nonnegative so that the conversion's truncation is the floor.
    std::uint64_t LogGap(Xoshiro256& random) const {
        const double gap = std::log(random.Open01()) * perLogQ_;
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

    // A batch's bits, as many frames at a time as fill BpskDecisions::kBatch with whole frames
    // in whole steps of 32 bits.
    void ApplyGaussian(std::span<CodeWord> received) {
        const auto bits = static_cast<std::size_t>(bits_);
        const std::size_t framesPerCall = BpskDecisions::kBatch / bits / 32 * 32;
        for (std::size_t first = 0; first < received.size(); first += framesPerCall) {
            const std::size_t frames = std::min(framesPerCall, received.size() - first);
            decisions_->Apply(received.data() + first, frames, bits);
        }
    }

    const ChannelNoise& noise_;
    Xoshiro256& random_;
    const GapTable* gaps_;
    double logQ_ = 0;
    double perLogQ_ = 0;
    std::uint64_t gap_ = 0;  // the next position, from the start of the next frame
    CodeWord real_ = 0;      // whether an error stands there (not so after a long gap)
    std::uint64_t threshold_ = 0;
    int bits_;
    std::optional<BpskDecisions> decisions_;
    // The gaps' draws and outcomes, a batch at a time, when the gaps come from the table.
    static constexpr std::size_t kGapBatch = 256;
    std::optional<WideXoshiro> gapDraws_;
    std::array<std::uint64_t, kGapBatch> gapBits_{};
    std::array<std::uint32_t, kGapBatch> outcomes_{};
    std::size_t nextOutcome_ = kGapBatch;
};

// One batch's counts in 32 bits (at most 1024 frames of 21^2), added to the totals after.
struct BatchCounts {
    std::uint32_t frameErrors = 0, miscorrected = 0, bitErrors = 0, squares = 0;
};

// Most frames come out right: a batch's frames worth counting are first listed (frame_marks.h)
// and only those are counted.

// The ones of a word by shifts and masks: the portable build cannot assume a popcount
// instruction, and a library call per frame would cost more than the rest of the count.
inline std::uint32_t CountOnes(CodeWord x) {
    x = x - (x >> 1 & 0x55555555u);
    x = (x & 0x33333333u) + (x >> 2 & 0x33333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0Fu;
    return (x * 0x01010101u) >> 24;
}

// Without branches: at high crossovers every other frame is in error, unpredictably.
inline void CountFrames(BatchCounts& counts, const CodeWord* sent, const CodeWord* delivered,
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

// Decoded frames (reports given) or uncoded ones (reports null: only the data bits are
// sent), n <= kBatchFrames.
BatchCounts CountBatch(const CodeWord* sent, const CodeWord* delivered, const std::uint8_t* reports,
                       std::size_t n) {
    std::array<std::uint32_t, kBatchFrames + 16> listed;
    const std::size_t count = MarkFrames(
        sent, delivered, reports, n, reports != nullptr ? ~CodeWord{0} : kDataMask, listed.data());
    BatchCounts counts;
    // Where many frames are listed (high crossovers), all are counted in order: an unlisted
    // frame adds nothing.
    if (count > n / 8) {
        CountFrames(counts, sent, delivered, reports, n);
        return counts;
    }
    for (std::size_t l = 0; l < count; ++l) {
        const std::size_t f = listed[l];
        CountFrames(counts, sent + f, delivered + f, reports != nullptr ? reports + f : nullptr, 1);
    }
    return counts;
}

void Add(FrameTally& tally, const BatchCounts& counts) {
    tally.frameErrors += counts.frameErrors;
    tally.miscorrected += counts.miscorrected;
    tally.bitErrors += counts.bitErrors;
    tally.bitErrorSquares += counts.squares;
}

// The channel uncoded transmission's data bits cross at Eb/N0 with R = 1.
ChannelNoise UncodedNoiseAtEbN0(const ChannelNoise& noise) {
    return {CrossoverOfEbN0(noise.ebN0Db, 1), noise.gaussianSamples, noise.ebN0Db, true};
}

}  // namespace

void Add(FrameTally& sum, const FrameTally& part) {
    sum.frameErrors += part.frameErrors;
    sum.miscorrected += part.miscorrected;
    sum.bitErrors += part.bitErrors;
    sum.bitErrorSquares += part.bitErrorSquares;
}

namespace {

void Add(SimulationTally& sum, const SimulationTally& part) {
    sum.frames += part.frames;
    Add(sum.reference, part.reference);
    Add(sum.underTest, part.underTest);
    Add(sum.uncoded, part.uncoded);
}

}  // namespace

ChannelChain::ChannelChain(const DecoderPair& pair)
    : reference_(blockcode::ReferenceBatchDecoder()),
      underTest_(matrixdecoder::TableDecoderOfRom(pair.matrix, pair.rom),
                 blockcode::kRefUncorrectable) {
    const auto basis = CodeBlockBasis();
    for (unsigned v = 1; v < kLowValues; ++v)
        codeOfLow_[v] = codeOfLow_[v & (v - 1)] ^ basis[std::countr_zero(v)];
    for (unsigned v = 1; v < codeOfHigh_.size(); ++v)
        codeOfHigh_[v] = codeOfHigh_[v & (v - 1)] ^ basis[kLowBits + std::countr_zero(v)];
}

PreparedNoise::PreparedNoise(const ChannelNoise& noise)
    : noise_(noise),
      codedGaps_(GapTableOf(noise)),
      uncodedGaps_(noise.uncodedAtEbN0 ? GapTableOf(UncodedNoiseAtEbN0(noise)) : nullptr) {}

SimulationTally ChannelChain::SimulateChunk(const ChannelNoise& noise, std::uint64_t seed,
                                            std::uint64_t chunk, std::uint64_t frames) const {
    return SimulateChunk(PreparedNoise(noise), seed, chunk, frames);
}

SimulationTally ChannelChain::SimulateChunk(const PreparedNoise& prepared, std::uint64_t seed,
                                            std::uint64_t chunk, std::uint64_t frames) const {
    const ChannelNoise& noise = prepared.noise();
    Xoshiro256 random(seed, chunk);
    Noise channel(noise, kCodeRate, prepared.codedGaps_.get(), random, kPositions, seed, chunk);
    const ChannelNoise uncodedNoise = UncodedNoiseAtEbN0(noise);
    Xoshiro256 uncodedRandom(seed, chunk + kUncodedStream);
    std::optional<Noise> uncodedChannel;
    if (noise.uncodedAtEbN0)
        uncodedChannel.emplace(uncodedNoise, 1.0, prepared.uncodedGaps_.get(), uncodedRandom,
                               blockcode::kDataBits, seed, chunk + kUncodedStream);
    WideXoshiro dataRandom(seed, chunk ^ kDataStream);
    std::array<std::uint64_t, kBatchFrames / 3 + WideXoshiro::kLanes> dataDraws{};
    std::array<CodeWord, kBatchFrames + 2> sent{};
    std::array<CodeWord, kBatchFrames> received{}, reference{}, underTest{}, uncoded{};
    std::array<std::uint8_t, kBatchFrames> referenceReports{}, underTestReports{};
    SimulationTally tally;
    const auto encode = [this](std::uint64_t r) {
        const auto data = static_cast<CodeWord>(r) & kDataMask;
        return codeOfLow_[data & (kLowValues - 1)] ^ codeOfHigh_[data >> kLowBits];
    };
    for (std::uint64_t done = 0; done < frames;) {
        const std::size_t n = std::min<std::uint64_t>(kBatchFrames, frames - done);
        // Three frames of data from each 64-bit draw, the draws a batch at a time from eight
        // generators side by side.
        const std::size_t draws =
            (n + 3 * WideXoshiro::kLanes - 1) / (3 * WideXoshiro::kLanes) * WideXoshiro::kLanes;
        dataRandom.Fill(dataDraws.data(), draws);
        for (std::size_t d = 0, i = 0; i < n; ++d, i += 3) {
            const std::uint64_t r = dataDraws[d];
            sent[i] = encode(r);
            sent[i + 1] = encode(r >> blockcode::kDataBits);
            sent[i + 2] = encode(r >> 2 * blockcode::kDataBits);
        }
        std::copy_n(sent.begin(), n, received.begin());
        channel.Apply(std::span(received).first(n));
        const std::span<const CodeWord> batch(received.data(), n);
        reference_.Decode(batch, std::span(reference).first(n),
                          std::span(referenceReports).first(n));
        underTest_.Decode(batch, std::span(underTest).first(n),
                          std::span(underTestReports).first(n));

        Add(tally.reference, CountBatch(sent.data(), reference.data(), referenceReports.data(), n));
        Add(tally.underTest, CountBatch(sent.data(), underTest.data(), underTestReports.data(), n));
        const CodeWord* uncodedReceived = received.data();
        if (uncodedChannel) {
            std::copy_n(sent.begin(), n, uncoded.begin());
            uncodedChannel->Apply(std::span(uncoded).first(n));
            uncodedReceived = uncoded.data();
        }
        Add(tally.uncoded, CountBatch(sent.data(), uncodedReceived, nullptr, n));
        tally.frames += n;
        done += n;
    }
    return tally;
}

SimulationResult RunChunks(const SimulationSettings& settings, const ChunkSimulator& simulate,
                           const SimulationProgressSink& progress) {
    const std::uint64_t budget = settings.frameBudget;
    // Rounded up without adding to the budget first, which would wrap for the largest
    // budgets.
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
            const SimulationTally tally = simulate(chunk, frames);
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

SimulationResult Simulate(const DecoderPair& pair, const SimulationSettings& settings,
                          const SimulationProgressSink& progress) {
    const ChannelChain chain(pair);
    const PreparedNoise noise(settings.noise);
    return RunChunks(
        settings,
        [&](std::uint64_t chunk, std::uint64_t frames) {
            return chain.SimulateChunk(noise, settings.seed, chunk, frames);
        },
        progress);
}

std::uint64_t SeedOfPoint(std::uint64_t seed, std::uint64_t point) {
    if (point == 0) return seed;
    std::uint64_t a = seed, b = point ^ 0xC2B2AE3D27D4EB4Fu;
    std::uint64_t x = SplitMix64(a) ^ std::rotl(SplitMix64(b), 17);
    return SplitMix64(x);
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
