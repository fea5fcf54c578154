// `bchtool simulate MATRIX`: Monte-Carlo over a binary symmetric channel or BPSK over Gaussian
// noise with hard decisions (analysis/simulation.h), each simulated rate with its confidence
// interval beside the exact rate of `curve`; at Eb/N0 uncoded transmission has R = 1, as in
// `curve`, the two being drawn together. With --code, frames of any code through its two table
// decoders (code_simulation.h), beside the exact rates of its survey.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "analysis/channel.h"
#include "analysis/code_channel.h"
#include "analysis/code_survey.h"
#include "analysis/simulation.h"
#include "bchtool/report.h"
#include "code_option.h"
#include "code_simulation.h"
#include "command.h"
#include "decoder_option.h"
#include "hardware/rom_formats.h"
#include "numbers.h"

namespace bchtool {
namespace {

using nlohmann::ordered_json;

std::string Number(double v) {
    std::ostringstream text;
    text << v;
    return text.str();
}

// "\rsimulate: 1048576 frames (1% of the budget), frame errors 12 and 100 of 100, 0.4 s".
analysis::SimulationProgressSink TerminalProgress(std::ostream& err, std::uint64_t target) {
    const auto start = std::chrono::steady_clock::now();
    return [&err, start, target](const analysis::SimulationProgress& now) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char line[160];
        std::snprintf(line, sizeof line,
                      "\rsimulate: %llu frames (%d%% of the budget), frame errors %llu and %llu of "
                      "%llu, %.1f s",
                      static_cast<unsigned long long>(now.frames),
                      static_cast<int>(100 * now.frames / now.frameBudget),
                      static_cast<unsigned long long>(now.referenceFrameErrors),
                      static_cast<unsigned long long>(now.underTestFrameErrors),
                      static_cast<unsigned long long>(target), seconds);
        err << line << std::flush;
    };
}

class SimulateCommand : public Command {
public:
    explicit SimulateCommand(CLI::App& app)
        : Command(app.add_subcommand(
              "simulate",
              "Monte-Carlo simulation of random data blocks through a noisy channel, decoded by "
              "the reference decoder and the decoder under test (ROM built from MATRIX): frame "
              "and bit error rates with confidence intervals, beside the exact rates")) {
        CLI::App& sub = subcommand();
        sub.add_option("MATRIX", matrixFile_, "Matrix file")->required();
        sub.add_option("--p", crossover_, "Binary symmetric channel of this crossover probability")
            ->transform(RealNumber());
        sub.add_option("--ebn0", ebN0_,
                       "BPSK over Gaussian noise with hard decisions at this Eb/N0 in dB")
            ->transform(RealNumber());
        sub.add_flag("--gaussian", gaussian_,
                     "With --ebn0: draw every bit's Gaussian noise and decide by sign (slow; a "
                     "check of the crossover formula)");
        sub.add_option("--errors", errorTarget_,
                       "Stop once each decoder has made this many frame errors (0: run the whole "
                       "budget)")
            ->transform(Count())
            ->capture_default_str();
        sub.add_option("--frames", frameBudget_, "The most frames to simulate")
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
        sub.add_flag("--json", json_, "Print the results as JSON");
        code_.Add(sub);
        memory_.Add(sub);
        decoder_.Add(sub);
    }

    void Prepare(const RunOptions& options) override {
        decoder_.Prepare(options);
        if (!code_.given()) return;
        if (gaussian_) {
            throw UsageError(
                "--gaussian draws the bench's code only; with --code the channel is drawn as a "
                "binary symmetric channel");
        }
        code_.Read(options, matrixFile_);
    }

    int Run(const CommandContext& context) override {
        analysis::SimulationSettings settings = Settings();
        if (code_.given()) return RunCode(context, settings);
        const analysis::DecoderPair pair = decoder_.BenchPair(LoadMatrix(context, matrixFile_));
        const analysis::WeightSurvey survey = analysis::SurveyWeightsAndBursts(pair);
        const analysis::ChannelRates exact = ebN0_ ? analysis::ExactRatesAtEbN0(survey, *ebN0_)
                                                   : analysis::ExactRatesAt(survey, *crossover_);
        const analysis::SimulationResult result = analysis::Simulate(
            pair, settings,
            context.options.progressOnTerminal ? TerminalProgress(context.err, errorTarget_)
                                               : analysis::SimulationProgressSink{});
        if (context.options.progressOnTerminal) context.err << "\n";
        if (json_) {
            WriteJson(context.out, decoder_.WithOrigin(Json(exact, result), matrixFile_));
        } else {
            decoder_.WriteText(context.out, matrixFile_,
                               [&](std::ostream& out) { WriteText(out, exact, result); });
        }
        return kExitSuccess;
    }

    std::vector<std::string> Inputs() const override {
        std::vector<std::string> inputs = code_.Inputs();
        inputs.insert(inputs.begin(), matrixFile_);
        for (const std::string& file : decoder_.Inputs()) inputs.push_back(file);
        return inputs;
    }

private:
    int RunCode(const CommandContext& context, const analysis::SimulationSettings& bench) const {
        const CodeUnderTest tested = code_.LoadMatrix(context, matrixFile_);
        const linearcode::TableDecoder reference = ReferenceDecoderOf(tested.code);
        const linearcode::TableDecoder underTest = decoder_.CodeDecoder(tested, code_.romTables());
        analysis::CodeSurvey survey;
        try {
            survey = analysis::SurveyCode(tested.code, reference, underTest, memory_.limit());
        } catch (const analysis::MemoryLimitError& e) {
            RefuseAboveMemoryLimit(e);
        }
        const analysis::ChannelRates exact = ebN0_
                                                 ? analysis::ExactCodeRatesAtEbN0(survey, *ebN0_)
                                                 : analysis::ExactCodeRatesAt(survey, *crossover_);
        CodeSimulationSettings settings;
        settings.noise = {exact.crossover, ebN0_.has_value(), exact.uncodedCrossover};
        settings.seed = bench.seed;
        settings.frameErrorTarget = bench.frameErrorTarget;
        settings.frameBudget = bench.frameBudget;
        settings.threads = bench.threads;
        const analysis::SimulationResult result = SimulateCode(
            tested.code, reference, underTest, settings,
            context.options.progressOnTerminal ? TerminalProgress(context.err, errorTarget_)
                                               : analysis::SimulationProgressSink{});
        if (context.options.progressOnTerminal) context.err << "\n";
        if (json_) {
            WriteJson(context.out, decoder_.WithOrigin(Json(exact, result), matrixFile_));
        } else {
            decoder_.WriteText(context.out, matrixFile_,
                               [&](std::ostream& out) { WriteText(out, exact, result); });
        }
        return kExitSuccess;
    }

    // The data bits and the length of the code: the bench's 21 of 32 without --code.
    int dataBits() const { return code_.given() ? code_.code().dimension() : 21; }
    int length() const { return code_.given() ? code_.code().length() : 32; }

    struct DecoderLine {
        const char* name;
        const char* key;
        const analysis::FrameTally& tally;
        const analysis::ErrorRates& exact;
    };

    analysis::SimulationSettings Settings() const {
        if (crossover_.has_value() == ebN0_.has_value())
            throw UsageError("give the channel: --p PROBABILITY or --ebn0 DB");
        if (crossover_ && !(*crossover_ >= 0 && *crossover_ <= 0.5)) {
            throw UsageError("the crossover probability " + ExactText(*crossover_) +
                             " is outside [0, 0.5]");
        }
        if (gaussian_ && !ebN0_) throw UsageError("--gaussian goes with --ebn0");
        if (!(confidence_ > 0 && confidence_ < 1)) {
            throw UsageError("the confidence " + ExactText(confidence_) +
                             " must lie between 0 and 1, e.g. 0.95");
        }
        analysis::SimulationSettings settings;
        settings.noise.crossover =
            crossover_
                ? *crossover_
                : analysis::CrossoverOfEbN0(*ebN0_, static_cast<double>(dataBits()) / length());
        settings.noise.gaussianSamples = gaussian_;
        settings.noise.ebN0Db = ebN0_.value_or(0);
        settings.noise.uncodedAtEbN0 = ebN0_.has_value();
        settings.seed = seed_;
        settings.frameErrorTarget = errorTarget_;
        settings.frameBudget = frameBudget_;
        settings.threads = threads_;
        return settings;
    }

    std::string ChannelText(const analysis::ChannelRates& exact) const {
        if (crossover_)
            return "binary symmetric, crossover probability p = " + Number(exact.crossover);
        return "BPSK over Gaussian noise, hard decisions, Eb/N0 = " + Number(*ebN0_) +
               " dB: crossover p = " + Number(exact.crossover) +
               " at R = " + std::to_string(dataBits()) + "/" + std::to_string(length()) +
               ", uncoded " + Number(exact.uncodedCrossover) + " at R = 1" +
               (gaussian_ ? ", every bit's noise drawn and decided by sign"
                          : ", drawn as binary symmetric channels");
    }

    void WriteText(std::ostream& out, const analysis::ChannelRates& exact,
                   const analysis::SimulationResult& result) const {
        const analysis::SimulationTally& t = result.tally;
        const std::string k = std::to_string(dataBits());
        out << "Matrix: " << matrixFile_ << "\n";
        if (code_.given()) out << "Code: " << hardware::CodeTitle(code_.code()) << "\n";
        out << "Channel: " << ChannelText(exact) << "\n"
            << "Frames: " << t.frames << " of a budget of " << frameBudget_ << ", "
            << (result.reachedErrorTarget ? "stopped once each decoder had made " +
                                                std::to_string(errorTarget_) + " frame errors"
                                          : std::string("the whole budget run")) +
                   "; seed "
            << seed_ << ", " << result.threads << (result.threads == 1 ? " thread" : " threads")
            << "\n"
            << "Rates: frame = the block not corrected (flagged or miscorrected), bit = wrong data "
               "bits delivered / "
            << k << ", miscorrected = a wrong block delivered without a flag; uncoded = the " << k
            << " data bits sent alone, "
            << (crossover_ ? "over the same channel" : "with all of each bit's energy (R = 1)")
            << "; " << Number(100 * confidence_)
            << "% Wilson intervals (bit errors by their design effect); exact rates as `curve` "
               "gives them\n\n";
        char line[200];
        std::snprintf(line, sizeof line, "%-11s %-12s %12s %12s   %-27s %12s\n", "decoder", "rate",
                      "errors", "simulated", "interval", "exact");
        out << line;
        for (const DecoderLine& d : Decoders(exact, result)) {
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

    ordered_json Json(const analysis::ChannelRates& exact,
                      const analysis::SimulationResult& result) const {
        ordered_json json;
        if (code_.given()) json["code"] = CodeJsonOf(code_.code(), code_.romTables());
        json["matrix"] = matrixFile_;
        json["channel"] = crossover_  ? "binarySymmetric"
                          : gaussian_ ? "gaussianSamples"
                                      : "bpskHardDecision";
        if (ebN0_) json["ebN0Db"] = *ebN0_;
        json["crossover"] = exact.crossover;
        json["uncodedCrossover"] = exact.uncodedCrossover;
        json["seed"] = seed_;
        json["threads"] = result.threads;
        json["frames"] = result.tally.frames;
        json["frameBudget"] = frameBudget_;
        json["frameErrorTarget"] = errorTarget_;
        json["reachedErrorTarget"] = result.reachedErrorTarget;
        json["confidence"] = confidence_;
        for (const DecoderLine& d : Decoders(exact, result)) {
            const analysis::EstimatedRates rates =
                analysis::EstimateRates(d.tally, result.tally.frames, confidence_, dataBits());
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

    static std::array<DecoderLine, 3> Decoders(const analysis::ChannelRates& exact,
                                               const analysis::SimulationResult& result) {
        return {{{"reference", "reference", result.tally.reference, exact.reference},
                 {"under test", "underTest", result.tally.underTest, exact.underTest},
                 {"uncoded", "uncoded", result.tally.uncoded, exact.uncoded}}};
    }

    std::string matrixFile_;
    std::optional<double> crossover_;
    std::optional<double> ebN0_;
    bool gaussian_ = false;
    std::uint64_t errorTarget_ = 100;
    std::uint64_t frameBudget_ = 100'000'000;
    std::uint64_t seed_ = 1;
    unsigned threads_ = 0;
    double confidence_ = 0.95;
    bool json_ = false;
    CodeOption code_;
    MemoryOption memory_;
    DecoderOption decoder_;
};

}  // namespace

std::unique_ptr<Command> AddSimulateCommand(CLI::App& app) {
    return std::make_unique<SimulateCommand>(app);
}

}  // namespace bchtool
