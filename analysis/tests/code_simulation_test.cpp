// The simulation of any code: within its exact rates' reach, over the code blocks' channel and
// with uncoded transmission on a channel of its own; the same tally on any number of threads and
// the stop rules; what it refuses.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/code_channel.h"
#include "analysis/simulation.h"
#include "code_test_decoders.h"

namespace analysis {
namespace {

using namespace codetests;

void ExpectWithin(const FrameTally& tally, std::uint64_t frames, int dataBits,
                  const ErrorRates& exact, const std::string& what) {
    const EstimatedRates simulated = EstimateRates(tally, frames, 0.999, dataBits);
    for (const auto& [name, interval, rate] :
         {std::tuple{"frame", simulated.frame, exact.frame},
          std::tuple{"bit", simulated.bit, exact.bit},
          std::tuple{"miscorrected", simulated.miscorrected, exact.miscorrected}}) {
        EXPECT_LE(interval.low, rate) << what << " " << name << ": simulated " << interval.rate;
        EXPECT_GE(interval.high, rate) << what << " " << name << ": simulated " << interval.rate;
    }
}

// Golay's (23,12) code decoded to its designed distance and by a ROM that corrects one error
// alone, so that the two decoders' rates differ by orders of magnitude, over the code blocks'
// channel and at Eb/N0; and a Hsiao code of 120 data bits, whose data fill both lanes of a word,
// against a ROM that corrects nothing.
TEST(SimulateCode, AgreesWithTheExactRates) {
    struct Case {
        const char* name;
        LinearCode code;
        int romErrors;
        bool atEbN0;
        double channel;  // p, or Eb/N0 in dB
    };
    const std::vector<Case> cases = {
        {"golay-23-12 at p = 0.03", linearcode::MakePreset("golay-23-12"), 1, false, 0.03},
        {"golay-23-12 at 5 dB", linearcode::MakePreset("golay-23-12"), 1, true, 5.0},
        {"hsiao-128-120 at p = 0.002", linearcode::MakeHsiaoCode(8, 120), 0, false, 0.002},
    };
    for (const Case& c : cases) {
        const TableDecoder reference = linearcode::BuildBoundedDistanceDecoder(c.code);
        const TableDecoder underTest = RomDecoderOf(c.code.matrix(), c.romErrors);
        const CodeSurvey survey = SurveyCode(c.code, reference, underTest);
        const ChannelRates exact = c.atEbN0 ? ExactCodeRatesAtEbN0(survey, c.channel)
                                            : ExactCodeRatesAt(survey, c.channel);
        SimulationSettings settings;
        settings.noise = {exact.crossover, false, c.channel, c.atEbN0};
        settings.frameErrorTarget = 0;
        settings.frameBudget = 200'000;
        settings.seed = 11;
        const SimulationResult result = Simulate(c.code, reference, underTest, settings);
        ASSERT_EQ(result.tally.frames, settings.frameBudget) << c.name;
        const int k = c.code.dimension();
        for (const auto& [decoder, tally, rates] :
             {std::tuple{"reference", result.tally.reference, exact.reference},
              std::tuple{"under test", result.tally.underTest, exact.underTest},
              std::tuple{"uncoded", result.tally.uncoded, exact.uncoded}}) {
            ExpectWithin(tally, result.tally.frames, k, rates,
                         c.name + std::string(", ") + decoder);
        }
    }
}

// A budget of three and a half chunks, run whole or stopped at an error target, gives one tally
// on one thread and on several; the stop falls on a whole chunk.
TEST(SimulateCode, TheResultDependsOnTheSeedAloneNotOnThreads) {
    const LinearCode code = linearcode::MakePreset("hamming-7-4");
    const TableDecoder reference = linearcode::BuildBoundedDistanceDecoder(code);
    const TableDecoder underTest = RomDecoderOf(code.matrix(), 0);
    for (const std::uint64_t target : {std::uint64_t{0}, std::uint64_t{3000}}) {
        SimulationSettings settings;
        settings.noise.crossover = 0.03;
        settings.frameErrorTarget = target;
        settings.frameBudget = 3 * kChunkFrames + kChunkFrames / 2;
        settings.threads = 1;
        const SimulationResult one = Simulate(code, reference, underTest, settings);
        settings.threads = 3;
        const SimulationResult three = Simulate(code, reference, underTest, settings);
        EXPECT_EQ(one.tally, three.tally) << "target " << target;
        EXPECT_EQ(one.reachedErrorTarget, target != 0);
        if (target != 0) {
            EXPECT_LT(one.tally.frames, settings.frameBudget);
            EXPECT_EQ(one.tally.frames % kChunkFrames, 0u);
            EXPECT_GE(one.tally.reference.frameErrors, target);
        } else {
            EXPECT_EQ(one.tally.frames, settings.frameBudget);
        }
        settings.seed = 2;
        EXPECT_NE(Simulate(code, reference, underTest, settings).tally, one.tally);
    }
}

TEST(SimulateCode, RefusesGaussianSamplesAndADecoderOfAnotherLength) {
    const LinearCode code = linearcode::MakePreset("hamming-7-4");
    const TableDecoder decoder = linearcode::BuildBoundedDistanceDecoder(code);
    SimulationSettings settings;
    settings.noise = {0.01, true, 4.0, true};
    EXPECT_THROW(Simulate(code, decoder, decoder, settings), std::invalid_argument);
    settings.noise = {0.01};
    const TableDecoder longer =
        linearcode::BuildBoundedDistanceDecoder(linearcode::MakePreset("golay-23-12"));
    EXPECT_THROW(Simulate(code, decoder, longer, settings), std::invalid_argument);
}

}  // namespace
}  // namespace analysis
