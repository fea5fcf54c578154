/*
 * Compares the bench's pair of decoders and turns the outcome into a flat report and then JSON.
 * CompareBench reads the matrix, builds the pair, counts agreement exactly and surveys the error
 * patterns. MakeComparisonReport derives from this the rows, the pattern lines and the forced
 * totals, and ToJson writes them without counting anew. A brute-force result is optional in a
 * Comparison, and CompareBench leaves it unset.
 */
#include "verdicts/compare.h"

#include "analysis/outcomes.h"
#include "matrixdecoder/parity_matrix.h"

namespace verdicts {

using analysis::Agreement;
using analysis::PatternVerdict;
using analysis::PositionsOf;
using analysis::Report;
using analysis::Tally;
using nlohmann::ordered_json;

namespace {

// Goes into the report as text for the reader; the counting does not consult it.
constexpr std::string_view kAgreementRule =
    "the same corrected block and a matching report; the reference's 3 (uncorrectable) "
    "matches the decoder under test's count 0 with a nonzero syndrome, its 0 matches count 0 with "
    "a zero syndrome";

std::string KeyOf(Agreement agreement) { return std::string(analysis::TermOf(agreement).key); }

// The result points into the vector passed in, so that vector must outlive it and must not be
// resized meanwhile. The order of the patterns is kept.
std::vector<const PatternVerdict*> Disagreeing(const std::vector<PatternVerdict>& verdicts) {
    std::vector<const PatternVerdict*> found;
    for (const PatternVerdict& verdict : verdicts) {
        if (!verdict.agrees()) found.push_back(&verdict);
    }
    return found;
}

// Writes the counts as ordinary JSON numbers, without the exact decimal form that CountsJson uses
// for general codes.
ordered_json TallyJson(const Tally& tally) {
    return {{"blocks", tally.blocks()}, {"agree", tally.agree}, {"disagree", tally.disagree}};
}

// Copies a verdict into plain report fields. The report and toggles under test are filled in
// whether or not they hold for every code block; sameOnEveryCodeBlock must be checked before they
// are used, as PatternLineJson does.
ComparisonReport::PatternLine MakePatternLine(const PatternVerdict& verdict) {
    ComparisonReport::PatternLine line;
    line.positions = PositionsOf(verdict.pattern);
    line.agreement = verdict.worst();
    line.forced = analysis::ForcedByPositionField(verdict);
    line.codeBlocks = verdict.codeBlocks;
    line.sameOnEveryCodeBlock = verdict.sameOnEveryCodeBlock;
    line.underTestReport = verdict.underTest.report;
    // XOR of the decoder's output with the error pattern leaves the bits the decoder changed:
    // pattern 0110 and output 0100 give 0010, one toggle.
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
    // When the answer varies from one code block to another there is no single report or toggle
    // list to show, so both keys are omitted.
    if (line.sameOnEveryCodeBlock) {
        json["testReport"] = ReportName(line.underTestReport);
        json["testToggles"] = line.underTestToggles;
    }
    return json;
}

}  // namespace

// Gathers everything the outputs need, so that they can work from the report alone. Singles and
// doubles get a line for each disagreeing pattern, triples only totals.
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
    // The loop number serves as row number, as Report value and as index into the table, so the
    // three must stay aligned.
    for (int r = 0; r < analysis::kReportCount; ++r) {
        report.byReferenceResult[r] = {r, std::string(ReportName(static_cast<Report>(r))),
                                       table.byReference[r]};
    }
    report.total = table.total();

    const analysis::PatternSurvey& survey = comparison.survey;
    report.codeSyndromeDimension = survey.codeSyndromeDimension;
    report.codeBlocks = survey.codeBlocks;
    constexpr std::string_view kNames[] = {"Single", "Double"};
    // byWeight is indexed by the weight itself, while singleAndDouble and kNames start at 0, hence
    // the weight - 1.
    for (int weight = 1; weight <= 2; ++weight) {
        ComparisonReport::ListedWeight& listed = report.singleAndDouble[weight - 1];
        listed.name = kNames[weight - 1];
        listed.patterns = survey.byWeight[weight].size();
        for (const PatternVerdict* verdict : Disagreeing(survey.byWeight[weight])) {
            listed.disagreeing.push_back(MakePatternLine(*verdict));
            // An unforced pattern stays in the list but adds nothing to the forced totals. A
            // forced one that disagrees on 3 code blocks adds 1 to listed.forced and 3 to
            // forcedBlocks.
            if (!listed.disagreeing.back().forced) continue;
            ++listed.forced;
            report.forcedBlocks += verdict->disagreeingCodeBlocks();
        }
        report.forcedPatterns += listed.forced;
    }
    const auto triples = Disagreeing(survey.byWeight[3]);
    report.triple.patterns = survey.byWeight[3].size();
    report.triple.disagreeing = triples.size();
    // The comparison yields a bool, which adds 1 for each triple whose worst outcome is a wrongly
    // toggled bit.
    for (const PatternVerdict* verdict : triples)
        report.triple.wrongBitToggled += verdict->worst() == Agreement::kWrongBitToggled;
    // Taken as the remainder, which relies on a disagreeing pattern having one of just two worst
    // outcomes: 10 disagreeing with 7 wrongly toggled leave 3.
    report.triple.leftUncorrected = triples.size() - report.triple.wrongBitToggled;
    report.disagreeingBlocks = report.total.disagree;
    return report;
}

// Insertion order is the order of the output. WithOrigin looks for the key "matrix" to place the
// decoder's description, so renaming that key would move the description to the end.
ordered_json ToJson(const ComparisonReport& report) {
    ordered_json json{{"matrix", report.matrixName},
                      {"method", report.bruteForce ? "brute force" : "exact"}};
    // The thread count and the cross-check are written for a brute-force run only; the exact
    // method is reported without them.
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
        // The number of disagreeing patterns is read from the report's list, not from lines, which
        // is moved away in this same expression.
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

// Runs the exact count and the pattern survey on the same pair. Only the exact count is given the
// number of threads.
Comparison CompareBench(const analysis::DecoderPair& pair, const std::string& matrixName,
                        unsigned threads) {
    Comparison comparison;
    comparison.matrixName = matrixName;
    comparison.exact = analysis::CountAgreementExactly(pair, {}, threads);
    comparison.survey = analysis::SurveyErrorPatterns(pair);
    return comparison;
}

// ReadParityMatrix fills matrix through its last argument, so it has to run before BenchPair
// builds the decoders from it.
Comparison CompareBench(const Judged& judged) {
    matrixdecoder::ParityMatrix matrix;
    matrixdecoder::ReadParityMatrix(
        judged::ReadMatrixFile(judged.standardInput, judged.matrixFile, "matrix file"),
        judged.matrixFile, matrix);
    return CompareBench(judged.decoder.BenchPair(matrix), judged.matrixFile, judged.threads);
}

}  // namespace verdicts
