// The drawing module's one exported symbol (see bchtool/drawing.h), found by bchtool with dlsym().
#include "bchtool/drawing.h"

extern "C" const bchtool::DrawingFunctions* bchtool_drawing_functions() {
    return &bchtool::LinkedDrawing();
}
