#include "manager/usbManagerWidget.h"

#include "app/appCore.h"
#include "app/globals.h"
#include "drives/UsbStickWidget.h"
#include "drives/usbDriveInfoStruct.h"
#include "drives/usbDriveSelectWidget.h"
#include "manager/archives/archiveChains.h"
#include "manager/dialogs/ejectUsbDialog.h"
#include "platform/nativeFileSystem.h"
#include "platform/tempTools.h"
#include "widgets/circleButtonContainer.h"
#include "widgets/customListView.h"
#include "widgets/customQGraphicsView.h"
#include "widgets/graphicsCircleButton.h"
#include "workers/fileWorkerThread.h"

#include "support/archiverStandIn.h"
#include "support/fileReadGate.h"
#include "support/logCatcher.h"
#include "support/managerStickFixture.h"
#include "support/managerTesting.h"
#include "support/mediaRootFixture.h"
#include "support/overlayDialogTesting.h"
#include "support/paintedControlTesting.h"
#include "support/processCensus.h"
#include "support/quorixArchiveFixture.h"
#include "support/testFolders.h"
#include "support/testMain.h"
#include "support/testSkips.h"
#include "support/vrcFixture.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>

#include <atomic>
#include <functional>
#include <thread>

namespace {
ejectUsbDialog* openQuestion()
{
    for (QWidget* window : QApplication::allWidgets()) {
        if (auto* dialog = qobject_cast<ejectUsbDialog*>(window); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

int questionCount()
{
    int count = 0;
    for (QWidget* window : QApplication::allWidgets())
        count += qobject_cast<ejectUsbDialog*>(window) ? 1 : 0;
    return count;
}

// The stick card's eject button, pressed and released with the mouse.
void clickEjectButton(usbManagerWidget* manager)
{
    circleButtonContainer* container = manager->stickWidget()->ejectButtonContainer();
    customQGraphicsView* view = container->getView();
    graphicsCircleButton* button = container->getButton();
    const QPoint centre = view->mapFromScene(button->mapToScene(button->boundingRect().center()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
}

// Runs the application's event loop with the action as its first step, as main() does; 0 when
// the application ended by itself, its last window gone, 99 when it was still running after 30 s.
int runApplication(const std::function<void()>& action)
{
    QTimer::singleShot(0, qApp, action);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, qApp, [] { qApp->exit(99); });
    guard.start(30000);
    return qApp->exec();
}

// What the temporary folder holds besides the tools.
QStringList tempLeftovers()
{
    QStringList names;
    for (const nativeFileSystem::entry& e : nativeFileSystem::listFolder(tillvaneTempPath))
        if (!tempTools::toolNames().contains(e.name))
            names << e.name;
    return names;
}

int linesWith(const logCatcher& log, const QString& text)
{
    return int(log.lines().filter(text).size());
}
} // namespace

// Eject and leave on the real manager, with the real eject helper on real FAT volumes mounted
// through FUSE: the question on a close request, its three answers, the stick card's eject
// button, and the tool's failures.
class TestManagerEject : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<managerStickFixture> fixture;
    mediaRootFixture* media = nullptr;
    QString root;
    // The manager closes and deletes itself when it leaves.
    QPointer<usbManagerWidget> manager;

    void openManager()
    {
        manager = managerTesting::open(root).release();
        QTRY_VERIFY_WITH_TIMEOUT(managerTesting::idle(manager), 30000);
    }

    ejectUsbDialog* askToClose()
    {
        manager->close();
        ejectUsbDialog* dialog = openQuestion();
        if (dialog && !overlayDialogTesting::waitForFade(dialog))
            return nullptr;
        return dialog;
    }

private Q_SLOTS:
    void initTestCase()
    {
        paintedControlTesting::useApplicationLook();
        const QString unavailable = mediaRootFixture::fatStickUnavailable();
        if (!unavailable.isEmpty())
            TILLVANE_SKIP(unavailable);
    }

    void init()
    {
        fixture = std::make_unique<managerStickFixture>();
        media = fixture->media.get();
        QVERIFY(fixture->useFatStick(QStringLiteral("STICK"), QStringLiteral("STICK")).isEmpty());
        root = fixture->root;
    }

    void cleanup()
    {
        while (ejectUsbDialog* dialog = openQuestion())
            dialog->close();
        delete manager.data();
        QTRY_COMPARE(questionCount(), 0);
        QTRY_COMPARE(fileWorkerThread::liveCount(), 0);
        media = nullptr;
        fixture.reset();
    }

    // Yes: no close, the window stays blurred without its watcher while the tool runs, then the
    // volume is unmounted and the application's last window goes.
    void yesEjectsAndLeaves()
    {
        openManager();
        const logCatcher log;
        QSignalSpy backToSelection(manager.data(), &usbManagerWidget::displaySelectUsbWidget);
        ejectUsbDialog* dialog = askToClose();
        QVERIFY(dialog);
        QVERIFY(manager->isVisible());
        QVERIFY(manager->graphicsEffect());
        QCOMPARE(questionCount(), 1);

        // A second close request while the question is open asks nothing more.
        manager->close();
        QCOMPARE(questionCount(), 1);

        // As the user answers: inside the application's own event loop, which ends with its last
        // window.
        bool blurredWithoutWatcher = false;
        const int result = runApplication([&] {
            if (!overlayDialogTesting::clickChild(dialog, QStringLiteral("yesButton")))
                return;
            blurredWithoutWatcher = manager && manager->graphicsEffect() && !manager->watcher();
            // Yes once more, as a second click that came before the question went: ignored.
            manager->handleEjectAndLeave();
        });
        QCOMPARE(result, 0);
        QVERIFY(blurredWithoutWatcher);
        QTRY_VERIFY(manager.isNull());
        QCOMPARE(questionCount(), 0);
        QVERIFY(!mediaRootFixture::isMountPoint(root));
        QCOMPARE(backToSelection.count(), 0);
        QCOMPARE(linesWith(log, QStringLiteral("ejectUsb CMD")), 1);
        QCOMPARE(linesWith(log, QStringLiteral("already under way")), 1);
    }

    // The question over the real manager, blurred beneath it, in both languages; with
    // TILLVANE_LOOK_DIR set the picture is written there.
    void questionOverTheManager_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("message");
        QTest::newRow("UK") << "UK"
                            << "Do you want to eject Usb stick ?";
        QTest::newRow("FR") << "FR"
                            << "Voulez vous ejecter la clé USB ?";
    }
    void questionOverTheManager()
    {
        QFETCH(QString, language);
        QFETCH(QString, message);
        const overlayDialogTesting::languageScope scope(language);
        openManager();
        QVERIFY(QTest::qWaitForWindowExposed(manager));
        const QImage beneath = manager->grab().toImage();
        ejectUsbDialog* dialog = askToClose();
        QVERIFY(dialog);
        // A child of the manager's window, over the whole of it.
        QCOMPARE(dialog->parentWidget(), manager);
        QCOMPARE(dialog->geometry(), manager->rect());
        QCOMPARE(QRect(dialog->mapToGlobal(QPoint(0, 0)), dialog->size()), manager->geometry());
        QCOMPARE(overlayDialogTesting::sceneTexts(dialog), QStringList{message});
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            button->ensurePolished();
            QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) + 8 <= button->width(),
                     qPrintable(button->text()));
        }

        // The window as the user sees it, the question inside it.
        const QImage picture = manager->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // Veiled beside the panel, the light panel in the middle.
        QVERIFY(picture.pixelColor(100, 140).lightness() < beneath.pixelColor(100, 140).lightness());
        QVERIFY(paintedControlTesting::sameColour(picture.pixelColor(440, 180), QColor(240, 240, 240)));
        const QString folder = qEnvironmentVariable("TILLVANE_LOOK_DIR");
        if (!folder.isEmpty()) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(
                picture.save(folder + QStringLiteral("/eject-manager-") + language + QStringLiteral(".png")));
        }
        QVERIFY(overlayDialogTesting::clickChild(dialog, QStringLiteral("cancelButton")));
    }

    // Cancel keeps the manager working, watched and unblurred; No leaves at once and leaves the
    // stick mounted, without running the tool.
    void cancelAndNo_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("leaves");
        QTest::newRow("Cancel") << "cancelButton" << false;
        QTest::newRow("No") << "noButton" << true;
    }
    void cancelAndNo()
    {
        QFETCH(QString, button);
        QFETCH(bool, leaves);
        openManager();
        const logCatcher log;
        ejectUsbDialog* dialog = askToClose();
        QVERIFY(dialog);

        if (leaves) {
            const int result =
                runApplication([dialog, button] { overlayDialogTesting::clickChild(dialog, button); });
            QCOMPARE(result, 0);
            QTRY_VERIFY(manager.isNull());
        } else {
            QVERIFY(overlayDialogTesting::clickChild(dialog, button));
            QTRY_VERIFY(!openQuestion());
            QVERIFY(manager->isVisible());
            QVERIFY(!manager->graphicsEffect());
            QVERIFY(manager->watcher());
            // Still watched: a file copied in gets its row.
            QVERIFY(vrcFixture::writeConfigurationFile(root + QStringLiteral("sprayer/NEW.vrc")));
            QTRY_COMPARE_WITH_TIMEOUT(manager->configurationRecords().size(), 1, 20000);
        }
        QCOMPARE(questionCount(), 0);
        QVERIFY(mediaRootFixture::isMountPoint(root));
        QCOMPARE(linesWith(log, QStringLiteral("ejectUsb CMD")), 0);
    }

    // The stick card's button: no question, no blur; the volume is unmounted and the drive
    // selection screen comes back. A second press while the eject runs is ignored.
    void cardButtonReturnsToSelection()
    {
        selectedUsbDrivePath = root;
        const logCatcher log;
        appCore core;
        auto finishFade = [](QPropertyAnimation* animation) {
            if (animation->state() == QAbstractAnimation::Running) {
                QSignalSpy finished(animation, &QPropertyAnimation::finished);
                QVERIFY(finished.wait(5000));
            }
        };
        finishFade(core.fadeInAnimation());
        Q_EMIT qobject_cast<usbDriveSelectWidget*>(core.currentScreen())->nextStep();
        QTRY_VERIFY(qobject_cast<usbManagerWidget*>(core.currentScreen()));
        manager = qobject_cast<usbManagerWidget*>(core.currentScreen());
        QTRY_VERIFY_WITH_TIMEOUT(managerTesting::idle(manager), 30000);
        finishFade(core.fadeInAnimation());

        clickEjectButton(manager);
        QVERIFY(!manager->graphicsEffect());
        QVERIFY(!openQuestion());
        QVERIFY(!manager->watcher());
        clickEjectButton(manager);
        manager->close(); // nor does a close request during the eject ask anything

        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<usbDriveSelectWidget*>(core.currentScreen()), 20000);
        QVERIFY(manager.isNull());
        QVERIFY(!mediaRootFixture::isMountPoint(root));
        QCOMPARE(linesWith(log, QStringLiteral("ejectUsb CMD")), 1);
        QCOMPARE(linesWith(log, QStringLiteral("already under way")), 1);
        QVERIFY(log.has({QStringLiteral("ejectProcessExitCode()"), QStringLiteral("exitCode : 0")}));
        QCOMPARE(questionCount(), 0);
        core.currentScreen()->close();
    }

    // The helper fails on a stick that is not mounted (any more), and a helper that is missing
    // cannot start: the manager ends the eject all the same, here back to the drive selection.
    void toolFailsOrIsMissing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("logged");
        QTest::newRow("a folder, not a mount") << "folder"
                                               << "exitCode : 1";
        QTest::newRow("stick already gone") << "gone"
                                            << "exitCode : 1";
        QTest::newRow("tool missing") << "missing"
                                      << "cannot start the eject tool";
    }
    void toolFailsOrIsMissing()
    {
        QFETCH(QString, fault);
        QFETCH(QString, logged);
        if (fault == QLatin1String("folder"))
            root = media->addStick(QStringLiteral("FOLDER"), {QStringLiteral("sprayer")});
        openManager();
        if (fault == QLatin1String("gone")) {
            QVERIFY(media->unmountFatStick(QStringLiteral("STICK")));
            QVERIFY(nativeFileSystem::removeFolder(root));
        } else if (fault == QLatin1String("missing")) {
            QVERIFY(nativeFileSystem::removeFile(tillvaneTempPath + tempTools::ejectToolName()));
        }
        const logCatcher log;
        QSignalSpy backToSelection(manager.data(), &usbManagerWidget::displaySelectUsbWidget);

        clickEjectButton(manager);
        QVERIFY(backToSelection.wait(20000));
        QCOMPARE(backToSelection.count(), 1);
        QVERIFY2(log.has({logged}), qPrintable(log.lines().join(QLatin1Char('\n'))));
        QCOMPARE(linesWith(log, QStringLiteral("ejectUsb CMD")), 1);
    }

    // An eject asked while the stick is still read by an archive chain stops the chain instead
    // of waiting for it, even one whose read the kernel holds: the tool runs once its archiver has
    // gone, and the chain gives no row. The read is held in the kernel, which FUSE does not bear: a
    // plain folder stands for the stick, so the tool ends with its failure code.
    void stopsTheChainsThatOnlyRead()
    {
        root = media->addStick(QStringLiteral("FOLDER"), {QStringLiteral("sprayer")});
        const QString archive = root + QStringLiteral("sprayer/held.qcf");
        QVERIFY(quorixArchiveFixture::makeExport(archive, {{QStringLiteral("a.bin"), "alpha"}}));
        std::atomic<bool> release{false};
        fileReadGate gate(archive, 1, [&release] {
            const QDeadlineTimer limit(30000);
            while (!release.load() && !limit.hasExpired())
                std::this_thread::yield();
        });
        if (!gate.unavailable().isEmpty())
            TILLVANE_SKIP(gate.unavailable());
        const auto releaseAtEnd = qScopeGuard([&release] { release = true; });
        const logCatcher log;

        manager = managerTesting::open(root).release();
        QTRY_VERIFY_WITH_TIMEOUT(gate.readsSeen() >= 1, 20000);
        QVERIFY(manager->stickWritesPending());
        const QList<processCensus::process> archivers = processCensus::liveChildren();
        QCOMPARE(archivers.size(), 1);
        QSignalSpy backToSelection(manager.data(), &usbManagerWidget::displaySelectUsbWidget);
        clickEjectButton(manager);
        QVERIFY(!manager->watcher());
        // The held read is never let through before the eject has ended.
        QVERIFY(backToSelection.wait(20000));
        QVERIFY(!release.load());
        QCOMPARE(processCensus::stillAlive(archivers).size(), 0);
        QCOMPARE(manager->configurationRecords().size(), 0);
        QCOMPARE(tempLeftovers(), QStringList());
        // The stopped chain ended first, then the tool ran.
        const QStringList lines = log.lines();
        auto firstLine = [&lines](const QString& text) {
            for (qsizetype i = 0; i < lines.size(); ++i)
                if (lines.at(i).contains(text))
                    return i;
            return qsizetype(-1);
        };
        const qsizetype chainEnd = firstLine(QStringLiteral("error / exitCode"));
        QVERIFY(chainEnd >= 0 && lines.at(chainEnd).contains(QStringLiteral("held.qcf")));
        QVERIFY(chainEnd < firstLine(QStringLiteral("ejectUsb CMD")));
        QVERIFY(log.has({QStringLiteral("ejectProcessExitCode()"), QStringLiteral("exitCode : 1")}));
    }

    // The card's eject over a listing whose archivers hang, each holding its archive open: the
    // chains are stopped at once (their time limit is a minute away), the stick is unmounted, for
    // nothing holds it any more, and no archiver is left.
    void ejectsPromptlyOverHungChains()
    {
        QVERIFY(QDir().mkpath(root + QStringLiteral("sprayer")));
        for (int i = 0; i < 3; ++i) {
            QVERIFY(quorixArchiveFixture::makeExport(root + QStringLiteral("sprayer/e%1.qcf").arg(i),
                                                     {{QStringLiteral("a.bin"), "alpha"}}));
            QVERIFY(quorixArchiveFixture::makePackage(root + QStringLiteral("u%1.quf").arg(i),
                                                      {{QStringLiteral("fw.bin"), "fw"}},
                                                      QStringLiteral("1_0.htm")));
        }
        archiverStandIn standIn(archiverStandIn::hangs());
        QVERIFY(standIn.isValid());
        const logCatcher log;
        manager = managerTesting::open(root).release();
        const int running =
            qMin(6, manager->findChild<archiveChains*>(QStringLiteral("quorixChains"))->runningLimit());
        QTRY_COMPARE_WITH_TIMEOUT(processCensus::liveChildrenNamed(QStringLiteral("sleep")).size(), running,
                                  20000);
        const QList<processCensus::process> archivers = processCensus::liveChildren();
        QSignalSpy backToSelection(manager.data(), &usbManagerWidget::displaySelectUsbWidget);
        QElapsedTimer clock;
        clock.start();
        clickEjectButton(manager);
        QVERIFY(backToSelection.wait(20000));
        QVERIFY(clock.elapsed() < archiveChains::stepLimitMs(-1) / 2);
        QCOMPARE(processCensus::stillAlive(archivers).size(), 0);
        QVERIFY(log.has({QStringLiteral("ejectProcessExitCode()"), QStringLiteral("exitCode : 0")}));
        QVERIFY(!mediaRootFixture::isMountPoint(root));
        QCOMPARE(manager->configurationRecords().size() + manager->updateRecords().size(), 0);
        QCOMPARE(tempLeftovers(), QStringList());
    }
};

TILLVANE_TEST_MAIN(TestManagerEject)
#include "TestManagerEject.moc"
