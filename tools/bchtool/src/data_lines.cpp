/*
 * Chooses the decoder for --data and formats each decoded block as one line, in a buffer the
 * caller owns and sizes by kMaxDataLineChars; no terminating null is written.
 */
#include "data_lines.h"

#include <algorithm>
#include <string_view>

namespace bchtool {

CLI::Option* AddDataLineOption(CLI::App& command, DataLineSettings& settings) {
    // A bare --data yields "reference", while leaving the option out keeps settings.decoder empty,
    // which is what given() tests. An empty string from the check means the value is accepted.
    return command
        .add_option("--data", settings.decoder,
                    "Print only the corrected data words, a line each as encode reads them: the "
                    "reference decoder's (default), or the decoder under test's with --data "
                    "under-test; a flagged block as the line 'flagged'")
        ->expected(0, 1)
        ->default_str("reference")
        ->type_name("DECODER")
        ->check(
            [](const std::string& name) -> std::string {
                if (name == "reference" || name == "under-test") return "";
                return "--data takes reference or under-test, not '" + name + "'";
            },
            "");
}

char* WriteDataLine(char* at, const linearcode::LinearCode& code, const linearcode::Word& block,
                    bool flagged, linearcode::BitOrder order) {
    if (flagged) {
        constexpr std::string_view kMark = "flagged\n";
        return std::copy(kMark.begin(), kMark.end(), at);
    }
    const std::vector<int>& indices = code.dataIndices();
    linearcode::Word data;
    // Gathers scattered data bits into a compact word: with indices {3, 7}, block bit 7 becomes
    // data bit 1. Reordering comes afterwards, over the data width alone.
    for (std::size_t j = 0; j < indices.size(); ++j) {
        if (block.test(indices[j])) data.set(static_cast<int>(j));
    }
    const int width = code.dimension();
    at = linearcode::WriteHex(at, linearcode::Reorder(data, width, order), width);
    *at = '\n';
    return at + 1;
}

}  // namespace bchtool
