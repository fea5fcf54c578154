// The one exception type for every failed file operation of the bench: opening, reading or
// writing a matrix, listing or picture file, or a matrix file whose contents are malformed. The
// message names the file as the user gave it and the reason (the operating system's, or what was
// wrong in the file): `File "m.txt": line 4 has 17 binary digits where 32 are needed`. A control
// character of the name (bytes 0x00-0x1F and 0x7F) is shown as '?', so a message is one line.
#pragma once

#include <sys/types.h>

#include <stdexcept>
#include <string>

namespace files {

class IoError : public std::runtime_error {
public:
    // An empty fileName gives the reason alone.
    IoError(const std::string& fileName, const std::string& reason);
};

// Refuses an empty file name at once, naming what the file is for ("matrix file"): an empty
// name never stands for standard input or output.
void RequireFileName(const std::string& fileName, const std::string& purpose);

// Refuses (IoError) a file whose mode (stat's st_mode) is not a regular file's, saying what it
// is: a reader that bounds a file by its size, or reads it whole, takes nothing else.
void RequireRegularFile(const std::string& fileName, mode_t mode);

}  // namespace files
