// The C function's sweep in a child process, watched by the parent (see c_decoder_sweep.h).
#include "cdecoder/c_decoder_sweep.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <numeric>
#include <random>
#include <stdexcept>
#include <thread>
#include <type_traits>

#include "analysis/workers.h"
#include "bchbench_decoder.h"
#include "blockcode/batch_decode.h"
#include "children/interruption.h"
#include "files/io_error.h"
#include "linearcode/code_presets.h"
#include "linearcode/splitmix.h"
#include "linearcode/table_decoder.h"
#include "linearcode/word_stream.h"

namespace cdecoder {
namespace {

using analysis::Agreement;
using analysis::kPositions;

// A unit of 65536 blocks is 64 such steps. The size must divide kBlocksPerUnit, because SweepUnit
// fills a whole step each time and would otherwise run past the end of its unit.
constexpr unsigned kStepBlocks = 1024;  // blocks through the reference's batch decoder at once
// Room for examples in the shared page. Both the sweep and the sample clamp the caller's
// exampleLimit to it, so the copies into the page stay within the arrays.
constexpr std::size_t kMaxExamples = 256;
constexpr int kHalfBits = 16;
// A stuck call is noticed at the first poll after its limit has passed, so this interval is also
// roughly the error in the time limit.
constexpr auto kPollInterval = std::chrono::milliseconds(10);
constexpr auto kProgressInterval = std::chrono::milliseconds(200);

using linearcode::Word;

// One worker thread of the child, as the parent sees it. Only that thread writes it.
struct alignas(64) Slot {
    // The parent compares this count with the one it saw last: a changed count means the thread
    // has moved on, even when the same block comes twice.
    std::atomic<std::uint64_t> calls{0};  // calls started
    std::atomic<std::uint64_t> lane0{0};  // the block of the last call started
    std::atomic<std::uint64_t> lane1{0};
    // Set and cleared by WorkerScope around the whole run of units, so it also covers the work
    // between calls. A slot that is not busy is exempt from the time limit.
    std::atomic<bool> busy{false};  // between its first call and its last return

    // Says that the call of this block starts (calls counts this thread's calls).
    void Announce(std::uint64_t blockLane0, std::uint64_t blockLane1, std::uint64_t& count) {
        // The lanes go first and the count last with release order, so a parent that acquires the
        // new count sees this block's lanes and not those of the call before.
        lane0.store(blockLane0, std::memory_order_relaxed);
        lane1.store(blockLane1, std::memory_order_relaxed);
        calls.store(++count, std::memory_order_release);
    }
    // The two lanes are loaded separately, so the pair is sure to be one block only while the
    // thread stands still, as in a hung call or a dead child.
    Word block() const { return Word(lane0.load(), lane1.load()); }
};

// The child moves from kLoading to kRunning to kDone, or from kLoading to kLoadFailed. The parent
// uses the last phase it finds to tell a finished run from a process that merely ended with status
// 0.
enum Phase : int { kLoading = 0, kRunning = 1, kDone = 2, kLoadFailed = 3 };

// The process's resident memory in bytes, from /proc/<pid>/statm ("size resident ..." in pages);
// 0 when it cannot be read. Plain reads and no allocation, so that the child may call it straight
// after fork.
std::uint64_t ResidentBytes(const char* statm) {
    const int fd = ::open(statm, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[128];
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0) return 0;
    text[got] = '\0';
    const char* at = std::strchr(text, ' ');
    if (at == nullptr) return 0;
    std::uint64_t pages = 0;
    for (++at; *at >= '0' && *at <= '9'; ++at)
        pages = pages * 10 + static_cast<unsigned>(*at - '0');
    return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// The page shared by parent and child. The result is written by the child once, before kDone.
struct Shared {
    std::atomic<int> phase{kLoading};
    std::atomic<std::uint64_t> residentAtStart{0};  // the child's, before the library is loaded
    char message[1024]{};                           // why the library did not load
    // Zero until a fatal signal arrives. The first thread to replace the zero is the one allowed
    // to fill in the crash fields below.
    std::atomic<int> crashSignal{0};
    std::atomic<bool> crashBlockKnown{false};
    std::atomic<std::uint64_t> crashLane0{0};
    std::atomic<std::uint64_t> crashLane1{0};
    // For progress only. The sweep adds a whole unit at a time, the sample a unit's count, and
    // ReadResponses one block.
    std::atomic<std::uint64_t> blocksDone{0};
    // One slot for each thread that could be asked for. Workers take them from index 0 upwards, so
    // the parent needs to look only at the first `threads` of them.
    std::array<Slot, kMaxThreads> slots;
    // The bench's sweep.
    std::array<analysis::Tally, analysis::kReportCount> tallies{};
    analysis::AgreementGrid grid{};
    std::size_t exampleCount = 0;
    std::array<Disagreement, kMaxExamples> examples{};
    // A sample.
    std::array<analysis::Tally, linearcode::kMaxLength + 1> byWeight{};
    std::size_t sampleExampleCount = 0;
    std::array<SampleDisagreement, kMaxExamples> sampleExamples{};
};

// The child's: the page, and the slot of the thread a signal arrives on.
Shared* gShared = nullptr;
// Null outside a WorkerScope, so that a signal on such a thread, for instance while the library
// loads, is reported without a block.
thread_local Slot* tSlot = nullptr;

// A fatal signal on a worker names the block of its call in progress, then the child dies of it.
extern "C" void NameBlockAndDie(int signal) {
    // The exchange succeeds only while crashSignal is still 0, so when several threads fault at
    // nearly the same time only the first records its block and lanes of two threads are not
    // mixed.
    int none = 0;
    if (gShared != nullptr && gShared->crashSignal.compare_exchange_strong(none, signal)) {
        if (tSlot != nullptr && tSlot->busy.load()) {
            gShared->crashLane0.store(tSlot->lane0.load());
            gShared->crashLane1.store(tSlot->lane1.load());
            // Stored after both lanes, so the flag never vouches for lanes that are still
            // unwritten.
            gShared->crashBlockKnown.store(true);
        }
    }
    // The handler was reset on entry (SA_RESETHAND): this raise ends the process.
    raise(signal);
}

// Signal dispositions belong to the whole process, so one call covers all the workers; the
// alternate stack that SA_ONSTACK refers to is per thread and is set up by each WorkerScope.
void InstallCrashHandlers() {
    struct sigaction action {};
    action.sa_handler = NameBlockAndDie;
    // SA_NODEFER leaves the signal unblocked inside the handler, so the second raise acts at once
    // with the default action restored by SA_RESETHAND, and the parent's waitpid sees the true
    // signal number.
    action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS})
        sigaction(signal, &action, nullptr);
}

// A stack of the thread's own for the handler, so that a stack overflow in the function is named
// too.
class AlternateStack {
public:
    // The size is taken at run time because SIGSTKSZ need not be a compile-time constant; 64 KiB
    // is the least used.
    AlternateStack() : memory_(std::max<std::size_t>(SIGSTKSZ, 64 * 1024)) {
        stack_t stack{};
        stack.ss_sp = memory_.data();
        stack.ss_size = memory_.size();
        sigaltstack(&stack, nullptr);
    }
    ~AlternateStack() {
        // The stack is disabled here, before the member vector frees its memory, so the kernel is
        // never left pointing at freed storage. Like the constructor, this must run on the thread
        // that owns the stack.
        stack_t stack{};
        stack.ss_flags = SS_DISABLE;
        sigaltstack(&stack, nullptr);
    }
    AlternateStack(const AlternateStack&) = delete;
    AlternateStack& operator=(const AlternateStack&) = delete;

private:
    std::vector<char> memory_;
};

// The first block of unit u of the range: the range's high halves in order.
CodeWord FirstBlockOfUnit(const analysis::BlockRange& range, std::uint64_t unit) {
    // With fixedBits 8 and prefix 3, 8 high bits are free and the high halves start at 0x300; unit
    // 5 is then high half 0x305 and its first block 0x03050000.
    const int freeHighBits = kHalfBits - range.fixedBits;
    // With no fixed bits the prefix is ignored and the range starts at block 0.
    const CodeWord hiBegin = freeHighBits == kHalfBits ? 0 : range.prefix << freeHighBits;
    return (hiBegin + static_cast<CodeWord>(unit)) << kHalfBits;
}

// A bench block as the function is given it in position order, and back: the 32 bits reversed,
// position p (CodeWord bit 32 - p) moved to bit p - 1.
constexpr CodeWord ReverseBits32(CodeWord x) {
    x = (x >> 1 & 0x55555555u) | (x & 0x55555555u) << 1;
    x = (x >> 2 & 0x33333333u) | (x & 0x33333333u) << 2;
    x = (x >> 4 & 0x0F0F0F0Fu) | (x & 0x0F0F0F0Fu) << 4;
    x = (x >> 8 & 0x00FF00FFu) | (x & 0x00FF00FFu) << 8;
    return x >> 16 | x << 16;
}
static_assert(ReverseBits32(1u) == 1u << 31 && ReverseBits32(0x000BEEF1u) == 0x8F77D000u);

// The CodeWord of a bench block as the function is given it in `order`.
CodeWord CoreOfGiven(CodeWord given, CBlockOrder order) {
    return order == CBlockOrder::kIndex ? given : ReverseBits32(given);
}

// A Word of a code of length n as the function is given it in `order`, the lanes' bits from n on
// cleared; the same turns the function's lanes back into a Word.
Word ReorderWord(const Word& word, int length, CBlockOrder order) {
    return order == CBlockOrder::kIndex ? word & Word::FirstBits(length)
                                        : linearcode::ReverseLowBits(word, length);
}

// A table decoder in the order the function is given its blocks, compiled for batches, its
// flagged syndromes reported as `flaggedReport`. In position order the syndrome of bit j is that
// of the core's index n - 1 - j, and a bit k it toggles is index n - 1 - k; so the sweeps decode
// the blocks as the function is given them, with no step per block to turn them round.
linearcode::BatchTableDecoder InOrderOfCalls(const linearcode::TableDecoder& core,
                                             CBlockOrder order, std::uint8_t flaggedReport) {
    if (order == CBlockOrder::kIndex) return linearcode::BatchTableDecoder(core, flaggedReport);
    const int n = core.length();
    std::vector<std::uint32_t> columns(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j)
        columns[static_cast<std::size_t>(j)] = core.matrix().column(n - 1 - j);
    return linearcode::BatchTableDecoder(
        linearcode::TableDecoder::FromFunction(
            linearcode::ParityCheckMatrix(core.checkCount(), std::move(columns)),
            [&](std::uint32_t s) {
                return linearcode::TableEntry{linearcode::ReverseLowBits(core.toggle(s), n),
                                              core.report(s)};
            }),
        flaggedReport);
}

// The reference decoder's batch form in position order.
const linearcode::BatchTableDecoder& PositionOrderReference() {
    static const linearcode::BatchTableDecoder decoder =
        InOrderOfCalls(linearcode::BuildBoundedDistanceDecoder(linearcode::MakePreset("bch-32-21")),
                       CBlockOrder::kPosition, blockcode::kRefUncorrectable);
    return decoder;
}

// The highest and lowest positions of a pattern of one or two errors, numbered as in `order`.
std::pair<int, int> PositionsOfPattern(CodeWord pattern, CBlockOrder order) {
    if (order == CBlockOrder::kPosition)
        return {kPositions - std::countl_zero(pattern), std::countr_zero(pattern) + 1};
    return {kPositions - std::countr_zero(pattern),
            kPositions - (kPositions - 1 - std::countl_zero(pattern))};
}

// What one worker counted.
struct WorkerTally {
    std::array<analysis::Tally, analysis::kReportCount> tallies{};
    analysis::AgreementGrid grid{};
    std::vector<Disagreement> examples;  // the lowest blocks, a heap (KeepLowest)
};

// Keeps the `limit` items of lowest key, a max-heap on the key: where the blocks are not met in
// ascending order (see SweepUnit).
template <class T, class Key>
void KeepLowest(std::vector<T>& kept, std::size_t limit, const T& item, Key key) {
    const auto byKey = [&key](const T& a, const T& b) { return key(a) < key(b); };
    if (kept.size() < limit) {
        kept.push_back(item);
        std::ranges::push_heap(kept, byKey);
    } else if (limit > 0 && key(item) < key(kept.front())) {
        std::ranges::pop_heap(kept, byKey);
        kept.back() = item;
        std::ranges::push_heap(kept, byKey);
    }
}

// A unit's blocks are the 2^16 values of the CodeWord's low half (positions 32..17), run in the
// function's own numbering: the blocks it is given count up (in position order they fill the
// high half, the unit's fixed positions 16..1 the low one), the reference decodes them as they
// are given, and only a disagreement is turned back into CodeWords. The slot announces the block
// as given; the failure is turned back where it is reported (ToCore).
void SweepUnit(bchbench_decoder* decode, CBlockOrder order, CodeWord first,
               const SweepOptions& options, std::size_t exampleLimit, Slot& slot,
               std::uint64_t& calls, WorkerTally& tally) {
    const linearcode::BatchTableDecoder& referenceDecoder = order == CBlockOrder::kIndex
                                                                ? blockcode::ReferenceBatchDecoder()
                                                                : PositionOrderReference();
    const CodeWord fixed = order == CBlockOrder::kIndex ? first : ReverseBits32(first);
    const int countShift = order == CBlockOrder::kIndex ? 0 : kHalfBits;
    std::array<CodeWord, kStepBlocks> given{}, reference{};
    std::array<std::uint8_t, kStepBlocks> results{};
    for (std::uint64_t step = 0; step < kBlocksPerUnit; step += kStepBlocks) {
        for (unsigned i = 0; i < kStepBlocks; ++i)
            given[i] = fixed | (static_cast<CodeWord>(step) + i) << countShift;
        if (options.against != nullptr) {
            for (unsigned i = 0; i < kStepBlocks; ++i) {
                const analysis::Decoded decoded =
                    analysis::Decode(*options.against, CoreOfGiven(given[i], order));
                reference[i] = CoreOfGiven(decoded.block, order);
                results[i] = static_cast<std::uint8_t>(decoded.report);
            }
        } else {
            referenceDecoder.Decode(given, reference, results);
        }
        for (unsigned i = 0; i < kStepBlocks; ++i) {
            const CodeWord block = given[i];
            const std::uint64_t in[1] = {block};
            std::uint64_t out[1] = {block};
            slot.Announce(block, 0, calls);
            const int result = decode(in, out);
            const auto underTest = static_cast<CodeWord>(out[0]);  // bits above 31 ignored
            const int report = result == BCHBENCH_UNCORRECTABLE ? 3
                               : result >= 0 && result <= 2     ? result
                                                                : -2;  // never the reference's
            const int referenceResult = results[i];
            const bool agree = underTest == reference[i] && report == referenceResult;
            analysis::Tally& row = tally.tallies[static_cast<std::size_t>(referenceResult)];
            ++(agree ? row.agree : row.disagree);
            if (referenceResult == 1 || referenceResult == 2) {
                const CodeWord pattern = reference[i] ^ block;
                const Agreement agreement = agree ? Agreement::kAgree
                                            : ((underTest ^ block) & ~pattern) != 0
                                                ? Agreement::kWrongBitToggled
                                                : Agreement::kLeftUncorrected;
                const auto [p, q] = PositionsOfPattern(pattern, order);
                Agreement& cell = tally.grid[p - 1][q - 1];
                cell = std::max(cell, agreement);
                tally.grid[q - 1][p - 1] = cell;
            }
            if (!agree) {
                KeepLowest(tally.examples, exampleLimit,
                           Disagreement{CoreOfGiven(block, order), CoreOfGiven(reference[i], order),
                                        referenceResult, CoreOfGiven(underTest, order), result},
                           [](const Disagreement& d) { return d.block; });
            }
        }
    }
}

// What the child does once the function is loaded: runs its workers (each in a WorkerScope) and
// leaves its result in the page.
using ChildWork = std::function<void(bchbench_decoder* decode, Shared& shared)>;

// Why the function's marker (bchbench_decoder.h) does not fit the order it is to be called in, if
// it does not: version 2's marker for position order, none for index order.
std::optional<std::string> MarkerProblem(void* handle, const CDecoderSource& source) {
    const std::string name = BCHBENCH_MARKER_PREFIX + source.symbol;
    const auto* marker = static_cast<const std::uint32_t*>(dlsym(handle, name.c_str()));
    if (source.order == CBlockOrder::kIndex) {
        if (marker == nullptr) return std::nullopt;
        return "its function " + source.symbol + " carries the marker " + name +
               " of bchbench_decoder.h version " + std::to_string(*marker) +
               ", which numbers position p as bit p - 1: --c-order index is for a function of "
               "version 1, which has no marker";
    }
    if (marker == nullptr) {
        return "it has no marker " + name + ": " + source.symbol +
               " was not defined with BCHBENCH_DECODER of bchbench_decoder.h version " +
               std::to_string(BCHBENCH_DECODER_VERSION) +
               ", which numbers position p as bit p - 1; a function of version 1, which "
               "numbered position n - i as bit i, is judged with --c-order index";
    }
    if (*marker != BCHBENCH_DECODER_VERSION) {
        return "its marker " + name + " names bchbench_decoder.h version " +
               std::to_string(*marker) + ", which this bchtool does not know (it knows version " +
               std::to_string(BCHBENCH_DECODER_VERSION) + ")";
    }
    return std::nullopt;
}

// The child: a process group of its own, the default action of the signals that interrupt
// bchtool (which forwards them), the pipe `output` as its standard output, and its resident
// memory noted before the library can take any.
[[noreturn]] void RunChild(Shared& shared, const CDecoderSource& source, int output,
                           const ChildWork& work) {
    ::setpgid(0, 0);
    children::ResetInChild();
    if (output != STDOUT_FILENO) {
        ::dup2(output, STDOUT_FILENO);
        ::close(output);
    }
    gShared = &shared;
    InstallCrashHandlers();
    shared.residentAtStart.store(ResidentBytes("/proc/self/statm"));
    const auto fail = [&](const std::string& reason) {
        std::strncpy(shared.message, reason.c_str(), sizeof shared.message - 1);
        shared.phase.store(kLoadFailed);
        _exit(0);
    };
    void* handle = dlopen(source.library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) fail(dlerror());
    dlerror();
    void* symbol = dlsym(handle, source.symbol.c_str());
    if (symbol == nullptr) fail("it has no function " + source.symbol);
    if (const std::optional<std::string> problem = MarkerProblem(handle, source)) fail(*problem);
    const auto decode = reinterpret_cast<bchbench_decoder*>(symbol);
    shared.phase.store(kRunning);
    work(decode, shared);
    std::fflush(stdout);  // what the function printed and left in its buffer, counted too
    shared.phase.store(kDone);
    _exit(0);
}

// A worker of the child: its slot, marked busy while it calls the function, and the signal
// stack.
class WorkerScope {
public:
    // The shared counter gives each worker a slot of its own. No more than kMaxThreads scopes may
    // be made from one counter, which the clamp on the thread count ensures.
    WorkerScope(Shared& shared, std::atomic<unsigned>& nextSlot) : slot_(shared.slots[nextSlot++]) {
        tSlot = &slot_;
        slot_.busy.store(true);
    }
    // The body runs before the members are destroyed, so the slot is marked idle first and the
    // signal stack goes last.
    ~WorkerScope() {
        slot_.busy.store(false);
        tSlot = nullptr;
    }
    WorkerScope(const WorkerScope&) = delete;
    WorkerScope& operator=(const WorkerScope&) = delete;

    Slot& slot() { return slot_; }
    std::uint64_t& calls() { return calls_; }

private:
    Slot& slot_;
    AlternateStack stack_;
    // Kept outside the shared page because only this thread counts here; Announce can then publish
    // the new value with a plain store.
    std::uint64_t calls_ = 0;
};

void SweepBlocks(bchbench_decoder* decode, CBlockOrder order, Shared& shared,
                 const analysis::BlockRange& range, std::uint64_t firstUnit, std::uint64_t endUnit,
                 const SweepOptions& options) {
    const std::size_t exampleLimit = std::min(options.exampleLimit, kMaxExamples);
    std::atomic<std::uint64_t> nextUnit{firstUnit};
    std::atomic<unsigned> nextSlot{0};
    std::atomic<bool> found{false};
    std::mutex mutex;
    WorkerTally total;
    const auto work = [&] {
        WorkerTally tally;
        {
            WorkerScope worker(shared, nextSlot);
            for (std::uint64_t unit = nextUnit++; unit < endUnit && !found; unit = nextUnit++) {
                SweepUnit(decode, order, FirstBlockOfUnit(range, unit), options, exampleLimit,
                          worker.slot(), worker.calls(), tally);
                shared.blocksDone += kBlocksPerUnit;
                // Units are handed out in order and each is finished, so every unit below the
                // one that found a disagreement is swept, and the first listed is the lowest.
                if (options.against != nullptr && !tally.examples.empty()) found = true;
            }
        }
        const std::lock_guard lock(mutex);
        for (std::size_t r = 0; r < tally.tallies.size(); ++r) {
            total.tallies[r].agree += tally.tallies[r].agree;
            total.tallies[r].disagree += tally.tallies[r].disagree;
        }
        for (int p = 0; p < kPositions; ++p) {
            for (int q = 0; q < kPositions; ++q)
                total.grid[p][q] = std::max(total.grid[p][q], tally.grid[p][q]);
        }
        total.examples.insert(total.examples.end(), tally.examples.begin(), tally.examples.end());
    };
    analysis::RunWorkers(std::clamp(options.threads, 1u, kMaxThreads), work, [] {});

    std::ranges::sort(total.examples, {}, &Disagreement::block);
    total.examples.resize(std::min(total.examples.size(), exampleLimit));
    shared.tallies = total.tallies;
    shared.grid = total.grid;
    shared.exampleCount = total.examples.size();
    std::ranges::copy(total.examples, shared.examples.begin());
}

// SplitMix64 of x: well-spread seeds for the units' generators.
std::uint64_t Mix(std::uint64_t x) { return linearcode::SplitMix64(x); }

struct SampleTally {
    std::vector<analysis::Tally> byWeight;
    // The key is the block's place in the whole sample, which lets the merged list be put in the
    // same order whatever the number of threads.
    std::vector<std::pair<std::uint64_t, SampleDisagreement>> examples;  // by order drawn

    void Add(const SampleTally& other) {
        for (std::size_t r = 0; r < byWeight.size(); ++r) {
            byWeight[r].agree += other.byWeight[r].agree;
            byWeight[r].disagree += other.byWeight[r].disagree;
        }
        examples.insert(examples.end(), other.examples.begin(), other.examples.end());
    }

    // Into the page: the rows, and the first `exampleLimit` examples by order.
    void Publish(std::size_t exampleLimit, Shared& shared) {
        std::ranges::sort(examples, {}, &std::pair<std::uint64_t, SampleDisagreement>::first);
        examples.resize(std::min(examples.size(), exampleLimit));
        std::ranges::copy(byWeight, shared.byWeight.begin());
        shared.sampleExampleCount = examples.size();
        for (std::size_t i = 0; i < examples.size(); ++i)
            shared.sampleExamples[i] = examples[i].second;
    }
};

// `count` blocks of `weight` errors, unit `unit` of the sample.
void SampleUnit(bchbench_decoder* decode, CBlockOrder order, const linearcode::LinearCode& code,
                const linearcode::TableDecoder& reference, std::uint64_t seed, std::uint64_t unit,
                int weight, std::uint64_t count, std::size_t exampleLimit, WorkerScope& worker,
                SampleTally& tally) {
    const int n = code.length();
    const std::vector<Word>& generator = code.generator();
    std::mt19937_64 random(Mix(seed ^ Mix(unit)));
    std::array<int, linearcode::kMaxLength> indices{};
    std::iota(indices.begin(), indices.begin() + n, 0);
    for (std::uint64_t i = 0; i < count; ++i) {
        // A uniform code block: each data bit's row with probability 1/2.
        Word sent;
        std::uint64_t bits = 0;
        for (std::size_t j = 0; j < generator.size(); ++j) {
            if (j % 64 == 0) bits = random();
            if (bits >> (j % 64) & 1u) sent ^= generator[j];
        }
        // A uniform pattern of `weight` errors: the first indices of a partial shuffle.
        Word error;
        for (int t = 0; t < weight; ++t) {
            const auto pick = static_cast<int>(t + random() % static_cast<std::uint64_t>(n - t));
            std::swap(indices[static_cast<std::size_t>(t)],
                      indices[static_cast<std::size_t>(pick)]);
            error.set(indices[static_cast<std::size_t>(t)]);
        }
        const Word received = sent ^ error;
        const linearcode::TableEntry entry = reference.entry(reference.syndromeOf(received));
        // A flagged entry toggles nothing in the reference; in a table read from a function it
        // holds what the function did, so that the function meets its own table.
        const bool flagged = entry.report == linearcode::kFlagged;
        const Word referenceBlock = received ^ entry.toggle;
        const int referenceResult = flagged ? BCHBENCH_UNCORRECTABLE : entry.report;

        const Word given = ReorderWord(received, n, order);
        const std::uint64_t in[2] = {given.lane(0), given.lane(1)};
        std::uint64_t out[2] = {given.lane(0), given.lane(1)};
        worker.slot().Announce(received.lane(0), received.lane(1), worker.calls());
        const int result = decode(in, out);
        const Word underTest = ReorderWord(Word(out[0], n > 64 ? out[1] : 0), n, order);
        const bool agree = underTest == referenceBlock && result == referenceResult;
        analysis::Tally& row = tally.byWeight[static_cast<std::size_t>(weight)];
        ++(agree ? row.agree : row.disagree);
        if (!agree && tally.examples.size() < exampleLimit) {
            tally.examples.push_back(
                {unit * kSampleUnit + i,
                 {weight, received, referenceBlock, referenceResult, underTest, result}});
        }
    }
}

void SampleBlocks(bchbench_decoder* decode, CBlockOrder order, Shared& shared,
                  const linearcode::LinearCode& code, const linearcode::TableDecoder& reference,
                  const SampleOptions& options) {
    const std::size_t exampleLimit = std::min(options.exampleLimit, kMaxExamples);
    const int n = code.length();
    const std::uint64_t unitsPerWeight = (options.blocksPerWeight + kSampleUnit - 1) / kSampleUnit;
    const std::uint64_t units = unitsPerWeight * static_cast<std::uint64_t>(n + 1);
    std::atomic<std::uint64_t> nextUnit{0};
    std::atomic<unsigned> nextSlot{0};
    std::mutex mutex;
    SampleTally total{std::vector<analysis::Tally>(static_cast<std::size_t>(n + 1)), {}};
    const auto work = [&] {
        SampleTally tally{std::vector<analysis::Tally>(static_cast<std::size_t>(n + 1)), {}};
        {
            WorkerScope worker(shared, nextSlot);
            for (std::uint64_t unit = nextUnit++; unit < units; unit = nextUnit++) {
                const auto weight = static_cast<int>(unit / unitsPerWeight);
                const std::uint64_t first = unit % unitsPerWeight * kSampleUnit;
                const std::uint64_t count = std::min(kSampleUnit, options.blocksPerWeight - first);
                SampleUnit(decode, order, code, reference, options.seed, unit, weight, count,
                           exampleLimit, worker, tally);
                shared.blocksDone += count;
            }
        }
        const std::lock_guard lock(mutex);
        total.Add(tally);
    };
    analysis::RunWorkers(std::clamp(options.threads, 1u, kMaxThreads), work, [] {});

    total.Publish(exampleLimit, shared);
}

// A block of a code as the batch decoder takes it: 32 bits where the code fits them (and the
// narrow kernels where its table does), else a Word.
std::uint64_t LaneOf(std::uint32_t block) { return block; }
std::uint64_t LaneOf(const Word& block) { return block.lane(0); }
template <class Block>
Block BlockOfLane(std::uint64_t lane) {
    if constexpr (std::is_same_v<Block, std::uint32_t>) {
        return static_cast<std::uint32_t>(lane);
    } else {
        return Word(lane, 0);
    }
}

// One unit of every block of a code, run in the function's own numbering: the unit's blocks are
// `fixed` with each count of its free bits at `shift` (in position order the low bits, in index
// order the high ones, which are the number's low positions turned round), the reference decodes
// them in chunks as they are given, and only a disagreement is turned back into the core's Words
// and the block's number. The slot announces the block as given, the failure turned back where
// it is reported.
template <class Block>
void SweepCodeUnit(bchbench_decoder* decode, CBlockOrder order,
                   const linearcode::BatchTableDecoder& reference, std::uint64_t fixed, int shift,
                   std::uint64_t perUnit, std::size_t exampleLimit, WorkerScope& worker,
                   SampleTally& tally) {
    const int n = reference.length();
    const std::uint64_t mask = ~std::uint64_t{0} >> (64 - n);
    const auto flagged = static_cast<std::uint8_t>(n + 1);
    std::array<Block, kStepBlocks> given{}, corrected{};
    std::array<std::uint8_t, kStepBlocks> reports{};
    const auto core = [&](std::uint64_t lane) { return ReorderWord(Word(lane, 0), n, order); };
    for (std::uint64_t step = 0; step < perUnit; step += kStepBlocks) {
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(kStepBlocks, perUnit - step));
        for (std::size_t i = 0; i < count; ++i)
            given[i] = BlockOfLane<Block>(fixed | (step + i) << shift);
        reference.Decode(std::span<const Block>(given.data(), count),
                         std::span<Block>(corrected.data(), count),
                         std::span<std::uint8_t>(reports.data(), count));
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint64_t block = LaneOf(given[i]);
            const std::uint64_t in[2] = {block, 0};
            std::uint64_t out[2] = {block, 0};
            worker.slot().Announce(block, 0, worker.calls());
            const int result = decode(in, out);
            const std::uint64_t underTest = out[0] & mask;
            const std::uint8_t report = reports[i];
            const int referenceResult = report == flagged ? BCHBENCH_UNCORRECTABLE : report;
            const bool agree = underTest == LaneOf(corrected[i]) && result == referenceResult;
            analysis::Tally& row = tally.byWeight[report];
            ++(agree ? row.agree : row.disagree);
            if (!agree) {
                const Word received = core(block);
                KeepLowest(tally.examples, exampleLimit,
                           {NumberOfBlock(received, n),
                            {0, received, core(LaneOf(corrected[i])), referenceResult,
                             core(underTest), result}},
                           [](const auto& example) { return example.first; });
            }
        }
    }
}

// Units [firstUnit, endUnit) of every block of a code, `reference` in the order of the calls and
// its flagged report n + 1: each worker takes the next unit.
void SweepCodeBlocks(bchbench_decoder* decode, CBlockOrder order, Shared& shared,
                     const linearcode::BatchTableDecoder& reference, std::uint64_t firstUnit,
                     std::uint64_t endUnit, const CodeSweepOptions& options) {
    const std::size_t exampleLimit = std::min(options.exampleLimit, kMaxExamples);
    const int n = reference.length();
    const std::uint64_t perUnit = BlocksPerCodeUnit(n);
    const int shift = order == CBlockOrder::kIndex ? n - std::countr_zero(perUnit) : 0;
    const auto rows = static_cast<std::size_t>(n) + 2;
    std::atomic<std::uint64_t> nextUnit{firstUnit};
    std::atomic<unsigned> nextSlot{0};
    std::mutex mutex;
    SampleTally total{std::vector<analysis::Tally>(rows), {}};
    const auto work = [&] {
        SampleTally tally{std::vector<analysis::Tally>(rows), {}};
        {
            WorkerScope worker(shared, nextSlot);
            for (std::uint64_t unit = nextUnit++; unit < endUnit; unit = nextUnit++) {
                const std::uint64_t fixed =
                    ReorderWord(BlockOfNumber(unit * perUnit, n), n, order).lane(0);
                if (n <= 32) {
                    SweepCodeUnit<std::uint32_t>(decode, order, reference, fixed, shift, perUnit,
                                                 exampleLimit, worker, tally);
                } else {
                    SweepCodeUnit<Word>(decode, order, reference, fixed, shift, perUnit,
                                        exampleLimit, worker, tally);
                }
                shared.blocksDone += perUnit;
            }
        }
        const std::lock_guard lock(mutex);
        total.Add(tally);
    };
    analysis::RunWorkers(std::clamp(options.threads, 1u, kMaxThreads), work, [] {});

    total.Publish(exampleLimit, shared);
}

// The page, unmapped when the sweep ends.
class SharedPage {
public:
    // The mapping must exist before the fork: being shared and anonymous, it then appears at the
    // same address in both processes, and the child's writes reach the parent.
    SharedPage() {
        memory_ = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                       -1, 0);
        if (memory_ == MAP_FAILED) {
            throw std::runtime_error(std::string("cannot map memory for the C function's sweep: ") +
                                     std::strerror(errno));
        }
        // Constructs the page in place, so the phase starts as kLoading and the slots as idle
        // before the child exists.
        shared_ = new (memory_) Shared;
    }
    ~SharedPage() { munmap(memory_, sizeof(Shared)); }
    SharedPage(const SharedPage&) = delete;
    SharedPage& operator=(const SharedPage&) = delete;

    Shared& operator*() const { return *shared_; }

private:
    void* memory_ = nullptr;
    Shared* shared_ = nullptr;
};

// An array in memory shared with the child, which writes it.
template <class T>
class SharedArray {
public:
    // At least one element, because mmap rejects a length of zero and an empty list of blocks is
    // allowed.
    explicit SharedArray(std::size_t size) : size_(std::max<std::size_t>(size, 1)) {
        memory_ = mmap(nullptr, size_ * sizeof(T), PROT_READ | PROT_WRITE,
                       MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory_ == MAP_FAILED) {
            throw std::runtime_error(std::string("cannot map memory for the C function's calls: ") +
                                     std::strerror(errno));
        }
        data_ = new (memory_) T[size_];
    }
    ~SharedArray() { munmap(memory_, size_ * sizeof(T)); }
    SharedArray(const SharedArray&) = delete;
    SharedArray& operator=(const SharedArray&) = delete;

    T* data() const { return data_; }

private:
    std::size_t size_;
    void* memory_ = nullptr;
    T* data_ = nullptr;
};

std::vector<Word> BlocksInFlight(const Shared& shared, unsigned threads) {
    std::vector<Word> blocks;
    for (unsigned i = 0; i < threads; ++i) {
        // Called after the child has ended, so the slots no longer change and a busy flag means
        // the worker never left its scope.
        if (shared.slots[i].busy.load()) blocks.push_back(shared.slots[i].block());
    }
    return blocks;
}

SweepFailure FailureInFlight(SweepFailure::Kind kind, const Shared& shared, unsigned threads,
                             std::string what) {
    SweepFailure failure{kind, std::nullopt, BlocksInFlight(shared, threads), std::move(what)};
    // With a single busy worker there is no doubt which block it was on; with several, all are
    // listed and none is singled out.
    if (failure.inFlight.size() == 1) failure.block = failure.inFlight.front();
    return failure;
}

// Reads of the pipe once the child has ended: what it left there (a pipe holds 16 reads), and
// what the rest of its group wrote before it died, but no more from a process that left the
// group and keeps writing.
constexpr int kFinalReads = 64;

// The pipe of the child's standard output, read by the parent: its bytes counted and handed on.
class OutputPipe {
public:
    explicit OutputPipe(const OutputSink& sink) : sink_(sink) {
        if (::pipe2(ends_, O_CLOEXEC) != 0) {
            throw std::runtime_error(
                std::string("cannot make a pipe for the C function's output: ") +
                std::strerror(errno));
        }
        ::fcntl(ends_[0], F_SETFL, O_NONBLOCK);
        ::fcntl(ends_[0], F_SETPIPE_SZ, 1 << 20);  // fewer waits for a function that prints much
    }
    ~OutputPipe() {
        for (const int end : ends_) {
            if (end >= 0) ::close(end);
        }
    }
    OutputPipe(const OutputPipe&) = delete;
    OutputPipe& operator=(const OutputPipe&) = delete;

    int writeEnd() const { return ends_[1]; }
    void CloseWriteEnd() {
        ::close(ends_[1]);
        ends_[1] = -1;
    }

    // Waits up to `wait` for output, then reads what there is, up to a pipe's worth, so that a
    // function that never stops printing leaves the watch time for its other checks.
    void Drain(std::chrono::milliseconds wait) {
        if (open_) {
            pollfd ready{ends_[0], POLLIN, 0};
            ::poll(&ready, 1, static_cast<int>(wait.count()));
        } else {
            std::this_thread::sleep_for(wait);
        }
        ReadAvailable(16);
    }
    // Reads what there is, at most `reads` times.
    void ReadAvailable(int reads) {
        std::array<char, 1 << 16> buffer;
        for (; open_ && reads != 0; --reads) {
            const ssize_t got = ::read(ends_[0], buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                open_ = got < 0 && errno == EAGAIN;  // at the end, or no more for now
                return;
            }
            bytes_ += static_cast<std::uint64_t>(got);
            if (sink_) sink_(buffer.data(), static_cast<std::size_t>(got));
        }
    }
    std::uint64_t bytes() const { return bytes_; }

private:
    const OutputSink& sink_;
    int ends_[2] = {-1, -1};
    bool open_ = true;
    std::uint64_t bytes_ = 0;
};

// The child, ended with its whole group if the parent leaves before it has.
class ChildGuard {
public:
    explicit ChildGuard(pid_t child) : child_(child), group_(child) {}
    ~ChildGuard() {
        if (!reaped_) children::EndGroup(child_, SIGKILL, std::chrono::milliseconds(0));
    }
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;

    // Ends the group (after `signal` and `grace` for the child) and reaps the child.
    int End(int signal, std::chrono::milliseconds grace) {
        reaped_ = true;
        return children::EndGroup(child_, signal, grace);
    }
    // After the child exited: the rest of its group killed, the child reaped.
    int Reap() {
        reaped_ = true;
        return children::ReapGroup(child_);
    }

private:
    pid_t child_;
    children::ChildGroup group_;
    bool reaped_ = false;
};

// Runs `work` in a child process and watches it (see c_decoder_sweep.h); nothing when the child
// finished its work, else why not. Throws files::IoError when the library did not load,
// children::Interruption when the program was interrupted.
std::optional<SweepFailure> RunWatched(Shared& shared, const CDecoderSource& source,
                                       unsigned threads, const ChildOptions& limits,
                                       std::uint64_t total, const SweepProgress& progress,
                                       const ChildWork& work, std::uint64_t& outputBytes) {
    const children::InterruptionHold hold;
    children::ThrowIfInterrupted();
    OutputPipe output(limits.output);
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error(std::string("cannot start the C function's process: ") +
                                 std::strerror(errno));
    }
    if (child == 0) RunChild(shared, source, output.writeEnd(), work);
    ::setpgid(child, child);  // as the child does itself, whichever runs first
    output.CloseWriteEnd();
    ChildGuard guard(child);
    const std::string statm = "/proc/" + std::to_string(child) + "/statm";

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point lastProgress = start;
    Clock::time_point lastMemoryCheck = start - kPollInterval;
    std::vector<std::uint64_t> seenCalls(threads, 0);
    std::vector<Clock::time_point> seenSince(threads, start);
    int status = 0;
    std::optional<SweepFailure> stop;
    for (;;) {
        // The signal first: a child that the forwarded signal ended has not crashed.
        if (const int signal = children::InterruptingSignal(); signal != 0) {
            guard.End(signal, std::chrono::seconds(1));
            throw children::Interruption(signal);
        }
        if (children::HasExited(child)) break;
        const Clock::time_point now = Clock::now();
        if (shared.phase.load() == kLoading && now - start > limits.callLimit) {
            stop = SweepFailure{SweepFailure::Kind::kHang,
                                std::nullopt,
                                {},
                                "loading the library did not end within the time limit"};
        }
        for (unsigned i = 0; i < threads && !stop; ++i) {
            const Slot& slot = shared.slots[i];
            const std::uint64_t calls = slot.calls.load(std::memory_order_acquire);
            if (calls != seenCalls[i] || !slot.busy.load()) {
                seenCalls[i] = calls;
                seenSince[i] = now;
            } else if (now - seenSince[i] > limits.callLimit) {
                stop = SweepFailure{SweepFailure::Kind::kHang,
                                    slot.block(),
                                    {},
                                    "the call did not return within the time limit"};
            }
        }
        // Every poll interval, however often the function's output wakes the loop.
        if (const std::uint64_t atStart = shared.residentAtStart.load();
            atStart != 0 && !stop && now - lastMemoryCheck >= kPollInterval) {
            lastMemoryCheck = now;
            const std::uint64_t resident = ResidentBytes(statm.c_str());
            if (resident > atStart && resident - atStart > limits.memoryLimit) {
                stop = FailureInFlight(SweepFailure::Kind::kMemory, shared, threads,
                                       "its process grew by more than " +
                                           std::to_string(limits.memoryLimit) + " bytes");
            }
        }
        if (stop) {
            guard.End(SIGKILL, std::chrono::milliseconds(0));
            output.ReadAvailable(kFinalReads);
            outputBytes = output.bytes();
            return stop;
        }
        if (progress && now - lastProgress >= kProgressInterval) {
            progress(shared.blocksDone.load(), total);
            lastProgress = now;
        }
        output.Drain(kPollInterval);
    }
    status = guard.Reap();
    children::ThrowIfInterrupted();
    output.ReadAvailable(kFinalReads);
    outputBytes = output.bytes();

    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        std::string what = "signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
        if (shared.crashBlockKnown.load()) {
            return SweepFailure{SweepFailure::Kind::kCrash,
                                Word(shared.crashLane0.load(), shared.crashLane1.load()),
                                {},
                                std::move(what)};
        }
        return FailureInFlight(SweepFailure::Kind::kCrash, shared, threads, std::move(what));
    }
    if (shared.phase.load() == kLoadFailed) throw files::IoError(source.library, shared.message);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (shared.phase.load() != kDone || code != 0) {
        return FailureInFlight(SweepFailure::Kind::kExit, shared, threads,
                               "the process ended with exit status " + std::to_string(code));
    }
    if (progress) progress(total, total);
    return std::nullopt;
}

// The blocks of a failure of a sweep of a code of `length` positions, whose slots announce them
// as the function was given them, as the core's Words.
void ToCore(SweepFailure& failure, int length, CBlockOrder order) {
    if (failure.block) *failure.block = ReorderWord(*failure.block, length, order);
    for (Word& block : failure.inFlight) block = ReorderWord(block, length, order);
}

}  // namespace

std::uint64_t DefaultMemoryLimit() {
    constexpr std::uint64_t kMost = std::uint64_t{4} << 30;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return kMost;
    return std::min(kMost,
                    static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 2);
}

std::uint64_t UnitsOf(const analysis::BlockRange& range) {
    if (range.fixedBits < 0 || range.fixedBits > kHalfBits)
        throw std::invalid_argument("a slice of the C function's sweep fixes at most 16 bits");
    // No fixed bits give 65536 units, all 2^32 blocks; 8 fixed bits give 256 units, or 2^24
    // blocks.
    return std::uint64_t{1} << (kHalfBits - range.fixedBits);
}

SweepOutcome SweepCDecoder(const CDecoderSource& source, const analysis::BlockRange& range,
                           std::uint64_t firstUnit, std::uint64_t endUnit,
                           const SweepOptions& options, const SweepProgress& progress) {
    if (firstUnit > endUnit || endUnit > UnitsOf(range))
        throw std::invalid_argument("units outside the range of the sweep");
    const SharedPage page;
    Shared& shared = *page;
    std::uint64_t outputBytes = 0;
    std::optional<SweepFailure> failure = RunWatched(
        shared, source, std::clamp(options.threads, 1u, kMaxThreads),
        {options.callLimit, options.memoryLimit, options.output},
        (endUnit - firstUnit) * kBlocksPerUnit, progress,
        [&](bchbench_decoder* decode, Shared& page) {
            SweepBlocks(decode, source.order, page, range, firstUnit, endUnit, options);
        },
        outputBytes);
    if (failure) {
        ToCore(*failure, kPositions, source.order);
        return {std::nullopt, std::move(failure), outputBytes};
    }
    SweepResult result;
    result.table.byReference = shared.tallies;
    result.grid = shared.grid;
    result.first.assign(shared.examples.begin(),
                        shared.examples.begin() + static_cast<std::ptrdiff_t>(shared.exampleCount));
    return {result, std::nullopt, outputBytes};
}

SampleOutcome SampleCDecoder(const CDecoderSource& source, const linearcode::LinearCode& code,
                             const linearcode::TableDecoder& reference,
                             const SampleOptions& options, const SweepProgress& progress) {
    const SharedPage page;
    Shared& shared = *page;
    const std::uint64_t total =
        options.blocksPerWeight * static_cast<std::uint64_t>(code.length() + 1);
    std::uint64_t outputBytes = 0;
    std::optional<SweepFailure> failure = RunWatched(
        shared, source, std::clamp(options.threads, 1u, kMaxThreads),
        {options.callLimit, options.memoryLimit, options.output}, total, progress,
        [&](bchbench_decoder* decode, Shared& page) {
            SampleBlocks(decode, source.order, page, code, reference, options);
        },
        outputBytes);
    if (failure) return {std::nullopt, std::move(failure), outputBytes};
    SampleResult result;
    result.byWeight.assign(shared.byWeight.begin(), shared.byWeight.begin() + code.length() + 1);
    result.first.assign(
        shared.sampleExamples.begin(),
        shared.sampleExamples.begin() + static_cast<std::ptrdiff_t>(shared.sampleExampleCount));
    return {result, std::nullopt, outputBytes};
}

Word BlockOfNumber(std::uint64_t number, int length) {
    return ReorderWord(Word(number, 0), length, CBlockOrder::kPosition);
}

std::uint64_t NumberOfBlock(const Word& block, int length) {
    return ReorderWord(block, length, CBlockOrder::kPosition).lane(0);
}

std::uint64_t BlocksPerCodeUnit(int length) {
    if (length < 1 || length > kMaxEveryBlockLength)
        throw std::invalid_argument("no sweep of every block of a code of that length");
    return std::uint64_t{1} << std::min(length, kHalfBits);
}

std::uint64_t CodeUnitsOf(int length) {
    return (std::uint64_t{1} << length) / BlocksPerCodeUnit(length);
}

CodeSweepOutcome SweepCodeCDecoder(const CDecoderSource& source, const linearcode::LinearCode& code,
                                   const linearcode::TableDecoder& reference,
                                   std::uint64_t firstUnit, std::uint64_t endUnit,
                                   const CodeSweepOptions& options, const SweepProgress& progress) {
    const int n = code.length();
    if (firstUnit > endUnit || endUnit > CodeUnitsOf(n))
        throw std::invalid_argument("units outside the code's blocks");
    // Compiled before the child starts, so that its memory is not counted as the function's.
    const linearcode::BatchTableDecoder inOrder =
        InOrderOfCalls(reference, source.order, static_cast<std::uint8_t>(n + 1));
    const SharedPage page;
    Shared& shared = *page;
    std::uint64_t outputBytes = 0;
    std::optional<SweepFailure> failure = RunWatched(
        shared, source, std::clamp(options.threads, 1u, kMaxThreads),
        {options.callLimit, options.memoryLimit, options.output},
        (endUnit - firstUnit) * BlocksPerCodeUnit(n), progress,
        [&](bchbench_decoder* decode, Shared& page) {
            SweepCodeBlocks(decode, source.order, page, inOrder, firstUnit, endUnit, options);
        },
        outputBytes);
    if (failure) {
        ToCore(*failure, n, source.order);
        return {std::nullopt, std::move(failure), outputBytes};
    }
    CodeSweepResult result;
    result.byReport.assign(shared.byWeight.begin(), shared.byWeight.begin() + n + 2);
    result.first.assign(
        shared.sampleExamples.begin(),
        shared.sampleExamples.begin() + static_cast<std::ptrdiff_t>(shared.sampleExampleCount));
    return {result, std::nullopt, outputBytes};
}

ResponsesOutcome ReadResponses(const CDecoderSource& source, const std::vector<Word>& blocks,
                               int length, const ChildOptions& child) {
    if (length < 1 || length > linearcode::kMaxLength)
        throw std::invalid_argument("no code of that length");
    const SharedPage page;
    Shared& shared = *page;
    const SharedArray<Response> responses(blocks.size());
    const Word mask = Word::FirstBits(length);
    std::uint64_t outputBytes = 0;
    std::optional<SweepFailure> failure = RunWatched(
        shared, source, 1, child, blocks.size(), {},
        [&](bchbench_decoder* decode, Shared& page) {
            std::atomic<unsigned> nextSlot{0};
            WorkerScope worker(page, nextSlot);
            for (std::size_t i = 0; i < blocks.size(); ++i) {
                const Word block = blocks[i] & mask;
                const Word given = ReorderWord(block, length, source.order);
                const std::uint64_t in[2] = {given.lane(0), given.lane(1)};
                std::uint64_t out[2] = {given.lane(0), given.lane(1)};
                worker.slot().Announce(block.lane(0), block.lane(1), worker.calls());
                const int result = decode(in, out);
                responses.data()[i] = {
                    ReorderWord(Word(out[0], length > 64 ? out[1] : 0), length, source.order),
                    result};
                ++page.blocksDone;
            }
        },
        outputBytes);
    if (failure) return {std::nullopt, std::move(failure), outputBytes};
    return {std::vector<Response>(responses.data(), responses.data() + blocks.size()), std::nullopt,
            outputBytes};
}

}  // namespace cdecoder
