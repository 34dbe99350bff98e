/*
 * Handles test files through nativeFileSystem, so that names go by their bytes. tree and
 * removeContent both walk folders recursively with listFolder: tree flattens everything into
 * sorted lines for a test to compare, and removeContent empties each folder depth first.
 */
#include "byteNamedFiles.h"

#include "platform/nativeFileSystem.h"

#include <QFile>

#include <cstdio>
#include <fcntl.h>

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

bool rename(const QString& from, const QString& to)
{
    // With AT_FDCWD, relative paths start from the current folder; RENAME_NOREPLACE makes the call
    // fail instead of replacing an existing target.
    return ::renameat2(AT_FDCWD, nativeFileSystem::encodeName(from).constData(), AT_FDCWD,
                       nativeFileSystem::encodeName(to).constData(), RENAME_NOREPLACE) == 0;
}

QStringList entries(const QString& folder)
{
    QStringList names;
    for (const nativeFileSystem::entry& e : nativeFileSystem::listFolder(folder))
        names << e.name;
    names.sort();
    return names;
}

QString fileLine(const QString& name, const QByteArray& content)
{
    // For example, a file "a" holding "hi" gives "a=6869".
    return name + QLatin1Char('=') + QString::fromLatin1(content.toHex());
}

namespace {
void addTree(const QString& folder, const QString& prefix, QStringList& lines)
{
    for (const nativeFileSystem::entry& e : nativeFileSystem::listFolder(folder)) {
        const QString path = folder + QLatin1Char('/') + e.name;
        const QString name = prefix + e.name;
        if (e.kind == nativeFileSystem::EntryKind::Folder) {
            lines << name + QLatin1Char('/');
            addTree(path, name + QLatin1Char('/'), lines);
        } else if (e.kind == nativeFileSystem::EntryKind::Link) {
            // A link shows its target and is never followed, so the walk neither leaves folder
            // through it nor loops.
            lines << name + QStringLiteral(" -> ") + QFile::symLinkTarget(path);
        } else if (e.kind == nativeFileSystem::EntryKind::File) {
            lines << fileLine(name, readFile(path));
        } else {
            lines << name + QStringLiteral(" (neither file, folder nor link)");
        }
    }
}
} // namespace

QStringList tree(const QString& folder)
{
    QStringList lines;
    addTree(folder, QString(), lines);
    // Sorting the whole list makes the order independent of the listing's, and puts a folder's
    // line before its content, since "sub/" sorts before "sub/x=...".
    lines.sort();
    return lines;
}

void removeContent(const QString& folder)
{
    for (const nativeFileSystem::entry& e : nativeFileSystem::listFolder(folder)) {
        const QString path = folder + QLatin1Char('/') + e.name;
        if (e.kind == nativeFileSystem::EntryKind::Folder) {
            // The content goes first so that the folder is empty when it is removed; links fall to
            // removeFile and are never followed.
            removeContent(path);
            nativeFileSystem::removeFolder(path);
        } else {
            nativeFileSystem::removeFile(path);
        }
    }
}

} // namespace byteNamedFiles
