#pragma once

#include "support/byteNamedTemporaryDir.h"

#include <QProcess>
#include <QString>
#include <QStringList>

// An FTP server on loopback for the tests: tests/servers/ftpTestServer.py, run by Debian's
// /usr/bin/python3 (with python3-pyftpdlib) as a child process, on a free port that it reports
// itself. Its users' home folder is a temporary folder of its own. The server reports what it
// sees as lines ("CONNECTED", "CMD USER alice", "RECEIVED <path>", "STALLED", "MUTED" ...).
class ftpTestServer
{
public:
    enum class behaviour
    {
        normal,
        noGreeting,  // accepts connections and never greets
        dropData,    // resets an upload's data connection after afterBytes
        stallData,   // stops reading an upload's data connection after afterBytes
        trickleData, // after afterBytes, reads an upload 64 KiB at a time, one read every 100 ms
        muteUpload   // never answers a STOR
    };

    // With afterBytes 0 the fault comes before the first byte; with a fault suffix only uploads
    // whose names end with it meet it (".hash": the job collection passes, its companion not).
    explicit ftpTestServer(behaviour kind = behaviour::normal, qint64 afterBytes = 256 * 1024,
                           const QString& faultSuffix = QString());
    ~ftpTestServer();
    ftpTestServer(const ftpTestServer&) = delete;
    ftpTestServer& operator=(const ftpTestServer&) = delete;

    // Starts the server and waits until it listens; false, with the reason, when it cannot.
    bool start();
    void stop();
    QString errorString() const { return failure; }
    quint16 port() const { return listeningPort; }
    QString root() const { return home.path(); }

    // A user with every right, and one who may only read: its uploads are refused with 550.
    static QString user() { return QStringLiteral("alice"); }
    static QString password() { return QStringLiteral("Alice-Secret-42"); }
    static QString readOnlyUser() { return QStringLiteral("bob"); }
    static QString readOnlyPassword() { return QStringLiteral("Bob-Secret-17"); }

    // The lines reported so far; names in them as nativeFileSystem::decodeName gives them.
    QStringList events();
    int countEvents(const QString& start);
    // Runs the event loop until a line beginning with the text has come.
    bool waitForEvent(const QString& start, int timeoutMs = 20000);

private:
    void readOutput();

    behaviour kind;
    qint64 afterBytes;
    QString faultSuffix;
    byteNamedTemporaryDir home;
    QProcess process;
    QByteArray partialLine;
    QStringList lines;
    quint16 listeningPort = 0;
    QString failure;
};
