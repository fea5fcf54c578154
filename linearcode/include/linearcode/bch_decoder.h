// The algebraic decoder of a cyclic code up to its designed distance: syndromes over GF(2^m),
// Berlekamp-Massey, Chien search. For the BCH presets it is a second, independent reference to
// hold the table decoders against.
//
//   const BchDecoder bch(MakeCode("bch-15-7"));
//   const Decoded out = bch.Decode(received);
//   const TableDecoder table = BuildAlgebraicDecoder(code);  // the same, syndrome by syndrome
//
// Field and designed distance. N must be odd; m is the order of 2 modulo N (m <= 20), GF(2^m) is
// built on the first primitive polynomial of degree m found by search, and beta = alpha^((2^m-1)/N)
// is a primitive N-th root of unity. The zeros of g(x) are the j with g(beta^j) = 0. For every u
// prime to N the run of consecutive zeros u, 2u, 3u, ... (mod N) is counted; the longest run L
// (first u on ties) gives the designed distance delta = L + 1 and the root gamma = beta^u whose
// powers gamma^1..gamma^(delta-1) are zeros, so t = floor((delta - 1) / 2) errors are corrected.
//
// Decoding. Coefficient x^e of the received word is index N - 1 - e (linear_code.h). The
// syndromes S_j = r(gamma^j), j = 1..2t, feed Berlekamp-Massey, which gives the shortest error
// locator Lambda(x) = prod (1 - X_l x) with X_l = gamma^(e_l); a locator of degree 1 or 2 is
// solved in the field (X = lambda_1, or the two roots of a quadratic from a table of y^2 + y),
// a higher one by the Chien search, which tries every gamma^(-e), e = 0..N-1. The block is
// corrected when Lambda has degree <= t and exactly that many roots, and flagged otherwise. An
// extended code's parity bit is treated as the bench's reference decoder treats it: after the nu
// corrections in the cyclic part, a block of odd weight has one more error, at the parity bit, and
// the block is corrected only if nu + 1 <= t. Last, a result that is not a code block (possible
// only when g(x) has zeros beyond the run) is flagged.
#pragma once

#include <cstdint>
#include <vector>

#include "linearcode/linear_code.h"
#include "linearcode/table_decoder.h"

namespace linearcode {

class BchDecoder {
public:
    // Throws CodeError for a code without a cyclic form, of even length, or needing m > 20.
    explicit BchDecoder(const LinearCode& code);

    int designedDistance() const { return designedDistance_; }
    int correctable() const { return (designedDistance_ - 1) / 2; }
    int fieldDegree() const { return fieldDegree_; }

    Decoded Decode(const Word& received) const;

private:
    std::uint32_t Multiply(std::uint32_t a, std::uint32_t b) const;
    std::uint32_t Inverse(std::uint32_t a) const;
    std::uint32_t Power(std::uint64_t exponent) const;  // gamma^exponent

    SyndromeTables syndromes_;
    int length_ = 0;  // N, the cyclic part
    bool extended_ = false;
    int fieldDegree_ = 0;
    std::uint32_t order_ = 0;         // 2^m - 1
    std::uint32_t gammaLog_ = 0;      // gamma = alpha^gammaLog_
    std::vector<std::uint32_t> exp_;  // alpha^i, i = 0..2*order_-1
    std::vector<std::uint32_t> log_;  // log_[alpha^i] = i; log_[0] unused
    int designedDistance_ = 1;
    static constexpr std::uint32_t kNoSolution = ~std::uint32_t{0};
    std::vector<int> locatorPosition_;         // [gamma^e] = e for e < N, else -1 (0 too)
    std::vector<std::uint32_t> halfSolution_;  // [y^2 + y] = y, kNoSolution where none
};

// The BchDecoder's outcome for every syndrome, read on WordOfSyndrome(s).
TableDecoder BuildAlgebraicDecoder(const LinearCode& code);

// The minimal polynomial over GF(2) of alpha^power, alpha a root of the primitive polynomial of
// degree m <= 20 given (bit j the coefficient of x^j): the product of (x - beta) over the
// conjugates beta = alpha^(power * 2^i). A BCH code's generator is the product of the distinct
// minimal polynomials of its zeros: g = m1 m3 for the double-error-correcting codes.
std::uint64_t MinimalPolynomial(std::uint32_t primitive, int power);

// The product of two polynomials over GF(2) of degrees summing below 64.
std::uint64_t MultiplyPolynomials(std::uint64_t a, std::uint64_t b);

}  // namespace linearcode
