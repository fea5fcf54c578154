// A Verilog module as the decoder under test (hdljudge/hdl_judge.h): the file, the module's name,
// its port map, its latency and the proof's time limit. Its table is read by simulation, one
// block per syndrome of the matrix, and the module proven equal to bchtool's module of that
// table; the verdict is then the table's, as for the ROM built from the matrix. A code of more
// than 12 checks is proven against its reference decoder instead.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "hdljudge/hdl_judge.h"
#include "judged/code_option.h"
#include "judged/errors.h"
#include "linearcode/linear_code.h"
#include "linearcode/parity_check_matrix.h"

namespace judged {

class HdlOption {
public:
    // The module `top` in `file` (a registered one with its latency in clock cycles, 0 for a
    // combinational one); `ports` is the map ROLE=NAME,... ("" for bchtool's own names).
    void NameModule(std::string file, std::string top, std::string ports = {}, int latency = 0) {
        module_.file = std::move(file);
        module_.top = std::move(top);
        module_.latency = latency;
        ports_ = std::move(ports);
        named_ = true;
    }
    void SetProofSeconds(double seconds) { proofSeconds_ = seconds; }

    bool given() const { return named_; }
    const std::string& file() const { return module_.file; }
    const std::string& top() const { return module_.top; }
    int latency() const { return module_.latency; }
    const std::string& ports() const { return ports_; }
    double proofSeconds() const { return proofSeconds_; }

    // Checks the module's name, file and port map; throws UsageError.
    void Check() const;
    // The module's file and the files it reads itself ($readmemh files, `include files), as
    // the tools find them. Throws MissingPartError when a tool is missing.
    std::vector<std::string> Inputs() const;

    // Judges the module against the matrix's syndrome with `tables` position fields of
    // `fieldBits` bits. Throws files::IoError on a module that cannot be judged as given,
    // MissingPartError when a tool is missing.
    hdljudge::Judgement Judge(const linearcode::ParityCheckMatrix& matrix, int tables,
                              int fieldBits) const;
    // The module of any code, through the position fields of the ROM of `tables` tables that the
    // code's matrix makes; `command` names the caller in the refusal of a code whose table is
    // too long to read (UsageError).
    hdljudge::Judgement JudgeCodeTable(const CodeUnderTest& tested, int tables,
                                       const std::string& command) const;
    // Proves the module equal to the code's reference decoder of `errors` errors, for a code too
    // long to read a table of. Refuses (UsageError) a field that does not read every position,
    // where a disagreement might be forced and a counterexample would decide nothing.
    hdljudge::Judgement JudgeAgainstReference(const linearcode::LinearCode& code, int errors,
                                              int fieldBits) const;
    // The module's ports in its order, and the port map's roles; throws as Judge does.
    std::vector<hdljudge::ModulePort> Ports(hdljudge::PortMap& map) const;

    // The proofs that follow draw their elapsed time against the time limit on `out`, a
    // terminal; null draws nothing.
    void ShowProofProgressOn(std::ostream* out) const { progressTo_ = out; }

protected:
    // What the command line binds.
    hdljudge::ModuleUnderTest module_;
    std::string ports_;
    double proofSeconds_ = 180;
    bool named_ = false;

private:
    // Runs `judge` on the module with its port map and the proof's time limit, the judge's
    // errors turned into the library's (bad input, a missing tool).
    hdljudge::Judgement WithModule(
        const std::function<hdljudge::Judgement(const hdljudge::ModuleUnderTest&,
                                                const hdljudge::Limits&)>& judge) const;

    mutable std::ostream* progressTo_ = nullptr;
};

}  // namespace judged
