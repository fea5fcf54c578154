// The simulation: Monte-Carlo over a binary symmetric channel or BPSK over Gaussian noise with
// hard decisions (analysis/simulation.h), each simulated rate with its confidence interval
// beside the exact rate of the curve; any code's frames through its two table decoders. Over an
// axis of points (the axes of the curve), each point is a run of its own, with the frame budget
// and the error target each, drawing from the seed of its place on the axis
// (analysis::SeedOfPoint).
//
//   verdicts::RequireChannel(options);
//   verdicts::RequireSimulationSettings(options);
//   const std::vector<double> axis = verdicts::SimulationAxis(options);
//   const verdicts::SimulationEngine engine = verdicts::SimulationEngineOf(judged);
//   const auto runs = verdicts::SimulateAxis(engine, options, axis);
//   print(verdicts::SimulationJson(code, matrixFile, options, runs));
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "analysis/channel.h"
#include "analysis/simulation.h"
#include "analysis/syndrome_decoders.h"
#include "judged/code_option.h"
#include "linearcode/table_decoder.h"
#include "verdicts/survey.h"

namespace verdicts {

// What is simulated, as given: the channel (one crossover or Eb/N0, or an axis of them as the
// curve takes it), the stop (the error target of each decoder, the frame budget), the random
// stream, the threads (0: all available) and the confidence of the intervals.
struct SimulationOptions {
    std::vector<double> crossover;
    std::vector<double> ebN0Db;
    std::optional<int> perDecade;
    bool gaussian = false;  // every bit's Gaussian noise drawn (the bench's code only)
    std::uint64_t errorTarget = 100;
    std::uint64_t frameBudget = 100'000'000;
    std::uint64_t seed = 1;
    unsigned threads = 0;
    double confidence = 0.95;

    bool onEbN0() const { return !ebN0Db.empty(); }
    // The axis given as a range, not one value.
    bool sweep() const { return (onEbN0() ? ebN0Db : crossover).size() > 1; }
};

// Refuses options that name no channel or two; judged::UsageError.
void RequireChannel(const SimulationOptions& options);
// Refuses --gaussian without --ebn0 and a confidence outside (0, 1); judged::UsageError.
void RequireSimulationSettings(const SimulationOptions& options);
// The points of the axis, in dB or as crossover probabilities; a single value is one point.
// Refuses a bad axis with judged::UsageError.
std::vector<double> SimulationAxis(const SimulationOptions& options);

// The two decoders of a code, its exact rates from its survey taken once, and their simulation.
class SimulationEngine {
public:
    // The bench's pair.
    explicit SimulationEngine(const analysis::DecoderPair& pair);
    // Any code's decoders; the survey's tables take at most `memoryLimit` bytes (above it a
    // judged::UsageError).
    SimulationEngine(const linearcode::LinearCode& code, linearcode::TableDecoder reference,
                     linearcode::TableDecoder underTest, std::uint64_t memoryLimit);

    // The exact rates at a crossover, or at an Eb/N0 in dB.
    analysis::ChannelRates ExactAt(double x, bool onEbN0) const;
    analysis::SimulationResult Simulate(const analysis::SimulationSettings& settings,
                                        const analysis::SimulationProgressSink& progress) const;

private:
    struct Code;
    std::shared_ptr<const analysis::DecoderPair> pair_;
    std::shared_ptr<const Code> code_;
    std::shared_ptr<const analysis::CodeSurvey> survey_;
};

// The engine of MATRIX's decoder under test (the ROM built from it or an image) in the code of
// judged.code. Throws files::IoError for a file, judged::UsageError above the memory limit.
SimulationEngine SimulationEngineOf(const Judged& judged);

// One point of the axis: its channel, and what was simulated there.
struct PointRun {
    double ebN0Db = 0;  // when the axis is Eb/N0
    analysis::ChannelRates exact;
    analysis::SimulationResult result;
};

// The settings of the point at `index` on the axis.
analysis::SimulationSettings SettingsOf(const SimulationOptions& options, const PointRun& run,
                                        std::size_t index);

// Every point of the axis simulated in turn; `progress(i)` the sink of point i, `done(i)` called
// after it.
std::vector<PointRun> SimulateAxis(
    const SimulationEngine& engine, const SimulationOptions& options,
    const std::vector<double>& axis,
    const std::function<analysis::SimulationProgressSink(std::size_t)>& progress = {},
    const std::function<void(std::size_t)>& done = {});

// The simulation's report: the code (when one is given), MATRIX, the channel, the stop and, for
// one point, its rates; for an axis, a point each.
nlohmann::ordered_json SimulationJson(const judged::CodeOption& code, const std::string& matrixFile,
                                      const SimulationOptions& options,
                                      const std::vector<PointRun>& runs);

}  // namespace verdicts
