// bchtool's commands: each loads the matrix with the window's reader, builds the ROM the window
// builds, and prints its report; IoError from any file becomes a message and exit status 2.
#include "bchtool/cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "analysis/agreement.h"
#include "bchtool/agreement_map.h"
#include "bchtool/report.h"
#include "matrixdecoder/io_error.h"
#include "matrixdecoder/rom_listing.h"

namespace bchtool {

using namespace analysis;  // TEMP
namespace {

ParityMatrix LoadMatrix(const std::string& fileName) {
    ParityMatrix matrix;
    matrixdecoder::LoadParityMatrix(fileName, matrix);
    return matrix;
}

int RunListing(const std::string& matrixFile, const std::string& listingFile) {
    const ParityMatrix matrix = LoadMatrix(matrixFile);
    DecoderRom rom;
    matrixdecoder::BuildDecoderRom(matrix, rom);
    matrixdecoder::WriteRomListing(listingFile, rom);
    return kExitSuccess;
}

int RunCheck(const std::string& matrixFile, bool json, std::ostream& out) {
    const DecoderPair pair = MakeDecoderPair(LoadMatrix(matrixFile));
    const MatrixCheck check = CheckMatrix(pair);
    if (json) {
        WriteCheckJson(out, matrixFile, check);
    } else {
        WriteCheckText(out, matrixFile, check);
    }
    return kExitSuccess;
}

struct CompareOptions {
    std::string matrixFile;
    bool json = false;
    std::string mapFile;
    bool bruteForce = false;
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
};

// "\rbrute force:  37% of 4294967296 blocks, 3.1 s" redrawn in place.
BruteForceProgress TerminalProgress(std::ostream& err) {
    const auto start = std::chrono::steady_clock::now();
    return [&err, start](std::uint64_t done, std::uint64_t total) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char line[96];
        std::snprintf(line, sizeof line, "\rbrute force: %3d%% of %llu blocks, %.1f s",
                      static_cast<int>(100 * done / total), static_cast<unsigned long long>(total),
                      seconds);
        err << line << (done == total ? "\n" : "") << std::flush;
    };
}

int RunCompare(const CompareOptions& options, std::ostream& out, std::ostream& err,
               const RunOptions& run) {
    Comparison comparison;
    comparison.matrixName = options.matrixFile;
    const DecoderPair pair = MakeDecoderPair(LoadMatrix(options.matrixFile));
    comparison.exact = CountAgreementExactly(pair);
    comparison.survey = SurveyErrorPatterns(pair);
    if (options.bruteForce) {
        comparison.threads = options.threads;
        comparison.bruteForce = CountAgreementByBruteForce(
            pair, {}, options.threads,
            run.progressOnTerminal ? TerminalProgress(err) : BruteForceProgress{});
    }
    if (!options.mapFile.empty()) {
        WriteAgreementMap(options.mapFile, OutcomeGridOf(comparison.survey), options.matrixFile);
    }

    if (options.json) {
        WriteComparisonJson(out, comparison);
    } else {
        WriteComparisonText(out, comparison);
    }
    if (!comparison.bruteForceMatchesExact()) {
        err << "bchtool: the brute force and the exact count differ; this is a fault in bchtool\n";
        return kExitInternalFault;
    }
    return comparison.allUpToTwoAgree() ? kExitSuccess : kExitDisagree;
}

}  // namespace

int RunBchtool(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
               const RunOptions& options) {
    CLI::App app{
        "Checks a parity-check matrix for the (32,21) BCH code and the decoder ROM built from it "
        "against the reference decoder.",
        "bchtool"};
    app.footer(
        "Exit status: 0 success (compare: every error of weight 1 or 2 agrees), 1 compare found "
        "disagreeing errors of weight 1 or 2, 2 wrong use or bad input, 3 the brute force and the "
        "exact count differ (a fault of bchtool).");
    app.require_subcommand(1);
    app.fallthrough(false);

    std::string matrixFile, listingFile;
    bool json = false;
    CompareOptions compare;

    CLI::App* listing = app.add_subcommand("listing",
                                           "Builds the decoder ROM from MATRIX and writes its "
                                           "assembler listing to OUT, as the window does");
    listing->add_option("MATRIX", matrixFile, "Matrix file: 11 data lines of 32 binary digits")
        ->required();
    listing->add_option("OUT", listingFile, "Listing file to write (replaced if it exists)")
        ->required();

    CLI::App* check = app.add_subcommand(
        "check",
        "Says what MATRIX is: whether it checks the (32,21) code, which single and double errors "
        "it cannot tell apart, and which ROM entries the 5-bit position field cannot carry");
    check->add_option("MATRIX", matrixFile, "Matrix file")->required();
    check->add_flag("--json", json, "Print the findings as JSON");

    CLI::App* compareCommand = app.add_subcommand(
        "compare",
        "Exact agreement of the decoder under test (ROM built from MATRIX) with the reference "
        "decoder over all 2^32 received blocks. Exit status 0 when every error of weight 1 or 2 "
        "agrees, 1 when some do not, 2 on bad input");
    compareCommand->add_option("MATRIX", compare.matrixFile, "Matrix file")->required();
    compareCommand->add_flag("--json", compare.json, "Print the comparison as JSON");
    compareCommand->add_option(
        "--map", compare.mapFile,
        "Also draw the 32x32 agreement map of single and double errors to this PNG file");
    compareCommand->add_flag(
        "--brute-force", compare.bruteForce,
        "Also decode every one of the 2^32 blocks with both decoders and print that table "
        "(a few seconds on 2 threads)");
    compareCommand
        ->add_option("--threads", compare.threads,
                     "Threads of the brute force (default: all cores)")
        ->check(CLI::Range(1u, 1024u))
        ->capture_default_str();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int status = app.exit(e, out, err);
        return status == 0 ? kExitSuccess : kExitBadInput;
    }

    try {
        if (*listing) return RunListing(matrixFile, listingFile);
        if (*check) return RunCheck(matrixFile, json, out);
        return RunCompare(compare, out, err, options);
    } catch (const matrixdecoder::IoError& e) {
        err << "bchtool: " << e.what() << "\n";
        return kExitBadInput;
    }
}

}  // namespace bchtool
