#include "app/startUp.h"
#include "platform/nativeFileSystem.h"
#include "platform/singleInstanceGuard.h"
#include "platform/terminationSignals.h"

#include "support/byteNamedFiles.h"
#include "support/fileReadGate.h"
#include "support/mediaRootFixture.h"
#include "support/testFolders.h"
#include "support/testMain.h"
#include "support/testSkips.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <csignal>
#include <future>

#include <sys/shm.h>
#include <unistd.h>

namespace {
volatile sig_atomic_t earlierHandlerRan = 0;

void earlierHandler(int)
{
    earlierHandlerRan = 1;
}

void (*handlerOf(int signalNumber))(int)
{
    struct sigaction current;
    sigaction(signalNumber, nullptr, &current);
    return current.sa_handler;
}

// The real program, offscreen, with a runtime folder (so a temporary folder and an instance key)
// of its own and one media root; through its test hook it picks the stick and has the files
// dropped onto its manager.
struct programRun
{
    QProcess process;
    QByteArray log;
    QString runtime;

    void start(const QString& runtimeDir, const QString& mediaRoot, const QString& stick,
               const QStringList& files)
    {
        runtime = runtimeDir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_LOGGING_RULES", "default.debug=true");
        env.insert("QT_MESSAGE_PATTERN", "%{time process} %{message}");
        env.insert("XDG_RUNTIME_DIR", runtimeDir);
        env.insert("TMPDIR", runtimeDir);
        env.insert("TILLVANE_MEDIA_ROOTS", mediaRoot);
        if (!files.isEmpty()) {
            env.insert("TILLVANE_TEST_STICK", stick);
            env.insert("TILLVANE_TEST_DROP_FILES", files.join(QLatin1Char(':')));
        }
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process, &QProcess::readyRead, [this] { log += process.readAll(); });
        process.start(QStringLiteral(TILLVANE_APP_PATH), {});
    }

    // A program killed by the signal leaves its instance segment as a crash does.
    ~programRun()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
        if (runtime.isEmpty())
            return;
        const int key = singleInstanceGuard::systemKey(instanceKey(runtime + "/TillvaneTemp/"));
        const int id = shmget(key_t(key), 0, 0);
        shmid_ds info;
        if (id >= 0 && shmctl(id, IPC_STAT, &info) == 0 && info.shm_nattch == 0)
            shmctl(id, IPC_RMID, nullptr);
    }
};

bool emptyOrGone(const QString& folder)
{
    return nativeFileSystem::fileStatus(folder).kind == nativeFileSystem::EntryKind::Missing ||
           byteNamedFiles::entries(folder).isEmpty();
}
} // namespace

// SIGTERM and SIGHUP (a logout, a closed terminal) end the program as its close ends it: in the
// process, the signal becomes a Qt signal; the real program, signalled in the middle of a copy
// onto its stick, stops the copy and leaves nothing, empties its temporary folder, asks for no
// eject and ends at once with exit code 0.
class TestTerminationSignals : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void signalBecomesQtSignal_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void signalBecomesQtSignal()
    {
        QFETCH(int, signalNumber);
        earlierHandlerRan = 0;
        std::signal(signalNumber, earlierHandler);
        {
            terminationSignals watcher;
            QVERIFY(watcher.isActive());
            // One object at a time: a second one takes nothing over.
            terminationSignals second;
            QVERIFY(!second.isActive());
            QSignalSpy received(&watcher, &terminationSignals::received);
            QVERIFY(::raise(signalNumber) == 0);
            QVERIFY(::raise(signalNumber) == 0);
            QTRY_COMPARE(received.size(), 2);
            QCOMPARE(received.at(0).at(0).toInt(), signalNumber);
            QCOMPARE(earlierHandlerRan, 0);
        }
        // The handler that was there before is back.
        QVERIFY(handlerOf(signalNumber) == &earlierHandler);
        QVERIFY(::raise(signalNumber) == 0);
        QCOMPARE(earlierHandlerRan, 1);
        std::signal(signalNumber, SIG_DFL);
    }

    void programEndsAtSignal_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<QString>("stick");
        QTest::addColumn<bool>("copying");
        QTest::newRow("SIGTERM during a copy onto a FAT stick") << int(SIGTERM) << "FAT" << true;
        QTest::newRow("SIGHUP during a copy onto a FAT stick") << int(SIGHUP) << "FAT" << true;
        QTest::newRow("SIGTERM during a copy onto a stick folder") << int(SIGTERM) << "folder" << true;
        QTest::newRow("SIGTERM on the drive selection") << int(SIGTERM) << "folder" << false;
    }
    void programEndsAtSignal()
    {
        QFETCH(int, signalNumber);
        QFETCH(QString, stick);
        QFETCH(bool, copying);
        mediaRootFixture media;
        QString root;
        if (stick == QLatin1String("FAT")) {
            if (const QString why = mediaRootFixture::fatStickUnavailable(); !why.isEmpty())
                TILLVANE_SKIP(why);
            root = media.mountFatStick(QStringLiteral("STICK"), QStringLiteral("STICK"), 65536);
        } else {
            root = media.addStick(QStringLiteral("STICK"));
        }
        QVERIFY(!root.isEmpty());
        for (const char* folder :
             {"sprayer/version", "sprayer/gps/out", "sprayer/restore", "shape", "localizedSpraying"})
            QVERIFY(QDir().mkpath(root + folder));
        QVERIFY(testFolders::writeFile(root + "A.LIC", "on the stick"));
        const QStringList stickBefore = byteNamedFiles::tree(root);
        QTemporaryDir runtime;
        QTemporaryDir pc;
        QVERIFY(runtime.isValid() && pc.isValid());
        const QString source = pc.filePath(QStringLiteral("filesCollection_8001234_25122020_1530.qmf"));
        QVERIFY(testFolders::writeFile(source, testFolders::patterned(32 << 20)));

        // The program's third read of the job collection sends it the signal, and is held until
        // the program has asked its copy to stop: the signal comes in the middle of the copy.
        programRun run;
        std::atomic<qint64> pid{0};
        std::atomic<bool> signalled{false};
        std::promise<void> stopAsked;
        const std::shared_future<void> stopAskedFuture = stopAsked.get_future().share();
        fileReadGate gate(source, 3, [&] {
            signalled = ::kill(pid_t(pid.load()), signalNumber) == 0;
            stopAskedFuture.wait_for(std::chrono::seconds(20));
        });
        if (copying && !gate.unavailable().isEmpty())
            TILLVANE_SKIP(gate.unavailable());
        auto release = qScopeGuard([&] { stopAsked.set_value(); });

        // What the program said, for a run that went wrong.
        auto showLog = qScopeGuard([&] {
            if (QTest::currentTestFailed())
                qDebug().noquote() << QString::fromLocal8Bit(run.log.right(6000));
        });
        run.start(runtime.path(), media.path(), root, copying ? QStringList{source} : QStringList());
        QVERIFY(run.process.waitForStarted(10000));
        pid = run.process.processId();
        QElapsedTimer sinceSignal;
        if (copying) {
            QTRY_VERIFY_WITH_TIMEOUT(signalled.load(), 30000);
            sinceSignal.start();
            QTRY_VERIFY_WITH_TIMEOUT(run.log.contains("usbManagerWidget::stopStickWrites()") ||
                                         run.process.state() == QProcess::NotRunning,
                                     20000);
            release.dismiss();
            stopAsked.set_value();
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(run.log.contains("appCore::createUsbSelectDriveWidget()"), 30000);
            QVERIFY(::kill(pid_t(pid.load()), signalNumber) == 0);
            sinceSignal.start();
        }
        QVERIFY(run.process.state() == QProcess::NotRunning || run.process.waitForFinished(15000));
        qDebug() << "ended" << sinceSignal.elapsed() << "ms after the signal";

        QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process.exitCode(), 0);
        const QByteArray ended = " appCore::endAtSignal() | signal : " + QByteArray::number(signalNumber);
        QVERIFY(run.log.contains(ended));
        QVERIFY(!run.log.contains("ejectUsb CMD"));
        if (copying)
            QVERIFY(run.log.contains("stickFileSystem::copyAsNew() | stopped"));
        QCOMPARE(byteNamedFiles::tree(root), stickBefore);
        QVERIFY(emptyOrGone(runtime.filePath(QStringLiteral("TillvaneTemp"))));
        // The eject tool would have unmounted it.
        if (stick == QLatin1String("FAT"))
            QVERIFY(mediaRootFixture::isMountPoint(root));
    }
};

TILLVANE_TEST_MAIN(TestTerminationSignals)
#include "TestTerminationSignals.moc"
