/*
 * Records watched paths in two lists, split by whether each path is a folder when it is added. It
 * turns the test's tellFolder and tellFiles calls into the watcher's signals. maker() hands out
 * new watchers and points the caller's QPointer at the newest.
 */
#include "support/fakeWatcher.h"

#include <QFileInfo>

fakeWatcher::fakeWatcher(const QStringList& paths, QObject* parent) : fileWatcher(parent)
{
    for (const QString& path : paths)
        addPath(path);
}

platformServices::watcherMaker fakeWatcher::maker(QPointer<fakeWatcher>& made)
{
    // made is captured by reference, so the QPointer passed in must outlive the returned maker.
    return [&made](const QStringList& paths, QObject* parent) -> fileWatcher* {
        auto* watcher = new fakeWatcher(paths, parent);
        made = watcher;
        return watcher;
    };
}

// Folders keep the name they were given; a folder is what exists as one now.
bool fakeWatcher::addPath(const QString& path)
{
    const QFileInfo info(path);
    // Missing paths and symbolic links are refused with false and are not kept.
    if (!info.exists() || info.isSymLink())
        return false;
    QStringList& list = info.isDir() ? watchedFolders : watchedFiles;
    if (!list.contains(path))
        list << path;
    return true;
}

bool fakeWatcher::removePath(const QString& path)
{
    // Removes the path from whichever list holds it; the result is true only if a list held it.
    return watchedFiles.removeAll(path) + watchedFolders.removeAll(path) > 0;
}

void fakeWatcher::tellFiles(const QStringList& paths)
{
    for (const QString& path : paths)
        Q_EMIT fileChanged(path);
    Q_EMIT filesChanged(paths);
}
