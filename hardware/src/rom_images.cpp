// Readers of the decoder ROM's files.
//
// Every text reader works on the file's whole text and reports a fault by the line of the byte
// it found it at. Comments are blanked out in place (their newlines kept), so that the offsets,
// and with them the lines, stay those of the file. Every memory is filled through one Filler,
// which refuses an address beyond the memory, an address given twice and a word wider than the
// memory's entries, and at the end names the first address left out.
#include "hardware/rom_images.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "blockcode/bit_strings.h"

namespace hardware {
namespace {

using blockcode::HexDigits;

[[noreturn]] void Fail(const std::string& fileName, std::uint64_t line, const std::string& reason) {
    throw RomImageError(fileName, line, reason);
}

// The cast is required: std::tolower is undefined for a negative value other than EOF, which a
// signed char of 0x80 or more would be.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Changes characters one for one, so an offset found in the lowered copy is valid in the text
// itself. ReadVhdlArray depends on that.
std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) c = Lower(c);
    return lowered;
}

// Includes the carriage return, so files with CRLF line ends read like those with LF. The fixed
// list does not depend on the locale.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    // A view into the caller's text, not a copy: it must not outlive that text.
    return text;
}

// "0x1FF" for a message: at least `digits` digits, and as many as the value needs.
std::string Hex(std::uint64_t value, int digits) {
    while (value >> (4 * digits) != 0) ++digits;
    return "0x" + HexDigits(value, digits);
}

// The line of each byte offset of a text.
class LineIndex {
public:
    explicit LineIndex(std::string_view text) {
        // Collects the newline offsets in ascending order, which the binary search in LineOf
        // needs.
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') ends_.push_back(i);
        }
    }
    std::uint32_t LineOf(std::size_t offset) const {
        return static_cast<std::uint32_t>(std::lower_bound(ends_.begin(), ends_.end(), offset) -
                                          ends_.begin() + 1);
    }

private:
    std::vector<std::size_t> ends_;
};

// A word of at most 32 bits in the radix, or none for a digit outside it or a longer number.
// "_" between digits is allowed where the format does (underscores).
std::optional<std::uint64_t> NumberOf(std::string_view text, int radix, bool underscores = false) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    bool digits = false;
    for (const char c : text) {
        // An underscore is skipped once a digit has been seen, so "1_F" reads as 0x1F while "_1F"
        // is refused. It adds nothing to the value.
        if (underscores && c == '_' && digits) continue;
        const char l = Lower(c);
        int digit = -1;
        if (l >= '0' && l <= '9') digit = l - '0';
        if (l >= 'a' && l <= 'z') digit = l - 'a' + 10;
        // Letters are first taken as digits up to 35 and then held to the radix: 'a' counts 10, so
        // it passes in radix 16 and is refused in radix 10.
        if (digit < 0 || digit >= radix) return std::nullopt;
        value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
        // Tested after each digit rather than at the end, so the value stays below 2^32 before the
        // next multiplication and the 64-bit product cannot wrap, however long the number is.
        if (value > 0xFFFFFFFFu) return std::nullopt;
        digits = true;
    }
    if (!digits) return std::nullopt;
    return value;
}

// Fills one memory, refusing what would make it anything but every address given once.
class Filler {
public:
    Filler(const std::string& fileName, const MemoryShape& shape)
        : fileName_(fileName), shape_(shape) {
        image_.words.assign(shape.depth, 0);
        image_.lines.assign(shape.depth, 0);
        // Kept apart from the words because 0 is an ordinary entry: a word of 0 does not tell
        // whether its address was given.
        given_.assign(shape.depth, false);
    }

    // The address is checked before anything is indexed with it, then the width, then repetition.
    // Nothing is stored until all three pass, and any failure throws.
    void Put(std::uint64_t address, std::uint64_t word, std::uint32_t line) {
        if (address >= shape_.depth) {
            Fail(fileName_, line,
                 "address " + Hex(address, 4) + " lies beyond " + shape_.name + " (addresses " +
                     Hex(0, 4) + ".." + Hex(shape_.depth - 1, 4) + ")");
        }
        if (word >> shape_.width != 0) {
            Fail(fileName_, line,
                 "the entry " + Hex(word, 2) + " at address " + Hex(address, 4) +
                     " is wider than the " + std::to_string(shape_.width) + "-bit entries of " +
                     shape_.name);
        }
        if (given_[address]) {
            const std::uint32_t before = image_.lines[address];
            // The earlier line is named when it is known; a line of 0 means that none was
            // recorded.
            Fail(fileName_, line,
                 "address " + Hex(address, 4) + " is given a second time" +
                     (before != 0 ? " (first on line " + std::to_string(before) + ")" : ""));
        }
        given_[address] = true;
        image_.words[address] = static_cast<std::uint32_t>(word);
        // The line is kept with the word so that ReadRomImage can still point to it when it finds,
        // after reading, that an entry names no position of the code.
        image_.lines[address] = line;
    }

    // Refuses a memory with an address left out; endLine is where its entries ended.
    void CheckComplete(std::uint32_t endLine) const {
        const auto missing = std::find(given_.begin(), given_.end(), false);
        if (missing == given_.end()) return;
        const auto first = static_cast<std::size_t>(missing - given_.begin());
        // Finds the end of the first gap, so a file cut short is reported as one range and not
        // address by address. With addresses 0 and 3 of four given, the gap runs from 1 to 2; a
        // later gap is not mentioned.
        const auto after = std::find(missing, given_.end(), true);
        const auto last = static_cast<std::size_t>(after - given_.begin()) - 1;
        Fail(fileName_, endLine,
             shape_.name + " ends incomplete: " +
                 (first == last ? "address " + Hex(first, 4) + " is"
                                : "addresses " + Hex(first, 4) + ".." + Hex(last, 4) + " are") +
                 " not given");
    }

    // The memory, once every address is given.
    MemoryImage Finish(std::uint32_t endLine) {
        // The image is moved out after the check, so a Filler can be finished once and is of no
        // use afterwards.
        CheckComplete(endLine);
        return std::move(image_);
    }

private:
    // The file name and the shape are held by reference: both have to outlive the Filler, so a
    // temporary must not be passed to its constructor.
    const std::string& fileName_;
    const MemoryShape& shape_;
    MemoryImage image_;
    std::vector<bool> given_;
};

// Blanks out what runs from `open` to the end of its line (keeping the newline).
void BlankLineComments(std::string& text, std::string_view open) {
    // After a comment is blanked, the search goes on from its newline. The opening mark is itself
    // overwritten with spaces, so it is not found again.
    std::size_t at = 0;
    while ((at = text.find(open, at)) != std::string::npos) {
        while (at < text.size() && text[at] != '\n') text[at++] = ' ';
    }
}

// Blanks out what runs from `open` to `close`, both included; throws for one left open.
void BlankBlockComments(std::string& text, std::string_view open, std::string_view close,
                        const std::string& fileName, const LineIndex& lines) {
    std::size_t at = 0;
    while ((at = text.find(open, at)) != std::string::npos) {
        const std::size_t end = text.find(close, at + open.size());
        if (end == std::string::npos) {
            // The line index was built from the text as it was read. It still fits here, because
            // blanking changes neither the length nor the newlines.
            Fail(fileName, lines.LineOf(at),
                 "a comment opened with \"" + std::string(open) + "\" is never closed");
        }
        for (std::size_t i = at; i < end + close.size(); ++i) {
            if (text[i] != '\n') text[i] = ' ';
        }
        at = end + close.size();
    }
}

// The words of a text between separators, with their offsets.
struct Token {
    std::string_view text;
    std::size_t offset = 0;
};
// Runs of separators count as one, so no token is empty and callers may look at its first
// character. The offset is counted from base, the place of this piece in the whole file, which
// lets LineOf take it directly. The tokens are views into the text and must not outlive it.
std::vector<Token> TokensOf(std::string_view text, std::size_t base, std::string_view separators) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        const bool separator =
            IsSpace(text[i]) || separators.find(text[i]) != std::string_view::npos;
        if (separator) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < text.size() && !IsSpace(text[i]) &&
               separators.find(text[i]) == std::string_view::npos)
            ++i;
        tokens.push_back({text.substr(start, i - start), base + start});
    }
    return tokens;
}

// A ";"-ended statement with its offset in the text.
struct Statement {
    std::string_view text;
    std::size_t offset = 0;
    bool ended = true;  // by ";", not by the end of the text
};
// Cuts at each ";" and keeps blank statements, which callers skip. The newline after a file's last
// ";" makes such a blank one with ended false, so callers must test for blankness before they
// complain of a missing ";".
std::vector<Statement> StatementsOf(std::string_view text) {
    std::vector<Statement> statements;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(';', start);
        const std::size_t stop = end == std::string_view::npos ? text.size() : end;
        statements.push_back({text.substr(start, stop - start), start, end != std::string::npos});
        start = stop + 1;
    }
    return statements;
}

// Where a statement's first non-blank character is.
std::size_t FirstOffset(const Statement& statement) {
    // A statement starts right after the previous ";", usually still on the previous line. Passing
    // over the blanks makes a message name the line where the statement's own text begins.
    std::size_t i = 0;
    while (i < statement.text.size() && IsSpace(statement.text[i])) ++i;
    return statement.offset + i;
}

std::uint32_t LastLine(std::string_view text, const LineIndex& lines) {
    return lines.LineOf(text.empty() ? 0 : text.size() - 1);
}

// ---- the formats ----

// Words of 16 bits from their bytes, high byte first; each word's line that of its high byte.
MemoryImage WordsOfBytes(const MemoryImage& bytes, int width) {
    // An 8-bit memory is already in its final form. For 16 bits, the bytes 20 03 join to 0x2003,
    // undoing what the writer's BytesOf does.
    if (width == 8) return bytes;
    MemoryImage words;
    for (std::size_t i = 0; i + 1 < bytes.words.size(); i += 2) {
        words.words.push_back(bytes.words[i] << 8 | bytes.words[i + 1]);
        words.lines.push_back(bytes.lines[i]);
    }
    return words;
}

MemoryShape ByteShape(const MemoryShape& shape) {
    // The same memory counted in bytes: 2048 words of 16 bits become a shape of 4096 x 8 under the
    // same name. The binary and Intel HEX readers check sizes and addresses in bytes before they
    // join words.
    return {shape.depth * static_cast<std::size_t>(shape.width / 8), 8, shape.name};
}

}  // namespace

RomImageError::RomImageError(const std::string& fileName, std::uint64_t line,
                             const std::string& reason)
    : files::IoError(fileName,
                     line == 0 ? reason : "line " + std::to_string(line) + ": " + reason) {}

RomShape BenchRomShape() { return {}; }

std::uint64_t MaxRomImageBytes(const RomShape& shape) {
    // The clamp keeps the shift within the 64-bit type for any number of syndrome bits, and at
    // least one table is counted. The bench has 2 * 2048 = 4096 entries, so its limit is 16 MiB
    // plus 256 * 4096 bytes, which is 17 MiB in all.
    const std::uint64_t entries = static_cast<std::uint64_t>(std::max(shape.tables, 1))
                                  << std::clamp(shape.checks, 0, 32);
    return (std::uint64_t{16} << 20) + 256 * entries;
}

MemoryImage ReadBinaryMemory(std::string_view bytes, const std::string& fileName,
                             const MemoryShape& shape) {
    const std::size_t expected = ByteShape(shape).depth;
    // A raw image has no structure to check, so its size is the sole sign of a wrong or shortened
    // file, and it must match exactly.
    if (bytes.size() != expected) {
        Fail(fileName, 0,
             "holds " + std::to_string(bytes.size()) + " bytes, not the " +
                 std::to_string(expected) + " of " + shape.name);
    }
    MemoryImage image;
    image.words.assign(bytes.begin(), bytes.end());
    // Copying from char extends the sign where char is signed: the byte 0x80 would arrive as
    // 0xFFFFFF80. The mask brings it back to 0x80.
    for (std::uint32_t& word : image.words) word &= 0xFF;
    // A binary file has no lines, and 0 makes later messages about its entries leave the line out.
    image.lines.assign(bytes.size(), 0);
    return WordsOfBytes(image, shape.width);
}

// Intel HEX: ":" count(1) address(2) type(1) data(count) checksum(1), in hexadecimal, the sum of
// the record's bytes 0 modulo 256. A data record's byte i goes to the base plus its address plus
// i: with segment addressing (02) the base is the segment times 16 and the offset wraps within
// 64 KiB; with linear addressing (04) the base is the upper 16 bits. The end record (01) closes
// the file.
MemoryImage ReadIntelHexMemory(std::string_view text, const std::string& fileName,
                               const MemoryShape& shape) {
    // Records are placed byte by byte, in whatever order they come, and joined into words at the
    // end. The Filler therefore works on the byte shape and finds gaps and repeats at byte level.
    const MemoryShape bytesShape = ByteShape(shape);
    Filler filler(fileName, bytesShape);
    std::uint64_t base = 0;
    bool segmented = false;
    bool ended = false;
    std::uint32_t line = 0;
    std::size_t start = 0;
    // The test allows start to equal the size, so a last line without a newline is read like the
    // others. A file that ends in a newline gets one more, empty record, which is skipped.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view record = Trimmed(text.substr(start, end - start));
        ++line;
        start = end + 1;
        if (record.empty()) continue;
        // Blank lines may still follow the end record; anything else after it is refused.
        if (ended) Fail(fileName, line, "a record after the end-of-file record");
        if (record.front() != ':') Fail(fileName, line, "a record must start with ':'");
        const std::string_view digits = record.substr(1);
        std::vector<std::uint8_t> bytes;
        // Takes the digits in pairs. An odd digit left over is not read here but refused by the
        // length check below.
        for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
            const auto byte = NumberOf(digits.substr(i, 2), 16);
            if (!byte)
                Fail(fileName, line,
                     "\"" + std::string(digits.substr(i, 2)) + "\" is not a hexadecimal byte");
            bytes.push_back(static_cast<std::uint8_t>(*byte));
        }
        // The smallest record has five bytes: count, two of address, type and checksum. The
        // minimum is tested before bytes[0] is read, so an empty record does not reach past the
        // end of the vector.
        if (digits.size() % 2 != 0 || bytes.size() < 5 || bytes.size() != bytes[0] + 5u) {
            Fail(fileName, line,
                 "the record's length does not match its count of " +
                     std::to_string(bytes.empty() ? 0 : bytes[0]) + " data bytes");
        }
        unsigned sum = 0;
        for (const std::uint8_t byte : bytes) sum += byte;
        if (sum % 256 != 0) {
            const unsigned given = bytes.back();
            // The checksum that would bring the sum to 0 modulo 256. If a record's other bytes sum
            // to 0x20 and it ends in 00, the sum is 0x20 and the right value is (0x00 - 0x20) &
            // 0xFF = E0.
            const unsigned right = (given - sum) & 0xFF;
            Fail(fileName, line,
                 "checksum error: the record ends in " + HexDigits(given, 2) + ", its bytes need " +
                     HexDigits(right, 2));
        }
        const unsigned count = bytes[0];
        const unsigned offset = static_cast<unsigned>(bytes[1] << 8 | bytes[2]);
        const unsigned type = bytes[3];
        const auto data = [&](std::size_t i) { return bytes[4 + i]; };
        switch (type) {
            case 0x00:
                for (unsigned i = 0; i < count; ++i) {
                    // With segment addressing the offset wraps inside its 64 KiB: from offset
                    // 0xFFFF the next byte goes to base + 0. With linear addressing it simply runs
                    // on past the boundary.
                    const std::uint64_t address =
                        segmented ? base + ((offset + i) & 0xFFFF) : base + offset + i;
                    filler.Put(address, data(i), line);
                }
                break;
            case 0x01:
                if (count != 0) Fail(fileName, line, "the end-of-file record carries data");
                ended = true;
                break;
            case 0x02:
            case 0x04:
                if (count != 2) {
                    Fail(fileName, line,
                         "an extended address record holds 2 bytes, not " + std::to_string(count));
                }
                // The new base replaces the old one and holds until the next such record. The
                // segment 0x1000 shifted by 4 and the linear upper half 0x0001 shifted by 16 both
                // give the base 0x10000.
                segmented = type == 0x02;
                base = std::uint64_t{static_cast<unsigned>(data(0) << 8 | data(1))}
                       << (segmented ? 4 : 16);
                break;
            case 0x03:
            case 0x05:
                break;  // a start address: nothing of the memory
            default:
                Fail(fileName, line, "unknown record type " + HexDigits(type, 2));
        }
    }
    // Checked before completeness, so a truncated file is reported as cut short and not as a
    // memory with missing addresses.
    if (!ended) {
        Fail(fileName, LastLine(text, LineIndex(text)),
             "no end-of-file record (:00000001FF): the file is cut short");
    }
    return WordsOfBytes(filler.Finish(LastLine(text, LineIndex(text))), shape.width);
}

MemoryImage ReadReadmemhMemory(std::string_view text, const std::string& fileName,
                               const MemoryShape& shape) {
    // Built from the untouched text before the comments are blanked in the copy. Offsets of the
    // copy's tokens can be looked up in it because both texts have the same length and newlines.
    const LineIndex lines(text);
    std::string plain(text);
    BlankBlockComments(plain, "/*", "*/", fileName, lines);
    BlankLineComments(plain, "//");
    Filler filler(fileName, shape);
    std::uint64_t address = 0;
    for (const Token& token : TokensOf(plain, 0, "")) {
        const std::uint32_t line = lines.LineOf(token.offset);
        const std::string word(token.text);
        if (word.front() == '@') {
            const auto to = NumberOf(token.text.substr(1), 16);
            if (!to) Fail(fileName, line, "\"" + word + "\" is not an address (@ and hex digits)");
            // Moves the place of the next word, and the words after it count on from there: after
            // "@800" the next two go to 0x800 and 0x801. Jumps may go backwards, as long as no
            // address is given twice and none is left out by the end.
            address = *to;
            continue;
        }
        const auto value = NumberOf(token.text, 16, true);
        if (!value) {
            // Verilog's x and z digits are legal in such a file but stand for no number, so they
            // get a message of their own.
            const bool unknown = word.find_first_of("xXzZ?") != std::string::npos;
            Fail(fileName, line,
                 "\"" + word + "\" is " +
                     (unknown ? std::string("not a value: x and z digits hold no entry")
                              : std::string("not a hexadecimal number")));
        }
        filler.Put(address++, *value, line);
    }
    return filler.Finish(LastLine(text, lines));
}

// Xilinx COE: "memory_initialization_radix = R;" (2, 10 or 16), then
// "memory_initialization_vector = v, v, ...;", the values separated by commas or white space.
MemoryImage ReadCoeMemory(std::string_view text, const std::string& fileName,
                          const MemoryShape& shape) {
    const LineIndex lines(text);
    std::string plain(text);
    // Must come before the text is cut into statements, since ";" also ends those. The comment is
    // recognised by being the first non-blank character of its line; a ";" after other text on the
    // line ends a statement. Blanking the comment keeps its semicolons from making false
    // statements.
    for (std::size_t at = 0; at < plain.size();) {  // a line starting with ";" is a comment
        std::size_t first = at;
        while (first < plain.size() && plain[first] != '\n' && IsSpace(plain[first])) ++first;
        std::size_t end = plain.find('\n', at);
        if (end == std::string::npos) end = plain.size();
        if (first < end && plain[first] == ';')
            std::fill(plain.begin() + static_cast<long>(first),
                      plain.begin() + static_cast<long>(end), ' ');
        at = end + 1;
    }
    // Zero means that no radix has been read, which cannot be confused with one of the accepted
    // values 2, 10 and 16.
    int radix = 0;
    bool vector = false;
    Filler filler(fileName, shape);
    for (const Statement& statement : StatementsOf(plain)) {
        if (Trimmed(statement.text).empty()) continue;
        const std::uint32_t line = lines.LineOf(FirstOffset(statement));
        // Looked for before the missing ";" is reported, so stray text at the end of the file is
        // named as such and not as an unfinished statement.
        const std::size_t equals = statement.text.find('=');
        if (equals == std::string_view::npos) {
            Fail(fileName, line,
                 "\"" + std::string(Trimmed(statement.text)) +
                     "\" is not a \"keyword = value;\" statement");
        }
        if (!statement.ended) Fail(fileName, line, "the statement is not ended by \";\"");
        const std::string key = Lowered(Trimmed(statement.text.substr(0, equals)));
        const std::string_view value = statement.text.substr(equals + 1);
        if (key == "memory_initialization_radix") {
            const auto r = NumberOf(Trimmed(value), 10);
            if (!r || (*r != 2 && *r != 10 && *r != 16)) {
                Fail(fileName, line,
                     "the radix must be 2, 10 or 16, not \"" + std::string(Trimmed(value)) + "\"");
            }
            radix = static_cast<int>(*r);
        } else if (key == "memory_initialization_vector") {
            // The values cannot be read without the radix, so its statement has to come first.
            if (radix == 0) Fail(fileName, line, "the vector comes before its radix");
            if (vector) Fail(fileName, line, "a second memory_initialization_vector");
            vector = true;
            std::uint64_t address = 0;
            // The base is the offset of the value within the file, just after the "=", so each
            // token's offset leads to its own line even when the vector runs over thousands of
            // them.
            for (const Token& token : TokensOf(value, statement.offset + equals + 1, ",")) {
                const std::uint32_t at = lines.LineOf(token.offset);
                const auto word = NumberOf(token.text, radix);
                if (!word) {
                    Fail(fileName, at,
                         "\"" + std::string(token.text) + "\" is not a number in radix " +
                             std::to_string(radix));
                }
                // Put would refuse this address too, but a COE file shows no addresses, so the
                // message speaks of the number of values instead.
                if (address >= shape.depth) {
                    Fail(fileName, at,
                         "more values than the " + std::to_string(shape.depth) + " entries of " +
                             shape.name);
                }
                filler.Put(address++, *word, at);
            }
        } else {
            Fail(fileName, line, "unknown keyword \"" + key + "\"");
        }
    }
    if (!vector) Fail(fileName, 0, "no memory_initialization_vector");
    return filler.Finish(LastLine(text, lines));
}

// Intel MIF: the header's "KEY = value;" statements, "CONTENT BEGIN", the entries, "END;".
MemoryImage ReadMifMemory(std::string_view text, const std::string& fileName,
                          const MemoryShape& shape) {
    const LineIndex lines(text);
    std::string plain(text);
    // "%" comments first: a "--" inside one is part of it.
    for (std::size_t at = 0; (at = plain.find('%', at)) != std::string::npos;) {
        // The same character opens and closes the comment, so the search for the close starts one
        // further on; otherwise the opening "%" would be found as its own end.
        const std::size_t end = plain.find('%', at + 1);
        if (end == std::string::npos) {
            Fail(fileName, lines.LineOf(at), "a comment opened with \"%\" is never closed");
        }
        for (std::size_t i = at; i <= end; ++i) {
            if (plain[i] != '\n') plain[i] = ' ';
        }
        at = end + 1;
    }
    BlankLineComments(plain, "--");

    // Returns the numeric base of an address or data radix, in any letter case. DEC and UNS both
    // read as 10. The failing call at the end does not return, so the lambda needs no value there.
    const auto radixOf = [&](std::string_view name, std::uint32_t line) {
        const std::string lowered = Lowered(Trimmed(name));
        for (const auto& [known, radix] :
             {std::pair{"bin", 2}, std::pair{"oct", 8}, std::pair{"dec", 10}, std::pair{"uns", 10},
              std::pair{"hex", 16}}) {
            if (lowered == known) return radix;
        }
        Fail(fileName, line,
             "the radix must be BIN, OCT, DEC, UNS or HEX, not \"" + std::string(Trimmed(name)) +
                 "\"");
    };
    // Optional, so that a missing WIDTH or DEPTH is told apart from one given as 0. For the
    // radixes 0 serves as the mark, since radixOf does not return it.
    std::optional<std::uint64_t> width, depth;
    int addressRadix = 0, dataRadix = 0;
    // Created once the header has been accepted. After that content is true, so the entries below
    // may use it without a test.
    std::optional<Filler> filler;
    bool content = false, ended = false;
    std::uint32_t headerLine = 1;
    for (const Statement& statement : StatementsOf(plain)) {
        std::string_view body = statement.text;
        std::size_t bodyOffset = statement.offset;
        if (Trimmed(body).empty()) continue;
        const std::uint32_t line = lines.LineOf(FirstOffset(statement));
        if (ended) Fail(fileName, line, "text after END;");
        if (!statement.ended) Fail(fileName, line, "the statement is not ended by \";\"");
        if (!content) {
            // CONTENT BEGIN has no ";" of its own, so it arrives in one statement with the first
            // entry. It is recognised by its first two words, and what follows them is read as an
            // entry.
            const std::vector<Token> words = TokensOf(body, bodyOffset, "");
            if (words.size() >= 2 && Lowered(words[0].text) == "content" &&
                Lowered(words[1].text) == "begin") {
                headerLine = line;
                if (!width || !depth || addressRadix == 0 || dataRadix == 0) {
                    Fail(fileName, line,
                         "CONTENT BEGIN before the header's WIDTH, DEPTH, ADDRESS_RADIX and "
                         "DATA_RADIX");
                }
                // An 8-bit memory may be declared narrower, from 1 bit up, because its values
                // still fit the entries. A 16-bit one must have exactly 16, since each word
                // carries two entries of 8 bits.
                const int needed = shape.width == 16 ? 16 : 8;
                if (*width == 0 || *width > static_cast<unsigned>(needed) ||
                    (shape.width == 16 && *width != 16)) {
                    Fail(fileName, headerLine,
                         "WIDTH=" + std::to_string(*width) + " does not fit " + shape.name +
                             (shape.width == 16 ? " (16 bits)" : " (1 to 8 bits)"));
                }
                if (*depth != shape.depth) {
                    Fail(fileName, headerLine,
                         "DEPTH=" + std::to_string(*depth) + ", not the " +
                             std::to_string(shape.depth) + " entries of " + shape.name);
                }
                content = true;
                filler.emplace(fileName, shape);
                // The length of the body up to the end of BEGIN. In a body that starts with a
                // newline and "CONTENT BEGIN", the second word is at 9 and has 5 characters, so
                // the rest starts at 14. The offset moves by the same amount, to keep the line
                // numbers right.
                const std::size_t after = words[1].offset + words[1].text.size() - bodyOffset;
                body = body.substr(after);
                bodyOffset += after;
                if (Trimmed(body).empty()) continue;
            } else {
                const std::size_t equals = body.find('=');
                if (equals == std::string_view::npos) {
                    Fail(fileName, line,
                         "\"" + std::string(Trimmed(body)) +
                             "\" is not a \"KEY = value;\" statement");
                }
                const std::string key = Lowered(Trimmed(body.substr(0, equals)));
                const std::string_view value = Trimmed(body.substr(equals + 1));
                if (key == "width" || key == "depth") {
                    const auto number = NumberOf(value, 10);
                    if (!number) {
                        Fail(fileName, line,
                             key + " must be a decimal number, not \"" + std::string(value) + "\"");
                    }
                    (key == "width" ? width : depth) = *number;
                } else if (key == "address_radix") {
                    addressRadix = radixOf(value, line);
                } else if (key == "data_radix") {
                    dataRadix = radixOf(value, line);
                } else {
                    Fail(fileName, line, "unknown keyword \"" + key + "\"");
                }
                continue;
            }
        }
        // Worked out anew because the body may have lost its CONTENT BEGIN: the first entry
        // usually stands on a later line than the statement's start.
        const std::uint32_t at = lines.LineOf(FirstOffset({body, bodyOffset, true}));
        if (Lowered(Trimmed(body)) == "end") {
            ended = true;
            continue;
        }
        const std::size_t colon = body.find(':');
        if (colon == std::string_view::npos) {
            Fail(fileName, at,
                 "\"" + std::string(Trimmed(body)) + "\" is not an \"address : value;\" entry");
        }
        const std::string_view address = Trimmed(body.substr(0, colon));
        std::vector<std::uint64_t> values;
        // The tokens' offsets are not used here, so the base is 0; all faults of an entry are
        // reported at the line where the entry begins.
        for (const Token& token : TokensOf(body.substr(colon + 1), 0, "")) {
            const auto value = NumberOf(token.text, dataRadix);
            if (!value) {
                Fail(fileName, at,
                     "\"" + std::string(token.text) + "\" is not a value in the data radix");
            }
            // Held to the WIDTH the file declares, which may be less than the memory's own. With
            // WIDTH=6 the value 0x40 is refused, as 0x40 >> 6 is 1, although it would fit in 8
            // bits.
            if (*value >> *width != 0) {
                Fail(fileName, at,
                     "the value " + std::string(token.text) +
                         " is wider than WIDTH=" + std::to_string(*width));
            }
            values.push_back(*value);
        }
        if (values.empty()) Fail(fileName, at, "an entry without a value");
        const auto addressNumber = [&](std::string_view digits) {
            const auto number = NumberOf(Trimmed(digits), addressRadix);
            if (!number) {
                Fail(fileName, at,
                     "\"" + std::string(Trimmed(digits)) +
                         "\" is not an address in the address radix");
            }
            return *number;
        };
        if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
            const std::string_view inside = address.substr(1, address.size() - 2);
            // The brackets have been taken off, leaving "first..last". Both ends are read in the
            // address radix and trimmed, so blanks around the dots do no harm.
            const std::size_t dots = inside.find("..");
            if (dots == std::string_view::npos) {
                Fail(fileName, at, "a range is written [first..last]");
            }
            const std::uint64_t first = addressNumber(inside.substr(0, dots));
            const std::uint64_t last = addressNumber(inside.substr(dots + 2));
            if (last < first) Fail(fileName, at, "the range ends before it starts");
            if (values.size() != 1) Fail(fileName, at, "a range takes one value");
            // A range stands for one value at each of its addresses, both ends included. Even a
            // range up to 0xFFFFFFFF stops early, because Put throws at the first address outside
            // the memory.
            for (std::uint64_t a = first; a <= last; ++a) {
                filler->Put(a, values[0], at);  // throws beyond the memory
            }
        } else {
            std::uint64_t a = addressNumber(address);
            // Several values after one address go to consecutive addresses: "000 : 20 03;" fills 0
            // with 0x20 and 1 with 0x03 when both radixes are hexadecimal.
            for (const std::uint64_t value : values) filler->Put(a++, value, at);
        }
    }
    if (!content) Fail(fileName, 0, "no CONTENT BEGIN");
    if (!ended) Fail(fileName, LastLine(text, lines), "no END; after the content");
    return filler->Finish(LastLine(text, lines));
}

namespace {

// ---- the source formats and the listing, in the form bchtool writes them ----

// The name of a memory's array in a source file: its name in messages up to the blank
// ("DecROM_A" of "DecROM_A (2048 x 8)").
std::string ArrayName(const MemoryShape& shape) {
    return shape.name.substr(0, shape.name.find(' '));
}

// The comma-separated items from `from` up to `close`, each read by `item`.
template <typename Item>
MemoryImage ReadItems(const std::string& plain, std::size_t from, char close,
                      const std::string& fileName, const LineIndex& lines, const MemoryShape& shape,
                      const Item& item) {
    // The list ends at the first closing character, so the entries themselves must not contain it.
    // Comments have been blanked by the callers, which keeps a bracket in a comment from ending
    // the list.
    const std::size_t end = plain.find(close, from);
    if (end == std::string::npos) {
        Fail(fileName, lines.LineOf(from),
             "the entries of " + shape.name + " are never closed by '" + close + "'");
    }
    Filler filler(fileName, shape);
    std::uint64_t address = 0;
    for (const Token& token :
         TokensOf(std::string_view(plain).substr(from, end - from), from, ",")) {
        const std::uint32_t line = lines.LineOf(token.offset);
        // The caller's function knows the notation of one language and returns none for what is
        // not an entry in it; the address, the width and the count are left to the Filler.
        const std::optional<std::uint64_t> value = item(token.text);
        if (!value) {
            Fail(fileName, line, "\"" + std::string(token.text) + "\" is not an entry");
        }
        filler.Put(address++, *value, line);
    }
    // An incomplete list is reported at the line of its closing bracket, where the missing entries
    // would have stood.
    return filler.Finish(lines.LineOf(end));
}

// The position just after `word` as a whole word (case-insensitive), or npos.
std::size_t FindWord(const std::string& lowered, const std::string& word, std::size_t from = 0) {
    // Compares the characters as they are given, so ignoring case is up to the caller: the VHDL
    // reader passes a lowered text and name, while the C reader passes both unchanged, since case
    // counts in C.
    const auto isName = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    };
    for (std::size_t at = lowered.find(word, from); at != std::string::npos;
         at = lowered.find(word, at + 1)) {
        // Both neighbours are tested, so "DecROM" is not found inside "DecROM_A", nor "DecROM_A"
        // inside "DecROM_A_LENGTH": an underscore counts as part of a name.
        const bool before = at == 0 || !isName(lowered[at - 1]);
        const bool after = at + word.size() >= lowered.size() || !isName(lowered[at + word.size()]);
        if (before && after) return at + word.size();
    }
    return std::string::npos;
}

// A VHDL package's "constant NAME : TYPE := (x"HH", ...);".
MemoryImage ReadVhdlArray(std::string_view text, const std::string& fileName,
                          const MemoryShape& shape) {
    const LineIndex lines(text);
    std::string plain(text);
    BlankLineComments(plain, "--");
    const std::string lowered = Lowered(plain);
    std::size_t at = std::string::npos;
    // Goes from one "constant" to the next until the name after it is the wanted array, passing by
    // others such as DecROM_Depth. Because ":" separates tokens, a name written directly against
    // its colon is still matched.
    for (std::size_t from = 0;;) {
        const std::size_t constant = FindWord(lowered, "constant", from);
        if (constant == std::string::npos) break;
        const std::vector<Token> words =
            TokensOf(std::string_view(lowered).substr(constant), constant, ":");
        if (!words.empty() && words[0].text == Lowered(ArrayName(shape))) {
            at = words[0].offset;
            break;
        }
        from = constant;
    }
    if (at == std::string::npos) {
        Fail(fileName, 0, "no constant " + ArrayName(shape));
    }
    // The parenthesis is looked for after ":=", so that one in the constant's type is not taken
    // for the start of the entries.
    const std::size_t open = plain.find(":=", at);
    const std::size_t paren = open == std::string::npos ? open : plain.find('(', open);
    if (paren == std::string::npos) {
        Fail(fileName, lines.LineOf(at), "the constant has no \":= (\" list of entries");
    }
    const int digits = shape.width / 4;
    return ReadItems(plain, paren + 1, ')', fileName, lines, shape,
                     [&](std::string_view item) -> std::optional<std::uint64_t> {
                         if (item.size() < 3 || Lower(item.front()) != 'x' || item[1] != '"' ||
                             item.back() != '"')
                             return std::nullopt;
                         // Takes off the leading x and both quotes: x"20" has 5 characters, and
                         // the 2 from index 2 on are the digits. Their number must fit the width
                         // exactly, so x"020" is refused for an 8-bit entry although its value
                         // would fit.
                         const std::string_view hex = item.substr(2, item.size() - 3);
                         if (hex.size() != static_cast<std::size_t>(digits)) return std::nullopt;
                         return NumberOf(hex, 16);
                     });
}

// A C header's "NAME[LENGTH] = { 0xHH, ... };".
MemoryImage ReadCArray(std::string_view text, const std::string& fileName,
                       const MemoryShape& shape) {
    const LineIndex lines(text);
    std::string plain(text);
    BlankBlockComments(plain, "/*", "*/", fileName, lines);
    BlankLineComments(plain, "//");
    const std::string name = ArrayName(shape);
    std::size_t at = std::string::npos;
    // The name alone is not enough, since it may also appear elsewhere in the header. The first
    // place where "[" follows it, blanks allowed between, is taken for the array's definition.
    for (std::size_t from = 0;;) {
        const std::size_t found = FindWord(plain, name, from);
        if (found == std::string::npos) break;
        std::size_t i = found;
        while (i < plain.size() && IsSpace(plain[i])) ++i;
        if (i < plain.size() && plain[i] == '[') {
            at = i;
            break;
        }
        from = found;
    }
    if (at == std::string::npos) Fail(fileName, 0, "no array " + name);
    const std::size_t brace = plain.find('{', at);
    if (brace == std::string::npos) {
        Fail(fileName, lines.LineOf(at), "the array has no \"= {\" list of entries");
    }
    return ReadItems(plain, brace + 1, '}', fileName, lines, shape,
                     [](std::string_view item) -> std::optional<std::uint64_t> {
                         while (!item.empty() && (Lower(item.back()) == 'u')) item.remove_suffix(1);
                         // A trailing u or U has been taken off by now, so "0x20u" is read as
                         // hexadecimal 20, which is 32, and "32u" gives the same in decimal.
                         if (item.size() > 2 && item[0] == '0' && Lower(item[1]) == 'x')
                             return NumberOf(item.substr(2), 16);
                         return NumberOf(item, 10);
                     });
}

// The listing: "DecROM_A:", its "db" lines, "DecROM_B:", its "db" lines, "end". An entry is
// hexadecimal with "h" after it ("020h") or decimal; ";" starts a comment.
std::vector<MemoryImage> ReadListing(std::string_view text, const std::string& fileName,
                                     const MemoryShape& table) {
    const LineIndex lines(text);
    std::string plain(text);
    BlankLineComments(plain, ";");
    const std::array<std::string, 2> labels = {"decrom_a:", "decrom_b:"};
    std::vector<Filler> fillers;
    fillers.reserve(2);
    // The Fillers keep references to these shapes, so the vector must neither grow nor go away
    // while they are in use. The names are fixed here, and of the shape passed in only the depth
    // is used.
    std::vector<MemoryShape> shapes = {{table.depth, 8, "DecROM_A (2048 x 8)"},
                                       {table.depth, 8, "DecROM_B (2048 x 8)"}};
    std::uint64_t address = 0;
    bool ended = false;
    std::uint32_t line = 0;
    for (std::size_t start = 0; start < plain.size();) {
        std::size_t end = plain.find('\n', start);
        if (end == std::string::npos) end = plain.size();
        const std::string_view content =
            Trimmed(std::string_view(plain).substr(start, end - start));
        start = end + 1;
        ++line;
        if (content.empty()) continue;
        if (ended) Fail(fileName, line, "text after \"end\"");
        const std::string lowered = Lowered(content);
        // The number of tables begun so far is also the index of the next label expected, which
        // forces DecROM_A before DecROM_B. The size is tested first, so that after the second
        // label no third one is looked up.
        if (fillers.size() < 2 && lowered == labels[fillers.size()]) {
            // The first table has to be full before the second begins, and a shortage is reported
            // at the line of the label that cut it off.
            if (!fillers.empty()) fillers.back().CheckComplete(line);
            fillers.emplace_back(fileName, shapes[fillers.size()]);
            address = 0;
            continue;
        }
        if (lowered == "end") {
            // An "end" before both labels leaves the loop, and the check after it then names the
            // label that is missing.
            if (fillers.size() != 2) break;
            ended = true;
            continue;
        }
        // The "db" must stand alone: a word that merely starts with those letters is refused,
        // because its third character is not a blank.
        if (fillers.empty() || lowered.rfind("db", 0) != 0 ||
            (lowered.size() > 2 && !IsSpace(lowered[2]))) {
            Fail(fileName, line,
                 fillers.empty() ? "the listing starts with the label DecROM_A:"
                                 : "\"" + std::string(content) + "\" is not a db line");
        }
        for (const Token& token : TokensOf(content.substr(2), 0, ",")) {
            std::string_view entry = token.text;
            std::optional<std::uint64_t> value;
            // The "h" form must start with a decimal digit, as assemblers require to tell numbers
            // from names. "020h" is 32 and "0FFh" is 255, while "FFh" falls to the decimal reading
            // and is refused there.
            if (entry.size() > 1 && Lower(entry.back()) == 'h' &&
                std::isdigit(static_cast<unsigned char>(entry.front())) != 0) {
                value = NumberOf(entry.substr(0, entry.size() - 1), 16);
            } else {
                value = NumberOf(entry, 10);
            }
            if (!value) Fail(fileName, line, "\"" + std::string(entry) + "\" is not an entry");
            // Tested before Put for the sake of the message, since the listing shows no addresses.
            // Each label sets the count back to 0, so it is counted per table.
            if (address >= table.depth) {
                Fail(fileName, line,
                     "more than the " + std::to_string(table.depth) + " entries of " +
                         shapes[fillers.size() - 1].name);
            }
            fillers.back().Put(address++, *value, line);
        }
    }
    if (fillers.size() != 2) {
        Fail(
            fileName, line,
            "the listing has no label " + std::string(fillers.empty() ? "DecROM_A:" : "DecROM_B:"));
    }
    if (!ended) Fail(fileName, line, "the listing does not close with \"end\"");
    return {fillers[0].Finish(line), fillers[1].Finish(line)};
}

// Reads one memory from one file. The listing always holds two, so ReadRomImage sends it to
// ReadListing instead, and here it would yield an empty image.
MemoryImage ReadMemory(RomFormat format, const RomImageFile& file, const MemoryShape& shape) {
    switch (format) {
        case RomFormat::kBin:
            return ReadBinaryMemory(file.contents, file.name, shape);
        case RomFormat::kIhex:
            return ReadIntelHexMemory(file.contents, file.name, shape);
        case RomFormat::kMem:
            return ReadReadmemhMemory(file.contents, file.name, shape);
        case RomFormat::kCoe:
            return ReadCoeMemory(file.contents, file.name, shape);
        case RomFormat::kMif:
            return ReadMifMemory(file.contents, file.name, shape);
        case RomFormat::kVhdl:
            return ReadVhdlArray(file.contents, file.name, shape);
        case RomFormat::kC:
            return ReadCArray(file.contents, file.name, shape);
        case RomFormat::kAsm:
            break;
    }
    return {};
}

// Gives names such as "DecROM_A (2048 x 8)". ArrayName recovers the array's name by cutting at the
// first blank, so the name passed in must not contain one.
std::string ShapeName(const std::string& name, std::size_t depth, int width) {
    return name + " (" + std::to_string(depth) + " x " + std::to_string(width) + ")";
}

// Refuses an entry whose field names no position of the code; `where` says which entry it is.
void CheckEntry(const linearcode::DecoderRom& rom, std::uint8_t entry, const std::string& fileName,
                std::uint32_t line, const std::string& where) {
    // Position 0 passes, as it means that the entry names none. The ROM's length and fieldBits
    // must be set before this is called, because the reading of the entry depends on them.
    const int position = rom.PositionOfEntry(entry);
    if (position > rom.length) {
        Fail(fileName, line,
             "the entry " + Hex(entry, 2) + " " + where + " reads as position " +
                 std::to_string(position) + " (its low " + std::to_string(rom.fieldBits) +
                 " bits), beyond the code's " + std::to_string(rom.length) + " positions");
    }
}

// Refuses what the format and the layout cannot hold, before any file is read.
void CheckImageShape(RomFormat format, RomLayout layout, bool split, const RomShape& shape) {
    const std::string formatName(NameOf(format));
    const std::string layoutName(NameOf(layout));
    if (shape.tables < 1)
        throw RomFormatError("the code corrects no error: its decoder has no ROM");
    // The bench's shape, the one that the listing, 4kx8 and 2kx16 can hold. Codes of other shapes
    // are left with the default layout.
    const bool bench = shape.tables == 2 && shape.checks == 11;
    const std::string romShape = "the code's ROM has " + std::to_string(shape.tables) +
                                 (shape.tables == 1 ? " table" : " tables") + " of " +
                                 std::to_string(std::uint64_t{1} << shape.checks) + " entries";
    if (format == RomFormat::kAsm && (!bench || layout != RomLayout::kTwoTables || split)) {
        throw RomFormatError(
            "the asm listing holds the bench's DecROM_A and DecROM_B of 2048 bytes each in one "
            "file (2x2kx8)" +
            (bench ? std::string() : "; " + romShape));
    }
    if (layout != RomLayout::kTwoTables && !bench) {
        throw RomFormatError("the " + layoutName +
                             " layout is made for two tables of 2048 entries; " + romShape);
    }
    if (!split) return;
    if (layout != RomLayout::kTwoTables) {
        throw RomFormatError("a split pair has the 2x2kx8 layout: " + layoutName + " is one table");
    }
    if (format == RomFormat::kVhdl || format == RomFormat::kC) {
        throw RomFormatError("a " + formatName + " file holds every table: it has no split pair");
    }
    // Two files are also fine for a code that is not the bench's, as long as it has two tables,
    // one per file. Three tables need the single file with all of them.
    if (shape.tables != 2) {
        throw RomFormatError("a split pair holds two tables; " + romShape +
                             ": give the one file of every table");
    }
}

}  // namespace

linearcode::DecoderRom ReadRomImage(const std::vector<RomImageFile>& files, RomFormat format,
                                    RomLayout layout, const RomShape& shape) {
    // The number of files alone decides: two are the split pair, in the order DecROM_A, DecROM_B.
    // Nothing in the files' names is consulted.
    const bool split = files.size() == 2;
    if (files.empty() || files.size() > 2) {
        throw RomFormatError("a ROM image is one file, or a split pair of two");
    }
    CheckImageShape(format, layout, split, shape);
    const std::size_t depth = std::size_t{1} << shape.checks;
    const auto t = static_cast<std::size_t>(shape.tables);
    linearcode::DecoderRom rom;
    rom.length = shape.length;
    rom.fieldBits = shape.fieldBits;
    rom.tables.assign(t, std::vector<std::uint8_t>(depth));

    // Where each table entry came from: its file and line.
    std::vector<std::vector<std::uint32_t>> lines(t, std::vector<std::uint32_t>(depth));
    // Stays 0 unless the files are a split pair; then table 1 came from file 1, and a bad entry is
    // reported under that file's name.
    std::vector<std::size_t> fileOf(t, 0);
    const auto tableName = [](std::size_t j) {
        return std::string("DecROM_") + static_cast<char>('A' + j);
    };
    // Copies one table's worth of words and their lines, starting at from. The image must hold
    // from + depth words, which the readers ensure by refusing a memory with an address left out.
    const auto take = [&](std::size_t j, const MemoryImage& image, std::size_t from) {
        for (std::size_t s = 0; s < depth; ++s) {
            rom.tables[j][s] = static_cast<std::uint8_t>(image.words[from + s]);
            lines[j][s] = image.lines[from + s];
        }
    };

    if (format == RomFormat::kAsm) {
        const std::vector<MemoryImage> tables =
            ReadListing(files[0].contents, files[0].name, {depth, 8, ""});
        take(0, tables[0], 0);
        take(1, tables[1], 0);
    } else if (layout == RomLayout::kWords2K) {
        const MemoryImage image =
            ReadMemory(format, files[0], {depth, 16, ShapeName("DecROM", depth, 16)});
        for (std::size_t s = 0; s < depth; ++s) {
            // The high byte belongs to DecROM_A and the low one to DecROM_B, as the writer packs
            // them: 0x2003 gives 0x20 and 0x03. Both entries share the line of their word.
            rom.tables[0][s] = static_cast<std::uint8_t>(image.words[s] >> 8);
            rom.tables[1][s] = static_cast<std::uint8_t>(image.words[s] & 0xFF);
            lines[0][s] = lines[1][s] = image.lines[s];
        }
    } else if (split || ((format == RomFormat::kVhdl || format == RomFormat::kC) &&
                         layout == RomLayout::kTwoTables)) {
        for (std::size_t j = 0; j < t; ++j) {
            // A split pair has one file per table. A VHDL or C file holds all the arrays, so file
            // 0 is read again for each table, with another array name each time.
            const std::size_t file = split ? j : 0;
            take(j, ReadMemory(format, files[file], {depth, 8, ShapeName(tableName(j), depth, 8)}),
                 0);
            fileOf[j] = file;
        }
    } else {
        // The tables lie one after the other in a single memory, table j at j * depth, so the
        // bench's DecROM_B starts at 2048. This serves the 4kx8 layout as well as an unsplit
        // 2x2kx8 image.
        const MemoryImage image =
            ReadMemory(format, files[0], {t * depth, 8, ShapeName("DecROM", t * depth, 8)});
        for (std::size_t j = 0; j < t; ++j) take(j, image, j * depth);
    }

    // Done after all the tables are filled, in one place for every format, so a position beyond
    // the code is refused in the same words wherever it was read from.
    for (std::size_t j = 0; j < t; ++j) {
        for (std::size_t s = 0; s < depth; ++s) {
            CheckEntry(rom, rom.tables[j][s], files[fileOf[j]].name, lines[j][s],
                       "of " + tableName(j) + " at syndrome " + Hex(s, 3));
        }
    }
    return rom;
}

// Counts the syndromes for which the two ROMs name different sets of positions. Both must have the
// same number of entries per table, since the first one's depth is used for both; the number of
// tables may differ.
std::size_t SyndromesDecodedApart(const linearcode::DecoderRom& a,
                                  const linearcode::DecoderRom& b) {
    const auto positionsAt = [](const linearcode::DecoderRom& rom, std::size_t s) {
        std::vector<int> positions;
        for (const std::vector<std::uint8_t>& table : rom.tables) {
            const int position = rom.PositionOfEntry(table[s]);
            if (position != 0) positions.push_back(position);
        }
        // Sorting makes the order of the tables irrelevant: 3 in DecROM_A and 17 in DecROM_B
        // decode like 17 and 3. An empty entry was dropped above, so it does not matter which
        // table leaves its place unused.
        std::sort(positions.begin(), positions.end());
        return positions;
    };
    const std::size_t depth = a.tables.empty() ? 0 : a.tables[0].size();
    std::size_t apart = 0;
    for (std::size_t s = 0; s < depth; ++s) {
        if (positionsAt(a, s) != positionsAt(b, s)) ++apart;
    }
    return apart;
}

std::optional<LayoutHint> BetterLayoutOf(const std::vector<RomImageFile>& files, RomFormat format,
                                         RomLayout given, const RomShape& shape,
                                         const linearcode::DecoderRom& read,
                                         const linearcode::DecoderRom& expected) {
    LayoutHint hint;
    hint.given = given;
    hint.syndromes = std::size_t{1} << shape.checks;
    hint.givenApart = SyndromesDecodedApart(read, expected);
    // No hint unless more than half of the syndromes differ, which for 2048 means at least 1025. A
    // ROM with a few wrong entries is thus not mistaken for one read in the wrong layout.
    if (2 * hint.givenApart <= hint.syndromes) return std::nullopt;
    std::optional<std::size_t> best;
    for (const RomLayout other :
         {RomLayout::kTwoTables, RomLayout::kOneTable4K, RomLayout::kWords2K}) {
        if (other == given) continue;
        // Reading the same files in another layout may well fail. That only rules the candidate
        // out, so both kinds of error are swallowed and the loop goes on.
        try {
            const std::size_t apart =
                SyndromesDecodedApart(ReadRomImage(files, format, other, shape), expected);
            // Another layout must cut the differences to a quarter or less: with 1200 under the
            // given one, it may have 300 at most. Among several the smallest count wins, and a tie
            // keeps the earlier layout.
            if (4 * apart <= hint.givenApart && (!best || apart < *best)) {
                best = apart;
                hint.better = other;
            }
        } catch (const RomFormatError&) {  // the layout cannot hold the code's ROM
        } catch (const RomImageError&) {   // or the files are no image of it
        }
    }
    if (!best) return std::nullopt;
    hint.betterApart = *best;
    return hint;
}

// Builds a message such as "read as 2x2kx8 the image decodes 1900 of 2048 syndromes unlike the ROM
// built from X, read as 2kx16 none: was it written with --layout 2kx16?", where X is expectedFrom.
std::string LayoutHintText(const LayoutHint& hint, const std::string& expectedFrom) {
    const std::string better(NameOf(hint.better));
    return "read as " + std::string(NameOf(hint.given)) + " the image decodes " +
           std::to_string(hint.givenApart) + " of " + std::to_string(hint.syndromes) +
           " syndromes unlike the ROM built from " + expectedFrom + ", read as " + better + " " +
           (hint.betterApart == 0 ? std::string("none") : std::to_string(hint.betterApart)) +
           ": was it written with --layout " + better + "?";
}

std::optional<RomFormat> RomFormatOfFileName(std::string_view fileName) {
    const std::size_t slash = fileName.rfind('/');
    // Cutting off the directories first keeps a dot in one of them from counting: "out.mem/rom"
    // has no extension.
    const std::string_view base =
        slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const std::size_t dot = base.rfind('.');
    // A name such as ".rom" has no extension either, which agrees with RomFileName. The caller
    // gets no format for these, nor for an extension outside the list below.
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    // Letter case is ignored, so "ROM.HEX" is taken for Intel HEX. Several extensions may lead to
    // one format, unlike the names in kFormats, which are one for each.
    const std::string extension = Lowered(base.substr(dot + 1));
    const std::pair<const char*, RomFormat> known[] = {
        {"bin", RomFormat::kBin},   {"rom", RomFormat::kBin},  {"hex", RomFormat::kIhex},
        {"ihex", RomFormat::kIhex}, {"ihx", RomFormat::kIhex}, {"mem", RomFormat::kMem},
        {"coe", RomFormat::kCoe},   {"mif", RomFormat::kMif},  {"vhd", RomFormat::kVhdl},
        {"vhdl", RomFormat::kVhdl}, {"c", RomFormat::kC},      {"h", RomFormat::kC},
        {"asm", RomFormat::kAsm},   {"lst", RomFormat::kAsm},
    };
    for (const auto& [name, format] : known) {
        if (extension == name) return format;
    }
    return std::nullopt;
}

}  // namespace hardware
