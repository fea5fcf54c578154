// The numbers on bchtool's command line, read by one set of rules for every option.
//
// A count (--frames, --errors, --seed, --threads, --per-decade) is decimal digits, "010" being
// ten, or a power-of-ten form whose value is a whole number: 1e6, 2.5e7, 1E+9, 1000e-3. No sign,
// no "0x", no fraction without an exponent; 2.5e0 and 1e-3 are not whole. A count outside the
// option's range is refused, never capped.
//
// A real number (--p, --ebn0, --confidence) is decimal, with an optional sign, fraction and
// exponent; "inf", "nan" and hexadecimal forms are refused.
//
// Each refusal names the text as typed. The CLI11 transforms below check an option's text and
// hand CLI11 an equivalent text that its own conversion reads without loss: a count in plain
// decimal (CLI11 would read "010" as octal and wrap "-1"), a real number as a hexadecimal float.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "verdicts/json.h"

namespace bchtool {

struct CountReading {
    std::uint64_t value = 0;
    std::string problem;  // empty when the text is a count in range
};

// The count the text stands for, within [least, most], or why it is none.
CountReading ReadCount(std::string_view text, std::uint64_t least = 0,
                       std::uint64_t most = std::numeric_limits<std::uint64_t>::max());

struct RealReading {
    double value = 0;
    std::string problem;  // empty when the text is a finite number
};

// The finite number the text stands for, correctly rounded, or why it is none.
RealReading ReadReal(std::string_view text);

// The shortest text that reads back as the same double (verdicts/json.h).
using verdicts::ExactText;

// For an option's ->transform(): a count within [least, most].
CLI::Validator Count(std::uint64_t least = 0,
                     std::uint64_t most = std::numeric_limits<std::uint64_t>::max());

// For an option's ->transform(): a finite real number.
CLI::Validator RealNumber();

}  // namespace bchtool
