// The one exception type for every failed file operation of the bench: opening, reading or
// writing a matrix or listing file, or a matrix file whose contents are malformed. The message
// names the file and the reason (the operating system's, or what was wrong in the file).
#pragma once

#include <stdexcept>
#include <string>

namespace matrixdecoder {

class IoError : public std::runtime_error {
public:
    IoError(const std::string& fileName, const std::string& reason);

    const std::string& fileName() const noexcept { return fileName_; }

private:
    std::string fileName_;
};

// Refuses an empty file name at once, naming what the file is for ("matrix file"): the bench
// never reads standard input or writes standard output in place of a file.
void RequireFileName(const std::string& fileName, const std::string& purpose);

}  // namespace matrixdecoder
