#pragma once

#include "platform/fileWatcher.h"
#include "platform/platformServices.h"

#include <QPointer>

// A watcher that watches nothing: it keeps the paths it is given (each once) and tells only
// what the test tells through it.
class fakeWatcher : public fileWatcher
{
    Q_OBJECT
public:
    explicit fakeWatcher(const QStringList& paths, QObject* parent = nullptr);

    // Makes fake watchers; made follows the last one.
    static platformServices::watcherMaker maker(QPointer<fakeWatcher>& made);

    bool addPath(const QString& path) override;
    bool removePath(const QString& path) override;
    QStringList files() const override { return watchedFiles; }
    QStringList directories() const override { return watchedFolders; }
    int fileCount() const override { return int(watchedFiles.size()); }

    // A folder's notice, as the system's watcher tells it.
    void tellFolder(const QString& path) { Q_EMIT directoryChanged(path); }
    // Files' notices of one batch: each, then the batch.
    void tellFiles(const QStringList& paths);

private:
    QStringList watchedFiles;
    QStringList watchedFolders;
};
