// `bchtool curve MATRIX`: the exact frame and bit error rates of both decoders and of uncoded
// transmission over a binary symmetric channel, against its crossover p or against Eb/N0 for
// BPSK over Gaussian noise with hard decisions (analysis/channel.h); a table, CSV, JSON or a plot.
// With --code, the rates of any code from its exact survey (analysis/code_channel.h), the same
// outputs sized by its k data bits and rate k / n.
#include "verdicts/curve.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/channel.h"
#include "analysis/code_channel.h"
#include "analysis/code_survey.h"
#include "analysis/weight_survey.h"
#include "bchtool/report.h"
#include "brought_decoder.h"
#include "channel_axis.h"
#include "code_option.h"
#include "command.h"
#include "decoder_option.h"
#include "files/io_error.h"
#include "files/output_file.h"
#include "hardware/rom_formats.h"
#include "hardware/verilog_decoder.h"
#include "numbers.h"
#include "rate_plot.h"

namespace bchtool {
namespace {

using nlohmann::ordered_json;

// Computes exact frame and bit error rates for a reference decoder, a decoder under test and
// uncoded transmission at a series of channel points, and prints them as a table, CSV or JSON,
// with an optional plot. The costly step, a survey of the code, is done once per run; the survey
// is wrapped in a function that turns one axis point into rates, so adding points does not repeat
// it. Run builds the points first, obtains that function from the bench path or the --code path,
// evaluates it at every point, then hands the points and rates to the writers. Those two vectors
// run in parallel: rates[i] belongs to points[i] throughout.
struct ColumnRates {
    const char* name;
    analysis::ErrorRates analysis::ChannelRates::*rates;
};
// The order here is the order of the CSV column groups, and each name becomes a column prefix, as
// in reference_fer, so a reorder or rename changes the CSV format. The table spells out its own
// columns and does not read this array.
constexpr ColumnRates kDecoders[] = {{"reference", &analysis::ChannelRates::reference},
                                     {"under_test", &analysis::ChannelRates::underTest},
                                     {"uncoded", &analysis::ChannelRates::uncoded}};

// Options are bound to the fields in the constructor, so parsing fills them in place. Prepare then
// reads the code if one was given, and Run relies on both having happened.
class CurveCommand : public Command {
public:
    explicit CurveCommand(CLI::App& app)
        : Command(app.add_subcommand(
              "curve",
              "Exact frame and bit error rates of the reference decoder, the decoder under test "
              "(ROM built from MATRIX) and uncoded transmission over a binary symmetric channel, "
              "against Eb/N0 for BPSK with hard decisions (default 0 to 12 dB in steps of 0.5) "
              "or against the crossover probability")) {
        CLI::App& sub = subcommand();
        sub.add_option("MATRIX", matrixFile_, "Matrix file")->required();
        sub.add_option("--ebn0", ebN0_, "Eb/N0 in dB: FROM TO STEP")
            ->expected(3)
            ->transform(RealNumber());
        // Two or three values are accepted because the point count per decade comes from its own
        // option: three are FROM TO STEP, two go with --per-decade. A non-empty crossover_ is also
        // what switches the whole command from the Eb/N0 axis to p.
        sub.add_option("--p", crossover_,
                       "Crossover probability: FROM TO STEP (linear) or FROM TO with --per-decade")
            ->expected(2, 3)
            ->transform(RealNumber());
        sub.add_option("--per-decade", perDecade_,
                       "With --p FROM TO: this many points per decade, logarithmically spaced")
            ->transform(Count(1, std::numeric_limits<int>::max()));
        sub.add_flag("--csv", csv_, "Print CSV (every rate at full precision) instead of a table");
        sub.add_flag("--json", json_, "Print the rates as JSON");
        plotOption_ =
            sub.add_option(
                   "--plot", plotFile_,
                   "Also draw the frame and bit error rates on logarithmic axes to this file, "
                   "SVG if its name ends in .svg, else PNG")
                ->type_name("FILE");
        sub.add_option("--ymin", yMin_,
                       "With --plot: the rate axis starts at this value's decade (default 1e-10)")
            ->transform(RealNumber());
        sub.add_option("--threads", threads_,
                       "Threads of the survey and of a C function's calls, 1 to 1024 (default: "
                       "all available); the rates are the same on any number")
            ->transform(Count(1, 1024));
        code_.Add(sub);
        memory_.Add(sub);
        decoder_.Add(sub);
        brought_.Add(sub);
    }

    void Prepare(const RunOptions& options) override {
        brought_.Prepare(decoder_, codeGiven(), options);
        // Reading has to precede Run: with --code, the rate, the data bits, the length and the
        // title in the outputs all come from code_.code().
        if (codeGiven()) code_.Read(options, matrixFile_);
    }

    // Returns success once everything is written, or the status left in judgedStatus_ when judging
    // a brought decoder ended the command before any rates existed.
    int Run(const CommandContext& context) override {
        // Built before any matrix is loaded or surveyed, so contradictory options are refused
        // without waiting for the survey.
        const std::vector<Point> points = Points();
        const std::optional<ExactRatesAt> exactAt =
            codeGiven() ? CodeRates(context) : BenchRates(context);
        if (!exactAt) return judgedStatus_;
        std::vector<analysis::ChannelRates> rates;
        rates.reserve(points.size());
        for (const Point& point : points) rates.push_back((*exactAt)(point));

        // The plot first: a plot that cannot be written refuses the whole command.
        if (plotOption_->count() > 0) WritePlot(context, points, rates);
        // A brought decoder replaces the one that decoder_ describes, so this branch writes the
        // rates itself and lets brought_ describe the origin; the code after it leaves that
        // description to decoder_.
        if (brought_.given()) {
            // The line that says how the decoder was judged goes before the table, or on standard
            // error beside a CSV, which has no place for it; in the JSON, as its key.
            if (json_) {
                ordered_json json = Json(points, rates);
                json["decoderUnderTest"] = brought_.Json(length());
                WriteJson(context.out, json);
                return kExitSuccess;
            }
            brought_.WriteText(csv_ ? context.err : context.out, matrixFile_, length());
            if (csv_) {
                WriteCsv(context.out, points, rates);
            } else {
                WriteTable(context.out, points, rates);
            }
            return kExitSuccess;
        }
        if (json_) {
            WriteJson(context.out, decoder_.WithOrigin(Json(points, rates), matrixFile_));
        } else if (csv_) {
            // The callback writes to the stream it is handed rather than to context.out, which
            // leaves decoder_ in charge of what surrounds the rows.
            decoder_.WriteCsv(context.out, matrixFile_,
                              [&](std::ostream& out) { WriteCsv(out, points, rates); });
        } else {
            decoder_.WriteText(context.out, matrixFile_,
                               [&](std::ostream& out) { WriteTable(out, points, rates); });
        }
        return kExitSuccess;
    }

    std::vector<std::string> Inputs() const override {
        std::vector<std::string> inputs = code_.Inputs();
        // The matrix goes to the front, ahead of the files of --code; those of the two decoder
        // options follow.
        inputs.insert(inputs.begin(), matrixFile_);
        for (const std::string& file : decoder_.Inputs()) inputs.push_back(file);
        for (const std::string& file : brought_.Inputs()) inputs.push_back(file);
        return inputs;
    }
    std::vector<files::PlannedOutput> Outputs() const override {
        std::vector<files::PlannedOutput> outputs = brought_.Outputs();
        // Listed only when --plot was given, since plotFile_ is empty otherwise.
        if (plotOption_->count() > 0) outputs.push_back({plotFile_, "error-rate plot"});
        return outputs;
    }

private:
    using Point = verdicts::CurvePoint;

    // The exact rates at a point of the axis, from the survey taken once.
    using ExactRatesAt = std::function<analysis::ChannelRates(const Point&)>;

    // Any code's survey, or none when judging the decoder brought ended the command (with
    // judgedStatus_).
    std::optional<ExactRatesAt> CodeRates(const CommandContext& context) {
        const CodeUnderTest tested = code_.LoadMatrix(context, matrixFile_);
        // Judging comes before the survey, so a command that ends here never pays for one.
        if (const auto status = brought_.JudgeCode(context, tested, code_.romTables(), "curve",
                                                   threads_, json_, matrixFile_)) {
            judgedStatus_ = *status;
            return std::nullopt;
        }
        // Shared ownership lets the survey outlive this method inside the returned function, and
        // keeps that function copyable, as std::function requires; copies share one survey. It is
        // declared outside the try block so that the lambda below can capture it.
        auto survey = std::make_shared<analysis::CodeSurvey>();
        try {
            *survey = analysis::SurveyCode(tested.code, ReferenceDecoderOf(tested.code),
                                           brought_.given()
                                               ? brought_.CodeDecoder(tested)
                                               : decoder_.CodeDecoder(tested, code_.romTables()),
                                           memory_.limit(), threads_);
        } catch (const analysis::MemoryLimitError& e) {
            RefuseAboveMemoryLimit(e);
        }
        // Captures this for onEbN0(), so the function may be called only while the command object
        // exists. The axis decides which field of the point is read: ebN0Db or p.
        return [this, survey](const Point& point) {
            return onEbN0() ? analysis::ExactCodeRatesAtEbN0(*survey, point.ebN0Db)
                            : analysis::ExactCodeRatesAt(*survey, point.p);
        };
    }

    // The bench's survey, or none as above.
    std::optional<ExactRatesAt> BenchRates(const CommandContext& context) {
        // Both branches fill this pair, and the survey below runs on it. With a brought decoder
        // the pair is made from the matrix alone and passed through JudgeBench first; otherwise
        // decoder_ builds it.
        analysis::DecoderPair pair;
        if (brought_.given()) {
            pair = analysis::MakeDecoderPair(LoadMatrix(context, matrixFile_));
            if (const auto status =
                    brought_.JudgeBench(context, pair, threads_, json_, matrixFile_)) {
                judgedStatus_ = *status;
                return std::nullopt;
            }
        } else {
            pair = decoder_.BenchPair(LoadMatrix(context, matrixFile_));
        }
        auto survey = std::make_shared<const analysis::CodeSurvey>(
            analysis::SurveyWeightsAndBursts(pair, threads_));
        return [this, survey](const Point& point) {
            return onEbN0() ? analysis::ExactRatesAtEbN0(*survey, point.ebN0Db)
                            : analysis::ExactRatesAt(*survey, point.p);
        };
    }

    // Also true when neither axis option was given, which makes Eb/N0 the default. Table, CSV,
    // plot and rate lookup all ask this one question, so they agree on the axis.
    bool onEbN0() const { return crossover_.empty(); }
    bool codeGiven() const { return code_.given(); }
    // The data bits and the length of the code: the bench's 21 of 32 without --code.
    int dataBits() const { return codeGiven() ? code_.code().dimension() : 21; }
    int length() const { return codeGiven() ? code_.code().length() : 32; }
    double codeRate() const { return verdicts::CodeRateOf(code_); }
    // Points and Json both take the axis from here, so the JSON is given the same options the
    // points were made from.
    verdicts::CurveAxis axis() const { return {ebN0_, crossover_, perDecade_}; }

    // Checks how the output options combine, then expands the axis into points. The code rate is
    // passed along because the crossover at a given Eb/N0 depends on it.
    std::vector<Point> Points() const {
        if (csv_ && json_) throw UsageError("give --csv or --json, not both");
        // The floor is checked here, although WritePlot uses it only at the end, so a bad value
        // fails before the survey.
        if (yMin_) {
            if (plotOption_->count() == 0) throw UsageError("--ymin goes with --plot");
            RequirePlotFloor(*yMin_);
        }
        return verdicts::CurvePoints(axis(), codeRate());
    }

    void WriteTable(std::ostream& out, const std::vector<Point>& points,
                    const std::vector<analysis::ChannelRates>& rates) const {
        const std::string k = std::to_string(dataBits());
        out << "Matrix: " << matrixFile_ << "\n";
        if (codeGiven()) out << "Code: " << hardware::CodeTitle(code_.code()) << "\n";
        // Coded and uncoded bits see different crossovers at the same Eb/N0, since R scales the
        // energy per sent bit. At 0 dB the ratio is 1: with R = 21/32 the coded p is Q(1.146),
        // about 0.126, while uncoded with R = 1 has Q(1.414), about 0.079. On the p axis there is
        // no such difference to explain.
        out << (onEbN0() ? "Channel: BPSK over Gaussian noise, hard decisions: a binary symmetric "
                           "channel of crossover p = Q(sqrt(2 R Eb/N0)), R = " +
                               k + "/" + std::to_string(length()) +
                               "; uncoded at the same Eb/N0 with R = 1\n"
                         : std::string("Channel: binary symmetric, crossover probability p\n"))
            << "Rates: exact, from every error pattern's outcome; frame = the block not "
               "corrected (flagged or miscorrected), bit = wrong data bits delivered / "
            << k << "\n\n";
        // A row takes 20 characters for the axis columns, 26 for each of three decoder groups and
        // a newline, 99 in all, so the buffer has ample room. Both header lines and the data rows
        // repeat the same widths; change one and the columns no longer line up.
        char line[240];
        std::snprintf(line, sizeof line, "%8s %11s | %11s %11s | %11s %11s | %11s %11s\n",
                      onEbN0() ? "Eb/N0 dB" : "", "p", "reference", "", "under test", "", "uncoded",
                      "");
        out << line;
        std::snprintf(line, sizeof line, "%8s %11s | %11s %11s | %11s %11s | %11s %11s\n", "", "",
                      "frame", "bit", "frame", "bit", "frame", "bit");
        out << line;
        for (std::size_t i = 0; i < points.size(); ++i) {
            // Stays empty on the p axis, where the first column is printed blank but keeps its
            // width.
            char db[16] = "";
            if (onEbN0()) std::snprintf(db, sizeof db, "%.2f", points[i].ebN0Db);
            const analysis::ChannelRates& r = rates[i];
            // Four decimals in exponent form take 10 characters, as in 1.2345e-10, or 11 with a
            // three-digit exponent, so even very small rates fit the column.
            std::snprintf(line, sizeof line,
                          "%8s %11.4e | %11.4e %11.4e | %11.4e %11.4e | %11.4e %11.4e\n", db,
                          points[i].p, r.reference.frame, r.reference.bit, r.underTest.frame,
                          r.underTest.bit, r.uncoded.frame, r.uncoded.bit);
            out << line;
        }
    }

    // Writes one header line and one line per point: p and nine rates, ten columns, with ebn0_db
    // in front as an eleventh on the Eb/N0 axis. Unlike the table, it includes the miscorrected
    // rate.
    void WriteCsv(std::ostream& out, const std::vector<Point>& points,
                  const std::vector<analysis::ChannelRates>& rates) const {
        if (onEbN0()) out << "ebn0_db,";
        out << "p";
        for (const ColumnRates& d : kDecoders)
            out << ',' << d.name << "_fer," << d.name << "_ber," << d.name << "_miscorrected";
        out << "\n";
        // Every value as the shortest text that reads back as it.
        const auto put = [&](double v) { out << ExactText(v); };
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (onEbN0()) {
                put(points[i].ebN0Db);
                out << ',';
            }
            put(points[i].p);
            for (const ColumnRates& d : kDecoders) {
                const analysis::ErrorRates& r = rates[i].*d.rates;
                // This order must match the _fer, _ber, _miscorrected suffixes in the header
                // above.
                for (const double v : {r.frame, r.bit, r.miscorrected}) {
                    out << ',';
                    put(v);
                }
            }
            out << "\n";
        }
    }

    ordered_json Json(const std::vector<Point>& points,
                      const std::vector<analysis::ChannelRates>& rates) const {
        return verdicts::CurveJson(code_, matrixFile_, axis(), points, rates);
    }

    void WritePlot(const CommandContext& context, const std::vector<Point>& points,
                   const std::vector<analysis::ChannelRates>& rates) const {
        const std::string subject =
            codeGiven() ? hardware::CodeTitle(code_.code()) : "the (32,21) BCH code";
        const RatePlotFrame frame{
            brought_.given() ? brought_.Title(subject) : decoder_.Title(subject), onEbN0(),
            dataBits()};
        std::vector<double> xs;
        xs.reserve(points.size());
        // Integer division gives the spacing: 100 points mark every 4th, 60 every 2nd, which makes
        // 30 markers. Below 25 points the quotient is 0, and the maximum raises it to 1 so that
        // every point is marked.
        for (const Point& point : points) xs.push_back(onEbN0() ? point.ebN0Db : point.p);
        // About 25 markers a curve, however many points.
        const int markerEvery = std::max(1, static_cast<int>(points.size() / 25));
        CurvePlot plot = PlotOfExactRates(frame, xs, rates, markerEvery);
        // Set after the plot is built, replacing the floor it came with; without --ymin that floor
        // stands.
        if (yMin_) plot.yMin = *yMin_;
        WriteRatePlot(context, plotFile_, std::move(plot));
    }

    std::string matrixFile_;
    std::vector<double> ebN0_;
    std::vector<double> crossover_;
    std::optional<int> perDecade_;
    bool csv_ = false;
    bool json_ = false;
    std::string plotFile_;
    // Owned by the CLI11 subcommand, not by this class. Its count() tells whether --plot was
    // given.
    CLI::Option* plotOption_ = nullptr;
    std::optional<double> yMin_;
    // Zero means --threads was not given, which the help text describes as all available; the
    // option itself accepts nothing below 1.
    unsigned threads_ = 0;
    CodeOption code_;
    // Its limit is passed only to the survey made with --code.
    MemoryOption memory_;
    DecoderOption decoder_;
    BroughtDecoder brought_;
    // Meaningful only after CodeRates or BenchRates returned no function; both set it just before
    // doing so.
    int judgedStatus_ = kExitSuccess;
};

}  // namespace

// Creating the object registers the subcommand with app. The parser writes into the object's
// fields, so the caller must keep it alive through parsing and Run.
std::unique_ptr<Command> AddCurveCommand(CLI::App& app) {
    return std::make_unique<CurveCommand>(app);
}

}  // namespace bchtool
