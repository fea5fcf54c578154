// Whether the tools that judge a Verilog module are installed (Yosys for the proof, Icarus
// Verilog for the table's simulation): the module tests skip without them.
#pragma once

#include <cstdlib>

namespace bchtool {

inline bool HaveHdlTools() {
    return std::system(
               "command -v yosys >/dev/null 2>&1 && command -v iverilog >/dev/null 2>&1 "
               "&& command -v vvp >/dev/null 2>&1") == 0;
}

}  // namespace bchtool
