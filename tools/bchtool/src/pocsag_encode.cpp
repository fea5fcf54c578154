// `bchtool encode --pocsag [FILE|-]`: a POCSAG transmission built from pages, one a line:
//   ADDRESS FUNCTION numeric TEXT | ADDRESS FUNCTION alpha TEXT | ADDRESS FUNCTION tone
// with the preamble, sync words, batches with idle fill, each address in its frame and the message
// words after it (pocsag/transmission.h), and bit errors injected on request.
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "linearcode/random_errors.h"
#include "numbers.h"
#include "pocsag/messages.h"
#include "pocsag/transmission.h"
#include "pocsag/words.h"
#include "pocsag_stream.h"
#include "word_input.h"

namespace bchtool {
namespace {

// The next field of `rest` up to a space; rest keeps what follows the space.
std::string_view NextField(std::string_view& rest) {
    // With no space left, find gives npos, substr(0, npos) takes the whole of rest and rest
    // becomes empty, so a missing field reads as an empty one. One space is consumed per call: two
    // in a row make an empty field between them, and a message keeps any spaces it starts with.
    const std::size_t space = rest.find(' ');
    const std::string_view field = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    return field;
}

// The page of a line, or why it is none.
std::optional<pocsag::Page> PageOfLine(std::string_view line, std::string& problem) {
    std::string_view rest = line;
    const std::string_view addressText = NextField(rest);
    const std::string_view functionText = NextField(rest);
    const std::string_view kind = NextField(rest);
    // Both numbers are read before either is judged, and a bad address is reported ahead of a bad
    // function, so a line with both faults names the address.
    const CountReading address = ReadCount(addressText, 0, pocsag::kMaxAddress);
    const CountReading function = ReadCount(functionText, 0, 3);
    if (!address.problem.empty()) {
        problem = "has no address of 0 to " + std::to_string(pocsag::kMaxAddress) + " ('" +
                  std::string(addressText) + "')";
        return std::nullopt;
    }
    if (!function.problem.empty()) {
        problem = "has no function of 0 to 3 ('" + std::string(functionText) + "')";
        return std::nullopt;
    }
    pocsag::Page page;
    page.address = static_cast<std::uint32_t>(address.value);
    page.function = static_cast<int>(function.value);
    // A tone page carries no text. With text after it, as in "100 0 tone HELLO", the line falls
    // through to the last branch below and is refused with the list of forms.
    if (kind == "tone" && rest.empty()) {
        page.kind = pocsag::PageKind::kTone;
        return page;
    }
    // Stays empty both for a text that cannot be coded and for an unknown kind. Each of those
    // paths has set problem by the time the emptiness is tested below.
    std::optional<std::vector<std::uint32_t>> contents;
    if (kind == "numeric") {
        page.kind = pocsag::PageKind::kNumeric;
        contents = pocsag::NumericContents(rest);
        if (!contents) problem = "has a character a numeric message has not (0-9 * U - ] [ space)";
    } else if (kind == "alpha") {
        page.kind = pocsag::PageKind::kAlpha;
        contents = pocsag::AlphaContents(rest);
        if (!contents) problem = "has a character outside 7-bit ASCII";
    } else {
        problem =
            "is not ADDRESS FUNCTION numeric TEXT, ADDRESS FUNCTION alpha TEXT or ADDRESS "
            "FUNCTION tone";
    }
    if (!contents) return std::nullopt;
    page.contents = std::move(*contents);
    return page;
}

// The stream's bits, written as 0/1 text (a line per 32 bits) or packed bytes, with the errors
// of --ber.
class BitWriter {
public:
    BitWriter(bool binary, std::optional<double> rate, std::uint64_t seed)
        : binary_(binary), random_(seed) {
        if (rate) {
            // P(random() < threshold) = rate, for a 64-bit uniform random().
            threshold_ = *rate >= 1.0 ? ~std::uint64_t{0}
                                      : static_cast<std::uint64_t>(std::ldexp(*rate, 64));
            errors_ = *rate > 0.0;
        }
    }

    void PutWord(std::uint32_t word) {
        // The most significant bit goes out first, in the text form as in the packed one.
        for (int b = 31; b >= 0; --b) PutBit((word >> b & 1u) != 0);
    }
    void PutBit(bool bit) {
        // A number is drawn for each bit when errors are on and none otherwise, so the same seed
        // and rate toggle the same positions of a stream.
        if (errors_ && random_() < threshold_) bit = !bit;
        if (binary_) {
            // Eight shifts push out what the last byte left, so byte_ needs no clearing, and the
            // first bit of eight ends as the most significant. Nothing flushes a part-filled byte:
            // the bits put must total a multiple of 8 for all of them to reach text().
            byte_ = static_cast<std::uint8_t>(byte_ << 1 | (bit ? 1u : 0u));
            if (++held_ == 8) {
                out_ += static_cast<char>(byte_);
                held_ = 0;
            }
            return;
        }
        out_ += bit ? '1' : '0';
        // held_ counts to 32 here and to 8 in the packed form; binary_ is fixed at construction,
        // so the two counts never mix.
        if (++held_ == 32) {
            out_ += '\n';
            held_ = 0;
        }
    }
    const std::string& text() const { return out_; }

private:
    bool binary_;
    std::mt19937_64 random_;
    std::uint64_t threshold_ = 0;
    bool errors_ = false;
    std::string out_;
    std::uint8_t byte_ = 0;
    int held_ = 0;
};

}  // namespace

void AddPocsagEncodeOptions(CLI::App& command, PocsagEncodeSettings& settings,
                            CLI::Option* inject) {
    auto* pocsag = command.add_flag(
        "--pocsag", settings.enabled,
        "Build a POCSAG transmission from the pages of FILE, one a line (ADDRESS FUNCTION numeric "
        "TEXT, ADDRESS FUNCTION alpha TEXT or ADDRESS FUNCTION tone): the preamble, sync words "
        "and batches, written as 0/1 text, a line per 32 bits, or packed bytes with --binary; "
        "--inject N puts N bit errors into every codeword of a batch");
    // Since --ber needs --pocsag and excludes --inject, a command line can bring in errors by one
    // of the two ways but not by both.
    command
        .add_option("--ber", settings.bitErrorRate,
                    "With --pocsag, toggle every bit of the stream (preamble and sync words "
                    "included) with this probability, 0 to 1")
        ->type_name("P")
        ->transform(RealNumber())
        ->check(CLI::Range(0.0, 1.0))
        ->needs(pocsag)
        ->excludes(inject);
}

int RunPocsagEncode(const CommandContext& context, const std::string& inputFile,
                    const StreamSettings& streams, std::optional<std::uint64_t> injected,
                    std::uint64_t seed, const PocsagEncodeSettings& settings) {
    // The refusals come before the input is read. This one also keeps the later narrowing of the
    // count to int lossless.
    if (injected && *injected > static_cast<std::uint64_t>(pocsag::kWordBits)) {
        throw UsageError("--inject " + std::to_string(*injected) +
                         " is more errors than a codeword has bits (32)");
    }
    if (streams.order() != linearcode::BitOrder::kMsbFirst) {
        throw UsageError(
            "--pocsag writes the stream in the order it is sent; --order lsb-first "
            "does not apply");
    }
    if (streams.endianGiven()) {
        throw UsageError(
            "--pocsag writes packed bytes as a bit stream, the first bit the most "
            "significant of the first byte; --endian does not apply");
    }
    WordInput input(context.options, inputFile);
    BadWords bad(context.err, inputFile, streams.strict);
    std::vector<pocsag::Page> pages;
    input.ForEachLine(
        [&](std::string_view line, std::uint64_t number, bool overlong) {
            // In a file with CRLF line ends the '\r' would otherwise stay on the last field, and
            // "tone\r" would not match "tone".
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            // The blank test comes first, so line.front() is never called on an empty line.
            // Comments are dropped before the length is looked at, so an overlong one is no error;
            // the '#' must be the very first character.
            if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == '#')
                return;
            // Preset for an overlong line, which is not parsed; PageOfLine overwrites it whenever
            // it returns no page.
            std::string problem =
                "is longer than " + std::to_string(WordInput::kMaxLineBytes) + " characters";
            std::optional<pocsag::Page> page;
            if (!overlong) page = PageOfLine(line, problem);
            if (!page) {
                bad.Report("line " + std::to_string(number) + " " + problem);
                return;
            }
            pages.push_back(std::move(*page));
        },
        [] {});

    const std::vector<std::uint32_t> words = pocsag::TransmissionWords(pages);
    std::optional<linearcode::RandomErrors> errors;
    // The seed goes to both generators, but the options let at most one of them put errors in.
    if (injected) errors.emplace(pocsag::kWordBits, static_cast<int>(*injected), seed);
    BitWriter writer(streams.binary, settings.bitErrorRate, seed);
    // The preamble passes through PutBit and so is open to --ber, while --inject works on the
    // words below and leaves it alone.
    for (int i = 0; i < pocsag::kPreambleBits; ++i) writer.PutBit(pocsag::PreambleBit(i));
    // Every batch is a sync word and its 16 codewords; --inject leaves the sync words as they are.
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::uint32_t sent = words[i];
        // With 16 codewords a batch the sync words are at i = 0, 17, 34 and so on. The test stands
        // before Next(), so no pattern is drawn for them, and the XOR toggles the bits set in the
        // pattern.
        if (errors && i % (pocsag::kBatchWords + 1) != 0)
            sent ^= pocsag::WordOf(errors->Next().toUint32());
        writer.PutWord(sent);
    }
    // The stream is written in one piece after the last line is read. Pages that could be read are
    // sent even when other lines were reported, and the exit status tells the two cases apart.
    context.out << writer.text();
    return bad.count() == 0 ? kExitSuccess : kExitVerdictFails;
}

}  // namespace bchtool
