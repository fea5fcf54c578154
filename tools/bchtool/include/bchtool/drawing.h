// bchtool's pictures, kept apart from the program so that bchtool starts without Qt.
//
// The drawing code (QtGui) is built into the module bchtool_drawing, which bchtool loads with
// dlopen() only when a picture is asked for. The module hands out one table of plain function
// pointers through its one extern "C" entry point; each function returns the picture's bytes
// (PNG, or SVG for a plot), and bchtool writes the file itself with the bench's one writer.
//
// LinkedDrawing() is the table of the drawing code linked into the calling binary (the module
// returns it; the tests link the drawing code directly and use it). LoadDrawing() loads the
// module from beside the executable, from ../lib/bchtool next to it, or from the directory it was
// installed in (drawing_loader.cpp), and throws UsageError with a plain message when bchtool was
// built without drawing, the module is in none of these places (they are named), or it cannot be
// loaded.
#pragma once

#include <string>

#include "analysis/error_patterns.h"
#include "bchtool/curve_plot.h"
#include "files/output_file.h"

namespace bchtool {

struct DrawingFunctions {
    // The agreement map of the single and double errors (see agreement_map.h) as PNG bytes;
    // title is drawn above the grid.
    std::string (*agreementMapPng)(const analysis::AgreementGrid& grid, const std::string& title);
    // The error-rate plot of `curve --plot` and `simulate --plot` (see curve_plot.h) as PNG or
    // SVG bytes.
    std::string (*curvePlot)(const CurvePlot& plot);
};

// The entry point the module exports, and its name for dlsym().
using DrawingEntryPoint = const DrawingFunctions* (*)();
inline constexpr char kDrawingEntryPointName[] = "bchtool_drawing_functions";

const DrawingFunctions& LinkedDrawing();
const DrawingFunctions& LoadDrawing();

// Draws the agreement map and replaces fileName with it through the bench's writer with the
// given options; throws files::IoError with the file and the reason when it cannot be
// written.
void WriteAgreementMap(const DrawingFunctions& drawing, const std::string& fileName,
                       const analysis::AgreementGrid& grid, const std::string& title,
                       const files::OutputOptions& output);

}  // namespace bchtool
