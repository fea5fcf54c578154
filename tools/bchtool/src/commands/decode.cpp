// `bchtool decode MATRIX [FILE|-]`: a stream of received blocks through both decoders, a line
// per block with what each decoder made of it and whether they agree, and a summary on standard
// error.
//
// The blocks are decoded in batches of kBatchBlocks: on the bench's code by the batch decoders
// (the reference's and the decoder under test's of MATRIX's ROM), on any other code by the batch
// decoders of its tables. A code of n <= 128 passes its blocks from the line read to the line
// written in the 16 bytes of a Word128, a longer one in a Word. With --strict every block is read
// first, so that a bad line refuses the stream before anything is written.
//
// With --fail-on-disagreement the exit status judges the decoder under test as compare does, a
// block at a time: a disagreement is forced when the reference corrects the block and the only
// positions the decoder under test leaves of the reference's correction are ones its ROM's
// position field cannot read (position 32 in the bench's 5-bit field), the rest corrected and
// reported as their count (flagged when none is left), nothing else toggled.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bchtool/report.h"
#include "bchtool/version.h"
#include "blockcode/batch_decode.h"
#include "code_option.h"
#include "command.h"
#include "data_lines.h"
#include "hardware/rom_formats.h"
#include "linearcode/batch_table_decoder.h"
#include "linearcode/table_decoder.h"
#include "linearcode/word_stream.h"
#include "matrixdecoder/batch_decode.h"
#include "matrixdecoder/decoder_rom.h"
#include "pocsag_stream.h"
#include "word_input.h"
#include "word_streams.h"

namespace bchtool {
namespace {

using linearcode::Word;
using linearcode::Word128;

// Turns received blocks into one output line each, with tallies kept along the way. Run picks one
// StreamDecoders, then ReadWords hands it words one by one; each accepted word joins a Batch, and
// the flush lambda decodes the batch, compares the two results, counts them, formats lines into
// one shared buffer and empties the batch. Words are held in the code's own bit order between the
// Reorder on input and the Reorder on output, so decoding and comparing do not depend on --order.
// The order of calls matters: Prepare must have read the code before Run uses it, and the summary
// is right only after the last flush.
constexpr std::size_t kBatchBlocks = 1 << 13;

enum class Format : std::uint8_t { kText, kJson, kCsv };

// The blocks of one batch and what both decoders made of them. A report is the number of
// positions toggled or linearcode::kFlagged. The blocks are W: Word128 or Word.
template <class W>
struct Batch {
    std::vector<std::uint64_t> numbers;
    std::vector<W> received;
    std::vector<W> reference, underTest;
    std::vector<std::uint8_t> referenceReports, underTestReports;

    // The received blocks define the size; the result vectors may still have the length of an
    // earlier batch.
    std::size_t size() const { return received.size(); }
    bool empty() const { return received.empty(); }
    // Empties just what the reader appends to. The results keep their old contents until the next
    // Decode resizes and overwrites them, so do not read them after this call. The vectors keep
    // their capacity for the next batch.
    void clear() {
        numbers.clear();
        received.clear();
    }
};

// The two decoders: the bench's batch decoders, or a code's tables compiled for batches.
template <class W>
class StreamDecoders {
public:
    // The bench's code and MATRIX's decoder under test.
    explicit StreamDecoders(const matrixdecoder::ParityMatrix& matrix) {
        matrixdecoder::DecoderRom rom;
        matrixdecoder::BuildDecoderRom(matrix, rom);
        bench_.emplace(matrix, rom);
    }
    StreamDecoders(const linearcode::TableDecoder& reference,
                   const linearcode::TableDecoder& underTest)
        : reference_(std::in_place, reference), underTest_(std::in_place, underTest) {}

    void Decode(Batch<W>& batch) {
        const std::size_t count = batch.size();
        batch.reference.resize(count);
        batch.underTest.resize(count);
        batch.referenceReports.resize(count);
        batch.underTestReports.resize(count);
        if (bench_) {
            DecodeOnBench(batch);
            return;
        }
        const std::span<const W> received(batch.received);
        reference_->Decode(received, batch.reference, batch.referenceReports);
        underTest_->Decode(received, batch.underTest, batch.underTestReports);
    }

private:
    void DecodeOnBench(Batch<W>& batch) {
        const std::size_t count = batch.size();
        received_.resize(count);
        reference32_.resize(count);
        underTest32_.resize(count);
        for (std::size_t i = 0; i < count; ++i) received_[i] = batch.received[i].toUint32();
        blockcode::ReferenceDecodeBatch(received_, reference32_, batch.referenceReports);
        bench_->Decode(received_, underTest32_, batch.underTestReports);
        // Both decoders report 3 for a block they see in error and leave as received.
        for (std::size_t i = 0; i < count; ++i) {
            batch.reference[i] = W::FromUint32(reference32_[i]);
            batch.underTest[i] = W::FromUint32(underTest32_[i]);
            if (batch.referenceReports[i] == blockcode::kRefUncorrectable)
                batch.referenceReports[i] = linearcode::kFlagged;
            if (batch.underTestReports[i] == blockcode::kRefUncorrectable)
                batch.underTestReports[i] = linearcode::kFlagged;
        }
    }

    std::optional<matrixdecoder::BatchDecoderUnderTest> bench_;
    std::optional<linearcode::BatchTableDecoder> reference_, underTest_;
    // Working space for the 32-bit form of a batch, kept as members so that later batches reuse
    // the memory.
    std::vector<blockcode::CodeWord> received_, reference32_, underTest32_;
};

// The positions of a code of `length` positions that a position field of `fieldBits` bits reads
// as another: those from 2^fieldBits on.
template <class W>
W UnreadablePositions(int length, int fieldBits) {
    W unreadable;
    for (int position = 1 << fieldBits; position <= length; ++position)
        unreadable.set(linearcode::IndexOfPosition(length, position));
    return unreadable;
}

// Whether the decoders' disagreement on block i is forced by the ROM's position field (see
// above).
template <class W>
bool ForcedDisagreement(const Batch<W>& batch, std::size_t i, const W& unreadable) {
    if (batch.referenceReports[i] == linearcode::kFlagged) return false;
    const W pattern = batch.received[i] ^ batch.reference[i];
    if ((pattern & unreadable).none()) return false;
    const W readable = pattern & ~unreadable;
    const int count = readable.popcount();
    const std::uint8_t report =
        count == 0 ? linearcode::kFlagged : static_cast<std::uint8_t>(count);
    return batch.underTest[i] == (batch.received[i] ^ readable) &&
           batch.underTestReports[i] == report;
}

// The blocks by report, for the summary: [0..t] the positions toggled (no decoder of t tables
// toggles more), [kFlaggedSlot] flagged.
constexpr std::size_t kFlaggedSlot = 256;
using ReportCounts = std::array<std::uint64_t, kFlaggedSlot + 1>;

// Maps a report to its place in ReportCounts. A report is 8 bits wide, so a number of errors lands
// in 0 to 255 and cannot collide with slot 256, whatever value kFlagged has.
std::size_t SlotOf(std::uint8_t report) {
    return report == linearcode::kFlagged ? kFlaggedSlot : report;
}

// Lists the counts for 0 to `tables` errors, zeros included, then the flagged ones. With tables =
// 2 and counts of 5, 2, 1 and 3 flagged it gives "5 with no error found, 2 with 1 error found, 1
// with 2 errors found, 3 flagged". A count in a slot between `tables` and 256 would not be shown.
std::string SummaryLine(const ReportCounts& counts, int tables) {
    std::string line;
    for (int e = 0; e <= tables; ++e) {
        line += std::to_string(counts[static_cast<std::size_t>(e)]) +
                (e == 0   ? " with no error found, "
                 : e == 1 ? " with 1 error found, "
                          : " with " + std::to_string(e) + " errors found, ");
    }
    return line + std::to_string(counts[kFlaggedSlot]) + " flagged";
}

// One decoder's part of a block's line.
template <class W>
struct DecoderLine {
    std::string_view key;  // in JSON
    W word;
    std::uint8_t report;

    bool flagged() const { return report == linearcode::kFlagged; }
};

// The longest line of a block: a JSON object of three 128-bit blocks, the line number of 20
// digits, and the keys.
constexpr std::size_t kMaxLineChars = 384;

// Copies the text without a terminating zero and returns the place after it, so that calls can be
// nested: the innermost writes first. It checks no bounds; the room comes from kMaxLineChars.
char* Put(char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

// The largest 64-bit value, 18446744073709551615, has exactly 20 digits, so to_chars cannot run
// out of room as long as 20 characters are free at `at`. An 8-bit report is widened by the call
// and so printed as a number, not as a character.
char* PutNumber(char* at, std::uint64_t value) { return std::to_chars(at, at + 20, value).ptr; }

class DecodeCommand : public Command {
public:
    explicit DecodeCommand(CLI::App& app)
        : Command(app.add_subcommand(
              "decode",
              "Decodes the received blocks of FILE (hexadecimal, one a line) with the reference "
              "decoder and the decoder under test built from MATRIX: a line per block with the "
              "block, each decoder's block and errors found (or flagged) and whether they agree; "
              "a summary on standard error")) {
        subcommand().add_option("MATRIX", matrixFile_, "Matrix file")->required();
        subcommand().add_option("FILE", inputFile_,
                                "Received blocks, one a line (default -, standard input)");
        AddStreamOptions(subcommand(), settings_,
                         "Read the blocks as binary records: ceil(n/8) bytes a block, "
                         "little-endian, its n bits in the order of --order (the bench's blocks "
                         "as 32-bit words)");
        auto* fail = subcommand().add_flag(
            "--fail-on-disagreement", failOnDisagreement_,
            "Exit with status 1 when the decoders disagree on a block where nothing forces it "
            "(see compare); a disagreement the ROM's position field forces leaves 0");
        subcommand()
            .add_flag("--strict-agreement", strictAgreement_,
                      "With --fail-on-disagreement: exit with status 1 on any disagreement, "
                      "forced or not")
            ->needs(fail);
        auto* json = subcommand().add_flag(
            "--json", json_,
            "Print JSON Lines: a header object (tool, version, schema, code, bit order), then an "
            "object a block");
        subcommand()
            .add_flag("--csv", csv_,
                      "Print CSV: a comment line with the code and bit order, a header row, a "
                      "row a block")
            ->excludes(json);
        AddDataLineOption(subcommand(), data_)->excludes(json)->excludes("--csv");
        code_.Add(subcommand());
        AddPocsagDecodeOptions(subcommand(), pocsag_);
    }

    // Standard input can be read once, so two inputs that both name it are refused here, before
    // code_.Read is called. Leaving out FILE counts as naming it, since inputFile_ starts as "-".
    void Prepare(const RunOptions& options) override {
        if (matrixFile_ == "-" && inputFile_ == "-") {
            throw UsageError(
                "MATRIX and the blocks are both standard input, which holds one file; name the "
                "blocks' FILE");
        }
        if (inputFile_ == "-" && code_.Inputs() == std::vector<std::string>{"-"}) {
            throw UsageError(
                "--code and the blocks are both standard input, which holds one file; name the "
                "blocks' FILE");
        }
        code_.Read(options, matrixFile_);
    }

    int Run(const CommandContext& context) override {
        const linearcode::LinearCode& code = code_.code();
        if (pocsag_.enabled) {
            if (data_.given()) throw UsageError("--data and --pocsag are two outputs; give one");
            CheckPocsagUse(code, settings_);
            pocsag_.failOnDisagreement = failOnDisagreement_;
            pocsag_.strictAgreement = strictAgreement_;
            return RunPocsagDecode(context, LoadMatrix(context, matrixFile_), inputFile_, settings_,
                                   json_  ? PocsagOutput::kJson
                                   : csv_ ? PocsagOutput::kCsv
                                          : PocsagOutput::kText,
                                   pocsag_, CodeJsonOf(code, code_.romTables()));
        }
        order_ = settings_.order();
        return code.length() <= Word128::kBits ? Stream<Word128>(context, code)
                                               : Stream<Word>(context, code);
    }

    std::vector<std::string> Inputs() const override {
        // The command's own operands go in front of the code's inputs, MATRIX first.
        std::vector<std::string> inputs = code_.Inputs();
        inputs.insert(inputs.begin(), {matrixFile_, inputFile_});
        return inputs;
    }

private:
    // The stream through both decoders, its blocks in words of type W.
    template <class W>
    int Stream(const CommandContext& context, const linearcode::LinearCode& code) {
        const int length = code.length();
        std::optional<StreamDecoders<W>> decoders;
        if (code_.given()) {
            const CodeUnderTest tested = code_.LoadMatrix(context, matrixFile_);
            decoders.emplace(ReferenceDecoderOf(code),
                             DecoderUnderTestOf(tested, code_.romTables()));
        } else {
            decoders.emplace(LoadMatrix(context, matrixFile_));
        }
        const Format format = json_ ? Format::kJson : csv_ ? Format::kCsv : Format::kText;
        const std::string title = hardware::CodeTitle(code);

        WordInput input(context.options, inputFile_);
        BadWords bad(context.err, inputFile_, settings_.strict);
        const int recordBytes = linearcode::RecordBytesOfWidth(length);
        const W outside = ~W::FirstBits(length);
        const W unreadable = UnreadablePositions<W>(length, code.romFieldBits() != 0
                                                                ? code.romFieldBits()
                                                                : linearcode::FieldBitsFor(length));

        bool headerWritten = false;
        ReportCounts referenceCounts{}, underTestCounts{};
        std::uint64_t blocks = 0, agreeing = 0, unforced = 0;
        Batch<W> batch;
        std::vector<char> text(kBatchBlocks * kMaxLineChars);
        const auto flush = [&] {
            if (!headerWritten && !data_.given()) WriteHeader(context.out, code, title, format);
            headerWritten = true;
            if (batch.size() == 0) return;
            decoders->Decode(batch);
            // A batch read whole (--strict) is written a piece of kBatchBlocks lines at a time.
            for (std::size_t first = 0; first < batch.size(); first += kBatchBlocks) {
                const std::size_t last = std::min(batch.size(), first + kBatchBlocks);
                char* end = text.data();
                for (std::size_t i = first; i < last; ++i) {
                    const bool agree = batch.reference[i] == batch.underTest[i] &&
                                       batch.referenceReports[i] == batch.underTestReports[i];
                    agreeing += agree ? 1 : 0;
                    if (!agree && (strictAgreement_ || !ForcedDisagreement(batch, i, unreadable)))
                        ++unforced;
                    ++referenceCounts[SlotOf(batch.referenceReports[i])];
                    ++underTestCounts[SlotOf(batch.underTestReports[i])];
                    if (data_.given()) {
                        const bool ut = data_.underTest();
                        end = WriteDataLine(
                            end, code, Word(ut ? batch.underTest[i] : batch.reference[i]),
                            (ut ? batch.underTestReports[i] : batch.referenceReports[i]) ==
                                linearcode::kFlagged,
                            order_);
                        continue;
                    }
                    end = WriteBlock(end, batch, i, length, agree, format);
                }
                context.out.write(text.data(), end - text.data());
            }
            blocks += batch.size();
            batch.clear();
        };
        ReadWords<W>(
            input, settings_, length, recordBytes, "block", bad,
            [&](const W& value, std::uint64_t number) {
                if (settings_.binary && (value & outside).any()) {
                    bad.Report("record " + std::to_string(number) + " has bits set above " +
                               "the " + std::to_string(length) + " of a block");
                    return;
                }
                batch.numbers.push_back(number);
                batch.received.push_back(linearcode::Reorder(value, length, order_));
                if (!settings_.strict && batch.size() == kBatchBlocks) flush();
            },
            [&] {
                // Blocks read from a pipe are answered before the next arrive.
                if (settings_.strict || batch.empty()) return;
                flush();
                context.out.flush();
            });
        flush();

        const int tables = code_.romTables();
        context.err << "Blocks: " << blocks << " decoded";
        if (bad.count() != 0) {
            context.err << ", " << bad.count() << " bad " << (settings_.binary ? "record" : "line")
                        << (bad.count() == 1 ? "" : "s") << " skipped";
        }
        context.err << "\nReference: " << SummaryLine(referenceCounts, tables)
                    << "\nUnder test: " << SummaryLine(underTestCounts, tables)
                    << "\nAgreement: " << agreeing << " agree, " << blocks - agreeing
                    << " disagree";
        if (failOnDisagreement_ && !strictAgreement_ && blocks != agreeing)
            context.err << " (" << unforced << " where nothing forces it)";
        context.err << "\n";
        if (bad.count() != 0 || (failOnDisagreement_ && unforced != 0)) return kExitVerdictFails;
        return kExitSuccess;
    }

    void WriteHeader(std::ostream& out, const linearcode::LinearCode& code,
                     const std::string& title, Format format) const {
        const std::string_view order = linearcode::BitOrderName(order_);
        switch (format) {
            case Format::kText:
                out << StreamComment("decode", title, order_)
                    << "; a line per block: received, reference block and errors found (or "
                       "flagged), decoder under test block and errors found (or flagged), agree "
                       "or disagree\n";
                break;
            case Format::kCsv:
                out << StreamComment("decode", title, order_) << "\n"
                    << "line,received,reference,reference_errors,reference_flagged,under_test,"
                       "under_test_errors,under_test_flagged,agree\n";
                break;
            case Format::kJson: {
                const nlohmann::ordered_json header{{"tool", "bchtool"},
                                                    {"version", kVersion},
                                                    {"schema", kJsonSchema},
                                                    {"command", "decode"},
                                                    {"code", CodeJsonOf(code, code_.romTables())},
                                                    {"order", order}};
                // An indent of -1 keeps the object on one line, as JSON Lines needs. The replace
                // handler substitutes invalid UTF-8, for which dump would otherwise throw.
                out << header.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                    << "\n";
                break;
            }
        }
    }

    // Writes the line of block i at `at` and returns its end: at most kMaxLineChars characters.
    template <class W>
    char* WriteBlock(char* at, const Batch<W>& batch, std::size_t i, int length, bool agree,
                     Format format) const {
        const auto hex = [&](char* p, const W& word) {
            return linearcode::WriteHex(p, linearcode::Reorder(word, length, order_), length);
        };
        const DecoderLine<W> lines[2] = {
            {"reference", batch.reference[i], batch.referenceReports[i]},
            {"underTest", batch.underTest[i], batch.underTestReports[i]}};
        char* p = at;
        switch (format) {
            case Format::kText:
                p = hex(p, batch.received[i]);
                for (const DecoderLine<W>& line : lines) {
                    p = Put(hex(Put(p, " "), line.word), " ");
                    p = line.flagged() ? Put(p, "flagged") : PutNumber(p, line.report);
                }
                return Put(p, agree ? " agree\n" : " disagree\n");
            case Format::kCsv:
                p = Put(PutNumber(p, batch.numbers[i]), ",");
                p = hex(p, batch.received[i]);
                for (const DecoderLine<W>& line : lines) {
                    p = Put(hex(Put(p, ","), line.word), ",");
                    p = line.flagged() ? Put(p, ",1") : Put(PutNumber(p, line.report), ",0");
                }
                return Put(p, agree ? ",1\n" : ",0\n");
            case Format::kJson:
                p = Put(PutNumber(Put(p, "{\"line\":"), batch.numbers[i]), ",\"received\":\"");
                p = Put(hex(p, batch.received[i]), "\"");
                for (const DecoderLine<W>& line : lines) {
                    p = Put(Put(Put(p, ",\""), line.key), "\":{\"block\":\"");
                    p = Put(hex(p, line.word), "\",\"errors\":");
                    p = line.flagged() ? Put(p, "null,\"flagged\":true}")
                                       : Put(PutNumber(p, line.report), ",\"flagged\":false}");
                }
                return Put(p, agree ? ",\"agree\":true}\n" : ",\"agree\":false}\n");
        }
        return p;
    }

    std::string matrixFile_, inputFile_ = "-";
    StreamSettings settings_;
    linearcode::BitOrder order_ = linearcode::BitOrder::kMsbFirst;  // of settings_, read once
    bool json_ = false, csv_ = false;
    bool failOnDisagreement_ = false, strictAgreement_ = false;
    CodeOption code_;
    PocsagDecodeSettings pocsag_;
    DataLineSettings data_;
};

}  // namespace

// The parser keeps references into the returned command, so the caller must hold on to it while
// `app` is in use.
std::unique_ptr<Command> AddDecodeCommand(CLI::App& app) {
    return std::make_unique<DecodeCommand>(app);
}

}  // namespace bchtool
