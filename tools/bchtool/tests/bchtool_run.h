// bchtool run in the test's process, its two streams and exit status kept.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "bchtool/cli.h"

namespace bchtool {

struct Invocation {
    int status;
    std::string out;
    std::string err;
};

// Runs `bchtool arguments...`.
inline Invocation RunBchtoolWith(std::vector<std::string> arguments,
                                 const RunOptions& options = {}) {
    arguments.insert(arguments.begin(), "bchtool");
    std::vector<const char*> argv;
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    std::ostringstream out, err;
    const int status = RunBchtool(static_cast<int>(argv.size()), argv.data(), out, err, options);
    return {status, out.str(), err.str()};
}

}  // namespace bchtool
