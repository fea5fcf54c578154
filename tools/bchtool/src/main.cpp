// bchtool: the command-line companion of the test bench (see bchtool/cli.h).
#include <unistd.h>

#include <iostream>

#include "bchtool/cli.h"

int main(int argc, char** argv) {
    bchtool::RunOptions options;
    options.progressOnTerminal = ::isatty(STDERR_FILENO) == 1;
    return bchtool::RunBchtool(argc, argv, std::cout, std::cerr, options);
}
