/*
 * Checks that handleHashFile_Thread, once started, reports the hex SHA-1 of a file through
 * digestReady on the receiver's thread and is then destroyed without the test deleting it. A
 * missing file reports an empty digest, and a worker cancelled before start reports nothing.
 * fileWorkerThread::liveCount counts workers still alive, and cleanup waits for it to reach zero
 * between tests.
 */
#include "manager/upload/handleHashFile_Thread.h"

#include "support/baseTestMain.h"
#include "support/testFolders.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

class TestHandleHashFile_Thread : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Waits until no counted worker is alive, so a worker left running by one test cannot be
    // counted in the next one's liveCount check.
    void cleanup() { QTRY_COMPARE(fileWorkerThread::liveCount(), 0); }

    void reportsTheDigestAndGoes_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("digest");
        // 5 << 20 is 5,242,880 bytes of 'q', the same bytes the test writes, so this digest
        // matches the file on disk.
        const QByteArray content(5 << 20, 'q');
        QTest::newRow("job collection")
            << true << QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex();
        // A missing file must report an empty digest; reported starts as "none", so a signal that
        // never arrives fails the compare.
        QTest::newRow("gone") << false << QByteArray();
    }
    void reportsTheDigestAndGoes()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, digest);
        QTemporaryDir dir;
        const QString qmf = dir.filePath(QStringLiteral("job.qmf"));
        if (exists)
            QVERIFY(testFolders::writeFile(qmf, QByteArray(5 << 20, 'q')));
        auto* worker = new handleHashFile_Thread(qmf);
        QCOMPARE(fileWorkerThread::liveCount(), 1);
        QObject receiver;
        QByteArray reported = "none";
        QThread* reportedOn = nullptr;
        connect(worker, &handleHashFile_Thread::digestReady, &receiver, [&](const QByteArray& value) {
            reported = value;
            reportedOn = QThread::currentThread();
        });
        QSignalSpy destroyed(worker, &QObject::destroyed);
        worker->start();
        QVERIFY(destroyed.wait(20000));
        QTRY_COMPARE(reported, digest);
        // The lambda must run on the receiver's thread, which is the test thread, not the
        // worker's.
        QCOMPARE(reportedOn, QThread::currentThread());
        QCOMPARE(fileWorkerThread::liveCount(), 0);
    }

    void cancelledReportsNothing()
    {
        QTemporaryDir dir;
        const QString qmf = dir.filePath(QStringLiteral("job.qmf"));
        QVERIFY(testFolders::writeFile(qmf, "job"));
        auto* worker = new handleHashFile_Thread(qmf);
        QSignalSpy digest(worker, &handleHashFile_Thread::digestReady);
        QSignalSpy destroyed(worker, &QObject::destroyed);
        // cancel comes before start, so the worker must still end and destroy itself without
        // emitting a digest.
        worker->cancel();
        worker->start();
        QVERIFY(destroyed.wait(20000));
        QCOMPARE(digest.count(), 0);
    }
};

TILLVANE_GUILESS_TEST_MAIN(TestHandleHashFile_Thread)
#include "TestHandleHashFile_Thread.moc"
