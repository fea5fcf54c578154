// The testbench of the decoder module: its vectors from the C++ decoder under test, and one
// Verilog text for both forms, the registered one adding the clock, the reset and the checks of
// the latency.
#include "hardware/verilog_testbench.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <unordered_set>
#include <vector>

#include "analysis/count.h"
#include "hardware/verilog_decoder.h"
#include "linearcode/hex_text.h"
#include "linearcode/word.h"

namespace hardware {
namespace {

using linearcode::Decoded;
using linearcode::TableDecoder;
using linearcode::Word;

constexpr int kMaxCodeBlocks = 3;
// Up to this many checks every syndrome has a vector; beyond, the syndromes either decoder
// corrects and a sample of the flagged ones.
constexpr int kMaxSweptChecks = 16;
constexpr int kFlaggedSample = 4096;
// Random blocks drawn in search of the flagged sample, per block wanted.
constexpr int kFlaggedTries = 64;
// Patterns of weight 0..3 on the code blocks together stay near this, but a block has them all.
constexpr std::uint64_t kPatternBudget = 20000;
// The most error patterns tried in search of disagreements.
constexpr std::uint64_t kDisagreementSearch = std::uint64_t{1} << 20;
// Written into the testbench as LISTED. Mismatches past it are still counted, they are just not
// printed.
constexpr int kListedMismatches = 10;

// The patterns of `weight` errors among n positions: for the small weights the testbench tries,
// far within 64 bits.
std::uint64_t PatternCount(int n, int weight) { return analysis::Binomial(n, weight).limb(0); }

// Calls visit(pattern) for every pattern of `weight` ones among the n indices.
void ForEachPattern(int n, int weight, const std::function<void(const Word&)>& visit) {
    std::vector<int> indices(static_cast<std::size_t>(weight));
    // Places the ones in increasing index order, which visits each set of positions once. The
    // pattern is passed by value, so a deeper call leaves its caller's copy unchanged. A lambda
    // held in a std::function can call itself through the captured name.
    const std::function<void(int, int, Word)> place = [&](int slot, int from, Word pattern) {
        if (slot == weight) {
            visit(pattern);
            return;
        }
        // The bound leaves room for the ones still to be placed. With n = 5 and weight 2 the first
        // one goes no further than index 3 and the second no further than 4.
        for (int i = from; i <= n - (weight - slot); ++i)
            place(slot + 1, i + 1, pattern ^ Word::Bit(i));
    };
    // For weight 0 this first call is already complete and visits the empty pattern once, which is
    // how a code block without errors enters the vectors.
    place(0, 0, Word{});
}

// A block of every syndrome the matrix's columns reach: a basis of their span, each element
// kept with the indices whose columns sum to it, under its highest bit.
class SyndromeBlocks {
public:
    explicit SyndromeBlocks(const linearcode::ParityCheckMatrix& matrix) {
        for (int index = 0; index < matrix.length(); ++index) {
            auto [value, word] = Reduced(matrix.column(index), Word::Bit(index));
            if (value == 0) continue;
            const auto top = static_cast<std::size_t>(std::bit_width(value) - 1);
            basis_[top] = {value, word};
            ++rank_;
        }
    }

    int rank() const { return rank_; }

    // A block of syndrome s, or nothing when no block has it.
    std::optional<Word> Of(std::uint32_t s) const {
        const auto [rest, word] = Reduced(s, Word{});
        if (rest != 0) return std::nullopt;
        return word;
    }

private:
    struct Element {
        std::uint32_t value = 0;
        Word word;
    };

    Element Reduced(std::uint32_t value, Word word) const {
        for (int bit = linearcode::kMaxChecks - 1; bit >= 0; --bit) {
            const Element& e = basis_[static_cast<std::size_t>(bit)];
            if ((value >> bit & 1u) != 0 && e.value != 0) {
                value ^= e.value;
                word ^= e.word;
            }
        }
        return {value, word};
    }

    std::array<Element, linearcode::kMaxChecks> basis_{};
    int rank_ = 0;
};

// What the sweep of the syndromes tried.
struct Sweep {
    bool whole = false;             // every syndrome a block can have
    std::size_t reached = 0;        // the syndromes swept (all of them, or the corrected ones)
    std::size_t flagged = 0;        // beyond kMaxSweptChecks: the flagged ones sampled
    std::uint64_t unreachable = 0;  // syndromes no block has, of a matrix of rank below r
};

// One random block of each syndrome while r <= kMaxSweptChecks, so that every entry of every
// table is read and checked. Beyond, one of each syndrome either decoder corrects, and random
// blocks whose syndrome both flag, up to kFlaggedSample of them.
Sweep SweepSyndromes(const TableDecoder& underTest, const TableDecoder& reference,
                     std::mt19937_64& random, std::vector<Word>& blocks) {
    const SyndromeBlocks carriers(underTest.matrix());
    const Word blockBits = Word::FirstBits(underTest.length());
    // A random block of syndrome 0: a random one less a block of its own syndrome.
    const auto randomCodeBlock = [&] {
        const Word word = Word(random(), random()) & blockBits;
        return word ^ *carriers.Of(underTest.syndromeOf(word));
    };
    const auto corrected = [&](std::uint32_t s) {
        return underTest.report(s) != linearcode::kFlagged ||
               reference.report(s) != linearcode::kFlagged;
    };
    Sweep sweep;
    const int r = underTest.checkCount();
    sweep.whole = r <= kMaxSweptChecks;
    sweep.unreachable = underTest.syndromeCount() - (std::uint64_t{1} << carriers.rank());
    for (std::uint32_t s = 0; s < underTest.syndromeCount(); ++s) {
        if (!sweep.whole && !corrected(s)) continue;
        const std::optional<Word> carrier = carriers.Of(s);
        if (!carrier) continue;
        blocks.push_back(randomCodeBlock() ^ *carrier);
        ++sweep.reached;
    }
    if (sweep.whole) return sweep;
    std::unordered_set<std::uint32_t> sampled;
    for (int tries = 0; tries < kFlaggedSample * kFlaggedTries && sampled.size() < kFlaggedSample;
         ++tries) {
        const Word block = Word(random(), random()) & blockBits;
        const std::uint32_t s = underTest.syndromeOf(block);
        if (corrected(s) || !sampled.insert(s).second) continue;
        blocks.push_back(block);
    }
    sweep.flagged = sampled.size();
    return sweep;
}

// The ports' widths, as the module writes them.
struct Widths {
    int length = 0;     // n
    int checks = 0;     // r
    int countBits = 0;  // c

    // The 1 is the nonzero bit. With n = 32, r = 11 and c = 2 there are 32 + 11 + 1 + 2 = 46
    // output bits and 78 bits in a vector.
    int outputs() const { return length + checks + 1 + countBits; }
    int vector() const { return length + outputs(); }
};

// A Verilog range of that many bits, counted down to 0: Range(8) is "[7:0]". It needs at least one
// bit.
std::string Range(int bits) { return "[" + std::to_string(bits - 1) + ":0]"; }

// The bits as hexadecimal digits, the first bit the most significant, padded with leading zeros
// to whole digits.
std::string HexOfBits(const std::string& bits) {
    // The outer remainder turns a pad of 4 into none when the length is already a multiple of 4.
    // For 78 bits, 78 % 4 is 2, so two zeros go in front and make 20 digits. Padding in front
    // keeps the value, where padding behind would shift every field.
    std::string padded(static_cast<std::size_t>((4 - bits.size() % 4) % 4), '0');
    padded += bits;
    std::string hex;
    for (std::size_t i = 0; i < padded.size(); i += 4) {
        unsigned digit = 0;
        // Shifts the four characters in from the left, so the first becomes the 8 of the digit:
        // "0110" gives 6. A character other than '1' counts as 0.
        for (std::size_t j = 0; j < 4; ++j) digit = digit << 1 | (padded[i + j] == '1' ? 1u : 0u);
        hex += "0123456789abcdef"[digit];
    }
    return hex;
}

// The low `bits` bits, most significant first, with leading zeros kept: BitsOf(5, 4) is "0101".
// The fixed width matters because VectorOf joins the fields without separators. Higher bits of the
// value are dropped.
std::string BitsOf(std::uint32_t value, int bits) {
    std::string text;
    for (int b = bits - 1; b >= 0; --b) text += (value >> b & 1u) != 0 ? '1' : '0';
    return text;
}

// The module's port value of a block: received[p] is position p, index n - p, so the binary
// text of the block, index 0 first, is the port's value most significant bit first.
std::string PortHex(const Word& word, int n) { return HexOfBits(linearcode::TextOfWord(word, n)); }

// {received, corrected, syndrome, nonzero, count} of the decoder under test.
std::string VectorOf(const TableDecoder& underTest, const Widths& widths, const Word& received) {
    const Decoded out = underTest.Decode(received);
    const std::uint32_t syndrome = underTest.syndromeOf(received);
    // The report of a flagged block is a marker and no count, so the vector carries 0 for it. The
    // nonzero bit then tells it from a block whose syndrome is 0.
    const unsigned count = out.flagged() ? 0u : out.report;
    // The order and widths must match the outputs wire in Declarations, the bit offsets in
    // CheckTask and the split {received, expected} in the run loops. Padding to whole digits
    // happens once, on the joined bits; doing it field by field would move the fields apart.
    return HexOfBits(linearcode::TextOfWord(received, widths.length) +
                     linearcode::TextOfWord(out.word, widths.length) +
                     BitsOf(syndrome, widths.checks) + (syndrome != 0 ? "1" : "0") +
                     BitsOf(count, widths.countBits));
}

// The wording for the list in the opening comment. A flagged result shows no block and no count;
// otherwise the corrected block comes in the same hexadecimal form as the vectors, with "1 error"
// but "0 errors" and "2 errors".
std::string ResultText(const Decoded& out, int n) {
    if (out.flagged()) return "flagged";
    return PortHex(out.word, n) + ", " + std::to_string(out.report) +
           (out.report == 1 ? " error" : " errors");
}

// One block and both decodings of it. It is filled by position in FindDisagreements, so the
// reference's result must stay ahead of the one under test.
struct Disagreement {
    Word received;
    Decoded reference;
    Decoded underTest;
};

// `found` holds at most kMaxTestbenchDisagreements entries, and `more` says that at least one
// further disagreement was met and left out.
struct Disagreements {
    std::vector<Disagreement> found;
    int weights = 0;  // the weights 1..weights searched whole
    bool more = false;
};

// The patterns of weight 1..t on the zero block that the decoders decode apart, weight by
// weight while the patterns tried stay within the search's budget.
Disagreements FindDisagreements(const TableDecoder& reference, const TableDecoder& underTest,
                                int errors) {
    Disagreements result;
    const int n = reference.length();
    std::uint64_t tried = 0;
    for (int w = 1; w <= std::min(errors, n); ++w) {
        tried += PatternCount(n, w);
        if (tried > kDisagreementSearch) break;
        ForEachPattern(n, w, [&](const Word& pattern) {
            const Decoded ours = underTest.Decode(pattern);
            const Decoded theirs = reference.Decode(pattern);
            if (ours == theirs) return;
            if (result.found.size() == kMaxTestbenchDisagreements) {
                result.more = true;
                return;
            }
            result.found.push_back({pattern, theirs, ours});
        });
        result.weights = w;
    }
    return result;
}

// The errors the reference corrects: the largest report it gives to any syndrome.
int CorrectedErrors(const TableDecoder& reference) {
    int errors = 0;
    for (std::uint32_t s = 0; s < reference.syndromeCount(); ++s) {
        const std::uint8_t report = reference.report(s);
        // The flag is left out because it would otherwise be taken for a number of errors. If no
        // syndrome has a report above 0 the result is 0, and FindDisagreements then tries nothing.
        if (report != linearcode::kFlagged) errors = std::max<int>(errors, report);
    }
    return errors;
}

// Returns the reason why the name cannot be used, or an empty string if it can. ReadVectors puts
// the name between double quotes without escaping it, so a quote or backslash would change the
// Verilog string.
std::string NameProblem(const std::string& fileName) {
    if (fileName.empty()) return "the vectors file name is empty";
    for (const char c : fileName) {
        // Plain char may be signed. Without the cast a byte from 0x80 up, as in a UTF-8 name,
        // would be negative and pass for a control character.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\' || byte < 0x20 || byte == 0x7F) {
            return "the vectors file name \"" + fileName +
                   "\" holds a character a Verilog string cannot carry (a double quote, a "
                   "backslash or a control character)";
        }
    }
    return "";
}

// A file name in a // comment: no line breaks.
std::string CommentText(const std::string& text) {
    std::string plain;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // A line break would end the // comment and leave the rest of the name to be read as
        // Verilog. Each control byte becomes one '?', and other bytes stay as they are.
        plain += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    return plain;
}

// The words as // lines of at most 96 characters.
std::string CommentLines(const std::string& words) {
    constexpr std::size_t kWidth = 96;
    std::string text;
    std::string line = "//";
    std::size_t from = 0;
    while (from < words.size()) {
        std::size_t to = words.find(' ', from);
        if (to == std::string::npos) to = words.size();
        const std::string word = words.substr(from, to - from);
        if (line.size() > 2 && line.size() + 1 + word.size() > kWidth) {
            text += line + "\n";
            line = "//";
        }
        line += " " + word;
        from = to + 1;
    }
    return text + line + "\n";
}

// What the sweep covers, for the top comment.
std::string SweepText(const Sweep& sweep, int checks) {
    const std::string all = std::to_string(std::uint64_t{1} << checks);
    std::string text;
    if (sweep.whole) {
        text = "one random block of each of the " + std::to_string(sweep.reached) + " syndromes";
        text += sweep.unreachable == 0
                    ? ", so that every entry of the tables is read"
                    : " a block can have (" + std::to_string(sweep.unreachable) + " of the " + all +
                          " no block has: the matrix's rank is below " + std::to_string(checks) +
                          ")";
        return text;
    }
    text = "a sample of the " + all + " syndromes: one random block of each of the " +
           std::to_string(sweep.reached) +
           " that the decoder under test or the reference corrects, and random blocks of " +
           std::to_string(sweep.flagged) +
           " others, which both flag (the other flagged syndromes are not tried)";
    return text;
}

std::string TopComment(const linearcode::LinearCode& code, const VerilogTestbenchOptions& options,
                       const Widths& widths, std::size_t vectors, std::size_t codeBlocks,
                       const Sweep& sweep, const Disagreements& disagreements) {
    const std::string tb = options.moduleName + "_tb";
    const std::string moduleFile = CommentText(options.moduleFileName);
    const std::string tbFile = CommentText(options.testbenchFileName);
    std::string text;
    text += "// Self-checking testbench of the " +
            std::string(options.registered ? "registered" : "combinational") + " decoder module " +
            options.moduleName + ", written by\n";
    text += "// bchtool hdl for the (" + std::to_string(code.length()) + "," +
            std::to_string(code.dimension()) + ") code " + CommentText(code.name()) +
            ". The expected outputs are bchtool's model of that very\n";
    text += "// module, the same matrix and ROM.\n";
    text += "//\n";
    text += "// Run it in the directory of " + CommentText(options.vectorsFileName) +
            ", its vectors (+vectors=PATH reads another file):\n";
    // A comment that begins with "verilator" would be read by Verilator as a directive.
    text += "//   under Icarus Verilog: iverilog -g2001 -o sim " + moduleFile + " " + tbFile +
            " && vvp -n sim\n";
    text += "//   under Verilator: verilator --binary -Wall --top-module " + tb + " " + moduleFile +
            " " + tbFile + " && obj_dir/V" + tb + "\n";
    text +=
        "// It prints PASS and the number of vectors, or the first mismatches and FAIL through\n";
    text += "// $fatal, so that the simulator exits with a non-zero status.\n";
    text += "//\n";
    text +=
        CommentLines(std::to_string(vectors) + " vectors of " + std::to_string(widths.vector()) +
                     " bits, {received, corrected, syndrome, nonzero, count}: every error "
                     "pattern of weight 0..3 on " +
                     std::to_string(codeBlocks) + " code block" + (codeBlocks == 1 ? "" : "s") +
                     "; " + SweepText(sweep, widths.checks) + "; and the " +
                     std::to_string(disagreements.found.size()) + " below.");
    text += "//\n";
    text +=
        "// Blocks on which the decoder under test and the reference decoder disagree, among the\n";
    text += "// errors of weight 1.." + std::to_string(disagreements.weights) +
            " on the zero block" +
            (disagreements.more
                 ? " (the first " + std::to_string(kMaxTestbenchDisagreements) + " of more)"
                 : "") +
            "; they are checked as the decoder under test\n";
    text += "// decodes them (corrected block, positions toggled):\n";
    if (disagreements.found.empty()) text += "//   none\n";
    const std::size_t first = vectors - disagreements.found.size();
    for (std::size_t i = 0; i < disagreements.found.size(); ++i) {
        const Disagreement& d = disagreements.found[i];
        text += "//   vector " + std::to_string(first + i) + ": received " +
                PortHex(d.received, widths.length) + "; reference " +
                ResultText(d.reference, widths.length) + "; decoder under test " +
                ResultText(d.underTest, widths.length) + "\n";
    }
    return text;
}

std::string Declarations(const Widths& widths, bool registered, std::size_t vectors) {
    // The block ports run [n:1], so the leftmost bit is position n, which is index 0 of a Word.
    // This agrees with the digits PortHex writes.
    const std::string n = "[" + std::to_string(widths.length) + ":1]";
    const std::string vectorRange = Range(widths.vector());
    std::string text;
    text += "    localparam integer VECTORS = " + std::to_string(vectors) + ";\n";
    text += "    localparam integer LISTED = " + std::to_string(kListedMismatches) + ";\n";
    if (registered) {
        text += "    reg         clk = 1'b0;\n";
        text += "    reg         rst;\n";
        text += "    reg         in_valid;\n";
        text += "    wire        out_valid;\n";
    }
    text += "    reg  " + n + " received;\n";
    text += "    wire " + Range(widths.checks) + " syndrome;\n";
    text += "    wire       nonzero;\n";
    text += "    wire " + n + " corrected;\n";
    text += "    wire " + Range(widths.countBits) + " count;\n";
    text += "\n";
    text +=
        "    // Each entry {received, expected outputs}; entry VECTORS is the end marker, all "
        "ones.\n";
    // One entry more than there are vectors: index VECTORS receives the end marker that
    // ReadVectors checks.
    text += "    reg  " + vectorRange + " vectors [0:VECTORS];\n";
    text += "    reg  " + Range(widths.outputs()) + " expected;\n";
    // Used by RegisteredRun alone, to hold the block of the vector before while the next one is
    // already on the inputs.
    if (registered) text += "    reg  " + n + " previous;\n";
    text += "    reg  [8*1024:1] path;\n";
    text += "    integer i, failed;\n";
    text += "\n";
    text += "    // The outputs as one value, laid out as in the vectors";
    text += registered ? ", out_valid above them.\n" : ".\n";
    // The registered form is one bit wider, with out_valid at index outputs(). CheckTask and
    // RegisteredRun count on that place when they form the wanted value.
    text += registered ? "    wire " + Range(widths.outputs() + 1) +
                             " outputs = {out_valid, corrected, syndrome, nonzero, count};\n"
                       : "    wire " + Range(widths.outputs()) +
                             " outputs = {corrected, syndrome, nonzero, count};\n";
    return text;
}

// Ports are connected by name, so their order in the module does not matter, but the names and
// widths must agree with the wires from Declarations.
std::string Instance(const std::string& moduleName, bool registered) {
    std::string text = "    " + moduleName + " dut (";
    if (registered)
        text += ".clk(clk), .rst(rst), .in_valid(in_valid), .out_valid(out_valid),\n      ";
    text += ".received(received), .syndrome(syndrome), .nonzero(nonzero),\n";
    text += "      .corrected(corrected), .count(count));\n";
    return text;
}

// check(index, block, want, when): counts a mismatch of the outputs against want, the decoding
// of vector `index`, whose received block is `block`, and shows the first LISTED of them, field
// by field.
std::string CheckTask(const Widths& widths, bool registered) {
    const int out = widths.outputs();
    const std::string all = Range(registered ? out + 1 : out);
    // Bit offsets of the fields in {corrected, syndrome, nonzero, count}.
    const int countLow = 0;
    // The fields are counted up from the low end. With n = 32, r = 11 and c = 2, count is [1:0],
    // nonzero is bit 2, syndrome is [13:3], corrected is [45:14], and out_valid, if present, is
    // bit 46.
    const int nonzeroBit = widths.countBits;
    const int syndromeLow = nonzeroBit + 1;
    const int correctedLow = syndromeLow + widths.checks;
    const auto field = [](const std::string& value, int high, int low) {
        return value + "[" + std::to_string(high) + ":" + std::to_string(low) + "]";
    };
    // Slices `outputs` or `want` into the arguments of $display. Their order has to follow the
    // conversions in `shown`, or values would be printed under the wrong names.
    const auto fields = [&](const std::string& value) {
        std::string text;
        if (registered) text += value + "[" + std::to_string(out) + "], ";
        text += field(value, correctedLow + widths.length - 1, correctedLow) + ", " +
                field(value, syndromeLow + widths.checks - 1, syndromeLow) + ", " + value + "[" +
                std::to_string(nonzeroBit) + "], " +
                field(value, countLow + widths.countBits - 1, countLow);
        return text;
    };
    const std::string shown = std::string(registered ? "out_valid %b " : "") +
                              "corrected %h syndrome %h nonzero %b count %0d";
    std::string text;
    text += "    task check;\n";
    text += "        input integer index;\n";
    text += "        input [" + std::to_string(widths.length) + ":1] block;\n";
    text += "        input " + all + " want;\n";
    text += "        input [8*48:1] when;\n";
    text += "        begin\n";
    // The case inequality !== compares x and z bits literally, so an undriven or unknown output
    // counts as a mismatch. With != the condition would be x, and the if would treat it as false.
    text += "            if (outputs !== want) begin\n";
    text += "                failed = failed + 1;\n";
    text += "                if (failed <= LISTED) begin\n";
    // %0s drops the padding in front of `when`, so an empty text adds nothing to the line.
    text +=
        "                    $display(\"MISMATCH vector %0d%0s, received %h:\", index, when, "
        "block);\n";
    text += "                    $display(\"    got      " + shown + "\",\n";
    text += "                             " + fields("outputs") + ");\n";
    text += "                    $display(\"    expected " + shown + "\",\n";
    text += "                             " + fields("want") + ");\n";
    text += "                end\n";
    text += "            end\n";
    text += "        end\n";
    text += "    endtask\n";
    return text;
}

// Reads the vectors, refusing a file that stops short of the marker.
std::string ReadVectors(const Widths& widths, const std::string& vectorsFile) {
    std::string text;
    text += "        if (!$value$plusargs(\"vectors=%s\", path)) path = \"" + vectorsFile + "\";\n";
    // Clears the marker's entry before the file is read, so all ones there can come only from the
    // file. A file with too few vectors puts its marker at a lower index and leaves this entry 0,
    // which stops the run.
    text += "        vectors[VECTORS] = " + std::to_string(widths.vector()) + "'d0;\n";
    text += "        $readmemh(path, vectors);\n";
    text += "        if (vectors[VECTORS] !== {" + std::to_string(widths.vector()) + "{1'b1}})\n";
    text +=
        "            $fatal(1, \"FAIL: the vectors file %0s does not hold %0d vectors and the "
        "end marker\", path, VECTORS);\n";
    // A Verilog integer starts as x, and x + 1 stays x, so the count needs this start value before
    // the first check.
    text += "        failed = 0;\n";
    return text;
}

// $fatal ends the simulation with an error status, so the PASS line is reached only with no
// mismatch counted.
std::string Verdict() {
    std::string text;
    text +=
        "        if (failed != 0) $fatal(1, \"FAIL: %0d mismatches in %0d vectors\", failed, "
        "VECTORS);\n";
    text += "        $display(\"PASS: %0d vectors\", VECTORS);\n";
    text += "        $finish;\n";
    return text;
}

std::string CombinationalRun(const Widths& widths, const std::string& vectorsFile) {
    std::string text;
    text += "    initial begin\n";
    text += ReadVectors(widths, vectorsFile);
    text += "        for (i = 0; i < VECTORS; i = i + 1) begin\n";
    text += "            {received, expected} = vectors[i];\n";
    // Lets the new input settle through the module. Checked without the delay, the outputs could
    // still belong to the block before.
    text += "            #1;\n";
    text += "            check(i, received, expected, \"\");\n";
    text += "        end\n";
    text += Verdict();
    text += "    end\n";
    return text;
}

std::string RegisteredRun(const Widths& widths, const std::string& vectorsFile) {
    const std::string n = std::to_string(widths.length);
    const std::string all = std::to_string(widths.outputs() + 1);
    std::string text;
    // The clock has a period of 10 and rises halfway between falling edges. The run changes its
    // inputs at falling edges, well away from the edge on which the module samples them.
    text += "    always #5 clk <= ~clk;\n";
    text += "\n";
    text += "    initial begin\n";
    text += ReadVectors(widths, vectorsFile);
    text += "        rst = 1'b1;\n";
    text += "        in_valid = 1'b0;\n";
    text += "        received = {" + n + "{1'b1}};\n";
    // Between the two falling edges lies a rising edge with rst high, so the reset takes effect
    // even if the module samples it on the clock.
    text += "        @(negedge clk);\n";
    text += "        @(negedge clk);\n";
    text += "        rst = 1'b0;\n";
    // Every output, out_valid included, must be 0 after reset although the input is all ones. The
    // index -1 marks a check that belongs to no vector.
    text += "        check(-1, received, " + all + "'d0, \" after reset\");\n";
    text += "        for (i = 0; i < VECTORS; i = i + 1) begin\n";
    text += "            {received, expected} = vectors[i];\n";
    text += "            in_valid = 1'b1;\n";
    text += "            #1;\n";
    // The new block is on the inputs but no rising edge has come, so the outputs must still be
    // those of vector i - 1. A path straight from input to output would show here.
    text += "            if (i > 0) begin\n";
    text += "                {previous, expected} = vectors[i - 1];\n";
    // The top bit is the out_valid to expect. It is 0 when i is a multiple of 8, because vector i
    // - 1 was then followed by a clock without in_valid: before vector 8 it is 0, before vector 9
    // it is 1.
    text += "                check(i - 1, previous, {i % 8 != 0, expected},\n";
    text += "                      \" before the next vector's rising edge\");\n";
    // Puts back the expected value of vector i, which the check of the previous one has
    // overwritten.
    text += "                {previous, expected} = vectors[i];\n";
    text += "            end\n";
    text += "            @(negedge clk);\n";
    text += "            check(i, received, {1'b1, expected}, \" one clock later\");\n";
    // After vectors 7, 15, 23 and so on, one clock passes with in_valid low and the block
    // inverted. out_valid must fall while the data outputs keep their values; the check inverts
    // the input again to name the original block.
    text += "            if (i % 8 == 7) begin\n";
    text += "                received = ~received;\n";
    text += "                in_valid = 1'b0;\n";
    text += "                @(negedge clk);\n";
    text += "                check(i, ~received, {1'b0, expected}, \" held without in_valid\");\n";
    text += "            end\n";
    text += "        end\n";
    text += Verdict();
    text += "    end\n";
    return text;
}

}  // namespace

VerilogTestbench WriteVerilogTestbench(const linearcode::LinearCode& code,
                                       const TableDecoder& underTest, int tables,
                                       const TableDecoder& reference,
                                       const VerilogTestbenchOptions& options) {
    if (const std::string problem = VerilogIdentifierProblem(options.moduleName);
        !problem.empty()) {
        throw VerilogDecoderError("module name: " + problem);
    }
    if (const std::string problem = NameProblem(options.vectorsFileName); !problem.empty()) {
        throw VerilogDecoderError(problem);
    }
    const int n = code.length();
    if (underTest.length() != n || reference.length() != n ||
        underTest.checkCount() != code.checkCount() || tables < 1) {
        throw VerilogDecoderError("the decoders of the testbench are not of the code's shape");
    }
    const Widths widths{n, code.checkCount(), linearcode::FieldBitsFor(tables)};

    std::uint64_t perBlock = 0;
    for (int w = 0; w <= std::min(3, n); ++w) perBlock += PatternCount(n, w);
    const int codeBlocks =
        static_cast<int>(std::clamp<std::uint64_t>(kPatternBudget / perBlock, 1, kMaxCodeBlocks));

    std::vector<Word> blocks;
    std::mt19937_64 random(20);
    for (int b = 0; b < codeBlocks; ++b) {
        const Word block =
            code.Encode(Word(random(), random()) & Word::FirstBits(code.dimension()));
        for (int w = 0; w <= std::min(3, n); ++w) {
            ForEachPattern(n, w, [&](const Word& pattern) { blocks.push_back(block ^ pattern); });
        }
    }
    const Sweep sweep = SweepSyndromes(underTest, reference, random, blocks);
    const Disagreements disagreements =
        FindDisagreements(reference, underTest, CorrectedErrors(reference));
    for (const Disagreement& d : disagreements.found) blocks.push_back(d.received);

    VerilogTestbench bench;
    bench.vectorCount = blocks.size();
    bench.disagreements = disagreements.found.size();
    bench.vectors = "// Vectors of " + options.moduleName +
                    "_tb, {received, corrected, syndrome, " +
                    "nonzero, count} each, then the end marker.\n";
    for (const Word& received : blocks)
        bench.vectors += VectorOf(underTest, widths, received) + "\n";
    std::string marker(static_cast<std::size_t>(widths.vector()), '1');
    bench.vectors += HexOfBits(marker) + "\n";

    const std::string tb = options.moduleName + "_tb";
    std::string& text = bench.text;
    text += TopComment(code, options, widths, blocks.size(), static_cast<std::size_t>(codeBlocks),
                       sweep, disagreements);
    text += "`default_nettype none\n\n";
    text += "/* verilator lint_off DECLFILENAME */\n";
    text += "module " + tb + ";\n";
    text += Declarations(widths, options.registered, blocks.size());
    text += "\n";
    text += Instance(options.moduleName, options.registered);
    text += "\n";
    text += CheckTask(widths, options.registered);
    text += "\n";
    // Strings shorter than the registers they fill, as Verilog pads them.
    text += "    /* verilator lint_off WIDTH */\n";
    text += options.registered ? RegisteredRun(widths, options.vectorsFileName)
                               : CombinationalRun(widths, options.vectorsFileName);
    text += "    /* verilator lint_on WIDTH */\n";
    text += "endmodule\n";
    text += "/* verilator lint_on DECLFILENAME */\n";
    text += "\n`default_nettype wire\n";
    return bench;
}

}  // namespace hardware
