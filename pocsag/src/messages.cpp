/*
 * Packs message text into 20-bit contents, unpacks it again, and gathers decoded codewords into
 * messages. The encoders share ContentWriter, which lets a character straddle two contents; the
 * decoders look characters up by their bits as received. MessageAssembler holds at most one open
 * message: an address opens it, message words extend it, and an idle word or another address
 * closes and returns it. When the words stop, End must be called to get a message still open.
 */
#include "pocsag/messages.h"

#include <array>
#include <utility>

namespace pocsag {
namespace {

constexpr std::uint32_t kContentMask = (1u << kMessageBits) - 1;

// Bits appended in the order they are sent, 20 to a content word.
class ContentWriter {
public:
    void Put(std::uint32_t value, int bits) {  // least significant bit sent first
        for (int i = 0; i < bits; ++i) {
            // Each bit enters at the right, so the first one sent ends up highest: the value 2 in
            // 4 bits goes in as 0100.
            current_ = current_ << 1 | (value >> i & 1u);
            if (++held_ == kMessageBits) {
                contents_.push_back(current_);
                current_ = 0;
                held_ = 0;
            }
        }
    }
    int held() const { return held_; }
    std::vector<std::uint32_t> Finish() {
        // A partial word is moved up against bit 19 and filled with zeros: 7 held bits shift by
        // 13.
        if (held_ != 0) contents_.push_back(current_ << (kMessageBits - held_));
        return std::move(contents_);
    }

private:
    std::vector<std::uint32_t> contents_;
    std::uint32_t current_ = 0;
    int held_ = 0;
};

// The bits of v's low `bits` bits in the opposite order: a character's value from its bits in the
// order sent.
constexpr unsigned ReversedBits(unsigned v, int bits) {
    unsigned r = 0;
    for (int i = 0; i < bits; ++i) r |= (v >> i & 1u) << (bits - 1 - i);
    return r;
}

template <int kBits>
constexpr std::array<char, 1u << kBits> MakeCharacters() {
    std::array<char, 1u << kBits> table{};
    for (unsigned v = 0; v < (1u << kBits); ++v) {
        // The index is the bits as sent: of 4 bits, 1000 reverses to the value 1.
        const unsigned value = ReversedBits(v, kBits);
        table[v] = kBits == 4 ? kNumericCharacters[value] : static_cast<char>(value);
    }
    return table;
}

// The character of 4 or 7 bits as sent, the first the most significant.
constexpr auto kNumericOfSent = MakeCharacters<4>();
constexpr auto kAlphaOfSent = MakeCharacters<7>();

}  // namespace

// Four divides 20, so the fill ends exactly on a word: one character takes four spaces, five take
// none, and empty text gives no contents.
std::optional<std::vector<std::uint32_t>> NumericContents(std::string_view text) {
    ContentWriter writer;
    for (const char c : text) {
        const std::size_t value = kNumericCharacters.find(c);
        if (value == std::string_view::npos) return std::nullopt;
        writer.Put(static_cast<std::uint32_t>(value), 4);
    }
    while (writer.held() != 0) writer.Put(0xC, 4);  // spaces
    return writer.Finish();
}

std::optional<std::vector<std::uint32_t>> AlphaContents(std::string_view text) {
    ContentWriter writer;
    for (const char c : text) {
        const auto value = static_cast<unsigned char>(c);
        if (value > 0x7F) return std::nullopt;
        writer.Put(value, 7);
    }
    return writer.Finish();
}

// Trailing spaces are dropped, whether they are fill or the text's own.
void NumericTextInto(const std::vector<std::uint32_t>& contents, std::string& text) {
    text.resize(contents.size() * 5);
    char* out = text.data();
    for (const std::uint32_t content : contents) {
        for (int shift = 16; shift >= 0; shift -= 4)
            *out++ = kNumericOfSent[content >> shift & 15u];
    }
    std::size_t size = text.size();
    while (size != 0 && text[size - 1] == ' ') --size;
    text.resize(size);
}

// Sized for the whole characters only: three contents are 60 bits, so 8 characters with 4 bits
// left unread. For "A" the 20 bits give 'A' and a NUL of fill, which the trim removes.
void AlphaTextInto(const std::vector<std::uint32_t>& contents, std::string& text) {
    text.resize(contents.size() * kMessageBits / 7);
    char* out = text.data();
    std::uint64_t bits = 0;  // `held` bits not yet read, the first sent the highest
    int held = 0;
    for (const std::uint32_t content : contents) {
        bits = bits << kMessageBits | content;
        held += kMessageBits;
        for (; held >= 7; held -= 7) *out++ = kAlphaOfSent[bits >> (held - 7) & 0x7Fu];
    }
    std::size_t size = text.size();
    while (size != 0 && text[size - 1] == '\0') --size;
    text.resize(size);
}

std::string NumericText(const std::vector<std::uint32_t>& contents) {
    std::string text;
    NumericTextInto(contents, text);
    return text;
}

std::string AlphaText(const std::vector<std::uint32_t>& contents) {
    std::string text;
    AlphaTextInto(contents, text);
    return text;
}

std::optional<Message> MessageAssembler::Add(const WordMeaning& meaning, bool flagged,
                                             std::uint32_t word, std::uint64_t batch, int frame) {
    // A flagged word adds its raw content to an open message whatever its flag bit says, so later
    // characters keep their bit positions and the message stays open.
    if (flagged) {
        if (current_) {
            current_->contents.push_back(word >> 11 & kContentMask);
            ++current_->flaggedWords;
        }
        return std::nullopt;
    }
    switch (meaning.kind) {
        case WordKind::kMessage:
            if (current_) current_->contents.push_back(meaning.content);
            return std::nullopt;
        case WordKind::kIdle:
            return End();
        case WordKind::kAddress: {
            std::optional<Message> ended = End();
            current_.emplace();
            current_->contents.reserve(kBatchWords);
            current_->address = meaning.address;
            current_->function = meaning.function;
            current_->batch = batch;
            current_->frame = frame;
            return ended;
        }
    }
    return std::nullopt;
}

// The exchange empties current_, which a plain move would leave engaged; a second call returns
// nothing.
std::optional<Message> MessageAssembler::End() { return std::exchange(current_, std::nullopt); }

}  // namespace pocsag
