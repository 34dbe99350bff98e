/*
 * Runs the Python FTP server as a child process and turns its standard output into lines. start()
 * checks the interpreter and the temporary home folder. It then launches the script with the
 * behaviour, both users, the fault's byte count and suffix, and runs the event loop until the
 * server reports its port or exits. readOutput splits the output at newlines and keeps an
 * unfinished line for the next read. The first "LISTENING" line sets the port and every other line
 * becomes an event. events(), countEvents() and waitForEvent() read pending output first, so they
 * see the newest lines even when the event loop has not run.
 */
#include "ftpTestServer.h"

#include "platform/nativeFileSystem.h"

#include <QFileInfo>
#include <QTest>

namespace {
// Debian's interpreter: the first python3 on PATH may be another one, without Debian's modules.
const QString python = QStringLiteral("/usr/bin/python3");

QString behaviourName(ftpTestServer::behaviour kind)
{
    // Every kind is listed; normal leaves the switch and gets the name that follows it.
    switch (kind) {
    case ftpTestServer::behaviour::noGreeting:
        return QStringLiteral("no-greeting");
    case ftpTestServer::behaviour::dropData:
        return QStringLiteral("drop-data");
    case ftpTestServer::behaviour::stallData:
        return QStringLiteral("stall-data");
    case ftpTestServer::behaviour::trickleData:
        return QStringLiteral("trickle-data");
    case ftpTestServer::behaviour::muteUpload:
        return QStringLiteral("mute-upload");
    case ftpTestServer::behaviour::normal:
        break;
    }
    return QStringLiteral("normal");
}
} // namespace

ftpTestServer::ftpTestServer(behaviour serverKind, qint64 bytesBeforeFault, const QString& suffix)
    : kind(serverKind), afterBytes(bytesBeforeFault), faultSuffix(suffix)
{
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &process, [this] { readOutput(); });
    // The server's own warnings go to the test's output; its reports come on standard output.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Standard input comes from the null device, so the server never waits on the test's terminal.
    process.setStandardInputFile(QProcess::nullDevice());
}

ftpTestServer::~ftpTestServer()
{
    stop();
}

bool ftpTestServer::start()
{
    if (!QFileInfo(python).isExecutable()) {
        failure = python + QStringLiteral(" is missing");
        return false;
    }
    if (!home.isValid()) {
        failure = QStringLiteral("no temporary folder for the server");
        return false;
    }
    const QString script = QStringLiteral(TILLVANE_SOURCE_DIR "/tests/servers/ftpTestServer.py");
    process.start(python, {script, QStringLiteral("--behaviour"), behaviourName(kind),
                           QStringLiteral("--root"), home.path(), QStringLiteral("--user"),
                           user() + QLatin1Char(':') + password(), QStringLiteral("--read-only-user"),
                           readOnlyUser() + QLatin1Char(':') + readOnlyPassword(), QStringLiteral("--after"),
                           QString::number(afterBytes), QStringLiteral("--fault-suffix"), faultSuffix});
    // Stops waiting early either way, on a reported port or on the process having stopped; 20 s is
    // the upper bound.
    const bool listening = QTest::qWaitFor(
        [this] { return listeningPort != 0 || process.state() == QProcess::NotRunning; }, 20000);
    if (listening && listeningPort != 0)
        return true;
    // Reached on timeout or when the process exited first; stop() ends a server that still runs
    // but never reported a port.
    failure = QStringLiteral("the FTP test server did not start (is python3-pyftpdlib installed?)");
    stop();
    return false;
}

void ftpTestServer::stop()
{
    if (process.state() == QProcess::NotRunning)
        return;
    // The server is asked to terminate first and is killed only if it has not exited within 5 s.
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

void ftpTestServer::readOutput()
{
    partialLine += process.readAllStandardOutput();
    qsizetype end;
    while ((end = partialLine.indexOf('\n')) >= 0) {
        // A line is taken only once its newline has arrived; the rest stays in partialLine.
        const QString line = nativeFileSystem::decodeName(partialLine.left(end));
        partialLine.remove(0, end + 1);
        // mid(10) skips "LISTENING " (ten characters), so "LISTENING 40123" gives port 40123.
        if (listeningPort == 0 && line.startsWith(QLatin1String("LISTENING ")))
            listeningPort = quint16(line.mid(10).toUInt());
        else
            lines.append(line);
    }
}

QStringList ftpTestServer::events()
{
    readOutput();
    return lines;
}

int ftpTestServer::countEvents(const QString& start)
{
    int count = 0;
    for (const QString& line : events())
        count += line.startsWith(start) ? 1 : 0;
    return count;
}

bool ftpTestServer::waitForEvent(const QString& start, int timeoutMs)
{
    return QTest::qWaitFor([&] { return countEvents(start) > 0; }, timeoutMs);
}
