// The reference decoder's batch form.
#include "blockcode/batch_decode.h"

#include <type_traits>

#include "linearcode/code_presets.h"
#include "linearcode/table_decoder.h"

namespace blockcode {

static_assert(std::is_same_v<CodeWord, std::uint32_t>, "a CodeWord is the narrow kernels' block");

const linearcode::BatchTableDecoder& ReferenceBatchDecoder() {
    static const linearcode::BatchTableDecoder decoder(
        linearcode::BuildBoundedDistanceDecoder(linearcode::MakePreset("bch-32-21")),
        kRefUncorrectable);
    return decoder;
}

void ReferenceDecodeBatch(std::span<CodeWord> words, std::span<std::uint8_t> results) {
    ReferenceBatchDecoder().Decode(words, results);
}

void ReferenceDecodeBatch(std::span<const CodeWord> received, std::span<CodeWord> corrected,
                          std::span<std::uint8_t> results) {
    ReferenceBatchDecoder().Decode(received, corrected, results);
}

}  // namespace blockcode
