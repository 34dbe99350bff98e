#include "manager/flows/ejectFlow.h"

#include "app/globals.h"
#include "drives/usbDriveInfoStruct.h"
#include "manager/dialogs/ejectUsbDialog.h"
#include "platform/nativeFileSystem.h"
#include "platform/tempTools.h"

#include "support/ejectWindowStandIn.h"
#include "support/logCatcher.h"
#include "support/overlayDialogTesting.h"
#include "support/testFolders.h"
#include "support/testMain.h"

#include <QPointer>
#include <QTemporaryDir>

namespace {
int linesWith(const logCatcher& log, const QString& text)
{
    return int(log.lines().filter(text).size());
}
} // namespace

// The eject and leave steps without the manager: a stand-in for the window, a plain folder as the
// stick, and in the tool's place a script that writes down its arguments and ends with a given
// code, the real helper or nothing at all.
class TestEjectFlow : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> folder;
    QString stick;
    QString argumentsFile;

    QString toolPath() const { return tillvaneTempPath + tempTools::ejectToolName(); }

    bool placeStandInTool(int exitCode)
    {
        const QByteArray script = "#!/bin/sh\necho \"$@\" >> '" + argumentsFile.toUtf8() + "'\nexit " +
                                  QByteArray::number(exitCode) + "\n";
        return testFolders::writeFile(toolPath(), script) &&
               QFile::setPermissions(toolPath(), QFile::ReadOwner | QFile::ExeOwner);
    }

    QStringList toolRuns() const
    {
        const QString text = QString::fromUtf8(testFolders::readFile(argumentsFile));
        return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private Q_SLOTS:
    void init()
    {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        stick = folder->filePath(QStringLiteral("STICK"));
        QVERIFY(QDir().mkpath(stick));
        selectedUsbDrivePath = stick + QLatin1Char('/');
        argumentsFile = folder->filePath(QStringLiteral("arguments"));
        QVERIFY(QDir().mkpath(tillvaneTempPath));
        QVERIFY(placeStandInTool(0));
    }

    void cleanup()
    {
        QFile::remove(toolPath());
        selectedUsbDrivePath.clear();
        folder.reset();
    }

    // The question that a close request asks, once at a time, and its three answers: Yes ejects and
    // then leaves, No leaves without the tool, Cancel leaves things as they were.
    void closeRequestAsksFirst_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("toolRuns");
        QTest::newRow("Yes") << "yesButton"
                             << QStringList{"question", "stop readers", "take watcher", "wait", "close"} << 1;
        QTest::newRow("No") << "noButton" << QStringList{"question", "close"} << 0;
        QTest::newRow("Cancel") << "cancelButton" << QStringList{"question"} << 0;
    }
    void closeRequestAsksFirst()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, calls);
        QFETCH(int, toolRuns);
        ejectWindowStandIn window;
        ejectFlow flow(window);
        QVERIFY(!flow.closeRequested());
        QVERIFY(window.dialog);
        QCOMPARE(flow.question(), window.dialog.data());
        // A second close request while the question is open asks nothing more.
        QVERIFY(!flow.closeRequested());
        QCOMPARE(window.questions, 1);

        QVERIFY(overlayDialogTesting::waitForFade(window.dialog));
        QVERIFY(overlayDialogTesting::clickChild(window.dialog, button));
        QTRY_VERIFY(!window.dialog);
        QVERIFY(!flow.question());
        QTRY_COMPARE(window.calls, calls);
        QCOMPARE(this->toolRuns().size(), toolRuns);
        QCOMPARE(flow.isEjecting(), toolRuns > 0);
        if (button == QLatin1String("cancelButton")) {
            // Nothing was started: the next close request asks again.
            QVERIFY(window.watcher);
            QVERIFY(!flow.closeRequested());
            QCOMPARE(window.questions, 2);
        } else {
            // The window's own close after the answer is granted.
            QVERIFY(flow.closeRequested());
            QCOMPARE(window.questions, 1);
        }
    }

    // The stick card's eject: readers stopped, then the watcher goes, then the tool runs on the
    // stick's path; whatever its end, even one that never comes for a tool that cannot start, the
    // drive selection comes back. A second request meanwhile is ignored, and no close request asks.
    void cardEjectReturnsToSelection_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<bool>("withWatcher");
        QTest::addColumn<QString>("logged");
        QTest::newRow("tool succeeds") << "0" << true << "exitCode : 0";
        QTest::newRow("tool fails") << "3" << true << "exitCode : 3";
        QTest::newRow("no watcher left") << "0" << false << "exitCode : 0";
        // The real helper refuses a folder that is not a mount.
        QTest::newRow("real helper on a folder") << "real" << true << "exitCode : 1";
        QTest::newRow("tool missing") << "missing" << true << "cannot start the eject tool";
        QTest::newRow("tool not runnable") << "not runnable" << true << "(not runnable)";
    }
    void cardEjectReturnsToSelection()
    {
        QFETCH(QString, tool);
        QFETCH(bool, withWatcher);
        QFETCH(QString, logged);
        if (tool == QLatin1String("real")) {
            QVERIFY(QFile::remove(toolPath()));
            QVERIFY(tempTools::prepare(tillvaneTempPath));
        } else if (tool == QLatin1String("missing")) {
            QVERIFY(QFile::remove(toolPath()));
        } else if (tool == QLatin1String("not runnable")) {
            QVERIFY(QFile::setPermissions(toolPath(), QFile::ReadOwner));
        } else {
            QVERIFY(placeStandInTool(tool.toInt()));
        }
        ejectWindowStandIn window;
        if (!withWatcher)
            delete window.watcher.data();
        const QPointer<QObject> watcher = window.watcher;
        ejectFlow flow(window);
        const logCatcher log;

        flow.start(false);
        QVERIFY(flow.isEjecting());
        QVERIFY(!flow.leavesAfterEject());
        QVERIFY(!watcher);
        flow.start(false);
        flow.start(true);
        QVERIFY(!flow.leavesAfterEject());
        QVERIFY(!flow.closeRequested());
        QCOMPARE(window.questions, 0);

        QTRY_VERIFY(window.calls.contains(QStringLiteral("selection")));
        QCOMPARE(window.calls, (QStringList{"stop readers", "take watcher", "wait", "selection"}));
        QVERIFY2(log.has({logged}), qPrintable(log.lines().join(QLatin1Char('\n'))));
        QCOMPARE(linesWith(log, QStringLiteral("ejectUsb CMD")), 1);
        QCOMPARE(linesWith(log, QStringLiteral("already under way")), 2);
        // The watcher was gone before the tool was asked for.
        const QStringList lines = log.lines();
        QVERIFY(lines.indexOf(QRegularExpression(QStringLiteral(".*systemWatcher destroyed.*"))) <
                lines.indexOf(QRegularExpression(QStringLiteral(".*ejectUsb CMD.*"))));
        if (tool.at(0).isDigit())
            QCOMPARE(toolRuns(), QStringList{QStringLiteral("/REMOVELETTER ") + stick});
    }

    // While the stick is still written the tool waits for the writes' end, reported once; an end
    // reported outside an eject starts nothing.
    void waitsForTheStickWrites()
    {
        ejectWindowStandIn window;
        window.busy = true;
        ejectFlow flow(window);
        const logCatcher log;
        flow.stickWritesEnded();
        QCOMPARE(linesWith(log, QStringLiteral("ejectUsb CMD")), 0);

        flow.start(true);
        QVERIFY(!window.watcher);
        QCOMPARE(window.calls, (QStringList{"stop readers", "take watcher", "wait"}));
        QCOMPARE(linesWith(log, QStringLiteral("ejectUsb CMD")), 0);
        QVERIFY(log.has({QStringLiteral("the eject waits for the end")}));

        window.busy = false;
        flow.stickWritesEnded();
        flow.stickWritesEnded();
        QTRY_VERIFY(window.calls.contains(QStringLiteral("close")));
        QCOMPARE(window.calls, (QStringList{"stop readers", "take watcher", "wait", "wait", "close"}));
        QCOMPARE(linesWith(log, QStringLiteral("ejectUsb CMD")), 1);
        QCOMPARE(toolRuns().size(), 1);
        QVERIFY(flow.isLeaving());
        QVERIFY(flow.closeRequested());
    }
};

TILLVANE_TEST_MAIN(TestEjectFlow)
#include "TestEjectFlow.moc"
