// Judging a Verilog decoder someone brings: reading its table by simulation and proving that the
// table is all it does.
//
//   const hdljudge::ModuleUnderTest module{"dec.v", "my_decoder", hdljudge::ParsePortMap(text)};
//   const hdljudge::Judgement judged = hdljudge::JudgeByTable(module, matrix, 2, 5, {});
//   if (judged.outcome == hdljudge::Outcome::kEqual) ... judged.rom is the module's table
//
// The module is combinational: a received block in, the corrected block and a report out. The
// report is a correction count, as bchtool's own module has, or a flag that is 1 for a block the
// module calls uncorrectable. A port's most significant bit is position n (the leftmost on the
// bench's ruler) and its least significant bit position 1, whatever indices the module declares,
// as a Verilog port connection of vectors pairs them.
//
// The module's table is read with Icarus Verilog, one block for each syndrome of the matrix (the
// syndrome the hardware computes, as for a ROM image): the positions it toggles and what it
// reports. Where a ROM of `tables` position fields (linearcode/decoder_rom.h) holds that table,
// Yosys proves the module equal to bchtool's module of that ROM over every block (both flattened
// into a miter, `sat -prove trigger 0`); where none does (a module that corrects a position the
// field cannot name, or three errors), equal to a module of the table as it stands. Equal, the
// module is that table's decoder and every verdict can be taken from the table. Otherwise the
// proof gives a
// block on which they differ, which is replayed in Icarus Verilog, both modules side by side, so
// that what is printed is what the simulator says, not what the solver claims; a registered
// module's is replayed as the solver's whole sequence of blocks, cycle by cycle. Every tool run
// has a time limit; a proof that does not finish within it decides nothing.
//
// A module faulty by design is no verdict either way: a latch or a combinational loop (refused
// before the table is read), an x or z that reaches an output on some block (the proof models
// them, and the replay shows them), a simulation that does not settle within its own short limit.
// Its outcome is kFault, with what is wrong.
//
// The tools run in the caller's working directory, so that a $readmemh or `include in the
// module finds its files where the user's own simulator would; the generated files go into a
// scratch directory that is removed afterwards.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "linearcode/decoder_rom.h"
#include "linearcode/parity_check_matrix.h"
#include "linearcode/word.h"

namespace hdljudge {

// The module cannot be judged as given: a port missing or of the wrong width, Verilog a tool
// refuses (its message, naming the file and line, is quoted). A fault of the input, not of the
// module's decoding; a fault of its design (a latch, a loop, x or z on an output) is an outcome.
class HdlInputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A tool the judge needs is not installed, or failed in a way the input does not explain.
class ToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PortMap {
    std::string received = "received";
    std::string corrected = "corrected";
    std::string report = "count";
    bool reportIsFlag = false;  // the report port is an uncorrectable flag, not a count
    // A registered module's control ports, "" where the module has none: the clock (rising
    // edge), a synchronous reset (active high), the input's valid and the output's valid.
    std::string clock;
    std::string reset;
    std::string validIn;
    std::string validOut;

    bool operator==(const PortMap&) const = default;
};

// "received=in,corrected=out,count=cnt", or flag=NAME in place of count=NAME; a role left out
// keeps bchtool's own port name. A registered module adds clock=, reset=, valid_in= and
// valid_out=, which have no default. Throws HdlInputError on an unknown role, a role given twice,
// both count and flag, or a name that is not a plain Verilog identifier.
PortMap ParsePortMap(std::string_view text);

struct ModuleUnderTest {
    std::string file;  // the Verilog source (.sv: read as SystemVerilog)
    std::string top;   // the module's name
    PortMap ports;
    // Clock cycles from a rising edge that takes the block with valid_in to the outputs holding
    // its decoding (valid_out high); 0 for a combinational module. A registered module is read
    // one block at a time, reset first, and proven over latency + 1 clock cycles from any state
    // with reset low and valid_in high: its outputs then equal the table's decoding of the block
    // taken `latency` cycles before.
    int latency = 0;
};

// Why the name cannot be a module or port name handed to the tools, or "".
std::string IdentifierProblem(std::string_view name);

struct Limits {
    std::chrono::milliseconds proof{std::chrono::minutes(3)};
    // Reading the module and compiling it with the judge's test bench.
    std::chrono::milliseconds reading{std::chrono::minutes(3)};
    // Each run of the simulator. A decoder settles within microseconds of a new block, and the
    // largest table (4,096 blocks, a registered module clocked through each) simulates in about
    // a second, so a simulation that outlasts this never settles: a design fault, not a limit.
    std::chrono::milliseconds simulation{std::chrono::seconds(30)};
    // Called about five times a second, on a thread of its own, with the seconds the proof has
    // run, and once with `ended` when it ends: the proof's time cannot be estimated, only shown
    // against its limit.
    std::function<void(double seconds, bool ended)> proofProgress;
};

// What the module gives for one block.
struct Response {
    linearcode::Word corrected;
    unsigned report = 0;  // the count, or the flag (0 or 1)

    bool operator==(const Response&) const = default;
};

enum class Outcome {
    kEqual,      // proven equal to the module of the table read from it
    kDiffer,     // a block on which they differ, replayed in simulation
    kNotProven,  // the proof did not finish within the limit
    // The module is faulty in a way no limit changes (fault says how): a latch, a combinational
    // loop, an x or z that reaches an output on some block, a simulation that never settles.
    kFault,
    // The proof's counterexample does not replay in simulation: the simulator and the solver
    // read the module differently there (fault says where), which the judge cannot settle.
    kUnreplayed,
};

struct Judgement {
    Outcome outcome = Outcome::kNotProven;
    // Whether a ROM of the position fields holds the table; then rom is that ROM and the proof
    // is against bchtool's module of it, else against a module of the table as it stands.
    bool romForm = true;
    linearcode::DecoderRom rom;
    std::string notARom;  // !romForm: the first syndrome that no ROM entry expresses, and why
    // The table in the core's terms, indexed by syndrome: the toggles, and the count or kFlagged
    // (a count of 0 on a nonzero syndrome, or a raised flag; with a flag the count is the number
    // of positions toggled). A syndrome no block reaches has an empty entry.
    std::vector<linearcode::TableEntry> entries;
    // kDiffer: the block, then the module's response and that of bchtool's module of the ROM,
    // both from the simulator.
    linearcode::Word counterexample;
    // A registered module's kDiffer and kUnreplayed: the blocks on received cycle by cycle,
    // valid_in high with each, the counterexample first; the outputs are compared in the last.
    std::vector<linearcode::Word> sequence;
    Response moduleResponse;
    Response romResponse;
    bool againstReference = false;  // proven against the reference decoder, not a table
    int reportBits = 0;             // the width of the module's report port
    std::vector<Response> table;    // the module's response to one block of each syndrome
    double extractionSeconds = 0;   // reading the table
    double proofSeconds = 0;        // the proof (with its own reading of the sources)
    std::string fault;              // kFault and kUnreplayed: what is wrong, with the block
    std::optional<linearcode::Word> faultBlock;  // kFault: the block that shows it, if one does
};

// A port of the module as it declares it, with the role the port map gives it ("received",
// "corrected", "count" or "flag", "clock", "reset", "valid_in", "valid_out"; "" for none).
struct ModulePort {
    std::string name;
    std::string direction;  // "input", "output" or "inout"
    int width = 0;
    std::string role;
};

// The ports the map names, each with its role ("received", "corrected", "flag" or "count",
// "clock", "reset", "valid_in", "valid_out"), in that order; a role the map leaves empty is
// left out.
struct NamedRole {
    std::string name;
    std::string role;
};
std::vector<NamedRole> RolesOf(const PortMap& map);

// The module's ports in the order it declares them. Throws HdlInputError for a file Yosys cannot
// read or one without the module, ToolError when Yosys is missing.
std::vector<ModulePort> ListPorts(const ModuleUnderTest& module, const Limits& limits = {});

// Reads the table and proves the module equal to bchtool's module of it, `tables` position
// fields of `fieldBits` bits each. Throws HdlInputError for a module that cannot be judged as
// given, ToolError when Icarus Verilog or Yosys is missing or fails unexpectedly.
Judgement JudgeByTable(const ModuleUnderTest& module, const linearcode::ParityCheckMatrix& matrix,
                       int tables, int fieldBits, const Limits& limits);

// Proves the module equal to the reference decoder of the code's matrix, the bounded-distance
// decoder of up to `errors` errors (at most (d - 1) / 2, so that each pattern is alone in its
// coset), written as Verilog: the syndrome, then one case item per pattern. No table is read, so
// this serves codes of any length; kEqual means the module agrees with the reference on every
// block, kDiffer gives a block where it does not (romResponse being the reference's there).
Judgement ProveEqualToReference(const ModuleUnderTest& module,
                                const linearcode::ParityCheckMatrix& matrix, int errors,
                                const Limits& limits);

// One block of each syndrome the matrix's columns reach, indexed by syndrome; a syndrome no block
// reaches (a matrix of rank below r) has none.
std::vector<std::optional<linearcode::Word>> BlockOfEachSyndrome(
    const linearcode::ParityCheckMatrix& matrix);

// The ROM whose decoder gives `table[s]` for every syndrome s a block reaches, or why there is
// none: "syndrome 0x1a3: toggles positions 32 and 5, which ...".
struct RomOfTable {
    std::optional<linearcode::DecoderRom> rom;
    std::string problem;
};
RomOfTable RomOf(const linearcode::ParityCheckMatrix& matrix,
                 const std::vector<std::optional<linearcode::Word>>& blocks,
                 const std::vector<Response>& table, bool reportIsFlag, int tables, int fieldBits);

// The block as the module's port value: hexadecimal, position n in the highest bit.
std::string PortHex(const linearcode::Word& word, int length);

// The files the module reads itself, besides its own: the `include files Icarus Verilog's
// dependency list names, and the $readmemh and $readmemb files its initial blocks name, as Yosys
// reads them (a string, or a parameter holding one). A relative memory file is named as the
// simulator opens it, from the working directory, and also beside the module where Yosys finds it
// there. A file the tools cannot read is left out: the judgement then fails with their message.
// Throws ToolError when a tool is missing.
std::vector<std::string> FilesModuleReads(const ModuleUnderTest& module, const Limits& limits);

}  // namespace hdljudge
