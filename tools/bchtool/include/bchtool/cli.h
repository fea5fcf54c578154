// The command line of bchtool, parsed with CLI11: `listing`, `check`, `compare` (the verdict on a
// matrix), `survey`, `curve`, `simulate` (every error pattern, exact and simulated error rates)
// and `rom`, `hdl` (the ROM and the decoder for hardware tools); one file per command in
// src/commands/.
//
// Exit status: 0 success (for compare: every error of weight 1 or 2 agrees); 1 compare found a
// single or double error on which the decoders disagree; 2 wrong use or bad input (the file,
// line and reason on standard error); 3 the brute force and the exact count differ, a fault of
// bchtool itself.
#pragma once

#include <ostream>

namespace bchtool {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitDisagree = 1;
inline constexpr int kExitBadInput = 2;
inline constexpr int kExitInternalFault = 3;

struct DrawingFunctions;

struct RunOptions {
    bool progressOnTerminal = false;  // the brute force redraws a progress line on err
    // The drawing code to use for pictures; null loads the drawing module beside the executable.
    const DrawingFunctions* drawing = nullptr;
    // The descriptor a matrix named "-" is read from: the process's standard input, or a test's.
    int standardInput = 0;
};

int RunBchtool(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
               const RunOptions& options = {});

}  // namespace bchtool
