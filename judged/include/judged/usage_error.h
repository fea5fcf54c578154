// The one error of a judged decoder's choice that is the user's and no file's: a value that
// parses but cannot be used (an empty range, a format no name tells, a code that names nothing).
// Its message is shown as it stands; the command line gives it exit status 2.
#pragma once

#include <stdexcept>

namespace judged {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace judged
