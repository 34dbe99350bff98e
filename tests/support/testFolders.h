#pragma once

#include <QByteArray>
#include <QString>

// Small helpers to lay out real files and folders for tests.
namespace testFolders {
// Writes the bytes to the path, creating parent folders; false on failure.
bool writeFile(const QString& path, const QByteArray& bytes = QByteArray());
QByteArray readFile(const QString& path);
// Bytes that differ from block to block, for files whose content must arrive unchanged.
QByteArray patterned(qint64 size);
} // namespace testFolders
