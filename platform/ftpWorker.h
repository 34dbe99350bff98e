#pragma once

#include "platform/ftpProtocol.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <deque>

// One command for the session's thread.
struct ftpJob
{
    int id = 0;
    ftpProtocol::Command type = ftpProtocol::None;
    QString host; // the connect's
    quint16 port = 21;
    QString user;
    QString password;
    QString remoteName;
    bool ascii = false;
    qint64 size = -1;          // the bytes to send, -1 when the device cannot tell
    int transferTimeoutMs = 0; // an upload that moves no byte for this long fails; 0: never
    // A file the upload reads itself, from this offset on; the worker closes it. Without it
    // the owner supplies the bytes.
    int sourceFd = -1;
    qint64 sourceOffset = 0;
};

// The libcurl side of one ftpClient session: a thread that runs the session's commands one at a
// time and reports each by a queued signal. It has no parent and deletes itself once its thread
// has ended, so that its owner never waits for the network: the owner aborts it and forgets it.
// The thread ends after a failed connect, after a close, and on abort.
class ftpWorker : public QThread
{
    Q_OBJECT
public:
    ftpWorker();
    ~ftpWorker() override;

    // Workers that exist: running, or ended and not yet deleted.
    static int liveCount();

    // These are called from the owner's thread.
    void submit(const ftpJob& next);
    // Hands the running upload without a file the next bytes of its device; true while it wants
    // more at once.
    bool supply(const QByteArray& chunk);
    void supplyEnd();
    void supplyFailed(const QString& why);
    // Cuts every connection of the session and ends the thread without a further report.
    void abort();

Q_SIGNALS:
    void commandResult(int id, int error, const QString& message);
    void transferProgress(int id, qint64 sent, qint64 total);
    // The upload's buffer runs low: the owner supplies more of the device.
    void dataWanted(int id);

protected:
    void run() override;

private:
    struct outcome
    {
        ftpProtocol::Error error = ftpProtocol::NoError;
        QString message;
    };
    struct curlCallbacks;
    friend struct curlCallbacks;
    struct uploadCallbacks;
    friend struct uploadCallbacks;

    outcome execute(const ftpJob& current);
    outcome connectToServer(const ftpJob& current);
    outcome logIn(const ftpJob& current);
    outcome upload(const ftpJob& current);
    // Runs one transfer on the multi handle until it ends or the worker is aborted.
    int perform(void* easy);
    // The running upload has handed this much to the system so far: true once the server has
    // taken no byte of it for the upload's time-out.
    bool uploadStalled(qint64 sent);
    void setCommonOptions(void* easy);
    QByteArray sessionUrl(const QString& remoteName) const;
    // With the mutex held: asks the owner for more of the device once the buffer is this low.
    void askForData(qint64 below);
    // With the mutex held: the session's connections will close with a reset.
    void resetSockets();
    // With the mutex held: the session's connections close with a reset now.
    void cutConnections();
    // Bytes of the connection that the peer has not acknowledged yet.
    static qint64 unacknowledged(int fd);
    size_t readSource(char* buffer, size_t room);
    void closeDrained();
    void closeSource();
    QString curlMessage(int code) const;
    void forgetConnections();
    void cleanUp();

    void* multi = nullptr;   // CURLM*, guarded by mutex once the thread runs
    void* session = nullptr; // CURL* of the logged-in control connection
    QByteArray baseUrl;      // "ftp://host:port" of the connect
    char errorBuffer[256] = {};
    std::atomic<bool> aborted{false};

    QMutex mutex;
    QWaitCondition wake; // a job, data for the upload, or the abort
    std::deque<ftpJob> jobs;
    QSet<int> sockets;  // every socket libcurl opened for this session
    QSet<int> draining; // closed for libcurl, kept open until the upload ends

    // The running upload's file (the worker's thread alone uses it), or else the bytes handed
    // over by the owner's thread.
    int sourceFd = -1;
    qint64 sourceOffset = 0;
    qint64 sourceEnd = 0;
    std::deque<QByteArray> chunks;
    qsizetype headOffset = 0;
    qint64 buffered = 0;
    bool inputEnded = false;
    bool inputFailed = false;
    bool wanted = false;
    QString inputError;
    int uploadId = 0;
    qint64 uploadTotal = 0;
    qint64 reportedSent = -1;
    QElapsedTimer sinceReport;
    // The running upload's time-out (the worker's thread alone uses these); 0 outside an upload.
    qint64 stallLimitMs = 0;
    qint64 lastMoved = 0;
    QElapsedTimer sinceMoved;
    bool stalled = false;

    // The connect's view of the greeting.
    bool greeted = false;
    QString greetingLine;
};
