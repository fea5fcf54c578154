// The bench's decoders as core table decoders; the mapping is in bench_table_decoders.h.
#include "analysis/bench_table_decoders.h"

#include <utility>
#include <vector>

namespace analysis {

// Column i of the matrix is the syndrome of the block with only bit i set; syndromes being linear,
// these columns determine that of every block.
linearcode::TableDecoder TableDecoderOf(const SyndromeDecoder& decoder) {
    std::vector<std::uint32_t> columns(kPositions);
    for (int i = 0; i < kPositions; ++i) columns[i] = SyndromeOf(decoder, CodeWord{1} << i);
    const linearcode::ParityCheckMatrix matrix(kCheckRows, std::move(columns));
    return linearcode::TableDecoder::FromFunction(matrix, [&decoder](std::uint32_t s) {
        // Counts of corrections keep their number, while the uncorrectable report becomes the
        // core's flag. AgreementTableOf undoes this mapping, so the two must change together.
        const Report report = decoder.report[s];
        return linearcode::TableEntry{linearcode::Word::FromUint32(decoder.correction[s]),
                                      report == Report::kUncorrectable
                                          ? linearcode::kFlagged
                                          : static_cast<std::uint8_t>(report)};
    });
}

// The code is defined by the reference's checks, with its data at indices from 0 up.
linearcode::LinearCode BenchCodeOf(const SyndromeDecoder& reference) {
    linearcode::CodeDescription description;
    for (int j = 0; j < blockcode::kDataBits; ++j) description.dataIndices.push_back(j);
    return linearcode::LinearCode(TableDecoderOf(reference).matrix(), std::move(description));
}

}  // namespace analysis
