#include "workers/fileInfoMetaTypes.h"
#include "workers/handleCopyQmf_Thread.h"
#include "workers/handleCopyQuf_Thread.h"

#include "support/testFolders.h"
#include "support/testMain.h"

#include <QTemporaryDir>

using testFolders::readFile;
using testFolders::writeFile;

// The workers wired as the copy queue wires them: no parent, finished() to deleteLater(), started
// by the queue. Each test waits for the worker's destruction, which follows the end of its thread.
class TestCopyWorkers : public QObject
{
    Q_OBJECT

    QTemporaryDir root;
    QString source;
    QString stick;

    qmfFileInfoStruct jobCollection() const
    {
        qmfFileInfoStruct info;
        info.fileName = QStringLiteral("filesCollection_800051200000_15_06_2025_14_30.qmf");
        info.serialNumber = QStringLiteral("800051200000");
        info.exportDate = QDateTime(QDate(2025, 6, 15), QTime(14, 30));
        info.filePath = source;
        info.exportState = QStringLiteral("No");
        return info;
    }

    // Deferred deletion needs the event loop, which runs only inside wait().
    static bool runToTheEnd(QThread* worker)
    {
        QSignalSpy destroyed(worker, &QObject::destroyed);
        connect(worker, &QThread::finished, worker, &QObject::deleteLater);
        worker->start();
        return destroyed.wait(10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerFileInfoMetaTypes();
        source = root.filePath(QStringLiteral("pc/filesCollection_800051200000_15_06_2025_14_30.qmf"));
        QVERIFY(writeFile(source, "job collection content"));
        stick = root.filePath(QStringLiteral("stick/"));
        QVERIFY(QDir().mkpath(stick));
    }

    void init()
    {
        QDir(stick).removeRecursively();
        QVERIFY(QDir().mkpath(stick));
    }

    void qmfCopyUnderFreeName_data()
    {
        QTest::addColumn<QStringList>("onTheStick");
        QTest::addColumn<QString>("wished");
        QTest::addColumn<QString>("copy");
        QTest::newRow("free name") << QStringList() << "job.qmf"
                                   << "job.qmf";
        QTest::newRow("taken name") << QStringList{"job.qmf"} << "job.qmf"
                                    << "job(2).qmf";
        QTest::newRow("two taken") << QStringList{"job.qmf", "job(2).qmf"} << "job.qmf"
                                   << "job(3).qmf";
        QTest::newRow("prefix kept") << QStringList{"TRANSFERED_job.qmf"} << "TRANSFERED_job.qmf"
                                     << "TRANSFERED_job(2).qmf";
    }
    void qmfCopyUnderFreeName()
    {
        QFETCH(QStringList, onTheStick);
        QFETCH(QString, wished);
        QFETCH(QString, copy);
        for (const QString& name : onTheStick)
            QVERIFY(writeFile(stick + name, "already there"));

        auto* worker = new handleCopyQmf_Thread(jobCollection(), stick + wished);
        QList<qmfFileInfoStruct> done;
        bool onGuiThread = false;
        connect(worker, &handleCopyQmf_Thread::qmfCopyDone, this, [&](const qmfFileInfoStruct& info) {
            done << info;
            onGuiThread = QThread::currentThread() == thread();
        });
        QVERIFY(runToTheEnd(worker));

        QCOMPARE(done.size(), 1);
        QVERIFY(onGuiThread);
        const qmfFileInfoStruct expected = jobCollection();
        QCOMPARE(done.first().fileName, copy);
        QCOMPARE(done.first().filePath, stick + copy);
        QCOMPARE(done.first().serialNumber, expected.serialNumber);
        QCOMPARE(done.first().exportDate, expected.exportDate);
        QCOMPARE(done.first().exportState, expected.exportState);
        QCOMPARE(readFile(stick + copy), QByteArray("job collection content"));
        for (const QString& name : onTheStick)
            QCOMPARE(readFile(stick + name), QByteArray("already there"));
        QVERIFY(QFileInfo::exists(source));
    }

    void failedCopies_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("source gone") << "pc/absent.qmf"
                                     << "stick/job.qmf";
        QTest::newRow("target folder missing") << "pc/filesCollection_800051200000_15_06_2025_14_30.qmf"
                                               << "stick/missing/job.qmf";
        QTest::newRow("target parent is a file") << "pc/filesCollection_800051200000_15_06_2025_14_30.qmf"
                                                 << "stick/keep.qmf/job.qmf";
    }
    void failedCopies()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QVERIFY(writeFile(stick + "keep.qmf", "already there"));

        qmfFileInfoStruct info = jobCollection();
        info.filePath = root.filePath(from);
        auto* qmf = new handleCopyQmf_Thread(info, root.filePath(to));
        QSignalSpy qmfDone(qmf, &handleCopyQmf_Thread::qmfCopyDone);
        QVERIFY(runToTheEnd(qmf));
        QCOMPARE(qmfDone.size(), 0);

        auto* quf = new handleCopyQuf_Thread(QFileInfo(root.filePath(from)), root.filePath(to));
        QSignalSpy qufDone(quf, &handleCopyQuf_Thread::qufCopyDone);
        QVERIFY(runToTheEnd(quf));
        QCOMPARE(qufDone.size(), 0);

        QCOMPARE(QDir(stick).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"keep.qmf"});
        QCOMPARE(readFile(stick + "keep.qmf"), QByteArray("already there"));
    }

    void qufCopy()
    {
        const QString package = root.filePath(QStringLiteral("pc/update_2.1.quf"));
        QVERIFY(writeFile(package, "package content"));
        auto* worker = new handleCopyQuf_Thread(QFileInfo(package), stick + "update_2.1(2).quf");
        const QObject* expectedWorker = worker;
        QList<QPair<const QObject*, QString>> done;
        connect(worker, &handleCopyQuf_Thread::qufCopyDone, this,
                [&](QObject* from, const QString& destination) {
                    done.append({from, destination});
                });
        QVERIFY(runToTheEnd(worker));
        QCOMPARE(done.size(), 1);
        QCOMPARE(done.first().first, expectedWorker);
        QCOMPARE(done.first().second, stick + "update_2.1(2).quf");
        QCOMPARE(readFile(stick + "update_2.1(2).quf"), QByteArray("package content"));
    }

    // The destination was free when the manager chose it; a file that took it meanwhile stays.
    void qufNeverOverwrites()
    {
        const QString package = root.filePath(QStringLiteral("pc/update_2.1.quf"));
        QVERIFY(writeFile(package, "package content"));
        QVERIFY(writeFile(stick + "update_2.1.quf", "older package"));
        auto* worker = new handleCopyQuf_Thread(QFileInfo(package), stick + "update_2.1.quf");
        QSignalSpy done(worker, &handleCopyQuf_Thread::qufCopyDone);
        QVERIFY(runToTheEnd(worker));
        QCOMPARE(done.size(), 0);
        QCOMPARE(readFile(stick + "update_2.1.quf"), QByteArray("older package"));
    }

    // A relative source is resolved where the worker was made, not where the copy runs.
    void qufRelativeSource()
    {
        const QString package = root.filePath(QStringLiteral("pc/relative.quf"));
        QVERIFY(writeFile(package, "relative content"));
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(root.filePath("pc")));
        auto* worker =
            new handleCopyQuf_Thread(QFileInfo(QStringLiteral("relative.quf")), stick + "relative.quf");
        QVERIFY(QDir::setCurrent(previous));
        QSignalSpy done(worker, &handleCopyQuf_Thread::qufCopyDone);
        QVERIFY(runToTheEnd(worker));
        QCOMPARE(done.size(), 1);
        QCOMPARE(readFile(stick + "relative.quf"), QByteArray("relative content"));
    }
};

TILLVANE_TEST_MAIN(TestCopyWorkers)
#include "TestCopyWorkers.moc"
