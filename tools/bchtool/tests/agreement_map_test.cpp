// The agreement map's geometry, colours and labels, and `compare --map` with the drawing code
// linked in.
#include "bchtool/agreement_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "bchtool/cli.h"
#include "bchtool/drawing.h"
#include "bchtool_run.h"
#include "temp_dir.h"
#include "test_matrices.h"

namespace bchtool {

using analysis::Agreement;
using analysis::AgreementGrid;
using analysis::MakeDecoderPair;

namespace {

// bchtool with this binary's drawing code in place of the module beside the executable.
Invocation Bchtool(std::vector<std::string> arguments) {
    RunOptions options;
    options.drawing = &LinkedDrawing();
    return RunBchtoolWith(std::move(arguments), options);
}

// The colour most of the cell's inner pixels have: its fill, beside the lines of its hatching.
QColor At(const QImage& image, int p, int q) {
    const QRect inner = MapCellRect(p, q).adjusted(4, 4, -4, -4);
    std::map<QRgb, int> counts;
    for (int x = inner.left(); x <= inner.right(); ++x) {
        for (int y = inner.top(); y <= inner.bottom(); ++y) ++counts[image.pixel(x, y)];
    }
    return QColor(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                      return a.second < b.second;
                  })->first);
}

TEST(AgreementMap, ColoursEachCellByItsPatternsWorstAgreement) {
    AgreementGrid grid = analysis::AgreementGridOf(
        analysis::SurveyErrorPatterns(MakeDecoderPair(testmatrices::ReferenceMatrix())));
    grid[7 - 1][3 - 1] = grid[3 - 1][7 - 1] = Agreement::kWrongBitToggled;
    const QImage image = RenderAgreementMap(grid, "reference.mat");

    EXPECT_EQ(image.size(), QSize(kMapWidth, kMapHeight));
    EXPECT_EQ(At(image, 32, 32), ColorOf(Agreement::kLeftUncorrected));
    EXPECT_EQ(At(image, 32, 5), ColorOf(Agreement::kLeftUncorrected));
    EXPECT_EQ(At(image, 5, 32), ColorOf(Agreement::kLeftUncorrected));
    EXPECT_EQ(At(image, 5, 5), ColorOf(Agreement::kAgree));
    EXPECT_EQ(At(image, 1, 1), ColorOf(Agreement::kAgree));
    EXPECT_EQ(At(image, 7, 3), ColorOf(Agreement::kWrongBitToggled));
    EXPECT_EQ(At(image, 3, 7), ColorOf(Agreement::kWrongBitToggled));
    // The window's order: 32 at the top left, 1 at the bottom right.
    EXPECT_LT(MapCellRect(32, 32).left(), MapCellRect(32, 1).left());
    EXPECT_LT(MapCellRect(32, 32).top(), MapCellRect(1, 32).top());
}

// The labels are text: they need the fonts of a QGuiApplication, which must have come up.
TEST(AgreementMap, DrawsTheRowLabels) {
    const QImage image = RenderAgreementMap(AgreementGrid{}, "m");
    const QRect row = MapCellRect(32, 32);
    int dark = 0;
    for (int x = 0; x < row.left(); ++x) {
        for (int y = row.top(); y <= row.bottom(); ++y)
            dark += image.pixelColor(x, y).lightness() < 128;
    }
    EXPECT_GT(dark, 5);
}

class CompareMap : public TempDirTest {};

TEST_F(CompareMap, DrawsTheMapAndReportsAMapThatCannotBeWritten) {
    const std::string map = Path("map.png");
    const Invocation run =
        Bchtool({"compare", Write("ref.txt", testmatrices::ReferenceMatrixFile()), "--map", map});
    EXPECT_EQ(run.status, 0) << run.err;
    const QImage image(QString::fromStdString(map));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(kMapWidth, kMapHeight));
    EXPECT_EQ(image.pixelColor(MapCellRect(32, 7).center()), ColorOf(Agreement::kLeftUncorrected));
    EXPECT_EQ(image.pixelColor(MapCellRect(8, 7).center()), ColorOf(Agreement::kAgree));

    // The report stands on its own: printed in full before the map's failure and its reason.
    const Invocation unwritable =
        Bchtool({"compare", Write("ref.txt", testmatrices::ReferenceMatrixFile()), "--map",
                 Path("no/dir/map.png")});
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_NE(unwritable.out.find("\nVerdict: the decoders disagree only where"), std::string::npos)
        << unwritable.out;
    EXPECT_NE(unwritable.err.find("no/dir/map.png"), std::string::npos) << unwritable.err;
    EXPECT_NE(unwritable.err.find("No such file or directory"), std::string::npos)
        << unwritable.err;

    // Sent to a file with -o, the report is written all the same.
    const Invocation toFile =
        Bchtool({"compare", Path("ref.txt"), "--map", Path("no/dir/map.png"), "-o", Path("r.txt")});
    EXPECT_EQ(toFile.status, 2);
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(Read(Path("r.txt")), unwritable.out);
}

}  // namespace
}  // namespace bchtool
