// The one exception type of the code core: a code, matrix, text or parameter that the core
// refuses, with the reason in plain words ("row 3 has 31 binary digits where 32 are needed").
#pragma once

#include <stdexcept>

namespace linearcode {

class CodeError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

}  // namespace linearcode
