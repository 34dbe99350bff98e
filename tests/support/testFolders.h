#pragma once

#include <QByteArray>
#include <QString>

// Small helpers to lay out real files and folders for tests.
namespace testFolders {
// Writes the bytes to the path, creating parent folders; false on failure.
bool writeFile(const QString& path, const QByteArray& bytes = QByteArray());
QByteArray readFile(const QString& path);
} // namespace testFolders
