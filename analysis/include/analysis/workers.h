// The one way the analysis runs long work on several threads, and how many it takes when the
// caller leaves that open.
//
// RunWorkers(threads, work, poll) runs work() on that many threads at once; while they run it
// calls poll() on the calling thread every interval (a progress line, a look at a shared tally),
// once more after the last worker has ended, and returns when all are joined. The workers share
// out their work themselves (an atomic counter of chunks) and merge their results under a lock
// of their own. An exception that leaves work() on a worker (or poll(), or the start of a thread)
// is thrown again by RunWorkers once every worker has ended, the first one if there are several;
// the other workers are not stopped, and poll() is not called again after it.
#pragma once

#include <chrono>
#include <functional>

namespace analysis {

// The processors this process may run on: the CPUs in its affinity mask where the system says,
// else std::thread::hardware_concurrency(); at least 1. A process confined to a few CPUs (taskset,
// a container's cpuset) gets that many threads, not the machine's count.
unsigned AvailableProcessors();

void RunWorkers(unsigned threads, const std::function<void()>& work,
                const std::function<void()>& poll,
                std::chrono::milliseconds interval = std::chrono::milliseconds(200));

}  // namespace analysis
