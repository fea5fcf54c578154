// The settings file "quorvel.ini": which matrix file to read and which listing file to write.
//
//   [Write]
//   FileName=rom.asm      the ROM listing (RomFileName)
//   [Read]
//   FileName=matrix.txt   the parity-check matrix (MatrixFileName)
//
// How to call: the bench calls LoadSettings with the executable's directory once at start-up;
// ParseSettings does the same on text already in memory. Neither throws for a bad file: a name
// that cannot be had stays empty, and BenchSettings records why, so that the message shown when
// the empty name is used (NoFileNameMessage) says which settings file was read and what was
// wrong with it. Qt-free; links only libinih.
//
// The rules: section and key names are compared without regard to case; a key line has an "=",
// and its key is all before the first one (a line such as "FileName: rom.asm" holds no key);
// the first FileName in a section wins; a value is taken whole, as written after "=" with
// surrounding blanks removed (no length cut, no inline comments), and a value that both starts
// and ends with a double quote has those two quotes removed. Lines end at CR, CR LF or LF; a NUL
// byte ends the text. Relative names are later resolved against the current directory.
//
// The file must be a regular file of at most kMaxSettingsBytes: it is opened without blocking
// (a FIFO or a device never holds up the start) and never read beyond that bound plus one byte.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

inline constexpr char kSettingsFileName[] = "quorvel.ini";

// A settings file larger than this is refused ("is larger than 1 MiB").
inline constexpr std::size_t kMaxSettingsBytes = std::size_t{1} << 20;

// Why a name is what it is. Set is the only state with a non-empty name; the file states apply
// to both names alike.
enum class NameState {
    Set,             // the key gave a non-empty value
    FileMissing,     // no settings file (open said "No such file or directory")
    NotRegularFile,  // a directory, FIFO, device or socket
    FileTooLarge,    // more than kMaxSettingsBytes
    FileUnreadable,  // open or read failed; BenchSettings::fileError holds the reason
    SectionMissing,  // the file has no such section
    KeyMissing,      // the section has no FileName key
    EmptyValue,      // the key is there, its value empty (also FileName="")
};

// Which of the two names.
enum class SettingsEntry {
    RomListing,  // [Write] FileName
    Matrix,      // [Read] FileName
};

struct BenchSettings {
    std::string RomFileName;
    std::string MatrixFileName;
    NameState romState = NameState::FileMissing;
    NameState matrixState = NameState::FileMissing;
    // The settings file as named in messages: an absolute path from LoadSettings, whatever the
    // caller gave ParseSettings.
    std::filesystem::path settingsFile;
    // The operating system's reason when the state is FileUnreadable ("Permission denied").
    std::string fileError;
};

// Reads "quorvel.ini" in `dir` (the executable's directory in the bench, never the current
// one). A missing, unreadable or unsuitable file gives empty names and the state saying why.
BenchSettings LoadSettings(const std::filesystem::path& dir);

// The same reading rules on `text`, the settings file's whole contents; `settingsFile` is only
// recorded for the messages. Text longer than kMaxSettingsBytes gives FileTooLarge.
BenchSettings ParseSettings(std::string_view text, std::filesystem::path settingsFile = {});

// The name of `entry` and its state.
const std::string& FileNameOf(const BenchSettings& settings, SettingsEntry entry);
NameState StateOf(const BenchSettings& settings, SettingsEntry entry);

// Why the name of `entry` is empty, as the tail of a sentence, e.g.
//   the settings file "/opt/bench/quorvel.ini" has no [Read] section
//   the settings file "/opt/bench/quorvel.ini" cannot be read: Permission denied
// Empty when the name is set.
std::string DescribeEmptyName(const BenchSettings& settings, SettingsEntry entry);

// The whole message for using the empty name of `entry`, e.g.
//   No file name is set for the matrix file: the settings file "/opt/bench/quorvel.ini" does
//   not exist
// ("ROM listing file" for the listing, the words the file layer uses for it).
std::string NoFileNameMessage(const BenchSettings& settings, SettingsEntry entry);
