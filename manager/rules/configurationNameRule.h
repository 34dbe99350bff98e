#pragma once

#include <QString>

// How a configuration's new file name is formed and when it is refused; no window needed.
namespace configurationNameRule {

enum class verdict
{
    Accepted,
    // empty, blanks only, or not a plain name ("/", NUL, "." or ".."; on a FAT stick also a
    // character that FAT names cannot hold)
    NoInput,
    Exists // a file answers to the new path (on a FAT stick, also in another letter case)
};

struct result
{
    verdict outcome = verdict::NoInput;
    QString newPath; // set when accepted
};

// True for the file-system types whose names follow FAT's rules: vfat, msdos and exFAT, mounted
// by the kernel or through fusefat.
bool isFatType(const QString& fileSystemType);
// True when a FAT name cannot hold the name: one of " * / : < > ? \ | or a control character.
bool refusedByFat(const QString& name);

// The old path's folder, the name, "." and the old path's extension (the text after its last ".").
QString newPath(const QString& oldPath, const QString& name);
// The whole check of a typed name for the configuration at oldPath, on a stick with FAT names or
// not. The name is the typed text with blanks at both ends removed and every inner run of white
// space made one blank.
result check(const QString& oldPath, const QString& typed, bool fatNames = false);

} // namespace configurationNameRule
