// What every bchtool command shares: where it prints, and the shape each command file follows.
//
// A command file defines one Add...Command(CLI::App&) that adds its subcommand, binds the
// options to the members of its Command object, and returns the object; RunBchtool parses the
// line and runs the one whose subcommand was given. Failures of files and input throw
// files::IoError or UsageError, which RunBchtool turns into a message and exit status 2.
//
// Before a command runs, RunBchtool checks the files it will write (Outputs(), and the report
// file of -o/--output) against the files it reads (Inputs()) and against each other, so that no
// output can replace an input or another output; the command then writes every file through
// WriteFiles. When one of its outputs is standard output, its report goes to standard error.
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bchtool/cli.h"
#include "files/output_file.h"
#include "judged/errors.h"
#include "matrixdecoder/parity_matrix.h"

namespace bchtool {

// A value on the command line that parses but cannot be used (an empty range, a probability
// outside [0, 0.5]); its message is shown as it stands. The judged decoder's library throws the
// same for the options whose meaning it holds.
using UsageError = judged::UsageError;

// A part of bchtool itself that cannot be found or loaded (the drawing module, a simulator): the
// user's line was right, so the message comes without the pointer to --help.
using MissingPartError = judged::MissingPartError;

struct CommandContext {
    std::ostream& out;  // the report: standard output, standard error or the -o file
    std::ostream& err;
    const RunOptions& options;
    // The command's inputs protected, standard streams on: what every file write goes through.
    files::OutputOptions output;
};

class Command {
public:
    explicit Command(CLI::App* subcommand) : subcommand_(subcommand) {}
    virtual ~Command() = default;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    bool chosen() const { return subcommand_->parsed(); }
    // Reads what the command's files depend on (the code of --code, which says how many tables
    // a split ROM has), before Inputs() and Outputs() are asked for.
    virtual void Prepare(const RunOptions& /*options*/) {}
    virtual int Run(const CommandContext& context) = 0;

    // The files the command reads ("-" standard input), as the command line named them.
    virtual std::vector<std::string> Inputs() const = 0;
    // Whether the first of them is the matrix the command's outputs are built from (not so for
    // encode's data words or merge's partial results), as a refused output names it.
    virtual bool ReadsMatrixFirst() const { return true; }
    // The files it writes besides its report, as the command line named them.
    virtual std::vector<files::PlannedOutput> Outputs() const { return {}; }
    // Whether it prints a report that -o/--output may send to a file.
    virtual bool PrintsReport() const { return true; }

    // Adds -o/--output to the subcommand; RunBchtool calls it on the commands that print one.
    void AddReportOption();
    // Whether -o/--output was given (an empty name is given, and refused), and its file.
    bool hasReportFile() const { return reportOption_ != nullptr && reportOption_->count() > 0; }
    const std::string& reportFile() const { return reportFile_; }

protected:
    CLI::App& subcommand() { return *subcommand_; }

private:
    CLI::App* subcommand_;
    std::string reportFile_;
    CLI::Option* reportOption_ = nullptr;
};

// The matrix file read with the window's reader; "-" reads standard input to its end.
matrixdecoder::ParityMatrix LoadMatrix(const CommandContext& context, const std::string& fileName);

// Writes the files of one result through the bench's one writer (files/output_file.h):
// none over an input of the command, all complete before any target changes.
void WriteFiles(const CommandContext& context, const std::vector<files::OutputContents>& files);

std::unique_ptr<Command> AddListingCommand(CLI::App& app);
std::unique_ptr<Command> AddCheckCommand(CLI::App& app);
std::unique_ptr<Command> AddCompareCommand(CLI::App& app);
std::unique_ptr<Command> AddRomCommand(CLI::App& app);
std::unique_ptr<Command> AddHdlCommand(CLI::App& app);
std::unique_ptr<Command> AddSurveyCommand(CLI::App& app);
std::unique_ptr<Command> AddCurveCommand(CLI::App& app);
std::unique_ptr<Command> AddSimulateCommand(CLI::App& app);
std::unique_ptr<Command> AddMergeCommand(CLI::App& app);
std::unique_ptr<Command> AddEncodeCommand(CLI::App& app);
std::unique_ptr<Command> AddDecodeCommand(CLI::App& app);

}  // namespace bchtool
