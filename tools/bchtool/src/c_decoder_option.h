// compare's decoder under test as a C function (--c-library LIB.so --symbol NAME, with
// --call-seconds for the time limit of one call): its options, and the sweep of every block of
// the run (cdecoder/c_decoder_sweep.h) put into compare's report, its partial result and its map;
// with --code, a sample of the code's blocks by error weight (--samples, --seed, --confidence).
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

#include "code_option.h"
#include "command.h"
#include "sweep_option.h"

namespace bchtool {

class CDecoderOption {
public:
    void Add(CLI::App& sub);

    bool given() const { return library_->count() > 0; }
    // The option of a sample that was given, for refusals without --code.
    std::optional<std::string> sampleOptionGiven() const;
    std::vector<std::string> Inputs() const;

    // Sweeps the blocks of `sweep` on `threads` threads and prints the report; returns the exit
    // status (kExitNoVerdict, the failure on standard error, when the function crashed or hung).
    int Run(const CommandContext& context, const std::string& matrixFile, const SweepOption& sweep,
            unsigned threads, bool json, const std::optional<std::string>& mapFile) const;

    // Samples the blocks of --code's code by error weight and prints the report.
    int RunSample(const CommandContext& context, const std::string& matrixFile,
                  const CodeOption& code, unsigned threads, bool json) const;

private:
    CLI::Option* library_ = nullptr;
    std::string libraryFile_;
    std::string symbol_;
    double callSeconds_ = 10;
    std::uint64_t samples_ = 100000;
    std::uint64_t seed_ = 1;
    double confidence_ = 0.95;
    std::vector<CLI::Option*> sampleOptions_;
};

}  // namespace bchtool
