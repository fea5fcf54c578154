// The agreement map: a 32 x 32 picture of the single and double errors, drawn with QtGui alone.
//
// Cell (p, q), row p and column q, is the double error at positions p and q, the diagonal the
// single error at p, coloured by the pattern's worst agreement (analysis/outcomes.h): agree
// bluish green, left uncorrected yellow and hatched one way, wrong bit toggled vermillion and
// cross-hatched (Okabe and Ito's colours, the hatching telling the same without them). Rows and
// columns run 32 down to 1, left to right and top to bottom, as the window's ruler numbers
// positions, every position labelled, with dark lines between the data bits (32..12), the check
// bits (11..2) and the parity bit (1); a legend below names each colour in those words and counts
// its patterns.
//
// This is drawing code: bchtool reaches it through the drawing module (drawing.h), the tests
// link it directly.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <string>

#include "analysis/error_patterns.h"

namespace bchtool {

inline constexpr int kMapWidth = 640;
inline constexpr int kMapHeight = 768;

QColor ColorOf(analysis::Agreement agreement);

// The cell of row p, column q (positions 1..32) in the image.
QRect MapCellRect(int p, int q);

// title is drawn above the grid (the matrix file, as the command line named it).
QImage RenderAgreementMap(const analysis::AgreementGrid& grid, const std::string& title);

// The map encoded as PNG, in memory; throws std::runtime_error if Qt cannot encode it.
std::string RenderAgreementMapPng(const analysis::AgreementGrid& grid, const std::string& title);

}  // namespace bchtool
