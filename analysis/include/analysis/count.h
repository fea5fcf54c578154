// Count: an exact unsigned integer of 192 bits, for the counts of the analysis of any code.
//
// The survey of a code of length n counts cases (an error pattern and one of the 2^v classes of
// code blocks it meets, v <= 24): up to 2^128 * 2^24 cases, and the wrong data bits they deliver
// up to 128 times as many, 2^159. The agreement counts up to 2^128 received blocks. 192 bits hold
// them all with room to spare; a 128-bit integer would not, and floating point would round.
//
//   Count blocks = Count(1) << 100;
//   blocks += Count(7) * 3;
//   std::string text = blocks.ToDecimal();   // "1267650600228229401496703205397"
//
// Arithmetic is modulo 2^192, like the built-in unsigned types: a sum of terms of either sign
// whose true value lies in 0..2^192-1 comes out exact, which the survey's data-bit sums use.
// The limbs are little-endian: limb 0 holds bits 0..63.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace analysis {

class Count {
public:
    static constexpr int kLimbs = 3;
    static constexpr int kBits = 64 * kLimbs;

    constexpr Count() = default;
    constexpr Count(std::uint64_t value) : limbs_{value, 0, 0} {}  // implicit: counts meet literals

    constexpr std::uint64_t limb(int i) const { return limbs_[i]; }

    constexpr Count& operator+=(const Count& other) {
        std::uint64_t carry = 0;
        for (int i = 0; i < kLimbs; ++i) {
            const std::uint64_t a = limbs_[i];
            const std::uint64_t sum = a + other.limbs_[i];
            const std::uint64_t withCarry = sum + carry;
            carry = (sum < a ? 1u : 0u) + (withCarry < sum ? 1u : 0u);
            limbs_[i] = withCarry;
        }
        return *this;
    }
    constexpr Count& operator-=(const Count& other) {
        std::uint64_t borrow = 0;
        for (int i = 0; i < kLimbs; ++i) {
            const std::uint64_t a = limbs_[i];
            const std::uint64_t difference = a - other.limbs_[i];
            const std::uint64_t withBorrow = difference - borrow;
            borrow = (a < other.limbs_[i] ? 1u : 0u) + (difference < borrow ? 1u : 0u);
            limbs_[i] = withBorrow;
        }
        return *this;
    }
    // By a 64-bit factor: each limb's 128-bit product split into 32-bit halves.
    constexpr Count& operator*=(std::uint64_t factor) {
        const std::uint64_t f0 = factor & 0xFFFFFFFFu, f1 = factor >> 32;
        std::uint64_t carry = 0;
        for (int i = 0; i < kLimbs; ++i) {
            const std::uint64_t a = limbs_[i];
            const std::uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32;
            const std::uint64_t p00 = a0 * f0, p01 = a0 * f1, p10 = a1 * f0, p11 = a1 * f1;
            const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
            std::uint64_t low = (middle << 32) | (p00 & 0xFFFFFFFFu);
            std::uint64_t high = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
            low += carry;
            high += low < carry ? 1u : 0u;
            limbs_[i] = low;
            carry = high;
        }
        return *this;
    }
    constexpr Count& operator<<=(int bits) {
        if (bits >= kBits) {
            limbs_ = {};
            return *this;
        }
        const int whole = bits / 64, part = bits % 64;
        for (int i = kLimbs - 1; i >= 0; --i) {
            const int from = i - whole;
            std::uint64_t v = from >= 0 ? limbs_[from] << part : 0;
            if (part != 0 && from >= 1) v |= limbs_[from - 1] >> (64 - part);
            limbs_[i] = v;
        }
        return *this;
    }
    constexpr Count& operator>>=(int bits) {
        if (bits >= kBits) {
            limbs_ = {};
            return *this;
        }
        const int whole = bits / 64, part = bits % 64;
        for (int i = 0; i < kLimbs; ++i) {
            const int from = i + whole;
            std::uint64_t v = from < kLimbs ? limbs_[from] >> part : 0;
            if (part != 0 && from + 1 < kLimbs) v |= limbs_[from + 1] << (64 - part);
            limbs_[i] = v;
        }
        return *this;
    }

    friend constexpr Count operator+(Count a, const Count& b) { return a += b; }
    friend constexpr Count operator-(Count a, const Count& b) { return a -= b; }
    friend constexpr Count operator*(Count a, std::uint64_t b) { return a *= b; }
    friend constexpr Count operator<<(Count a, int bits) { return a <<= bits; }
    friend constexpr Count operator>>(Count a, int bits) { return a >>= bits; }

    friend constexpr bool operator==(const Count&, const Count&) = default;
    friend constexpr std::strong_ordering operator<=>(const Count& a, const Count& b) {
        for (int i = kLimbs - 1; i >= 0; --i) {
            if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] <=> b.limbs_[i];
        }
        return std::strong_ordering::equal;
    }

    constexpr bool isZero() const { return (limbs_[0] | limbs_[1] | limbs_[2]) == 0; }
    constexpr bool fitsUint64() const { return (limbs_[1] | limbs_[2]) == 0; }

    // The nearest long double (64 significant bits), for the rates.
    long double ToLongDouble() const;

    // The decimal digits, no sign, no separators, "0" for zero.
    std::string ToDecimal() const;

    // The count of a string of decimal digits. Throws std::invalid_argument on an empty string,
    // a character other than a digit, or a value of 2^192 or more.
    static Count FromDecimal(std::string_view digits);

private:
    std::array<std::uint64_t, kLimbs> limbs_{};
};

std::ostream& operator<<(std::ostream& out, const Count& count);  // ToDecimal()

// C(n, k), exactly, for 0 <= n <= 128; 0 when k < 0 or k > n.
Count Binomial(int n, int k);

}  // namespace analysis
