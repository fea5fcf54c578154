// The errors of a judged decoder's choice that are no file's (a file's is files::IoError).
#pragma once

#include <stdexcept>

namespace judged {

// A value that parses but cannot be used (an empty range, a format no name tells, a code that
// names nothing): the user's. Its message is shown as it stands; the command line gives it exit
// status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A part that cannot be found or loaded (a simulator, the drawing module): the user's line was
// right, so the command line's message comes without the pointer to --help.
class MissingPartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace judged
