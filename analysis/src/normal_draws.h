// Standard normals for the channel's Gaussian samples, in double precision, the same numbers on
// every processor, and the hard decisions on BPSK that the simulation takes from them.
//
// Generator. Eight xoshiro256++ generators side by side (WideXoshiro, xoshiro.h).
//
// Ziggurat. Marsaglia and Tsang's method with 256 layers of equal area under exp(-x^2 / 2), in
// Doornik's form: a 64-bit draw gives the layer (its low 8 bits) and a uniform u in [-1, 1) (its
// high 52 bits); x = u X[i] is taken when |u| < X[i+1] / X[i], about 99 draws in 100. The rest
// are settled from a generator of their own: in the wedge of a layer by testing a uniform point
// against the density (against bounds around the wedge's chord first, so that exp is needed
// only near the curve), and in the base layer by Marsaglia's tail method beyond
// r = 3.6541528853610088, which draws the tail exactly, to any depth (not cut at some 5.8 sigma,
// as Box-Muller on 32-bit floats is). Every operation that shapes a number is one IEEE
// operation, never contracted, and the wedge and tail code is not compiled per processor, so
// the numbers for a seed are the same on every path.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "linearcode/instruction_sets.h"
#include "xoshiro.h"

namespace analysis {

inline constexpr double kZigguratR = 3.6541528853610088;

// A normal draw conditioned on lying beyond kZigguratR (Marsaglia's tail method), from random.
double DrawNormalTail(Xoshiro256& random);
double DrawNormalTail(BufferedXoshiro& random);

using CodeWord32 = std::uint32_t;

// The full normal of a 64-bit ziggurat draw (layer in its low 8 bits, uniform in its high 52),
// the wedge's points and the tail settled from `random`, which is left untouched when the draw
// lies in the layer's rectangle.
double NormalOfDraw(std::uint64_t draw, Xoshiro256& random);

// Hard decisions on BPSK over Gaussian noise, each bit decided from a normal sample of its own
// without drawing the whole sample where a part of it settles the bit. Bit b of a word, sent as
// +1 for 0 and -1 for 1 and received with noise n times sigma, is decided wrongly when n is below
// -decision for a 0 or above decision for a 1 (decision = 1 / sigma).
//
// Each bit takes 16 bits of the eight generators' stream (bit k the 16 bits at 16 k of the
// stream read as little-endian words): the ziggurat's layer i in the low byte and the top 8 t of
// the draw's 52 uniform bits in the high one, which place u in a cell of width 1/128 (|u| <=
// (c + 1) / 128 in cell c = t - 128 for t >= 128, 127 - t below). Where the whole cell lies
// inside the layer's rectangle, every draw it stands for is taken at once as u X[i]; if all of
// those lie within [-decision, decision] the bit is right (near), if all lie beyond it the bit
// is wrong exactly when u's sign is that of the error for the bit sent (far). Both are told by
// tables of 256 layers, 32 bits to a step of the generators, by vector instructions where the
// processor has them: at 7 dB some 98 bits in 100. Only the other bits complete their draw, its
// 44 low bits and whatever the wedge or the tail needs coming from eight generators of their
// own (read one number at a time), and are decided from the full sample: listed in the bits'
// order, then settled in rounds over the list with no branch on each draw (every listed draw
// takes a height for its wedge and a fresh draw, used or not; the rejected go round again with
// their fresh draws, the tail and the points near the curve wait for the exact test after the
// rounds). Every bit is decided as the full sample in double precision decides it, and the
// stream for a seed is the same on every path.
class BpskDecisions {
public:
    // At most this many bits a call.
    static constexpr std::size_t kBatch = 4096;

    BpskDecisions(std::uint64_t seed, std::uint64_t stream, double decision);
    // The same, its cells marked by the path of `set` (or the next one down that the processor
    // runs) instead of the fastest, for the tests to hold the paths against each other.
    BpskDecisions(std::uint64_t seed, std::uint64_t stream, double decision,
                  linearcode::InstructionSet set);

    // Toggles the wrongly decided bits into words[0, frames): bits b < bits of each, bit b of
    // word f taking decision f bits + b; bits <= 32, frames bits <= kBatch.
    void Apply(CodeWord32* words, std::size_t frames, std::size_t bits);

    // What a bit's 16 bits tell.
    enum class Cell { kNear, kFar, kOpen };
    Cell CellOfBits(std::uint16_t bits) const;

    // Fills draws[0, 8 steps) from the generators, decides the far bits of 32-bit frames
    // (words, a step each; null for shorter frames) and lists the numbers of the open bits below
    // n in their order (16 entries beyond the count may be written); returns the count.
    using MarkCells = std::size_t (*)(WideXoshiro&, std::uint64_t*, std::size_t, std::size_t,
                                      const std::uint16_t*, CodeWord32*, std::uint32_t*);

private:
    // The open bits' generators are seeded from (seed, stream ^ kFallbackStream).
    static constexpr std::uint64_t kFallbackStream = 0x9E3779B97F4A7C15u;
    WideXoshiro wide_;
    BufferedXoshiro fallback_;
    double decision_;
    MarkCells mark_;
    // Of each layer, the near cells' count in the low byte and the rectangle's in the high one:
    // the cells between the two, past the one the decision cuts, are far.
    alignas(64) std::array<std::uint16_t, 256> cells_{};
    alignas(64) std::array<std::uint64_t, kBatch / 4> draws_{};
    // The open bits' numbers and draws, and those left to the exact test with their heights.
    std::vector<std::uint32_t> listedBits_;
    std::vector<std::uint64_t> listedDraws_;
    std::vector<std::uint32_t> waitingBits_;
    std::vector<std::uint64_t> waitingDraws_;
    std::vector<double> waitingHeights_;
};

}  // namespace analysis
