/*
 * Registers the stream options on a command, then applies their settings to binary output and to
 * bad input. CLI11 binds the fields of StreamSettings by reference, so the settings must outlive
 * the parse. A bad word either ends the reading by an exception or adds to a count the caller can
 * read afterwards.
 */
#include "word_streams.h"

#include <algorithm>

#include "files/io_error.h"

namespace bchtool {

void AddStreamOptions(CLI::App& command, StreamSettings& settings, const std::string& binaryHelp) {
    command
        .add_option("--order", settings.orderName,
                    "Bit order of every word: msb-first (default), the most significant bit the "
                    "leftmost position (position n, 32 in the bench's code), or lsb-first, every "
                    "word bit-reversed")
        ->type_name("ORDER")
        ->check(
            [](const std::string& name) -> std::string {
                // An empty string tells CLI11 the value is accepted; any other is the error text.
                // StreamSettings::order() relies on this, as it takes every name but lsb-first for
                // msb-first.
                if (name == "msb-first" || name == "lsb-first") return "";
                return "the bit order is msb-first or lsb-first, not '" + name + "'";
            },
            "");
    auto* binary = command.add_flag("--binary", settings.binary, binaryHelp);
    command
        .add_option("--endian", settings.endianName,
                    "Byte order of the binary records: little (default), the least significant "
                    "byte first, or big, the most significant first (a 32-bit POCSAG codeword as "
                    "sent)")
        ->type_name("ENDIAN")
        ->check(
            [](const std::string& name) -> std::string {
                if (name == "little" || name == "big") return "";
                return "the byte order is little or big, not '" + name + "'";
            },
            "")
        ->needs(binary);
    command.add_flag("--strict", settings.strict,
                     "Refuse the whole input at the first bad line (exit status 2) instead of "
                     "reporting and skipping each (exit status 1)");
}

void AppendStreamRecord(std::string& out, const linearcode::Word& value, int bytes,
                        const StreamSettings& settings) {
    linearcode::AppendRecord(out, value, bytes);
    // Only the last `bytes` bytes are turned, so records already in `out` keep their order: a
    // two-byte 0x1234 is appended as 34 12 and becomes 12 34.
    if (settings.bigEndian()) std::reverse(out.end() - bytes, out.end());
}

void BadWords::Report(const std::string& what) {
    // Thrown before the count and the message, so with --strict count() stays 0.
    if (strict_) throw files::IoError(fileName_, what);
    ++count_;
    // The IoError is built here only for its text, which gives both modes the same wording.
    err_ << "bchtool: " << files::IoError(fileName_, what).what() << "; skipped\n";
}

std::string StreamComment(std::string_view command, const std::string& codeTitle,
                          linearcode::BitOrder order) {
    return "# bchtool " + std::string(command) + ": " + codeTitle + ", bit order " +
           std::string(linearcode::BitOrderName(order));
}

}  // namespace bchtool
