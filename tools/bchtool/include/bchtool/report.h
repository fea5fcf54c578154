// The reports of `bchtool check` and `bchtool compare`: plain words for people, JSON for scripts;
// and the one JSON writer of every command.
//
// Each command's findings are first gathered into a report model (MakeCheckReport,
// MakeComparisonReport), a plain struct of the facts its sentences state, already in the report's
// terms: positions numbered as the window numbers them, 32 at the left, listed highest first. The
// model is then rendered either way: WriteText for people, ToJson (then WriteJson) for scripts,
// so the two forms cannot drift apart. The words for what a decoder did are those of
// analysis/outcomes.h.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/agreement.h"
#include "analysis/count.h"
#include "analysis/error_patterns.h"
#include "analysis/matrix_check.h"
#include "verdicts/compare.h"
#include "verdicts/json.h"

namespace bchtool {

// Positions in words: JoinPositions gives "5", "7 and 3", "9, 4 and 2"; PositionsText puts
// "position " or "positions " before them.
std::string JoinPositions(const std::vector<int>& positions);
std::string PositionsText(const std::vector<int>& positions);

// ---- check ----

struct CheckReport {
    struct RepeatedColumn {
        unsigned column = 0;
        std::vector<int> positions;  // highest first; the ROM stores the first
    };
    struct Clash {
        unsigned syndrome = 0;
        std::vector<std::vector<int>> patterns;  // each pattern's positions, highest first
        std::vector<int> romStores;              // the positions the ROM stores (0 to 2)
    };
    struct Position32Entry {
        unsigned syndrome = 0;
        int decRomA = 0;
        int decRomB = 0;
    };

    std::string matrixName;
    bool checksTheCode = false;
    int rank = 0;
    std::vector<int> dataBitsNotInKernel;
    std::vector<int> zeroColumns;
    std::vector<RepeatedColumn> repeatedColumns;
    std::vector<Clash> clashes;
    int pairsWithBadColumns = 0;
    int otherPairs = 0;  // the double errors not involving a zero or repeated column
    std::vector<Position32Entry> position32Entries;
    int position32InA = 0;      // entries of DecROM_A holding 32
    int position32InB = 0;      // entries of DecROM_B holding 32
    int position32Singles = 0;  // of those entries, the ones storing a single error
    int position32Doubles = 0;  // and the ones storing a double error
};

CheckReport MakeCheckReport(const std::string& matrixName, const analysis::MatrixCheck& check);
void WriteText(std::ostream& out, const CheckReport& report);

// The double-error lines of a check, for the bench's code and any other (a syndrome of `checks`
// bits in hexadecimal): the pairs that share syndromes through a zero or repeated column, the
// others when none clash, then each shared syndrome with its patterns and what the ROM stores.
void WriteDoubleErrorFindings(std::ostream& out, int pairsWithBadColumns, int otherPairs,
                              const std::vector<CheckReport::Clash>& clashes, int checks);
nlohmann::ordered_json ToJson(const CheckReport& report);

// ---- compare ----

// The comparison's model and its JSON (verdicts/compare.h); its text here.
using verdicts::Comparison;
using verdicts::ComparisonReport;
using verdicts::MakeComparisonReport;
using verdicts::ToJson;
void WriteText(std::ostream& out, const ComparisonReport& report);

using verdicts::ExactNumber;
using verdicts::kJsonSchema;

// A command's JSON output: the object `json` after the keys every output starts with, "tool"
// ("bchtool"), "version" (bchtool's) and "schema" (kJsonSchema) (verdicts::Document), indented by
// two, and a line end; an ExactNumber written as all of its decimal digits (verdicts/json.h).
// Bytes that are not UTF-8 (a file name is any bytes) become U+FFFD, so the output is always
// valid JSON.
void WriteJson(std::ostream& out, const nlohmann::ordered_json& json);

}  // namespace bchtool
