#pragma once

#include <QString>
#include <QStringList>

// The free-name rule on the file name of path (its folder stays as it is, whatever it holds): a
// taken "conf.vrc" becomes "conf(2).vrc", then "conf(3).vrc" and so on. A name without a number
// in parentheses gets its first "(2)" before each occurrence of the first of extensions (with
// their dots, compared with case) that it holds. Names are looked up by their bytes.
QString findSuitableFileName(const QString& path, const QStringList& extensions);

// The rule for the Solvik configurations, job collections and update packages (".vrc", ".qmf",
// ".quf"). The caller copies afterwards without replacing, so a file that appears in between
// makes the copy fail rather than be overwritten.
QString findSuitableName(const QString& path);

// Lower-case hex SHA-1 of the file's contents, or "none" when it cannot be read (or is a link
// and followLinks is not set).
QString getFileHash(const QString& path, bool followLinks = true);
