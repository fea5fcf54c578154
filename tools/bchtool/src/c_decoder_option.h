// compare's decoder under test as a C function (--c-library LIB.so --symbol NAME, with
// --call-seconds for the time limit of one call): its options, and the sweep of every block of
// the run (cdecoder/c_decoder_sweep.h) put into compare's report, its partial result and its map.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

#include "command.h"
#include "sweep_option.h"

namespace bchtool {

class CDecoderOption {
public:
    void Add(CLI::App& sub);

    bool given() const { return library_->count() > 0; }
    std::vector<std::string> Inputs() const;

    // Sweeps the blocks of `sweep` on `threads` threads and prints the report; returns the exit
    // status (kExitNoVerdict, the failure on standard error, when the function crashed or hung).
    int Run(const CommandContext& context, const std::string& matrixFile, const SweepOption& sweep,
            unsigned threads, bool json, const std::optional<std::string>& mapFile) const;

private:
    CLI::Option* library_ = nullptr;
    std::string libraryFile_;
    std::string symbol_;
    double callSeconds_ = 10;
};

}  // namespace bchtool
