// `bchtool compare MATRIX`: the exact agreement over all 2^32 received blocks, optionally checked
// by brute force and drawn as the agreement map. With --code, the exact agreement of any code's
// decoders by cosets (analysis/code_agreement.h), by the reference's report, and the verdict.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iomanip>

#include "analysis/agreement.h"
#include "analysis/code_agreement.h"
#include "analysis/error_patterns.h"
#include "analysis/outcomes.h"
#include "analysis/workers.h"
#include "bchtool/drawing.h"
#include "bchtool/report.h"
#include "code_option.h"
#include "command.h"
#include "hardware/rom_formats.h"
#include "linearcode/decoder_rom.h"
#include "numbers.h"

namespace bchtool {
namespace {

// "\rbrute force:  37% of 4294967296 blocks, 3.1 s" redrawn in place.
analysis::BruteForceProgress TerminalProgress(std::ostream& err) {
    const auto start = std::chrono::steady_clock::now();
    return [&err, start](std::uint64_t done, std::uint64_t total) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char line[96];
        std::snprintf(line, sizeof line, "\rbrute force: %3d%% of %llu blocks, %.1f s",
                      static_cast<int>(100 * done / total), static_cast<unsigned long long>(total),
                      seconds);
        err << line << (done == total ? "\n" : "") << std::flush;
    };
}

// ---- the comparison of --code's decoders ----

// The error patterns on which no ROM read through its position field can agree with the reference:
// a pattern the reference corrects, holding positions the field reads as 0, on which the decoder
// under test corrects every other position of it, toggles nothing else and reports that count
// (flags it, when nothing is left), alike on every code block. Such a pattern's blocks are
// distinct from every other corrected pattern's, the reference's patterns lying in disjoint
// spheres.
struct ForcedCount {
    analysis::Count blocks;
    std::uint64_t patterns = 0;
};

ForcedCount CountForced(const linearcode::LinearCode& code,
                        const linearcode::TableDecoder& reference,
                        const linearcode::TableDecoder& underTest, int fieldBits, int errors) {
    const int n = code.length();
    linearcode::Word unreadable;
    for (int position = 1; position <= n; ++position) {
        if ((position & ((1 << fieldBits) - 1)) == 0)
            unreadable.set(linearcode::IndexOfPosition(n, position));
    }
    ForcedCount forced;
    if (unreadable.none()) return forced;
    // The syndromes the code blocks give the decoder under test: a basis, then its span.
    std::vector<std::uint32_t> basis;
    for (const linearcode::Word& block : code.generator()) {
        std::uint32_t v = underTest.syndromeOf(block);
        for (const std::uint32_t b : basis) v = std::min(v, v ^ b);
        if (v != 0) {
            basis.push_back(v);
            std::ranges::sort(basis, std::greater<>());
        }
    }
    std::vector<std::uint32_t> offsets{0};
    for (const std::uint32_t b : basis) {
        const std::size_t size = offsets.size();
        for (std::size_t i = 0; i < size; ++i) offsets.push_back(offsets[i] ^ b);
    }
    const analysis::Count blocksPerPattern = analysis::Count(1) << code.dimension();
    const std::function<void(linearcode::Word, int, int)> visit = [&](linearcode::Word pattern,
                                                                      int weight, int next) {
        if ((pattern & unreadable).any()) {
            const linearcode::TableEntry corrected{pattern, static_cast<std::uint8_t>(weight)};
            const linearcode::Word left = pattern & ~unreadable;
            const linearcode::TableEntry expected{
                left,
                left.none() ? linearcode::kFlagged : static_cast<std::uint8_t>(left.popcount())};
            const std::uint32_t s = underTest.syndromeOf(pattern);
            const bool alike = std::ranges::all_of(
                offsets, [&](std::uint32_t x) { return underTest.entry(s ^ x) == expected; });
            if (reference.entry(reference.syndromeOf(pattern)) == corrected && alike) {
                ++forced.patterns;
                forced.blocks += blocksPerPattern;
            }
        }
        if (weight == errors) return;
        for (int i = next; i < n; ++i) {
            linearcode::Word wider = pattern;
            wider.set(i);
            visit(wider, weight + 1, i + 1);
        }
    };
    visit(linearcode::Word(), 0, 0);
    return forced;
}

// "0 no error", "1 one corrected", ..., "3 uncorrectable" after the last count the reference
// corrects, as the bench's table numbers its rows.
std::string ReportRowName(int report, int errors) {
    static const char* const kWords[] = {"no error", "one",   "two",   "three", "four", "five",
                                         "six",      "seven", "eight", "nine",  "ten"};
    std::string name = std::to_string(report) + " ";
    if (report > errors) return name + "uncorrectable";
    if (report == 0) return name + kWords[0];
    return name + (report <= 10 ? kWords[report] : std::to_string(report)) + " corrected";
}

class CompareCommand : public Command {
public:
    explicit CompareCommand(CLI::App& app)
        : Command(app.add_subcommand(
              "compare",
              "Exact agreement of the decoder under test (ROM built from MATRIX) with the "
              "reference decoder over all 2^32 received blocks, and the verdict: whether they "
              "disagree only where the ROM's 5-bit position field forces it")) {
        CLI::App& sub = subcommand();
        sub.add_option("MATRIX", matrixFile_, "Matrix file")->required();
        sub.add_flag("--json", json_, "Print the comparison as JSON");
        sub.add_flag("--strict", strict_,
                     "Fail (exit status 1) on forced disagreements too, i.e. on any block");
        mapOption_ =
            sub.add_option(
                   "--map", mapFile_,
                   "Also draw the 32x32 agreement map of single and double errors to this PNG file")
                ->type_name("FILE");
        sub.add_flag("--brute-force", bruteForce_,
                     "Also decode every one of the 2^32 blocks with both decoders and print that "
                     "table (a few seconds on 2 threads)");
        sub.add_option("--threads", threads_,
                       "Threads of the brute force, 1 to 1024 (default: all available)")
            ->transform(Count(1, 1024))
            ->needs("--brute-force");
        code_.Add(sub);
        memory_.Add(sub);
    }

    void Prepare(const RunOptions& options) override {
        if (!code_.given()) return;
        if (mapOption_->count() > 0) {
            throw UsageError(
                "--map draws the bench's 32 x 32 map of its own decoders; with --code it is not "
                "drawn (run compare without --code for the bench's map)");
        }
        if (bruteForce_) {
            throw UsageError(
                "--brute-force decodes the bench's 2^32 blocks; with --code the count is exact "
                "only");
        }
        code_.Read(options, matrixFile_);
    }

    int Run(const CommandContext& context) override {
        if (code_.given()) return RunCode(context);
        Comparison comparison;
        comparison.matrixName = matrixFile_;
        const analysis::DecoderPair pair =
            analysis::MakeDecoderPair(LoadMatrix(context, matrixFile_));
        comparison.exact = analysis::CountAgreementExactly(pair);
        comparison.survey = analysis::SurveyErrorPatterns(pair);
        if (bruteForce_) {
            comparison.threads = threads_;
            comparison.bruteForce = analysis::CountAgreementByBruteForce(
                pair, {}, threads_,
                context.options.progressOnTerminal ? TerminalProgress(context.err)
                                                   : analysis::BruteForceProgress{});
        }

        const ComparisonReport report = MakeComparisonReport(comparison);
        if (json_) {
            WriteJson(context.out, ToJson(report));
        } else {
            WriteText(context.out, report);
        }
        // The report stands on its own; a map that cannot be written is reported after it.
        if (mapOption_->count() > 0) {
            const DrawingFunctions& drawing =
                context.options.drawing != nullptr ? *context.options.drawing : LoadDrawing();
            WriteAgreementMap(drawing, mapFile_, analysis::AgreementGridOf(comparison.survey),
                              matrixFile_, context.output);
        }
        if (!comparison.bruteForceMatchesExact()) {
            context.err << "bchtool: the brute force and the exact count differ; this is a "
                           "fault in bchtool\n";
            return kExitInternalFault;
        }
        return report.passes(strict_) ? kExitSuccess : kExitVerdictFails;
    }

    std::vector<std::string> Inputs() const override {
        std::vector<std::string> inputs = code_.Inputs();
        inputs.insert(inputs.begin(), matrixFile_);
        return inputs;
    }
    std::vector<files::PlannedOutput> Outputs() const override {
        if (mapOption_->count() == 0) return {};
        return {{mapFile_, "agreement map"}};
    }

private:
    int RunCode(const CommandContext& context) const {
        const linearcode::LinearCode& code = code_.code();
        const CodeUnderTest tested = code_.LoadMatrix(context, matrixFile_);
        const linearcode::DecoderRom rom = BuildRomUnderTest(tested, code_.romTables());
        const linearcode::TableDecoder reference = ReferenceDecoderOf(code);
        const linearcode::TableDecoder underTest = linearcode::DecoderOfRom(tested.matrix, rom);
        analysis::CodeAgreement agreement;
        try {
            agreement = analysis::CountCodeAgreement(reference, underTest, memory_.limit());
        } catch (const analysis::MemoryLimitError& e) {
            RefuseAboveMemoryLimit(e);
        }
        const ForcedCount forced =
            CountForced(code, reference, underTest, rom.fieldBits, code_.romTables());
        const analysis::Count disagreeing = agreement.total().disagree();
        const bool passes = disagreeing == (strict_ ? analysis::Count(0) : forced.blocks);
        if (json_) {
            WriteJson(context.out, CodeJson(agreement, forced, rom.fieldBits));
        } else {
            WriteCodeText(context.out, agreement, forced, rom.fieldBits);
        }
        return passes ? kExitSuccess : kExitVerdictFails;
    }

    // The rows of the table: the reference's reports 0..t, then the blocks it flags.
    std::vector<std::pair<std::string, analysis::AgreementCounts>> CodeRows(
        const analysis::CodeAgreement& agreement) const {
        const int errors = code_.romTables();
        std::vector<std::pair<std::string, analysis::AgreementCounts>> rows;
        for (int report = 0; report <= errors; ++report) {
            const analysis::AgreementCounts counts =
                static_cast<std::size_t>(report) < agreement.byCount.size()
                    ? agreement.byCount[static_cast<std::size_t>(report)]
                    : analysis::AgreementCounts{};
            rows.emplace_back(ReportRowName(report, errors), counts);
        }
        rows.emplace_back(ReportRowName(errors + 1, errors), agreement.flagged);
        return rows;
    }

    // Whether the field reads every position: then no disagreement is forced.
    bool FieldReadsEveryPosition(int fieldBits) const {
        return code_.code().length() < (1 << fieldBits);
    }

    void WriteCodeText(std::ostream& out, const analysis::CodeAgreement& agreement,
                       const ForcedCount& forced, int fieldBits) const {
        const analysis::Count total = agreement.total().blocks();
        out << "Matrix: " << matrixFile_ << "\n"
            << "Code: " << hardware::CodeTitle(code_.code()) << "\n"
            << "Received blocks: all " << total << ", counted exactly over 2^"
            << agreement.stackedRank << " syndrome classes of " << agreement.blocksPerPair()
            << " blocks each\n"
            << "Agreement: the same corrected block and the same report: the same count of "
               "corrected errors, or both flagged (uncorrectable)\n"
            << "Disagreements: "
            << (FieldReadsEveryPosition(fieldBits)
                    ? std::string("left uncorrected = errors left, no correct bit toggled; wrong "
                                  "bit toggled = a correct bit toggled; the ROM's " +
                                  std::to_string(fieldBits) +
                                  "-bit position field reads every position, so none is forced")
                    : analysis::DisagreementsDefinition())
            << "\n";
        if (agreement.testCosetDimension > 0) {
            out << "Code blocks: the matrix gives the code blocks 2^"
                << agreement.testCosetDimension
                << " different syndromes, so an error pattern's outcome can depend on the code "
                   "block it hits\n";
        }
        out << "\n";
        const int width = std::max(12, static_cast<int>(total.ToDecimal().size()) + 2);
        out << std::left << std::setw(18) << "reference result" << std::right << std::setw(width)
            << "blocks" << std::setw(width) << "agree" << std::setw(width) << "disagree"
            << std::setw(width + 6) << analysis::TermOf(analysis::Agreement::kLeftUncorrected).name
            << std::setw(width + 6) << analysis::TermOf(analysis::Agreement::kWrongBitToggled).name
            << "\n";
        const auto row = [&](const std::string& label, const analysis::AgreementCounts& counts) {
            out << std::left << std::setw(18) << label << std::right << std::setw(width)
                << counts.blocks() << std::setw(width) << counts.agree << std::setw(width)
                << counts.disagree() << std::setw(width + 6) << counts.leftUncorrected
                << std::setw(width + 6) << counts.wrongBitToggled << "\n";
        };
        for (const auto& [label, counts] : CodeRows(agreement)) row(label, counts);
        row("all", agreement.total());
        out << "\n";

        const analysis::Count disagreeing = agreement.total().disagree();
        const std::string forcedText =
            "the " + forced.blocks.ToDecimal() + " blocks of " + std::to_string(forced.patterns) +
            (forced.patterns == 1 ? " forced error pattern" : " forced error patterns");
        out << "Verdict: ";
        if (disagreeing.isZero()) {
            out << "the decoders agree on every block\n";
        } else if (disagreeing == forced.blocks) {
            out << "the decoders disagree only where the position field forces it, on "
                << forcedText << "\n";
        } else {
            const analysis::Count unforced = disagreeing - forced.blocks;
            out << "the decoders disagree on " << unforced
                << (unforced == analysis::Count(1) ? " block" : " blocks")
                << " where nothing forces it";
            if (!forced.blocks.isZero()) out << ", besides " << forcedText;
            out << "\n";
        }
    }

    nlohmann::ordered_json CodeJson(const analysis::CodeAgreement& agreement,
                                    const ForcedCount& forced, int fieldBits) const {
        using nlohmann::ordered_json;
        const auto counts = [](const analysis::AgreementCounts& c) {
            return ordered_json{
                {"blocks", ExactNumber(c.blocks())},
                {"agree", ExactNumber(c.agree)},
                {"disagree", ExactNumber(c.disagree())},
                {std::string(analysis::TermOf(analysis::Agreement::kLeftUncorrected).key),
                 ExactNumber(c.leftUncorrected)},
                {std::string(analysis::TermOf(analysis::Agreement::kWrongBitToggled).key),
                 ExactNumber(c.wrongBitToggled)}};
        };
        ordered_json rows = ordered_json::array();
        int result = 0;
        for (const auto& [label, c] : CodeRows(agreement)) {
            ordered_json entry{{"result", result++}, {"name", label.substr(label.find(' ') + 1)}};
            entry.update(counts(c));
            rows.push_back(std::move(entry));
        }
        const analysis::Count disagreeing = agreement.total().disagree();
        return {{"code", CodeJsonOf(code_.code(), code_.romTables())},
                {"matrix", matrixFile_},
                {"method", "exact"},
                {"classDimension", agreement.stackedRank},
                {"blocksPerClass", ExactNumber(agreement.blocksPerPair())},
                {"positionFieldBits", fieldBits},
                {"byReferenceResult", std::move(rows)},
                {"total", counts(agreement.total())},
                {"codeSyndromeDimension", agreement.testCosetDimension},
                {"verdict",
                 {{"disagreeingBlocks", ExactNumber(disagreeing)},
                  {"forcedBlocks", ExactNumber(forced.blocks)},
                  {"forcedPatterns", forced.patterns},
                  {"everyDisagreementForced", disagreeing == forced.blocks}}}};
    }

    std::string matrixFile_;
    bool json_ = false;
    bool strict_ = false;
    std::string mapFile_;
    CLI::Option* mapOption_ = nullptr;
    bool bruteForce_ = false;
    unsigned threads_ = analysis::AvailableProcessors();
    CodeOption code_;
    MemoryOption memory_;
};

}  // namespace

std::unique_ptr<Command> AddCompareCommand(CLI::App& app) {
    return std::make_unique<CompareCommand>(app);
}

}  // namespace bchtool
