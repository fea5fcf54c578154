// bchtool's command line: parses with CLI11, runs the chosen command, and turns every failure of
// a file or an input into a message on standard error and exit status 2.
#include "bchtool/cli.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <vector>

#include "bchtool/version.h"
#include "command.h"
#include "matrixdecoder/io_error.h"

namespace bchtool {

matrixdecoder::ParityMatrix LoadMatrix(const std::string& fileName) {
    matrixdecoder::ParityMatrix matrix;
    matrixdecoder::LoadParityMatrix(fileName, matrix);
    return matrix;
}

namespace {

bool NamesACommand(CLI::App& app, const std::string& word) {
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
        if (command->check_name(word)) return true;
    }
    return false;
}

}  // namespace

int RunBchtool(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
               const RunOptions& options) {
    CLI::App app{
        "Checks a parity-check matrix for the (32,21) BCH code and the decoder ROM built from it "
        "against the reference decoder.",
        "bchtool"};
    app.footer(
        "Exit status: 0 success (compare: every error of weight 1 or 2 agrees), 1 compare found "
        "disagreeing errors of weight 1 or 2, 2 wrong use or bad input, 3 the brute force and the "
        "exact count differ (a fault of bchtool).");
    app.set_version_flag("--version", std::string("bchtool ") + kVersion);
    app.require_subcommand(1);
    app.fallthrough(false);

    std::vector<std::unique_ptr<Command>> commands;
    commands.push_back(AddListingCommand(app));
    commands.push_back(AddCheckCommand(app));
    commands.push_back(AddCompareCommand(app));
    commands.push_back(AddRomCommand(app));
    commands.push_back(AddHdlCommand(app));
    commands.push_back(AddSurveyCommand(app));
    commands.push_back(AddCurveCommand(app));
    commands.push_back(AddSimulateCommand(app));

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // A first word that names no command is the commonest slip; say so in its own terms.
        if (argc > 1 && argv[1][0] != '-' && !NamesACommand(app, argv[1])) {
            err << "bchtool: unknown command '" << argv[1] << "'\n"
                << "Run with --help for more information.\n";
            return kExitBadInput;
        }
        const int status = app.exit(e, out, err);
        return status == 0 ? kExitSuccess : kExitBadInput;
    }

    const CommandContext context{out, err, options};
    try {
        for (const auto& command : commands) {
            if (command->chosen()) return command->Run(context);
        }
        return kExitBadInput;  // require_subcommand(1) leaves no way here
    } catch (const matrixdecoder::IoError& e) {
        err << "bchtool: " << e.what() << "\n";
        return kExitBadInput;
    } catch (const UsageError& e) {
        err << "bchtool: " << e.what() << "\n";
        return kExitBadInput;
    }
}

}  // namespace bchtool
