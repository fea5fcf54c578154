// The curve: the exact frame and bit error rates of both decoders and of uncoded transmission
// over a binary symmetric channel, against its crossover p or against Eb/N0 for BPSK with hard
// decisions (analysis/channel.h; any code's through analysis/code_channel.h), from the survey
// taken once (verdicts/survey.h).
//
//   const verdicts::CurveAxis axis{{0, 12, 0.5}, {}, std::nullopt};   // Eb/N0 0 to 12 dB
//   const auto points = verdicts::CurvePoints(axis, verdicts::CodeRateOf(code));
//   const auto rates = verdicts::CurveRates(verdicts::Survey(judged), code, axis, points);
//   print(verdicts::CurveJson(code, matrixFile, axis, points, rates));
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "analysis/channel.h"
#include "analysis/code_survey.h"
#include "judged/code_option.h"

namespace verdicts {

// The axis as given: Eb/N0 in dB (FROM TO STEP; none given: 0 to 12 in steps of 0.5), or the
// crossover p (FROM TO STEP, or FROM TO with perDecade points a decade).
struct CurveAxis {
    std::vector<double> ebN0Db;
    std::vector<double> crossover;
    std::optional<int> perDecade;

    bool onEbN0() const { return crossover.empty(); }
};

struct CurvePoint {
    double ebN0Db = 0;  // when the axis is Eb/N0
    double p = 0;
};

// The code's rate k / n: the bench's 21/32 without a code given.
double CodeRateOf(const judged::CodeOption& code);

// The points of the axis, Eb/N0 turned into the crossover at `codeRate`. Refuses an axis given
// both ways, a bad range or a crossover outside [0, 0.5] with judged::UsageError.
std::vector<CurvePoint> CurvePoints(const CurveAxis& axis, double codeRate);

// The exact rates at each point, from the survey of the code (the bench's without one given).
std::vector<analysis::ChannelRates> CurveRates(const analysis::CodeSurvey& survey,
                                               const judged::CodeOption& code,
                                               const CurveAxis& axis,
                                               const std::vector<CurvePoint>& points);

// The curve's report: the code (when one is given), MATRIX, the axis, the code's rate and a
// point each with the three rates of each decoder.
nlohmann::ordered_json CurveJson(const judged::CodeOption& code, const std::string& matrixFile,
                                 const CurveAxis& axis, const std::vector<CurvePoint>& points,
                                 const std::vector<analysis::ChannelRates>& rates);

}  // namespace verdicts
