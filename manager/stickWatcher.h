#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

class QFileSystemWatcher;

// The manager's watcher over the stick's folders and files, with the calls and notices of
// QFileSystemWatcher. QFileSystemWatcher looks every new path up in a plain list of all that it
// watches, so that watching n files one by one costs n² string comparisons (seconds for 20 000
// job collections); this one spreads the paths over inner watchers of a bounded size and finds
// a path's watcher by hash.
class stickWatcher : public QObject
{
    Q_OBJECT
public:
    explicit stickWatcher(const QStringList& paths, QObject* parent = nullptr);

    // True when the path is watched afterwards.
    bool addPath(const QString& path);
    bool removePath(const QString& path);
    // In the order the paths were added, as far as the inner watchers keep it.
    QStringList files() const;
    QStringList directories() const;
    int fileCount() const;

    static constexpr int pathsPerWatcher = 2048;

Q_SIGNALS:
    void directoryChanged(const QString& path);
    void fileChanged(const QString& path);

private:
    QFileSystemWatcher* watcherWithRoom();
    static bool watches(const QFileSystemWatcher* watcher, const QString& path);

    QList<QFileSystemWatcher*> watchers;
    QHash<QString, QFileSystemWatcher*> watcherOf;
};
