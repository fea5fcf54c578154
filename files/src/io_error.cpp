#include "files/io_error.h"

#include <sys/stat.h>

namespace files {
namespace {

std::string Describe(const std::string& fileName, const std::string& reason) {
    if (fileName.empty()) return reason;
    std::string message = "File \"";
    // A control character of the name (a line end, an escape) is shown as '?', so that the
    // message stays one line and cannot drive a terminal.
    for (const char c : fileName) {
        const auto byte = static_cast<unsigned char>(c);
        message += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    message.append("\": ").append(reason);
    return message;
}

}  // namespace

IoError::IoError(const std::string& fileName, const std::string& reason)
    : std::runtime_error(Describe(fileName, reason)) {}

void RequireFileName(const std::string& fileName, const std::string& purpose) {
    if (fileName.empty()) throw IoError("", "No file name is set for the " + purpose);
}

// Refuses anything but a regular file, saying what it is.
void RequireRegularFile(const std::string& fileName, mode_t mode) {
    if (S_ISREG(mode)) return;
    const char* what = S_ISDIR(mode)    ? " (it is a directory)"
                       : S_ISFIFO(mode) ? " (it is a FIFO)"
                       : S_ISCHR(mode)  ? " (it is a character device)"
                       : S_ISBLK(mode)  ? " (it is a block device)"
                       : S_ISSOCK(mode) ? " (it is a socket)"
                                        : "";
    throw IoError(fileName, std::string("is not a regular file") + what);
}

}  // namespace files
