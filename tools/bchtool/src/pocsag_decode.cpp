// `bchtool decode MATRIX --pocsag [FILE|-]`: a POCSAG bit stream through both decoders of the
// bench, a record per codeword and per message, and a summary on standard error.
//
// The stream reader (pocsag/stream_reader.h) hands over the codewords of every batch it finds;
// they are decoded kChunkWords at a time by the batch decoders decode uses, then each decoder's
// words are read as idle, address or message words and put together into its messages.
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "bchtool/report.h"
#include "bchtool/version.h"
#include "blockcode/batch_decode.h"
#include "files/io_error.h"
#include "linearcode/hex_text.h"
#include "matrixdecoder/batch_decode.h"
#include "matrixdecoder/decoder_rom.h"
#include "pocsag/messages.h"
#include "pocsag/stream_reader.h"
#include "pocsag/words.h"
#include "pocsag_stream.h"
#include "word_input.h"

namespace bchtool {
namespace {

constexpr std::size_t kChunkWords = 1 << 13;
constexpr std::size_t kMaxLineChars = 512;  // the longest record of a codeword, JSON's

constexpr std::array<std::string_view, 2> kDecoderKeys = {"reference", "underTest"};

// A codeword as the reader found it, or the place where the sync was lost (lost set).
struct Received {
    std::uint64_t offset;
    std::uint64_t batch;
    std::uint32_t word;
    std::uint8_t index;
    bool lost;
};

char* Put(char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

char* PutNumber(char* at, std::uint64_t value) { return std::to_chars(at, at + 20, value).ptr; }

// A codeword's eight digits.
char* PutWord(char* at, std::uint32_t word) { return linearcode::WriteHexDigits(at, word, 8); }

// A value of one digit (a frame, a slot, errors found).
char* PutDigit(char* at, unsigned value) {
    *at = static_cast<char>('0' + value);
    return at + 1;
}

// The text of a message in double quotes, '"', '\' and the characters outside printable ASCII
// escaped as C writes them: at most 4 characters a character and the quotes.
constexpr std::array<bool, 256> MakePlain() {
    std::array<bool, 256> plain{};
    for (unsigned v = 0x20; v <= 0x7E; ++v) plain[v] = v != '"' && v != '\\';
    return plain;
}
constexpr auto kPlain = MakePlain();

char* PutQuoted(char* at, std::string_view text) {
    *at++ = '"';
    const char* c = text.data();
    const char* const end = c + text.size();
    while (c != end) {
        // A run of characters that stand as they are, then one escaped.
        const char* const run = c;
        while (c != end && kPlain[static_cast<unsigned char>(*c)]) ++c;
        at = Put(at, std::string_view(run, static_cast<std::size_t>(c - run)));
        if (c == end) break;
        if (*c == '"' || *c == '\\') {
            *at++ = '\\';
            *at++ = *c;
        } else {
            at = linearcode::WriteHexDigits(Put(at, "\\x"), static_cast<unsigned char>(*c), 2);
        }
        ++c;
    }
    *at++ = '"';
    return at;
}

// A CSV field: quoted with its quotes doubled when it holds a comma, a quote or a line end; at
// most twice its characters and the quotes.
char* PutCsvField(char* at, std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return Put(at, text);
    *at++ = '"';
    for (const char c : text) {
        if (c == '"') *at++ = '"';
        *at++ = c;
    }
    *at++ = '"';
    return at;
}

// The decimal text of a count that mostly grows by little between lines (a codeword's bit offset,
// its batch): moved on digit by digit instead of written anew.
class DecimalText {
public:
    DecimalText() { Set(0); }
    void MoveTo(std::uint64_t value) {
        if (value < value_ || value - value_ > 999) {
            Set(value);
            return;
        }
        auto add = static_cast<unsigned>(value - value_);
        value_ = value;
        for (std::size_t i = kDigits - 1; add != 0; --i) {
            if (i < start_) {
                digits_[i] = '0';
                start_ = i;
            }
            unsigned sum = static_cast<unsigned>(digits_[i] - '0') + add % 10;
            add /= 10;
            if (sum >= 10) {
                sum -= 10;
                ++add;
            }
            digits_[i] = static_cast<char>('0' + sum);
        }
    }
    std::string_view text() const { return {digits_.data() + start_, kDigits - start_}; }

private:
    static constexpr std::size_t kDigits = 24;  // more than the 20 of any 64-bit count
    void Set(std::uint64_t value) {
        value_ = value;
        start_ = kDigits;
        do {
            digits_[--start_] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
    }

    std::array<char, kDigits> digits_{};
    std::size_t start_ = kDigits;
    std::uint64_t value_ = 0;
};

// Whether the decoders' disagreement on a codeword is forced by the ROM's 5-bit position field,
// as decode judges a block: the reference corrects a pattern that holds position 32 (the
// CodeWord's bit 0, the first bit sent), which no entry of the ROM can name, and the decoder
// under test corrects the rest of it alone, reporting that many errors (flagged when none is
// left).
bool Forced(blockcode::CodeWord received, blockcode::CodeWord reference,
            std::uint8_t referenceReport, blockcode::CodeWord underTest,
            std::uint8_t underTestReport) {
    constexpr blockcode::CodeWord kPosition32 = 1;
    if (referenceReport == blockcode::kRefUncorrectable) return false;
    const blockcode::CodeWord pattern = received ^ reference;
    if ((pattern & kPosition32) == 0) return false;
    const blockcode::CodeWord readable = pattern & ~kPosition32;
    const int count = std::popcount(readable);
    const std::uint8_t report =
        static_cast<std::uint8_t>(count == 0 ? int{blockcode::kRefUncorrectable} : count);
    return underTest == (received ^ readable) && underTestReport == report;
}

class PocsagDecoder final : public pocsag::StreamSink {
public:
    PocsagDecoder(const CommandContext& context, const matrixdecoder::ParityMatrix& matrix,
                  PocsagOutput output, const PocsagDecodeSettings& settings)
        : context_(context),
          output_(output),
          settings_(settings),
          underTest_(MakeUnderTest(matrix)) {
        text_.resize(kChunkWords * kMaxLineChars);
        end_ = text_.data();
    }

    void OnSync(std::uint64_t /*offset*/, int /*errors*/, bool /*inverted*/) override {}
    void OnWord(std::uint64_t offset, std::uint64_t batch, int index, std::uint32_t word) override {
        pending_.push_back({offset, batch, word, static_cast<std::uint8_t>(index), false});
        if (pending_.size() == kChunkWords) Flush();
    }
    void OnSyncLost(std::uint64_t offset) override { pending_.push_back({offset, 0, 0, 0, true}); }

    void WriteHeader(const nlohmann::ordered_json& code) {
        switch (output_) {
            case PocsagOutput::kText:
                context_.out << "# bchtool decode --pocsag: (32,21) BCH code with even parity, "
                                "POCSAG codewords as sent, the first bit the most significant\n";
                if (!settings_.messagesOnly) {
                    context_.out
                        << "# a line per codeword: bit offset, batch, frame, slot, received, "
                           "reference codeword and errors found (or flagged), decoder under test "
                           "codeword and errors found (or flagged), agree or disagree, the word "
                           "after the reference and after the decoder under test (idle, "
                           "address:ADDRESS:FUNCTION, message:CONTENT, flagged)\n";
                }
                context_.out << "# a line per message: message, decoder, batch, frame, address, "
                                "function, words, flagged words, numeric and alphanumeric text\n";
                break;
            case PocsagOutput::kCsv:
                context_.out << "# bchtool decode --pocsag: (32,21) BCH code with even parity, "
                                "POCSAG codewords as sent, the first bit the most significant\n"
                             << "record,offset,batch,frame,slot,received,reference,"
                                "reference_errors,reference_flagged,reference_word,under_test,"
                                "under_test_errors,under_test_flagged,under_test_word,agree,"
                                "decoder,address,function,words,flagged_words,numeric,alpha\n";
                break;
            case PocsagOutput::kJson: {
                const nlohmann::ordered_json header{{"tool", "bchtool"},     {"version", kVersion},
                                                    {"schema", kJsonSchema}, {"command", "decode"},
                                                    {"stream", "pocsag"},    {"code", code}};
                context_.out << header.dump() << "\n";
                break;
            }
        }
    }

    void Flush() {
        const std::size_t count = pending_.size();
        received_.resize(count);
        reference_.resize(count);
        underTestWords_.resize(count);
        reports_[0].resize(count);
        reports_[1].resize(count);
        for (std::size_t i = 0; i < count; ++i) received_[i] = pocsag::CodeWordOf(pending_[i].word);
        blockcode::ReferenceDecodeBatch(received_, reference_, reports_[0]);
        underTest_.Decode(received_, underTestWords_, reports_[1]);
        end_ = text_.data();
        for (std::size_t i = 0; i < count; ++i) {
            const Received& r = pending_[i];
            if (r.lost) {
                for (int d = 0; d < 2; ++d) Finished(d, assemblers_[d].End());
                continue;
            }
            const int frame = r.index / 2;
            const std::array<std::uint32_t, 2> words = {pocsag::WordOf(reference_[i]),
                                                        pocsag::WordOf(underTestWords_[i])};
            std::array<bool, 2> flagged{};
            std::array<pocsag::WordMeaning, 2> meanings{};
            for (int d = 0; d < 2; ++d) {
                const std::uint8_t report = reports_[d][i];
                flagged[d] = report == blockcode::kRefUncorrectable;
                ++counts_[d][report & 3u];
                meanings[d] = pocsag::MeaningOf(words[d], frame);
            }
            const bool agree = words[0] == words[1] && reports_[0][i] == reports_[1][i];
            if (!agree) {
                ++disagreements_;
                if (settings_.strictAgreement ||
                    !Forced(received_[i], reference_[i], reports_[0][i], underTestWords_[i],
                            reports_[1][i])) {
                    ++unforced_;
                }
            }
            ++codewords_;
            if (!settings_.messagesOnly) {
                end_ = WriteWord(Room(kMaxLineChars), r, words, flagged, meanings, agree, i);
            }
            for (int d = 0; d < 2; ++d)
                Finished(d, assemblers_[d].Add(meanings[d], flagged[d], words[d], r.batch, frame));
        }
        WriteLines();
        pending_.clear();
    }

    void End() {
        Flush();
        for (int d = 0; d < 2; ++d) Finished(d, assemblers_[d].End());
    }

    std::uint64_t codewords() const { return codewords_; }
    std::uint64_t disagreements() const { return disagreements_; }
    std::uint64_t unforced() const { return unforced_; }

    // "2 with 1 error found, ..." of decoder d, and its messages.
    std::string SummaryOf(int d) const {
        const auto& c = counts_[d];
        return std::to_string(c[0]) + " with no error found, " + std::to_string(c[1]) +
               " with 1 error found, " + std::to_string(c[2]) + " with 2 errors found, " +
               std::to_string(c[3]) + " flagged; " + std::to_string(messages_[d]) +
               (messages_[d] == 1 ? " message" : " messages");
    }

private:
    static matrixdecoder::BatchDecoderUnderTest MakeUnderTest(
        const matrixdecoder::ParityMatrix& matrix) {
        matrixdecoder::DecoderRom rom;
        matrixdecoder::BuildDecoderRom(matrix, rom);
        return {matrix, rom};
    }

    static char* PutMeaning(char* p, const pocsag::WordMeaning& meaning, bool flagged) {
        if (flagged) return Put(p, "flagged");
        switch (meaning.kind) {
            case pocsag::WordKind::kIdle:
                return Put(p, "idle");
            case pocsag::WordKind::kAddress:
                p = PutNumber(Put(p, "address:"), meaning.address);
                return PutDigit(Put(p, ":"), static_cast<unsigned>(meaning.function));
            case pocsag::WordKind::kMessage:
                return linearcode::WriteHexDigits(Put(p, "message:"), meaning.content, 5);
        }
        return p;
    }

    static char* PutJsonMeaning(char* p, const pocsag::WordMeaning& meaning, bool flagged) {
        if (flagged) return Put(p, "{\"kind\":\"flagged\"}");
        switch (meaning.kind) {
            case pocsag::WordKind::kIdle:
                return Put(p, "{\"kind\":\"idle\"}");
            case pocsag::WordKind::kAddress:
                p = PutNumber(Put(p, "{\"kind\":\"address\",\"address\":"), meaning.address);
                p = PutNumber(Put(p, ",\"function\":"),
                              static_cast<std::uint64_t>(meaning.function));
                return Put(p, "}");
            case pocsag::WordKind::kMessage:
                return Put(linearcode::WriteHexDigits(
                               Put(p, "{\"kind\":\"message\",\"content\":\""), meaning.content, 5),
                           "\"}");
        }
        return p;
    }

    char* WriteWord(char* p, const Received& r, const std::array<std::uint32_t, 2>& words,
                    const std::array<bool, 2>& flagged,
                    const std::array<pocsag::WordMeaning, 2>& meanings, bool agree,
                    std::size_t i) const {
        const char separator = output_ == PocsagOutput::kCsv ? ',' : ' ';
        const auto field = [&](char* q) {
            *q = separator;
            return q + 1;
        };
        switch (output_) {
            case PocsagOutput::kText:
            case PocsagOutput::kCsv: {
                const bool csv = output_ == PocsagOutput::kCsv;
                if (csv) p = Put(p, "word,");
                offsetText_.MoveTo(r.offset);
                batchText_.MoveTo(r.batch);
                p = field(Put(p, offsetText_.text()));
                p = field(Put(p, batchText_.text()));
                p = field(PutDigit(p, r.index / 2u));
                p = PutDigit(p, r.index % 2u);
                p = PutWord(field(p), r.word);
                for (int d = 0; d < 2; ++d) {
                    p = field(PutWord(field(p), words[d]));
                    if (csv) {
                        p = flagged[d] ? Put(p, ",1") : Put(PutDigit(p, reports_[d][i]), ",0");
                    } else {
                        p = flagged[d] ? Put(p, "flagged") : PutDigit(p, reports_[d][i]);
                    }
                    if (csv) p = PutMeaning(field(p), meanings[d], flagged[d]);
                }
                if (csv) return Put(p, agree ? ",1,,,,,,,\n" : ",0,,,,,,,\n");
                p = Put(p, agree ? " agree " : " disagree ");
                p = PutMeaning(p, meanings[0], flagged[0]);
                return Put(PutMeaning(Put(p, " "), meanings[1], flagged[1]), "\n");
            }
            case PocsagOutput::kJson: {
                p = PutNumber(Put(p, "{\"offset\":"), r.offset);
                p = PutNumber(Put(p, ",\"batch\":"), r.batch);
                p = PutNumber(Put(p, ",\"frame\":"), static_cast<std::uint64_t>(r.index / 2));
                p = PutNumber(Put(p, ",\"slot\":"), static_cast<std::uint64_t>(r.index % 2));
                p = Put(linearcode::WriteHexDigits(Put(p, ",\"received\":\""), r.word, 8), "\"");
                for (int d = 0; d < 2; ++d) {
                    p = Put(Put(Put(p, ",\""), kDecoderKeys[static_cast<std::size_t>(d)]),
                            "\":{\"codeword\":\"");
                    p = Put(linearcode::WriteHexDigits(p, words[d], 8), "\",\"errors\":");
                    p = flagged[d] ? Put(p, "null,\"flagged\":true")
                                   : Put(PutNumber(p, reports_[d][i]), ",\"flagged\":false");
                    p = Put(PutJsonMeaning(Put(p, ",\"word\":"), meanings[d], flagged[d]), "}");
                }
                return Put(p, agree ? ",\"agree\":true}\n" : ",\"agree\":false}\n");
            }
        }
        return p;
    }

    // The codeword lines held, written before a message line and at the end of a chunk.
    void WriteLines() {
        context_.out.write(text_.data(), end_ - text_.data());
        end_ = text_.data();
    }

    // Room for `chars` more characters after end_, the lines held written first when needed.
    char* Room(std::size_t chars) {
        if (static_cast<std::size_t>(text_.data() + text_.size() - end_) < chars) {
            WriteLines();
            if (text_.size() < chars) {
                text_.resize(chars);
                end_ = text_.data();
            }
        }
        return end_;
    }

    // The end of a message's text or CSV line, its numeric and alphanumeric readings: the other
    // decoder's when it read the same message last, as it mostly did.
    const std::string& TailOf(int d, const pocsag::Message& message) {
        const auto other = static_cast<std::size_t>(1 - d);
        const auto self = static_cast<std::size_t>(d);
        std::string& tail = tails_[self];
        if (!tails_[other].empty() && message.contents == lastContents_[other]) {
            tail = tails_[other];
        } else {
            pocsag::NumericTextInto(message.contents, numeric_);
            pocsag::AlphaTextInto(message.contents, alpha_);
            tail.resize(32 + 4 * (numeric_.size() + alpha_.size()));
            char* q = tail.data();
            if (output_ == PocsagOutput::kText) {
                q = PutQuoted(Put(q, " numeric "), numeric_);
                q = Put(PutQuoted(Put(q, " alpha "), alpha_), "\n");
            } else {
                q = PutCsvField(Put(q, ","), numeric_);
                q = Put(PutCsvField(Put(q, ","), alpha_), "\n");
            }
            tail.resize(static_cast<std::size_t>(q - tail.data()));
        }
        lastContents_[self] = message.contents;
        return tail;
    }

    void Finished(int d, std::optional<pocsag::Message>&& message) {
        if (!message) return;
        ++messages_[d];
        const std::string_view decoder = d == 0 ? "reference" : "under-test";
        if (output_ != PocsagOutput::kJson) {
            const std::string& tail = TailOf(d, *message);
            char* p = Room(192 + tail.size());
            if (output_ == PocsagOutput::kText) {
                p = PutNumber(Put(Put(Put(p, "message "), decoder), " batch "), message->batch);
                p = PutNumber(Put(p, " frame "), static_cast<std::uint64_t>(message->frame));
                p = PutNumber(Put(p, " address "), message->address);
                p = PutNumber(Put(p, " function "), static_cast<std::uint64_t>(message->function));
                p = PutNumber(Put(p, " words "), message->contents.size());
                p = PutNumber(Put(p, " flagged "),
                              static_cast<std::uint64_t>(message->flaggedWords));
            } else {
                p = PutNumber(Put(p, "message,,"), message->batch);
                p = PutNumber(Put(p, ","), static_cast<std::uint64_t>(message->frame));
                p = Put(Put(Put(p, ",,,,,,,,,,,,"), decoder), ",");
                p = PutNumber(p, message->address);
                p = PutNumber(Put(p, ","), static_cast<std::uint64_t>(message->function));
                p = PutNumber(Put(p, ","), message->contents.size());
                p = PutNumber(Put(p, ","), static_cast<std::uint64_t>(message->flaggedWords));
            }
            end_ = Put(p, tail);
            return;
        }
        pocsag::NumericTextInto(message->contents, numeric_);
        pocsag::AlphaTextInto(message->contents, alpha_);
        switch (output_) {
            case PocsagOutput::kText:
            case PocsagOutput::kCsv:
                break;
            case PocsagOutput::kJson: {
                const nlohmann::ordered_json object{
                    {"message",
                     {{"decoder", kDecoderKeys[static_cast<std::size_t>(d)]},
                      {"batch", message->batch},
                      {"frame", message->frame},
                      {"address", message->address},
                      {"function", message->function},
                      {"words", message->contents.size()},
                      {"flaggedWords", message->flaggedWords},
                      {"numeric", numeric_},
                      {"alpha", alpha_}}}};
                WriteLines();
                context_.out << object.dump(-1, ' ', false,
                                            nlohmann::ordered_json::error_handler_t::replace)
                             << "\n";
                break;
            }
        }
    }

    const CommandContext& context_;
    PocsagOutput output_;
    PocsagDecodeSettings settings_;
    matrixdecoder::BatchDecoderUnderTest underTest_;
    std::vector<Received> pending_;
    std::vector<blockcode::CodeWord> received_, reference_, underTestWords_;
    std::array<std::vector<std::uint8_t>, 2> reports_;
    std::vector<char> text_;
    char* end_ = nullptr;               // of the lines held in text_
    std::string numeric_, alpha_;       // of the message being written
    std::array<std::string, 2> tails_;  // of each decoder's last message line
    std::array<std::vector<std::uint32_t>, 2> lastContents_;
    mutable DecimalText offsetText_, batchText_;  // of the last codeword written
    std::array<pocsag::MessageAssembler, 2> assemblers_;
    std::array<std::array<std::uint64_t, 4>, 2> counts_{};
    std::array<std::uint64_t, 2> messages_{};
    std::uint64_t codewords_ = 0, disagreements_ = 0, unforced_ = 0;
};

}  // namespace

void AddPocsagDecodeOptions(CLI::App& command, PocsagDecodeSettings& settings) {
    auto* pocsag = command.add_flag(
        "--pocsag", settings.enabled,
        "Read FILE as a POCSAG bit stream (0/1 text with any blanks, or packed bytes in air "
        "order with --binary): every batch after a sync word found at any bit offset, a record "
        "per codeword and per message reassembled by each decoder");
    command
        .add_flag("--messages", settings.messagesOnly,
                  "With --pocsag, only the records of the messages, none of the codewords")
        ->needs(pocsag);
}

void CheckPocsagUse(const linearcode::LinearCode& code, const StreamSettings& streams) {
    bool bench = code.length() == 32 && code.dimension() == 21;
    for (std::uint32_t bit = 0; bench && bit < 21; ++bit) {
        bench = code.isCodeword(
            linearcode::Word::FromUint32(pocsag::CodeWordOf(pocsag::EncodeWord(1u << bit))));
    }
    if (!bench) {
        throw UsageError(
            "--pocsag reads POCSAG codewords, blocks of the bench's code "
            "bch-32-21, not of " +
            code.name());
    }
    if (streams.order() != linearcode::BitOrder::kMsbFirst) {
        throw UsageError(
            "--pocsag reads the stream in the order it was sent; --order lsb-first "
            "does not apply");
    }
    if (streams.strict) {
        throw UsageError(
            "--pocsag refuses a stream at its first character that is not a bit; "
            "--strict does not apply");
    }
    if (streams.endianGiven()) {
        throw UsageError(
            "--pocsag reads packed bytes as a bit stream, the first bit the most "
            "significant of the first byte; --endian does not apply");
    }
}

int RunPocsagDecode(const CommandContext& context, const matrixdecoder::ParityMatrix& matrix,
                    const std::string& inputFile, const StreamSettings& streams,
                    PocsagOutput output, const PocsagDecodeSettings& settings,
                    const nlohmann::ordered_json& code) {
    PocsagDecoder decoder(context, matrix, output, settings);
    pocsag::StreamReader reader(decoder);
    WordInput input(context.options, inputFile);
    decoder.WriteHeader(code);
    std::uint32_t bits = 0;  // up to 32 bits read, not yet pushed
    int held = 0;
    std::uint64_t line = 1, column = 0;
    const auto pause = [&] {
        if (held != 0) reader.Push(bits, held);
        bits = 0;
        held = 0;
        decoder.Flush();
        context.out.flush();
    };
    if (streams.binary) {
        // Four bytes at a time, a codeword's worth.
        input.ForEachRecord(
            1,
            [&](std::span<const std::uint8_t> byte, std::uint64_t) {
                bits = bits << 8 | byte[0];
                held += 8;
                if (held == 32) {
                    reader.Push(bits, 32);
                    bits = 0;
                    held = 0;
                }
            },
            pause);
        if (held != 0) reader.Push(bits, held);
    } else {
        input.ForEachRecord(
            1,
            [&](std::span<const std::uint8_t> byte, std::uint64_t) {
                const auto c = static_cast<char>(byte[0]);
                ++column;
                if (c == '0' || c == '1') {
                    bits = bits << 1 | static_cast<std::uint32_t>(c - '0');
                    if (++held == 32) {
                        reader.Push(bits, 32);
                        bits = 0;
                        held = 0;
                    }
                } else if (c == '\n') {
                    ++line;
                    column = 0;
                } else if (c != ' ' && c != '\t' && c != '\r') {
                    throw files::IoError(inputFile, "line " + std::to_string(line) + " column " +
                                                        std::to_string(column) +
                                                        " is not a bit (0 or 1) nor a blank");
                }
            },
            pause);
        if (held != 0) reader.Push(bits, held);
    }
    decoder.End();
    context.out.flush();

    context.err << "Stream: " << reader.bitsRead() << " bits, " << reader.batches()
                << (reader.batches() == 1 ? " batch" : " batches");
    if (reader.invertedBatches() != 0)
        context.err << " (" << reader.invertedBatches() << " read inverted)";
    context.err << ", " << decoder.codewords() << " codewords\nSync: " << reader.syncWithErrors()
                << " accepted with errors, " << reader.syncLosses() << " lost, " << reader.resyncs()
                << " resynchronised\nReference: " << decoder.SummaryOf(0)
                << "\nUnder test: " << decoder.SummaryOf(1)
                << "\nAgreement: " << decoder.codewords() - decoder.disagreements() << " agree, "
                << decoder.disagreements() << " disagree";
    if (settings.failOnDisagreement && !settings.strictAgreement)
        context.err << " (" << decoder.unforced() << " where nothing forces it)";
    context.err << "\n";
    if (reader.batches() == 0) {
        context.err << "bchtool: no sync word found: no batch read\n";
        return kExitVerdictFails;
    }
    if (settings.failOnDisagreement && decoder.unforced() != 0) return kExitVerdictFails;
    return kExitSuccess;
}

}  // namespace bchtool
