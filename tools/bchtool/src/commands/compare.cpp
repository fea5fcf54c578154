// `bchtool compare MATRIX`: the exact agreement over all 2^32 received blocks, optionally checked
// by brute force and drawn as the agreement map. With --code, the exact agreement of any code's
// decoders by cosets (analysis/code_agreement.h), by the reference's report, and the verdict.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iomanip>

#include "analysis/agreement.h"
#include "analysis/code_agreement.h"
#include "analysis/error_patterns.h"
#include "analysis/outcomes.h"
#include "analysis/pattern_judge.h"
#include "analysis/workers.h"
#include "bchtool/drawing.h"
#include "bchtool/report.h"
#include "c_decoder_option.h"
#include "code_option.h"
#include "command.h"
#include "decoder_option.h"
#include "hardware/rom_formats.h"
#include "hardware/verilog_decoder.h"
#include "hdl_option.h"
#include "linearcode/decoder_rom.h"
#include "linearcode/gf2.h"
#include "numbers.h"
#include "shards/progress_line.h"
#include "shards/sha256.h"
#include "sweep_option.h"

namespace bchtool {
namespace {

// "\rbrute force:  37% of 4294967296 blocks, 3.1 s, about 6 s left" redrawn in place.
analysis::BruteForceProgress TerminalProgress(std::ostream& err) {
    // The clock starts when the callback is made, not at its first call, so make it right before
    // the count it reports on.
    const auto start = std::chrono::steady_clock::now();
    // The line object lives inside the lambda and is changed by each redraw, hence mutable. err is
    // held by reference and must outlive the count.
    return [&err, start, line = shards::ProgressLine("brute force")](std::uint64_t done,
                                                                     std::uint64_t total) mutable {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The line is redrawn in place and has no newline to push it out, so it is flushed each
        // time.
        err << line.Redraw(done, total, seconds) << std::flush;
    };
}

// ---- the comparison of --code's decoders ----

using analysis::CountForced;
using analysis::ForcedCount;
using analysis::ForEachPattern;
using analysis::PatternJudge;

// "0 no error", "1 one corrected", ..., "3 uncorrectable" after the last count the reference
// corrects, as the bench's table numbers its rows.
std::string ReportRowName(int report, int errors) {
    // The table covers reports 0 to 10. A new word needs the limit in the last line raised with
    // it.
    static const char* const kWords[] = {"no error", "one",   "two",   "three", "four", "five",
                                         "six",      "seven", "eight", "nine",  "ten"};
    std::string name = std::to_string(report) + " ";
    // This test must come first: for a code that corrects nothing, errors is 0 and report 1 is
    // already the row of flagged blocks, not "one corrected".
    if (report > errors) return name + "uncorrectable";
    if (report == 0) return name + kWords[0];
    // With errors = 2, report 2 gives "2 two corrected". Above ten the number itself is used, so
    // 11 gives "11 11 corrected". CodeJson cuts the name at its first space, so the number has to
    // stay in front.
    return name + (report <= 10 ? kWords[report] : std::to_string(report)) + " corrected";
}

// Prepare refuses the options that do not go together, and Run then picks one of several paths:
// listing a module's ports, running a C function, RunCode for --code, a sliced brute force, or the
// bench's full comparison. The later paths lean on those refusals and do not repeat them. A
// decoder from --rom or --hdl takes the place of the one built from MATRIX, and the rest of the
// path stays the same.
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
        // The option itself is kept, because count() tells whether --map was given even when its
        // file name is empty.
        mapOption_ =
            sub.add_option(
                   "--map", mapFile_,
                   "Also draw the 32x32 agreement map of single and double errors to this PNG file")
                ->type_name("FILE");
        sub.add_flag("--brute-force", bruteForce_,
                     "Also decode every one of the 2^32 blocks with both decoders and print that "
                     "table (a few seconds on 2 threads)");
        sub.add_option("--threads", threads_,
                       "Threads of the exact count, the brute force or the C "
                       "function, 1 to 1024 (default: all available); the "
                       "report is the same for any number")
            ->transform(Count(1, 1024));
        // Each option group adds its own options and keeps their values, so this class asks the
        // group and does not look at the raw values.
        code_.Add(sub);
        memory_.Add(sub);
        cDecoder_.Add(sub);
        sweep_.Add(sub);
        decoder_.Add(sub);
        hdl_.Add(sub);
    }

    void Prepare(const RunOptions& options) override {
        // Runs before anything is read, so a line with clashing options is refused for that reason
        // and not for a file that cannot be opened.
        RefuseWhatTheModeIgnores();
        decoder_.Prepare(options);
        hdl_.Check();
        // What follows concerns --code alone. The code is read last, once --map and --brute-force
        // are known to be absent.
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
        // Listing ports answers a question about the module and compares nothing, so it ends the
        // run before the matrix is loaded.
        if (hdl_.listingPorts()) return hdl_.ListPorts(context.out);
        hdl_.ShowProofProgress(context);
        // Must stand before the sample run below: --every-block comes with --code, so the next
        // condition would hold too and only a sample would be run.
        if (cDecoder_.everyBlock())
            return cDecoder_.RunEveryBlock(context, matrixFile_, code_, sweep_, threads_, json_);
        // Must stand before RunCode, which knows nothing of the C function and would judge the ROM
        // built from the matrix instead.
        if (cDecoder_.given() && code_.given())
            return cDecoder_.RunSample(context, matrixFile_, code_, threads_, json_);
        if (code_.given()) return RunCode(context);
        if (cDecoder_.given()) {
            // From here on the code is the bench's. The map's name is passed on only if --map was
            // given, so that an absent map and an empty name stay apart.
            return cDecoder_.Run(context, matrixFile_, sweep_, threads_, json_,
                                 mapOption_->count() > 0 ? std::optional(mapFile_) : std::nullopt);
        }
        const matrixdecoder::ParityMatrix matrix = LoadMatrix(context, matrixFile_);
        // A part of the blocks needs an exact count over the same part to be compared with, which
        // the full path below does not make.
        if (bruteForce_ && (sweep_.sliced() || sweep_.sharded()))
            return RunBruteForceSweep(context, matrix);
        Comparison comparison;
        comparison.matrixName = matrixFile_;
        analysis::DecoderPair pair = decoder_.BenchPair(matrix);
        std::optional<hdljudge::Judgement> judged;
        // The rest of the path works on pair, so replacing its table is all that is needed to have
        // the module counted and surveyed like a ROM.
        if (hdl_.given()) {
            // The module's table in place of the ROM built from the matrix, once proven to be
            // all the module does.
            judged = hdl_.JudgeBench(pair.matrix);
            // A status here means that the judgement gives no table to compare, so the report is
            // written and the run ends without a count.
            if (const auto status = HdlOption::StatusWithoutVerdict(*judged))
                return WriteWithoutVerdict(context, *judged, analysis::kPositions, *status);
            // The brute force decodes through a ROM, so a proven table that no ROM can hold has to
            // be refused before the long count begins.
            if (!judged->romForm && bruteForce_) {
                throw UsageError(
                    "--brute-force decodes with the ROM's batch decoder, and no ROM holds the "
                    "module's table (" +
                    judged->notARom + ")");
            }
            HdlOption::UseTable(*judged, pair);
        }
        // The exact count is made on every run through here, also with --brute-force, which is
        // then checked against it.
        comparison.exact = analysis::CountAgreementExactly(pair, {}, threads_);
        comparison.survey = analysis::SurveyErrorPatterns(pair);
        if (bruteForce_) {
            comparison.threads = threads_;
            // Progress is drawn only on a terminal. The empty callback otherwise keeps redrawn
            // lines out of a log.
            comparison.bruteForce = analysis::CountAgreementByBruteForce(
                pair, {}, threads_,
                context.options.progressOnTerminal ? TerminalProgress(context.err)
                                                   : analysis::BruteForceProgress{});
            if (sweep_.writesPartial()) {
                // The full run is recorded as the upper halves 0 to 65536, the end not included.
                // With 2^16 lower halves to each, that is all 2^32 blocks.
                sweep_.Write(context,
                             BruteForcePartial(matrix, pair, 0, 1u << 16, *comparison.bruteForce,
                                               comparison.exact.table));
            }
        }

        const ComparisonReport report = MakeComparisonReport(comparison);
        if (json_) {
            // The report is extended and not rebuilt: the decoder's origin is added first, then
            // the module's judgement under its own key if there was one.
            nlohmann::ordered_json json = decoder_.WithOrigin(ToJson(report), matrixFile_);
            if (judged) json["decoderUnderTest"] = hdl_.Json(*judged, analysis::kPositions);
            WriteJson(context.out, json);
        } else if (judged) {
            hdl_.WriteText(context.out, *judged, matrixFile_, analysis::kPositions);
            bchtool::WriteText(context.out, report);
        } else {
            decoder_.WriteText(context.out, matrixFile_,
                               [&](std::ostream& out) { bchtool::WriteText(out, report); });
        }
        // The report stands on its own; a map that cannot be written is reported after it.
        if (mapOption_->count() > 0) {
            // The drawing functions given in the options come first, and the module is loaded only
            // when a map is wanted and none were given. A run without --map does not depend on it.
            const DrawingFunctions& drawing =
                context.options.drawing != nullptr ? *context.options.drawing : LoadDrawing();
            WriteAgreementMap(drawing, mapFile_, analysis::AgreementGridOf(comparison.survey),
                              decoder_.Title(matrixFile_), context.output);
        }
        // Two counts of the same blocks that differ make the verdict worthless, so this status
        // goes ahead of pass and fail. The report is already printed and shows both.
        if (!comparison.bruteForceMatchesExact()) {
            context.err << "bchtool: the brute force and the exact count differ; this is a "
                           "fault in bchtool\n";
            return kExitInternalFault;
        }
        // Under --strict a forced disagreement fails as well, so the same report can pass without
        // the option and fail with it.
        return report.passes(strict_) ? kExitSuccess : kExitVerdictFails;
    }

    std::vector<std::string> Inputs() const override {
        std::vector<std::string> inputs = code_.Inputs();
        // The matrix must stay in front: ReadsMatrixFirst() is true, and a refused output names
        // the first input as the matrix. The other files follow in any order.
        inputs.insert(inputs.begin(), matrixFile_);
        for (const std::string& library : cDecoder_.Inputs()) inputs.push_back(library);
        for (const std::string& file : decoder_.Inputs()) inputs.push_back(file);
        for (const std::string& file : hdl_.Inputs()) inputs.push_back(file);
        return inputs;
    }
    std::vector<files::PlannedOutput> Outputs() const override {
        std::vector<files::PlannedOutput> outputs = sweep_.Outputs();
        // The map is planned here so that its name is checked against the inputs before the
        // comparison starts, although it is written last.
        if (mapOption_->count() > 0) outputs.push_back({mapFile_, "agreement map"});
        for (files::PlannedOutput& output : cDecoder_.Outputs())
            outputs.push_back(std::move(output));
        return outputs;
    }

private:
    // The options that an exhaustive run takes, refused without one, and those a C function
    // makes pointless.
    void RefuseWhatTheModeIgnores() const {
        // An exhaustive run is one that decodes blocks one by one, by brute force or through a C
        // function; only such a run can be cut into slices and shards.
        const bool exhaustive = bruteForce_ || cDecoder_.given();
        if (const std::optional<std::string> sweepOption = sweep_.anyGiven();
            sweepOption && !exhaustive) {
            throw UsageError(*sweepOption +
                             " requires --brute-force or --c-library, a run of every block");
        }
        // Adding the three flags as numbers catches any two of them as well as all three, with one
        // message.
        if (int{decoder_.given()} + int{cDecoder_.given()} + int{hdl_.given()} > 1)
            throw UsageError(
                "--rom, --c-library and --hdl each name the decoder under test; give one");
        // Refusing this pair here is what lets RunBruteForceSweep take its decoder from the --rom
        // option or the matrix without asking about a module.
        if (hdl_.given() && sweep_.anyGiven()) {
            throw UsageError(*sweep_.anyGiven() +
                             " cuts a sweep of the ROM's or a C function's blocks; with --hdl the "
                             "verdict is the proven table's, over every block");
        }
        if (cDecoder_.given()) {
            // The two tests on --every-block come before the one on sweep options, which lets them
            // through when every block of the code is run.
            if (cDecoder_.everyBlock() && !code_.given()) {
                throw UsageError(
                    "--every-block requires --code: for the bench's code the C function runs on "
                    "every block already");
            }
            if (cDecoder_.everyBlock() && cDecoder_.sampleOptionGiven()) {
                throw UsageError(*cDecoder_.sampleOptionGiven() +
                                 " sets the sample; with --every-block every block is run");
            }
            // A slice or shard is a part of all blocks, and a sample has no such parts. With
            // --every-block the same options are accepted.
            if (code_.given() && sweep_.anyGiven() && !cDecoder_.everyBlock()) {
                throw UsageError(*sweep_.anyGiven() +
                                 " cuts the bench's 2^32 blocks; with --code the C function is "
                                 "run on a sample of the code's blocks (every one with "
                                 "--every-block)");
            }
            if (bruteForce_) {
                throw UsageError(
                    "--brute-force decodes with the ROM built from MATRIX; with --c-library the "
                    "function is the decoder under test, run on every block already");
            }
            if (strict_) {
                throw UsageError(
                    "--strict counts forced disagreements of the ROM; a C function's verdict "
                    "counts every disagreeing block already");
            }
        }
        // Stands outside the block above, so that a sample option is refused without --code
        // whether or not a C function was named.
        if (const std::optional<std::string> sampleOption = cDecoder_.sampleOptionGiven();
            sampleOption && !code_.given()) {
            throw UsageError(*sampleOption +
                             " requires --code: for the bench's code the C function runs on "
                             "every block");
        }
        // A slice leaves out blocks that the map's errors would hit, so its squares could not be
        // filled from that run.
        if (mapOption_->count() > 0 && (sweep_.sliced() || sweep_.sharded())) {
            throw UsageError(
                "--map draws every single and double error over all blocks; with --slice or "
                "--shard only some blocks are run");
        }
        // The units themselves are not wanted yet. The call is made so that anything shardUnits()
        // throws comes up now, before a block is decoded. With --every-block the count of blocks
        // hangs on the code, which is not read at this point.
        if (sweep_.sharded() && !cDecoder_.everyBlock()) static_cast<void>(sweep_.shardUnits());
    }

    shards::PartialResult BruteForcePartial(const matrixdecoder::ParityMatrix& matrix,
                                            const analysis::DecoderPair& pair, unsigned hiBegin,
                                            unsigned hiEnd,
                                            const analysis::AgreementTable& bruteForce,
                                            const analysis::AgreementTable& exact) const {
        // A ROM image is named by its files' contents, so that shards of another image's sweep
        // are refused by the merge.
        std::string decoder = "rom-of-matrix";
        // The decoder's name is part of what identifies the sweep. Each file adds its own hash in
        // the order given, so the same files in another order make another name.
        if (decoder_.given()) {
            decoder = "rom-image";
            for (const std::string& file : decoder_.Inputs())
                decoder += " sha256:" + shards::Sha256OfFile(file);
        }
        shards::PartialResult result = sweep_.Begin(
            kBruteForceSweep, matrix, matrixFile_, {{"decoder", decoder}},
            {{"decoderUnderTest", decoder_.given() ? decoder_.Description(matrixFile_)
                                                   : "the ROM built from the matrix"}});
        // The brute force and the exact count go into one result under the same names, and the
        // prefix "exact." keeps them apart.
        AddAgreementCounts(result, bruteForce);
        AddAgreementCounts(result, exact, "exact.");
        // The verdict of the whole run, which the merge gives.
        AddForcedCounts(result, pair, hiBegin, hiEnd, strict_);
        return result;
    }

    // The brute force over a slice or a shard: its table beside the exact count of the same
    // blocks, and its partial result.
    int RunBruteForceSweep(const CommandContext& context,
                           const matrixdecoder::ParityMatrix& matrix) const {
        const analysis::DecoderPair pair = decoder_.BenchPair(matrix);
        const analysis::BlockRange& range = sweep_.range();
        const shards::UnitRange units = sweep_.shardUnits();
        // The fixed bits are the top bits of a block, so the prefix is shifted to the top of its
        // 16-bit upper half. With 4 fixed bits and prefix 5, base is 5 << 12 = 0x5000. More than
        // 16 fixed bits would make the shift negative.
        const unsigned base = range.fixedBits == 0 ? 0 : range.prefix << (16 - range.fixedBits);
        // The shard's units count from the start of the slice, so base is added to both ends. With
        // base 0x5000, units 0x400 to 0x800 are the upper halves 0x5400 up to 0x5800, the end not
        // included.
        const auto first = static_cast<unsigned>(base + units.first);
        const auto end = static_cast<unsigned>(base + units.end);
        const analysis::AgreementTable bruteForce = analysis::CountAgreementByBruteForceOnHalves(
            pair, first, end, threads_,
            context.options.progressOnTerminal ? TerminalProgress(context.err)
                                               : analysis::BruteForceProgress{});
        const shards::PartialResult result =
            BruteForcePartial(matrix, pair, first, end, bruteForce,
                              analysis::CountAgreementExactlyOnHalves(pair, first, end, threads_));
        // The report is rendered from the same result that is written, so what is printed and what
        // a merge reads cannot differ.
        sweep_.Write(context, result);
        return RenderAgreementSweep(context.out, result, json_);
    }

    // The judgement of a module that gives no verdict from its table, as the report.
    int WriteWithoutVerdict(const CommandContext& context, const hdljudge::Judgement& judged,
                            int length, int status) const {
        if (json_) {
            // The JSON holds just the matrix and the judgement. No counts are written, as none
            // were made.
            WriteJson(context.out,
                      nlohmann::ordered_json{{"matrix", matrixFile_},
                                             {"decoderUnderTest", hdl_.Json(judged, length)}});
        } else {
            hdl_.WriteText(context.out, judged, matrixFile_, length);
        }
        // The caller chose the status from the judgement; it is only passed through so that the
        // callers can return in one step.
        return status;
    }

    int RunCode(const CommandContext& context) const {
        const linearcode::LinearCode& code = code_.code();
        const CodeUnderTest tested = code_.LoadMatrix(context, matrixFile_);
        // The ROM is needed even with --hdl: its number of tables and its field width tell the
        // judgement what to expect of the module.
        linearcode::DecoderRom rom = decoder_.CodeRom(tested, code_.romTables());
        std::optional<hdljudge::Judgement> judged;
        // The number of syndromes doubles with each check, so above this limit the table is not
        // read out at all. The path then ends without counts of blocks.
        if (hdl_.given() && code.checkCount() > hardware::kMaxCaseTableChecks) {
            // Too many syndromes to read a table: the module against the reference itself.
            judged = hdl_.JudgeAgainstReference(code, code_.romTables(), rom.fieldBits);
            // No status means that the judgement found nothing against the module, which counts as
            // success here, since no count follows that could still fail.
            const int status = HdlOption::StatusWithoutVerdict(*judged).value_or(kExitSuccess);
            return WriteWithoutVerdict(context, *judged, code.length(), status);
        }
        if (hdl_.given()) {
            judged = hdl_.Judge(tested.matrix, static_cast<int>(rom.tables.size()), rom.fieldBits);
            if (const auto status = HdlOption::StatusWithoutVerdict(*judged))
                return WriteWithoutVerdict(context, *judged, code.length(), *status);
            // The module's ROM replaces the one built from the matrix, so the field width used for
            // the forced patterns below is the one of the decoder really judged.
            rom = judged->rom;
        }
        // A table no ROM holds is the decoder as it stands, read through no position field.
        const linearcode::TableDecoder underTest =
            judged ? HdlOption::TableDecoderOf(*judged, tested.matrix)
                   : linearcode::DecoderOfRom(tested.matrix, rom);
        const linearcode::TableDecoder reference = ReferenceDecoderOf(code);
        analysis::CodeAgreement agreement;
        // The count is declared outside the try because it is used after it.
        // RefuseAboveMemoryLimit has to leave by throwing; if it came back, the code below would
        // report an empty count.
        try {
            agreement =
                analysis::CountCodeAgreement(reference, underTest, memory_.limit(), threads_);
        } catch (const analysis::MemoryLimitError& e) {
            RefuseAboveMemoryLimit(e);
        }
        const PatternJudge judge(code, reference, underTest, rom.fieldBits);
        // Counts the error patterns that the position field makes fail, with their blocks. This is
        // the number that the disagreements are held against.
        const ForcedCount forced = CountForced(code, judge, code_.romTables());
        const analysis::Count disagreeing = agreement.total().disagree();
        // Compares two exact counts, not lists of blocks. With 10 disagreeing and 10 forced blocks
        // the run passes, and under --strict it fails, since 0 is then the only number allowed.
        const bool passes = disagreeing == (strict_ ? analysis::Count(0) : forced.blocks);
        if (json_) {
            nlohmann::ordered_json json =
                decoder_.WithOrigin(CodeJson(agreement, forced, rom.fieldBits, judge), matrixFile_);
            if (judged) json["decoderUnderTest"] = hdl_.Json(*judged, code.length());
            WriteJson(context.out, json);
        } else if (judged) {
            hdl_.WriteText(context.out, *judged, matrixFile_, code.length());
            WriteCodeText(context.out, agreement, forced, rom.fieldBits, judge);
        } else {
            // The decoder option writes what it has to say about the decoder's origin and calls
            // back for the report, so the same report serves --rom and the matrix.
            decoder_.WriteText(context.out, matrixFile_, [&](std::ostream& out) {
                WriteCodeText(out, agreement, forced, rom.fieldBits, judge);
            });
        }
        return passes ? kExitSuccess : kExitVerdictFails;
    }

    // The rows of the table: the reference's reports 0..t, then the blocks it flags.
    std::vector<std::pair<std::string, analysis::AgreementCounts>> CodeRows(
        const analysis::CodeAgreement& agreement) const {
        const int errors = code_.romTables();
        std::vector<std::pair<std::string, analysis::AgreementCounts>> rows;
        for (int report = 0; report <= errors; ++report) {
            // byCount may end before the last count that the code corrects. Such a row is printed
            // with zeros, so the table has errors + 2 rows for every matrix: for two errors the
            // reports 0, 1, 2 and the flagged blocks as 3.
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
        // Position n must fit the field, whose largest value is 2^bits - 1. Five bits read every
        // position of a block of 31, but not of 32, whose top position needs a sixth bit.
        return code_.code().length() < (1 << fieldBits);
    }

    void WriteCodeText(std::ostream& out, const analysis::CodeAgreement& agreement,
                       const ForcedCount& forced, int fieldBits, const PatternJudge& judge) const {
        // The total is taken from the rows and not worked out as a power of 2, so it matches the
        // last line of the table.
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
        // A dimension of 0 means that all code blocks give one syndrome, and an error pattern then
        // has the same outcome on each of them. Above 0 the listing must speak of classes of code
        // blocks.
        if (agreement.testCosetDimension > 0) {
            out << "Code blocks: the matrix gives the code blocks 2^"
                << agreement.testCosetDimension
                << " different syndromes, so an error pattern's outcome can depend on the code "
                   "block it hits\n";
        }
        out << "\n";
        // Columns are as wide as the largest number plus two blanks, and at least 12. The 10
        // digits of 2^32 give 12; the 19 digits of 2^63 give 21.
        const int width = std::max(12, static_cast<int>(total.ToDecimal().size()) + 2);
        // setw holds for one value only and is repeated for each column, while left and right stay
        // in force until changed. The last two columns are 6 wider for their longer headings.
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
        WritePatterns(out, judge);

        const analysis::Count disagreeing = agreement.total().disagree();
        const std::string forcedText =
            "the " + forced.blocks.ToDecimal() + " blocks of " + std::to_string(forced.patterns) +
            (forced.patterns == 1 ? " forced error pattern" : " forced error patterns");
        out << "Verdict: ";
        // No disagreement is tested first. With nothing forced either, both counts are 0 and the
        // next branch would claim forced disagreements that do not exist.
        if (disagreeing.isZero()) {
            out << "the decoders agree on every block\n";
        } else if (disagreeing == forced.blocks) {
            out << "the decoders disagree only where the position field forces it, on "
                << forcedText << "\n";
        } else {
            // The forced blocks are part of the disagreeing ones, so the difference is what
            // nothing explains. With 12 disagreeing and 10 forced, 2 are left. --strict changes
            // the exit status, not this text.
            const analysis::Count unforced = disagreeing - forced.blocks;
            out << "the decoders disagree on " << unforced
                << (unforced == analysis::Count(1) ? " block" : " blocks")
                << " where nothing forces it";
            if (!forced.blocks.isZero()) out << ", besides " << forcedText;
            out << "\n";
        }
    }

    // One error pattern on which the decoders disagree, with the judgement kept so that text and
    // JSON can both be made from it without judging again.
    struct ListedLine {
        linearcode::Word pattern;
        PatternJudge::Verdict verdict;
        bool forced = false;
    };
    // The findings for all patterns with the same number of errors.
    struct ListedWeight {
        int weight = 0;
        bool listed = false;  // a line per disagreeing pattern; else only their count
        // Counted for listed weights only. For the last weight, where just the totals are kept, it
        // stays 0 and says nothing about forced patterns.
        std::uint64_t forced = 0;
        // A pattern is counted once, under the worst outcome it has in any class of code blocks.
        // Index 1 is left uncorrected and index 2 is wrong bit toggled.
        std::array<std::uint64_t, analysis::kAgreementCount> worst{};  // patterns by agreement
        std::vector<ListedLine> lines;

        std::uint64_t disagreeing() const { return worst[1] + worst[2]; }
    };

    // The single and double errors (those the code corrects) on which the decoders disagree,
    // then the count of the patterns of the next weight, as the bench lists them; none when the
    // code corrects nothing, or when the patterns and their classes of code blocks are too many to
    // visit (`work` tells how many).
    std::vector<ListedWeight> ListPatterns(const PatternJudge& judge, analysis::Count& work) const {
        const int n = code_.code().length();
        // At most single and double errors are listed, and one weight more is counted. A code that
        // corrects one error gets its singles listed and its doubles counted.
        const int listed = std::min(code_.romTables(), 2);
        // The heaviest weight has by far the most patterns and stands for the cost. For n = 32 it
        // is C(32, 3) = 4960 per class. For n = 1023 it is 177910271, above the limit of 2^26 =
        // 67108864, so nothing is listed.
        work = analysis::Binomial(n, listed + 1) * static_cast<std::uint64_t>(judge.classes());
        std::vector<ListedWeight> weights;
        // work is already set when this returns, so the caller can say how many cases were too
        // many. An empty result also comes from a code that corrects nothing, and the caller must
        // tell the two apart.
        if (listed == 0 || work > analysis::Count(std::uint64_t{1} << 26)) return weights;
        for (int weight = 1; weight <= listed + 1; ++weight) {
            ListedWeight listing;
            listing.weight = weight;
            listing.listed = weight <= listed;
            ForEachPattern(n, weight, [&](const linearcode::Word& pattern) {
                const PatternJudge::Verdict verdict = judge.Judge(pattern);
                ++listing.worst[static_cast<std::size_t>(verdict.worst)];
                // Leaves the lambda for this pattern only; the walk goes on. It stands after the
                // count, so agreeing patterns and those of the last weight are still counted.
                if (verdict.worst == analysis::Agreement::kAgree || !listing.listed) return;
                const bool forced = judge.Forced(pattern);
                listing.forced += forced ? 1 : 0;
                listing.lines.push_back({pattern, verdict, forced});
            });
            weights.push_back(std::move(listing));
        }
        return weights;
    }

    // Indexed by weight, with an empty text for 0. Weights reach 3 because at most two are listed;
    // listing more needs longer arrays here and in the keys below.
    static constexpr const char* kWeightNames[] = {"", "Single", "Double", "Triple"};
    static constexpr const char* kWeightKeys[] = {"", "singleErrors", "doubleErrors",
                                                  "tripleErrors"};

    void WritePatterns(std::ostream& out, const PatternJudge& judge) const {
        analysis::Count work;
        const std::vector<ListedWeight> weights = ListPatterns(judge, work);
        // An empty list with a code that corrects errors can only mean too many cases. For a code
        // that corrects nothing there is nothing to explain.
        if (weights.empty() && code_.romTables() > 0) {
            out << "Error patterns: not listed, " << work
                << " cases of a pattern and a class of code blocks being too many to visit\n";
        }
        // All classes hold equally many code blocks, so this product is the number of all code
        // blocks, against which each pattern's disagreements are shown.
        const analysis::Count codeBlocks = judge.blocksPerClass() * judge.classes();
        for (const ListedWeight& listing : weights) {
            const std::uint64_t disagreeing = listing.disagreeing();
            out << kWeightNames[listing.weight] << " errors: " << disagreeing << " of "
                << analysis::Binomial(code_.code().length(), listing.weight) << " disagree";
            // For the weight beyond the listing only the split by kind of disagreement is given,
            // and it is left out when nothing disagrees.
            if (!listing.listed) {
                if (disagreeing > 0) {
                    out << " (" << listing.worst[2] << " "
                        << analysis::TermOf(analysis::Agreement::kWrongBitToggled).name << ", "
                        << listing.worst[1] << " "
                        << analysis::TermOf(analysis::Agreement::kLeftUncorrected).name << ")";
                }
                out << "\n";
                continue;
            }
            // The test for more than 0 is needed: with no disagreement both numbers are 0 and the
            // line would end in "all forced".
            if (listing.forced == disagreeing && listing.forced > 0) {
                out << ", all forced";
            } else if (listing.forced > 0) {
                out << ", " << listing.forced << " of them forced";
            }
            out << "\n";
            for (const ListedLine& line : listing.lines) {
                out << "  " << PatternText(line.pattern) << ": "
                    << VerdictText(line.verdict, line.forced, judge, codeBlocks) << "\n";
            }
        }
    }

    // The listing's keys, "singleErrors", "doubleErrors" and the next weight's count, as the
    // bench's JSON has them; every count of code blocks exact.
    void AddPatternsJson(nlohmann::ordered_json& json, const PatternJudge& judge) const {
        using nlohmann::ordered_json;
        // The number of cases is not used here. When there are too many, the loop has nothing to
        // visit and the keys are simply absent from the JSON.
        analysis::Count work;
        const int n = code_.code().length();
        for (const ListedWeight& listing : ListPatterns(judge, work)) {
            const analysis::Count patterns = analysis::Binomial(n, listing.weight);
            if (!listing.listed) {
                // The last weight has no "forced" key, since forced patterns are not looked for
                // there.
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
            for (const ListedLine& line : listing.lines) {
                ordered_json codeBlocks;
                for (int a = 0; a < analysis::kAgreementCount; ++a) {
                    // The verdict counts classes; multiplied by the blocks in a class, this gives
                    // code blocks. All outcomes get a key, those with 0 blocks too.
                    codeBlocks[std::string(
                        analysis::TermOf(static_cast<analysis::Agreement>(a)).key)] =
                        ExactNumber(judge.blocksPerClass() *
                                    line.verdict.classes[static_cast<std::size_t>(a)]);
                }
                ordered_json entry{
                    {"positions", PositionsOf(line.pattern)},
                    {"disagreement", std::string(analysis::TermOf(line.verdict.worst).key)},
                    {"forced", line.forced},
                    {"codeBlocks", std::move(codeBlocks)}};
                // Only when the decoder under test does the same in every class is there one
                // answer to describe. Otherwise the three keys are left out, and codeBlocks shows
                // how the outcomes are spread.
                if (line.verdict.same) {
                    const linearcode::TableEntry& test = line.verdict.underTest;
                    entry["testFlagged"] = test.report == linearcode::kFlagged;
                    // A flagged report holds a marker and not a number of errors, so the count is
                    // written as 0 and testFlagged carries the difference.
                    entry["testCount"] = test.report == linearcode::kFlagged ? 0 : test.report;
                    entry["testToggles"] = PositionsOf(test.toggle);
                }
                lines.push_back(std::move(entry));
            }
            json[kWeightKeys[listing.weight]] = {{"patterns", ExactNumber(patterns)},
                                                 {"disagreeing", listing.disagreeing()},
                                                 {"forced", listing.forced},
                                                 {"disagree", std::move(lines)}};
        }
    }

    // The pattern's positions, highest first.
    std::vector<int> PositionsOf(const linearcode::Word& pattern) const {
        const int n = code_.code().length();
        std::vector<int> positions;
        for (int i = 0; i < n; ++i) {
            // Index 0 is position n, at the left of the block, so the positions come out in
            // falling order as the listing prints them.
            if (pattern.test(i)) positions.push_back(linearcode::PositionOfIndex(n, i));
        }
        return positions;
    }

    // "position 7", "positions 32 and 1": position n at the left.
    std::string PatternText(const linearcode::Word& pattern) const {
        const std::vector<int> positions = PositionsOf(pattern);
        // Used for the bits in error and for the toggled bits. An empty pattern would give
        // "positions " and nothing after it, so VerdictText asks for toggles before it calls this.
        std::string text = positions.size() == 1 ? "position " : "positions ";
        for (std::size_t i = 0; i < positions.size(); ++i) {
            if (i > 0) text += i + 1 == positions.size() ? " and " : ", ";
            text += std::to_string(positions[i]);
        }
        return text;
    }

    std::string VerdictText(const PatternJudge::Verdict& verdict, bool forced,
                            const PatternJudge& judge, const analysis::Count& codeBlocks) const {
        // With outcomes that depend on the class, no single report or toggle can be named, so
        // blocks are counted instead. With two classes of 1048576 blocks and one of them left
        // uncorrected, the text says 1048576 of 2097152 code blocks.
        if (!verdict.same) {
            const analysis::Count wrong = judge.blocksPerClass() * verdict.classes[2];
            const analysis::Count left = judge.blocksPerClass() * verdict.classes[1];
            return "disagree on " + (wrong + left).ToDecimal() + " of " + codeBlocks.ToDecimal() +
                   " code blocks (" +
                   std::string(analysis::TermOf(analysis::Agreement::kWrongBitToggled).name) +
                   " on " + wrong.ToDecimal() + ", " +
                   std::string(analysis::TermOf(analysis::Agreement::kLeftUncorrected).name) +
                   " on " + left.ToDecimal() + ")";
        }
        const linearcode::TableEntry& entry = verdict.underTest;
        // The marker for flagged is tested before the numbers, because it would otherwise be
        // printed as a count of errors. A report of 0 with nothing flagged is a block that the
        // decoder takes as free of errors.
        const std::string report = entry.report == linearcode::kFlagged
                                       ? "reports 0 with a nonzero syndrome"
                                   : entry.report == 0 ? "reports 0 with a zero syndrome"
                                                       : "reports " + std::to_string(entry.report);
        return std::string(analysis::TermOf(verdict.worst).name) + (forced ? ", forced" : "") +
               ": the decoder under test " + report + " and " +
               (entry.toggle.none() ? std::string("toggles nothing")
                                    : "toggles " + PatternText(entry.toggle));
    }

    nlohmann::ordered_json CodeJson(const analysis::CodeAgreement& agreement,
                                    const ForcedCount& forced, int fieldBits,
                                    const PatternJudge& judge) const {
        using nlohmann::ordered_json;
        // Counts go through ExactNumber, since the 2^n blocks of a code no longer fit an unsigned
        // 64-bit integer once n reaches 64.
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
            // The number in front of the label goes into "result" and the rest into "name": "2 two
            // corrected" becomes 2 and "two corrected". The counter agrees with the label because
            // the rows start at 0 and leave none out.
            ordered_json entry{{"result", result++}, {"name", label.substr(label.find(' ') + 1)}};
            // Adds the counts behind the two keys already there, so each row has the same keys as
            // the total.
            entry.update(counts(c));
            rows.push_back(std::move(entry));
        }
        const analysis::Count disagreeing = agreement.total().disagree();
        ordered_json json = {{"code", CodeJsonOf(code_.code(), code_.romTables())},
                             {"matrix", matrixFile_},
                             {"method", "exact"},
                             {"classDimension", agreement.stackedRank},
                             {"blocksPerClass", ExactNumber(agreement.blocksPerPair())},
                             {"positionFieldBits", fieldBits},
                             {"byReferenceResult", std::move(rows)},
                             {"total", counts(agreement.total())},
                             {"codeSyndromeDimension", agreement.testCosetDimension}};
        // Called between the counts and the verdict because the keys keep the order in which they
        // are added.
        AddPatternsJson(json, judge);
        json["verdict"] = {{"disagreeingBlocks", ExactNumber(disagreeing)},
                           {"forcedBlocks", ExactNumber(forced.blocks)},
                           {"forcedPatterns", forced.patterns},
                           {"everyDisagreementForced", disagreeing == forced.blocks}};
        return json;
    }

    std::string matrixFile_;
    bool json_ = false;
    bool strict_ = false;
    std::string mapFile_;
    // Owned by the CLI11 subcommand, not by this object. It is set in the constructor, so the
    // other methods may ask its count() without a test for null.
    CLI::Option* mapOption_ = nullptr;
    bool bruteForce_ = false;
    unsigned threads_ = analysis::AvailableProcessors();
    // These groups hold the parsed values of their own options. Prepare must have run before Run
    // uses them, as the code and the decoder's files are read there.
    CodeOption code_;
    MemoryOption memory_;
    CDecoderOption cDecoder_;
    SweepOption sweep_;
    DecoderOption decoder_;
    HdlOption hdl_;
};

}  // namespace

std::unique_ptr<Command> AddCompareCommand(CLI::App& app) {
    return std::make_unique<CompareCommand>(app);
}

}  // namespace bchtool
