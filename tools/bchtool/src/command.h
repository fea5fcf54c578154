// What every bchtool command shares: where it prints, and the shape each command file follows.
//
// A command file defines one Add...Command(CLI::App&) that adds its subcommand, binds the
// options to the members of its Command object, and returns the object; RunBchtool parses the
// line and runs the one whose subcommand was given. Failures of files and input throw
// matrixdecoder::IoError or UsageError, which RunBchtool turns into a message and exit status 2.
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

#include "bchtool/cli.h"
#include "matrixdecoder/parity_matrix.h"

namespace bchtool {

// A value on the command line that parses but cannot be used (an empty range, a probability
// outside [0, 0.5]); its message is shown as it stands.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CommandContext {
    std::ostream& out;
    std::ostream& err;
    const RunOptions& options;
};

class Command {
public:
    explicit Command(CLI::App* subcommand) : subcommand_(subcommand) {}
    virtual ~Command() = default;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    bool chosen() const { return subcommand_->parsed(); }
    virtual int Run(const CommandContext& context) = 0;

protected:
    CLI::App& subcommand() { return *subcommand_; }

private:
    CLI::App* subcommand_;
};

// The matrix file read with the window's reader.
matrixdecoder::ParityMatrix LoadMatrix(const std::string& fileName);

std::unique_ptr<Command> AddListingCommand(CLI::App& app);
std::unique_ptr<Command> AddCheckCommand(CLI::App& app);
std::unique_ptr<Command> AddCompareCommand(CLI::App& app);
std::unique_ptr<Command> AddRomCommand(CLI::App& app);
std::unique_ptr<Command> AddHdlCommand(CLI::App& app);
std::unique_ptr<Command> AddSurveyCommand(CLI::App& app);
std::unique_ptr<Command> AddCurveCommand(CLI::App& app);
std::unique_ptr<Command> AddSimulateCommand(CLI::App& app);

}  // namespace bchtool
