// `decode --pocsag` and `encode --pocsag`: POCSAG bit streams (pocsag/) through both decoders of
// the bench, and transmissions built from pages.
//
// The two commands add these options and hand over to RunPocsagDecode / RunPocsagEncode when
// --pocsag is given; the stream's forms are in docs/formats.md.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "command.h"
#include "linearcode/linear_code.h"
#include "matrixdecoder/parity_matrix.h"
#include "word_streams.h"

namespace bchtool {

enum class PocsagOutput : std::uint8_t { kText, kJson, kCsv };

struct PocsagDecodeSettings {
    bool enabled = false;
    bool messagesOnly = false;
    // decode's --fail-on-disagreement and --strict-agreement, which judge the codewords as they
    // judge blocks: a disagreement the ROM's position field forces fails only with the second.
    bool failOnDisagreement = false;
    bool strictAgreement = false;
};

// --pocsag and --messages on decode.
void AddPocsagDecodeOptions(CLI::App& command, PocsagDecodeSettings& settings);

// Refuses (UsageError) what --pocsag does not take: a code other than the bench's, lsb-first,
// --strict, --endian.
void CheckPocsagUse(const linearcode::LinearCode& code, const StreamSettings& streams);

// Reads the stream of `inputFile` (packed bytes with --binary, else 0/1 text), decodes every
// codeword with the reference decoder and the decoder under test of `matrix`, and writes a
// record per codeword and per message to context.out, the summary to context.err. Exit status 0
// when batches were read, 1 when none was found or (with --fail-on-disagreement) the decoders
// disagree on a codeword where nothing forces it (on any, with --strict-agreement); a character
// that is not a bit in a text stream throws files::IoError. `code` is the JSON header's "code"
// object.
int RunPocsagDecode(const CommandContext& context, const matrixdecoder::ParityMatrix& matrix,
                    const std::string& inputFile, const StreamSettings& streams,
                    PocsagOutput output, const PocsagDecodeSettings& settings,
                    const nlohmann::ordered_json& code);

struct PocsagEncodeSettings {
    bool enabled = false;
    std::optional<double> bitErrorRate;
};

// --pocsag and --ber on encode; --ber excludes `inject`.
void AddPocsagEncodeOptions(CLI::App& command, PocsagEncodeSettings& settings, CLI::Option* inject);

// Builds the transmission of the pages in `inputFile` and writes it to context.out as packed
// bytes (--binary) or 0/1 text, with `injected` bit errors in every codeword after the sync
// words, or errors at the rate of --ber over every bit. A bad page line is reported and skipped
// (exit status 1), with --strict refused (files::IoError).
int RunPocsagEncode(const CommandContext& context, const std::string& inputFile,
                    const StreamSettings& streams, std::optional<std::uint64_t> injected,
                    std::uint64_t seed, const PocsagEncodeSettings& settings);

}  // namespace bchtool
