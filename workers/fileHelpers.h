#pragma once

#include <QString>

// A path of the same folder and kind that nothing occupies yet: a taken "conf.vrc" becomes
// "conf(2).vrc", then "conf(3).vrc" and so on. The caller copies afterwards without overwriting,
// so a file that appears in between makes the copy fail rather than replace it.
QString findSuitableName(const QString& path);

// Lower-case hex SHA-1 of the file's contents, or "none" when it cannot be read.
QString getFileHash(const QString& path);
