#pragma once

#include <QString>

// How a configuration's new file name is formed and when it is refused; no window needed.
namespace configurationNameRule {

enum class verdict
{
    Accepted,
    NoInput, // empty, blanks only, or not a plain name ("/", NUL, "." or "..")
    Exists   // a file answers to the new path (on a FAT stick, also in another letter case)
};

struct result
{
    verdict outcome = verdict::NoInput;
    QString newPath; // set when accepted
};

// The old path's folder, the name, "." and the old path's extension (the text after its last ".").
QString newPath(const QString& oldPath, const QString& name);
// The whole check of a typed name for the configuration at oldPath. The name is the typed text
// with blanks at both ends removed and every inner run of white space made one blank.
result check(const QString& oldPath, const QString& typed);

} // namespace configurationNameRule
