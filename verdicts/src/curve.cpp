/*
 * Computes exact error rates along a range of channel qualities and writes them as JSON.
 * CurvePoints checks the axis and expands it to points, CurveRates evaluates a finished survey at
 * each of them, and CurveJson joins the two lists by index. The same axis and code option must be
 * passed to each step, because they decide which field of a point counts and which rate function
 * applies.
 */
#include "verdicts/curve.h"

#include <utility>

#include "analysis/code_channel.h"
#include "judged/errors.h"
#include "verdicts/channel_axis.h"
#include "verdicts/json.h"

namespace verdicts {

using judged::UsageError;
using nlohmann::ordered_json;

// The cast comes first because both operands are integers: 21 data bits in 32 give 0.65625, where
// integer division would give 0.
double CodeRateOf(const judged::CodeOption& code) {
    return code.given() ? static_cast<double>(code.code().dimension()) / code.code().length()
                        : analysis::kCodeRate;
}

std::vector<CurvePoint> CurvePoints(const CurveAxis& axis, double codeRate) {
    if (!axis.crossover.empty() && !axis.ebN0Db.empty())
        throw UsageError("give --p or --ebn0, not both");
    std::vector<CurvePoint> points;
    // With both lists empty onEbN0() has to be true, since the default range is applied here and
    // the code further down reads crossover[0].
    if (axis.onEbN0()) {
        if (axis.perDecade) throw UsageError("--per-decade goes with --p");
        // The default runs from 0 to 12 dB in steps of 0.5, which makes 25 points.
        const std::vector<double> db =
            axis.ebN0Db.empty() ? std::vector<double>{0, 12, 0.5} : axis.ebN0Db;
        for (const double x : LinearPoints(db[0], db[1], db[2], " dB"))
            points.push_back({x, analysis::CrossoverOfEbN0(x, codeRate)});
        return points;
    }
    // Reads two values without a size check, so a crossover axis must arrive with at least FROM
    // and TO.
    const double from = axis.crossover[0], to = axis.crossover[1];
    RequireCrossover(from, "FROM");
    RequireCrossover(to, "TO");
    if (axis.crossover.size() == 3) {
        if (axis.perDecade) throw UsageError("give a STEP or --per-decade, not both");
        // The 0 fills the unused ebN0Db field, which CurveJson writes only for an Eb/N0 axis.
        for (const double p : LinearPoints(from, to, axis.crossover[2], ""))
            points.push_back({0, p});
        return points;
    }
    if (!axis.perDecade) throw UsageError("--p FROM TO needs a STEP or --per-decade N");
    for (const double p : PointsPerDecade(from, to, *axis.perDecade)) points.push_back({0, p});
    return points;
}

// Returns one entry for each point, in the same order. The survey must be of the kind that
// code.given() selects: a general code's or the bench's.
std::vector<analysis::ChannelRates> CurveRates(const analysis::CodeSurvey& survey,
                                               const judged::CodeOption& code,
                                               const CurveAxis& axis,
                                               const std::vector<CurvePoint>& points) {
    std::vector<analysis::ChannelRates> rates;
    rates.reserve(points.size());
    for (const CurvePoint& point : points) {
        if (code.given()) {
            rates.push_back(axis.onEbN0() ? analysis::ExactCodeRatesAtEbN0(survey, point.ebN0Db)
                                          : analysis::ExactCodeRatesAt(survey, point.p));
        } else {
            rates.push_back(axis.onEbN0() ? analysis::ExactRatesAtEbN0(survey, point.ebN0Db)
                                          : analysis::ExactRatesAt(survey, point.p));
        }
    }
    return rates;
}

ordered_json CurveJson(const judged::CodeOption& code, const std::string& matrixFile,
                       const CurveAxis& axis, const std::vector<CurvePoint>& points,
                       const std::vector<analysis::ChannelRates>& rates) {
    ordered_json list = ordered_json::array();
    // Indexes both lists by i, so rates must be at least as long as points.
    for (std::size_t i = 0; i < points.size(); ++i) {
        ordered_json point;
        if (axis.onEbN0()) point["ebN0Db"] = points[i].ebN0Db;
        point["crossover"] = points[i].p;
        for (const auto& [key, r] :
             {std::pair{"reference", rates[i].reference},
              std::pair{"underTest", rates[i].underTest}, std::pair{"uncoded", rates[i].uncoded}}) {
            point[key] = {{"frame", r.frame}, {"bit", r.bit}, {"miscorrected", r.miscorrected}};
        }
        list.push_back(point);
    }
    ordered_json json;
    if (code.given()) json["code"] = CodeJson(code.code(), code.romTables());
    json["matrix"] = matrixFile;
    json["axis"] = axis.onEbN0() ? "ebN0Db" : "crossover";
    json["codeRate"] = CodeRateOf(code);
    json["points"] = list;
    return json;
}

}  // namespace verdicts
