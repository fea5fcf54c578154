// The table of the drawing code linked into this binary: the drawing module's, or a test's.
#include "bchtool/drawing.h"

#include "bchtool/agreement_map.h"
#include "bchtool/curve_plot.h"

namespace bchtool {

const DrawingFunctions& LinkedDrawing() {
    static constexpr DrawingFunctions kFunctions{&RenderAgreementMapPng, &RenderCurvePlot};
    return kFunctions;
}

}  // namespace bchtool
