// Drawing the agreement map into a QImage, and its PNG bytes.
#include "bchtool/agreement_map.h"

#include <QFont>
#include <QPainter>
#include <QString>

#include "painting.h"

namespace bchtool {

using analysis::Agreement;
using analysis::AgreementGrid;
using analysis::kAgreementCount;
using analysis::kPositions;

namespace {

constexpr int kCell = 18;
constexpr int kGridLeft = 40;
constexpr int kGridTop = 70;
constexpr int kGridSize = kPositions * kCell;
constexpr int kLegendTop = kGridTop + kGridSize + 14;
constexpr int kLegendRow = 24;

}  // namespace

QColor ColorOf(Agreement agreement) {
    switch (agreement) {
        case Agreement::kAgree:
            return QColor(0x4C, 0xAF, 0x50);  // green
        case Agreement::kLeftUncorrected:
            return QColor(0xFF, 0xB3, 0x00);  // amber
        case Agreement::kWrongBitToggled:
            return QColor(0xD3, 0x2F, 0x2F);  // red
    }
    return Qt::black;
}

QRect MapCellRect(int p, int q) {
    return {kGridLeft + blockcode::IndexOfPosition(q) * kCell,
            kGridTop + blockcode::IndexOfPosition(p) * kCell, kCell, kCell};
}

QImage RenderAgreementMap(const AgreementGrid& grid, const std::string& title) {
    EnsureGuiApplication();
    QImage image(kMapWidth, kMapHeight, QImage::Format_RGB32);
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
            const Agreement agreement = grid[p - 1][q - 1];
            if (q <= p) ++patterns[static_cast<int>(agreement)];
            painter.fillRect(MapCellRect(p, q), ColorOf(agreement));
        }
    }
    // The single errors: a dark frame inside each diagonal cell.
    painter.setPen(QColor(0x30, 0x30, 0x30));
    for (int p = 1; p <= kPositions; ++p)
        painter.drawRect(MapCellRect(p, p).adjusted(2, 2, -3, -3));
    // Thin white lines between cells, darker ones every eight positions as a reading aid.
    for (int i = 0; i <= kPositions; ++i) {
        painter.setPen(i % 8 == 0 ? QColor(0x60, 0x60, 0x60) : QColor(Qt::white));
        painter.drawLine(kGridLeft + i * kCell, kGridTop, kGridLeft + i * kCell,
                         kGridTop + kGridSize);
        painter.drawLine(kGridLeft, kGridTop + i * kCell, kGridLeft + kGridSize,
                         kGridTop + i * kCell);
    }

    painter.setPen(Qt::black);
    painter.setFont(FontOfPixelSize(10));
    for (int position = kPositions; position >= 1; --position) {
        const QString label = QString::number(position);
        const QRect column = MapCellRect(kPositions, position);
        painter.drawText(QRect(column.left() - 4, kGridTop - 18, kCell + 8, 16), Qt::AlignCenter,
                         label);
        const QRect row = MapCellRect(position, kPositions);
        painter.drawText(QRect(4, row.top(), kGridLeft - 8, kCell),
                         Qt::AlignRight | Qt::AlignVCenter, label);
    }

    painter.setFont(FontOfPixelSize(12));
    for (int a = 0; a < kAgreementCount; ++a) {
        const int y = kLegendTop + a * kLegendRow;
        const QRect swatch(kGridLeft, y, kCell, kCell);
        painter.fillRect(swatch, ColorOf(static_cast<Agreement>(a)));
        painter.setPen(QColor(0x60, 0x60, 0x60));
        painter.drawRect(swatch.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::black);
        const analysis::Term& term = analysis::kAgreementTerms[a];
        const QString text = QString("%1: %2 (%3 of 528)")
                                 .arg(QString::fromUtf8(term.name.data(), term.name.size()),
                                      QString::fromUtf8(term.meaning.data(), term.meaning.size()))
                                 .arg(patterns[a]);
        painter.drawText(QRect(kGridLeft + kCell + 8, y, kGridSize, kCell),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    painter.end();
    return image;
}

std::string RenderAgreementMapPng(const AgreementGrid& grid, const std::string& title) {
    return PngBytesOf(RenderAgreementMap(grid, title));
}

}  // namespace bchtool
