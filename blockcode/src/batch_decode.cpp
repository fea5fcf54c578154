// The reference decoder over a span of blocks.
#include "blockcode/batch_decode.h"

#include <cassert>

#include "blockcode/reference_decoder.h"

namespace blockcode {

void ReferenceDecodeBatch(std::span<CodeWord> words, std::span<std::uint8_t> results) {
    assert(words.size() == results.size());
    for (std::size_t i = 0; i < words.size(); ++i)
        results[i] = static_cast<std::uint8_t>(ReferenceDecode(words[i]));
}

}  // namespace blockcode
