// What `encode` and `decode` share: the bit order, binary records, the refusal of bad lines, and
// the reading of a stream's words as they are written.
//
// A bad line (or record) is never changed into a word: it is reported with its number on
// standard error and skipped, and the command ends with exit status 1; with --strict the first
// one refuses the whole stream (files::IoError, exit status 2) before any output is written.
#pragma once

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "linearcode/word.h"
#include "linearcode/word_stream.h"
#include "word_input.h"

namespace bchtool {

struct StreamSettings {
    std::string orderName = "msb-first";  // as --order took it
    std::string endianName;               // as --endian took it; empty: not given, little
    bool binary = false;
    bool strict = false;
    // Whether a binary record holds its most significant byte first.
    bool bigEndian() const { return endianName == "big"; }
    bool endianGiven() const { return !endianName.empty(); }

    linearcode::BitOrder order() const {
        return orderName == "lsb-first" ? linearcode::BitOrder::kLsbFirst
                                        : linearcode::BitOrder::kMsbFirst;
    }
};

// --order, --binary (described by binaryHelp), --endian and --strict.
void AddStreamOptions(CLI::App& command, StreamSettings& settings, const std::string& binaryHelp);

// Appends the record of a value, its bytes in the order of --endian.
void AppendStreamRecord(std::string& out, const linearcode::Word& value, int bytes,
                        const StreamSettings& settings);

class BadWords {
public:
    BadWords(std::ostream& err, std::string fileName, bool strict)
        : err_(err), fileName_(std::move(fileName)), strict_(strict) {}

    // "line 4 is not hexadecimal ...": thrown with --strict, else reported and counted.
    void Report(const std::string& what);
    std::uint64_t count() const { return count_; }

private:
    std::ostream& err_;
    std::string fileName_;
    bool strict_;
    std::uint64_t count_ = 0;
};

// Calls onWord(value, number) with every good word of the stream as it is written (before
// Reorder), bad.Report for every bad one, and onPause when the input has nothing more for now
// (see WordInput::ForEachLine). Text: a line of up to `width` bits (`what` names
// it in the messages); binary: a record of recordBytes bytes, its value unchecked, which the
// caller checks. The words are W: linearcode::Word, or Word128 for a width of up to 128 bits.
template <class W = linearcode::Word, class OnWord, class OnPause>
void ReadWords(WordInput& input, const StreamSettings& settings, int width, int recordBytes,
               std::string_view what, BadWords& bad, OnWord onWord, OnPause onPause) {
    if (settings.binary) {
        const std::size_t left = input.ForEachRecord(
            static_cast<std::size_t>(recordBytes),
            [&](std::span<const std::uint8_t> record, std::uint64_t number) {
                if (!settings.bigEndian()) {
                    onWord(W(linearcode::ValueOfRecord(record)), number);
                    return;
                }
                std::array<std::uint8_t, 16> reversed{};
                std::reverse_copy(record.begin(), record.end(), reversed.begin());
                onWord(W(linearcode::ValueOfRecord(
                           std::span<const std::uint8_t>(reversed.data(), record.size()))),
                       number);
            },
            onPause);
        if (left != 0) {
            bad.Report("ends with " + std::to_string(left) + " byte" + (left == 1 ? "" : "s") +
                       " after its last whole record of " + std::to_string(recordBytes) + " bytes");
        }
        return;
    }
    input.ForEachLine(
        [&](std::string_view line, std::uint64_t number, bool overlong) {
            if (overlong) {
                // A comment may be of any length; any other line this long holds no word.
                const std::size_t first = line.find_first_not_of(" \t");
                if (first != std::string_view::npos && line[first] == '#') return;
                bad.Report("line " + std::to_string(number) + " is longer than " +
                           std::to_string(WordInput::kMaxLineBytes) + " characters");
                return;
            }
            const linearcode::BasicLineReading<W> reading = [&] {
                if constexpr (std::is_same_v<W, linearcode::Word128>) {
                    return linearcode::ReadNarrowHexLine(line, width);
                } else {
                    return linearcode::ReadHexLine(line, width);
                }
            }();
            if (reading.problem == linearcode::LineProblem::kSkipped) return;
            if (reading.problem != linearcode::LineProblem::kNone) {
                bad.Report("line " + std::to_string(number) + " " +
                           linearcode::DescribeLineProblem(reading, width, what));
            } else {
                onWord(reading.value, number);
            }
        },
        onPause);
}

// The comment a text output starts with: "# bchtool COMMAND: TITLE, bit order ORDER".
std::string StreamComment(std::string_view command, const std::string& codeTitle,
                          linearcode::BitOrder order);

}  // namespace bchtool
