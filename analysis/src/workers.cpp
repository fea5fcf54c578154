#include "analysis/workers.h"

#include <algorithm>
#include <condition_variable>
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
    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) {
        workers.emplace_back([&] {
            work();
            const std::lock_guard lock(mutex);
            ++finished;
            finishedChanged.notify_all();
        });
    }
    for (;;) {
        {
            std::unique_lock lock(mutex);
            if (finishedChanged.wait_for(lock, interval, [&] { return finished == threads; }))
                break;
        }
        if (poll) poll();
    }
    for (std::thread& worker : workers) worker.join();
    if (poll) poll();
}

}  // namespace analysis
