// The exit-status table of each command, as its --help footer shows it (see bchtool/cli.h).
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/outcomes.h"
#include "bchtool/cli.h"

namespace bchtool {
namespace {

// One row of the table. The meaning is an owned string because some rows are put together at run
// time, such as kBadInput.meaning with a command's own ending.
struct StatusLine {
    int status;
    std::string meaning;
};

constexpr std::size_t kWidth = 100;
// Its five spaces equal the prefix Table gives a row: two spaces, a status of one digit, two
// spaces. A status of two digits would leave the further lines one column short.
constexpr std::string_view kIndent = "     ";  // a meaning's further lines, under its first word

// Appends `text` to `table` in lines of at most kWidth (a longer word stands alone), the first
// line starting with `first`, the others with `indent`.
void AppendWrapped(std::string& table, std::string_view first, std::string_view indent,
                   std::string_view text) {
    std::string line(first);
    // While this is true the next word is taken without a width test and without a space before
    // it. So a word longer than the width never leaves an empty line behind, and the prefix keeps
    // its own spacing.
    bool fresh = true;  // no word on the line yet
    for (std::size_t start = 0; start < text.size();) {
        // For the last word find() gives npos, which min() cuts to the text's size; start then
        // becomes size + 1 and the loop ends before another substr().
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::string_view word = text.substr(start, end - start);
        // The 1 is the space before the word: on a line of 94 characters a word of 5 still fits,
        // making exactly 100, and one of 6 starts the next line.
        if (!fresh && line.size() + 1 + word.size() > kWidth) {
            table += line + "\n";
            line = indent;
            fresh = true;
        }
        if (!fresh) line += ' ';
        line += word;
        fresh = false;
        start = end + 1;
    }
    // The loop writes a line only when a further word overflows it, so the last one is still
    // pending here. With an empty text this writes the prefix alone.
    table += line + "\n";
}

// The rows appear in the order given, not sorted by status. The note follows them at the left
// margin.
std::string Table(const std::vector<StatusLine>& lines, std::string_view note = {}) {
    std::string table = "Exit status:\n";
    for (const StatusLine& line : lines)
        AppendWrapped(table, "  " + std::to_string(line.status) + "  ", kIndent, line.meaning);
    if (!note.empty()) AppendWrapped(table, "", "", note);
    // Safe on an empty list of rows too, as the heading already ends in a line end.
    table.pop_back();  // the help puts the line end after the footer
    return table;
}

// This row and kInternal hold strings built during static initialization, so ExitStatusTable must
// not be called from another file's static initializer, where they may not exist yet.
const StatusLine kBadInput{kExitBadInput,
                           "wrong use, bad input or a failed write (the reason on standard error)"};
const StatusLine kInternal{kExitInternalFault, "an internal inconsistency, a fault of bchtool"};

// The full stop is added here, so kForcedMeaning has to be a phrase without one.
std::string ForcedNote() { return "Forced: " + std::string(analysis::kForcedMeaning) + "."; }

}  // namespace

// Picks the table by the command's exact name. An empty name gives the summary for the whole
// program, and a name without a branch falls through to the plain table at the end without any
// error, so a command with a verdict of its own needs its own branch.
std::string ExitStatusTable(std::string_view command) {
    if (command == "check") {
        // The rank follows from the code's size: 32 positions less 21 data bits leave 11
        // independent checks.
        return Table({{kExitSuccess,
                       "the file is a parity-check matrix of the (32,21) code: every code block "
                       "has syndrome 0 and the rank is 11"},
                      {kExitVerdictFails, "it is not"},
                      kBadInput,
                      kInternal});
    }
    if (command == "compare") {
        return Table({{kExitSuccess,
                       "the decoders disagree only where the ROM's position field forces it, or "
                       "nowhere; with --strict: nowhere"},
                      {kExitVerdictFails,
                       "they disagree on a block where nothing forces it; with --strict: on any "
                       "block; with --hdl also: the module is no function of the matrix's "
                       "syndrome"},
                      {kExitBadInput, kBadInput.meaning + "; a map that cannot be written is "
                                                          "reported after the report"},
                      {kExitInternalFault,
                       "an internal inconsistency: the brute force and the exact count differ, "
                       "a fault of bchtool"},
                      {kExitNoVerdict,
                       "no verdict: the C function of --c-library crashed, hung or ended its "
                       "process on a block (named on standard error); with --hdl: the proof did "
                       "not finish within --proof-seconds"}},
                     ForcedNote());
    }
    if (command == "merge") {
        return Table({{kExitSuccess,
                       "the shards make one whole sweep; a C function's agrees with the "
                       "reference on every block, a brute force equals the exact count"},
                      {kExitVerdictFails, "the C function disagrees with the reference on a block"},
                      kBadInput,
                      {kExitInternalFault,
                       "an internal inconsistency: the brute force and the exact count differ, "
                       "a fault of bchtool"}});
    }
    if (command == "encode" || command == "decode") {
        // The same bad line ends in different statuses: it is skipped and reported under
        // kExitVerdictFails, but with --strict it counts as bad input, which is why that row is
        // extended.
        return Table({{kExitSuccess, "success: every line (or record) held a word"},
                      {kExitVerdictFails, "bad lines were reported on standard error and skipped"},
                      {kExitBadInput, kBadInput.meaning + "; with --strict: a bad line"},
                      kInternal});
    }
    if (command.empty()) {
        return Table({{kExitSuccess,
                       "success; check: the file is a parity-check matrix of the code; compare: "
                       "every disagreement is forced by the ROM's position field (with --strict: "
                       "there is none)"},
                      {kExitVerdictFails,
                       "check: it is not; compare: a disagreement that nothing forces (with "
                       "--strict: any disagreement); encode, decode: bad lines skipped"},
                      kBadInput,
                      kInternal,
                      {kExitNoVerdict,
                       "compare, survey, curve, simulate with --c-library: no verdict, the C "
                       "function crashed or hung on a block (or, but for compare, answered one "
                       "otherwise than its table); with --hdl: the proof did not finish within "
                       "--proof-seconds"}},
                     "Each command's --help gives its own table.");
    }
    if (command == "survey" || command == "curve" || command == "simulate") {
        // One word is spliced into both special rows, so the three commands share a table: survey
        // loses its "survey", curve and simulate their "rates".
        const std::string report = command == "survey" ? "survey" : "rates";
        return Table({{kExitSuccess, "success"},
                      {kExitVerdictFails,
                       "with --hdl: the module is no function of the matrix's syndrome, so there "
                       "is no " +
                           report + " of it"},
                      kBadInput,
                      kInternal,
                      {kExitNoVerdict,
                       "with --hdl: the proof did not finish within --proof-seconds; with "
                       "--c-library: the function crashed or hung on a block, or answered a block "
                       "otherwise than its table; so there is no " +
                           report}});
    }
    // The fallback has no verdict rows, so it suits commands that can only succeed, be refused or
    // hit an internal fault.
    return Table({{kExitSuccess, "success"}, kBadInput, kInternal});
}

}  // namespace bchtool
