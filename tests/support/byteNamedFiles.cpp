#include "byteNamedFiles.h"

#include "platform/nativeFileSystem.h"

#include <QFile>

namespace byteNamedFiles {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file;
    return nativeFileSystem::openFile(file, path, QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file;
    if (!nativeFileSystem::openFile(file, path, QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QStringList entries(const QString& folder)
{
    QStringList names;
    for (const nativeFileSystem::entry& e : nativeFileSystem::listFolder(folder))
        names << e.name;
    names.sort();
    return names;
}

void removeContent(const QString& folder)
{
    for (const nativeFileSystem::entry& e : nativeFileSystem::listFolder(folder)) {
        const QString path = folder + QLatin1Char('/') + e.name;
        if (e.kind == nativeFileSystem::EntryKind::Folder) {
            removeContent(path);
            nativeFileSystem::removeFolder(path);
        } else {
            nativeFileSystem::removeFile(path);
        }
    }
}

} // namespace byteNamedFiles
