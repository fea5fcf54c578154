/*
 * Finds batches in a stream of bits and reports sync words, codewords and losses to the sink. Push
 * feeds Step, which hunts bit by bit for a sync word in either polarity, reads kBatchWords
 * codewords, then expects another sync word. Accept starts each batch and fixes the polarity its
 * words are turned by.
 */
#include "pocsag/stream_reader.h"

#include <bit>

#include "pocsag/words.h"

namespace pocsag {

void StreamReader::Push(std::uint32_t bits, int count) {
    // The count must be at least 1, since 0 would shift the mask by 64, which is undefined.
    bits_ = bits_ << count | (bits & (~std::uint64_t{0} >> (64 - count)));
    held_ += count;
    while (held_ >= 32) Step();
}

void StreamReader::Accept(int errors, bool inverted) {
    sink_.OnSync(offset_, errors, inverted);
    if (errors != 0) ++syncWithErrors_;
    if (lost_) ++resyncs_;
    lost_ = false;
    inverted_ = inverted;
    if (inverted) ++invertedBatches_;
    ++batches_;
    Consume(32);
    state_ = State::kBatch;
    index_ = 0;
}

void StreamReader::Step() {
    const std::uint32_t word = Peek();
    switch (state_) {
        case State::kHunting: {
            const int upright = std::popcount(word ^ kSyncWord);
            const int inverted = std::popcount(~word ^ kSyncWord);
            if (upright <= kSyncErrors) {
                Accept(upright, false);
            } else if (inverted <= kSyncErrors) {
                Accept(inverted, true);
            } else {
                Consume(1);
            }
            return;
        }
        case State::kBatch:
            sink_.OnWord(offset_, batches_ - 1, index_, inverted_ ? ~word : word);
            Consume(32);
            if (++index_ == kBatchWords) state_ = State::kNextSync;
            return;
        case State::kNextSync: {
            const int errors = std::popcount((inverted_ ? ~word : word) ^ kSyncWord);
            if (errors <= kSyncErrors) {
                Accept(errors, inverted_);
                return;
            }
            // Nothing is consumed here, so hunting tries this same word first, now in both
            // polarities.
            sink_.OnSyncLost(offset_);
            ++losses_;
            lost_ = true;
            state_ = State::kHunting;
            return;
        }
    }
}

}  // namespace pocsag
