#include "drives/usbDriveInfoStruct.h"
#include "manager/flows/copyQueue.h"
#include "workers/fileInfoMetaTypes.h"
#include "workers/handleCopyQmf_Thread.h"
#include "workers/handleCopyQuf_Thread.h"

#include "support/baseTestMain.h"
#include "support/testFolders.h"

#include <QPointer>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

using testFolders::writeFile;

namespace {
// What the queue asks of its window, written down in order.
class windowStandIn : public copyQueue::host
{
public:
    // Each spinner request as text, so a test compares the whole sequence, e.g. {"spinner on",
    // "spinner off"} for one busy stretch.
    QStringList calls;
    // Returned by archiveChainsRunning; a test sets it to keep writes pending after every tracked
    // writer is gone.
    bool chainsRunning = false;

    void showCopySpinner(bool shown) override
    {
        calls << (shown ? QStringLiteral("spinner on") : QStringLiteral("spinner off"));
    }
    bool archiveChainsRunning() const override { return chainsRunning; }
};
} // namespace

// The queue made without the window: real copy workers on a plain folder as the stick, and the
// stick's lane for the manager's own copies.
class TestCopyQueue : public QObject
{
    Q_OBJECT

    QTemporaryDir root;
    // Both folder paths end in a slash, so a file name is appended directly.
    QString pc;
    QString stick;
    // Filled by slots that run on the test's thread; compared whole, so order matters.
    QStringList events;

    // A job collection's worker wired as the adds wire it: its end is its queue entry's end.
    handleCopyQmf_Thread* jobCollectionWorker(copyQueue& queue, const QString& name)
    {
        qmfFileInfoStruct info;
        info.fileName = name;
        info.serialNumber = QStringLiteral("800051200000");
        info.filePath = pc + name;
        info.exportState = QStringLiteral("No");
        // Copies pc + name to stick + name under the same name.
        auto* worker = new handleCopyQmf_Thread(info, stick + name);
        worker->setObjectName(name);
        // With this as context and the signal emitted on the worker's thread, the lambda is queued
        // to the test's thread, so events is only touched there.
        connect(worker, &QThread::started, this, [this, name] { events << QStringLiteral("start ") + name; });
        // The worker is deleted only after its thread ends, so destroyed marks the copy as over.
        connect(worker, &QThread::finished, worker, &QObject::deleteLater);
        // The end is logged before the queue is told, so the log shows "end a" before the next
        // worker's "start".
        connect(worker, &QObject::destroyed, &queue, [this, name, &queue](QObject* entry) {
            events << QStringLiteral("end ") + name;
            queue.copyThreadDestroyed(entry);
        });
        return worker;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(root.isValid());
        registerFileInfoMetaTypes();
        pc = root.filePath(QStringLiteral("pc/"));
        stick = root.filePath(QStringLiteral("stick/"));
        // Created here because init removes and recreates it before each test.
        QVERIFY(QDir().mkpath(stick));
        for (const char* name : {"a.qmf", "b.qmf", "c.qmf", "package.quf"})
            QVERIFY(writeFile(pc + QLatin1String(name), "content"));
        // Sets the global selectedUsbDrivePath to the stick folder before any test runs.
        selectedUsbDrivePath = stick;
    }

    void init()
    {
        events.clear();
        // Each test starts with an empty stick, so the existence checks see only its own copies.
        QVERIFY(QDir(stick).removeRecursively());
        QVERIFY(QDir().mkpath(stick));
    }

    // One copy at a time, in arrival order, behind one spinner; one "finished" at the end.
    void copiesRunOneAtATime()
    {
        windowStandIn window;
        copyQueue queue(stick, window);
        QSignalSpy finished(&queue, &copyQueue::writesFinished);
        for (const char* name : {"a.qmf", "b.qmf", "c.qmf"})
            queue.enqueueCopy(jobCollectionWorker(queue, QLatin1String(name)));
        QCOMPARE(queue.queuedCount(), 3);
        QVERIFY(queue.writesPending());
        // One "spinner on" for three entries: the spinner follows the queue as a whole, not each
        // copy.
        QCOMPARE(window.calls, QStringList{"spinner on"});

        // The spy should reach one signal only after the third copy ends; waits up to 10 s.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        // Strict alternation shows each worker starts only after the previous one was destroyed.
        QCOMPARE(events, (QStringList{"start a.qmf", "end a.qmf", "start b.qmf", "end b.qmf", "start c.qmf",
                                      "end c.qmf"}));
        QCOMPARE(window.calls, (QStringList{"spinner on", "spinner off"}));
        QVERIFY(!queue.writesPending());
        for (const char* name : {"a.qmf", "b.qmf", "c.qmf"})
            QVERIFY(QFileInfo::exists(stick + QLatin1String(name)));
    }

    // A package that reported its copy holds the queue until its chain ends; one that failed
    // frees it when its thread ends.
    void packageHoldsTheQueueUntilItsChainEnds()
    {
        windowStandIn window;
        copyQueue queue(stick, window);
        // Not made through jobCollectionWorker, so the package adds nothing to events and has no
        // copyThreadDestroyed hookup.
        auto* package = new handleCopyQuf_Thread(QFileInfo(pc + QStringLiteral("package.quf")),
                                                 stick + QStringLiteral("package.quf"));
        QPointer<QObject> entry;
        connect(package, &handleCopyQuf_Thread::qufCopyDone, &queue, [&](QObject* worker) {
            entry = worker;
            // Handing the worker to packageCopied keeps its entry at the head after the thread is
            // gone.
            queue.packageCopied(worker);
        });
        connect(package, &QThread::finished, package, &QObject::deleteLater);
        QSignalSpy packageGone(package, &QObject::destroyed);
        queue.enqueueCopy(package);
        queue.enqueueCopy(jobCollectionWorker(queue, QStringLiteral("a.qmf")));

        // Waits for the package worker's destruction; processEvents then delivers anything still
        // queued before the checks.
        QVERIFY(packageGone.wait(10000));
        QCoreApplication::processEvents();
        // a.qmf has not started although the package thread ended: the reported package still
        // holds the queue.
        QVERIFY(events.isEmpty());
        // Both entries still count, the package's among them.
        QCOMPARE(queue.queuedCount(), 2);
        QVERIFY(queue.writesPending());

        // The chain's end: the entry's address, its worker long gone.
        queue.copyThreadDestroyed(package);
        // Releasing the package lets a.qmf run; its end empties the queue, so the spinner goes off
        // once.
        QTRY_COMPARE_WITH_TIMEOUT(events, (QStringList{"start a.qmf", "end a.qmf"}), 10000);
        QVERIFY(!queue.writesPending());
        QCOMPARE(window.calls, (QStringList{"spinner on", "spinner off"}));

        // No missing.quf is written, so the copy fails and qufCopyDone never fires; writesFinished
        // and an empty queue show the entry is dropped when its thread ends.
        auto* failing = new handleCopyQuf_Thread(QFileInfo(pc + QStringLiteral("missing.quf")),
                                                 stick + QStringLiteral("missing.quf"));
        connect(failing, &QThread::finished, failing, &QObject::deleteLater);
        // Made after the first round, so it counts only the failing package's finish.
        QSignalSpy finished(&queue, &copyQueue::writesFinished);
        queue.enqueueCopy(failing);
        QVERIFY(finished.wait(10000));
        QCOMPARE(queue.queuedCount(), 0);
    }

    // The Solvik adds and the archive chains count as writes beside the queue.
    void writersBesideTheQueueCount()
    {
        windowStandIn window;
        copyQueue queue(stick, window);
        QSignalSpy finished(&queue, &copyQueue::writesFinished);
        auto* writer = new QObject;
        // The tracked object counts as a write until it is destroyed.
        queue.trackStickWriter(writer);
        QVERIFY(queue.writesPending());
        window.chainsRunning = true;
        // Deleting the writer rechecks, but running chains keep writes pending and no signal is
        // sent.
        delete writer;
        QCOMPARE(finished.size(), 0);
        QVERIFY(queue.writesPending());
        window.chainsRunning = false;
        // Nothing here tells the queue that chains ended, so the test asks for the check itself.
        queue.checkWritesFinished();
        QCOMPARE(finished.size(), 1);
        // Writers beside the queue never touch the spinner.
        QVERIFY(window.calls.isEmpty());
    }

    // The manager's own copy runs on the stick's lane, its end on the GUI thread.
    void copyOnTheLane()
    {
        windowStandIn window;
        copyQueue queue(stick, window);
        QSignalSpy finished(&queue, &copyQueue::writesFinished);
        // Atomic because it is written on the lane thread and read on the test's thread.
        std::atomic<bool> offGuiThread{false};
        QStringList done;
        queue.copyOnStick(
            [&, guiThread = QThread::currentThread()](const std::function<bool()>& stopRequested) {
                // Also records that no stop was asked for while the job ran.
                offGuiThread = QThread::currentThread() != guiThread && !stopRequested();
                return QStringLiteral("copied");
            },
            [&](const QString& copied) {
                done << copied;
                // Still zero inside the completion callback: writesFinished comes only after it
                // returns.
                QCOMPARE(finished.size(), 0);
            });
        // Pending from the call on, before the job has run.
        QVERIFY(queue.writesPending());
        QTRY_COMPARE_WITH_TIMEOUT(done, QStringList{"copied"}, 10000);
        QVERIFY(offGuiThread);
        QCOMPARE(finished.size(), 1);
        QVERIFY(!queue.writesPending());
    }

    // The manager goes: the copy under way is asked to stop, the waiting ones never start, and no
    // "finished" reaches the eject any more.
    void stopLeavesNothingWaiting()
    {
        windowStandIn window;
        copyQueue queue(stick, window);
        int finishedSeen = 0;
        // Counted through a plain connection to see whether any finish arrives after the stop.
        connect(&queue, &copyQueue::writesFinished, this, [&finishedSeen] { ++finishedSeen; });
        std::atomic<bool> copyStarted{false};
        QString laneCopy;
        queue.copyOnStick(
            [&copyStarted](const std::function<bool()>& stopRequested) {
                copyStarted = true;
                // Polls stopRequested every millisecond up to a 10 s deadline, so a missing stop
                // ends the job with an empty string instead of hanging.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (std::chrono::steady_clock::now() < deadline) {
                    if (stopRequested())
                        return QStringLiteral("stopped");
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                return QString();
            },
            [&laneCopy](const QString& copied) { laneCopy = copied; });
        // Waits for the lane job to be running, so the stop meets a copy under way.
        QTRY_VERIFY_WITH_TIMEOUT(copyStarted, 10000);

        // QPointer turns null when the worker is deleted, which the checks below rely on.
        QPointer<handleCopyQmf_Thread> head = jobCollectionWorker(queue, QStringLiteral("a.qmf"));
        QPointer<handleCopyQmf_Thread> waiting = jobCollectionWorker(queue, QStringLiteral("b.qmf"));
        queue.enqueueCopy(head);
        queue.enqueueCopy(waiting);
        queue.stopWrites();
        // The waiting worker is deleted within stopWrites, before the call returns.
        QVERIFY(waiting.isNull());
        // The head stays counted until its own thread ends.
        QCOMPARE(queue.queuedCount(), 1);

        // The lane job saw the stop request and its completion callback still ran.
        QTRY_COMPARE_WITH_TIMEOUT(laneCopy, QStringLiteral("stopped"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(head.isNull(), 10000);
        QVERIFY(!events.contains(QStringLiteral("start b.qmf")));
        QVERIFY(!queue.writesPending());
        // No writesFinished after the stop, although nothing is pending any more.
        QCOMPARE(finishedSeen, 0);
    }
};

TILLVANE_GUILESS_TEST_MAIN(TestCopyQueue)
#include "TestCopyQueue.moc"
