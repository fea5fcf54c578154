// The judge against modules whose table is known: bchtool's own module of the (32,21) code, the
// same with one table entry or one syndrome term changed, and a hand-written SEC-DED decoder of
// an (8,4) code that computes its syndrome in a loop and flags double errors.
#include "hdljudge/hdl_judge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "hardware/verilog_decoder.h"
#include "linearcode/code_presets.h"
#include "linearcode/decoder_rom.h"
#include "linearcode/table_decoder.h"

namespace hdljudge {
namespace {

namespace fs = std::filesystem;
using linearcode::Word;

bool HaveTool(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

class HdlJudge : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"yosys", "iverilog", "vvp"}) {
            if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
        }
        dir_ = fs::temp_directory_path() /
               ("hdljudge_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        if (!dir_.empty()) fs::remove_all(dir_, ignored);
    }

    std::string Write(const std::string& name, const std::string& text) const {
        const std::string path = (dir_ / name).string();
        std::ofstream(path) << text;
        return path;
    }

    fs::path dir_;
};

const linearcode::LinearCode& Bench() {
    static const linearcode::LinearCode code = linearcode::MakePreset("bch-32-21");
    return code;
}

std::string BenchModule() {
    return hardware::VerilogDecoderText(Bench().matrix(), linearcode::BuildDecoderRom(Bench()),
                                        "the (32,21) BCH code",
                                        {"m.txt", "decoder_under_test", std::nullopt});
}

// The ROM as the decoder reads it: entries the position field reads alike (a stored 32 and 0,
// or the two fields swapped) make the same decoder.
linearcode::TableDecoder Decoder(const linearcode::DecoderRom& rom) {
    return linearcode::DecoderOfRom(Bench().matrix(), rom);
}

// The module's case line of entry s of DecROM_A, e.g. "11'h005: DecROM_A = 8'h03;".
std::string CaseLine(std::uint32_t s, unsigned entry) {
    char line[64];
    std::snprintf(line, sizeof line, "11'h%03x: DecROM_A = 8'h%02x;", s, entry);
    return line;
}

TEST_F(HdlJudge, BchtoolsOwnModuleIsProvenEqualToItsRom) {
    const ModuleUnderTest module{Write("dec.v", BenchModule()), "decoder_under_test", {}};
    const Judgement judged = JudgeByTable(module, Bench().matrix(), 2, 5, {});
    ASSERT_EQ(judged.outcome, Outcome::kEqual) << judged.notARom;
    EXPECT_EQ(Decoder(judged.rom), Decoder(linearcode::BuildDecoderRom(Bench())));
    EXPECT_EQ(judged.reportBits, 2);
}

// A changed entry is read into the table, and the module is that table's decoder: the proof
// holds and the ROM differs from bchtool's in that entry alone.
TEST_F(HdlJudge, AChangedTableEntryIsReadIntoTheRom) {
    linearcode::DecoderRom expected = linearcode::BuildDecoderRom(Bench());
    const std::uint32_t s = 0x005;
    const unsigned entry = expected.tables[0][s];
    ASSERT_NE(entry, 7u);
    std::string text = BenchModule();
    const std::size_t at = text.find(CaseLine(s, entry));
    ASSERT_NE(at, std::string::npos);
    text.replace(at, CaseLine(s, entry).size(), CaseLine(s, 7));
    expected.tables[0][s] = 7;

    const ModuleUnderTest module{Write("dec.v", text), "decoder_under_test", {}};
    const Judgement judged = JudgeByTable(module, Bench().matrix(), 2, 5, {});
    ASSERT_EQ(judged.outcome, Outcome::kEqual) << judged.notARom;
    EXPECT_EQ(Decoder(judged.rom), Decoder(expected));
    EXPECT_NE(Decoder(judged.rom), Decoder(linearcode::BuildDecoderRom(Bench())));
}

// With one term left out of a syndrome bit the module is no function of the matrix's syndrome:
// the proof fails on a block that the simulator shows the two modules decode differently, and
// that is what the C++ decoders say: the module is bchtool's ROM read at the changed syndrome,
// the other module the ROM of the table read through the matrix's own syndrome.
TEST_F(HdlJudge, AChangedSyndromeTermGivesARealCounterexample) {
    std::string text = BenchModule();
    // "syndrome[10] = received[a] ^ ...": the first term goes.
    const std::string lhs = "syndrome[10] = ";
    const std::size_t at = text.find(lhs + "received[");
    ASSERT_NE(at, std::string::npos);
    const std::size_t term = at + lhs.size();
    const std::size_t end = text.find("] ^ ", term);
    ASSERT_NE(end, std::string::npos);
    const int dropped = std::stoi(text.substr(term + 9, end - term - 9));
    text.erase(term, end + 4 - term);

    const ModuleUnderTest module{Write("dec.v", text), "decoder_under_test", {}};
    const Judgement judged = JudgeByTable(module, Bench().matrix(), 2, 5, {});
    ASSERT_EQ(judged.outcome, Outcome::kDiffer) << judged.notARom;
    EXPECT_NE(judged.moduleResponse, judged.romResponse);

    const int n = Bench().length();
    const Word block = judged.counterexample;
    const linearcode::TableDecoder rom = linearcode::DecoderOfRom(Bench().matrix(), judged.rom);
    const linearcode::Decoded byRom = rom.Decode(block);
    EXPECT_EQ(judged.romResponse.corrected, byRom.word);
    EXPECT_EQ(judged.romResponse.report, byRom.flagged() ? 0u : byRom.report);

    std::vector<std::uint32_t> columns = Bench().matrix().columns();
    columns[static_cast<std::size_t>(linearcode::IndexOfPosition(n, dropped))] ^= 1u << 10;
    const linearcode::TableDecoder changed = linearcode::DecoderOfRom(
        linearcode::ParityCheckMatrix(11, columns), linearcode::BuildDecoderRom(Bench()));
    const linearcode::Decoded byModule = changed.Decode(block);
    EXPECT_EQ(judged.moduleResponse.corrected, byModule.word);
    EXPECT_EQ(judged.moduleResponse.report, byModule.flagged() ? 0u : byModule.report);
}

// The extended Hamming code of 8 positions: position p < 8 has the column p << 1 | 1, position 8
// the column 1 (the overall parity, syndrome bit 0).
linearcode::ParityCheckMatrix SecDedMatrix() {
    std::vector<std::uint32_t> columns(8);
    for (int p = 1; p <= 8; ++p) {
        columns[static_cast<std::size_t>(linearcode::IndexOfPosition(8, p))] =
            p < 8 ? static_cast<std::uint32_t>(p << 1 | 1) : 1u;
    }
    return linearcode::ParityCheckMatrix(4, columns);
}

// Its decoder as a designer might write it: the Hamming part summed in a loop, its own port names
// and ranges, and a flag for the double errors. `wrong` makes it toggle position 4 where the
// Hamming part is 5.
std::string SecDedModule(bool wrong) {
    return std::string(
               "module secded(input wire [7:0] word, output wire [7:0] fixed, output wire err);\n"
               "    reg [2:0] h;\n"
               "    integer i;\n"
               "    always @* begin\n"
               "        h = 3'd0;\n"
               "        for (i = 0; i < 7; i = i + 1) if (word[i]) h = h ^ (i + 1);\n"
               "    end\n"
               "    wire parity = ^word;\n"
               "    wire [3:0] pos = h == 3'd0 ? 4'd8 : ") +
           (wrong ? "h == 3'd5 ? 4'd4 : " : "") +
           "{1'b0, h};\n"
           "    assign fixed = parity ? word ^ (8'd1 << (pos - 4'd1)) : word;\n"
           "    assign err = !parity && h != 3'd0;\n"
           "endmodule\n";
}

TEST_F(HdlJudge, AHandWrittenDecoderWithAFlagIsJudgedByItsTable) {
    const linearcode::ParityCheckMatrix matrix = SecDedMatrix();
    const PortMap ports = ParsePortMap("received=word,corrected=fixed,flag=err");
    const linearcode::DecoderRom expected = linearcode::BuildDecoderRom(matrix, 1, 4);

    const ModuleUnderTest right{Write("secded.v", SecDedModule(false)), "secded", ports};
    Judgement judged = JudgeByTable(right, matrix, 1, 4, {});
    ASSERT_EQ(judged.outcome, Outcome::kEqual) << judged.notARom;
    EXPECT_EQ(judged.rom, expected);

    const ModuleUnderTest wrong{Write("wrong.v", SecDedModule(true)), "secded", ports};
    judged = JudgeByTable(wrong, matrix, 1, 4, {});
    ASSERT_EQ(judged.outcome, Outcome::kEqual) << judged.notARom;
    // Syndrome 1011 (Hamming part 5, odd parity) names position 4 instead of 5.
    EXPECT_EQ(expected.tables[0][0xB], 5);
    EXPECT_EQ(judged.rom.tables[0][0xB], 4);
    linearcode::DecoderRom fixed = judged.rom;
    fixed.tables[0][0xB] = 5;
    EXPECT_EQ(fixed, expected);
}

// Without reading a table: the module against the reference decoder itself. The right decoder
// agrees with it everywhere; the wrong one is shown on a block of Hamming part 5, where the
// simulator has it toggle position 4 and the reference position 5.
TEST_F(HdlJudge, AHandWrittenDecoderIsProvenAgainstTheReference) {
    const linearcode::ParityCheckMatrix matrix = SecDedMatrix();
    const PortMap ports = ParsePortMap("received=word,corrected=fixed,flag=err");
    const ModuleUnderTest right{Write("secded.v", SecDedModule(false)), "secded", ports};
    EXPECT_EQ(ProveEqualToReference(right, matrix, 1, {}).outcome, Outcome::kEqual);

    const ModuleUnderTest wrong{Write("wrong.v", SecDedModule(true)), "secded", ports};
    const Judgement judged = ProveEqualToReference(wrong, matrix, 1, {});
    ASSERT_EQ(judged.outcome, Outcome::kDiffer);
    const Word block = judged.counterexample;
    const linearcode::TableDecoder reference = linearcode::BuildBoundedDistanceDecoder(matrix, 1);
    const std::uint32_t s = reference.syndromeOf(block);
    EXPECT_EQ(s, 0xBu) << PortHex(block, 8);
    EXPECT_EQ(judged.romResponse, (Response{reference.Decode(block).word, 0}));
    EXPECT_EQ(judged.moduleResponse,
              (Response{block ^ Word::Bit(linearcode::IndexOfPosition(8, 4)), 0}));
}

// bchtool's own module of a code whose position field reads every position is the reference.
TEST_F(HdlJudge, BchtoolsModuleOfAHsiaoCodeIsTheReference) {
    const linearcode::LinearCode code = linearcode::MakePreset("hsiao-22-16");
    const std::string text =
        hardware::VerilogDecoderText(code.matrix(), linearcode::BuildDecoderRom(code), "hsiao",
                                     {"m.txt", "decoder_under_test", std::nullopt});
    const ModuleUnderTest module{Write("dec.v", text), "decoder_under_test", {}};
    EXPECT_EQ(ProveEqualToReference(module, code.matrix(), 1, {}).outcome, Outcome::kEqual);
}

// A table no ROM of the fields holds (here two-bit fields, which cannot name positions 4 to 8)
// is named by its first syndrome and still proven, against a module of the table as it stands.
TEST_F(HdlJudge, ATableNoRomHoldsIsNamedAndProvenAsItStands) {
    const linearcode::ParityCheckMatrix matrix = SecDedMatrix();
    const PortMap ports = ParsePortMap("received=word,corrected=fixed,flag=err");
    const ModuleUnderTest module{Write("secded.v", SecDedModule(false)), "secded", ports};
    const Judgement judged = JudgeByTable(module, matrix, 2, 2, {});
    EXPECT_FALSE(judged.romForm);
    EXPECT_THAT(judged.notARom,
                ::testing::HasSubstr("syndrome 0x1 (block 80): the module toggles position 8 and "
                                     "flags 0, where a position field of 2 bits names positions 1 "
                                     "to 3"));
    ASSERT_EQ(judged.outcome, Outcome::kEqual);
    const linearcode::TableDecoder table = linearcode::TableDecoder::FromFunction(
        matrix, [&](std::uint32_t s) { return judged.entries[s]; });
    EXPECT_EQ(table, linearcode::DecoderOfRom(matrix, linearcode::BuildDecoderRom(matrix, 1, 4)));
}

TEST_F(HdlJudge, AProofBeyondItsLimitIsNotProven) {
    const ModuleUnderTest module{Write("dec.v", BenchModule()), "decoder_under_test", {}};
    Limits limits;
    limits.proof = std::chrono::milliseconds(100);
    EXPECT_EQ(JudgeByTable(module, Bench().matrix(), 2, 5, limits).outcome, Outcome::kNotProven);
}

// What cannot be judged as given is refused with the file, and the line where a tool names one.
TEST_F(HdlJudge, RefusesModulesItCannotJudge) {
    const std::string dec = BenchModule();
    const struct {
        std::string text;
        std::string top;
        std::string ports;
        std::string message;
    } cases[] = {
        {"module m(input wire [32:1] received, output wire [32:1] corrected);\n"
         "assign corrected = received;\nendmodule\n",
         "m", "",
         "module m has no port count; its ports: received, corrected (name the count port with "
         "--ports count=NAME)"},
        {"module m(input wire [31:1] received, output wire [31:1] corrected,\n"
         "  output wire [1:0] count);\nendmodule\n",
         "m", "", "port received (received) has 31 bits, the code 32"},
        {"module m(input wire [32:1] received, input wire clk, output wire [32:1] corrected,\n"
         "  output wire e);\nendmodule\n",
         "m", "flag=e", "port clk is an input; a combinational module takes the received block"},
        {dec, "nosuch", "", "no module nosuch (the file has: decoder_under_test)"},
        {"module m(input wire [32:1] received\n  output wire x);\nendmodule\n", "m", "", "bad.v:2"},
    };
    for (const auto& c : cases) {
        const ModuleUnderTest module{Write("bad.v", c.text), c.top,
                                     c.ports.empty() ? PortMap{} : ParsePortMap(c.ports)};
        try {
            JudgeByTable(module, Bench().matrix(), 2, 5, {});
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const HdlInputError& e) {
            EXPECT_THAT(e.what(), ::testing::HasSubstr(c.message));
            EXPECT_THAT(e.what(), ::testing::HasSubstr("bad.v"));
        }
    }
}

// A double quote ends a string of Icarus Verilog's compiled simulation and a line end a Yosys
// command: such a name is refused before any tool runs, with the character named.
TEST_F(HdlJudge, AFileNameTheToolsCannotCarryIsRefusedNamingTheCharacter) {
    for (const auto& [name, character] :
         {std::pair<std::string, std::string>{"a\"b.v", "a double quote"},
          {"a\nb.v", "a line end (\\n)"}}) {
        const ModuleUnderTest module{Write(name, BenchModule()), "decoder_under_test", {}};
        try {
            JudgeByTable(module, Bench().matrix(), 2, 5, {});
            ADD_FAILURE() << "accepted " << name;
        } catch (const HdlInputError& e) {
            EXPECT_THAT(e.what(), ::testing::HasSubstr("holds " + character)) << e.what();
            EXPECT_THAT(e.what(), ::testing::HasSubstr("rename the file")) << e.what();
        }
    }
}

TEST(ParsePortMap, ReadsRolesAndRefusesWhatIsNoMap) {
    EXPECT_EQ(ParsePortMap("received=in,corrected=out,count=cnt"),
              (PortMap{"in", "out", "cnt", false, "", "", "", ""}));
    EXPECT_EQ(ParsePortMap("flag=err"),
              (PortMap{"received", "corrected", "err", true, "", "", "", ""}));
    EXPECT_EQ(ParsePortMap("clock=c,reset=r,valid_in=vi,valid_out=vo"),
              (PortMap{"received", "corrected", "count", false, "c", "r", "vi", "vo"}));
    for (const auto& [text, message] : std::vector<std::pair<std::string, std::string>>{
             {"received", "is not ROLE=NAME"},
             {"syndrome=s", "unknown role \"syndrome\""},
             {"count=a,flag=b", "count and flag both"},
             {"received=a,received=b", "received is given twice"},
             {"corrected=a b", "not a plain Verilog identifier"},
             {"count=", "the name is empty"},
             {"count=1x", "does not start with a letter"}}) {
        try {
            ParsePortMap(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const HdlInputError& e) {
            EXPECT_THAT(e.what(), ::testing::HasSubstr(message)) << text;
        }
    }
}

// A decoder of the bench's code written otherwise than bchtool writes one: its syndrome compared
// with that of each pattern of up to two errors, the toggles the OR of the patterns whose
// comparison holds, a flag for the rest, and ports of its own (rx, fixed, bad). `tail` drives
// fixed and bad from rx, toggle and s, registered where the ports have a clock.
std::string ComparisonModule(const std::string& ports, const std::string& tail) {
    const linearcode::ParityCheckMatrix& matrix = Bench().matrix();
    std::string text = "module cmp_dec(" + ports + ");\n    wire [10:0] s;\n";
    for (int row = 1; row <= 11; ++row) {
        text += "    assign s[" + std::to_string(11 - row) + "] = ^(rx & 32'h" +
                PortHex(matrix.row(row), 32) + ");\n";
    }
    text += "    wire [31:0] toggle = 32'h0";
    const auto item = [&](std::uint32_t syndrome, Word pattern) {
        char line[96];
        std::snprintf(line, sizeof line, "\n        | ({32{s == 11'h%03x}} & 32'h%s)", syndrome,
                      PortHex(pattern, 32).c_str());
        text += line;
    };
    for (int i = 0; i < 32; ++i) {
        item(matrix.column(i), Word::Bit(i));
        for (int j = i + 1; j < 32; ++j)
            item(matrix.column(i) ^ matrix.column(j), Word::Bit(i) ^ Word::Bit(j));
    }
    return text + ";\n" + tail + "endmodule\n";
}

constexpr const char* kCombinationalPorts =
    "input wire [31:0] rx, output wire [31:0] fixed, output wire bad";
constexpr const char* kPlainTail =
    "    assign fixed = rx ^ toggle;\n    assign bad = s != 0 && toggle == 0;\n";
// The block that a 32-bit port holds as `value`, its bit p - 1 being position p.
Word BlockOfPort(std::uint32_t value) {
    Word word;
    for (int p = 1; p <= 32; ++p) {
        if ((value >> (p - 1) & 1) != 0) word.set(linearcode::IndexOfPosition(32, p));
    }
    return word;
}
const Word kOneBlock = BlockOfPort(0x7A89C193);  // a correctable block

Judgement JudgeComparison(const std::string& file, const Limits& limits = {}) {
    PortMap ports = ParsePortMap("received=rx,corrected=fixed,flag=bad");
    return JudgeByTable({file, "cmp_dec", ports}, Bench().matrix(), 2, 5, limits);
}

TEST_F(HdlJudge, AModuleOfAnotherStyleIsProvenEqual) {
    const Judgement right =
        JudgeComparison(Write("right.v", ComparisonModule(kCombinationalPorts, kPlainTail)));
    EXPECT_EQ(right.outcome, Outcome::kEqual) << right.fault;
}

TEST_F(HdlJudge, AModuleWrongOnOneBlockIsFoundWithThatBlock) {
    const Judgement wrong = JudgeComparison(Write(
        "wrong.v", ComparisonModule(kCombinationalPorts,
                                    "    assign fixed = rx == 32'h7A89C193 ? rx : rx ^ toggle;\n"
                                    "    assign bad = s != 0 && toggle == 0;\n")));
    ASSERT_EQ(wrong.outcome, Outcome::kDiffer) << wrong.fault;
    EXPECT_EQ(wrong.counterexample, kOneBlock);
    EXPECT_EQ(wrong.moduleResponse.corrected, kOneBlock);
    EXPECT_NE(wrong.romResponse.corrected, kOneBlock);
}

// x or z on one correctable block, which no syndrome's block of the table is, a combinational
// loop that oscillates on it alone, and a latch: each a design fault, never "equal", shown with
// what is wrong (and the block, where one shows it).
struct FaultCase {
    const char* name;
    const char* tail;
    const char* message;
    bool onTheBlock;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class HdlDesignFault : public HdlJudge, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(HdlDesignFault, IsFoundAndNamed) {
    const FaultCase& c = GetParam();
    const Judgement judged =
        JudgeComparison(Write("fault.v", ComparisonModule(kCombinationalPorts, c.tail)));
    EXPECT_EQ(judged.outcome, Outcome::kFault) << judged.fault;
    EXPECT_THAT(judged.fault, ::testing::HasSubstr(c.message));
    if (c.onTheBlock) {
        EXPECT_EQ(judged.faultBlock, kOneBlock);
        EXPECT_THAT(judged.fault, ::testing::HasSubstr("block 7a89c193"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    OnOneBlock, HdlDesignFault,
    ::testing::Values(
        FaultCase{"x",
                  "    assign fixed = rx == 32'h7A89C193 ? 32'bx : rx ^ toggle;\n"
                  "    assign bad = s != 0 && toggle == 0;\n",
                  "fixed = xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", true},
        FaultCase{"z",
                  "    assign fixed = rx == 32'h7A89C193 ? 32'bz : rx ^ toggle;\n"
                  "    assign bad = s != 0 && toggle == 0;\n",
                  "fixed = zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz", true},
        FaultCase{"flagx",
                  "    assign fixed = rx ^ toggle;\n"
                  "    assign bad = rx == 32'h7A89C193 ? 1'bx : s != 0 && toggle == 0;\n",
                  "bad = x", true},
        // Icarus Verilog's if takes an x as false; Yosys, and synthesis, may take either arm.
        FaultCase{"hiddenx",
                  "    wire t = rx == 32'h7A89C193 ? 1'bx : 1'b0;\n"
                  "    reg [31:0] out;\n    always @* if (t) out = rx; else out = rx ^ toggle;\n"
                  "    assign fixed = out;\n    assign bad = s != 0 && toggle == 0;\n",
                  "as Yosys reads it, where the simulator's if or case hides it", true},
        FaultCase{"loop",
                  "    wire osc = rx == 32'h7A89C193 ? ~osc : 1'b0;\n"
                  "    assign fixed = rx ^ toggle ^ {31'b0, osc};\n"
                  "    assign bad = s != 0 && toggle == 0;\n",
                  "combinational loop through osc", false},
        FaultCase{"latch",
                  "    reg held;\n    always @* if (s == 11'h0) held = rx[0];\n"
                  "    assign fixed = rx ^ toggle;\n"
                  "    assign bad = (s != 0 && toggle == 0) ^ held ^ rx[0];\n",
                  "held (", false}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// A simulation that never settles (a process the simulator runs and synthesis leaves out) is a
// design fault within the simulation's limit, not a wait for the proof's.
TEST_F(HdlJudge, ASimulationThatNeverSettlesIsADesignFault) {
    Limits limits;
    limits.simulation = std::chrono::seconds(1);
    const Judgement judged = JudgeComparison(
        Write("spin.v", ComparisonModule(kCombinationalPorts,
                                         std::string(kPlainTail) +
                                             "`ifndef SYNTHESIS\n    reg spin = 0;\n"
                                             "    always @* if (rx == 0) forever #0 spin = ~spin;\n"
                                             "`endif\n")),
        limits);
    EXPECT_EQ(judged.outcome, Outcome::kFault);
    EXPECT_THAT(judged.fault, ::testing::HasSubstr("did not settle within 1 s"));
}

// Data from the register stage before, syndrome from the block on the input: right while a
// block is held for two cycles, as the table is read, wrong when blocks follow each other. The
// solver's sequence replays in the simulator.
TEST_F(HdlJudge, APipelineBugIsFoundWithTheSequenceThatShowsIt) {
    const std::string ports =
        "input wire clk, input wire go, input wire [31:0] rx, output reg [31:0] fixed, "
        "output reg bad, output reg done";
    const std::string tail =
        "    reg [31:0] held;\n    reg went;\n    always @(posedge clk) begin\n"
        "        held <= rx;\n        went <= go;\n        done <= went;\n"
        "        fixed <= held ^ toggle;\n        bad <= s != 0 && toggle == 0;\n    end\n";
    PortMap map =
        ParsePortMap("received=rx,corrected=fixed,flag=bad,clock=clk,valid_in=go,valid_out=done");
    ModuleUnderTest module{Write("pipe.v", ComparisonModule(ports, tail)), "cmp_dec", map};
    module.latency = 2;
    const Judgement judged = JudgeByTable(module, Bench().matrix(), 2, 5, {});
    ASSERT_EQ(judged.outcome, Outcome::kDiffer) << judged.fault;
    ASSERT_EQ(judged.sequence.size(), 3u);
    EXPECT_EQ(judged.sequence.front(), judged.counterexample);
    EXPECT_NE(judged.sequence[0], judged.sequence[1]);
    EXPECT_NE(judged.moduleResponse, judged.romResponse);
}

// A missing port is named with the ports the module has, in its order; ListPorts gives them
// with their roles.
TEST_F(HdlJudge, PortsAreListedWithTheirRoles) {
    const std::string file = Write("right.v", ComparisonModule(kCombinationalPorts, kPlainTail));
    try {
        JudgeByTable({file, "cmp_dec", ParsePortMap("corrected=fixed,flag=bad")}, Bench().matrix(),
                     2, 5, {});
        ADD_FAILURE() << "judged a module without its received port";
    } catch (const HdlInputError& e) {
        EXPECT_THAT(e.what(),
                    ::testing::HasSubstr("has no port received; its ports: rx, fixed, bad"));
    }
    const std::vector<ModulePort> ports =
        ListPorts({file, "cmp_dec", ParsePortMap("received=rx,flag=bad")});
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0].name, "rx");
    EXPECT_EQ(ports[0].role, "received");
    EXPECT_EQ(ports[1].name, "fixed");
    EXPECT_EQ(ports[1].role, "");  // corrected keeps bchtool's name, which the module lacks
    EXPECT_EQ(ports[2].role, "flag");
    EXPECT_EQ(ports[2].width, 1);
}

TEST(BlockOfEachSyndrome, ReachesEverySyndromeOfTheColumnSpaceAndNoOther) {
    for (const auto& columns : std::vector<std::vector<std::uint32_t>>{
             {1, 2, 4, 3, 5, 6, 7},  // rank 3
             {3, 3, 5, 6, 0},        // rank 2 of 3 bits
         }) {
        const linearcode::ParityCheckMatrix matrix(3, columns);
        const std::vector<std::optional<Word>> blocks = BlockOfEachSyndrome(matrix);
        int reached = 0;
        for (std::uint32_t s = 0; s < matrix.syndromeCount(); ++s) {
            if (!blocks[s]) continue;
            ++reached;
            std::uint32_t syndrome = 0;
            for (int i = 0; i < matrix.length(); ++i) {
                if (blocks[s]->test(i)) syndrome ^= matrix.column(i);
            }
            EXPECT_EQ(syndrome, s);
        }
        EXPECT_EQ(reached, columns.size() == 7 ? 8 : 4);
    }
}

// The files a module reads itself: its `include file, a $readmemh file named by a string and
// one named by a parameter, a relative one found beside the module, each once; bchtool's own
// module reads none.
TEST_F(HdlJudge, FilesModuleReadsAreItsIncludesAndMemoryFiles) {
    const std::string include = Write("defs.vh", "localparam W = 8;\n");
    const std::string a = Write("a.mem", "01\n");
    const std::string b = Write("b.mem", "02\n");
    Write("c.mem", "03\n");
    const std::string module =
        Write("reads.v",
              "module reads #(parameter B = \"" + b + "\") (input wire i, output wire o);\n" +
                  "`include \"" + include + "\"\n" + "    reg [W-1:0] m [0:0];\n" +
                  "    initial $readmemh(\"" + a + "\", m);\n" + "    initial $readmemh(B, m);\n" +
                  "    initial $readmemb(\"c.mem\", m);\n" + "    initial $readmemh(B, m);\n" +
                  "    assign o = i ^ m[0][0];\n" + "endmodule\n");
    std::vector<std::string> files = FilesModuleReads({module, "reads", {}}, {});
    std::vector<std::string> expected = {include, a, b, "c.mem", (dir_ / "c.mem").string()};
    std::sort(files.begin(), files.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);

    const std::string own = Write("own.v", BenchModule());
    EXPECT_EQ(FilesModuleReads({own, "decoder_under_test", {}}, {}), std::vector<std::string>{});
}

}  // namespace
}  // namespace hdljudge
