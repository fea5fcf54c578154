// `bchtool simulate MATRIX`: Monte-Carlo over a binary symmetric channel or BPSK over Gaussian
// noise with hard decisions (analysis/simulation.h), each simulated rate with its confidence
// interval beside the exact rate of `curve`; at Eb/N0 uncoded transmission has R = 1, as in
// `curve`, the two being drawn together. With --code, frames of any code through its two table
// decoders (the same analysis::Simulate), beside the exact rates of its survey. Over an axis of
// points (the axes of `curve`), each point is a run of its own, with the frame budget and the error
// target each, drawing from the seed of its place on the axis (analysis::SeedOfPoint).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "analysis/channel.h"
#include "analysis/code_channel.h"
#include "analysis/code_survey.h"
#include "analysis/simulation.h"
#include "analysis/weight_survey.h"
#include "bchtool/report.h"
#include "brought_decoder.h"
#include "channel_axis.h"
#include "code_option.h"
#include "command.h"
#include "decoder_option.h"
#include "hardware/rom_formats.h"
#include "hardware/verilog_decoder.h"
#include "numbers.h"
#include "rate_plot.h"

namespace bchtool {
namespace {

using nlohmann::ordered_json;

// Uses the stream's default of six significant digits, so 0.0123456789 becomes "0.0123457". That
// suits text meant for reading; the CSV goes through ExactText instead, where no digit may be
// lost.
std::string Number(double v) {
    std::ostringstream text;
    text << v;
    return text.str();
}

// "\rsimulate: 1048576 frames (1% of the budget), frame errors 12 and 100 of 100, 0.4 s".
// On an axis of points the line starts with the point's place: "\rsimulate: point 2 of 9: ...".
analysis::SimulationProgressSink TerminalProgress(std::ostream& err, std::uint64_t target,
                                                  const std::string& place) {
    // The clock starts when the sink is made, and Run makes one for each point, so the seconds
    // shown are those of the current point and not of the whole axis.
    const auto start = std::chrono::steady_clock::now();
    // The stream is captured by reference and must outlive the sink; the start time, target and
    // place are copied, since the caller's place string is gone by the time the sink is called.
    return [&err, start, target, place](const analysis::SimulationProgress& now) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char line[200];
        // The carriage return makes each line overwrite the one before, and EndProgress later ends
        // the last one. The percentage is rounded down: 1048576 frames of 100000000 give 104857600
        // / 100000000 = 1. The division needs a budget of at least 1, which the --frames option
        // enforces.
        std::snprintf(
            line, sizeof line,
            "\rsimulate: %s%llu frames (%d%% of the budget), frame errors %llu and %llu of "
            "%llu, %.1f s",
            place.c_str(), static_cast<unsigned long long>(now.frames),
            static_cast<int>(100 * now.frames / now.frameBudget),
            static_cast<unsigned long long>(now.referenceFrameErrors),
            static_cast<unsigned long long>(now.underTestFrameErrors),
            static_cast<unsigned long long>(target), seconds);
        err << line << std::flush;
    };
}

// One point of the axis: its channel, and what was simulated there.
struct PointRun {
    double ebN0Db = 0;  // when the axis is Eb/N0
    // Filled before the simulation of the point, because Settings takes the crossover probability
    // to simulate from here.
    analysis::ChannelRates exact;
    analysis::SimulationResult result;
};

// Prepare turns the option texts into numbers, and Run then builds two functions, one for exact
// rates and one for simulation, which hide whether the bench's code or another is used. Each point
// of the axis passes through both into a PointRun, and the text, CSV, JSON and plot writers work
// from those runs alone.
class SimulateCommand : public Command {
public:
    explicit SimulateCommand(CLI::App& app)
        : Command(app.add_subcommand(
              "simulate",
              "Monte-Carlo simulation of random data blocks through a noisy channel, decoded by "
              "the reference decoder and the decoder under test (ROM built from MATRIX): frame "
              "and bit error rates with confidence intervals, beside the exact rates")) {
        CLI::App& sub = subcommand();
        // Not required of CLI11: an axis option's values may have run into it (ReadAxisValues).
        sub.add_option("MATRIX", matrixFile_, "Matrix file");
        // The values are kept as texts because one to three are accepted and a file name may land
        // among them; Prepare sorts them out and converts them. Axis later decides what two or
        // three values mean.
        sub.add_option("--p", crossoverTexts_,
                       "Binary symmetric channel of this crossover probability; or points FROM "
                       "TO STEP (linear), or FROM TO with --per-decade")
            ->expected(1, 3);
        sub.add_option("--ebn0", ebN0Texts_,
                       "BPSK over Gaussian noise with hard decisions at this Eb/N0 in dB; or "
                       "points FROM TO STEP")
            ->expected(1, 3);
        sub.add_option("--per-decade", perDecade_,
                       "With --p FROM TO: this many points per decade, logarithmically spaced")
            ->transform(Count(1, std::numeric_limits<int>::max()));
        sub.add_flag("--gaussian", gaussian_,
                     "With --ebn0: draw every bit's Gaussian noise and decide by sign (slow; a "
                     "check of the crossover formula)");
        sub.add_option("--errors", errorTarget_,
                       "Stop each point once each decoder has made this many frame errors (0: run "
                       "the whole budget)")
            ->transform(Count())
            ->capture_default_str();
        // The lower bound of 1 also keeps the progress percentage from dividing by zero.
        sub.add_option("--frames", frameBudget_, "The most frames to simulate at each point")
            ->transform(Count(1))
            ->capture_default_str();
        sub.add_option("--seed", seed_, "Seed of the random stream")
            ->transform(Count())
            ->capture_default_str();
        // A thread count of 0 cannot be typed here, so the member's initial 0 is left to mean that
        // the option was not given.
        sub.add_option("--threads", threads_, "Threads, 1 to 1024 (default: all available)")
            ->transform(Count(1, 1024));
        sub.add_option("--confidence", confidence_, "Confidence of the intervals")
            ->transform(RealNumber())
            ->capture_default_str();
        sub.add_flag("--csv", csv_, "Print CSV, a row per point, every rate at full precision");
        sub.add_flag("--json", json_, "Print the results as JSON");
        // The option itself is kept, so that whether --plot was given is asked of its count and
        // not guessed from the file name.
        plotOption_ = sub.add_option("--plot", plotFile_,
                                     "Also draw the simulated rates with their intervals over the "
                                     "exact curves to this file, SVG if its name ends in .svg, "
                                     "else PNG")
                          ->type_name("FILE");
        sub.add_option("--ymin", yMin_,
                       "With --plot: the rate axis starts at this value's decade (default 1e-10, "
                       "or lower to show every simulated rate)")
            ->transform(RealNumber());
        code_.Add(sub);
        memory_.Add(sub);
        decoder_.Add(sub);
        brought_.Add(sub, false);
    }

    // Only the checks that need the texts or the code are made here. The combinations of channel,
    // output and plot options are checked in Axis, at the start of Run.
    void Prepare(const RunOptions& options) override {
        brought_.Prepare(decoder_, code_.given(), options);
        crossover_ = ReadAxisValues("--p", crossoverTexts_, matrixFile_);
        ebN0_ = ReadAxisValues("--ebn0", ebN0Texts_, matrixFile_);
        // This test has to come after both ReadAxisValues calls: the matrix name is handed to
        // them, and it may have been taken up among an axis option's values, so an empty name
        // means something only now.
        if (matrixFile_.empty()) throw UsageError("MATRIX is required");
        // Everything below concerns another code; the bench's code needs no further reading of
        // options.
        if (!code_.given()) return;
        if (gaussian_) {
            throw UsageError(
                "--gaussian draws the bench's code only; with --code the channel is drawn as a "
                "binary symmetric channel");
        }
        code_.Read(options, matrixFile_);
    }

    int Run(const CommandContext& context) override {
        // Called before the matrix is loaded, so contradictory options are refused before any
        // costly work. It also sets sweep_, which the progress lines and the writers read, so it
        // must run before them.
        const std::vector<double> axis = Axis();
        ExactRatesAt exactAt;
        Simulator simulate;
        if (code_.given()) {
            const CodeUnderTest tested = code_.LoadMatrix(context, matrixFile_);
            // A status returned by the judging ends the command at once with that exit status: no
            // survey is made and no frame simulated with that decoder.
            if (const auto status =
                    brought_.JudgeCode(context, tested, code_.romTables(), "simulate",
                                       brought_.Threads(threads_), json_, matrixFile_))
                return *status;
            std::tie(exactAt, simulate) = CodeEngine(tested);
        } else {
            analysis::DecoderPair pair;
            if (brought_.given()) {
                pair = analysis::MakeDecoderPair(LoadMatrix(context, matrixFile_));
                // As with another code, a status here ends the command before the survey. Without
                // a brought decoder there is nothing to judge and the pair comes straight from the
                // decoder option.
                if (const auto status = brought_.JudgeBench(
                        context, pair, brought_.Threads(threads_), json_, matrixFile_))
                    return *status;
            } else {
                pair = decoder_.BenchPair(LoadMatrix(context, matrixFile_));
            }
            // The pair is moved into shared storage only after any judging, and both the survey
            // and the simulation then use this one object, so the exact and the simulated rates
            // describe the same two decoders.
            auto shared = std::make_shared<const analysis::DecoderPair>(pair);
            // The survey does not depend on the channel, so it is taken once here and evaluated
            // again at every point and at every step of the plotted curves.
            auto survey = std::make_shared<const analysis::CodeSurvey>(
                analysis::SurveyWeightsAndBursts(*shared));
            // The lambda captures this only to ask which axis is in use, and it stays within Run,
            // so the pointer cannot outlive the command. The survey is held by shared ownership.
            exactAt = [this, survey](double x) {
                return onEbN0() ? analysis::ExactRatesAtEbN0(*survey, x)
                                : analysis::ExactRatesAt(*survey, x);
            };
            simulate = [shared](const analysis::SimulationSettings& settings,
                                const analysis::SimulationProgressSink& progress) {
                return analysis::Simulate(*shared, settings, progress);
            };
        }
        std::vector<PointRun> runs;
        for (std::size_t i = 0; i < axis.size(); ++i) {
            PointRun run;
            // On a crossover axis the dB value stays 0 and is not printed: the writers ask onEbN0
            // before they show it.
            run.ebN0Db = onEbN0() ? axis[i] : 0;
            // The exact rates come first because Settings reads run.exact.crossover; with the two
            // lines exchanged, the simulation would run with a probability that was never set.
            run.exact = exactAt(axis[i]);
            // The index picks the point's seed and its place in the progress line, so the result
            // of a point depends on its position on the axis.
            run.result = simulate(Settings(run, i), Progress(context, i, axis.size()));
            EndProgress(context);
            runs.push_back(run);
        }
        // The plot first: a plot that cannot be written refuses the whole command.
        if (plotOption_->count() > 0) WritePlot(context, axis, runs, exactAt);
        if (brought_.given()) {
            // The line that says how the decoder was judged goes before the report, or on standard
            // error beside a CSV, which has no place for it; in the JSON, as its key.
            if (json_) {
                // sweep_ chooses between a flat object for a single value and an object with an
                // array of points. runs[0] exists in the single case because Axis returns the one
                // given value.
                ordered_json json = sweep_ ? SweepJson(runs) : Json(runs[0]);
                // An ordered_json keeps keys in order of insertion, so this key comes after all
                // those of the report.
                json["decoderUnderTest"] = brought_.Json(length());
                WriteJson(context.out, json);
                return kExitSuccess;
            }
            brought_.WriteText(csv_ ? context.err : context.out, matrixFile_, length());
            if (csv_) {
                WriteCsv(context.out, runs);
            } else if (sweep_) {
                WriteSweepText(context.out, runs);
            } else {
                WriteText(context.out, runs[0]);
            }
            return kExitSuccess;
        }
        if (csv_) {
            // The report is passed as a callback, so that decoder_ can write what it has to say
            // about the decoder around the rows on the same stream.
            decoder_.WriteCsv(context.out, matrixFile_,
                              [&](std::ostream& out) { WriteCsv(out, runs); });
        } else if (json_) {
            WriteJson(context.out,
                      decoder_.WithOrigin(sweep_ ? SweepJson(runs) : Json(runs[0]), matrixFile_));
        } else {
            decoder_.WriteText(context.out, matrixFile_, [&](std::ostream& out) {
                if (sweep_) {
                    WriteSweepText(out, runs);
                } else {
                    WriteText(out, runs[0]);
                }
            });
        }
        return kExitSuccess;
    }

    // The matrix is put in front of the code's files, and the files of the two decoder options
    // follow.
    std::vector<std::string> Inputs() const override {
        std::vector<std::string> inputs = code_.Inputs();
        inputs.insert(inputs.begin(), matrixFile_);
        for (const std::string& file : decoder_.Inputs()) inputs.push_back(file);
        for (const std::string& file : brought_.Inputs()) inputs.push_back(file);
        return inputs;
    }
    std::vector<files::PlannedOutput> Outputs() const override {
        // The brought decoder may have files of its own to write, and the plot is added only when
        // it was asked for, so no empty file name is announced.
        std::vector<files::PlannedOutput> outputs = brought_.Outputs();
        if (plotOption_->count() > 0) outputs.push_back({plotFile_, "error-rate plot"});
        return outputs;
    }

private:
    using ExactRatesAt = std::function<analysis::ChannelRates(double)>;
    using Simulator = std::function<analysis::SimulationResult(
        const analysis::SimulationSettings&, const analysis::SimulationProgressSink&)>;

    // The exact rates and the simulation of any code, its survey taken once. The decoder under
    // test is the judged module's or function's table when there is one.
    std::pair<ExactRatesAt, Simulator> CodeEngine(const CodeUnderTest& tested) const {
        // Bundles the code with both of its decoders under one owner. The simulator holds that
        // owner, so the three stay alive after CodeEngine has returned.
        struct Engine {
            linearcode::LinearCode code;
            linearcode::TableDecoder reference;
            linearcode::TableDecoder underTest;
        };
        auto engine = std::make_shared<const Engine>(
            Engine{tested.code, ReferenceDecoderOf(tested.code),
                   brought_.given() ? brought_.CodeDecoder(tested)
                                    : decoder_.CodeDecoder(tested, code_.romTables())});
        // Refuses a code that is too long before the survey starts, since the exact rates cannot
        // be had without it.
        RefuseSurveyBeyondCountedLength(tested.code, "the exact rates");
        // Declared outside the try block because the lambdas below need it. In the handler it is
        // still null, so the code relies on RefuseAboveMemoryLimit not returning; exactAt would
        // otherwise dereference a null pointer.
        std::shared_ptr<const analysis::CodeSurvey> survey;
        try {
            survey = std::make_shared<const analysis::CodeSurvey>(analysis::SurveyCode(
                engine->code, engine->reference, engine->underTest, memory_.limit()));
        } catch (const analysis::MemoryLimitError& e) {
            RefuseAboveMemoryLimit(e);
        }
        ExactRatesAt exactAt = [this, survey](double x) {
            return onEbN0() ? analysis::ExactCodeRatesAtEbN0(*survey, x)
                            : analysis::ExactCodeRatesAt(*survey, x);
        };
        // Captures the engine but not this: all that depends on the options reaches it through the
        // settings argument.
        Simulator simulate = [engine](const analysis::SimulationSettings& settings,
                                      const analysis::SimulationProgressSink& progress) {
            return analysis::Simulate(engine->code, engine->reference, engine->underTest, settings,
                                      progress);
        };
        return {std::move(exactAt), std::move(simulate)};
    }

    analysis::SimulationProgressSink Progress(const CommandContext& context, std::size_t point,
                                              std::size_t points) const {
        // An empty function stands for no progress reports, which is what a run away from a
        // terminal gets.
        if (!context.options.progressOnTerminal) return {};
        // The index counts from 0 and the text from 1: point 1 of 9 points reads "point 2 of 9: ".
        // A single value has no place to name.
        const std::string place =
            sweep_ ? "point " + std::to_string(point + 1) + " of " + std::to_string(points) + ": "
                   : std::string();
        return TerminalProgress(context.err, errorTarget_, place);
    }
    static void EndProgress(const CommandContext& context) {
        // The test must match the one in Progress: the newline ends a line that was left open
        // there, and without progress it would be a stray blank line.
        if (context.options.progressOnTerminal) context.err << "\n";
    }

    // The axis is known by which list holds values. Asking is meaningful once Prepare has filled
    // the lists, and Axis makes sure that exactly one of them is filled.
    bool onEbN0() const { return !ebN0_.empty(); }
    // The data bits and the length of the code: the bench's 21 of 32 without --code.
    int dataBits() const { return code_.given() ? code_.code().dimension() : 21; }
    int length() const { return code_.given() ? code_.code().length() : 32; }
    std::string codeTitle() const {
        return code_.given() ? hardware::CodeTitle(code_.code()) : "the (32,21) BCH code";
    }

    // One decoder's share of a point, with its label for the table and its key for the JSON. The
    // tally and the rates are references into a PointRun, so a line must not be kept longer than
    // the run it was made from.
    struct DecoderLine {
        const char* name;
        const char* key;
        const analysis::FrameTally& tally;
        const analysis::ErrorRates& exact;
    };

    // The points of the axis, in dB or as crossover probabilities; a single value is one point.
    std::vector<double> Axis() {
        // Equal emptiness covers both mistakes at once: neither channel given, or both.
        if (crossover_.empty() == ebN0_.empty())
            throw UsageError("give the channel: --p PROBABILITY or --ebn0 DB");
        if (csv_ && json_) throw UsageError("give --csv or --json, not both");
        if (gaussian_ && !onEbN0()) throw UsageError("--gaussian goes with --ebn0");
        // Written as a negated range test so that NaN, for which each comparison is false, is
        // refused as well. 0 and 1 themselves are refused too.
        if (!(confidence_ > 0 && confidence_ < 1)) {
            throw UsageError("the confidence " + ExactText(confidence_) +
                             " must lie between 0 and 1, e.g. 0.95");
        }
        // A floor for the rate axis has no meaning without a plot. Its value is checked here so
        // that a bad one is refused before the simulation and not after it.
        if (yMin_) {
            if (plotOption_->count() == 0) throw UsageError("--ymin goes with --plot");
            RequirePlotFloor(*yMin_);
        }
        const std::vector<double>& given = onEbN0() ? ebN0_ : crossover_;
        // Decided by how many values were typed and not by how many points result, so a range that
        // yields one point is still reported as a sweep.
        sweep_ = given.size() > 1;
        if (onEbN0()) {
            if (perDecade_) throw UsageError("--per-decade goes with --p");
            // Two values would lack a step, and on this axis --per-decade, which could replace it,
            // has just been refused.
            if (given.size() == 2) throw UsageError("--ebn0 takes DB or FROM TO STEP");
            return sweep_ ? LinearPoints(given[0], given[1], given[2], " dB") : given;
        }
        if (!sweep_) {
            if (perDecade_) throw UsageError("--per-decade goes with --p FROM TO");
            RequireCrossover(given[0], "");
            return given;
        }
        // Both ends are checked as probabilities before points are laid between them; the third
        // value is a step and not a probability, so it goes unchecked to LinearPoints.
        RequireCrossover(given[0], "FROM");
        RequireCrossover(given[1], "TO");
        if (given.size() == 3) {
            if (perDecade_) throw UsageError("give a STEP or --per-decade, not both");
            return LinearPoints(given[0], given[1], given[2], "");
        }
        // Two values give no spacing, so the number of points per decade must supply it. Past this
        // line perDecade_ holds a value and may be dereferenced.
        if (!perDecade_) throw UsageError("--p FROM TO needs a STEP or --per-decade N");
        return PointsPerDecade(given[0], given[1], *perDecade_);
    }

    analysis::SimulationSettings Settings(const PointRun& run, std::size_t point) const {
        analysis::SimulationSettings settings;
        // The crossover is the very one the exact rates were computed at, so that the two columns
        // of the report can be compared.
        settings.noise.crossover = run.exact.crossover;
        settings.noise.gaussianSamples = gaussian_;
        settings.noise.ebN0Db = run.ebN0Db;
        // On an Eb/N0 axis uncoded transmission has a crossover of its own; on a crossover axis it
        // shares the channel's.
        settings.noise.uncodedAtEbN0 = onEbN0();
        // The seed is derived from the user's seed and the index of the point, so the points do
        // not all repeat one random stream and a rerun with the same options draws the same ones.
        settings.seed = analysis::SeedOfPoint(seed_, point);
        settings.frameErrorTarget = errorTarget_;
        settings.frameBudget = frameBudget_;
        settings.threads = threads_;
        return settings;
    }

    // Describes the channel of a single value. At Eb/N0 it also gives the code rate, R = 21/32 for
    // the bench's code, and the second crossover for uncoded bits, since both follow from that
    // rate.
    std::string ChannelText(const PointRun& run) const {
        if (!onEbN0())
            return "binary symmetric, crossover probability p = " + Number(run.exact.crossover);
        return "BPSK over Gaussian noise, hard decisions, Eb/N0 = " + Number(run.ebN0Db) +
               " dB: crossover p = " + Number(run.exact.crossover) +
               " at R = " + std::to_string(dataBits()) + "/" + std::to_string(length()) +
               ", uncoded " + Number(run.exact.uncodedCrossover) + " at R = 1" + DrawnText();
    }
    // Begins with a comma because it is appended to a sentence already begun, by ChannelText and
    // by the heading of a sweep.
    const char* DrawnText() const {
        return gaussian_ ? ", every bit's noise drawn and decided by sign"
                         : ", drawn as binary symmetric channels";
    }

    std::string StopText(const analysis::SimulationResult& result) const {
        // The choice follows the simulation's own account of why it stopped, not a comparison of
        // the counts, so with a target of 0 the wording still rests on that flag.
        return result.reachedErrorTarget ? "stopped once each decoder had made " +
                                               std::to_string(errorTarget_) + " frame errors"
                                         : std::string("the whole budget run");
    }

    // Explains the columns with the values in force: the divisor of the bit error rate is the
    // number of data bits, 21 for the bench's code, and a confidence of 0.95 is printed as 95%.
    std::string RatesText() const {
        const std::string k = std::to_string(dataBits());
        return "Rates: frame = the block not corrected (flagged or miscorrected), bit = wrong data "
               "bits delivered / " +
               k + ", miscorrected = a wrong block delivered without a flag; uncoded = the " + k +
               " data bits sent alone, " +
               (onEbN0() ? "with all of each bit's energy (R = 1)" : "over the same channel") +
               "; " + Number(100 * confidence_) +
               "% Wilson intervals (bit errors by their design effect); exact rates as `curve` "
               "gives them\n";
    }

    void WriteText(std::ostream& out, const PointRun& run) const {
        const analysis::SimulationResult& result = run.result;
        out << "Matrix: " << matrixFile_ << "\n";
        if (code_.given()) out << "Code: " << hardware::CodeTitle(code_.code()) << "\n";
        // The number of threads is taken from the result and not from threads_, which is 0 when
        // the option was not given.
        out << "Channel: " << ChannelText(run) << "\n"
            << "Frames: " << result.tally.frames << " of a budget of " << frameBudget_ << ", "
            << StopText(result) + "; seed " << seed_ << ", " << result.threads
            << (result.threads == 1 ? " thread" : " threads") << "\n"
            << RatesText() << "\n";
        WriteTable(out, run);
    }

    // The common lines once, then each point's frames and table.
    void WriteSweepText(std::ostream& out, const std::vector<PointRun>& runs) const {
        out << "Matrix: " << matrixFile_ << "\n";
        if (code_.given()) out << "Code: " << hardware::CodeTitle(code_.code()) << "\n";
        // Each point has its own p, so the heading gives the formula. For example, at 4 dB the
        // ratio is about 2.512: with R = 21/32, p = Q(1.816), about 0.035, while uncoded at R = 1
        // it is Q(2.241), about 0.0125.
        if (onEbN0()) {
            out << "Channel: BPSK over Gaussian noise, hard decisions: crossover p = Q(sqrt(2 R "
                   "Eb/N0)) at R = "
                << dataBits() << "/" << length() << ", uncoded at R = 1" << DrawnText() << "\n";
        } else {
            out << "Channel: binary symmetric, crossover probability p\n";
        }
        // The first run speaks for all: every point is given the same thread setting.
        const unsigned threads = runs[0].result.threads;
        out << "Frames: a budget of " << frameBudget_ << " at each of " << runs.size()
            << " points, "
            << (errorTarget_ != 0 ? "each stopped once each decoder has made " +
                                        std::to_string(errorTarget_) + " frame errors"
                                  : std::string("each run for the whole budget"))
            << "; seed " << seed_ << ", each point drawing from a stream of its own; " << threads
            << (threads == 1 ? " thread" : " threads") << "\n"
            << RatesText();
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const PointRun& run = runs[i];
            // Points are numbered from 1, as in the progress lines, so the two can be matched.
            out << "\nPoint " << i + 1 << ": ";
            if (onEbN0()) {
                out << "Eb/N0 = " << Number(run.ebN0Db)
                    << " dB, p = " << Number(run.exact.crossover) << ", uncoded "
                    << Number(run.exact.uncodedCrossover);
            } else {
                out << "p = " << Number(run.exact.crossover);
            }
            out << "; " << run.result.tally.frames << " frames, " << StopText(run.result) << "\n";
            WriteTable(out, run);
        }
    }

    void WriteTable(std::ostream& out, const PointRun& run) const {
        const analysis::SimulationTally& t = run.result.tally;
        char line[200];
        // The widths here must agree with those of the row format below, or the headings drift
        // from their columns. A full line takes 94 characters with its newline, well within the
        // buffer.
        std::snprintf(line, sizeof line, "%-11s %-12s %12s %12s   %-27s %12s\n", "decoder", "rate",
                      "errors", "simulated", "interval", "exact");
        out << line;
        for (const DecoderLine& d : Decoders(run.exact, run.result)) {
            // The counts become rates over the frames actually run, not over the budget, which a
            // run stopped by its error target does not use up. The number of data bits is needed
            // for the bit error rate.
            const analysis::EstimatedRates rates =
                analysis::EstimateRates(d.tally, t.frames, confidence_, dataBits());
            // A small table of the three rates, so that one format serves them all. Its intervals
            // are references into the rates object above, which lives until the end of this pass
            // of the loop.
            const struct {
                const char* name;
                std::uint64_t events;
                const analysis::RateInterval& interval;
                double exact;
            } lines[] = {
                {"frame", d.tally.frameErrors, rates.frame, d.exact.frame},
                {"bit", d.tally.bitErrors, rates.bit, d.exact.bit},
                {"miscorrected", d.tally.miscorrected, rates.miscorrected, d.exact.miscorrected}};
            // The decoder's name is printed only on the first of its three rows; the others leave
            // the column blank to show that they belong together.
            bool first = true;
            for (const auto& l : lines) {
                char interval[40];
                // With two-digit exponents the text has 24 characters, as in [1.2345e-05,
                // 2.3456e-05], and with three-digit ones 26, so it fits both the buffer and the
                // column of 27.
                std::snprintf(interval, sizeof interval, "[%.4e, %.4e]", l.interval.low,
                              l.interval.high);
                std::snprintf(line, sizeof line, "%-11s %-12s %12llu %12.4e   %-27s %12.4e\n",
                              first ? d.name : "", l.name,
                              static_cast<unsigned long long>(l.events), l.interval.rate, interval,
                              l.exact);
                out << line;
                first = false;
            }
        }
    }

    // A row per point: its channel, its frames, and for each decoder and rate the events, the
    // simulated rate, its interval and the exact rate.
    void WriteCsv(std::ostream& out, const std::vector<PointRun>& runs) const {
        // This column exists only on an Eb/N0 axis; the rows below make the same test, so the
        // header and the values stay aligned.
        if (onEbN0()) out << "ebn0_db,";
        out << "p,uncoded_p,frames,reached_error_target";
        // Three decoders with three rates of five columns each make 45 columns after the channel
        // and frame columns. The names are spelled out here while the rows follow Decoders, so
        // both must keep the same order: reference, under test, uncoded.
        for (const char* decoder : {"reference", "under_test", "uncoded"}) {
            for (const char* rate : {"fer", "ber", "miscorrected"}) {
                // For the reference's frame errors this yields reference_fer_events,
                // reference_fer, reference_fer_low, reference_fer_high and reference_fer_exact,
                // the order in which a row writes its values.
                const std::string c = std::string(decoder) + "_" + rate;
                out << ',' << c << "_events," << c << ',' << c << "_low," << c << "_high," << c
                    << "_exact";
            }
        }
        out << "\n";
        // Every value as the shortest text that reads back as it.
        const auto put = [&](double v) { out << ',' << ExactText(v); };
        for (const PointRun& run : runs) {
            // The first value of a row is written by hand because put sets a comma before its
            // value; which value comes first depends on the axis.
            if (onEbN0()) out << ExactText(run.ebN0Db) << ',';
            out << ExactText(run.exact.crossover);
            put(run.exact.uncodedCrossover);
            out << ',' << run.result.tally.frames << ','
                << (run.result.reachedErrorTarget ? "true" : "false");
            for (const DecoderLine& d : Decoders(run.exact, run.result)) {
                const analysis::EstimatedRates r = analysis::EstimateRates(
                    d.tally, run.result.tally.frames, confidence_, dataBits());
                // The braced list needs all its tuples to have one type, and it holds copies, so
                // the loop does not depend on references into temporaries. The order frame, bit,
                // miscorrected matches fer, ber, miscorrected in the header.
                for (const auto& [events, interval, exact] :
                     {std::tuple{d.tally.frameErrors, r.frame, d.exact.frame},
                      std::tuple{d.tally.bitErrors, r.bit, d.exact.bit},
                      std::tuple{d.tally.miscorrected, r.miscorrected, d.exact.miscorrected}}) {
                    out << ',' << events;
                    put(interval.rate);
                    put(interval.low);
                    put(interval.high);
                    put(exact);
                }
            }
            out << "\n";
        }
    }

    // The channel and the rates of one point.
    ordered_json PointJson(const PointRun& run, ordered_json json) const {
        // The decoders are added to the object the caller has begun, so the channel and frame keys
        // stand before them. The keys come from DecoderLine and use camel case, unlike the table's
        // labels.
        for (const DecoderLine& d : Decoders(run.exact, run.result)) {
            const analysis::EstimatedRates rates =
                analysis::EstimateRates(d.tally, run.result.tally.frames, confidence_, dataBits());
            // Gives the three rates of a decoder the same five keys, so a reader of the JSON can
            // treat them alike.
            const auto rate = [](std::uint64_t events, const analysis::RateInterval& r,
                                 double exactRate) {
                return ordered_json{{"events", events},
                                    {"rate", r.rate},
                                    {"low", r.low},
                                    {"high", r.high},
                                    {"exact", exactRate}};
            };
            json[d.key] = {{"frame", rate(d.tally.frameErrors, rates.frame, d.exact.frame)},
                           {"bit", rate(d.tally.bitErrors, rates.bit, d.exact.bit)},
                           {"miscorrected",
                            rate(d.tally.miscorrected, rates.miscorrected, d.exact.miscorrected)}};
        }
        return json;
    }

    const char* ChannelKey() const {
        // gaussian_ is asked only on an Eb/N0 axis; Axis has already refused it on the other.
        return !onEbN0() ? "binarySymmetric" : gaussian_ ? "gaussianSamples" : "bpskHardDecision";
    }

    ordered_json Json(const PointRun& run) const {
        const analysis::SimulationResult& result = run.result;
        ordered_json json;
        if (code_.given()) json["code"] = CodeJsonOf(code_.code(), code_.romTables());
        json["matrix"] = matrixFile_;
        json["channel"] = ChannelKey();
        if (onEbN0()) json["ebN0Db"] = run.ebN0Db;
        json["crossover"] = run.exact.crossover;
        json["uncodedCrossover"] = run.exact.uncodedCrossover;
        json["seed"] = seed_;
        // The threads that were used, as the simulation reports them, and not the requested
        // number, which may be 0.
        json["threads"] = result.threads;
        json["frames"] = result.tally.frames;
        json["frameBudget"] = frameBudget_;
        json["frameErrorTarget"] = errorTarget_;
        json["reachedErrorTarget"] = result.reachedErrorTarget;
        json["confidence"] = confidence_;
        return PointJson(run, std::move(json));
    }

    ordered_json SweepJson(const std::vector<PointRun>& runs) const {
        ordered_json json;
        if (code_.given()) json["code"] = CodeJsonOf(code_.code(), code_.romTables());
        json["matrix"] = matrixFile_;
        json["channel"] = ChannelKey();
        json["axis"] = onEbN0() ? "ebN0Db" : "crossover";
        // The cast must come before the division: 21 / 32 in integers would be 0, where the rate
        // is 0.65625.
        json["codeRate"] = static_cast<double>(dataBits()) / length();
        json["seed"] = seed_;
        json["threads"] = runs[0].result.threads;
        json["frameBudget"] = frameBudget_;
        json["frameErrorTarget"] = errorTarget_;
        json["confidence"] = confidence_;
        ordered_json points = ordered_json::array();
        for (const PointRun& run : runs) {
            ordered_json point;
            if (onEbN0()) point["ebN0Db"] = run.ebN0Db;
            point["crossover"] = run.exact.crossover;
            point["uncodedCrossover"] = run.exact.uncodedCrossover;
            point["frames"] = run.result.tally.frames;
            point["reachedErrorTarget"] = run.result.reachedErrorTarget;
            // The object is moved into PointJson and comes back with the decoders' rates added, so
            // a point carries the same decoder keys as the report of a single value.
            points.push_back(PointJson(run, std::move(point)));
        }
        json["points"] = std::move(points);
        return json;
    }

    // The exact curves over the axis, eight steps between simulated points (and their markers
    // halfway between, so as not to hide the simulated ones), and the simulated points on them.
    void WritePlot(const CommandContext& context, const std::vector<double>& axis,
                   const std::vector<PointRun>& runs, const ExactRatesAt& exactAt) const {
        // The title names the decoder under test by whichever option supplied it, and the code by
        // codeTitle.
        const RatePlotFrame frame{
            brought_.given() ? brought_.Title(codeTitle()) : decoder_.Title(codeTitle()), onEbN0(),
            dataBits()};
        constexpr int kSteps = 8;
        std::vector<double> xs;
        // Written as i + 1 < size so that a single point gives no interval at all: xs then holds
        // only that point. Nine points give 8 * 8 + 1 = 65 values.
        for (std::size_t i = 0; i + 1 < axis.size(); ++i) {
            for (int step = 0; step < kSteps; ++step) {
                const double t = static_cast<double>(step) / kSteps;
                // In dB the steps are equal, while probabilities are spaced by equal ratios, which
                // look even on a logarithmic scale: halfway from 0.01 to 0.1 is 0.01 * 10^0.5,
                // about 0.0316.
                xs.push_back(onEbN0() ? axis[i] + t * (axis[i + 1] - axis[i])
                                      : axis[i] * std::pow(axis[i + 1] / axis[i], t));
            }
        }
        // Each interval leaves out its right end, which the next one supplies; the last point of
        // the axis has no next interval and is added here.
        xs.push_back(axis.back());
        std::vector<analysis::ChannelRates> rates;
        rates.reserve(xs.size());
        for (const double x : xs) rates.push_back(exactAt(x));
        const bool between = axis.size() > 1;
        CurvePlot plot = PlotOfExactRates(frame, xs, rates, between ? kSteps : 1);
        // Simulated points fall on the indices 0, 8, 16 of the curve, so starting the markers at 4
        // with a spacing of 8 puts them at 4, 12, 20. A lone point has no space between, so its
        // marker sits on the point itself.
        for (CurveSeries& series : plot.series) series.markerFrom = between ? kSteps / 2 : 0;
        std::vector<analysis::SimulationTally> tallies;
        tallies.reserve(runs.size());
        // The tallies are collected in the order of the axis, since they are matched with its
        // values by position.
        for (const PointRun& run : runs) tallies.push_back(run.result.tally);
        AddSimulatedRates(plot, frame, axis, tallies, confidence_);
        // Set after the simulated rates have been added, so that the user's floor has the last
        // word over any value already in the plot.
        if (yMin_) plot.yMin = *yMin_;
        WriteRatePlot(context, plotFile_, std::move(plot));
    }

    // The one place that pairs each tally with its exact rates; the table, the CSV and the JSON
    // all go through it. The lines refer to the arguments, so a caller must pass objects that
    // outlive the returned array.
    static std::array<DecoderLine, 3> Decoders(const analysis::ChannelRates& exact,
                                               const analysis::SimulationResult& result) {
        return {{{"reference", "reference", result.tally.reference, exact.reference},
                 {"under test", "underTest", result.tally.underTest, exact.underTest},
                 {"uncoded", "uncoded", result.tally.uncoded, exact.uncoded}}};
    }

    std::string matrixFile_;
    // The option values as typed; crossover_ and ebN0_ below hold the numbers that Prepare makes
    // of them.
    std::vector<std::string> crossoverTexts_;
    std::vector<std::string> ebN0Texts_;
    std::vector<double> crossover_;
    std::vector<double> ebN0_;
    // Left empty when the option is absent, which lets Axis tell a missing spacing from a given
    // one.
    std::optional<int> perDecade_;
    bool gaussian_ = false;
    std::uint64_t errorTarget_ = 100;
    std::uint64_t frameBudget_ = 100'000'000;
    std::uint64_t seed_ = 1;
    // 0 stands for all available threads, the default the option's help names.
    unsigned threads_ = 0;
    double confidence_ = 0.95;
    bool csv_ = false;
    bool json_ = false;
    std::string plotFile_;
    // Owned by the CLI11 subcommand and only borrowed here; set in the constructor, so it is not
    // null by the time Run or Outputs asks for its count.
    CLI::Option* plotOption_ = nullptr;
    std::optional<double> yMin_;
    bool sweep_ = false;  // the axis given as a range, not one value
    CodeOption code_;
    MemoryOption memory_;
    DecoderOption decoder_;
    BroughtDecoder brought_;
};

}  // namespace

// The options registered in the constructor refer to the command's members, so the command is
// created in its final place on the heap and only the owning pointer moves.
std::unique_ptr<Command> AddSimulateCommand(CLI::App& app) {
    return std::make_unique<SimulateCommand>(app);
}

}  // namespace bchtool
