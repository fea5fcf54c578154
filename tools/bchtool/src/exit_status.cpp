// The exit-status table of each command, as its --help footer shows it (see bchtool/cli.h).
//
// One rule holds for every command that judges a decoder: the meanings of 0 to 5 below are the
// same everywhere, and a command's table says what they come to for it (what "agrees" is, which
// faults and which limits it can meet). A command that judges nothing has 0, 2 and 3 alone.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/outcomes.h"
#include "bchtool/cli.h"

namespace bchtool {
namespace {

// Builds the text that explains each exit status of a command, folded to the width of the help.
// ExitStatusTable picks the rows that belong to the command, Table sets each status number before
// its meaning, and AppendWrapped breaks the meaning into lines that hang under its first word.
// Wording shared by several commands sits in constants and small functions, which a command takes
// as they are, extends with a clause of its own or replaces. The code only describes statuses and
// returns none, so a change in what a command exits with must be carried into its rows by hand.
struct StatusLine {
    int status;
    std::string meaning;
};

// Five spaces, the width of the prefix Table puts before a meaning: two spaces, one digit, two
// spaces. A status of two digits would need a wider indent to stay aligned.
constexpr std::string_view kIndent = "     ";  // a meaning's further lines, under its first word

// Appends `text` to `table` in lines of at most `width` columns (a longer word stands alone),
// the first line starting with `first`, the others with `indent`.
void AppendWrapped(std::string& table, std::string_view first, std::string_view indent,
                   std::string_view text, std::size_t width) {
    std::string line(first);
    // Kept apart from the length of `line`, which is never a measure of words because it already
    // holds the prefix or the indent.
    bool fresh = true;  // no word on the line yet
    for (std::size_t start = 0; start < text.size();) {
        // The last word has no space after it: find gives npos, which min cuts to the end of the
        // text. `start` then becomes size + 1 and the loop ends.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::string_view word = text.substr(start, end - start);
        // The 1 is the space before the word. With a width of 80 and 74 columns filled, a word of
        // 5 still fits (74 + 1 + 5 = 80) and one of 6 starts a new line. Without the test of
        // `fresh`, a word wider than the line would first push out a line holding only the prefix
        // or indent.
        if (!fresh && line.size() + 1 + word.size() > width) {
            table += line + "\n";
            line = indent;
            fresh = true;
        }
        if (!fresh) line += ' ';
        line += word;
        fresh = false;
        start = end + 1;
    }
    // Writes the line still being filled, which the loop never does itself. An empty text
    // therefore gives one line with `first` alone.
    table += line + "\n";
}

// Rows come out in the order given, without sorting, so callers list them by rising status. The
// notes follow the rows.
std::string Table(const std::vector<StatusLine>& lines, std::size_t width,
                  const std::vector<std::string>& notes = {}) {
    std::string table = "Exit status:\n";
    for (const StatusLine& line : lines) {
        // "  4  " is five columns, as kIndent is, so the further lines of the meaning start under
        // its first word.
        AppendWrapped(table, "  " + std::to_string(line.status) + "  ", kIndent, line.meaning,
                      width);
    }
    // Notes have no number, so they start at the left edge and their further lines do too.
    for (const std::string& note : notes) AppendWrapped(table, "", "", note, width);
    table.pop_back();  // the help puts the line end after the footer
    return table;
}

// Other tables append to this meaning with "; ...", so it must end without a full stop.
const StatusLine kBadInput{kExitBadInput,
                           "wrong use, an unreadable or malformed file, a failed write, or a "
                           "failure of bchtool's own such as memory it cannot get (the reason on "
                           "standard error)"};
const StatusLine kInternal{kExitInternalFault, "an internal inconsistency, a fault of bchtool"};

// The shell's convention for a process ended by a signal: SIGHUP is 1, SIGINT 2 and SIGTERM 15,
// hence 129, 130 and 143.
const std::string kSignalNote =
    "Ended by SIGHUP, SIGINT or SIGTERM: 128 + the signal (129, 130, 143), once its child "
    "processes are ended and its scratch files removed.";

// Put together at each call and not during static initialization. The full stop is added here, so
// kForcedMeaning should bring none.
std::string ForcedNote() { return "Forced: " + std::string(analysis::kForcedMeaning) + "."; }

// 4 and 5 of a command that judges a module (--hdl) or a C function (--c-library).
StatusLine NoVerdict(std::string_view report) {
    // `report` lands in the middle of the sentence, before the colon, so it must bring its own
    // leading "; " and no closing mark. With "; so there is no survey" the row reads "no verdict
    // within the limits you set; so there is no survey: the proof of ...".
    return {kExitNoVerdict,
            "no verdict within the limits you set" + std::string(report) +
                ": the proof of the module (--hdl) did not finish within --proof-seconds, or the "
                "C function (--c-library) passed its call time (--call-seconds) or its memory "
                "limit (--call-memory) on a block; raise the limit to get one"};
}

StatusLine DesignFault(std::string_view report) {
    // `report` is placed as in NoVerdict, between the opening statement and the colon that
    // introduces the causes.
    return {kExitDesignFault,
            "the decoder under test is faulty in a way no limit changes" + std::string(report) +
                ": with --hdl an x or z reaches an output on a block, a combinational loop, a "
                "latch, or a simulation that never settles; with --c-library the function "
                "crashed or ended its process (exit) on a block, or returned a count no report "
                "of the code holds (the block on standard error)"};
}

}  // namespace

// Names are compared exactly, one after another. The empty name stands for the program as a whole,
// and a name matched by no branch is not an error: it gets the short table at the end.
std::string ExitStatusTable(std::string_view command, std::size_t width) {
    if (command == "check") {
        // What is judged here is a matrix file and not a decoder, so there is no row for 4 or 5.
        // The 11 in the text is the number of checks, 32 - 21.
        return Table({{kExitSuccess,
                       "the file is a parity-check matrix of the code: every code block has "
                       "syndrome 0 and the rank is the code's checks (11 for the (32,21) code)"},
                      {kExitVerdictFails, "it is not"},
                      kBadInput,
                      kInternal},
                     width);
    }
    if (command == "compare") {
        // The rows for 2 and 3 are written out because this command has more to say in them than
        // the shared ones: the map that fails to be written, and the two cross-checks that can
        // contradict each other.
        return Table(
            {{kExitSuccess,
              "the decoder under test (the ROM built from MATRIX, or the --rom image, the "
              "--c-library function, the --hdl module) agrees with the reference on every block, "
              "or disagrees only where the ROM's position field forces it; with --strict: only "
              "if it agrees on every block"},
             {kExitVerdictFails,
              "it disagrees on a block where nothing forces it (with --strict: on any block), "
              "counted, or shown by a replayed counterexample of --hdl; with --hdl also: the "
              "module is no function of the matrix's syndrome"},
             {kExitBadInput,
              kBadInput.meaning + "; a map that cannot be written is reported after the report"},
             {kExitInternalFault,
              "an internal inconsistency, a fault of bchtool: the brute force and the exact "
              "count differ, or a counterexample of the proof does not replay"},
             NoVerdict(""),
             DesignFault("")},
            width, {ForcedNote(), kSignalNote});
    }
    // The three commands differ only in what they deliver, so one table serves them, with the noun
    // and its verb chosen together: "the survey is given" but "the rates are given".
    if (command == "survey" || command == "curve" || command == "simulate") {
        const std::string report = command == "survey" ? "survey" : "rates";
        return Table(
            {{kExitSuccess,
              "the " + report + (command == "survey" ? " is" : " are") +
                  " given; with --rom, --c-library or --hdl: the decoder under test is a "
                  "syndrome decoder, its table read (a C function answering every block it is "
                  "tried on as its table, a module proven equal to it)"},
             {kExitVerdictFails,
              "with --c-library or --hdl: the decoder under test disagrees with the table read "
              "from it (a C function answers a block otherwise, the module is no function of "
              "the matrix's syndrome), the block shown; so there is no " +
                  report + " of it"},
             kBadInput,
             kInternal,
             NoVerdict("; so there is no " + report),
             DesignFault("; so there is no " + report)},
            width, {kSignalNote});
    }
    if (command == "merge") {
        // The verdict is that of runs already done, so no proof or call limit applies and 4 and 5
        // have no row. Shards that contradict one another count as bad input (2), not as an
        // internal fault (3).
        return Table(
            {{kExitSuccess,
              "the shards make one whole sweep, and its verdict is that of the whole run: the "
              "decoder under test (the brute force's ROM, the C function, the Verilator sweep's "
              "module) agrees on every block, or disagrees only where the ROM's position field "
              "forces it"},
             {kExitVerdictFails,
              "the whole run's verdict: it disagrees on a block where nothing forces it, as the "
              "same run unsharded would exit"},
             {kExitBadInput,
              kBadInput.meaning +
                  "; shards that do not make one sweep or disagree with themselves (counts that "
                  "do not add up, examples that do not match, a mix of tools, versions or "
                  "schemas)"},
             {kExitInternalFault,
              "an internal inconsistency, a fault of bchtool: the brute force and the exact "
              "count differ"}},
            width);
    }
    if (command == "decode") {
        // A bad line moves between two rows: it is skipped and gives 1 by default, but gives 2
        // with --strict. Status 1 has a second cause once --fail-on-disagreement is given.
        return Table(
            {{kExitSuccess,
              "every line (or record) held a block; with --fail-on-disagreement also: the "
              "decoders agree on every block, or disagree only where the ROM's position field "
              "forces it (with --strict-agreement: on every block)"},
             {kExitVerdictFails,
              "bad lines were reported on standard error and skipped; with "
              "--fail-on-disagreement also: a block on which the decoders disagree where "
              "nothing forces it (with --strict-agreement: any disagreement)"},
             {kExitBadInput, kBadInput.meaning + "; with --strict: a bad line"},
             kInternal},
            width);
    }
    if (command == "encode") {
        // Bad lines are treated as in decode, but no decoders are compared, so status 1 has this
        // one cause.
        return Table({{kExitSuccess, "every line (or record) held a word"},
                      {kExitVerdictFails, "bad lines were reported on standard error and skipped"},
                      {kExitBadInput, kBadInput.meaning + "; with --strict: a bad line"},
                      kInternal},
                     width);
    }
    if (command.empty()) {
        // The table of the whole program has to cover commands whose 0 and 1 mean different
        // things, so those rows name the command ("check:", "encode, decode:") where it departs
        // from the common meaning.
        return Table(
            {{kExitSuccess,
              "the decoder under test agrees with the reference, or disagrees only where the "
              "ROM's position field forces it; check: the file is a parity-check matrix of the "
              "code; a command that judges nothing: success"},
             {kExitVerdictFails,
              "it disagrees: on blocks counted, or on a block or sequence replayed; check: the "
              "file is no parity-check matrix of the code; encode, decode: bad lines skipped"},
             kBadInput,
             {kExitInternalFault, "an internal inconsistency, a fault of bchtool"},
             {kExitNoVerdict,
              "no verdict within the limits you set (--proof-seconds, --call-seconds, "
              "--call-memory): raise them to get one"},
             {kExitDesignFault,
              "the decoder under test is faulty in a way no limit changes: x or z reaching an "
              "output, a combinational loop, a latch, a simulation that never settles (--hdl), "
              "a C function that crashes, ends its process or returns an impossible count on a "
              "block (--c-library)"}},
            width, {kSignalNote, "Each command's --help gives its own table."});
    }
    // For a command that judges nothing. A new command that judges something needs a branch above,
    // or its help will silently lack 1, 4 and 5.
    return Table({{kExitSuccess, "success"}, kBadInput, kInternal}, width);
}

}  // namespace bchtool
