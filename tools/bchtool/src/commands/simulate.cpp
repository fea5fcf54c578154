// `bchtool simulate MATRIX`: Monte-Carlo over a binary symmetric channel or BPSK over Gaussian
// noise with hard decisions (analysis/simulation.h), each simulated rate with its confidence
// interval beside the exact rate of `curve`; at Eb/N0 uncoded transmission has R = 1, as in
// `curve`, the two being drawn together. With --code, frames of any code through its two table
// decoders (the same analysis::Simulate), beside the exact rates of its survey. Over an axis of
// points (the axes of `curve`), each point is a run of its own, with the frame budget and the error
// target each, drawing from the seed of its place on the axis (analysis::SeedOfPoint).
#include "verdicts/simulate.h"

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

std::string Number(double v) {
    std::ostringstream text;
    text << v;
    return text.str();
}

// "\rsimulate: 1048576 frames (1% of the budget), frame errors 12 and 100 of 100, 0.4 s".
// On an axis of points the line starts with the point's place: "\rsimulate: point 2 of 9: ...".
analysis::SimulationProgressSink TerminalProgress(std::ostream& err, std::uint64_t target,
                                                  const std::string& place) {
    const auto start = std::chrono::steady_clock::now();
    return [&err, start, target, place](const analysis::SimulationProgress& now) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char line[200];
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

using verdicts::PointRun;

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
        sub.add_option("--frames", frameBudget_, "The most frames to simulate at each point")
            ->transform(Count(1))
            ->capture_default_str();
        sub.add_option("--seed", seed_, "Seed of the random stream")
            ->transform(Count())
            ->capture_default_str();
        sub.add_option("--threads", threads_, "Threads, 1 to 1024 (default: all available)")
            ->transform(Count(1, 1024));
        sub.add_option("--confidence", confidence_, "Confidence of the intervals")
            ->transform(RealNumber())
            ->capture_default_str();
        sub.add_flag("--csv", csv_, "Print CSV, a row per point, every rate at full precision");
        sub.add_flag("--json", json_, "Print the results as JSON");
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
        brought_.Add(sub);
    }

    void Prepare(const RunOptions& options) override {
        brought_.Prepare(decoder_, code_.given(), options);
        crossover_ = ReadAxisValues("--p", crossoverTexts_, matrixFile_);
        ebN0_ = ReadAxisValues("--ebn0", ebN0Texts_, matrixFile_);
        if (matrixFile_.empty()) throw UsageError("MATRIX is required");
        if (!code_.given()) return;
        if (gaussian_) {
            throw UsageError(
                "--gaussian draws the bench's code only; with --code the channel is drawn as a "
                "binary symmetric channel");
        }
        code_.Read(options, matrixFile_);
    }

    int Run(const CommandContext& context) override {
        const std::vector<double> axis = Axis();
        std::optional<verdicts::SimulationEngine> engine;
        if (code_.given()) {
            const CodeUnderTest tested = code_.LoadMatrix(context, matrixFile_);
            if (const auto status = brought_.JudgeCode(context, tested, code_.romTables(),
                                                       "simulate", threads_, json_, matrixFile_))
                return *status;
            engine.emplace(tested.code, ReferenceDecoderOf(tested.code),
                           brought_.given() ? brought_.CodeDecoder(tested)
                                            : decoder_.CodeDecoder(tested, code_.romTables()),
                           memory_.limit());
        } else {
            analysis::DecoderPair pair;
            if (brought_.given()) {
                pair = analysis::MakeDecoderPair(LoadMatrix(context, matrixFile_));
                if (const auto status =
                        brought_.JudgeBench(context, pair, threads_, json_, matrixFile_))
                    return *status;
            } else {
                pair = decoder_.BenchPair(LoadMatrix(context, matrixFile_));
            }
            engine.emplace(pair);
        }
        const std::vector<PointRun> runs = verdicts::SimulateAxis(
            *engine, options(), axis,
            [&](std::size_t i) { return Progress(context, i, axis.size()); },
            [&](std::size_t) { EndProgress(context); });
        // The plot first: a plot that cannot be written refuses the whole command.
        if (plotOption_->count() > 0) WritePlot(context, axis, runs, *engine);
        if (brought_.given()) {
            // The line that says how the decoder was judged goes before the report, or on standard
            // error beside a CSV, which has no place for it; in the JSON, as its key.
            if (json_) {
                ordered_json json = Json(runs);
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
            decoder_.WriteCsv(context.out, matrixFile_,
                              [&](std::ostream& out) { WriteCsv(out, runs); });
        } else if (json_) {
            WriteJson(context.out, decoder_.WithOrigin(Json(runs), matrixFile_));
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

    std::vector<std::string> Inputs() const override {
        std::vector<std::string> inputs = code_.Inputs();
        inputs.insert(inputs.begin(), matrixFile_);
        for (const std::string& file : decoder_.Inputs()) inputs.push_back(file);
        for (const std::string& file : brought_.Inputs()) inputs.push_back(file);
        return inputs;
    }
    std::vector<files::PlannedOutput> Outputs() const override {
        std::vector<files::PlannedOutput> outputs = brought_.Outputs();
        if (plotOption_->count() > 0) outputs.push_back({plotFile_, "error-rate plot"});
        return outputs;
    }

private:
    analysis::SimulationProgressSink Progress(const CommandContext& context, std::size_t point,
                                              std::size_t points) const {
        if (!context.options.progressOnTerminal) return {};
        const std::string place =
            sweep_ ? "point " + std::to_string(point + 1) + " of " + std::to_string(points) + ": "
                   : std::string();
        return TerminalProgress(context.err, errorTarget_, place);
    }
    static void EndProgress(const CommandContext& context) {
        if (context.options.progressOnTerminal) context.err << "\n";
    }

    bool onEbN0() const { return !ebN0_.empty(); }
    // The data bits and the length of the code: the bench's 21 of 32 without --code.
    int dataBits() const { return code_.given() ? code_.code().dimension() : 21; }
    int length() const { return code_.given() ? code_.code().length() : 32; }
    std::string codeTitle() const {
        return code_.given() ? hardware::CodeTitle(code_.code()) : "the (32,21) BCH code";
    }

    struct DecoderLine {
        const char* name;
        const char* key;
        const analysis::FrameTally& tally;
        const analysis::ErrorRates& exact;
    };

    // The points of the axis, in dB or as crossover probabilities; a single value is one point.
    std::vector<double> Axis() {
        const verdicts::SimulationOptions given = options();
        verdicts::RequireChannel(given);
        if (csv_ && json_) throw UsageError("give --csv or --json, not both");
        verdicts::RequireSimulationSettings(given);
        if (yMin_) {
            if (plotOption_->count() == 0) throw UsageError("--ymin goes with --plot");
            RequirePlotFloor(*yMin_);
        }
        sweep_ = given.sweep();
        return verdicts::SimulationAxis(given);
    }

    verdicts::SimulationOptions options() const {
        return {crossover_,   ebN0_, perDecade_, gaussian_,  errorTarget_,
                frameBudget_, seed_, threads_,   confidence_};
    }

    std::string ChannelText(const PointRun& run) const {
        if (!onEbN0())
            return "binary symmetric, crossover probability p = " + Number(run.exact.crossover);
        return "BPSK over Gaussian noise, hard decisions, Eb/N0 = " + Number(run.ebN0Db) +
               " dB: crossover p = " + Number(run.exact.crossover) +
               " at R = " + std::to_string(dataBits()) + "/" + std::to_string(length()) +
               ", uncoded " + Number(run.exact.uncodedCrossover) + " at R = 1" + DrawnText();
    }
    const char* DrawnText() const {
        return gaussian_ ? ", every bit's noise drawn and decided by sign"
                         : ", drawn as binary symmetric channels";
    }

    std::string StopText(const analysis::SimulationResult& result) const {
        return result.reachedErrorTarget ? "stopped once each decoder had made " +
                                               std::to_string(errorTarget_) + " frame errors"
                                         : std::string("the whole budget run");
    }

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
        if (onEbN0()) {
            out << "Channel: BPSK over Gaussian noise, hard decisions: crossover p = Q(sqrt(2 R "
                   "Eb/N0)) at R = "
                << dataBits() << "/" << length() << ", uncoded at R = 1" << DrawnText() << "\n";
        } else {
            out << "Channel: binary symmetric, crossover probability p\n";
        }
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
        std::snprintf(line, sizeof line, "%-11s %-12s %12s %12s   %-27s %12s\n", "decoder", "rate",
                      "errors", "simulated", "interval", "exact");
        out << line;
        for (const DecoderLine& d : Decoders(run.exact, run.result)) {
            const analysis::EstimatedRates rates =
                analysis::EstimateRates(d.tally, t.frames, confidence_, dataBits());
            const struct {
                const char* name;
                std::uint64_t events;
                const analysis::RateInterval& interval;
                double exact;
            } lines[] = {
                {"frame", d.tally.frameErrors, rates.frame, d.exact.frame},
                {"bit", d.tally.bitErrors, rates.bit, d.exact.bit},
                {"miscorrected", d.tally.miscorrected, rates.miscorrected, d.exact.miscorrected}};
            bool first = true;
            for (const auto& l : lines) {
                char interval[40];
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
        if (onEbN0()) out << "ebn0_db,";
        out << "p,uncoded_p,frames,reached_error_target";
        for (const char* decoder : {"reference", "under_test", "uncoded"}) {
            for (const char* rate : {"fer", "ber", "miscorrected"}) {
                const std::string c = std::string(decoder) + "_" + rate;
                out << ',' << c << "_events," << c << ',' << c << "_low," << c << "_high," << c
                    << "_exact";
            }
        }
        out << "\n";
        // Every value as the shortest text that reads back as it.
        const auto put = [&](double v) { out << ',' << ExactText(v); };
        for (const PointRun& run : runs) {
            if (onEbN0()) out << ExactText(run.ebN0Db) << ',';
            out << ExactText(run.exact.crossover);
            put(run.exact.uncodedCrossover);
            out << ',' << run.result.tally.frames << ','
                << (run.result.reachedErrorTarget ? "true" : "false");
            for (const DecoderLine& d : Decoders(run.exact, run.result)) {
                const analysis::EstimatedRates r = analysis::EstimateRates(
                    d.tally, run.result.tally.frames, confidence_, dataBits());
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

    ordered_json Json(const std::vector<PointRun>& runs) const {
        return verdicts::SimulationJson(code_, matrixFile_, options(), runs);
    }

    // The exact curves over the axis, eight steps between simulated points (and their markers
    // halfway between, so as not to hide the simulated ones), and the simulated points on them.
    void WritePlot(const CommandContext& context, const std::vector<double>& axis,
                   const std::vector<PointRun>& runs,
                   const verdicts::SimulationEngine& engine) const {
        const RatePlotFrame frame{
            brought_.given() ? brought_.Title(codeTitle()) : decoder_.Title(codeTitle()), onEbN0(),
            dataBits()};
        constexpr int kSteps = 8;
        std::vector<double> xs;
        for (std::size_t i = 0; i + 1 < axis.size(); ++i) {
            for (int step = 0; step < kSteps; ++step) {
                const double t = static_cast<double>(step) / kSteps;
                xs.push_back(onEbN0() ? axis[i] + t * (axis[i + 1] - axis[i])
                                      : axis[i] * std::pow(axis[i + 1] / axis[i], t));
            }
        }
        xs.push_back(axis.back());
        std::vector<analysis::ChannelRates> rates;
        rates.reserve(xs.size());
        for (const double x : xs) rates.push_back(engine.ExactAt(x, onEbN0()));
        const bool between = axis.size() > 1;
        CurvePlot plot = PlotOfExactRates(frame, xs, rates, between ? kSteps : 1);
        for (CurveSeries& series : plot.series) series.markerFrom = between ? kSteps / 2 : 0;
        std::vector<analysis::SimulationTally> tallies;
        tallies.reserve(runs.size());
        for (const PointRun& run : runs) tallies.push_back(run.result.tally);
        AddSimulatedRates(plot, frame, axis, tallies, confidence_);
        if (yMin_) plot.yMin = *yMin_;
        WriteRatePlot(context, plotFile_, std::move(plot));
    }

    static std::array<DecoderLine, 3> Decoders(const analysis::ChannelRates& exact,
                                               const analysis::SimulationResult& result) {
        return {{{"reference", "reference", result.tally.reference, exact.reference},
                 {"under test", "underTest", result.tally.underTest, exact.underTest},
                 {"uncoded", "uncoded", result.tally.uncoded, exact.uncoded}}};
    }

    std::string matrixFile_;
    std::vector<std::string> crossoverTexts_;
    std::vector<std::string> ebN0Texts_;
    std::vector<double> crossover_;
    std::vector<double> ebN0_;
    std::optional<int> perDecade_;
    bool gaussian_ = false;
    std::uint64_t errorTarget_ = 100;
    std::uint64_t frameBudget_ = 100'000'000;
    std::uint64_t seed_ = 1;
    unsigned threads_ = 0;
    double confidence_ = 0.95;
    bool csv_ = false;
    bool json_ = false;
    std::string plotFile_;
    CLI::Option* plotOption_ = nullptr;
    std::optional<double> yMin_;
    bool sweep_ = false;  // the axis given as a range, not one value
    CodeOption code_;
    MemoryOption memory_;
    DecoderOption decoder_;
    BroughtDecoder brought_;
};

}  // namespace

std::unique_ptr<Command> AddSimulateCommand(CLI::App& app) {
    return std::make_unique<SimulateCommand>(app);
}

}  // namespace bchtool
