// Drawing the error-rate plot into a QImage and encoding it as PNG.
#include "bchtool/curve_plot.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <algorithm>
#include <cmath>

#include "painting.h"

namespace bchtool {
namespace {

constexpr int kLeft = 80;
constexpr int kRight = 290;  // the legend's column
constexpr int kTop = 50;
constexpr int kBottom = 60;
constexpr int kAreaWidth = kPlotWidth - kLeft - kRight;
constexpr int kAreaHeight = kPlotHeight - kTop - kBottom;

bool Shown(double y) { return y >= kPlotFloor && std::isfinite(y); }

// Ticks of a linear axis: steps of 1, 2 or 5 times a power of ten, about eight of them.
std::vector<double> LinearTicks(double low, double high) {
    const double raw = (high - low) / 8;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        step = m * power;
        if (step >= raw) break;
    }
    std::vector<double> ticks;
    for (double t = std::ceil(low / step) * step; t <= high + step * 1e-9; t += step)
        ticks.push_back(std::abs(t) < step * 1e-9 ? 0 : t);
    return ticks;
}

QString DecadeLabel(int exponent) {
    return exponent == 0 ? QString("1") : QString("1e%1").arg(exponent);
}

}  // namespace

std::string RenderCurvePlotPng(const CurvePlot& plot) {
    EnsureGuiApplication();

    // The ranges: x over every point, y over whole decades down to the smallest rate shown.
    double xLow = INFINITY, xHigh = -INFINITY, yLow = 1;
    for (const CurveSeries& series : plot.series) {
        for (const auto& [x, y] : series.points) {
            if (plot.logX && x <= 0) continue;
            xLow = std::min(xLow, x);
            xHigh = std::max(xHigh, x);
            if (Shown(y)) yLow = std::min(yLow, y);
        }
    }
    if (!(xLow < xHigh)) {
        xLow = plot.logX ? 1e-6 : 0;
        xHigh = plot.logX ? 0.5 : 1;
    }
    const int yLowExponent = std::min(-1, static_cast<int>(std::floor(std::log10(yLow))));
    const double xLowAxis = plot.logX ? std::log10(xLow) : xLow;
    const double xHighAxis = plot.logX ? std::log10(xHigh) : xHigh;
    const auto xAt = [&](double x) {
        const double v = plot.logX ? std::log10(x) : x;
        return kLeft + (v - xLowAxis) / (xHighAxis - xLowAxis) * kAreaWidth;
    };
    const auto yAt = [&](double y) {
        return kTop + (0 - std::log10(y)) / (0 - yLowExponent) * kAreaHeight;
    };

    QImage image(kPlotWidth, kPlotHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF area(kLeft, kTop, kAreaWidth, kAreaHeight);

    painter.setPen(Qt::black);
    painter.setFont(FontOfPixelSize(15, true));
    painter.drawText(QRectF(0, 10, kPlotWidth, 26), Qt::AlignHCenter | Qt::AlignVCenter,
                     QString::fromStdString(plot.title));

    // Grid and labels: a line per decade of rate, per tick of x.
    painter.setFont(FontOfPixelSize(11));
    const int labelEvery = std::max(1, (0 - yLowExponent + 11) / 12);
    for (int e = yLowExponent; e <= 0; ++e) {
        const double y = yAt(std::pow(10.0, e));
        painter.setPen(QPen(QColor(0xDD, 0xDD, 0xDD), 1));
        painter.drawLine(QPointF(kLeft, y), QPointF(kLeft + kAreaWidth, y));
        if ((0 - e) % labelEvery != 0) continue;
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, y - 8, kLeft - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                         DecadeLabel(e));
    }
    std::vector<double> xTicks;
    if (plot.logX) {
        for (int e = static_cast<int>(std::ceil(xLowAxis - 1e-9));
             e <= static_cast<int>(std::floor(xHighAxis + 1e-9)); ++e)
            xTicks.push_back(std::pow(10.0, e));
    } else {
        xTicks = LinearTicks(xLow, xHigh);
    }
    for (const double t : xTicks) {
        const double x = xAt(t);
        painter.setPen(QPen(QColor(0xDD, 0xDD, 0xDD), 1));
        painter.drawLine(QPointF(x, kTop), QPointF(x, kTop + kAreaHeight));
        painter.setPen(Qt::black);
        const QString label = plot.logX ? DecadeLabel(static_cast<int>(std::lround(std::log10(t))))
                                        : QString::number(t, 'g', 4);
        painter.drawText(QRectF(x - 40, kTop + kAreaHeight + 4, 80, 16), Qt::AlignCenter, label);
    }
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(area);
    painter.setFont(FontOfPixelSize(13));
    painter.drawText(QRectF(kLeft, kPlotHeight - 34, kAreaWidth, 20), Qt::AlignCenter,
                     QString::fromStdString(plot.xLabel));
    painter.save();
    painter.translate(18, kTop + kAreaHeight / 2.0);
    painter.rotate(-90);
    painter.drawText(QRectF(-kAreaHeight / 2.0, -10, kAreaHeight, 20), Qt::AlignCenter,
                     QString::fromStdString(plot.yLabel));
    painter.restore();

    // The curves, clipped to the area, broken where a rate is not shown.
    painter.setClipRect(area.adjusted(-1, -1, 1, 1));
    for (const CurveSeries& series : plot.series) {
        QPainterPath path;
        bool drawing = false;
        for (const auto& [x, y] : series.points) {
            if (!Shown(y) || (plot.logX && x <= 0)) {
                drawing = false;
                continue;
            }
            const QPointF point(xAt(x), yAt(y));
            if (drawing) {
                path.lineTo(point);
            } else {
                path.moveTo(point);
            }
            drawing = true;
        }
        QPen pen(QColor::fromRgb(series.rgb), 2.2);
        if (series.dashed) pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        painter.drawPath(path);
    }
    painter.setClipping(false);

    // The legend, one line per curve.
    painter.setFont(FontOfPixelSize(12));
    const int legendLeft = kLeft + kAreaWidth + 16;
    for (std::size_t i = 0; i < plot.series.size(); ++i) {
        const CurveSeries& series = plot.series[i];
        const double y = kTop + 10 + 24.0 * static_cast<double>(i);
        QPen pen(QColor::fromRgb(series.rgb), 2.2);
        if (series.dashed) pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        painter.drawLine(QPointF(legendLeft, y), QPointF(legendLeft + 34, y));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(legendLeft + 42, y - 9, kRight - 50, 18),
                         Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(series.label));
    }
    painter.end();

    return PngBytesOf(image);
}

}  // namespace bchtool
