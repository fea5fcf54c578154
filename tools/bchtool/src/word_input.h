// The input of `encode` and `decode`: a file or standard input read to its end in large chunks,
// handed over a line or a binary record at a time.
//
//   WordInput input(options, fileName);
//   input.ForEachLine([](std::string_view line, std::uint64_t number, bool overlong) {...});
//
// A line ends at LF, CR LF or a lone CR, as a matrix file's lines do; the last line needs no line
// end. A line longer than kMaxLineBytes, wherever it lies in the stream, is handed over as its
// first kMaxLineBytes bytes with `overlong` set: no word is that long, so the caller refuses it
// unless it is a comment, and a stream without line ends cannot make the reader hold more than
// one chunk.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bchtool/cli.h"

namespace bchtool {

class WordInput {
public:
    static constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
    static constexpr std::size_t kMaxLineBytes = 4096;

    // "-" is the descriptor options.standardInput, refused when it is a terminal; a file that
    // cannot be opened throws files::IoError.
    WordInput(const RunOptions& options, const std::string& fileName);
    ~WordInput();
    WordInput(const WordInput&) = delete;
    WordInput& operator=(const WordInput&) = delete;

    // onPause() is called whenever a read returned less than it asked for and its lines have
    // been handed over: a pipe or a terminal has nothing more for now, so that a caller can
    // write what it holds while the writer at the other end waits for an answer.
    template <class OnLine, class OnPause>
    void ForEachLine(OnLine onLine, OnPause onPause);

    // Calls onRecord(bytes, number) for every whole record of recordBytes bytes, then returns the
    // count of bytes left over after the last one (0 for a stream of whole records); onPause as
    // for lines.
    template <class OnRecord, class OnPause>
    std::size_t ForEachRecord(std::size_t recordBytes, OnRecord onRecord, OnPause onPause);

private:
    // Up to `most` bytes into `into`; 0 at the end. Throws files::IoError on a failed read.
    std::size_t ReadSome(char* into, std::size_t most);

    std::string fileName_;
    int fd_ = -1;
    bool owned_ = false;
};

template <class OnLine, class OnPause>
void WordInput::ForEachLine(OnLine onLine, OnPause onPause) {
    std::vector<char> buffer(kChunkBytes + kMaxLineBytes + 1);
    std::size_t held = 0;  // the start of a line not yet ended, at the front of the buffer
    std::uint64_t number = 0;
    bool overlong = false;
    bool afterCr = false;  // the last line ended at a CR, so an LF right after it ends nothing
    const auto hand = [&](const char* start, std::size_t size) {
        const bool tooLong = overlong || size > kMaxLineBytes;
        onLine(std::string_view(start, std::min(size, kMaxLineBytes)), ++number, tooLong);
        overlong = false;
    };
    for (;;) {
        const std::size_t got = ReadSome(buffer.data() + held, kChunkBytes);
        if (got == 0) {
            if (held > 0 || overlong) hand(buffer.data(), held);
            return;
        }
        const char* const end = buffer.data() + held + got;
        const char* start = buffer.data();
        if (afterCr && held == 0 && !overlong && *start == '\n') ++start;
        afterCr = false;
        for (const char* p = start; p < end; ++p) {
            if (*p != '\n' && *p != '\r') continue;
            hand(start, static_cast<std::size_t>(p - start));
            if (*p == '\r') {
                if (p + 1 == end) {
                    afterCr = true;
                } else if (p[1] == '\n') {
                    ++p;
                }
            }
            start = p + 1;
        }
        if (got < kChunkBytes) onPause();
        held = static_cast<std::size_t>(end - start);
        if (held > kMaxLineBytes) {
            overlong = true;
            held = kMaxLineBytes;
        }
        std::memmove(buffer.data(), start, held);
    }
}

template <class OnRecord, class OnPause>
std::size_t WordInput::ForEachRecord(std::size_t recordBytes, OnRecord onRecord, OnPause onPause) {
    std::vector<char> buffer(kChunkBytes / recordBytes * recordBytes + recordBytes);
    std::size_t held = 0;
    std::uint64_t number = 0;
    for (;;) {
        const std::size_t asked = buffer.size() - held;
        const std::size_t got = ReadSome(buffer.data() + held, asked);
        if (got == 0) return held;
        held += got;
        std::size_t start = 0;
        for (; start + recordBytes <= held; start += recordBytes) {
            onRecord(std::span<const std::uint8_t>(
                         reinterpret_cast<const std::uint8_t*>(buffer.data() + start), recordBytes),
                     ++number);
        }
        if (got < asked) onPause();
        std::memmove(buffer.data(), buffer.data() + start, held - start);
        held -= start;
    }
}

}  // namespace bchtool
