// `bchtool check MATRIX`: what the matrix is, seen from the decoder it builds. With --code, whether
// it is a parity-check matrix of that code, its zero and repeated columns, and the positions its
// ROM's field cannot carry, in the bench's sentences.
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "analysis/matrix_check.h"
#include "analysis/workers.h"
#include "bchtool/report.h"
#include "blockcode/bit_strings.h"
#include "code_option.h"
#include "command.h"
#include "hardware/rom_formats.h"
#include "linearcode/decoder_rom.h"
#include "linearcode/gf2.h"
#include "numbers.h"

namespace bchtool {
namespace {

using CodeCheck = analysis::MatrixCheck;

// The stored positions of a clash, as the report lists them: the tables' nonzero entries.
std::vector<int> RomStores(const CodeCheck::Clash& clash) {
    // The list can be shorter than the number of tables, so its places do not say which table an
    // entry came from.
    std::vector<int> stores;
    for (const std::uint8_t entry : clash.entries) {
        // An entry of 0 names no position, since positions count from 1, so entries 7 and 0 are
        // listed as 7 alone.
        if (entry != 0) stores.push_back(entry);
    }
    return stores;
}

// The repeated columns as the report lists them: by their highest position, highest first.
std::vector<CodeCheck::ColumnGroup> ByHighestPosition(std::vector<CodeCheck::ColumnGroup> groups) {
    // front() needs every group to hold a position and to have its highest one first. The groups
    // come by value, so the order inside the MatrixCheck stays as it was.
    std::ranges::sort(groups, [](const auto& a, const auto& b) {
        return a.positions.front() > b.positions.front();
    });
    return groups;
}

// Rounds up to whole hex digits, so that columns of one matrix all come out equally wide: 11
// checks give (11 + 3) / 4 = 3 digits, 8 checks give 2.
std::string ColumnHex(std::uint32_t column, int checks) {
    return "0x" + blockcode::HexDigits(column, (checks + 3) / 4);
}

// The positions that carry the code's data, highest first: data bit j is at the j-th (encode's
// data word has data bit 0 as its most significant bit in msb-first order).
std::vector<int> DataPositions(const linearcode::LinearCode& code) {
    // The order of dataIndices() is kept and not sorted here, because WriteCodeText takes the
    // first element as the place of data bit 0.
    std::vector<int> positions;
    for (const int index : code.dataIndices())
        positions.push_back(linearcode::PositionOfIndex(code.length(), index));
    return positions;
}

// "7 to 5 and 3": the positions, highest first, runs of three or more as ranges.
std::string PositionRunsText(std::vector<int> positions) {
    // A run is found by comparing neighbours, each one less than the one before, so the list must
    // be in falling order first. The sort works on the function's own copy, and the caller's order
    // survives.
    std::ranges::sort(positions, std::greater<>());
    std::vector<std::string> parts;
    // Each turn takes one run from i to j and goes on behind it. For 9, 8, 4, 3, 2 the first turn
    // stops at 8 and the second at 2, which gives "9, 8 and 4 to 2".
    for (std::size_t i = 0; i < positions.size();) {
        std::size_t j = i;
        while (j + 1 < positions.size() && positions[j + 1] == positions[j] - 1) ++j;
        // A difference of 2 means three positions. A pair is written as two parts, since "9 to 8"
        // would be no shorter than naming both.
        if (j - i >= 2) {
            parts.push_back(std::to_string(positions[i]) + " to " + std::to_string(positions[j]));
        } else {
            for (std::size_t m = i; m <= j; ++m) parts.push_back(std::to_string(positions[m]));
        }
        i = j + 1;
    }
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The conditional is evaluated before the +=, so the last part gets " and " and the ones
        // between get a comma. A single part gets neither.
        if (i > 0) text += i + 1 == parts.size() ? " and " : ", ";
        text += parts[i];
    }
    return text;
}

// Has two separate paths, chosen by whether --code was given: the bench's own check through
// MakeDecoderPair and CheckMatrix, and RunCode for a named code. Both print text or JSON and turn
// "checks the code" into the exit status. The code of --code must be read in Prepare before
// Inputs() or Run is called.
class CheckCommand : public Command {
public:
    explicit CheckCommand(CLI::App& app)
        : Command(app.add_subcommand(
              "check",
              "Says what MATRIX is: whether it checks the (32,21) code, which single and double "
              "errors it cannot tell apart, and which ROM entries the 5-bit position field cannot "
              "carry")) {
        // CLI11 keeps references to the members bound here and fills them when the line is parsed,
        // so the object must stay at its address from now on. Command forbids copying, and the
        // object is made directly on the heap.
        subcommand().add_option("MATRIX", matrixFile_, "Matrix file")->required();
        subcommand().add_flag("--json", json_, "Print the findings as JSON");
        subcommand()
            .add_option("--threads", threads_,
                        "Threads of the scan of the ROM's entries, 1 to 1024 (default: all "
                        "available); the findings are the same for any number")
            ->transform(Count(1, 1024));
        code_.Add(subcommand());
    }

    // Without --code there is nothing to read ahead, and the matrix itself is loaded in Run. The
    // matrix name goes along to the code option's Read.
    void Prepare(const RunOptions& options) override {
        if (code_.given()) code_.Read(options, matrixFile_);
    }

    int Run(const CommandContext& context) override {
        // The branch comes before the matrix is loaded, because RunCode loads it through the code
        // option and not through the plain LoadMatrix.
        if (code_.given()) return RunCode(context);
        const analysis::DecoderPair pair =
            analysis::MakeDecoderPair(LoadMatrix(context, matrixFile_));
        const CheckReport report =
            MakeCheckReport(matrixFile_, analysis::CheckMatrix(pair, threads_));
        if (json_) {
            WriteJson(context.out, ToJson(report));
        } else {
            WriteText(context.out, report);
        }
        // Clashes and unreadable positions are findings of the report, but the status here looks
        // at checksTheCode alone.
        return report.checksTheCode ? kExitSuccess : kExitVerdictFails;
    }

    std::vector<std::string> Inputs() const override {
        std::vector<std::string> inputs = code_.Inputs();
        // The matrix goes in front of the code's own files because ReadsMatrixFirst() is left at
        // true, and a refused output then names the first input as the matrix.
        inputs.insert(inputs.begin(), matrixFile_);
        return inputs;
    }

private:
    int RunCode(const CommandContext& context) const {
        const CodeUnderTest tested = code_.LoadMatrix(context, matrixFile_);
        // The ROM is built from the matrix under test, not from the code's own matrix, so the
        // findings about entries and positions describe the decoder that this matrix would give.
        const CodeCheck check = analysis::CheckCodeMatrix(
            tested.code, tested.matrix, BuildRomUnderTest(tested, code_.romTables()), threads_);
        if (json_) {
            WriteJson(context.out, CodeJson(check));
        } else {
            WriteCodeText(context.out, check);
        }
        return check.checksTheCode() ? kExitSuccess : kExitVerdictFails;
    }

    void WriteCodeText(std::ostream& out, const CodeCheck& check) const {
        const linearcode::LinearCode& code = code_.code();
        // n is the block length, k the number of data bits and r the number of checks; the
        // sentences below count blocks as powers of 2 of these.
        const int n = code.length(), k = code.dimension(), r = code.checkCount();
        const std::string title = hardware::CodeTitle(code);
        out << "Matrix: " << matrixFile_ << "\n";
        if (check.checksTheCode()) {
            out << "Code: the matrix checks " << title
                << ": every code block has syndrome 0 and the rank is " << r << "\n";
        }
        // Each data bit listed here stands for the code block that it generates. One such block
        // with a nonzero syndrome is enough to show that the matrix does not check the code.
        if (!check.dataBitsNotInKernel.empty()) {
            const bool one = check.dataBitsNotInKernel.size() == 1;
            out << "Code: not a parity-check matrix of " << title << ": the code "
                << (one ? "block" : "blocks") << " of " << check.dataBitsNotInKernel.size()
                << " of the " << k << " data bits (at " << PositionsText(check.dataBitsNotInKernel)
                << ") " << (one ? "has" : "have")
                << " a nonzero syndrome, so the decoder under test finds errors in error-free "
                   "blocks\n";
        }
        // Low rank can come alone or together with the finding above, so only the opening words
        // change. For n = 32, k = 21 and r = 11, a rank of 10 gives 2^10 syndromes and 2^22 blocks
        // of syndrome 0, where the code has 2^21.
        if (check.rank < r) {
            out << (check.dataBitsNotInKernel.empty()
                        ? "Code: every code block has syndrome 0, but the rank is "
                        : "Rank: ")
                << check.rank << ", not " << r << ": only 2^" << check.rank
                << " syndromes occur and 2^" << n - check.rank
                << " blocks have syndrome 0, where the code has 2^" << k << "\n";
        }
        const std::vector<int> data = DataPositions(code);
        std::vector<int> checks;
        // Walks down from n, so the check positions are found highest first, as everything not
        // holding data.
        for (int position = n; position >= 1; --position) {
            if (!code.isData(linearcode::IndexOfPosition(n, position))) checks.push_back(position);
        }
        // PositionRunsText sorts a copy, so data.front() is still the place of data bit 0 even if
        // the data positions are not in falling order.
        out << "Data: the " << k << " data " << (k == 1 ? "bit is" : "bits are") << " at "
            << (k == 1 ? "position " : "positions ") << PositionRunsText(data)
            << ", data bit 0 (an msb-first data word's most significant bit) at " << data.front()
            << "; the " << r << (r == 1 ? " check at " : " checks at ") << PositionRunsText(checks)
            << "\n";
        if (check.zeroColumns.empty() && check.repeatedColumns.empty()) {
            out << "Columns: all " << n
                << " nonzero and distinct: every single error has a syndrome of its own\n";
        }
        if (!check.zeroColumns.empty()) {
            const bool one = check.zeroColumns.size() == 1;
            out << (one ? "Zero column at " : "Zero columns at ")
                << PositionsText(check.zeroColumns) << ": a single error "
                << (one ? "there" : "at any of them") << " has syndrome 0 and is not seen\n";
        }
        // Tells whether the position field loses this position. Such a position is read back as 0,
        // which the decoder takes as nothing to correct, and that changes the sentence for a
        // repeated column below.
        const auto unreadable = [&](int position) {
            return std::ranges::any_of(
                check.unreadable, [position](const auto& u) { return u.position == position; });
        };
        for (const auto& [column, positions] : ByHighestPosition(check.repeatedColumns)) {
            // Columns that are equal give one syndrome, and one ROM entry can hold just one
            // position for it: the first of the group, its highest.
            const int stored = positions.front();
            out << "Positions " << JoinPositions(positions) << " share column "
                << ColumnHex(column, r) << ": the ROM stores position " << stored
                << " for that syndrome, so ";
            if (unreadable(stored)) {
                out << "these single errors are flagged, none corrected (" << stored
                    << " reads as 0)\n";
            } else {
                // All positions of the group but the stored one. If 20 and 7 share a column and 20
                // can be read, an error at 7 is answered by toggling 20, which leaves two wrong
                // bits.
                const std::vector<int> others(positions.begin() + 1, positions.end());
                out << "a single error at " << PositionsText(others)
                    << " is miscorrected at position " << stored << "\n";
            }
        }
        // Without the scan of the pairs there is nothing to say about double errors, so the whole
        // section is left out instead of printing counts of zero.
        if (check.pairsChecked) {
            std::vector<CheckReport::Clash> clashes;
            for (const CodeCheck::Clash& clash : check.clashes) {
                // The clashes are copied into the form of the bench's report so that both paths
                // share WriteDoubleErrorFindings. The reference is used up before the next
                // emplace_back, which may move the elements.
                CheckReport::Clash& listed = clashes.emplace_back();
                listed.syndrome = clash.syndrome;
                for (const linearcode::Word& pattern : clash.patterns)
                    listed.patterns.push_back(PositionsOf(pattern));
                listed.romStores = RomStores(clash);
            }
            WriteDoubleErrorFindings(out, check.pairsWithBadColumns, check.otherPairs, clashes,
                                     check.checks);
        }
        if (check.unreadable.empty()) {
            out << "Positions: the decoder's " << check.fieldBits
                << "-bit position field reads every position 1 to " << n << "\n";
        }
        for (const CodeCheck::Unreadable& u : check.unreadable) {
            out << "Position " << u.position << " does not fit the decoder's " << check.fieldBits
                << "-bit position field: ";
            // The wording is spelled out for the first table and shortened for the rest: entries 1
            // and 31 give "DecROM_A holds it in 1 entry and DecROM_B in 31". The cast to char is
            // needed, as 'A' + j alone would print as a number.
            for (std::size_t j = 0; j < u.entries.size(); ++j) {
                out << (j == 0                      ? ""
                        : j + 1 == u.entries.size() ? " and "
                                                    : ", ")
                    << "DecROM_" << static_cast<char>('A' + j) << " "
                    << (j == 0 ? "holds it in " : "in ") << u.entries[j]
                    << (j == 0 ? (u.entries[j] == 1 ? " entry" : " entries") : "");
            }
            out << ", each read as 0, so the decoder never corrects position " << u.position
                << "\n";
        }
    }

    // The pattern's positions, highest first.
    std::vector<int> PositionsOf(const linearcode::Word& pattern) const {
        const int n = code_.code().length();
        std::vector<int> positions;
        // Index 0 is the highest position, so walking the indices upwards gives the positions in
        // falling order without a sort.
        for (int i = 0; i < n; ++i) {
            if (pattern.test(i)) positions.push_back(linearcode::PositionOfIndex(n, i));
        }
        return positions;
    }

    nlohmann::ordered_json CodeJson(const CodeCheck& check) const {
        using nlohmann::ordered_json;
        // array() makes an empty list print as []; a default ordered_json with nothing pushed
        // would print as null.
        ordered_json repeated = ordered_json::array();
        for (const auto& [column, positions] : ByHighestPosition(check.repeatedColumns))
            repeated.push_back({{"column", column}, {"positions", positions}});
        ordered_json clashes = ordered_json::array();
        for (const CodeCheck::Clash& clash : check.clashes) {
            ordered_json patterns = ordered_json::array();
            for (const linearcode::Word& pattern : clash.patterns)
                patterns.push_back(PositionsOf(pattern));
            // Pairs that start with a string make the JSON library build an object here, not a
            // nested array.
            clashes.push_back({{"syndrome", clash.syndrome},
                               {"patterns", std::move(patterns)},
                               {"romStores", RomStores(clash)}});
        }
        ordered_json unreadable = ordered_json::array();
        for (const CodeCheck::Unreadable& u : check.unreadable)
            unreadable.push_back({{"position", u.position}, {"entries", u.entries}});
        // An ordered_json keeps the keys in the order written. Columns and syndromes stay plain
        // numbers here, while the text report shows a column in hex.
        return {{"code", CodeJsonOf(code_.code(), code_.romTables())},
                {"matrix", matrixFile_},
                {"checksTheCode", check.checksTheCode()},
                {"rank", check.rank},
                {"dataPositions", DataPositions(code_.code())},
                {"dataBitsNotInKernel", check.dataBitsNotInKernel},
                {"zeroColumns", check.zeroColumns},
                {"repeatedColumns", repeated},
                {"clashes", clashes},
                {"pairsWithZeroOrRepeatedColumn", check.pairsWithBadColumns},
                {"positionFieldBits", check.fieldBits},
                {"unreadablePositions", unreadable}};
    }

    std::string matrixFile_;
    bool json_ = false;
    // The default holds when --threads is not given; Count checks only a value that comes from the
    // command line.
    unsigned threads_ = analysis::AvailableProcessors();
    CodeOption code_;
};

}  // namespace

std::unique_ptr<Command> AddCheckCommand(CLI::App& app) {
    return std::make_unique<CheckCommand>(app);
}

}  // namespace bchtool
