// Error injection and the encode button.
#include "blockcode/encoder.h"

#include <chrono>
#include <ctime>
#include <random>

namespace blockcode {
namespace {

// Milliseconds since local midnight, the injection's seed.
std::uint32_t MillisecondsSinceMidnight() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    return static_cast<std::uint32_t>(
        (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 1000 + millis);
}

}  // namespace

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
