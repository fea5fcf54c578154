/*
 * The constructor checks the file's type twice, by name and then by descriptor, and an object that
 * exists holds an open descriptor until its destructor.
 */
#include "files/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/io_error.h"

namespace files {

InputFile::InputFile(const std::string& fileName) {
    RequireFileName(fileName, "matrix file");
    if (::stat(fileName.c_str(), &status_) != 0)
        throw IoError(fileName, std::string("cannot open for reading: ") + std::strerror(errno));
    RequireRegularFile(fileName, status_.st_mode);
    fd_ = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0)
        throw IoError(fileName, std::string("cannot open for reading: ") + std::strerror(errno));
    if (::fstat(fd_, &status_) != 0) {
        // close may change errno, so the reason is kept first.
        const int error = errno;
        ::close(fd_);
        throw IoError(fileName, std::string("cannot read: ") + std::strerror(error));
    }
    // A throwing constructor runs no destructor, hence the explicit close; the check after it
    // throws for this mode.
    if (!S_ISREG(status_.st_mode)) {
        ::close(fd_);
        RequireRegularFile(fileName, status_.st_mode);
    }
}

InputFile::~InputFile() { ::close(fd_); }

}  // namespace files
