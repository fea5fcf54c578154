// `bchtool merge FILES...`: the partial results of a sweep's shards added into the whole sweep's
// result, refused unless they are every shard of one sweep exactly once (shards/partial_result.h)
// and each holds what its blocks make possible (CheckAgreementSweep), then reported with the
// verdict and exit status the sweep's own run gives.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "bchtool/report.h"
#include "command.h"
#include "files/io_error.h"
#include "shards/partial_result.h"
#include "sweep_option.h"

namespace bchtool {
namespace {

// Combines the partial results of a sharded sweep into one report. Each file is read whole as
// bytes, parsed into a PartialResult and kept with its name, and the set is merged before anything
// is printed. The merged sweep's name then picks the output: agreement sweeps go to
// RenderAgreementSweep, which also decides the exit status, while other kinds are printed as plain
// counts or JSON and end in success.
std::string ReadWholeFile(const std::string& fileName) {
    files::RequireFileName(fileName, "partial result");
    std::ifstream in(fileName, std::ios::binary);
    // errno is read straight after the failed open, before another library call can change it.
    if (!in) throw files::IoError(fileName, std::strerror(errno));
    std::ostringstream contents;
    // An empty file inserts no characters, which sets failbit on contents and not on in; the
    // result is then an empty string, left for ReadPartialResult to judge.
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
    // dump without an indent keeps an example's details on one line, after its order number.
    for (const shards::Example& example : result.examples)
        out << "  " << example.order << " " << example.details.dump() << "\n";
}

class MergeCommand : public Command {
public:
    explicit MergeCommand(CLI::App& app)
        : Command(app.add_subcommand(
              "merge",
              "Add the partial results of a sweep's shards (compare --shard I/N --partial FILE, "
              "or the Verilator sweep's) into the whole sweep's report; refuse a set with a shard "
              "missing, repeated or of another sweep (matrix, code, slice or decoder)")) {
        CLI::App& sub = subcommand();
        sub.add_option("FILES", files_, "Partial result files, one per shard")->required();
        sub.add_flag("--json", json_, "Print the merged report as JSON");
    }

    int Run(const CommandContext& context) override {
        std::vector<std::pair<std::string, shards::PartialResult>> results;
        for (const std::string& file : files_) {
            results.emplace_back(file, shards::ReadPartialResult(ReadWholeFile(file), file));
            if (IsAgreementSweep(results.back().second.sweep))
                CheckAgreementSweep(results.back().second, file);
        }
        const shards::PartialResult merged = shards::MergePartialResults(results);
        if (!IsAgreementSweep(merged.sweep)) {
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
        return RenderAgreementSweep(context.out, merged, json_);
    }

    std::vector<std::string> Inputs() const override { return files_; }
    // The inputs are partial results; no matrix file is among the arguments.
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
