/*
 * Drives appCore with a fakePlatform's services and a single faked volume. It checks the selection
 * screen's card, the manager's name and space, and a second selection screen after the return.
 * Each wait is on the volume's lane or the file workers, so that nothing still runs when a check
 * is made.
 */
#include "app/appCore.h"

#include "drives/UsbKeyWidgetItem.h"
#include "drives/UsbStickWidget.h"
#include "drives/usbDriveInfoStruct.h"
#include "drives/usbDriveSelectWidget.h"
#include "drives/usbMemoryWidget.h"
#include "drives/usbStickNameEdit.h"
#include "manager/usbManagerWidget.h"
#include "platform/volumeLane.h"
#include "workers/fileWorkerThread.h"

#include "support/fakePlatform.h"
#include "support/managerTesting.h"
#include "support/testMain.h"

#include <QPointer>
#include <QPropertyAnimation>
#include <QTemporaryDir>

// The screen flow hands its platform on: each drive selection screen lists the sticks of the set's
// volumes, and the manager made for the pick works with the set, down to its stick card. The stick
// is a plain folder; no mount is involved.
class TestAppCoreLogic : public QObject
{
    Q_OBJECT
private:
    static void finishFade(QPropertyAnimation* animation)
    {
        if (animation->state() == QAbstractAnimation::Running) {
            QSignalSpy finished(animation, &QPropertyAnimation::finished);
            QVERIFY(finished.wait(3000));
        }
    }

    // Expects exactly one drive, the fake's root, captioned with the label and the device name in
    // brackets.
    static void checkSelection(appCore& core, const QString& root)
    {
        auto* screen = qobject_cast<usbDriveSelectWidget*>(core.currentScreen());
        QVERIFY(screen);
        QCOMPARE(screen->drives().size(), 1);
        QCOMPARE(screen->drives().first().drivePath, root);
        QCOMPARE(screen->cards().first()->captionText(), QStringLiteral("FAKED (sdz1)"));
    }

private Q_SLOTS:
    // The card click in screensGetTheSet sets selectedUsbDrivePath, so it is cleared here for any
    // later test.
    void cleanup() { selectedUsbDrivePath.clear(); }

    void screensGetTheSet()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The root ends in "/", the form in which volume roots are given.
        const QString root = folder.filePath(QStringLiteral("STICK")) + QLatin1Char('/');
        QVERIFY(QDir().mkpath(root));
        fakePlatform platform;
        fakeVolumes::volume stick;
        stick.label = QStringLiteral("FAKED");
        stick.device = QStringLiteral("sdz1");
        // 300 MiB free of 1000 MiB, which the card shows as "300 Mo free on 1000 Mo".
        stick.freeBytes = quint64(300) * 1048576;
        stick.totalBytes = quint64(1000) * 1048576;
        platform.volumes.add(root, stick);

        appCore core(platform.services());
        // A loaded machine may leave the stick's reading to the event loop.
        QTRY_VERIFY(volumeLane::of(root)->isIdle());
        checkSelection(core, root);
        // checkSelection's failures leave only that helper, so the test stops here itself.
        if (QTest::currentTestFailed())
            return;
        finishFade(core.fadeInAnimation());
        auto* screen = qobject_cast<usbDriveSelectWidget*>(core.currentScreen());
        // A click inside the first card picks its stick, which sets selectedUsbDrivePath and
        // starts the switch to the manager.
        QTest::mouseClick(screen->cards().first(), Qt::LeftButton, {}, QPoint(100, 25));
        QCOMPARE(selectedUsbDrivePath, root);
        finishFade(core.fadeOutAnimation());

        QPointer<usbManagerWidget> manager = qobject_cast<usbManagerWidget*>(core.currentScreen());
        QVERIFY(manager);
        QTRY_VERIFY(managerTesting::idle(manager));
        // The fake's watcher was made, so the manager took its watcher from the set.
        QVERIFY(platform.watcher);
        QVERIFY(!manager->watcher()); // not the system's
        const UsbStickWidget* card = manager->stickWidget();
        QTRY_COMPARE(card->nameEdit()->text(), QStringLiteral("FAKED"));
        QTRY_COMPARE(card->memoryWidget()->getSpaceText(), QStringLiteral("300 Mo free on 1000 Mo"));

        finishFade(core.fadeInAnimation());
        Q_EMIT manager->displaySelectUsbWidget();
        finishFade(core.fadeOutAnimation());
        QTRY_VERIFY(manager.isNull());
        // The new selection screen reads the volume again on its lane; it is checked only once
        // that read has ended.
        QTRY_VERIFY(volumeLane::of(root)->isIdle());
        checkSelection(core, root);
        finishFade(core.fadeInAnimation());
        // The last screen is deleted outright, and the test then waits for every file worker to
        // end before the fake platform goes.
        delete core.currentScreen();
        QTRY_COMPARE(fileWorkerThread::liveCount(), 0);
    }
};

TILLVANE_TEST_MAIN(TestAppCoreLogic)
#include "TestAppCoreLogic.moc"
