#pragma once

#include "platform/ftpProtocol.h"

#include <QObject>
#include <QString>

class QIODevice;

// What the upload dialog asks of an FTP connection: queued commands, each answered by
// commandFinished(id, error) in queue order, and the upload's progress. ftpClient is the system's.
class ftpChannel : public QObject, public ftpProtocol
{
    Q_OBJECT
public:
    explicit ftpChannel(QObject* parent = nullptr) : QObject(parent) {}
    ~ftpChannel() override;

    // Each call queues a command and returns its id.
    virtual int connectToHost(const QString& host, quint16 port) = 0;
    virtual int login(const QString& user, const QString& password) = 0;
    virtual int put(QIODevice* device, const QString& remoteName, TransferType type) = 0;
    // Ends the session at once and drops the queue; nothing of it is reported afterwards.
    virtual void abort() = 0;
    // While commandFinished is delivered: the command that has just finished.
    virtual Command currentCommand() const = 0;

Q_SIGNALS:
    void commandFinished(int id, bool error);
    void dataTransferProgress(qint64 done, qint64 total);
};
