// Counts are read exactly: the digits of the mantissa, stripped of zeros that a negative
// exponent takes away, times the power of ten that is left, each step checked for overflow.
// Real numbers are read by std::from_chars, which rounds correctly.
#include "numbers.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace bchtool {
namespace {

constexpr std::uint64_t kMaxCount = std::numeric_limits<std::uint64_t>::max();
constexpr const char* kCountForms = "write decimal digits, e.g. 1000000, or a form such as 1e6";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TakeDigits(std::string_view text, std::size_t& at) {
    const std::size_t start = at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    return text.substr(start, at - start);
}

// The parts of [digits][.digits][(e|E)[+|-]digits], or false when the text is not of that form.
struct CountParts {
    std::string_view whole, fraction, exponent;
    bool point = false, hasExponent = false, negativeExponent = false;
};

bool SplitCount(std::string_view text, CountParts& parts) {
    std::size_t at = 0;
    parts.whole = TakeDigits(text, at);
    if (at < text.size() && text[at] == '.') {
        parts.point = true;
        parts.fraction = TakeDigits(text, ++at);
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        parts.hasExponent = true;
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            parts.negativeExponent = text[at++] == '-';
        parts.exponent = TakeDigits(text, at);
        if (parts.exponent.empty()) return false;
    }
    return at == text.size() && !(parts.whole.empty() && parts.fraction.empty());
}

}  // namespace

CountReading ReadCount(std::string_view text, std::uint64_t least, std::uint64_t most) {
    const std::string typed(text);
    CountReading reading;
    if (text.size() > 1 && text[0] == '-' && (IsDigit(text[1]) || text[1] == '.')) {
        reading.problem = typed + " is negative; " + kCountForms;
        return reading;
    }
    CountParts parts;
    if (!SplitCount(text, parts)) {
        reading.problem = "'" + typed + "' is not a count: " + kCountForms;
        return reading;
    }

    // value = digits * 10^scale. Exponents beyond any count's reach saturate.
    std::string digits = std::string(parts.whole) + std::string(parts.fraction);
    std::int64_t exponent = 0;
    for (const char c : parts.exponent)
        exponent = std::min<std::int64_t>(exponent * 10 + (c - '0'), 100000);
    std::int64_t scale = (parts.negativeExponent ? -exponent : exponent) -
                         static_cast<std::int64_t>(parts.fraction.size());
    const std::size_t firstNonZero = digits.find_first_not_of('0');
    digits = firstNonZero == std::string::npos ? "" : digits.substr(firstNonZero);
    while (scale < 0 && !digits.empty() && digits.back() == '0') {
        digits.pop_back();
        ++scale;
    }
    if (scale < 0 && !digits.empty()) {
        reading.problem =
            parts.hasExponent || parts.fraction.find_first_not_of('0') != std::string_view::npos
                ? typed + " is not a whole number"
                : "'" + typed + "' is not a count: " + kCountForms;
        return reading;
    }
    if (parts.point && !parts.hasExponent) {  // 1.0: whole, but not a form a count is written in
        reading.problem = "'" + typed + "' is not a count: " + kCountForms;
        return reading;
    }

    bool overflow = false;
    std::uint64_t value = 0;
    for (const char c : digits) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        overflow = overflow || value > (kMaxCount - digit) / 10;
        value = value * 10 + digit;
    }
    for (std::int64_t i = 0; i < scale && value != 0 && !overflow; ++i) {
        overflow = value > kMaxCount / 10;
        value *= 10;
    }
    if (overflow || value > most) {
        reading.problem = typed + " is more than " + std::to_string(most) + ", the most it takes";
    } else if (value < least) {
        reading.problem = typed + " is less than " + std::to_string(least) + ", the least it takes";
    } else {
        reading.value = value;
    }
    return reading;
}

RealReading ReadReal(std::string_view text) {
    RealReading reading;
    std::string_view number = text;
    if (number.size() > 1 && number[0] == '+' && number[1] != '-') number.remove_prefix(1);
    const char* const end = number.data() + number.size();
    const auto [stop, error] = std::from_chars(number.data(), end, reading.value);
    const std::string typed(text);
    if (error == std::errc::result_out_of_range) {
        reading.problem = typed + " is too large or too small for a double";
    } else if (error != std::errc{} || stop != end) {
        reading.problem = "'" + typed + "' is not a number";
    } else if (!std::isfinite(reading.value)) {
        reading.problem = typed + " is not a finite number";
    }
    return reading;
}

CLI::Validator Count(std::uint64_t least, std::uint64_t most) {
    return CLI::Validator(
        [least, most](std::string& text) {
            const CountReading reading = ReadCount(text, least, most);
            if (reading.problem.empty()) text = std::to_string(reading.value);
            return reading.problem;
        },
        "");
}

CLI::Validator RealNumber() {
    return CLI::Validator(
        [](std::string& text) {
            const RealReading reading = ReadReal(text);
            if (!reading.problem.empty()) return reading.problem;
            // Hexadecimal digits carry the double exactly through CLI11's strtold.
            char hex[40];
            const double magnitude = std::fabs(reading.value);
            const auto result =
                std::to_chars(hex, hex + sizeof hex, magnitude, std::chars_format::hex);
            text = std::string(std::signbit(reading.value) ? "-0x" : "0x") +
                   std::string(hex, result.ptr);
            return std::string();
        },
        "");
}

}  // namespace bchtool
