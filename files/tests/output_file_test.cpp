// The output writer against the file system's edges, each in a scratch directory: links,
// FIFOs, devices, permissions, long names, protected files and a file-size limit.
#include "files/output_file.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "files/io_error.h"
#include "matrixdecoder/rom_listing.h"
#include "temp_dir.h"

namespace files {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// The listing's size, so that a FIFO reader sees exactly what a listing write delivers.
const std::string kContents = matrixdecoder::RomListingText(matrixdecoder::DecoderRom{});

// Fixture over TempDirTest, which supplies the scratch directory dir_ and the Path, Write and Read
// helpers. Tests pair a check of the target's contents with Entries, which shows stray files, or
// with WriteError, which turns a refusal into text that can be compared.
class OutputFileTest : public TempDirTest {
protected:
    // Sorted because directory_iterator gives names in no particular order, while the tests
    // compare whole vectors. Dot files are listed as well, so a hidden temporary file would show;
    // subdirectories appear by name but are not entered.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // The message of the IoError the write raises, or "" when none is raised.
    static std::string WriteError(const std::string& fileName, const OutputOptions& options = {}) {
        // Only IoError becomes text. Another exception type leaves the function and fails the
        // test, so it cannot pass for an expected refusal.
        try {
            ReplaceFile(fileName, kContents, options);
        } catch (const IoError& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(OutputFileTest, ReplacesARegularFileKeepingItsModeAndLeavesNothingElse) {
    const std::string target = Write("rom.asm", std::string(100000, 'x'));
    // 0640 is not what a new file gets under the common umask 022 (0666 & ~022 = 0644), so finding
    // it afterwards shows that the mode was carried over.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);

    ReplaceFile(target, kContents);
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_EQ(Read(target), kContents);
    // Truncating and rewriting the old file would keep its inode number. A file created while the
    // old one still exists must have another.
    EXPECT_NE(after.st_ino, before.st_ino) << "written in place, not replaced";
    // The mask 07777 drops the file-type bits of st_mode and keeps the permission, set-id and
    // sticky bits.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(Entries(), std::vector<std::string>{"rom.asm"});

    // A new file gets what a plain create gives under the umask.
    const mode_t mask = ::umask(022);
    // The umask belongs to the whole process, so it is fixed at 022 for this call and then put
    // back. The mode expected below is 0666 & ~022 = 0644.
    ReplaceFile(Path("new.asm"), kContents);
    ::umask(mask);
    ASSERT_EQ(::stat(Path("new.asm").c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0644u);
}

TEST_F(OutputFileTest, ALegalNameOf250CharactersWorks) {
    // Linux file systems commonly allow 255 bytes in a name. A temporary name formed by adding
    // more than five characters to this one would be too long, though the target itself is legal.
    const std::string name(250, 'n');
    ReplaceFile(Path(name), kContents);
    EXPECT_EQ(Read(Path(name)), kContents);
    EXPECT_EQ(Entries(), std::vector<std::string>{name});
}

TEST_F(OutputFileTest, FollowsLinksAndReplacesTheFileTheyNameKeepingTheLinks) {
    fs::create_directory(dir_ / "real");
    const std::string real = Write("real/rom.asm", "old");
    fs::create_symlink("real/rom.asm", dir_ / "hop");  // relative to the link's directory
    // This makes a chain of two links, the first absolute and the second relative: rom.asm leads
    // to hop, and hop to real/rom.asm.
    fs::create_symlink(dir_ / "hop", dir_ / "rom.asm");
    ReplaceFile(Path("rom.asm"), kContents);
    // Renaming a new file onto the given name would turn the link into a regular file and leave
    // real/rom.asm with its old text.
    EXPECT_TRUE(fs::is_symlink(dir_ / "rom.asm"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "hop"));
    EXPECT_EQ(Read(real), kContents);

    // A dangling link names the file to create.
    fs::create_symlink("real/made.asm", dir_ / "dangling");
    ReplaceFile(Path("dangling"), kContents);
    EXPECT_TRUE(fs::is_symlink(dir_ / "dangling"));
    EXPECT_EQ(Read(Path("real/made.asm")), kContents);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"dangling", "hop", "real", "rom.asm"}));

    // A link to itself never resolves to a file, so following links has to end with an error
    // instead of going round for ever.
    fs::create_symlink("loop", dir_ / "loop");
    EXPECT_THAT(WriteError(Path("loop")), HasSubstr("Too many levels of symbolic links"));
}

TEST_F(OutputFileTest, AFifoIsWrittenInPlaceForItsReader) {
    const std::string fifo = Path("rom.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::string received;
    // Opening a FIFO for reading waits for a writer and the reverse, so the two sides need
    // separate threads. Read comes back once the writer has closed its end.
    std::thread reader([&] { received = Read(fifo); });
    ReplaceFile(fifo, kContents);  // blocks until the reader opens, as a plain open would
    // The join has to come before the checks, since the reader thread assigns received until it
    // ends.
    reader.join();
    EXPECT_EQ(received.size(), matrixdecoder::kListingBytes);
    EXPECT_EQ(received, kContents);
    struct stat status {};
    // lstat looks at the name itself. A regular file renamed over the FIFO would show here as a
    // changed type.
    ASSERT_EQ(::lstat(fifo.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

TEST_F(OutputFileTest, AReaderThatLeavesEarlyGivesBrokenPipeNotADeadProcess) {
    const std::string fifo = Path("rom.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // The reader takes one byte and closes, which leaves the FIFO without a reader while the bulk
    // of the data is still to be written.
    std::thread reader([&] {
        const int fd = ::open(fifo.c_str(), O_RDONLY);
        char byte;
        (void)!::read(fd, &byte, 1);
        ::close(fd);
    });
    // Far more than the pipe holds, so the writer is still writing when the reader leaves.
    const std::string large(8 << 20, 'x');
    // Stays empty if no IoError is raised, and then the check for "Broken pipe" fails.
    std::string message;
    try {
        // Writing to a pipe without readers raises SIGPIPE, whose default action ends the process.
        // Reaching the catch block therefore also shows that the signal did not kill the test.
        ReplaceFile(fifo, large);
    } catch (const IoError& e) {
        message = e.what();
    }
    reader.join();
    EXPECT_THAT(message, HasSubstr("Broken pipe"));
}

TEST_F(OutputFileTest, ACharacterDeviceIsWrittenInPlaceAndStaysADevice) {
    const std::string device = Path("nulldev");
    // Major 1, minor 3 is the null device on Linux, so the listing can be written to it without
    // being stored.
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "mknod needs root: " << std::strerror(errno);
    }
    const std::string message = WriteError(device);
    if (message.find("Permission denied") != std::string::npos) {
        GTEST_SKIP() << "devices cannot be opened on this file system (nodev)";
    }
    EXPECT_EQ(message, "");
    struct stat status {};
    ASSERT_EQ(::lstat(device.c_str(), &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
    // The type alone would not show a different device under the same name, so the device number
    // is compared too.
    EXPECT_EQ(status.st_rdev, makedev(1, 3));
}

TEST_F(OutputFileTest, RefusalsNameTheFileAndTheReasonAndLeaveThePreviousFile) {
    const std::string previous = "previous listing";
    const std::string target = Write("rom.asm", previous);
    fs::create_directory(dir_ / "asdir");
    const struct {
        std::string fileName;
        std::string reason;
    } cases[] = {
        {Path("asdir"), "cannot write: Is a directory"},
        {Path("asdir") + "/", "cannot write: Is a directory"},
        {Path("missing/rom.asm"), "cannot write: No such file or directory"},
        {Path("rom.asm/x"), "cannot write: Not a directory"},
        {Path(std::string(256, 'n')), "cannot write: File name too long"},
    };
    // The whole message is compared: the file name exactly as the caller gave it, trailing slash
    // included, then the system's text for the error. The 256-character name is one past the usual
    // limit of 255.
    for (const auto& c : cases) {
        EXPECT_EQ(WriteError(c.fileName), "File \"" + c.fileName + "\": " + c.reason);
    }
    // With no file name to quote, the message uses the description from the options instead.
    EXPECT_EQ(WriteError("", {{}, "ROM listing file"}),
              "No file name is set for the ROM listing file");
    EXPECT_EQ(Read(target), previous);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"asdir", "rom.asm"}));
}

TEST_F(OutputFileTest, AFileTheUserMayNotWriteIsRefused) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write a read-only file, as a plain open would";
    const std::string target = Write("rom.asm", "read-only");
    // Renaming a new file over the target needs write permission on the directory, not on the
    // target. A read-only file is therefore refused only if its own permission is checked as well.
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    EXPECT_EQ(WriteError(target), "File \"" + target + "\": cannot write: Permission denied");
    EXPECT_EQ(Read(target), "read-only");
}

// Where nothing can be created beside the target, a writable target is written in place. As
// root a directory that refuses new files takes the immutable attribute; other users get a
// directory without write permission.
TEST_F(OutputFileTest, AWritableFileInADirectoryThatTakesNoNewFilesIsWrittenInPlace) {
    fs::create_directory(dir_ / "locked");
    const std::string target = Write("locked/rom.asm", "old");
    const std::string locked = Path("locked");
    // Records which way the directory was locked. It later decides whether the attribute must be
    // cleared and which error text is expected.
    bool immutable = false;
    if (::geteuid() == 0) {
        const int fd = ::open(locked.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            // The flags are read first and one bit is added, so that the directory's other
            // attributes stay as they are.
            flags |= FS_IMMUTABLE_FL;
            immutable = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0) ::close(fd);
        if (!immutable)
            GTEST_SKIP() << "no immutable attribute here; as root no mode keeps files out";
    } else {
        // 0555 takes away write permission but keeps read and search, so the file inside can still
        // be opened by its path.
        ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    }
    // Results are only collected here and checked after the attribute is cleared, because files
    // cannot be removed from a directory that is still immutable.
    const std::string message = WriteError(target);
    // Creating a file fails with EPERM in an immutable directory and with EACCES in one without
    // write permission, hence the two texts expected below.
    const std::string missingError = WriteError(Path("locked/new.asm"));
    const std::string contents = Read(target);
    if (immutable) {
        const int fd = ::open(locked.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        ASSERT_EQ(::ioctl(fd, FS_IOC_GETFLAGS, &flags), 0);
        flags &= ~FS_IMMUTABLE_FL;
        ASSERT_EQ(::ioctl(fd, FS_IOC_SETFLAGS, &flags), 0);
        ::close(fd);
    }
    EXPECT_EQ(message, "");
    EXPECT_EQ(contents, kContents);
    // A file that does not exist yet cannot be made there at all.
    EXPECT_THAT(missingError,
                HasSubstr(immutable ? "Operation not permitted" : "Permission denied"));
    EXPECT_EQ(fs::directory_iterator(dir_ / "locked")->path().filename(), "rom.asm");
}

TEST_F(OutputFileTest, RefusesToReplaceAProtectedFileHoweverItIsNamed) {
    const std::string matrix = Write("s.txt", "the matrix");
    const std::string settings = Write("quorvel.ini", "[Write]");
    fs::create_symlink("s.txt", dir_ / "link-to-matrix");
    fs::create_hard_link(dir_ / "quorvel.ini", dir_ / "hard.ini");
    fs::create_symlink("quorvel.ini", dir_ / "settings-link");
    // The unset and absent entries name no existing file and must neither raise an error nor hide
    // the entries after them. The settings file is protected through a link, yet is tried below
    // under its own name and a hard link.
    const OutputOptions options{{{"", "unset file"},
                                 {Path("absent.txt"), "absent file"},
                                 {matrix, "matrix file it is built from"},
                                 {Path("settings-link"), "settings file"}},
                                "ROM listing file"};
    const struct {
        std::string fileName;
        std::string what;
    } cases[] = {
        {matrix, "matrix file it is built from"},
        {Path("link-to-matrix"), "matrix file it is built from"},
        {Path("quorvel.ini"), "settings file"},
        {Path("hard.ini"), "settings file"},
    };
    // hard.ini is a separate directory entry for the same inode, so comparing paths, even with
    // links resolved, would miss it. The files have to be compared by identity.
    for (const auto& c : cases) {
        EXPECT_EQ(WriteError(c.fileName, options),
                  "File \"" + c.fileName + "\": the ROM listing file would overwrite the " +
                      c.what + "; choose another name");
    }
    EXPECT_EQ(Read(matrix), "the matrix");
    EXPECT_EQ(Read(settings), "[Write]");

    ReplaceFile(Path("rom.asm"), kContents, options);  // any other name is written
    EXPECT_EQ(Read(Path("rom.asm")), kContents);
}

// A file-size limit in a child process: the write fails with a reason, the process lives on,
// the previous file stays and no temporary file is left.
TEST_F(OutputFileTest, AFileSizeLimitFailsTheWriteAndKeepsThePreviousFile) {
    const std::string previous(5000, 'p');  // larger than the limit: only new bytes count
    const std::string target = Write("rom.asm", previous);
    // The limit would hold for the whole test process, and lowering the hard limit cannot be
    // undone without privilege, so a child takes it on.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Both the soft and the hard limit are 1000 bytes. A write that starts at the limit raises
        // SIGXFSZ, which ends the process by default; "File too large" is seen only if that signal
        // does not kill it.
        const rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            ReplaceFile(target, kContents);
        } catch (const IoError& e) {
            // The child reports through its exit code and leaves with _exit, so it does not run
            // the parent's exit handlers or go on with the remaining tests.
            const std::string expected = "File \"" + target + "\": cannot write: File too large";
            ::_exit(e.what() == expected ? 0 : 2);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error raised, 2: wrong message";
    EXPECT_EQ(Read(target), previous);
    EXPECT_EQ(Entries(), std::vector<std::string>{"rom.asm"});
}

// The files of one result: all ready before any is replaced, so one that cannot be written
// leaves every previous file as it was.
TEST_F(OutputFileTest, SeveralFilesOfOneResultChangeTogetherOrNotAtAll) {
    const std::string a = Write("rom_a.mem", "old a");
    const std::string b = Write("rom_b.mem", "old b");
    fs::create_directory(dir_ / "asdir");
    // The good file comes first in the list, so replacing the files one by one would already have
    // changed rom_a.mem when the second one fails.
    for (const std::string& bad : {Path("asdir"), Path("missing/rom_b.mem")}) {
        EXPECT_THROW(ReplaceFiles({{a, "new a", "ROM file"}, {bad, "new b", "ROM file"}}), IoError)
            << bad;
        EXPECT_EQ(Read(a), "old a");
        // The new contents of rom_a.mem may have been prepared before the failure, so the listing
        // also checks that no temporary file stays behind.
        EXPECT_EQ(Entries(), (std::vector<std::string>{"asdir", "rom_a.mem", "rom_b.mem"}));
    }
    ReplaceFiles({{a, "new a", "ROM file"}, {b, "new b", "ROM file"}});
    EXPECT_EQ(Read(a), "new a");
    EXPECT_EQ(Read(b), "new b");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"asdir", "rom_a.mem", "rom_b.mem"}));
}

TEST_F(OutputFileTest, CheckOutputsRefusesWhatNoOutputMayDo) {
    const std::string matrix = Write("m.txt", "the matrix");
    fs::create_symlink("m.txt", dir_ / "link-to-m.txt");
    // new.png does not exist, so this link and the plain name have no inode to compare and must be
    // matched by where they lead.
    fs::create_symlink("new.png", dir_ / "link-to-new.png");
    fs::create_directory(dir_ / "sub");
    fs::create_directory_symlink("sub", dir_ / "sub2");
    // here points back at the scratch directory, so here/tb.mem and sub/../tb.mem both come out as
    // tb.mem in that directory.
    fs::create_directory_symlink(".", dir_ / "here");
    // Standard input redirected from the matrix file, as `rom - m.txt < m.txt` has it.
    const int input = ::open(matrix.c_str(), O_RDONLY);
    ASSERT_GE(input, 0);
    OutputOptions options;
    // The name "-" does not tell which file standard input reads, so the entry also carries the
    // open descriptor.
    options.mustNotReplace = {{matrix, "matrix file"}, {"-", "standard input", input}};
    options.standardStreams = true;
    // options is captured by reference, so the entries assigned to mustNotReplace further down
    // apply to later calls of this same lambda.
    const auto refusal = [&](const std::vector<PlannedOutput>& outputs) -> std::string {
        try {
            CheckOutputs(outputs, options);
        } catch (const IoError& e) {
            return e.what();
        }
        return "";
    };
    // Where two outputs clash, the later one is refused and the message names the earlier one. Two
    // different names in the missing directory "none" are accepted, so this check does not require
    // the directory to exist.
    const struct {
        std::vector<PlannedOutput> outputs;
        std::string message;  // "" when accepted
    } cases[] = {
        {{{Path("link-to-m.txt"), "agreement map"}},
         "File \"" + Path("link-to-m.txt") +
             "\": the agreement map would overwrite the matrix file; choose another name"},
        {{{"", "agreement map"}}, "No file name is set for the agreement map"},
        {{{Path("new.png"), "report"}, {Path("link-to-new.png"), "error-rate plot"}},
         "File \"" + Path("link-to-new.png") + "\": the error-rate plot and the report (\"" +
             Path("new.png") + "\") would be the same file; choose another name"},
        {{{"-", "ROM file"}, {"/dev/stdout", "report"}},
         "File \"/dev/stdout\": the report and the ROM file cannot both go to standard output"},
        {{{"-", "ROM file"}, {"/dev/stderr", "report"}, {Path("new.png"), "map"}}, ""},
        // A new file through a linked directory is the same file as by its own directory.
        {{{Path("sub/x.png"), "map"}, {Path("sub2/x.png"), "report"}},
         "File \"" + Path("sub2/x.png") + "\": the report and the map (\"" + Path("sub/x.png") +
             "\") would be the same file; choose another name"},
        {{{Path("here/tb.mem"), "Verilog file"}, {Path("sub/../tb.mem"), "vectors"}},
         "File \"" + Path("sub/../tb.mem") + "\": the vectors and the Verilog file (\"" +
             Path("here/tb.mem") + "\") would be the same file; choose another name"},
        {{{Path("here/link-to-m.txt"), "map"}}, "the map would overwrite the matrix file"},
        {{{Path("sub2/x.png"), "map"}, {Path("sub2/y.png"), "report"}}, ""},
        {{{Path("none/x.png"), "map"}, {Path("none/y.png"), "report"}}, ""},
    };
    for (const auto& c : cases) {
        const std::string refused = refusal(c.outputs);
        // Acceptance needs its own branch: each string contains the empty string, so HasSubstr("")
        // would pass on a refusal too.
        if (c.message.empty()) {
            EXPECT_EQ(refused, "");
        } else {
            EXPECT_THAT(refused, HasSubstr(c.message));
        }
    }

    // The descriptor of standard input counts as the file it reads.
    const std::string other = Write("other.txt", "x");
    const int otherInput = ::open(other.c_str(), O_RDONLY);
    // This replaces both earlier entries, so m.txt is no longer protected and other.txt is,
    // through its descriptor alone.
    options.mustNotReplace = {{"-", "matrix file (standard input)", otherInput}};
    // The same link was refused in the first case above; it is accepted now because nothing
    // protects m.txt any more.
    EXPECT_EQ(refusal({{Path("link-to-m.txt"), "ROM file"}}), "");
    EXPECT_THAT(refusal({{other, "ROM file"}}), HasSubstr("would overwrite the matrix file"));
    ::close(input);
    ::close(otherInput);
}

// "/dev/fd/N" is written through descriptor N as it stands: appended to a file opened for
// appending, into a pipe, and refused on a descriptor that cannot be written.
TEST_F(OutputFileTest, AnInheritedDescriptorIsWrittenWhereItStands) {
    OutputOptions options;
    options.standardStreams = true;
    const std::string log = Write("log", "kept\n");
    const int append = ::open(log.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(append, 0);
    // Replacing the file or opening it afresh for writing could lose "kept" or the append mode.
    // Using the descriptor itself puts the new bytes after the old ones.
    ReplaceFile("/dev/fd/" + std::to_string(append), "added\n", options);
    EXPECT_EQ(Read(log), "kept\nadded\n");

    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // Seven bytes fit in the pipe's buffer, so the write returns without a reader thread, unlike
    // the FIFO tests.
    ReplaceFile("/dev/fd/" + std::to_string(pipeEnds[1]), "through", options);
    // Zero-filled and longer than the seven bytes read, so the text is terminated for
    // EXPECT_STREQ.
    char got[16] = {};
    EXPECT_EQ(::read(pipeEnds[0], got, sizeof got), 7);
    EXPECT_STREQ(got, "through");

    // The read end of the pipe is open but not for writing, which gives the same error as a
    // descriptor that is not open at all.
    const std::string readOnly = "/dev/fd/" + std::to_string(pipeEnds[0]);
    EXPECT_EQ(WriteError(readOnly, options),
              "File \"" + readOnly + "\": cannot write: Bad file descriptor");
    for (const int fd : {append, pipeEnds[0], pipeEnds[1]}) ::close(fd);
    // The number is still held in append, but after the close above it no longer names an open
    // descriptor.
    const std::string closed = "/dev/fd/" + std::to_string(append);
    EXPECT_EQ(WriteError(closed, options),
              "File \"" + closed + "\": cannot write: Bad file descriptor");
    EXPECT_EQ(Entries(), std::vector<std::string>{"log"});

    EXPECT_EQ(InheritedDescriptorOf("-"), 1);
    EXPECT_EQ(InheritedDescriptorOf("/dev/stderr"), 2);
    // These only resemble the special names: a leading "./", no number, characters after the
    // number, a trailing slash, and the prefix not at the start. Each must give -1, so that it
    // counts as an ordinary file name.
    for (const char* name : {"./-", "/dev/fd/", "/dev/fd/1x", "/dev/stdout/", "x/dev/fd/1"}) {
        EXPECT_EQ(InheritedDescriptorOf(name), -1) << name;
    }
}

}  // namespace
}  // namespace files
