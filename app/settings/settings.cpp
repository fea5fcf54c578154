// Reading "quorvel.ini": a bounded, non-blocking read of a regular file, then libinih over the
// text, served with its line ends made LF and a marker line after each line, so that inih itself
// tells which sections the file has even when a section holds no key at all.
#include "settings.h"

#include <fcntl.h>
#include <ini.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace {

// A line of its own after every line of the file. inih reports it, like any name=value line,
// under the section in force, which shows that section exists. Its name, a control character,
// is never "FileName".
constexpr std::string_view kSectionMarker = "\x01=\n";

// The text as inih reads it, served line by line in the manner of fgets: each line (ended by
// CR, CR LF, LF or the end of the text) ends in LF and is followed by the section marker. A
// line longer than inih's buffer comes in pieces, the last with the LF, as fgets gives it.
// No copy of the whole text is made.
class MarkedLines {
public:
    explicit MarkedLines(std::string_view text) : next_(text.data()), end_(next_ + text.size()) {}

    static char* Read(char* buffer, int size, void* stream) {
        return static_cast<MarkedLines*>(stream)->read(buffer, static_cast<std::size_t>(size));
    }

    // Whether the text's line served most recently (marker lines aside) is a key line. inih
    // ends a name at the first "=" or ":", a settings file only at an "=": a line on which a
    // colon comes first, or which has no "=" at all, holds no key, whatever name inih reports
    // for it. inih parses a line once it has all of it, and calls the handler before it asks
    // for the next.
    bool LineIsKeyLine() const { return keyLine_; }

private:
    // `rest` starts at the beginning of a line and runs to the end of the text.
    static bool HasKeyDelimiter(std::string_view rest) {
        const std::string_view line = rest.substr(0, rest.find_first_of("\r\n"));
        const std::size_t delimiter = line.find_first_of("=:");
        return delimiter != std::string_view::npos && line[delimiter] == '=';
    }

    char* read(char* buffer, std::size_t size) {
        if (size < 2) return nullptr;
        const std::size_t room = size - 1;  // one byte for the terminating NUL
        std::size_t filled = 0;
        if (marker_.empty()) {
            if (!lineOpen_ && next_ == end_) return nullptr;
            if (!lineOpen_) keyLine_ = HasKeyDelimiter(std::string_view(next_, end_ - next_));
            lineOpen_ = true;
            while (filled < room && next_ != end_ && *next_ != '\r' && *next_ != '\n') {
                buffer[filled++] = *next_++;
            }
            if (filled == room) {  // the rest of the line comes with the next call
                buffer[filled] = '\0';
                return buffer;
            }
            if (next_ != end_)
                next_ += (*next_ == '\r' && next_ + 1 != end_ && next_[1] == '\n') ? 2 : 1;
            buffer[filled++] = '\n';
            lineOpen_ = false;
            marker_ = kSectionMarker;
        } else {
            const std::size_t n = std::min(room, marker_.size());
            marker_.copy(buffer, n);
            marker_.remove_prefix(n);
            filled = n;
        }
        buffer[filled] = '\0';
        return buffer;
    }

    const char* next_;
    const char* end_;
    bool lineOpen_ = false;    // a line has been served in part, its LF not yet
    bool keyLine_ = false;     // see LineIsKeyLine
    std::string_view marker_;  // what remains to be served of the marker line after a line
};

struct Entry {
    const char* section;
    std::string* value;
    NameState* state;
    bool sectionSeen = false;
    bool keyFound = false;
};

struct Entries {
    Entry rom;
    Entry matrix;
    const MarkedLines* lines;
};

// Profile files conventionally quote a value to show where it begins and ends; the quotes are
// not part of the name.
std::string Unquote(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

// inih calls this for every name=value line. The first occurrence of a key in a section wins,
// as with the classic profile-file reader.
int TakeFileName(void* user, const char* section, const char* name, const char* value) {
    auto* entries = static_cast<Entries*>(user);
    for (Entry* entry : {&entries->rom, &entries->matrix}) {
        if (strcasecmp(section, entry->section) != 0) continue;
        entry->sectionSeen = true;
        if (!entry->keyFound && strcasecmp(name, "FileName") == 0 &&
            entries->lines->LineIsKeyLine()) {
            *entry->value = Unquote(value);
            entry->keyFound = true;
        }
    }
    return 1;
}

// Debian's libinih exposes its parser options as process-wide variables; nothing else in the
// bench uses inih, so they are set once. A file name is a value to be taken as written: a ";"
// inside it is not a comment, an indented next line is not part of it, and a long path is not
// split at the default 200-character line buffer (the line buffer may grow to the longest line
// a settings file within the size bound can hold, plus inih's three bytes).
void ConfigureIniParser() {
    static const bool configured = [] {
        ini_allow_inline_comments = false;
        ini_allow_multiline = false;
        ini_use_stack = false;
        ini_allow_realloc = true;
        ini_max_line = static_cast<int>(kMaxSettingsBytes + 3);
        return true;
    }();
    (void)configured;
}

BenchSettings WithFileState(std::filesystem::path settingsFile, NameState state,
                            std::string fileError = {}) {
    BenchSettings settings;
    settings.romState = settings.matrixState = state;
    settings.settingsFile = std::move(settingsFile);
    settings.fileError = std::move(fileError);
    return settings;
}

std::string ErrorText(int error) { return std::generic_category().message(error); }

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads the whole settings file into `text`, or says why not. O_NONBLOCK makes opening a FIFO
// return at once (it is then refused as not a regular file) and is without effect on a regular
// file. At most kMaxSettingsBytes + 1 bytes are read, so that a file which grows while it is
// read cannot grow memory either.
NameState ReadSettingsFile(const std::filesystem::path& file, std::string& text, int& error) {
    const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        error = errno;
        return error == ENOENT ? NameState::FileMissing : NameState::FileUnreadable;
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        error = errno;
        return NameState::FileUnreadable;
    }
    if (!S_ISREG(status.st_mode)) return NameState::NotRegularFile;
    const auto size = static_cast<std::size_t>(status.st_size);
    if (size > kMaxSettingsBytes) return NameState::FileTooLarge;

    constexpr std::size_t kReadLimit = kMaxSettingsBytes + 1;
    text.resize(size + 1);  // one byte more shows whether the file grew
    std::size_t total = 0;
    while (total < kReadLimit) {
        if (total == text.size()) text.resize(kReadLimit);
        const ssize_t got = ::read(fd.get(), text.data() + total, text.size() - total);
        if (got < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return NameState::FileUnreadable;
        }
        if (got == 0) break;
        total += static_cast<std::size_t>(got);
    }
    text.resize(total);
    return total > kMaxSettingsBytes ? NameState::FileTooLarge : NameState::Set;
}

NameState FinalState(const Entry& entry) {
    if (entry.keyFound) return entry.value->empty() ? NameState::EmptyValue : NameState::Set;
    return entry.sectionSeen ? NameState::KeyMissing : NameState::SectionMissing;
}

const char* SectionOf(SettingsEntry entry) {
    return entry == SettingsEntry::RomListing ? "Write" : "Read";
}

}  // namespace

BenchSettings ParseSettings(std::string_view text, std::filesystem::path settingsFile) {
    if (text.size() > kMaxSettingsBytes) {
        return WithFileState(std::move(settingsFile), NameState::FileTooLarge);
    }
    BenchSettings settings;
    settings.settingsFile = std::move(settingsFile);
    // inih takes each line as a C string, so a NUL byte ends the text.
    text = text.substr(0, text.find('\0'));
    ConfigureIniParser();
    // Lines inih cannot parse are passed over; only running out of memory stops it.
    MarkedLines lines(text);
    Entries entries{{"Write", &settings.RomFileName, &settings.romState},
                    {"Read", &settings.MatrixFileName, &settings.matrixState},
                    &lines};
    if (ini_parse_stream(MarkedLines::Read, &lines, TakeFileName, &entries) == -2) {
        return WithFileState(std::move(settings.settingsFile), NameState::FileUnreadable,
                             ErrorText(ENOMEM));
    }
    settings.romState = FinalState(entries.rom);
    settings.matrixState = FinalState(entries.matrix);
    return settings;
}

BenchSettings LoadSettings(const std::filesystem::path& dir) {
    const std::filesystem::path relative = dir / kSettingsFileName;
    std::error_code ignored;
    std::filesystem::path file = std::filesystem::absolute(relative, ignored);
    if (file.empty()) file = relative;

    std::string text;
    int error = 0;
    const NameState state = ReadSettingsFile(file, text, error);
    if (state != NameState::Set) {
        return WithFileState(std::move(file), state, error != 0 ? ErrorText(error) : "");
    }
    return ParseSettings(text, std::move(file));
}

const std::string& FileNameOf(const BenchSettings& settings, SettingsEntry entry) {
    return entry == SettingsEntry::RomListing ? settings.RomFileName : settings.MatrixFileName;
}

NameState StateOf(const BenchSettings& settings, SettingsEntry entry) {
    return entry == SettingsEntry::RomListing ? settings.romState : settings.matrixState;
}

std::string DescribeEmptyName(const BenchSettings& settings, SettingsEntry entry) {
    std::string subject = "the settings file";
    if (!settings.settingsFile.empty()) {
        subject.append(" \"").append(settings.settingsFile.string()).append("\"");
    }
    const std::string section = std::string("[") + SectionOf(entry) + "]";
    switch (StateOf(settings, entry)) {
        case NameState::Set:
            return {};
        case NameState::FileMissing:
            return subject + " does not exist";
        case NameState::NotRegularFile:
            return subject + " is not a regular file";
        case NameState::FileTooLarge:
            static_assert(kMaxSettingsBytes == 1024 * 1024, "the message names the bound");
            return subject + " is larger than 1 MiB";
        case NameState::FileUnreadable:
            return subject + " cannot be read: " + settings.fileError;
        case NameState::SectionMissing:
            return subject + " has no " + section + " section";
        case NameState::KeyMissing:
            return subject + " has no FileName key in its " + section + " section";
        case NameState::EmptyValue:
            return subject + " has an empty FileName in its " + section + " section";
    }
    return {};
}

std::string NoFileNameMessage(const BenchSettings& settings, SettingsEntry entry) {
    std::string message = "No file name is set for the ";
    message += entry == SettingsEntry::RomListing ? "ROM listing file" : "matrix file";
    const std::string reason = DescribeEmptyName(settings, entry);
    if (!reason.empty()) message.append(": ").append(reason);
    return message;
}
