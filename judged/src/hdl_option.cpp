// A Verilog module as the decoder under test: its options' meaning and its judgements.
#include "judged/hdl_option.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "files/io_error.h"
#include "hardware/verilog_decoder.h"
#include "linearcode/decoder_rom.h"

namespace judged {

// The parsed port map is thrown away: this call only brings a malformed one to light early, and
// WithModule parses it again for use.
void HdlOption::Check() const {
    if (!given()) return;
    if (module_.top.empty()) throw UsageError("--hdl needs --top NAME, the module to judge");
    files::RequireFileName(module_.file, "Verilog file");
    try {
        if (!ports_.empty()) hdljudge::ParsePortMap(ports_);
    } catch (const hdljudge::HdlInputError& e) {
        throw UsageError(e.what());
    }
}

// The module's own file comes first, then those the module reads in turn. Finding them can need a
// tool, so even this listing can throw MissingPartError.
std::vector<std::string> HdlOption::Inputs() const {
    if (!given()) return {};
    std::vector<std::string> inputs = {module_.file};
    try {
        for (std::string& file : hdljudge::FilesModuleReads(module_, {})) {
            inputs.push_back(std::move(file));
        }
    } catch (const hdljudge::ToolError& e) {
        throw MissingPartError(e.what());
    }
    return inputs;
}

hdljudge::Judgement HdlOption::Judge(const linearcode::ParityCheckMatrix& matrix, int tables,
                                     int fieldBits) const {
    return WithModule([&](const hdljudge::ModuleUnderTest& module, const hdljudge::Limits& limits) {
        return hdljudge::JudgeByTable(module, matrix, tables, fieldBits, limits);
    });
}

hdljudge::Judgement HdlOption::JudgeCodeTable(const CodeUnderTest& tested, int tables,
                                              const std::string& command) const {
    // Tested before the ROM is built, so a code with too many checks costs no table of 2^r
    // entries.
    if (tested.code.checkCount() > hardware::kMaxCaseTableChecks) {
        throw UsageError(command + " --hdl reads the module's table, of up to " +
                         std::to_string(hardware::kMaxCaseTableChecks) +
                         " checks; compare --hdl proves a module of a longer code against the "
                         "reference");
    }
    // The ROM is built only for its table count and field width; its entries are not passed on.
    // The module is judged against the matrix.
    const linearcode::DecoderRom rom = BuildRomUnderTest(tested, tables);
    return Judge(tested.matrix, static_cast<int>(rom.tables.size()), rom.fieldBits);
}

hdljudge::Judgement HdlOption::JudgeAgainstReference(const linearcode::LinearCode& code, int errors,
                                                     int fieldBits) const {
    const int n = code.length();
    // A field of b bits holds values up to 2^b - 1, and position n itself must fit. With 7 bits a
    // code of 127 positions passes and one of 128 is refused; from 8 bits on this test does not
    // apply.
    if (fieldBits < 8 && n >= 1 << fieldBits) {
        throw UsageError("the decoder's " + std::to_string(fieldBits) +
                         "-bit position field does not read every one of the " + std::to_string(n) +
                         " positions, so a proof against the reference decoder would not say "
                         "whether a disagreement is forced");
    }
    return WithModule([&](const hdljudge::ModuleUnderTest& module, const hdljudge::Limits& limits) {
        return hdljudge::ProveEqualToReference(module, code.matrix(), errors, limits);
    });
}

// Borrows WithModule for its port map and error handling. The results leave through the captured
// references, and the empty Judgement only satisfies the callback's type. The map is set before
// the ports are listed, so it may already be changed when listing throws.
std::vector<hdljudge::ModulePort> HdlOption::Ports(hdljudge::PortMap& map) const {
    std::vector<hdljudge::ModulePort> ports;
    WithModule([&](const hdljudge::ModuleUnderTest& module, const hdljudge::Limits& limits) {
        map = module.ports;
        ports = hdljudge::ListPorts(module, limits);
        return hdljudge::Judgement{};
    });
    return ports;
}

// The one way to the judging calls: it works on a copy of module_, so the parsed ports never alter
// the option, and it gives each caller the same limits and the same translation of errors.
hdljudge::Judgement HdlOption::WithModule(
    const std::function<hdljudge::Judgement(const hdljudge::ModuleUnderTest&,
                                            const hdljudge::Limits&)>& judge) const {
    hdljudge::ModuleUnderTest module = module_;
    hdljudge::Limits limits;
    // Rounded to the nearest millisecond: 2.5 s becomes 2500, and 0.0004 s becomes 0.
    limits.proof =
        std::chrono::milliseconds(static_cast<long long>(std::llround(proofSeconds_ * 1000)));
    if (progressTo_ != nullptr) {
        // "\rHDL proof: 12.3 s of at most 180 s (--proof-seconds)" redrawn in place.
        limits.proofProgress = [err = progressTo_, most = proofSeconds_](double seconds,
                                                                         bool ended) {
            char line[96];
            std::snprintf(line, sizeof line,
                          "\rHDL proof: %.1f s of at most %g s (--proof-seconds)", seconds, most);
            *err << line << (ended ? "\n" : "") << std::flush;
        };
    }
    try {
        // Parsed inside the try so that its errors are translated too. With no port text the copy
        // keeps the ports module_ came with.
        if (!ports_.empty()) module.ports = hdljudge::ParsePortMap(ports_);
        return judge(module, limits);
    } catch (const hdljudge::HdlInputError& e) {
        // No file name is passed separately, only the error's own text.
        throw files::IoError("", e.what());
    } catch (const hdljudge::ToolError& e) {
        throw MissingPartError(e.what());
    }
}

}  // namespace judged
