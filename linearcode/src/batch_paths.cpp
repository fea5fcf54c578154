// The batch decoder's paths: which run here, the fastest, and the one forced.
#include "linearcode/batch_paths.h"

#include <atomic>
#include <cassert>

#include "batch_table_paths.h"
#include "linearcode/instruction_sets.h"
#include "narrow_kernel_paths.h"

namespace linearcode {
namespace {

// The forced path's number plus one; 0 for none.
std::atomic<unsigned> forcedPath{0};

}  // namespace

std::string_view BatchPathName(BatchPath path) {
    switch (path) {
        case BatchPath::kScalar:
            return "scalar";
        case BatchPath::kAvx2:
            return "AVX2";
        case BatchPath::kAvx512Gfni:
            return "AVX-512 GFNI/VBMI";
    }
    return "?";
}

bool BatchPathRuns(BatchPath path) {
    switch (path) {
        case BatchPath::kScalar:
            return true;
        case BatchPath::kAvx2:
            return detail::HasNarrowAvx2Code() && ProcessorRuns(InstructionSet::kAvx2);
        case BatchPath::kAvx512Gfni:
            return detail::HasNarrowAvx512Code() && detail::HasTableAvx512Code() &&
                   ProcessorRuns(InstructionSet::kAvx512Gfni);
    }
    return false;
}

std::vector<BatchPath> RunnableBatchPaths() {
    std::vector<BatchPath> paths;
    for (const BatchPath path : {BatchPath::kScalar, BatchPath::kAvx2, BatchPath::kAvx512Gfni}) {
        if (BatchPathRuns(path)) paths.push_back(path);
    }
    return paths;
}

BatchPath FastestBatchPath() {
    // By measured speed, not width: the AVX2 kernel's gathers are slower than the scalar
    // kernel's byte lookups (docs/performance.md), so an AVX2-only processor runs the scalar path.
    static const BatchPath fastest =
        BatchPathRuns(BatchPath::kAvx512Gfni) ? BatchPath::kAvx512Gfni : BatchPath::kScalar;
    return fastest;
}

BatchPath ChosenBatchPath() {
    const unsigned forced = forcedPath.load(std::memory_order_relaxed);
    return forced == 0 ? FastestBatchPath() : static_cast<BatchPath>(forced - 1);
}

void SetBatchPathForTest(std::optional<BatchPath> path) {
    assert(!path || BatchPathRuns(*path));
    forcedPath.store(path ? static_cast<unsigned>(*path) + 1 : 0, std::memory_order_relaxed);
}

ForcedBatchPath::ForcedBatchPath(BatchPath path) {
    const unsigned forced = forcedPath.load(std::memory_order_relaxed);
    if (forced != 0) before_ = static_cast<BatchPath>(forced - 1);
    SetBatchPathForTest(path);
}

ForcedBatchPath::~ForcedBatchPath() { SetBatchPathForTest(before_); }

}  // namespace linearcode
