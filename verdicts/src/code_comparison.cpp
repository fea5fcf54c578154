/*
 * Compares a decoder under test with the reference decoder of the same linear code and writes the
 * verdict as JSON. CompareCode loads the matrix and the ROM and builds a CodeComparison, whose
 * constructor does the exact counting: agreement first, then the judge, then the blocks whose
 * disagreement is forced. Rows, passes and ToJson read those stored results. ListPatterns instead
 * walks the error patterns anew at each call and gives up when that would take too much work.
 * Block counts stay exact Count values up to the JSON.
 */
#include "verdicts/code_comparison.h"

#include <algorithm>

#include "analysis/error_patterns.h"
#include "analysis/outcomes.h"
#include "linearcode/decoder_rom.h"
#include "verdicts/json.h"

namespace verdicts {

using analysis::PatternJudge;
using nlohmann::ordered_json;

namespace {

// "0 no error", "1 one corrected", ..., "3 uncorrectable" after the last count the reference
// corrects, as the bench's table numbers its rows.
std::string ReportRowName(int report, int errors) {
    // Indexed by the number of corrected errors, 0 to 10; larger numbers are written in digits
    // instead.
    static const char* const kWords[] = {"no error", "one",   "two",   "three", "four", "five",
                                         "six",      "seven", "eight", "nine",  "ten"};
    // The name starts with the row number and one space, and ToJson cuts at that first space. With
    // errors = 2, report 2 gives "2 two corrected" and report 3 gives "3 uncorrectable".
    std::string name = std::to_string(report) + " ";
    if (report > errors) return name + "uncorrectable";
    if (report == 0) return name + kWords[0];
    return name + (report <= 10 ? kWords[report] : std::to_string(report)) + " corrected";
}

// A function of its own so that the constructor's initializer list can call it and still translate
// the memory-limit error. The handler returns no value, so RefuseAboveMemoryLimit has to leave by
// itself.
analysis::CodeAgreement CountAgreement(const linearcode::TableDecoder& reference,
                                       const linearcode::TableDecoder& underTest,
                                       std::uint64_t memoryLimit, unsigned threads) {
    try {
        return analysis::CountCodeAgreement(reference, underTest, memoryLimit, threads);
    } catch (const analysis::MemoryLimitError& e) {
        judged::RefuseAboveMemoryLimit(e);
    }
}

// Indexed by pattern weight. ListPatterns starts at weight 1 and stops at 3 at the latest, so
// entry 0 is only a placeholder and the index stays inside the array.
constexpr const char* kWeightKeys[] = {"", "singleErrors", "doubleErrors", "tripleErrors"};

// The two kinds of disagreement take their keys from TermOf, as the pattern listing does, so both
// parts of the JSON use the same terms.
ordered_json CountsJson(const analysis::AgreementCounts& c) {
    return ordered_json{{"blocks", ExactNumber(c.blocks())},
                        {"agree", ExactNumber(c.agree)},
                        {"disagree", ExactNumber(c.disagree())},
                        {std::string(analysis::TermOf(analysis::Agreement::kLeftUncorrected).key),
                         ExactNumber(c.leftUncorrected)},
                        {std::string(analysis::TermOf(analysis::Agreement::kWrongBitToggled).key),
                         ExactNumber(c.wrongBitToggled)}};
}

// The listing's keys, "singleErrors", "doubleErrors" and the next weight's count, as the bench's
// JSON has them; every count of code blocks exact.
void AddPatternsJson(ordered_json& json, const CodeComparison& comparison) {
    const PatternJudge& judge = comparison.judge();
    analysis::Count work;
    const int n = comparison.code().code().length();
    // An empty list adds no key at all, so a reader of the JSON must allow for these entries being
    // absent.
    for (const CodeComparison::ListedWeight& listing : comparison.ListPatterns(work)) {
        const analysis::Count patterns = analysis::Binomial(n, listing.weight);
        if (!listing.listed) {
            // The array worst is indexed by the numeric value of an Agreement, so the literals 2
            // and 1 must stay equal to kWrongBitToggled and kLeftUncorrected.
            json[kWeightKeys[listing.weight]] = {
                {"patterns", ExactNumber(patterns)},
                {"disagreeing", listing.disagreeing()},
                {std::string(analysis::TermOf(analysis::Agreement::kWrongBitToggled).key),
                 listing.worst[2]},
                {std::string(analysis::TermOf(analysis::Agreement::kLeftUncorrected).key),
                 listing.worst[1]}};
            continue;
        }
        ordered_json lines = ordered_json::array();
        for (const CodeComparison::ListedLine& line : listing.lines) {
            ordered_json codeBlocks;
            // The verdict counts classes; multiplying by the blocks in a class turns them into
            // code blocks.
            for (int a = 0; a < analysis::kAgreementCount; ++a) {
                codeBlocks[std::string(analysis::TermOf(static_cast<analysis::Agreement>(a)).key)] =
                    ExactNumber(judge.blocksPerClass() *
                                line.verdict.classes[static_cast<std::size_t>(a)]);
            }
            ordered_json entry{
                {"positions", comparison.PositionsOf(line.pattern)},
                {"disagreement", std::string(analysis::TermOf(line.verdict.worst).key)},
                {"forced", line.forced},
                {"codeBlocks", std::move(codeBlocks)}};
            // A single table entry describes the decoder's answer only if it is the same for the
            // whole pattern; otherwise the three test keys are left out.
            if (line.verdict.same) {
                const linearcode::TableEntry& test = line.verdict.underTest;
                entry["testFlagged"] = test.report == linearcode::kFlagged;
                // kFlagged is a marker and not a number of errors, so a flagged entry is written
                // with count 0 and told apart by testFlagged.
                entry["testCount"] = test.report == linearcode::kFlagged ? 0 : test.report;
                entry["testToggles"] = comparison.PositionsOf(test.toggle);
            }
            lines.push_back(std::move(entry));
        }
        json[kWeightKeys[listing.weight]] = {{"patterns", ExactNumber(patterns)},
                                             {"disagreeing", listing.disagreeing()},
                                             {"forced", listing.forced},
                                             {"disagree", std::move(lines)}};
    }
}

}  // namespace

// Members are initialised in the order the header declares them, so code_, reference_ and
// underTest_ must be declared before agreement_ and judge_, and judge_ before forced_. The later
// initializers read underTest_, because the parameter of the similar name has been moved from.
CodeComparison::CodeComparison(const judged::CodeOption& code, linearcode::TableDecoder underTest,
                               int fieldBits, std::uint64_t memoryLimit, unsigned threads)
    : code_(code),
      reference_(judged::ReferenceDecoderOf(code.code())),
      underTest_(std::move(underTest)),
      fieldBits_(fieldBits),
      agreement_(CountAgreement(reference_, underTest_, memoryLimit, threads)),
      judge_(code.code(), reference_, underTest_, fieldBits),
      forced_(analysis::CountForced(code.code(), judge_, code.romTables())) {}

// The comparison is strict: a field of 5 bits has 32 values, so length 31 passes and length 32
// does not.
bool CodeComparison::fieldReadsEveryPosition() const {
    return code_.code().length() < (1 << fieldBits_);
}

// Strict demands no disagreement at all. Otherwise the total must equal the forced blocks exactly,
// so one block beyond them fails.
bool CodeComparison::passes(bool strict) const {
    return agreement_.total().disagree() == (strict ? analysis::Count(0) : forced_.blocks);
}

// Gives one row for each count from 0 to the number of ROM tables and a last one for flagged
// blocks: 2 tables give rows 0 to 3. A count that byCount does not reach gets zeros, so the number
// of rows depends on the code alone.
std::vector<std::pair<std::string, analysis::AgreementCounts>> CodeComparison::Rows() const {
    const int errors = code_.romTables();
    std::vector<std::pair<std::string, analysis::AgreementCounts>> rows;
    for (int report = 0; report <= errors; ++report) {
        const analysis::AgreementCounts counts =
            static_cast<std::size_t>(report) < agreement_.byCount.size()
                ? agreement_.byCount[static_cast<std::size_t>(report)]
                : analysis::AgreementCounts{};
        rows.emplace_back(ReportRowName(report, errors), counts);
    }
    rows.emplace_back(ReportRowName(errors + 1, errors), agreement_.flagged);
    return rows;
}

// Judges the patterns of weight 1 up to one above the listed weights. That last weight is only
// tallied, while lighter ones also get a line for each disagreeing pattern. The parameter work is
// set before the early return, so a caller can see the estimate even when the list is empty.
std::vector<CodeComparison::ListedWeight> CodeComparison::ListPatterns(
    analysis::Count& work) const {
    const int n = code_.code().length();
    const int listed = std::min(code_.romTables(), 2);
    // Estimates the effort from the heaviest weight alone. For n = 32 and listed = 2 that is 4960
    // patterns times the classes, so the cap of 2^26 = 67108864 admits up to 13530 classes.
    work = analysis::Binomial(n, listed + 1) * static_cast<std::uint64_t>(judge_.classes());
    std::vector<ListedWeight> weights;
    if (listed == 0 || work > analysis::Count(std::uint64_t{1} << 26)) return weights;
    for (int weight = 1; weight <= listed + 1; ++weight) {
        ListedWeight listing;
        listing.weight = weight;
        listing.listed = weight <= listed;
        analysis::ForEachPattern(n, weight, [&](const linearcode::Word& pattern) {
            const PatternJudge::Verdict verdict = judge_.Judge(pattern);
            // Tallied before the return below, so agreeing patterns and those of the unlisted
            // weight are counted too.
            ++listing.worst[static_cast<std::size_t>(verdict.worst)];
            if (verdict.worst == analysis::Agreement::kAgree || !listing.listed) return;
            // Asked only for listed disagreements; the forced count of the unlisted weight is
            // therefore not raised here.
            const bool forced = judge_.Forced(pattern);
            listing.forced += forced ? 1 : 0;
            listing.lines.push_back({pattern, verdict, forced});
        });
        weights.push_back(std::move(listing));
    }
    return weights;
}

// Translates bit indices to positions through PositionOfIndex. The result follows the order of the
// indices.
std::vector<int> CodeComparison::PositionsOf(const linearcode::Word& pattern) const {
    const int n = code_.code().length();
    std::vector<int> positions;
    for (int i = 0; i < n; ++i) {
        if (pattern.test(i)) positions.push_back(linearcode::PositionOfIndex(n, i));
    }
    return positions;
}

std::unique_ptr<const CodeComparison> CompareCode(const Judged& judged) {
    const judged::CodeUnderTest tested =
        judged.code.LoadMatrix(judged.standardInput, judged.matrixFile);
    const linearcode::DecoderRom rom = judged.decoder.CodeRom(tested, judged.code.romTables());
    return std::make_unique<const CodeComparison>(
        judged.code, linearcode::DecoderOfRom(tested.matrix, rom), rom.fieldBits,
        judged.memoryLimit, judged.threads);
}

// The keys come out in the order they are inserted, which is why the pattern listing is added
// between the totals and the verdict.
ordered_json ToJson(const CodeComparison& comparison, const std::string& matrixFile) {
    const analysis::CodeAgreement& agreement = comparison.agreement();
    ordered_json rows = ordered_json::array();
    int result = 0;
    for (const auto& [label, c] : comparison.Rows()) {
        // Splits the label again: "3 uncorrectable" becomes result 3, from the running counter,
        // and name "uncorrectable".
        ordered_json entry{{"result", result++}, {"name", label.substr(label.find(' ') + 1)}};
        entry.update(CountsJson(c));
        rows.push_back(std::move(entry));
    }
    const analysis::Count disagreeing = agreement.total().disagree();
    const judged::CodeOption& code = comparison.code();
    ordered_json json = {{"code", CodeJson(code.code(), code.romTables())},
                         {"matrix", matrixFile},
                         {"method", "exact"},
                         {"classDimension", agreement.stackedRank},
                         {"blocksPerClass", ExactNumber(agreement.blocksPerPair())},
                         {"positionFieldBits", comparison.fieldBits()},
                         {"byReferenceResult", std::move(rows)},
                         {"total", CountsJson(agreement.total())},
                         {"codeSyndromeDimension", agreement.testCosetDimension}};
    AddPatternsJson(json, comparison);
    json["verdict"] = {{"disagreeingBlocks", ExactNumber(disagreeing)},
                       {"forcedBlocks", ExactNumber(comparison.forced().blocks)},
                       {"forcedPatterns", comparison.forced().patterns},
                       {"everyDisagreementForced", disagreeing == comparison.forced().blocks}};
    return json;
}

}  // namespace verdicts
