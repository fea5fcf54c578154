// How many threads the parallel work runs on when the caller leaves it open.
#pragma once

namespace analysis {

// The processors this process may run on: the CPUs in its affinity mask where the system says,
// else std::thread::hardware_concurrency(); at least 1. A process confined to a few CPUs (taskset,
// a container's cpuset) gets that many threads, not the machine's count.
unsigned AvailableProcessors();

}  // namespace analysis
