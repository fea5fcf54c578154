/*
 * Holds the JSON pieces that the verdicts share: number formatting, the document header, the
 * description of a code and that of the decoder under test. The helpers return new values and keep
 * no state, so they can be called in any order.
 */
#include "verdicts/json.h"

#include <charconv>
#include <cstdint>
#include <vector>

#include "hardware/rom_images.h"

namespace verdicts {

// Without a precision argument to_chars writes the shortest text that reads back as the same
// double, at most 24 characters, so the buffer suffices.
std::string ExactText(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return {text, result.ptr};
}

using nlohmann::ordered_json;

const char* Version() { return BCH_VERSION; }

// Stores the decimal digits as a binary value, since a count may exceed what a JSON number type
// holds. The library's own dump would print it as an object of bytes, so the writer must treat
// binary values as digits.
ordered_json ExactNumber(const analysis::Count& count) {
    const std::string digits = count.ToDecimal();
    return ordered_json::binary(std::vector<std::uint8_t>(digits.begin(), digits.end()));
}

// Puts the header first. A key of the same name in json would replace the header's value but keep
// its place.
ordered_json Document(const ordered_json& json) {
    ordered_json document{{"tool", "bchtool"}, {"version", Version()}, {"schema", kJsonSchema}};
    for (const auto& [key, value] : json.items()) document[key] = value;
    return document;
}

ordered_json CodeJson(const linearcode::LinearCode& code, int tables) {
    return {{"name", code.name()},
            {"length", code.length()},
            {"dataBits", code.dimension()},
            {"checks", code.checkCount()},
            {"correctable", tables}};
}

ordered_json WithOrigin(ordered_json json, const judged::DecoderOption& decoder,
                        const std::string& matrixFile) {
    if (!decoder.given()) return json;
    ordered_json files = ordered_json::array({decoder.romFile()});
    if (!decoder.romFileB().empty()) files.push_back(decoder.romFileB());
    ordered_json described = {
        {"origin", std::string(judged::NameOf(decoder.origin()))},
        {"description", decoder.Description(matrixFile)},
        {"files", files},
        {"format", decoder.formatName()},
        {"layout", decoder.layout()},
        {"syndromeFrom", matrixFile},
        {"verdictBasis", decoder.restsOnSyndromeClasses() ? "syndrome classes" : "every block"}};
    if (decoder.layoutHint())
        described["layoutHint"] = hardware::LayoutHintText(*decoder.layoutHint(), matrixFile);
    // The object is rebuilt key by key to get the description directly after "matrix"; plain
    // assignment would append it at the end.
    ordered_json with = ordered_json::object();
    bool placed = false;
    for (auto& [key, value] : json.items()) {
        with[key] = value;
        if (key == "matrix") {
            with["decoderUnderTest"] = described;
            placed = true;
        }
    }
    if (!placed) with["decoderUnderTest"] = described;
    return with;
}

}  // namespace verdicts
