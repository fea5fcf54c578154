// Word streams (word_stream.h). The loops over lines and records run a million times a second,
// so the digits are read and written with small tables rather than through the streams library.
#include "linearcode/word_stream.h"

#include <array>
#include <optional>

namespace linearcode {
namespace {

// Neighbouring bits, pairs and nibbles swapped, then the bytes: bit i lands at 63 - i.
std::uint64_t Reverse64(std::uint64_t x) {
    x = (x >> 1 & 0x5555555555555555u) | (x & 0x5555555555555555u) << 1;
    x = (x >> 2 & 0x3333333333333333u) | (x & 0x3333333333333333u) << 2;
    x = (x >> 4 & 0x0F0F0F0F0F0F0F0Fu) | (x & 0x0F0F0F0F0F0F0F0Fu) << 4;
    return __builtin_bswap64(x);
}

// 0..15 for a hexadecimal digit, 16 for any other byte.
constexpr std::array<std::uint8_t, 256> MakeDigitValues() {
    std::array<std::uint8_t, 256> table{};
    table.fill(16);
    for (int d = 0; d < 10; ++d) table['0' + d] = static_cast<std::uint8_t>(d);
    for (int d = 0; d < 6; ++d) {
        table['A' + d] = static_cast<std::uint8_t>(10 + d);
        table['a' + d] = static_cast<std::uint8_t>(10 + d);
    }
    return table;
}

constexpr auto kDigitValues = MakeDigitValues();
constexpr char kHexCharacters[] = "0123456789ABCDEF";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The digits of a value wider than 128 bits, the last digit bits 0..3: each digit lands in its
// own place, so no shift of the whole word runs per digit.
LineReading ReadWideHex(std::string_view digits, int width) {
    LineReading reading;
    reading.digits = static_cast<int>(digits.size());
    for (std::size_t d = 0; d < digits.size(); ++d) {
        const unsigned digit =
            kDigitValues[static_cast<unsigned char>(digits[digits.size() - 1 - d])];
        if (digit > 15) {
            reading.problem = LineProblem::kNotHexadecimal;
            return reading;
        }
        const std::size_t bit = 4 * d;
        if (bit < static_cast<std::size_t>(Word::kBits)) {
            const int lane = static_cast<int>(bit / Word::kLaneBits);
            reading.value.setLane(
                lane, reading.value.lane(lane) | std::uint64_t{digit} << (bit % Word::kLaneBits));
        }
    }
    if (reading.digits > HexDigitsOfWidth(width)) {
        reading.problem = LineProblem::kTooLong;
        reading.value = Word();
        return reading;
    }
    if ((reading.value & ~Word::FirstBits(width)).any()) reading.problem = LineProblem::kTooWide;
    return reading;
}

}  // namespace

std::string_view BitOrderName(BitOrder order) {
    return order == BitOrder::kMsbFirst ? "msb-first" : "lsb-first";
}

Word ShiftDown(const Word& value, int count) {
    if (count == 0) return value;
    const int lanes = count / Word::kLaneBits, bits = count % Word::kLaneBits;
    Word shifted;
    for (int j = 0; j + lanes < Word::kLanes; ++j) {
        std::uint64_t lane = value.lane(j + lanes) >> bits;
        if (bits != 0 && j + lanes + 1 < Word::kLanes)
            lane |= value.lane(j + lanes + 1) << (Word::kLaneBits - bits);
        shifted.setLane(j, lane);
    }
    return shifted;
}

Word ShiftUp(const Word& value, int count) {
    if (count == 0) return value;
    const int lanes = count / Word::kLaneBits, bits = count % Word::kLaneBits;
    Word shifted;
    for (int j = lanes; j < Word::kLanes; ++j) {
        std::uint64_t lane = value.lane(j - lanes) << bits;
        if (bits != 0 && j - lanes >= 1)
            lane |= value.lane(j - lanes - 1) >> (Word::kLaneBits - bits);
        shifted.setLane(j, lane);
    }
    return shifted;
}

Word128 ReverseLowBits(const Word128& value, int width) {
    if (width <= Word128::kLaneBits) {
        return {Reverse64(value.lane(0)) >> (Word128::kLaneBits - width), 0};
    }
    // Reversing the low 128 bits puts bit i at 127 - i; moving down by 128 - width puts it at
    // width - 1 - i and drops the bits from width on, which land below bit 0.
    const std::uint64_t high = Reverse64(value.lane(0)), low = Reverse64(value.lane(1));
    const int count = Word128::kBits - width;
    if (count == 0) return {low, high};
    return {low >> count | high << (Word128::kLaneBits - count), high >> count};
}

Word ReverseLowBits(const Word& value, int width) {
    if (width <= Word128::kBits) return Word(ReverseLowBits(Word128(value), width));
    // The same over every lane: bit i at kBits - 1 - i, then down by kBits - width.
    Word reversed;
    for (int j = 0; j < Word::kLanes; ++j)
        reversed.setLane(j, Reverse64(value.lane(Word::kLanes - 1 - j)));
    return ShiftDown(reversed, Word::kBits - width);
}

namespace {

// The line's digits between blanks and after "0x", or the reading that skips it.
std::optional<std::string_view> DigitsOfLine(std::string_view line) {
    std::size_t begin = 0, end = line.size();
    while (begin < end && IsBlank(line[begin])) ++begin;
    while (end > begin && IsBlank(line[end - 1])) --end;
    if (begin == end || line[begin] == '#') return std::nullopt;
    if (end - begin > 2 && line[begin] == '0' && (line[begin + 1] == 'x' || line[begin + 1] == 'X'))
        begin += 2;
    return line.substr(begin, end - begin);
}

// The digits of a value of up to 128 bits.
NarrowLineReading ReadNarrowHex(std::string_view digits, int width) {
    NarrowLineReading reading;
    reading.digits = static_cast<int>(digits.size());
    std::uint64_t low = 0, high = 0;
    for (const char c : digits) {
        const unsigned digit = kDigitValues[static_cast<unsigned char>(c)];
        if (digit > 15) {
            reading.problem = LineProblem::kNotHexadecimal;
            return reading;
        }
        high = high << 4 | low >> 60;
        low = low << 4 | digit;
    }
    if (reading.digits > HexDigitsOfWidth(width)) {
        reading.problem = LineProblem::kTooLong;
        return reading;
    }
    reading.value = Word128(low, high);
    // The bits from `width` on, in the two lanes the digits filled.
    const bool tooWide = width < Word128::kLaneBits
                             ? (low >> width | high) != 0
                             : width < Word128::kBits && high >> (width - Word128::kLaneBits) != 0;
    if (tooWide) reading.problem = LineProblem::kTooWide;
    return reading;
}

}  // namespace

NarrowLineReading ReadNarrowHexLine(std::string_view line, int width) {
    const std::optional<std::string_view> digits = DigitsOfLine(line);
    if (!digits) return {LineProblem::kSkipped, {}, 0};
    return ReadNarrowHex(*digits, width);
}

LineReading ReadHexLine(std::string_view line, int width) {
    const std::optional<std::string_view> digits = DigitsOfLine(line);
    if (!digits) return {LineProblem::kSkipped, {}, 0};
    if (width > Word128::kBits) return ReadWideHex(*digits, width);
    const NarrowLineReading narrow = ReadNarrowHex(*digits, width);
    return {narrow.problem, Word(narrow.value), narrow.digits};
}

std::string DescribeLineProblem(const NarrowLineReading& reading, int width,
                                std::string_view what) {
    return DescribeLineProblem(LineReading{reading.problem, Word(reading.value), reading.digits},
                               width, what);
}

std::string DescribeLineProblem(const LineReading& reading, int width, std::string_view what) {
    const std::string digits = std::to_string(HexDigitsOfWidth(width));
    switch (reading.problem) {
        case LineProblem::kNotHexadecimal:
            return "is not hexadecimal: a " + std::string(what) + " is up to " + digits +
                   " hexadecimal digits";
        case LineProblem::kTooLong:
            return "has " + std::to_string(reading.digits) + " hexadecimal digits, more than the " +
                   digits + " of a " + std::string(what);
        case LineProblem::kTooWide:
            return "holds a " + std::string(what) + " wider than " + std::to_string(width) +
                   " bits";
        case LineProblem::kNone:
        case LineProblem::kSkipped:
            break;
    }
    return "is fine";
}

char* WriteHex(char* out, const Word128& value, int width) {
    const int digits = HexDigitsOfWidth(width);
    const std::uint64_t low = value.lane(0);
    if (width <= Word128::kLaneBits) {
        for (int d = 0; d < digits; ++d)
            out[d] = kHexCharacters[low >> (4 * (digits - 1 - d)) & 0xFu];
        return out + digits;
    }
    // The digits of lane 1, then the sixteen of lane 0.
    const int highDigits = digits - Word128::kLaneBits / 4;
    const std::uint64_t high = value.lane(1);
    for (int d = 0; d < highDigits; ++d)
        out[d] = kHexCharacters[high >> (4 * (highDigits - 1 - d)) & 0xFu];
    for (int d = 0; d < Word128::kLaneBits / 4; ++d)
        out[highDigits + d] = kHexCharacters[low >> (4 * (15 - d)) & 0xFu];
    return out + digits;
}

char* WriteHex(char* out, const Word& value, int width) {
    const int digits = HexDigitsOfWidth(width);
    if (width <= Word128::kBits) return WriteHex(out, Word128(value), width);
    for (int d = 0; d < digits; ++d) {
        const int shift = 4 * (digits - 1 - d);
        const std::uint64_t lane = value.lane(shift / Word::kLaneBits);
        out[d] = kHexCharacters[lane >> (shift % Word::kLaneBits) & 0xFu];
    }
    return out + digits;
}

void AppendHex(std::string& out, const Word& value, int width) {
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(HexDigitsOfWidth(width)));
    WriteHex(out.data() + start, value, width);
}

Word ValueOfRecord(std::span<const std::uint8_t> record) {
    Word value;
    for (std::size_t b = 0; b < record.size() && b < Word::kBits / 8; ++b) {
        const int lane = static_cast<int>(b / 8);
        value.setLane(lane, value.lane(lane) | std::uint64_t{record[b]} << (8 * (b % 8)));
    }
    return value;
}

void AppendRecord(std::string& out, const Word& value, int bytes) {
    for (int b = 0; b < bytes; ++b) out += static_cast<char>(value.byte(b));
}

}  // namespace linearcode
