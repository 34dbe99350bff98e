/*
 * Spreads the watched paths over child QFileSystemWatchers. New paths go only to the newest child,
 * and only while it holds fewer than pathsPerWatcher, so no child grows past that. A hash from
 * each path to its watcher lets add and remove go straight to it. Every child's notices are
 * forwarded through this object's own signals.
 */
#include "manager/stickWatcher.h"

#include <QFileSystemWatcher>

stickWatcher::stickWatcher(const QStringList& paths, QObject* parent) : QObject(parent)
{
    for (const QString& path : paths)
        addPath(path);
}

bool stickWatcher::watches(const QFileSystemWatcher* watcher, const QString& path)
{
    return watcher->files().contains(path) || watcher->directories().contains(path);
}

QFileSystemWatcher* stickWatcher::watcherWithRoom()
{
    if (!watchers.isEmpty()) {
        QFileSystemWatcher* last = watchers.last();
        // Only the last watcher is considered, so room that removals free in earlier ones is not
        // reused.
        if (last->files().size() + last->directories().size() < pathsPerWatcher)
            return last;
    }
    auto* watcher = new QFileSystemWatcher(this);
    connect(watcher, &QFileSystemWatcher::directoryChanged, this, &stickWatcher::directoryChanged);
    connect(watcher, &QFileSystemWatcher::fileChanged, this, &stickWatcher::fileChanged);
    watchers << watcher;
    return watcher;
}

bool stickWatcher::addPath(const QString& path)
{
    // A watch ends by itself when its file goes; the hash may still name the watcher then.
    if (QFileSystemWatcher* known = watcherOf.value(path)) {
        if (watches(known, path))
            return true;
        // The stale entry is dropped, so the path is added afresh, perhaps to another watcher.
        watcherOf.remove(path);
    }
    QFileSystemWatcher* watcher = watcherWithRoom();
    if (!watcher->addPath(path))
        return false;
    watcherOf.insert(path, watcher);
    return true;
}

bool stickWatcher::removePath(const QString& path)
{
    QFileSystemWatcher* watcher = watcherOf.take(path);
    // take drops the hash entry even when the inner removal fails; a path that is not in the hash
    // gives false.
    return watcher && watcher->removePath(path);
}

QStringList stickWatcher::files() const
{
    QStringList all;
    for (const QFileSystemWatcher* watcher : watchers)
        all += watcher->files();
    return all;
}

int stickWatcher::fileCount() const
{
    int count = 0;
    for (const QFileSystemWatcher* watcher : watchers)
        count += int(watcher->files().size());
    return count;
}

QStringList stickWatcher::directories() const
{
    QStringList all;
    for (const QFileSystemWatcher* watcher : watchers)
        all += watcher->directories();
    return all;
}
