/*
 * Opens the source of a command's words, a named file or the caller's standard input, and feeds
 * the header's line and record loops with raw bytes until a read gives 0.
 */
#include "word_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "files/io_error.h"

namespace bchtool {

WordInput::WordInput(const RunOptions& options, const std::string& fileName) : fileName_(fileName) {
    if (fileName == "-") {
        if (::isatty(options.standardInput) == 1) {
            throw files::IoError(fileName,
                                 "standard input is a terminal; pipe the words in, redirect a "
                                 "file into it or name the file");
        }
        // owned_ stays false here, so the destructor leaves the caller's descriptor open.
        fd_ = options.standardInput;
        return;
    }
    files::RequireFileName(fileName, "word stream");
    fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) {
        throw files::IoError(fileName,
                             std::string("cannot open for reading: ") + std::strerror(errno));
    }
    owned_ = true;
}

WordInput::~WordInput() {
    if (owned_) ::close(fd_);
}

std::size_t WordInput::ReadSome(char* into, std::size_t most) {
    for (;;) {
        const ssize_t got = ::read(fd_, into, most);
        if (got >= 0) return static_cast<std::size_t>(got);
        // EINTR means a signal came before any byte was read, so asking again loses nothing.
        if (errno != EINTR) {
            throw files::IoError(fileName_, std::string("cannot read: ") + std::strerror(errno));
        }
    }
}

}  // namespace bchtool
