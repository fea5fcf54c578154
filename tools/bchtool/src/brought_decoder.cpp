// The decoder a user brings, judged into a table.
#include "brought_decoder.h"

#include "bchtool/cli.h"
#include "bchtool/report.h"

namespace bchtool {

void BroughtDecoder::Add(CLI::App& sub) {
    hdl_.Add(sub);
    c_.AddTableJudge(sub);
}

// The options are checked in two steps: PrepareDecoderUnderTest looks at the --rom and --hdl side
// first, then this method checks what concerns all three choices together. It is const and judges
// nothing, so a wrong command line throws before the C function is called or a module is
// simulated.
void BroughtDecoder::Prepare(DecoderOption& decoder, bool codeGiven,
                             const RunOptions& options) const {
    PrepareDecoderUnderTest(decoder, hdl_, options);
    // Adding the three flags as integers counts the decoders named: --rom with --hdl gives 2 and
    // is refused, while none gives 0 and passes.
    if (int{decoder.given()} + int{c_.given()} + int{hdl_.given()} > 1)
        throw UsageError("--rom, --c-library and --hdl each name the decoder under test; give one");
    if (const std::optional<std::string> sampleOption = c_.sampleOptionGiven();
        sampleOption && !codeGiven) {
        throw UsageError(*sampleOption +
                         " requires --code: for the bench's code the C function's table is "
                         "checked on every block");
    }
}

std::vector<files::PlannedOutput> BroughtDecoder::Outputs() const { return c_.Outputs(); }

std::vector<std::string> BroughtDecoder::Inputs() const {
    std::vector<std::string> inputs = c_.Inputs();
    for (const std::string& file : hdl_.Inputs()) inputs.push_back(file);
    return inputs;
}

// An empty return means that the pair now holds the table to judge, and a value is the exit status
// to stop with. The judgement stays in hdlJudged_ or cJudged_, where WriteText and Json find it
// afterwards.
std::optional<int> BroughtDecoder::JudgeBench(const CommandContext& context,
                                              analysis::DecoderPair& pair, unsigned threads,
                                              bool json, const std::string& matrixFile) {
    const int length = analysis::kPositions;
    if (hdl_.listingPorts()) return hdl_.ListPorts(context.out);
    hdl_.ShowProofProgress(context);
    if (hdl_.given()) {
        hdlJudged_ = hdl_.JudgeBench(pair.matrix);
        // The table is taken into the pair only after this check, since a module stopped here has
        // no table to take verdicts from.
        if (const auto status =
                hdl_.StopWithoutVerdict(context.out, *hdlJudged_, json, matrixFile, length))
            return status;
        HdlOption::UseTable(*hdlJudged_, pair);
        return std::nullopt;
    }
    if (!c_.given()) return std::nullopt;
    cJudged_ = c_.JudgeBench(context, pair, threads);
    // An empty judgement comes with its reason already on standard error, so only the status is
    // passed on.
    if (!cJudged_) return c_.stopStatus();
    // A function that contradicts its own table must not reach the pair: figures taken from that
    // table would not describe the function.
    if (!cJudged_->equal) return WriteWithoutVerdict(context.out, json, matrixFile, length);
    pair.underTest = cJudged_->benchTable;
    return std::nullopt;
}

// Unlike JudgeBench this fills no pair: the table stays in the judgement, and CodeDecoder hands it
// out once this has returned none.
std::optional<int> BroughtDecoder::JudgeCode(const CommandContext& context,
                                             const CodeUnderTest& tested, int romTables,
                                             const std::string& command, unsigned threads,
                                             bool json, const std::string& matrixFile) {
    const int length = tested.code.length();
    if (hdl_.listingPorts()) return hdl_.ListPorts(context.out);
    hdl_.ShowProofProgress(context);
    if (hdl_.given()) {
        hdlJudged_ = hdl_.JudgeCodeTable(tested, romTables, command);
        return hdl_.StopWithoutVerdict(context.out, *hdlJudged_, json, matrixFile, length);
    }
    if (!c_.given()) return std::nullopt;
    cJudged_ = c_.JudgeCode(context, tested, threads);
    if (!cJudged_) return c_.stopStatus();
    if (!cJudged_->equal) return WriteWithoutVerdict(context.out, json, matrixFile, length);
    return std::nullopt;
}

int BroughtDecoder::WriteWithoutVerdict(std::ostream& out, bool json, const std::string& matrixFile,
                                        int length) const {
    if (json) {
        WriteJson(out, {{"matrix", matrixFile}, {"decoderUnderTest", Json(length)}});
    } else {
        WriteText(out, matrixFile, length);
    }
    // A block answered apart from the function's table is a disagreement shown by that block, as
    // a module that is no function of the syndrome is.
    return kExitVerdictFails;
}

// Calling this without a judgement dereferences an empty optional. JudgeBench is not enough for a
// C function either, because codeTable is filled by JudgeCode alone.
linearcode::TableDecoder BroughtDecoder::CodeDecoder(const CodeUnderTest& tested) const {
    if (hdlJudged_) return HdlOption::TableDecoderOf(*hdlJudged_, tested.matrix);
    return *cJudged_->codeTable;
}

void BroughtDecoder::WriteText(std::ostream& out, const std::string& matrixFile, int length) const {
    if (hdlJudged_) {
        hdl_.WriteText(out, *hdlJudged_, matrixFile, length);
    } else if (cJudged_) {
        c_.WriteText(out, *cJudged_, matrixFile, length);
    }
}

// One of the two judgements must exist here, whereas WriteText simply writes nothing when neither
// does.
nlohmann::ordered_json BroughtDecoder::Json(int length) const {
    if (hdlJudged_) return hdl_.Json(*hdlJudged_, length);
    return c_.Json(*cJudged_, length);
}

std::string BroughtDecoder::Title(const std::string& subject) const {
    return hdl_.given() ? hdl_.Title(subject) : c_.Title(subject);
}

}  // namespace bchtool
