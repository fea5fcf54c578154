// A decoder the user brings as a C function (bchbench_decoder.h), run over received blocks of the
// bench's (32,21) code beside the reference decoder, and what they agree on.
//
// SweepCDecoder loads the library and calls the function in a child process, never in bchtool's
// own: a function that crashes, hangs or ends the process takes only the child with it. The child
// runs the blocks on `threads` threads, each block once through the reference's batch decoder and
// once through the function; a page of memory shared with the parent holds, per thread, the block
// of the call in progress and how many calls it has started. The parent watches those slots: a
// thread whose call has not returned within the time limit is a hang on that block, and the child
// is killed; a fatal signal in the child is caught on the thread that took it, which names its
// block before the child dies of the signal. Either way the sweep gives no agreement counts, only
// the failure and its block.
//
// The child is a process group of its own, ended whole when the sweep ends, so that a process the
// library starts (in its constructor, or in a call) does not outlive the sweep. The parent watches
// the child's resident memory too: a child that grows by more than its memory limit beyond what
// it held when it started is killed, and the sweep has no verdict, as for a hang. The function's
// standard output is the child's own: a pipe the parent drains, counting its bytes and handing
// them to the sweep's output sink, if any, so that nothing the function prints reaches bchtool's
// standard output. An interruption of the program (children/interruption.h) is passed on to the
// child's group, which is ended, and thrown as children::Interruption.
//
// SampleCDecoder does the same for a code of the core (any length up to 128): the blocks are a
// random sample stratified by error weight, for each weight w = 0..n the same number of blocks
// c ^ e, c a uniformly random code block and e a uniformly random pattern of w errors, the
// reference being the code's table decoder. The sample is cut into units of 4096 blocks of one
// weight, each drawn from its own generator seeded by the seed and the unit, so that it is the
// same on any number of threads.
//
// ReadResponses calls the function once on each of a list of blocks, on one thread of the same
// watched child: with one block of each syndrome of a matrix, the function's table, from which
// survey, curve and simulate take their verdicts once a sweep (with `against`, the table's
// decoder in place of the reference) or a sample has found the function equal to that table.
//
// The blocks are those of a BlockRange (all 2^32, or a slice fixing the top bits of the block),
// taken in units of one high half (2^16 consecutive blocks), units [first, end) of the range, so
// that a shard of the sweep is a range of units (shards/shard.h).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/agreement.h"
#include "analysis/error_patterns.h"
#include "analysis/syndrome_decoders.h"
#include "linearcode/linear_code.h"
#include "linearcode/table_decoder.h"

namespace cdecoder {

using analysis::CodeWord;

// How the function numbers the bits of a block: kPosition as bchbench_decoder.h version 2 does
// (position p in bit p - 1, the block's integer as its text reads), the function then carrying the
// header's marker; kIndex as version 1 did, with no marker (bit i position n - i, the core's
// numbering). The blocks of the results below are the core's Words and CodeWords either way: the
// order is that of the calls alone.
enum class CBlockOrder : std::uint8_t { kPosition, kIndex };

// A library and the name of its decoder function.
struct CDecoderSource {
    std::string library;
    std::string symbol;
    CBlockOrder order = CBlockOrder::kPosition;
};

inline constexpr std::uint64_t kBlocksPerUnit = std::uint64_t{1} << 16;
inline constexpr unsigned kMaxThreads = 1024;

// The child's memory limit unless one is given: 4 GiB, or half the machine's memory when that is
// less, so that a function that allocates without bound cannot take the machine with it.
std::uint64_t DefaultMemoryLimit();

// Takes the bytes the function writes on its standard output, as they come; empty: they are
// counted and dropped. An exception it throws ends the child and is thrown on.
using OutputSink = std::function<void(const char* bytes, std::size_t size)>;

// What the child process is given, for every kind of run.
struct ChildOptions {
    std::chrono::milliseconds callLimit{10000};
    std::uint64_t memoryLimit = DefaultMemoryLimit();  // bytes of resident growth
    OutputSink output;
};

// The units of a range of blocks: high halves 0 .. units - 1 of the range, in block order.
std::uint64_t UnitsOf(const analysis::BlockRange& range);

struct SweepOptions {
    unsigned threads = 1;  // 1 .. kMaxThreads
    std::chrono::milliseconds callLimit{10000};
    std::uint64_t memoryLimit = DefaultMemoryLimit();
    OutputSink output;
    std::size_t exampleLimit = 10;  // disagreeing blocks kept, the first in block order
    // The decoder the function is compared with, in place of the reference decoder: a table read
    // from the function itself, which a function of its syndrome alone meets on every block. The
    // sweep then stops at the first block where the function leaves the table, that block
    // listed first, and its counts cover only the units swept.
    const analysis::SyndromeDecoder* against = nullptr;
};

// A block on which the decoders disagree.
struct Disagreement {
    CodeWord block = 0;
    CodeWord referenceBlock = 0;  // the reference's, or the `against` decoder's
    int referenceResult = 0;      // 0..3
    CodeWord underTestBlock = 0;
    int underTestResult = 0;  // the function's: a count, or -1
};

struct SweepResult {
    analysis::AgreementTable table;  // by the reference's result, as the brute force counts
    // The worst agreement of each single (p, p) and double (p, q) error over the code blocks it
    // meets in the range, as the agreement map draws it; kAgree where none was met.
    analysis::AgreementGrid grid{};
    std::vector<Disagreement> first;  // ascending blocks, at most exampleLimit
};

// Why the sweep gave no result.
struct SweepFailure {
    // kCrash, kExit: the function is faulty; kHang, kMemory: it passed a limit, which a larger
    // one might not.
    enum class Kind { kCrash, kHang, kExit, kMemory };
    Kind kind = Kind::kCrash;
    std::optional<linearcode::Word> block;   // the block of the call that failed, when known
    std::vector<linearcode::Word> inFlight;  // else the blocks of the calls in progress
    std::string what;  // "signal 11 (Segmentation fault)", "exit status 3", ...
};

struct SweepOutcome {
    std::optional<SweepResult> result;
    std::optional<SweepFailure> failure;
    std::uint64_t outputBytes = 0;  // written by the function on its standard output
};

// Called on the calling thread about five times a second with the blocks done so far.
using SweepProgress = std::function<void(std::uint64_t blocksDone, std::uint64_t blocksTotal)>;

// Runs units [firstUnit, endUnit) of the range. Throws files::IoError naming the library when it
// cannot be loaded, has no such symbol, or its marker is not that of the source's order (missing
// for kPosition, of another version, or present for kIndex); std::runtime_error when no child
// process can be made.
SweepOutcome SweepCDecoder(const CDecoderSource& source, const analysis::BlockRange& range,
                           std::uint64_t firstUnit, std::uint64_t endUnit,
                           const SweepOptions& options, const SweepProgress& progress = {});

// ---- a sample of any code's blocks ----

struct SampleOptions {
    unsigned threads = 1;  // 1 .. kMaxThreads
    std::chrono::milliseconds callLimit{10000};
    std::uint64_t memoryLimit = DefaultMemoryLimit();
    OutputSink output;
    std::uint64_t blocksPerWeight = 100000;
    std::uint64_t seed = 1;
    std::size_t exampleLimit = 10;
};

inline constexpr std::uint64_t kSampleUnit = 4096;  // blocks of one weight per unit

struct SampleDisagreement {
    int weight = 0;
    linearcode::Word block;
    linearcode::Word referenceBlock;
    int referenceResult = 0;  // positions corrected, or -1 for flagged
    linearcode::Word underTestBlock;
    int underTestResult = 0;
};

struct SampleResult {
    std::vector<analysis::Tally> byWeight;  // weights 0..n
    std::vector<SampleDisagreement> first;  // by weight, then as drawn; at most exampleLimit
};

struct SampleOutcome {
    std::optional<SampleResult> result;
    std::optional<SweepFailure> failure;
    std::uint64_t outputBytes = 0;
};

// Throws as SweepCDecoder does.
SampleOutcome SampleCDecoder(const CDecoderSource& source, const linearcode::LinearCode& code,
                             const linearcode::TableDecoder& reference,
                             const SampleOptions& options, const SweepProgress& progress = {});

// ---- every block of a code of the core ----

// SweepCodeCDecoder runs every block of a code of n <= kMaxEveryBlockLength positions, beside the
// code's table decoder, in the same watched child. Block number b is the block whose text reads b
// (position p in bit p - 1, as bchbench_decoder.h numbers it); the blocks fall into units of
// min(2^16, 2^n) consecutive numbers, so that a shard of the sweep is a range of units, as for
// the bench's code.
inline constexpr int kMaxEveryBlockLength = 40;

// The block of number b of a code of `length` positions, as the core's Word.
linearcode::Word BlockOfNumber(std::uint64_t number, int length);
// And back: the number of a block of such a code.
std::uint64_t NumberOfBlock(const linearcode::Word& block, int length);

std::uint64_t BlocksPerCodeUnit(int length);
std::uint64_t CodeUnitsOf(int length);

struct CodeSweepOptions {
    unsigned threads = 1;  // 1 .. kMaxThreads
    std::chrono::milliseconds callLimit{10000};
    std::uint64_t memoryLimit = DefaultMemoryLimit();
    OutputSink output;
    std::size_t exampleLimit = 10;  // disagreeing blocks kept, the lowest numbers
};

struct CodeSweepResult {
    // By the reference's result: byReport[k] its blocks with k positions corrected, k = 0..n, and
    // byReport[n + 1] its flagged blocks.
    std::vector<analysis::Tally> byReport;
    std::vector<SampleDisagreement> first;  // ascending block numbers, at most exampleLimit
};

struct CodeSweepOutcome {
    std::optional<CodeSweepResult> result;
    std::optional<SweepFailure> failure;
    std::uint64_t outputBytes = 0;
};

// Runs units [firstUnit, endUnit) of the code's blocks. Throws std::invalid_argument for a code
// longer than kMaxEveryBlockLength or units outside it, and else as SweepCDecoder does.
CodeSweepOutcome SweepCodeCDecoder(const CDecoderSource& source, const linearcode::LinearCode& code,
                                   const linearcode::TableDecoder& reference,
                                   std::uint64_t firstUnit, std::uint64_t endUnit,
                                   const CodeSweepOptions& options,
                                   const SweepProgress& progress = {});

// ---- the function's response to chosen blocks ----

struct Response {
    linearcode::Word corrected;  // the bits above the code's length cleared
    int result = 0;              // as the function returned it
};

struct ResponsesOutcome {
    std::optional<std::vector<Response>> responses;  // one per block, in the blocks' order
    std::optional<SweepFailure> failure;
    std::uint64_t outputBytes = 0;
};

// Calls the function once on each block of a code of `length` positions, on one thread. Throws as
// SweepCDecoder does.
ResponsesOutcome ReadResponses(const CDecoderSource& source,
                               const std::vector<linearcode::Word>& blocks, int length,
                               const ChildOptions& child);

}  // namespace cdecoder
