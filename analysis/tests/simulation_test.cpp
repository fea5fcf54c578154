// The channel simulation: agreement with the exact rates within loose statistical bounds, on both
// noise methods and the Gaussian samples, uncoded transmission at Eb/N0 on its own channel; the
// same result on any number of threads; the stop rules; the intervals.
#include "analysis/simulation.h"

#include <gtest/gtest.h>
#include <sched.h>

#include "analysis/channel.h"
#include "analysis/weight_survey.h"
#include "analysis/workers.h"
#include "test_matrices.h"

namespace analysis {
namespace {

using testmatrices::SwappedMatrix;

void ExpectWithin(const RateInterval& simulated, double exact, const std::string& what) {
    EXPECT_LE(simulated.low, exact) << what << ": simulated " << simulated.rate;
    EXPECT_GE(simulated.high, exact) << what << ": simulated " << simulated.rate;
}

TEST(Simulate, AgreesWithTheExactRates) {
    struct Case {
        const char* name;
        ParityMatrix matrix;
        ChannelNoise noise;
        std::uint64_t frames;
    };
    const std::vector<Case> cases = {
        {"reference, geometric gaps", testmatrices::ReferenceMatrix(), {0.01}, 1 << 20},
        // Gaps by the alias table, most of them past its end; and by the logarithm, below it.
        {"reference, long gaps", testmatrices::ReferenceMatrix(), {1e-3}, 1 << 20},
        {"reference, gaps by the logarithm", testmatrices::ReferenceMatrix(), {2e-4}, 1 << 20},
        {"reference, threshold", testmatrices::ReferenceMatrix(), {0.1}, 1 << 17},
        {"swapped columns", SwappedMatrix(), {0.03}, 1 << 18},
        // Uncoded transmission at R = 1: at 3 dB its crossover is about half the coded one.
        {"reference, 3 dB, hard decisions",
         testmatrices::ReferenceMatrix(),
         {CrossoverOfEbN0(3.0), false, 3.0, true},
         1 << 17},
        {"reference, Gaussian samples",
         testmatrices::ReferenceMatrix(),
         {0, true, 3.0, true},
         1 << 16},
    };
    for (const Case& c : cases) {
        const DecoderPair pair = MakeDecoderPair(c.matrix);
        const CodeSurvey survey = SurveyWeightsAndBursts(pair);
        const ChannelRates exact = c.noise.uncodedAtEbN0 ? ExactRatesAtEbN0(survey, c.noise.ebN0Db)
                                                         : ExactRatesAt(survey, c.noise.crossover);
        const SimulationResult result =
            Simulate(pair, {c.noise, 5, 0, c.frames, 0}, SimulationProgressSink{});
        ASSERT_EQ(result.tally.frames, c.frames);
        // Far out in the tails (about 4 sigma), so that a change of generator cannot make a
        // correct simulation fail.
        constexpr double kConfidence = 0.9999;
        const struct {
            const char* name;
            const FrameTally& tally;
            const ErrorRates& exact;
        } decoders[] = {{"reference", result.tally.reference, exact.reference},
                        {"under test", result.tally.underTest, exact.underTest},
                        {"uncoded", result.tally.uncoded, exact.uncoded}};
        for (const auto& d : decoders) {
            const EstimatedRates rates = EstimateRates(d.tally, result.tally.frames, kConfidence);
            const std::string what = std::string(c.name) + ", " + d.name;
            ExpectWithin(rates.frame, d.exact.frame, what + " frame");
            ExpectWithin(rates.bit, d.exact.bit, what + " bit");
            ExpectWithin(rates.miscorrected, d.exact.miscorrected, what + " miscorrected");
        }
    }
}

TEST(Simulate, TheResultDependsOnTheSeedAloneNotOnThreads) {
    const DecoderPair pair = MakeDecoderPair(testmatrices::ReferenceMatrix());
    SimulationSettings settings;
    settings.noise.crossover = 0.01;
    settings.seed = 11;
    settings.frameErrorTarget = 400;
    settings.threads = 1;
    const SimulationResult one = Simulate(pair, settings);
    settings.threads = 6;
    const SimulationResult six = Simulate(pair, settings);
    EXPECT_EQ(one.tally, six.tally);
    EXPECT_TRUE(one.reachedErrorTarget);

    // It stops after the first chunk at which both decoders reach the target.
    ASSERT_EQ(one.tally.frames % kChunkFrames, 0u);
    const ChannelChain chain(pair);
    std::uint64_t referenceErrors = 0, underTestErrors = 0;
    const std::uint64_t chunks = one.tally.frames / kChunkFrames;
    for (std::uint64_t chunk = 0; chunk + 1 < chunks; ++chunk) {
        const SimulationTally t = chain.SimulateChunk(settings.noise, 11, chunk, kChunkFrames);
        referenceErrors += t.reference.frameErrors;
        underTestErrors += t.underTest.frameErrors;
    }
    EXPECT_TRUE(referenceErrors < 400 || underTestErrors < 400);

    settings.seed = 12;
    EXPECT_NE(Simulate(pair, settings).tally, one.tally);
}

// Each bit's Gaussian noise, and the gaps of both binary symmetric channels at 7 dB, give the
// same tally on one thread as on several, a budget cut inside a chunk included.
TEST(Simulate, TheNoiseAtEbN0IsTheSameOnAnyNumberOfThreads) {
    const DecoderPair pair = MakeDecoderPair(testmatrices::ReferenceMatrix());
    for (const bool gaussian : {false, true}) {
        SimulationSettings settings;
        settings.noise = {CrossoverOfEbN0(gaussian ? 4.0 : 7.0), gaussian, gaussian ? 4.0 : 7.0,
                          true};
        settings.seed = 3;
        settings.frameErrorTarget = 0;
        settings.frameBudget = 2 * kChunkFrames + 999;
        settings.threads = 1;
        const SimulationResult one = Simulate(pair, settings);
        settings.threads = 3;
        const SimulationResult three = Simulate(pair, settings);
        EXPECT_EQ(one.tally, three.tally) << (gaussian ? "Gaussian samples" : "gaps");
        EXPECT_NE(one.tally.reference.frameErrors, 0u);
        EXPECT_NE(one.tally.uncoded.frameErrors, 0u);
    }
}

// Uncoded transmission's own channel draws from a stream of its own: the coded frames are the
// same with it or without it, and uncoded transmission at R = 1 errs less than on the coded
// frames' channel.
TEST(Simulate, UncodedTransmissionsOwnChannelLeavesTheCodedFramesAlone) {
    const ChannelChain chain(MakeDecoderPair(testmatrices::ReferenceMatrix()));
    ChannelNoise noise{CrossoverOfEbN0(5.0), false, 5.0, false};
    const SimulationTally shared = chain.SimulateChunk(noise, 7, 0, kChunkFrames);
    noise.uncodedAtEbN0 = true;
    const SimulationTally own = chain.SimulateChunk(noise, 7, 0, kChunkFrames);
    EXPECT_EQ(own.reference, shared.reference);
    EXPECT_EQ(own.underTest, shared.underTest);
    EXPECT_LT(2 * own.uncoded.frameErrors, shared.uncoded.frameErrors);
}

TEST(Simulate, ABudgetThatIsNoWholeNumberOfChunksIsRunExactly) {
    const DecoderPair pair = MakeDecoderPair(testmatrices::ReferenceMatrix());
    SimulationSettings settings;
    settings.noise.crossover = 0.001;
    settings.frameErrorTarget = 1'000'000;
    settings.frameBudget = 3 * kChunkFrames + 17;
    std::uint64_t lastFrames = 0;
    const SimulationResult result =
        Simulate(pair, settings, [&](const SimulationProgress& now) { lastFrames = now.frames; });
    EXPECT_EQ(result.tally.frames, settings.frameBudget);
    EXPECT_FALSE(result.reachedErrorTarget);
    EXPECT_EQ(lastFrames, settings.frameBudget);

    // The largest budget: its chunks are counted without wrapping to none.
    settings.noise.crossover = 0.5;
    settings.frameErrorTarget = 1;
    settings.frameBudget = UINT64_MAX;
    settings.threads = 1;
    const SimulationResult largest = Simulate(pair, settings);
    EXPECT_EQ(largest.tally.frames, kChunkFrames);
    EXPECT_TRUE(largest.reachedErrorTarget);
}

// Left open, the threads are as many as the CPUs the process may run on, not the machine's.
TEST(Simulate, ThreadsLeftOpenFollowTheAffinityMask) {
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(AvailableProcessors(), static_cast<unsigned>(CPU_COUNT(&all)));
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    SimulationSettings settings;
    settings.noise.crossover = 0.01;
    settings.frameBudget = 1000;
    const unsigned confined = AvailableProcessors();
    const unsigned threads =
        Simulate(MakeDecoderPair(testmatrices::ReferenceMatrix()), settings).threads;
    ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(confined, 1u);
    EXPECT_EQ(threads, 1u);
}

TEST(RateIntervals, WilsonAndTheBitErrorDesignEffect) {
    EXPECT_NEAR(NormalQuantileOfConfidence(0.95), 1.959963984540054, 1e-12);
    const RateInterval none = WilsonInterval(0, 10, 1.959963984540054);
    EXPECT_EQ(none.low, 0);
    EXPECT_NEAR(none.high, 0.2775328, 1e-6);
    const RateInterval half = WilsonInterval(5, 10, 1.959963984540054);
    EXPECT_NEAR(half.low, 0.2365931, 1e-6);
    EXPECT_NEAR(half.high, 0.7634069, 1e-6);

    // Bit errors in clusters of 21: the bit error rate's interval is as wide as the frame's.
    FrameTally clustered;
    clustered.frameErrors = 50;
    clustered.bitErrors = 50 * 21;
    clustered.bitErrorSquares = 50 * 21 * 21;
    const EstimatedRates rates = EstimateRates(clustered, 1000, 0.95);
    EXPECT_DOUBLE_EQ(rates.bit.rate, 0.05);
    EXPECT_NEAR(rates.bit.low, rates.frame.low, 1e-12);
    EXPECT_NEAR(rates.bit.high, rates.frame.high, 1e-12);
}

}  // namespace
}  // namespace analysis
