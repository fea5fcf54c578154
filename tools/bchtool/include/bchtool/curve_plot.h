// The error-rate plot of `bchtool curve --plot`: curves on a logarithmic rate axis, drawn with
// QtGui alone, each labelled in a legend.
//
// The x axis is logarithmic (crossover probability) or linear (Eb/N0 in decibels, itself a
// logarithmic measure); the y axis always runs over whole decades, from the decade below the
// smallest positive rate shown (but no lower than kPlotFloor) up to 1. Points with a rate of 0 or
// below the floor are left out of their curve, which breaks there.
//
// This header is Qt-free: bchtool hands a CurvePlot to the drawing module (drawing.h), whose
// RenderCurvePlotPng returns the PNG bytes.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace bchtool {

inline constexpr double kPlotFloor = 1e-30;
inline constexpr int kPlotWidth = 900;
inline constexpr int kPlotHeight = 640;

struct CurveSeries {
    std::string label;
    unsigned rgb = 0;     // 0xRRGGBB
    bool dashed = false;  // drawn with dashes (e.g. the bit error rates beside the frame's)
    std::vector<std::pair<double, double>> points;  // (x, rate), x increasing
};

struct CurvePlot {
    std::string title;
    std::string xLabel;
    bool logX = false;
    std::string yLabel;
    std::vector<CurveSeries> series;
};

// The plot encoded as PNG, in memory; throws std::runtime_error if Qt cannot encode it.
std::string RenderCurvePlotPng(const CurvePlot& plot);

}  // namespace bchtool
