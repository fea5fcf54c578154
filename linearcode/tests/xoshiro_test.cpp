// xoshiro256's step and scramblers: the published algorithm's first outputs from a small state,
// and eight generators stepped as one vector of lanes equal to each stepped alone.
#include "linearcode/xoshiro.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "linearcode/splitmix.h"

namespace linearcode {
namespace {

// Pins the scalar generator to known numbers, then uses it as the yardstick for the vector form.
// In both tests an output is taken from the current state before XoshiroStep advances it; stepping
// first would shift the sequence by one.
TEST(Xoshiro, GivesThePublishedAlgorithmsFirstOutputs) {
    std::array<std::uint64_t, 4> s = {1, 2, 3, 4};
    const std::array<std::uint64_t, 3> plusPlus = {41943041, 58720359, 3588806011781223};
    const std::array<std::uint64_t, 3> starStar = {11520, 0, 1509978240};
    for (std::size_t i = 0; i < plusPlus.size(); ++i) {
        // From {1, 2, 3, 4} the first value is (1 + 4) rotated left by 23, plus 1: 5 * 8388608 + 1
        // = 41943041.
        EXPECT_EQ(XoshiroPlusPlus(s[0], s[3]), plusPlus[i]) << "output " << i;
        EXPECT_EQ(XoshiroStarStar(s[1]), starStar[i]) << "output " << i;
        XoshiroStep(s[0], s[1], s[2], s[3]);
    }
}

TEST(Xoshiro, LanesOfAVectorStepAsGeneratorsAlone) {
    using Lanes = std::uint64_t __attribute__((vector_size(64)));
    std::array<std::array<std::uint64_t, 4>, 8> alone{};
    std::uint64_t seed = 5;
    for (auto& state : alone)
        for (std::uint64_t& word : state) word = SplitMix64(seed);
    std::array<Lanes, 4> lanes{};
    // The layout is transposed: vector w gathers word w of all eight generators, so lane j across
    // the four vectors is generator j's state.
    for (std::size_t w = 0; w < 4; ++w)
        for (std::size_t j = 0; j < 8; ++j) lanes[w][j] = alone[j][w];
    for (int step = 0; step < 100; ++step) {
        Lanes out;
        XoshiroPlusPlusInto(out, lanes[0], lanes[3]);
        XoshiroStep(lanes[0], lanes[1], lanes[2], lanes[3]);
        for (std::size_t j = 0; j < 8; ++j) {
            auto& s = alone[j];
            // Stops at the first mismatch, so the message names the step where the lane diverged.
            ASSERT_EQ(out[j], XoshiroPlusPlus(s[0], s[3])) << "step " << step << ", lane " << j;
            XoshiroStep(s[0], s[1], s[2], s[3]);
        }
    }
}

}  // namespace
}  // namespace linearcode
