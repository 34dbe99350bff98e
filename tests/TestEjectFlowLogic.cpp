#include "manager/flows/ejectFlow.h"

#include "app/globals.h"
#include "drives/usbDriveInfoStruct.h"
#include "platform/tempTools.h"

#include "support/ejectWindowStandIn.h"
#include "support/fakePlatform.h"
#include "support/logCatcher.h"
#include "support/testMain.h"

#include <QTemporaryDir>

Q_DECLARE_METATYPE(fakeTools::answer)

// The eject's steps over an eject tool that runs nowhere: what it is started with, how each of
// its ends leads on, and the wait for the stick's writes. No tool, FUSE or mount is needed.
class TestEjectFlowLogic : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir folder;
    QString stick;

private Q_SLOTS:
    void init()
    {
        QVERIFY(folder.isValid());
        stick = folder.filePath(QStringLiteral("STICK"));
        QVERIFY(QDir().mkpath(stick));
        selectedUsbDrivePath = stick + QLatin1Char('/');
    }

    void cleanup() { selectedUsbDrivePath.clear(); }

    // Whatever the tool answers, and after a leave request whether it leaves or goes back to the
    // drive selection; the tool is started once, on the stick's path without its last "/".
    void toolEndLeadsOn_data()
    {
        QTest::addColumn<fakeTools::answer>("answer");
        QTest::addColumn<bool>("leaveAfter");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("last");
        QTest::newRow("0, card") << fakeTools::exits(0) << false << "exitCode : 0"
                                 << "selection";
        QTest::newRow("0, leave") << fakeTools::exits(0) << true << "exitCode : 0"
                                  << "close";
        QTest::newRow("non-zero, card")
            << fakeTools::exits(5, QStringLiteral("busy")) << false << "exitCode : 5"
            << "selection";
        QTest::newRow("non-zero, leave") << fakeTools::exits(1) << true << "exitCode : 1"
                                         << "close";
        QTest::newRow("cannot start, card")
            << fakeTools::failsLater() << false << "cannot start the eject tool"
            << "selection";
        QTest::newRow("cannot start, leave")
            << fakeTools::failsLater() << true << "cannot start the eject tool"
            << "close";
    }
    void toolEndLeadsOn()
    {
        QFETCH(fakeTools::answer, answer);
        QFETCH(bool, leaveAfter);
        QFETCH(QString, logged);
        QFETCH(QString, last);
        fakePlatform platform;
        platform.tools.script({answer});
        ejectWindowStandIn window;
        ejectFlow flow(window, platform.services());
        const logCatcher log;

        flow.start(leaveAfter);
        QCOMPARE(platform.tools.starts.size(), 1);
        // Nothing leads on before the tool has answered.
        QCOMPARE(window.calls, (QStringList{"stop readers", "take watcher", "wait"}));
        QTRY_COMPARE(window.calls, (QStringList{"stop readers", "take watcher", "wait", last}));
        QVERIFY2(log.has({logged}), qPrintable(log.lines().join(QLatin1Char('\n'))));
        QCOMPARE(flow.isLeaving(), leaveAfter);

        const fakeTools::start& tool = platform.tools.starts.first();
        QCOMPARE(tool.program, tillvaneTempPath + tempTools::ejectToolName());
        QCOMPARE(tool.arguments, (QStringList{QStringLiteral("/REMOVELETTER"), stick}));
        QCOMPARE(tool.life, toolRunner::lifetime::independent);
        QVERIFY(!tool.withCommand);
        // A tool that could not start is not left behind.
        QTRY_VERIFY(!tool.made);
        QCOMPARE(platform.tools.starts.size(), 1);
    }

    // While the stick is still written nothing is started; the writes' end starts the tool once.
    void waitsForTheStickWork()
    {
        fakePlatform platform;
        ejectWindowStandIn window;
        window.busy = true;
        ejectFlow flow(window, platform.services());
        flow.start(false);
        QCOMPARE(window.calls, (QStringList{"stop readers", "take watcher", "wait"}));
        QCoreApplication::processEvents();
        QVERIFY(platform.tools.starts.isEmpty());

        window.busy = false;
        flow.stickWritesEnded();
        flow.stickWritesEnded();
        QCOMPARE(platform.tools.starts.size(), 1);
        QTRY_COMPARE(window.calls,
                     (QStringList{"stop readers", "take watcher", "wait", "wait", "selection"}));
        QCOMPARE(platform.tools.starts.size(), 1);
    }
};

TILLVANE_TEST_MAIN(TestEjectFlowLogic)
#include "TestEjectFlowLogic.moc"
