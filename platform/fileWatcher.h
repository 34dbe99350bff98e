#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// What the manager asks of the watcher over the stick's folders and files: the calls and notices
// of QFileSystemWatcher, and the files of one batch reported together. stickWatcher is the system's.
class fileWatcher : public QObject
{
    Q_OBJECT
public:
    explicit fileWatcher(QObject* parent = nullptr) : QObject(parent) {}
    ~fileWatcher() override;

    // True when the path is watched afterwards.
    virtual bool addPath(const QString& path) = 0;
    virtual bool removePath(const QString& path) = 0;
    // In the order the paths were added.
    virtual QStringList files() const = 0;
    virtual QStringList directories() const = 0;
    virtual int fileCount() const = 0;

Q_SIGNALS:
    void directoryChanged(const QString& path);
    void fileChanged(const QString& path);
    // The files of one batch, in the order reported, after their fileChanged.
    void filesChanged(const QStringList& paths);
};
