// Systematic encoder of the (31,21) BCH code with generator 0x769, plus the even-parity bit.
//
// The eleven check entries 21..31 are a linear function of the 21 data entries. Data entry i is
// the coefficient of x^(20-i) in d(x), so it contributes x^(30-i) mod g(x) to the remainder, and
// the remainder's x^m coefficient lands in entry 30 - m; the parity entry 31 takes the data bit
// itself and its remainder bits. Written as an 11-bit number with entry 21 as its most
// significant bit, the checks of a block are the XOR of its data bits' contributions, which
// three tables give a whole byte of data entries at a time.
#include "blockcode/encoder.h"

#include <bit>
#include <chrono>
#include <ctime>
#include <random>

#include "blockcode/bit_packing.h"

namespace blockcode {
namespace {

constexpr std::uint32_t kGenerator = 0x769;  // x^10 + x^9 + x^8 + x^6 + x^5 + x^3 + 1
constexpr int kRemainderBits = 10;
constexpr int kFirstCheckEntry = kDataBits;  // entries 21..31

// x^n mod g(x), as a 10-bit number with bit m the coefficient of x^m.
constexpr std::uint32_t PowerOfXModGenerator(int n) {
    std::uint32_t r = 1;
    for (int step = 0; step < n; ++step) {
        r <<= 1;
        if (r & (1u << kRemainderBits)) r ^= kGenerator;
    }
    return r;
}

// The check entries that data entry i sets, entry 21 as bit 10 down to entry 31 as bit 0.
constexpr std::uint16_t ChecksOfDataEntry(int i) {
    const std::uint32_t remainder = PowerOfXModGenerator(30 - i);  // x^m -> entry 30 - m -> bit m + 1
    const std::uint32_t parity = (1u + static_cast<std::uint32_t>(std::popcount(remainder))) & 1u;
    return static_cast<std::uint16_t>(remainder << 1 | parity);
}

// kChecksOfByte[c][v]: the checks of data entries 8c..8c+7 holding the bits of v (bit j = entry 8c+j).
constexpr std::array<std::array<std::uint16_t, 256>, 3> MakeChecksOfByte() {
    std::array<std::array<std::uint16_t, 256>, 3> table{};
    for (int c = 0; c < 3; ++c) {
        for (unsigned v = 0; v < 256; ++v) {
            for (int j = 0; j < 8 && 8 * c + j < kDataBits; ++j) {
                if (v >> j & 1u) table[c][v] ^= ChecksOfDataEntry(8 * c + j);
            }
        }
    }
    return table;
}

constexpr auto kChecksOfByte = MakeChecksOfByte();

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
    const CodeWord data = PackBits(bits) & ((CodeWord{1} << kDataBits) - 1);
    const unsigned checks =
        kChecksOfByte[0][data & 0xFF] ^ kChecksOfByte[1][data >> 8 & 0xFF] ^ kChecksOfByte[2][data >> 16];
    ScatterElevenBitsMsbFirst(checks, &bits[kFirstCheckEntry]);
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
