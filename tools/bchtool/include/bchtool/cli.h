// The command line of bchtool, parsed with CLI11: `listing`, `check`, `compare` (the verdict on a
// matrix), `survey`, `curve`, `simulate` (every error pattern, exact and simulated error rates)
// and `rom`, `hdl` (the ROM and the decoder for hardware tools); one file per command in
// src/commands/.
//
// Exit status, for a CI job to act on: 0 success, or a verdict that holds; 1 a verdict that does
// not hold (check: the file is no parity-check matrix of the code; compare: the decoders
// disagree where nothing forces it); 2 always wrong use, bad input or a failed write (the file,
// line and reason on standard error); 3 always an internal inconsistency, a fault of bchtool
// itself. ExitStatusTable gives each command's table, as its --help shows it.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace bchtool {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitVerdictFails = 1;
inline constexpr int kExitBadInput = 2;
inline constexpr int kExitInternalFault = 3;
// No verdict within the limits the user set: the proof that a Verilog module is its table did
// not finish within its time, a C function passed its call time or its memory limit. Raising
// the limit can give a verdict.
inline constexpr int kExitNoVerdict = 4;
// The decoder under test is faulty in a way no limit changes: a latch, a combinational loop, an
// x or z that reaches an output, a simulation that never settles, a C function that crashes or
// ends its process on a block.
inline constexpr int kExitDesignFault = 5;

// The exit statuses of `command` ("check", ...) as lines of text, "Exit status:" first, no line
// end after the last; an empty command gives the table of bchtool as a whole.
std::string ExitStatusTable(std::string_view command);

struct DrawingFunctions;

struct RunOptions {
    bool progressOnTerminal = false;  // the brute force redraws a progress line on err
    // The drawing code to use for pictures; null loads the drawing module beside the executable.
    const DrawingFunctions* drawing = nullptr;
    // The descriptor a matrix named "-" is read from: the process's standard input, or a test's.
    int standardInput = 0;
    // Whether a failure of a file, of the input or of the command line is thrown on to the
    // caller (files::IoError for files, another std::runtime_error for the rest) in place of its
    // message on err: for a caller in the same process that reports failures in its own way.
    bool throwFailures = false;
};

int RunBchtool(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
               const RunOptions& options = {});

// "bchtool: out of memory: ..." on err, for an allocation that failed: RunBchtool says it for a
// command (exit status 2), main for what comes before one.
void ReportOutOfMemory(std::ostream& err);

}  // namespace bchtool
