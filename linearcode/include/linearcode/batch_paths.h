// The one set of paths of the batch decoder (BatchTableDecoder), whatever kernel a table takes,
// and the one way to force a path in tests and benchmarks.
//
// Every batch decode takes ChosenBatchPath(): the fastest path that runs here, or the path forced
// with SetBatchPathForTest. A kernel without code for the chosen path takes the scalar one (the
// generic kernels have no AVX2 code). Tests and benchmarks run each path in turn:
//
//   for (const BatchPath path : RunnableBatchPaths()) {
//       const ForcedBatchPath forced(path);
//       batch.Decode(words, reports);
//   }
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace linearcode {

enum class BatchPath : std::uint8_t {
    kScalar = 0,
    kAvx2 = 1,        // AVX2 (x86-64-v3); narrow kernels only
    kAvx512Gfni = 2,  // AVX-512 F/BW/VL with VBMI and GFNI
};

std::string_view BatchPathName(BatchPath path);  // "scalar", "AVX2", "AVX-512 GFNI/VBMI"

// Whether this processor and this build can run the path. The scalar path always runs.
bool BatchPathRuns(BatchPath path);

// Every path that runs here, scalar first.
std::vector<BatchPath> RunnableBatchPaths();

// The fastest path that runs here, determined on the first call: AVX-512 where it runs, else the
// scalar path. The AVX2 path measured slower than the scalar one and runs only when forced.
BatchPath FastestBatchPath();

// The path every batch decode takes: the forced one, else FastestBatchPath().
BatchPath ChosenBatchPath();

// Forces every batch decode onto `path`, which must run here, or with std::nullopt lets them take
// the fastest again. For tests and benchmarks; a decode already running keeps its path.
void SetBatchPathForTest(std::optional<BatchPath> path);

// Forces a path for the scope, putting back the one before at its end.
class ForcedBatchPath {
public:
    explicit ForcedBatchPath(BatchPath path);
    ~ForcedBatchPath();
    ForcedBatchPath(const ForcedBatchPath&) = delete;
    ForcedBatchPath& operator=(const ForcedBatchPath&) = delete;

private:
    std::optional<BatchPath> before_;
};

}  // namespace linearcode
