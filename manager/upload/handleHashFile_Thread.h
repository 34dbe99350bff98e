#pragma once

#include "workers/fileWorkerThread.h"

#include <QByteArray>
#include <QString>

#include <atomic>

// Takes the SHA-1 of a job collection off the GUI thread: a large file on a slow stick takes
// seconds to read, and the window must answer meanwhile. Reports the digest by digestReady
// (queued to the receiver's thread) and deletes itself once it has ended. It counts among the
// file workers, so that the program's exit waits for it.
class handleHashFile_Thread : public fileWorkerThread
{
    Q_OBJECT
public:
    explicit handleHashFile_Thread(const QString& qmfFilePath);
    ~handleHashFile_Thread() override;

    // Gives the reading up at the next block; nothing is reported then. Any thread.
    void cancel();

Q_SIGNALS:
    // 40 lower-case hex characters; empty when the file cannot be read.
    void digestReady(const QByteArray& digest);

protected:
    void run() override;

private:
    QString qmfFilePath;
    std::atomic<bool> cancelled{false};
};
