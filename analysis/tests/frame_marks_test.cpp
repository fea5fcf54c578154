// The frames worth counting: on every path the processor runs, exactly those whose words differ
// under the mask or whose decoder flagged them, listed in order, for batches of any length.
#include "frame_marks.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "analysis/weight_survey.h"

namespace analysis {
namespace {

using linearcode::InstructionSet;

TEST(MarkFrames, EveryPathListsTheFramesThatDifferOrAreFlagged) {
    std::mt19937 random(5);
    // Around the 64 frames of a mark word, and a whole batch.
    for (const std::size_t n : {0, 1, 31, 63, 64, 65, 200, 1024}) {
        std::vector<CodeWord> sent(n), delivered(n);
        std::vector<std::uint8_t> reports(n);
        for (std::size_t f = 0; f < n; ++f) {
            sent[f] = static_cast<CodeWord>(random());
            delivered[f] = sent[f];
            // Differences in the data bits or only in the parity bits, flags and other reports.
            if (random() % 7 == 0) delivered[f] ^= CodeWord{1} << random() % 32;
            reports[f] = static_cast<std::uint8_t>(random() % 8 == 0 ? random() % 4 : 0);
        }
        for (const bool decoded : {true, false}) {
            const CodeWord mask = decoded ? ~CodeWord{0} : kDataMask;
            const std::uint8_t* flags = decoded ? reports.data() : nullptr;
            std::vector<std::uint32_t> expected;
            for (std::size_t f = 0; f < n; ++f) {
                const bool wrong = ((sent[f] ^ delivered[f]) & mask) != 0;
                const bool flagged =
                    decoded && reports[f] == static_cast<std::uint8_t>(Report::kUncorrectable);
                if (wrong || flagged) expected.push_back(static_cast<std::uint32_t>(f));
            }
            for (const InstructionSet set :
                 {InstructionSet::kBaseline, InstructionSet::kAvx2, InstructionSet::kAvx512}) {
                if (!linearcode::ProcessorRuns(set)) continue;
                std::vector<std::uint32_t> listed(n + 16);
                listed.resize(MarkFramesOn(set, sent.data(), delivered.data(), flags, n, mask,
                                           listed.data()));
                EXPECT_EQ(listed, expected) << linearcode::InstructionSetName(set) << ", " << n
                                            << " frames, " << (decoded ? "decoded" : "uncoded");
            }
        }
    }
}

}  // namespace
}  // namespace analysis
