// Count: an exact unsigned integer of 1088 bits, for the counts of the analysis of any code.
//
// The survey of a code of length n counts cases (an error pattern and one of the 2^v classes of
// code blocks it meets, v <= 24): up to C(1024, 512) < 2^1020 patterns of one weight times 2^24
// cases, and the wrong data bits they deliver up to 1024 times as many, 2^1054. The agreement
// counts up to 2^128 received blocks. 17 limbs hold them all; floating point would round.
// BasicCount<3> (NarrowCount, 192 bits) holds every count of a code of up to 128 positions and
// is the survey's cell there, where the walk's additions are its cost.
//
//   Count blocks = Count(1) << 100;
//   blocks += Count(7) * 3;
//   std::string text = blocks.ToDecimal();   // "1267650600228229401496703205397"
//
// Arithmetic is modulo 2^(64 Limbs), like the built-in unsigned types: a sum of terms of either
// sign whose true value lies in range comes out exact, which the survey's data-bit sums use.
// The limbs are little-endian: limb 0 holds bits 0..63.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace analysis {

template <int Limbs>
class BasicCount {
public:
    static constexpr int kLimbs = Limbs;
    static constexpr int kBits = 64 * kLimbs;

    constexpr BasicCount() = default;
    constexpr BasicCount(std::uint64_t value) : limbs_{value} {}  // implicit: counts meet literals
    // From a narrower count, exactly.
    template <int Fewer>
    requires(Fewer < Limbs) constexpr explicit BasicCount(const BasicCount<Fewer>& narrow) {
        for (int i = 0; i < Fewer; ++i) limbs_[i] = narrow.limb(i);
    }

    constexpr std::uint64_t limb(int i) const { return limbs_[i]; }

    constexpr BasicCount& operator+=(const BasicCount& other) {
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
    constexpr BasicCount& operator-=(const BasicCount& other) {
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
    constexpr BasicCount& operator*=(std::uint64_t factor) {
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
    constexpr BasicCount& operator<<=(int bits) {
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
    constexpr BasicCount& operator>>=(int bits) {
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

    friend constexpr BasicCount operator+(BasicCount a, const BasicCount& b) { return a += b; }
    friend constexpr BasicCount operator-(BasicCount a, const BasicCount& b) { return a -= b; }
    friend constexpr BasicCount operator*(BasicCount a, std::uint64_t b) { return a *= b; }
    friend constexpr BasicCount operator<<(BasicCount a, int bits) { return a <<= bits; }
    friend constexpr BasicCount operator>>(BasicCount a, int bits) { return a >>= bits; }

    friend constexpr bool operator==(const BasicCount&, const BasicCount&) = default;
    friend constexpr std::strong_ordering operator<=>(const BasicCount& a, const BasicCount& b) {
        for (int i = kLimbs - 1; i >= 0; --i) {
            if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] <=> b.limbs_[i];
        }
        return std::strong_ordering::equal;
    }

    constexpr bool isZero() const {
        std::uint64_t any = 0;
        for (const std::uint64_t limb : limbs_) any |= limb;
        return any == 0;
    }
    constexpr bool fitsUint64() const { return (*this >> 64).isZero(); }

    // The nearest long double (64 significant bits), for the rates.
    long double ToLongDouble() const;

    // The decimal digits, no sign, no separators, "0" for zero.
    std::string ToDecimal() const;

    // The count of a string of decimal digits. Throws std::invalid_argument on an empty string,
    // a character other than a digit, or a value of 2^(64 Limbs) or more.
    static BasicCount FromDecimal(std::string_view digits);

private:
    std::array<std::uint64_t, kLimbs> limbs_{};
};

using NarrowCount = BasicCount<3>;
using Count = BasicCount<17>;
extern template class BasicCount<3>;
extern template class BasicCount<17>;

template <int Limbs>
std::ostream& operator<<(std::ostream& out, const BasicCount<Limbs>& count);  // ToDecimal()

// C(n, k), exactly, for 0 <= n <= 1024; 0 when k < 0 or k > n.
Count Binomial(int n, int k);

}  // namespace analysis
