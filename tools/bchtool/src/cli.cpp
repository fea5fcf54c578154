// bchtool's command line: parses with CLI11, runs the chosen command, and turns every failure of
// a file or an input into a message on standard error and exit status 2.
//
// Wrong use is told in one form: "bchtool: <what is wrong>", then the line that names the help
// of the command given (or of bchtool, before a command). A first word that names no command is
// answered with the nearest command's name when it is close enough to be a slip.
//
// --help is wrapped to the width the caller gives (the terminal's, or kHelpColumns): CLI11's
// formatter puts each description on one line however long, so HelpFormatter wraps them at word
// boundaries under their own column.
#include "bchtool/cli.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <sstream>
#include <string_view>
#include <vector>

#include "bchtool/version.h"
#include "children/interruption.h"
#include "code_option.h"
#include "command.h"
#include "files/io_error.h"

namespace bchtool {

matrixdecoder::ParityMatrix LoadMatrix(const CommandContext& context, const std::string& fileName) {
    matrixdecoder::ParityMatrix matrix;
    matrixdecoder::ReadParityMatrix(ReadMatrixFile(context.options, fileName, "matrix file"),
                                    fileName, matrix);
    return matrix;
}

void WriteFiles(const CommandContext& context, const std::vector<files::OutputContents>& files) {
    files::ReplaceFiles(files, context.output);
}

void Command::AddReportOption() {
    reportOption_ =
        subcommand_
            ->add_option("-o,--output", reportFile_,
                         "Write the report to this file instead of standard output (replaced as a "
                         "whole; - is standard output)")
            ->type_name("FILE");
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

// Appends `text` wrapped at spaces into lines of at most `width` columns (a longer word stands
// alone), every line but the first starting with `indent` spaces; a line end in the text starts
// a new line.
void AppendWrapped(std::string& out, std::string_view text, std::size_t column, std::size_t indent,
                   std::size_t width) {
    bool fresh = true;  // no word on the line yet
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find_first_of(" \n", start), text.size());
        const std::string_view word = text.substr(start, end - start);
        if (!word.empty()) {
            if (!fresh && column + 1 + word.size() > width) {
                out += "\n" + std::string(indent, ' ');
                column = indent;
                fresh = true;
            }
            if (!fresh) {
                out += ' ';
                ++column;
            }
            out += word;
            column += word.size();
            fresh = false;
        }
        if (end < text.size() && text[end] == '\n') {
            out += "\n" + std::string(indent, ' ');
            column = indent;
            fresh = true;
        }
        start = end + 1;
    }
}

class HelpFormatter : public CLI::Formatter {
public:
    explicit HelpFormatter(std::size_t width) : width_(width) {}

    std::string make_option(const CLI::Option* opt, bool is_positional) const override {
        return Entry(make_option_name(opt, is_positional) + make_option_opts(opt),
                     make_option_desc(opt));
    }

    std::string make_subcommand(const CLI::App* sub) const override {
        return Entry(sub->get_display_name(true), sub->get_description());
    }

    std::string make_description(const CLI::App* app) const override {
        std::string text = CLI::Formatter::make_description(app);
        if (text.empty()) return text;
        std::string out;
        AppendWrapped(out, text, 0, 0, width_);
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    }

    // Every command that takes MATRIX needs it; simulate checks it itself, after its axis
    // options, whose values may run into it, have been read, so CLI11 does not know it.
    std::string make_option_usage(const CLI::Option* opt) const override {
        std::string usage = CLI::Formatter::make_option_usage(opt);
        if (RequiredByTheCommand(opt)) return usage.substr(1, usage.size() - 2);  // no [ ]
        return usage;
    }

    std::string make_option_opts(const CLI::Option* opt) const override {
        std::string opts = CLI::Formatter::make_option_opts(opt);
        if (RequiredByTheCommand(opt)) opts += " " + get_label("REQUIRED");
        return opts;
    }

private:
    static bool RequiredByTheCommand(const CLI::Option* opt) {
        return opt->get_positional() && opt->get_name() == "MATRIX" && !opt->get_required();
    }

    // "  NAME" padded to the column, then the description wrapped under the column; a name too
    // long for it has its description on the next line.
    std::string Entry(const std::string& name, const std::string& description) const {
        const std::size_t column = get_column_width();
        std::string out = "  " + name;
        if (!description.empty()) {
            if (out.size() >= column) {
                out += "\n" + std::string(column, ' ');
            } else {
                out.append(column - out.size(), ' ');
            }
            AppendWrapped(out, description, column, column, width_);
        }
        return out + "\n";
    }

    std::size_t width_;
};

// The long option nearest the word among the chosen command's (or bchtool's), within a slip of
// it as for commands; "" otherwise.
std::string NearestOption(CLI::App& app, const std::string& word) {
    CLI::App* scope = &app;
    for (CLI::App* command : Commands(app)) {
        if (command->parsed()) scope = command;
    }
    const std::string bare = word.substr(0, word.find('='));
    const std::size_t allowed = std::clamp<std::size_t>(bare.size() / 3, 1, 2);
    std::string nearest;
    std::size_t best = allowed + 1;
    for (const CLI::Option* option : scope->get_options()) {
        for (const std::string& name : option->get_lnames()) {
            const std::size_t distance = EditDistance(bare, "--" + name);
            if (distance < best) {
                best = distance;
                nearest = "--" + name;
            }
        }
    }
    return nearest;
}

// The first word of the command line that names no option of the command it stands in, as
// CLI11 leaves it unparsed: the one an unknown-option message is about.
std::string UnknownOption(CLI::App& app) {
    for (CLI::App* command : Commands(app)) {
        if (!command->parsed()) continue;
        for (const std::string& word : command->remaining()) {
            if (word.starts_with("-")) return word;
        }
    }
    for (const std::string& word : app.remaining()) {
        if (word.starts_with("-")) return word;
    }
    return "";
}

// CLI11's messages in bchtool's own form: they start in lower case, as every other message of
// bchtool does ("bchtool: the following argument was not expected: --jsn"), also after an
// option's name ("--ebn0: at least 3 required"). A word in capitals (MATRIX) keeps them.
std::string InToolStyle(std::string message) {
    const auto lower = [&](std::size_t at) {
        // A capital before a lower-case letter, or the article "A".
        if (at + 1 < message.size() && std::isupper(static_cast<unsigned char>(message[at])) &&
            (std::islower(static_cast<unsigned char>(message[at + 1])) ||
             (message[at] == 'A' && message[at + 1] == ' '))) {
            message[at] = static_cast<char>(std::tolower(static_cast<unsigned char>(message[at])));
        }
    };
    lower(0);
    if (message.starts_with("-")) {
        const std::size_t colon = message.find(": ");
        if (colon != std::string::npos && message.find(' ') > colon) lower(colon + 2);
    }
    return message;
}

// Runs the command once its files have been checked, with its report where it belongs, then
// makes sure the report reached its file or standard output.
int RunChecked(Command& command, std::ostream& out, std::ostream& err, const RunOptions& options) {
    command.Prepare(options);
    files::OutputOptions output;
    output.standardStreams = true;
    const std::vector<std::string> inputs = command.Inputs();
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::string purpose =
            i == 0 && command.ReadsMatrixFirst() ? "matrix file it is built from" : "file it reads";
        if (inputs[i] == "-") {
            output.mustNotReplace.push_back(
                {inputs[i], purpose + " (standard input)", options.standardInput});
        } else {
            output.mustNotReplace.push_back({inputs[i], purpose});
        }
    }
    std::vector<files::PlannedOutput> outputs = command.Outputs();
    const bool reportToFile = command.hasReportFile() && command.reportFile() != "-";
    if (command.hasReportFile()) {
        outputs.push_back({command.reportFile(), "report"});
    }
    files::CheckOutputs(outputs, output);
    bool fileOnStandardOutput = false;
    for (const files::PlannedOutput& planned : command.Outputs()) {
        // By the open file, not the name: /dev/fd/3 may be a duplicate of standard output.
        fileOnStandardOutput |= files::WritesToDescriptor(planned.fileName, STDOUT_FILENO, output);
    }

    std::ostringstream reportText;
    std::ostream& report = reportToFile ? reportText : fileOnStandardOutput ? err : out;
    const CommandContext context{report, err, options, output};
    const auto writeReport = [&] {
        if (!reportToFile) return;
        files::OutputOptions reportOutput = output;
        reportOutput.purpose = "report";
        files::ReplaceFile(command.reportFile(), reportText.str(), reportOutput);
    };
    int status = kExitSuccess;
    try {
        status = command.Run(context);
    } catch (...) {
        // A picture that cannot be drawn or written comes after the report, which stands on its
        // own.
        if (!reportText.str().empty()) writeReport();
        throw;
    }
    writeReport();
    return status;
}

// A report that never reached standard output (a full disk, a closed descriptor, a vanished
// reader) is a failure like any failed write.
int CheckStandardOutput(std::ostream& out, std::ostream& err, int status) {
    // The buffer is synced even when the stream has failed, so that errno tells why.
    errno = 0;
    const bool synced = out.rdbuf() == nullptr || out.rdbuf()->pubsync() == 0;
    if (out && synced) return status;
    const int error = errno;
    err << "bchtool: cannot write to standard output"
        << (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) << "\n";
    return status == kExitInternalFault ? status : kExitBadInput;
}

}  // namespace

void ReportOutOfMemory(std::ostream& err) {
    // Literal text only: the message must not need the memory that just ran out.
    err << "bchtool: out of memory: the system refused memory the command needs (the machine "
           "has less, or the process may take less: ulimit -v)\n";
}

int RunBchtool(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
               const RunOptions& options) {
    CLI::App app{
        "Checks a parity-check matrix for the (32,21) BCH code and the decoder ROM built from it "
        "against the reference decoder.",
        "bchtool"};
    app.formatter(std::make_shared<HelpFormatter>(options.helpColumns));
    app.footer(ExitStatusTable("", options.helpColumns));
    app.set_version_flag("-V,--version",
                         std::string("bchtool ") + kVersion +
                             "\nCopyright (C) 2026-2027 bchbench developers"
                             "\nLicense MIT: <https://opensource.org/licenses/MIT>");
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
    commands.push_back(AddMergeCommand(app));
    commands.push_back(AddEncodeCommand(app));
    commands.push_back(AddDecodeCommand(app));
    // Listed with the others; RunBchtool answers it before parsing.
    std::string helpTopic;
    app.add_subcommand("help", "Prints the help of bchtool, or of COMMAND: the same as --help")
        ->add_option("COMMAND", helpTopic, "The command whose help to print");
    for (const auto& command : commands) {
        if (command->PrintsReport()) command->AddReportOption();
    }
    for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; }))
        command->footer(ExitStatusTable(command->get_name(), options.helpColumns));

    // `bchtool help [COMMAND]` is `bchtool [COMMAND] --help`; `help --help` is the help command's
    // own help, which CLI11 gives.
    if (argc >= 2 && std::string_view(argv[1]) == "help" &&
        (argc == 2 || (argc == 3 && argv[2][0] != '-'))) {
        if (argc == 3 && !NamesACommand(app, argv[2])) {
            const std::string nearest = NearestCommand(app, argv[2]);
            err << "bchtool: unknown command '" << argv[2] << "'"
                << (nearest.empty() ? "" : "; did you mean '" + nearest + "'?") << "\n"
                << "Run 'bchtool --help' for more information.\n";
            return kExitBadInput;
        }
        std::vector<const char*> words{argv[0]};
        if (argc == 3) words.push_back(argv[2]);
        words.push_back("--help");
        return RunBchtool(static_cast<int>(words.size()), words.data(), out, err, options);
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (options.throwFailures) throw;
        if (e.get_exit_code() == 0) {  // --help: the help text on standard output
            app.exit(e, out, err);
            return CheckStandardOutput(out, err, kExitSuccess);
        }
        // A first word that names no command is the commonest slip; say so in its own terms.
        if (argc > 1 && argv[1][0] != '-' && !NamesACommand(app, argv[1])) {
            const std::string nearest = NearestCommand(app, argv[1]);
            err << "bchtool: unknown command '" << argv[1] << "'"
                << (nearest.empty() ? "" : "; did you mean '" + nearest + "'?") << "\n"
                << HelpLine(app);
            return kExitBadInput;
        }
        std::string message = InToolStyle(e.what());
        if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
            const std::string unknown = UnknownOption(app);
            const std::string nearest = unknown.empty() ? "" : NearestOption(app, unknown);
            if (!nearest.empty()) message += "; did you mean '" + nearest + "'?";
        }
        err << "bchtool: " << message << "\n" << HelpLine(app);
        return kExitBadInput;
    }

    Command* chosen = nullptr;
    for (const auto& command : commands) {
        if (command->chosen()) chosen = command.get();
    }
    if (chosen == nullptr) return kExitBadInput;  // require_subcommand(1) leaves no way here

    int status = kExitBadInput;
    try {
        status = RunChecked(*chosen, out, err, options);
        // A signal held while children worked and seen by none of them (it came between two).
        children::ThrowIfInterrupted();
    } catch (const children::Interruption& e) {
        // The children have ended and the scratch directories are gone: the exit a shell gives a
        // command ended by the signal.
        if (options.throwFailures) throw;
        err << "bchtool: " << e.what() << "\n";
        return 128 + e.signal();
    } catch (const files::IoError& e) {
        if (options.throwFailures) throw;
        err << "bchtool: " << e.what() << "\n";
    } catch (const MissingPartError& e) {
        if (options.throwFailures) throw;
        err << "bchtool: " << e.what() << "\n";
    } catch (const UsageError& e) {
        if (options.throwFailures) throw;
        err << "bchtool: " << e.what() << "\n" << HelpLine(app);
    } catch (const std::bad_alloc&) {
        if (options.throwFailures) throw;
        ReportOutOfMemory(err);
    }
    return CheckStandardOutput(out, err, status);
}

}  // namespace bchtool
