// The decoder ROM as assembler source, and its atomic replacement on disk.
#include "matrixdecoder/rom_listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "matrixdecoder/io_error.h"

namespace matrixdecoder {
namespace {

constexpr int kEntriesPerLine = 8;
constexpr char kLineEnd[] = "\r\n";
constexpr char kLinePrefix[] = "        db      ";  // 8 spaces, "db", 6 spaces

void AppendTable(std::string& text, const char* label,
                 const std::array<std::uint8_t, kSyndromeCount>& table) {
    text += label;
    text += kLineEnd;
    for (int line = 0; line < kSyndromeCount / kEntriesPerLine; ++line) {
        text += kLinePrefix;
        for (int e = 0; e < kEntriesPerLine; ++e) {
            char entry[8];
            std::snprintf(entry, sizeof entry, "%03Xh,", table[line * kEntriesPerLine + e]);
            text += entry;
        }
        text.pop_back();  // no comma after the last entry
        text += kLineEnd;
    }
}

std::string SystemReason(int error) { return std::strerror(error); }

// Mode for a new listing: the previous file's, or what a plain create would give.
mode_t ListingMode(const std::string& fileName) {
    struct stat previous {};
    if (::stat(fileName.c_str(), &previous) == 0 && S_ISREG(previous.st_mode)) {
        return previous.st_mode & 07777;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Writes all of text to fd, retrying short writes; returns 0 or the errno of the failure.
int WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return 0;
}

}  // namespace

std::string RomListingText(const DecoderRom& rom) {
    std::string text;
    text.reserve(kListingBytes);
    AppendTable(text, "DecROM_A:", rom.decRomA);
    AppendTable(text, "DecROM_B:", rom.decRomB);
    text += "        end";
    text += kLineEnd;
    return text;
}

void WriteRomListing(const std::string& fileName, const DecoderRom& rom) {
    RequireFileName(fileName, "ROM listing file");
    const std::string text = RomListingText(rom);

    // The temporary file lives beside the target so that the rename cannot cross file systems.
    std::vector<char> tempName(fileName.begin(), fileName.end());
    for (const char c : std::string_view(".tmpXXXXXX")) tempName.push_back(c);
    tempName.push_back('\0');
    const int fd = ::mkstemp(tempName.data());
    if (fd < 0) throw IoError(fileName, "cannot create: " + SystemReason(errno));

    auto fail = [&](const std::string& what, int error) {
        ::unlink(tempName.data());
        throw IoError(fileName, what + ": " + SystemReason(error));
    };
    if (::fchmod(fd, ListingMode(fileName)) != 0) {
        const int error = errno;
        ::close(fd);
        fail("cannot create", error);
    }
    if (const int error = WriteAll(fd, text); error != 0) {
        ::close(fd);
        fail("cannot write", error);
    }
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        fail("cannot write", error);
    }
    if (::close(fd) != 0) fail("cannot close", errno);
    if (::rename(tempName.data(), fileName.c_str()) != 0) fail("cannot replace", errno);
}

}  // namespace matrixdecoder
