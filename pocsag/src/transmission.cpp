#include "pocsag/transmission.h"

#include "pocsag/words.h"

namespace pocsag {

std::vector<std::uint32_t> TransmissionWords(const std::vector<Page>& pages) {
    std::vector<std::uint32_t> words;
    int slot = kBatchWords;  // of the batch under way; kBatchWords: none begun
    const auto put = [&](std::uint32_t word) {
        if (slot == kBatchWords) {
            words.push_back(kSyncWord);
            slot = 0;
        }
        words.push_back(word);
        ++slot;
    };
    for (const Page& page : pages) {
        // The address goes in either codeword of its frame: after idle words up to it in this
        // batch, or in the next batch when the frame has passed.
        const int frame = static_cast<int>(page.address & 7u);
        if (slot != kBatchWords && slot > 2 * frame + 1) {
            while (slot != kBatchWords) put(kIdleWord);
        }
        while (slot == kBatchWords ? frame != 0 : slot < 2 * frame) put(kIdleWord);
        put(AddressWord(page.address, page.function));
        for (const std::uint32_t content : page.contents) put(MessageWord(content));
    }
    // At least one idle word after the last message, the rest of its batch.
    do {
        put(kIdleWord);
    } while (slot != kBatchWords);
    return words;
}

}  // namespace pocsag
