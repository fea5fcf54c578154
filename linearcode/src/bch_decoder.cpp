// The field, the designed distance, and Berlekamp-Massey with the Chien search.
#include "linearcode/bch_decoder.h"

#include <array>
#include <bit>
#include <numeric>
#include <string>
#include <vector>

#include "linearcode/code_error.h"

namespace linearcode {

static constexpr int kMaxFieldDegree = 20;

// Coefficients over GF(2^m) of degree up to 2t + 1 <= N: the error locator and the syndromes.
using Polynomial = std::array<std::uint32_t, kMaxLength + 2>;
// The terms of a locator of degree <= t <= N / 2.
static constexpr std::size_t kMaxLocatorTerms = kMaxLength / 2 + 1;

// The multiplicative order of 2 modulo an odd n >= 3: the m with n | 2^m - 1.
static int OrderOfTwoModulo(int n) {
    int m = 1;
    for (int power = 2 % n; power != 1; power = power * 2 % n) ++m;
    return m;
}

// The first polynomial of degree m, in increasing order, whose root x has order 2^m - 1: its
// powers x, x^2, ... come back to 1 first at 2^m - 1. A reducible polynomial (with constant term)
// leaves fewer than 2^m - 1 units, so x comes back sooner.
static std::uint32_t FindPrimitivePolynomial(int m) {
    const std::uint32_t order = (std::uint32_t{1} << m) - 1;
    for (std::uint32_t p = (std::uint32_t{1} << m) | 1u; p < std::uint32_t{2} << m; p += 2) {
        std::uint32_t x = 1;
        std::uint32_t i = 0;
        do {
            x <<= 1;
            if ((x >> m & 1u) != 0) x ^= p;
            ++i;
        } while (x != 1);
        if (i == order) return p;
    }
    throw CodeError("no primitive polynomial of degree " + std::to_string(m));  // not reached
}

BchDecoder::BchDecoder(const LinearCode& code) : syndromes_(code.syndromeTables()) {
    if (!code.cyclic()) {
        throw CodeError(code.name() + " is not given by a generator polynomial");
    }
    const CyclicForm& form = *code.cyclic();
    length_ = form.length;
    extended_ = form.extended;
    if (length_ % 2 == 0) {
        throw CodeError(code.name() + ": a cyclic code of even length " + std::to_string(length_) +
                        " has repeated zeros");
    }
    fieldDegree_ = OrderOfTwoModulo(length_);
    if (fieldDegree_ > kMaxFieldDegree) {
        throw CodeError(code.name() + ": length " + std::to_string(length_) + " needs GF(2^" +
                        std::to_string(fieldDegree_) + "), beyond GF(2^20)");
    }
    order_ = (std::uint32_t{1} << fieldDegree_) - 1;
    const std::uint32_t primitive = FindPrimitivePolynomial(fieldDegree_);
    exp_.resize(2 * static_cast<std::size_t>(order_));
    log_.resize(static_cast<std::size_t>(order_) + 1);
    std::uint32_t x = 1;
    for (std::uint32_t i = 0; i < 2 * order_; ++i) {
        exp_[i] = x;
        if (i < order_) log_[x] = i;
        x <<= 1;
        if ((x >> fieldDegree_ & 1u) != 0) x ^= primitive;
    }

    // The zeros of g(x) among the powers of beta = alpha^(order / N), by Horner's rule.
    const std::uint32_t betaLog = order_ / static_cast<std::uint32_t>(length_);
    std::vector<bool> zero(static_cast<std::size_t>(length_));
    const int degree = 31 - std::countl_zero(form.generator);
    for (int j = 0; j < length_; ++j) {
        const std::uint32_t point = exp_[betaLog * static_cast<std::uint32_t>(j) % order_];
        std::uint32_t value = 0;
        for (int c = degree; c >= 0; --c)
            value = Multiply(value, point) ^ (form.generator >> c & 1u);
        zero[static_cast<std::size_t>(j)] = value == 0;
    }
    // The longest run u, 2u, ..., Lu of zeros over the u prime to N.
    int bestRun = 0;
    int bestU = 1;
    for (int u = 1; u < length_; ++u) {
        if (std::gcd(u, length_) != 1) continue;
        int run = 0;
        while (run + 1 < length_ && zero[static_cast<std::size_t>(u * (run + 1) % length_)]) ++run;
        if (run > bestRun) {
            bestRun = run;
            bestU = u;
        }
    }
    designedDistance_ = bestRun + 1;
    gammaLog_ = betaLog * static_cast<std::uint32_t>(bestU) % order_;

    // The position e of each locator gamma^e, e < N, and a y with y^2 + y = c for each c.
    locatorPosition_.assign(static_cast<std::size_t>(order_) + 1, -1);
    for (int e = 0; e < length_; ++e) locatorPosition_[Power(static_cast<std::uint64_t>(e))] = e;
    halfSolution_.assign(static_cast<std::size_t>(order_) + 1, kNoSolution);
    for (std::uint32_t y = 0; y <= order_; ++y) halfSolution_[Multiply(y, y) ^ y] = y;
}

std::uint32_t BchDecoder::Multiply(std::uint32_t a, std::uint32_t b) const {
    if (a == 0 || b == 0) return 0;
    return exp_[log_[a] + log_[b]];
}

std::uint32_t BchDecoder::Inverse(std::uint32_t a) const {
    return exp_[(order_ - log_[a]) % order_];
}

std::uint32_t BchDecoder::Power(std::uint64_t exponent) const {
    return exp_[static_cast<std::size_t>(gammaLog_ * (exponent % order_) % order_)];
}

Decoded BchDecoder::Decode(const Word& received) const {
    const Decoded flagged{received, kFlagged};
    const int t = correctable();
    Word corrected = received;
    int errors = 0;
    if (t > 0) {
        // S_j = r(gamma^j): coefficient x^e is index N - 1 - e.
        Polynomial syndrome{};  // S_1..S_2t at 1..2t
        bool any = false;
        ForEachBit(received & Word::FirstBits(length_), [&](int i) {
            const auto e = static_cast<std::uint64_t>(length_ - 1 - i);
            for (int j = 1; j <= 2 * t; ++j)
                syndrome[static_cast<std::size_t>(j)] ^= Power(e * static_cast<std::uint64_t>(j));
        });
        for (const std::uint32_t s : syndrome) any = any || s != 0;
        if (any) {
            // Berlekamp-Massey: lambda is the shortest connection polynomial generating S_1..S_2t;
            // previous holds the one before the last length change, shifted by `shift`.
            const std::size_t size = 2 * static_cast<std::size_t>(t) + 2;
            Polynomial lambda{};
            lambda[0] = 1;
            Polynomial previous = lambda;
            int length = 0;
            std::size_t shift = 1;
            std::uint32_t previousDiscrepancy = 1;
            for (int k = 0; k < 2 * t; ++k) {
                std::uint32_t discrepancy = syndrome[static_cast<std::size_t>(k) + 1];
                for (int i = 1; i <= length; ++i)
                    discrepancy ^= Multiply(lambda[static_cast<std::size_t>(i)],
                                            syndrome[static_cast<std::size_t>(k + 1 - i)]);
                if (discrepancy == 0) {
                    ++shift;
                    continue;
                }
                const std::uint32_t factor = Multiply(discrepancy, Inverse(previousDiscrepancy));
                const Polynomial before = lambda;
                for (std::size_t i = 0; i + shift < size; ++i)
                    lambda[i + shift] ^= Multiply(factor, previous[i]);
                if (2 * length <= k) {
                    length = k + 1 - length;
                    previous = before;
                    previousDiscrepancy = discrepancy;
                    shift = 1;
                } else {
                    ++shift;
                }
            }
            if (length > t) return flagged;
            // The locators X = gamma^e, e < N, are the inverses of lambda's roots. For degree 1
            // X = lambda_1; for degree 2 X1 + X2 = lambda_1 and X1 X2 = lambda_2, so X = lambda_1 y
            // with y^2 + y = lambda_2 / lambda_1^2, read from the table of y^2 + y. Higher degrees
            // take the Chien search. Both find the same roots; the table takes no pass over N.
            int roots = 0;
            if (length <= 2) {
                std::array<std::uint32_t, 2> locators{};
                if (length == 1) {
                    locators[0] = lambda[1];
                } else if (lambda[1] != 0 && lambda[2] != 0) {
                    const std::uint32_t c =
                        Multiply(lambda[2], Inverse(Multiply(lambda[1], lambda[1])));
                    const std::uint32_t y = halfSolution_[c];
                    if (y != kNoSolution) {
                        locators[0] = Multiply(lambda[1], y);
                        locators[1] = Multiply(lambda[1], y ^ 1u);
                    }
                }
                for (int l = 0; l < length; ++l) {
                    const int e = locatorPosition_[locators[static_cast<std::size_t>(l)]];
                    if (e < 0) break;
                    corrected.flip(length_ - 1 - e);
                    ++roots;
                }
            } else {
                // Chien search: X = gamma^e is a locator when lambda(gamma^-e) = 0. Term i of the
                // sum, lambda_i gamma^(-e i), is carried from e to e + 1 by one product with
                // gamma^-i, and the search ends once it has found as many roots as lambda's degree.
                std::array<std::uint32_t, kMaxLocatorTerms> term{};
                std::array<std::uint32_t, kMaxLocatorTerms> step{};
                for (int i = 0; i <= length; ++i) {
                    term[static_cast<std::size_t>(i)] = lambda[static_cast<std::size_t>(i)];
                    step[static_cast<std::size_t>(i)] =
                        Power(order_ - static_cast<std::uint64_t>(i) % order_);
                }
                for (int e = 0; e < length_ && roots < length; ++e) {
                    std::uint32_t value = 0;
                    for (int i = 0; i <= length; ++i) {
                        auto& t_i = term[static_cast<std::size_t>(i)];
                        value ^= t_i;
                        t_i = Multiply(t_i, step[static_cast<std::size_t>(i)]);
                    }
                    if (value == 0) {
                        corrected.flip(length_ - 1 - e);
                        ++roots;
                    }
                }
            }
            if (roots != length) return flagged;
            errors = length;
        }
    }
    // The parity bit: a block still of odd weight has it wrong too.
    if (extended_ && corrected.parity()) {
        if (errors + 1 > t) return flagged;
        corrected.flip(length_);
        ++errors;
    }
    if (syndromes_.Of(corrected) != 0) return flagged;
    return {corrected, static_cast<std::uint8_t>(errors)};
}

TableDecoder BuildAlgebraicDecoder(const LinearCode& code) {
    const BchDecoder bch(code);
    return TableDecoder::FromFunction(code.matrix(), [&](std::uint32_t s) {
        const Word representative = code.WordOfSyndrome(s);
        const Decoded decoded = bch.Decode(representative);
        return TableEntry{decoded.word ^ representative, decoded.report};
    });
}

std::uint64_t MultiplyPolynomials(std::uint64_t a, std::uint64_t b) {
    std::uint64_t product = 0;
    for (int j = 0; j < 64; ++j) {
        if ((b >> j & 1u) != 0) product ^= a << j;
    }
    return product;
}

std::uint64_t MinimalPolynomial(std::uint32_t primitive, int power) {
    const int m = 31 - std::countl_zero(primitive);
    if (m < 1 || m > kMaxFieldDegree) {
        throw CodeError("a primitive polynomial of degree " + std::to_string(m) +
                        " is beyond GF(2^20)");
    }
    const std::uint32_t order = (std::uint32_t{1} << m) - 1;
    const auto times = [&](std::uint32_t a, std::uint32_t b) {  // in GF(2^m), bit by bit
        std::uint32_t product = 0;
        for (; b != 0; b >>= 1) {
            if ((b & 1u) != 0) product ^= a;
            a <<= 1;
            if ((a >> m & 1u) != 0) a ^= primitive;
        }
        return product;
    };
    const auto alphaTo = [&](std::uint64_t e) {
        std::uint32_t value = 1, base = 2;
        for (e %= order; e != 0; e >>= 1) {
            if ((e & 1u) != 0) value = times(value, base);
            base = times(base, base);
        }
        return value;
    };
    // The coefficients over GF(2^m), constant first, of the product of (x + beta) so far.
    std::vector<std::uint32_t> coefficients{1};
    const auto first = static_cast<std::uint64_t>(power) % order;
    std::uint64_t exponent = first;
    do {
        const std::uint32_t beta = alphaTo(exponent);
        coefficients.push_back(0);
        for (std::size_t i = coefficients.size() - 1; i > 0; --i)
            coefficients[i] = coefficients[i - 1] ^ times(coefficients[i], beta);
        coefficients[0] = times(coefficients[0], beta);
        exponent = exponent * 2 % order;
    } while (exponent != first);
    std::uint64_t polynomial = 0;
    for (std::size_t i = 0; i < coefficients.size(); ++i) {
        if (coefficients[i] > 1)
            throw CodeError("the minimal polynomial left GF(2)");  // not reached
        polynomial |= std::uint64_t{coefficients[i]} << i;
    }
    return polynomial;
}

}  // namespace linearcode
