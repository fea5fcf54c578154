// Systematic encoder of the (31,21) BCH code with generator 0x769, plus the even-parity bit.
//
// Each check bit is a parity of the 21 data bits. The masks are derived at compile time from
// the generator: data entry i is the coefficient of x^(20-i) in d(x), so it contributes
// x^(30-i) mod g(x) to the remainder, whose x^m coefficient lands in entry 30 - m.
#include "blockcode/encoder.h"

#include <bit>
#include <chrono>
#include <ctime>
#include <random>

namespace blockcode {
namespace {

constexpr std::uint32_t kGenerator = 0x769;  // x^10 + x^9 + x^8 + x^6 + x^5 + x^3 + 1
constexpr int kRemainderBits = 10;

// x^n mod g(x), as a 10-bit number with bit m the coefficient of x^m.
constexpr std::uint32_t PowerOfXModGenerator(int n) {
    std::uint32_t r = 1;
    for (int step = 0; step < n; ++step) {
        r <<= 1;
        if (r & (1u << kRemainderBits)) r ^= kGenerator;
    }
    return r;
}

// kCheckMasks[m]: the data entries (bit i = entry i) whose sum gives remainder coefficient x^m.
constexpr std::array<std::uint32_t, kRemainderBits> MakeCheckMasks() {
    std::array<std::uint32_t, kRemainderBits> masks{};
    for (int i = 0; i < kDataBits; ++i) {
        const std::uint32_t contribution = PowerOfXModGenerator(30 - i);
        for (int m = 0; m < kRemainderBits; ++m) {
            if (contribution & (1u << m)) masks[m] |= 1u << i;
        }
    }
    return masks;
}

constexpr auto kCheckMasks = MakeCheckMasks();

std::uint8_t ParityOf(std::uint32_t x) { return static_cast<std::uint8_t>(std::popcount(x) & 1); }

// Milliseconds since local midnight, the injection's seed.
std::uint32_t MillisecondsSinceMidnight() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    return static_cast<std::uint32_t>((local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 1000 +
                                      millis);
}

}  // namespace

void EncodeBCH(CodeBits& bits) {
    std::uint32_t data = 0;
    for (int i = 0; i < kDataBits; ++i) data |= static_cast<std::uint32_t>(bits[i] & 1u) << i;

    std::uint32_t parity = ParityOf(data);
    for (int m = 0; m < kRemainderBits; ++m) {
        const std::uint8_t check = ParityOf(data & kCheckMasks[m]);
        bits[30 - m] = check;
        parity ^= check;
    }
    bits[kPositions - 1] = static_cast<std::uint8_t>(parity);
}

void InjectError(CodeBits& bits) {
    std::mt19937 generator(MillisecondsSinceMidnight());
    std::uniform_int_distribution<int> entry(0, kPositions - 2);
    const int r = entry(generator);
    bits[r] = static_cast<std::uint8_t>(~bits[r] & 1u);
}

EncodeTexts EncodeAction(std::string_view inputText, bool injectFlag) {
    CodeBits bits = BitsFromText(inputText);
    EncodeBCH(bits);
    EncodeTexts texts;
    texts.codeText = TextFromBits(bits);
    if (injectFlag) InjectError(bits);
    texts.receivedText = TextFromBits(bits);
    return texts;
}

}  // namespace blockcode
