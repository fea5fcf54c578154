// A named file opened for reading as the bench's readers open one: a regular file only. The
// name is looked at before it is opened, so that a FIFO or device is refused without blocking on
// it, and it is opened without blocking in case the name changes in between; the descriptor's
// own type is what counts in the end.
//
//   const files::InputFile file("m.txt");   // IoError: "cannot open for reading: ...",
//   read(file.fd(), ...);                    // "is not a regular file (it is a FIFO)", ...
//   file.status().st_size                    // the open file's size
#pragma once

#include <sys/stat.h>

#include <string>

namespace files {

class InputFile {
public:
    explicit InputFile(const std::string& fileName);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    int fd() const { return fd_; }
    const struct stat& status() const { return status_; }

private:
    int fd_ = -1;
    struct stat status_ {};
};

}  // namespace files
