// The check and compare reports: the model made from the analysis, and its text and JSON forms.
//
// The text puts each fact into a sentence; the JSON names the same facts with keys, counts and
// position lists, so that scripts need not parse the sentences.
#include "bchtool/report.h"

#include <cstdio>
#include <iomanip>
#include <nlohmann/json.hpp>

#include "bchtool/version.h"
#include "blockcode/bit_strings.h"

namespace bchtool {

// "5", "7 and 3", "9, 4 and 2".
std::string JoinPositions(const std::vector<int>& positions) {
    std::string text;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (i > 0) text += i + 1 == positions.size() ? " and " : ", ";
        text += std::to_string(positions[i]);
    }
    return text;
}

std::string PositionsText(const std::vector<int>& positions) {
    return (positions.size() == 1 ? "position " : "positions ") + JoinPositions(positions);
}

using analysis::Agreement;
using analysis::CodeWord;
using analysis::PatternVerdict;
using analysis::PositionsOf;
using analysis::Report;
using analysis::Tally;
using nlohmann::ordered_json;

namespace {

constexpr int kPosition32 = analysis::kPositionOutsideField;

// "1 entry", "2 entries": a count with its noun in the right number.
std::string Count(std::uint64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string Hex(unsigned value) { return "0x" + blockcode::HexDigits(value, 3); }

std::string ErrorText(const std::vector<int>& at) {
    return (at.size() == 1 ? "the single error at " : "the double error at ") + PositionsText(at);
}

std::string ToggleText(const std::vector<int>& toggles) {
    return toggles.empty() ? "toggles nothing" : "toggles " + PositionsText(toggles);
}

// What the decoder under test says, in the window's terms.
std::string_view UnderTestReportText(Report report) {
    switch (report) {
        case Report::kNoError:
            return "reports 0 with a zero syndrome";
        case Report::kOneCorrected:
            return "reports 1";
        case Report::kTwoCorrected:
            return "reports 2";
        case Report::kUncorrectable:
            return "reports 0 with a nonzero syndrome";
    }
    return "?";
}

std::vector<int> RomPositions(std::uint8_t a, std::uint8_t b) {
    std::vector<int> positions;
    for (const std::uint8_t entry : {a, b}) {
        if (entry != 0) positions.push_back(entry);
    }
    return positions;
}

std::string RomText(const std::vector<int>& positions) {
    return positions.empty() ? "the ROM stores nothing"
                             : "the ROM stores " + PositionsText(positions);
}

std::vector<const PatternVerdict*> Disagreeing(const std::vector<PatternVerdict>& verdicts) {
    std::vector<const PatternVerdict*> found;
    for (const PatternVerdict& verdict : verdicts) {
        if (!verdict.agrees()) found.push_back(&verdict);
    }
    return found;
}

ordered_json TallyJson(const Tally& tally) {
    return {{"blocks", tally.blocks()}, {"agree", tally.agree}, {"disagree", tally.disagree}};
}

// ---- check: text ----

void WriteCodeFindings(std::ostream& out, const CheckReport& report) {
    if (report.checksTheCode) {
        out << "Code: the matrix checks the (32,21) code: every code block has syndrome 0 and the "
               "rank is 11\n";
        return;
    }
    if (!report.dataBitsNotInKernel.empty()) {
        const bool one = report.dataBitsNotInKernel.size() == 1;
        out << "Code: not a parity-check matrix of the (32,21) code: the code "
            << (one ? "block" : "blocks") << " of " << report.dataBitsNotInKernel.size()
            << " of the 21 data bits (at " << PositionsText(report.dataBitsNotInKernel) << ") "
            << (one ? "has" : "have")
            << " a nonzero syndrome, so the decoder under test finds errors in error-free "
               "blocks\n";
    }
    if (report.rank < analysis::kCheckRows) {
        out << (report.dataBitsNotInKernel.empty()
                    ? "Code: every code block has syndrome 0, but the rank is "
                    : "Rank: ")
            << report.rank << ", not 11: only 2^" << report.rank << " syndromes occur and 2^"
            << analysis::kPositions - report.rank
            << " blocks have syndrome 0, where the code has 2^21\n";
    }
}

void WriteColumnFindings(std::ostream& out, const CheckReport& report) {
    if (report.zeroColumns.empty() && report.repeatedColumns.empty()) {
        out << "Columns: all 32 nonzero and distinct: every single error has a syndrome of its "
               "own\n";
    }
    if (!report.zeroColumns.empty()) {
        const bool one = report.zeroColumns.size() == 1;
        out << (one ? "Zero column at " : "Zero columns at ") << PositionsText(report.zeroColumns)
            << ": a single error " << (one ? "there" : "at any of them")
            << " has syndrome 0 and is not seen\n";
    }
    for (const CheckReport::RepeatedColumn& group : report.repeatedColumns) {
        const int stored = group.positions.front();
        out << "Positions " << JoinPositions(group.positions) << " share column "
            << Hex(group.column) << ": the ROM stores position " << stored
            << " for that syndrome, so ";
        if (stored == kPosition32) {
            out << "these single errors are flagged, none corrected (32 reads as 0)\n";
        } else {
            const std::vector<int> others(group.positions.begin() + 1, group.positions.end());
            out << "a single error at " << PositionsText(others) << " is miscorrected at position "
                << stored << "\n";
        }
    }
}

}  // namespace

void WriteDoubleErrorFindings(std::ostream& out, int pairsWithBadColumns, int otherPairs,
                              const std::vector<CheckReport::Clash>& clashes, int checks) {
    if (pairsWithBadColumns > 0) {
        const bool one = pairsWithBadColumns == 1;
        out << "Double errors: " << pairsWithBadColumns
            << (one ? " involves a zero or repeated column and shares a syndrome through it"
                    : " involve a zero or repeated column and share syndromes through it")
            << " (not listed)\n";
    }
    if (clashes.empty() && otherPairs > 0) {
        out << "Double errors: " << (pairsWithBadColumns > 0 ? "the other " : "all ") << otherPairs
            << (otherPairs == 1 ? " has a syndrome of its own, not equal"
                                : " have syndromes of their own, none equal")
            << " to a single error's\n";
    }
    for (const CheckReport::Clash& clash : clashes) {
        out << "Syndrome 0x" << blockcode::HexDigits(clash.syndrome, (checks + 3) / 4)
            << " is shared by ";
        for (std::size_t i = 0; i < clash.patterns.size(); ++i) {
            if (i > 0) out << (i + 1 == clash.patterns.size() ? " and " : ", ");
            out << ErrorText(clash.patterns[i]);
        }
        out << ": " << RomText(clash.romStores) << "\n";
    }
}

namespace {

void WritePosition32Finding(std::ostream& out, const CheckReport& report) {
    if (report.position32Entries.empty()) {
        out << "Position 32: no ROM entry at a nonzero syndrome holds it\n";
        return;
    }
    out << "Position 32 does not fit the decoder's 5-bit position field: DecROM_A holds it in "
        << Count(report.position32InA, "entry", "entries") << " and DecROM_B in "
        << report.position32InB << ", each read as 0, so the decoder never corrects position 32 ("
        << report.position32Singles << " single and "
        << Count(report.position32Doubles, "double error", "double errors") << " stored with it)\n";
}

// ---- compare: text ----

constexpr std::string_view kAgreementRule =
    "the same corrected block and a matching report; the reference's 3 (uncorrectable) "
    "matches the decoder under test's count 0 with a nonzero syndrome, its 0 matches count 0 with "
    "a zero syndrome";

std::string_view NameOf(Agreement agreement) { return analysis::TermOf(agreement).name; }
std::string KeyOf(Agreement agreement) { return std::string(analysis::TermOf(agreement).key); }

void WritePatternLine(std::ostream& out, const ComparisonReport::PatternLine& line,
                      std::uint64_t codeBlocks) {
    out << "  " << PositionsText(line.positions) << ": ";
    if (line.sameOnEveryCodeBlock) {
        out << NameOf(line.agreement) << (line.forced ? ", forced" : "")
            << ": the decoder under test " << UnderTestReportText(line.underTestReport) << " and "
            << ToggleText(line.underTestToggles) << "\n";
    } else {
        const std::uint64_t wrong = line.codeBlocks[1] + line.codeBlocks[2];
        out << "disagree on " << wrong << " of " << codeBlocks << " code blocks ("
            << NameOf(Agreement::kWrongBitToggled) << " on " << line.codeBlocks[2] << ", "
            << NameOf(Agreement::kLeftUncorrected) << " on " << line.codeBlocks[1] << ")\n";
    }
}

void WriteVerdict(std::ostream& out, const ComparisonReport& report) {
    const std::string forced =
        "the " + std::to_string(report.forcedBlocks) + " blocks of " +
        Count(report.forcedPatterns, "forced error pattern", "forced error patterns");
    out << "Verdict: ";
    if (report.disagreeingBlocks == 0) {
        out << "the decoders agree on every block\n";
    } else if (report.disagreeingBlocks == report.forcedBlocks) {
        out << "the decoders disagree only where the position field forces it, on " << forced
            << "\n";
    } else {
        out << "the decoders disagree on "
            << Count(report.disagreeingBlocks - report.forcedBlocks, "block", "blocks")
            << " where nothing forces it";
        if (report.forcedBlocks > 0) out << ", besides " << forced;
        out << "\n";
    }
}

void WriteTableRow(std::ostream& out, const std::string& label, const Tally& tally) {
    out << std::left << std::setw(18) << label << std::right << std::setw(12) << tally.blocks()
        << std::setw(12) << tally.agree << std::setw(12) << tally.disagree << "\n";
}

ComparisonReport::PatternLine MakePatternLine(const PatternVerdict& verdict) {
    ComparisonReport::PatternLine line;
    line.positions = PositionsOf(verdict.pattern);
    line.agreement = verdict.worst();
    line.forced = analysis::ForcedByPositionField(verdict);
    line.codeBlocks = verdict.codeBlocks;
    line.sameOnEveryCodeBlock = verdict.sameOnEveryCodeBlock;
    line.underTestReport = verdict.underTest.report;
    line.underTestToggles = PositionsOf(verdict.underTest.block ^ verdict.pattern);
    return line;
}

ordered_json PatternLineJson(const ComparisonReport::PatternLine& line) {
    ordered_json codeBlocks;
    for (int a = 0; a < analysis::kAgreementCount; ++a)
        codeBlocks[KeyOf(static_cast<Agreement>(a))] = line.codeBlocks[a];
    ordered_json json{{"positions", line.positions},
                      {"disagreement", KeyOf(line.agreement)},
                      {"forced", line.forced},
                      {"codeBlocks", std::move(codeBlocks)}};
    if (line.sameOnEveryCodeBlock) {
        json["testReport"] = ReportName(line.underTestReport);
        json["testToggles"] = line.underTestToggles;
    }
    return json;
}

}  // namespace

// ---- check ----

CheckReport MakeCheckReport(const std::string& matrixName, const analysis::MatrixCheck& check) {
    CheckReport report;
    report.matrixName = matrixName;
    report.checksTheCode = check.checksTheCode();
    report.rank = check.rank;
    report.dataBitsNotInKernel = check.dataBitsNotInKernel;
    report.zeroColumns = check.zeroColumns;
    for (const analysis::MatrixCheck::ColumnGroup& group : check.repeatedColumns)
        report.repeatedColumns.push_back({group.column, group.positions});
    for (const analysis::MatrixCheck::Clash& clash : check.clashes) {
        CheckReport::Clash& out = report.clashes.emplace_back();
        out.syndrome = clash.syndrome;
        for (const linearcode::Word& pattern : clash.patterns)
            out.patterns.push_back(PositionsOf(pattern.toUint32()));
        out.romStores = RomPositions(clash.entries[0], clash.entries[1]);
    }
    report.pairsWithBadColumns = check.pairsWithBadColumns;
    report.otherPairs = check.otherPairs;
    for (const analysis::MatrixCheck::Entries& entry : check.entriesBeyondTheField) {
        const std::uint8_t a = entry.entries[0], b = entry.entries[1];
        report.position32Entries.push_back({entry.syndrome, a, b});
        report.position32InA += a == kPosition32;
        report.position32InB += b == kPosition32;
        if (a == 0 || b == 0) {
            ++report.position32Singles;
        } else {
            ++report.position32Doubles;
        }
    }
    return report;
}

void WriteText(std::ostream& out, const CheckReport& report) {
    out << "Matrix: " << report.matrixName << "\n";
    WriteCodeFindings(out, report);
    WriteColumnFindings(out, report);
    WriteDoubleErrorFindings(out, report.pairsWithBadColumns, report.otherPairs, report.clashes,
                             analysis::kCheckRows);
    WritePosition32Finding(out, report);
}

ordered_json ToJson(const CheckReport& report) {
    ordered_json repeated = ordered_json::array();
    for (const CheckReport::RepeatedColumn& group : report.repeatedColumns)
        repeated.push_back({{"column", group.column}, {"positions", group.positions}});
    ordered_json clashes = ordered_json::array();
    for (const CheckReport::Clash& clash : report.clashes) {
        clashes.push_back({{"syndrome", clash.syndrome},
                           {"patterns", clash.patterns},
                           {"romStores", clash.romStores}});
    }
    ordered_json entries = ordered_json::array();
    for (const CheckReport::Position32Entry& entry : report.position32Entries) {
        entries.push_back(
            {{"syndrome", entry.syndrome}, {"decRomA", entry.decRomA}, {"decRomB", entry.decRomB}});
    }
    return {{"matrix", report.matrixName},
            {"checksTheCode", report.checksTheCode},
            {"rank", report.rank},
            {"dataBitsNotInKernel", report.dataBitsNotInKernel},
            {"zeroColumns", report.zeroColumns},
            {"repeatedColumns", repeated},
            {"clashes", clashes},
            {"pairsWithZeroOrRepeatedColumn", report.pairsWithBadColumns},
            {"position32Entries", entries}};
}

// ---- compare ----

ComparisonReport MakeComparisonReport(const Comparison& comparison) {
    ComparisonReport report;
    report.matrixName = comparison.matrixName;
    report.bruteForce = comparison.bruteForce.has_value();
    report.threads = comparison.threads;
    report.bruteForceMatchesExact = comparison.bruteForceMatchesExact();
    report.classDimension = comparison.exact.classDimension;
    report.blocksPerClass = comparison.exact.blocksPerClass;
    report.agreementRule = kAgreementRule;
    const analysis::AgreementTable& table = comparison.table();
    for (int r = 0; r < analysis::kReportCount; ++r) {
        report.byReferenceResult[r] = {r, std::string(ReportName(static_cast<Report>(r))),
                                       table.byReference[r]};
    }
    report.total = table.total();

    const analysis::PatternSurvey& survey = comparison.survey;
    report.codeSyndromeDimension = survey.codeSyndromeDimension;
    report.codeBlocks = survey.codeBlocks;
    constexpr std::string_view kNames[] = {"Single", "Double"};
    for (int weight = 1; weight <= 2; ++weight) {
        ComparisonReport::ListedWeight& listed = report.singleAndDouble[weight - 1];
        listed.name = kNames[weight - 1];
        listed.patterns = survey.byWeight[weight].size();
        for (const PatternVerdict* verdict : Disagreeing(survey.byWeight[weight])) {
            listed.disagreeing.push_back(MakePatternLine(*verdict));
            if (!listed.disagreeing.back().forced) continue;
            ++listed.forced;
            report.forcedBlocks += verdict->disagreeingCodeBlocks();
        }
        report.forcedPatterns += listed.forced;
    }
    const auto triples = Disagreeing(survey.byWeight[3]);
    report.triple.patterns = survey.byWeight[3].size();
    report.triple.disagreeing = triples.size();
    for (const PatternVerdict* verdict : triples)
        report.triple.wrongBitToggled += verdict->worst() == Agreement::kWrongBitToggled;
    report.triple.leftUncorrected = triples.size() - report.triple.wrongBitToggled;
    report.disagreeingBlocks = report.total.disagree;
    return report;
}

void WriteText(std::ostream& out, const ComparisonReport& report) {
    out << "Matrix: " << report.matrixName << "\n";
    if (report.bruteForce) {
        out << "Received blocks: all " << report.total.blocks()
            << ", each decoded by both decoders on " << Count(report.threads, "thread", "threads")
            << "; the exact count over 2^" << report.classDimension << " classes "
            << (report.bruteForceMatchesExact ? "gives the same table" : "GIVES A DIFFERENT TABLE")
            << "\n";
    } else {
        out << "Received blocks: all " << report.total.blocks() << ", counted exactly over 2^"
            << report.classDimension << " syndrome classes of " << report.blocksPerClass
            << " blocks each\n";
    }
    out << "Agreement: " << report.agreementRule << "\n"
        << "Disagreements: " << analysis::DisagreementsDefinition() << "\n";
    if (report.codeSyndromeDimension > 0) {
        out << "Code blocks: the matrix gives the code blocks 2^" << report.codeSyndromeDimension
            << " different syndromes, so an error pattern's outcome can depend on the code block "
               "it hits\n";
    }
    out << "\n";
    out << std::left << std::setw(18) << "reference result" << std::right << std::setw(12)
        << "blocks" << std::setw(12) << "agree" << std::setw(12) << "disagree"
        << "\n";
    for (const ComparisonReport::ResultRow& row : report.byReferenceResult)
        WriteTableRow(out, std::to_string(row.result) + " " + row.name, row.tally);
    WriteTableRow(out, "all", report.total);
    out << "\n";

    for (const ComparisonReport::ListedWeight& listed : report.singleAndDouble) {
        out << listed.name << " errors: " << listed.disagreeing.size() << " of " << listed.patterns
            << " disagree";
        if (listed.forced == listed.disagreeing.size() && listed.forced > 0) {
            out << ", all forced";
        } else if (listed.forced > 0) {
            out << ", " << listed.forced << " of them forced";
        }
        out << "\n";
        for (const ComparisonReport::PatternLine& line : listed.disagreeing)
            WritePatternLine(out, line, report.codeBlocks);
    }
    out << "Triple errors: " << report.triple.disagreeing << " of " << report.triple.patterns
        << " disagree";
    if (report.triple.disagreeing > 0) {
        out << " (" << report.triple.wrongBitToggled << " " << NameOf(Agreement::kWrongBitToggled)
            << ", " << report.triple.leftUncorrected << " " << NameOf(Agreement::kLeftUncorrected)
            << ")";
    }
    out << "\n";
    WriteVerdict(out, report);
}

ordered_json ToJson(const ComparisonReport& report) {
    ordered_json json{{"matrix", report.matrixName},
                      {"method", report.bruteForce ? "brute force" : "exact"}};
    if (report.bruteForce) {
        json["threads"] = report.threads;
        json["bruteForceMatchesExact"] = report.bruteForceMatchesExact;
    }
    json["classDimension"] = report.classDimension;
    json["blocksPerClass"] = report.blocksPerClass;
    json["agreement"] = report.agreementRule;
    json["forcedRule"] = analysis::kForcedMeaning;
    ordered_json rows = ordered_json::array();
    for (const ComparisonReport::ResultRow& row : report.byReferenceResult) {
        ordered_json entry{{"result", row.result}, {"name", row.name}};
        entry.update(TallyJson(row.tally));
        rows.push_back(std::move(entry));
    }
    json["byReferenceResult"] = std::move(rows);
    json["total"] = TallyJson(report.total);
    json["codeSyndromeDimension"] = report.codeSyndromeDimension;

    constexpr const char* kKeys[] = {"singleErrors", "doubleErrors"};
    for (std::size_t w = 0; w < report.singleAndDouble.size(); ++w) {
        const ComparisonReport::ListedWeight& listed = report.singleAndDouble[w];
        ordered_json lines = ordered_json::array();
        for (const ComparisonReport::PatternLine& line : listed.disagreeing)
            lines.push_back(PatternLineJson(line));
        json[kKeys[w]] = {{"patterns", listed.patterns},
                          {"disagreeing", listed.disagreeing.size()},
                          {"forced", listed.forced},
                          {"disagree", std::move(lines)}};
    }
    json["tripleErrors"] = {{"patterns", report.triple.patterns},
                            {"disagreeing", report.triple.disagreeing},
                            {KeyOf(Agreement::kWrongBitToggled), report.triple.wrongBitToggled},
                            {KeyOf(Agreement::kLeftUncorrected), report.triple.leftUncorrected}};
    json["verdict"] = {{"disagreeingBlocks", report.disagreeingBlocks},
                       {"forcedBlocks", report.forcedBlocks},
                       {"forcedPatterns", report.forcedPatterns},
                       {"everyDisagreementForced", report.passes(false)}};
    return json;
}

namespace {

// nlohmann's indented form (two spaces a level, "key": value, empty containers as {} and []),
// with the binary values of ExactNumber written as their digits.
void DumpJson(std::string& text, const ordered_json& value, int indent) {
    const std::string inner(static_cast<std::size_t>(indent + 2), ' ');
    const auto scalar = [](const ordered_json& v) {
        return v.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    };
    if (value.is_binary()) {
        const auto& digits = value.get_binary();
        text.append(digits.begin(), digits.end());
    } else if (value.is_object() && !value.empty()) {
        text += "{\n";
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            text += first ? "" : ",\n";
            first = false;
            text += inner + scalar(ordered_json(key)) + ": ";
            DumpJson(text, member, indent + 2);
        }
        text += "\n" + std::string(static_cast<std::size_t>(indent), ' ') + "}";
    } else if (value.is_array() && !value.empty()) {
        text += "[\n";
        bool first = true;
        for (const ordered_json& element : value) {
            text += first ? "" : ",\n";
            first = false;
            text += inner;
            DumpJson(text, element, indent + 2);
        }
        text += "\n" + std::string(static_cast<std::size_t>(indent), ' ') + "]";
    } else {
        text += scalar(value);
    }
}

}  // namespace

void WriteJson(std::ostream& out, const ordered_json& json) {
    ordered_json document{{"tool", "bchtool"}, {"version", kVersion}, {"schema", kJsonSchema}};
    for (const auto& [key, value] : json.items()) document[key] = value;
    std::string text;
    DumpJson(text, document, 0);
    out << text << "\n";
}

ordered_json ExactNumber(const analysis::Count& count) {
    const std::string digits = count.ToDecimal();
    return ordered_json::binary(std::vector<std::uint8_t>(digits.begin(), digits.end()));
}

}  // namespace bchtool
