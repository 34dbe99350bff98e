#pragma once

#include "platform/ftpChannel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QIODevice;
class ftpWorker;
struct ftpJob;

// An FTP client with queued commands, on libcurl. Every call only queues a command and returns
// its id; the commands run one at a time in queue order, and each is reported on this object's
// thread by commandStarted(id), then commandFinished(id, error). done(error) follows when the
// queue has run empty. The network work happens on a worker thread; this thread never waits for
// it. A failed command drops the commands queued behind it.
//
// The connect ends as soon as the server has greeted; the login then opens the session's
// control connection, on which the uploads run (passive mode).
class ftpClient : public ftpChannel
{
    Q_OBJECT
public:
    explicit ftpClient(QObject* parent = nullptr);
    ~ftpClient() override;

    int connectToHost(const QString& host, quint16 port = 21) override;
    // An empty user logs in as "anonymous".
    int login(const QString& user = QString(), const QString& password = QString()) override;
    // Sends the device's content from its position on, under remoteName in the login's current
    // folder. The device is opened for reading when it is not open, read to its end while sending,
    // and left open. A local file is read by the worker through a descriptor of its own; any other
    // device is read on this object's thread.
    int put(QIODevice* device, const QString& remoteName, TransferType type = Binary) override;
    // An upload during which no byte moves for this long fails with TransferFailed, so that a
    // server that stops reading, or never confirms the end, does not hold it for ever. Taken by
    // the uploads that start after the call.
    static constexpr int defaultTransferTimeoutMs = 30000;
    void setTransferTimeout(int milliseconds) { transferTimeoutMs = milliseconds; }
    // Says goodbye to the server and ends the session.
    int close();
    // Ends the running command and the session at once (the network is cut, even mid-transfer)
    // and drops the queue. No further signal reports the aborted commands.
    void abort() override;

    // While commandFinished is delivered: the command that has just finished.
    Command currentCommand() const override;
    int currentId() const;
    bool hasPendingCommands() const;
    Error error() const { return lastError; }
    QString errorString() const { return lastErrorString; }

Q_SIGNALS:
    void commandStarted(int id);
    void done(bool error);

private:
    struct command
    {
        int id = 0;
        Command type = None;
        QString host;
        quint16 port = 21;
        QString user;
        QString password;
        QPointer<QIODevice> device;
        QString remoteName;
        TransferType transferType = Binary;
        bool started = false;
    };

    int enqueue(command next);
    void scheduleNextCommand();
    void startNextCommand();
    void startConnect(const command& current);
    void startPut(const command& current);
    ftpJob jobFor(const command& current) const;
    void finishCurrent(Error error, const QString& message);
    void endSession();
    void feedUpload();
    void handleWorkerResult(int id, int error, const QString& message);
    void handleWorkerProgress(int id, qint64 sent, qint64 total);
    void handleDataWanted(int id);

    QList<command> pending; // the head is the running command once started
    int nextId = 1;
    bool startScheduled = false;
    // Changed by abort(), so that work scheduled before it knows it is void.
    quint64 generation = 0;
    int transferTimeoutMs = defaultTransferTimeoutMs;
    Error lastError = NoError;
    QString lastErrorString;

    QPointer<ftpWorker> session; // deletes itself once its thread has ended
    bool loggedIn = false;
    QPointer<QIODevice> uploadDevice;
    qint64 uploadStart = 0;
    qint64 uploadSent = 0;
    bool readByWorker = false;
    bool feeding = false;
};

// The names of ftpClient::Command, indexed by its values, for the log.
extern const QStringList ftpCommandNames;
