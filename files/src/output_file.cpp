// Replacing an output file as a whole: links followed, non-regular targets written in place, the
// new contents in an unnamed temporary file beside the target until they are complete.
#include "files/output_file.h"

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
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "files/io_error.h"

namespace files {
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

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void RefuseProtectedTargets(const std::string& fileName, const struct stat& target,
                            const OutputOptions& options) {
    for (const ProtectedFile& file : options.mustNotReplace) {
        struct stat status {};
        if (file.descriptor >= 0) {
            // An inherited descriptor is compared only when it is a regular file: standard input
            // and standard output are the same terminal or the same pipe without harm.
            if (::fstat(file.descriptor, &status) != 0 || !S_ISREG(status.st_mode)) continue;
        } else if (file.fileName.empty() || ::stat(file.fileName.c_str(), &status) != 0) {
            continue;
        }
        if (SameFile(status, target)) {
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

enum class Replacement { kReady, kWriteInPlace };

// Fills a temporary file and syncs it. An unnamed one stays open and nameless until it is
// linked; a named one is closed, ready to be renamed over the target. kWriteInPlace: the previous
// owner cannot be given to a new file (only root may give files away), so the target must be
// written as it is; that leaves nothing behind.
Replacement FillTemporary(const std::string& fileName, int directory, Temporary& temp,
                          const struct stat* previous, std::string_view contents) {
    auto fail = [&](int error) {
        temp.fd.reset();
        RemoveTemporary(directory, temp);
        temp.name.clear();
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
            temp.name.clear();
            return Replacement::kWriteInPlace;
        }
        if (::fchmod(temp.fd.get(), previous->st_mode & 07777) != 0) fail(errno);
    }
    if (const int error = WriteAll(temp.fd.get(), contents); error != 0) fail(error);
    if (::fsync(temp.fd.get()) != 0) fail(errno);
    // A named file is complete: close it now, so that a late error is its own.
    if (!temp.name.empty()) {
        if (const int error = temp.fd.close(); error != 0) fail(error);
    }
    return Replacement::kReady;
}

// The directory part of a resolved target and its last component.
std::pair<std::string, std::string> SplitTarget(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    if (slash == std::string::npos) return {".", target};
    return {slash == 0 ? "/" : target.substr(0, slash), target.substr(slash + 1)};
}

// One output made ready: everything that can fail before its target changes has been done, so
// that the several files of one result change only once all of them are ready. Destroyed
// without Commit, it leaves nothing behind.
class PreparedOutput {
public:
    PreparedOutput(const std::string& fileName, std::string_view contents,
                   const OutputOptions& options)
        : fileName_(fileName), contents_(contents) {
        RequireFileName(fileName, options.purpose);
        if (options.standardStreams) inherited_ = InheritedDescriptorOf(fileName);
        if (inherited_ >= 0) {
            PrepareInherited(options);
            return;
        }
        target_ = ResolveLinks(fileName);
        struct stat status {};
        const bool exists = ::stat(target_.c_str(), &status) == 0;
        if (!exists && errno != ENOENT) Fail(fileName, errno);
        if (exists) RefuseProtectedTargets(fileName, status, options);
        if (exists && S_ISDIR(status.st_mode)) Fail(fileName, EISDIR);
        if (exists && !S_ISREG(status.st_mode)) {
            // A device, FIFO or socket is written, never replaced; it is opened only when the
            // result is committed, since a FIFO waits there for its reader.
            kind_ = Kind::kDevice;
            return;
        }
        PrepareRegular(exists ? &status : nullptr);
    }

    PreparedOutput(PreparedOutput&&) = default;
    PreparedOutput& operator=(PreparedOutput&&) = delete;
    PreparedOutput(const PreparedOutput&) = delete;
    PreparedOutput& operator=(const PreparedOutput&) = delete;
    ~PreparedOutput() {
        if (kind_ == Kind::kRename && directory_) RemoveTemporary(directory_.get(), temp_);
    }

    bool renames() const { return kind_ == Kind::kRename; }

    // Gives a complete unnamed temporary file its short name beside the target, the last step
    // before the rename. Where it cannot be linked (no /proc and no capability for
    // AT_EMPTY_PATH) a named temporary file is written in its place now.
    void Link() {
        if (kind_ != Kind::kRename || !temp_.name.empty()) return;
        const int error = LinkUnnamed(directory_.get(), temp_);
        if (error == 0) {
            if (const int closed = temp_.fd.close(); closed != 0) {
                RemoveTemporary(directory_.get(), temp_);
                temp_.name.clear();
                Fail(fileName_, closed);
            }
            return;
        }
        temp_.fd.reset();
        if (error == EEXIST) Fail(fileName_, error);
        FillTemporaryOrRewrite(false);
    }

    void Commit() {
        switch (kind_) {
            case Kind::kRename:
                if (::renameat(directory_.get(), temp_.name.c_str(), directory_.get(),
                               base_.c_str()) != 0) {
                    Fail(fileName_, errno);
                }
                kind_ = Kind::kDone;
                return;
            case Kind::kRewrite:
                WriteInPlace(fileName_, existing_.get(), contents_, true);
                CloseOrFail(existing_);
                break;
            case Kind::kDevice: {
                Descriptor fd;
                do {
                    fd = Descriptor(
                        ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
                } while (!fd && errno == EINTR);
                if (!fd) Fail(fileName_, errno);
                WriteInPlace(fileName_, fd.get(), contents_, false);
                CloseOrFail(fd);
                break;
            }
            case Kind::kInherited:
                // Where the descriptor stands, as the shell opened it; it stays open.
                if (const int error = WriteAll(inherited_, contents_); error != 0) {
                    Fail(fileName_, error);
                }
                break;
            case Kind::kDone:
                break;
        }
        kind_ = Kind::kDone;
    }

private:
    enum class Kind { kInherited, kDevice, kRename, kRewrite, kDone };

    void CloseOrFail(Descriptor& fd) const {
        if (const int error = fd.close(); error != 0) Fail(fileName_, error);
    }

    void PrepareInherited(const OutputOptions& options) {
        kind_ = Kind::kInherited;
        const int flags = ::fcntl(inherited_, F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) Fail(fileName_, EBADF);
        struct stat status {};
        if (::fstat(inherited_, &status) == 0 && S_ISREG(status.st_mode)) {
            RefuseProtectedTargets(fileName_, status, options);
        }
    }

    void PrepareRegular(const struct stat* previous) {
        // A regular file is refused exactly when a plain open for writing would refuse it.
        struct stat status {};
        if (previous != nullptr) {
            existing_ =
                Descriptor(::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
            if (!existing_ || ::fstat(existing_.get(), &status) != 0) Fail(fileName_, errno);
            if (!S_ISREG(status.st_mode)) {  // it changed since it was looked at
                kind_ = Kind::kDevice;
                existing_.reset();
                return;
            }
            previous_ = status;
        }

        auto [directoryName, base] = SplitTarget(target_);
        if (base.empty() || base == "." || base == "..") Fail(fileName_, EISDIR);
        base_ = std::move(base);
        directory_ = Descriptor(::open(directoryName.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!directory_) Fail(fileName_, errno);
        FillTemporaryOrRewrite(true);
    }

    // Fills a temporary file (unnamed where the file system has them) to stand in for the
    // target, or, where none can, makes the output a rewrite of the target in place.
    void FillTemporaryOrRewrite(bool unnamed) {
        const struct stat* previous = previous_ ? &*previous_ : nullptr;
        const mode_t mode = previous != nullptr ? previous->st_mode & 07777 : 0666;
        Temporary temp = CreateTemporary(directory_.get(), mode, unnamed);
        if (!temp.fd && !existing_) Fail(fileName_, temp.error);
        if (temp.fd && FillTemporary(fileName_, directory_.get(), temp, previous, contents_) ==
                           Replacement::kReady) {
            temp_ = std::move(temp);
            kind_ = Kind::kRename;
            return;
        }
        // No temporary file can stand in for the target, but the target is writable.
        kind_ = Kind::kRewrite;
    }

    std::string fileName_;
    std::string_view contents_;
    Kind kind_ = Kind::kDone;
    int inherited_ = -1;
    std::string target_;
    std::string base_;
    Descriptor directory_;
    Descriptor existing_;
    std::optional<struct stat> previous_;
    Temporary temp_;
};

// What an output is, to tell two outputs apart: the file it names (links resolved), or the
// descriptor it stands for. A file still to be created is its directory's device and inode and
// its name there, so that two names reaching one directory through different links are one file.
struct OutputIdentity {
    int descriptor = -1;
    bool exists = false;
    struct stat status {};
    bool directoryExists = false;
    struct stat directory {};
    std::string name;  // the last component, or the whole resolved target made absolute
};

OutputIdentity IdentityOf(const PlannedOutput& output, const OutputOptions& options) {
    OutputIdentity identity;
    if (options.standardStreams) identity.descriptor = InheritedDescriptorOf(output.fileName);
    if (identity.descriptor >= 0) {
        identity.exists = ::fstat(identity.descriptor, &identity.status) == 0;
        return identity;
    }
    const std::string target = ResolveLinks(output.fileName);
    identity.exists = ::stat(target.c_str(), &identity.status) == 0;
    if (identity.exists) return identity;
    const auto [directoryName, base] = SplitTarget(target);
    identity.directoryExists = ::stat(directoryName.c_str(), &identity.directory) == 0;
    if (identity.directoryExists) {
        identity.name = base;
        return identity;
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(target, error);
    identity.name = (error ? std::filesystem::path(target) : absolute).lexically_normal().string();
    return identity;
}

bool SameOutput(const OutputIdentity& a, const OutputIdentity& b) {
    if (a.descriptor >= 0 && a.descriptor == b.descriptor) return true;
    if (a.exists && b.exists) {
        // Two descriptors on one terminal or pipe are separate streams; on one file they clash.
        if ((a.descriptor >= 0 || b.descriptor >= 0) && !S_ISREG(a.status.st_mode)) return false;
        return SameFile(a.status, b.status);
    }
    if (a.descriptor >= 0 || b.descriptor >= 0 || a.exists || b.exists) return false;
    if (a.directoryExists != b.directoryExists) return false;
    return (!a.directoryExists || SameFile(a.directory, b.directory)) && a.name == b.name;
}

}  // namespace

int InheritedDescriptorOf(const std::string& fileName) {
    if (fileName == "-" || fileName == "/dev/stdout") return STDOUT_FILENO;
    if (fileName == "/dev/stderr") return STDERR_FILENO;
    constexpr std::string_view kFd = "/dev/fd/";
    if (fileName.size() <= kFd.size() || fileName.size() > kFd.size() + 9 ||
        fileName.compare(0, kFd.size(), kFd) != 0) {
        return -1;
    }
    int fd = 0;
    for (std::size_t i = kFd.size(); i < fileName.size(); ++i) {
        if (fileName[i] < '0' || fileName[i] > '9') return -1;
        fd = 10 * fd + (fileName[i] - '0');
    }
    return fd;
}

bool WritesToDescriptor(const std::string& fileName, int descriptor, const OutputOptions& options) {
    const OutputIdentity identity = IdentityOf({fileName, options.purpose}, options);
    if (identity.descriptor == descriptor) return true;
    struct stat status {};
    if (!identity.exists || ::fstat(descriptor, &status) != 0) return false;
    // A terminal or /dev/null takes both without harm; a file, pipe or socket would mix them.
    return !S_ISCHR(status.st_mode) && SameFile(status, identity.status);
}

void CheckOutputs(const std::vector<PlannedOutput>& outputs, const OutputOptions& options) {
    std::vector<OutputIdentity> identities;
    for (const PlannedOutput& output : outputs) {
        RequireFileName(output.fileName, output.purpose);
        OutputOptions own = options;
        own.purpose = output.purpose;
        OutputIdentity identity = IdentityOf(output, own);
        if (identity.exists && (identity.descriptor < 0 || S_ISREG(identity.status.st_mode))) {
            RefuseProtectedTargets(output.fileName, identity.status, own);
        }
        for (std::size_t i = 0; i < identities.size(); ++i) {
            if (identities[i].descriptor == STDOUT_FILENO && identity.descriptor == STDOUT_FILENO) {
                throw IoError(output.fileName, "the " + output.purpose + " and the " +
                                                   outputs[i].purpose +
                                                   " cannot both go to standard output");
            }
            if (SameOutput(identities[i], identity)) {
                throw IoError(output.fileName,
                              "the " + output.purpose + " and the " + outputs[i].purpose + " (\"" +
                                  outputs[i].fileName +
                                  "\") would be the same file; choose another name");
            }
        }
        identities.push_back(std::move(identity));
    }
}

void ReplaceFiles(const std::vector<OutputContents>& files, const OutputOptions& options) {
    std::vector<PlannedOutput> planned;
    planned.reserve(files.size());
    for (const OutputContents& file : files) planned.push_back({file.fileName, file.purpose});
    CheckOutputs(planned, options);

    const WriteSignalsBlocked signalsBlocked;
    std::vector<PreparedOutput> prepared;
    prepared.reserve(files.size());
    for (const OutputContents& file : files) {
        OutputOptions own = options;
        own.purpose = file.purpose;
        prepared.emplace_back(file.fileName, file.contents, own);
    }
    // Every file is complete and synced, still without a name; the links and renames follow
    // back to back, so that only a crash within them leaves a temporary file behind. Then what
    // is written in place.
    for (PreparedOutput& output : prepared) output.Link();
    for (PreparedOutput& output : prepared) {
        if (output.renames()) output.Commit();
    }
    for (PreparedOutput& output : prepared) output.Commit();
}

void ReplaceFile(const std::string& fileName, std::string_view contents,
                 const OutputOptions& options) {
    ReplaceFiles({{fileName, contents, options.purpose}}, options);
}

}  // namespace files
