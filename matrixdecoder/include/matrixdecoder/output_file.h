// The one writer of every file the bench produces (the ROM listing, the agreement map): the
// contents replace the named file as a whole, or the file is left as it was.
//
// Call ReplaceFile(name, contents, options). What it does with the name:
//   - a symbolic link is followed to the file it names (a dangling link names the file to create);
//     that file is replaced and the link stays a link;
//   - an existing target that is not a regular file (a device, a FIFO, a socket) is written in
//     place, as a plain open for writing with truncation would write it; a FIFO therefore waits
//     for its reader. A directory is refused with "Is a directory";
//   - a regular target is first opened for writing without truncation, so that a file the user
//     may not write is refused as a plain open would refuse it;
//   - the new contents go to an unnamed temporary file (O_TMPFILE) in the target's directory,
//     carrying the old file's mode and owner; once written completely and synced it gets a short
//     unique name in that directory and is renamed over the target. Where O_TMPFILE is not
//     supported a named temporary file with a short name takes its place;
//   - where no temporary file can be made beside the target (a directory the user cannot write)
//     but the target itself is writable, the target is rewritten in place, which is not atomic;
//   - SIGXFSZ and SIGPIPE are blocked for the calling thread while writing, so that a file-size
//     limit or a vanished FIFO reader fails the write ("File too large", "Broken pipe") instead of
//     killing the process.
// Every failure throws IoError naming the file as the user gave it and the system's reason; a
// failed replacement leaves the previous file untouched and no temporary file behind.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace matrixdecoder {

// A file the output must never replace, and what it is ("settings file").
struct ProtectedFile {
    std::string fileName;
    std::string what;
};

struct OutputOptions {
    // Refused as targets when they are the same file as the target, links resolved.
    std::vector<ProtectedFile> mustNotReplace;
    // What the output is, for refusals: "No file name is set for the <purpose>".
    std::string purpose = "output file";
};

void ReplaceFile(const std::string& fileName, std::string_view contents,
                 const OutputOptions& options = {});

}  // namespace matrixdecoder
