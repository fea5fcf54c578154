// Standard normal draws for the channel's Gaussian samples, in double precision, in batches, the
// same numbers on every processor.
//
// Generator. Eight xoshiro256++ generators side by side (WideXoshiro, xoshiro.h).
//
// Ziggurat. Marsaglia and Tsang's method with 256 layers of equal area under exp(-x^2 / 2), in
// Doornik's form: a 64-bit draw gives the layer (its low 8 bits) and a uniform u in [-1, 1) (its
// high 52 bits); x = u X[i] is taken when |u| < X[i+1] / X[i], about 99 draws in 100, by a
// loop of one multiply and one compare per draw with no branch, which vectorises. The rest are
// settled in order afterwards from a generator of their own: in the wedge of a layer by testing
// a uniform point against the density, and in the base layer by Marsaglia's tail method beyond
// r = 3.6541528853610088, which draws the tail exactly, to any depth (not cut at some 5.8 sigma,
// as Box-Muller on 32-bit floats is). Every operation that shapes a number is one IEEE
// operation, never contracted, and the wedge and tail code is not compiled per processor, so
// the numbers for a seed are the same on every path.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "xoshiro.h"

namespace analysis {

inline constexpr double kZigguratR = 3.6541528853610088;

class NormalDraws {
public:
    // At most this many normals a call.
    static constexpr std::size_t kBatch = 2048;

    NormalDraws(std::uint64_t seed, std::uint64_t stream);
    // Normals into out[0, n), n <= kBatch; n is rounded up to whole steps of the generators
    // internally, the draws beyond n left unused.
    void Draw(double* out, std::size_t n);

private:
    WideXoshiro wide_;
    Xoshiro256 fallback_;
    alignas(64) std::array<std::uint64_t, kBatch> draws_{};
};

// A normal draw conditioned on lying beyond kZigguratR (Marsaglia's tail method), from random.
double DrawNormalTail(Xoshiro256& random);

using CodeWord32 = std::uint32_t;

// Hard decisions on BPSK: bit b of words[f], sent as +1 for 0 and -1 for 1 and received with
// noise[f bits + b] times sigma, toggled when it is decided wrongly: when the noise is below
// -decision for a 0 or above decision for a 1 (decision = 1 / sigma); bits b < bits of each.
void DecideBits(const double* noise, CodeWord32* words, std::size_t frames, std::size_t bits,
                double decision);

}  // namespace analysis
