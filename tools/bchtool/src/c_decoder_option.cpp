// The C function as compare's decoder under test.
#include "c_decoder_option.h"

#include <sys/mman.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "analysis/simulation.h"
#include "analysis/workers.h"
#include "bchbench_decoder.h"
#include "bchtool/drawing.h"
#include "bchtool/report.h"
#include "cdecoder/c_decoder_sweep.h"
#include "files/io_error.h"
#include "hdl_option.h"
#include "hdljudge/hdl_judge.h"
#include "linearcode/word.h"
#include "numbers.h"
#include "shards/progress_line.h"
#include "shards/sha256.h"

namespace bchtool {
namespace {

// Caps the disagreeing blocks listed by the three comparing runs. JudgeBench and JudgeCode set
// their own limit of 1, as a single counterexample settles that the function is not its table.
constexpr std::size_t kListedBlocks = 10;

// Shows all 32 positions, leading zeros included, so that blocks printed below each other line up.
std::string BlockText(analysis::CodeWord block) {
    return linearcode::TextOfWord(linearcode::Word::FromUint32(block), analysis::kPositions);
}

// "\rC function:  37% of 4294967296 blocks, 3.1 s, about 6 s left" redrawn in place.
cdecoder::SweepProgress TerminalProgress(std::ostream& err) {
    // The clock starts when the callback is made, not at its first call, so the elapsed time
    // includes the start of the run. The callback holds err by reference, so the stream has to
    // outlive the run.
    const auto start = std::chrono::steady_clock::now();
    return [&err, start, line = shards::ProgressLine("C function")](std::uint64_t done,
                                                                    std::uint64_t total) mutable {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The line is redrawn without a line end, so it needs the flush to appear while the run is
        // still going on.
        err << line.Redraw(done, total, seconds) << std::flush;
    };
}

// Names the failure as precisely as the run allows: the one block if it is known, else the blocks
// that were being decoded at the time, else no block at all. A crash on a known block reads
// "crashed on block ... (what)".
std::string FailureText(const cdecoder::SweepFailure& failure, int length) {
    using Kind = cdecoder::SweepFailure::Kind;
    const std::string did = failure.kind == Kind::kCrash    ? "crashed"
                            : failure.kind == Kind::kHang   ? "hung"
                            : failure.kind == Kind::kMemory ? "passed its memory limit"
                                                            : "ended its process";
    std::string where;
    if (failure.block) {
        where = " on block " + linearcode::TextOfWord(*failure.block, length);
    } else if (!failure.inFlight.empty()) {
        where = " on one of the blocks";
        // Any one of these blocks may be the cause, so all are printed and the wording before them
        // stays "one of the blocks".
        for (const linearcode::Word& block : failure.inFlight)
            where += " " + linearcode::TextOfWord(block, length);
    }
    return did + where + " (" + failure.what + ")";
}

}  // namespace

// The file exists only when the output is to be kept; otherwise kept_ stays null, which Sink and
// Write take as "nothing to keep". A file from tmpfile() has no name to clean up and vanishes when
// it is closed, also when the run ends by an exception.
CallOutput::CallOutput(bool keep) {
    if (!keep) return;
    kept_.reset(std::tmpfile());
    if (kept_ == nullptr) {
        throw std::runtime_error(
            std::string("cannot make a temporary file for the C function's standard output: ") +
            std::strerror(errno));
    }
}

// An empty sink is returned when nothing is kept. Otherwise the sink carries the plain FILE
// pointer and owns nothing, so this CallOutput has to live until the last run that uses the sink
// has returned.
cdecoder::OutputSink CallOutput::Sink() {
    if (kept_ == nullptr) return {};
    return [file = kept_.get()](const char* bytes, std::size_t size) {
        // fwrite reports a full disk as a short count, not by an exception. Throwing here stops
        // the command, where going on would leave a file that lacks some of the function's output.
        if (std::fwrite(bytes, 1, size, file) != size) {
            throw files::IoError("(the temporary file of the C function's standard output)",
                                 std::strerror(errno));
        }
    };
}

// Copies the kept output to the user's file through the same writer as every other output, by
// mapping the temporary file and so without reading it into a buffer first. The options are copied
// to change the purpose alone.
void CallOutput::Write(const CommandContext& context, const std::string& fileName) const {
    if (kept_ == nullptr) return;
    std::FILE* file = kept_.get();
    files::OutputOptions options = context.output;
    options.purpose = "C function's standard output";
    // The mapping below reads the file through its descriptor and does not see bytes still in the
    // stdio buffer. Without the flush the end of the output would be missing, and touching mapped
    // pages past the file's end raises SIGBUS.
    if (std::fflush(file) != 0) throw files::IoError(fileName, std::strerror(errno));
    // The length is the counted bytes_, not the size of the file, so the callers pass a run's byte
    // count to Count before they call Finish.
    const auto size = static_cast<std::size_t>(bytes_);
    // mmap refuses a length of 0, so empty output takes its own way. The file is still replaced: a
    // function that printed nothing leaves an empty file, not the output of an earlier run.
    if (size == 0) {
        files::ReplaceFile(fileName, {}, options);
        return;
    }
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, ::fileno(file), 0);
    // mmap reports failure as MAP_FAILED, which is not a null pointer.
    if (mapped == MAP_FAILED) throw files::IoError(fileName, std::strerror(errno));
    // No object owns the mapping, so it is released by hand on both ways out. The exception goes
    // on unchanged, with the file and reason that the writer gave it.
    try {
        files::ReplaceFile(fileName, {static_cast<const char*>(mapped), size}, options);
    } catch (...) {
        ::munmap(mapped, size);
        throw;
    }
    ::munmap(mapped, size);
}

// Adds the options that compare and the table-judging commands have in common. The argument ends
// the help sentence of --c-library, as each command judges the function in its own way. It has to
// run before Child, Finish or any run, since outputOption_ is set here.
void CDecoderOption::AddLibrary(CLI::App& sub, const std::string& how) {
    library_ = sub.add_option_function<std::string>(
                      "--c-library",
                      [this](const std::string& file) {
                          libraryFile_ = file;
                          named_ = true;
                      },
                      "Judge the C function --symbol of this shared library (bchbench_decoder.h) "
                      "instead of the ROM, " +
                          how)
                   ->type_name("LIB.so");
    CLI::Option* symbol = sub.add_option("--symbol", symbol_, "The decoder function of --c-library")
                              ->type_name("NAME");
    // The dependency is set in both directions, so CLI11 refuses a library without a symbol as
    // well as a symbol without a library. The options that follow need only the library, which
    // brings the symbol with it.
    library_->needs(symbol);
    symbol->needs(library_);
    sub.add_option("--c-order", orderName_,
                   "How the C function numbers a block's bits: position (default), position p "
                   "in bit p - 1, as bchbench_decoder.h version 2 does and its marker says; or "
                   "index, bit i position n - i, for a library built against version 1, which "
                   "has no marker")
        ->type_name("ORDER")
        ->check(
            [](const std::string& name) -> std::string {
                // A CLI11 check returns the error message, so the empty string accepts the value.
                if (name == "position" || name == "index") return "";
                return "the C function's bit order is position or index, not '" + name + "'";
            },
            "")
        ->needs(library_);
    sub.add_option("--call-seconds", callSeconds_,
                   "Time limit of one call of the C function, in seconds (default: 10); a call "
                   "that has not returned by then is a hang")
        ->type_name("SECONDS")
        ->check(CLI::PositiveNumber)
        ->needs(library_);
    sub.add_option("--call-memory", callMemory_,
                   "Memory the C function's process may take beyond what it starts with, in bytes "
                   "(default: 4294967296, 4 GiB, or half the machine's memory when that is less); "
                   "a process that grows past it is stopped, with no verdict")
        ->type_name("BYTES")
        ->transform(Count(1))
        ->needs(library_);
    outputOption_ = sub.add_option("--call-output", outputFile_,
                                   "Write what the C function prints on its standard output to "
                                   "this file; without it the bytes are counted, never shown")
                        ->type_name("FILE")
                        ->needs(library_);
}

// The fields are filled by position: time limit, memory limit, sink. Every run takes its limits
// from here, so reading the table and checking it are held to the same ones.
cdecoder::ChildOptions CDecoderOption::Child(CallOutput& output) const {
    return {callLimit(), callMemory(), output.Sink()};
}

// The runs call this before they look at their failure, so what the function printed before a
// crash or a hang still reaches the user's file.
void CDecoderOption::Finish(const CommandContext& context, const CallOutput& output) const {
    if (outputOption_->count() > 0) output.Write(context, outputFile_);
}

// outputOption_ is null in a command that never added these options, hence the test before
// count(). With no --call-output there is no planned file.
std::vector<files::PlannedOutput> CDecoderOption::Outputs() const {
    if (outputOption_ == nullptr || outputOption_->count() == 0) return {};
    return {{outputFile_, "C function's standard output"}};
}

// compare's set of options: the function is judged block by block, on a sample or on every block.
// The sampling options are remembered in sampleOptions_ so that sampleOptionGiven can name one
// that was given without --code.
void CDecoderOption::Add(CLI::App& sub) {
    AddLibrary(sub, "over every block");
    sampleOptions_ = {
        sub.add_option("--samples", samples_,
                       "With --code: blocks of each error weight the C function is run on, 1 to "
                       "10^9 (default: 100000)")
            ->transform(Count(1, 1000000000))
            ->needs(library_),
        sub.add_option("--seed", seed_, "With --code: seed of the sample (default: 1)")
            ->needs(library_),
        sub.add_option("--confidence", confidence_,
                       "With --code: confidence of each weight's bound on its disagreeing "
                       "blocks, between 0 and 1 (default: 0.95)")
            ->needs(library_)};
    everyBlock_ =
        sub.add_flag("--every-block", everyBlockGiven_,
                     "With --code: run the C function on every one of the code's 2^n blocks "
                     "(n <= 40), not a sample; --shard and --partial cut the sweep for bchtool "
                     "merge")
            ->needs(library_);
}

// The set for commands that judge the function by its table. Of the sampling options only
// --samples exists here: JudgeCode fixes the seed at 1 and makes no confidence statement.
void CDecoderOption::AddTableJudge(CLI::App& sub) {
    AddLibrary(sub, "by its table: read with one block of each syndrome, checked on every block");
    sampleOptions_ = {sub.add_option("--samples", samples_,
                                     "With --code: blocks of each error weight the C function is "
                                     "checked against its table on, 1 to 10^9 (default: 100000)")
                          ->transform(Count(1, 1000000000))
                          ->needs(library_)};
}

// Returns the first option given, in the order they were added: with both --seed and --samples on
// compare's command line the message names --samples. Empty means that none was given.
std::optional<std::string> CDecoderOption::sampleOptionGiven() const {
    for (const CLI::Option* option : sampleOptions_) {
        if (option->count() > 0) return option->get_name();
    }
    return std::nullopt;
}

// The C function takes and gives a block as two 64-bit lanes.
static void RefuseBeyondTwoLanes(const linearcode::LinearCode& code) {
    // A code of exactly 128 positions passes, one of 129 is refused. RunSample and JudgeCode call
    // this before they start the function.
    if (code.length() <= linearcode::Word128::kBits) return;
    throw UsageError("--code " + code.name() + ": the C function's blocks are two 64-bit lanes, " +
                     "up to 128 positions; the code has " + std::to_string(code.length()));
}

// Compares the function with the reference on the blocks of the bench's code that the sweep option
// selects, the whole range or a shard. The counts go into a PartialResult, from which both the
// file of a shard and the report are made.
int CDecoderOption::Run(const CommandContext& context, const std::string& matrixFile,
                        const SweepOption& sweep, unsigned threads, bool json,
                        const std::optional<std::string>& mapFile) const {
    const matrixdecoder::ParityMatrix matrix = LoadMatrix(context, matrixFile);
    // The identity of the decoder goes in apart from its origin, library file and symbol. The
    // returned result holds the range of units that this run has to cover.
    shards::PartialResult result = sweep.Begin(
        kCDecoderSweep, matrix, matrixFile, {{"decoder", Identity()}},
        {{"decoderUnderTest", Origin()}, {"library", libraryFile_}, {"symbol", symbol_}});
    result.exampleLimit = kListedBlocks;

    CallOutput output(outputOption_->count() > 0);
    const cdecoder::ChildOptions child = Child(output);
    cdecoder::SweepOptions options;
    options.threads = threads;
    options.callLimit = child.callLimit;
    options.memoryLimit = child.memoryLimit;
    options.output = child.output;
    options.exampleLimit = kListedBlocks;
    const cdecoder::SweepOutcome outcome = cdecoder::SweepCDecoder(
        Source(), sweep.range(), result.units.first, result.units.end, options,
        context.options.progressOnTerminal ? TerminalProgress(context.err)
                                           : cdecoder::SweepProgress{});
    output.Count(outcome.outputBytes);
    // Saved ahead of the failure test, so a failed run keeps its output too. That test then
    // returns before any count is added, so an unfinished sweep leaves no partial result that
    // could be merged as if it were complete.
    Finish(context, output);
    if (outcome.failure) return WriteFailure(context.err, *outcome.failure, analysis::kPositions);
    AddAgreementCounts(result, outcome.result->table);
    // The number of printed bytes is kept among the counts, so it is written with the partial
    // result and is there for the report.
    result.counts.emplace_back(kCallOutputBytes, output.bytes());
    // Each example carries its block number as key next to the texts that are shown. The result's
    // own limit, set above to the same 10, applies to this list.
    for (const cdecoder::Disagreement& d : outcome.result->first) {
        shards::AddExample(result, {d.block,
                                    {{"block", BlockText(d.block)},
                                     {"referenceBlock", BlockText(d.referenceBlock)},
                                     {"referenceResult", d.referenceResult},
                                     {"underTestBlock", BlockText(d.underTestBlock)},
                                     {"underTestResult", d.underTestResult}}});
    }
    sweep.Write(context, result);
    // The status is taken before the map is drawn, and the picture does not change it. By then the
    // report is out, so a drawing module that cannot be loaded does not cost the user the result
    // of the sweep.
    const int status = RenderAgreementSweep(context.out, result, json);
    if (mapFile) {
        // Drawing functions passed in by the caller come first. The module is loaded only on this
        // path, so a sweep without a map does not need Qt.
        const DrawingFunctions& drawing =
            context.options.drawing != nullptr ? *context.options.drawing : LoadDrawing();
        WriteAgreementMap(drawing, *mapFile, outcome.result->grid, "C function " + symbol_,
                          context.output);
    }
    return status;
}

// Runs the function and the reference on random blocks of each error weight from 0 to n. Nothing
// is written as a partial result here: the report is made directly, as JSON or as text, and both
// forms end with the same exit status.
int CDecoderOption::RunSample(const CommandContext& context, const std::string& matrixFile,
                              const CodeOption& codeOption, unsigned threads, bool json) const {
    // Written as a negated conjunction so that NaN is refused as well: both comparisons are false
    // for it. The ends 0 and 1 are excluded, as no finite normal quantile belongs to a confidence
    // of 1.
    if (!(confidence_ > 0 && confidence_ < 1)) {
        throw UsageError("the confidence " + ExactText(confidence_) + " is not between 0 and 1");
    }
    // The matrix is loaded for the checks on the way and then dropped. The reference decoder is
    // made from the code alone, so the matrix file appears in the report but has no influence on
    // the counts.
    static_cast<void>(codeOption.LoadMatrix(context, matrixFile));
    const linearcode::LinearCode& code = codeOption.code();
    RefuseBeyondTwoLanes(code);
    const int n = code.length();
    const linearcode::TableDecoder reference = ReferenceDecoderOf(code);
    const std::string digest = shards::Sha256OfFile(libraryFile_);
    const std::string origin = Origin();

    CallOutput output(outputOption_->count() > 0);
    const cdecoder::ChildOptions child = Child(output);
    cdecoder::SampleOptions options;
    options.threads = threads;
    options.callLimit = child.callLimit;
    options.memoryLimit = child.memoryLimit;
    options.output = child.output;
    options.blocksPerWeight = samples_;
    options.seed = seed_;
    options.exampleLimit = kListedBlocks;
    const cdecoder::SampleOutcome outcome =
        cdecoder::SampleCDecoder(Source(), code, reference, options,
                                 context.options.progressOnTerminal ? TerminalProgress(context.err)
                                                                    : cdecoder::SweepProgress{});
    output.Count(outcome.outputBytes);
    Finish(context, output);
    if (outcome.failure) return WriteFailure(context.err, *outcome.failure, n);
    const cdecoder::SampleResult& result = *outcome.result;
    // The quantile is worked out once and used for the bound of every weight, as the confidence is
    // the same for all of them.
    const double z = analysis::NormalQuantileOfConfidence(confidence_);
    analysis::Tally total;
    for (const analysis::Tally& row : result.byWeight) {
        total.agree += row.agree;
        total.disagree += row.disagree;
    }
    // The upper end of the Wilson interval stays above 0 even when no block disagrees: it is then
    // z²/(N + z²), which for N = 100000 samples and z = 1.96 is about 0.000038. This is why the
    // report can say "at most" where a plain ratio would say 0.
    const auto atMost = [&](const analysis::Tally& row) {
        return analysis::WilsonInterval(static_cast<double>(row.disagree),
                                        static_cast<double>(row.blocks()), z)
            .high;
    };
    const std::string confidenceText = ExactText(confidence_);
    // Without a disagreement the text claims no more than the sample shows, a bound for each
    // weight. A single disagreement is proof by itself, so that wording needs no confidence.
    const std::string verdict =
        total.disagree == 0 ? "no disagreement in " + std::to_string(total.blocks()) +
                                  " sampled blocks; with confidence " + confidenceText +
                                  ", at most the fraction shown of each weight's blocks disagree"
                            : "the decoder under test disagrees with the reference decoder on " +
                                  std::to_string(total.disagree) + " sampled blocks";
    const auto text = [n](const linearcode::Word& word) { return linearcode::TextOfWord(word, n); };

    if (json) {
        nlohmann::ordered_json rows = nlohmann::ordered_json::array();
        // The index is the error weight, so a code of n positions gives n + 1 rows, beginning with
        // the blocks without errors.
        for (std::size_t w = 0; w < result.byWeight.size(); ++w) {
            const analysis::Tally& row = result.byWeight[w];
            rows.push_back({{"weight", w},
                            {"samples", row.blocks()},
                            {"agree", row.agree},
                            {"disagree", row.disagree},
                            {"disagreeingFractionAtMost", atMost(row)}});
        }
        nlohmann::ordered_json first = nlohmann::ordered_json::array();
        for (const cdecoder::SampleDisagreement& d : result.first) {
            first.push_back({{"weight", d.weight},
                             {"block", text(d.block)},
                             {"referenceBlock", text(d.referenceBlock)},
                             {"referenceResult", d.referenceResult},
                             {"underTestBlock", text(d.underTestBlock)},
                             {"underTestResult", d.underTestResult}});
        }
        WriteJson(
            context.out,
            {{"decoderUnderTest", origin},
             {"library", {{"file", libraryFile_}, {"sha256", digest}, {"symbol", symbol_}}},
             {"code", CodeJsonOf(code, codeOption.romTables())},
             {"matrix", matrixFile},
             {"method", "sample"},
             {"sample",
              {{"blocksPerWeight", samples_}, {"seed", seed_}, {"confidence", confidence_}}},
             {"byWeight", std::move(rows)},
             {"total",
              {{"samples", total.blocks()}, {"agree", total.agree}, {"disagree", total.disagree}}},
             {"disagreeing", {{"blocks", total.disagree}, {"first", std::move(first)}}},
             {"callOutput", {{"bytes", output.bytes()}}},
             {"verdict", {{"agreesOnEverySample", total.disagree == 0}, {"text", verdict}}}});
        return total.disagree == 0 ? kExitSuccess : kExitVerdictFails;
    }

    std::ostream& out = context.out;
    out << "Decoder under test: " << origin << "\n";
    out << "Code: " << code.name() << "\n";
    out << "Matrix: " << matrixFile << "\n";
    out << "Received blocks: a random sample, " << samples_ << " blocks of each error weight 0.."
        << n << " (" << total.blocks() << " in all, seed " << seed_
        << "), each a random code block with that many errors, decoded by both decoders: not "
           "every block\n";
    out << "Agreement: the same corrected block and the same result; the function's count of "
           "positions corrected matches the reference's, its -1 (uncorrectable) the reference's "
           "flag\n";
    out << CallOutputLine(output.bytes()) << "\n\n";
    char line[128];
    // Column widths of 8 and three times 12 match the rows below, so a change here has to be made
    // there too. snprintf cuts a line that is longer than the buffer instead of writing past it.
    std::snprintf(line, sizeof line, "%-8s%12s%12s%12s   %s\n", "weight", "samples", "agree",
                  "disagree", ("disagreeing at most (confidence " + confidenceText + ")").c_str());
    out << line;
    for (std::size_t w = 0; w < result.byWeight.size(); ++w) {
        const analysis::Tally& row = result.byWeight[w];
        // The casts make the arguments fit %llu on platforms where the 64-bit count is an unsigned
        // long.
        std::snprintf(line, sizeof line, "%-8zu%12llu%12llu%12llu   %.3g\n", w,
                      static_cast<unsigned long long>(row.blocks()),
                      static_cast<unsigned long long>(row.agree),
                      static_cast<unsigned long long>(row.disagree), atMost(row));
        out << line;
    }
    // The row of totals has no bound: the sample takes equally many blocks of each weight, so the
    // share over all of them is not the share among all received blocks.
    std::snprintf(line, sizeof line, "%-8s%12llu%12llu%12llu\n\n", "all",
                  static_cast<unsigned long long>(total.blocks()),
                  static_cast<unsigned long long>(total.agree),
                  static_cast<unsigned long long>(total.disagree));
    out << line;
    out << "Disagreeing blocks: " << total.disagree;
    // The length of the list is told only when it was cut: 25 disagreements with 10 listed print
    // "25, the first 10", while 3 with all 3 listed print just "3".
    if (!result.first.empty() && result.first.size() < total.disagree)
        out << ", the first " << result.first.size();
    out << "\n";
    for (const cdecoder::SampleDisagreement& d : result.first) {
        out << "  " << text(d.block) << ": weight " << d.weight << ", reference "
            << text(d.referenceBlock) << " result " << d.referenceResult << ", under test "
            << text(d.underTestBlock) << " result " << d.underTestResult << "\n";
    }
    out << "Verdict: " << verdict << "\n";
    return total.disagree == 0 ? kExitSuccess : kExitVerdictFails;
}

namespace {

// A thread count of 0 means one for each available processor; any other number is taken as it is.
unsigned ThreadsOf(unsigned threads) {
    return threads == 0 ? analysis::AvailableProcessors() : threads;
}

}  // namespace

// The same course as Run, for the code that --code names: sweep a range of block numbers, save the
// output, stop on a failure, then store counts and examples and render them. Blocks are Words
// here, as a code may be longer than 32 positions.
int CDecoderOption::RunEveryBlock(const CommandContext& context, const std::string& matrixFile,
                                  const CodeOption& codeOption, const SweepOption& sweep,
                                  unsigned threads, bool json) const {
    const CodeUnderTest tested = codeOption.LoadMatrix(context, matrixFile);
    const linearcode::LinearCode& code = codeOption.code();
    const int n = code.length();
    // Refuses a code that is too long before the reference table is built. The work doubles with
    // each position: 40 positions already mean 2^40 blocks, about 1.1 million million calls.
    RefuseEveryBlockOf(n);
    const linearcode::TableDecoder reference = ReferenceDecoderOf(code);
    shards::PartialResult result = sweep.BeginCode(
        kCDecoderCodeSweep, code, tested.matrix, matrixFile, {{"decoder", Identity()}},
        {{"decoderUnderTest", Origin()}, {"library", libraryFile_}, {"symbol", symbol_}});
    result.exampleLimit = kListedBlocks;

    CallOutput output(outputOption_->count() > 0);
    const cdecoder::ChildOptions child = Child(output);
    cdecoder::CodeSweepOptions options;
    options.threads = ThreadsOf(threads);
    options.callLimit = child.callLimit;
    options.memoryLimit = child.memoryLimit;
    options.output = child.output;
    options.exampleLimit = kListedBlocks;
    const cdecoder::CodeSweepOutcome outcome = cdecoder::SweepCodeCDecoder(
        Source(), code, reference, result.units.first, result.units.end, options,
        context.options.progressOnTerminal ? TerminalProgress(context.err)
                                           : cdecoder::SweepProgress{});
    output.Count(outcome.outputBytes);
    Finish(context, output);
    if (outcome.failure) return WriteFailure(context.err, *outcome.failure, n);
    // The counts are kept by what the decoders reported, and the largest number of errors the
    // reference corrects goes with them, since it differs from code to code.
    AddCodeSweepCounts(result, outcome.result->byReport, MostCorrected(reference));
    result.counts.emplace_back(kCallOutputBytes, output.bytes());
    const auto text = [n](const linearcode::Word& word) { return linearcode::TextOfWord(word, n); };
    for (const cdecoder::SampleDisagreement& d : outcome.result->first) {
        // A Word is no integer key, so the example is stored under the block's number.
        shards::AddExample(result, {cdecoder::NumberOfBlock(d.block, n),
                                    {{"block", text(d.block)},
                                     {"referenceBlock", text(d.referenceBlock)},
                                     {"referenceResult", d.referenceResult},
                                     {"underTestBlock", text(d.underTestBlock)},
                                     {"underTestResult", d.underTestResult}}});
    }
    sweep.Write(context, result);
    return RenderAgreementSweep(context.out, result, json);
}

// Writes one message and picks the exit status by whether a larger limit could help. A hang or too
// much memory gives 4 and names the option to raise; a crash or an ended process gives 5, as no
// limit changes it.
int CDecoderOption::WriteFailure(std::ostream& err, const cdecoder::SweepFailure& failure,
                                 int length) const {
    using Kind = cdecoder::SweepFailure::Kind;
    err << "bchtool: " << Origin() << " " << FailureText(failure, length);
    switch (failure.kind) {
        case Kind::kHang:
            err << "; no verdict within the call time, which --call-seconds raises\n";
            return kExitNoVerdict;
        case Kind::kMemory:
            err << "; no verdict within the memory limit, which --call-memory raises\n";
            return kExitNoVerdict;
        // These two are listed without a default label, so that a compiler can warn when a new
        // kind of failure is not handled here.
        case Kind::kCrash:
        case Kind::kExit:
            break;
    }
    err << ": the function is faulty, whatever the limits\n";
    return kExitDesignFault;
}

// Calls the function once for each syndrome that has a block. On a failure the message is written,
// stopStatus_ is set for the caller to return, and the result is empty.
std::optional<std::vector<cdecoder::Response>> CDecoderOption::ReadTable(
    const CommandContext& context, const std::vector<std::optional<linearcode::Word>>& ofEach,
    int length, CallOutput& output) const {
    std::vector<linearcode::Word> blocks;
    // Syndromes without a block are skipped, so the answers are packed closer than ofEach. If only
    // syndrome 2 of 0..3 has none, the answers 0, 1, 2 belong to the syndromes 0, 1, 3. Callers
    // therefore step a second index for the blocks that exist, and the order has to stay the same
    // in both places.
    for (const std::optional<linearcode::Word>& block : ofEach) {
        if (block) blocks.push_back(*block);
    }
    cdecoder::ResponsesOutcome read =
        cdecoder::ReadResponses(Source(), blocks, length, Child(output));
    output.Count(read.outputBytes);
    if (read.failure) {
        stopStatus_ = WriteFailure(context.err, *read.failure, length);
        // The output is saved here on failure only. After a success the callers go on to the
        // checking run with the same CallOutput, and save once at the end what both runs printed.
        Finish(context, output);
        return std::nullopt;
    }
    return std::move(read.responses);
}

// Builds a table from one answer per syndrome and then sweeps the blocks to see whether the
// function follows it. An empty result means that stopStatus_ holds the exit status and the reason
// is on standard error; a judgement with equal false means that the function left its table.
std::optional<CTableJudgement> CDecoderOption::JudgeBench(const CommandContext& context,
                                                          const analysis::DecoderPair& pair,
                                                          unsigned threads) const {
    const int n = analysis::kPositions;
    const std::vector<std::optional<linearcode::Word>> ofEach =
        hdljudge::BlockOfEachSyndrome(pair.matrix.matrix());
    CallOutput output(outputOption_->count() > 0);
    const std::optional<std::vector<cdecoder::Response>> read =
        ReadTable(context, ofEach, n, output);
    if (!read) return std::nullopt;
    CTableJudgement judged;
    judged.tableBlocks = read->size();
    // Starts from a copy of the pair's table, so a syndrome that no block reaches keeps the entry
    // it had there. The copy also supplies what SyndromeOf needs to sort the blocks.
    judged.benchTable = pair.underTest;
    std::vector<linearcode::Word> readWith(analysis::kSyndromeCount);
    for (std::size_t i = 0, next = 0; i < ofEach.size(); ++i) {
        if (!ofEach[i]) continue;
        const cdecoder::Response& response = (*read)[next++];
        const std::uint32_t block = ofEach[i]->toUint32();
        // The bench's reports have room for -1, 0, 1 and 2 only. A result such as 3 must be
        // stopped here: the cast below would turn it into a report, the number 3 being the one
        // that resultOf further down reads as uncorrectable.
        if (response.result < BCHBENCH_UNCORRECTABLE || response.result > 2) {
            context.err << "bchtool: " << Origin() << " returns " << response.result << " on block "
                        << BlockText(block)
                        << ", which the bench's reports do not hold (0, 1 or 2 positions "
                           "corrected, or -1 for uncorrectable): the function is faulty, whatever "
                           "the limits; compare --c-library judges it on every block\n";
            stopStatus_ = kExitDesignFault;
            Finish(context, output);
            return std::nullopt;
        }
        const unsigned s = analysis::SyndromeOf(judged.benchTable, block);
        // The exclusive or leaves exactly the bits that the function toggled: block 1010 corrected
        // to 1000 gives 0010. For a function of the syndrome alone, the same correction applies to
        // every block of that syndrome.
        judged.benchTable.correction[s] = response.corrected.toUint32() ^ block;
        judged.benchTable.report[s] = response.result == BCHBENCH_UNCORRECTABLE
                                          ? analysis::Report::kUncorrectable
                                          : static_cast<analysis::Report>(response.result);
        // Remembered by syndrome, so that a counterexample can be shown beside the block its table
        // entry was read with.
        readWith[s] = *ofEach[i];
    }

    const cdecoder::ChildOptions child = Child(output);
    cdecoder::SweepOptions options;
    options.threads = ThreadsOf(threads);
    options.callLimit = child.callLimit;
    options.memoryLimit = child.memoryLimit;
    options.output = child.output;
    options.exampleLimit = 1;
    // With this set the sweep compares the function with its own table, not with the reference
    // decoder. In the outcome "reference" therefore means the table. The sweep reads the table
    // through this pointer, so judged must stay in place and unchanged until it returns.
    options.against = &judged.benchTable;
    const analysis::BlockRange all;
    const cdecoder::SweepOutcome outcome =
        cdecoder::SweepCDecoder(Source(), all, 0, cdecoder::UnitsOf(all), options,
                                context.options.progressOnTerminal ? TerminalProgress(context.err)
                                                                   : cdecoder::SweepProgress{});
    output.Count(outcome.outputBytes);
    Finish(context, output);
    if (outcome.failure) {
        stopStatus_ = WriteFailure(context.err, *outcome.failure, n);
        return std::nullopt;
    }
    judged.outputBytes = output.bytes();
    // The blocks are added up from the tallies rather than taken as the whole range, because a
    // sweep that finds a disagreement can end early. The report gives this number as the blocks
    // run before it stopped.
    judged.checkedBlocks = 0;
    for (const analysis::Tally& row : outcome.result->table.byReference)
        judged.checkedBlocks += row.blocks();
    if (!outcome.result->first.empty()) {
        const cdecoder::Disagreement& d = outcome.result->first.front();
        // The sweep gives the table's result as a report number, in which 3 is uncorrectable,
        // while the function says -1. Without this step the two results of a counterexample would
        // be printed in different terms; 0, 1 and 2 are the same in both.
        const auto resultOf = [](int report) {
            return report == 3 ? BCHBENCH_UNCORRECTABLE : report;
        };
        judged.equal = false;
        judged.block = linearcode::Word::FromUint32(d.block);
        judged.functionBlock = linearcode::Word::FromUint32(d.underTestBlock);
        judged.functionResult = d.underTestResult;
        judged.tableBlock = linearcode::Word::FromUint32(d.referenceBlock);
        judged.tableResult = resultOf(d.referenceResult);
        // The block that filled this entry has the same syndrome as the disagreeing one, so the
        // two together show that the function's answer depends on more than the syndrome.
        judged.readWith = readWith[analysis::SyndromeOf(judged.benchTable, d.block)];
    }
    return judged;
}

// The course of JudgeBench for the code of --code, with two differences: the table is made as a
// TableDecoder of the given matrix, and it is checked on a sample instead of on every block.
std::optional<CTableJudgement> CDecoderOption::JudgeCode(const CommandContext& context,
                                                         const CodeUnderTest& tested,
                                                         unsigned threads) const {
    const linearcode::LinearCode& code = tested.code;
    RefuseBeyondTwoLanes(code);
    const int n = code.length();
    const int r = tested.matrix.checks();
    // The table doubles with each check, 10 checks needing 1024 calls and 20 more than a million,
    // so a code with too many is refused before the first call. The message names the command that
    // judges such a code without a table.
    if (r > kMaxTableChecks) {
        throw UsageError("the code has " + std::to_string(r) + " checks: the C function's table " +
                         "of 2^" + std::to_string(r) + " syndromes is too long to read (at most " +
                         std::to_string(kMaxTableChecks) +
                         " checks); compare --c-library --code judges it on a sample");
    }
    const std::vector<std::optional<linearcode::Word>> ofEach =
        hdljudge::BlockOfEachSyndrome(tested.matrix);
    CallOutput output(outputOption_->count() > 0);
    const std::optional<std::vector<cdecoder::Response>> read =
        ReadTable(context, ofEach, n, output);
    if (!read) return std::nullopt;
    // Indexed by syndrome, like ofEach. A syndrome that no block reaches keeps its default entry,
    // and no received block can ever look it up.
    std::vector<linearcode::TableEntry> entries(ofEach.size());
    for (std::size_t s = 0, i = 0; s < ofEach.size(); ++s) {
        if (!ofEach[s]) continue;
        const cdecoder::Response& response = (*read)[i++];
        // A count beyond the code's n positions corrects positions the code does not have.
        if (response.result < BCHBENCH_UNCORRECTABLE || response.result > n) {
            context.err << "bchtool: " << Origin() << " returns " << response.result << " on block "
                        << linearcode::TextOfWord(*ofEach[s], n)
                        << ", neither a count of positions corrected nor -1 for uncorrectable: "
                           "the function is faulty, whatever the limits\n";
            stopStatus_ = kExitDesignFault;
            Finish(context, output);
            return std::nullopt;
        }
        // The entry holds the toggled bits and either the count or the flag. The range check above
        // and the limit of 128 positions keep the count within the one byte it is stored in.
        entries[s] = {response.corrected ^ *ofEach[s],
                      response.result == BCHBENCH_UNCORRECTABLE
                          ? linearcode::kFlagged
                          : static_cast<std::uint8_t>(response.result)};
    }
    CTableJudgement judged;
    judged.tableBlocks = read->size();
    judged.codeTable = linearcode::TableDecoder::FromFunction(
        tested.matrix, [&](std::uint32_t s) { return entries[s]; });

    const cdecoder::ChildOptions child = Child(output);
    cdecoder::SampleOptions options;
    options.threads = ThreadsOf(threads);
    options.callLimit = child.callLimit;
    options.memoryLimit = child.memoryLimit;
    options.output = child.output;
    options.blocksPerWeight = samples_;
    // Fixed, so that the same function and library give the same sample each time; WriteText and
    // Json state the seed as 1 and have to change with it.
    options.seed = 1;
    options.exampleLimit = 1;
    const cdecoder::SampleOutcome outcome =
        cdecoder::SampleCDecoder(Source(), code, *judged.codeTable, options,
                                 context.options.progressOnTerminal ? TerminalProgress(context.err)
                                                                    : cdecoder::SweepProgress{});
    output.Count(outcome.outputBytes);
    Finish(context, output);
    if (outcome.failure) {
        stopStatus_ = WriteFailure(context.err, *outcome.failure, n);
        return std::nullopt;
    }
    judged.outputBytes = output.bytes();
    judged.samplesPerWeight = samples_;
    // Calculated, not counted: the weights 0 to n make n + 1 groups, so 100000 samples of a code
    // with 32 positions are 3300000 blocks.
    judged.checkedBlocks = samples_ * static_cast<std::uint64_t>(n + 1);
    if (!outcome.result->first.empty()) {
        const cdecoder::SampleDisagreement& d = outcome.result->first.front();
        judged.equal = false;
        judged.block = d.block;
        judged.functionBlock = d.underTestBlock;
        judged.functionResult = d.underTestResult;
        judged.tableBlock = d.referenceBlock;
        judged.tableResult = d.referenceResult;
        // The lookup cannot hit an empty entry, because the disagreeing block is itself a block of
        // that syndrome.
        judged.readWith = *ofEach[judged.codeTable->syndromeOf(d.block)];
    }
    return judged;
}

// Says how the table was read and checked, ahead of the figures taken from it. If the function
// left its table, the counterexample stands in their place and the text ends with its own verdict
// line.
void CDecoderOption::WriteText(std::ostream& out, const CTableJudgement& judged,
                               const std::string& matrixFile, int length) const {
    const auto text = [length](const linearcode::Word& word) {
        return linearcode::TextOfWord(word, length);
    };
    out << "Decoder under test: " << Origin() << ", judged by its table:\n"
        << "  its table read by calling it on one block of each of the " << judged.tableBlocks
        << " syndromes of " << matrixFile << ";\n";
    const std::string printed = "  its standard output: " + std::to_string(judged.outputBytes) +
                                " bytes, kept out of the report\n";
    // samplesPerWeight is 0 after JudgeBench and tells the sweep from the sample. A sweep with a
    // disagreement is worded as stopped, since its count need not cover all blocks; a sample is
    // described by its size either way.
    const std::string checked =
        judged.samplesPerWeight == 0
            ? judged.equal ? "then run on every one of the " +
                                 std::to_string(judged.checkedBlocks) + " blocks"
                           : "then run on the blocks in order, " +
                                 std::to_string(judged.checkedBlocks) + " before it stopped"
            : "then run on " + std::to_string(judged.samplesPerWeight) +
                  " random blocks of each error weight 0.." + std::to_string(length) + " (seed 1)";
    if (judged.equal) {
        out << "  " << checked << ", on each of which it gives what its table gives:\n";
        if (judged.samplesPerWeight == 0) {
            out << "  the figures below are the table's, exact\n";
        } else {
            // A sample can miss a block on which the function departs from its table, so the
            // figures are called exact only under that condition.
            out << "  the figures below are the table's, exact for a function of its syndrome "
                   "alone, which a sample cannot prove\n";
        }
        out << printed;
        return;
    }
    out << printed;
    out << "  " << checked << ": it is no function of its syndrome alone. On the block\n"
        << "    received      " << text(judged.block) << "\n"
        << "  it gives\n"
        << "    the function  " << text(judged.functionBlock) << ", result "
        << judged.functionResult << "\n"
        << "  where its table, read with the block " << text(judged.readWith)
        << " of the same syndrome, gives\n"
        << "    its table     " << text(judged.tableBlock) << ", result " << judged.tableResult
        << "\n"
        << "Verdict: none from its table; compare --c-library judges it block by block\n";
}

// The same facts as WriteText under fixed keys. The library's digest is taken when the report is
// made, so the file must still be readable then.
nlohmann::ordered_json CDecoderOption::Json(const CTableJudgement& judged, int length) const {
    const auto text = [length](const linearcode::Word& word) {
        return linearcode::TextOfWord(word, length);
    };
    nlohmann::ordered_json json{
        {"origin", "c-function"},
        {"library",
         {{"file", libraryFile_},
          {"sha256", shards::Sha256OfFile(libraryFile_)},
          {"symbol", symbol_}}},
        {"judgedBy", judged.samplesPerWeight == 0 ? "its table, checked on every block"
                                                  : "its table, checked on a sample"},
        {"tableBlocks", judged.tableBlocks},
        {"checkedBlocks", judged.checkedBlocks}};
    // The key is present only for a sample, so a script can tell the two ways of checking apart by
    // it or by judgedBy.
    if (judged.samplesPerWeight != 0) {
        json["sample"] = {{"blocksPerWeight", judged.samplesPerWeight}, {"seed", 1}};
    }
    json["callOutput"] = {{"bytes", judged.outputBytes}};
    json["equalToItsTable"] = judged.equal;
    // Left out when the function equals its table, as the blocks and results in the judgement are
    // set only for a disagreement.
    if (!judged.equal) {
        json["counterexample"] = {{"received", text(judged.block)},
                                  {"functionCorrected", text(judged.functionBlock)},
                                  {"functionResult", judged.functionResult},
                                  {"tableReadWith", text(judged.readWith)},
                                  {"tableCorrected", text(judged.tableBlock)},
                                  {"tableResult", judged.tableResult}};
    }
    return json;
}

}  // namespace bchtool
