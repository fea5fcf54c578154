// The error-rate plot of `bchtool curve --plot` and `bchtool simulate --plot`: exact curves and
// simulated points with their intervals on a logarithmic rate axis, drawn with QtGui alone, each
// series labelled in a legend, as PNG or SVG.
//
// The x axis is logarithmic (crossover probability) or linear (Eb/N0 in decibels, itself a
// logarithmic measure). The y axis runs over whole decades from the decade of yMin up to 1,
// labelled as powers of ten with minor ticks at 2..9 times each; a curve that falls below the
// axis is cut where it leaves it, and points with a rate of 0 are left out of their curve,
// which breaks there. Every series carries a marker (every markerEvery-th point of a curve, from
// markerFrom), so that the series are told apart by shape and line style as well as by colour;
// simulated points are markers alone, each with its interval as a vertical bar.
//
// This header is Qt-free: bchtool hands a CurvePlot to the drawing module (drawing.h), whose
// RenderCurvePlot returns the picture's bytes.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace bchtool {

inline constexpr int kPlotWidth = 960;
inline constexpr int kPlotHeight = 640;
inline constexpr double kDefaultPlotFloor = 1e-10;

enum class PlotFormat { kPng, kSvg };

enum class Marker { kCircle, kSquare, kTriangle, kDiamond };

struct CurveSeries {
    std::string label;
    unsigned rgb = 0;     // 0xRRGGBB
    bool dashed = false;  // drawn with dashes (e.g. the bit error rates beside the frame's)
    Marker marker = Marker::kCircle;
    bool filled = false;  // a filled marker (simulated points), else an open one
    bool joined = true;   // false: markers alone, no line
    int markerEvery = 1;
    int markerFrom = 0;
    std::vector<std::pair<double, double>> points;  // (x, rate), x increasing
    std::vector<std::pair<double, double>> bars;    // (low, high) of each point, or none
};

struct CurvePlot {
    std::string title;
    std::string xLabel;
    bool logX = false;
    std::string yLabel;
    double yMin = kDefaultPlotFloor;  // the axis starts at this value's decade
    PlotFormat format = PlotFormat::kPng;
    std::vector<CurveSeries> series;
};

// The plot as PNG or SVG bytes (plot.format), in memory; throws std::runtime_error if Qt cannot
// encode it.
std::string RenderCurvePlot(const CurvePlot& plot);

}  // namespace bchtool
