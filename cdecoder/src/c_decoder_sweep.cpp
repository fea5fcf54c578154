// The C function's sweep in a child process, watched by the parent (see c_decoder_sweep.h).
#include "cdecoder/c_decoder_sweep.h"

#include <dlfcn.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

#include "analysis/workers.h"
#include "bchbench_decoder.h"
#include "blockcode/batch_decode.h"
#include "files/io_error.h"

namespace cdecoder {
namespace {

using analysis::Agreement;
using analysis::kPositions;

constexpr unsigned kStepBlocks = 1024;  // blocks through the reference's batch decoder at once
constexpr std::size_t kMaxExamples = 256;
constexpr int kHalfBits = 16;
constexpr auto kPollInterval = std::chrono::milliseconds(10);
constexpr auto kProgressInterval = std::chrono::milliseconds(200);

// One worker thread of the child, as the parent sees it. Only that thread writes it.
struct alignas(64) Slot {
    std::atomic<std::uint64_t> calls{0};  // calls started
    std::atomic<CodeWord> block{0};       // the block of the last call started
    std::atomic<bool> busy{false};        // between its first call and its last return
};

enum Phase : int { kLoading = 0, kRunning = 1, kDone = 2, kLoadFailed = 3 };

// The page shared by parent and child. The result is written by the child once, before kDone.
struct Shared {
    std::atomic<int> phase{kLoading};
    char message[1024]{};  // why the library did not load
    std::atomic<int> crashSignal{0};
    std::atomic<bool> crashBlockKnown{false};
    std::atomic<CodeWord> crashBlock{0};
    std::atomic<std::uint64_t> blocksDone{0};
    std::array<Slot, kMaxThreads> slots;
    std::array<analysis::Tally, analysis::kReportCount> tallies{};
    analysis::AgreementGrid grid{};
    std::size_t exampleCount = 0;
    std::array<Disagreement, kMaxExamples> examples{};
};

// The child's: the page, and the slot of the thread a signal arrives on.
Shared* gShared = nullptr;
thread_local Slot* tSlot = nullptr;

// A fatal signal on a worker names the block of its call in progress, then the child dies of it.
extern "C" void NameBlockAndDie(int signal) {
    int none = 0;
    if (gShared != nullptr && gShared->crashSignal.compare_exchange_strong(none, signal)) {
        if (tSlot != nullptr && tSlot->busy.load()) {
            gShared->crashBlock.store(tSlot->block.load());
            gShared->crashBlockKnown.store(true);
        }
    }
    // The handler was reset on entry (SA_RESETHAND): this raise ends the process.
    raise(signal);
}

void InstallCrashHandlers() {
    struct sigaction action {};
    action.sa_handler = NameBlockAndDie;
    action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS})
        sigaction(signal, &action, nullptr);
}

// A stack of the thread's own for the handler, so that a stack overflow in the function is named
// too.
class AlternateStack {
public:
    AlternateStack() : memory_(std::max<std::size_t>(SIGSTKSZ, 64 * 1024)) {
        stack_t stack{};
        stack.ss_sp = memory_.data();
        stack.ss_size = memory_.size();
        sigaltstack(&stack, nullptr);
    }
    ~AlternateStack() {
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
    const int freeHighBits = kHalfBits - range.fixedBits;
    const CodeWord hiBegin = freeHighBits == kHalfBits ? 0 : range.prefix << freeHighBits;
    return (hiBegin + static_cast<CodeWord>(unit)) << kHalfBits;
}

// The highest and lowest positions of a pattern of one or two errors.
std::pair<int, int> PositionsOfPattern(CodeWord pattern) {
    const int high = kPositions - std::countr_zero(pattern);
    const int low = kPositions - (31 - std::countl_zero(pattern));
    return {high, low};
}

// What one worker counted.
struct WorkerTally {
    std::array<analysis::Tally, analysis::kReportCount> tallies{};
    analysis::AgreementGrid grid{};
    std::vector<Disagreement> examples;  // ascending: a worker's units come in order
};

void SweepUnit(bchbench_decoder* decode, CodeWord first, std::size_t exampleLimit, Slot& slot,
               std::uint64_t& calls, WorkerTally& tally) {
    std::array<CodeWord, kStepBlocks> received{}, reference{};
    std::array<std::uint8_t, kStepBlocks> results{};
    for (std::uint64_t step = 0; step < kBlocksPerUnit; step += kStepBlocks) {
        for (unsigned i = 0; i < kStepBlocks; ++i)
            received[i] = first + static_cast<CodeWord>(step) + i;
        blockcode::ReferenceDecodeBatch(received, reference, results);
        for (unsigned i = 0; i < kStepBlocks; ++i) {
            const CodeWord block = received[i];
            const std::uint64_t in[1] = {block};
            std::uint64_t out[1] = {block};
            slot.block.store(block, std::memory_order_relaxed);
            slot.calls.store(++calls, std::memory_order_release);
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
                const auto [p, q] = PositionsOfPattern(pattern);
                Agreement& cell = tally.grid[p - 1][q - 1];
                cell = std::max(cell, agreement);
                tally.grid[q - 1][p - 1] = cell;
            }
            if (!agree && tally.examples.size() < exampleLimit) {
                tally.examples.push_back({block, reference[i], referenceResult, underTest, result});
            }
        }
    }
}

[[noreturn]] void RunChild(Shared& shared, const CDecoderSource& source,
                           const analysis::BlockRange& range, std::uint64_t firstUnit,
                           std::uint64_t endUnit, const SweepOptions& options) {
    gShared = &shared;
    InstallCrashHandlers();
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
    const auto decode = reinterpret_cast<bchbench_decoder*>(symbol);
    shared.phase.store(kRunning);

    const std::size_t exampleLimit = std::min(options.exampleLimit, kMaxExamples);
    std::atomic<std::uint64_t> nextUnit{firstUnit};
    std::atomic<unsigned> nextSlot{0};
    std::mutex mutex;
    WorkerTally total;
    const auto work = [&] {
        Slot& slot = shared.slots[nextSlot++];
        tSlot = &slot;
        const AlternateStack stack;
        WorkerTally tally;
        std::uint64_t calls = 0;
        slot.busy.store(true);
        for (std::uint64_t unit = nextUnit++; unit < endUnit; unit = nextUnit++) {
            SweepUnit(decode, FirstBlockOfUnit(range, unit), exampleLimit, slot, calls, tally);
            shared.blocksDone += kBlocksPerUnit;
        }
        slot.busy.store(false);
        tSlot = nullptr;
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
    shared.phase.store(kDone);
    _exit(0);
}

// The page, unmapped when the sweep ends.
class SharedPage {
public:
    SharedPage() {
        memory_ = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                       -1, 0);
        if (memory_ == MAP_FAILED) {
            throw std::runtime_error(std::string("cannot map memory for the C function's sweep: ") +
                                     std::strerror(errno));
        }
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

std::vector<CodeWord> BlocksInFlight(const Shared& shared, unsigned threads) {
    std::vector<CodeWord> blocks;
    for (unsigned i = 0; i < threads; ++i) {
        if (shared.slots[i].busy.load()) blocks.push_back(shared.slots[i].block.load());
    }
    std::ranges::sort(blocks);
    return blocks;
}

SweepFailure FailureInFlight(SweepFailure::Kind kind, const Shared& shared, unsigned threads,
                             std::string what) {
    SweepFailure failure{kind, std::nullopt, BlocksInFlight(shared, threads), std::move(what)};
    if (failure.inFlight.size() == 1) failure.block = failure.inFlight.front();
    return failure;
}

}  // namespace

std::uint64_t UnitsOf(const analysis::BlockRange& range) {
    if (range.fixedBits < 0 || range.fixedBits > kHalfBits)
        throw std::invalid_argument("a slice of the C function's sweep fixes at most 16 bits");
    return std::uint64_t{1} << (kHalfBits - range.fixedBits);
}

SweepOutcome SweepCDecoder(const CDecoderSource& source, const analysis::BlockRange& range,
                           std::uint64_t firstUnit, std::uint64_t endUnit,
                           const SweepOptions& options, const SweepProgress& progress) {
    if (firstUnit > endUnit || endUnit > UnitsOf(range))
        throw std::invalid_argument("units outside the range of the sweep");
    const unsigned threads = std::clamp(options.threads, 1u, kMaxThreads);
    const std::uint64_t total = (endUnit - firstUnit) * kBlocksPerUnit;
    const SharedPage page;
    Shared& shared = *page;

    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error(std::string("cannot start the C function's process: ") +
                                 std::strerror(errno));
    }
    if (child == 0) RunChild(shared, source, range, firstUnit, endUnit, options);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point lastProgress = start;
    std::vector<std::uint64_t> seenCalls(threads, 0);
    std::vector<Clock::time_point> seenSince(threads, start);
    int status = 0;
    std::optional<SweepFailure> hang;
    for (;;) {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child || (ended < 0 && errno != EINTR)) break;
        const Clock::time_point now = Clock::now();
        if (shared.phase.load() == kLoading && now - start > options.callLimit) {
            hang = SweepFailure{SweepFailure::Kind::kHang,
                                std::nullopt,
                                {},
                                "loading the library did not end within the time limit"};
        }
        for (unsigned i = 0; i < threads && !hang; ++i) {
            const Slot& slot = shared.slots[i];
            const std::uint64_t calls = slot.calls.load(std::memory_order_acquire);
            if (calls != seenCalls[i] || !slot.busy.load()) {
                seenCalls[i] = calls;
                seenSince[i] = now;
            } else if (now - seenSince[i] > options.callLimit) {
                hang = SweepFailure{SweepFailure::Kind::kHang,
                                    slot.block.load(),
                                    {},
                                    "the call did not return within the time limit"};
            }
        }
        if (hang) {
            kill(child, SIGKILL);
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            return {std::nullopt, hang};
        }
        if (progress && now - lastProgress >= kProgressInterval) {
            progress(shared.blocksDone.load(), total);
            lastProgress = now;
        }
        std::this_thread::sleep_for(kPollInterval);
    }

    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        std::string what = "signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
        if (shared.crashBlockKnown.load())
            return {std::nullopt,
                    SweepFailure{
                        SweepFailure::Kind::kCrash, shared.crashBlock.load(), {}, std::move(what)}};
        return {std::nullopt,
                FailureInFlight(SweepFailure::Kind::kCrash, shared, threads, std::move(what))};
    }
    if (shared.phase.load() == kLoadFailed) throw files::IoError(source.library, shared.message);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (shared.phase.load() != kDone || code != 0) {
        return {std::nullopt,
                FailureInFlight(SweepFailure::Kind::kExit, shared, threads,
                                "the process ended with exit status " + std::to_string(code))};
    }
    if (progress) progress(total, total);
    SweepResult result;
    result.table.byReference = shared.tallies;
    result.grid = shared.grid;
    result.first.assign(shared.examples.begin(),
                        shared.examples.begin() + static_cast<std::ptrdiff_t>(shared.exampleCount));
    return {result, std::nullopt};
}

}  // namespace cdecoder
