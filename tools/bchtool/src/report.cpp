// Text and JSON forms of the check and compare reports.
#include "bchtool/report.h"

#include <cstdio>
#include <iomanip>

#include "json_writer.h"

namespace bchtool {

using namespace analysis;  // TEMP
namespace {

constexpr std::uint8_t kPosition32 = 32;

std::string Hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%03X", value);
    return text;
}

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

std::string PatternText(CodeWord pattern) { return PositionsText(PositionsOf(pattern)); }

std::string ErrorText(CodeWord pattern) {
    const std::vector<int> at = PositionsOf(pattern);
    return (at.size() == 1 ? "the single error at " : "the double error at ") + PositionsText(at);
}

std::string ToggleText(CodeWord toggles) {
    return toggles == 0 ? "toggles nothing" : "toggles " + PatternText(toggles);
}

// What the decoder under test says, in the window's terms.
std::string UnderTestReportText(Report report) {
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

std::string RomText(std::uint8_t a, std::uint8_t b) {
    const std::vector<int> positions = RomPositions(a, b);
    return positions.empty() ? "the ROM stores nothing"
                             : "the ROM stores " + PositionsText(positions);
}

// ---- check ----

void WriteCodeFindings(std::ostream& out, const MatrixCheck& check) {
    if (check.checksTheCode()) {
        out << "Code: the matrix checks the (32,21) code: every code block has syndrome 0 and the "
               "rank is 11\n";
        return;
    }
    if (!check.dataBitsNotInKernel.empty()) {
        out << "Code: not a parity-check matrix of the (32,21) code: the code blocks of "
            << check.dataBitsNotInKernel.size() << " of the 21 data bits (at "
            << PositionsText(check.dataBitsNotInKernel)
            << ") have a nonzero syndrome, so the decoder under test finds errors in error-free "
               "blocks\n";
    }
    if (check.rank < kCheckRows) {
        out << (check.dataBitsNotInKernel.empty()
                    ? "Code: every code block has syndrome 0, but the rank is "
                    : "Rank: ")
            << check.rank << ", not 11: only 2^" << check.rank << " syndromes occur and 2^"
            << kPositions - check.rank << " blocks have syndrome 0, where the code has 2^21\n";
    }
}

void WriteColumnFindings(std::ostream& out, const MatrixCheck& check) {
    if (check.zeroColumns.empty() && check.repeatedColumns.empty()) {
        out << "Columns: all 32 nonzero and distinct: every single error has a syndrome of its "
               "own\n";
    }
    if (!check.zeroColumns.empty()) {
        const bool one = check.zeroColumns.size() == 1;
        out << (one ? "Zero column at " : "Zero columns at ") << PositionsText(check.zeroColumns)
            << ": a single error " << (one ? "there" : "at any of them")
            << " has syndrome 0 and is not seen\n";
    }
    for (const ColumnGroup& group : check.repeatedColumns) {
        out << "Positions " << JoinPositions(group.positions) << " share column "
            << Hex(group.value) << ": the ROM stores position " << group.positions.front()
            << " for that syndrome, so ";
        const std::vector<int> others(group.positions.begin() + 1, group.positions.end());
        if (group.positions.front() == kPosition32) {
            out << "none of these single errors is corrected (32 reads as 0)\n";
        } else {
            out << "a single error at " << PositionsText(others) << " is miscorrected at position "
                << group.positions.front() << "\n";
        }
    }
}

void WriteClashFindings(std::ostream& out, const MatrixCheck& check) {
    constexpr int kPairs = kPositions * (kPositions - 1) / 2;
    if (check.pairsWithBadColumns > 0) {
        out << "Double errors: " << check.pairsWithBadColumns
            << " involve a zero or repeated column and share syndromes through it (not listed)\n";
    }
    if (check.clashes.empty() && check.pairsWithBadColumns < kPairs) {
        const int rest = kPairs - check.pairsWithBadColumns;
        out << "Double errors: " << (check.pairsWithBadColumns > 0 ? "the other " : "all ") << rest
            << " have syndromes of their own, none equal to a single error's\n";
    }
    for (const SyndromeClash& clash : check.clashes) {
        out << "Syndrome " << Hex(clash.syndrome) << " is shared by ";
        for (std::size_t i = 0; i < clash.patterns.size(); ++i) {
            if (i > 0) out << (i + 1 == clash.patterns.size() ? " and " : ", ");
            out << ErrorText(clash.patterns[i]);
        }
        out << ": " << RomText(clash.romA, clash.romB) << "\n";
    }
}

void WritePosition32Finding(std::ostream& out, const MatrixCheck& check) {
    if (check.position32Entries.empty()) {
        out << "Position 32: no ROM entry at a nonzero syndrome holds it\n";
        return;
    }
    int inA = 0, inB = 0, singles = 0;
    for (const RomEntry& entry : check.position32Entries) {
        inA += entry.romA == kPosition32;
        inB += entry.romB == kPosition32;
        singles += entry.romA == 0 || entry.romB == 0;
    }
    const auto pairs = check.position32Entries.size() - static_cast<std::size_t>(singles);
    out << "Position 32 does not fit the decoder's 5-bit position field: DecROM_A holds it in "
        << inA << " entries and DecROM_B in " << inB
        << ", each read as 0, so the decoder never corrects position 32 (" << singles
        << " single and " << pairs << " double errors stored with it)\n";
}

// ---- compare ----

constexpr std::string_view kAgreementRule =
    "the same corrected block and a matching report; the reference's 3 (uncorrectable) "
    "matches the decoder under test's count 0 with a nonzero syndrome, its 0 matches count 0 with "
    "a "
    "zero syndrome";

std::vector<const PatternVerdict*> Disagreeing(const std::vector<PatternVerdict>& verdicts) {
    std::vector<const PatternVerdict*> found;
    for (const PatternVerdict& verdict : verdicts) {
        if (!verdict.agrees()) found.push_back(&verdict);
    }
    return found;
}

void WritePatternLine(std::ostream& out, const PatternVerdict& verdict, std::uint64_t codeBlocks) {
    out << "  " << PatternText(verdict.pattern) << ": ";
    if (verdict.sameOnEveryCodeBlock) {
        out << OutcomeName(verdict.worst()) << ": the decoder under test "
            << UnderTestReportText(verdict.underTest.report) << " and "
            << ToggleText(verdict.underTest.block ^ verdict.pattern) << "\n";
    } else {
        const std::uint64_t wrong = verdict.codeBlocks[1] + verdict.codeBlocks[2];
        out << "disagree on " << wrong << " of " << codeBlocks << " code blocks (miscorrected on "
            << verdict.codeBlocks[2] << ", not corrected on " << verdict.codeBlocks[1] << ")\n";
    }
}

void WriteTableRow(std::ostream& out, const std::string& label, const Tally& tally) {
    out << std::left << std::setw(18) << label << std::right << std::setw(12) << tally.blocks()
        << std::setw(12) << tally.agree << std::setw(12) << tally.disagree << "\n";
}

const char* const kWeightNames[] = {"", "Single", "Double", "Triple"};
const char* const kWeightKeys[] = {"", "singleErrors", "doubleErrors", "tripleErrors"};

void WriteOutcomeBlocks(JsonWriter& json, const PatternVerdict& verdict) {
    json.Key("codeBlocks");
    json.BeginObject();
    json.Key("agree");
    json.Number(verdict.codeBlocks[0]);
    json.Key("notCorrected");
    json.Number(verdict.codeBlocks[1]);
    json.Key("miscorrected");
    json.Number(verdict.codeBlocks[2]);
    json.EndObject();
}

}  // namespace

bool Comparison::allUpToTwoAgree() const {
    return Disagreeing(survey.byWeight[1]).empty() && Disagreeing(survey.byWeight[2]).empty();
}

void WriteCheckText(std::ostream& out, const std::string& matrixName, const MatrixCheck& check) {
    out << "Matrix: " << matrixName << "\n";
    WriteCodeFindings(out, check);
    WriteColumnFindings(out, check);
    WriteClashFindings(out, check);
    WritePosition32Finding(out, check);
}

void WriteCheckJson(std::ostream& out, const std::string& matrixName, const MatrixCheck& check) {
    JsonWriter json(out);
    json.BeginObject();
    json.Key("matrix");
    json.String(matrixName);
    json.Key("checksTheCode");
    json.Bool(check.checksTheCode());
    json.Key("rank");
    json.Number(static_cast<std::uint64_t>(check.rank));
    json.Key("dataBitsNotInKernel");
    json.Numbers(check.dataBitsNotInKernel);
    json.Key("zeroColumns");
    json.Numbers(check.zeroColumns);
    json.Key("repeatedColumns");
    json.BeginArray();
    for (const ColumnGroup& group : check.repeatedColumns) {
        json.BeginObject();
        json.Key("column");
        json.Number(group.value);
        json.Key("positions");
        json.Numbers(group.positions);
        json.EndObject();
    }
    json.EndArray();
    json.Key("clashes");
    json.BeginArray();
    for (const SyndromeClash& clash : check.clashes) {
        json.BeginObject();
        json.Key("syndrome");
        json.Number(clash.syndrome);
        json.Key("patterns");
        json.BeginArray();
        for (const CodeWord pattern : clash.patterns) json.Numbers(PositionsOf(pattern));
        json.EndArray();
        json.Key("romStores");
        json.Numbers(RomPositions(clash.romA, clash.romB));
        json.EndObject();
    }
    json.EndArray();
    json.Key("pairsWithZeroOrRepeatedColumn");
    json.Number(static_cast<std::uint64_t>(check.pairsWithBadColumns));
    json.Key("position32Entries");
    json.BeginArray();
    for (const RomEntry& entry : check.position32Entries) {
        json.BeginObject();
        json.Key("syndrome");
        json.Number(entry.syndrome);
        json.Key("decRomA");
        json.Number(entry.romA);
        json.Key("decRomB");
        json.Number(entry.romB);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
}

void WriteComparisonText(std::ostream& out, const Comparison& comparison) {
    const ExactAgreement& exact = comparison.exact;
    out << "Matrix: " << comparison.matrixName << "\n";
    if (comparison.bruteForce) {
        out << "Received blocks: all " << comparison.table().total().blocks()
            << ", each decoded by both decoders on " << comparison.threads
            << " threads; the exact count over 2^" << exact.classDimension << " classes "
            << (comparison.bruteForceMatchesExact() ? "gives the same table"
                                                    : "GIVES A DIFFERENT TABLE")
            << "\n";
    } else {
        out << "Received blocks: all " << exact.table.total().blocks()
            << ", counted exactly over 2^" << exact.classDimension << " syndrome classes of "
            << exact.blocksPerClass << " blocks each\n";
    }
    out << "Agreement: " << kAgreementRule << "\n";
    if (comparison.survey.codeSyndromeDimension > 0) {
        out << "Code blocks: the matrix gives the code blocks 2^"
            << comparison.survey.codeSyndromeDimension
            << " different syndromes, so an error pattern's outcome can depend on the code block "
               "it hits\n";
    }
    out << "\n";
    out << std::left << std::setw(18) << "reference result" << std::right << std::setw(12)
        << "blocks" << std::setw(12) << "agree" << std::setw(12) << "disagree"
        << "\n";
    for (int r = 0; r < kReportCount; ++r) {
        WriteTableRow(out,
                      std::to_string(r) + " " + std::string(ReportName(static_cast<Report>(r))),
                      comparison.table().byReference[r]);
    }
    WriteTableRow(out, "all", comparison.table().total());
    out << "\n";

    const PatternSurvey& survey = comparison.survey;
    int disagreeingUpToTwo = 0;
    for (int weight = 1; weight <= 2; ++weight) {
        const auto disagreeing = Disagreeing(survey.byWeight[weight]);
        disagreeingUpToTwo += static_cast<int>(disagreeing.size());
        out << kWeightNames[weight] << " errors: " << disagreeing.size() << " of "
            << survey.byWeight[weight].size() << " disagree\n";
        for (const PatternVerdict* verdict : disagreeing)
            WritePatternLine(out, *verdict, survey.codeBlocks);
    }
    const auto triples = Disagreeing(survey.byWeight[3]);
    std::size_t miscorrected = 0;
    for (const PatternVerdict* verdict : triples)
        miscorrected += verdict->worst() == Outcome::kMiscorrected;
    out << "Triple errors: " << triples.size() << " of " << survey.byWeight[3].size()
        << " disagree";
    if (!triples.empty())
        out << " (" << miscorrected << " miscorrected, " << triples.size() - miscorrected
            << " not corrected)";
    out << "\n";
    if (disagreeingUpToTwo == 0) {
        out << "Verdict: every error pattern of weight 1 or 2 agrees\n";
    } else {
        out << "Verdict: " << disagreeingUpToTwo << " error patterns of weight 1 or 2 disagree\n";
    }
}

void WriteComparisonJson(std::ostream& out, const Comparison& comparison) {
    const ExactAgreement& exact = comparison.exact;
    const AgreementTable& table = comparison.table();
    JsonWriter json(out);
    json.BeginObject();
    json.Key("matrix");
    json.String(comparison.matrixName);
    json.Key("method");
    json.String(comparison.bruteForce ? "brute force" : "exact");
    if (comparison.bruteForce) {
        json.Key("threads");
        json.Number(comparison.threads);
        json.Key("bruteForceMatchesExact");
        json.Bool(comparison.bruteForceMatchesExact());
    }
    json.Key("classDimension");
    json.Number(static_cast<std::uint64_t>(exact.classDimension));
    json.Key("blocksPerClass");
    json.Number(exact.blocksPerClass);
    json.Key("agreement");
    json.String(kAgreementRule);
    json.Key("byReferenceResult");
    json.BeginArray();
    for (int r = 0; r < kReportCount; ++r) {
        json.BeginObject();
        json.Key("result");
        json.Number(static_cast<std::uint64_t>(r));
        json.Key("name");
        json.String(ReportName(static_cast<Report>(r)));
        json.Key("blocks");
        json.Number(table.byReference[r].blocks());
        json.Key("agree");
        json.Number(table.byReference[r].agree);
        json.Key("disagree");
        json.Number(table.byReference[r].disagree);
        json.EndObject();
    }
    json.EndArray();
    json.Key("total");
    json.BeginObject();
    json.Key("blocks");
    json.Number(table.total().blocks());
    json.Key("agree");
    json.Number(table.total().agree);
    json.Key("disagree");
    json.Number(table.total().disagree);
    json.EndObject();
    json.Key("codeSyndromeDimension");
    json.Number(static_cast<std::uint64_t>(comparison.survey.codeSyndromeDimension));

    for (int weight = 1; weight <= 3; ++weight) {
        const auto& verdicts = comparison.survey.byWeight[weight];
        const auto disagreeing = Disagreeing(verdicts);
        json.Key(kWeightKeys[weight]);
        json.BeginObject();
        json.Key("patterns");
        json.Number(verdicts.size());
        json.Key("disagreeing");
        json.Number(disagreeing.size());
        if (weight == 3) {
            std::uint64_t miscorrected = 0;
            for (const PatternVerdict* verdict : disagreeing)
                miscorrected += verdict->worst() == Outcome::kMiscorrected;
            json.Key("miscorrected");
            json.Number(miscorrected);
            json.Key("notCorrected");
            json.Number(disagreeing.size() - miscorrected);
        } else {
            json.Key("disagree");
            json.BeginArray();
            for (const PatternVerdict* verdict : disagreeing) {
                json.BeginObject();
                json.Key("positions");
                json.Numbers(PositionsOf(verdict->pattern));
                json.Key("outcome");
                json.String(OutcomeName(verdict->worst()));
                WriteOutcomeBlocks(json, *verdict);
                if (verdict->sameOnEveryCodeBlock) {
                    json.Key("testReport");
                    json.String(ReportName(verdict->underTest.report));
                    json.Key("testToggles");
                    json.Numbers(PositionsOf(verdict->underTest.block ^ verdict->pattern));
                }
                json.EndObject();
            }
            json.EndArray();
        }
        json.EndObject();
    }
    json.Key("allWeightUpToTwoAgree");
    json.Bool(comparison.allUpToTwoAgree());
    json.EndObject();
}

}  // namespace bchtool
