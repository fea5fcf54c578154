// `bchtool encode [FILE|-]`: data words in, the code blocks out, optionally with a fixed number of
// random bit errors in every block, for testing receivers.
//
// A code of n <= 128 passes its words from the line read to the line written in the 16 bytes of
// a Word128, a longer one in a Word; the blocks are the XOR of the code blocks of the data
// word's bytes, from a table of 256 a byte.
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "code_option.h"
#include "command.h"
#include "hardware/rom_formats.h"
#include "linearcode/random_errors.h"
#include "linearcode/word_stream.h"
#include "numbers.h"
#include "pocsag_stream.h"
#include "word_input.h"
#include "word_streams.h"

namespace bchtool {
namespace {

using linearcode::Word;
using linearcode::Word128;

// Without --strict a batch is written as soon as it holds this many blocks, 65536, so memory use
// doesn't grow with the length of the input. With --strict the blocks of the whole input are held
// until the end.
constexpr std::size_t kBatchBlocks = 1 << 16;

// LinearCode::Encode by table: the code block of a data word is the XOR of those of its bytes.
template <class W>
class ByteEncoder {
public:
    // One table per started byte of the data word: k = 21 gives (21 + 7) / 8 = 3 tables, the last
    // of which has only 5 meaningful bits.
    explicit ByteEncoder(const linearcode::LinearCode& code)
        : ofByte_(static_cast<std::size_t>((code.dimension() + 7) / 8)) {
        for (std::size_t b = 0; b < ofByte_.size(); ++b) {
            // Ascending order matters: v & (v - 1) is v without its lowest set bit, hence a
            // smaller index that is already filled. Entry 0 keeps its initial value, the block of
            // a zero byte, and ends every such chain.
            for (unsigned v = 1; v < 256; ++v) {
                // The data bit that the lowest set bit of v stands for in byte b. For b = 1 and v
                // = 0x0C that is 8 + 2 = 10, so the entry becomes the one of 0x08 XOR the code
                // block of data bit 10.
                const int j = 8 * static_cast<int>(b) + std::countr_zero(v);
                ofByte_[b][v] = ofByte_[b][v & (v - 1)] ^
                                (j < code.dimension() ? W(code.Encode(Word::Bit(j))) : W());
            }
        }
    }

    // Relies on the code being linear: the block of a sum of data words is the sum of their
    // blocks. Bits of the last byte at or above k add nothing, because the table gives them a zero
    // word, so the caller has to refuse such bits if they matter.
    W Encode(const W& data) const {
        W block;
        for (std::size_t b = 0; b < ofByte_.size(); ++b)
            block ^= ofByte_[b][data.byte(static_cast<int>(b))];
        return block;
    }

private:
    std::vector<std::array<W, 256>> ofByte_;  // [byte][its value]
};

// Appends the value's HexDigitsOfWidth(width) digits.
template <class W>
void AppendHexOf(std::string& out, const W& value, int width) {
    const std::size_t start = out.size();
    // The string must be grown first, since WriteHex writes straight into its buffer; what was
    // already in the string stays in front.
    out.resize(start + static_cast<std::size_t>(linearcode::HexDigitsOfWidth(width)));
    linearcode::WriteHex(out.data() + start, value, width);
}

// Prepare reads the code, on which Run depends; Run then hands over to the POCSAG encoder or picks
// the word type and runs Stream.
class EncodeCommand : public Command {
public:
    explicit EncodeCommand(CLI::App& app)
        : Command(app.add_subcommand(
              "encode",
              "Encodes the data words of FILE (hexadecimal, one a line) into code blocks, one a "
              "line, optionally with bit errors injected")) {
        subcommand().add_option("FILE", inputFile_,
                                "Data words, one a line (default -, standard input)");
        AddStreamOptions(subcommand(), settings_,
                         "Read data words and write blocks as binary records: ceil(n/8) bytes a "
                         "block, little-endian, a data word in the k high bits with --order "
                         "msb-first, in the k low bits with lsb-first (for the bench's code 32-bit "
                         "words, the data in bits 31..11)");
        // The upper limit here is only that of the longest code, as the code isn't known while
        // options are parsed; Stream checks the count against the actual n.
        auto* inject =
            subcommand()
                .add_option("--inject", injected_,
                            "Toggle this many bits of every block, at distinct positions drawn "
                            "at random, every set of positions equally likely (0 to n)")
                ->type_name("N")
                ->transform(Count(0, linearcode::kMaxLength));
        subcommand()
            .add_option("--seed", seed_, "Seed of the random positions of --inject (default 1)")
            ->type_name("S")
            ->transform(Count());
        code_.Add(subcommand());
        AddPocsagEncodeOptions(subcommand(), pocsag_, inject);
        // Has to follow code_.Add, which registers --code: get_option throws for an option that
        // doesn't exist yet.
        subcommand().get_option("--code")->description(
            "The code: a preset (" + PresetList() +
            "), poly:0xG,N[,+parity], or a file with its parity-check matrix; data "
            "words of its k bits, blocks of its n (default " +
            kDefaultCode + ")");
    }

    void Prepare(const RunOptions& options) override {
        if (inputFile_ == "-" && code_.Inputs() == std::vector<std::string>{"-"}) {
            throw UsageError(
                "--code and the data words are both standard input, which holds one file; name "
                "the data words' FILE");
        }
        code_.Read(options, "");
    }

    int Run(const CommandContext& context) override {
        // The option's count is tested rather than seed_, whose default of 1 can't be told from a
        // 1 given by the user.
        if (subcommand().count("--seed") != 0 && !injected_ && !pocsag_.bitErrorRate)
            throw UsageError("--seed requires --inject or --ber");
        if (pocsag_.enabled) {
            if (code_.given())
                throw UsageError(
                    "--pocsag builds codewords of the bench's code; "
                    "--code does not apply");
            return RunPocsagEncode(context, inputFile_, settings_, injected_, seed_, pocsag_);
        }
        const linearcode::LinearCode& code = code_.code();
        // Set before Stream, whose header, mask and reordering all read it.
        order_ = settings_.order();
        return code.length() <= Word128::kBits ? Stream<Word128>(context, code)
                                               : Stream<Word>(context, code);
    }

    std::vector<std::string> Inputs() const override {
        std::vector<std::string> inputs = code_.Inputs();
        inputs.insert(inputs.begin(), inputFile_);
        return inputs;
    }
    bool ReadsMatrixFirst() const override { return false; }

private:
    // The stream of data words to blocks, in words of type W.
    template <class W>
    int Stream(const CommandContext& context, const linearcode::LinearCode& code) {
        const int length = code.length(), dataBits = code.dimension();
        std::optional<linearcode::RandomErrors> errors;
        if (injected_) {
            // Compared as 64-bit values before the cast to int below, and before the input is
            // opened.
            if (*injected_ > static_cast<std::uint64_t>(length)) {
                throw UsageError("--inject " + std::to_string(*injected_) +
                                 " is more errors than a block has positions (" +
                                 std::to_string(length) + ")");
            }
            // An explicit --inject 0 also gets here, and the header then reports 0 bit errors.
            errors.emplace(length, static_cast<int>(*injected_), seed_);
        }

        WordInput input(context.options, inputFile_);
        BadWords bad(context.err, inputFile_, settings_.strict);
        // Records are sized by the block even when reading data words, so input and output records
        // are equally long: 4 bytes for n = 32.
        const int recordBytes = linearcode::RecordBytesOfWidth(length);
        // Where a data word sits in a record: the data bits of a block, in the stream's order.
        const W dataInRecord = order_ == linearcode::BitOrder::kMsbFirst
                                   ? W::FirstBits(length) & ~W::FirstBits(length - dataBits)
                                   : W::FirstBits(dataBits);
        const ByteEncoder<W> encoder(code);

        bool headerWritten = false;
        std::vector<W> blocks;
        std::string out;
        // Writes the blocks gathered so far and empties the batch. The comment line goes out on
        // the first call even when there are no blocks, so empty text input still yields a header;
        // binary output has none, as it would be read as records.
        const auto flush = [&] {
            if (!headerWritten && !settings_.binary) {
                std::string comment = StreamComment("encode", hardware::CodeTitle(code), order_);
                if (errors) {
                    comment += "; " + std::to_string(errors->weight()) +
                               (errors->weight() == 1 ? " bit error" : " bit errors") +
                               " injected in every block, seed " + std::to_string(seed_);
                }
                context.out << comment << "\n";
            }
            headerWritten = true;
            out.clear();
            for (const W& block : blocks) {
                // Blocks are kept in the code's own bit order and turned into the stream's order
                // only here, over the full n bits.
                const W value = linearcode::Reorder(block, length, order_);
                if (settings_.binary) {
                    AppendStreamRecord(out, Word(value), recordBytes, settings_);
                } else {
                    AppendHexOf(out, value, length);
                    out += '\n';
                }
            }
            context.out.write(out.data(), static_cast<std::streamsize>(out.size()));
            blocks.clear();
        };
        // Text words are read at the k bits of a data word, binary ones at the record size of a
        // block.
        ReadWords<W>(
            input, settings_, dataBits, recordBytes, "data word", bad,
            [&](W value, std::uint64_t number) {
                if (settings_.binary) {
                    // Checked before the shift below, which would drop stray low bits unnoticed. A
                    // refused record returns here, so it yields no block and uses up no error
                    // pattern.
                    if ((value & ~dataInRecord).any()) {
                        bad.Report("record " + std::to_string(number) +
                                   " has bits set outside the " + std::to_string(dataBits) +
                                   " bits of its data word");
                        return;
                    }
                    // Brings the data down to bits 0 to k - 1, where an lsb-first record already
                    // has it: for n = 32 and k = 21 the shift is 11.
                    if (order_ == linearcode::BitOrder::kMsbFirst)
                        value = W(linearcode::ShiftDown(Word(value), length - dataBits));
                }
                // Reordered over k bits, not n, because at this point the value is only the data
                // word.
                W block = encoder.Encode(linearcode::Reorder(value, dataBits, order_));
                // One pattern is drawn per encoded block, in input order, so where batches end has
                // no effect on which block gets which errors.
                if (errors) block ^= W(errors->Next());
                blocks.push_back(block);
                if (!settings_.strict && blocks.size() == kBatchBlocks) flush();
            },
            [&] {
                // Blocks read from a pipe are answered before the next arrive.
                if (settings_.strict || blocks.empty()) return;
                // flush only hands the text to the stream; the stream's own flush is what pushes
                // it out to a waiting reader.
                flush();
                context.out.flush();
            });
        // Writes the last partial batch, the whole output under --strict, or just the header when
        // no block was read.
        flush();
        // Skipped bad words make the exit status a failure even though the good ones were encoded
        // and written.
        return bad.count() == 0 ? kExitSuccess : kExitVerdictFails;
    }

    std::string inputFile_ = "-";
    StreamSettings settings_;
    linearcode::BitOrder order_ = linearcode::BitOrder::kMsbFirst;  // of settings_, read once
    // Empty means the option wasn't given, which differs from a count of 0.
    std::optional<std::uint64_t> injected_;
    std::uint64_t seed_ = 1;
    CodeOption code_;
    PocsagEncodeSettings pocsag_;
};

}  // namespace

std::unique_ptr<Command> AddEncodeCommand(CLI::App& app) {
    return std::make_unique<EncodeCommand>(app);
}

}  // namespace bchtool
