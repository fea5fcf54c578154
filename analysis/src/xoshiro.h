// The channel simulation's generator: xoshiro256++ (linearcode/xoshiro.h), its state filled by
// splitmix64 from (seed, stream), one generator per chunk of frames and per stream within it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "linearcode/splitmix.h"
#include "linearcode/xoshiro.h"

namespace analysis {

using linearcode::SplitMix64;

class Xoshiro256 {
public:
    Xoshiro256(std::uint64_t seed, std::uint64_t chunk) {
        std::uint64_t a = seed, b = chunk ^ 0x5851F42D4C957F2Du;
        std::uint64_t x = SplitMix64(a) ^ SplitMix64(b);
        for (std::uint64_t& word : s_) word = SplitMix64(x);
    }

    std::uint64_t operator()() {
        const std::uint64_t result = linearcode::XoshiroPlusPlus(s_[0], s_[3]);
        linearcode::XoshiroStep(s_[0], s_[1], s_[2], s_[3]);
        return result;
    }

    // Uniform in (0, 1], 53 bits.
    double Open01() { return static_cast<double>((operator()() >> 11) + 1) * 0x1p-53; }

private:
    std::array<std::uint64_t, 4> s_{};
};

// Eight xoshiro256++ generators side by side, their states filled by splitmix64 from (seed,
// stream): draw 8t + j is generator j's t-th output, so that one step of all eight is one vector
// operation where the processor has them, and the same integers where it has not.
class WideXoshiro {
public:
    static constexpr std::size_t kLanes = 8;
    WideXoshiro(std::uint64_t seed, std::uint64_t stream);
    // out[0, n), n a multiple of kLanes.
    void Fill(std::uint64_t* out, std::size_t n);
    // The state, word w of lane j at 8 w + j, for a vector path that steps the lanes itself.
    std::uint64_t* State() { return state_.data(); }

private:
    alignas(64) std::array<std::uint64_t, 4 * kLanes> state_{};  // word w of lane j at w 8 + j
};

// WideXoshiro's numbers one at a time, in its order, from a batch filled ahead: a scalar
// generator's call costs a load.
class BufferedXoshiro {
public:
    BufferedXoshiro(std::uint64_t seed, std::uint64_t stream) : wide_(seed, stream) {}

    std::uint64_t operator()() {
        if (next_ == kBuffered) {
            wide_.Fill(buffer_.data(), kBuffered);
            next_ = 0;
        }
        return buffer_[next_++];
    }

    // Uniform in (0, 1], 53 bits.
    double Open01() { return static_cast<double>((operator()() >> 11) + 1) * 0x1p-53; }

private:
    static constexpr std::size_t kBuffered = 512;
    WideXoshiro wide_;
    std::size_t next_ = kBuffered;
    alignas(64) std::array<std::uint64_t, kBuffered> buffer_{};
};

}  // namespace analysis
