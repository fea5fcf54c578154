#include "analysis/workers.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace analysis {

unsigned AvailableProcessors() {
#if defined(__linux__)
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (::sched_getaffinity(0, sizeof mask, &mask) == 0) {
        const int count = CPU_COUNT(&mask);
        if (count > 0) return static_cast<unsigned>(count);
    }
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

void RunWorkers(unsigned threads, const std::function<void()>& work,
                const std::function<void()>& poll, std::chrono::milliseconds interval) {
    threads = std::max(1u, threads);
    std::mutex mutex;
    std::condition_variable finishedChanged;
    unsigned finished = 0;
    // The first exception of a worker, of poll() or of starting a thread: it is thrown on the
    // calling thread once every worker started has ended, so that it reaches the caller (an
    // allocation failure, a read that failed) and no thread is left running or unjoined.
    std::exception_ptr failure;
    const auto keepFirstFailure = [&] {
        const std::lock_guard lock(mutex);
        if (!failure) failure = std::current_exception();
    };
    std::vector<std::thread> workers;
    try {
        workers.reserve(threads);
        for (unsigned i = 0; i < threads; ++i) {
            workers.emplace_back([&] {
                try {
                    work();
                } catch (...) {
                    keepFirstFailure();
                }
                const std::lock_guard lock(mutex);
                ++finished;
                finishedChanged.notify_all();
            });
        }
    } catch (...) {
        keepFirstFailure();
    }
    const auto started = static_cast<unsigned>(workers.size());
    for (;;) {
        bool failed = false;
        {
            std::unique_lock lock(mutex);
            if (finishedChanged.wait_for(lock, interval, [&] { return finished == started; }))
                break;
            failed = failure != nullptr;
        }
        if (poll && !failed) {
            try {
                poll();
            } catch (...) {
                keepFirstFailure();
            }
        }
    }
    for (std::thread& worker : workers) worker.join();
    if (failure) std::rethrow_exception(failure);
    if (poll) poll();
}

}  // namespace analysis
