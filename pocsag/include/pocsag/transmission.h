// A POCSAG transmission built from pages: the preamble, then batches of a sync word and 16
// codewords, each address in its frame, its message codewords after it, idle words elsewhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pocsag {

enum class PageKind : std::uint8_t { kTone, kNumeric, kAlpha };

struct Page {
    std::uint32_t address = 0;  // 0..kMaxAddress
    int function = 0;           // 0..3
    PageKind kind = PageKind::kTone;
    std::vector<std::uint32_t> contents;  // its message codewords' contents (messages.h)
};

// The codewords after the preamble, sync words included. A page whose frame has passed in the
// batch under way starts in the next batch; a message may run across frames and batches. The
// last batch is filled with idle words, and a transmission whose last message fills its batch
// gets one more batch of idle words, so that a receiver sees the message end.
std::vector<std::uint32_t> TransmissionWords(const std::vector<Page>& pages);

// The preamble's bits in the order sent: 1, 0, 1, 0, ...
inline bool PreambleBit(int index) { return index % 2 == 0; }

}  // namespace pocsag
