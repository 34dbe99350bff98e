#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Files of the tests by the bytes of their names, for names that are not UTF-8 (written into a
// path as nativeFileSystem::decodeName gives them) and for the hidden names a listing must see.
namespace byteNamedFiles {
// Writes the bytes to a new or truncated file; the folder must exist.
bool writeFile(const QString& path, const QByteArray& bytes);
// Empty when the file cannot be read.
QByteArray readFile(const QString& path);
// Every entry of the folder, by name, sorted; hidden ones too.
QStringList entries(const QString& folder);
// Renames a file or folder, replacing nothing.
bool rename(const QString& from, const QString& to);
// Every folder, file and link below folder, never through a link, sorted, each with what it holds:
// "sub/" for a folder, "sub/name=<hex of the content>" for a file, "name -> <target>" for a link.
// What a test compares before and after.
QStringList tree(const QString& folder);
QString fileLine(const QString& name, const QByteArray& content);
// Removes everything below folder (Qt's own removal misses names that are not UTF-8).
void removeContent(const QString& folder);
} // namespace byteNamedFiles
