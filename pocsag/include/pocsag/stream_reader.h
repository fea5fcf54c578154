// The reading of a POCSAG bit stream as a receiver reads it: hunting for the sync word at any bit
// offset, taking the 16 codewords of the batch after it, and expecting the next sync word right
// after them.
//
// A sync word is accepted with up to kSyncErrors bit errors, as receivers accept it, and so is
// its complement: the stream is then inverted (a demodulator of the other polarity), and every
// codeword after it is read inverted until the sync is lost. Where the next sync word is not
// found after a batch, the sync is lost and the hunt starts again at the bit after the batch; a
// sync word found after a loss is a resynchronisation.
#pragma once

#include <cstdint>

namespace pocsag {

inline constexpr int kSyncErrors = 2;

// What the reader found, as it finds it.
class StreamSink {
public:
    virtual ~StreamSink() = default;
    // A sync word at this bit offset of the stream, read with `errors` bit errors.
    virtual void OnSync(std::uint64_t offset, int errors, bool inverted) = 0;
    // Codeword `index` (0..15) of batch `batch` (0, 1, ... over the stream), as received (put
    // back upright in an inverted stream).
    virtual void OnWord(std::uint64_t offset, std::uint64_t batch, int index,
                        std::uint32_t word) = 0;
    // No sync word where the next was due, at this bit offset.
    virtual void OnSyncLost(std::uint64_t offset) = 0;
};

class StreamReader {
public:
    explicit StreamReader(StreamSink& sink) : sink_(sink) {}

    // The `count` (1..32) low bits of `bits`, the most significant of them first in the stream.
    void Push(std::uint32_t bits, int count);

    std::uint64_t batches() const { return batches_; }
    std::uint64_t syncWithErrors() const { return syncWithErrors_; }
    std::uint64_t syncLosses() const { return losses_; }
    std::uint64_t resyncs() const { return resyncs_; }
    std::uint64_t invertedBatches() const { return invertedBatches_; }
    std::uint64_t bitsRead() const { return offset_ + static_cast<std::uint64_t>(held_); }

private:
    enum class State : std::uint8_t { kHunting, kBatch, kNextSync };

    std::uint32_t Peek() const { return static_cast<std::uint32_t>(bits_ >> (held_ - 32)); }
    void Consume(int count) {
        held_ -= count;
        offset_ += static_cast<std::uint64_t>(count);
        bits_ &= held_ == 0 ? 0 : ~std::uint64_t{0} >> (64 - held_);
    }
    void Accept(int errors, bool inverted);
    void Step();

    StreamSink& sink_;
    std::uint64_t bits_ = 0;  // the `held_` bits not yet read, the first in the highest
    int held_ = 0;
    std::uint64_t offset_ = 0;  // of the first held bit
    State state_ = State::kHunting;
    bool inverted_ = false;
    bool lost_ = false;  // the hunt follows a loss
    int index_ = 0;      // of the next codeword in the batch
    std::uint64_t batches_ = 0, syncWithErrors_ = 0, losses_ = 0, resyncs_ = 0,
                  invertedBatches_ = 0;
};

}  // namespace pocsag
