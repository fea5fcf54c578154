#include "pocsag/messages.h"

#include <utility>

namespace pocsag {
namespace {

constexpr std::uint32_t kContentMask = (1u << kMessageBits) - 1;

// Bits appended in the order they are sent, 20 to a content word.
class ContentWriter {
public:
    void Put(std::uint32_t value, int bits) {  // least significant bit sent first
        for (int i = 0; i < bits; ++i) {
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
        if (held_ != 0) contents_.push_back(current_ << (kMessageBits - held_));
        return std::move(contents_);
    }

private:
    std::vector<std::uint32_t> contents_;
    std::uint32_t current_ = 0;
    int held_ = 0;
};

// The characters of `bits` bits each, least significant bit first, from the contents' bits in
// order; a part character at the end is left out.
template <class OnCharacter>
void ForEachCharacter(const std::vector<std::uint32_t>& contents, int bits,
                      OnCharacter onCharacter) {
    unsigned value = 0;
    int held = 0;
    for (const std::uint32_t content : contents) {
        for (int i = kMessageBits - 1; i >= 0; --i) {
            value |= (content >> i & 1u) << held;
            if (++held == bits) {
                onCharacter(value);
                value = 0;
                held = 0;
            }
        }
    }
}

}  // namespace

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

std::string NumericText(const std::vector<std::uint32_t>& contents) {
    std::string text;
    ForEachCharacter(contents, 4, [&](unsigned value) { text += kNumericCharacters[value]; });
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string AlphaText(const std::vector<std::uint32_t>& contents) {
    std::string text;
    ForEachCharacter(contents, 7, [&](unsigned value) { text += static_cast<char>(value); });
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

std::optional<Message> MessageAssembler::Add(const WordMeaning& meaning, bool flagged,
                                             std::uint32_t word, std::uint64_t batch, int frame) {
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
            current_->address = meaning.address;
            current_->function = meaning.function;
            current_->batch = batch;
            current_->frame = frame;
            return ended;
        }
    }
    return std::nullopt;
}

std::optional<Message> MessageAssembler::End() { return std::exchange(current_, std::nullopt); }

}  // namespace pocsag
