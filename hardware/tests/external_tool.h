// Running the hardware tools the tests hand our files to (srecord, Icarus Verilog, GHDL, gcc,
// Yosys), in a scratch directory, with their output captured.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace hardwaretest {

// Whether the program is on the PATH.
inline bool HaveTool(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

struct ToolRun {
    int status = -1;     // the shell's exit status
    std::string output;  // standard output and standard error together
};

// Runs a shell command line in the directory.
inline ToolRun RunInDirectory(const std::string& directory, const std::string& command) {
    ToolRun run;
    const std::string line = "cd '" + directory + "' && " + command + " 2>&1";
    FILE* pipe = ::popen(line.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    const int wait = ::pclose(pipe);
    run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    return run;
}

}  // namespace hardwaretest
