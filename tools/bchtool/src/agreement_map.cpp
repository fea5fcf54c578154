// Drawing the agreement map into a QImage, and its PNG bytes.
#include "bchtool/agreement_map.h"

#include <QFont>
#include <QPainter>
#include <QString>

#include "blockcode/bit_strings.h"
#include "painting.h"

namespace bchtool {

using analysis::Agreement;
using analysis::AgreementGrid;
using analysis::kAgreementCount;
using analysis::kPositions;

namespace {

// Sizes in pixels. With 32 positions the grid is 32 * 18 = 576 wide and high, so the legend starts
// at 70 + 576 + 14 = 660. The top margin of 70 holds the two title lines, which end at y = 44, and
// the column labels from 52 to 68.
constexpr int kCell = 18;
constexpr int kGridLeft = 40;
constexpr int kGridTop = 70;
constexpr int kGridSize = kPositions * kCell;
constexpr int kLegendTop = kGridTop + kGridSize + 14;
constexpr int kLegendRow = 24;

// The data, check and parity bits' boundaries, as CodeBits indices (left or top edge of the
// index): data 0..20 (positions 32..12), checks 21..30 (11..2), parity 31 (1).
constexpr int kFieldEdges[] = {0, blockcode::kDataBits, kPositions - 1, kPositions};

// Qt::NoBrush for agreement is also the sign by which FillCell skips the second fill. The switch
// has no default, so a compiler can warn when an enumerator is added without a pattern.
Qt::BrushStyle HatchOf(Agreement agreement) {
    switch (agreement) {
        case Agreement::kAgree:
            return Qt::NoBrush;
        case Agreement::kLeftUncorrected:
            return Qt::BDiagPattern;
        case Agreement::kWrongBitToggled:
            return Qt::DiagCrossPattern;
    }
    return Qt::NoBrush;
}

// A cell's colour and, over it, the hatching that tells the same as the colour without it.
void FillCell(QPainter& painter, const QRect& cell, Agreement agreement) {
    painter.fillRect(cell, ColorOf(agreement));
    // The hatching has to come after the colour: a pattern brush paints only its strokes, and the
    // colour below shows between them.
    if (HatchOf(agreement) != Qt::NoBrush)
        painter.fillRect(cell, QBrush(QColor(0x20, 0x20, 0x20), HatchOf(agreement)));
}

}  // namespace

// Okabe and Ito's colours, which colour-blind readers tell apart, and as much apart in grey:
// bluish green, yellow, vermillion.
QColor ColorOf(Agreement agreement) {
    switch (agreement) {
        case Agreement::kAgree:
            return QColor(0x00, 0x9E, 0x73);
        case Agreement::kLeftUncorrected:
            return QColor(0xF0, 0xE4, 0x42);
        case Agreement::kWrongBitToggled:
            return QColor(0xD5, 0x5E, 0x00);
    }
    // Reached only by a value that is none of the enumerators above.
    return Qt::black;
}

// Rows and columns run from position 32 down to 1, as IndexOfPosition gives 32 the index 0.
// Position 1 has index 31, so MapCellRect(1, 32) is the bottom left cell, at x = 40 and y = 70 +
// 31 * 18 = 628.
QRect MapCellRect(int p, int q) {
    return {kGridLeft + blockcode::IndexOfPosition(q) * kCell,
            kGridTop + blockcode::IndexOfPosition(p) * kCell, kCell, kCell};
}

QImage RenderAgreementMap(const AgreementGrid& grid, const std::string& title) {
    // Fonts and text in QtGui need a QGuiApplication, so this comes before the first QFont is
    // made.
    EnsureGuiApplication();
    QImage image(kMapWidth, kMapHeight, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels; without the fill the margins would show them.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);

    painter.setPen(Qt::black);
    painter.setFont(FontOfPixelSize(14, true));
    painter.drawText(QRect(0, 6, kMapWidth, 20), Qt::AlignHCenter | Qt::AlignVCenter,
                     QString::fromStdString("Decoder under test vs. reference decoder: " + title));
    painter.setFont(FontOfPixelSize(11));
    painter.drawText(QRect(0, 26, kMapWidth, 18), Qt::AlignHCenter | Qt::AlignVCenter,
                     "Cell (row p, column q): double error at positions p and q; framed diagonal: "
                     "single error at p");

    std::array<int, kAgreementCount> patterns{};
    for (int p = 1; p <= kPositions; ++p) {
        for (int q = 1; q <= kPositions; ++q) {
            // The grid is indexed from 0 and positions count from 1.
            const Agreement agreement = grid[p - 1][q - 1];
            // Both triangles are painted, but a pair is counted once, with its single errors on
            // the diagonal: 32 * 33 / 2 = 528 patterns, the total named in the legend.
            if (q <= p) ++patterns[static_cast<int>(agreement)];
            FillCell(painter, MapCellRect(p, q), agreement);
        }
    }
    // The single errors: a dark frame inside each diagonal cell.
    painter.setPen(QColor(0x30, 0x30, 0x30));
    // A one-pixel pen draws one pixel beyond the rectangle's width. The 18-pixel cell shrinks to a
    // width of 13, so the outline covers pixels 2 to 15 and leaves two free on each side.
    for (int p = 1; p <= kPositions; ++p)
        painter.drawRect(MapCellRect(p, p).adjusted(2, 2, -3, -3));
    // Thin white lines between cells, dark ones at the boundaries of the data, check and parity
    // bits.
    painter.setPen(QColor(Qt::white));
    // One line more than there are cells, so that the right and bottom edges are closed too. The
    // lines cover the first pixels of the cells, which is why they follow the fills.
    for (int i = 0; i <= kPositions; ++i) {
        painter.drawLine(kGridLeft + i * kCell, kGridTop, kGridLeft + i * kCell,
                         kGridTop + kGridSize);
        painter.drawLine(kGridLeft, kGridTop + i * kCell, kGridLeft + kGridSize,
                         kGridTop + i * kCell);
    }
    // Drawn after the white lines, which would otherwise cut through the dark ones where they
    // share an edge.
    painter.setPen(QPen(QColor(0x20, 0x20, 0x20), 2));
    for (const int i : kFieldEdges) {
        painter.drawLine(kGridLeft + i * kCell, kGridTop, kGridLeft + i * kCell,
                         kGridTop + kGridSize);
        painter.drawLine(kGridLeft, kGridTop + i * kCell, kGridLeft + kGridSize,
                         kGridTop + i * kCell);
    }

    painter.setPen(Qt::black);
    painter.setFont(FontOfPixelSize(10));
    for (int position = kPositions; position >= 1; --position) {
        const QString label = QString::number(position);
        // Only the left edge of this cell is used. The label box is 4 pixels wider than the cell
        // on both sides and so stays centred over the column.
        const QRect column = MapCellRect(kPositions, position);
        painter.drawText(QRect(column.left() - 4, kGridTop - 18, kCell + 8, 16), Qt::AlignCenter,
                         label);
        const QRect row = MapCellRect(position, kPositions);
        painter.drawText(QRect(4, row.top(), kGridLeft - 8, kCell),
                         Qt::AlignRight | Qt::AlignVCenter, label);
    }

    painter.setFont(FontOfPixelSize(12));
    // The index a stands for the same agreement in three places: the enumerator, its term in
    // kAgreementTerms and its count in patterns. Their orders must stay alike.
    for (int a = 0; a < kAgreementCount; ++a) {
        const int y = kLegendTop + a * kLegendRow;
        const QRect swatch(kGridLeft, y, kCell, kCell);
        FillCell(painter, swatch, static_cast<Agreement>(a));
        painter.setPen(QColor(0x60, 0x60, 0x60));
        painter.drawRect(swatch.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::black);
        const analysis::Term& term = analysis::kAgreementTerms[a];
        // The two texts go in with one arg() call, which fills %1 and %2 in a single pass; the
        // count then takes %3, the lowest place left.
        const QString text = QString("%1: %2 (%3 of 528)")
                                 .arg(QString::fromUtf8(term.name.data(), term.name.size()),
                                      QString::fromUtf8(term.meaning.data(), term.meaning.size()))
                                 .arg(patterns[a]);
        painter.drawText(QRect(kGridLeft + kCell + 8, y, kGridSize, kCell),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    const int y = kLegendTop + kAgreementCount * kLegendRow;
    painter.setPen(QPen(QColor(0x20, 0x20, 0x20), 2));
    painter.drawLine(kGridLeft, y + kCell / 2, kGridLeft + kCell, y + kCell / 2);
    painter.setPen(Qt::black);
    painter.drawText(QRect(kGridLeft + kCell + 8, y, kGridSize, kCell),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromUtf8("dark lines: between the data bits (32\u201312), the check "
                                       "bits (11\u20132) and the parity bit (1)"));
    // The painter must let go of the image before the image is returned; its own destructor would
    // run only after the return value has been made.
    painter.end();
    return image;
}

std::string RenderAgreementMapPng(const AgreementGrid& grid, const std::string& title) {
    return PngBytesOf(RenderAgreementMap(grid, title));
}

}  // namespace bchtool
