// --code and --memory on the command line.
#include "code_option.h"

#include "numbers.h"

namespace bchtool {

// Only ties the typed text to spec_; no validator is attached, so a mistyped CODE passes the
// parser unnoticed and can only fail once it is read.
void CodeOption::Add(CLI::App& command) {
    command
        .add_option("--code", spec_,
                    "The code MATRIX belongs to: a preset (" + PresetList() +
                        "), a generator polynomial poly:0xG,N or poly:0xG,N,+parity (extended by "
                        "an even-parity bit), or a file with the code's parity-check matrix (r "
                        "lines of n digits; - is standard input); MATRIX then has r lines of n "
                        "digits (default " +
                        kDefaultCode + ", the bench's 11 x 32)")
        ->type_name("CODE");
}

// ordered_json writes the keys in the order given here, so reordering these lines changes the
// output.
nlohmann::ordered_json CodeJsonOf(const linearcode::LinearCode& code, int tables) {
    return {{"name", code.name()},
            {"length", code.length()},
            {"dataBits", code.dimension()},
            {"checks", code.checkCount()},
            {"correctable", tables}};
}

// Call it after CodeOption::Add on the same command: get_option throws when --code is not yet
// registered. The default in the help text is a literal, so change it together with limit_'s
// initial value.
void MemoryOption::Add(CLI::App& command) {
    command
        .add_option("--memory", limit_,
                    "With --code: the most bytes the computation's tables may take; one that "
                    "needs more is refused with its figure (default 4294967296, 4 GiB)")
        ->type_name("BYTES")
        ->transform(Count(1))
        ->needs(command.get_option("--code"));
}

}  // namespace bchtool
