#include "settings.h"

#include <ini.h>
#include <strings.h>

#include <QDir>
#include <QFile>

namespace {

struct Wanted {
    const char* section;
    std::string* value;
    bool found = false;
};

// inih calls this for every name=value line. The first occurrence of a key in a section wins,
// as with the classic profile-file reader.
int TakeFileName(void* user, const char* section, const char* name, const char* value) {
    auto* wanted = static_cast<Wanted*>(user);
    if (strcasecmp(name, "FileName") != 0) return 1;
    for (Wanted* w = wanted; w->section != nullptr; ++w) {
        if (!w->found && strcasecmp(section, w->section) == 0) {
            *w->value = value;
            w->found = true;
        }
    }
    return 1;
}

// Debian's libinih exposes its parser options as variables. A file name is a value to be
// taken as written: a ";" inside it is not a comment, an indented next line is not part of
// it, and a long path is not split at the default 200-character line buffer.
void ConfigureIniParser() {
    ini_allow_inline_comments = false;
    ini_allow_multiline = false;
    ini_use_stack = false;
    ini_allow_realloc = true;
    ini_max_line = 64 * 1024;
}

}  // namespace

BenchSettings LoadSettings(const QString& dir) {
    BenchSettings settings;
    Wanted wanted[] = {
        {"Write", &settings.RomFileName},
        {"Read", &settings.MatrixFileName},
        {nullptr, nullptr},
    };
    // A file that cannot be opened leaves both names empty, which is all a missing settings
    // file deserves; lines inih cannot parse are passed over likewise.
    QFile file(QDir(dir).filePath(QLatin1String(kSettingsFileName)));
    if (!file.open(QIODevice::ReadOnly)) return settings;
    // inih ends lines at LF only. A CR alone ends a line too, as in the matrix file, so that a
    // file saved with CR line ends reads line by line instead of putting a CR and the lines
    // after it into a file name.
    QByteArray text = file.readAll();
    text.replace("\r\n", "\n").replace('\r', '\n');
    ConfigureIniParser();
    ini_parse_string(text.constData(), TakeFileName, wanted);
    return settings;
}
