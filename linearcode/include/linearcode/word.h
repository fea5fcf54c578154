// Word: a received block, a code block or an error pattern of a code of length up to 128.
//
// Bit i of a Word is index i of the block, and index i is position n - i of a code of length n:
// index 0 is position n, the leftmost character of the block's binary text, and index n - 1 is
// position 1, the rightmost. This is the bench's CodeWord numbering (there n = 32) carried to any
// length, and every table, ROM entry, port and stream of the core uses it.
//
// The bits are kept in two 64-bit lanes, indices 0..63 in lane 0 and 64..127 in lane 1: the
// compiler's 128-bit integer is an extension that -Wpedantic refuses and that std::popcount does
// not take, while two lanes cost two instructions per operation.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

namespace linearcode {

inline constexpr int kMaxLength = 128;  // positions of the longest code the core takes

class Word {
public:
    static constexpr int kLaneBits = 64;
    static constexpr int kLanes = 2;

    constexpr Word() = default;
    constexpr Word(std::uint64_t lane0, std::uint64_t lane1) : lanes_{lane0, lane1} {}

    // The word whose only 1 is index i.
    static constexpr Word Bit(int i) {
        Word word;
        word.set(i);
        return word;
    }

    // Indices 0..count-1 set: the whole block of a code of length count.
    static constexpr Word FirstBits(int count) {
        const auto lane = [count](int j) -> std::uint64_t {
            const int bits = count - j * kLaneBits;
            if (bits <= 0) return 0;
            return bits >= kLaneBits ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
        };
        return Word(lane(0), lane(1));
    }

    // The bench's CodeWord: bit k is index k in both.
    static constexpr Word FromUint32(std::uint32_t value) { return Word(value, 0); }
    constexpr std::uint32_t toUint32() const { return static_cast<std::uint32_t>(lanes_[0]); }

    constexpr std::uint64_t lane(int j) const { return lanes_[j]; }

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

    constexpr int popcount() const { return std::popcount(lanes_[0]) + std::popcount(lanes_[1]); }
    constexpr bool parity() const { return (popcount() & 1) != 0; }  // an odd number of ones
    constexpr bool any() const { return (lanes_[0] | lanes_[1]) != 0; }
    constexpr bool none() const { return !any(); }

    // The lowest index set, or -1 for the zero word.
    constexpr int lowestBit() const {
        if (lanes_[0] != 0) return std::countr_zero(lanes_[0]);
        if (lanes_[1] != 0) return kLaneBits + std::countr_zero(lanes_[1]);
        return -1;
    }

    constexpr Word& operator^=(const Word& other) {
        lanes_[0] ^= other.lanes_[0];
        lanes_[1] ^= other.lanes_[1];
        return *this;
    }
    constexpr Word& operator&=(const Word& other) {
        lanes_[0] &= other.lanes_[0];
        lanes_[1] &= other.lanes_[1];
        return *this;
    }
    constexpr Word& operator|=(const Word& other) {
        lanes_[0] |= other.lanes_[0];
        lanes_[1] |= other.lanes_[1];
        return *this;
    }
    friend constexpr Word operator^(Word a, const Word& b) { return a ^= b; }
    friend constexpr Word operator&(Word a, const Word& b) { return a &= b; }
    friend constexpr Word operator|(Word a, const Word& b) { return a |= b; }
    constexpr Word operator~() const { return Word(~lanes_[0], ~lanes_[1]); }

    friend constexpr bool operator==(const Word&, const Word&) = default;

private:
    std::array<std::uint64_t, kLanes> lanes_{};
};

// Calls visit(i) for every index i set in the word, lowest first.
template <class Visit>
constexpr void ForEachBit(Word word, Visit visit) {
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
// Throws CodeError on a character other than "0" and "1" or more than 128 characters.
Word WordFromText(std::string_view text);

}  // namespace linearcode
