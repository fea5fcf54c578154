// The settings file "quorvel.ini": which matrix file to read and which listing file to write.
//
//   [Write]
//   FileName=rom.asm      the ROM listing (RomFileName)
//   [Read]
//   FileName=matrix.txt   the parity-check matrix (MatrixFileName)
//
// Section and key names are compared without regard to case. A missing file, section or key
// gives an empty name and no message; the file layer refuses an empty name when it is used.
// Values are taken whole, as written after "=" with surrounding blanks removed: no length cut,
// no inline comments. Relative names are later resolved against the current directory.
#pragma once

#include <QString>
#include <string>

inline constexpr char kSettingsFileName[] = "quorvel.ini";

struct BenchSettings {
    std::string RomFileName;
    std::string MatrixFileName;
};

// Reads "quorvel.ini" in the given directory (the executable's directory in the bench).
BenchSettings LoadSettings(const QString& dir);
