// The one writer of every file the bench produces (the ROM listing, bchtool's ROM files, HDL,
// pictures and reports): the contents replace the named file as a whole, or the file is left as
// it was.
//
// Call ReplaceFile(name, contents, options), or ReplaceFiles for the several files of one result
// (a split pair): each is written complete and synced beside its target as an unnamed file,
// every target having been found writable, before the first is named; the links and renames
// then follow back to back, so a failure leaves every previous file untouched and a kill while
// the files are written leaves no temporary file. Only a crash within the renames can leave some
// files new and the rest old. What the writer does with a name:
//   - with options.standardStreams (bchtool), "-", "/dev/stdout", "/dev/stderr" and "/dev/fd/N"
//     are written through the descriptor the process inherited (standard output for "-"): no
//     open, no truncation, no temporary file, so a pipe, a terminal and a file opened for
//     appending all get the bytes where they stand;
//   - a symbolic link is followed to the file it names (a dangling link names the file to create);
//     that file is replaced and the link stays a link;
//   - an existing target that is not a regular file (a device, a FIFO, a socket) is written in
//     place, as a plain open for writing with truncation would write it; a FIFO therefore waits
//     for its reader. A directory is refused with "Is a directory";
//   - a regular target is first opened for writing without truncation, so that a file the user
//     may not write is refused as a plain open would refuse it;
//   - the new contents go to an unnamed temporary file (O_TMPFILE) in the target's directory,
//     carrying the old file's mode and owner; once it (and every other file of the result) is
//     written completely and synced it gets a short unique name in that directory and is renamed
//     over the target. Where O_TMPFILE is not supported (EOPNOTSUPP, EISDIR, EINVAL), or the
//     unnamed file cannot be linked, a named temporary file with a short name takes its place
//     from the start of its writing, so a kill then can leave it behind;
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

namespace files {

// A file the output must never replace, and what it is ("settings file"). A descriptor of 0 or
// more names an inherited descriptor instead of a file name (standard input read as "-").
struct ProtectedFile {
    std::string fileName;
    std::string what;
    int descriptor = -1;
};

struct OutputOptions {
    // Refused as targets when they are the same file as the target, links resolved.
    std::vector<ProtectedFile> mustNotReplace;
    // What the output is, for refusals: "No file name is set for the <purpose>".
    std::string purpose = "output file";
    // Whether "-", /dev/stdout, /dev/stderr and /dev/fd/N name inherited descriptors. Off, they
    // are names like any other ("-" a file in the current directory).
    bool standardStreams = false;
};

// The descriptor an output name stands for when standard streams are on: 1 for "-" and
// "/dev/stdout", 2 for "/dev/stderr", N for "/dev/fd/N"; -1 for every other name.
int InheritedDescriptorOf(const std::string& fileName);

// Whether what the output writes would reach the open file behind the descriptor: the output is
// that descriptor, or names the same file (device and inode, links resolved), a regular file, a
// pipe or a socket; a terminal or another character device never counts. A command whose output
// reaches standard output this way keeps its own report lines off standard output.
bool WritesToDescriptor(const std::string& fileName, int descriptor, const OutputOptions& options);

void ReplaceFile(const std::string& fileName, std::string_view contents,
                 const OutputOptions& options = {});

// One file of a result written by ReplaceFiles, and what it is for refusals.
struct OutputContents {
    std::string fileName;
    std::string_view contents;
    std::string purpose = "output file";
};

// Writes several files as one result (see above); options.purpose is replaced by each file's.
void ReplaceFiles(const std::vector<OutputContents>& files, const OutputOptions& options = {});

// One output a command is going to write, for CheckOutputs.
struct PlannedOutput {
    std::string fileName;
    std::string purpose;
};

// Refuses, before anything is computed, what a command's outputs could never do: an empty name,
// an output that is one of options.mustNotReplace (links resolved), two outputs naming the same
// file (an existing one by device and inode, a new one by its directory's device and inode and
// its name, so that links in the directories make no difference), and more than one output on
// standard output. Throws IoError.
void CheckOutputs(const std::vector<PlannedOutput>& outputs, const OutputOptions& options);

}  // namespace files
