// The agreement map's geometry, colours and labels.
#include "bchtool/agreement_map.h"

#include <gtest/gtest.h>

#include "test_matrices.h"

namespace bchtool {

using namespace analysis;  // TEMP
namespace {

QColor At(const QImage& image, int p, int q) {
    return image.pixelColor(MapCellRect(p, q).center());
}

TEST(AgreementMap, ColoursEachCellByItsPatternsWorstOutcome) {
    OutcomeGrid grid =
        OutcomeGridOf(SurveyErrorPatterns(MakeDecoderPair(testmatrices::ReferenceMatrix())));
    grid[7 - 1][3 - 1] = grid[3 - 1][7 - 1] = Outcome::kMiscorrected;
    const QImage image = RenderAgreementMap(grid, "reference.mat");

    EXPECT_EQ(image.size(), QSize(kMapWidth, kMapHeight));
    EXPECT_EQ(At(image, 32, 32), ColorOf(Outcome::kNotCorrected));
    EXPECT_EQ(At(image, 32, 5), ColorOf(Outcome::kNotCorrected));
    EXPECT_EQ(At(image, 5, 32), ColorOf(Outcome::kNotCorrected));
    EXPECT_EQ(At(image, 5, 5), ColorOf(Outcome::kAgree));
    EXPECT_EQ(At(image, 1, 1), ColorOf(Outcome::kAgree));
    EXPECT_EQ(At(image, 7, 3), ColorOf(Outcome::kMiscorrected));
    EXPECT_EQ(At(image, 3, 7), ColorOf(Outcome::kMiscorrected));
    // The window's order: 32 at the top left, 1 at the bottom right.
    EXPECT_LT(MapCellRect(32, 32).left(), MapCellRect(32, 1).left());
    EXPECT_LT(MapCellRect(32, 32).top(), MapCellRect(1, 32).top());
}

// The labels are text: they need the fonts of a QGuiApplication, which must have come up.
TEST(AgreementMap, DrawsTheRowLabels) {
    const QImage image = RenderAgreementMap(OutcomeGrid{}, "m");
    const QRect row = MapCellRect(32, 32);
    int dark = 0;
    for (int x = 0; x < row.left(); ++x) {
        for (int y = row.top(); y <= row.bottom(); ++y)
            dark += image.pixelColor(x, y).lightness() < 128;
    }
    EXPECT_GT(dark, 5);
}

}  // namespace
}  // namespace bchtool
