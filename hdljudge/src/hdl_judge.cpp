// The judge's steps: the ports (Yosys reads the module as a black box), the design check (Yosys
// elaborates it and looks for latches and combinational loops), the table (Icarus Verilog runs
// one block per syndrome through a small test bench), the ROM of that table, and the proof (a
// Yosys miter of the module against bchtool's module of the ROM).
//
// Both sides of the proof are wrapped in modules of the same three ports, received, corrected and
// report, so that the miter pairs them by name; bchtool's side turns its count into the module's
// kind of report (a count cut to the module's width, or "nonzero syndrome and nothing counted"
// as the flag). After flattening, opt merges the logic both sides share (-share_all), which is
// what makes a module that is bchtool's own, or close to it, a matter of seconds.
//
// What the module does wrong by design (a latch, a loop, x or z on an output, a simulation that
// never settles) is thrown as a DesignFault from any step and becomes the judgement's outcome.
#include "hdljudge/hdl_judge.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stop_token>
#include <thread>
#include <tuple>

#include "children/interruption.h"
#include "hardware/verilog_decoder.h"
#include "linearcode/gf2.h"
#include "linearcode/hex_text.h"
#include "linearcode/word_stream.h"

// POSIX leaves the declaration of environ to the program; Run hands it to posix_spawnp so that the
// tools get the caller's environment.
extern char** environ;

namespace hdljudge {
namespace {

namespace fs = std::filesystem;
using linearcode::Word;
using Clock = std::chrono::steady_clock;

// The generated modules are elaborated in one namespace with the user's source, so each needs a
// name that the source is unlikely to use; a clash would be refused as a duplicate module.
constexpr const char* kTableModule = "bchtool_judge_table";
constexpr const char* kGoldWrapper = "bchtool_judge_gold";
constexpr const char* kGateWrapper = "bchtool_judge_gate";
constexpr const char* kMiter = "bchtool_judge_miter";
constexpr const char* kBench = "bchtool_judge_bench";
// An upper bound on the case items ReferenceText writes. With 100 positions and 3 errors there are
// 100 + 4950 + 161700 = 166750 patterns, which is within it; with 255 positions the weight-3
// patterns alone number 2731135, which is not.
constexpr std::uint64_t kMaxReferencePatterns = 200000;

// The module is faulty in a way no limit changes; the public judges turn it into Outcome::kFault.
class DesignFault : public std::runtime_error {
public:
    explicit DesignFault(const std::string& what, std::optional<Word> block = std::nullopt)
        : std::runtime_error(what), block_(block) {}
    const std::optional<Word>& block() const { return block_; }

private:
    std::optional<Word> block_;
};

// The steady clock does not jump when the system time is set, so a measured duration cannot come
// out negative.
double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A directory of the generated files, removed with everything in it at the end. While it exists
// an interruption of the program is held: forwarded to the tool at work, which is ended and
// waited for, and thrown (children::Interruption) through this destructor.
class Scratch {
public:
    // An unset TMPDIR and an empty one both mean /tmp. When the constructor throws, no directory
    // exists yet, so it does not matter that the destructor does not run.
    Scratch() {
        const char* tmp = std::getenv("TMPDIR");
        std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
        // The path goes into Verilog strings and Yosys commands as it stands.
        if (base.find_first_of("\"\\ \n\r\t") != std::string::npos) base = "/tmp";
        // mkdtemp replaces the six X's in place, which is why it gets the string's own buffer and
        // why the same string is the directory's path afterwards.
        std::string pattern = base + "/bchtool-hdl-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw ToolError("cannot create a scratch directory in " + base + ": " +
                            std::strerror(errno));
        }
        path_ = pattern;
    }
    // The error_code overload is needed because a destructor must not throw, least of all while an
    // HdlInputError or ToolError is already unwinding through the judge.
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // A copy would remove the directory a second time, or while the other object still uses it.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::string File(const std::string& name) const { return path_ + "/" + name; }

    // The flush comes before the check because a full disk may show only when the buffered text is
    // written out; without it a tool would be started on a truncated file.
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream out(File(name), std::ios::binary);
        out << text;
        if (!out.flush()) throw ToolError("cannot write " + File(name));
    }

    // A file that does not exist reads as an empty string, not as an error. The callers notice it
    // later: the JSON parse is discarded, or the number of responses does not match the number of
    // blocks.
    std::string Read(const std::string& name) const {
        std::ifstream in(File(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    children::InterruptionHold hold_;  // constructed before the directory, ended after it
    std::string path_;
};

// What one tool run left behind. A run killed at its limit also has status -1, so callers must
// test timedOut before status to tell a slow tool from a crashed one.
struct ToolRun {
    bool timedOut = false;
    int status = -1;  // the exit status, -1 when killed by a signal
    std::string output;
};

// Runs the program with its standard output and error in a file of the scratch directory, in a
// process group of its own that is killed whole when the limit passes, or when the program is
// interrupted (after the signal has been passed on and the tool has had a moment to end), and
// that is ended whole when the tool exits, so that nothing it started outlives it.
ToolRun Run(const Scratch& scratch, const std::vector<std::string>& arguments,
            std::chrono::milliseconds limit) {
    children::ThrowIfInterrupted();
    const std::string log = scratch.File("tool.log");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        throw ToolError(arguments[0] + " cannot be run (" + std::strerror(spawned) +
                        "); judging a Verilog module needs Yosys and Icarus Verilog (iverilog, "
                        "vvp) on the PATH");
    }
    const children::ChildGroup group(pid);
    ToolRun run;
    const auto deadline = Clock::now() + limit;
    int wait = 0;
    while (true) {
        // The signal first: a tool that the forwarded signal ended has not failed.
        if (const int signal = children::InterruptingSignal(); signal != 0) {
            children::EndGroup(pid, signal, std::chrono::seconds(1));
            throw children::Interruption(signal);
        }
        if (children::HasExited(pid)) {
            wait = children::ReapGroup(pid);
            children::ThrowIfInterrupted();
            break;
        }
        if (Clock::now() >= deadline) {
            wait = children::EndGroup(pid, SIGKILL, std::chrono::milliseconds(0));
            run.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    std::ifstream in(log, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    run.output = text.str();
    return run;
}

// The lines of a tool's output that say what went wrong, at most a few.
std::string Errors(const std::string& output) {
    // Searching for "rror" finds both "Error" and "error". Reading stops after eight matching
    // lines, so a source with hundreds of faults still gives a readable message.
    std::istringstream lines(output);
    std::string line, errors;
    int count = 0;
    while (std::getline(lines, line) && count < 8) {
        if (line.find("rror") == std::string::npos && line.find("syntax") == std::string::npos)
            continue;
        errors += "\n  " + line;
        ++count;
    }
    // With no line recognised as an error, the last 600 characters are quoted, since a tool that
    // gives up usually says why at the end.
    if (errors.empty()) {
        const std::size_t from = output.size() > 600 ? output.size() - 600 : 0;
        errors = "\n" + output.substr(from);
    }
    return errors;
}

// A file name handed to a tool as one argument: one that starts with '-' would read as an option.
std::string AsArgument(const std::string& file) {
    // For example "-dec.v" becomes "./-dec.v", which names the same file; other names pass through
    // as they are.
    return file.starts_with('-') ? "./" + file : file;
}

// The suffix alone decides how Yosys reads the file in ReadPorts and in Prove, so both readings
// use the same language. Icarus Verilog is not affected, as it gets -g2012 in either case.
bool IsSystemVerilog(const std::string& file) { return file.ends_with(".sv"); }

struct Port {
    std::string direction;
    int width = 0;
    int order = 0;  // the port's place in the module's declaration
};

// The top module's ports, from Yosys reading the file as a library of black boxes.
std::map<std::string, Port> ReadPorts(const ModuleUnderTest& module, const Scratch& scratch,
                                      const Limits& limits) {
    const std::string frontend = IsSystemVerilog(module.file) ? "verilog -sv -lib" : "verilog -lib";
    const ToolRun run = Run(scratch,
                            {"yosys", "-q", "-f", frontend, "-p",
                             "write_json " + scratch.File("ports.json"), AsArgument(module.file)},
                            limits.reading);
    if (run.timedOut)
        throw HdlInputError(module.file + ": Yosys did not finish reading the module");
    if (run.status != 0)
        throw HdlInputError(module.file + ": Yosys cannot read it:" + Errors(run.output));
    // Ordered, so that the ports keep the order the module declares them in.
    const nlohmann::ordered_json json =
        nlohmann::ordered_json::parse(scratch.Read("ports.json"), nullptr, false);
    if (json.is_discarded() || !json.contains("modules"))
        throw ToolError("Yosys wrote no module list for " + module.file);
    const auto found = json["modules"].find(module.top);
    if (found == json["modules"].end()) {
        std::string names;
        for (const auto& [name, unused] : json["modules"].items()) names += " " + name;
        throw HdlInputError(module.file + ": no module " + module.top + " (the file has:" + names +
                            ")");
    }
    std::map<std::string, Port> ports;
    for (const auto& [name, port] : (*found)["ports"].items()) {
        ports[name] = {port["direction"].get<std::string>(), static_cast<int>(port["bits"].size()),
                       static_cast<int>(ports.size())};
    }
    return ports;
}

// The source location in a Yosys name of a cell or process, "$mux$dec.v:12$3" -> "dec.v:12".
std::string SourceOf(const std::string& name) {
    const std::size_t colon = name.rfind(':');
    if (colon == std::string::npos) return "";
    const std::size_t from = name.rfind('$', colon);
    const std::size_t to = name.find('$', colon);
    if (from == std::string::npos || to == std::string::npos) return "";
    return name.substr(from + 1, to - from - 1);
}

// Refuses a module that holds a latch or a combinational loop, which Yosys finds in the module
// as elaborated (its processes, then the hierarchy flattened): a latch keeps a value from an
// earlier block, and a loop can make the simulation oscillate on a block while the proof's
// encoding of it has no solution there, so that the proof would hold vacuously. Of what `check`
// reports, only the loop is such a fault; an unused wire and the like are not.
void CheckDesign(const ModuleUnderTest& module, const Scratch& scratch, const Limits& limits) {
    const std::string frontend = IsSystemVerilog(module.file) ? "verilog -sv" : "verilog";
    const ToolRun run =
        Run(scratch,
            {"yosys", "-q", "-l", scratch.File("check.log"), "-f", frontend, "-p",
             "hierarchy -check -top " + module.top + "; proc; flatten; opt_clean; check",
             AsArgument(module.file)},
            limits.reading);
    if (run.timedOut)
        throw HdlInputError(module.file + ": Yosys did not finish reading the module");
    const std::string log = scratch.Read("check.log");
    if (run.status != 0)
        throw HdlInputError(module.file + ": Yosys cannot read it:" + Errors(log + run.output));
    const std::string where = module.file + ": module " + module.top;
    std::istringstream lines(log);
    std::string line;
    // "Latch inferred for signal `\mod.\sig' from process `\mod.$proc$dec.v:12$3': ..."
    const std::string latch = "Latch inferred for signal `";
    while (std::getline(lines, line)) {
        if (line.rfind(latch, 0) != 0) continue;
        const std::size_t end = line.find('\'', latch.size());
        std::string signal = line.substr(latch.size(), end - latch.size());
        std::erase(signal, '\\');
        if (signal.rfind(module.top + ".", 0) == 0) signal.erase(0, module.top.size() + 1);
        // The process's name holds the line of its always block.
        const std::string from = "from process `";
        const std::size_t process = line.find(from);
        const std::string source =
            process == std::string::npos
                ? ""
                : SourceOf(
                      line.substr(process + from.size(),
                                  line.find('\'', process + from.size()) - process - from.size()));
        throw DesignFault(where + ": " + signal + (source.empty() ? "" : " (" + source + ")") +
                          " is a latch: some path of its process leaves it unassigned, so it "
                          "holds a value from an earlier block, which a decoder's outputs "
                          "cannot depend on; assign it on every path (or a default first)");
    }
    // "Warning: found logic loop in module m:", then its cells and wires indented.
    lines.clear();
    lines.seekg(0);
    while (std::getline(lines, line)) {
        if (line.find("found logic loop in module") == std::string::npos) continue;
        std::string wires, source;
        while (std::getline(lines, line) && line.rfind("    ", 0) == 0) {
            std::istringstream item(line);
            std::string kind, name;
            item >> kind >> name;
            if (source.empty()) source = SourceOf(name);
            if (kind == "wire" && name.rfind('\\', 0) == 0)
                wires += (wires.empty() ? "" : ", ") + name.substr(1);
        }
        throw DesignFault(where + ": a combinational loop through " +
                          (wires.empty() ? "unnamed logic" : wires) +
                          (source.empty() ? "" : " (" + source + ")") +
                          ": a signal that depends on itself can oscillate and never settle, "
                          "and the proof cannot judge it");
    }
}

// The report port's width, after checking every port the map names and that the module takes no
// input but the received block.
int CheckPorts(const ModuleUnderTest& module, const std::map<std::string, Port>& ports, int n) {
    const std::string where = module.file + ": module " + module.top;
    const auto expect = [&](const std::string& name, const char* role, const char* direction) {
        const auto found = ports.find(name);
        if (found == ports.end()) {
            std::vector<std::pair<int, std::string>> declared;
            declared.reserve(ports.size());
            for (const auto& [other, port] : ports) declared.emplace_back(port.order, other);
            std::ranges::sort(declared);
            std::string names;
            for (const auto& [order, other] : declared)
                names += (names.empty() ? "" : ", ") + other;
            throw HdlInputError(where + " has no port " + name +
                                "; its ports: " + (names.empty() ? "none" : names) + " (name the " +
                                role + " port with --ports " + role + "=NAME)");
        }
        if (found->second.direction != direction) {
            throw HdlInputError(where + ": port " + name + " (" + role + ") is an " +
                                found->second.direction + ", not an " + direction);
        }
        return found->second.width;
    };
    const PortMap& map = module.ports;
    const char* reportRole = map.reportIsFlag ? "flag" : "count";
    for (const auto& [role, name] :
         {std::pair<const char*, const std::string&>{"received", map.received},
          {"corrected", map.corrected}}) {
        const int width = expect(name, role, std::string(role) == "received" ? "input" : "output");
        if (width != n) {
            throw HdlInputError(where + ": port " + name + " (" + role + ") has " +
                                std::to_string(width) + " bits, the code " + std::to_string(n));
        }
    }
    const int reportBits = expect(map.report, reportRole, "output");
    if (map.reportIsFlag && reportBits != 1) {
        throw HdlInputError(where + ": the flag port " + map.report + " has " +
                            std::to_string(reportBits) + " bits, not 1");
    }
    if (reportBits > 8) {
        throw HdlInputError(where + ": the count port " + map.report + " has " +
                            std::to_string(reportBits) + " bits, more than 8");
    }
    if (module.latency > 0 && map.clock.empty()) {
        throw HdlInputError(where + ": --latency goes with a clock port (--ports clock=NAME)");
    }
    if (module.latency == 0 && !map.clock.empty()) {
        throw HdlInputError(where +
                            ": a clocked module needs --latency N, the clock cycles from "
                            "valid_in to valid_out");
    }
    for (const auto& [role, name, direction] :
         {std::tuple<const char*, const std::string&, const char*>{"clock", map.clock, "input"},
          {"reset", map.reset, "input"},
          {"valid_in", map.validIn, "input"},
          {"valid_out", map.validOut, "output"}}) {
        if (name.empty()) continue;
        if (map.clock.empty()) {
            throw HdlInputError(where + ": the " + std::string(role) +
                                " port goes with a clock port (--ports clock=NAME)");
        }
        if (expect(name, role, direction) != 1) {
            throw HdlInputError(where + ": port " + name + " (" + role + ") has more than 1 bit");
        }
    }
    for (const auto& [name, port] : ports) {
        const bool control =
            !name.empty() && (name == map.clock || name == map.reset || name == map.validIn);
        if (port.direction != "output" && name != map.received && !control) {
            throw HdlInputError(where + ": port " + name + " is an " + port.direction +
                                (map.clock.empty()
                                     ? "; a combinational module takes the received block alone"
                                     : "; a registered module takes the received block, its "
                                       "clock, reset and valid_in alone"));
        }
    }
    return reportBits;
}

// Range(5) gives "[4:0]", the width declaration of a 5-bit bus.
std::string Range(int bits) { return "[" + std::to_string(bits - 1) + ":0]"; }

// The blocks are declared [n:1] so that the bit index is the position itself. Every module the
// miter pairs must have these names and widths, which is why gate and gold sides share this header
// in the combinational case.
std::string WrapperPorts(const std::string& name, int n, int reportBits) {
    return "module " + name + " (\n    input  wire [" + std::to_string(n) +
           ":1] received,\n    output wire [" + std::to_string(n) +
           ":1] corrected,\n    output wire " + Range(reportBits) + " report\n);\n";
}

constexpr const char* kGateIo = "bchtool_judge_gate_io";
constexpr const char* kClockedGold = "bchtool_judge_gold_clocked";

// The module under test. Registered, two wrappers: kGateIo with every control port for the
// simulation (out_valid always 1 where the module has none), and kGateWrapper for the proof,
// its reset held low and valid_in high, with the clock the only input beside the block.
std::string GateWrapper(const ModuleUnderTest& module, int n, int reportBits) {
    const PortMap& map = module.ports;
    // A combinational module needs a single wrapper, used by the test bench and the proof alike.
    // Ports are connected by name, so their order in the user's module does not matter.
    if (module.latency == 0) {
        return WrapperPorts(kGateWrapper, n, reportBits) + "    " + module.top + " dut(." +
               map.received + "(received), ." + map.corrected + "(corrected), ." + map.report +
               "(report));\nendmodule\n";
    }
    const std::string positions = "[" + std::to_string(n) + ":1]";
    std::string text = "module " + std::string(kGateIo) +
                       " (\n    input  wire clk,\n    input  wire rst,\n    input  wire in_valid,\n"
                       "    input  wire " +
                       positions + " received,\n    output wire " + positions +
                       " corrected,\n    output wire " + Range(reportBits) +
                       " report,\n    output wire out_valid\n);\n";
    text += "    " + module.top + " dut(." + map.clock + "(clk), ." + map.received +
            "(received), ." + map.corrected + "(corrected), ." + map.report + "(report)";
    // A control port the module lacks is left out of the connection list, because naming a port
    // that does not exist is an elaboration error. The wrapper keeps its own rst and in_valid
    // ports anyway, so ClockedTestBench can drive every module the same way.
    if (!map.reset.empty()) text += ", ." + map.reset + "(rst)";
    if (!map.validIn.empty()) text += ", ." + map.validIn + "(in_valid)";
    if (!map.validOut.empty()) text += ", ." + map.validOut + "(out_valid)";
    text += ");\n";
    if (map.validOut.empty()) text += "    assign out_valid = 1'b1;\n";
    text += "endmodule\n";
    text += "module " + std::string(kGateWrapper) + " (\n    input  wire clk,\n    input  wire " +
            positions + " received,\n    output wire " + positions +
            " corrected,\n    output wire " + Range(reportBits) +
            " report\n);\n    wire out_valid;\n";
    // The miter needs the same ports on both sides, and ClockedGold has only clk and received as
    // inputs. The reset and valid inputs are therefore tied to constants here, and out_valid stays
    // an internal wire that the proof does not compare.
    text += std::string("    ") + kGateIo +
            " gate(.clk(clk), .rst(1'b0), .in_valid(1'b1), .received(received), "
            ".corrected(corrected), .report(report), .out_valid(out_valid));\nendmodule\n";
    return text;
}

// The gold module of a registered module: the block through `latency` registers into the
// combinational gold module, so that both take a block at a rising edge and give its decoding
// `latency` edges later.
std::string ClockedGold(int n, int reportBits, int latency) {
    // With latency 2 the first edge puts the block in stage[0] and the second moves it to
    // stage[1], which feeds the gold module; its decoding is there after the second edge. The
    // latency must be at least 1, and the callers add this text only then.
    const std::string positions = "[" + std::to_string(n) + ":1]";
    std::string text = "module " + std::string(kClockedGold) +
                       " (\n    input  wire clk,\n    input  wire " + positions +
                       " received,\n    output wire " + positions +
                       " corrected,\n    output wire " + Range(reportBits) + " report\n);\n";
    text += "    reg " + positions + " stage [0:" + std::to_string(latency - 1) + "];\n";
    // The assignments are nonblocking, so each stage takes the value its predecessor had before
    // the edge. With blocking ones the block would run through all the stages in a single edge.
    text += "    integer i;\n    always @(posedge clk) begin\n        stage[0] <= received;\n";
    text += "        for (i = 1; i < " + std::to_string(latency) +
            "; i = i + 1) stage[i] <= stage[i - 1];\n    end\n";
    text += std::string("    ") + kGoldWrapper + " gold(.received(stage[" +
            std::to_string(latency - 1) + "]), .corrected(corrected), .report(report));\n";
    return text + "endmodule\n";
}

std::string GoldWrapper(const linearcode::ParityCheckMatrix& matrix,
                        const linearcode::DecoderRom& rom, int reportBits, bool flag) {
    // The count wire takes its width from the number of position fields, not from the user's
    // report port; the assignment to report below bridges the difference, padding with zeros or
    // cutting high bits.
    const int countBits = linearcode::FieldBitsFor(static_cast<int>(rom.tables.size()));
    std::string text = WrapperPorts(kGoldWrapper, matrix.length(), reportBits);
    text += "    wire " + Range(matrix.checks()) + " syndrome;\n    wire nonzero;\n    wire " +
            Range(countBits) + " count;\n";
    text += std::string("    ") + kTableModule +
            " table_decoder(.received(received), .syndrome(syndrome), .nonzero(nonzero),\n"
            "        .corrected(corrected), .count(count));\n";
    // A zero syndrome also counts 0, so nonzero is needed to tell a clean block from an
    // uncorrectable one: nonzero 1 and count 0 give flag 1, nonzero 0 and count 0 give flag 0.
    text += flag ? "    assign report = nonzero && count == " + std::to_string(countBits) + "'d0;\n"
                 : "    assign report = count;\n";
    return text + "endmodule\n";
}

// The start of a registered module's testbench: the clock, reset and in_valid, the module
// under test as gate, and (withGold) bchtool's module of its table as gold, or zeros.
std::string ClockedBenchHead(int n, int reportBits, bool withGold) {
    const std::string positions = "[" + std::to_string(n) + ":1]";
    std::string text = "`timescale 1ns/1ns\nmodule " + std::string(kBench) + ";\n";
    text += "    reg clk = 0, rst = 1, in_valid = 0;\n    reg  " + positions + " received;\n";
    text += "    wire " + positions + " gate_corrected, gold_corrected;\n";
    text += "    wire " + Range(reportBits) + " gate_report, gold_report;\n    wire gate_valid;\n";
    text += std::string("    ") + kGateIo +
            " gate(.clk(clk), .rst(rst), .in_valid(in_valid), .received(received), "
            ".corrected(gate_corrected), .report(gate_report), .out_valid(gate_valid));\n";
    if (withGold) {
        text += std::string("    ") + kClockedGold +
                " gold(.clk(clk), .received(received), .corrected(gold_corrected), "
                ".report(gold_report));\n";
    } else {
        text += "    assign gold_corrected = 0;\n    assign gold_report = 0;\n";
    }
    text += "    always #5 clk = ~clk;\n";
    return text;
}

// The registered form of TestBench: reset for two clock cycles, then each block held on received
// with in_valid high for one rising edge, and the outputs taken once out_valid is high (at most
// latency + 8 edges later), with the number of edges that took (0: out_valid never rose).
std::string ClockedTestBench(const Scratch& scratch, int n, int reportBits, bool withGold,
                             int latency) {
    std::string text = ClockedBenchHead(n, reportBits, withGold);
    text += "    integer blocks, responses, n, edges;\n    initial begin\n";
    text += "        @(posedge clk);\n        @(posedge clk);\n        #1 rst = 0;\n";
    text += "        blocks = $fopen(\"" + scratch.File("blocks.txt") + "\", \"r\");\n";
    text += "        responses = $fopen(\"" + scratch.File("responses.txt") + "\", \"w\");\n";
    text += "        n = $fscanf(blocks, \"%h\\n\", received);\n";
    text += "        while (n == 1) begin\n            in_valid = 1;\n";
    text += "            @(posedge clk);\n            #1 in_valid = 0;\n            edges = 1;\n";
    text += "            while (gate_valid !== 1'b1 && edges < " + std::to_string(latency + 8) +
            ") begin\n                @(posedge clk);\n                #1 edges = edges + 1;\n"
            "            end\n";
    text += "            if (gate_valid !== 1'b1) edges = 0;\n";
    text +=
        "            $fdisplay(responses, \"%b %b %b %b %0d\", gate_corrected, gate_report, "
        "gold_corrected, gold_report, edges);\n";
    text += "            n = $fscanf(blocks, \"%h\\n\", received);\n        end\n";
    text += "        $fclose(responses);\n        $finish;\n    end\nendmodule\n";
    return text;
}

// The replay of a registered module's counterexample: reset for two clock cycles, then the blocks
// of the sequence on received one clock cycle each, in_valid high throughout as in the proof, and
// the outputs taken in the last cycle, before its rising edge: `latency` edges after the first
// block was taken, as the proof compares them.
std::string SequenceTestBench(const Scratch& scratch, int n, int reportBits,
                              const std::vector<Word>& sequence) {
    std::string text = ClockedBenchHead(n, reportBits, true);
    text += "    integer responses;\n    initial begin\n";
    text += "        responses = $fopen(\"" + scratch.File("responses.txt") + "\", \"w\");\n";
    text += "        @(posedge clk);\n        @(posedge clk);\n        #1 rst = 0;\n";
    text += "        in_valid = 1;\n";
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        text += "        received = " + std::to_string(n) + "'h" + PortHex(sequence[i], n) + ";\n";
        text +=
            i + 1 < sequence.size() ? "        @(posedge clk);\n        #1;\n" : "        #1;\n";
    }
    text += "        $fdisplay(responses, \"%b %b %b %b " + std::to_string(sequence.size() - 1) +
            "\", gate_corrected, gate_report, gold_corrected, gold_report);\n";
    text += "        $fclose(responses);\n        $finish;\n    end\nendmodule\n";
    return text;
}

// Reads every line of blocks.txt into received, waits, and writes the responses to
// responses.txt: the module's corrected block and report, then bchtool's when it is there.
std::string TestBench(const Scratch& scratch, int n, int reportBits, bool withGold) {
    const std::string positions = "[" + std::to_string(n) + ":1]";
    std::string text = "`timescale 1ns/1ns\nmodule " + std::string(kBench) + ";\n";
    text += "    reg  " + positions + " received;\n";
    text += "    wire " + positions + " gate_corrected, gold_corrected;\n";
    text += "    wire " + Range(reportBits) + " gate_report, gold_report;\n";
    text += std::string("    ") + kGateWrapper +
            " gate(.received(received), .corrected(gate_corrected), .report(gate_report));\n";
    if (withGold) {
        text += std::string("    ") + kGoldWrapper +
                " gold(.received(received), .corrected(gold_corrected), .report(gold_report));\n";
    } else {
        text += "    assign gold_corrected = 0;\n    assign gold_report = 0;\n";
    }
    text += "    integer blocks, responses, n;\n    initial begin\n";
    text += "        blocks = $fopen(\"" + scratch.File("blocks.txt") + "\", \"r\");\n";
    text += "        responses = $fopen(\"" + scratch.File("responses.txt") + "\", \"w\");\n";
    text += "        n = $fscanf(blocks, \"%h\\n\", received);\n";
    text += "        while (n == 1) begin\n            #1;\n";
    text +=
        "            $fdisplay(responses, \"%b %b %b %b 0\", gate_corrected, gate_report, "
        "gold_corrected, gold_report);\n";
    text += "            n = $fscanf(blocks, \"%h\\n\", received);\n        end\n";
    text += "        $fclose(responses);\n        $finish;\n    end\nendmodule\n";
    return text;
}

// A value as the simulator prints it in binary, most significant bit first: position `width`
// first. None where a bit is x or z.
std::optional<Word> ParseBits(const std::string& bits, int width) {
    if (bits.size() != static_cast<std::size_t>(width)) return std::nullopt;
    Word word;
    for (std::size_t i = 0; i < bits.size(); ++i) {
        if (bits[i] != '0' && bits[i] != '1') return std::nullopt;
        const int position = width - static_cast<int>(i);
        if (bits[i] == '1') word.set(linearcode::IndexOfPosition(width, position));
    }
    return word;
}

// A report bit for a port of reportBits: the lowest bits of the word, which ParseHex reads as
// positions 1 to reportBits of a word of reportBits positions.
unsigned ReportValue(const Word& word, int reportBits) {
    unsigned value = 0;
    for (int bit = 0; bit < reportBits; ++bit) {
        // With reportBits 2 and the digit "2", ParseHex sets position 2 of a 2-position word, and
        // bit 1 here turns it back into the value 2.
        if (word.test(linearcode::IndexOfPosition(reportBits, bit + 1))) value |= 1u << bit;
    }
    return value;
}

// Both answers to one block. Without a gold text, rom keeps its default value and must not be
// read.
struct SimulatedPair {
    Response module;
    Response rom;
};

// The responses to the blocks: the module's, and bchtool's module of the ROM when goldText holds
// it. With a sequence (a registered module's counterexample, goldText given), the one response
// in the last cycle of the sequence, its first block being `blocks`' one.
std::vector<SimulatedPair> Simulate(const ModuleUnderTest& module, const Scratch& scratch,
                                    const std::vector<Word>& blocks, int n, int reportBits,
                                    const std::string& goldText, const Limits& limits,
                                    const std::vector<Word>& sequence = {}) {
    std::string lines;
    for (const Word& block : blocks) lines += PortHex(block, n) + "\n";
    scratch.Write("blocks.txt", lines);
    scratch.Write("gate.v", GateWrapper(module, n, reportBits));
    scratch.Write("bench.v",
                  !sequence.empty() ? SequenceTestBench(scratch, n, reportBits, sequence)
                  : module.latency > 0
                      ? ClockedTestBench(scratch, n, reportBits, !goldText.empty(), module.latency)
                      : TestBench(scratch, n, reportBits, !goldText.empty()));
    std::vector<std::string> compile = {"iverilog",
                                        "-g2012",
                                        "-s",
                                        kBench,
                                        "-o",
                                        scratch.File("sim"),
                                        AsArgument(module.file),
                                        scratch.File("gate.v"),
                                        scratch.File("bench.v")};
    if (!goldText.empty()) {
        scratch.Write("gold.v", goldText);
        compile.push_back(scratch.File("gold.v"));
    }
    const ToolRun compiled = Run(scratch, compile, limits.reading);
    if (compiled.timedOut)
        throw HdlInputError(module.file + ": Icarus Verilog did not finish compiling it");
    if (compiled.status != 0)
        throw HdlInputError(module.file +
                            ": Icarus Verilog cannot compile it:" + Errors(compiled.output));
    const ToolRun simulated = Run(scratch, {"vvp", "-n", scratch.File("sim")}, limits.simulation);
    if (simulated.timedOut) {
        throw DesignFault(
            module.file + ": module " + module.top + ": the simulation of " +
                std::to_string(blocks.size()) + (blocks.size() == 1 ? " block" : " blocks") +
                (blocks.size() == 1 ? " (" + PortHex(blocks.front(), n) + ")" : "") +
                " did not settle within " +
                std::to_string(
                    std::chrono::duration_cast<std::chrono::seconds>(limits.simulation).count()) +
                " s, where a decoder settles within microseconds of each block: a combinational "
                "loop, or a process that never waits?",
            blocks.size() == 1 ? std::optional<Word>(blocks.front()) : std::nullopt);
    }
    if (simulated.status != 0)
        throw ToolError("the simulation of " + module.file + " failed:" + Errors(simulated.output));

    std::istringstream in(scratch.Read("responses.txt"));
    std::vector<SimulatedPair> responses;
    std::string gateCorrected, gateReport, goldCorrected, goldReport;
    int edges = 0;
    while (in >> gateCorrected >> gateReport >> goldCorrected >> goldReport >> edges) {
        const Word& block = blocks.at(responses.size());
        if (module.latency > 0 && edges != module.latency) {
            const std::string outValid =
                module.ports.validOut.empty() ? "its outputs" : module.ports.validOut;
            throw HdlInputError(
                module.file + ": module " + module.top + ": on block " + PortHex(block, n) + ", " +
                outValid +
                (edges == 0 ? " did not rise within " + std::to_string(module.latency + 8)
                            : " rose " + std::to_string(edges)) +
                (edges == 1 ? " clock cycle after " : " clock cycles after ") +
                (module.ports.validIn.empty() ? "the block" : module.ports.validIn) +
                ", not the --latency of " + std::to_string(module.latency));
        }
        const auto corrected = ParseBits(gateCorrected, n);
        const auto report = ParseBits(gateReport, reportBits);
        if (!corrected || !report) {
            throw DesignFault(module.file + ": module " + module.top + " drives x or z on block " +
                                  PortHex(block, n) +
                                  (sequence.size() > 1 ? " (and the blocks after it)" : "") +
                                  ", where a decoder's outputs are 0 or 1 on every block:\n  " +
                                  module.ports.corrected + " = " + gateCorrected + "\n  " +
                                  module.ports.report + " = " + gateReport,
                              block);
        }
        SimulatedPair pair{{*corrected, ReportValue(*report, reportBits)}, {}};
        if (!goldText.empty()) {
            const auto romCorrected = ParseBits(goldCorrected, n);
            const auto romReport = ParseBits(goldReport, reportBits);
            if (!romCorrected || !romReport) throw ToolError("bchtool's module drives x or z");
            pair.rom = {*romCorrected, ReportValue(*romReport, reportBits)};
        }
        responses.push_back(pair);
    }
    if (responses.size() != blocks.size()) {
        throw ToolError("the simulation of " + module.file + " gave " +
                        std::to_string(responses.size()) + " responses for " +
                        std::to_string(blocks.size()) + " blocks");
    }
    return responses;
}

// A registered module is proven over latency + 1 clock cycles from any state (the solver's
// initial state is free, though defined), the outputs compared in the last cycle alone: what they
// hold then is the decoding of the block of the first cycle, whatever came before it, so the
// proof covers every cycle of every run.
//
// The solver models x and z (-enable_undef), the inputs defined: an x or z that can reach an
// output on some block is a difference from bchtool's module, which has none. So no step may
// treat x as a don't-care it can choose: -keepdc, and none of opt -full's -mux_undef, which
// would drop the x arm of a mux before the proof sees it.
std::string ProofScript(const Scratch& scratch, int latency) {
    std::string script;
    script += "read_verilog " + scratch.File("gold.v") + " " + scratch.File("gate.v") + "\n";
    script += "hierarchy -check\nproc\nmemory\nopt -keepdc\n";
    script += std::string("miter -equiv -flatten -make_outputs ") +
              (latency > 0 ? kClockedGold : kGoldWrapper) + " " + kGateWrapper + " " + kMiter +
              "\n";
    script +=
        std::string("hierarchy -top ") + kMiter + "\nopt -keepdc -mux_bool -fine -share_all\n";
    script += "sat -enable_undef -set-def-inputs ";
    if (latency > 0) {
        script += "-set-init-def -seq " + std::to_string(latency + 1) + " -prove-skip " +
                  std::to_string(latency) + " ";
    }
    script += "-show-inputs -show-outputs -prove trigger 0 -dump_json " +
              scratch.File("counterexample.json") + " " + kMiter + "\n";
    return script;
}

// The values of a signal of the solver's model (-dump_json, WaveJSON), one a column: a character
// of "wave" each; '.' repeats the column before, '0', '1', 'x' and 'z' are a one-bit value, and
// any other takes the next entry of "data" ('=' a value, '4' none, ""). Over clock cycles, the
// first column is the initial state's and one follows for each cycle; combinational, the value
// is the first column and an empty one follows.
std::vector<std::string> WaveColumns(const nlohmann::json& signal) {
    const std::string wave = signal.value("wave", "");
    const nlohmann::json data = signal.value("data", nlohmann::json::array());
    std::vector<std::string> columns;
    std::size_t next = 0;
    for (const char c : wave) {
        if (c == '.') {
            columns.push_back(columns.empty() ? "" : columns.back());
        } else if (c == '0' || c == '1' || c == 'x' || c == 'z') {
            columns.emplace_back(1, c);
        } else if (next < data.size() && data[next].is_string()) {
            columns.push_back(data[next++].get<std::string>());
        } else {
            columns.emplace_back();
        }
    }
    return columns;
}

// The columns of the model that matter: the latency + 1 cycles up to the one the outputs differ
// in (the last), or the one column of a combinational model. Empty where the model lacks them.
std::vector<std::string> ModelValues(const Scratch& scratch, const std::string& name, int latency) {
    const nlohmann::json json =
        nlohmann::json::parse(scratch.Read("counterexample.json"), nullptr, false);
    if (json.is_discarded() || !json.contains("signal")) return {};
    for (const auto& signal : json["signal"]) {
        if (signal.value("name", "") != name) continue;
        const std::vector<std::string> columns = WaveColumns(signal);
        const auto cycles = static_cast<std::size_t>(latency) + 1;
        if (columns.size() < cycles + (latency == 0 ? 0 : 1)) return {};
        const std::size_t first = latency == 0 ? 0 : columns.size() - cycles;
        return {columns.begin() + static_cast<std::ptrdiff_t>(first),
                columns.begin() + static_cast<std::ptrdiff_t>(first + cycles)};
    }
    return {};
}

// The received blocks of the solver's model, each a string of bits, position n first: the
// latency + 1 blocks up to the cycle the outputs differ in, the first the one whose decoding they
// differ in.
std::optional<std::vector<Word>> CounterexampleOf(const Scratch& scratch, int n, int latency) {
    const std::vector<std::string> values = ModelValues(scratch, "in_received", latency);
    if (values.empty()) return std::nullopt;
    std::vector<Word> sequence;
    for (const std::string& bits : values) {
        if (bits.empty()) return std::nullopt;
        Word word;
        for (std::size_t i = 0; i < bits.size(); ++i) {
            const int position = static_cast<int>(bits.size() - i);
            if (bits[i] == '1' && position <= n) word.set(linearcode::IndexOfPosition(n, position));
        }
        sequence.push_back(word);
    }
    return sequence;
}

// Lists the positions from the highest down, as in "positions 32, 5", "position 7" or "nothing".
std::string PositionsText(const Word& toggle, int n) {
    std::string text;
    int count = 0;
    for (int p = n; p >= 1; --p) {
        if (!toggle.test(linearcode::IndexOfPosition(n, p))) continue;
        text += (count++ == 0 ? "" : ", ") + std::to_string(p);
    }
    return count == 0 ? "nothing" : (count == 1 ? "position " : "positions ") + text;
}

// Ten checks give (10 + 3) / 4 = 3 digits, as in "syndrome 0x1a3". ReferenceText and TableText
// drop the first 11 characters, "syndrome 0x", to get the bare digits, so a change to this wording
// must be carried over to them.
std::string SyndromeText(std::uint32_t s, int checks) {
    return "syndrome 0x" +
           linearcode::HexDigits(s, (checks + 3) / 4, linearcode::LetterCase::kLower);
}

// Proves the module equal to the gold module of goldText (kGoldWrapper and what it uses) and
// sets the outcome, replaying a counterexample in simulation.
void Prove(const ModuleUnderTest& module, const Scratch& scratch, const std::string& goldText,
           int n, const Limits& limits, Judgement& judged) {
    scratch.Write("gold.v", goldText);
    scratch.Write("gate.v", GateWrapper(module, n, judged.reportBits));
    scratch.Write("proof.ys", ProofScript(scratch, module.latency));
    const std::string frontend = IsSystemVerilog(module.file) ? "verilog -sv" : "verilog";
    const auto proofStart = Clock::now();
    std::optional<std::jthread> ticker;
    if (limits.proofProgress) {
        ticker.emplace([&](const std::stop_token& stop) {
            while (!stop.stop_requested()) {
                limits.proofProgress(SecondsSince(proofStart), false);
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        });
    }
    const ToolRun proof = Run(scratch,
                              {"yosys", "-q", "-l", scratch.File("proof.log"), "-f", frontend, "-s",
                               scratch.File("proof.ys"), AsArgument(module.file)},
                              limits.proof);
    judged.proofSeconds = SecondsSince(proofStart);
    if (ticker) {
        ticker.reset();  // stopped and joined
        limits.proofProgress(judged.proofSeconds, true);
    }
    if (proof.timedOut) {
        judged.outcome = Outcome::kNotProven;
        return;
    }
    const std::string log = scratch.Read("proof.log");
    if (proof.status != 0)
        throw HdlInputError(module.file + ": Yosys cannot prove it:" + Errors(log + proof.output));
    if (log.find("SAT proof finished - no model found: SUCCESS!") != std::string::npos) {
        judged.outcome = Outcome::kEqual;
        return;
    }
    if (log.find("SAT proof finished - model found: FAIL!") == std::string::npos)
        throw ToolError("Yosys ended the proof of " + module.file +
                        " with no result:" + Errors(log));
    const std::optional<std::vector<Word>> sequence = CounterexampleOf(scratch, n, module.latency);
    if (!sequence) throw ToolError("Yosys found a counterexample but wrote no block of it");
    const Word block = sequence->front();
    if (module.latency > 0) judged.sequence = *sequence;
    const std::vector<SimulatedPair> replay =
        Simulate(module, scratch, {block}, n, judged.reportBits, goldText, limits,
                 module.latency > 0 ? *sequence : std::vector<Word>{});
    judged.counterexample = block;
    judged.moduleResponse = replay.front().module;
    judged.romResponse = replay.front().rom;
    if (replay.front().module == replay.front().rom) {
        // An x that the solver's model carries to an output where the simulator's if or case
        // hides it (an x selecting between two values) is a design fault all the same: a
        // synthesis tool may take either.
        const std::vector<std::string> corrected =
            ModelValues(scratch, "gate_corrected", module.latency);
        const std::vector<std::string> report = ModelValues(scratch, "gate_report", module.latency);
        const auto undefined = [](const std::vector<std::string>& values) {
            return !values.empty() && values.back().find_first_of("xz") != std::string::npos;
        };
        if (undefined(corrected) || undefined(report)) {
            throw DesignFault(
                module.file + ": module " + module.top + " lets an x or z reach its outputs on " +
                    "block " + PortHex(block, n) +
                    " as Yosys reads it, where the simulator's if or case hides it (an x that "
                    "selects between values, which synthesis may resolve either way):\n  " +
                    module.ports.corrected + " = " + (corrected.empty() ? "?" : corrected.back()) +
                    "\n  " + module.ports.report + " = " + (report.empty() ? "?" : report.back()),
                block);
        }
        // Both read the same sources, so one of them reads the module otherwise than the other.
        judged.outcome = Outcome::kUnreplayed;
        std::string blocks = PortHex(block, n);
        for (std::size_t i = 1; i < sequence->size(); ++i)
            blocks += ", " + PortHex((*sequence)[i], n);
        judged.fault =
            module.file + ": module " + module.top + ": the proof finds it differs from " +
            (judged.againstReference ? "the reference decoder" : "the decoder of its table") +
            (module.latency > 0 ? " on the blocks " + blocks + " in consecutive clock cycles"
                                : " on block " + blocks) +
            ", and the simulator shows it does not (an incomplete event list, or a construct "
            "Icarus Verilog and Yosys read differently?)";
        return;
    }
    judged.outcome = Outcome::kDiffer;
}

// The module's file name as the tools are handed it: Icarus Verilog writes its sources' names
// between double quotes into the compiled simulation, and Yosys ends a command at a line end, so
// a name with either would fail in a generated file, far from its cause. Refused here, naming the
// character.
void CheckFileName(const std::string& file) {
    const std::size_t at = file.find_first_of("\"\n");
    if (at == std::string::npos) return;
    std::string shown;
    for (const char c : file) shown += c == '\n' ? std::string("\\n") : std::string(1, c);
    throw HdlInputError("the module's file name " + shown + " holds " +
                        (file[at] == '"' ? "a double quote (\")" : "a line end (\\n)") +
                        ", which the simulator's and the synthesiser's scripts cannot carry; "
                        "rename the file, or give a link to it under a plain name");
}

void CheckNames(const ModuleUnderTest& module) {
    CheckFileName(module.file);
    for (const std::string* name :
         {&module.top, &module.ports.received, &module.ports.corrected, &module.ports.report}) {
        const std::string problem = IdentifierProblem(*name);
        if (!problem.empty()) throw HdlInputError("the module's names: " + problem);
    }
    if (!std::ifstream(module.file)) throw HdlInputError(module.file + ": cannot be read");
}

// The gold wrapper's syndrome of the received block, a wire of the matrix's rows, row 1 its
// most significant bit.
std::string SyndromeWires(const linearcode::ParityCheckMatrix& matrix) {
    const int n = matrix.length();
    const int r = matrix.checks();
    std::string text = "    wire " + Range(r) + " syndrome;\n";
    // Each syndrome bit is the parity of the received bits its row selects. With 2 rows, row 1
    // drives syndrome[1] and row 2 syndrome[0]; this order must agree with the bits of
    // matrix.column(i), from which the case items are computed.
    for (int row = 1; row <= r; ++row) {
        text += "    assign syndrome[" + std::to_string(r - row) + "] = ^(received & " +
                std::to_string(n) + "'h" + PortHex(matrix.row(row), n) + ");\n";
    }
    return text;
}

// The reference decoder as Verilog, in the gold wrapper's ports: the syndrome of the code's
// matrix, one case item for each pattern of weight 1..t (every such pattern alone in its coset,
// t being at most (d - 1) / 2), which it toggles and counts; a nonzero syndrome of no pattern
// toggles nothing and is flagged, reported as count 0 or flag 1 as the module reports.
std::string ReferenceText(const linearcode::ParityCheckMatrix& matrix, int errors, int reportBits,
                          bool flag) {
    const int n = matrix.length();
    const int r = matrix.checks();
    std::string text = WrapperPorts(kGoldWrapper, n, reportBits) + SyndromeWires(matrix);
    // toggle has a bit for each position, to be XORed onto the block. weight holds the pattern's
    // size, and 0 in it means that no pattern matched.
    text += "    reg [" + std::to_string(n) + ":1] toggle;\n    reg [7:0] weight;\n";
    text += "    always @* begin\n        case (syndrome)\n";
    std::uint64_t patterns = 0;
    const std::string address = std::to_string(r) + "'h";
    // The number of positions in the current pattern, shared by all levels of the recursion; each
    // level must undo its increment before it tries the next position.
    int chosen = 0;
    // Adds positions in increasing index order, so each pattern is visited once. With n = 3 and
    // errors = 2 the order is {0}, {0,1}, {0,2}, {1}, {1,2}, {2}. The syndrome is carried along,
    // one column XORed in for each added position.
    const std::function<void(int, std::uint32_t, Word)> visit = [&](int from, std::uint32_t s,
                                                                    Word pattern) {
        // The empty pattern gets no case item: the zero syndrome falls to the default, which
        // toggles nothing.
        if (chosen > 0) {
            if (++patterns > kMaxReferencePatterns) {
                throw HdlInputError("the reference decoder of " + std::to_string(errors) +
                                    " errors among " + std::to_string(n) +
                                    " positions has more than " +
                                    std::to_string(kMaxReferencePatterns) +
                                    " error patterns, too many to write for the proof");
            }
            // Verilog takes the first case item that matches. If errors were larger than the
            // header allows, two patterns could share a syndrome, and the one visited first would
            // silently win.
            text += "            " + address + SyndromeText(s, r).substr(11) +
                    ": begin toggle = " + std::to_string(n) + "'h" + PortHex(pattern, n) +
                    "; weight = " + std::to_string(chosen) + "; end\n";
        }
        if (chosen == errors) return;
        for (int i = from; i < n; ++i) {
            ++chosen;
            visit(i + 1, s ^ matrix.column(i), pattern ^ Word::Bit(i));
            --chosen;
        }
    };
    visit(0, 0, Word());
    // The default serves both the zero syndrome and the syndromes of no pattern. It also gives
    // toggle and weight a value on every path, without which the always block would describe
    // latches.
    text += "            default: begin toggle = 0; weight = 0; end\n        endcase\n    end\n";
    text += "    assign corrected = received ^ toggle;\n";
    // The default leaves weight at 0 for the zero syndrome as well, so the flag has to test the
    // syndrome itself. As a count, weight is cut to the report's width or padded to it.
    text += flag ? "    assign report = syndrome != 0 && weight == 0;\n"
                 : "    assign report = weight;\n";
    return text + "endmodule\n";
}

// The module's table as it stands, in the gold wrapper's ports: the matrix's syndrome, then for
// each syndrome a block reaches the toggles and the raw report the module gave its block, for a
// table that no ROM of the position fields holds.
std::string TableText(const linearcode::ParityCheckMatrix& matrix,
                      const std::vector<std::optional<Word>>& blocks,
                      const std::vector<Response>& table, int reportBits) {
    const int n = matrix.length();
    const int r = matrix.checks();
    std::string text = WrapperPorts(kGoldWrapper, n, reportBits) + SyndromeWires(matrix);
    text +=
        "    reg [" + std::to_string(n) + ":1] toggle;\n    reg " + Range(reportBits) + " value;\n";
    text += "    always @* begin\n        case (syndrome)\n";
    // table has an entry only for the syndromes a block reaches, in increasing order, so it needs
    // an index of its own. If syndromes 0, 2, 4 and 6 are reached, the response for syndrome 4 is
    // table[2].
    std::size_t next = 0;
    for (std::uint32_t s = 0; s < matrix.syndromeCount(); ++s) {
        if (!blocks[s]) continue;
        const Response& response = table.at(next++);
        // The case item stores the difference between the corrected block and the one sent in, not
        // the corrected block itself. That is what lets one simulated block stand for its whole
        // coset in the gold module, a claim the proof then tests.
        text += "            " + std::to_string(r) + "'h" + SyndromeText(s, r).substr(11) +
                ": begin toggle = " + std::to_string(n) + "'h" +
                PortHex(response.corrected ^ *blocks[s], n) +
                "; value = " + std::to_string(reportBits) + "'d" + std::to_string(response.report) +
                "; end\n";
    }
    // No block produces the syndromes left to the default, so its values affect no verdict; it is
    // there so that the logic stays free of latches.
    text += "            default: begin toggle = 0; value = 0; end\n        endcase\n    end\n";
    text += "    assign corrected = received ^ toggle;\n    assign report = value;\nendmodule\n";
    return text;
}

}  // namespace

// Accepts "dec$1" and refuses "2dec" and "a-b". The ranges are spelled out so that the answer does
// not depend on the locale, and Verilog's escaped identifiers are not accepted.
std::string IdentifierProblem(std::string_view name) {
    if (name.empty()) return "the name is empty";
    const auto letter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    };
    if (!letter(name.front()))
        return "\"" + std::string(name) + "\" does not start with a letter or _";
    for (const char c : name) {
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '$') {
            return "\"" + std::string(name) +
                   "\" is not a plain Verilog identifier (letters, digits, _ and $)";
        }
    }
    return "";
}

PortMap ParsePortMap(std::string_view text) {
    PortMap map;
    // The numbering is that of which below. Count and flag have separate slots although they share
    // a target, so that giving both can be told from giving one twice.
    bool seen[8] = {};  // received, corrected, count, flag, clock, reset, valid_in, valid_out
    std::size_t start = 0;
    // The test is <= so that text after the last comma is looked at even when it is empty. Both an
    // empty text and a trailing comma thus yield an empty item, which is refused for having no =.
    while (start <= text.size()) {
        // find returns npos, the largest value, when no comma is left, and min turns it into the
        // end of the text. For "flag=err" end is 8 and start becomes 9, which ends the loop.
        const std::size_t end = std::min(text.find(',', start), text.size());
        const std::string_view item = text.substr(start, end - start);
        start = end + 1;
        const std::size_t equals = item.find('=');
        if (equals == std::string_view::npos) {
            throw HdlInputError("--ports: \"" + std::string(item) +
                                "\" is not ROLE=NAME (roles: received, corrected, count, flag)");
        }
        const std::string role(item.substr(0, equals));
        const std::string name(item.substr(equals + 1));
        const std::string problem = IdentifierProblem(name);
        if (!problem.empty()) throw HdlInputError("--ports " + role + ": " + problem);
        int which = -1;
        std::string* target = nullptr;
        if (role == "received") {
            which = 0;
            target = &map.received;
        } else if (role == "corrected") {
            which = 1;
            target = &map.corrected;
        } else if (role == "count" || role == "flag") {
            which = role == "count" ? 2 : 3;
            target = &map.report;
        } else if (role == "clock") {
            which = 4;
            target = &map.clock;
        } else if (role == "reset") {
            which = 5;
            target = &map.reset;
        } else if (role == "valid_in") {
            which = 6;
            target = &map.validIn;
        } else if (role == "valid_out") {
            which = 7;
            target = &map.validOut;
        } else {
            throw HdlInputError("--ports: unknown role \"" + role +
                                "\" (roles: received, corrected, count, flag, clock, reset, "
                                "valid_in, valid_out)");
        }
        if (seen[which]) throw HdlInputError("--ports: " + role + " is given twice");
        seen[which] = true;
        *target = name;
    }
    // In "count=a,flag=b" each role appears once and passes the check above, but both were written
    // to report, so the first name would be lost.
    if (seen[2] && seen[3]) {
        throw HdlInputError("--ports: count and flag both name the report port; give one");
    }
    map.reportIsFlag = seen[3];
    return map;
}

std::string PortHex(const Word& word, int length) {
    // Position p is bit p - 1 of the port's value.
    return linearcode::HexDigitsOfWord(linearcode::ReverseLowBits(word, length), (length + 3) / 4,
                                       linearcode::LetterCase::kLower);
}

std::vector<std::optional<Word>> BlockOfEachSyndrome(const linearcode::ParityCheckMatrix& matrix) {
    // The columns that enlarge the span of those before them are a basis of the column space, and
    // the block of a syndrome in it is the one sum of basis columns that makes it.
    linearcode::NarrowSpan span;
    std::vector<int> basisColumns;
    for (int i = 0; i < matrix.length(); ++i) {
        if (span.Add(matrix.column(i))) basisColumns.push_back(i);
    }
    std::vector<std::optional<Word>> blocks(matrix.syndromeCount());
    for (std::uint32_t s = 0; s < matrix.syndromeCount(); ++s) {
        const std::optional<std::uint32_t> combination = span.CombinationOf(s);
        if (!combination) continue;
        Word block;
        for (std::uint32_t k = *combination; k != 0; k &= k - 1)
            block.set(basisColumns[static_cast<std::size_t>(std::countr_zero(k))]);
        blocks[s] = block;
    }
    return blocks;
}

RomOfTable RomOf(const linearcode::ParityCheckMatrix& matrix,
                 const std::vector<std::optional<Word>>& blocks, const std::vector<Response>& table,
                 bool reportIsFlag, int tables, int fieldBits) {
    const int n = matrix.length();
    linearcode::DecoderRom rom;
    rom.length = n;
    rom.fieldBits = fieldBits;
    // A field of 0 names no position. It stays for syndromes that are flagged, for those no block
    // reaches and for the unused fields of patterns with fewer positions than tables.
    rom.tables.assign(static_cast<std::size_t>(tables),
                      std::vector<std::uint8_t>(matrix.syndromeCount(), 0));
    // Five bits name positions 1 to 31, so a module for 32 positions that corrects position 32 has
    // no ROM of 5-bit fields.
    const int largest = (1 << fieldBits) - 1;
    std::size_t next = 0;
    for (std::uint32_t s = 0; s < matrix.syndromeCount(); ++s) {
        if (!blocks[s]) continue;
        // The responses are stored in the order of the reached syndromes, so next advances only
        // past those and must do so before any continue.
        const Response& response = table.at(next++);
        const Word toggle = response.corrected ^ *blocks[s];
        const int toggled = toggle.popcount();
        const std::string where = SyndromeText(s, matrix.checks()) + " (block " +
                                  PortHex(*blocks[s], n) + "): the module toggles " +
                                  PositionsText(toggle, n) + " and " +
                                  (reportIsFlag ? "flags " + std::to_string(response.report)
                                                : "counts " + std::to_string(response.report));
        // A count of 0 on a nonzero syndrome means uncorrectable. JudgeByTable applies the same
        // test to the entries, and the two must stay alike.
        const bool flagged = reportIsFlag ? response.report != 0 : response.report == 0 && s != 0;
        if (s == 0) {
            if (toggled != 0 || response.report != 0)
                return {std::nullopt, where + ", where a ROM decoder does nothing"};
            continue;
        }
        // A 1-bit count port shows this case: a module that corrects two positions reports 2 cut
        // to 0, which reads as flagged, yet it toggles. Such a table is proven through TableText
        // instead.
        if (flagged) {
            if (toggled != 0) {
                return {std::nullopt, where +
                                          ", where a ROM decoder that counts or flags nothing "
                                          "toggles nothing"};
            }
            continue;
        }
        // A ROM entry with all fields 0 already means uncorrectable, so a nonzero syndrome that
        // toggles nothing and is not flagged cannot be expressed, nor can more toggles than there
        // are fields.
        if (toggled == 0 || toggled > tables) {
            return {std::nullopt, where + ", where a ROM decoder of " + std::to_string(tables) +
                                      " position fields toggles 1 to " + std::to_string(tables) +
                                      " positions"};
        }
        if (!reportIsFlag && static_cast<int>(response.report) != toggled) {
            return {std::nullopt, where + ", where a ROM decoder counts the positions it toggles"};
        }
        int j = 0;
        // The fields are filled from the highest position down. Toggles at 20 and 5 put 20 in
        // tables[0][s] and 5 in tables[1][s]; a single toggle leaves the second field 0. The
        // checks above ensure that j stays below tables.
        for (int p = n; p >= 1; --p) {
            if (!toggle.test(linearcode::IndexOfPosition(n, p))) continue;
            if (p > largest) {
                return {std::nullopt, where + ", where a position field of " +
                                          std::to_string(fieldBits) +
                                          " bits names positions 1 to " + std::to_string(largest)};
            }
            rom.tables[static_cast<std::size_t>(j++)][s] = static_cast<std::uint8_t>(p);
        }
    }
    return {rom, ""};
}

namespace {

// The table read by simulation, then the proof that the module is that table's decoder.
void ReadAndProve(const ModuleUnderTest& module, const Scratch& scratch,
                  const linearcode::ParityCheckMatrix& matrix, int tables, int fieldBits,
                  const Limits& limits, Judgement& judged) {
    const int n = matrix.length();
    const auto extractionStart = Clock::now();
    const std::vector<std::optional<Word>> blockOf = BlockOfEachSyndrome(matrix);
    std::vector<Word> blocks;
    for (const auto& block : blockOf) {
        if (block) blocks.push_back(*block);
    }
    for (const SimulatedPair& pair :
         Simulate(module, scratch, blocks, n, judged.reportBits, "", limits))
        judged.table.push_back(pair.module);
    judged.extractionSeconds += SecondsSince(extractionStart);

    judged.entries.assign(matrix.syndromeCount(), linearcode::TableEntry{});
    std::size_t next = 0;
    for (std::uint32_t s = 0; s < matrix.syndromeCount(); ++s) {
        if (!blockOf[s]) continue;
        const Response& response = judged.table[next++];
        const Word toggle = response.corrected ^ *blockOf[s];
        const bool flagged =
            module.ports.reportIsFlag ? response.report != 0 : response.report == 0 && s != 0;
        judged.entries[s] = {toggle, flagged ? linearcode::kFlagged
                                     : module.ports.reportIsFlag
                                         ? static_cast<std::uint8_t>(toggle.popcount())
                                         : static_cast<std::uint8_t>(response.report)};
    }

    RomOfTable rom =
        RomOf(matrix, blockOf, judged.table, module.ports.reportIsFlag, tables, fieldBits);
    if (!rom.rom) {
        judged.romForm = false;
        judged.notARom = rom.problem;
        Prove(module, scratch,
              TableText(matrix, blockOf, judged.table, judged.reportBits) +
                  (module.latency > 0 ? ClockedGold(n, judged.reportBits, module.latency) : ""),
              n, limits, judged);
        return;
    }
    judged.rom = *rom.rom;

    hardware::VerilogDecoderOptions options;
    options.matrixFileName = "(the table read from " + module.file + ")";
    options.moduleName = kTableModule;
    const std::string goldText =
        hardware::VerilogDecoderText(matrix, judged.rom, "the table of module " + module.top,
                                     options) +
        GoldWrapper(matrix, judged.rom, judged.reportBits, module.ports.reportIsFlag) +
        (module.latency > 0 ? ClockedGold(n, judged.reportBits, module.latency) : "");
    Prove(module, scratch, goldText, n, limits, judged);
}

// Runs the steps of a judgement, the module's design faults turned into its outcome.
void Judge(Judgement& judged, const std::function<void()>& steps) {
    try {
        steps();
    } catch (const DesignFault& fault) {
        judged.outcome = Outcome::kFault;
        judged.fault = fault.what();
        judged.faultBlock = fault.block();
    }
}

}  // namespace

std::vector<ModulePort> ListPorts(const ModuleUnderTest& module, const Limits& limits) {
    CheckNames(module);
    const Scratch scratch;
    const std::map<std::string, Port> ports = ReadPorts(module, scratch, limits);
    const std::vector<NamedRole> roles = RolesOf(module.ports);
    std::vector<ModulePort> listed(ports.size());
    for (const auto& [name, port] : ports) {
        ModulePort& entry = listed.at(static_cast<std::size_t>(port.order));
        entry = {name, port.direction, port.width, ""};
        for (const NamedRole& named : roles) {
            if (named.name == name) entry.role = named.role;
        }
    }
    return listed;
}

std::vector<NamedRole> RolesOf(const PortMap& map) {
    const std::pair<const std::string*, const char*> roles[] = {
        {&map.received, "received"},
        {&map.corrected, "corrected"},
        {&map.report, map.reportIsFlag ? "flag" : "count"},
        {&map.clock, "clock"},
        {&map.reset, "reset"},
        {&map.validIn, "valid_in"},
        {&map.validOut, "valid_out"}};
    std::vector<NamedRole> named;
    for (const auto& [name, role] : roles) {
        if (!name->empty()) named.push_back({*name, role});
    }
    return named;
}

Judgement JudgeByTable(const ModuleUnderTest& module, const linearcode::ParityCheckMatrix& matrix,
                       int tables, int fieldBits, const Limits& limits) {
    CheckNames(module);
    if (matrix.checks() > hardware::kMaxCaseTableChecks) {
        throw HdlInputError("the table of a module is read for codes of up to " +
                            std::to_string(hardware::kMaxCaseTableChecks) + " checks, not " +
                            std::to_string(matrix.checks()));
    }
    const Scratch scratch;
    Judgement judged;
    Judge(judged, [&] {
        const auto start = Clock::now();
        judged.reportBits = CheckPorts(module, ReadPorts(module, scratch, limits), matrix.length());
        CheckDesign(module, scratch, limits);
        judged.extractionSeconds = SecondsSince(start);
        ReadAndProve(module, scratch, matrix, tables, fieldBits, limits, judged);
    });
    return judged;
}

Judgement ProveEqualToReference(const ModuleUnderTest& module,
                                const linearcode::ParityCheckMatrix& matrix, int errors,
                                const Limits& limits) {
    CheckNames(module);
    const int n = matrix.length();
    const Scratch scratch;
    if (module.latency > 0) {
        throw HdlInputError(module.file +
                            ": a registered module is judged by its table, for "
                            "codes of up to " +
                            std::to_string(hardware::kMaxCaseTableChecks) + " checks");
    }
    Judgement judged;
    judged.againstReference = true;
    Judge(judged, [&] {
        judged.reportBits = CheckPorts(module, ReadPorts(module, scratch, limits), n);
        CheckDesign(module, scratch, limits);
        Prove(module, scratch,
              ReferenceText(matrix, errors, judged.reportBits, module.ports.reportIsFlag), n,
              limits, judged);
    });
    return judged;
}

// ---- the files a module reads ----

namespace {

// The text of a Yosys AST dump's str='...' on the line, or "" when it has none. A constant's
// string is followed by its bits, an identifier's ends the quotes.
std::string DumpedString(const std::string& line) {
    const std::size_t from = line.find(" str='");
    if (from == std::string::npos) return "";
    const std::size_t start = from + 6;
    std::size_t end = line.find("' bits='", start);
    if (end == std::string::npos) end = line.find('\'', start);
    return end == std::string::npos ? "" : line.substr(start, end - start);
}

// The memory files named by $readmemh and $readmemb calls in Yosys' dumps of the module's AST
// before and after simplification: a string argument as it stands, a parameter's name by every
// value a parameter of that name takes.
std::vector<std::string> MemoryFilesOfDump(const std::string& dump) {
    std::istringstream lines(dump);
    std::string line;
    std::vector<std::string> files;
    std::vector<std::string> parameterArguments;
    std::map<std::string, std::vector<std::string>> parameterValues;
    enum class Next { kNothing, kReadArgument, kParameterValue } next = Next::kNothing;
    std::string parameter;
    while (std::getline(lines, line)) {
        const std::string text = DumpedString(line);
        if (next == Next::kReadArgument) {
            if (line.find("AST_CONSTANT") != std::string::npos && !text.empty()) {
                files.push_back(text);
            } else if (line.find("AST_IDENTIFIER") != std::string::npos) {
                parameterArguments.push_back(text);
            }
        } else if (next == Next::kParameterValue &&
                   line.find("AST_CONSTANT") != std::string::npos && !text.empty()) {
            parameterValues[parameter].push_back(text);
        }
        next = Next::kNothing;
        if (line.find("AST_TCALL") != std::string::npos &&
            (text == "\\$readmemh" || text == "\\$readmemb")) {
            next = Next::kReadArgument;
        } else if (line.find("AST_PARAMETER") != std::string::npos ||
                   line.find("AST_LOCALPARAM") != std::string::npos) {
            parameter = text;
            next = Next::kParameterValue;
        }
    }
    for (const std::string& name : parameterArguments) {
        const auto found = parameterValues.find(name);
        if (found != parameterValues.end()) {
            files.insert(files.end(), found->second.begin(), found->second.end());
        }
    }
    return files;
}

}  // namespace

std::vector<std::string> FilesModuleReads(const ModuleUnderTest& module, const Limits& limits) {
    const Scratch scratch;
    std::vector<std::string> files;
    const auto add = [&](const std::string& file) {
        if (!file.empty() && file != module.file &&
            std::find(files.begin(), files.end(), file) == files.end()) {
            files.push_back(file);
        }
    };

    // Icarus Verilog's list of the files the compilation read: the module's and its includes.
    const ToolRun compiled = Run(scratch,
                                 {"iverilog", "-g2012", "-M", scratch.File("depends"), "-o",
                                  scratch.File("sim"), AsArgument(module.file)},
                                 limits.simulation);
    if (!compiled.timedOut) {
        std::istringstream depends(scratch.Read("depends"));
        for (std::string line; std::getline(depends, line);) {
            std::error_code error;
            if (!fs::equivalent(line, module.file, error)) add(line);
        }
    }

    const std::string frontend = std::string("verilog") +
                                 (IsSystemVerilog(module.file) ? " -sv" : "") +
                                 " -dump_ast1 -dump_ast2";
    const ToolRun read =
        Run(scratch, {"yosys", "-f", frontend, AsArgument(module.file)}, limits.simulation);
    if (read.timedOut) return files;
    const fs::path beside = fs::path(module.file).parent_path();
    for (const std::string& memory : MemoryFilesOfDump(read.output)) {
        // The simulator opens it from the working directory; Yosys, failing that, beside the
        // module.
        add(memory);
        std::error_code error;
        if (fs::path(memory).is_relative() && !beside.empty() &&
            fs::exists(beside / memory, error)) {
            add((beside / memory).string());
        }
    }
    return files;
}

}  // namespace hdljudge
