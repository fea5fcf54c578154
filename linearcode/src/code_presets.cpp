// Cyclic and Hsiao codes, the presets and the code names that pick one.
#include "linearcode/code_presets.h"

#include <bit>
#include <charconv>
#include <functional>
#include <utility>

#include "linearcode/code_error.h"
#include "linearcode/decoder_rom.h"
#include "linearcode/hex_text.h"

namespace linearcode {

static int DegreeOf(std::uint32_t polynomial) { return 31 - std::countl_zero(polynomial); }

// x^e mod g(x), g of degree m, as an m-bit value (bit j the coefficient of x^j).
static std::uint32_t PowerOfXMod(int e, std::uint32_t generator) {
    const int m = DegreeOf(generator);
    std::uint32_t remainder = 1;
    for (int step = 0; step < e; ++step) {
        remainder <<= 1;
        if ((remainder >> m & 1u) != 0) remainder ^= generator;
    }
    return remainder;
}

static std::string CodeNameOf(std::uint32_t generator, int length, bool extended) {
    return "poly:0x" + ShortestHex(generator) + "," + std::to_string(length) +
           (extended ? ",+parity" : "");
}

static LinearCode MakeNamedCyclicCode(const std::string& name, std::uint32_t generator, int length,
                                      bool extended, int romFieldBits = 0) {
    const std::string codeName = CodeNameOf(generator, length, extended);
    if (generator == 0 || (generator & 1u) == 0) {
        throw CodeError(codeName +
                        ": the generator has no constant term, so it divides no x^N - 1");
    }
    const int m = DegreeOf(generator);
    if (m < 1 || length <= m) {
        throw CodeError(codeName + ": the generator's degree " + std::to_string(m) +
                        " leaves no data bit in length " + std::to_string(length));
    }
    const int n = length + (extended ? 1 : 0);
    const int r = m + (extended ? 1 : 0);
    if (n > kMaxLength || r > kMaxChecks) {
        throw CodeError(codeName + ": a code of length " + std::to_string(n) + " with " +
                        std::to_string(r) + " checks is beyond " + std::to_string(kMaxLength) +
                        " positions and 24 checks");
    }
    if (PowerOfXMod(length, generator) != 1) {
        throw CodeError(codeName + ": the generator does not divide x^" + std::to_string(length) +
                        " - 1");
    }
    std::vector<std::uint32_t> columns(static_cast<std::size_t>(n));
    for (int i = 0; i < length; ++i) {
        const std::uint32_t remainder = PowerOfXMod(length - 1 - i, generator);
        columns[static_cast<std::size_t>(i)] =
            extended
                ? remainder << 1 | ((1u + static_cast<unsigned>(std::popcount(remainder))) & 1u)
                : remainder;
    }
    if (extended) columns[static_cast<std::size_t>(length)] = 1;

    CodeDescription description;
    description.name = name.empty() ? codeName : name;
    for (int i = 0; i < length - m; ++i) description.dataIndices.push_back(i);
    description.cyclic = CyclicForm{generator, length, extended};
    description.romFieldBits = romFieldBits;
    return LinearCode(ParityCheckMatrix(r, std::move(columns)), std::move(description));
}

LinearCode MakeCyclicCode(std::uint32_t generator, int length, bool extended) {
    return MakeNamedCyclicCode({}, generator, length, extended);
}

static LinearCode MakeNamedHsiaoCode(const std::string& name, int checks, int dataBits) {
    if (checks < 1 || checks > kMaxChecks || dataBits < 1 || checks + dataBits > kMaxLength) {
        throw CodeError("a Hsiao code with " + std::to_string(dataBits) + " data bits and " +
                        std::to_string(checks) + " checks is beyond " + std::to_string(kMaxLength) +
                        " positions and 24 checks");
    }
    std::vector<std::uint32_t> columns;
    // Row sets of weight w in lexicographic order: the next set after {a_1 < ... < a_w} raises the
    // last element that can rise and puts the following ones right after it.
    for (int weight = 3; weight <= checks && static_cast<int>(columns.size()) < dataBits;
         weight += 2) {
        std::vector<int> rowSet(static_cast<std::size_t>(weight));
        for (int e = 0; e < weight; ++e) rowSet[static_cast<std::size_t>(e)] = e + 1;
        while (static_cast<int>(columns.size()) < dataBits) {
            std::uint32_t column = 0;
            for (const int row : rowSet) column |= std::uint32_t{1} << (checks - row);
            columns.push_back(column);
            int e = weight - 1;
            while (e >= 0 && rowSet[static_cast<std::size_t>(e)] == checks - (weight - 1 - e)) --e;
            if (e < 0) break;
            ++rowSet[static_cast<std::size_t>(e)];
            for (int f = e + 1; f < weight; ++f)
                rowSet[static_cast<std::size_t>(f)] = rowSet[static_cast<std::size_t>(f - 1)] + 1;
        }
    }
    if (static_cast<int>(columns.size()) < dataBits) {
        throw CodeError(std::to_string(checks) + " rows have only " +
                        std::to_string(columns.size()) +
                        " odd-weight columns of weight 3 or more, fewer than " +
                        std::to_string(dataBits) + " data bits");
    }
    for (int row = 1; row <= checks; ++row) columns.push_back(std::uint32_t{1} << (checks - row));

    CodeDescription description;
    description.name =
        name.empty() ? "hsiao-" + std::to_string(checks + dataBits) + "-" + std::to_string(dataBits)
                     : name;
    for (int i = 0; i < dataBits; ++i) description.dataIndices.push_back(i);
    return LinearCode(ParityCheckMatrix(checks, std::move(columns)), std::move(description));
}

LinearCode MakeHsiaoCode(int checks, int dataBits) {
    return MakeNamedHsiaoCode({}, checks, dataBits);
}

namespace {

struct Preset {
    const char* name;
    std::function<LinearCode(const std::string&)> make;
};

const std::vector<Preset>& Presets() {
    const auto cyclic = [](std::uint32_t g, int length, bool extended, int romFieldBits = 0) {
        return [=](const std::string& name) {
            return MakeNamedCyclicCode(name, g, length, extended, romFieldBits);
        };
    };
    const auto hsiao = [](int checks, int dataBits) {
        return [=](const std::string& name) { return MakeNamedHsiaoCode(name, checks, dataBits); };
    };
    static const std::vector<Preset> presets = {
        // The bench's code, with the five-bit position field of its decoder ROM.
        {"bch-32-21", cyclic(0x769, 31, true, kBenchFieldBits)},
        {"hamming-7-4", cyclic(0xB, 7, false)},
        {"hamming-8-4", cyclic(0xB, 7, true)},
        {"golay-23-12", cyclic(0xC75, 23, false)},
        {"golay-24-12", cyclic(0xC75, 23, true)},
        {"bch-15-7", cyclic(0x1D1, 15, false)},
        {"bch-63-51", cyclic(0x1539, 63, false)},
        {"hsiao-22-16", hsiao(6, 16)},
        {"hsiao-39-32", hsiao(7, 32)},
        {"hsiao-72-64", hsiao(8, 64)},
        // The wide codes of memory buses: SEC-DED for 128- and 256-bit words, and the
        // double-error-correcting BCH codes of length 2^m - 1, m = 7..10, each g(x) the product of
        // the minimal polynomials of alpha and alpha^3 over the primitive polynomial named.
        {"hsiao-137-128", hsiao(9, 128)},
        {"hsiao-266-256", hsiao(10, 256)},
        {"bch-127-113", cyclic(0x4377, 127, false)},       // x^7 + x^3 + 1
        {"bch-255-239", cyclic(0x16F63, 255, false)},      // 0x11D
        {"bch-511-493", cyclic(0x495C9, 511, false)},      // 0x211
        {"bch-1023-1003", cyclic(0x101877, 1023, false)},  // 0x409
    };
    return presets;
}

// A whole text as a number: hexadecimal after "0x" where allowed, else decimal.
bool ParseNumber(std::string_view text, std::uint32_t& value, bool hexAllowed) {
    int base = 10;
    if (hexAllowed && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

std::vector<std::string> PresetNames() {
    std::vector<std::string> names;
    for (const Preset& preset : Presets()) names.emplace_back(preset.name);
    return names;
}

LinearCode MakePreset(std::string_view name) {
    for (const Preset& preset : Presets()) {
        if (name == preset.name) return preset.make(preset.name);
    }
    std::string known;
    for (const Preset& preset : Presets())
        known += (known.empty() ? "" : ", ") + std::string(preset.name);
    throw CodeError("no code is named \"" + std::string(name) + "\"; the presets are " + known +
                    ", or poly:G,N[,+parity]");
}

LinearCode MakeCode(std::string_view codeName) {
    constexpr std::string_view kPoly = "poly:";
    if (codeName.substr(0, kPoly.size()) != kPoly) return MakePreset(codeName);
    std::vector<std::string_view> fields;
    for (std::string_view rest = codeName.substr(kPoly.size());;) {
        const std::size_t comma = rest.find(',');
        fields.push_back(rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    std::uint32_t generator = 0;
    std::uint32_t length = 0;
    const bool extended = fields.size() == 3 && fields[2] == "+parity";
    if (fields.size() < 2 || fields.size() > 3 || (fields.size() == 3 && !extended) ||
        !ParseNumber(fields[0], generator, true) || !ParseNumber(fields[1], length, false) ||
        length > static_cast<std::uint32_t>(kMaxLength)) {
        throw CodeError("\"" + std::string(codeName) +
                        "\" is not poly:G,N or poly:G,N,+parity with a generator G (0x... or "
                        "decimal) and a length N");
    }
    return MakeCyclicCode(generator, static_cast<int>(length), extended);
}

}  // namespace linearcode
