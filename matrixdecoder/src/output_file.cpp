// Replacing an output file as a whole: links followed, non-regular targets written in place, the
// new contents in an unnamed temporary file beside the target until they are complete.
#include "matrixdecoder/output_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "matrixdecoder/io_error.h"

namespace matrixdecoder {
namespace {

// As the kernel's own limit on following links.
constexpr int kMaxLinkHops = 40;
constexpr int kMaxNameAttempts = 100;

[[noreturn]] void Fail(const std::string& fileName, int error) {
    throw IoError(fileName, std::string("cannot write: ") + std::strerror(error));
}

// Owns a file descriptor; -1 when none.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = other.release();
        }
        return *this;
    }
    ~Descriptor() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // Closes and returns 0 or the errno of a failed close.
    int close() {
        const int fd = release();
        return fd >= 0 && ::close(fd) != 0 ? errno : 0;
    }

private:
    int fd_ = -1;
};

// Blocks SIGXFSZ and SIGPIPE for the calling thread while it lives, so that a write past the
// file-size limit fails with EFBIG and a write to a FIFO without reader with EPIPE. On the way
// out the signals those writes raised are taken off the thread, and the old mask comes back.
class WriteSignalsBlocked {
public:
    WriteSignalsBlocked() {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGXFSZ);
        sigaddset(&signals_, SIGPIPE);
        // A signal already pending belongs to someone else: leave it pending.
        sigset_t pending;
        sigpending(&pending);
        consume_ = signals_;
        for (const int s : {SIGXFSZ, SIGPIPE}) {
            if (sigismember(&pending, s) == 1) sigdelset(&consume_, s);
        }
        pthread_sigmask(SIG_BLOCK, &signals_, &previous_);
    }
    ~WriteSignalsBlocked() {
        const timespec now{0, 0};
        while (sigtimedwait(&consume_, nullptr, &now) > 0) {
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    WriteSignalsBlocked(const WriteSignalsBlocked&) = delete;
    WriteSignalsBlocked& operator=(const WriteSignalsBlocked&) = delete;

private:
    sigset_t signals_;
    sigset_t consume_;
    sigset_t previous_;
};

// Writes all of contents, retrying short writes; returns 0 or the errno of the failure.
int WriteAll(int fd, std::string_view contents) {
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t wrote = ::write(fd, contents.data() + done, contents.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return 0;
}

std::string ReadLink(const std::string& fileName, const std::string& path) {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t got = ::readlink(path.c_str(), target.data(), target.size());
        if (got < 0) Fail(fileName, errno);
        if (static_cast<std::size_t>(got) < target.size()) {
            target.resize(static_cast<std::size_t>(got));
            return target;
        }
        target.resize(2 * target.size());
    }
}

// The file the name finally names: symbolic links in the last component followed, each relative
// link taken from the directory of the link. Links in the directories are the kernel's to follow.
std::string ResolveLinks(const std::string& fileName) {
    std::string path = fileName;
    for (int hops = 0;; ++hops) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) {
            if (errno == ENOENT) return path;  // to be created, or a missing directory on the way
            Fail(fileName, errno);
        }
        if (!S_ISLNK(status.st_mode)) return path;
        if (hops == kMaxLinkHops) Fail(fileName, ELOOP);
        std::string next = ReadLink(fileName, path);
        const std::size_t slash = path.rfind('/');
        if (next.empty() || next[0] != '/') {
            next.insert(0, slash == std::string::npos ? std::string() : path.substr(0, slash + 1));
        }
        path = std::move(next);
    }
}

void RefuseProtectedTargets(const std::string& fileName, const struct stat& target,
                            const OutputOptions& options) {
    for (const ProtectedFile& file : options.mustNotReplace) {
        struct stat status {};
        if (file.fileName.empty() || ::stat(file.fileName.c_str(), &status) != 0) continue;
        if (status.st_dev == target.st_dev && status.st_ino == target.st_ino) {
            throw IoError(fileName, "the " + options.purpose + " would overwrite the " + file.what +
                                        "; choose another name");
        }
    }
}

// Writes the contents through an open target, as a plain open-and-write would.
void WriteInPlace(const std::string& fileName, int fd, std::string_view contents, bool regular) {
    if (regular && ::ftruncate(fd, 0) != 0) Fail(fileName, errno);
    if (const int error = WriteAll(fd, contents); error != 0) Fail(fileName, error);
    // A device or FIFO has nothing to sync; a regular file reports late write errors here.
    if (regular && ::fsync(fd) != 0) Fail(fileName, errno);
}

// A short name no file in the directory has yet: ".bch" and eight hexadecimal digits.
std::string RandomName() {
    unsigned value = 0;
    if (::getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
        value = static_cast<unsigned>(::getpid()) * 2654435761u ^
                static_cast<unsigned>(std::clock()) ^ static_cast<unsigned>(std::time(nullptr));
    }
    char name[16];
    std::snprintf(name, sizeof name, ".bch%08x", value);
    return name;
}

// The temporary file beside the target: unnamed (name empty) or, where the file system has no
// unnamed files, named.
struct Temporary {
    Descriptor fd;
    std::string name;
    int error = 0;  // why none could be made
};

Temporary CreateTemporary(int directory, mode_t mode, bool unnamed) {
    Temporary temp;
    if (unnamed) {
        temp.fd = Descriptor(::openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (temp.fd) return temp;
        temp.error = errno;
        // Only a file system or kernel without O_TMPFILE is worth a named attempt.
        if (temp.error != EOPNOTSUPP && temp.error != EISDIR && temp.error != EINVAL) return temp;
    }
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        temp.name = RandomName();
        temp.fd = Descriptor(
            ::openat(directory, temp.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (temp.fd) return temp;
        temp.error = errno;
        if (temp.error != EEXIST) break;
    }
    temp.name.clear();
    return temp;
}

// Gives the unnamed temporary file a short name in the directory; returns 0 or the errno.
int LinkUnnamed(int directory, Temporary& temp) {
    int error = EEXIST;
    for (int attempt = 0; attempt < kMaxNameAttempts && error == EEXIST; ++attempt) {
        const std::string name = RandomName();
        error =
            ::linkat(temp.fd.get(), "", directory, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
        if (error == ENOENT || error == EPERM) {
            // AT_EMPTY_PATH needs a capability; the descriptor's /proc link does not.
            const std::string self = "/proc/self/fd/" + std::to_string(temp.fd.get());
            error =
                ::linkat(AT_FDCWD, self.c_str(), directory, name.c_str(), AT_SYMLINK_FOLLOW) == 0
                    ? 0
                    : errno;
        }
        if (error == 0) temp.name = name;
    }
    return error;
}

void RemoveTemporary(int directory, const Temporary& temp) {
    if (!temp.name.empty()) ::unlinkat(directory, temp.name.c_str(), 0);
}

enum class Replacement { kDone, kTryNamed, kWriteInPlace };

// Fills a temporary file and renames it over the target. kTryNamed: the unnamed file could not be
// linked, a named one should be tried; kWriteInPlace: the previous owner cannot be given to a new
// file (only root may give files away), so the target must be written as it is. Either leaves
// nothing behind.
Replacement ReplaceThroughTemporary(const std::string& fileName, int directory,
                                    const std::string& base, Temporary temp,
                                    const struct stat* previous, std::string_view contents) {
    auto fail = [&](int error) {
        temp.fd.reset();
        RemoveTemporary(directory, temp);
        Fail(fileName, error);
    };
    if (previous != nullptr) {
        // Owner first: a change of owner clears the set-user-ID and set-group-ID bits.
        struct stat now {};
        if (::fstat(temp.fd.get(), &now) != 0) fail(errno);
        if ((now.st_uid != previous->st_uid || now.st_gid != previous->st_gid) &&
            ::fchown(temp.fd.get(), previous->st_uid, previous->st_gid) != 0) {
            if (errno != EPERM) fail(errno);
            temp.fd.reset();
            RemoveTemporary(directory, temp);
            return Replacement::kWriteInPlace;
        }
        if (::fchmod(temp.fd.get(), previous->st_mode & 07777) != 0) fail(errno);
    }
    if (const int error = WriteAll(temp.fd.get(), contents); error != 0) fail(error);
    if (::fsync(temp.fd.get()) != 0) fail(errno);
    if (temp.name.empty()) {
        if (const int error = LinkUnnamed(directory, temp); error != 0) {
            if (error == EEXIST) fail(error);
            return Replacement::kTryNamed;
        }
    }
    if (const int error = temp.fd.close(); error != 0) fail(error);
    if (::renameat(directory, temp.name.c_str(), directory, base.c_str()) != 0) fail(errno);
    return Replacement::kDone;
}

}  // namespace

void ReplaceFile(const std::string& fileName, std::string_view contents,
                 const OutputOptions& options) {
    RequireFileName(fileName, options.purpose);
    const std::string target = ResolveLinks(fileName);

    struct stat status {};
    const bool exists = ::stat(target.c_str(), &status) == 0;
    if (!exists && errno != ENOENT) Fail(fileName, errno);
    if (exists) RefuseProtectedTargets(fileName, status, options);
    if (exists && S_ISDIR(status.st_mode)) Fail(fileName, EISDIR);

    const WriteSignalsBlocked signalsBlocked;
    if (exists && !S_ISREG(status.st_mode)) {
        // A device, FIFO or socket is written, never replaced; a FIFO waits for its reader.
        Descriptor fd;
        do {
            fd = Descriptor(::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
        } while (!fd && errno == EINTR);
        if (!fd) Fail(fileName, errno);
        WriteInPlace(fileName, fd.get(), contents, false);
        if (const int error = fd.close(); error != 0) Fail(fileName, error);
        return;
    }

    // A regular file is refused exactly when a plain open for writing would refuse it.
    Descriptor existing;
    if (exists) {
        existing = Descriptor(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (!existing || ::fstat(existing.get(), &status) != 0) Fail(fileName, errno);
        if (!S_ISREG(status.st_mode)) {  // it changed since it was looked at
            WriteInPlace(fileName, existing.get(), contents, false);
            if (const int error = existing.close(); error != 0) Fail(fileName, error);
            return;
        }
    }

    const std::size_t slash = target.rfind('/');
    const std::string directoryName = slash == std::string::npos ? "."
                                      : slash == 0               ? "/"
                                                                 : target.substr(0, slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.empty() || base == "." || base == "..") Fail(fileName, EISDIR);
    const Descriptor directory(::open(directoryName.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!directory) Fail(fileName, errno);

    const mode_t mode = exists ? status.st_mode & 07777 : 0666;
    for (const bool unnamed : {true, false}) {
        Temporary temp = CreateTemporary(directory.get(), mode, unnamed);
        Replacement replacement = Replacement::kWriteInPlace;
        if (temp.fd) {
            replacement = ReplaceThroughTemporary(fileName, directory.get(), base, std::move(temp),
                                                  exists ? &status : nullptr, contents);
        } else if (!existing) {
            Fail(fileName, temp.error);
        }
        if (replacement == Replacement::kDone) return;
        if (replacement == Replacement::kWriteInPlace) {
            // No temporary file can stand in for the target, but the target itself is writable.
            WriteInPlace(fileName, existing.get(), contents, true);
            if (const int error = existing.close(); error != 0) Fail(fileName, error);
            return;
        }
    }
    Fail(fileName, EIO);  // not reached: a named temporary file is never retried
}

}  // namespace matrixdecoder
