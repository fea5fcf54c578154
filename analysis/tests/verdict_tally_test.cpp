// The brute force's tally on every path, against a count written out block by block.
#include "verdict_tally.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace analysis::detail {
namespace {

struct Batch {
    std::vector<blockcode::CodeWord> reference, underTest;
    std::vector<std::uint8_t> referenceReports, underTestReports;

    DecodedBatch view() const {
        return {reference.data(), underTest.data(), referenceReports.data(),
                underTestReports.data(), reference.size()};
    }
};

// Blocks with random reports; where a draw with probability `differ` comes up, the decoders part
// in the block (one bit of it, anywhere in the word) or in the report.
Batch RandomBatch(std::size_t count, double differ, std::mt19937& random) {
    Batch batch;
    std::bernoulli_distribution parts(differ), inReport(0.5);
    for (std::size_t i = 0; i < count; ++i) {
        const auto word = static_cast<blockcode::CodeWord>(random());
        const auto report = static_cast<std::uint8_t>(random() % kReportCount);
        batch.reference.push_back(word);
        batch.referenceReports.push_back(report);
        batch.underTest.push_back(word);
        batch.underTestReports.push_back(report);
        if (!parts(random)) continue;
        if (inReport(random)) {
            batch.underTestReports.back() = static_cast<std::uint8_t>((report + 1) % kReportCount);
        } else {
            batch.underTest.back() ^= blockcode::CodeWord{1} << random() % 32;
        }
    }
    return batch;
}

ClassCounts CountedOneByOne(const Batch& batch) {
    ClassCounts counts{};
    for (std::size_t i = 0; i < batch.reference.size(); ++i) {
        const bool agree = batch.reference[i] == batch.underTest[i] &&
                           batch.referenceReports[i] == batch.underTestReports[i];
        ++counts[batch.referenceReports[i]][agree];
    }
    return counts;
}

TEST(TallyBatch, CountsEveryBlockByReportAndAgreementOnEveryPath) {
    std::mt19937 random(3);
    // Around the 64-block step of the vector path, and a batch of the brute force's size.
    for (const std::size_t count : {0, 1, 63, 64, 65, 127, 2048, 2048 + 37}) {
        for (const double differ : {0.0, 0.02, 0.5, 1.0}) {
            const Batch batch = RandomBatch(count, differ, random);
            const ClassCounts expected = CountedOneByOne(batch);
            // The tally adds to what is there.
            ClassCounts widest{{{1, 2}, {3, 4}, {5, 6}, {7, 8}}}, portable = widest;
            TallyBatch(batch.view(), widest);
            TallyBatchPortable(batch.view(), portable);
            for (int r = 0; r < kReportCount; ++r) {
                for (int a = 0; a < 2; ++a) {
                    const std::uint64_t before = 2 * r + a + 1;
                    EXPECT_EQ(widest[r][a], expected[r][a] + before)
                        << count << " blocks, " << differ << " differ, report " << r;
                    EXPECT_EQ(portable[r][a], expected[r][a] + before)
                        << count << " blocks, " << differ << " differ, report " << r;
                }
            }
        }
    }
}

// A lane of the portable path counts one block of every 64 in a byte: a batch where every
// block has the same verdict must not wrap it.
TEST(TallyBatch, ManyEqualVerdictsDoNotOverflowALaneCounter) {
    Batch batch;
    const std::size_t count = 64 * 600 + 5;
    batch.reference.assign(count, 7);
    batch.underTest.assign(count, 7);
    batch.referenceReports.assign(count, 2);
    batch.underTestReports.assign(count, 2);
    ClassCounts widest{}, portable{};
    TallyBatch(batch.view(), widest);
    TallyBatchPortable(batch.view(), portable);
    EXPECT_EQ(widest[2][1], count);
    EXPECT_EQ(portable[2][1], count);
    EXPECT_EQ(portable, widest);
}

}  // namespace
}  // namespace analysis::detail
