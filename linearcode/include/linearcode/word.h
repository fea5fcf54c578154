// Word: a received block, a code block or an error pattern of a code of length up to 1024.
//
// Bit i of a Word is index i of the block, and index i is position n - i of a code of length n:
// index 0 is position n, the leftmost character of the block's binary text, and index n - 1 is
// position 1, the rightmost. This is the bench's CodeWord numbering (there n = 32) carried to any
// length, and every table, ROM entry, port and stream of the core uses it.
//
// The bits are kept in 64-bit lanes, indices 0..63 in lane 0, 64..127 in lane 1 and so on: the
// compiler's 128-bit integer is an extension that -Wpedantic refuses and that std::popcount does
// not take, while a lane costs one instruction per operation.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

namespace linearcode {

inline constexpr int kMaxLength = 1024;  // positions of the longest code the core takes

// The bits of a block in kLaneCount 64-bit lanes, index i in lane i / 64 at bit i % 64. Word, of
// 16 lanes, holds any block of the core; Word128, of two, is the block of the batch kernels, which
// take codes of n <= 128 only and keep their arrays at 16 bytes a block. Every operation runs over
// all lanes, a loop the compiler unrolls: for two lanes it is the two instructions it always was.
template <int kLaneCount>
class BasicWord {
public:
    static constexpr int kLaneBits = 64;
    static constexpr int kLanes = kLaneCount;
    static constexpr int kBits = kLaneBits * kLanes;

    constexpr BasicWord() = default;
    constexpr BasicWord(std::uint64_t lane0, std::uint64_t lane1) : lanes_{lane0, lane1} {}

    // The same indices in a word of another width; those beyond this one's lanes dropped.
    template <int kOther>
    constexpr explicit BasicWord(const BasicWord<kOther>& other) {
        constexpr int kCommon = kLanes < kOther ? kLanes : kOther;
        for (int j = 0; j < kCommon; ++j) lanes_[j] = other.lane(j);
    }

    // The word whose only 1 is index i.
    static constexpr BasicWord Bit(int i) {
        BasicWord word;
        word.set(i);
        return word;
    }

    // Indices 0..count-1 set: the whole block of a code of length count.
    static constexpr BasicWord FirstBits(int count) {
        BasicWord word;
        for (int j = 0; j < kLanes; ++j) {
            const int bits = count - j * kLaneBits;
            if (bits <= 0) break;
            word.lanes_[j] = bits >= kLaneBits ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
        }
        return word;
    }

    // The bench's CodeWord: bit k is index k in both.
    static constexpr BasicWord FromUint32(std::uint32_t value) { return BasicWord(value, 0); }
    constexpr std::uint32_t toUint32() const { return static_cast<std::uint32_t>(lanes_[0]); }

    constexpr std::uint64_t lane(int j) const { return lanes_[j]; }
    constexpr void setLane(int j, std::uint64_t value) { lanes_[j] = value; }

    // Byte b holds indices 8b..8b+7, index 8b as its least significant bit.
    constexpr unsigned byte(int b) const {
        return static_cast<unsigned>(lanes_[b / 8] >> (b % 8 * 8) & 0xFFu);
    }

    constexpr bool test(int i) const {
        return (lanes_[i / kLaneBits] >> (i % kLaneBits) & 1u) != 0;
    }
    constexpr void set(int i) { lanes_[i / kLaneBits] |= std::uint64_t{1} << (i % kLaneBits); }
    constexpr void reset(int i) { lanes_[i / kLaneBits] &= ~(std::uint64_t{1} << (i % kLaneBits)); }
    constexpr void flip(int i) { lanes_[i / kLaneBits] ^= std::uint64_t{1} << (i % kLaneBits); }

    constexpr int popcount() const {
        int count = 0;
        for (const std::uint64_t lane : lanes_) count += std::popcount(lane);
        return count;
    }
    constexpr bool parity() const { return (popcount() & 1) != 0; }  // an odd number of ones
    constexpr bool any() const {
        std::uint64_t ones = 0;
        for (const std::uint64_t lane : lanes_) ones |= lane;
        return ones != 0;
    }
    constexpr bool none() const { return !any(); }

    // The lowest index set, or -1 for the zero word.
    constexpr int lowestBit() const {
        for (int j = 0; j < kLanes; ++j) {
            if (lanes_[j] != 0) return j * kLaneBits + std::countr_zero(lanes_[j]);
        }
        return -1;
    }

    constexpr BasicWord& operator^=(const BasicWord& other) {
        for (int j = 0; j < kLanes; ++j) lanes_[j] ^= other.lanes_[j];
        return *this;
    }
    constexpr BasicWord& operator&=(const BasicWord& other) {
        for (int j = 0; j < kLanes; ++j) lanes_[j] &= other.lanes_[j];
        return *this;
    }
    constexpr BasicWord& operator|=(const BasicWord& other) {
        for (int j = 0; j < kLanes; ++j) lanes_[j] |= other.lanes_[j];
        return *this;
    }
    friend constexpr BasicWord operator^(BasicWord a, const BasicWord& b) { return a ^= b; }
    friend constexpr BasicWord operator&(BasicWord a, const BasicWord& b) { return a &= b; }
    friend constexpr BasicWord operator|(BasicWord a, const BasicWord& b) { return a |= b; }
    constexpr BasicWord operator~() const {
        BasicWord word;
        for (int j = 0; j < kLanes; ++j) word.lanes_[j] = ~lanes_[j];
        return word;
    }

    friend constexpr bool operator==(const BasicWord&, const BasicWord&) = default;

private:
    std::array<std::uint64_t, kLanes> lanes_{};
};

using Word = BasicWord<kMaxLength / 64>;
using Word128 = BasicWord<2>;

// Calls visit(i) for every index i set in the word, lowest first.
template <int kLanes, class Visit>
constexpr void ForEachBit(BasicWord<kLanes> word, Visit visit) {
    for (int i = word.lowestBit(); i >= 0; i = word.lowestBit()) {
        visit(i);
        word.reset(i);
    }
}

// Index of a position 1..n of a code of length n, and back.
constexpr int IndexOfPosition(int length, int position) { return length - position; }
constexpr int PositionOfIndex(int length, int index) { return length - index; }

// ceil(log2(n + 1)): the bits of a field that holds every position 1..n and 0 for none.
constexpr int FieldBitsFor(int length) {
    int bits = 0;
    while ((1 << bits) < length + 1) ++bits;
    return bits;
}

// The block as `length` binary characters, index 0 (position n) first.
std::string TextOfWord(const Word& word, int length);

// The word of a binary text written as TextOfWord writes it, the first character index 0.
// Throws CodeError on a character other than "0" and "1" or more than 1024 characters.
Word WordFromText(std::string_view text);

}  // namespace linearcode
