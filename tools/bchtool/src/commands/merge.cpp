// `bchtool merge FILES...`: the partial results of a sweep's shards added into the whole sweep's
// result, refused unless they are every shard of one sweep exactly once (shards/partial_result.h),
// then reported as the sweep's own run would be.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "bchtool/report.h"
#include "command.h"
#include "files/io_error.h"
#include "shards/partial_result.h"
#include "shards/sweep_names.h"
#include "sweep_option.h"

namespace bchtool {
namespace {

std::string ReadWholeFile(const std::string& fileName) {
    files::RequireFileName(fileName, "partial result");
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw files::IoError(fileName, std::strerror(errno));
    std::ostringstream contents;
    contents << in.rdbuf();
    if (in.bad()) throw files::IoError(fileName, "cannot be read");
    return contents.str();
}

// A sweep of another kind than compare's: its counts and examples as they stand.
void WriteCounts(std::ostream& out, const shards::PartialResult& result) {
    out << "Sweep: " << result.sweep << "\n";
    for (const auto& [key, value] : result.names) out << key << ": " << value << "\n";
    for (const auto& [key, value] : result.inputs) out << key << ": " << value << "\n";
    out << "Blocks: " << result.blocks() << "\n";
    for (const auto& [key, value] : result.counts) out << key << " " << value << "\n";
    for (const shards::Example& example : result.examples)
        out << "  " << example.order << " " << example.details.dump() << "\n";
}

// The Verilator sweep reads a module's count or flag its own way (bench/verilator_judge/
// judge_harness.cpp): its merged report is an agreement sweep's with the line on what agreeing
// means said for the module.
std::string WithModuleAgreement(const std::string& report, const shards::PartialResult& result) {
    bool flag = false;
    for (const auto& [key, value] : result.inputs) {
        if (key == "ports") flag = value.find(",flag=") != std::string::npos;
    }
    const std::string line =
        flag ? "Agreement: the same corrected block and the same result; the module's raised flag "
               "matches the reference's result 3 (uncorrectable), otherwise the number of "
               "positions it toggled the reference's result 0, 1 or 2\n"
             : "Agreement: the same corrected block and the same result; the module's count 1 or 2 "
               "matches the reference's result 1 or 2, its count 0 the reference's 0 on a block "
               "whose syndrome is 0 and its 3 (uncorrectable) on any other\n";
    const std::size_t at = report.find("\nAgreement: ");
    if (at == std::string::npos) return report;
    const std::size_t end = report.find('\n', at + 1);
    return report.substr(0, at + 1) + line + report.substr(end + 1);
}

class MergeCommand : public Command {
public:
    explicit MergeCommand(CLI::App& app)
        : Command(app.add_subcommand(
              "merge",
              "Add the partial results of a sweep's shards (compare --shard I/N --partial FILE) "
              "into the whole sweep's report; refuse a set with a shard missing, repeated or of "
              "another sweep (matrix, code, slice or decoder)")) {
        CLI::App& sub = subcommand();
        sub.add_option("FILES", files_, "Partial result files, one per shard")->required();
        sub.add_flag("--json", json_, "Print the merged report as JSON");
    }

    int Run(const CommandContext& context) override {
        std::vector<std::pair<std::string, shards::PartialResult>> results;
        for (const std::string& file : files_)
            results.emplace_back(file, shards::ReadPartialResult(ReadWholeFile(file), file));
        const shards::PartialResult merged = shards::MergePartialResults(results);
        const bool module = merged.sweep == shards::kVerilatorJudgeSweep;
        if (merged.sweep != kCDecoderSweep && merged.sweep != kBruteForceSweep && !module) {
            if (json_) {
                WriteJson(context.out, shards::ToJson(merged));
            } else {
                WriteCounts(context.out, merged);
            }
            return kExitSuccess;
        }
        if (!json_) {
            context.out << "Merged: " << results.size() << " shard"
                        << (results.size() == 1 ? "" : "s") << " of " << merged.sweep
                        << ", every block of the sweep run once\n";
        }
        if (!module || json_) return RenderAgreementSweep(context.out, merged, json_);
        std::ostringstream report;
        const int status = RenderAgreementSweep(report, merged, false);
        context.out << WithModuleAgreement(report.str(), merged);
        return status;
    }

    std::vector<std::string> Inputs() const override { return files_; }
    bool ReadsMatrixFirst() const override { return false; }

private:
    std::vector<std::string> files_;
    bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> AddMergeCommand(CLI::App& app) {
    return std::make_unique<MergeCommand>(app);
}

}  // namespace bchtool
