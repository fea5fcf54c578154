// The messages of a POCSAG transmission: their characters in message codewords, and the
// messages put back together from the codewords as a receiver reads them.
//
// A message follows its address codeword and runs over the message codewords after it, across
// frames and batches, up to the next address or idle codeword. Numeric messages are 4-bit
// characters, alphanumeric ones 7-bit ASCII characters; the least significant bit of each is sent
// first, and a character may run from one codeword into the next.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pocsag/words.h"

namespace pocsag {

// The 16 numeric characters by value; 0xA, a spare, is shown as '*'.
inline constexpr std::string_view kNumericCharacters = "0123456789*U -][";

// The message contents (20 bits each) of a text; nullopt when a character has no code (a
// numeric character outside kNumericCharacters, an alphanumeric one outside 7-bit ASCII). The
// last word of a numeric message is filled with spaces, of an alphanumeric one with 0 bits.
std::optional<std::vector<std::uint32_t>> NumericContents(std::string_view text);
std::optional<std::vector<std::uint32_t>> AlphaContents(std::string_view text);

// The texts of message contents read both ways: the numeric one without its trailing spaces, the
// alphanumeric one without the 0 characters and the part character the fill leaves at its end.
std::string NumericText(const std::vector<std::uint32_t>& contents);
std::string AlphaText(const std::vector<std::uint32_t>& contents);
// The same into `text`, replacing what it held, for callers that read many messages.
void NumericTextInto(const std::vector<std::uint32_t>& contents, std::string& text);
void AlphaTextInto(const std::vector<std::uint32_t>& contents, std::string& text);

struct Message {
    std::uint32_t address = 0;
    int function = 0;
    std::uint64_t batch = 0;  // where its address codeword was read
    int frame = 0;
    std::vector<std::uint32_t> contents;  // of its message codewords, in order
    int flaggedWords = 0;                 // message codewords the decoder flagged, read as received
};

// One decoder's messages from its codewords in stream order. A codeword the decoder flagged
// neither starts nor ends a message: inside one it gives its 20 content bits as received and is
// counted; elsewhere it is passed over.
class MessageAssembler {
public:
    // The message this codeword ends, if any (an address or idle word after a message).
    std::optional<Message> Add(const WordMeaning& meaning, bool flagged, std::uint32_t word,
                               std::uint64_t batch, int frame);
    // The message under way, at the end of the stream or where the sync was lost.
    std::optional<Message> End();

private:
    std::optional<Message> current_;
};

}  // namespace pocsag
