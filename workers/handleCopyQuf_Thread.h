#pragma once

#include "workers/fileWorkerThread.h"

#include <QFileInfo>
#include <QString>

// Copies one update package to an exact, already free path on the stick. Created unstarted; the
// copy queue starts it. A failed copy (the path taken meanwhile, reached through a link, the stick
// full or gone, the package cut while it was read, a stop asked) emits nothing and leaves nothing:
// only finished() follows.
class handleCopyQuf_Thread : public fileWorkerThread
{
    Q_OBJECT
public:
    handleCopyQuf_Thread(QFileInfo source, QString destination, QObject* parent = nullptr);
    ~handleCopyQuf_Thread() override;

Q_SIGNALS:
    // The worker itself and the path of the copy.
    void qufCopyDone(QObject* worker, const QString& destination);

protected:
    void run() override;

private:
    QFileInfo source;
    // Resolved on the creating thread: the current folder may change there while the copy runs.
    QString sourcePath;
    QString destination;
};
