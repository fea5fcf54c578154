// Drawing the error-rate plot with a QPainter, into a QImage encoded as PNG or into an SVG
// document (QSvgGenerator), the same drawing for both.
#include "bchtool/curve_plot.h"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "painting.h"

namespace bchtool {
namespace {

// The left margin holds two things: the rate labels, right-aligned to end at x = 72, and the
// rotated axis title centred on x = 18. Those offsets are written out in DrawAxes, so a narrower
// margin makes them collide.
constexpr int kLeft = 80;
constexpr int kRight = 330;  // the legend's column
constexpr int kTop = 50;
// The bottom margin takes the tick labels, 5 to 23 pixels below the area, and the x title, which
// starts 60 - 32 = 28 pixels below it.
constexpr int kBottom = 60;
constexpr int kAreaWidth = kPlotWidth - kLeft - kRight;
constexpr int kAreaHeight = kPlotHeight - kTop - kBottom;
constexpr double kMarkerRadius = 4.0;
constexpr double kLineWidth = 2.0;
// Minor ticks are left out where decades are closer than this, in pixels.
constexpr double kMinorTicksFrom = 30;

// Ticks of a linear axis: steps of 1, 2 or 5 times a power of ten, about eight of them.
std::vector<double> LinearTicks(double low, double high) {
    // The span 0 to 10 gives raw = 1.25 and power = 1; step 1 is too small, so step 2 is taken and
    // the ticks are 0, 2, 4, 6, 8, 10. As the step is at least an eighth of the span, there are at
    // most nine ticks.
    const double raw = (high - low) / 8;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        step = m * power;
        if (step >= raw) break;
    }
    std::vector<double> ticks;
    // Adding the step repeatedly gathers rounding error. The margin on the upper end keeps a last
    // tick that lands a hair above high, and a value that should be zero is snapped to 0 so that
    // its label does not read like 1e-17.
    for (double t = std::ceil(low / step) * step; t <= high + step * 1e-9; t += step)
        ticks.push_back(std::abs(t) < step * 1e-9 ? 0 : t);
    return ticks;
}

// "10⁻⁶": ten with the exponent in superscript digits.
QString PowerOfTen(int exponent) {
    // The superscript digits are not consecutive in Unicode (1, 2 and 3 lie apart from the rest),
    // so they are looked up rather than computed from the digit.
    static const char16_t kDigits[] = {u'\u2070', u'\u00B9', u'\u00B2', u'\u00B3', u'\u2074',
                                       u'\u2075', u'\u2076', u'\u2077', u'\u2078', u'\u2079'};
    QString text = "10";
    if (exponent < 0) text += QChar(u'\u207B');
    const QString digits = QString::number(std::abs(exponent));
    for (const QChar digit : digits) text += QChar(kDigits[digit.digitValue()]);
    return text;
}

// The plot's coordinates: x over every point, y over whole decades from the decade of yMin to 1,
// both in axis units (log10 of the value where the axis is logarithmic).
struct Frame {
    bool logX = false;
    double xLow = 0, xHigh = 1;
    int yLowExponent = -10;

    // Takes the value itself, not its logarithm, and on a logarithmic axis it must be positive:
    // callers skip other points first.
    double X(double x) const {
        const double v = logX ? std::log10(x) : x;
        return kLeft + (v - xLow) / (xHigh - xLow) * kAreaWidth;
    }
    // Of an axis value (log10 of the rate).
    double YOfLog(double v) const { return kTop + v / yLowExponent * kAreaHeight; }
};

// Finds the x range over the points of all series together, so that the curves share one scale.
// The result keeps xLow < xHigh for ordinary rates and Eb/N0 values and yLowExponent <= -1, which
// the divisions in X and YOfLog rely on.
Frame FrameOf(const CurvePlot& plot) {
    Frame frame;
    frame.logX = plot.logX;
    double low = INFINITY, high = -INFINITY;
    for (const CurveSeries& series : plot.series) {
        for (const auto& point : series.points) {
            // A value of 0 or less has no place on a logarithmic axis and would drag its low end
            // to minus infinity.
            if (plot.logX && !(point.first > 0)) continue;
            low = std::min(low, point.first);
            high = std::max(high, point.first);
        }
    }
    if (!(low < high)) {
        // One point or none: an axis around it.
        if (plot.logX) {
            // A single point at 0.01 gets the axis 0.001 to 0.1. With no point at all low and high
            // are still infinite, and the fixed range stands in.
            low = std::isfinite(low) ? low / 10 : 1e-6;
            high = std::isfinite(high) ? std::min(0.5, high * 10) : 0.5;
        } else {
            low = std::isfinite(low) ? low - 1 : 0;
            high = std::isfinite(high) ? high + 1 : 1;
        }
    }
    frame.xLow = plot.logX ? std::log10(low) : low;
    frame.xHigh = plot.logX ? std::log10(high) : high;
    // A yMin outside the open interval from 0 to 1 falls back to the default floor.
    const double floor = plot.yMin > 0 && plot.yMin < 1 ? plot.yMin : kDefaultPlotFloor;
    // Rounds down to a whole decade: 3e-7 has the logarithm -6.52 and gives -7. The 1e-9 keeps an
    // exact power such as 1e-6 from slipping a decade lower through rounding, and the minimum with
    // -1 leaves at least one decade, so a floor of 0.5 gives -1.
    frame.yLowExponent = std::min(-1, static_cast<int>(std::floor(std::log10(floor) + 1e-9)));
    return frame;
}

// False for NaN too, as every comparison with it fails; what passes has a finite logarithm.
bool Positive(double y) { return y > 0 && std::isfinite(y); }

QPen PenOf(const CurveSeries& series, double width) {
    QPen pen(QColor::fromRgb(series.rgb), width);
    if (series.dashed) pen.setStyle(Qt::DashLine);
    // Qt's default square cap would lengthen each dash by half the pen width at both ends and eat
    // into the gaps.
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

void DrawMarker(QPainter& painter, const CurveSeries& series, QPointF at) {
    const QColor colour = QColor::fromRgb(series.rgb);
    painter.setPen(QPen(colour, 1.6));
    // An open marker is filled with white, not left hollow, so it hides the curve running beneath
    // it; markers must therefore be drawn after the curves.
    painter.setBrush(series.filled ? QBrush(colour) : QBrush(Qt::white));
    const double r = kMarkerRadius;
    switch (series.marker) {
        case Marker::kCircle:
            painter.drawEllipse(at, r, r);
            break;
        case Marker::kSquare:
            // The side is 7.2 pixels against the circle's diameter of 8, which gives nearly equal
            // areas: about 52 and 50 square pixels.
            painter.drawRect(QRectF(at.x() - r * 0.9, at.y() - r * 0.9, 1.8 * r, 1.8 * r));
            break;
        case Marker::kTriangle:
            painter.drawPolygon(QPolygonF({QPointF(at.x(), at.y() - 1.2 * r),
                                           QPointF(at.x() + 1.1 * r, at.y() + 0.8 * r),
                                           QPointF(at.x() - 1.1 * r, at.y() + 0.8 * r)}));
            break;
        case Marker::kDiamond:
            painter.drawPolygon(
                QPolygonF({QPointF(at.x(), at.y() - 1.3 * r), QPointF(at.x() + 1.1 * r, at.y()),
                           QPointF(at.x(), at.y() + 1.3 * r), QPointF(at.x() - 1.1 * r, at.y())}));
            break;
    }
    // The brush stays set on the painter, and a later path or rectangle would be filled with it.
    painter.setBrush(Qt::NoBrush);
}

void DrawAxes(QPainter& painter, const CurvePlot& plot, const Frame& frame) {
    const QRectF area(kLeft, kTop, kAreaWidth, kAreaHeight);
    const QColor grid(0xDD, 0xDD, 0xDD);
    painter.setPen(Qt::black);
    painter.setFont(FontOfPixelSize(15, true));
    painter.drawText(QRectF(0, 10, kPlotWidth, 26), Qt::AlignHCenter | Qt::AlignVCenter,
                     QString::fromStdString(plot.title));

    // Rates: a grid line and a label per decade (every few decades on a tall axis), minor
    // ticks at 2..9 times each where the decades leave room for them.
    painter.setFont(FontOfPixelSize(12));
    const int decades = -frame.yLowExponent;
    // Up to 12 decades each get a label; 13 give (13 + 11) / 12 = 2, so every second one. The
    // count starts at rate 1, so the bottom decade of a 13-decade axis has no label.
    const int labelEvery = std::max(1, (decades + 11) / 12);
    const double decadeHeight = static_cast<double>(kAreaHeight) / decades;
    for (int e = frame.yLowExponent; e <= 0; ++e) {
        const double y = frame.YOfLog(e);
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(kLeft, y), QPointF(kLeft + kAreaWidth, y));
        painter.setPen(QPen(Qt::black, 1));
        painter.drawLine(QPointF(kLeft, y), QPointF(kLeft + 7, y));
        painter.drawLine(QPointF(kLeft + kAreaWidth - 7, y), QPointF(kLeft + kAreaWidth, y));
        // The minor ticks of e lie above its line, so for e = 0 they would fall outside the area.
        if (e < 0 && decadeHeight >= kMinorTicksFrom) {
            for (int m = 2; m <= 9; ++m) {
                const double minor = frame.YOfLog(e + std::log10(m));
                painter.drawLine(QPointF(kLeft, minor), QPointF(kLeft + 4, minor));
                painter.drawLine(QPointF(kLeft + kAreaWidth - 4, minor),
                                 QPointF(kLeft + kAreaWidth, minor));
            }
        }
        // Comes after the lines and ticks, so that a decade without a label still has them.
        if ((0 - e) % labelEvery != 0) continue;
        painter.drawText(QRectF(0, y - 9, kLeft - 8, 18), Qt::AlignRight | Qt::AlignVCenter,
                         PowerOfTen(e));
    }

    // x: decades of p with minor ticks, or steps of Eb/N0.
    std::vector<double> ticks;
    if (plot.logX) {
        // The 1e-9 margins keep a decade at the very edge, where log10(0.001) may come out
        // slightly above -3. A range of 0.003 to 0.2 spans -2.52 to -0.70 and gets major ticks at
        // -2 and -1.
        for (int e = static_cast<int>(std::ceil(frame.xLow - 1e-9));
             e <= static_cast<int>(std::floor(frame.xHigh + 1e-9)); ++e)
            ticks.push_back(e);
        const double decadeWidth = kAreaWidth / (frame.xHigh - frame.xLow);
        if (decadeWidth >= kMinorTicksFrom) {
            painter.setPen(QPen(Qt::black, 1));
            // Starts one decade below the first major tick when the range begins inside a decade:
            // from 0.003 the loop begins at -3 and the check below drops what lies left of the
            // axis.
            for (int e = static_cast<int>(std::floor(frame.xLow)); e <= frame.xHigh; ++e) {
                for (int m = 2; m <= 9; ++m) {
                    const double v = e + std::log10(m);
                    if (v < frame.xLow || v > frame.xHigh) continue;
                    const double x = frame.X(std::pow(10.0, v));
                    painter.drawLine(QPointF(x, kTop + kAreaHeight - 4),
                                     QPointF(x, kTop + kAreaHeight));
                    painter.drawLine(QPointF(x, kTop), QPointF(x, kTop + 4));
                }
            }
        }
    } else {
        ticks = LinearTicks(frame.xLow, frame.xHigh);
    }
    for (const double t : ticks) {
        // On a logarithmic axis the ticks are exponents, while X takes the value and applies the
        // logarithm itself, so they are raised back first.
        const double x = frame.X(plot.logX ? std::pow(10.0, t) : t);
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(x, kTop), QPointF(x, kTop + kAreaHeight));
        painter.setPen(QPen(Qt::black, 1));
        painter.drawLine(QPointF(x, kTop + kAreaHeight - 7), QPointF(x, kTop + kAreaHeight));
        painter.drawLine(QPointF(x, kTop), QPointF(x, kTop + 7));
        const QString label =
            plot.logX ? PowerOfTen(static_cast<int>(std::lround(t))) : QString::number(t, 'g', 4);
        painter.drawText(QRectF(x - 40, kTop + kAreaHeight + 5, 80, 18), Qt::AlignCenter, label);
    }
    // Drawn after the grid, so the black border covers the grey lines that run along the edges.
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(area);
    painter.setFont(FontOfPixelSize(13));
    painter.drawText(QRectF(kLeft, kPlotHeight - 32, kAreaWidth, 20), Qt::AlignCenter,
                     QString::fromStdString(plot.xLabel));
    // The origin moves to the middle of the left margin and the axes turn, so the text runs
    // upwards and the rectangle's width is the area's height. Without the restore everything drawn
    // later would be turned as well.
    painter.save();
    painter.translate(18, kTop + kAreaHeight / 2.0);
    painter.rotate(-90);
    painter.drawText(QRectF(-kAreaHeight / 2.0, -10, kAreaHeight, 20), Qt::AlignCenter,
                     QString::fromStdString(plot.yLabel));
    painter.restore();
}

// A curve as polylines in axis units, broken at rates of 0 and cut where it leaves the axis at
// its bottom (the segment's crossing found on the logarithmic scale it is drawn on).
void DrawCurve(QPainter& painter, const CurvePlot& plot, const Frame& frame,
               const CurveSeries& series) {
    const double bottom = frame.yLowExponent;
    QPainterPath path;
    // open says that the path ends at a point the next segment can continue from; havePrevious
    // says that the previous point had a logarithm, even if it lay below the axis, so a crossing
    // can be computed.
    bool open = false;
    bool havePrevious = false;
    double previousX = 0, previousV = 0;
    for (const auto& [x, y] : series.points) {
        if (!Positive(y) || (plot.logX && !(x > 0))) {
            // A rate of 0 breaks the curve: neither a line nor a crossing may link the points on
            // its two sides.
            open = havePrevious = false;
            continue;
        }
        const double px = frame.X(x), v = std::log10(y);
        if (havePrevious && (previousV < bottom) != (v < bottom)) {
            // Going from 1e-5 to 1e-8 with the bottom at -6 gives t = (-6 + 5) / (-8 + 5) = 1/3, a
            // third of the way along in x. The divisor is not 0, since the two values lie on
            // different sides of the bottom.
            const double t = (bottom - previousV) / (v - previousV);
            const QPointF crossing(previousX + t * (px - previousX), frame.YOfLog(bottom));
            // An open path is leaving the axis and ends at the crossing; otherwise the curve is
            // coming back in, and the crossing starts a new piece that the point below extends.
            if (open) {
                path.lineTo(crossing);
                open = false;
            } else {
                path.moveTo(crossing);
                open = true;
            }
        }
        if (v >= bottom) {
            const QPointF point(px, frame.YOfLog(v));
            if (open) {
                path.lineTo(point);
            } else {
                path.moveTo(point);
            }
            open = true;
        }
        havePrevious = true;
        previousX = px;
        previousV = v;
    }
    painter.setPen(PenOf(series, kLineWidth));
    painter.drawPath(path);
}

// Bars and markers are chosen separately: a bar is drawn wherever bars holds a usable entry, while
// markers are thinned by markerFrom and markerEvery.
void DrawMarkersAndBars(QPainter& painter, const CurvePlot& plot, const Frame& frame,
                        const CurveSeries& series) {
    const double bottom = frame.yLowExponent;
    // At least 1, as it is a divisor below.
    const int every = std::max(1, series.markerEvery);
    for (std::size_t i = 0; i < series.points.size(); ++i) {
        const auto [x, y] = series.points[i];
        if (plot.logX && !(x > 0)) continue;
        const double px = frame.X(x);
        // The bar does not depend on y, so a point with rate 0 and bar (0, 1e-5) still shows one,
        // from the bottom of the axis up to 1e-5. A shorter bars list leaves the later points
        // without bars.
        if (i < series.bars.size() && Positive(series.bars[i].second) &&
            std::log10(series.bars[i].second) >= bottom) {
            const double low = series.bars[i].first;
            const double yLow =
                frame.YOfLog(Positive(low) ? std::max(bottom, std::log10(low)) : bottom);
            const double yHigh = frame.YOfLog(std::log10(series.bars[i].second));
            painter.setPen(QPen(QColor::fromRgb(series.rgb), 1.4));
            painter.drawLine(QPointF(px, yLow), QPointF(px, yHigh));
            for (const double end : {yLow, yHigh})
                painter.drawLine(QPointF(px - 3.5, end), QPointF(px + 3.5, end));
        }
        const auto index = static_cast<int>(i);
        // With markerFrom = 2 and markerEvery = 4 the markers fall on points 2, 6, 10 and so on.
        if (index < series.markerFrom || (index - series.markerFrom) % every != 0) continue;
        if (!Positive(y) || std::log10(y) < bottom) continue;
        DrawMarker(painter, series, QPointF(px, frame.YOfLog(std::log10(y))));
    }
}

void DrawLegend(QPainter& painter, const CurvePlot& plot) {
    painter.setFont(FontOfPixelSize(12));
    const int legendLeft = kLeft + kAreaWidth + 14;
    for (std::size_t i = 0; i < plot.series.size(); ++i) {
        const CurveSeries& series = plot.series[i];
        const double y = kTop + 10 + 24.0 * static_cast<double>(i);
        if (series.joined) {
            painter.setPen(PenOf(series, kLineWidth));
            painter.drawLine(QPointF(legendLeft, y), QPointF(legendLeft + 34, y));
        } else {
            // A series without a line is shown as its points look in the plot: a marker on an
            // upright error bar.
            painter.setPen(QPen(QColor::fromRgb(series.rgb), 1.4));
            painter.drawLine(QPointF(legendLeft + 17, y - 8), QPointF(legendLeft + 17, y + 8));
        }
        DrawMarker(painter, series, QPointF(legendLeft + 17, y));
        painter.setPen(Qt::black);
        // The text starts 14 + 42 = 56 pixels right of the area, so a width of kRight - 56 ends at
        // the picture's edge.
        painter.drawText(QRectF(legendLeft + 42, y - 9, kRight - 56, 18),
                         Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(series.label));
    }
}

void Paint(QPainter& painter, const CurvePlot& plot) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // A QImage made from a size alone has undefined contents, so the background must be painted
    // first.
    painter.fillRect(QRectF(0, 0, kPlotWidth, kPlotHeight), Qt::white);
    const Frame frame = FrameOf(plot);
    DrawAxes(painter, plot, frame);
    for (const CurveSeries& series : plot.series) {
        if (series.joined) DrawCurve(painter, plot, frame, series);
    }
    // A second pass, so that no curve is drawn over another series' markers.
    for (const CurveSeries& series : plot.series) DrawMarkersAndBars(painter, plot, frame, series);
    DrawLegend(painter, plot);
}

std::string SvgOf(const CurvePlot& plot) {
    // Declared before the buffer that writes into it, so it outlives that buffer.
    QByteArray svg;
    QBuffer buffer(&svg);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(QSize(kPlotWidth, kPlotHeight));
    generator.setViewBox(QRect(0, 0, kPlotWidth, kPlotHeight));
    generator.setResolution(96);  // the PNG's pixels as CSS pixels: 960 of them are 254 mm
    generator.setTitle(QString::fromStdString(plot.title));
    QPainter painter;
    if (!painter.begin(&generator)) throw std::runtime_error("cannot draw the SVG document");
    Paint(painter, plot);
    // The generator completes the document when painting ends; the bytes must be read after this.
    painter.end();
    return std::string(svg.constData(), static_cast<std::size_t>(svg.size()));
}

}  // namespace

std::string RenderCurvePlot(const CurvePlot& plot) {
    // Qt needs a QGuiApplication before fonts can be used, and both formats draw text.
    EnsureGuiApplication();
    if (plot.format == PlotFormat::kSvg) return SvgOf(plot);
    QImage image(kPlotWidth, kPlotHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    Paint(painter, plot);
    painter.end();
    return PngBytesOf(image);
}

}  // namespace bchtool
