/*
 * Tests the two copy workers, handleCopyQmf_Thread for job collections and handleCopyQuf_Thread
 * for update packages, run on their own threads as the queue runs them. Each test builds a worker,
 * starts it through runToTheEnd and, once it is destroyed, checks how often it reported success
 * and exactly what is on the stick folder. Cases cover the free-name choice for job collections,
 * failing sources and targets, names that are not UTF-8, a full FAT image, a source changed
 * mid-copy under fileReadGate, stop requests, symbolic links and relative sources. init empties
 * the stick and points selectedUsbDrivePath at it; cleanup clears that path.
 */
#include "drives/usbDriveInfoStruct.h"
#include "platform/nativeFileSystem.h"
#include "workers/fileInfoMetaTypes.h"
#include "workers/handleCopyQmf_Thread.h"
#include "workers/handleCopyQuf_Thread.h"

#include "support/baseTestMain.h"
#include "support/byteNamedFiles.h"
#include "support/fileReadGate.h"
#include "support/mediaRootFixture.h"
#include "support/testFolders.h"
#include "support/testSkips.h"

#include <QStorageInfo>
#include <QTemporaryDir>

#include <memory>

#include <unistd.h>

using testFolders::readFile;
using testFolders::writeFile;

// The workers wired as the copy queue wires them: no parent, finished() to deleteLater(), started
// by the queue. Each test waits for the worker's destruction, which follows the end of its thread.
class TestCopyWorkers : public QObject
{
    Q_OBJECT

    QTemporaryDir root;
    // The job collection under pc, written once in initTestCase; several tests copy it and none
    // changes it.
    QString source;
    QString stick;

    // The record the worker copies; tests compare the reported record against a fresh one to show
    // serial, date and export state carried over while name and path change.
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

    // A worker of either kind, wired as the copy queue wires it, counting its reports of success.
    QThread* copyWorker(bool package, const QString& from, const QString& to, int& reported)
    {
        if (package) {
            auto* worker = new handleCopyQuf_Thread(QFileInfo(from), to);
            // A package reports through qufCopyDone, a job collection through qmfCopyDone; both
            // only increment reported, so one check fits either kind.
            connect(worker, &handleCopyQuf_Thread::qufCopyDone, this, [&reported] { ++reported; });
            return worker;
        }
        qmfFileInfoStruct info = jobCollection();
        info.filePath = from;
        auto* worker = new handleCopyQmf_Thread(info, to);
        connect(worker, &handleCopyQmf_Thread::qmfCopyDone, this, [&reported] { ++reported; });
        return worker;
    }

    // Fills size bytes with i * 13 % 251, e.g. byte 20 is 260 % 251 = 9, so the content varies
    // along the file and a misplaced block changes the comparison.
    static QByteArray pattern(int size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            bytes[i] = char(i * 13 % 251);
        return bytes;
    }

    // Deferred deletion needs the event loop, which runs only inside wait().
    static bool runToTheEnd(QThread* worker)
    {
        // The spy exists before start, so a quick worker's destruction cannot be missed.
        QSignalSpy destroyed(worker, &QObject::destroyed);
        connect(worker, &QThread::finished, worker, &QObject::deleteLater);
        worker->start();
        // False if the worker is not destroyed within 10 s.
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
        byteNamedFiles::removeContent(stick);
        // Recreates the folder in case removing its content took it too.
        QVERIFY(QDir().mkpath(stick));
        // Set in every test because fullStick points it at the FAT mount instead.
        selectedUsbDrivePath = stick;
    }

    void cleanup() { selectedUsbDrivePath.clear(); }

    void qmfCopyUnderFreeName_data()
    {
        QTest::addColumn<QStringList>("onTheStick");
        QTest::addColumn<QString>("wished");
        QTest::addColumn<QString>("copy");
        QTest::newRow("free name") << QStringList() << "job.qmf"
                                   << "job.qmf";
        QTest::newRow("taken name") << QStringList{"job.qmf"} << "job.qmf"
                                    << "job(2).qmf";
        // With job.qmf and job(2).qmf taken, numbering moves on to (3).
        QTest::newRow("two taken") << QStringList{"job.qmf", "job(2).qmf"} << "job.qmf"
                                   << "job(3).qmf";
        // The number goes before the extension and the rest of the name stays as wished.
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

        // The wished destination is taken as a starting name; the worker chooses the free one.
        auto* worker = new handleCopyQmf_Thread(jobCollection(), stick + wished);
        QList<qmfFileInfoStruct> done;
        bool onGuiThread = false;
        connect(worker, &handleCopyQmf_Thread::qmfCopyDone, this, [&](const qmfFileInfoStruct& info) {
            done << info;
            // Records whether the report arrived on the test's thread, not the worker's.
            onGuiThread = QThread::currentThread() == thread();
        });
        QVERIFY(runToTheEnd(worker));

        QCOMPARE(done.size(), 1);
        QVERIFY(onGuiThread);
        const qmfFileInfoStruct expected = jobCollection();
        QCOMPARE(done.first().fileName, copy);
        // The reported path is the copy on the stick, not the source.
        QCOMPARE(done.first().filePath, stick + copy);
        QCOMPARE(done.first().serialNumber, expected.serialNumber);
        QCOMPARE(done.first().exportDate, expected.exportDate);
        QCOMPARE(done.first().exportState, expected.exportState);
        QCOMPARE(readFile(stick + copy), QByteArray("job collection content"));
        for (const QString& name : onTheStick)
            QCOMPARE(readFile(stick + name), QByteArray("already there"));
        // The source stays where it was.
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
        // keep.qmf is a file, so no folder can be made under it.
        QTest::newRow("target parent is a file") << "pc/filesCollection_800051200000_15_06_2025_14_30.qmf"
                                                 << "stick/keep.qmf/job.qmf";
    }
    void failedCopies()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        // Written in every row so the third row has its file-as-parent and each row can check it
        // survived both workers.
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

        // keep.qmf alone after both workers: neither failed copy left anything, whole or partial.
        QCOMPARE(QDir(stick).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"keep.qmf"});
        QCOMPARE(readFile(stick + "keep.qmf"), QByteArray("already there"));
    }

    // Names that are not UTF-8 are copied and made free by their bytes.
    void qmfByBytes()
    {
        // Paths are built from raw bytes through nativeFileSystem::decodeName, so the test works
        // on the bytes, not on any spelling of them.
        const QString latin1 = root.path() + nativeFileSystem::decodeName("/pc/\xe9t\xe9.qmf");
        QVERIFY(byteNamedFiles::writeFile(latin1, "summer jobs"));
        const QString wished = stick + nativeFileSystem::decodeName("\xe9t\xe9.qmf");
        // Taking the wished name forces the worker to number the copy.
        QVERIFY(byteNamedFiles::writeFile(wished, "already there"));
        qmfFileInfoStruct info = jobCollection();
        info.filePath = latin1;
        auto* worker = new handleCopyQmf_Thread(info, wished);
        QList<qmfFileInfoStruct> done;
        connect(worker, &handleCopyQmf_Thread::qmfCopyDone, this,
                [&](const qmfFileInfoStruct& copy) { done << copy; });
        QVERIFY(runToTheEnd(worker));
        QCOMPARE(done.size(), 1);
        const QString copy = nativeFileSystem::decodeName("\xe9t\xe9(2).qmf");
        QCOMPARE(done.first().fileName, copy);
        QCOMPARE(done.first().filePath, stick + copy);
        QCOMPARE(byteNamedFiles::readFile(stick + copy), QByteArray("summer jobs"));
        QCOMPARE(byteNamedFiles::readFile(wished), QByteArray("already there"));
        // The source is removed with the byte-level helper, since pc is shared with later tests.
        nativeFileSystem::removeFile(latin1);
    }

    // A copy that fails part-way on a full FAT stick reports nothing and leaves nothing behind.
    void fullStick_data()
    {
        QTest::addColumn<bool>("package");
        QTest::newRow("job collection") << false;
        QTest::newRow("update package") << true;
    }
    void fullStick()
    {
        QFETCH(bool, package);
        const QString unavailable = mediaRootFixture::fatStickUnavailable();
        // Skips where no FAT image can be mounted.
        if (!unavailable.isEmpty())
            TILLVANE_SKIP(unavailable);
        mediaRootFixture media;
        const QString fat = media.mountFatStick(QStringLiteral("FULL"), QStringLiteral("FULL"), 1024);
        if (fat.isEmpty())
            TILLVANE_SKIP(mediaRootFixture::mountRefused());
        selectedUsbDrivePath = fat;
        QVERIFY(testFolders::writeFile(fat + "kept.qmf", "already there"));
        // Read after kept.qmf is written, so equal free space later shows the partial copy's space
        // was given back.
        const qint64 freeBefore = QStorageInfo(fat).bytesAvailable();
        const QStringList before = byteNamedFiles::entries(fat);
        const QString big = root.filePath(QStringLiteral("pc/big.qmf"));
        // A 3 MiB source, which this test expects to fail part-way on the mounted image.
        QVERIFY(testFolders::writeFile(big, pattern(3 * 1024 * 1024)));

        int reported = 0;
        QVERIFY(runToTheEnd(copyWorker(package, big, fat + (package ? "big.quf" : "big.qmf"), reported)));
        QCOMPARE(reported, 0);
        QCOMPARE(byteNamedFiles::entries(fat), before);
        // Same entries and same free space mean the partial file was removed, not merely left
        // unlisted.
        QCOMPARE(QStorageInfo(fat).bytesAvailable(), freeBefore);
        QCOMPARE(testFolders::readFile(fat + "kept.qmf"), QByteArray("already there"));
    }

    // The source is cut, or grows, between two reads of the copy (the gate holds the second read
    // until the file has changed): the copy is a failure and leaves nothing. Unchanged, it is whole.
    void sourceChangesWhileCopied_data()
    {
        QTest::addColumn<bool>("package");
        QTest::addColumn<int>("newSize");
        // 34 * 1048576 / 10 = 3565158 bytes, less than the 6 MiB source, so the file is cut below
        // what the copy expects.
        const int cut = 34 * 1024 * 1024 / 10;
        QTest::newRow("job collection cut") << false << cut;
        QTest::newRow("update package cut") << true << cut;
        QTest::newRow("job collection grows") << false << 7 * 1024 * 1024;
        QTest::newRow("job collection unchanged") << false << -1;
        QTest::newRow("update package unchanged") << true << -1;
    }
    void sourceChangesWhileCopied()
    {
        QFETCH(bool, package);
        QFETCH(int, newSize);
        const QString changing = root.filePath(QStringLiteral("pc/changing.qmf"));
        const QByteArray content = pattern(6 * 1024 * 1024);
        QVERIFY(testFolders::writeFile(changing, content));
        const QString target = stick + (package ? "changing.quf" : "changing.qmf");

        int reported = 0;
        QThread* worker = copyWorker(package, changing, target, reported);
        // The gate holds the worker's second read of the source and runs the action first;
        // truncate cuts the file, or extends it with zeros when newSize is larger, and -1 leaves
        // it as is.
        fileReadGate gate(changing, 2, [&] {
            if (newSize >= 0)
                (void)!::truncate(QFile::encodeName(changing).constData(), newSize);
        });
        if (!gate.unavailable().isEmpty()) {
            // The worker was never started, so it is deleted directly instead of through
            // deleteLater.
            delete worker;
            TILLVANE_SKIP(gate.unavailable());
        }
        QVERIFY(runToTheEnd(worker));
        QVERIFY(gate.actionRan());
        // Confirms the action took effect before the worker ended.
        QCOMPARE(QFileInfo(changing).size(), newSize >= 0 ? qint64(newSize) : qint64(content.size()));
        if (newSize >= 0) {
            QCOMPARE(reported, 0);
            QCOMPARE(byteNamedFiles::entries(stick), QStringList());
        } else {
            QCOMPARE(reported, 1);
            // Only the target name is on the stick, with the full content.
            QCOMPARE(byteNamedFiles::entries(stick), QStringList{QFileInfo(target).fileName()});
            QCOMPARE(testFolders::readFile(target), content);
        }
    }

    // A stop asked while the copy runs (at its second read, which the gate holds until it is
    // asked) or before the worker starts: no report, nothing on the stick, not even in part.
    void stopped_data()
    {
        QTest::addColumn<bool>("package");
        QTest::addColumn<bool>("midCopy");
        QTest::newRow("job collection, mid-copy") << false << true;
        QTest::newRow("update package, mid-copy") << true << true;
        QTest::newRow("job collection, before it starts") << false << false;
        QTest::newRow("update package, before it starts") << true << false;
    }
    void stopped()
    {
        QFETCH(bool, package);
        QFETCH(bool, midCopy);
        const QString big = root.filePath(QStringLiteral("pc/big.qmf"));
        QVERIFY(writeFile(big, pattern(6 * 1024 * 1024)));
        int reported = 0;
        // The cast relies on both worker kinds deriving from fileWorkerThread, whose requestStop
        // and stopAll the rows use.
        auto* worker = static_cast<fileWorkerThread*>(
            copyWorker(package, big, stick + (package ? "big.quf" : "big.qmf"), reported));
        std::unique_ptr<fileReadGate> gate;
        if (midCopy) {
            // The action asks this worker to stop while its second read is held.
            gate = std::make_unique<fileReadGate>(big, 2, [worker] { worker->requestStop(); });
            if (!gate->unavailable().isEmpty()) {
                delete worker;
                TILLVANE_SKIP(gate->unavailable());
            }
        } else {
            // Asked before start, through the class-wide stopAll instead of this worker.
            fileWorkerThread::stopAll();
        }
        QVERIFY(runToTheEnd(worker));
        // Rows without a gate skip the check that the action ran.
        QVERIFY(!gate || gate->actionRan());
        QCOMPARE(reported, 0);
        QCOMPARE(byteNamedFiles::entries(stick), QStringList());
    }

    // Nothing is written through a link on the stick: not into a folder that is one, nor onto a
    // name that is one (a job collection then takes the next free name).
    void neverThroughALink_data()
    {
        QTest::addColumn<bool>("package");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("copy");
        QTest::newRow("job collection into a linked folder") << false << "linked/job.qmf"
                                                             << "";
        QTest::newRow("package into a linked folder") << true << "linked/update.quf"
                                                      << "";
        QTest::newRow("package onto a dangling link") << true << "dangling.quf"
                                                      << "";
        QTest::newRow("job collection beside a dangling link") << false << "dangling.qmf"
                                                               << "dangling(2).qmf";
    }
    void neverThroughALink()
    {
        QFETCH(bool, package);
        QFETCH(QString, destination);
        QFETCH(QString, copy);
        // A folder outside the stick; every link points into it, the dangling ones at a name that
        // is never created.
        QTemporaryDir outside;
        QVERIFY(QFile::link(outside.path(), stick + "linked"));
        QVERIFY(QFile::link(outside.filePath("nowhere"), stick + "dangling.quf"));
        QVERIFY(QFile::link(outside.filePath("nowhere"), stick + "dangling.qmf"));
        const QStringList before = byteNamedFiles::entries(stick);

        int reported = 0;
        QVERIFY(runToTheEnd(copyWorker(package, source, stick + destination, reported)));
        // Outside stays empty in every row, so no copy went through a link, dangling or not.
        QCOMPARE(byteNamedFiles::entries(outside.path()), QStringList());
        if (copy.isEmpty()) {
            QCOMPARE(reported, 0);
            QCOMPARE(byteNamedFiles::entries(stick), before);
        } else {
            QCOMPARE(reported, 1);
            QCOMPARE(testFolders::readFile(stick + copy), QByteArray("job collection content"));
        }
    }

    void qufCopy()
    {
        const QString package = root.filePath(QStringLiteral("pc/update_2.1.quf"));
        QVERIFY(writeFile(package, "package content"));
        // Packages get no free-name choice: the destination is used exactly as given.
        auto* worker = new handleCopyQuf_Thread(QFileInfo(package), stick + "update_2.1(2).quf");
        const QObject* expectedWorker = worker;
        QList<QPair<const QObject*, QString>> done;
        connect(worker, &handleCopyQuf_Thread::qufCopyDone, this,
                [&](QObject* from, const QString& destination) {
                    done.append({from, destination});
                });
        QVERIFY(runToTheEnd(worker));
        QCOMPARE(done.size(), 1);
        // qufCopyDone carries the worker's own address, as packageCopied expects in the queue
        // tests.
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
        // With the name taken, the package is not renamed; it fails without a report and the older
        // file stays.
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
        // The working directory is restored before the worker starts, so a successful copy shows
        // the path was fixed at construction.
        QVERIFY(QDir::setCurrent(previous));
        QSignalSpy done(worker, &handleCopyQuf_Thread::qufCopyDone);
        QVERIFY(runToTheEnd(worker));
        QCOMPARE(done.size(), 1);
        QCOMPARE(readFile(stick + "relative.quf"), QByteArray("relative content"));
    }
};

TILLVANE_GUILESS_TEST_MAIN(TestCopyWorkers)
#include "TestCopyWorkers.moc"
