// --hdl and its options on the command line, and the module's judgement in the reports.
#include "hdl_option.h"

#include <algorithm>

#include "bchtool/report.h"
#include "command.h"
#include "hardware/verilog_decoder.h"
#include "linearcode/decoder_rom.h"

namespace bchtool {
namespace {

// The block as the window shows it: position n at the left.
std::string BlockText(const linearcode::Word& word, int n) {
    std::string text;
    // Positions count from 1 to n, so the loop stops at 1 and the text has exactly n characters.
    // IndexOfPosition alone decides which bit of the word a position is.
    for (int p = n; p >= 1; --p) text += word.test(linearcode::IndexOfPosition(n, p)) ? '1' : '0';
    return text;
}

// `flag` tells how the same number is to be read: a report of 1 is "flags it" from a module with a
// flag port and "counts 1" from one with a count port.
std::string ReportText(const hdljudge::Response& response, bool flag) {
    return flag ? (response.report != 0 ? "flags it" : "does not flag it")
                : "counts " + std::to_string(response.report);
}

}  // namespace

// The other options all need --hdl, so CLI11 refuses them without it while parsing. The callback
// of --hdl holds `this`, so the object must stay alive and in place until the command line has
// been parsed.
void HdlOption::Add(CLI::App& sub) {
    CLI::Option* hdl =
        sub.add_option_function<std::string>(
               "--hdl",
               [this](const std::string& file) {
                   // A callback and not a plain variable, because the option sets two members: the
                   // file, and the mark that the option was named at all.
                   module_.file = file;
                   named_ = true;
               },
               "Judge a Verilog module (combinational, or registered with --latency) "
               "as the decoder under test: "
               "its table read by simulation (Icarus Verilog) through MATRIX's "
               "syndrome, and the module proven equal to bchtool's module of "
               "that table (Yosys); a code of more than 12 checks (--code) is "
               "proven against its reference decoder instead")
            ->type_name("FILE.v");
    sub.add_option("--top", module_.top, "The module's name (with --hdl)")
        ->type_name("NAME")
        ->needs(hdl);
    sub.add_option("--ports", ports_,
                   "The module's ports, as ROLE=NAME,...: received, corrected, and count (a "
                   "correction count) or flag (1 for uncorrectable); default bchtool's own: "
                   "received=received,corrected=corrected,count=count; a registered module adds "
                   "clock, and reset, valid_in and valid_out where it has them")
        ->type_name("MAP")
        ->needs(hdl);
    // The range starts at 1 because the reports below take a latency above 0 as the sign of a
    // registered module; a 0 given here would be printed as a combinational one.
    sub.add_option("--latency", module_.latency,
                   "With --hdl, for a registered module (--ports clock=NAME, and reset=, "
                   "valid_in=, valid_out= where it has them): the clock cycles from the rising "
                   "edge that takes a block with valid_in to valid_out")
        ->type_name("N")
        ->check(CLI::Range(1, 64))
        ->needs(hdl);
    sub.add_flag("--list-ports", listPorts_,
                 "With --hdl and --top: list the module's ports with the roles bchtool gives them "
                 "(by --ports), and judge nothing")
        ->needs(hdl);
    // From a tenth of a second to one day (24 * 3600 = 86400).
    sub.add_option("--proof-seconds", proofSeconds_,
                   "Time limit of the proof, in seconds (default 180); a proof beyond it decides "
                   "nothing (exit status 4)")
        ->type_name("SECONDS")
        ->check(CLI::Range(0.1, 86400.0))
        ->needs(hdl);
}

int HdlOption::ListPorts(std::ostream& out) const {
    hdljudge::PortMap map;
    // Ports comes before any output, so when it throws nothing has been printed. The same `map` is
    // read again by RolesOf below, so this call has to stay ahead of it.
    const std::vector<hdljudge::ModulePort> ports = Ports(map);
    // The name column is as wide as the longest name, and at least 4, so the padding below, width
    // + 2 - size, can never fall under 2.
    std::size_t width = 4;
    for (const hdljudge::ModulePort& port : ports) width = std::max(width, port.name.size());
    out << "Module " << module_.top << " in " << module_.file << ", its ports and their roles:\n";
    for (const hdljudge::ModulePort& port : ports) {
        // Direction and padding fill 7 columns: "input" gets 2 spaces, "output" 1. The min keeps
        // the unsigned subtraction from wrapping on a longer text. Widths are set right in three
        // columns (8 after two spaces, 32 after one, 128 after none), and " bit   " and " bits  "
        // have the same length so that the roles line up.
        out << "  " << port.direction
            << std::string(7 - std::min<std::size_t>(port.direction.size(), 6), ' ') << port.name
            << std::string(width + 2 - port.name.size(), ' ')
            << std::string(port.width < 10    ? 2
                           : port.width < 100 ? 1
                                              : 0,
                           ' ')
            << port.width << (port.width == 1 ? " bit   " : " bits  ")
            << (port.role.empty() ? "(no role)" : port.role) << "\n";
    }
    // The list above goes from ports to roles; this goes the other way and finds roles whose port
    // name matches nothing in the module, such as a mistyped --ports. They are reported but leave
    // the exit status at success.
    for (const hdljudge::NamedRole& named : hdljudge::RolesOf(map)) {
        const bool present = std::ranges::any_of(
            ports, [&named](const hdljudge::ModulePort& port) { return port.name == named.name; });
        if (!present) {
            out << "  the " << named.role << " port " << named.name
                << " is not in the module (--ports " << named.role << "=NAME names another)\n";
        }
    }
    return kExitSuccess;
}

std::optional<int> HdlOption::StatusWithoutVerdict(const hdljudge::Judgement& judged) {
    switch (judged.outcome) {
        case hdljudge::Outcome::kEqual:
            // Equality only says that the table stands for the module. The caller goes on and
            // takes its verdict from that table.
            return std::nullopt;
        case hdljudge::Outcome::kNotProven:
            return kExitNoVerdict;
        case hdljudge::Outcome::kDiffer:
            return kExitVerdictFails;
        case hdljudge::Outcome::kFault:
            return kExitDesignFault;
        case hdljudge::Outcome::kUnreplayed:
            return kExitInternalFault;
    }
    // Reached only by a value that is none of the enumerators. The switch has no default, so a
    // compiler can warn when an outcome is added without a status.
    return kExitInternalFault;
}

void HdlOption::WriteText(std::ostream& out, const hdljudge::Judgement& judged,
                          const std::string& matrixFile, int length) const {
    // The port map is parsed again here because the judgement does not say which kind of report
    // the module gives. Without --ports the default map applies, whose report is a count.
    const bool flag = !ports_.empty() && hdljudge::ParsePortMap(ports_).reportIsFlag;
    // Handled before the split between reference and table, since neither outcome has a result to
    // set against either. The cases for them in the two switches below only complete the switch.
    if (judged.outcome == hdljudge::Outcome::kFault ||
        judged.outcome == hdljudge::Outcome::kUnreplayed) {
        out << "Decoder under test: Verilog module " << module_.top << " in " << module_.file
            << ", not judged:\n  " << judged.fault << "\n";
        out << (judged.outcome == hdljudge::Outcome::kFault
                    ? "Verdict: the module is faulty in a way no limit changes\n"
                    : "bchtool: the proof and the simulation disagree about the module; this is "
                      "a fault in bchtool or a tool it runs\n");
        return;
    }
    // In this mode no table was read from the module, so the text names neither a table nor the
    // matrix file, and romResponse holds the answer of the reference decoder.
    if (judged.againstReference) {
        out << "Decoder under test: Verilog module " << module_.top << " in " << module_.file
            << ", judged by a proof against the reference decoder\n"
            << "  (the code has too many syndromes to read the module's table):\n";
        switch (judged.outcome) {
            case hdljudge::Outcome::kEqual:
                // The reference itself was the other side of the proof, so equality is already the
                // final verdict, unlike in the table branch below.
                out << "  the module proven equal to the reference decoder\n"
                    << "Verdict: the decoders agree on every block\n";
                return;
            case hdljudge::Outcome::kNotProven:
                out << "  the proof did not finish within " << proofSeconds_
                    << " s: no verdict (--proof-seconds gives it longer)\n";
                return;
            case hdljudge::Outcome::kFault:
            case hdljudge::Outcome::kUnreplayed:
                return;
            case hdljudge::Outcome::kDiffer:
                out << "  the module differs from the reference decoder. On the block\n"
                    << "    received    " << BlockText(judged.counterexample, length) << "\n"
                    << "  the simulator gives\n"
                    << "    the module  " << BlockText(judged.moduleResponse.corrected, length)
                    << ", " << ReportText(judged.moduleResponse, flag) << "\n"
                    << "    reference   " << BlockText(judged.romResponse.corrected, length) << ", "
                    << ReportText(judged.romResponse, flag) << "\n"
                    << "Verdict: the decoders disagree on this block, which no position field "
                       "forces\n";
                return;
        }
    }
    out << "Decoder under test: Verilog module " << module_.top << " in " << module_.file
        << ", judged by table extraction and proof:\n";
    // One block stands for its whole syndrome: 11 checks give 2^11 = 2048 simulated blocks. That
    // the module answers the other blocks of a syndrome alike is left to the proof.
    out << "  its table read by simulating one block of each of the " << judged.table.size()
        << " syndromes of " << matrixFile << ";\n";
    // The proof spans one cycle more than the latency, as it includes the cycle that takes the
    // block: a latency of 3 gives "3 clock cycles later" and a proof over 4 cycles.
    if (module_.latency > 0) {
        out << "  registered: each block taken with a rising edge, its outputs " << module_.latency
            << " clock cycle" << (module_.latency == 1 ? "" : "s") << " later, the proof over "
            << module_.latency + 1 << " cycles from any state;\n";
    }
    // Used in each outcome below, so that the text never claims a ROM form for a table that has
    // none.
    const std::string tableModule =
        judged.romForm ? "bchtool's module of that table" : "a module of that table as it stands";
    if (!judged.romForm) {
        out << "  no ROM of the decoder's position fields holds it, at the first:\n  "
            << judged.notARom << ";\n";
    }
    switch (judged.outcome) {
        case hdljudge::Outcome::kEqual:
            // No "Verdict:" line here: the module equals its own table, which may still decode
            // wrongly. The blank line parts this from what the command reports about the table.
            out << "  the module proven equal to " << tableModule << "\n\n";
            return;
        case hdljudge::Outcome::kNotProven:
            out << "  the proof that the module is " << tableModule << " did not finish\n"
                << "  within " << proofSeconds_
                << " s: no verdict (--proof-seconds gives it longer)\n";
            return;
        case hdljudge::Outcome::kFault:
        case hdljudge::Outcome::kUnreplayed:
            return;
        case hdljudge::Outcome::kDiffer:
            // A sequence is given when the difference shows only with blocks in consecutive
            // cycles. The answer belongs to the first block and appears in the last cycle: with 4
            // blocks listed, it is the output of cycle 4 for the block of cycle 1.
            if (!judged.sequence.empty()) {
                out << "  the module is not " << tableModule << ". Given the blocks\n";
                for (std::size_t i = 0; i < judged.sequence.size(); ++i) {
                    out << "    cycle " << i + 1 << "     " << BlockText(judged.sequence[i], length)
                        << "\n";
                }
                out << "  on received in consecutive clock cycles, valid_in high in each, the\n"
                    << "  simulator gives in cycle " << judged.sequence.size()
                    << " for the block of cycle 1\n";
            } else {
                out << "  the module is not " << tableModule << ", so it is no function of the\n"
                    << "  matrix's syndrome. On the block\n"
                    << "    received    " << BlockText(judged.counterexample, length) << "\n"
                    << "  the simulator gives\n";
            }
            // Common to both forms of counterexample. romResponse is here what the extracted table
            // answers, hence the label.
            out << "    the module  " << BlockText(judged.moduleResponse.corrected, length) << ", "
                << ReportText(judged.moduleResponse, flag) << "\n"
                << "    its table   " << BlockText(judged.romResponse.corrected, length) << ", "
                << ReportText(judged.romResponse, flag) << "\n";
            return;
    }
}

nlohmann::ordered_json HdlOption::Json(const hdljudge::Judgement& judged, int length) const {
    // Indexed by the numeric value of the outcome, so the strings must stand in the order in which
    // Outcome declares its enumerators, and a new enumerator needs its string here.
    static const char* const kOutcomes[] = {"equal", "differ", "not proven", "design fault",
                                            "not replayed"};
    // ordered_json keeps keys in the order they are added, so the order of the statements below is
    // the order in the output.
    nlohmann::ordered_json json{
        {"origin", "verilog"},
        {"file", module_.file},
        {"top", module_.top},
        {"judgedBy",
         judged.againstReference ? "proof against the reference" : "table extraction and proof"},
        {"tableBlocks", judged.table.size()},
        {"proof", kOutcomes[static_cast<int>(judged.outcome)]}};
    if (module_.latency > 0) json["latency"] = module_.latency;
    // A proof against the reference reads no table, so the two keys about its form are left out
    // and not written as false.
    if (!judged.againstReference) {
        json["tableIsRom"] = judged.romForm;
        if (!judged.romForm) json["notARom"] = judged.notARom;
    }
    if (!judged.fault.empty()) json["fault"] = judged.fault;
    if (judged.faultBlock) json["faultBlock"] = BlockText(*judged.faultBlock, length);
    // The reports are written as bare numbers, without the wording of ReportText. The keys of the
    // second answer change with the mode, so a reader can tell a reference from the module's own
    // table.
    if (judged.outcome == hdljudge::Outcome::kDiffer) {
        json["counterexample"] = {
            {"received", BlockText(judged.counterexample, length)},
            {"moduleCorrected", BlockText(judged.moduleResponse.corrected, length)},
            {"moduleReport", judged.moduleResponse.report},
            {judged.againstReference ? "referenceCorrected" : "tableCorrected",
             BlockText(judged.romResponse.corrected, length)},
            {judged.againstReference ? "referenceReport" : "tableReport",
             judged.romResponse.report}};
        if (!judged.sequence.empty()) {
            // Goes inside the object assigned just above, so it has to come after it; the
            // assignment would otherwise replace it. The reference stays valid because the loop
            // adds only to the array itself, not to the object that holds it.
            nlohmann::ordered_json& cycles = json["counterexample"]["sequence"];
            cycles = nlohmann::ordered_json::array();
            for (const linearcode::Word& block : judged.sequence)
                cycles.push_back(BlockText(block, length));
        }
    }
    return json;
}

void HdlOption::WriteJudgement(std::ostream& out, const hdljudge::Judgement& judged, bool json,
                               const std::string& matrixFile, int length) const {
    if (json) {
        // Wrapped with the matrix's name, because here the judgement is the whole document and not
        // one member of a command's report.
        WriteJson(out, nlohmann::ordered_json{{"matrix", matrixFile},
                                              {"decoderUnderTest", Json(judged, length)}});
    } else {
        WriteText(out, judged, matrixFile, length);
    }
}

void HdlOption::UseTable(const hdljudge::Judgement& judged, analysis::DecoderPair& pair) {
    // The table fits a ROM, so the ROM and the decoder made from it are replaced together and stay
    // consistent.
    if (judged.romForm) {
        pair.rom = matrixdecoder::BenchRomOf(judged.rom);
        pair.underTest = analysis::MakeDecoderUnderTest(pair.matrix, pair.rom);
        return;
    }
    // The toggles and reports in the bench's terms, a count of 0 on a nonzero syndrome or a
    // raised flag being "uncorrectable".
    for (std::size_t s = 0; s < judged.entries.size(); ++s) {
        const linearcode::TableEntry& entry = judged.entries[s];
        pair.underTest.correction[s] = entry.toggle.toUint32();
        // Tested before the range of counts, because kFlagged is a mark and not a number of
        // corrected errors.
        if (entry.report == linearcode::kFlagged) {
            pair.underTest.report[s] = analysis::Report::kUncorrectable;
        } else if (entry.report <= 2) {
            // The cast relies on the values 0, 1 and 2 of Report being those same counts.
            pair.underTest.report[s] = static_cast<analysis::Report>(entry.report);
        } else {
            // A count of 3, for example, ends here. The syndromes before it have already been
            // overwritten, so the pair must not be used after this exception.
            throw UsageError("the module counts " + std::to_string(entry.report) +
                             " corrected errors at syndrome " + std::to_string(s) +
                             ", more than the bench's reports hold (0, 1, 2 or uncorrectable)");
        }
    }
}

linearcode::TableDecoder HdlOption::TableDecoderOf(const hdljudge::Judgement& judged,
                                                   const linearcode::ParityCheckMatrix& matrix) {
    if (judged.romForm) return linearcode::DecoderOfRom(matrix, judged.rom);
    // The entries as read, looked up by syndrome: entries[s] must exist for each s that the
    // decoder asks for.
    return linearcode::TableDecoder::FromFunction(
        matrix, [&](std::uint32_t s) { return judged.entries[s]; });
}

hdljudge::Judgement HdlOption::JudgeBench(const matrixdecoder::ParityMatrix& matrix) const {
    // Fixes the last two arguments to the bench's values, so a command on the bench's matrix
    // cannot choose others by mistake.
    return Judge(matrix.matrix(), 2, linearcode::kBenchFieldBits);
}

std::optional<int> HdlOption::StopWithoutVerdict(std::ostream& out,
                                                 const hdljudge::Judgement& judged, bool json,
                                                 const std::string& matrixFile, int length) const {
    // The status decides whether anything is written. A proof that ran out of time is written and
    // gives kExitNoVerdict; an equal module writes nothing, and the caller's own report follows.
    const std::optional<int> status = StatusWithoutVerdict(judged);
    if (status) WriteJudgement(out, judged, json, matrixFile, length);
    return status;
}

void PrepareDecoderUnderTest(DecoderOption& decoder, const HdlOption& hdl,
                             const RunOptions& options) {
    // Each option is checked by itself first, so a mistake within --rom or --hdl is reported
    // before the complaint that both were given.
    decoder.Prepare(options);
    hdl.Check();
    if (decoder.given() && hdl.given())
        throw UsageError("--rom and --hdl each name the decoder under test; give one");
}

}  // namespace bchtool
