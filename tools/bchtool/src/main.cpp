// bchtool: the command-line companion of the test bench (see bchtool/cli.h).
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <iostream>
#include <new>
#include <streambuf>

#include "bchtool/cli.h"
#include "children/interruption.h"

namespace {

// A standard descriptor the process was started without is taken by /dev/null opened for reading
// only, so that no file bchtool opens later can get its number and receive what was meant for the
// stream; writes to it still fail, as they would on the closed descriptor, and are reported.
void HoldClosedStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int held = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (held >= 0 && held != fd) ::close(held);  // fd was taken meanwhile
        }
    }
}

// Standard output through write(2): a failed write keeps its bytes, so that the flush before exit
// tries them again and leaves the system's reason in errno for the message.
class DescriptorOutput : public std::streambuf {
public:
    explicit DescriptorOutput(int fd) : fd_(fd) {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }

protected:
    int_type overflow(int_type c) override {
        if (!Drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }
    int sync() override { return Drain() ? 0 : -1; }

private:
    bool Drain() {
        char* from = pbase();
        while (from < pptr()) {
            const ssize_t wrote = ::write(fd_, from, static_cast<std::size_t>(pptr() - from));
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) {
                // Keep what is left at the front of the buffer for the next try.
                const std::ptrdiff_t left = pptr() - from;
                std::copy(from, pptr(), buffer_.data());
                setp(buffer_.data(), buffer_.data() + buffer_.size());
                pbump(static_cast<int>(left));
                return false;
            }
            from += wrote;
        }
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return true;
    }

    int fd_;
    std::array<char, 1 << 16> buffer_{};
};

}  // namespace

int main(int argc, char** argv) {
    HoldClosedStandardDescriptors();
    // Ctrl-C, SIGTERM or SIGHUP while HDL tools or a C function's process work is passed on to
    // them; the command then cleans up and exits with 128 + the signal (RunBchtool). At any other
    // time the signal ends bchtool as it would without a handler.
    children::HandleInterruptions();
    bchtool::RunOptions options;
    options.progressOnTerminal = ::isatty(STDERR_FILENO) == 1;
    // --help fills a terminal's width; a narrow one still gets 40 columns.
    winsize terminal{};
    if (::isatty(STDOUT_FILENO) == 1 && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &terminal) == 0 &&
        terminal.ws_col > 0)
        options.helpColumns = std::max<std::size_t>(terminal.ws_col, 40);
    DescriptorOutput standardOutput(STDOUT_FILENO);
    std::ostream out(&standardOutput);
    std::cerr.tie(&out);  // a message comes after the report lines printed before it
    int status = bchtool::kExitBadInput;
    try {
        status = bchtool::RunBchtool(argc, argv, out, std::cerr, options);
    } catch (const std::bad_alloc&) {  // before a command runs, while the command line is built
        bchtool::ReportOutOfMemory(std::cerr);
    }
    std::cerr.tie(nullptr);  // out ends here; the streams are flushed again at exit
    return status;
}
