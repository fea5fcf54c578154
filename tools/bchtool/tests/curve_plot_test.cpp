// The error-rate plot drawn by the linked drawing code: `simulate --plot` as a well-formed SVG
// document and as a PNG of the plot's size.
#include "bchtool/curve_plot.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QXmlStreamReader>

#include "bchtool/cli.h"
#include "bchtool/drawing.h"
#include "bchtool_run.h"
#include "temp_dir.h"
#include "test_matrices.h"

namespace bchtool {
namespace {

Invocation Bchtool(std::vector<std::string> arguments) {
    RunOptions options;
    options.drawing = &LinkedDrawing();
    return RunBchtoolWith(std::move(arguments), options);
}

class CurvePlotFile : public TempDirTest {};

TEST_F(CurvePlotFile, SimulateDrawsAWellFormedSvgOrAPngByTheFileName) {
    const std::string m = Write("ref.txt", testmatrices::ReferenceMatrixFile());
    for (const char* name : {"rates.svg", "rates.png"}) {
        const Invocation run = Bchtool({"simulate", m, "--ebn0", "4", "6", "2", "--frames", "70000",
                                        "--plot", Path(name), "-o", Path("report.txt")});
        ASSERT_EQ(run.status, 0) << run.err;
    }

    const std::string svg = Read(Path("rates.svg"));
    QXmlStreamReader xml(QByteArray::fromStdString(svg));
    int elements = 0;
    QString root;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && elements++ == 0)
            root = xml.name().toString();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(root, "svg");
    EXPECT_GT(elements, 50);
    // The title names the code, and the rate axis is labelled in powers of ten down to 10^-10.
    EXPECT_NE(svg.find("the (32,21) BCH code"), std::string::npos);
    EXPECT_EQ(svg.find("ref.txt"), std::string::npos);
    EXPECT_NE(svg.find("10\u207B\u00B9\u2070"), std::string::npos);

    QImage png;
    const std::string bytes = Read(Path("rates.png"));
    ASSERT_TRUE(png.loadFromData(QByteArray::fromStdString(bytes), "PNG"));
    EXPECT_EQ(png.size(), QSize(kPlotWidth, kPlotHeight));
}

}  // namespace
}  // namespace bchtool
