// bchtool's command line: parses with CLI11, runs the chosen command, and turns every failure of
// a file or an input into a message on standard error and exit status 2.
//
// Wrong use is told in one form: "bchtool: <what is wrong>", then the line that names the help
// of the command given (or of bchtool, before a command). A first word that names no command is
// answered with the nearest command's name when it is close enough to be a slip.
#include "bchtool/cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "command.h"
#include "matrixdecoder/io_error.h"

namespace bchtool {

matrixdecoder::ParityMatrix LoadMatrix(const std::string& fileName) {
    matrixdecoder::ParityMatrix matrix;
    matrixdecoder::LoadParityMatrix(fileName, matrix);
    return matrix;
}

namespace {

std::vector<CLI::App*> Commands(CLI::App& app) {
    return app.get_subcommands([](const CLI::App*) { return true; });
}

bool NamesACommand(CLI::App& app, const std::string& word) {
    return std::ranges::any_of(Commands(app),
                               [&](const CLI::App* command) { return command->check_name(word); });
}

// The edits that turn a into b: insertions, deletions, substitutions and swaps of neighbours
// (the optimal string alignment distance), so "comapre" is one edit from "compare".
std::size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t substitution = d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, substitution});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// The command nearest the word, if it is within a slip of it: one edit in a short word, two in
// one of six letters or more; "" otherwise.
std::string NearestCommand(CLI::App& app, const std::string& word) {
    const std::size_t allowed = std::clamp<std::size_t>(word.size() / 3, 1, 2);
    std::string nearest;
    std::size_t best = allowed + 1;
    for (const CLI::App* command : Commands(app)) {
        const std::size_t distance = EditDistance(word, command->get_name());
        if (distance < best) {
            best = distance;
            nearest = command->get_name();
        }
    }
    return nearest;
}

// "Run 'bchtool compare --help' for more information." for the command given, if any.
std::string HelpLine(CLI::App& app) {
    std::string help = "bchtool --help";
    for (const CLI::App* command : Commands(app)) {
        if (command->parsed()) help = "bchtool " + command->get_name() + " --help";
    }
    return "Run '" + help + "' for more information.\n";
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
        if (e.get_exit_code() == 0) {  // --help: the help text on standard output
            app.exit(e, out, err);
            return kExitSuccess;
        }
        // A first word that names no command is the commonest slip; say so in its own terms.
        if (argc > 1 && argv[1][0] != '-' && !NamesACommand(app, argv[1])) {
            const std::string nearest = NearestCommand(app, argv[1]);
            err << "bchtool: unknown command '" << argv[1] << "'"
                << (nearest.empty() ? "" : "; did you mean '" + nearest + "'?") << "\n"
                << HelpLine(app);
            return kExitBadInput;
        }
        err << "bchtool: " << e.what() << "\n" << HelpLine(app);
        return kExitBadInput;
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
        err << "bchtool: " << e.what() << "\n" << HelpLine(app);
        return kExitBadInput;
    }
}

}  // namespace bchtool
