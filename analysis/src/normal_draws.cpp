#include "normal_draws.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "linearcode/instruction_sets.h"
#include "linearcode/xoshiro.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace analysis {
namespace {

constexpr int kLayers = 256;
constexpr double kLayerArea = 0.00492867323399;  // of each layer, the base with its tail

double Density(double x) { return std::exp(-0.5 * x * x); }

// X[i], the right edge of layer i (X[0] the base's rectangle, of the area of a layer with its
// tail; X[256] = 0), and X[i+1] / X[i], below which a uniform of layer i is taken at once.
struct Ziggurat {
    std::array<double, kLayers + 1> x{};
    std::array<double, kLayers + 1> density{};  // at x[i]
    std::array<double, kLayers> ratio{};

    Ziggurat() {
        x[0] = kLayerArea / Density(kZigguratR);
        x[1] = kZigguratR;
        for (int i = 2; i < kLayers; ++i)
            x[i] = std::sqrt(-2 * std::log(kLayerArea / x[i - 1] + Density(x[i - 1])));
        x[kLayers] = 0;
        for (int i = 0; i < kLayers; ++i) ratio[i] = x[i + 1] / x[i];
        for (int i = 0; i <= kLayers; ++i) density[i] = Density(x[i]);
        for (int i = 1; i < kLayers; ++i) BoundWedge(i);
    }

    // The density over layer i's wedge, between x[i+1] and x[i], against the chord between its
    // ends: it lies within [chord - below, chord + above] there (above 0 where the density is
    // concave, below 1, below 0 where it is convex). The bounds are the largest gaps at 1024
    // points of the wedge plus what the curve can do between two points (h^2 / 8 times
    // |f''| <= 1) and a margin of 1e-12 far beyond the rounding of the chord and of exp: a
    // point outside them lies on the side of the density the exact test would put it.
    std::array<double, kLayers> slope{};
    std::array<double, kLayers> below{};
    std::array<double, kLayers> above{};

    double Chord(int i, double t) const { return density[i + 1] + (t - x[i + 1]) * slope[i]; }

    void BoundWedge(int i) {
        const double width = x[i] - x[i + 1];
        slope[i] = (density[i] - density[i + 1]) / width;
        constexpr int kPoints = 1024;
        double chordAbove = 0, curveAbove = 0;
        for (int k = 0; k <= kPoints; ++k) {
            const double t = x[i + 1] + width * k / kPoints;
            const double gap = Chord(i, t) - Density(t);
            chordAbove = std::max(chordAbove, gap);
            curveAbove = std::max(curveAbove, -gap);
        }
        const double slack = width * width / (8.0 * kPoints * kPoints) + 1e-12;
        below[i] = chordAbove + slack;
        above[i] = curveAbove + slack;
    }
};

const Ziggurat& Layers() {
    static const Ziggurat ziggurat;
    return ziggurat;
}

// The uniform in [-1, 1) of a draw's high 52 bits: 2 + m 2^-51 built as a double's bits, less 3.
double SignedUniform(std::uint64_t draw) {
    return std::bit_cast<double>(draw >> 12 | 0x4000000000000000u) - 3.0;
}

// A draw settled: taken at once inside its layer's rectangle, else from `random` a point of the
// layer's wedge under the density, the tail for the base layer, or a new draw.
template <class Random>
double SettleDraw(std::uint64_t draw, Random& random) {
    const Ziggurat& z = Layers();
    for (;;) {
        const auto i = static_cast<int>(draw & (kLayers - 1));
        const double u = SignedUniform(draw);
        if (std::abs(u) < z.ratio[i]) return u * z.x[i];
        if (i == 0) return u < 0 ? -DrawNormalTail(random) : DrawNormalTail(random);
        // A point of layer i's wedge, between the heights of its right and left edges: taken
        // if it lies under the density.
        const double x = u * z.x[i];
        const double height =
            z.density[i] + (random.Open01() - 0x1p-53) * (z.density[i + 1] - z.density[i]);
        // Against the chord first: exp only for a point near the curve.
        const double chord = z.Chord(i, std::abs(x));
        if (height < chord - z.below[i]) return x;
        if (height <= chord + z.above[i] && height < Density(x)) return x;
        draw = random();
    }
}

}  // namespace

double NormalOfDraw(std::uint64_t draw, Xoshiro256& random) { return SettleDraw(draw, random); }

namespace {

// Decision k's 16 bits: the layer in the low byte, the draw's top 8 uniform bits t in the high
// one. The uniform u = (m - 2^51) 2^-51 of the 52 bits m lies in [(t - 128) / 128,
// (t - 127) / 128), so |u| <= (c + 1) / 128 in cell c: t - 128 for t >= 128, 127 - t below.
[[gnu::always_inline]] inline std::uint32_t CellOf(std::uint16_t bits) {
    const unsigned top = bits >> 8;
    return top >= 128 ? top - 128 : 127 - top;
}

// Step s of the generators holds decisions 32 s + j, j < 32: near where the cell is below the
// low byte of cells[layer] (the bit decided right), far where it lies above it and below the
// high byte (the noise beyond the decision on the side of u's sign), negative where u < 0
// (t < 128). With frames of 32 bits (words not null) a step is a frame, whose far bits are
// decided there and then: wrong when u's sign is that of the error for the bit sent (u < 0 for
// a 0). Shorter frames cross the steps: their far bits are listed with the open ones, where the
// completed draw, in the rectangle and beyond the decision, decides them alike (they are few:
// the far cells lie at the bottom of the deepest layers, fewer of them at the higher Eb/N0 that
// uncoded transmission's 21 bits see). The numbers of the bits left open, below n, are listed
// in their order; the count is returned.
using MarkCells = BpskDecisions::MarkCells;

// The bits left open of a step's masks, and the far bits of a 32-bit frame toggled.
[[gnu::always_inline]] inline std::uint32_t OpenBits(std::uint32_t near, std::uint32_t far,
                                                     std::uint32_t negative, CodeWord32* word,
                                                     std::size_t s, std::size_t n) {
    std::uint32_t open = ~near;
    if (word != nullptr) {
        *word ^= far & (negative ^ *word);
        open &= ~far;
    }
    if (32 * s + 32 > n) open &= (std::uint32_t{1} << (n - 32 * s)) - 1;
    return open;
}

[[gnu::always_inline]] inline std::size_t MarkCellsBody(const std::uint64_t* __restrict draws,
                                                        std::size_t steps, std::size_t n,
                                                        const std::uint16_t* __restrict cells,
                                                        CodeWord32* words, std::uint32_t* list) {
    std::size_t count = 0;
    for (std::size_t s = 0; s < steps; ++s) {
        std::uint32_t nearMark = 0, farMark = 0, negativeMark = 0;
        for (unsigned j = 0; j < 32; ++j) {
            const auto bits = static_cast<std::uint16_t>(draws[8 * s + j / 4] >> 16 * (j % 4));
            const unsigned cell = CellOf(bits), layer = bits & 0xFFu;
            const unsigned near = cells[layer] & 0xFFu, inside = cells[layer] >> 8u;
            nearMark |= static_cast<std::uint32_t>(cell < near) << j;
            farMark |= static_cast<std::uint32_t>(cell > near && cell < inside) << j;
            negativeMark |= static_cast<std::uint32_t>(bits >> 15 == 0) << j;
        }
        for (std::uint32_t open = OpenBits(nearMark, farMark, negativeMark,
                                           words != nullptr ? words + s : nullptr, s, n);
             open != 0; open &= open - 1)
            list[count++] = static_cast<std::uint32_t>(32 * s) +
                            static_cast<std::uint32_t>(std::countr_zero(open));
    }
    return count;
}

#if defined(BCH_X86_PATHS)
// A layer's entries of a table of 256 16-bit entries for 32 lanes: four two-register permutes
// of 64 entries each, chosen between by the layer's bits 6 and 7.
BCH_TARGET_AVX512 inline __m512i LookUp(const __m512i* table, __m512i bits, __mmask32 high6,
                                        __mmask32 high7) {
    const __m512i q0 = _mm512_permutex2var_epi16(table[0], bits, table[1]);
    const __m512i q1 = _mm512_permutex2var_epi16(table[2], bits, table[3]);
    const __m512i q2 = _mm512_permutex2var_epi16(table[4], bits, table[5]);
    const __m512i q3 = _mm512_permutex2var_epi16(table[6], bits, table[7]);
    return _mm512_mask_blend_epi16(high7, _mm512_mask_blend_epi16(high6, q0, q1),
                                   _mm512_mask_blend_epi16(high6, q2, q3));
}

// The generators' 64-bit lanes stepped by GCC's vector operators (linearcode/xoshiro.h; the
// intrinsics' masked forms draw false warnings of uninitialised values from GCC 12).
using Lanes64 = std::uint64_t __attribute__((vector_size(64)));

// 32 decisions to a vector of 16-bit lanes, the cell by folding the top byte on its sign bit;
// the generators stepped in the same loop, so that the marking fills the wait on each step's
// chain of dependent operations (the numbers are xoshiro256++'s as WideXoshiro gives them), and
// the open bits' numbers compressed sixteen at a time, with no branch on the bits.
BCH_TARGET_AVX512 std::size_t MarkCellsAvx512(WideXoshiro& wide, std::uint64_t* draws,
                                              std::size_t steps, std::size_t n,
                                              const std::uint16_t* cells, CodeWord32* words,
                                              std::uint32_t* list) {
    std::uint64_t* state = wide.State();
    Lanes64 s0, s1, s2, s3;
    std::memcpy(&s0, state, sizeof s0);
    std::memcpy(&s1, state + 8, sizeof s1);
    std::memcpy(&s2, state + 16, sizeof s2);
    std::memcpy(&s3, state + 24, sizeof s3);
    __m512i table[8];
    for (std::size_t t = 0; t < 8; ++t) table[t] = _mm512_loadu_si512(cells + 32 * t);
    const __m512i bit6 = _mm512_set1_epi16(0x40);
    const __m512i bit7 = _mm512_set1_epi16(0x80);
    const __m512i lowByte = _mm512_set1_epi16(0xFF);
    const __m512i low7 = _mm512_set1_epi16(0x7F);
    const __m512i topByte = _mm512_set1_epi16(static_cast<short>(0xFF00));
    const __m512i lanes = _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    std::size_t count = 0;
    for (std::size_t s = 0; s < steps; ++s) {
        Lanes64 draw;
        linearcode::XoshiroPlusPlusInto(draw, s0, s3);
        const auto bits = reinterpret_cast<__m512i>(draw);
        _mm512_storeu_si512(draws + 8 * s, bits);
        linearcode::XoshiroStep(s0, s1, s2, s3);
        const __mmask32 high6 = _mm512_test_epi16_mask(bits, bit6);
        const __mmask32 high7 = _mm512_test_epi16_mask(bits, bit7);
        const __m512i counts = LookUp(table, bits, high6, high7);
        const __m512i near = _mm512_and_si512(counts, lowByte);
        // t ^ 0xFF for t < 128 (the lane's sign bit clear), t otherwise, then its low 7 bits.
        const __m512i flip =
            _mm512_xor_si512(_mm512_and_si512(_mm512_srai_epi16(bits, 15), topByte), topByte);
        const __m512i cell =
            _mm512_and_si512(_mm512_srli_epi16(_mm512_xor_si512(bits, flip), 8), low7);
        const std::uint32_t open =
            OpenBits(_mm512_cmplt_epu16_mask(cell, near),
                     _mm512_cmpgt_epu16_mask(cell, near) &
                         _mm512_cmplt_epu16_mask(cell, _mm512_srli_epi16(counts, 8)),
                     ~_mm512_movepi16_mask(bits), words != nullptr ? words + s : nullptr, s, n);
        for (unsigned half = 0; half < 2; ++half) {
            const auto some = static_cast<__mmask16>(open >> 16 * half);
            const __m512i numbers =
                _mm512_add_epi32(lanes, _mm512_set1_epi32(static_cast<int>(32 * s + 16 * half)));
            _mm512_storeu_si512(list + count, _mm512_maskz_compress_epi32(some, numbers));
            count += static_cast<std::size_t>(std::popcount(static_cast<unsigned>(some)));
        }
    }
    std::memcpy(state, &s0, sizeof s0);
    std::memcpy(state + 8, &s1, sizeof s1);
    std::memcpy(state + 16, &s2, sizeof s2);
    std::memcpy(state + 24, &s3, sizeof s3);
    return count;
}

BCH_TARGET_AVX2 std::size_t MarkCellsAvx2(WideXoshiro& wide, std::uint64_t* draws,
                                          std::size_t steps, std::size_t n,
                                          const std::uint16_t* cells, CodeWord32* words,
                                          std::uint32_t* list) {
    wide.Fill(draws, steps * WideXoshiro::kLanes);
    return MarkCellsBody(draws, steps, n, cells, words, list);
}
#endif

std::size_t MarkCellsBaseline(WideXoshiro& wide, std::uint64_t* draws, std::size_t steps,
                              std::size_t n, const std::uint16_t* cells, CodeWord32* words,
                              std::uint32_t* list) {
    wide.Fill(draws, steps * WideXoshiro::kLanes);
    return MarkCellsBody(draws, steps, n, cells, words, list);
}

// The paths, fastest first.
constexpr std::pair<linearcode::InstructionSet, MarkCells> kMarkPaths[] = {
#if defined(BCH_X86_PATHS)
    {linearcode::InstructionSet::kAvx512, &MarkCellsAvx512},
    {linearcode::InstructionSet::kAvx2, &MarkCellsAvx2},
#endif
    {linearcode::InstructionSet::kBaseline, &MarkCellsBaseline},
};

// The first path of `set` or after it in the table that the processor runs.
MarkCells MarkCellsFrom(linearcode::InstructionSet set) {
    bool reached = false;
    for (const auto& [pathSet, mark] : kMarkPaths) {
        reached = reached || pathSet == set;
        if (reached && linearcode::ProcessorRuns(pathSet)) return mark;
    }
    return &MarkCellsBaseline;
}

}  // namespace

BpskDecisions::BpskDecisions(std::uint64_t seed, std::uint64_t stream, double decision)
    : BpskDecisions(seed, stream, decision, linearcode::InstructionSet::kAvx512) {}

BpskDecisions::BpskDecisions(std::uint64_t seed, std::uint64_t stream, double decision,
                             linearcode::InstructionSet set)
    : wide_(seed, stream),
      fallback_(seed, stream ^ kFallbackStream),
      decision_(decision),
      mark_(MarkCellsFrom(set)),
      listedBits_(kBatch + 16),
      listedDraws_(kBatch),
      waitingBits_(kBatch),
      waitingDraws_(kBatch),
      waitingHeights_(kBatch) {
    // Cell c of layer i spans |u| up to (c + 1) / 128, from c / 128: it lies inside the
    // rectangle when (c + 1) / 128 is below the ratio, and its products u X[i] (monotonic in
    // |u| and odd, rounded alike for both signs) within the decision when that of (c + 1) /
    // 128 is, beyond it when that of c / 128 is. The cells inside and those within are runs
    // from 0, counted by bisection; the first cell beyond is then the one past the last cell
    // within and the one the decision cuts, so the far cells are those above the near ones and
    // inside, where the decision cuts inside the rectangle.
    const Ziggurat& z = Layers();
    for (int i = 0; i < kLayers; ++i) {
        const auto run = [](const auto& holds) {
            unsigned low = 0, high = 128;  // cells below low hold
            while (low < high) {
                const unsigned mid = (low + high) / 2;
                if (holds(mid)) {
                    low = mid + 1;
                } else {
                    high = mid;
                }
            }
            return low;
        };
        const double x = z.x[i], ratio = z.ratio[i];
        const unsigned inside = run([&](unsigned c) { return (c + 1) / 128.0 < ratio; });
        const unsigned within = run([&](unsigned c) { return (c + 1) / 128.0 * x <= decision; });
        const auto layer = static_cast<std::size_t>(i);
        cells_[layer] = static_cast<std::uint16_t>(std::min(inside, within) | inside << 8);
    }
}

BpskDecisions::Cell BpskDecisions::CellOfBits(std::uint16_t bits) const {
    const unsigned cell = CellOf(bits), layer = bits & 0xFFu;
    const unsigned near = cells_[layer] & 0xFFu, inside = cells_[layer] >> 8u;
    if (cell < near) return Cell::kNear;
    if (cell > near && cell < inside) return Cell::kFar;
    return Cell::kOpen;
}

void BpskDecisions::Apply(CodeWord32* words, std::size_t frames, std::size_t bits) {
    const std::size_t n = frames * bits;
    const std::size_t steps = (n + 31) / 32;
    // The draws filled and marked, the far bits of 32-bit frames decided, the open bits listed.
    std::size_t listed = mark_(wide_, draws_.data(), steps, n, cells_.data(),
                               bits == 32 ? words : nullptr, listedBits_.data());

    // k / bits as (k m) >> 32 with m = ceil(2^32 / bits): exact for k < 2^32 / bits.
    const std::uint64_t perBits = ((std::uint64_t{1} << 32) + bits - 1) / bits;
    const auto decide = [&](std::uint64_t k, double x) {
        const std::size_t f = k * perBits >> 32, b = k - f * bits;
        // The noise with its sign turned for a 1, against -decision: the sign by XOR, exact.
        const std::uint64_t sign = static_cast<std::uint64_t>(words[f] >> b & 1u) << 63;
        const double turned = std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) ^ sign);
        words[f] ^= static_cast<CodeWord32>(turned < -decision_) << b;
    };

    // The open bits listed in their order, each draw completed by its 44 low bits from the
    // fallback.
    for (std::size_t l = 0; l < listed; ++l) {
        const std::uint32_t k = listedBits_[l];
        const auto own = static_cast<std::uint16_t>(draws_[k / 4] >> 16 * (k % 4));
        listedDraws_[l] = std::uint64_t{own} >> 8 << 56 | fallback_() >> 20 << 12 | (own & 0xFFu);
    }

    // Then settled in rounds over the list without a branch on what each draw turns out to be:
    // every listed draw takes a uniform for its wedge's height and a fresh draw from the
    // fallback, in the list's order, used or not. A draw inside its rectangle, or in its wedge
    // below the chord's bound, decides its bit (a bit not decided sees noise 0, which decides
    // nothing); one in its wedge above the chord's other bound is rejected and listed again
    // with its fresh draw for the next round; the rest (the tail, a point near the curve) wait
    // for the exact test, after the rounds, in their order.
    const Ziggurat& z = Layers();
    std::size_t waiting = 0;
    while (listed != 0) {
        std::size_t again = 0;
        for (std::size_t l = 0; l < listed; ++l) {
            const std::uint32_t k = listedBits_[l];
            const std::uint64_t draw = listedDraws_[l];
            const std::size_t i = draw & (kLayers - 1);
            const double u = SignedUniform(draw);
            const double x = u * z.x[i];
            const double height =
                z.density[i] + (fallback_.Open01() - 0x1p-53) * (z.density[i + 1] - z.density[i]);
            const std::uint64_t fresh = fallback_();
            const bool taken = std::abs(u) < z.ratio[i];
            const bool wedge = !taken && i != 0;
            const double chord = z.Chord(static_cast<int>(i), std::abs(x));
            const bool under = wedge && height < chord - z.below[i];
            const bool over = wedge && height > chord + z.above[i];
            const bool done = taken || under;
            decide(k, done ? x : 0.0);
            listedBits_[again] = k;
            listedDraws_[again] = fresh;
            again += over ? 1 : 0;
            waitingBits_[waiting] = k;
            waitingDraws_[waiting] = draw;
            waitingHeights_[waiting] = height;
            waiting += !done && !over ? 1 : 0;
        }
        listed = again;
    }
    for (std::size_t w = 0; w < waiting; ++w) {
        const std::uint64_t draw = waitingDraws_[w];
        const auto i = static_cast<int>(draw & (kLayers - 1));
        const double u = SignedUniform(draw);
        double x = u * z.x[i];
        if (i == 0) {
            x = u < 0 ? -DrawNormalTail(fallback_) : DrawNormalTail(fallback_);
        } else if (!(waitingHeights_[w] < Density(x))) {
            x = SettleDraw(fallback_(), fallback_);
        }
        decide(waitingBits_[w], x);
    }
}

namespace {

template <class Random>
double TailDraw(Random& random) {
    for (;;) {
        const double x = -std::log(random.Open01()) / kZigguratR;
        const double y = -std::log(random.Open01());
        if (y + y >= x * x) return kZigguratR + x;
    }
}

}  // namespace

double DrawNormalTail(Xoshiro256& random) { return TailDraw(random); }
double DrawNormalTail(BufferedXoshiro& random) { return TailDraw(random); }

}  // namespace analysis
