#include "normal_draws.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "linearcode/instruction_sets.h"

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

// The fast path over a batch: out[k] = u X[i], and whether it stands (0 or 1).
[[gnu::always_inline]] inline void TakeLayersBody(const std::uint64_t* __restrict draws,
                                                  double* __restrict out,
                                                  std::uint8_t* __restrict taken, std::size_t n,
                                                  const double* __restrict x,
                                                  const double* __restrict ratio) {
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint64_t i = draws[k] & (kLayers - 1);
        const double u = SignedUniform(draws[k]);
        out[k] = u * x[i];
        taken[k] = std::abs(u) < ratio[i] ? 1 : 0;
    }
}

// TakeLayersBody compiled for AVX-512 and AVX2 beside the baseline, the fastest that runs chosen
// once.
#if defined(BCH_X86_PATHS)
BCH_TARGET_AVX512 void TakeLayersAvx512(const std::uint64_t* __restrict draws,
                                        double* __restrict out, std::uint8_t* __restrict taken,
                                        std::size_t n, const double* __restrict x,
                                        const double* __restrict ratio) {
    TakeLayersBody(draws, out, taken, n, x, ratio);
}
BCH_TARGET_AVX2 void TakeLayersAvx2(const std::uint64_t* __restrict draws, double* __restrict out,
                                    std::uint8_t* __restrict taken, std::size_t n,
                                    const double* __restrict x, const double* __restrict ratio) {
    TakeLayersBody(draws, out, taken, n, x, ratio);
}
#endif
void TakeLayersBaseline(const std::uint64_t* __restrict draws, double* __restrict out,
                        std::uint8_t* __restrict taken, std::size_t n, const double* __restrict x,
                        const double* __restrict ratio) {
    TakeLayersBody(draws, out, taken, n, x, ratio);
}

void TakeLayers(const std::uint64_t* draws, double* out, std::uint8_t* taken, std::size_t n,
                const double* x, const double* ratio) {
    using linearcode::InstructionSet;
    using Path = decltype(&TakeLayersBaseline);
    // clang-format off
    static const Path path = linearcode::FirstRunnable<Path>({
#if defined(BCH_X86_PATHS)
        {InstructionSet::kAvx512, &TakeLayersAvx512},
        {InstructionSet::kAvx2, &TakeLayersAvx2},
#endif
        {InstructionSet::kBaseline, &TakeLayersBaseline},
    });
    // clang-format on
    path(draws, out, taken, n, x, ratio);
}

// A draw that missed the fast path, settled from `random`: a point of the layer's wedge under
// the density, the tail for the base layer, or a new draw.
double SettleDraw(std::uint64_t draw, Xoshiro256& random) {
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
        if (height < Density(x)) return x;
        draw = random();
    }
}

}  // namespace

NormalDraws::NormalDraws(std::uint64_t seed, std::uint64_t stream)
    : wide_(seed, stream), fallback_(seed, stream ^ 0x9E3779B97F4A7C15u) {}

void NormalDraws::Draw(double* out, std::size_t n) {
    const Ziggurat& z = Layers();
    const std::size_t whole =
        (n + WideXoshiro::kLanes - 1) / WideXoshiro::kLanes * WideXoshiro::kLanes;
    wide_.Fill(draws_.data(), whole);
    alignas(8) std::array<std::uint8_t, kBatch> taken;
    TakeLayers(draws_.data(), out, taken.data(), n, z.x.data(), z.ratio.data());
    // Eight flags at a time: about one draw in a hundred is left to settle.
    constexpr std::uint64_t kAllTaken = 0x0101010101010101u;
    std::size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        std::uint64_t flags;
        std::memcpy(&flags, taken.data() + k, sizeof flags);
        if (flags == kAllTaken) continue;
        for (std::size_t j = k; j < k + 8; ++j) {
            if (taken[j] == 0) out[j] = SettleDraw(draws_[j], fallback_);
        }
    }
    for (; k < n; ++k) {
        if (taken[k] == 0) out[k] = SettleDraw(draws_[k], fallback_);
    }
}

[[gnu::always_inline]] inline void DecideBitsBody(const double* __restrict noise,
                                                  CodeWord32* __restrict words, std::size_t frames,
                                                  std::size_t bits, double decision) {
    for (std::size_t f = 0; f < frames; ++f) {
        const CodeWord32 word = words[f];
        CodeWord32 errors = 0;
        for (std::size_t bit = 0; bit < bits; ++bit) {
            // The noise with its sign turned for a 1, against -decision: the sign by XOR, exact.
            const std::uint64_t sign = static_cast<std::uint64_t>(word >> bit & 1u) << 63;
            const double turned =
                std::bit_cast<double>(std::bit_cast<std::uint64_t>(noise[bit]) ^ sign);
            errors |= static_cast<CodeWord32>(turned < -decision) << bit;
        }
        noise += bits;
        words[f] = word ^ errors;
    }
}

// DecideBitsBody compiled for AVX-512 and AVX2 beside the baseline, the fastest that runs chosen
// once.
#if defined(BCH_X86_PATHS)
BCH_TARGET_AVX512 void DecideBitsAvx512(const double* __restrict noise,
                                        CodeWord32* __restrict words, std::size_t frames,
                                        std::size_t bits, double decision) {
    DecideBitsBody(noise, words, frames, bits, decision);
}
BCH_TARGET_AVX2 void DecideBitsAvx2(const double* __restrict noise, CodeWord32* __restrict words,
                                    std::size_t frames, std::size_t bits, double decision) {
    DecideBitsBody(noise, words, frames, bits, decision);
}
#endif
void DecideBitsBaseline(const double* __restrict noise, CodeWord32* __restrict words,
                        std::size_t frames, std::size_t bits, double decision) {
    DecideBitsBody(noise, words, frames, bits, decision);
}

void DecideBits(const double* noise, CodeWord32* words, std::size_t frames, std::size_t bits,
                double decision) {
    using linearcode::InstructionSet;
    using Path = decltype(&DecideBitsBaseline);
    // clang-format off
    static const Path path = linearcode::FirstRunnable<Path>({
#if defined(BCH_X86_PATHS)
        {InstructionSet::kAvx512, &DecideBitsAvx512},
        {InstructionSet::kAvx2, &DecideBitsAvx2},
#endif
        {InstructionSet::kBaseline, &DecideBitsBaseline},
    });
    // clang-format on
    path(noise, words, frames, bits, decision);
}

double DrawNormalTail(Xoshiro256& random) {
    for (;;) {
        const double x = -std::log(random.Open01()) / kZigguratR;
        const double y = -std::log(random.Open01());
        if (y + y >= x * x) return kZigguratR + x;
    }
}

}  // namespace analysis
