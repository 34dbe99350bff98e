/*
 * Exercises ftpClient against a local ftpTestServer whose behaviour each test picks, such as no
 * greeting, dropped, stalled, trickled or muted data. Each test checks the exact order of
 * started/finished/done reports, the error code and text, and the events the server recorded. A
 * recorder turns a client's signals into a log of short lines plus a separate progress list, and
 * checks that each signal arrives on the GUI thread. The helpers logIn and startStalledUpload
 * drive a client to a known state before the part under test. init and cleanup give every test a
 * fresh temporary folder and wait until ftpWorker::liveCount() reaches zero, so a test that leaves
 * a session running fails in its own cleanup.
 */
#include "manager/upload/ftpUploadRules.h"
#include "platform/ftpClient.h"
#include "platform/ftpWorker.h"

#include "support/baseTestMain.h"
#include "support/ftpTestServer.h"
#include "support/logCatcher.h"
#include "support/reservedPort.h"
#include "support/testFolders.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QMetaEnum>
#include <QTemporaryDir>

using testFolders::patterned;
// Lets ftpTestServer::behaviour serve as a QTest column type in
// stalledUploadFailsAfterTheTimeOut_data and be read back with QFETCH.
Q_DECLARE_METATYPE(ftpTestServer::behaviour)

namespace {
// A numeric address, so connecting needs no name lookup; the connect-failure rows build their bad
// hosts around it.
const QString loopback = QStringLiteral("127.0.0.1");
// The transfer time-out of these tests; the program's own 30 s are measured through the manager.
constexpr int shortTimeoutMs = 1500;

// Everything the client reports, in order, as short lines ("started 1", "finished 1
// ConnectToHost 0", "done 0"); progress reports are kept apart.
struct recorder
{
    // Each connection uses the member context as its receiver, so all four lambdas stop firing
    // once the recorder is destroyed. A recorder records only from its construction on, which is
    // why tests that build it after logIn expect their put as the first "started" line.
    explicit recorder(ftpClient& client)
    {
        QObject::connect(&client, &ftpClient::commandStarted, &context,
                         [this](int id) { note(QStringLiteral("started %1").arg(id)); });
        // currentCommand() is read while commandFinished is being handled; the expected logs (for
        // example "finished 3 Put 1") require it to still name the command that is finishing,
        // looked up by value in ftpCommandNames.
        QObject::connect(&client, &ftpClient::commandFinished, &context, [this, &client](int id, bool error) {
            note(QStringLiteral("finished %1 %2 %3")
                     .arg(id)
                     .arg(ftpCommandNames.value(client.currentCommand()))
                     .arg(int(error)));
        });
        QObject::connect(&client, &ftpClient::dataTransferProgress, &context,
                         [this](qint64 done, qint64 total) {
                             // Pairs of (bytes done, total). They are kept out of log so that
                             // exact log comparisons do not depend on how many progress reports a
                             // transfer makes.
                             progress.append({done, total});
                             // onGuiThread is an AND over every signal seen: a single report
                             // delivered on another thread clears it for good, and tests assert
                             // that it is still true.
                             onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
                         });
        QObject::connect(&client, &ftpClient::done, &context,
                         [this](bool error) { note(QStringLiteral("done %1").arg(int(error))); });
    }

    // Appends first, then folds the current thread into onGuiThread, exactly as the progress
    // lambda does.
    void note(const QString& line)
    {
        log.append(line);
        onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
    }
    // Spins the event loop until the last line starts with "done", and returns false on time-out.
    // Because only the last line is checked, a test that wants to wait for a later done must clear
    // log first, as stalledUploadFailsAfterTheTimeOut does before its second put.
    bool waitForDone(int timeoutMs = 30000)
    {
        return QTest::qWaitFor(
            [this] { return !log.isEmpty() && log.last().startsWith(QLatin1String("done")); }, timeoutMs);
    }

    // A plain receiver that ties every connection's lifetime to the recorder; tests also attach
    // their own lambdas to it so those die with the recorder too.
    QObject context;
    QStringList log;
    QList<QPair<qint64, qint64>> progress;
    // Starts true and can only go from true to false.
    bool onGuiThread = true;
};

// A file whose size, as its owner asks it, is not what its content holds: as if it changed once
// the put had measured it.
class fileOfClaimedSize : public QFile
{
public:
    // The claimed size is fixed at construction. QFile::size is virtual, so every caller that asks
    // this device for its size gets claimed, while reads still return the real bytes. For example,
    // it can claim 1 MiB over a file of 1 MiB minus 300000 bytes.
    fileOfClaimedSize(const QString& path, qint64 claimedSize) : QFile(path), claimed(claimedSize) {}
    // Overrides only the reported size; reading, seeking and atEnd keep QFile's behaviour on the
    // real content.
    qint64 size() const override { return claimed; }

private:
    // Never changes after construction.
    qint64 claimed;
};
} // namespace

class TestFtpClient : public QObject
{
    Q_OBJECT
private:
    // Created in init and deleted in cleanup, so localFile may be called only from inside a test.
    QTemporaryDir* local = nullptr;

    // Returns an empty path when writing fails; only filesArriveWithTheirNamesAndBytes checks for
    // that, and other tests fail later when the transfer does not match.
    QString localFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = local->filePath(name);
        return testFolders::writeFile(path, bytes) ? path : QString();
    }

    // Connects and logs in as the dialog does, each command once the previous one has finished.
    static bool logIn(ftpClient& client, const ftpTestServer& server, const QString& user,
                      const QString& password)
    {
        // Collects commandFinished(int id, bool error); at(1) of a call is the error flag. Login
        // is sent only after the connect has finished without error, and the helper returns false
        // on either a time-out or an error.
        QSignalSpy finished(&client, &ftpClient::commandFinished);
        client.connectToHost(loopback, server.port());
        // wait() returns only on a new emission, so the second wait below cannot be satisfied by
        // the connect's signal already held in the spy.
        if (!finished.wait(20000) || finished.last().at(1).toBool())
            return false;
        client.login(user, password);
        // Succeeds only when the login's own finished signal arrives within 20 s with its error
        // flag clear.
        return finished.wait(20000) && !finished.last().at(1).toBool();
    }

    // Starts an upload that the server stops reading, and waits until the client has reported it.
    void startStalledUpload(ftpClient& client, ftpTestServer& server, QFile& file, recorder& record)
    {
        // QVERIFY inside a void helper returns only from the helper, so callers must check
        // QTest::currentTestFailed() afterwards, as both callers do.
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QVERIFY(logIn(client, server, ftpTestServer::user(), ftpTestServer::password()));
        // The file is handed over unopened; the put opens it itself, as
        // filesArriveWithTheirNamesAndBytes shows by finding it open afterwards.
        client.put(&file, QStringLiteral("job.qmf"));
        // First waits for the server's STALLED event, then for at least one progress report, so
        // bytes have really moved before the caller aborts or deletes the client.
        QVERIFY(server.waitForEvent(QStringLiteral("STALLED")));
        QTRY_VERIFY_WITH_TIMEOUT(!record.progress.isEmpty(), 20000);
    }

private Q_SLOTS:
    // Each test writes its local files into a fresh folder of its own.
    void init()
    {
        local = new QTemporaryDir;
        QVERIFY(local->isValid());
    }

    void cleanup()
    {
        // Removes the folder together with every file the test wrote.
        delete local;
        local = nullptr;
        // No session outlives its test, whatever the test did to its client.
        QTRY_COMPARE_WITH_TIMEOUT(ftpWorker::liveCount(), 0, 10000);
    }

    // Ties ftpCommandNames to ftpClient::Command: 15 keys on both sides, each name stored at the
    // index equal to its enum value. This makes the lookup by currentCommand() in recorder valid,
    // with "None" first and "RawCommand" last.
    void commandNamesFollowTheEnum()
    {
        const QMetaEnum commands = QMetaEnum::fromType<ftpClient::Command>();
        QCOMPARE(commands.keyCount(), 15);
        QCOMPARE(ftpCommandNames.size(), 15);
        for (int i = 0; i < commands.keyCount(); ++i)
            QCOMPARE(ftpCommandNames.at(commands.value(i)), QLatin1String(commands.key(i)));
        QCOMPARE(ftpCommandNames.first(), QStringLiteral("None"));
        QCOMPARE(ftpCommandNames.last(), QStringLiteral("RawCommand"));
    }

    // Four hosts that are bad in form (empty, blanks only, a path part, a user part) all fail with
    // HostNotFound; a reachable address on a refusing port fails with ConnectionRefused.
    void connectFailures_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("closedPort");
        QTest::addColumn<int>("expected");
        QTest::newRow("no host") << QString() << false << int(ftpClient::HostNotFound);
        QTest::newRow("blank host") << QStringLiteral("  ") << false << int(ftpClient::HostNotFound);
        QTest::newRow("host with a path")
            << QStringLiteral("127.0.0.1/x") << false << int(ftpClient::HostNotFound);
        QTest::newRow("host with a user")
            << QStringLiteral("eve@127.0.0.1") << false << int(ftpClient::HostNotFound);
        QTest::newRow("closed port") << loopback << true << int(ftpClient::ConnectionRefused);
    }
    void connectFailures()
    {
        QFETCH(QString, host);
        QFETCH(bool, closedPort);
        QFETCH(int, expected);
        // The reserved port is used only by the closed-port row; the other rows aim at port 21 and
        // are expected to fail on the host alone.
        reservedPort refusing;
        QVERIFY(refusing.port() != 0);
        ftpClient client;
        recorder record(client);
        // The id is returned at once; every report about that id comes later, from the event loop.
        const int id = client.connectToHost(host, closedPort ? refusing.port() : 21);
        QVERIFY(record.log.isEmpty()); // nothing is reported inside the call
        QVERIFY(record.waitForDone());
        // Even a failed connect gives the full sequence: started, finished with error 1, then done
        // 1. Afterwards currentCommand() is back to None.
        QCOMPARE(record.log, QStringList({QStringLiteral("started %1").arg(id),
                                          QStringLiteral("finished %1 ConnectToHost 1").arg(id),
                                          QStringLiteral("done 1")}));
        QCOMPARE(int(client.error()), expected);
        QVERIFY(!client.errorString().isEmpty());
        QCOMPARE(client.currentCommand(), ftpClient::None);
    }

    // The connect finishes once the greeting arrives and sends no command. The login is a separate
    // command with a higher id, and the server records the user name and a masked password.
    void connectEndsAtTheGreetingBeforeAnyLogin()
    {
        ftpTestServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        ftpClient client;
        recorder record(client);
        const int connectId = client.connectToHost(loopback, server.port());
        QVERIFY(record.waitForDone());
        QCOMPARE(record.log, QStringList({QStringLiteral("started %1").arg(connectId),
                                          QStringLiteral("finished %1 ConnectToHost 0").arg(connectId),
                                          QStringLiteral("done 0")}));
        QCOMPARE(client.error(), ftpClient::NoError);
        QVERIFY(server.waitForEvent(QStringLiteral("CONNECTED")));
        QCOMPARE(server.countEvents(QStringLiteral("CMD")), 0); // greeted, and not a word sent

        record.log.clear();
        const int loginId = client.login(ftpTestServer::user(), ftpTestServer::password());
        QVERIFY(loginId > connectId);
        QVERIFY(record.waitForDone());
        QCOMPARE(record.log,
                 QStringList({QStringLiteral("started %1").arg(loginId),
                              QStringLiteral("finished %1 Login 0").arg(loginId), QStringLiteral("done 0")}));
        // The server's event list holds every command line it received; PASS appears there only
        // with its argument masked.
        QVERIFY(server.events().contains(QStringLiteral("CMD USER alice")));
        QVERIFY(server.events().contains(QStringLiteral("CMD PASS ******")));
        // Every signal from both commands arrived on the GUI thread.
        QVERIFY(record.onGuiThread);
    }

    // The silent server accepts the connection but never greets, and the connect does not give up
    // by itself. abort() then resets the client at once: no current command, an empty queue, the
    // worker gone within 2 s and the socket closed. The log shows only "started 1", with no
    // finished and no done line.
    void noGreetingWaitsUntilAbort()
    {
        ftpTestServer silent(ftpTestServer::behaviour::noGreeting);
        QVERIFY2(silent.start(), qPrintable(silent.errorString()));
        ftpClient client;
        recorder record(client);
        QSignalSpy finished(&client, &ftpClient::commandFinished);
        client.connectToHost(loopback, silent.port());
        QVERIFY(silent.waitForEvent(QStringLiteral("CONNECTED")));
        QVERIFY(!finished.wait(300)); // no greeting, no answer: the caller's timer decides
        QCOMPARE(client.currentCommand(), ftpClient::ConnectToHost);

        // Its effect on the client's state is checked immediately after the call, without running
        // the event loop.
        client.abort();
        QCOMPARE(client.currentCommand(), ftpClient::None);
        QVERIFY(!client.hasPendingCommands());
        QTRY_COMPARE_WITH_TIMEOUT(ftpWorker::liveCount(), 0, 2000);
        QVERIFY(silent.waitForEvent(QStringLiteral("DISCONNECTED"), 2000));
        QCOMPARE(record.log, QStringList({QStringLiteral("started 1")}));

        // The same client starts afresh.
        ftpTestServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QVERIFY(logIn(client, server, ftpTestServer::user(), ftpTestServer::password()));
    }

    // The client lives on the heap so that the slot can delete it. Aborting from inside the
    // connect's commandFinished must keep the queued login from ever starting: the server sees no
    // USER, and the log ends after the connect's finished line, without a done.
    void abortFromTheFinishedSlotStopsTheQueue()
    {
        ftpTestServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        auto* client = new ftpClient;
        recorder record(*client);
        QObject::connect(client, &ftpClient::commandFinished, client, [client] {
            client->abort();
            // deleteLater defers the deletion until control is back in the event loop, after this
            // slot and the emission it runs in have returned.
            client->deleteLater();
        });
        const int connectId = client->connectToHost(loopback, server.port());
        client->login(ftpTestServer::user(), ftpTestServer::password());
        // Created after the calls are queued; that is early enough because nothing is reported
        // from inside those calls.
        QSignalSpy destroyed(client, &QObject::destroyed);
        QVERIFY(destroyed.wait(20000));
        QCOMPARE(record.log, QStringList({QStringLiteral("started %1").arg(connectId),
                                          QStringLiteral("finished %1 ConnectToHost 0").arg(connectId)}));
        QCOMPARE(server.countEvents(QStringLiteral("CMD USER")), 0);
    }

    // A whole session is queued with a wrong password. The login fails with LoginFailed and done
    // 1, and the queued put is dropped before it starts: the file is never opened and no STOR is
    // sent. The error text keeps the server's 530 code but never the password.
    void loginRefusedDropsTheQueue()
    {
        ftpTestServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        const QString qmf = localFile(QStringLiteral("job.qmf"), "job");
        QFile file(qmf);
        ftpClient client;
        recorder record(client);
        const int connectId = client.connectToHost(loopback, server.port());
        const int loginId = client.login(ftpTestServer::user(), QStringLiteral("Wrong-Password-99"));
        client.put(&file, QStringLiteral("job.qmf"));
        QVERIFY(record.waitForDone());
        QCOMPARE(record.log,
                 QStringList({QStringLiteral("started %1").arg(connectId),
                              QStringLiteral("finished %1 ConnectToHost 0").arg(connectId),
                              QStringLiteral("started %1").arg(loginId),
                              QStringLiteral("finished %1 Login 1").arg(loginId), QStringLiteral("done 1")}));
        QCOMPARE(client.error(), ftpClient::LoginFailed);
        QVERIFY2(client.errorString().contains(QLatin1String("530")), qPrintable(client.errorString()));
        QVERIFY(!client.errorString().contains(QLatin1String("Wrong-Password-99")));
        QVERIFY(!file.isOpen()); // the put never started
        QCOMPARE(server.countEvents(QStringLiteral("CMD STOR")), 0);
    }

    // A user who may not write gets STOR refused: the put fails with TransferFailed, the text
    // carries 550, and nothing is stored under the server root.
    void uploadRefusedForAReadOnlyUser()
    {
        ftpTestServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QFile file(localFile(QStringLiteral("job.qmf"), patterned(5000)));
        ftpClient client;
        QVERIFY(logIn(client, server, ftpTestServer::readOnlyUser(), ftpTestServer::readOnlyPassword()));
        recorder record(client);
        const int id = client.put(&file, QStringLiteral("job.qmf"));
        QVERIFY(record.waitForDone());
        QCOMPARE(record.log,
                 QStringList({QStringLiteral("started %1").arg(id),
                              QStringLiteral("finished %1 Put 1").arg(id), QStringLiteral("done 1")}));
        QCOMPARE(client.error(), ftpClient::TransferFailed);
        QVERIFY2(client.errorString().contains(QLatin1String("550")), qPrintable(client.errorString()));
        QVERIFY(!QFile::exists(server.root() + QStringLiteral("/job.qmf")));
    }

    // A 4 MiB upload against a server built with dropData and 256 KiB. The put must fail with
    // TransferFailed, and no progress report may reach the file's full size, so the client never
    // reports the whole file as sent.
    void droppedDataConnectionFailsTheUpload()
    {
        ftpTestServer server(ftpTestServer::behaviour::dropData, 256 * 1024);
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QFile file(localFile(QStringLiteral("job.qmf"), patterned(4 << 20)));
        ftpClient client;
        QVERIFY(logIn(client, server, ftpTestServer::user(), ftpTestServer::password()));
        recorder record(client);
        const int id = client.put(&file, QStringLiteral("job.qmf"));
        QVERIFY(record.waitForDone());
        QVERIFY(server.events().contains(QStringLiteral("DROPPED")));
        QVERIFY(record.log.contains(QStringLiteral("finished %1 Put 1").arg(id)));
        QCOMPARE(client.error(), ftpClient::TransferFailed);
        for (const auto& report : std::as_const(record.progress))
            QVERIFY(report.first < file.size());
    }

    // 32 MiB with a server that stalls after 256 KiB, so the send is still under way when abort()
    // is called.
    void stalledUploadEndsAtOnceOnAbort()
    {
        ftpTestServer server(ftpTestServer::behaviour::stallData, 256 * 1024);
        QFile file(localFile(QStringLiteral("job.qmf"), patterned(32 << 20)));
        ftpClient client;
        recorder record(client);
        startStalledUpload(client, server, file, record);
        if (QTest::currentTestFailed())
            return;
        // Snapshot of the log taken before abort(), used to show that aborting adds no line.
        const QStringList before = record.log;

        client.abort();
        QTRY_COMPARE_WITH_TIMEOUT(ftpWorker::liveCount(), 0, 2000);
        QVERIFY(server.waitForEvent(QStringLiteral("DISCONNECTED"), 2000));
        // Cut, not ended: the server must not take the part it got for the whole file.
        QVERIFY(server.waitForEvent(QStringLiteral("INCOMPLETE")));
        // The server may drop the data connection for the closed control connection before it reads
        // the reset; what it must never read is an orderly end.
        QVERIFY(!server.events().contains(QStringLiteral("ENDED")));
        // The server never registers the partial upload as a received file.
        QCOMPARE(server.countEvents(QStringLiteral("RECEIVED")), 0);
        QCOMPARE(record.log, before); // no report of the aborted put, no done
        QVERIFY(file.isOpen());       // the device is the caller's
    }

    // A server that stops taking bytes, right after its 150 (the file then sits whole in the
    // buffers and the client waits for the end's reply), in the middle of the file, or that never
    // answers the upload's command: the put fails once no byte has moved for the time-out, the put
    // queued behind it is dropped, and the server is not told that the file is whole.
    void stalledUploadFailsAfterTheTimeOut_data()
    {
        // kind and after go to the server's constructor, size is the file's length in bytes, and
        // event is the server event that shows the behaviour took hold.
        QTest::addColumn<ftpTestServer::behaviour>("kind");
        QTest::addColumn<qint64>("after");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("event");
        QTest::newRow("stalled after 150")
            << ftpTestServer::behaviour::stallData << qint64(0) << qint64(100000) << "STALLED";
        QTest::newRow("stalled mid-file")
            << ftpTestServer::behaviour::stallData << qint64(256 * 1024) << qint64(32 << 20) << "STALLED";
        QTest::newRow("no answer to STOR")
            << ftpTestServer::behaviour::muteUpload << qint64(0) << qint64(100000) << "MUTED";
    }
    void stalledUploadFailsAfterTheTimeOut()
    {
        QFETCH(ftpTestServer::behaviour, kind);
        QFETCH(qint64, after);
        QFETCH(qint64, size);
        QFETCH(QString, event);
        // The third argument is the ".qmf" suffix; the job.hash put made after the failure is
        // expected to succeed on this same server.
        ftpTestServer server(kind, after, QStringLiteral(".qmf"));
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QFile file(localFile(QStringLiteral("job.qmf"), patterned(size)));
        QFile companion(localFile(QStringLiteral("job.hash"), "companion"));
        ftpClient client;
        QVERIFY(logIn(client, server, ftpTestServer::user(), ftpTestServer::password()));
        // Set after the login, so 1500 ms without a moving byte is the limit for the puts that
        // follow.
        client.setTransferTimeout(shortTimeoutMs);
        recorder record(client);
        // Started just before the put; done may come no sooner than the time-out after this point.
        QElapsedTimer sincePut;
        sincePut.start();
        const int id = client.put(&file, QStringLiteral("job.qmf"));
        // Queued behind the put that stalls; the expected log and the single STOR show that it is
        // dropped without ever starting.
        client.put(&companion, QStringLiteral("job.hash"));
        QVERIFY(server.waitForEvent(event));

        // Allows the time-out plus a 20 s margin for the failure to be reported.
        QVERIFY(record.waitForDone(shortTimeoutMs + 20000));
        const qint64 elapsed = sincePut.elapsed();
        QCOMPARE(record.log,
                 QStringList({QStringLiteral("started %1").arg(id),
                              QStringLiteral("finished %1 Put 1").arg(id), QStringLiteral("done 1")}));
        QCOMPARE(client.error(), ftpClient::TransferFailed);
        QVERIFY2(client.errorString().contains(QLatin1String("No byte moved")),
                 qPrintable(client.errorString()));
        // The put must not fail before a full time-out has passed since it began.
        QVERIFY2(elapsed >= shortTimeoutMs, qPrintable(QString::number(elapsed)));
        QVERIFY(record.onGuiThread);
        // Every report, even those made before the stall, carries the whole file's size as its
        // total.
        for (const auto& report : std::as_const(record.progress))
            QCOMPARE(report.second, size);
        // The session's connection goes with it, after the connect's own.
        QTRY_VERIFY2(server.countEvents(QStringLiteral("DISCONNECTED")) == 2,
                     qPrintable(server.events().join(" / ")));
        // Cut, not ended.
        if (kind == ftpTestServer::behaviour::stallData)
            QVERIFY(server.waitForEvent(QStringLiteral("INCOMPLETE")));
        QVERIFY(!server.events().contains(QStringLiteral("ENDED")));
        QCOMPARE(server.countEvents(QStringLiteral("RECEIVED")), 0);
        // Exactly one STOR, that of the stalled put: the queued companion was never sent.
        QCOMPARE(server.countEvents(QStringLiteral("CMD STOR")), 1);

        // The client goes on: the next put logs in again.
        record.log.clear();
        client.put(&companion, QStringLiteral("job.hash"));
        QVERIFY(record.waitForDone());
        // The retry over a fresh session ends in "done 0", and the server's copy holds exactly the
        // companion's bytes.
        QCOMPARE(record.log.last(), QStringLiteral("done 0"));
        QCOMPARE(testFolders::readFile(server.root() + QStringLiteral("/job.hash")), QByteArray("companion"));
    }

    // A server that reads slowly but never stops for long: the upload outlasts the time-out many
    // times over and arrives whole.
    void slowUploadThatKeepsMovingArrives()
    {
        // trickleData with 0 as the server's second argument; the test expects the server to
        // report TRICKLING.
        ftpTestServer server(ftpTestServer::behaviour::trickleData, 0);
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        // Some 4 s at 64 KiB every 100 ms.
        const QByteArray content = patterned(2 << 20);
        QFile file(localFile(QStringLiteral("job.qmf"), content));
        ftpClient client;
        QVERIFY(logIn(client, server, ftpTestServer::user(), ftpTestServer::password()));
        client.setTransferTimeout(shortTimeoutMs);
        recorder record(client);
        QElapsedTimer sincePut;
        sincePut.start();
        const int id = client.put(&file, QStringLiteral("job.qmf"));
        QVERIFY(record.waitForDone(60000));
        const qint64 elapsed = sincePut.elapsed();
        // Index 1 is the put's finished line, because the recorder was built after the login.
        QCOMPARE(record.log.at(1), QStringLiteral("finished %1 Put 0").arg(id));
        QVERIFY(server.events().contains(QStringLiteral("TRICKLING")));
        // Above 3000 ms, over twice the 1500 ms limit, without a failure: the limit applies to
        // idle time, not to the length of the transfer.
        QVERIFY2(elapsed > 2 * shortTimeoutMs, qPrintable(QString::number(elapsed)));
        QCOMPARE(testFolders::readFile(server.root() + QStringLiteral("/job.qmf")), content);
        // The final report is the whole content, done equal to total.
        QCOMPARE(record.progress.last(), qMakePair(qint64(content.size()), qint64(content.size())));
    }

    // The file is sent as it was when the put began, its size told to libcurl: one that is
    // shorter or longer by the time it is read fails the put, and the server is not told that what
    // it got is the file.
    void fileThatChangesDuringTheUploadFails_data()
    {
        // change is added to the real content's length while the claimed size stays 1 MiB; reason
        // is the word the error text must contain.
        QTest::addColumn<qint64>("change");
        QTest::addColumn<QString>("reason");
        QTest::newRow("shrinks") << qint64(-300000) << "shrank";
        QTest::newRow("grows") << qint64(300000) << "grew";
    }
    void fileThatChangesDuringTheUploadFails()
    {
        QFETCH(qint64, change);
        QFETCH(QString, reason);
        ftpTestServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        // 1048576 bytes claimed. The "shrinks" row writes 748576 real bytes and the "grows" row
        // writes 1348576.
        const qint64 size = 1 << 20;
        // The size the put finds, the file's content as it is when the worker reads it.
        fileOfClaimedSize file(localFile(QStringLiteral("job.qmf"), patterned(size + change)), size);
        ftpClient client;
        QVERIFY(logIn(client, server, ftpTestServer::user(), ftpTestServer::password()));
        recorder record(client);
        const int id = client.put(&file, QStringLiteral("job.qmf"));
        QVERIFY(record.waitForDone());
        QCOMPARE(record.log.at(1), QStringLiteral("finished %1 Put 1").arg(id));
        QCOMPARE(client.error(), ftpClient::TransferFailed);
        QVERIFY2(client.errorString().contains(reason), qPrintable(client.errorString()));
        // No report goes past the claimed size, and every total equals it.
        for (const auto& report : std::as_const(record.progress))
            QVERIFY(report.first <= size && report.second == size);
        // Then the server must see an incomplete transfer, never an orderly end or a received
        // file.
        QVERIFY(server.waitForEvent(QStringLiteral("INCOMPLETE")));
        QVERIFY(!server.events().contains(QStringLiteral("ENDED")));
        QCOMPARE(server.countEvents(QStringLiteral("RECEIVED")), 0);
    }

    // Deletes a client on the heap in the middle of a stalled upload. The delete must return
    // within 1 s, the worker must end, and the server must see the connection close with an
    // incomplete file. On an earlier failure the client is still deleted so cleanup finds no live
    // session.
    void deletingTheClientMidTransfer()
    {
        ftpTestServer server(ftpTestServer::behaviour::stallData, 256 * 1024);
        QFile file(localFile(QStringLiteral("job.qmf"), patterned(32 << 20)));
        auto* client = new ftpClient;
        recorder record(*client);
        startStalledUpload(*client, server, file, record);
        if (QTest::currentTestFailed()) {
            delete client;
            return;
        }
        QElapsedTimer deleting;
        deleting.start();
        delete client;
        QVERIFY2(deleting.elapsed() < 1000, "the GUI thread waited for the network");
        QTRY_COMPARE_WITH_TIMEOUT(ftpWorker::liveCount(), 0, 2000);
        QVERIFY(server.waitForEvent(QStringLiteral("DISCONNECTED"), 2000));
        QVERIFY(server.waitForEvent(QStringLiteral("INCOMPLETE")));
        QCOMPARE(server.countEvents(QStringLiteral("RECEIVED")), 0);
    }

    void deviceDeletedDuringTheUpload()
    {
        ftpTestServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        // A device that is not a file is read on this thread, so its end is noticed here.
        QByteArray bytes = patterned(32 << 20);
        // The buffer has no parent; the progress lambda deletes it at the first report and sets
        // the captured pointer to null.
        auto* device = new QBuffer(&bytes);
        ftpClient client;
        QVERIFY(logIn(client, server, ftpTestServer::user(), ftpTestServer::password()));
        recorder record(client);
        // As the dialog's destructor does before it aborts: the device goes first.
        QObject::connect(&client, &ftpClient::dataTransferProgress, &record.context, [&device] {
            delete device;
            device = nullptr;
        });
        // The device is still alive when passed; it disappears only once bytes have begun to move.
        const int id = client.put(device, QStringLiteral("job.qmf"));
        QVERIFY(record.waitForDone());
        QVERIFY(record.log.contains(QStringLiteral("finished %1 Put 1").arg(id)));
        QCOMPARE(client.error(), ftpClient::TransferFailed);
        QVERIFY(server.waitForEvent(QStringLiteral("INCOMPLETE")));
        // The server may drop the data connection for the closed control connection before it reads
        // the reset; what it must never read is an orderly end.
        QVERIFY(!server.events().contains(QStringLiteral("ENDED")));
        QCOMPARE(server.countEvents(QStringLiteral("RECEIVED")), 0);
        // A no-op when the lambda ran, since device is then null; otherwise it frees the buffer.
        delete device;
    }

    // Names with blanks, quotes and non-ASCII characters; an empty file; and 20 MiB plus 17 bytes,
    // so the content spans several reads with an odd tail.
    void filesArriveWithTheirNamesAndBytes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::newRow("job collection")
            << QStringLiteral("filesCollection_123_28042021_0930.qmf") << qint64(100000);
        QTest::newRow("blanks and quotes") << QStringLiteral(" job 'one' \"two\" .qmf") << qint64(3000);
        QTest::newRow("non-ASCII") << QStringLiteral("tâche été ñ 日本.qmf") << qint64(5000);
        QTest::newRow("empty") << QStringLiteral("empty.qmf") << qint64(0);
        QTest::newRow("several chunks") << QStringLiteral("big.qmf") << qint64((20 << 20) + 17);
    }
    void filesArriveWithTheirNamesAndBytes()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        ftpTestServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        const QByteArray content = patterned(size);
        const QString qmf = localFile(name, content);
        QVERIFY(!qmf.isEmpty());
        // Written into a "temp" subfolder; an empty result means failure. The remote copy must be
        // the SHA-1 of the content in hex, which is 40 bytes and gives the final progress report
        // of (40, 40).
        const QString hash = ftpUploadRules::writeHashFile(qmf, local->filePath(QStringLiteral("temp")));
        QVERIFY(!hash.isEmpty());
        QFile qmfFile(qmf);
        QFile hashFile(hash);

        // The whole session queued at once: each command waits for the one before.
        ftpClient client;
        recorder record(client);
        QList<int> ids;
        ids << client.connectToHost(loopback, server.port());
        ids << client.login(ftpTestServer::user(), ftpTestServer::password());
        ids << client.put(&qmfFile, name);
        QList<QPair<qint64, qint64>> qmfProgress;
        // Copies progress at the moment the first put finishes, because the hash put's reports are
        // then appended to the same list. The lambda reads ids only when it runs, after the fourth
        // id has been added.
        QObject::connect(&client, &ftpClient::commandFinished, &record.context, [&](int id) {
            if (id == ids.at(2))
                qmfProgress = record.progress;
        });
        ids << client.put(&hashFile, ftpUploadRules::hashFileName(qmf));
        // Ids are positive and handed out in ascending order of the calls.
        QVERIFY(std::is_sorted(ids.begin(), ids.end()) && ids.first() > 0);
        QVERIFY(record.waitForDone(60000));
        QCOMPARE(record.log,
                 QStringList({QStringLiteral("started %1").arg(ids[0]),
                              QStringLiteral("finished %1 ConnectToHost 0").arg(ids[0]),
                              QStringLiteral("started %1").arg(ids[1]),
                              QStringLiteral("finished %1 Login 0").arg(ids[1]),
                              QStringLiteral("started %1").arg(ids[2]),
                              QStringLiteral("finished %1 Put 0").arg(ids[2]),
                              QStringLiteral("started %1").arg(ids[3]),
                              QStringLiteral("finished %1 Put 0").arg(ids[3]), QStringLiteral("done 0")}));
        QVERIFY(record.onGuiThread);

        QCOMPARE(testFolders::readFile(server.root() + QLatin1Char('/') + name), content);
        const QByteArray remoteHash =
            testFolders::readFile(server.root() + QLatin1Char('/') + ftpUploadRules::hashFileName(qmf));
        QCOMPARE(remoteHash, QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex());
        QVERIFY(server.events().contains(QStringLiteral("CMD TYPE I")));
        // QTRY because the server may record the ends after the client's done; both files must end
        // in an orderly way.
        QTRY_COMPARE(server.countEvents(QStringLiteral("ENDED")), 2); // whole files end in order

        // Opened by the put, read to its end, left open.
        QVERIFY(qmfFile.isOpen());
        // The put read the file to its end: position equal to size.
        QCOMPARE(qmfFile.pos(), size);

        // Reports in order, the last one the whole file, one report of 0 bytes for an empty one.
        QVERIFY(!qmfProgress.isEmpty());
        QCOMPARE(qmfProgress.last(), qMakePair(size, size));
        // Every total equals size and each done value is strictly larger than the one before; an
        // empty file yields a single (0, 0) report.
        for (qsizetype i = 0; i < qmfProgress.size(); ++i) {
            QCOMPARE(qmfProgress[i].second, size);
            if (i > 0)
                QVERIFY(qmfProgress[i].first > qmfProgress[i - 1].first);
        }
        if (size == 0)
            QCOMPARE(qmfProgress.size(), 1);
        QCOMPARE(record.progress.last(), qMakePair(qint64(40), qint64(40)));
    }

    // A file and a buffer, both opened and moved to byte 1000 before the put. Only the 9000 bytes
    // from there on are sent and reported, and the device is left open at its end.
    void anOpenDeviceIsSentFromWhereItStands_data()
    {
        QTest::addColumn<bool>("fromFile");
        QTest::newRow("file") << true;
        QTest::newRow("buffer") << false;
    }
    void anOpenDeviceIsSentFromWhereItStands()
    {
        QFETCH(bool, fromFile);
        ftpTestServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QByteArray bytes = patterned(10000);
        QFile file(localFile(QStringLiteral("part.bin"), bytes));
        QBuffer buffer(&bytes);
        // The cast gives both branches of the conditional one type, QIODevice&.
        QIODevice& device = fromFile ? static_cast<QIODevice&>(file) : buffer;
        QVERIFY(device.open(QIODevice::ReadOnly));
        QVERIFY(device.seek(1000));
        ftpClient client;
        QVERIFY(logIn(client, server, ftpTestServer::user(), ftpTestServer::password()));
        recorder record(client);
        client.put(&device, QStringLiteral("part.bin"));
        QVERIFY(record.waitForDone());
        QCOMPARE(record.log.last(), QStringLiteral("done 0"));
        QCOMPARE(testFolders::readFile(server.root() + QStringLiteral("/part.bin")), bytes.mid(1000));
        QCOMPARE(record.progress.last(), qMakePair(qint64(9000), qint64(9000)));
        QVERIFY(device.isOpen());
        QVERIFY(device.atEnd());
    }

    // Ascii mode makes the server see TYPE A and never TYPE I.
    void asciiTransferIsAnnounced()
    {
        ftpTestServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QFile file(localFile(QStringLiteral("notes.txt"), "line\n"));
        ftpClient client;
        QVERIFY(logIn(client, server, ftpTestServer::user(), ftpTestServer::password()));
        recorder record(client);
        client.put(&file, QStringLiteral("notes.txt"), ftpClient::Ascii);
        QVERIFY(record.waitForDone());
        QCOMPARE(record.log.last(), QStringLiteral("done 0"));
        QVERIFY(server.events().contains(QStringLiteral("CMD TYPE A")));
        QCOMPARE(server.countEvents(QStringLiteral("CMD TYPE I")), 0);
    }

    // Login or put without a connection, and a put after connecting but before the login, each
    // fail with NotConnected; a close with no session finishes with NoError.
    void commandsWithoutASession_data()
    {
        QTest::addColumn<bool>("connectFirst");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("expected");
        QTest::newRow("login before connecting")
            << false << int(ftpClient::Login) << int(ftpClient::NotConnected);
        QTest::newRow("put before connecting")
            << false << int(ftpClient::Put) << int(ftpClient::NotConnected);
        QTest::newRow("put before the login") << true << int(ftpClient::Put) << int(ftpClient::NotConnected);
        QTest::newRow("close without a session") << false << int(ftpClient::Close) << int(ftpClient::NoError);
    }
    void commandsWithoutASession()
    {
        QFETCH(bool, connectFirst);
        QFETCH(int, command);
        QFETCH(int, expected);
        ftpTestServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QBuffer buffer;
        ftpClient client;
        // The connect's finish is awaited before the recorder exists, so the log starts with the
        // command under test.
        if (connectFirst) {
            QSignalSpy finished(&client, &ftpClient::commandFinished);
            client.connectToHost(loopback, server.port());
            QVERIFY(finished.wait(20000));
        }
        recorder record(client);
        // Issues the single command that the row names.
        const int id = command == ftpClient::Login
                           ? client.login(ftpTestServer::user(), ftpTestServer::password())
                       : command == ftpClient::Put ? client.put(&buffer, QStringLiteral("x.qmf"))
                                                   : client.close();
        QVERIFY(record.waitForDone());
        const bool failed = expected != ftpClient::NoError;
        // Index 1 is the finished line: the command's name from the table, with error flag 1
        // unless the expected error is NoError. No command ever reaches the server.
        QCOMPARE(
            record.log.at(1),
            QStringLiteral("finished %1 %2 %3").arg(id).arg(ftpCommandNames.at(command)).arg(int(failed)));
        QCOMPARE(int(client.error()), expected);
        QCOMPARE(server.countEvents(QStringLiteral("CMD")), 0);
    }

    // A close after the login sends QUIT, finishes without error, and ends the worker within 5 s.
    void closeSaysGoodbye()
    {
        ftpTestServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        ftpClient client;
        QVERIFY(logIn(client, server, ftpTestServer::user(), ftpTestServer::password()));
        recorder record(client);
        const int id = client.close();
        QVERIFY(record.waitForDone());
        QCOMPARE(record.log.at(1), QStringLiteral("finished %1 Close 0").arg(id));
        QVERIFY(server.waitForEvent(QStringLiteral("CMD QUIT")));
        QTRY_COMPARE_WITH_TIMEOUT(ftpWorker::liveCount(), 0, 5000);
    }

    void passwordsNeverReachTheLog()
    {
        ftpTestServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QFile file(localFile(QStringLiteral("job.qmf"), patterned(1000)));
        // Collects log messages for its whole lifetime; the inner block destroys both clients
        // before the lines are read.
        const logCatcher log;
        {
            ftpClient refused;
            recorder record(refused);
            refused.connectToHost(loopback, server.port());
            refused.login(ftpTestServer::user(), QStringLiteral("Wrong-Password-99"));
            QVERIFY(record.waitForDone());
            ftpClient accepted;
            QVERIFY(logIn(accepted, server, ftpTestServer::user(), ftpTestServer::password()));
            QSignalSpy done(&accepted, &ftpClient::done);
            accepted.put(&file, QStringLiteral("job.qmf"));
            QVERIFY(done.wait(20000));
        }
        const QStringList messages = log.lines();
        // Requires more than five messages, so the test cannot pass on an empty log. No message
        // may contain either the real password or the wrong one.
        QVERIFY(messages.size() > 5);
        for (const QString& message : std::as_const(messages)) {
            QVERIFY2(!message.contains(ftpTestServer::password()), qPrintable(message));
            QVERIFY2(!message.contains(QLatin1String("Wrong-Password-99")), qPrintable(message));
        }
    }
};

TILLVANE_GUILESS_TEST_MAIN(TestFtpClient)
#include "TestFtpClient.moc"
