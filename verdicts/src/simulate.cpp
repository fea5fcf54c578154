/*
 * Simulates transmission over a noisy channel for one point or a sweep, and sets the estimates
 * beside the exact rates. The options are checked and expanded to an axis, SimulationEngineOf
 * prepares decoders and survey once, SimulateAxis runs the points one after another, and
 * SimulationJson writes the runs. The engine works either on the bench's decoder pair or on a
 * general code; whether code_ is set decides this in its methods.
 */
#include "verdicts/simulate.h"

#include <array>
#include <utility>

#include "analysis/code_channel.h"
#include "analysis/code_survey.h"
#include "analysis/weight_survey.h"
#include "judged/errors.h"
#include "linearcode/linear_code.h"
#include "matrixdecoder/parity_matrix.h"
#include "verdicts/channel_axis.h"
#include "verdicts/json.h"

namespace verdicts {

using judged::UsageError;
using nlohmann::ordered_json;

namespace {

// One decoder's counts beside its exact rates. Both are references, so a line is valid only while
// the run it was made from exists.
struct DecoderLine {
    const char* key;
    const analysis::FrameTally& tally;
    const analysis::ErrorRates& exact;
};

// Fixes the order and the keys of the three decoders in the output. The array refers into exact
// and result, so neither may be a temporary that ends before the array is used.
std::array<DecoderLine, 3> Decoders(const analysis::ChannelRates& exact,
                                    const analysis::SimulationResult& result) {
    return {{{"reference", result.tally.reference, exact.reference},
             {"underTest", result.tally.underTest, exact.underTest},
             {"uncoded", result.tally.uncoded, exact.uncoded}}};
}

// The channel and the rates of one point.
ordered_json PointJson(const PointRun& run, ordered_json json, double confidence, int dataBits) {
    for (const DecoderLine& d : Decoders(run.exact, run.result)) {
        // The interval is computed here from the raw tallies and not during the run, so the
        // confidence affects only the output and not the simulation.
        const analysis::EstimatedRates rates =
            analysis::EstimateRates(d.tally, run.result.tally.frames, confidence, dataBits);
        const auto rate = [](std::uint64_t events, const analysis::RateInterval& r,
                             double exactRate) {
            return ordered_json{{"events", events},
                                {"rate", r.rate},
                                {"low", r.low},
                                {"high", r.high},
                                {"exact", exactRate}};
        };
        json[d.key] = {
            {"frame", rate(d.tally.frameErrors, rates.frame, d.exact.frame)},
            {"bit", rate(d.tally.bitErrors, rates.bit, d.exact.bit)},
            {"miscorrected", rate(d.tally.miscorrected, rates.miscorrected, d.exact.miscorrected)}};
    }
    return json;
}

// The axis is tested first, because gaussian has a meaning only on an Eb/N0 axis; a crossover axis
// is binarySymmetric whatever the flag says.
const char* ChannelKey(const SimulationOptions& options) {
    return !options.onEbN0()  ? "binarySymmetric"
           : options.gaussian ? "gaussianSamples"
                              : "bpskHardDecision";
}

}  // namespace

void RequireChannel(const SimulationOptions& options) {
    // The two sides are equal when both lists are empty or both are filled, so this one test
    // refuses a missing channel as well as a doubled one.
    if (options.crossover.empty() == options.ebN0Db.empty())
        throw UsageError("give the channel: --p PROBABILITY or --ebn0 DB");
}

void RequireSimulationSettings(const SimulationOptions& options) {
    if (options.gaussian && !options.onEbN0()) throw UsageError("--gaussian goes with --ebn0");
    // Written as a negation so that NaN, for which both comparisons are false, is refused too. The
    // ends 0 and 1 are excluded.
    if (!(options.confidence > 0 && options.confidence < 1)) {
        throw UsageError("the confidence " + ExactText(options.confidence) +
                         " must lie between 0 and 1, e.g. 0.95");
    }
}

// Turns the given numbers into the list of points. Eb/N0 takes one value or FROM TO STEP; a
// crossover takes one value, FROM TO STEP, or FROM TO with points per decade. At least one value
// must be there, which RequireChannel makes sure of when called first.
std::vector<double> SimulationAxis(const SimulationOptions& options) {
    const std::vector<double>& given = options.onEbN0() ? options.ebN0Db : options.crossover;
    const bool sweep = options.sweep();
    if (options.onEbN0()) {
        if (options.perDecade) throw UsageError("--per-decade goes with --p");
        // Must come before the next line, which reads a third value for a sweep.
        if (given.size() == 2) throw UsageError("--ebn0 takes DB or FROM TO STEP");
        return sweep ? LinearPoints(given[0], given[1], given[2], " dB") : given;
    }
    if (!sweep) {
        if (options.perDecade) throw UsageError("--per-decade goes with --p FROM TO");
        RequireCrossover(given[0], "");
        return given;
    }
    RequireCrossover(given[0], "FROM");
    RequireCrossover(given[1], "TO");
    if (given.size() == 3) {
        if (options.perDecade) throw UsageError("give a STEP or --per-decade, not both");
        return LinearPoints(given[0], given[1], given[2], "");
    }
    if (!options.perDecade) throw UsageError("--p FROM TO needs a STEP or --per-decade N");
    // For example, 0.001 to 0.1 with 2 per decade spans two decades and gives five points: 0.001,
    // about 0.00316, 0.01, about 0.0316 and 0.1.
    return PointsPerDecade(given[0], given[1], *options.perDecade);
}

// Keeps the code and both its decoders together behind one shared pointer to const, so that copies
// of an engine share them.
struct SimulationEngine::Code {
    linearcode::LinearCode code;
    linearcode::TableDecoder reference;
    linearcode::TableDecoder underTest;
};

// The survey reads *pair_, so pair_ must be declared before survey_. The pointer code_ stays null,
// which marks this as a bench engine.
SimulationEngine::SimulationEngine(const analysis::DecoderPair& pair)
    : pair_(std::make_shared<const analysis::DecoderPair>(pair)),
      survey_(
          std::make_shared<const analysis::CodeSurvey>(analysis::SurveyWeightsAndBursts(*pair_))) {}

// The decoders are moved into code_, so the survey must read them from there and not from the
// parameters. It is made in the body, where the try block can turn a memory-limit error into the
// tool's refusal.
SimulationEngine::SimulationEngine(const linearcode::LinearCode& code,
                                   linearcode::TableDecoder reference,
                                   linearcode::TableDecoder underTest, std::uint64_t memoryLimit)
    : code_(std::make_shared<const Code>(Code{code, std::move(reference), std::move(underTest)})) {
    try {
        survey_ = std::make_shared<const analysis::CodeSurvey>(
            analysis::SurveyCode(code_->code, code_->reference, code_->underTest, memoryLimit));
    } catch (const analysis::MemoryLimitError& e) {
        judged::RefuseAboveMemoryLimit(e);
    }
}

// The meaning of x follows onEbN0: decibels if true, a crossover probability if false. A wrong
// flag would go unnoticed here, as both are plain doubles.
analysis::ChannelRates SimulationEngine::ExactAt(double x, bool onEbN0) const {
    if (code_) {
        return onEbN0 ? analysis::ExactCodeRatesAtEbN0(*survey_, x)
                      : analysis::ExactCodeRatesAt(*survey_, x);
    }
    return onEbN0 ? analysis::ExactRatesAtEbN0(*survey_, x) : analysis::ExactRatesAt(*survey_, x);
}

analysis::SimulationResult SimulationEngine::Simulate(
    const analysis::SimulationSettings& settings,
    const analysis::SimulationProgressSink& progress) const {
    if (code_) {
        return analysis::Simulate(code_->code, code_->reference, code_->underTest, settings,
                                  progress);
    }
    return analysis::Simulate(*pair_, settings, progress);
}

// Without a code option the matrix is read as the bench's and gives a decoder pair. Otherwise the
// reference is derived from the code loaded with the matrix, so that both decoders work on the
// same code.
SimulationEngine SimulationEngineOf(const Judged& judged) {
    if (!judged.code.given()) {
        matrixdecoder::ParityMatrix matrix;
        matrixdecoder::ReadParityMatrix(
            judged::ReadMatrixFile(judged.standardInput, judged.matrixFile, "matrix file"),
            judged.matrixFile, matrix);
        return SimulationEngine(judged.decoder.BenchPair(matrix));
    }
    const judged::CodeUnderTest tested =
        judged.code.LoadMatrix(judged.standardInput, judged.matrixFile);
    return SimulationEngine(tested.code, judged::ReferenceDecoderOf(tested.code),
                            judged.decoder.CodeDecoder(tested, judged.code.romTables()),
                            judged.memoryLimit);
}

// Reads the crossover from run.exact and the decibels from run.ebN0Db, so both must be filled in
// before the call.
analysis::SimulationSettings SettingsOf(const SimulationOptions& options, const PointRun& run,
                                        std::size_t index) {
    analysis::SimulationSettings settings;
    settings.noise.crossover = run.exact.crossover;
    settings.noise.gaussianSamples = options.gaussian;
    settings.noise.ebN0Db = run.ebN0Db;
    settings.noise.uncodedAtEbN0 = options.onEbN0();
    // The seed depends on the base seed and the point's place in the axis, not on its value;
    // inserting a point shifts the index of those after it.
    settings.seed = analysis::SeedOfPoint(options.seed, index);
    settings.frameErrorTarget = options.errorTarget;
    settings.frameBudget = options.frameBudget;
    settings.threads = options.threads;
    return settings;
}

// Returns one run for each axis value, in order. Both callbacks may be empty and are tested first,
// since calling an empty std::function throws.
std::vector<PointRun> SimulateAxis(
    const SimulationEngine& engine, const SimulationOptions& options,
    const std::vector<double>& axis,
    const std::function<analysis::SimulationProgressSink(std::size_t)>& progress,
    const std::function<void(std::size_t)>& done) {
    std::vector<PointRun> runs;
    for (std::size_t i = 0; i < axis.size(); ++i) {
        PointRun run;
        run.ebN0Db = options.onEbN0() ? axis[i] : 0;
        // Has to precede Simulate, because SettingsOf takes the crossover of the noise from these
        // exact rates.
        run.exact = engine.ExactAt(axis[i], options.onEbN0());
        run.result = engine.Simulate(SettingsOf(options, run, i),
                                     progress ? progress(i) : analysis::SimulationProgressSink{});
        // Called once the point's simulation has finished, before the run is added to the result.
        if (done) done(i);
        runs.push_back(run);
    }
    return runs;
}

// Writes a single point flat into the document and a sweep as shared settings followed by a list
// of points. Both forms read runs[0], so runs must not be empty.
ordered_json SimulationJson(const judged::CodeOption& code, const std::string& matrixFile,
                            const SimulationOptions& options, const std::vector<PointRun>& runs) {
    // Without a code option the bench's sizes apply, 21 data bits in a block of 32, which gives a
    // codeRate of 0.65625 below.
    const int dataBits = code.given() ? code.code().dimension() : 21;
    const int length = code.given() ? code.code().length() : 32;
    ordered_json json;
    if (code.given()) json["code"] = CodeJson(code.code(), code.romTables());
    json["matrix"] = matrixFile;
    json["channel"] = ChannelKey(options);
    if (!options.sweep()) {
        const PointRun& run = runs[0];
        if (options.onEbN0()) json["ebN0Db"] = run.ebN0Db;
        json["crossover"] = run.exact.crossover;
        json["uncodedCrossover"] = run.exact.uncodedCrossover;
        json["seed"] = options.seed;
        // Taken from the result, so it is the number the simulation reports and not the one asked
        // for in the options.
        json["threads"] = run.result.threads;
        json["frames"] = run.result.tally.frames;
        json["frameBudget"] = options.frameBudget;
        json["frameErrorTarget"] = options.errorTarget;
        json["reachedErrorTarget"] = run.result.reachedErrorTarget;
        json["confidence"] = options.confidence;
        // PointJson appends the three decoders to the object it receives, so the settings written
        // above stay in front of them.
        return PointJson(run, std::move(json), options.confidence, dataBits);
    }
    json["axis"] = options.onEbN0() ? "ebN0Db" : "crossover";
    json["codeRate"] = static_cast<double>(dataBits) / length;
    json["seed"] = options.seed;
    // One number stands for the whole sweep and comes from its first run; SettingsOf passes the
    // same thread option to each point.
    json["threads"] = runs[0].result.threads;
    json["frameBudget"] = options.frameBudget;
    json["frameErrorTarget"] = options.errorTarget;
    json["confidence"] = options.confidence;
    ordered_json points = ordered_json::array();
    for (const PointRun& run : runs) {
        ordered_json point;
        if (options.onEbN0()) point["ebN0Db"] = run.ebN0Db;
        point["crossover"] = run.exact.crossover;
        point["uncodedCrossover"] = run.exact.uncodedCrossover;
        point["frames"] = run.result.tally.frames;
        point["reachedErrorTarget"] = run.result.reachedErrorTarget;
        points.push_back(PointJson(run, std::move(point), options.confidence, dataBits));
    }
    json["points"] = std::move(points);
    return json;
}

}  // namespace verdicts
